// The computer car step: look-ahead point, corridor scan, steering shape,
// obstacle braking, stuck and reverse manoeuvre, passing and speed shaping.
#include <cmath>
#include <cstring>

#include "app/lu_tick.h"
#include "gameb/platform/season.h"
#include "gameb/platform/timing.h"
#include "gameb/race/car.h"
#include "gameb/race/carphys.h"
#include "gameb/race/control.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/path.h"
#include "gameb/race/race.h"
#include "gameb/race/rigidbody.h"
#include "gameb/race/track.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/scene.h"

// Drives a computer car through the same kind of control record a player's car uses. Each tick,
// drive blends an aim point from the corridor scan and a look-ahead point, turns the direction to
// it into a steering value, lets helpers drop the throttle or brake, picks forward or reverse, and
// last changes the velocity directly for passing and speed factors. The scan leaves its result in
// globals for obstacle_factor, and the bias flags pass from steer_intensity to steer_shape, so
// these calls depend on their order. A held driver skips the driving, but its spin is limited and
// the car stepped.
VX_NS_BEGIN

float g_vxScanHalf;
float g_aVxAiDiffScale[VX_AI_DIFF];
float g_aScanInsetA[VX_SCAN_DEPTH + 1][3], g_aScanInsetB[VX_SCAN_DEPTH + 1][3];
float g_aScanCentre[VX_SCAN_DEPTH + 1][3];
float g_aScanMidA[VX_SCAN_DEPTH + 1][3], g_aScanMidB[VX_SCAN_DEPTH + 1][3];
int32_t g_vxAiScanDepth;
float g_vxAiScanAim[3], g_vxAiScanAim2[3];
float g_aVxAiScanA[VX_SCAN_DEPTH + 1][3], g_aVxAiScanB[VX_SCAN_DEPTH + 1][3];
int32_t g_vxAiBiasPos, g_vxAiBiasNeg;

namespace {
enum : uint32_t { kThrottle = 0x10000, kReverse = 0x20000, kBrake = 0x40000 };
// Siblings one node end may list before the chain counts as ended.
constexpr int32_t kSiblings = 16;
// Entries one scan visits at most: node ends that branch into many siblings
// at every depth end the scan here instead of multiplying its work.
constexpr int32_t kScanEntries = 4096;
// Entries left to the running scan. It is refilled only at depth 0 and shared by the recursive
// branches, so a scan has to start at depth 0.
int32_t s_scan_left;

// A node carries nSeg + 1 entries: the extra one closes the last segment, which is why code here
// may read entry[e + 1] for any e below nSeg.
uint64_t node_bytes(const VxPathNode* n) { return 64 + (uint64_t(n->nSeg) + 1) * sizeof(VxPathEntry); }
bool node_ok(const VxPathNode* n) { return n && vx_trk_holds(n, node_bytes(n)); }

const VxPathNode* first_node() {
  const VxPathHeader* p = VxTrackPath();
  return p ? VxPathNodeAt(p->first) : nullptr;
}

int32_t ticks(int32_t n) { return n * int32_t(lu_tick_hz()) / 30; }

// Values within 0.1 of zero count as no direction, so slight drift does not flip the case chosen
// in steer_intensity.
int32_t sign01(float v) { return v > 0.1f ? 1 : v < -0.1f ? -1 : 0; }

// The scan's points of one entry at a depth.
void store_points(int32_t depth, const VxPathEntry& e) {
  // Each inset lies a fifth of the width in from its edge: with right at 0 and left at 10, A is 2
  // and B is 8. The midpoints below need both insets already written.
  for (int32_t i = 0; i < 3; ++i) {
    g_aScanInsetA[depth][i] = e.right[i] + 0.2f * (e.left[i] - e.right[i]);
    g_aScanInsetB[depth][i] = e.left[i] + 0.2f * (e.right[i] - e.left[i]);
  }
  VxVec3Copy(g_aScanCentre[depth], e.centre);
  VxVec3Midpoint(g_aScanMidA[depth], g_aScanInsetA[depth], e.centre);
  VxVec3Midpoint(g_aScanMidB[depth], g_aScanInsetB[depth], e.centre);
}

// The point the look-ahead distance reaches from the car's entry.
const float* look_ahead(const VxCar* car, float distance) {
  const VxPathNode* n = car->pathNode;
  int32_t e = car->pathSeg;
  // The step limit ends the walk on a closed path whose entries use up no distance.
  for (int32_t step = 0; distance >= 0.0f && step < VX_AI_STEPS; ++step) {
    if (e >= n->nSeg) {
      const VxPathNode* next = VxPathNext(n);
      if (!next) break;
      n = next;
      e = 0;
      continue;
    }
    // The entries' dist counts down along the path. With 50, 40, 30 and a distance of 15, 5 is
    // left, then -5, so the walk stops at the first entry beyond the distance.
    distance -= n->entry[e].dist - n->entry[e + 1].dist;
    ++e;
  }
  return n->entry[e].centre;
}

struct Frame {
  float tangent[3], lateral[3], up[3];
  float I, F, K, L;
};

Frame path_frame(const VxCar* car, const float* vel) {
  const VxPathEntry& e0 = car->pathNode->entry[car->pathSeg];
  const VxPathEntry& e1 = car->pathNode->entry[car->pathSeg + 1];
  Frame f;
  VxVec3Sub(f.tangent, e1.centre, e0.centre);
  vx_dl_normalise(f.tangent);
  VxVec3Sub(f.lateral, e0.left, e0.right);
  VxVec3Cross(f.up, f.tangent, f.lateral);
  vx_dl_normalise(f.up);
  // The edge-to-edge line may lie oblique to the road, so lateral is rebuilt from up and tangent
  // to make the three axes perpendicular.
  VxVec3Cross(f.lateral, f.up, f.tangent);
  vx_dl_normalise(f.lateral);
  float off[3], half[3];
  VxVec3Sub(off, car->mat + 12, e0.centre);
  // Adding 0.4 of the velocity judges the offset by where the car is heading, so correction starts
  // before it leaves the inner band.
  VxVec3MulAddTo(off, vel, 0.4f);
  f.I = VxVec3Dot(f.lateral, off);
  f.F = VxVec3Dot(car->mat, f.lateral);
  VxVec3Sub(half, e0.left, e0.centre);
  f.K = VxVec3Dot(f.lateral, half);
  // The two rules meet at K = 5, where both give 2. A half width of 10 allows an offset of 7, one
  // of 4 allows 1.6.
  f.L = f.K > 5.0f ? f.K - 3.0f : 0.4f * f.K;
  return f;
}

// Steering intensity and bias from the offset on the road and the motion
// across it.
float steer_intensity(const VxCar* car, const Frame& f, const float* vel, float speed, const float* side,
                      uint32_t* flags) {
  const float ai = std::fabs(f.I);
  // Outside the inner band the heading decides: still pointing outward or along the road biases
  // the car back, pointing back too steeply biases it the other way, and between these it is left
  // alone. With I = 8, L = 6 and F = -0.4, j is 0.25 and the result 0.3 * 0.4 * 0.25 + 0.1 = 0.13.
  if (ai > f.L) {
    const float j = (ai - f.L) / ai;
    if (f.I > 0.0f) {
      if (f.F > -0.05f) return g_vxAiBiasNeg = 1, -0.2f * f.F * j + 0.03f;
      if (f.F < -0.15f) return g_vxAiBiasPos = 1, -0.3f * f.F * j + 0.1f;
      return 0.0f;
    }
    if (f.F < 0.05f) return g_vxAiBiasPos = 1, 0.2f * f.F * j + 0.03f;
    if (f.F > 0.15f) return g_vxAiBiasNeg = 1, 0.3f * f.F * j + 0.1f;
    return 0.0f;
  }
  if (speed <= 10.0f) return 0.0f;
  const float n = VxVec3Dot(vel, f.lateral);
  const float o = VxVec3Dot(car->wheelMat[3], side);
  const float p = VxVec3Dot(car->mat, side);
  const int32_t sn = sign01(n), so = sign01(o), sp = sign01(p);
  if (sp == 0 && sn == 0) return 0.0f;
  if (sn != 0 && sn == -sp) {
    if (n > 0.1f && o > 0.1f) g_vxAiBiasPos = 1;
    if (n < -0.1f && o < -0.1f) g_vxAiBiasNeg = 1;
    return 0.1f;
  }
  if (sn != 0 && sn == sp) {
    if (n > 0.1f && o > 0.1f) g_vxAiBiasNeg = 1;
    if (n < -0.1f && o < -0.1f) g_vxAiBiasPos = 1;
    return 0.4f;
  }
  // From here exactly one of sn and sp is non-zero, as the cases with both or neither have
  // returned.
  if (so == 0 && sp == 0) return 0.0f;
  if (so == 0 && sn == 0) {
    *flags &= ~kThrottle;
    return 0.0f;
  }
  if (so == sp) {
    *flags &= ~kThrottle;
    if (o > 0.1f) g_vxAiBiasNeg = 1;
    if (o < -0.1f) g_vxAiBiasPos = 1;
    return 0.5f;
  }
  // Here so is non-zero and differs from sp; the throttle stays only when it opposes the sideways
  // motion.
  if (!(so != 0 && so == -sn)) *flags &= ~kThrottle;
  return 0.0f;
}

// Braking for what the scanned corridor holds ahead.
float obstacle_factor(const float* vel, uint32_t* flags) {
  const int32_t best = g_vxAiScanDepth < 0 ? 0 : g_vxAiScanDepth > VX_SCAN_DEPTH ? VX_SCAN_DEPTH : g_vxAiScanDepth;
  for (int32_t j = 0; j < best; ++j) {
    float e[3], g[3], nrm[3];
    VxVec3Sub(e, g_aVxAiScanA[j], g_aVxAiScanB[j]);
    VxVec3Sub(g, g_aVxAiScanB[j + 1], g_aVxAiScanB[j]);
    VxVec3Cross(nrm, g, e);
    vx_dl_normalise(nrm);
    const float q = VxVec3Dot(vel, nrm);
    const float w = 0.03f * VxVec3Dot(vel, e);
    // For q of zero or more this is the larger of q and the size of w.
    const float r = w > q ? w : w < -q ? -w : q;
    const float k = float(j + 1);
    // Limits grow with distance along the corridor: the first section brakes above 6, the second
    // above 12. The first section over a limit decides, and the factor returned multiplies the
    // steering.
    if (r > 6.0f * k) {
      *flags = (*flags & ~kThrottle) | kBrake;
      return 2.0f;
    }
    if (r > 4.5f * k) {
      *flags &= ~kThrottle;
      return 2.0f;
    }
    if (r > 3.0f * k) return 1.3f;
  }
  return 1.0f;
}

float steer_shape(float p, float m) {
  m = m > 0.01f ? m : 0.01f;
  // At the threshold both formulas agree, so the bias has no jump: with m = 0.4 the threshold is
  // 0.5, and 0.5 + 0.2 equals 1.4 * 0.5. The floor on m avoids dividing by zero or a negative
  // intensity.
  const float threshold = 0.2f / m;
  if (p >= 0.0f) {
    if (g_vxAiBiasPos)
      p = p <= threshold ? p + 0.2f : (m + 1.0f) * p;
    else if (g_vxAiBiasNeg)
      p = p <= threshold ? p - 0.2f : p - m * p;
    // The fourth power steers hard early: p = 0.5 becomes 1 - 0.0625 = 0.9375. The negative half
    // below mirrors it.
    const float r = 1.0f - p;
    return 1.0f - r * r * r * r;
  }
  if (g_vxAiBiasPos)
    p = p >= -threshold ? p + 0.2f : p - m * p;
  else if (g_vxAiBiasNeg)
    p = p >= -threshold ? p - 0.2f : (m + 1.0f) * p;
  const float r = p + 1.0f;
  return r * r * r * r - 1.0f;
}

// Forward timer, reverse timer, reverse ticks: the respawn words; the
// stuck ticks: the respawn hold (-180 ticks after a respawn).
void drive_or_reverse(VxCar* car, VxCarCtl* ctl, float h, float e, float speed) {
  int32_t& fwd_timer = car->respawnWords[0];
  int32_t& rev_timer = car->respawnWords[1];
  int32_t& rev_ticks = car->respawnWords[2];
  int32_t& stuck = car->respawnHold;
  bool reverse;
  // flyRate[2] is the cosine to the aim point set by drive: negative means the aim lies behind, so
  // reversing is the normal choice unless fwd_timer is running.
  if (car->flyRate[2] >= 0.0f) {
    if (rev_timer == 0) {
      // Still rolling backwards, the car brakes first; the mirrored case below brakes before
      // reversing.
      if (h < -1.0f) {
        ctl->flags |= kBrake;
        return;
      }
      reverse = false;
    } else {
      --rev_timer;
      reverse = true;
    }
  } else if (fwd_timer == 0) {
    if (h > 1.0f) {
      ctl->flags |= kBrake;
      return;
    }
    reverse = true;
  } else {
    --fwd_timer;
    reverse = false;
  }
  if (!reverse) {
    ctl->throttleAxis = -e;
    // This counts forward ticks at any speed; only the test below needs the car to be nearly
    // still. A negative start value delays the first stuck reverse.
    ++stuck;
    if (stuck > ticks(30) && speed < 1.0f) {
      rev_timer = ticks(60);
      rev_ticks = stuck = 0;
    }
    return;
  }
  ctl->flags |= kThrottle | kReverse;
  ctl->throttleAxis = e >= 0.0f ? 1.0f : -1.0f;
  // After five seconds of reversing the steering lock is swapped, and after nine the count drops
  // back to one second's worth, so the two locks alternate.
  if (rev_ticks > ticks(150)) {
    if (rev_ticks > ticks(270))
      rev_ticks = ticks(30);
    else
      ctl->throttleAxis = -ctl->throttleAxis;
  }
  ++rev_ticks;
  // Reversing that gets nowhere for over a second asks for two seconds of forward drive.
  if (rev_ticks > ticks(30) && speed < 1.0f) {
    fwd_timer = ticks(60);
    rev_ticks = stuck = 0;
  }
}

// The offset change that passes the nearest car ahead within 90 units.
void pass_ahead(VxCar* car, float* I) {
  const VxPathHeader* path = VxTrackPath();
  const float lap = path ? path->length : 0.0f;
  const VxCar* ahead = nullptr;
  float best = 90.0f;
  const int32_t nd = g_vxRaceNDriver < 0 ? 0 : g_vxRaceNDriver > 20 ? 20 : g_vxRaceNDriver;
  for (int32_t i = 0; i < nd; ++i) {
    const VxCar* c = g_aVxRaceDriver[i].car;
    if (!c || c == car) continue;
    float d = c->pathDist - car->pathDist;
    if (lap > 0.0f) {
      d = std::fmod(d, lap);
      if (d <= -lap) d += lap;
    }
    if (d > 0.0f && d < best) {
      best = d;
      ahead = c;
    }
  }
  if (!ahead) return;
  const float a = 1.0f - best / 90.0f;
  const float d = ahead->sideOffset - *I;
  const float v = d < 3.0f ? std::fmax(-10.0f * a, -5.0f) : std::fmin(10.0f * a, 5.0f);
  *I += v;
  car->aiOffset = std::fabs(*I);
}

float ai_speed_factor(const VxCar* car) {
  const VxSeasonBlock* s = g_aVxRaceCar[0].season;
  const int32_t group = car->driver ? car->driver->group : 0;
  if (!s || s->season > 5 || s->stage > 3 || group < 0 || group > 1) return 1.0f;
  // The bounds above keep the index inside the table: group 1, season 5 and stage 3 give 1 + 40 +
  // 6 = 47, the last of 48.
  return lu_per_tick_mul(g_aVxAiDiffScale[group + 8 * s->season + 2 * s->stage]);
}

void shape_speed(VxCar* car, const Frame& f, float I, float h) {
  if (h <= 3.0f) return;
  if (car->aiOffset < f.K + 1.0f) {
    const float* v = car->velCopy;
    float s = (h - 3.0f) / 64.0f;
    if (s < 0.0f) s = -0.25f * s;
    if (s > 0.4f) s = 0.4f;
    const float a = VxVec3Dot(v, f.tangent), u = VxVec3Dot(v, f.up);
    float nv[3];
    // Speed along the road and up is kept, while the sideways part is replaced by a pull against
    // I. At h = 19, s is 0.25, so I = 4 gives a sideways speed of -1.
    for (int32_t i = 0; i < 3; ++i) nv[i] = f.tangent[i] * a - f.lateral[i] * (I * s) + f.up[i] * u;
    VxEntSetVel(car, nv[0], nv[1], nv[2]);
  }
  const int32_t mode = g_vxRaceRules[3];
  float k = 1.0f;
  if (mode == 6 || mode == 1)
    k = lu_per_tick_mul(g_vxRaceWeather == 3 ? 0.99f : 0.999f);
  else if (mode == 0)
    k = ai_speed_factor(car);
  if (k != 1.0f) {
    const float* v = car->velCopy;
    VxEntSetVel(car, v[0] * k, v[1] * k, v[2] * k);
  }
}

void drive(VxCar* car, VxCarCtl* ctl) {
  if (ctl->flags & 0x2000000) {
    car->tickFlag = 1;
    VxVec3Predict(car);
  }
  const VxPathNode* node = car->pathNode;
  // pathSeg has to be below nSeg because path_frame reads the entry after it.
  if (!node_ok(node) || car->pathSeg < 0 || car->pathSeg >= node->nSeg) return;
  const float* vel = car->velCopy;
  const float speed = VxVec3Length(vel);
  const float reach = 3.0f * speed + 20.0f;
  float target[3];
  VxVec3Copy(target, look_ahead(car, reach < 80.0f ? reach : 80.0f));

  float* aim = car->aiAim;
  if (VxAiScanCorridor(car, 0, car->pathSeg, node)) {
    float m[3];
    VxVec3Midpoint(m, g_vxAiScanAim, g_vxAiScanAim2);
    // An all-zero aim counts as unset and takes the scan's midpoint at once; otherwise it would be
    // dragged over from the world origin.
    if (aim[0] == 0.0f && aim[1] == 0.0f && aim[2] == 0.0f) {
      VxVec3Copy(aim, m);
    } else {
      const float f = lu_per_tick(g_vxRaceFlyStep * float(int32_t(lu_tick_hz() / 30)) + 0.5f);
      for (int32_t i = 0; i < 3; ++i) aim[i] = m[i] + f * (aim[i] - m[i]);
    }
  }
  const float t = lu_per_tick(0.4f);
  // The factor is the share of the old offset that remains: at 0.4, an aim 10 units off ends 4
  // off. This pull also runs when the scan found nothing.
  for (int32_t i = 0; i < 3; ++i) aim[i] = target[i] + t * (aim[i] - target[i]);

  const float* fwd = car->mat;
  const float h = VxVec3Dot(vel, fwd);
  float dir[3], side[3];
  VxVec3Direction(dir, car->mat + 12, aim);
  const float z[3] = {0.0f, 0.0f, 1.0f};
  VxVec3Cross(side, z, dir);
  const float ae = VxVec3Dot(car->mat + 4, dir);
  car->flyRate[2] = VxVec3Dot(fwd, dir);
  // Throttle is the default; the helpers only clear it or add the brake in this local copy, which
  // has to be stored before drive_or_reverse adds its own bits.
  uint32_t flags = (ctl->flags & ~(kThrottle | kReverse | kBrake)) | kThrottle;

  Frame f = path_frame(car, vel);
  g_vxAiBiasPos = g_vxAiBiasNeg = 0;
  const float m = steer_intensity(car, f, vel, speed, side, &flags);
  const float q = obstacle_factor(vel, &flags);
  // A steering demand beyond full lock also lifts the throttle: 0.6 with a factor of 2 gives 1.2,
  // cut to 1.
  float p = speed > 10.0f ? ae * q : ae;
  if (p > 1.0f) {
    p = 1.0f;
    flags &= ~kThrottle;
  } else if (p < -1.0f) {
    p = -1.0f;
    flags &= ~kThrottle;
  }
  const float e = steer_shape(p, m);
  ctl->flags = flags;
  drive_or_reverse(car, ctl, h, e, speed);

  VxCarPathEval(car);
  float I = f.I;
  pass_ahead(car, &I);
  shape_speed(car, f, I, h);
}

// Spin above one radian a second is cut back while the first rear wheel
// touches the ground.
void limit_spin(VxCar* car) {
  const float* w = car->body.state.omega;
  const float l = VxVec3Length(w);
  if (l > 1.0f && car->wheel[0].contact) VxEntSetAngVel(car, w[0] / l, w[1] / l, w[2] / l);
}
}  // namespace

int32_t VxAiScanCorridor(VxCar* car, int32_t depth, int32_t entry, const VxPathNode* node) {
  if (!node) {
    node = first_node();
    entry = 0;
  }
  // The depth limit ends the recursion and keeps the per-depth arrays in bounds; shortcut nodes
  // are left out of the corridor.
  if (!node_ok(node) || depth > VX_SCAN_DEPTH || (node->flags & VX_PATH_SHORTCUT)) return 0;
  if (entry < 0 || entry > node->nSeg) return 0;
  if (depth == 0) s_scan_left = kScanEntries;
  if (--s_scan_left < 0) return 0;
  const VxPathEntry& en = node->entry[entry];
  store_points(depth, en);
  int32_t found = 0;
  if (depth == 0) {
    g_vxAiScanDepth = 0;
    VxVec3Copy(g_aVxAiScanA[0], g_aScanInsetB[0]);
    VxVec3Copy(g_aVxAiScanB[0], g_aScanCentre[0]);
  } else {
    const float q[2] = {(en.left[0] + en.right[0]) * g_vxScanHalf, (en.left[1] + en.right[1]) * g_vxScanHalf};
    const float* p = car->mat + 12;
    bool clear = true;
    // The sight line has to cross every section between the car and this depth inside its insets.
    // Depths 1 and 2 have none to test and count as clear, and a blocked depth does not stop
    // deeper ones being tried.
    for (int32_t j = 2; j < depth && clear; ++j) clear = VxSeg2Intersect(p, q, g_aScanInsetB[j], g_aScanInsetA[j]) != 0;
    if (clear && depth > g_vxAiScanDepth) {
      g_vxAiScanDepth = depth;
      VxVec3Copy(g_vxAiScanAim, g_aScanCentre[depth]);
      VxVec3Copy(g_vxAiScanAim2, g_aScanCentre[(depth >> 1) + 1]);
      // The per-depth arrays are overwritten when another sibling is scanned, so the best branch
      // is copied out as soon as it is found.
      for (int32_t j = 1; j <= depth; ++j) {
        VxVec3Copy(g_aVxAiScanA[j], g_aScanInsetB[j]);
        VxVec3Copy(g_aVxAiScanB[j], g_aScanCentre[j]);
      }
      found = 1;
    }
  }
  // The closing entry is not visited here; entry 0 of the next node takes its place.
  if (entry + 1 < node->nSeg) return found | VxAiScanCorridor(car, depth + 1, entry + 1, node);
  // The node's last entry: on in the next node and each of its siblings
  // (the first node's when there is none); a sibling seen before ends the
  // chain.
  const VxPathNode* next = VxPathNodeAt(node->next);
  if (!next) next = first_node();
  const VxPathNode* seen[kSiblings];
  int32_t n = 0;
  for (const VxPathNode* s = next; s && n < kSiblings; s = VxPathNodeAt(s->alt)) {
    bool again = false;
    for (int32_t i = 0; i < n && !again; ++i) again = seen[i] == s;
    if (again) break;
    seen[n++] = s;
    found |= VxAiScanCorridor(car, depth + 1, 0, s);
  }
  return found;
}

void VxCtlAi(VxCar* car) { VxCtlAiBody(car); }

void VxCtlAiBody(VxCar* car) {
  if (!car) return;
  const bool held = car->driver && (car->driver->flags & 1);
  if (!held && car->ctl) drive(car, car->ctl);
  limit_spin(car);
  VxCarStep(car);
  VxCarRespawn_1005C6D0(car);
}

VX_NS_END
