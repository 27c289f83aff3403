// Track-node drawing and the cars' ground shadows.
#include "gameb/scene/objdl.h"

#include <cmath>
#include <cstring>

#include "gameb/platform/chkfile.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/fixup.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/dlprim.h"
#include "gameb/scene/frame.h"
#include "gameb/scene/scene.h"

VX_NS_BEGIN

float g_vxShadowK1, g_vxShadowK2, g_vxShadowK3, g_vxShadowK4, g_vxShadowStrengthK;
uint32_t g_vxShadowTex;
char s_VxShadowVtxMsg[64];
// With the quad switch on, the node's triangles are clipped into the car's corner records and none
// are drawn as shadow here.
int32_t g_vxShadowQuadOn, g_vxNoScissorOn, g_vxTexFilterOn;
int32_t g_vxObjSel, g_vxObjSelStep, g_vxObjSelHide;

namespace {

// Track node fields.
const uint8_t* node_rec(int32_t node) {
  if (node < 0 || node >= g_vxTrkHdr.nInst || node >= 2048) return nullptr;
  return static_cast<const uint8_t*>(vx_trk_span(g_vxTrkHdr.inst + uint32_t(node) * 84u, 84, 4));
}

// Adds the three 16-bit counts at bytes 78, 80 and 82 of the record, weighted by how often the
// node is counted.
void add_stats(const uint8_t* n, uint32_t times) {
  for (int i = 0; i < 3; ++i) g_aVxFrameCounters[i] += vx_ld16(n + 78 + 2 * i) * times;
}

// The sub-list writer: commands into vertex buffer A up to the bytes the
// node pass may use (the scene build keeps the rest for its own sub-list).
struct Sub {
  VxGbiCmd* start;
  VxGbiCmd* p;
  VxGbiCmd* end;  // room for the end command is kept past end
  // Returns false and writes nothing once the room is used up; car_section then gives up on the
  // rest of its car.
  bool put(uint32_t w0, uint32_t w1) {
    if (p >= end) return false;
    p->w0 = w0, p->w1 = w1;
    ++p;
    return true;
  }
};

const int32_t k_shadow_comb[16] = {1005, 0, 1012, 0, 0, 0, 0, 1001, 1005, 0, 1012, 0, 0, 0, 0, 1001};
const int32_t k_scene_comb[16] = {1002, 1001, 1013, 1001, 1002, 1001, 1013, 1001, 1000, 0, 1004, 0, 0, 0, 0, 1000};

uint32_t fog_word(void) { return vx_weather_kind() == 0 ? 0x0C080000u : 0xC8000000u; }

// True when car is the one this view follows and its current camera is cam[a] or cam[b].
bool followed_in(const VxCar* car, const VxScreenView* views, int a, int b) {
  if (!views || car->index != views->car) return false;
  return car->camCur == car->cam[a] || car->camCur == car->cam[b];
}

// Shadow map of car onto a node: M = node matrix (translation less the car's
// x and y) x the square's 2D map; false when the car model gives no usable size.
bool shadow_matrix(const uint8_t* n, const VxCar* car, float M[16]) {
  const uint8_t* model = reinterpret_cast<const uint8_t*>(car->modelSlot);
  if (!model) return false;
  float len, wid;
  memcpy(&len, model + 32992, 4);
  memcpy(&wid, model + 32996, 4);
  // Both values are divisors below, so zero, infinity and NaN are refused here.
  if (!(std::fabs(len) > 0.0f) || !(std::fabs(wid) > 0.0f) || !std::isfinite(len) || !std::isfinite(wid)) return false;
  float dx = car->mat[0], dy = car->mat[1];
  // A car pointing straight up or down has no heading in its first row, so the third row supplies
  // one.
  if (dx == 0.0f && dy == 0.0f) dx = car->mat[8], dy = car->mat[9];
  const float dl = std::sqrt(dx * dx + dy * dy);
  if (!(dl > 0.0f)) return false;
  const float r1 = std::sqrt(car->mat[4] * car->mat[4] + car->mat[5] * car->mat[5]);
  // dl is the length of the heading seen from above. Dividing by it shortens the shadow of a
  // tilted car: at 0.5 the scale doubles and the square covers half the length.
  const float a = (g_vxShadowK1 / len) / dl;
  // The floor K3 keeps the divisor from reaching zero when the car lies on its side.
  const float b = (g_vxShadowK2 / wid) / std::fmax(g_vxShadowK3, r1);
  dx /= dl, dy /= dl;
  // Rotates world x and y into the car's heading and puts the car at 512, 512 of the square. The
  // third row is zero, so height is ignored and the shadow falls straight down.
  const float map[16] = {a * dx, -b * dy, 0, 0, a * dy, b * dx, 0, 0, 0, 0, 0, 0, 512, 512, 0, 1};
  float N[16];
  memcpy(N, n, sizeof N);
  // Taking the car's position off first makes the map relative to the car.
  N[12] -= car->mat[12];
  N[13] -= car->mat[13];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += N[r * 4 + k] * map[k * 4 + c];
      M[r * 4 + c] = s;
    }
  // The map leaves the fourth column of the node matrix as it was, so for a plain affine node the
  // sum is 1 and the scale is K4.
  const float sum = M[3] + M[7] + M[11] + M[15];
  if (sum != 0.0f && std::isfinite(sum)) {
    const float f = g_vxShadowK4 / sum;
    for (int i = 0; i < 16; ++i) M[i] *= f;
  }
  return true;
}

uint32_t outcode(float s, float t) {
  const float K = g_vxClipSquareK;
  // One bit for each side of the square from 0 up to K. A bit shared by all three corners puts a
  // triangle wholly past that side; codes 1, 4 and 1 share none, so that triangle is kept.
  return (s < 0 ? 1u : 0u) | (s >= K ? 2u : 0u) | (t < 0 ? 4u : 0u) | (t >= K ? 8u : 0u);
}

// One car's section of the sub-list: the node's triangles re-emitted with
// shadow coordinates, or clipped into the car's corner records.
void car_section(Sub& sub, const uint8_t* n, VxCar* car) {
  float M[16];
  if (!shadow_matrix(n, car, M)) return;
  const bool quad = g_vxShadowQuadOn != 0, noscis = g_vxNoScissorOn != 0;
  int32_t found[4];
  // The corner state is worked on in a local copy and written back after the walk, so it carries
  // over from node to node.
  memcpy(found, reinterpret_cast<uint8_t*>(car) + 11156, sizeof found);
  float (*best)[8] = reinterpret_cast<float (*)[8]>(car->shadowCorner);
  if (quad) {
    VxNodeChainReset_1000F460();
    memcpy(g_aVxClipMat, M, sizeof M);
  }
  if (!sub.put(0xE7000000u, 0)) return;
  const int32_t strength = int32_t(car->fog * g_vxShadowStrengthK) & 0xFF;
  if (!sub.put(0xFB000000u | uint32_t(g_aVxFogRgb[0]) << 24 | uint32_t(g_aVxFogRgb[1]) << 16 |
                   uint32_t(g_aVxFogRgb[2]) << 8 | uint32_t(strength),
               0))
    return;
  if (!noscis) {
    const int16_t* bx = car->screenBox;
    // The scissor command of the car's screen box, written into the sub-list.
    VxGbiCmd* save = g_VxGfxPtr;
    // The scissor routine writes through g_VxGfxPtr, so the pointer is turned to the sub-list for
    // the call and put back afterwards. With four commands of room or less the scissor is left
    // out.
    g_VxGfxPtr = sub.p;
    if (sub.end - sub.p > 4) VxSub_1003289F(bx[0], bx[3], bx[2] - bx[0], bx[1] - bx[3]);
    sub.p = g_VxGfxPtr > sub.end ? sub.end : g_VxGfxPtr;
    g_VxGfxPtr = save;
  }
  const uint8_t* bufB_end = reinterpret_cast<const uint8_t*>(g_pVxVtxBufB) + VX_VTXBUF_B;
  float* verts = nullptr;  // the loaded vertices (copies in buffer B)
  uint32_t nverts = 0, oc[VX_SHADOW_VTX_MAX] = {};
  VxGbiCmd* load_at = nullptr;  // the written load, taken back when no triangle follows
  float* load_b = nullptr;
  const uint32_t list = vx_ld32(n + 68);
  // The bound ends the walk even if the list has no 0xB8 command. Commands other than vertex loads
  // and triangles are passed over.
  for (uint32_t i = 0; i < 65536; ++i) {
    const VxGbiCmd* c = static_cast<const VxGbiCmd*>(vx_dl_at(list + i * 8u, 8));
    if (!c) break;
    const uint32_t op = c->w0 >> 24;
    if (op == 0xB8) break;
    if (op == 0x04) {
      // The count stands in bits 10 to 15: 0x04004000 loads 16 vertices, 512 bytes at 32 each.
      const uint32_t cnt = c->w0 >> 10 & 0x3F;
      if (cnt > VX_SHADOW_VTX_MAX) {
        VxLogSet(s_VxShadowVtxMsg);
        return;
      }
      if (load_at) sub.p = load_at, g_pVxVtxPtrB = load_b;  // the previous load drew nothing
      const uint8_t* src = static_cast<const uint8_t*>(vx_dl_at(c->w1, cnt * 32u));
      if (!src) return;
      if (reinterpret_cast<uint8_t*>(g_pVxVtxPtrB) + cnt * 32u > bufB_end) break;
      verts = g_pVxVtxPtrB;
      // The track's own vertices must keep their texture coordinates, so s and t are written into
      // a copy in buffer B.
      memcpy(verts, src, cnt * 32u);
      for (uint32_t v = 0; v < cnt; ++v) {
        float* e = verts + v * 8;
        const float s = e[0] * M[0] + e[1] * M[4] + e[2] * M[8] + M[12];
        const float t = e[0] * M[1] + e[1] * M[5] + e[2] * M[9] + M[13];
        e[3] = s, e[4] = t;
        oc[v] = outcode(s, t);
      }
      nverts = cnt;
      load_b = g_pVxVtxPtrB;
      g_pVxVtxPtrB += cnt * 8;
      load_at = sub.p;
      // Clearing bits 16 to 23 makes the load start at slot 0, which matches how verts, oc and
      // nverts are indexed.
      if (!quad && !sub.put(c->w0 & 0xFF00FFFFu, vx_addr32(verts))) return;
      continue;
    }
    if (op != 0xB1 && op != 0xBF) continue;
    uint32_t tri[2][3];
    int ntri = 0;
    if (op == 0xBF) {
      tri[0][0] = c->w1 >> 16 & 0xFF, tri[0][1] = c->w1 >> 8 & 0xFF, tri[0][2] = c->w1 & 0xFF;
      ntri = 1;
    } else {
      tri[0][0] = c->w0 >> 16 & 0xFF, tri[0][1] = c->w0 >> 8 & 0xFF, tri[0][2] = c->w0 & 0xFF;
      tri[1][0] = c->w1 >> 16 & 0xFF, tri[1][1] = c->w1 >> 8 & 0xFF, tri[1][2] = c->w1 & 0xFF;
      ntri = 2;
    }
    bool keep[2] = {false, false};
    int kept = 0;
    for (int k = 0; k < ntri; ++k) {
      const uint32_t* t = tri[k];
      if (t[0] >= nverts || t[1] >= nverts || t[2] >= nverts) continue;  // names no loaded vertex
      if (oc[t[0]] & oc[t[1]] & oc[t[2]]) continue;                     // wholly beside the square
      keep[k] = true;
      ++kept;
    }
    if (!kept) continue;
    if (quad) {
      for (int k = 0; k < ntri; ++k)
        if (keep[k])
          VxPolyClipTri(M, best, found, verts + tri[k][0] * 8, verts + tri[k][1] * 8, verts + tri[k][2] * 8,
                        car->mat);
      // The load stays marked here, so the next load or the end of the walk hands its copies in
      // buffer B back.
      continue;
    }
    // A triangle now depends on the last load, so it may no longer be taken back.
    load_at = nullptr;
    bool ok;
    if (noscis && kept == ntri)
      ok = sub.put(c->w0, c->w1);
    else if (ntri == 2 && kept == 2)
      ok = sub.put(c->w0, c->w1);
    else {
      // One triangle of a pair survived and is written as a single: 0xB1000102 with 0x00020103,
      // second kept, becomes 0xBF000000 with 0x00020103.
      const uint32_t* t = tri[keep[0] ? 0 : 1];
      ok = sub.put(0xBF000000u, t[0] << 16 | t[1] << 8 | t[2]);
    }
    // What was written so far stays valid, because VxObjDlBuild closes the sub-list after the last
    // car.
    if (!ok) return;
  }
  // The same take-back for a final load that no triangle used.
  if (load_at) sub.p = load_at, g_pVxVtxPtrB = load_b;
  if (quad) memcpy(reinterpret_cast<uint8_t*>(car) + 11156, found, sizeof found);
}

}  // namespace

// Draws the node, then, when shadow names near cars, lays their shadows over it from a sub-list
// built in vertex buffer A, and last puts the drawing state back for the next node. Car sections
// only fill the sub-list; it is called once it is closed.
void VxObjDlBuild(VxScreenView* views, int32_t node, uint32_t shadow, int32_t pass, VxCar* cars) {
  const uint8_t* n = node_rec(node);
  if (!n) return;
  const uint32_t list = vx_ld32(n + 68);
  const VxCar* followed = cars && views && views->car >= 0 && views->car < g_VxCarCount ? cars + views->car : nullptr;
  const bool mirror = followed && followed->camCur == followed->cam[5];
  vx_dl_emit(0xBB001001u, 0xFFFFFFFFu);
  vx_dl_emit(0xE8000000u, 0);
  // The plain path: no car bit set, the followed car's camera is cam[5], the node's 0x0200 flag,
  // low object detail, or no cars or buffer to work with.
  if ((shadow & 0x0F) == 0 || mirror || (vx_ld16(n + 76) & 0x0200) || !g_VxCtrlCfg.object_detail || !cars ||
      !g_pVxVtxBufA) {
    vx_dl_emit(0x06000000u, list);
    add_stats(n, 1);
    return;
  }
  const int32_t kind = vx_weather_kind();
  vx_dl_emit(0xFA001700u, 0xFF0000FFu);
  vx_dl_emit(0x06000000u, list);
  vx_dl_emit(0xDC000000u | (g_vxShadowTex & 0xFFFFFF), 1);
  vx_dl_emit(0xBA001001u, 0);
  vx_dl_emit(0xFA001700u, 0xFF0000FFu);
  vx_dl_emit(0xB900031Du, pass == 0 || kind == 2 || kind == 4 ? 0x00504F50u : 0x00504B50u);
  vx_dl_emit(0xB9000002u, 1);
  vx_dl_emit(0xF9000000u, 8);
  vx_combine_emit(k_shadow_comb);
  vx_dl_emit(0xB6000000u, 0x00070004u);
  vx_dl_emit(0xBA000602u, 0xC0);

  // The sub-list, within the bytes the node pass may use of buffer A.
  const uint32_t cap = VX_SHADOW_CMD_LIMIT - VX_SCENE_SUBLIST_ROOM;
  const size_t used = size_t(g_pVxVtxPtrA - g_pVxVtxBufA);
  Sub sub;
  sub.start = sub.p = reinterpret_cast<VxGbiCmd*>(g_pVxVtxPtrA);
  // Eight bytes are held back for the end command. With used at cap - 16 there is room for one
  // command and the end; at cap - 8 no sub-list is started.
  sub.end = used + 8 < cap ? reinterpret_cast<VxGbiCmd*>(g_pVxVtxBufA + cap - 8) : sub.start;
  if (sub.end > sub.start) {
    // Bit l is the view's l-th nearest kept car.
    const int32_t kept = g_VxVisCarCount < 0 ? 0 : g_VxVisCarCount > 4 ? 4 : g_VxVisCarCount;
    for (int32_t l = 0; l < kept; ++l) {
      const int32_t k = g_VxVisCarIdx[l];
      // With shadow 5, bits 0 and 2, only the first and third kept cars get a section.
      if (!(shadow >> l & 1) || k < 0 || k >= g_VxCarCount || k >= 16) continue;
      VxCar* car = cars + k;
      // The followed car casts no shadow while its view uses cam[0] or cam[2].
      if (followed_in(car, views, 0, 2)) continue;
      car_section(sub, n, car);
    }
    // Written even when no car added anything, since the call below needs a closed list.
    sub.p->w0 = 0xB8000000u, sub.p->w1 = 0;  // room kept past end
    ++sub.p;
    // Moves the shared pointer past the end command, so the next node's sub-list does not
    // overwrite this one before it is drawn.
    g_pVxVtxPtrA = reinterpret_cast<uint8_t*>(sub.p);
    vx_dl_emit(0x06000000u, vx_addr32(sub.start));
  }
  vx_dl_emit(0xE7000000u, 0);
  // The car sections narrowed the scissor to each car's screen box; the whole view has to be open
  // again for later nodes.
  if (!g_vxNoScissorOn && views) VxSub_1003289F(views->x, views->y, views->w, views->h);
  vx_dl_emit(0xBA000602u, uint32_t(g_vxRenderModeWord));
  vx_dl_emit(0xF9000000u, 0);
  vx_dl_emit(0xB7000000u, kind >= 1 ? 0x30004u : 0x20004u);
  vx_dl_emit(0xBA001001u, g_vxTexFilterOn ? 0x10000u : 0);
  vx_dl_emit(0xFA001700u, 0xFF0000FFu);
  vx_dl_emit(0xB900031Du, 0);
  vx_dl_emit(0xBA001402u, 0x00100000u);
  vx_dl_emit(0xB900031Du, fog_word() | 0x00112038u);
  vx_combine_emit(k_scene_comb);
  add_stats(n, 3);
}

// Acts on a pending step once: moves the selection on to the next visible node, then clears the
// step.
void VxObjSelCycle(void) {
  if (!g_vxObjSelStep) return;
  const int32_t count = g_vxTrkHdr.nInst;
  const int32_t vis = g_VxVisSpanCount < 0 ? 0 : g_VxVisSpanCount > 2048 ? 2048 : g_VxVisSpanCount;
  if (count > 0 && vis > 0) {
    int32_t sel = g_vxObjSel;
    for (int32_t tries = 0; tries < count; ++tries) {
      sel += g_vxObjSelStep;
      // Wraps both ways: with 10 nodes, 9 plus 1 becomes 0, and 0 minus 1 becomes 9.
      sel %= count;
      if (sel < 0) sel = count - 1;
      bool visible = false;
      for (int32_t i = 0; i < vis && !visible; ++i) visible = g_VxVisSpans[i] == sel;
      // Node 0 is a stop even when it is not visible; the bound on tries ends the search
      // otherwise.
      if (visible || sel == 0) break;
    }
    g_vxObjSel = sel;
  }
  // Cleared even when nothing is visible, so an old request does not fire in a later frame.
  g_vxObjSelStep = 0;
}

VX_NS_END
