// Car drawing: wheels, visibility, the passes of a car and its light beams.
#include "gamea/engine/vx_cardraw.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_fog.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_sky.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_trackdraw.h"
#include "gamea/engine/vx_trkinst.h"
#include "gamea/engine/vx_view.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"
#include "platform/sdk/sdk.h"

// Writes the display-list commands for cars: body, underside, highlight, environment map, wheels
// and light beams. VxCarVisibility sets two flags per car, one for the car and one for its beams,
// which the draw calls test. VxCarDraw then leaves the converted matrix addresses, blend bits and
// opacity in globals, from which VxCarDrawBody and VxCarDrawWheels work, so it has to come first
// in a frame. VxCarPlaceWheels supplies the wheel matrices. A car whose model header does not lie
// inside the memory image draws nothing.
HLV_BEGIN

namespace {

// Byte offsets of cameras inside a vehicle record. The active view is recognised by comparing
// addresses, so these must change together with the record's layout.
enum : u32 { kEye = 7664, kBumper = 7800, kTrackside = 7868, kRear = 8004 };

// Drops the top three address bits, so 0x80123456 becomes 0x00123456.
u32 seg(u32 addr) { return addr & 0x1FFFFFFFu; }
u32 seg(const void* p) { return seg(hlv_addr32(p)); }

VxCamera* camera() { return static_cast<VxCamera*>(D_8028AAF4[0]); }
VxVehicle* current() { return static_cast<VxVehicle*>(D_8028AAF0[0]); }

bool uses_camera(const VxVehicle* v, const VxCamera* cam, u32 off) {
  return v && cam && hlv_addr32(cam) == hlv_addr32(v) + off;
}
// True when the current car is seen through its own eye or rear camera while D_8028AA70 is 0.
// VxCarDraw then still converts the car's matrices but emits no passes.
bool inside_view(const VxVehicle* v, const VxCamera* cam) {
  return v == current() && (uses_camera(v, cam, kEye) || uses_camera(v, cam, kRear)) && D_8028AA70 == 0;
}

bool index_ok(const VxVehicle* v) { return v->index >= 0 && v->index < s32(VX_CARS); }

// The model header of a car, wholly inside the image, or null.
const u8* model_of(const VxVehicle* v) { return static_cast<const u8*>(hlv_rdram_span(v->model, VX_CM_READ)); }

// The model's texture table and material count; a record only below the count.
struct textures {
  u32 table = 0, count = 0;
  explicit textures(const u8* m) : table(hlv_be32(m + VX_CM_MAT_TABLE)), count(hlv_be32(m + VX_CM_MATERIALS)) {}
  const u8* record(u32 i) const {
    // The end of record i is computed in 64 bits, so a damaged table address cannot wrap round and
    // pass as valid.
    if (i >= count || u64(table) + u64(VX_TEX_REC) * (i + 1) > 0xFFFFFFFFull) return nullptr;
    return static_cast<const u8*>(hlv_rdram_span(table + VX_TEX_REC * i, VX_TEX_REC));
  }
  void load(u32 i) const {
    if (const u8* r = record(i)) VxTexLoad(0, r);
  }
  u8* palette(u32 i) const {
    const u8* r = record(i);
    return r ? static_cast<u8*>(hlv_rdram_span(hlv_be32(r + VX_TEX_PALETTE), 32)) : nullptr;
  }
};

// Each level of detail takes 40 bytes in the header, so level 2 starts 80 bytes past VX_CM_LOD.
// The level must already be clamped to 0..2.
u32 lod_word(const u8* m, s32 lod, u32 field) { return hlv_be32(m + VX_CM_LOD + 40 * u32(lod) + field); }
// A zero address means the model has no such list, and nothing is emitted.
void call(u32 dl) {
  if (dl) VxEmit(0x06000000u, dl);
}

// Packs the colour into the top three bytes and leaves the lowest one zero for an alpha to be
// or-ed in: 255, 128, 0 gives 0xFF800000.
u32 rgb(s32 r, s32 g, s32 b) { return u32(r & 0xFF) << 24 | u32(g & 0xFF) << 16 | u32(b & 0xFF) << 8; }

// Truncation toward zero, saturated to the s32 range (NaN gives 0).
s32 trunc_sat(f32 x) {
  // NaN is the one value unequal to itself. The tests come before the cast because converting NaN
  // or an out-of-range float to an integer is undefined.
  if (!(x == x)) return 0;
  if (x >= 2147483647.0f) return 0x7FFFFFFF;
  if (x <= -2147483648.0f) return s32(0x80000000u);
  return s32(x);
}

void tile_resets() {
  VxEmit(0xF5100000u, 0x07000000u);
  VxEmit(0xF50001F0u, 0x06000000u);
  VxEmit(0xF5000100u, 0x05000000u);
}

// A texture image loaded as one block: the image, the load tile, the load,
// then the render tile.
void block_load(u32 timg, u32 addr, u32 load_tile0, u32 load_tile1, u32 load, u32 tile0, u32 tile1) {
  VxEmit(timg, addr);
  VxEmit(load_tile0, load_tile1);
  VxEmit(0xE6000000u, 0);
  VxEmit(0xF3000000u, load);
  VxEmit(0xE7000000u, 0);
  VxEmit(tile0, tile1);
}

// A 16-colour palette loaded through the tile whose first word is given.
void tlut16(u32 palette, u32 tile) {
  VxEmit(0xFD100000u, palette);
  VxEmit(0xE8000000u, 0);
  VxEmit(tile, 0x07000000u);
  VxEmit(0xE6000000u, 0);
  VxEmit(0xF0000000u, 0x0703C000u);
  VxEmit(0xE7000000u, 0);
}

// Each colour is written at two offsets because the microcode's light record holds its colour
// twice, and the copies must agree.
void light_colours(u32 light, u32 ambient) {
  VxEmit(0xBC00000Au, light);
  VxEmit(0xBC00040Au, light);
  VxEmit(0xBC00200Au, ambient);
  VxEmit(0xBC00240Au, ambient);
}

// Loads a finished 64-byte matrix in four 16-byte parts in place of the product the microcode
// would compute. A later matrix load replaces it, so it is sent after the ordinary matrices.
void forced_matrix(u32 addr) {
  VxEmit(0x039E0010u, addr);
  VxEmit(0x03980010u, addr + 16);
  VxEmit(0x039A0010u, addr + 32);
  VxEmit(0x039C0010u, addr + 48);
}

// A float matrix converted into a new slot of the frame's pool.
u32 convert(const f32 (*m)[4]) {
  void* slot = VxMtxAlloc();
  sdk::guMtxF2L(m, static_cast<sdk::mtx*>(slot));
  return hlv_addr32(slot);
}

const f32 (*rows(const f32* m))[4] { return reinterpret_cast<const f32(*)[4]>(m); }

bool kind4() { return D_8028AA80 != 0; }
bool beams_on() { return D_8028AA80 || D_8028AA8C; }

// The per-draw state shared by the passes.
struct pass {
  VxVehicle* car;
  const u8* model;
  s32 lod;
  u32 light, ambient;
  u32 rmode;
};

// Edits the lamp colours in the model's own palettes. The changes outlast the draw, so each test
// writes its entries in both branches; otherwise an earlier state would stay visible.
void light_palettes(const pass& p, const textures& tex) {
  if (u8* pal = tex.palette(p.model[VX_CM_HEADLIGHT_TEX])) {
    // The low bit of a 16-bit colour is its alpha. Entries 12 to 15 become transparent with the
    // beams on and opaque with them off, while their colour bits are kept.
    for (u32 e = 12; e < 16; ++e) pal[2 * e + 1] = beams_on() ? u8(pal[2 * e + 1] & ~1u) : u8(pal[2 * e + 1] | 1u);
  }
  u8* pal = tex.palette(p.model[VX_CM_REARLIGHT_TEX]);
  if (!pal) return;
  auto put = [pal](u32 e, u16 v) { hlv_put_be16(pal + 2 * e, v); };
  auto get = [pal](u32 e) { return hlv_be16(pal + 2 * e); };
  put(15, beams_on() ? 0x7000 : 0x9001);
  put(10, beams_on() ? 0x9082 : 0xA001);
  const auto* pad = static_cast<const VxPadState*>(hlv_rdram_span(p.car->pad, sizeof(VxPadState)));
  if (pad && (pad->pressed & 0xC0000u)) {
    put(14, 0xC000), put(13, 0xC000), put(9, 0xF904), put(8, 0xF904);
  } else {
    // Entries 13 and 8 copy 15 and 10, which therefore have to be written first: with the beams
    // on, 13 becomes 0x7000, otherwise 0x9001.
    put(14, 0x9001), put(13, get(15)), put(9, 0xA001), put(8, get(10));
  }
  put(12, 0x7981), put(7, 0x9241);
  if (p.car->drive_demand < 0.0f) {
    put(11, 0xB5AC), put(6, 0xFFFE);
  } else {
    put(11, 0xAD6B), put(6, 0xC631);
  }
}

// The underside and close-up passes: a texture record and a list.
void detail_pass(const pass& p, const textures& tex, u32 record, u32 dl, u32 combine1) {
  tex.load(record);
  VxEmit(0xE7000000u, 0);
  VxEmit(0xBA001402u, 0x00100000u);
  VxEmit(0xB900031Du, p.rmode);
  VxEmit(0xFC127FFFu, combine1);
  light_colours(p.light, p.ambient);
  VxEmit(0xBB000001u, 0xFFFFFFFFu);
  tile_resets();
  call(dl);
}

}  // namespace

void VxCarPlaceWheels(s32 index) {
  if (index < 0 || index >= s32(VX_CARS)) return;
  VxVehicle* car = D_8031B760 + index;
  D_8028AB08 = car->model;
  const u8* m = model_of(car);
  if (!m || hlv_be32(m + VX_CM_WHEEL_DL) == 0) return;
  for (u32 i = 0; i < 4; ++i) {
    f32 ofs[3];
    for (u32 k = 0; k < 3; ++k) ofs[k] = hlv_bef32(m + VX_CM_WHEEL_OFS + 12 * i + 4 * k);
    f32* w = car->wheel_mat[i];
    // The first 12 floats give the wheel the car's orientation; its position, from float 12 on, is
    // the model's wheel offset carried through the car matrix. The car matrix must be final for
    // the frame before this runs.
    std::memcpy(w, car->mat, 12 * sizeof(f32));
    VxMat4TransformPoint4(w + 12, ofs, car->mat);
  }
}

void VxCarVisibility(VxVehicle* car) {
  if (!index_ok(car)) return;
  const s32 i = car->index;
  // D_80351C80 lets VxCarDraw run and D_80351C70 lets the beams be drawn. An early return for a
  // car out of view leaves both 0; a fading car or one seen from inside gets the first without the
  // second.
  D_80351C70[i] = D_80351C80[i] = 0;
  const f32* pos = car->mat + 12;
  car->fog = VxFogAmount(pos);
  if (car != current()) {
    bool seen = false;
    if (D_8028AA80 || D_8028AA8C) {
      f32 ahead[3];
      // With lights on, a point 6 units ahead is tested as well, so a car just outside the view is
      // kept when its beams may reach into it.
      VxVec3MulAdd(ahead, pos, car->mat, 6.0f);
      seen = VxGridSpanHasPoint(ahead[0], ahead[1]) != 0;
    }
    if (!seen && !VxGridSpanHasPoint(pos[0], pos[1])) return;
  } else if (inside_view(car, camera())) {
    D_80351C80[i] = 1;
    return;
  }
  if (car->fade != 2) D_80351C70[i] = 1;
  D_80351C80[i] = 1;
}

void VxCarDraw(VxVehicle* car, s32 bias) {
  if (!index_ok(car)) return;
  const s32 i = car->index;
  const VxCamera* cam = camera();
  if (!D_80351C80[i] || !cam) return;
  const u8* m = model_of(car);
  if (!m) return;
  const textures tex(m);
  const f32* pos = car->mat + 12;
  const f32 d = VxVec3Dist(cam->pos, pos);
  const bool fading = car->fade == 2;
  if (fading) {
    // Opacity becomes an alpha of 0 to 255, so 0.5 gives 127. It stays in D_80351D00 because
    // VxCarDrawWheels reads it for the same car.
    const s32 a = trunc_sat(car->opacity * 255.0f);
    D_80351D00 = a < 0 ? 0 : a > 255 ? 255 : a;
    VxEmit(0xF8000000u, rgb(D_8028AB20, D_8028AB24, D_8028AB28) | u32(D_80351D00));
  }
  car->shaded = 0;
  bool shaded = false;
  if (car->found && (VxTrackInstFlagsB(car->zones[0]) & VX_INSTB_SHADE)) car->shaded = 1, shaded = true;

  D_8028AB08 = car->model;
  s32 base = D_8028AA9C;
  // Distance can make the level coarser than the base setting but never finer. At 50 units with
  // base 0 the level is 1, and a bias of -1 then brings it back to 0.
  if (D_8028AB0C == 2) {
    const s32 by_distance = d < 40.0f ? 0 : d < 80.0f ? 1 : 2;
    if (by_distance > base) base = by_distance;
  }
  const s32 sum = base + bias;
  const s32 lod = sum > 2 ? 2 : sum < 0 ? 0 : sum;

  f32 scale[4][4];
  sdk::guScaleF(scale, D_802A9ED4, D_802A9ED4, D_802A9ED4);
  sdk::guMtxCatF(scale, rows(car->mat), D_80351CC0);
  D_80351CA0[i] = convert(D_80351CC0);
  sdk::guMtxCatF(D_80351CC0, D_8031AA50, D_8031AB10);
  // The fixed-point format has 16 integer bits, so the combined matrix is fitted to that range
  // before it is converted.
  VxMat4FitRange(&D_8031AB10[0][0]);
  D_80351CB0[i] = convert(D_8031AB10);
  if (inside_view(car, cam)) return;
  D_80351C90[i] = lod;

  u32 light = rgb(D_8028AB40[0], D_8028AB40[1], D_8028AB40[2]);
  u32 ambient = rgb(D_8028AB4C[0], D_8028AB4C[1], D_8028AB4C[2]);
  if (kind4()) {
    // Up to 10 units the light keeps its full strength, then falls with distance: at 25 units the
    // divisor is 2.5 and a value of 200 becomes 80.
    const f32 f = d / 10.0f > 1.0f ? d / 10.0f : 1.0f;
    light = rgb(trunc_sat(f32(D_8028AB40[0] & 0xFF) / f), trunc_sat(f32(D_8028AB40[1] & 0xFF) / f),
                trunc_sat(f32(D_8028AB40[2] & 0xFF) / f));
  } else if (shaded) {
    light = 0;
    // 52432 / 65536 is about 0.8, so an ambient value of 200 becomes 160 in shade while the direct
    // light goes out altogether.
    ambient = rgb((D_8028AB4C[0] & 0xFF) * 52432 / 65536, (D_8028AB4C[1] & 0xFF) * 52432 / 65536,
                  (D_8028AB4C[2] & 0xFF) * 52432 / 65536);
  }
  VxVehicle* cur = current();
  // D_8028C300 is a global because VxCarDrawWheels combines it with its own mode bits. Fading
  // takes precedence over distance, and distance over being the current car.
  D_8028C300 = D_8028AA78 && !fading ? 0xC8000000u : 0x0C080000u;
  D_8028C304 = fading ? 0x011049D8u : d >= 100.0f ? 0x00112230u : car == cur ? 0x00112078u : 0x00112038u;
  const pass p{car, m, lod, light, ambient, D_8028C300 | D_8028C304};

  // This command pushes the car's matrix; the pop after the environment map balances it. The
  // wheels of a fading car are drawn in between and nest one level deeper.
  VxEmit(0x01060040u, seg(D_80351CA0[i]));
  VxEmit(0x01030040u, seg(D_8028A878[0]));

  // Light and highlight directions.
  f32* ld = D_80351D08;
  // Normally the light comes from the shared direction. In the D_8028AA80 case it points back
  // against the current car's forward axis, or against the camera's when the trackside camera is
  // active.
  if (!kind4() || !cur) {
    VxVec3Copy(ld, D_8031B338);
  } else {
    VxVec3Negate(ld, uses_camera(cur, cam, kTrackside) ? cam->fwd : cur->mat);
  }
  VxVec3Normalise(ld);
  f32 v[3];
  VxVec3Sub(v, cam->pos, pos);
  // With the camera exactly on the car there is no direction to normalise, so the reverse of the
  // camera's forward axis stands in.
  if (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f) VxVec3Negate(v, cam->fwd);
  VxVec3Normalise(v);
  f32* h = D_80351D18;
  VxVec3Midpoint(h, ld, v);
  // Opposite light and view directions cancel out to a zero midpoint, which cannot be normalised;
  // the camera's up axis is used instead.
  if (h[0] == 0.0f && h[1] == 0.0f && h[2] == 0.0f) {
    VxVec3Copy(h, cam->up);
  } else {
    VxVec3Normalise(h);
  }

  VxMtxAlloc();  // a slot the look-ats once used, left unfilled
  auto* hl = static_cast<sdk::hilite*>(VxLightAlloc());
  auto* rec_a = static_cast<sdk::lookat*>(VxVpAlloc());
  auto* rec_b = static_cast<sdk::lookat*>(VxVpAlloc());
  // The reflection axes follow just the horizontal heading of the camera. Looking straight up or
  // down would leave a zero vector, so x gets a substitute value. The call overwrites D_8031AB10,
  // which by now has been converted into the pool.
  f32 ex = cam->fwd[0], ey = cam->fwd[1];
  if (ex == 0.0f && ey == 0.0f) ex = D_802A9EDC;
  sdk::guLookAtReflectF(D_8031AB10, rec_a, ex, ey, 0, 0, 0, 0, 0, 0, 1);
  f32 ta = 0, tb = 0;
  // From straight above or below, the line of sight would be parallel to the z up axis and give no
  // sideways axis, so the target is shifted a little in x.
  if (cam->pos[0] == pos[0] && cam->pos[1] == pos[1]) {
    if (cam->pos[2] != pos[2]) ta = D_802A9ED8;
    else tb = 1;
  }
  f32 discard[4][4];
  sdk::guLookAtHiliteF(discard, rec_b, hl, cam->pos[0], cam->pos[1], cam->pos[2], pos[0] + ta, pos[1], pos[2] + tb, 0,
                       0, 1, h[0], h[1], h[2], h[0], h[1], h[2], 64, 64);
  const u32 a_addr = hlv_addr32(rec_a), b_addr = hlv_addr32(rec_b);

  // Common state.
  VxEmit(0x06000000u, seg(d <= 10.0f ? 0x8028A900u : D_8028A9C8));
  if (!beams_on()) {
    VxEmit(0xBC000002u, 0x80000040u);
    VxEmit(0x03860010u, seg(D_8028A9F8));
    VxEmit(0x03880010u, seg(D_8028A9F0));
  } else {
    // Each car gets its own 24-byte copy of the light set, because the list holds its address and
    // is read later. Bytes 16 to 18 are the direction as signed bytes: a forward component of 1
    // gives -120, stored as 0x88.
    u8* set = D_80351C10 + 24 * i;
    std::memcpy(set, D_8028A9F0, 24);
    const f32* fwd = cur ? cur->mat : car->mat;
    for (u32 k = 0; k < 3; ++k) set[16 + k] = u8(-trunc_sat(120.0f * fwd[k]));
    VxEmit(0xBC000002u, 0x80000040u);
    VxEmit(0x03860010u, seg(set) + 8);
    VxEmit(0x03880010u, seg(set));
  }
  VxEmit(0xE7000000u, 0);
  VxEmit(0xBA001001u, 0x00010000u);
  VxEmit(0xB7000000u, 0x00020205u);
  if (D_8028AA78) VxEmit(0xB7000000u, 0x00010000u);
  // One cull bit is set and the other cleared, so exactly one side of the faces is dropped; the
  // side changes when the two values differ.
  const bool facing = D_8028A8AC == D_8028A8A8;
  VxEmit(0xB7000000u, facing ? 0x00002000u : 0x00001000u);
  VxEmit(0xB6000000u, facing ? 0x00001000u : 0x00002000u);
  VxEmit(0xBA001402u, 0x00100000u);
  VxEmit(0xB900031Du, p.rmode);
  VxEmit(0xFC127FFFu, 0xFFFFF238u);
  VxEmit(0xBA000C02u, D_8028A898);
  VxEmit(0xBA001001u, 0);
  VxEmit(0xB6000000u, 0x000C0000u);
  light_colours(light, ambient);
  // A fading car's wheels go before its body and a solid car's after it. Wheels load their own
  // forced matrix, so the car's has to be sent after this call.
  if (fading) VxCarDrawWheels(car);
  forced_matrix(D_80351CB0[i]);
  tlut16(seg(D_8028C340), 0xF50001E0u);
  VxEmit(0x03840010u, b_addr);
  VxEmit(0x03820010u, b_addr + 16);

  // Without a body, the body list and the separate highlight pass are left out, and the highlight
  // list is drawn with the environment map instead.
  const bool no_body = D_8028DDC8 || car->variant;
  if (!no_body) {
    VxEmit(0xBB000001u, 0xFFFFFFFFu);
    VxEmit(0xB6000000u, 0x000C0000u);
    VxEmit(0xE8000000u, 0);
    tile_resets();
    VxEmit(0xB900031Du, p.rmode);
    VxEmit(0xFC127FFFu, 0xFFFFF238u);
    VxEmit(0xBA000E02u, 0);
    VxEmit(0xFC1219FFu, 0xFFFFFE38u);
    VxEmit(0xB6000000u, 0x00040000u);
    light_colours(light, ambient);
    VxEmit(0xBA000C02u, D_8028A898);
    call(lod_word(m, lod, VX_CM_LOD_BODY));
    VxEmit(0xBB000001u, 0xFFFFFFFFu);
    VxEmit(0xB6000000u, 0x000C0000u);
    VxEmit(0xE8000000u, 0);
    tile_resets();
  }
  light_palettes(p, tex);
  VxEmit(0xBA001001u, 0x00010000u);
  VxEmit(0xBB000001u, 0xFFFFFFFFu);
  tile_resets();

  f32 to_car[3];
  VxVec3Sub(to_car, pos, cam->pos);
  // A positive product of the car's up axis and the vector from camera to car means that the
  // camera is below the car. With up at (0, 0, 1) and the camera 2 units beneath, it is 2.
  if (VxVec3Dot(car->mat + 8, to_car) > 0.0f) detail_pass(p, tex, 6, lod_word(m, lod, VX_CM_LOD_UNDER), 0xFFFFF838u);
  const bool replay_view = cur && uses_camera(cur, cam, kTrackside) && [cur] {
    const auto* pad = static_cast<const VxPadState*>(hlv_rdram_span(cur->pad, sizeof(VxPadState)));
    return pad && pad->play_buf;
  }();
  // Close-up detail and highlights reach out to 120 units instead of 50 when the trackside camera
  // shows a car whose pad has a play buffer.
  const f32 near = replay_view ? 120.0f : 50.0f;
  if (!D_8028A8A8 && !fading && sum < 1 && d < near) detail_pass(p, tex, 3, lod_word(m, lod, VX_CM_LOD_CLOSE), 0xFFFFF838u);

  if (D_8028AB0C == 1 && !D_8028C334 && !D_8028A8A8 && !D_8028AA84 && !D_8028AA8C && (kind4() || !shaded) &&
      d < near && !(car == cur && kind4()) && !no_body) {
    VxEmit(0xE7000000u, 0);
    VxEmit(0xBA001402u, 0);
    VxEmit(0xB7000000u, 0x00040000u);
    VxEmit(0xBB000001u, 0x0F800F80u);
    VxEmit(0xBA000C02u, D_8028A898);
    VxEmit(0xFA000000u, 0xFFFFCCFFu);
    VxEmit(0xFCFFFFFFu, 0xFFFDF2F9u);
    VxEmit(0xB900031Du, 0x00504F50u);
    VxEmit(0xE8000000u, 0);
    VxEmit(0xBA000E02u, 0);
    block_load(0xFD900000u, seg(kind4() ? D_802A2170 : D_802A1968), 0xF5900000u, 0x07018060u, 0x073FF200u,
               0xF5800800u, 0x00018060u);
    VxEmit(0xBA000602u, 0x000000C0u);
    const u32 x = u32(hl->x1), y = u32(hl->y1);
    // Tile corners count quarter texels, so adding 252 spans 63 steps, a 64-texel highlight image.
    // The mask wraps negative positions into the 12-bit fields.
    VxEmit(0xF2000000u | (x & 0xFFF) << 12 | (y & 0xFFF), ((x + 252) & 0xFFF) << 12 | ((y + 252) & 0xFFF));
    call(lod_word(m, lod, VX_CM_LOD_HILITE));
    // Puts back the shared setting that this pass replaced, so the passes after it are not drawn
    // with the highlight's value.
    VxEmit(0xBA000602u, D_8028A8A0);
  }

  // Environment map.
  VxEmit(0xE7000000u, 0);
  VxEmit(0xBA001402u, 0x00100000u);
  VxEmit(0xB7000000u, 0x00040000u | (D_8028DDCC ? 0x00080000u : 0));
  VxEmit(0xBB000001u, 0x08001000u);
  VxEmit(0xBA000C02u, D_8028A898);
  VxEmit(0xFC167E2Cu, 0x55FEF379u);
  const u8 env_a = D_8028AA78 ? (shaded ? u8(D_8028AB2C / 8 - 33) : u8(D_8028AB2C / 2 + 127)) : u8(0xFF);
  VxEmit(0xFB000000u, rgb(D_8028AB20, D_8028AB24, D_8028AB28) | env_a);
  VxEmit(0xB900031Du, p.rmode);
  VxEmit(0xE8000000u, 0);
  VxEmit(0xBA000E02u, 0);
  // Even choices are for normal light and odd ones for shade: D_8028C328 of 1 in shade gives 3. An
  // index outside either table falls back to texture 0 instead of reading past the arrays.
  const u32 choice = u32(D_8028C328) * 2 + (shaded ? 1 : 0);
  const u32 k = choice < VX_ENV_CHOICES ? D_8028C32C[choice] : 0;
  const u32 env = k < VX_ENV_TEXTURES ? k : 0;
  block_load(0xFD500000u, D_8028C308[env], 0xF5500000u, 0x0701FC5Fu, 0x073FF400u, 0xF5400400u, 0x0001FC5Fu);
  VxEmit(0xF2000000u, 0x0007C1FCu);
  VxEmit(0xE6000000u, 0);
  tlut16(D_8028C318[env], 0xF5000100u);
  VxEmit(0xBA000E02u, 0x00008000u);
  // The heading slides the map sideways as the car turns. At e = 0 the left edge is -31, which the
  // 12-bit field holds as 0xFE1, and the right edge 93; that is 124 quarter texels, or 32 columns.
  const s32 e = trunc_sat((cur ? cur->heading : car->heading) * 64.0f * D_802A9EE0);
  VxEmit(0xF2000000u | (u32(e - 31) & 0xFFF) << 12 | 2u, (u32(e + 93) & 0xFFF) << 12 | 510u);
  VxEmit(0xE7000000u, 0);
  light_colours(0, 0);
  // Switches from the highlight's axes in rec_b to the reflection axes in rec_a, by which the
  // environment map is placed.
  VxEmit(0x03840010u, a_addr);
  VxEmit(0x03820010u, a_addr + 16);
  call(lod_word(m, lod, VX_CM_LOD_ENV));
  if (no_body) call(lod_word(m, lod, VX_CM_LOD_HILITE));

  VxEmit(0xBD000000u, 0);
  VxEmit(0xB6000000u, 0x00040000u);
  light_colours(light, ambient);
  VxEmit(0xBA000C02u, D_8028A898);
  VxEmit(0xBA000E02u, 0);
  if (!fading) VxCarDrawWheels(car);
  VxEmit(0xE7000000u, 0);
  VxEmit(0xBA001402u, 0);
  VxEmit(0xFC121824u, 0xFF33FFFFu);
  D_8028AA3C = D_8028AA3C + hlv_be32(m + VX_CM_STATS);
}

void VxCarDrawWheels(VxVehicle* car) {
  const u8* m = model_of(car);
  if (!m || hlv_be32(m + VX_CM_WHEEL_DL) == 0) return;
  const bool fading = car->fade == 2;
  // These are the bits of the float nearest 1/255, by which the wheel model is scaled before its
  // own matrix applies.
  const f32 k = std::bit_cast<f32>(0x3B808081u);
  for (u32 i = 0; i < 4; ++i) {
    VxEmit(0xE7000000u, 0);
    VxEmit(0xBA001402u, 0x00100000u);
    if (fading) {
      VxEmit(0xB900031Du, D_8028C300 | 0x00104A50u);
      VxEmit(0xFB000000u, u32(D_80351D00) & 0xFF);
      VxEmit(0xFC127FFFu, 0xFF17F23Fu);
    } else {
      VxEmit(0xFC127FFFu, 0xFFFFF238u);
      VxEmit(0xB900031Du, D_8028C300 | 0x00112230u);
    }
    f32 scale[4][4];
    sdk::guScaleF(scale, k, k, k);
    sdk::guMtxCatF(scale, rows(car->wheel_mat[i]), D_80351CC0);
    VxEmit(0x01060040u, convert(D_80351CC0));
    sdk::guMtxCatF(D_80351CC0, D_8031AA50, D_8031AB10);
    VxMat4FitRange(&D_8031AB10[0][0]);
    forced_matrix(convert(D_8031AB10) & 0x7FFFFFFFu);
    VxEmit(0xBB000001u, 0xFFFFFFFFu);
    VxEmit(0xB6000000u, 0x000C0000u);
    VxEmit(0xE8000000u, 0);
    tile_resets();
    call(hlv_be32(m + (D_8028AA84 ? VX_CM_WHEEL_DL_SNOW : VX_CM_WHEEL_DL)));
    // Pops the matrix pushed for this wheel; without it every wheel would leave one more entry on
    // the microcode's matrix stack.
    VxEmit(0xBD000000u, 0);
  }
}

// Draws the light beams, with the matrix addresses VxCarDraw stored for this car in the same
// frame. A fading car has none, nor does the current car seen from its own bumper camera.
void VxCarDrawBody(VxVehicle* car) {
  if (!beams_on() || !index_ok(car)) return;
  const s32 i = car->index;
  VxVehicle* cur = current();
  const VxCamera* cam = camera();
  if (!cam || !D_80351C70[i] || car->fade == 2 || (car == cur && uses_camera(car, cam, kBumper))) return;
  const u8* m = model_of(car);
  if (!m) return;
  D_8028AB08 = car->model;
  VxEmit(0x01060040u, seg(D_80351CA0[i]));
  VxEmit(0x01030040u, seg(D_8028A878[0]));
  forced_matrix(D_80351CB0[i]);
  VxEmit(0x06000000u, seg(D_8028A9C8));
  textures(m).load(5);
  VxEmit(0xE7000000u, 0);
  VxEmit(0xBA001402u, 0);
  // No direct light and full white ambient give the beams an even brightness whatever way their
  // faces point.
  light_colours(0, 0xFFFFFF00u);
  VxEmit(0xFCFFFFFFu, 0xFFFF73B9u);
  VxEmit(0xB900031Du, 0x004049D8u);
  VxEmit(0xBA000602u, 0x00000080u);
  call(lod_word(m, 0, VX_CM_LOD_BEAMS));
  VxEmit(0xE7000000u, 0);
  VxEmit(0xBA000602u, D_8028A8A0);
  if (car != cur) {
    // Glare of the head lights facing the camera; none with the camera at the
    // lights themselves.
    f32 v[3], front[3];
    VxVec3Add(front, car->mat + 12, car->mat);
    VxVec3Sub(v, cam->pos, front);
    const f32 n = VxVec3Length(v);
    if (n > 0.0f) {
      VxVec3DivBy(v, n);
      const f32 c = VxVec3Dot(v, cam->fwd);
      if (c < 0.0f) {
        // Glare is strongest when the car points at the camera and the camera looks straight back.
        // Head-on at 10 units g is 1, which adds 0.05 * 750 / 100 = 0.375; the sum in D_8028B750
        // builds up over the cars.
        const f32 g = -(c * VxVec3Dot(v, car->mat));
        if (g > 0.95f) D_8028B750 = D_8028B750 + (g - 0.95f) * 750.0f / (n * n);
      }
    }
  }
  VxEmit(0xE7000000u, 0);
  VxEmit(0xBA001402u, 0);
  VxEmit(0xBD000000u, 0);
  VxEmit(0xB6000000u, 0x00040000u);
  // Selects the shared light set again, since VxCarDraw pointed the microcode at a car's own copy
  // while the beams were on.
  VxEmit(0xBC000002u, 0x80000040u);
  VxEmit(0x03860010u, seg(D_8028A9F8));
  VxEmit(0x03880010u, seg(D_8028A9F0));
  VxEmit(0xBA000C02u, D_8028A898);
  VxEmit(0xBA000E02u, 0);
  VxEmit(0xFC121824u, 0xFF33FFFFu);
}

HLV_END
