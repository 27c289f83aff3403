// Fitting ground geometry into the shadow square: a triangle clipped to the
// square by a ring of pool nodes, and the nearest points to its corners;
// and the screen rectangle of a sphere.
#include <cmath>
#include <cstring>

#include "gameb/race/mathlib.h"
#include "gameb/race/race.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/dlprim.h"
#include "gameb/scene/frame.h"
#include "gameb/scene/snap.h"

// Clips ground triangles to a square in projected space and remembers the points nearest to four
// fixed corners; separately, it bounds a sphere on screen. A triangle becomes a ring of pool nodes
// that passes through four half-plane clips, each taking nodes for new crossing points and
// returning those outside. The surviving ring updates the caller's best points and goes back to
// the pool. VxNodeChainReset_1000F460 must build the free list first, or no nodes are available.
VX_NS_BEGIN

VxLerpNode g_aVxLerpPool[VX_LERP_NODES];
VxLerpNode* g_pVxLerpFree;
float g_aVxClipMat[16];
float g_vxClipSquareK;

namespace {

VxLerpNode* take(void) {
  VxLerpNode* n = g_pVxLerpFree;
  if (n) g_pVxLerpFree = n->next;
  return n;
}

void give(VxLerpNode* n) {
  // Pointers outside the pool are ignored. A node must be given back once per take, since a second
  // return would link the free list into a loop.
  if (n < g_aVxLerpPool || n >= g_aVxLerpPool + VX_LERP_NODES) return;
  n->next = g_pVxLerpFree;
  g_pVxLerpFree = n;
}

// A screen coordinate as s16, far values held at the type's ends.
int16_t s16(int32_t base, float off) {
  // The offset is limited before the addition and the sum again before the cast, because
  // converting an out-of-range float to an integer is undefined. Base 160 with offset 1e9 gives
  // 32767.
  const float v = float(base) + (off > 1e6f ? 1e6f : off < -1e6f ? -1e6f : off);
  return int16_t(v > 32767.0f ? 32767 : v < -32768.0f ? -32768 : int32_t(v));
}

float dist_sq(const float* a, float x, float y) { return (a[0] - x) * (a[0] - x) + (a[1] - y) * (a[1] - y); }

}  // namespace

void VxNodeChainReset_1000F460(void) {
  // Rebuilds the whole chain, so nodes still held by a ring become free too and must not be used
  // afterwards.
  for (int32_t k = 0; k < VX_LERP_NODES; ++k)
    g_aVxLerpPool[k].next = k + 1 < VX_LERP_NODES ? &g_aVxLerpPool[k + 1] : nullptr;
  g_pVxLerpFree = g_aVxLerpPool;
}

void VxPointProjectXY(float* v) {
  const float* m = g_aVxClipMat;
  // Fills floats 3 and 4 of the vertex itself, which the distance functions read. There is no
  // divide, so interpolating these values along an edge agrees with projecting the interpolated
  // position.
  v[3] = v[0] * m[0] + v[1] * m[4] + v[2] * m[8] + m[12];
  v[4] = v[0] * m[1] + v[1] * m[5] + v[2] * m[9] + m[13];
}

// The four distances are non-negative inside: 0 <= x <= g_vxClipSquareK, and the same for y.
float VxPolyDistX(const float* v) { return v[3]; }
float VxGetFieldFloatSubC(const float* v) { return g_vxClipSquareK - v[3]; }
float VxGetFieldFloat(const float* v) { return v[4]; }
float VxGetFieldFloatSub10(const float* v) { return g_vxClipSquareK - v[4]; }

VxLerpNode* VxVertLerp8(const VxLerpNode* a, const VxLerpNode* b, float t) {
  VxLerpNode* n = take();
  if (!n) return nullptr;
  for (int i = 0; i < 8; ++i) n->vtx[i] = a->data[i] + (b->data[i] - a->data[i]) * t;
  // The node now uses its own storage, unlike a triangle corner's node, which points at the
  // caller's vertex.
  n->data = n->vtx;
  return n;
}

VxLerpNode* VxPolyClipPlane(VxLerpNode* ring, int32_t* count, float (*dist)(const float*)) {
  if (!ring || *count < 2) return ring;
  // Walk the ring once, building the clipped ring in order.
  VxLerpNode* head = nullptr;
  VxLerpNode* tail = nullptr;
  int32_t out = 0;
  const int32_t n = *count;
  VxLerpNode* a = ring;
  // Outside vertices go back to the pool after the walk: the last edge
  // still reads the first vertex.
  VxLerpNode* drop[VX_LERP_NODES];
  int32_t ndrop = 0;
  auto keep = [&](VxLerpNode* v) {
    if (tail) tail->next = v;
    else head = v;
    tail = v;
    ++out;
  };
  for (int32_t i = 0; i < n; ++i) {
    // Read before keep() can relink a to a crossing node.
    VxLerpNode* b = a->next;
    const float da = dist(a->data), db = dist(b->data);
    VxLerpNode* cross = nullptr;
    // Differing signs make the divisor non-zero. Distances 3, 1, -1 around a triangle give
    // crossings at t 0.5 and 0.25, so three vertices become four. A vertex exactly on the plane
    // next to an outside one yields a duplicate point. With the pool empty the crossing is left
    // out.
    if ((da >= 0.0f) != (db >= 0.0f)) cross = VxVertLerp8(a, b, da / (da - db));
    if (da >= 0.0f) keep(a);
    else if (ndrop < VX_LERP_NODES) drop[ndrop++] = a;
    if (cross) keep(cross);
    a = b;
  }
  for (int32_t i = 0; i < ndrop; ++i) give(drop[i]);
  // Closes the ring again; if nothing was kept, head is null and the count becomes 0.
  if (tail) tail->next = head;
  *count = out;
  return head;
}

void VxPolyClipTri(const float* M, float (*best)[8], int32_t* found, float* a, float* b, float* c, const float* ref) {
  VxLerpNode* v[3];
  for (int i = 0; i < 3; ++i) {
    v[i] = take();
    if (!v[i]) {
      // Hands back the nodes already taken, so a failed call does not shrink the pool.
      for (int j = 0; j < i; ++j) give(v[j]);
      return;
    }
  }
  float* src[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    v[i]->data = src[i];
    // Writes the projected x and y into the caller's vertices, so a, b and c must be writable.
    VxPointProjectXY(src[i]);
    v[i]->next = v[(i + 1) % 3];
  }
  VxLerpNode* ring = v[0];
  int32_t count = 3;
  float (*const plane[4])(const float*) = {VxPolyDistX, VxGetFieldFloatSubC, VxGetFieldFloat, VxGetFieldFloatSub10};
  for (int p = 0; p < 4 && count >= 2; ++p) ring = VxPolyClipPlane(ring, &count, plane[p]);
  if (count >= 2) {
    static const float corner[4][2] = {{0, 0}, {1024, 0}, {0, 1024}, {1024, 1024}};
    const float limit = ref[14] + 1.0f;
    VxLerpNode* n = ring;
    for (int32_t i = 0; i < count; ++i, n = n->next) {
      float w[3];
      VxMat4TransformPoint(w, M, n->data);
      if (!(w[2] <= limit)) continue;
      for (int k = 0; k < 4; ++k) {
        const float d = dist_sq(n->data + 3, corner[k][0], corner[k][1]);
        // The caller clears found before the first triangle; best then carries over between calls.
        // On a tie the earlier point stays.
        if (found[k] && !(d < dist_sq(best[k] + 3, corner[k][0], corner[k][1]))) continue;
        best[k][0] = w[0], best[k][1] = w[1], best[k][2] = w[2];
        best[k][3] = n->data[3], best[k][4] = n->data[4];
        found[k] = 1;
      }
    }
  }
  for (VxLerpNode* n = ring; count > 0; --count) {
    // Read first, because give() overwrites next with the free-list link.
    VxLerpNode* next = n->next;
    give(n);
    n = next;
  }
}

void FUN_1000c9e0(const VxScreenView* views, const float* p, float r, int16_t* lo, int16_t* hi) {
  if (!views || !p) return;
  const int32_t i = g_VxEnvSection >= 0 && g_VxEnvSection < 4 ? g_VxEnvSection : 0;
  const VxScreenView& v = views[i];
  float q4[4];
  VxMat4TransformPoint4(q4, p, g_VxCurMat);
  // Near-zero w returns with lo and hi untouched, so the caller has to give them values
  // beforehand.
  if (!(std::fabs(q4[3]) > 0.001f)) return;
  const float q = 1.0f / q4[3];
  const int32_t ring = g_vxVpRingIndex & 31;
  // Two mirror conditions cancel each other, so x is negated when exactly one holds.
  const bool flipped = (g_vxRaceBeginDifficulty != 0) != (DAT_106e8818[ring][0] < 0);
  const float x = flipped ? -q * q4[0] : q * q4[0];
  const float y = q * q4[1];
  const float rr = q * r;
  const float hw = float(v.w) / 2.0f, hh = float(v.h) / 2.0f;
  const int32_t cx = v.x + v.w / 2, cy = v.y + v.h / 2;
  lo[0] = s16(cx, std::trunc((x - rr) * hw));
  // Screen y grows downwards, so with positive w lo[1] is the bottom edge. For a 320 by 240 view
  // at the origin, a centred sphere with rr 0.5 gives lo (80, 180) and hi (240, 60).
  lo[1] = s16(cy, -std::trunc((y - rr) * hh));
  hi[0] = s16(cx, std::trunc((x + rr) * hw));
  hi[1] = s16(cy, -std::trunc((y + rr) * hh));
}

VX_NS_END
