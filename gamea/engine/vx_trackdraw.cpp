// Track drawing: visibility lists, the two instance passes and their state.
#include "gamea/engine/vx_trackdraw.h"

#include <bit>
#include <cmath>

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_fog.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_perf.h"
#include "gamea/engine/vx_shadow.h"
#include "gamea/engine/vx_sky.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"
#include "gamea/engine/vx_trkinst.h"
#include "gamea/engine/vx_view.h"
#include "gamea/engine/vx_weather.h"
#include "gamea/race/vx_coll.h"
#include "gamea/race/vx_gates.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"
#include "platform/sdk/sdk.h"

// Draws the track's instances in two passes from one list built per frame. Pass 0 sorts the
// visible grid cells by distance, lists their instances, marks which cars cast on them, and draws
// the list while moving deferred instances to its front. A later pass draws those deferred ones in
// reverse, farthest cells first, so it depends on the counts and positions pass 0 left in the
// globals. Each instance gets a matrix, its state changes, its display list and then the state put
// back.
HLV_BEGIN

namespace {

// seg clears the top three address bits and phys only the top one; 0x80025C00 gives 0x00025C00
// from both.
u32 seg(const void* p) { return hlv_addr32(p) & 0x1FFFFFFFu; }
u32 phys(u32 addr) { return addr & 0x7FFFFFFFu; }

// The column must stay the first byte, since the list's end is recognised by a column of 0xFF.
struct cell {
  u8 col, row;
  s16 key;
};

cell* cells() { return reinterpret_cast<cell*>(D_8035D1D0); }

// Zeroing the byte marks the instance as listed and also starts its mask of casting cars empty.
void append(u32 index) {
  D_80352580[D_8028C740] = u16(index);
  D_8028C740 = D_8028C740 + 1;
  D_80351D80[index] = 0;
}

// An instance index is listed once and only below the instance count.
bool unlisted(u32 index, u32 count) { return index < count && D_80351D80[index] == 0xFF; }

VxVehicle* car(s32 i) { return D_8031B760 + i; }
VxCamera* camera() { return static_cast<VxCamera*>(D_8028AAF4[0]); }
VxVehicle* current() { return static_cast<VxVehicle*>(D_8028AAF0[0]); }

const s32* view_rect() { return D_8031B2C8 + 5 * (D_8028AAEC & 1); }

u32 camera_addr(const VxVehicle* v, u32 off) { return hlv_addr32(v) + off; }

// True when the car's pad has a playback buffer and the active camera is the one 7868 bytes into
// that car's own record.
bool playback_trackside(const VxVehicle* v, const VxCamera* cam) {
  if (!v || !cam) return false;
  const auto* pad = hlv_ptr32_as<VxPadState>(v->pad);
  return pad && pad->play_buf && hlv_addr32(cam) == camera_addr(v, 7868);
}

// Collects the visible cells row by row and sorts them nearest first. The key is the squared
// distance in 32-unit cells: with the camera at (100, 40), in cell (3, 1), cell (5, 2) gets 4 + 1
// = 5. A full table sets D_8028C76C, which also stops the row loop.
void build_cells() {
  D_8028C76C = 0;
  u32 n = 0;
  const s32 r0 = D_8028BD94 < 0 ? 0 : D_8028BD94, r1 = D_8028BD9C > 63 ? 63 : D_8028BD9C;
  for (s32 r = r0; r <= r1 && !D_8028C76C; ++r) {
    for (s32 c = D_8034E5B0[r]; c <= D_8034E6B0[r]; ++c) {
      if (n == VX_CELLS_MAX) {
        D_8028C76C = 1;
        break;
      }
      cells()[n++] = cell{u8(c), u8(r), 0};
    }
  }
  *reinterpret_cast<u16*>(&cells()[n]) = 0xFFFF;
  const VxCamera* cam = camera();
  s32 cx = VxFloatToInt(cam->pos[0] / 32.0f), cy = VxFloatToInt(cam->pos[1] / 32.0f);
  // A camera exactly on the far edge, at 2048, would fall in cell 64, one past the 64 x 64 grid.
  if (cx == 64) cx = 63;
  if (cy == 64) cy = 63;
  for (u32 i = 0; i < n; ++i) {
    const s32 dc = cells()[i].col - cx, dr = cells()[i].row - cy;
    cells()[i].key = s16(dc * dc + dr * dr);
  }
  VxQsort(cells(), n, sizeof(cell), VxDrawSortCmp);
}

void list_instances(u32 count) {
  // The fill rounds up to 64 bytes and takes 0 as 65,536: the table has 2,048.
  if (count) VxFill64(D_80351D80, count, 0xFFFFFFFFu);
  D_8028C740 = 0;
  // Each becomes the list position where the first cell beyond its distance begins, or stays -1 if
  // no cell lies that far. With D_8028AACC at 320, f is 10 - 3 = 7 and F is 49.
  D_8028C778 = D_8028C780 = D_8028C788 = -1;
  const s32 N = playback_trackside(current(), camera()) ? 9 : 1;
  const s32 f = VxFloatToInt(D_8028AACC / 32.0f) - 3;
  const s32 F = f * f;
  const u32 plane = D_8026FF64;
  for (const cell* c = cells(); c->col != 0xFF; ++c) {
    const s32 k = D_8028C740;
    if (D_8028C778 == -1 && c->key >= 9) D_8028C778 = k;
    if (D_8028C788 == -1 && c->key > N) D_8028C788 = k;
    if (D_8028C780 == -1 && c->key > F) D_8028C780 = k;
    // This one instance is listed by its own span test, ahead of the cell's others and at most
    // once; the queue loop below passes over it.
    if (plane && unlisted(plane, count)) {
      const u8* in = VxTrackInstAt(plane);
      if (in && VxGridSpanHasPoint(std::bit_cast<f32>(hlv_be32(in + 48)), std::bit_cast<f32>(hlv_be32(in + 52))))
        append(plane);
    }
    u32 cursor = VxTrackGridCell(c->col, c->row);
    // A zero index ends a cell's queue, so instance 0 is not listed from the grid.
    while (u16 index = VxU16QueuePopB(&cursor)) {
      if (index != plane && unlisted(index, count)) append(index);
    }
  }
}

// Keeps the nearest VX_CASTERS cars ahead of the camera, sorted by distance along its forward
// axis, then sets each car's bit on the instances its codes name. It must follow list_instances,
// whose fill and append would wipe the bits.
void list_casters(u32 count) {
  const VxCamera* cam = camera();
  s32 n = 0;
  const s32 cars = D_8028B7F4 > s32(VX_CARS) ? s32(VX_CARS) : D_8028B7F4;
  for (s32 i = 0; i < cars; ++i) {
    if (!D_80351C70[i]) continue;
    f32 rel[3];
    VxVec3Sub(rel, car(i)->mat + 12, cam->pos);
    const f32 d = VxVec3Dot(cam->fwd, rel);
    // Written as a negation so that a distance that is not a number is dropped too.
    if (!(d >= 2.0f)) continue;
    s32 at = n;
    while (at > 0 && D_8035D4D8[at - 1] > d) --at;
    if (at >= s32(VX_CASTERS)) continue;
    // Shifts farther cars up one place; when the table is full the farthest falls off the end.
    for (s32 j = (n < s32(VX_CASTERS) ? n : s32(VX_CASTERS) - 1); j > at; --j) {
      D_8035D4D8[j] = D_8035D4D8[j - 1];
      D_8035D4E8[j] = D_8035D4E8[j - 1];
    }
    D_8035D4D8[at] = d;
    D_8035D4E8[at] = i;
    if (n < s32(VX_CASTERS)) ++n;
  }
  D_8035D4FC = n;
  for (s32 k = 0; k < n; ++k) {
    const VxVehicle* v = car(D_8035D4E8[k]);
    const s32 m = v->code_count < 0 ? 0 : v->code_count > s32(VX_RAY_CODES) ? s32(VX_RAY_CODES) : v->code_count;
    for (s32 j = 0; j < m; ++j) {
      const u16 index = u16(v->codes[j]);
      // The bit is the car's number, not its rank by distance. An unlisted instance holds 0xFF,
      // which the OR leaves unchanged.
      if (index < count) D_80351D80[index] |= u8(1u << D_8035D4E8[k]);
    }
  }
}

// Gathers the groups hidden by the instances in D_8031B248; pass 0 skips an instance that shares a
// bit with the mask.
void hidden_groups() {
  u32 mask = 0;
  const s32 n = D_8028AB00 < 0 ? 0 : D_8028AB00 > s32(VX_RAY_CODES) ? s32(VX_RAY_CODES) : D_8028AB00;
  for (s32 i = 0; i < n; ++i) {
    if (const u8* in = VxTrackInstAt(D_8031B248[i])) mask |= hlv_be16(in + VX_INST_HIDES);
  }
  D_8028C770 = mask;
}

void reflection() {
  const VxCamera* cam = camera();
  f32 x = cam->fwd[0], y = cam->fwd[1];
  // The height component is left out, so a camera looking straight up or down would give no
  // direction at all; D_802AA00C stands in for x then.
  if (x == 0.0f && y == 0.0f) x = D_802AA00C;
  void* rec = VxVpAlloc();
  D_8028C774 = hlv_addr32(rec);
  sdk::guLookAtReflectF(D_8031AB10, static_cast<sdk::lookat*>(rec), 50 * x, 50 * y, 0, 0, 0, 0, 0, 0, 1);
}

// Writes the next of four light sets in turn, leaving the previous three untouched. The direction
// is scaled to length 120 so that each component fits a signed byte.
void light_set() {
  f32 dir[3];
  if (D_8028AA80 && current()) {
    const f32* m = current()->mat;
    for (s32 i = 0; i < 3; ++i) dir[i] = m[8 + i] - 4 * m[i];
  } else {
    VxVec3Copy(dir, D_8031B338);
  }
  VxVec3Normalise(dir);
  VxVec3ScaleBy(dir, 120.0f);
  D_8028C6A0 = (D_8028C6A0 + 1) & 3;
  u8* set = D_8028C640 + 24 * D_8028C6A0;
  for (s32 i = 0; i < 24; ++i) set[i] = D_8028A9F0[i];
  for (s32 i = 0; i < 3; ++i) set[16 + i] = u8(s8(VxFloatToInt(dir[i])));
}

s16 clamp_to(s16 v, s32 lo, s32 hi) { return s16(v < lo ? lo : v > hi ? hi : v); }

// Projects a box round each listed car and clamps it to the view, x at even positions and y at
// odd. If the projection gives no result, the extent already stored is clamped instead.
void car_extents() {
  const s32* r = view_rect();
  const s32 n = D_8028B7F0 > s32(VX_ENTITIES) ? s32(VX_ENTITIES) : D_8028B7F0;
  for (s32 e = 0; e < n; ++e) {
    VxVehicle* v = VxCarAt(D_803239A0[e].car);
    if (!v) continue;
    f32 p[3] = {v->mat[12], v->mat[13], v->mat[14] - v->height};
    VxProjectExtent(p, 8, v->extent, v->extent + 2);
    for (s32 i = 0; i < 4; ++i)
      v->extent[i] = (i & 1) ? clamp_to(v->extent[i], r[1], r[1] + r[3]) : clamp_to(v->extent[i], r[0], r[0] + r[2]);
  }
}

// ---- state commands -----------------------------------------------------------

void lights_and_colours() {
  VxEmit(0xBC000002u, 0x80000040u);
  const u32 set = hlv_addr32(D_8028C640 + 24 * (D_8028C6A0 & 3));
  VxEmit(0x03860010u, set + 8);
  VxEmit(0x03880010u, set);
  VxEmit(0xBC00000Au, D_8028AB58);
  VxEmit(0xBC00040Au, D_8028AB58);
  VxEmit(0xBC00200Au, D_8028AB5C);
  VxEmit(0xBC00240Au, D_8028AB5C);
}

void projection() {
  if (D_8028A878[0]) VxEmit(0x01030040u, phys(hlv_addr32(D_8028A878[0])));
}

void texture_modes() {
  VxEmit(0xBA001102u, 0);
  VxEmit(0xBA001001u, D_8028AA44 ? 0x00010000u : 0);
  VxEmit(0xBA000E02u, 0);
  VxEmit(0xBA000C02u, D_8028A898);
}

// The same comparison decides whether VxProjectExtent flips x, so culling and screen extents have
// to change together.
u32 cull_mode() { return D_8028A8AC == D_8028A8A8 ? 0x2000u : 0x1000u; }
// With both flags on and the two D_8028A8 values equal, the result is 0x000B2205.
u32 geometry() { return 0x000A0005u | (D_8028AA78 ? 0x00010000u : 0) | cull_mode() | (D_8028AA48 ? 0x0200u : 0); }

void clip_ratio() {
  // The upper values are the 16-bit negatives of the lower ones: 0xFFFF is -1 and 0xFFFA is -6.
  const u32 lo = D_8028AB0C == 1 ? 1 : 6, hi = D_8028AB0C == 1 ? 0x0000FFFFu : 0x0000FFFAu;
  VxEmit(0xBC000404u, lo);
  VxEmit(0xBC000C04u, lo);
  VxEmit(0xBC001404u, hi);
  VxEmit(0xBC001C04u, hi);
}

void cycle_two_and_mode() {
  VxEmit(0xE7000000u, 0);
  VxEmit(0xBA001402u, 0x00100000u);
  VxEmit(0xB900031Du, D_8028C74C | D_8028C750);
  VxEmit(0xFC26A004u, 0x1FFC93F8u);
}

// Needs the reflection record and light set from VxTrackDrawSetup, and D_8028C74C and D_8028C750
// set by the caller just before.
void pass_state() {
  projection();
  VxEmit(0x01060040u, seg(D_8028A8C0));
  VxEmit(0xBC00000Eu, D_8028A874);
  VxEmit(0x03840010u, D_8028C774);
  VxEmit(0x03820010u, D_8028C774 + 16);
  lights_and_colours();
  VxEmit(0xE7000000u, 0);
  VxEmit(0xBA001301u, 0x00080000u);
  VxEmit(0xBA000903u, 0x00000C00u);
  VxEmit(0xBA000801u, 0);
  VxEmit(0xB9000002u, 0x00000001u);
  VxEmit(0xBA000602u, D_8028A8A0);
  VxEmit(0xBA000402u, D_8028A89C);
  VxEmit(0xBA001402u, 0);
  VxEmit(0xF9000000u, 0);
  VxEmit(0xBA001402u, 0x00100000u);
  VxEmit(0xB900031Du, D_8028C74C | D_8028C750);
  VxEmit(0xFC26A004u, 0x1FFC93F8u);
  texture_modes();
  VxEmit(0xBC000006u, 0);
  // Clears the bits geometry() sets only on some conditions, so none carries over from earlier
  // drawing. It also drops 0x00800000, which the draw loop turns on from position D_8028C780.
  VxEmit(0xB6000000u, 0x00853200u);
  VxEmit(0xB7000000u, geometry());
  VxViewportApply();
  projection();
  VxEmit(0xBC00000Eu, D_8028A874);
  VxEmit(0x01060040u, seg(D_8028A8C0));
  lights_and_colours();
  VxFogSetup();
  VxFogSetup();
  VxEmit(0xF9000000u, 0);
  VxEmit(0xB6000000u, 0x00053200u);
  VxEmit(0xB7000000u, geometry());
  cycle_two_and_mode();
  VxEmit(0xFA001700u, 0xFF0000FFu);
  texture_modes();
  clip_ratio();
  VxEmit(0xBB001001u, 0xFFFFFFFFu);
  VxEmit(0xB6000000u, 0x000C0000u);
  VxEmit(0xE8000000u, 0);
  VxEmit(0xF5100000u, 0x07000000u);
  VxEmit(0xF50001F0u, 0x06000000u);
  VxEmit(0xF5000100u, 0x05000000u);
}

// ---- one instance -------------------------------------------------------------

f32 be_f32(const u8* p) { return std::bit_cast<f32>(hlv_be32(p)); }

#if !HLV_JPN
// The instance's name: the header's name table (+0x5C) holds one console
// address per instance. "???" without a table or when the entry or its
// string starts outside the track buffer; a string is cut at the buffer's
// end and at the copy's room.
const char* inst_name(u32 index, char* out, u32 room) {
  const u8* h = VxTrackSpan(VX_TRACK_HDR + VX_TRACK_NAMES, 4);
  const u32 table = h ? hlv_be32(h) : 0;
  // Summed in 64 bits so that an entry address past the 32-bit range is rejected instead of
  // wrapping round.
  const u64 at = u64(table) + 4ull * index;
  const u8* e = table && at <= 0xFFFFFFFFull ? VxTrackSpan(u32(at), 4) : nullptr;
  const u32 name = e ? hlv_be32(e) : 0;
  if (!e || name < VX_TRACK_HDR || name >= VX_TRACK_HDR + VX_TRACK_MAX) return "???";
  const u8* p = VxTrackSpan(name, 1);
  const u32 left = VX_TRACK_HDR + VX_TRACK_MAX - name;
  u32 n = 0;
  while (n + 1 < room && n < left && p[n]) out[n] = char(p[n]), ++n;
  out[n] = 0;
  return out;
}

void dump_matrix(const f32* m) {
  hlv_log("--------\n");
  for (s32 i = 0; i < 4; ++i) hlv_log("%f %f %f %f\n", m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3]);
}

// The rescale log of the instance at draw-list position 1: its placement
// matrix, the view-projection and the matrix as emitted.
void bad_final_matrix(u32 index, const u8* in, f32 s, const f32 (*r)[4]) {
  char name[64];
  hlv_log("Bad Final Matrix: in=%d (%s), s=%f\n", s32(index), inst_name(index, name, sizeof name), s);
  f32 placed[16];
  for (s32 i = 0; i < 16; ++i) placed[i] = std::bit_cast<f32>(hlv_be32(in + 4 * i));
  dump_matrix(placed);
  dump_matrix(&D_8031AA50[0][0]);
  dump_matrix(&r[0][0]);
  hlv_log("--------\n");
}
#endif

// Builds placement times view-projection on the CPU, scaled to use the range of fixed-point
// matrices. It reads only the first matrix element as scale, so the instance must be unrotated and
// uniformly scaled. Multiplying all sixteen entries by s doesn't move the picture, since the
// perspective divide cancels it. With D_8035D51C = 2 and m00 = 1, k is 2.375 and s about 0.842,
// bringing the largest upper entry to about 1.68.
void forced_matrix(const u8* in, u32 index, s32 at) {
  const f32 m00 = be_f32(in);
  const f32* vp = &D_8031AA50[0][0];
  f32 k = D_8035D51C * m00 + 0.375f;
  // k is zero only when the product is exactly -0.375; the nudged double-precision retry avoids
  // dividing by zero.
  if (k == 0.0f) k = f32(double(m00) * double(D_8035D51C) * 1.1 + 0.375);
  const f32 s = 1.999755859375f / k;
  f32 r[4][4];
  for (s32 i = 0; i < 3; ++i)
    for (s32 j = 0; j < 4; ++j) r[i][j] = vp[4 * i + j] * (s * m00);
  f32 p[4];
  for (s32 i = 0; i < 4; ++i) p[i] = s * be_f32(in + 48 + 4 * i);
  f32 hi = -INFINITY, lo = INFINITY;
  for (s32 j = 0; j < 4; ++j) {
    r[3][j] = p[0] * vp[j] + p[1] * vp[4 + j] + p[2] * vp[8 + j] + p[3] * vp[12 + j];
    if (r[3][j] > hi) hi = r[3][j];
    if (r[3][j] < lo) lo = r[3][j];
  }
  // The integer part of a fixed-point entry has 16 bits. A largest entry of 65534 gives f = 0.5,
  // and the whole matrix is halved to keep its proportions.
  if (hi > 32767.0f || lo < -32767.0f) {
    const f32 f = hi >= -lo ? 32767.0f / hi : -32767.0f / lo;
    for (auto& row : r)
      for (f32& e : row) e *= f;
#if !HLV_JPN
    if (at == 1) bad_final_matrix(index, in, s, r);
#else
    (void)index, (void)at;
#endif
  }
  void* mtx = VxMtxAlloc();
  sdk::guMtxF2L(r, static_cast<sdk::mtx*>(mtx));
  const u32 a = hlv_addr32(mtx);
  VxEmit(0x039E0010u, a);
  VxEmit(0x03980010u, a + 16);
  VxEmit(0x039A0010u, a + 32);
  VxEmit(0x039C0010u, a + 48);
}

void placed_matrix(const u8* in) {
  f32 m[4][4];
  vx_mat4_from(&m[0][0], in);
  void* mtx = VxMtxAlloc();
  sdk::guMtxF2L(m, static_cast<sdk::mtx*>(mtx));
  VxEmit(0x01020040u, seg(mtx));
}

// Tells whether the 0x00010000 mode may be switched per instance; since it requires D_8028AA78,
// instance_restore turns back on only what geometry() had set.
bool base_weather_only() { return D_8028AA78 && !D_8028AA8C && !D_8028AA84 && !D_8028AA80; }

void instance_state(const u8* in) {
  const u8 a = in[VX_INST_FLAGS_A], b = in[VX_INST_FLAGS_B];
  if (a & VX_INSTA_LIGHTS) {
    u32 l = 0;
    // Halves three colour bytes at once; the mask drops bits shifted in from the neighbouring
    // byte. 0xFF804000 becomes 0x7F402000.
    if ((a & VX_INSTA_HALFLIGHT) && D_8028AA80) l = (D_8028AB58 >> 1) & 0x7F7F7F00u;
    VxEmit(0xBC00000Au, l);
    VxEmit(0xBC00040Au, l);
    VxEmit(0xBC00200Au, D_8031B360[b & 3]);
    VxEmit(0xBC00240Au, D_8031B360[b & 3]);
  }
  if (b & VX_INSTB_NOCULL) VxEmit(0xB6000000u, 0x00003000u);
  if ((b & VX_INSTB_NOFOG) && base_weather_only()) VxEmit(0xB6000000u, 0x00010000u);
  if ((b & VX_INSTB_FLAT) && D_8028AA48) VxEmit(0xB6000000u, 0x00000200u);
}

// Undoes instance_state under the same conditions, so the globals they test must not change
// between the two calls.
void instance_restore(const u8* in) {
  const u8 a = in[VX_INST_FLAGS_A], b = in[VX_INST_FLAGS_B];
  // An instance with none of these bits emits nothing here; a new state change in instance_state
  // needs its flag in this mask as well.
  if ((u32(a) << 8 | b) & 0x04A4) {
    if ((b & VX_INSTB_FLAT) && D_8028AA48) VxEmit(0xB7000000u, 0x00000200u);
    if (a & VX_INSTA_LIGHTS) {
      VxEmit(0xBC00000Au, D_8028AB58);
      VxEmit(0xBC00040Au, D_8028AB58);
      VxEmit(0xBC00200Au, D_8028AB5C);
      VxEmit(0xBC00240Au, D_8028AB5C);
    }
    if (b & VX_INSTB_NOCULL) VxEmit(0xB7000000u, cull_mode());
    if ((b & VX_INSTB_NOFOG) && base_weather_only()) VxEmit(0xB7000000u, 0x00010000u);
  }
}

// Works out once per frame which flag bits exclude an instance. The layout is flags A in the high
// byte and flags B in the low one, so 0x4000 tests bit 0x40 of A and 0x0020 tests bit 0x20 of B.
void skip_mask() {
  u32 m = (D_8028AA80 || D_8028AA8C) ? 0 : 0x0800u;
  if (D_8026FF18 == 5) {
    if (D_80324300[0].season) m |= 0x4000u;
  } else if (D_8026FF18 != 1) {
    m |= 0x4000u;
  }
  if (D_8028AA78 && (D_8028AA8C || D_8028AA84 || D_8028AA80) && D_8028B940 != 2 && D_8028B940 != 7) m |= 0x0020u;
  D_8035D520 = m;
}

}  // namespace

void vx_mat4_from(f32* dst, const void* src) {
  const u8* p = static_cast<const u8*>(src);
  for (s32 i = 0; i < 16; ++i) dst[i] = be_f32(p + 4 * i);
}

s32 VxDrawSortCmp(const void* a, const void* b) {
  const s16 x = static_cast<const cell*>(a)->key, y = static_cast<const cell*>(b)->key;
  return x < y ? -1 : x > y ? 1 : 0;
}

// w must not be zero. With z / w = 0.5 and both globals at 511, the result is 766.5 x 32 = 24528.
u32 VxViewportDepthZ(f32 z, f32 w) { return u32((z / w * f32(D_8028AB64) + f32(D_8028AB68)) * 32.0f); }

// Gives the left and lower corner in outA, the right and upper in outB, as screen y grows
// downwards. In a 320 x 240 view at the origin, a centred point with r = 0.25 gives (120, 150) and
// (200, 90). Within 0.001 of the eye plane both outputs are left as they were.
void VxProjectExtent(const f32* point, s32 radius, s16* outA, s16* outB) {
  f32 c[4];
  VxMat4TransformPoint4(c, point, &D_8031AA50[0][0]);
  if (std::fabs(c[3]) <= 0.001f) return;
  const f32 i = 1.0f / c[3];
  f32 sx = i * c[0];
  if (D_8028A8AC != D_8028A8A8) sx = -sx;
  const f32 sy = i * c[1], r = i * f32(radius);
  const s32* v = view_rect();
  const s32 hw = v[2] >> 1, hh = v[3] >> 1;
  // Sums wrap as the console's 32-bit adds do (a point near the eye plane
  // projects far out of range).
  auto at = [](s32 base, s32 off) { return s16(s32(u32(base) + u32(off))); };
  auto less = [](s32 base, s32 off) { return s16(s32(u32(base) - u32(off))); };
  outA[0] = at(v[0] + hw, VxFloatToInt((sx - r) * f32(hw)));
  outA[1] = less(v[1] + hh, VxFloatToInt((sy - r) * f32(hh)));
  outB[0] = at(v[0] + hw, VxFloatToInt((sx + r) * f32(hw)));
  outB[1] = less(v[1] + hh, VxFloatToInt((sy + r) * f32(hh)));
}

void VxTrackDrawSetup() {
  const u32 count = VxTrackInstCount();
  build_cells();
  list_instances(count);
  list_casters(count);
  hidden_groups();
  reflection();
  light_set();
  car_extents();
}

// Moves the selection by the pending step until it meets a listed instance, then uses up the step.
// With 10 instances and only 7 listed, going up from 3 tries 4, 5 and 6 and stops at 7; going down
// from 0 wraps to 9. Reaching 0 ends the search there. It must run before the draw loop overwrites
// the front of the list.
void VxObjSelCycle() {
  const s32 step = D_8028DDE0;
  if (!step) return;
  const s32 count = s32(VxTrackInstCount());
  s32 cand = D_8028C754 + step;
  for (s32 tries = 0; cand < count && tries <= count; ++tries) {
    if (cand < 0) cand = count - 1;
    D_8028C754 = cand;
    if (cand == 0) break;
    bool listed = false;
    for (s32 j = 0; j < D_8028C744 && !listed; ++j) listed = D_80352580[j] == u32(cand);
    if (listed) break;
    cand = D_8028C754 + step;
  }
  if (cand >= count) D_8028C754 = 0;
  D_8028DDE0 = 0;
}

void VxTrackDraw(s32 pass) {
  if (!camera()) return;
  if (pass == 0) {
    VxTrackDrawSetup();
    D_8028C744 = D_8028C740;
    D_8028C748 = -1;
    D_8035D51C = VxMat4MaxAbs(&D_8031AA50[0][0]);
    skip_mask();
    D_8028C77C = D_8028C784 = D_8028C78C = VX_RING_UNSET;
  }
  VxPerfMark(0, 255, 128, 128, 255);
  D_8028C74C = D_8028AA78 ? 0xC8000000u : 0x0C080000u;
  D_8028C750 = 0x00112038u;
  pass_state();

  const u32 count = VxTrackInstCount();
  s32 d = -1, begin = 0, end = D_8028C740;
  if (pass == 0) {
    VxObjSelCycle();
  } else {
    begin = D_8028C744;
    // The deferred instances get positions following pass 0's list, so the distance positions can
    // be compared with j in the same way.
    end = D_8028C740 = D_8028C748 + D_8028C744 + 1;
  }
  bool prev_forced = false;
  for (s32 j = begin; j < end; ++j) {
    // These tests come before the skips below, so the switch happens even when the instance at
    // that position is not drawn.
    if (j == D_8028C778 || j == D_8028C780) clip_ratio();
    if (j == D_8028C780) VxEmit(0xB7000000u, 0x00800000u);
    const u32 index = pass == 0 ? D_80352580[j] : D_80352580[D_8028C748 - (j - D_8028C744)];
    const u8* in = index < count ? VxTrackInstAt(index) : nullptr;
    if (!in) continue;
    const u8 fa = in[VX_INST_FLAGS_A], fb = in[VX_INST_FLAGS_B];
    if (pass == 0) {
      if ((hlv_be16(in + VX_INST_GROUPS) & D_8028C770) || (D_8028C758 && s32(index) == D_8028C754) ||
          ((u32(fa) << 8 | fb) & D_8035D520))
        continue;
      if (fb & VX_INSTB_DEFER) {
        ++d;
        if (D_8028C78C == s32(VX_RING_UNSET) && j > D_8028C788) D_8028C78C = d;
        // Reuses the front of the list in place; d never exceeds j, so no unread entry is
        // overwritten.
        D_80352580[d] = u16(index);
        continue;
      }
    }
    if (fa & VX_INSTA_FORCED) {
      // placed_matrix loads its own matrix with this same command, so the shared one is loaded
      // again at the start of each run of forced instances.
      if (!prev_forced) VxEmit(0x01020040u, seg(D_8028A8C0));
      forced_matrix(in, index, pass == 0 ? j : D_8028C748 - (j - D_8028C744));
      prev_forced = true;
    } else {
      placed_matrix(in);
      prev_forced = false;
    }
    instance_state(in);
    // Only instances strictly between the two positions are drawn plainly; the rest go through
    // VxTrackShadowDraw with their mask of casting cars.
    if (D_8028C788 < j && j < D_8028C78C) {
      VxEmit(0xBB001001u, 0xFFFFFFFFu);
      VxEmit(0xE8000000u, 0);
      VxEmit(0x06000000u, hlv_be32(in + VX_INST_DL));
      vx_inst_stats(in, 1);
    } else {
      VxTrackShadowDraw(s32(index), D_80351D80[index], pass);
    }
    instance_restore(in);
  }
  if (pass == 0) {
    // Converts the first far deferred entry to its position in the reversed pass. With 100 listed,
    // d = 4 and that entry at 2, it is 102: positions 100 and 101 draw plainly, 102 to 104 with
    // shadows. If there was none, the value equals the start and all of them take the shadow path.
    D_8028C78C = D_8028C78C == s32(VX_RING_UNSET) ? D_8028C740 : D_8028C740 + d - D_8028C78C;
    D_8028C748 = d;
  }
  VxEmit(0x01020040u, seg(D_8028A8C0));
  VxEmit(0xB6000000u, 0x00010000u);
  VxEmit(0xE7000000u, 0);
  VxPerfMark(0, 0, 180, 0, 255);
}

HLV_END
