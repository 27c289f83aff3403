// The computer drivers.
#include "gamea/race/vx_ai.h"

#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_math.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_car.h"
#include "gamea/race/vx_path.h"
#include "gamea/race/vx_reset.h"
#include "gamea/race/vx_tyre.h"

#include <cmath>

// Drives a computer car for one tick by filling its pad record, then runs its physics and respawn
// check. A target point, blended from the visible corridor and a walk along the path, gives the
// steering and the choice of forward, reverse or brake. The corridor scan leaves its best route in
// globals shared by the cars, so the braking test has to follow the same car's scan. The road
// frame at the node must come before the line fit, which reads road_up and then supplies the axes
// for the velocity assistance.
HLV_BEGIN

namespace {

constexpr u32 kCamFlyBy = 0x2000000;
constexpr s32 kMaxChain = 8;     // records followed through branch links per step
constexpr s32 kMaxWalk = 4096;   // segments of a look-ahead walk

VxPadState* pad_of(const VxVehicle* car) {
  return car->pad ? static_cast<VxPadState*>(hlv_rdram_span(car->pad, sizeof(VxPadState))) : nullptr;
}

s32 sign01(f32 v) { return v > 0.1f ? 1 : v < -0.1f ? -1 : 0; }

// Node k and k + 1 of the car's record (k kept to a segment of it).
bool node_pair(const VxVehicle* car, VxPathRef* p, s32* k) {
  // Nodes run from 0 to count, so holding k to count - 1 keeps node k + 1 valid for the callers.
  if (!VxPathOpen(car->path, p) || p->count < 1) return false;
  *k = car->node < 0 ? 0 : car->node >= p->count ? p->count - 1 : car->node;
  return true;
}

void scan_level(VxVehicle* car, s32 depth, const VxPathRef& p, s32 k, s32* accepted);

// The levels after node k of p: node k + 1, or at the record's end the
// records behind its next link and their branch chain.
void scan_on(VxVehicle* car, s32 depth, const VxPathRef& p, s32 k, s32* accepted) {
  // The node with index count is not scanned itself; node 0 of each linked record takes that
  // level, as an alternative route at the same depth.
  if (k + 1 < p.count) {
    scan_level(car, depth + 1, p, k + 1, accepted);
    return;
  }
  u32 seen[kMaxChain];
  u32 r = hlv_be32(p.rec);
  for (s32 n = 0; n < kMaxChain && r; ++n) {
    for (s32 i = 0; i < n; ++i)
      if (seen[i] == r) return;  // the chain loops
    seen[n] = r;
    VxPathRef q;
    if (!VxPathOpen(r, &q)) return;
    scan_level(car, depth + 1, q, 0, accepted);
    r = hlv_be32(q.rec + 4);
  }
}

void scan_level(VxVehicle* car, s32 depth, const VxPathRef& p, s32 k, s32* accepted) {
  // Ends the recursion with scan_on, as each level adds one to depth.
  if (depth > VX_AI_LEVELS || (p.rec[23] & 1)) return;
  const s32 level = depth - 1;
  f32 a[3], b[3], c[3];
  VxPathEdgeA(p, k, a);
  VxPathEdgeB(p, k, b);
  VxPathCentre(p, k, c);
  // Pulls each edge in by a fifth, leaving a gate of 60% of the width. Branches share these rows,
  // and a later branch overwrites them from its own level on.
  VxVec3Lerp(D_8031B550[level], b, a, 0.2f);  // a + 0.2 (b - a)
  VxVec3Lerp(D_8031B6D0[level], a, b, 0.2f);
  VxVec3Copy(D_8031B610[level], c);
  const f32 m[2] = {(a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f};
  bool seen = true;
  // The line from the car to this level's middle must cross the gates in between. Gate 0 is not
  // tested, so depth 4 checks gates 1 and 2.
  for (s32 j = 1; j < level && seen; ++j)
    seen = VxSegmentsOverlapXY(car->mat + 12, m, D_8031B550[j], D_8031B6D0[j]) != 0;
  // Only a deeper level replaces the best, so the first of two equally deep routes stays. The copy
  // is needed because the next branch reuses the working rows.
  if (seen && depth > D_8028B804) {
    D_8028B804 = depth;
    VxVec3Copy(D_8031B730, c);
    VxVec3Copy(D_8031B740, D_8031B610[depth / 2]);
    for (s32 j = 0; j < depth; ++j) {
      VxVec3Copy(D_8031B430[j], D_8031B550[j]);
      VxVec3Copy(D_8031B490[j], D_8031B610[j]);
      VxVec3Copy(D_8031B4F0[j], D_8031B6D0[j]);
    }
    *accepted = 1;
  }
  // Goes on past a hidden level, since a deeper one may be in view again.
  scan_on(car, depth, p, k, accepted);
}

f32 pow4(f32 x) { return x * x * x * x; }

}  // namespace

void VxStub80228E44() {}

void VxCtlAi(VxVehicle* car) { VxCtlAiBody(car); }

s32 VxAiScanCorridor(VxVehicle* car, s32 depth, s32 node, u32 path) {
  VxPathRef p;
  if (!VxPathOpen(path ? path : VxPathMain(), &p)) return 0;
  s32 accepted = 0;
  // Depth 0 clears the best depth and starts after the node; another depth scans the node itself
  // and competes with the stored best.
  if (depth == 0) {
    D_8028B804 = 0;
    if (node < 0 || node > p.count) return 0;
    scan_on(car, 0, p, node, &accepted);
  } else if (node >= 0 && node <= p.count) {
    scan_level(car, depth, p, node, &accepted);
  }
  return accepted;
}

void VxAiLookAhead(const VxVehicle* car, f32 L, f32* out) {
  VxPathRef p;
  s32 k;
  VxVec3Copy(out, car->mat + 12);
  if (!node_pair(car, &p, &k)) return;
  for (s32 i = 0; i < kMaxWalk && L >= 0.0f; ++i) {
    if (k >= p.count) {
      VxPathRef q;
      if (!VxPathOpen(VxPathNextRec(p), &q) || q.count < 1) break;
      p = q;
      k = 0;
    }
    // Path distance falls along the route. With 30-unit segments, L = 50 leaves 20, then -10, so
    // the walk ends two nodes on.
    L -= VxPathDist(p, k) - VxPathDist(p, k + 1);
    ++k;
  }
  VxPathCentre(p, k, out);
}

void VxCarLineFit(VxVehicle* car) {
  VxPathRef p;
  s32 n;
  if (!node_pair(car, &p, &n)) return;
  f32 la[3], lb[3], ca[3], cb[3], t[3];
  VxPathEdgeA(p, n, la);
  VxPathCentre(p, n, ca);
  VxPathEdgeA(p, n + 1, lb);
  VxPathCentre(p, n + 1, cb);
  VxVec3SubFrom(la, ca);
  VxVec3SubFrom(lb, cb);
  f32 l[3];
  VxVec3Add(l, la, lb);
  VxVec3ScaleBy(l, 0.5f);
  f32 mid[3];
  VxVec3Midpoint(mid, ca, cb);
  VxVec3Sub(t, car->mat + 12, mid);
  s32 E = n - 1, F = n;
  // The cross product's sign tells whether the car is past the segment's midpoint. The pair is
  // chosen so that the car lies between midpoints A and B.
  if (-l[1] * t[0] + l[0] * t[1] < 0.0f) E = n, F = n + 1;
  if (E < 0) E = 0, F = 1;  // node 0: its own segment
  // The following segment: node F of this record, or node 0 of the next.
  VxPathRef q = p;
  s32 H = F;
  if (F >= p.count) {
    // Without a next record both spans are the last segment, so ea equals eb, u is 0 and the road
    // point is its midpoint.
    if (!VxPathOpen(VxPathNextRec(p), &q) || q.count < 1) q = p, H = p.count - 1;
    else H = 0;
  }
  const f32 h = (VxPathDist(p, n) - VxPathDist(p, n + 1)) * 0.5f;
  f32 cE[3], cF[3], cH[3], cH1[3], Ta[3], Tb[3], A[3], B[3];
  VxPathCentre(p, E, cE);
  VxPathCentre(p, F, cF);
  VxPathCentre(q, H, cH);
  VxPathCentre(q, H + 1, cH1);
  VxVec3Direction(Ta, cE, cF);
  VxVec3ScaleBy(Ta, h);
  VxVec3Direction(Tb, cH, cH1);
  VxVec3ScaleBy(Tb, h);
  VxVec3Midpoint(A, cE, cF);
  VxVec3Midpoint(B, cH, cH1);
  f32 qp[3] = {car->mat[12], car->mat[13], 0.0f}, d[3];
  VxVec3Sub(d, qp, A);
  const f32 ea = VxVec3Dot(d, Ta);
  VxVec3Sub(d, qp, B);
  const f32 eb = VxVec3Dot(d, Tb);
  // ea = 6 and eb = -2 give u = 0.75, three quarters of the way from A to B.
  const f32 u = ea != eb ? ea / (ea - eb) : 0.0f;
  const f32 u2 = u * u, u3 = u2 * u;
  f32* c = car->road_point;
  for (s32 i = 0; i < 3; ++i)
    c[i] = A[i] * (2 * u3 - 3 * u2 + 1) + B[i] * (3 * u2 - 2 * u3) + Ta[i] * (u3 - 2 * u2 + u) + Tb[i] * (u3 - u2);
  for (s32 i = 0; i < 3; ++i) car->road_dir[i] = Ta[i] + u * (Tb[i] - Ta[i]);
  VxVec3Normalise(car->road_dir);
  VxVec3Cross(car->road_side, car->road_up, car->road_dir);
  VxVec3Normalise(car->road_side);
  VxVec3Cross(car->road_up, car->road_dir, car->road_side);
  VxVec3Sub(car->road_off, car->mat + 12, c);
  car->road_lat = VxVec3Dot(car->road_side, car->road_off);
  car->road_dist = std::fabs(car->road_lat);
}

void VxCtlAiBody(VxVehicle* car) {
  VxPadState* pad = pad_of(car);
  const VxEntity* ent = VxEntAt(car->entity);
  const bool held = ent && (ent->flags & VX_ENT_HELD);
  // A held car or one without a pad record skips the driving but still gets the spin limit,
  // physics and respawn check.
  if (pad && !held) {
    const f32* fwd = car->mat;
    const f32* left = car->mat + 4;
    const f32* pos = car->mat + 12;
    if (pad->pressed & kCamFlyBy) {
      car->cam_cut = 1;
      VxCarCamPlaceChase(car);
    }
    const f32 speed = VxVec3Length(car->vel);
    const f32 L = 3.0f * speed + 20.0f;
    f32 look[3];
    VxAiLookAhead(car, L < 80.0f ? L : 80.0f, look);
    if (VxAiScanCorridor(car, 0, car->node, car->path)) {
      VxVec3Midpoint(D_8031B730, D_8031B730, D_8031B740);
      f32* tg = car->ai_target;
      if (tg[0] != 0.0f || tg[1] != 0.0f || tg[2] != 0.0f) VxVec3Lerp(tg, tg, D_8031B730, D_8028AAD8 + 0.5f);
      else VxVec3Copy(tg, D_8031B730);
    }
    // By the argument order noted in scan_level, this keeps 0.4 of the target and takes 0.6 of the
    // walked point, even when the scan found nothing.
    VxVec3Lerp(car->ai_target, car->ai_target, look, 0.4f);
    f32 S[3];
    VxVec3Direction(S, pos, car->ai_target);
    f32 g = VxVec3Dot(left, S);
    car->ai_cos = VxVec3Dot(fwd, S);
    pad->pressed |= VX_ACT_ACCEL;
    // The road frame at the node.
    VxPathRef p;
    s32 k;
    f32 o = 0.0f, h = 0.0f, a = 0.0f;
    if (node_pair(car, &p, &k)) {
      f32 c0[3], c1[3], ea[3], eb[3];
      VxPathCentre(p, k, c0);
      VxPathCentre(p, k + 1, c1);
      VxPathEdgeA(p, k, ea);
      VxPathEdgeB(p, k, eb);
      VxVec3Direction(car->road_dir, c0, c1);
      VxVec3Sub(car->road_side, ea, eb);
      VxVec3Cross(car->road_up, car->road_dir, car->road_side);
      VxVec3Normalise(car->road_up);
      VxVec3Cross(car->road_side, car->road_up, car->road_dir);
      VxVec3Normalise(car->road_side);
      VxVec3Sub(car->road_off, pos, c0);
      // Adds the travel of 0.4 time units, so o is where the car is heading sideways.
      VxVec3MulAddTo(car->road_off, car->vel, 0.4f);
      o = VxVec3Dot(car->road_side, car->road_off);
      VxVec3SubFrom(ea, c0);
      h = VxVec3Dot(car->road_side, ea);
      a = VxVec3Dot(fwd, car->road_side);
    }
    D_8028B808 = D_8028B80C = 0;
    const f32 w = h > 5.0f ? h - 3.0f : 0.4f * h;
    f32 t = 0.0f;
    const double ad = a;
    if (std::fabs(o) > w) {
      // o = 10 with w = 5 gives e = 0.5. The flags turn the car back while it still heads out, and
      // ease the turn once it points back steeply.
      const f32 e = (std::fabs(o) - w) / std::fabs(o);
      if (o > 0.0f) {
        if (ad > -0.05) D_8028B808 = 1, t = -0.2f * a * e + 0.03f;
        else if (ad < -0.15) D_8028B80C = 1, t = -0.3f * a * e + 0.1f;
      } else {
        if (ad < 0.05) D_8028B80C = 1, t = 0.2f * a * e + 0.03f;
        else if (ad > 0.15) D_8028B808 = 1, t = 0.3f * a * e + 0.1f;
      }
    } else if (speed > 10.0f) {
      f32 V[3];
      // The steering corrections below all go against x, the side the nose is on; sign01 ignores
      // values within 0.1.
      VxVec3Cross(V, D_8028BAB0, S);
      const s32 y = sign01(VxVec3Dot(car->vel, car->road_side));
      const s32 x = sign01(VxVec3Dot(fwd, V));
      const s32 f = sign01(VxVec3Dot(car->wheel_mat[0], V));
      bool clear = false;
      if (y != 0 && y == x) {
        t = 0.4f;
        if (y == f) (y > 0 ? D_8028B808 : D_8028B80C) = 1;
      } else if (y != 0 && y == -x) {
        t = 0.1f;
        if (y == f) (y < 0 ? D_8028B808 : D_8028B80C) = 1;
      } else if (y == 0 && x != 0) {
        clear = true;
        if (f == x) {
          t = 0.5f;
          (f > 0 ? D_8028B808 : D_8028B80C) = 1;
        }
      } else if (y != 0 && x == 0 && f == y) {
        clear = true;
      }
      if (clear) pad->pressed &= ~u32(VX_ACT_ACCEL);
    }
    // Braking ahead, over the corridor levels this scan filled.
    f32 gain = 1.0f;
    for (s32 j = 0; j + 1 < D_8028B804 && j + 1 < VX_AI_LEVELS; ++j) {
      f32 Lj[3], Sj[3], n[3];
      VxVec3Sub(Lj, D_8031B430[j], D_8031B490[j]);
      VxVec3Sub(Sj, D_8031B490[j + 1], D_8031B490[j]);
      VxVec3Cross(n, Sj, Lj);
      VxVec3Normalise(n);
      const f32 b = VxVec3Dot(car->vel, n);
      const f32 kk = 0.03f * VxVec3Dot(car->vel, Lj);
      const f32 danger = b < kk ? kk : b >= -kk ? b : -kk;
      const f32 q = f32(j + 1);
      // The limits grow with the level: a danger of 10 brakes at q = 1, lifts off at q = 2 and
      // only sharpens the steering at q = 3.
      if (danger > 6.0f * q) {
        pad->pressed = (pad->pressed & ~u32(VX_ACT_ACCEL)) | VX_ACT_BRAKE;
        gain = 2.0f;
        break;
      }
      if (danger > 4.5f * q) {
        pad->pressed &= ~u32(VX_ACT_ACCEL);
        gain = 2.0f;
        break;
      }
      if (danger > 3.0f * q) {
        gain = 1.3f;
        break;
      }
    }
    // Steering.
    const f32 r = t > 0.01f ? t : 0.01f;
    if (speed > 10.0f) {
      g *= gain;
      if (g > 1.0f || g < -1.0f) {
        g = g > 1.0f ? 1.0f : -1.0f;
        pad->pressed &= ~u32(VX_ACT_ACCEL);
      }
    }
    f32 m;
    if (g >= 0.0f) {
      // Shifts g by 0.2 or by r times g, whichever is larger: r = 0.5 with g = 0.6 gives 0.3.
      if (D_8028B80C) g = g + (g <= 0.2f / r ? 0.2f : r * g);
      else if (D_8028B808) g = g - (g <= 0.2f / r ? 0.2f : r * g);
      // Small angles steer strongly: g = 0.2 gives m = 1 - 0.4096 = 0.59.
      m = 1.0f - pow4(1.0f - g);
    } else {
      if (D_8028B80C) g = g + (g >= -0.2f / r ? 0.2f : -r * g);
      else if (D_8028B808) g = g - (g >= -0.2f / r ? 0.2f : -r * g);
      m = pow4(1.0f + g) - 1.0f;
    }
    // Forward, reverse and brake.
    const f32 U = VxVec3Dot(car->vel, fwd);
    s32 drive;  // 1 forward, -1 reverse, 0 brake
    if (car->ai_cos >= 0.0f) {
      if (car->ai_rev_timer > 0) --car->ai_rev_timer, drive = -1;
      else drive = U < -1.0f ? 0 : 1;
    } else {
      if (car->ai_fwd_timer > 0) --car->ai_fwd_timer, drive = 1;
      else drive = U > 1.0f ? 0 : -1;
    }
    if (drive == 0) {
      pad->pressed |= VX_ACT_BRAKE;
    } else if (drive == 1) {
      pad->steer = -m;
      // Movement does not clear the count, so past 30 forward ticks the first one below speed 1
      // starts 60 ticks of reverse.
      if (++car->ai_fwd_count > 30 && speed < 1.0f) {
        car->ai_rev_timer = 60;
        car->ai_rev_count = car->ai_fwd_count = 0;
      }
    } else {
      pad->pressed |= VX_ACT_ACCEL | VX_ACT_REVERSE;
      f32 s = m >= 0.0f ? 1.0f : -1.0f;
      // A car that keeps rolling back swaps its steering lock for counts 151 to 270, then starts
      // again from 30.
      if (car->ai_rev_count >= 151 && car->ai_rev_count <= 270) s = -s;
      if (car->ai_rev_count > 270) car->ai_rev_count = 30;
      pad->steer = s;
      if (++car->ai_rev_count > 30 && speed < 1.0f) {
        car->ai_fwd_timer = 60;
        car->ai_rev_count = car->ai_fwd_count = 0;
      }
    }
    VxCarLineFit(car);
    // Avoidance of the nearest car ahead.
    VxPathRef main;
    const f32 lap = VxPathOpen(VxPathMain(), &main) ? VxPathDist(main, 0) : 0.0f;
    f32 nearest = 90.0f;
    const VxVehicle* ahead = nullptr;
    const s32 ents = D_8028B7F0 < VX_ENTITIES ? D_8028B7F0 : VX_ENTITIES;
    for (s32 i = 0; i < ents; ++i) {
      const VxVehicle* other = VxCarAt(D_803239A0[i].car);
      if (!other || other == car) continue;
      f32 l = other->progress - car->progress;
      // With a lap of 0 these loops would not end.
      if (lap > 0.0f) {
        while (l > lap) l -= lap;
        while (l <= -lap) l += lap;
      }
      if (l > 0.0f && l < nearest) nearest = l, ahead = other;
    }
    if (ahead) {
      // At 72 units the bias is 2 in size, from 45 inward it is 5. A raised o pulls the car
      // towards the negative side, away from a car at least 3 further to the positive side.
      const f32 s = 1.0f - nearest / 90.0f;
      const f32 dd = ahead->road_lat - o;
      const f32 bias = dd >= 3.0f ? (10.0f * s < 5.0f ? 10.0f * s : 5.0f) : (-10.0f * s > -5.0f ? -10.0f * s : -5.0f);
      o += bias;
      car->road_dist = std::fabs(o);
    }
    // Assistance along the road fit's axes.
    if (U > 3.0f) {
      f32* v = car->body.state.vel;
      if (car->road_dist < h + 1.0f) {
        f32 c = (U - 3.0f) / 64.0f;
        if (c < 0.0f) c *= -0.25f;
        const f32 along = VxVec3Dot(v, car->road_dir), vert = VxVec3Dot(v, car->road_up);
        // Replaces the sideways speed by a pull against o: U = 19 gives c = 0.25, so o = 4 becomes
        // -1.
        const f32 side = -(c < 0.4f ? c : 0.4f) * o;
        for (s32 i = 0; i < 3; ++i)
          v[i] = along * car->road_dir[i] + vert * car->road_up[i] + side * car->road_side[i];
      }
      if (D_8026FF18 == 1) {
        VxVec3ScaleBy(v, D_8028C800 == 3 ? 0.99f : 0.999f);
      } else if (D_8026FF18 == 0 && ent) {
        const VxPlayerRecord& p1 = D_80324300[0];
        const s32 idx = s32(p1.season) * 8 + s32(p1.round) * 2 + ent->ref_group;
        if (idx >= 0 && idx < VX_AI_FACTORS) VxVec3ScaleBy(v, D_8028B9F0[idx]);
      }
    }
  }
  f32* av = car->body.state.angvel;
  const f32 spin = VxVec3Length(av);
  // Brings the spin back to length 1 before the physics tick, but only while this wheel has
  // contact.
  if (spin > 1.0f && car->wheel[VX_WHL_RA].contact != 0) VxVec3ScaleBy(av, 1.0f / spin);
  VxCarPhysTick(car);
  VxCarRespawn(car);
}

HLV_END
