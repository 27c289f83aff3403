// The track's racing path.
#include "gameb/race/path.h"

#include <cmath>

#include "gameb/race/car.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/race/tuning.h"

// Places cars on the track's racing path, fits a smooth curve near a car and moves points along
// the path. VxCarTickGridCell stores a car's cell and calls VxCarTrackLocate; VxCarPathEval then
// relies on the node and segment found there. VxPathWalk and VxRacePathAdvance share path_run and
// leave their results in the globals below, which the next call overwrites. Nodes are checked
// against the track image before their entries are used.
VX_NS_BEGIN

float g_vxPathPoint[3];
const VxPathNode* g_pVxPathNode;
int32_t g_vxPathSeg;
int32_t g_vxPathGates;
int32_t g_vxPathStarts;

namespace {
// Bounds on the work a damaged or hostile track can ask for, far above what
// a track holds: segments one walk may pass (a path whose segments have no
// length, or negative ones, ends the walk there), segment entries one
// search looks at, and shortcut or empty nodes
// passed over in a row before a path counts as ended.
constexpr int32_t kWalkSteps = 1 << 14;
constexpr int32_t kSearchEntries = 1 << 18;
constexpr int32_t kHops = 64;

// The entries start at byte 64, and the last segment needs a closing cross line: 3 segments take
// 64 + 4 * 40 = 224 bytes.
uint64_t node_bytes(uint32_t nseg) { return 64 + (uint64_t(nseg) + 1) * sizeof(VxPathEntry); }

bool node_ok(const VxPathNode* n) { return n && vx_trk_holds(n, node_bytes(n->nSeg)); }

// The forward normal of an entry's cross line in x, y (z 0): the left to
// right line turned a quarter to the left. False for a line of no length.
bool cross_normal(const VxPathEntry& e, float* out) {
  // For left (0, 0) and right (2, 0) the result is (0, 1). A line of no length divides by 0, so
  // out holds no usable direction when the result is false.
  const float ex = e.right[0] - e.left[0], ey = e.right[1] - e.left[1];
  const float l = std::sqrt(ex * ex + ey * ey);
  out[0] = -ey / l;
  out[1] = ex / l;
  out[2] = 0.0f;
  return l > 0.0f;
}

// Signed offset of p ahead of an entry's cross line (x, y).
float ahead_of(const VxPathEntry& e, const float* p) {
  // This cross product is scaled by the line's length, so use its sign and do not read it as a
  // distance.
  const float ex = e.right[0] - e.left[0], ey = e.right[1] - e.left[1];
  return ex * (p[1] - e.left[1]) - ey * (p[0] - e.left[0]);
}

float dot_xy(const float* a, const float* b, const float* from) {
  return a[0] * (b[0] - from[0]) + a[1] * (b[1] - from[1]);
}

uint8_t grid_cell(float v) {
  const double c = std::floor(double(v) / VX_TRK_CELL);
  // The negated test sends NaN to cell 0 along with negative positions, before the cast to an
  // integer.
  if (!(c >= 0.0)) return 0;
  return c > VX_TRK_GRID - 1 ? uint8_t(VX_TRK_GRID - 1) : uint8_t(c);
}

const VxGateLine* gates(int32_t* count) {
  *count = VxTrackGates();
  return g_vxTrkRace.gate;
}

void count_gates(const float* a, const float* b) {
  int32_t n;
  const VxGateLine* g = gates(&n);
  for (int32_t i = 0; i < n; ++i) {
    const float p[2] = {g[i].x0, g[i].y0}, q[2] = {g[i].x1, g[i].y1};
    if (VxSeg2Intersect(a, b, p, q) == 0) continue;
    ++g_vxPathGates;
    if (i == 0) ++g_vxPathStarts;
  }
}

// From segment seg of node n, moves d along the path; the point where d
// ends, its node and segment go to the result globals.
void path_run(const VxPathNode* n, int32_t seg, float d, bool gate_counts) {
  // Each pass uses up one segment: d = 25 over segments of length 10 leaves 15, then 5, and ends
  // halfway along the third.
  for (int32_t step = 0; step < kWalkSteps; ++step) {
    const VxPathEntry& e0 = n->entry[seg];
    const VxPathEntry& e1 = n->entry[seg + 1];
    const float len = e0.dist - e1.dist;
    g_pVxPathNode = n;
    g_vxPathSeg = seg;
    // Negated so that a NaN d stops here too. A negative d also ends here if len is above 0,
    // giving a point before the segment's start.
    if (!(d > len)) {
      const float u = len > 0.0f ? d / len : 0.0f;
      for (int i = 0; i < 3; ++i) g_vxPathPoint[i] = e0.centre[i] + (e1.centre[i] - e0.centre[i]) * u;
      if (gate_counts) count_gates(e0.centre, g_vxPathPoint);
      return;
    }
    if (gate_counts) count_gates(e0.centre, e1.centre);
    // Kept for the case where the path ends next: the result is then the last centre, with the
    // globals still naming the last segment.
    VxVec3Copy(g_vxPathPoint, e1.centre);
    d -= len;
    if (++seg < n->nSeg) continue;
    n = VxPathNext(n);
    seg = 0;
    if (!n) return;
  }
}

bool special_area(const VxCar* car) {
  return (g_Vx0B380C == 3 || g_Vx0B380C == 9) && car->cellX >= 56 && car->cellX <= 58 && car->cellY >= 23 &&
         car->cellY <= 27;
}
}  // namespace

const VxPathHeader* VxTrackPath(void) { return g_vxTrkRace.path.first ? &g_vxTrkRace.path : nullptr; }

int32_t VxTrackGates(void) {
  const int32_t n = g_vxTrkRace.nGate;
  return n == -1 ? 1 : n < 0 ? 0 : n > VX_TRK_GATES ? VX_TRK_GATES : n;
}

const VxPathNode* VxPathNodeAt(uint32_t handle) {
  const VxPathNode* n = vx_trk_at<VxPathNode>(handle);
  return node_ok(n) ? n : nullptr;
}

const VxPathNode* VxPathNext(const VxPathNode* n) {
  const VxPathNode* next = VxPathNodeAt(n->next);
  for (int32_t hop = 0; next && hop < kHops; ++hop) {
    // Tested before the empty case, so a shortcut without segments is still left through alt and
    // not through next.
    if (next->flags & VX_PATH_SHORTCUT)
      next = VxPathNodeAt(next->alt);
    else if (next->nSeg == 0)
      next = VxPathNodeAt(next->next);
    else
      return next;
  }
  return nullptr;
}

void VxCarTickGridCell(VxCar* car) {
  if (!VxTrackPath()) return;
  // The search in VxCarTrackLocate filters nodes by these cells, so they are refreshed first.
  car->cellX = grid_cell(car->mat[12]);
  car->cellY = grid_cell(car->mat[13]);
  VxCarTrackLocate(car);
}

// Keeps the car's current segment while it still fits, else searches the node list for the nearest
// segment start. Returns 0 with the car's path fields unchanged when there is no path or no match.
int32_t VxCarTrackLocate(VxCar* car) {
  const VxPathHeader* path = VxTrackPath();
  if (!path) return 0;
  const float L = path->length;
  const float* p = car->mat + 12;
  const bool special = special_area(car);
  const int32_t cx = special ? 57 : car->cellX, cy = special ? 25 : car->cellY;

  const VxPathNode* node = nullptr;
  int32_t seg = 0;
  const VxPathNode* cur = car->pathNode;
  if (!special && node_ok(cur) && car->pathSeg >= 0 && car->pathSeg < cur->nSeg) {
    const VxPathEntry& e0 = cur->entry[car->pathSeg];
    const VxPathEntry& e1 = cur->entry[car->pathSeg + 1];
    const float keep = g_vxPathKeepDist;
    if (ahead_of(e0, p) >= 0.0f && ahead_of(e1, p) < 0.0f && VxVec3DistSq(p, e0.centre) <= keep * keep)
      node = cur, seg = car->pathSeg;
  }

  if (!node) {
    const int32_t count = g_vxTrkHdr.nNode;
    const uint32_t* list = count > 0 ? vx_trk_at<uint32_t>(g_vxTrkHdr.nodeList, uint64_t(count)) : nullptr;
    const bool player = car->index < g_vxRaceNEntrant;
    // Distance within the current lap: with L = 1000, a car at pathDist -4 on lap -1 is at 996.
    const float lapDist = car->pathDist - L * float(car->pathLap), w = g_vxPathWindow;
    float best = g_vxPathSearchRadius * g_vxPathSearchRadius;
    int32_t budget = kSearchEntries;
    for (int32_t k = 0; list && k < count && budget > 0; ++k, --budget) {
      const VxPathNode* n = VxPathNodeAt(list[k]);
      if (!n || n->nSeg == 0) continue;
      if (cx < n->bounds[0] || cy < n->bounds[1] || cx > n->bounds[2] || cy > n->bounds[3]) continue;
      if ((n->flags & VX_PATH_SHORTCUT) && !player && g_vxRaceRules[3] != 2) continue;
      if (!special) {
        // Entry distances fall along the path, so L - dist grows: with L = 1000, entries from 400
        // down to 350 cover 600 to 650, which must overlap the window around lapDist.
        const float lo = L - n->entry[0].dist, hi = L - n->entry[n->nSeg].dist;
        if (!(hi >= lapDist - w && lo <= lapDist + w)) continue;
      }
      budget -= n->nSeg;
      for (int32_t i = 0; i < n->nSeg; ++i) {
        const VxPathEntry& e = n->entry[i];
        const float d2 = VxVec3DistSq(p, e.centre);
        float dir[3];
        // The strict comparison keeps the earlier segment on a tie, and the negated tests drop NaN
        // values.
        if (!(d2 < best) || !cross_normal(e, dir) || !(dot_xy(dir, p, e.centre) >= g_vxPathBehindMin)) continue;
        best = d2;
        node = n, seg = i;
      }
    }
    if (!node) return 0;
  }

  const VxPathEntry& e = node->entry[seg];
  float dir[3];
  cross_normal(e, dir);
  // The difference between the measured and the stored distance: with L = 1000, lap 0, e.dist 400
  // and the car 5 ahead, the measured one is 605, so a pathDist of 600 gives t = 5.
  const float t = dot_xy(dir, p, e.centre) + L * (float(car->pathLap) + 1.0f) - e.dist - car->pathDist;
  // A jump outside the step limits leaves pathDist alone, though the node and segment below are
  // still taken.
  if (std::isfinite(t) && (special || (t > g_vxPathStepMin && t < g_vxPathStepMax))) car->pathDist += t;
  car->pathNode = node;
  car->pathSeg = seg;
  VxVec3Copy(car->pathDir, dir);
  return 1;
}

// Evaluates a cubic Hermite curve between the midpoints of the car's segment and the next one,
// then measures the car's sideways offset from it. At the path's end the earlier results stay.
void VxCarPathEval(VxCar* car) {
  const VxPathNode* n0 = car->pathNode;
  const int32_t s0 = car->pathSeg;
  if (!VxTrackPath() || !node_ok(n0) || s0 < 0 || s0 >= n0->nSeg) return;
  const VxPathNode* n1 = n0;
  int32_t s1 = s0 + 1;
  if (s1 >= n0->nSeg) {
    n1 = VxPathNext(n0);
    s1 = 0;
    if (!n1) return;
  }
  float p0[3], p1[3], t0[3], t1[3], u0[3], u1[3], d[3];
  VxVec3Midpoint(p0, n0->entry[s0].centre, n0->entry[s0 + 1].centre);
  VxVec3Midpoint(p1, n1->entry[s1].centre, n1->entry[s1 + 1].centre);
  VxVec3Sub(t0, n0->entry[s0 + 1].centre, n0->entry[s0].centre);
  VxVec3Sub(t1, n1->entry[s1 + 1].centre, n1->entry[s1].centre);
  // The curve needs the full segment vectors as tangents, so the unit directions are made in
  // copies.
  VxVec3Copy(u0, t0);
  VxVec3Copy(u1, t1);
  VxVec3Normalise(u0);
  VxVec3Normalise(u1);
  const float* c = car->mat + 12;
  VxVec3Sub(d, c, p0);
  const float m = VxVec3Dot(u0, d);
  VxVec3Sub(d, c, p1);
  const float o = VxVec3Dot(u1, d);
  // Finds where the offset along the path reaches 0: m = 3 and o = -7 give s = 0.3. A car still
  // before the first midpoint gives a negative s.
  float s = m / (m - o);
  if (!std::isfinite(s)) s = 0.0f;
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  for (int i = 0; i < 3; ++i) {
    car->pathPt[i] = h00 * p0[i] + h10 * t0[i] + h01 * p1[i] + h11 * t1[i];
    car->pathTan[i] = t0[i] + s * (t1[i] - t0[i]);
  }
  VxVec3Normalise(car->pathTan);
  VxVec3Cross(car->pathSide, car->mat + 8, car->pathTan);
  VxVec3Normalise(car->pathSide);
  VxVec3Sub(car->sideVec, c, car->pathPt);
  float side = VxVec3Dot(car->pathSide, car->sideVec);
  // With a limit of 0.5, an offset of 0.2 becomes -0.2 while 0.8 stays.
  if (side < g_vxPathSideMin) side = -std::fabs(side);
  car->sideOffset = side;
}

void VxPathWalk(const VxPathHeader* path, float distance) {
  g_vxPathGates = g_vxPathStarts = 0;
  if (!path) return;
  const VxPathNode* n = VxPathNodeAt(path->first);
  if (n && (n->nSeg == 0 || (n->flags & VX_PATH_SHORTCUT))) n = VxPathNext(n);
  if (n) path_run(n, 0, distance, true);
}

void VxRacePathAdvance(const VxPathNode* node, int32_t segment, float fraction, float distance) {
  g_vxPathGates = g_vxPathStarts = 0;
  if (!node_ok(node) || segment < 0 || segment >= node->nSeg) return;
  const float len = node->entry[segment].dist - node->entry[segment + 1].dist;
  // Turns the start into a distance from the segment's beginning: fraction 0.25 of length 20 plus
  // distance 10 walks 15. Gates are not counted here, so both counts stay 0.
  path_run(node, segment, fraction * len + distance, false);
}

namespace {
uint16_t cursor_next(uint32_t* cursor, uint32_t table) {
  // A cursor of 0x00020005 means index 5 with 2 left; the call returns entry 5 and leaves
  // 0x00010006.
  const uint32_t index = *cursor & 0xFFFF, left = *cursor >> 16;
  if (left == 0) return 0;
  const uint16_t* t = vx_trk_at<uint16_t>(table, uint64_t(index) + 1);
  if (!t) {
    *cursor = 0;
    return 0;
  }
  *cursor = ((index + 1) & 0xFFFF) | (left - 1) << 16;
  return t[index];
}
}  // namespace

uint16_t VxU16CursorNext(uint32_t* cursor) { return cursor_next(cursor, g_vxTrkHdr.cellList); }
uint16_t VxU16QueuePop(uint32_t* cursor) { return cursor_next(cursor, g_vxTrkHdr.cellList2); }

VX_NS_END
