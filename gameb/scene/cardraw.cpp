// The cars of a view.
#include "gameb/scene/cardraw.h"

#include <cmath>
#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/platform/shell.h"
#include "gameb/race/car.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/race.h"
#include "gameb/render/gbi.h"
#include "gameb/render/tex.h"
#include "gameb/scene/scene.h"

// Decides which cars a view shows and emits their display-list commands. VxCarVisibilityUpdate
// sets two flags per car index; VxCarDrawVehicle needs g_VxCarVisAny, builds the car's world and
// combined matrices and draws the body, calling VxCarDrawWheels before it for a ghost and after it
// otherwise. VxCarDrawBody, the extra pass of weather kinds 2 and 4, needs g_aVxCarDrawn and
// reuses the matrices stored by VxCarDrawVehicle, so for each view the calls must come in that
// order. It also adds to the two glare sums.
VX_NS_BEGIN

uint8_t g_aVxCarDrawn[16], g_VxCarVisAny[16];
// Point into pool matrices and are replaced at each vehicle draw; VxCarDrawBody checks them for
// null.
float* g_aVxCarWorld[16];
float* g_aVxCarCombined[16];
int32_t g_VxDrawClass[16];
uint8_t g_VxDrawLights[16][24];
int32_t g_vxCarBaseClass, g_vxOwnCarOn, g_vxCarReflectOn;
uint32_t g_vxCarNearList, g_vxCarFarList, g_vxCarExtraList;
uint8_t g_aVxCarLightTemplate[24];
uint32_t g_aVxCarReflectTex[2], g_aVxCarRefTex[6], g_vxCarPaletteBlock;
float g_vxGlareA, g_vxGlareB;

namespace {

// Valid texture indices are 0 to 6.
constexpr int32_t kTexEntries = 7;

// The per-car arrays have 16 entries, so the index must be checked before any of them is touched.
bool slot_ok(const VxCar* car) { return car->index >= 0 && car->index < 16; }

// Reads through memcpy because the model is raw bytes addressed by file offset.
uint32_t mu32(const uint8_t* m, uint32_t off) {
  uint32_t v;
  memcpy(&v, m + off, 4);
  return v;
}

void list(uint32_t h) {
  if (h) vx_dl_emit(0x06000000u, h);
}

const uint8_t* tex_table(const uint8_t* m) { return static_cast<const uint8_t*>(vx_ptr32(mu32(m, 32788))); }

void tex(const uint8_t* m, int32_t i) { VxGfxEmitTexCmd(i, tex_table(m), kTexEntries); }

// World = scale(1/255) x m into a pool matrix; combined = world x current.
void world_of(const float* m, float** world, float** combined) {
  // Only the three axis rows are scaled, so a model coordinate of 255 becomes one world unit while
  // the position row stays in world units.
  float w[16];
  memcpy(w, m, sizeof w);
  for (int i = 0; i < 12; ++i) w[i] /= 255.0f;
  *world = VxSub_10069490();
  VxGuMtxStore(w, *world);
  float c[16];
  vx_dl_mtx_mul(c, w, g_VxCurMat);
  *combined = VxSub_10069490();
  VxGuMtxStore(c, *combined);
}

// Sends a 64-byte matrix in four 16-byte pieces. It replaces the combined matrix directly, so
// callers send it after their matrix loads.
void load4(const float* m) {
  const uint32_t h = vx_addr32(m);
  vx_dl_emit(0x039E0010u, h);
  vx_dl_emit(0x03980010u, h + 16);
  vx_dl_emit(0x039A0010u, h + 32);
  vx_dl_emit(0x039C0010u, h + 48);
}

// a and b are byte offsets of camera views inside the car; 10472 and 10812 lie 340 bytes apart,
// which is five 68-byte views. Setting g_vxOwnCarOn turns the test off, so the own car is then
// drawn in those views too.
bool followed_own(const VxCar* car, size_t a, size_t b) {
  if (car != g_pVx63Race || g_vxOwnCarOn) return false;
  const uint8_t* c = reinterpret_cast<const uint8_t*>(car);
  return car->camCur == c + a || car->camCur == c + b;
}

const float* eye(void) { return g_VxCamera ? g_VxCamera + 12 : nullptr; }

float dist_to(const float* p) {
  const float* e = eye();
  // Without a camera the distance is 0, so callers treat the car as near.
  if (!e) return 0.0f;
  const float d[3] = {p[0] - e[0], p[1] - e[1], p[2] - e[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

void norm3(float* v) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l > 0.0f)
    for (int i = 0; i < 3; ++i) v[i] /= l;
}

int8_t sbyte(float v) {
  // 1.0 becomes 127 and 0.5 becomes 63, as the conversion truncates.
  const float c = v * 127.0f;
  return int8_t(c < -128.0f ? -128 : c > 127.0f ? 127 : int32_t(c));
}

// The low byte stays zero for the alpha that callers OR in.
uint32_t fog_rgb8(void) {
  return uint32_t(g_aVxFogRgb[0]) << 24 | uint32_t(g_aVxFogRgb[1]) << 16 | uint32_t(g_aVxFogRgb[2]) << 8;
}

}  // namespace

bool vx_car_node_covered(const VxCar* car) {
  const uint8_t* n = static_cast<const uint8_t*>(vx_ptr32(car->trackNodeRef));
  if (!n) return false;
  uint16_t f;
  memcpy(&f, n + 76, 2);
  return (f & 0x0010) != 0;
}

// Builds the view matrix M and, where the pointers are given, two output records: lookat needs 32
// bytes and takes the first two view axes as signed bytes, hilite needs 16 bytes and takes two x,
// y pairs. The first pair is the light's angles in the view, the second those of the halfway
// direction between the light and the third view axis.
void VxLightDirsAndAngles(const float* e, const float* target, const float* up, float* M, uint8_t* lookat,
                          uint8_t* hilite, int32_t w, int32_t h) {
  VxMat4LookAt(M, e, target, up);
  // Rows of the view's rotation are its columns here.
  float r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = M[j * 4 + i];
  if (lookat) {
    memset(lookat, 0, 32);
    for (int j = 0; j < 3; ++j) lookat[8 + j] = uint8_t(sbyte(r[0][j])), lookat[24 + j] = uint8_t(sbyte(r[1][j]));
  }
  if (!hilite) return;
  float L1[3] = {g_aVxLightDir[0], g_aVxLightDir[1], g_aVxLightDir[2]};
  norm3(L1);
  float L2[3] = {L1[0] + r[2][0], L1[1] + r[2][1], L1[2] + r[2][2]};
  norm3(L2);
  auto dot = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  // Rounding can push a dot product slightly past 1, where asin would give NaN.
  auto clampu = [](float v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; };
  const float pi = 3.14159265f;
  // An angle of 0 maps to 256 and a quarter turn to 384. The second pair uses 4 * w and 4 * h
  // instead, which is the same scale for a size of 64.
  const int32_t x1 = 256 - int32_t(std::atan2(dot(L1, r[0]), dot(L1, r[2])) * -256.0f / pi);
  const int32_t y1 = 256 - int32_t(std::asin(clampu(dot(L1, r[1]))) * -256.0f / pi);
  const int32_t x2 = 4 * w - int32_t(std::atan2(dot(L2, r[0]), dot(L2, r[2])) * float(4 * w) * -1.0f / pi);
  const int32_t y2 = 4 * h - int32_t(std::asin(clampu(dot(L2, r[1]))) * float(4 * h) * -1.0f / pi);
  const int32_t v[4] = {x1, y1, x2, y2};
  memcpy(hilite, v, 16);
}

void VxCarVisibilityUpdate(VxCar* car) {
  if (!car || !car->control || !slot_ok(car)) return;
  const int32_t i = car->index;
  // Cleared first, so that each early return below leaves the car hidden. The fog value is
  // refreshed even then.
  g_aVxCarDrawn[i] = g_VxCarVisAny[i] = 0;
  car->fog = VxPointDepthFrac(car->mat + 12);
  const bool ghost = car->ctlByte == 2;
  if (car == g_pVx63Race) {
    g_VxCarVisAny[i] = 1;
    // The own car always counts as visible, but it joins the extra pass only when it is no ghost
    // and is not being viewed from one of these two cameras.
    if (!ghost && !followed_own(car, 10472, 10812)) g_aVxCarDrawn[i] = 1;
    return;
  }
  const int32_t kind = vx_weather_kind();
  bool vis = false;
  // Kinds 2 and 4 also test a point six forward lengths ahead, so a car whose centre is outside
  // the view can still pass.
  if (kind == 2 || kind == 4) vis = VxSpanTestPoint(car->mat[12] + 6 * car->mat[0], car->mat[13] + 6 * car->mat[1]);
  if (!vis) vis = VxSpanTestPoint(car->mat[12], car->mat[13]);
  if (!vis) return;
  g_VxCarVisAny[i] = 1;
  if (!ghost) g_aVxCarDrawn[i] = 1;
}

void VxCarDrawWheels(VxCar* car) {
  const uint8_t* m = reinterpret_cast<const uint8_t*>(car->modelSlot);
  if (!m) return;
  // Weather kind 3 has its own wheel list.
  const uint32_t wl = mu32(m, vx_weather_kind() == 3 ? 32964 : 32956);
  if (!wl) return;
  const bool ghost = car->ctlByte == 2;
  for (int k = 0; k < 4; ++k) {
    vx_dl_emit(0xE7000000u, 0);
    vx_dl_emit(0xBA001402u, 0x00100000u);
    if (ghost) {
      vx_dl_emit(0xB900031Du, uint32_t(g_vxRenderModeWord) | 0x104A50u);
      // Alpha is expected within 0 to 1: 0.5 gives 127, while a value above 1 would wrap in the
      // mask.
      vx_dl_emit(0xFB000000u, fog_rgb8() | (uint32_t(int32_t(car->alpha * 255.0f)) & 0xFF));
    } else {
      vx_dl_emit(0xB900031Du, uint32_t(g_vxRenderModeWord) | 0x112230u);
    }
    float *w, *c;
    // Takes two pool matrices per wheel, eight for a car.
    world_of(car->wheelMat[k], &w, &c);
    vx_dl_emit(0x01060040u, vx_addr32(w));
    load4(c);
    tex(m, 3);
    list(wl);
    // Pops the matrix pushed for this wheel, so the stack is level again for the next.
    vx_dl_emit(0xBD000000u, 0);
  }
}

// Draws one car in the current view; extra raises or lowers its detail class. Nothing is emitted
// unless the car is visible, has a model and has all four child bodies.
void VxCarDrawVehicle(VxCar* car, int32_t extra) {
  if (!car || !car->control || !slot_ok(car)) return;
  for (int k = 0; k < 4; ++k)
    if (!car->body.child[k]) return;
  const int32_t i = car->index;
  const uint8_t* m = reinterpret_cast<const uint8_t*>(car->modelSlot);
  if (!g_VxCarVisAny[i] || !m) return;
  const float* pos = car->mat + 12;
  const float d = dist_to(pos);
  const bool ghost = car->ctlByte == 2;
  const int32_t kind = vx_weather_kind();
  if (ghost) vx_dl_emit(0xF8000000u, fog_rgb8() | (uint32_t(int32_t(car->alpha * 255.0f)) & 0xFF));
  const bool covered = vx_car_node_covered(car);
  car->covered = covered ? 1 : 0;

  int32_t cls = g_vxCarBaseClass;
  if (g_vxMode0AA8B4 == 2) {
    // Distance can only raise the class: base 0 at distance 50 gives 1, and an extra of 2 makes 3,
    // which is cut to 2.
    const int32_t by_d = d < 40.0f ? 0 : d < 80.0f ? 1 : 2;
    cls = cls > by_d ? cls : by_d;
  }
  cls += extra;
  if (cls > 2) cls = 2;
  if (cls < 0) cls = 0;

  // Done before the early return, so the matrices are current even when the own car is not drawn.
  world_of(car->mat, &g_aVxCarWorld[i], &g_aVxCarCombined[i]);
  if (followed_own(car, 10472, 10812)) return;
  g_VxDrawClass[i] = cls;
  // The model keeps its lists in 40-byte groups, one per class; class 2 reads 80 bytes further on.
  const uint32_t c40 = 40u * uint32_t(cls);

  // Light colours.
  uint8_t D[3], A[3];
  for (int k = 0; k < 3; ++k) {
    if (kind == 4) {
      // The light falls off beyond distance 10: at 50 the divisor is 5, so 200 becomes 40. This
      // case comes first, so cover makes no difference to the colours in kind 4.
      const float div = d * 0.1f > 1.0f ? d * 0.1f : 1.0f;
      D[k] = uint8_t(float(g_aVxLightD[k]) / div), A[k] = g_aVxLightA[k];
    } else if (covered) {
      // 0xCCD0 / 65536 is about 0.8: 200 becomes 160.
      D[k] = 0, A[k] = uint8_t(uint32_t(g_aVxLightA[k]) * 0xCCD0u >> 16);
    } else {
      D[k] = g_aVxLightD[k], A[k] = g_aVxLightA[k];
    }
  }
  vx_dl_emit(0x01060040u, vx_addr32(g_aVxCarWorld[i]));
  vx_dl_emit(0x01030040u, vx_addr32(g_VxMtxSlot));

  // Look-at records for the highlight.
  const float* e = eye();
  uint8_t* look = VxPool32Alloc();
  uint8_t* look2 = VxPool32Alloc();
  uint8_t* hil = VxPool16Alloc();
  if (e && g_VxCamera) {
    float ex[3] = {g_VxCamera[0] * 1.0f, g_VxCamera[1], 0.0f};
    // A camera looking straight up or down has no horizontal direction, so a tiny x keeps the
    // look-at defined.
    if (ex[0] == 0.0f && ex[1] == 0.0f) ex[0] = 0.0001f;
    const float zero[3] = {0, 0, 0};
    VxLightDirsFromLookAt(g_VxCurMat, look, ex, zero);
    float tgt[3] = {pos[0], pos[1], pos[2]};
    // Eye and target must differ for the look-at; a car exactly at the eye gets its target nudged.
    if (tgt[0] == e[0] && tgt[1] == e[1] && tgt[2] == e[2]) {
      if (tgt[0] == 0.0f && tgt[1] == 0.0f)
        tgt[2] += 1.0f;
      else
        tgt[0] += 0.1f;
    }
    float M[16];
    const float up[3] = {0, 0, 1};
    VxLightDirsAndAngles(e, tgt, up, M, look2, hil, 64, 64);
  }
  list(d <= 10.0f ? g_vxCarNearList : g_vxCarFarList);
  // The light record lives in the frame's pool so that a later view cannot
  // rewrite it before this list runs.
  uint8_t* lrec = VxPool32Alloc();
  memcpy(lrec, g_aVxCarLightTemplate, 24);
  for (int k = 0; k < 3; ++k) lrec[k] = lrec[4 + k] = D[k], lrec[16 + k] = lrec[20 + k] = A[k];
  if (kind == 2 || kind == 4) {
    const float* f = g_pVx63Race ? g_pVx63Race->mat : car->mat;
    // The light points against the own car's forward axis; a factor of 120 keeps a unit vector
    // within a signed byte.
    for (int k = 0; k < 3; ++k) lrec[8 + k] = uint8_t(int8_t(f[k] * -120.0f));
  } else {
    vx_dl_emit(0xBC000002u, 0x80000040u);
  }
  memcpy(g_VxDrawLights[i], lrec, 24);
  vx_dl_emit(0x03880010u, vx_addr32(lrec));

  // Modes.
  vx_dl_emit(0xBA001001u, 0x10000u);
  vx_dl_emit(0xB7000000u, 0x00020205u);
  uint32_t base = 0x0C080000u;
  if (kind >= 1 && kind <= 4) {
    vx_dl_emit(0xB7000000u, 0x10000u);
    if (!ghost) base = 0xC8000000u;
  }
  vx_dl_emit(0xB7000000u, 0x2000u);
  vx_dl_emit(0xB6000000u, 0x1000u);
  if (ghost) {
    vx_dl_emit(0xB900031Du, base | 0x011049D8u);
    vx_dl_emit(0xFA000000u, uint32_t(int32_t(car->alpha * 255.0f)) & 0xFF);
  } else {
    vx_dl_emit(0xB900031Du,
               base | (d >= 100.0f ? 0x00112230u : car == g_pVx63Race ? 0x00112078u : 0x00112038u));
  }

  if (ghost) VxCarDrawWheels(car);
  // A ghost's wheels have just sent their own combined matrices, so the body's has to be loaded
  // after them or it would be drawn in a wheel's place.
  load4(g_aVxCarCombined[i]);
  vx_dl_emit(0xFD100000u, g_vxCarPaletteBlock);
  vx_dl_emit(0xF50001E0u, 0x07000000u);
  vx_dl_emit(0xF0000000u, 0x0703C000u);
  vx_dl_emit(0x03840010u, vx_addr32(look2));
  vx_dl_emit(0x03820010u, vx_addr32(look2) + 16);

  if (!g_vxNetRaceOn && !car->altSet) list(mu32(m, 32824 + c40));

  // Light textures.
  const uint8_t* tt = tex_table(m);
  const uint8_t le = m[33051];
  if (tt && le < kTexEntries && !(tt[36 * le + 34] & 0x10) && !g_AC300 && g_VxDrawModelDlHook) {
    const bool fwd = car->driveReq >= 0.0f;
    // One of four model words is chosen: 132 or 136 forward, 140 or 144 in reverse, the second of
    // each when either control flag bit is set. A request of exactly zero counts as forward.
    uint32_t off = fwd ? 132 : 140;
    if (car->ctl && (car->ctl->flags & 0xC0000u)) off = fwd ? 136 : 144;
    g_VxDrawModelDlHook(int32_t(mu32(m, 128)), int32_t(mu32(m, off)));
  }

  // Rear detail when seen from behind.
  if (e) {
    const float v[3] = {pos[0] - e[0], pos[1] - e[1], pos[2] - e[2]};
    // The row at mat[8] is the car's up axis, so the list is drawn when the eye lies below the
    // car's position along that axis; an eye 2 units below gives +2.
    if (v[0] * car->mat[8] + v[1] * car->mat[9] + v[2] * car->mat[10] > 0.0f) {
      tex(m, 6);
      list(mu32(m, 32816 + c40));
    }
  }
  tex(m, 3);
  list(mu32(m, 32804 + c40));

  // Mirror reflection.
  const bool hidden = false;
  const bool self = car == g_pVx63Race;
  // In effect, uncovered cars get it in kinds 0 and 1, and cars other than the own one get it in
  // kind 4 whether covered or not.
  if (g_VxCtrlCfg.car_detail && kind != 2 && kind != 3 && !g_vxNetRaceOn && !hidden &&
      ((!covered && (kind <= 1 || (kind == 4 && !self))) || (covered && kind == 4 && !self))) {
    vx_dl_emit(0xB7000000u, 0x40000u);
    vx_dl_emit(0xBB000001u, 0x0F800F80u);
    vx_dl_emit(0xFA000000u, 0xFFFFCCFFu);
    if (const uint32_t t = g_aVxCarReflectTex[kind == 4 ? 1 : 0]) vx_dl_emit(0xDC000000u | (t & 0xFFFFFF), 1);
    int32_t hv[4];
    memcpy(hv, hil, 16);
    const uint32_t hx = uint32_t(hv[2]), hy = uint32_t(hv[3]);
    // Each tile coordinate has 12 bits, so it is masked to keep out of its neighbour. Adding 0xFC,
    // 63 in quarter texels, makes the window 64 texels wide.
    vx_dl_emit(0xF2000000u | (hx & 0xFFF) << 12 | (hy & 0xFFF),
               (((hx << 12) + 0xFC000u) & 0xFFF000u) | ((hy + 0xFCu) & 0xFFFu));
    list(mu32(m, 32828 + c40));
  }

  // Environment layer; the alpha stays within its byte.
  vx_dl_emit(0xB7000000u, g_vxCarReflectOn ? 0xC0000u : 0x40000u);
  vx_dl_emit(0xBB000001u, 0x08001000u);
  const int32_t amount = g_vxFogAmount;
  // Kind 0 ignores the fog amount. Otherwise cover picks the formula; uncovered, an amount of 200
  // gives 227.
  const int32_t a = kind == 0 ? 255 : covered ? (amount >> 3) - 33 : (amount >> 1) + 127;
  vx_dl_emit(0xFB000000u, fog_rgb8() | (uint32_t(a) & 0xFF));
  const int32_t ri = (covered ? 1 : 0) + 2 * g_VxDrawRefIndex;
  if (ri >= 0 && ri < 6 && g_aVxCarRefTex[ri]) vx_dl_emit(0xDC000000u | (g_aVxCarRefTex[ri] & 0xFFFFFF), 1);
  const float heading = g_pVx63Race ? g_pVx63Race->heading : car->heading;
  // The factor is 128 / 2π, so a full turn of a heading in radians slides the texture by 128
  // steps; 4096 moves them into the upper coordinate field. Going through int32_t first matters,
  // as converting a negative float straight to unsigned is undefined.
  const uint32_t s = uint32_t(int32_t(heading * -20.371832f)) * 4096u;
  vx_dl_emit(0xF2000000u + (s & 0xFFF000u), 0x000FC0FCu + (s & 0xFFF000u));
  list(mu32(m, 32808 + c40));
  // A net race skips the reflection block above, so the list it would have drawn is added here.
  if (g_vxNetRaceOn || hidden) list(mu32(m, 32828 + c40));

  vx_dl_emit(0xBD000000u, 0);
  // Puts the common render mode back for whatever is drawn next.
  vx_dl_emit(0xB900031Du, uint32_t(g_vxRenderModeWord));
  if (!ghost) VxCarDrawWheels(car);
  g_aVxFrameCounters[0] += mu32(m, 32768);
}

void VxCarDrawBody(VxCar* car) {
  const int32_t kind = vx_weather_kind();
  if ((kind != 2 && kind != 4) || !car || !slot_ok(car) || car->ctlByte == 2) return;
  const int32_t i = car->index;
  const uint8_t* m = reinterpret_cast<const uint8_t*>(car->modelSlot);
  if (!g_aVxCarDrawn[i] || !m || !g_aVxCarWorld[i] || !g_aVxCarCombined[i]) return;
  // 10608 is two 68-byte views past 10472; from that camera the own car's extra pass is left out.
  if (car == g_pVx63Race && car->camCur == reinterpret_cast<uint8_t*>(car) + 10608) return;
  vx_dl_emit(0x01060040u, vx_addr32(g_aVxCarWorld[i]));
  load4(g_aVxCarCombined[i]);
  list(g_vxCarExtraList);
  tex(m, 5);
  vx_dl_emit(0xBC00200Au, 0xFFFFFF00u);
  vx_dl_emit(0xBC00240Au, 0xFFFFFF00u);
  vx_dl_emit(0xBC00180Au, 0);
  vx_dl_emit(0xB900031Du, 0x004049D8u);
  list(mu32(m, 32812));
  const float* e = eye();
  if (car == g_pVx63Race || !e) return;
  // Runs from a point one forward vector ahead of the car to the eye, so vr is near 1 when the car
  // faces the eye and vc is negative when the car is in front of the camera.
  float v[3] = {e[0] - (car->mat[12] + car->mat[0]), e[1] - (car->mat[13] + car->mat[1]),
                e[2] - (car->mat[14] + car->mat[2])};
  const float dist = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(dist > 0.0f)) return;
  for (float& x : v) x /= dist;
  const float vc = v[0] * g_VxCamera[0] + v[1] * g_VxCamera[1] + v[2] * g_VxCamera[2];
  const float vr = v[0] * car->mat[0] + v[1] * car->mat[1] + v[2] * car->mat[2];
  const float d2 = dist * dist;
  if (vc < 0.0f) {
    const float b = -vr * vc;
    // Needs car and camera nearly face to face. Both at 1 and a distance of 10 add 0.05 * 750 /
    // 100, or 0.375; several cars add up.
    if (b > 0.95f) g_vxGlareA += (b - 0.95f) * 750.0f / d2;
  }
  if (vc > 0.95f) {
    const float c = vr * vc;
    // The matching case for a car behind the camera that points the same way.
    if (c > 0.95f) g_vxGlareB += (c - 0.95f) * 750.0f / d2;
  }
}

VX_NS_END
