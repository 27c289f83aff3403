// Collision response of game B's cars.
#include "gameb/race/collide.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "gameb/race/car.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/path.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/race/tuning.h"
#include "gameb/scene/grid.h"

// Finds where a car's box meets the track's triangles and turns the contacts into changes of
// velocity and position; car pairs share the same impulse solver. VxCollRespBroadPhase takes the
// cached triangles of the body's grid cell, maps them into a frame in which the box is the cube of
// half size 0.5 and lists those that overlap. VxCrRespWalk then tests the listed ones again and
// corrects body->integ. VxCollRespListReset has to come before a new broad phase, as pushes add to
// the old list. The list points into the cell cache, so a cell refilled before the walk changes
// the listed triangles.
VX_NS_BEGIN

VxCollTri g_aVxCollCell[VX_COLL_SLOTS][VX_COLL_TRIS];
uint16_t g_aVxCollCellCount[VX_COLL_SLOTS];
uint16_t g_aVxCollCellKey[VX_COLL_SLOTS] = {VX_COLL_NO_CELL, VX_COLL_NO_CELL, VX_COLL_NO_CELL, VX_COLL_NO_CELL};
uint32_t g_aVxCollCellStamp[VX_COLL_SLOTS];
uint32_t g_vxCollClock;
VxCrNode* g_pVxCollRespList;
VxCrNode* g_pVxCrCursor;
VxCrPlane g_vxCrPlane;
const VxCollTri* g_pVxCrCurPlane;
float g_vxTrackImpactDamp;
int32_t g_vxRaceBeginMirrorOff;

namespace {
VxCrNode s_aNode[VX_CR_NODES];

// The cache key of a point: its grid cell, or VX_COLL_NO_CELL off the grid
// (no real cell may answer for an off-grid point, nor one for another).
uint16_t cell_key(float x, float y) {
  const float span = float(VX_TRK_GRID * VX_TRK_CELL);
  // Written as a negated test so that NaN also ends here, before the integer casts, which are
  // undefined for it.
  if (!(x >= 0.0f && x < span && y >= 0.0f && y < span)) return VX_COLL_NO_CELL;
  const int32_t ix = int32_t(x), iy = int32_t(y);
  return uint16_t((iy / VX_TRK_CELL) * VX_TRK_GRID + ix / VX_TRK_CELL);
}

// Fills a slot from the grid run under (x, y). Triangles whose index or
// vertices do not fit the track's tables, and triangles of no area (whose
// normal would be NaN; a cross product too small for a float's normal range
// counts as none), are left out; the slot stops at 150.
void fill_slot(int32_t slot, float x, float y) {
  uint32_t cursor = VxGrid64Sample(x, y);
  int32_t count = 0;
  while (count < VX_COLL_TRIS) {
    const uint16_t t = VxU16CursorNext(&cursor);
    if (t == 0) break;
    const VxTrkTri* tri = vx_trk_tri(t);
    if (!tri) continue;
    const float* v[3];
    for (int k = 0; k < 3; ++k) v[k] = vx_trk_vertex(tri->v[k]);
    if (!v[0] || !v[1] || !v[2]) continue;
    float e1[3], e2[3], n[3];
    VxVec3Sub(e1, v[1], v[0]);
    VxVec3Sub(e2, v[2], v[0]);
    VxVec3Cross(n, e1, e2);
    const float len2 = VxVec3Dot(n, n);
    if (!(len2 >= FLT_MIN) || !std::isfinite(len2)) continue;
    VxVec3Normalise(n);
    VxCollTri& r = g_aVxCollCell[slot][count++];
    VxVec3Copy(r.n, n);
    r.d = -VxVec3Dot(n, v[0]);
    for (int k = 0; k < 3; ++k) r.v[k] = v[k];
    r.index = t;
    r.surface = vx_trk_surface(t) & 7;
  }
  g_aVxCollCellCount[slot] = uint16_t(count);
}

void to_frame(float p[3][3], const VxCollTri* tri, const float* frame) {
  for (int k = 0; k < 3; ++k) VxMat4TransformPoint(p[k], frame, tri->v[k]);
}

void frame_normal(float* n, const float p[3][3]) {
  float e1[3], e2[3];
  VxVec3Sub(e1, p[1], p[0]);
  VxVec3Sub(e2, p[2], p[0]);
  VxVec3Cross(n, e1, e2);
}

float sign1(float v) { return v < 0.0f ? -1.0f : 1.0f; }
float sign0(float v) { return v < 0.0f ? -1.0f : v > 0.0f ? 1.0f : 0.0f; }

// One bit for each cube face the point lies beyond; 0 means inside or on the cube. Three corners
// sharing a bit put the whole triangle outside that face.
uint32_t face_code(const float* v) {
  uint32_t c = 0;
  if (v[0] > 0.5f) c |= 0x01;
  if (v[0] < -0.5f) c |= 0x02;
  if (v[1] > 0.5f) c |= 0x04;
  if (v[1] < -0.5f) c |= 0x08;
  if (v[2] > 0.5f) c |= 0x10;
  if (v[2] < -0.5f) c |= 0x20;
  return c;
}

uint32_t pair_code(float s, float lim, uint32_t above, uint32_t below) {
  return s > lim ? above : s < -lim ? below : 0;
}

// The same idea with planes laid along the cube's twelve edges: (0.6, 0.6, 0) sums to 1.2 in x +
// y, above 1, and sets 0x001.
uint32_t edge_code(const float* v) {
  const float x = v[0], y = v[1], z = v[2];
  return pair_code(x + y, 1.0f, 0x001, 0x002) | pair_code(x - y, 1.0f, 0x004, 0x008) |
         pair_code(x + z, 1.0f, 0x010, 0x020) | pair_code(x - z, 1.0f, 0x040, 0x080) |
         pair_code(y + z, 1.0f, 0x100, 0x200) | pair_code(y - z, 1.0f, 0x400, 0x800);
}

uint32_t corner_code(const float* v) {
  const float x = v[0], y = v[1], z = v[2];
  return pair_code(x + y + z, 1.5f, 0x01, 0x02) | pair_code(x + y - z, 1.5f, 0x04, 0x08) |
         pair_code(x - y + z, 1.5f, 0x10, 0x20) | pair_code(x - y - z, 1.5f, 0x40, 0x80);
}

// Stops at 40 so that the byte cannot wrap to 0 and make a long-past contact look recent.
void count_up(uint8_t* age) {
  if (*age < 40) ++*age;
}

// Spreads levels 0 to 27 over 128 to 255: level 10 gives 175 and level 27 gives 255, which is why
// the callers cap the speed at 27 first.
uint8_t impact_byte(uint8_t level) { return uint8_t(VxFtolArg(float(level) * 4.703704f + 128.0f)); }

float min27(float v) { return v < 27.0f ? v : 27.0f; }
}  // namespace

// Refills the slot least recently used. After a reset the stamps are all 0: the first on-grid cell
// takes slot 0 with stamp 1, and the next different one finds slot 1 as the first lower stamp.
int32_t VxCollGridCellAcquire(float x, float y) {
  ++g_vxCollClock;
  const uint16_t key = cell_key(x, y);
  for (int32_t s = 0; s < VX_COLL_SLOTS; ++s) {
    if (g_aVxCollCellKey[s] != key) continue;
    g_aVxCollCellStamp[s] = g_vxCollClock;
    return s;
  }
  int32_t victim = 0;
  uint32_t oldest = g_aVxCollCellStamp[0] < (1u << 30) ? g_aVxCollCellStamp[0] : (1u << 30);
  for (int32_t s = 1; s < VX_COLL_SLOTS; ++s)
    if (g_aVxCollCellStamp[s] < oldest) oldest = g_aVxCollCellStamp[s], victim = s;
  g_aVxCollCellKey[victim] = key;
  g_aVxCollCellStamp[victim] = g_vxCollClock;
  fill_slot(victim, x, y);
  return victim;
}

void VxCollRespListReset(void) {
  g_pVxCollRespList = nullptr;
  g_pVxCrCursor = nullptr;
  memset(&g_vxCrPlane, 0, sizeof g_vxCrPlane);
  g_pVxCrCurPlane = nullptr;
}

// Has to run when the track's tables change: slots hold pointers to its vertices, and a kept key
// would hand them out without a refill.
void VxCollRespReset(void) {
  memset(g_aVxCollCell, 0, sizeof g_aVxCollCell);
  for (int32_t s = 0; s < VX_COLL_SLOTS; ++s) {
    g_aVxCollCellCount[s] = 0;
    g_aVxCollCellKey[s] = VX_COLL_NO_CELL;
    g_aVxCollCellStamp[s] = 0;
  }
  g_vxCollClock = 0;
  memset(s_aNode, 0, sizeof s_aNode);
  VxCollRespListReset();
}

// Nodes come from a fixed pool and go to the front, so the walk meets them in reverse order of
// pushing. With the pool used up the triangle is dropped and the answer is 0.
int32_t VxCrListPush(const VxCollTri* tri) {
  if (!g_pVxCrCursor) g_pVxCrCursor = s_aNode;
  if (g_pVxCrCursor >= s_aNode + VX_CR_NODES) return 0;
  VxCrNode* n = g_pVxCrCursor++;
  n->tri = tri;
  n->next = g_pVxCollRespList;
  g_pVxCollRespList = n;
  return 1;
}

int32_t VxCollRespBroadPhase(VxRigidBody* body, const float* frame) {
  const int32_t slot = VxCollGridCellAcquire(body->state.pos[0], body->state.pos[1]);
  const int32_t count = g_aVxCollCellCount[slot];
  int32_t pushed = 0;
  for (int32_t k = 0; k < count; ++k) {
    const VxCollTri* tri = &g_aVxCollCell[slot][g_vxRaceBeginMirrorOff ? count - 1 - k : k];
    float p[3][3], n[3];
    to_frame(p, tri, frame);
    frame_normal(n, p);
    if (VxCrTest(p, n) && VxCrListPush(tri)) ++pushed;
  }
  return pushed;
}

// Answers 1 when a corner is in the cube, 0 when all three lie beyond one common face, edge or
// corner plane, and -1 when neither settles it. Corners at x = 0.7, 0.9 and 2 share bit 0x01 and
// give 0.
int32_t VxCollRespBoxClassify(const float tri[3][3]) {
  uint32_t face = ~0u, edge = ~0u, corner = ~0u;
  for (int k = 0; k < 3; ++k) {
    const uint32_t c = face_code(tri[k]);
    if (c == 0) return 1;
    face &= c;
  }
  if (face) return 0;
  for (int k = 0; k < 3; ++k) edge &= edge_code(tri[k]);
  if (edge) return 0;
  for (int k = 0; k < 3; ++k) corner &= corner_code(tri[k]);
  if (corner) return 0;
  return -1;
}

int32_t VxCollRespSegBox(const float* p, const float* e) {
  // The segment's extent on each face axis must meet the cube's; a line
  // through the cube whose segment stops short of it misses.
  for (int i = 0; i < 3; ++i) {
    const float q = p[i] + e[i];
    if ((p[i] > 0.5f && q > 0.5f) || (p[i] < -0.5f && q < -0.5f)) return 0;
  }
  // Looks for a gap along the cross products of the segment with the cube's axes. The sign
  // products make the radius plus or minus half the sum of the two lengths, and squaring drops the
  // sign: 3 and -1 give -2, compared as 4.
  const float a = p[1] * e[2] - p[2] * e[1], ra = (e[1] * sign1(e[2]) + e[2] * sign1(e[1])) / 2;
  if (a * a > ra * ra) return 0;
  const float b = p[2] * e[0] - p[0] * e[2], rb = (e[2] * sign1(e[0]) + e[0] * sign1(e[2])) / 2;
  if (b * b > rb * rb) return 0;
  const float c = p[0] * e[1] - p[1] * e[0], rc = (e[0] * sign1(e[1]) + e[1] * sign1(e[0])) / 2;
  if (c * c > rc * rc) return 0;
  return 1;
}

// Drops the axis where the normal is longest, then sums signed edge crossings on the lower-u side
// of the point; non-zero means inside. For (0,0), (4,0), (0,4) the point (1,1) counts only the
// last edge, giving -1, while (5,1) gets +1 and -1, giving 0.
int32_t VxCollRespPointInTri(const float* p, const float tri[3][3], const float* n) {
  int32_t k = 0;
  if (std::fabs(n[1]) >= std::fabs(n[0])) k = 1;
  if (std::fabs(n[2]) >= std::fabs(n[k])) k = 2;
  const int32_t u = n[k] >= 0.0f ? (k + 1) % 3 : (k + 2) % 3;
  const int32_t v = n[k] >= 0.0f ? (k + 2) % 3 : (k + 1) % 3;
  int32_t sum = 0;
  for (int i = 0; i < 3; ++i) {
    const float* a = tri[i];
    const float* b = tri[(i + 1) % 3];
    // Both ends use the same strict comparison, so a corner level with the point falls on one side
    // and is not counted twice.
    const int32_t c = int32_t(p[v] < b[v]) - int32_t(p[v] < a[v]);
    if (c == 0) continue;
    if ((b[u] <= p[u]) == (p[u] < a[u])) {
      if ((p[v] - a[v]) * (b[u] - a[u]) * float(c) <= (b[v] - a[v]) * (p[u] - a[u]) * float(c)) sum += c;
    } else if (a[u] <= p[u]) {
      sum += c;
    }
  }
  return sum;
}

int32_t VxCrTest(const float tri[3][3], const float* n) {
  const int32_t r = VxCollRespBoxClassify(tri);
  if (r >= 0) return r;
  for (int i = 0; i < 3; ++i) {
    float e[3];
    VxVec3Sub(e, tri[(i + 1) % 3], tri[i]);
    if (VxCollRespSegBox(tri[i], e)) return 1;
  }
  // No edge meets the cube, so what remains is a cube corner poking through the triangle's inside.
  // The cube diagonal closest to the normal is cut with the plane: with n along z and the plane at
  // height 0.2, t is 0.2 and the point (0.2, 0.2, 0.2).
  const float s[3] = {sign1(n[0]), sign1(n[1]), sign1(n[2])};
  const float t = VxVec3Dot(n, tri[0]) / VxVec3Dot(n, s);
  // A zero normal makes t NaN, which the negated test answers with 0.
  if (!(std::fabs(t) <= 0.5f)) return 0;
  const float pt[3] = {s[0] * t, s[1] * t, s[2] * t};
  return VxCollRespPointInTri(pt, tri, n) != 0;
}

float VxCrPlaneDist(const VxCollTri* tri, const float* point) { return VxVec3Dot(tri->n, point) + tri->d; }

void VxCrPlaneResolve(VxRigidBody* body, const float*, float* corner, const float tri[3][3], float offset) {
  float c[3];
  for (int i = 0; i < 3; ++i) c[i] = (tri[0][i] + tri[1][i] + tri[2][i]) / 3.0f;
  const float ax = std::fabs(c[0]), ay = std::fabs(c[1]), az = std::fabs(c[2]);
  const int32_t axis = ax < ay && ax < az ? 0 : ay <= ax && ay < az ? 1 : 2;
  float s[3] = {0.0f, 0.0f, 0.0f};
  s[axis] = c[0] < 0.0f ? -VxCrK_Half : VxCrK_Half;
  corner[0] = s[0] * body->collBox[0];
  corner[1] = s[1] * body->collBox[1];
  corner[2] = s[2] * body->collBox[2] + offset;
}

// Expects point in body space and n in world space, and does nothing unless the point moves
// against n. Solving k * j = target turns the velocity change wanted at the point into an impulse;
// k is the identity over the mass plus the share that comes from turning about the arm r.
int32_t VxCrImpulseSolve(VxRigidBody* body, const float* point, const float* n, int32_t damp, float restitution) {
  float r[3], vc[3], wr[3];
  VxMat4MulVec3Transposed(r, body->matrix, point);
  float* v = body->integ.vel;
  float* w = body->integ.omega;
  VxVec3Cross(wr, w, r);
  VxVec3Add(vc, v, wr);
  const float vn = VxVec3Dot(vc, n);
  if (!(vn < 0.0f)) return 0;  // not approaching, or not a number

  float rm[9], rt[9], tmp[9], iw[9], sk[9], k[9];
  VxMat4ToMat3Both(rt, rm, body->matrix);
  VxMat3Mul(tmp, rt, body->invInertia);
  VxMat3Mul(iw, tmp, rm);
  VxMat3Skew(sk, r);
  VxMat3Mul(tmp, sk, iw);
  VxMat3Mul(tmp, tmp, sk);
  const float im = 1.0f / body->mass;
  const float unit[9] = {im, 0, 0, 0, im, 0, 0, 0, im};
  VxMat3Sub(k, unit, tmp);

  float vN[3];
  VxVec3Scale(vN, n, vn);
  const uint8_t level = uint8_t(min27(-vn));
  body->impactLevel = level;
  VxVec3Copy(body->impactPt, point);
  // VxCrRespWalk passes 0 and car pairs 0.45, so pairs skip this. A contactAge above 10 marks a
  // fresh hit after a spell clear of the track, which also costs speed; impactByte keeps the
  // largest value.
  if (restitution < 0.0001f && body->contactAge > 10) {
    const uint8_t ib = impact_byte(level);
    if (ib > body->impactByte) body->impactByte = ib;
    VxVec3ScaleBy(v, g_vxTrackImpactDamp);
    VxVec3ScaleBy(vc, 0.9f);
    vN[0] *= g_vxCrImpactDampX;
    vN[1] *= 0.9f;
    vN[2] *= 0.9f;
  }
  float target[3];
  VxVec3Copy(target, vN);
  if (damp) {
    target[0] += g_vxCrTangentX * (vc[0] - vN[0]);
    target[1] += 0.2f * (vc[1] - vN[1]);
    target[2] += 0.2f * (vc[2] - vN[2]);
  }
  float j[3], rj[3], dw[3];
  VxMat3Solve(j, k, target);
  const float f = restitution - g_vxCrImpulseBase;
  for (int i = 0; i < 3; ++i) v[i] -= (j[i] / body->mass) * f;
  VxVec3Cross(rj, r, j);
  VxMat3MulVec3(dw, iw, rj);
  for (int i = 0; i < 3; ++i) w[i] -= dw[i] * f;
  return 1;
}

int32_t VxCrContactKick(VxRigidBody* body, const float* n, int32_t damp, int32_t spin) {
  float* v = body->integ.vel;
  const float e = VxVec3Dot(v, n);
  if (!(e < 0.0f)) return 0;  // not approaching, or not a number
  // With unit n and e = -10 the push is 10.5, leaving 0.5 away from the surface.
  VxVec3MulAddTo(v, n, -1.05f * e);
  if (body->contactAge > 9) {
    const uint8_t level = uint8_t(min27(-e));
    body->impactLevel = level;
    VxVec3Copy(body->impactPt, g_vxCrPlane.pt);
    VxVec3ScaleBy(v, 0.9f);
    const uint8_t ib = impact_byte(level);
    if (ib > body->impactByte) body->impactByte = ib;
  }
  if (damp) VxVec3ScaleBy(v, 0.9f);
  if (spin) {
    float fr[9];
    VxVec3Copy(fr, n);
    // The products cancel in pairs against n, so this row is perpendicular to it: n = (0, 0, 1)
    // gives (-1, 0, 0).
    fr[3] = n[1] * n[0] - n[2] * n[2];
    fr[4] = n[1] * n[2] - n[0] * n[0];
    fr[5] = n[2] * n[0] - n[1] * n[1];
    VxVec3Cross(fr + 6, fr, fr + 3);
    float ft[9], w[3], s[3];
    for (int i = 0; i < 3; ++i)
      for (int c = 0; c < 3; ++c) ft[c * 3 + i] = fr[i * 3 + c];
    VxMat3MulVec3(w, ft, body->integ.omega);
    VxMat3MulVec3(s, ft, n);
    for (int i = 0; i < 3; ++i) w[i] *= s[i];
    VxMat3MulVec3(body->integ.omega, fr, w);
  }
  return 1;
}

int32_t VxCrRespWalk(VxRigidBody* body, const float* frame) {
  if (!g_pVxCollRespList) {
    count_up(&body->contactAge);
    return 0;
  }
  bool touched = false;
  int32_t result = 0;
  for (const VxCrNode* node = g_pVxCollRespList; node; node = node->next) {
    const VxCollTri* tri = node->tri;
    float p[3][3], n[3];
    to_frame(p, tri, frame);
    frame_normal(n, p);
    if (!VxCrTest(p, n)) continue;
    touched = true;
    VxVec3Normalise(n);
    const float dist = VxVec3Dot(n, p[0]);
    int32_t mode = 0, spin = 0;
    if (g_vxRaceRules[3] == 4) {
      if (std::fabs(n[0]) > VxCrK_Flat || std::fabs(n[1]) > VxCrK_Flat || std::fabs(n[2]) > VxCrK_Flat)
        mode = 1, spin = 1;
      else if (std::fabs(dist) < VxCrK_Half)
        mode = 2;
    }
    float s[3];
    // Picks the box corner lying towards the triangle's plane: for ground below the centre n[2] *
    // dist is negative whichever way n points, so the lower z is taken.
    for (int i = 0; i < 3; ++i) s[i] = n[i] * dist < VxCrK_Zero ? -VxCrK_Half : VxCrK_Half;
    g_vxCrPlane.pt[0] = s[0] * body->collBox[0];
    g_vxCrPlane.pt[1] = s[1] * body->collBox[1];
    g_vxCrPlane.pt[2] = s[2] * body->collBox[2] + body->boxHeight;
    g_vxCrPlane.mode = mode;
    g_pVxCrCurPlane = tri;
    if (mode == 2) VxCrPlaneResolve(body, n, g_vxCrPlane.pt, p, body->boxHeight);
    const int32_t damp = body->matrix[10] <= VxCrK_Half;
    const int32_t resolved = mode == 1 ? VxCrContactKick(body, tri->n, damp, spin)
                                       : VxCrImpulseSolve(body, g_vxCrPlane.pt, tri->n, damp, 0.0f);
    if (!resolved) continue;
    float moved[3];
    VxVec3Sub(moved, body->integ.pos, body->prev.pos);
    // Takes back the movement along the normal since prev, scaled by VxCrK_Pushout.
    const float pen = VxCrK_Pushout * VxVec3Dot(moved, tri->n);
    VxVec3MulAddTo(body->integ.pos, tri->n, -pen);
    memcpy(body->integ.q, body->prev.q, 3 * sizeof(float));
    // Velocity and rotation have changed, so derivative and matrix are rebuilt; the impulse for
    // the next triangle reads the matrix.
    VxRbQuatDerivative(&body->integ);
    VxRbBuildMatrix(body->matrix, &body->integ);
    result = 1;
  }
  // A touch resets the age even when nothing was approaching, though the result is then 0. The age
  // is written after the loop, so all contacts of one walk count as equally fresh.
  if (touched)
    body->contactAge = 0;
  else
    count_up(&body->contactAge);
  return result;
}

// Gives a turning push to a car with one or two wheels in contact, a lower box corner close to the
// ground and little speed along the ground's normal. It works on prev, so the matrix is first
// rebuilt from it.
int32_t VxCollRespTipKick(VxRigidBody* body) {
  VxRbBuildMatrix(body->matrix, &body->prev);
  int32_t touching = 0;
  float least = 100.0f, corner[3] = {0, 0, 0};
  const VxRigidBody* ref = nullptr;
  for (int32_t i = 0; i < 4; ++i) {
    const VxRigidBody* w = body->child[i];
    if (!w || w->contact == 0) continue;
    const float c[3] = {sign0(w->state.pos[0]) * 0.5f * body->collBox[0],
                        sign0(w->state.pos[1]) * 0.5f * body->collBox[1],
                        body->boxHeight - 0.5f * body->collBox[2]};
    float world[3];
    VxMat4TransformPoint(world, body->matrix, c);
    const float d = std::fabs(VxVec3Dot(w->plane, world) + w->plane[3]);
    if (i == 0)
      least = d <= g_vxCrTipLimit[0] ? d : 100.0f;
    else if (d < least)
      least = d;
    ++touching;
    ref = w;
    VxVec3Copy(corner, c);
  }
  if (touching < 1 || touching > 2 || !(least <= g_vxCrTipLimit[1])) return 0;
  float arm[3], wr[3], v[3];
  VxMat4MulVec3Transposed(arm, body->matrix, corner);
  VxVec3Cross(wr, body->prev.omega, arm);
  VxVec3Add(v, body->prev.vel, wr);
  if (!(std::fabs(VxVec3Dot(ref->plane, v)) <= g_vxCrTipLimit[2])) return 0;
  const float down[3] = {0.0f, -0.1f, 0.0f};
  float dw[3];
  VxMat4MulVec3Transposed(dw, body->matrix, down);
  // -0.1 times the negative factor adds 0.1 * g_vxCrTipFactor of turn about the body's y axis.
  VxVec3MulAddTo(body->prev.omega, dw, -g_vxCrTipFactor);
  VxRbQuatDerivative(&body->prev);
  return 1;
}

namespace {
// One car's share of a car-pair contact: the shared change m is taken off,
// the impulse solved on the state, and m given back to all three states.
void pair_impulse(VxRigidBody* b, const float* m, const float* arm, const float* normal) {
  float point[3];
  // Removing the shared part gives both cars the same approach speed: -6 and 2 along n average -2,
  // so one sees -4 and the other, with n reversed, also -4.
  VxVec3SubFrom(b->state.vel, m);
  // VxCrImpulseSolve works on integ, so the state is copied in and the result copied back.
  b->integ = b->state;
  VxMat4MulVec3(point, b->matrix, arm);
  VxCrImpulseSolve(b, point, normal, 0, 0.45f);
  b->state = b->integ;
  VxVec3AddTo(b->integ.vel, m);
  VxVec3Copy(b->prev.vel, b->integ.vel);
  VxVec3AddTo(b->state.vel, m);
}
}  // namespace

void VxCarCarCollide(void) {
  const int32_t nd = g_vxRaceNDriver < 0 ? 0 : g_vxRaceNDriver > 20 ? 20 : g_vxRaceNDriver;
  static const float half[3] = {2.5f, 1.0f, 1.0f};
  for (int32_t i = 0; i < nd; ++i) {
    VxCar* ci = g_aVxRaceDriver[i].car;
    if (!ci || ci->ctlByte == 2) continue;
    ++ci->carContactAge;
    for (int32_t j = i + 1; j < nd; ++j) {
      VxCar* cj = g_aVxRaceDriver[j].car;
      if (!cj || cj->ctlByte == 2) continue;
      VxRigidBody* bi = &ci->body;
      VxRigidBody* bj = &cj->body;
      float d[3];
      VxVec3Sub(d, bi->state.pos, bj->state.pos);
      if (!(VxVec3Length(d) < g_vxCarPairDist)) continue;
      float ri[9], rjt[9], rj[9], r[9], t[3];
      VxMat4ToMat3(ri, bi->matrix);
      VxMat4ToMat3Both(rjt, rj, bj->matrix);
      VxMat3Mul(r, rjt, ri);
      VxMat3MulVec3(t, ri, d);
      if (!VxObbOverlap(r, t, half, half)) return;
      float n[3];
      VxVec3Copy(n, d);
      VxVec3Normalise(n);
      const float e = VxCrK_Half * (VxVec3Dot(n, bi->state.vel) + VxVec3Dot(n, bj->state.vel));
      // The hit byte is set only after more than 40 calls without a contact counted for car i; h
      // is half the closing speed, capped.
      if (ci->carContactAge > 40) {
        float h = std::fabs(e - VxVec3Dot(n, bi->state.vel));
        if (h > g_vxCarHitMax) h = g_vxCarHitMax;
        ci->carHitByte = cj->carHitByte = uint8_t(VxFtolArg(g_vxCarHitA - g_vxCarHitB * h));
      }
      ci->carContactAge = 0;
      float m[3], armi[3], armj[3], nj[3];
      VxVec3Scale(m, n, e);
      VxVec3Scale(armi, n, g_vxCrUnitNeg * g_vxCarPairContact);
      VxVec3Scale(armj, n, g_vxCarPairContact);
      VxVec3Scale(nj, n, g_vxCrUnitNeg);
      pair_impulse(bi, m, armi, n);
      pair_impulse(bj, m, armj, nj);
    }
  }
}

// Separating-axis test: t is the offset of the centres in a's axes and r holds the cosines between
// both sets of axes. One axis with a gap proves there is no overlap: for aligned boxes of half
// length 2.5, an offset of 4 along x is within 5, while 5.5 is not.
int32_t VxObbOverlap(const float* r, const float* t, const float* a, const float* b) {
  float ar[9];
  for (int i = 0; i < 9; ++i) ar[i] = std::fabs(r[i]);
  for (int i = 0; i < 3; ++i) {
    const float rb = b[0] * ar[i * 3] + b[1] * ar[i * 3 + 1] + b[2] * ar[i * 3 + 2];
    if (std::fabs(t[i]) > a[i] + rb) return 0;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = a[0] * ar[j] + a[1] * ar[3 + j] + a[2] * ar[6 + j];
    const float d = t[0] * r[j] + t[1] * r[3 + j] + t[2] * r[6 + j];
    if (std::fabs(d) > ra + b[j]) return 0;
  }
  // Axes across one edge of each box. Parallel edges give 0 on both sides, so the comparison must
  // stay strict or aligned boxes would count as separated.
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = a[i1] * ar[i2 * 3 + j] + a[i2] * ar[i1 * 3 + j];
      const float rb = b[j1] * ar[i * 3 + j2] + b[j2] * ar[i * 3 + j1];
      const float d = t[i2] * r[i1 * 3 + j] - t[i1] * r[i2 * 3 + j];
      if (std::fabs(d) > ra + rb) return 0;
    }
  }
  return 1;
}

VX_NS_END
