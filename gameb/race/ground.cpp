// Ground probes through the collision grid's cell cache.
#include "gameb/race/ground.h"

#include <cmath>

#include "gameb/race/collide.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/track.h"
#include "gameb/race/tuning.h"

// Both probes fetch the grid cell for the point's x and y and scan that cell's triangles, so a
// face absent from the cell is not found. VxGroundProbeZ reaches 2 units up or down and tests hits
// with VxTriHitInside. VxGroundProbe has no downward limit, uses VxTriContainsPoint and also
// gathers region numbers.
VX_NS_BEGIN

int32_t VxTriHitInside(const VxCollTri* tri, const float* point) {
  const float ax = std::fabs(tri->n[0]), ay = std::fabs(tri->n[1]), az = std::fabs(tri->n[2]);
  // Dropping the axis where the normal is largest keeps the projected triangle from collapsing to
  // a line. A normal of (0, 0, 1) drops z and works in x and y.
  const int32_t drop = ax > ay && ax > az ? 0 : ay > az ? 1 : 2;
  const int32_t u = (drop + 1) % 3, v = (drop + 2) % 3;
  const float* a = tri->v[0];
  const float e1u = tri->v[1][u] - a[u], e1v = tri->v[1][v] - a[v];
  const float e2u = tri->v[2][u] - a[u], e2v = tri->v[2][v] - a[v];
  const float pu = point[u] - a[u], pv = point[v] - a[v];
  const float zero = g_vxHitZero, one = g_vxHitUnit;
  float alpha, beta;
  // Solves point = a + alpha * e1 + beta * e2. With e1 (4, 0), e2 (0, 4) and point (1, 2), beta is
  // 0.5 and alpha 0.25. The other branch avoids dividing by a zero e1u.
  if (e1u != 0.0f) {
    beta = (pv * e1u - pu * e1v) / (e1u * e2v - e1v * e2u);
    if (!(beta >= zero && beta <= one)) return 0;
    alpha = (pu - beta * e2u) / e1u;
  } else {
    beta = pu / e2u;
    if (!(beta >= zero && beta <= one)) return 0;
    alpha = (pv - beta * e2v) / e1v;
  }
  return alpha >= zero && alpha + beta <= one;
}

float VxGroundProbeZ(const float* p) {
  const int32_t slot = VxCollGridCellAcquire(p[0], p[1]);
  float best = 100.0f;
  for (int32_t k = 0; k < g_aVxCollCellCount[slot]; ++k) {
    const VxCollTri* tri = &g_aVxCollCell[slot][k];
    const float pd = VxCrPlaneDist(tri, p), nz = tri->n[2];
    if (!(std::fabs(pd) < 2.0f) || !(std::fabs(nz) > 0.001f)) continue;
    // Dividing by nz turns distance along the normal into vertical distance: 0.8 at nz 0.5 gives
    // 1.6. The smallest h wins, so the highest face in reach is chosen, even one above the point.
    const float h = pd / nz;
    if (!(nz > 0.2f && std::fabs(h) < 2.0f && h < best)) continue;
    const float hit[3] = {p[0], p[1], p[2] - h};
    if (VxTriHitInside(tri, hit)) best = h;
  }
  return best;
}

int32_t VxGroundProbe(const float* p, VxGroundHit* out, uint16_t* list, int32_t* count) {
  const int32_t slot = VxCollGridCellAcquire(p[0], p[1]);
  const VxCollTri* below = nullptr;
  const VxCollTri* above = nullptr;
  float dBelow = 0.0f, dAbove = 0.0f;
  int32_t hits = 0;
  *count = 0;
  for (int32_t k = 0; k < g_aVxCollCellCount[slot]; ++k) {
    const VxCollTri* tri = &g_aVxCollCell[slot][k];
    const float nz = tri->n[2];
    if (!(nz > 0.0f)) continue;
    const float hit[3] = {p[0], p[1], -(tri->d + tri->n[0] * p[0] + tri->n[1] * p[1]) / nz};
    if (!VxTriContainsPoint(hit, tri->v[0], tri->v[1], tri->v[2], tri->n)) continue;
    // Measured from 1.5 above the point: with the point at 10 and a face at 11, d is 0.5 and the
    // height comes out as -1.
    const float d = p[2] + 1.5f - hit[2];
    if (d >= 0.0f) {
      ++hits;
      if (!below || d < dBelow) below = tri, dBelow = d;
      if (d < 5.0f && *count < 32) {
        const VxTrkTri* t = vx_trk_tri(tri->index);
        list[(*count)++] = t ? t->region : 0;
      }
    } else if (d >= -1.0f && (!above || d > dAbove)) {
      above = tri, dAbove = d;
    }
  }
  const VxCollTri* face = below ? below : above;
  out->height = below ? dBelow - 1.5f : 100.0f;
  // With no face at all the normal and surface keep whatever the caller left in them.
  if (face) {
    VxVec3Copy(out->normal, face->n);
    out->surface = face->surface;
  }
  return hits;
}

VX_NS_END
