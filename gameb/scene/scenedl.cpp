// The track scenery of one view: pass 0 draws the visible instances near to
// far and sets aside the second-pass ones; pass 1 draws those far to near,
// then a sub-list of the cars' shadow quads and the tyre marks.
#include "gameb/scene/scenedl.h"

#include <cmath>
#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/platform/season.h"
#include "gameb/platform/trackload.h"
#include "gameb/race/car.h"
#include "gameb/race/ground.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/scene.h"

// Turns one view's visible track instances into display-list commands, in two calls of
// VxSceneDlBuild. Pass 0 must come first: it has the visible list prepared, draws from it and
// packs the second-pass instances into its front, leaving s_count, s_last and s_bound for pass 1.
// Both passes emit the whole common state again, send instances through draw and close with
// pass_end. Pass 1 also writes shadow quads and tyre marks as a separate list in vertex buffer A
// by pointing g_VxGfxPtr there for a while. The mark rings outlive a build; pass 1 extends them
// before drawing them.
VX_NS_BEGIN

uint16_t g_vxNodeMask;
int32_t g_vxSmoothShadeOn;
float g_vxSceneK1, g_vxSceneK2, g_vxSceneK3, g_vxSceneK4;
float g_vxSceneMtxMax;
float g_vxShadowLift, g_vxMarkHalfW, g_vxMarkDrop, g_vxMarkMergeSq;
uint32_t g_vxMarkTex;
int32_t g_aVxMarkWheel[4];
VxTyreMark g_aVxTyreMarks[VX_MARK_CARS][4][VX_MARK_RING];

namespace {
// Carried from pass 0 to pass 1: the length of the visible list, the index of the last set-aside
// instance (-1 for none) and the draw position at which draw stops calling stored lists.
int32_t s_count, s_last = -1, s_bound = 4096;
uint16_t s_skip;
bool s_prev_scaled;

const int32_t k_scene_comb[16] = {1002, 1001, 1013, 1001, 1002, 1001, 1013, 1001, 1000, 0, 1004, 0, 0, 0, 0, 1000};

// Null for a number outside the instance table or past VX_VIS_SPANS; the second limit matters
// because draw indexes g_VxSpanPending with the same number.
const uint8_t* node(uint32_t i) {
  if (int64_t(i) >= g_vxTrkHdr.nInst || i >= VX_VIS_SPANS) return nullptr;
  return static_cast<const uint8_t*>(vx_trk_span(g_vxTrkHdr.inst + i * VX_TRK_INST, VX_TRK_INST, 4));
}
uint16_t u16(const uint8_t* p, int off) {
  uint16_t v;
  memcpy(&v, p + off, 2);
  return v;
}

// The two switches cancel each other: the view is mirrored with exactly one of them set. Mirroring
// reverses the winding, so the other cull bit is used.
bool mirrored(void) { return (g_vxRaceBeginDifficulty != 0) != (VxG_6C1174 != 0); }
uint32_t cull_word(void) { return mirrored() ? 0x1000u : 0x2000u; }
uint32_t base_handle(void) {
  vx_dl_block_add(g_aVxBaseMtx, sizeof g_aVxBaseMtx);
  return vx_addr32(g_aVxBaseMtx);
}

void colours(uint32_t d, uint32_t a) {
  vx_dl_emit(0xBC00000Au, d);
  vx_dl_emit(0xBC00040Au, d);
  vx_dl_emit(0xBC00200Au, a);
  vx_dl_emit(0xBC00240Au, a);
}

// The clip ratio: 1 and 0xFFFF with one view, 6 and 0xFFFA with two.
void clip_ratio(void) {
  // The second pair is the first negated in 16 bits: 0xFFFA is -6 and 0xFFFF is -1.
  const bool two = g_vxMode0AA8B4 == 2;
  vx_dl_emit(0xBC000404u, two ? 6 : 1);
  vx_dl_emit(0xBC000C04u, two ? 6 : 1);
  vx_dl_emit(0xBC001404u, two ? 0xFFFAu : 0xFFFFu);
  vx_dl_emit(0xBC001C04u, two ? 0xFFFAu : 0xFFFFu);
}

void band_start(int32_t i) {
  if (i == g_VxVisFirstNear || i == g_VxVisFirstFar) clip_ratio();
  // scene_state clears this bit at the start of a pass, so it takes effect from the far band on.
  if (i == g_VxVisFirstFar) vx_dl_emit(0xB7000000u, 0x00800000u);
}

// Instances the frame leaves out: by weather, race mode and track.
uint16_t skip_mask(const VxCar* cars) {
  const int32_t kind = vx_weather_kind();
  // An instance is skipped when its flags share a bit with this mask. Weather 0 in mode 0 gives
  // 0x4800; weather 2 in mode 1 with g_Vx0B380C at 3 gives 0x0020 alone.
  uint16_t m = kind == 0 || kind == 1 || kind == 3 ? 0x0800 : 0;
  const int32_t mode = g_vxRaceRules[3];
  bool keep = mode == 1 || mode == 6;
  if (mode == 5 && cars && cars[0].season) keep |= cars[0].season->season == 0;
  if (!keep) m |= 0x4000;
  if (kind >= 2 && g_Vx0B380C != 2 && g_Vx0B380C != 8) m |= 0x0020;
  return m;
}

void scene_state(void) {
  const int32_t kind = vx_weather_kind();
  vx_dl_emit(0x01030040u, vx_addr32(g_VxMtxSlot));
  vx_dl_emit(0x01060040u, base_handle());
  vx_dl_emit(0xBC00000Eu, g_VxPerspNorm);
  vx_dl_emit(0x03840010u, vx_addr32(g_VxVisLights));
  vx_dl_emit(0x03820010u, g_VxVisLights ? vx_addr32(g_VxVisLights) + 16 : 0);
  vx_dl_emit(0xBC000002u, 0x80000040u);
  // The history record: ambient at +0, the directional light at +8.
  uint8_t* hist = g_VxVisLightHist[g_VxVisLightHistIdx & 3];
  vx_dl_block_add(g_VxVisLightHist, sizeof g_VxVisLightHist);
  vx_dl_emit(0x03860010u, vx_addr32(hist + 8));
  vx_dl_emit(0x03880010u, vx_addr32(hist));
  colours(g_vxLightDWord, g_vxLightAWord);
  vx_dl_emit(0xB900031Du, (kind == 0 ? 0x0C080000u : 0xC8000000u) | 0x00112038u);
  vx_combine_emit(k_scene_comb);
  vx_dl_emit(0xBA001001u, g_vxTexFilterOn ? 0x10000u : 0);
  // Mode bits are cleared before the wanted ones are set, so culling, 0x200 and 0x10000 start from
  // the same state whatever was drawn earlier.
  vx_dl_emit(0xB6000000u, 0x00853200u);
  vx_dl_emit(0xB7000000u, (mirrored() ? 0xA1005u : 0xA2005u) | (g_vxSmoothShadeOn ? 0x200u : 0) |
                              (kind >= 1 ? 0x10000u : 0));
  clip_ratio();
  vx_dl_emit(0xBB001001u, 0xFFFFFFFFu);
  vx_dl_emit(0xB6000000u, 0x000C0000u);
  vx_tile_setups_emit();
  VxFrameFogEmit();
}

// A scaled instance: the current matrix with its rotation rows scaled and its
// translation the instance's position, brought back into range.
void scaled_matrix(const uint8_t* p) {
  // A run of scaled instances shares one base matrix: it is emitted for the first of them, after
  // an unscaled instance or at the start of a pass.
  if (!s_prev_scaled) vx_dl_emit(0x01020040u, base_handle());
  float s, pos[4], M[16];
  memcpy(&s, p, 4);
  memcpy(pos, p + 48, sizeof pos);
  const float* C = g_VxCurMat;
  for (int i = 0; i < 12; ++i) M[i] = C[i] * s;
  // The position goes through the unscaled matrix, so the scale s changes the instance's size
  // without moving it.
  for (int c = 0; c < 4; ++c) M[12 + c] = pos[0] * C[c] + pos[1] * C[4 + c] + pos[2] * C[8 + c] + pos[3] * C[12 + c];
  float hi = M[12], lo = M[12];
  for (int c = 13; c < 16; ++c) hi = std::fmax(hi, M[c]), lo = std::fmin(lo, M[c]);
  if (hi > g_vxSceneK1 || lo < g_vxSceneK2) {
    // The translation of larger magnitude picks the factor. All 16 elements take the same factor,
    // w included, so the projected point stays where it was; the finite test covers a division by
    // zero.
    const float f = std::fabs(lo) > std::fabs(hi) ? g_vxSceneK4 / lo : g_vxSceneK3 / hi;
    if (std::isfinite(f))
      for (float& v : M) v *= f;
  }
  float* slot = VxSub_10069490();
  VxGuMtxStore(M, slot);
  const uint32_t h = vx_addr32(slot);
  vx_dl_emit(0x039E0010u, h);
  vx_dl_emit(0x03980010u, h + 16);
  vx_dl_emit(0x039A0010u, h + 32);
  vx_dl_emit(0x039C0010u, h + 48);
}

// Here i is the position in draw order, which picks the method below, and n the instance number.
// State changed for one instance is put back at the end, because the next one relies on the
// frame's defaults.
void draw(VxScreenView* views, int32_t i, uint32_t n, int32_t pass, VxCar* cars) {
  const uint8_t* p = node(n);
  if (!p) return;
  const uint16_t flags = u16(p, 76);
  const bool scaled = flags & 0x2000;
  if (!scaled) {
    float m[16];
    memcpy(m, p, sizeof m);
    float* slot = VxSub_10069490();
    VxGuMtxStore(m, slot);
    vx_dl_emit(0x01020040u, vx_addr32(slot));
  } else {
    scaled_matrix(p);
  }
  s_prev_scaled = scaled;

  const int32_t kind = vx_weather_kind();
  // nofog needs weather 1, where scene_state has set 0x10000, and flat needs smooth shading on.
  // Setting those bits again afterwards therefore cannot turn on something the frame had off.
  const bool own = flags & 0x0400, nocull = flags & 0x0004, nofog = (flags & 0x0020) && kind == 1,
             flat = (flags & 0x0080) && g_vxSmoothShadeOn;
  if (own) {
    // Halves three colour bytes at once; the mask drops the bit each byte shifts into its
    // neighbour. 0xFF01FF00 becomes 0x7F007F00.
    const uint32_t d = (flags & 0x0100) && kind == 4 ? g_vxLightDWord >> 1 & 0x7F7F7F00u : 0;
    colours(d, g_aVxLightRampWord[flags & 3]);
  }
  if (nocull) vx_dl_emit(0xB6000000u, 0x3000u);
  if (nofog) vx_dl_emit(0xB6000000u, 0x10000u);
  if (flat) vx_dl_emit(0xB6000000u, 0x200u);

  // Past the middle position the instance's stored list is called as it is, and its three counts
  // at +78 are added to the frame counters here. Nearer instances, and those from s_bound on, are
  // built by VxObjDlBuild.
  if (i > g_VxVisFirstMid && g_VxVisFirstMid >= 0 && i < s_bound) {
    uint32_t list;
    memcpy(&list, p + 68, 4);
    vx_dl_emit(0xBB001001u, 0xFFFFFFFFu);
    vx_dl_emit(0xE8000000u, 0);
    vx_dl_emit(0x06000000u, list);
    for (int k = 0; k < 3; ++k) g_aVxFrameCounters[k] += u16(p, 78 + 2 * k);
  } else {
    VxObjDlBuild(views, int32_t(n), g_VxSpanPending[n], pass, cars);
  }

  if (flat) vx_dl_emit(0xB7000000u, 0x200u);
  if (own) colours(g_vxLightDWord, g_vxLightAWord);
  if (nocull) vx_dl_emit(0xB7000000u, cull_word());
  if (nofog) vx_dl_emit(0xB7000000u, 0x10000u);
}

// ---- tyre marks -------------------------------------------------------------------
int32_t ring_next(int32_t i) { return i + 1 >= VX_MARK_RING ? 0 : i + 1; }
int32_t ring_prev(int32_t i) { return i <= 0 ? VX_MARK_RING - 1 : i - 1; }
bool valid(const VxTyreMark& m) { return m.bits & VX_MARK_VALID; }
// Compares x and y; a difference in height does not count.
bool near2(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1];
  return dx * dx + dy * dy < g_vxMarkMergeSq;
}

// Index tables from the race state: anything outside a ring reads as empty.
void ring_indices(int32_t c, int32_t w, int32_t*& wr, int32_t*& old) {
  wr = &g_aVxTyreMarkW[c][w], old = &g_aVxTyreMarkO[c][w];
  if (*wr < 0 || *wr >= VX_MARK_RING || *old < 0 || *old >= VX_MARK_RING) *wr = *old = 0;
}

void ring_advance(int32_t* wr, int32_t* old) {
  *wr = ring_next(*wr);
  // When the write index catches up with the oldest entry, that entry is given up, as equal
  // indices mean an empty ring. Writing at 499 with the oldest at 0 leaves them at 0 and 1, so a
  // ring holds at most 499 entries.
  if (*wr == *old) *old = ring_next(*old);
}

bool wheel_marks(const VxRigidBody* wheel, const VxCar& car) {
  if (!wheel || !wheel->contact) return false;
  // Values 2 and 3 let any wheel in contact leave marks; otherwise the wheel must be on surface 3
  // and the car's byte 917 nonzero.
  if ((g_226e80 & ~1) == 2) return true;
  return wheel->surface == 3 && reinterpret_cast<const uint8_t*>(&car)[917] != 0;
}

void mark_entry(const VxCar& car, int32_t slot, VxTyreMark* out) {
  const int32_t k = g_aVxMarkWheel[slot] & 3;
  const float* m = car.wheelMat[k];
  float dx = m[4], dy = m[5];
  const float l = std::sqrt(dx * dx + dy * dy);
  // A wheel axis with no horizontal part has no direction to normalise; both ends of the mark then
  // fall on the wheel's centre.
  if (l > 0.0f) dx /= l, dy /= l;
  else dx = dy = 0.0f;
  // The probe's result is taken off the wheel's height, so it is used as a distance down from the
  // wheel and not as a ground height.
  const float z = m[14] - VxGroundProbeZ(m + 12) - g_vxMarkDrop;
  const float h = g_vxMarkHalfW;
  out->a[0] = m[12] + h * dx, out->a[1] = m[13] + h * dy, out->a[2] = z;
  out->b[0] = m[12] - h * dx, out->b[1] = m[13] - h * dy, out->b[2] = z;
  out->bits = VX_MARK_VALID | car.groundList[0];
}

// This build's entries of every marking wheel; the rings hold cars 0..7.
void marks_record(const VxCar* cars) {
  static const int k_child[4] = {0, 2, 1, 3};  // slots 0..3: car +368, +384, +376, +392
  for (int32_t c = 0; c < g_VxCarCount && c < VX_MARK_CARS; ++c) {
    const VxCar& car = cars[c];
    for (int32_t w = 0; w < 4; ++w) {
      int32_t *wr, *old;
      ring_indices(c, w, wr, old);
      VxTyreMark* ring = g_aVxTyreMarks[c][w];
      const bool empty = *wr == *old;
      const int32_t last = ring_prev(*wr), before = ring_prev(last);
      if (!wheel_marks(car.body.child[k_child[w]], car)) {
        // A wheel that stops marking writes one invalid entry, which keeps the next mark from
        // being joined to this one across the gap. The last entry is then invalid, so no more are
        // added while the wheel stays off.
        if (!empty && valid(ring[last])) {
          ring[*wr].bits &= ~VX_MARK_VALID;
          ring_advance(wr, old);
        }
        continue;
      }
      VxTyreMark e;
      mark_entry(car, w, &e);
      // While the new mark is near the entry before last, it replaces the last one, so a slow car
      // does not use up its ring. With a squared limit of 4, a mark 1.5 away (2.25) moves the last
      // entry and one 2.5 away (6.25) adds a new one.
      if (!empty && valid(ring[last]) && valid(ring[before]) && last != *old && before != *old &&
          near2(ring[before].a, e.a) && near2(ring[before].b, e.b)) {
        ring[last] = e;
        continue;
      }
      ring[*wr] = e;
      ring_advance(wr, old);
    }
  }
}

// A node number past the table counts as not drawn, which keeps the lookup in range.
bool node_drawn(uint32_t bits) {
  const uint32_t n = bits & 0xFFFF;
  return n < VX_VIS_SPANS && !(g_VxSpanPending[n] & 0x80);
}

// The sub-list's bound: n more commands fit at g_VxGfxPtr before end.
struct SubList {
  VxGbiCmd* end;
  bool fits(int32_t n) const { return g_VxGfxPtr && g_VxGfxPtr + n <= end; }
};

void put_vtx(float* v, const float* p, float s, float t) {
  v[0] = p[0], v[1] = p[1], v[2] = p[2], v[3] = s, v[4] = t, v[5] = v[6] = v[7] = 0.0f;
}

// The mark quads: the rings walked newest first, one step per wheel a sweep.
void marks_draw(const SubList& sub) {
  int32_t cursor[VX_MARK_CARS][4];
  bool on[VX_MARK_CARS][4] = {};
  for (int32_t c = 0; c < VX_MARK_CARS; ++c)
    for (int32_t w = 0; w < 4; ++w) {
      int32_t *wr, *old;
      ring_indices(c, w, wr, old);
      on[c][w] = *wr != *old;
      cursor[c][w] = ring_prev(*wr);
    }
  uint8_t* const vend = g_pVxVtxBufC ? g_pVxVtxBufC + VX_VTXBUF_C : nullptr;
  // Stepping all wheels by one entry a sweep shares the buffer among them: when room runs out, the
  // older marks are lost and not one car's whole trail.
  for (bool stepped = true; stepped;) {
    stepped = false;
    for (int32_t c = 0; c < VX_MARK_CARS; ++c)
      for (int32_t w = 0; w < 4; ++w) {
        if (!on[c][w]) continue;
        const VxTyreMark* ring = g_aVxTyreMarks[c][w];
        const int32_t old = g_aVxTyreMarkO[c][w], e = cursor[c][w], p = ring_prev(e);
        // The walk ends at the oldest entry. A valid entry right after it ends the walk as well,
        // so no quad reaches back to the oldest.
        if (e == old || (valid(ring[e]) && p == old)) {
          on[c][w] = false;
          continue;
        }
        stepped = true;
        // A quad joins two neighbouring entries, so an invalid one on either side leaves a gap.
        // One end on a drawn node is enough to show it.
        if (valid(ring[e]) && valid(ring[p]) && (node_drawn(ring[e].bits) || node_drawn(ring[p].bits))) {
          if (!vend || g_pVxVtxPtrC + 4 * 32 > vend || !sub.fits(2)) return;
          float* v = reinterpret_cast<float*>(g_pVxVtxPtrC);
          put_vtx(v, ring[p].b, 0, 0);
          put_vtx(v + 8, ring[e].b, 1024, 0);
          put_vtx(v + 16, ring[p].a, 0, 1024);
          put_vtx(v + 24, ring[e].a, 1024, 1024);
          g_pVxVtxPtrC += 4 * 32;
          vx_dl_emit(0x0400107Fu, vx_addr32(v));
          vx_dl_emit(0xB1000103u, 0x00000302u);
        }
        cursor[c][w] = p;
      }
  }
}

const int32_t k_quad_comb[16] = {1005, 0, 1012, 0, 0, 0, 0, 1001, 1005, 0, 1012, 0, 0, 0, 0, 1001};
// The sub-list's closing commands: the marks' cull word, the render state
// (four commands), the two ends, and the emitter's own end slot.
constexpr int32_t k_sub_close = 8;

void shadow_quads(const SubList& sub, VxCar* cars) {
  // The pointer counts floats and the sizes are bytes, hence the divisions by 4. The skip is taken
  // off because the size is counted from before it.
  float* const bend = g_pVxVtxBufB ? g_pVxVtxBufB - VX_VTXBUF_B_SKIP / 4 + VX_VTXBUF_B / 4 : nullptr;
  for (int32_t c = 0; cars && c < g_VxCarCount && c < 16; ++c) {
    const VxCar& car = cars[c];
    // Pass 0 clears these flags, so a shadow needs all four corners found anew in this build.
    if (!car.shadowFound[0] || !car.shadowFound[1] || !car.shadowFound[2] || !car.shadowFound[3]) continue;
    if (!bend || g_pVxVtxPtrB + 32 > bend || !sub.fits(3)) return;
    float* v = g_pVxVtxPtrB;
    memcpy(v, car.shadowCorner, sizeof car.shadowCorner);
    // The lift changes the copy in the vertex buffer; the car's own corners keep their height.
    for (int k = 0; k < 4; ++k) v[8 * k + 2] -= g_vxShadowLift;
    g_pVxVtxPtrB += 32;
    vx_dl_emit(0xDC000000u | (g_vxShadowTex & 0xFFFFFF), 1);
    vx_dl_emit(0x0400107Fu, vx_addr32(v));
    vx_dl_emit(0xB1000103u, 0x00000302u);
  }
}

// Pass 1's sub-list in vertex buffer A, called from the main list.
void pass1_sublist(VxCar* cars) {
  const bool marks_on = g_VxCtrlCfg.scene_detail != 0;
  // Recording comes before the buffer checks, so the rings stay up to date even when the sub-list
  // cannot be built.
  if (marks_on && cars) marks_record(cars);
  if (!g_pVxVtxBufA || !g_pVxVtxPtrA) return;
  VxGbiCmd* const start = reinterpret_cast<VxGbiCmd*>(g_pVxVtxPtrA);
  // The end is set k_sub_close commands early. The quads stop there, which leaves room for the
  // closing commands that are emitted without a check.
  SubList sub{reinterpret_cast<VxGbiCmd*>(g_pVxVtxBufA + VX_VTXBUF_A) - k_sub_close};
  constexpr int32_t head = 7;
  if (start + head > sub.end) return;
  const int32_t kind = vx_weather_kind();
  VxGbiCmd* const main = g_VxGfxPtr;
  // From here the emitter writes into buffer A. There must be no return before g_VxGfxPtr is set
  // back to main, or the rest of the frame would go into the vertex buffer.
  g_VxGfxPtr = start;
  vx_dl_emit(0x01060040u, base_handle());
  vx_dl_emit(0xDC000000u | (g_vxShadowTex & 0xFFFFFF), 1);
  vx_dl_emit(0xB900031Du, kind == 2 || kind == 4 ? 0x00504F50u : 0x00504B50u);
  vx_dl_emit(0xB9000002u, 1);
  vx_dl_emit(0xF9000000u, 8);
  vx_combine_emit(k_quad_comb);
  if (g_vxShadowQuadOn) shadow_quads(sub, cars);
  if (marks_on && sub.fits(2)) {
    vx_dl_emit(0xB6000000u, 0x3000u);
    vx_dl_emit(0xDC000000u | (g_vxMarkTex & 0xFFFFFF), 1);
    marks_draw(sub);
  }
  vx_dl_emit(0xB7000000u, cull_word());
  vx_dl_emit(0xB900031Du, (kind == 0 ? 0x0C080000u : 0xC8000000u) | 0x00112038u);
  vx_dl_emit(0xB9000002u, 0);
  vx_dl_emit(0xF9000000u, 0);
  vx_combine_emit(k_scene_comb);
  vx_dl_emit(0xBD000000u, 0);
  vx_dl_emit(0xB8000000u, 0);
  // Moves the buffer's write pointer past the commands, so that later vertices do not overwrite a
  // list the main list still calls.
  g_pVxVtxPtrA = reinterpret_cast<uint8_t*>(g_VxGfxPtr);
  g_VxGfxPtr = main;
  vx_dl_emit(0x06000000u, vx_addr32(start));
}

void pass_end(void) {
  vx_dl_emit(0x01020040u, base_handle());
  vx_dl_emit(0xB6000000u, 0x00010000u);
  vx_dl_emit(0xE7000000u, 0);
}
}  // namespace

void VxSceneDlBuild(VxScreenView* views, int32_t pass, Driver_623E0* drivers, VxCar* cars) {
  s_prev_scaled = false;
  if (pass == 0) {
    for (int32_t k = 0; cars && k < g_VxCarCount && k < 16; ++k) {
      static const float opposite[4][2] = {{1024, 1024}, {0, 1024}, {1024, 0}, {0, 0}};
      memset(cars[k].shadowFound, 0, sizeof cars[k].shadowFound);
      // Bytes 12 to 19 of a corner are its s and t, the same layout put_vtx writes.
      for (int c = 0; c < 4; ++c) memcpy(cars[k].shadowCorner[c] + 12, opposite[c], 8);
    }
    VxSceneVisPrepare(views, drivers, cars);
    s_count = g_VxVisSpanCount < 0 ? 0 : g_VxVisSpanCount > VX_VIS_SPANS ? VX_VIS_SPANS : g_VxVisSpanCount;
    s_last = -1;
    g_vxSceneMtxMax = 0.0f;
    for (int k = 0; k < 12; ++k) g_vxSceneMtxMax = std::fmax(g_vxSceneMtxMax, std::fabs(g_VxCurMat[k]));
    s_skip = skip_mask(cars);
    s_bound = 4096;
  }
  scene_state();
  if (pass == 0) {
    VxObjSelCycle();
    int32_t first_beyond = -1;
    for (int32_t i = 0; i < s_count; ++i) {
      band_start(i);
      const uint32_t n = g_VxVisSpans[i];
      const uint8_t* p = node(n);
      if (!p) continue;  // an index the instance table does not hold
      const uint16_t flags = u16(p, 76);
      if ((u16(p, 72) & g_vxNodeMask) || (g_vxObjSelHide && int32_t(n) == g_vxObjSel) || (flags & s_skip)) continue;
      if (flags & 0x0008) {
        // At most one entry is written for each one read, so s_last cannot pass i and unread
        // entries stay intact.
        g_VxVisSpans[++s_last] = uint16_t(n);  // into the consumed front
        if (g_VxVisFirstMid >= 0 && i > g_VxVisFirstMid && first_beyond < 0) s_bound = first_beyond = s_last;
        continue;
      }
      draw(views, i, n, 0, cars);
    }
    // Makes draw call stored lists in pass 1 for indices k above first_beyond. With s_count 100,
    // s_last 9 and first_beyond 4 the bound is 105: k 9 to 5 get positions 100 to 104, and k 4
    // gets 105 and is built. With none beyond, the bound is s_count and all are built.
    s_bound = s_count + s_last - (first_beyond >= 0 ? first_beyond : s_last);
    pass_end();
    return;
  }
  // The instances were set aside near to far, so walking back gives far to near; positions go on
  // from s_count.
  for (int32_t k = s_last; k >= 0; --k) {
    const int32_t i = s_count + s_last - k;
    band_start(i);
    draw(views, i, g_VxVisSpans[k], 1, cars);
  }
  pass1_sublist(cars);
  pass_end();
}

VX_NS_END
