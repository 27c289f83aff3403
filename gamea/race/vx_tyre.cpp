// Tyres, axle grip and suspension, in the order of operations the step
// relies on.
#include "gamea/race/vx_tyre.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_sdk.h"
#include "gamea/engine/vx_math.h"
#include "gamea/race/vx_coll.h"
#include "gamea/race/vx_rb.h"

#include <cmath>

// Works out how a car's wheels hold, push and carry it. VxTyreDepthAll probes the ground and
// leaves triangle, normal, surface and depth in the wheel records. VxTyreSprings turns the depth
// into spring force and a contact count, VxTyreLoads gives the damper force, and VxWheelTyre
// drives the spin and pushes the body. VxCarAxleGrip treats the wheels as two axles and corrects
// the body's velocity directly instead of adding a force. These steps meet in the wheel records,
// so ground data and contact have to be current before drive and grip use them.
HLV_BEGIN

namespace {

f32 fabs_(f32 x) { return x < 0.0f ? -x : x; }
f32 sign_(f32 x) { return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f; }

// The i-th record of the body's current force list, or null.
VxWheelMount* list_mount(const VxRbBody* body, s32 i) {
  cp at = body->forces;
  for (s32 k = 0; at && k < i; ++k) {
    const VxWheelMount* m = VxMountAt(at);
    if (!m) return nullptr;
    at = m->next;
  }
  return at ? VxMountAt(at) : nullptr;
}

// World velocity of the body at a world-frame lever r, in body coordinates.
void body_vel_at(f32* out, const VxRbBody* body, const f32* r) {
  // The sum is made in world axes; VxMat4RotateVec with body->mat takes it into body axes, and
  // VxMat4RotateVecT is the way back.
  f32 c[3], v[3];
  VxVec3Cross(c, body->state.angvel, r);
  VxVec3Add(v, body->state.vel, c);
  VxMat4RotateVec(out, body->mat, v);
}

// Grip of an axle: the share of its slip removed when it slides.
f32 axle_gamma(const VxRbBody* body, s32 i, f32 D, f32 steer, f32 speed) {
  const f32 lo = D_802A4AF8[i], hi = D_802A4A98[i];
  const f32 g = D_802A4A38[i] - 0.002f * f32(s32(body->tyre_setting) - 1);
  const f32 c = D < lo ? lo : D > hi ? hi : D;
  // Grip falls as D grows: with g = 0.02 it is 0.4 up to lo, 0.2 at twice lo, and constant beyond
  // hi. The caller passes a D of at least 5600 and VxTyreGripCheck wants hi above 0, so the
  // divisor is positive.
  f32 gamma = 20.0f * g * lo / c;
  if (steer == 0.0f) gamma = gamma * 1.5f;
  if (fabs_(gamma) > 1.0f) gamma = 1.0f;
  if (speed < 27.0f) {
    // Below a speed of 27 a minimum applies, 0.05 at 13.5 and 0.1 at rest, so that a slow slide
    // still dies out.
    const f32 floor = (27.0f - speed) * 0.1f / 27.0f;
    if (gamma < floor) gamma = floor;
  }
  return gamma;
}

// A wheel's surface class from its record (three bits).
s32 surface_of(const VxRbBody* w) { return w->surface & 7; }

}  // namespace

s32 VxTyreGripCheck() {
  for (s32 i = 0; i < VX_GRIP_ENTRIES; ++i) {
    // The comparisons are negated so that a NaN in the table is refused too.
    if (!(D_802A4A98[i] > 0.0f) || !(D_802A4AF8[i] <= D_802A4A98[i])) {
      hlv_print("grip table entry %d: clamp %f .. %f refused\n", i, D_802A4AF8[i], D_802A4A98[i]);
      return 0;
    }
  }
  return 1;
}

s32 VxCarAxleCheck(f32 rearX, f32 frontX) {
  // VxCarAxleGrip divides by this difference. A NaN passes the test against zero, hence the
  // comparisons of each value with itself.
  if (rearX - frontX != 0.0f && rearX == rearX && frontX == frontX) return 1;
  hlv_print("wheel x %f and %f: axles not apart, refused\n", rearX, frontX);
  return 0;
}

void VxWheelTyre(VxRbBody* body, VxRbBody* wheel, f32* axleSum, u8* axleFlag, f32 dt) {
  // In the air, or on ground steeper than about 45 degrees, the wheel keeps its spin and roll and
  // adds nothing to the axle sum.
  if (wheel->ground_tri == 0 || wheel->ground_n[2] < 0.7f) return;
  const f32 y[3] = {0.0f, 1.0f, 0.0f};
  f32 a[3], fwd[3], side[3], h[3];
  VxMat4RotateVecT(a, body->mat, y);
  // Both cross products with the normal lie in the ground plane, so the push follows the slope; h
  // is then turned by the steering angle.
  VxVec3Cross(fwd, a, wheel->ground_n);
  VxVec3Cross(side, wheel->ground_n, fwd);
  const f32 cs = cosf(wheel->steer), sn = sinf(wheel->steer);
  for (s32 i = 0; i < 3; ++i) h[i] = cs * fwd[i] + sn * side[i];
  // One wheel off the ground is enough to take the other branch, where the drive only spins the
  // wheel and the body gets no push.
  s32 all = 1;
  for (s32 i = 0; i < 4; ++i) {
    const VxRbBody* w = VxRbWheel(body, i);
    if (!w || w->contact == 0) all = 0;
  }
  f32 s = wheel->spin;
  if (all) {
    const f32 L = (body->mass + 4.0f * wheel->mass) * 2.943f * wheel->ground_n[2];
    const f32 Fmax = 3.5f * L;
    const f32 K = wheel->drive / wheel->radius;
    *axleSum = *axleSum + K / 2.0f;
    f32 F = *axleFlag ? 0.9f * K : K;
    // Past the limit the force drops to a tenth of it: with Fmax 10000 a demand of 12000 gives
    // 1000. The drive that is not passed on speeds up the spin below.
    if (fabs_(F) > fabs_(Fmax)) F = fabs_(Fmax / F) * 0.1f * F;
    f32 fw[3], fb[3];
    VxVec3Scale(fw, h, -F);
    VxMat4RotateVec(fb, body->mat, fw);
    if (VxWheelMount* m = VxMountAt(wheel->forces)) VxVec3AddTo(m->force, fb);
    f32 r[3], c[3], V[3];
    VxMat4RotateVecT(r, body->mat, wheel->state.pos);
    VxVec3Cross(c, body->state.angvel, r);
    VxVec3Add(V, body->state.vel, c);
    const f32 u = VxVec3Dot(V, h);
    const f32 s1 = s + dt * (wheel->drive - F * wheel->radius);
    // Free rolling means u = -radius * spin. Each step removes 0.4 of the mismatch: u = -10,
    // radius 0.5 and s1 = 24 are off by 2, so the spin becomes 23.2.
    s = s1 - 0.4f * (u + wheel->radius * s1);
  } else {
    s = s + dt * wheel->drive;
  }
  if (fabs_(s) > 300.0f) s = s < 0.0f ? -300.0f : 300.0f;
  wheel->spin = s;
  // fmod is exact, as the repeated steps of 360 are; a tiny negative angle
  // whose sum with 360 rounds to 360 becomes 0.
  f32 roll = std::fmod(wheel->roll + dt * s * -57.29578f, 360.0f);
  if (roll < 0.0f) roll = roll + 360.0f;
  if (roll >= 360.0f) roll = 0.0f;
  wheel->roll = roll;
}

// Wheels 0 and 1 are the rear axle, 2 and 3 the front; the first of each pair supplies position,
// brake and steering for both. If a wheel is absent, nothing is changed.
void VxCarAxleGrip(VxRbBody* body, f32* rearSum, f32* frontSum, u8* rearFlag, u8* frontFlag) {
  VxRbBody* w[4];
  for (s32 i = 0; i < 4; ++i) {
    w[i] = VxRbWheel(body, i);
    if (!w[i]) return;
  }
  VxRbBody *ra = w[0], *rb = w[1], *fa = w[2], *fb = w[3];
  body->rear_slide = 0;
  for (VxRbBody* x : w)
    if (x->ground_tri == 0) x->contact = 0;
  const f32 m = body->mass;
  // The speed a wheel's brake takes off in a step, against its spin.
  auto brake_speed = [&](const VxRbBody* x, f32 spin_sign) {
    // Brake 33750, radius 0.5 and mass 1200 give 0.5. Any result above 1 becomes 1.5.
    f32 b = -2.0f * spin_sign * fabs_(x->brake) / x->radius / (m / 4.0f) / 900.0f;
    if (fabs_(b) > 1.0f) b = b < 0.0f ? -1.5f : 1.5f;
    return b;
  };
  const f32 b_front = brake_speed(fa, sign_(fa->spin)), b_rear = brake_speed(ra, sign_(ra->spin));
  const f32 rear_x = ra->state.pos[0], front_x = fa->state.pos[0];
  f32 r[3], vr[3], vf[3];
  const f32 rp[3] = {rear_x, 0.0f, 0.0f};
  VxMat4RotateVecT(r, body->mat, rp);
  body_vel_at(vr, body, r);
  const f32 fp[3] = {front_x, 0.0f, 0.0f};
  VxMat4RotateVecT(r, body->mat, fp);
  body_vel_at(vf, body, r);
  // A brake that can take all of its axle's speed holds the axle: a car at
  // rest under its brakes stays there, and a held wheel does not slide.
  const f32 reach_front = fabs_(brake_speed(fa, 1.0f)), reach_rear = fabs_(brake_speed(ra, 1.0f));
  const bool held_front = reach_front > 0.0001f && fabs_(vf[0]) <= reach_front;
  const bool held_rear = reach_rear > 0.0001f && fabs_(vr[0]) <= reach_rear;
  const bool front_braking = fabs_(b_front) > 0.0001f, rear_braking = fabs_(b_rear) > 0.0001f;
  const s32 wthr = D_8028C800;
  const s32 row = (wthr >= 1 && wthr <= 3) ? 8 * (wthr - 1) : 0;
  // The two surface classes are averaged and rounded up, then offset by eight entries per weather:
  // classes 2 and 3 in weather 2 give 3 + 8 = 11.
  const s32 i_rear = ((surface_of(ra) + surface_of(rb) + 1) >> 1) + row;
  const s32 i_front = ((surface_of(fa) + surface_of(fb) + 1) >> 1) + row;
  const f32 speed = VxVec3Length(body->state.vel);
  f32 e = 0.0f;
  const bool contact = (ra->contact || rb->contact) && (fa->contact || fb->contact);
  f32 vx_r = vr[0];
  if (contact) {
    // Braking with the rear wheels alone adds 100000, far above either threshold, so the rear axle
    // always breaks loose unless it is held.
    const f32 D = m * fabs_(vr[1]) * 30.0f + fabs_(*rearSum) +
                  (rear_braking && !held_rear ? (front_braking ? 10000.0f : 100000.0f) : 0.0f);
    // A sliding axle needs less to keep sliding than a gripping one to start: mass 1000 and side
    // speed 0.2 give 6000, which holds a gripping axle but not a sliding one.
    const f32 T = *rearFlag ? 5600.0f : 8000.0f;
    *rearFlag = 0;
    if (D < T) {
      vr[1] = 0.0f;
      e = 0.0f;
    } else {
      const f32 gamma = axle_gamma(body, i_rear, D, fa->steer, speed);
      vr[1] = vr[1] - gamma * vr[1];
      // Taken from the already reduced speed: 2 with gamma 0.25 leaves 1.5 and e = 0.375, which
      // makes the roll target below -3.
      e = gamma * vr[1];
      *rearFlag = 1;
    }
    // At low forward speed the side speed is tested by itself, since the ratio would divide by
    // almost nothing.
    if (fabs_(vr[0]) > 1.0f) {
      if (fabs_(vr[1] / vr[0]) > 0.25f) body->rear_slide = 0x80;
    } else {
      body->rear_slide = fabs_(vr[1]) > 1.0f ? 0x80 : 0;
    }
    // The brake takes up to |b_rear| off the rear speed, toward rest: it
    // never reverses the wheel, nor moves one that stands.
    const f32 brake = fabs_(b_rear);
    vx_r = held_rear ? 0.0f : vr[0] > brake ? vr[0] - brake : vr[0] < -brake ? vr[0] + brake : 0.0f;
  } else {
    *rearFlag = 0;
  }
  if (contact && held_rear && held_front) vf[0] = 0.0f;
  if (contact) {
    const f32 d[3] = {cosf(fa->steer), sinf(fa->steer), 0.0f};
    const f32 p = VxVec3Dot(vf, d);
    f32 s[3];
    // s is the part of the front velocity across the steered direction. A gripping axle loses all
    // of it, a sliding one only the share gamma.
    for (s32 i = 0; i < 3; ++i) s[i] = vf[i] - p * d[i];
    const f32 D = fabs_(*frontSum) + m * VxVec3Length(s) * 30.0f + (front_braking && !held_front ? 10000.0f : 0.0f);
    const f32 T = *frontFlag ? 5600.0f : 8000.0f;
    *frontFlag = 0;
    if (D <= T) {
      VxVec3Scale(vf, d, p);
    } else {
      const f32 gamma = axle_gamma(body, i_front, D, fa->steer, speed);
      for (s32 i = 0; i < 3; ++i) vf[i] = vf[i] - gamma * s[i];
      *frontFlag = 1;
    }
    // Axles that do not lie apart give no yaw; such a car is refused when
    // it is set up, and left alone here.
    if (rear_x - front_x != 0.0f) {
      f32 vb[3], wb[3];
      VxMat4RotateVec(vb, body->mat, body->state.vel);
      VxMat4RotateVec(wb, body->mat, body->state.angvel);
      // Rebuilds the body's motion from the two axle velocities. With rear_x -1, front_x 1, rear
      // side speed 0 and front 1, yaw is 0.5 and the side speed at the origin 0.5.
      const f32 yaw = (vr[1] - vf[1]) / (rear_x - front_x);
      vb[0] = (vf[0] + vx_r) / 2.0f;
      vb[1] = vr[1] - yaw * rear_x;
      wb[2] = yaw;
      VxMat4RotateVecT(body->state.vel, body->mat, vb);
      VxMat4RotateVecT(body->state.angvel, body->mat, wb);
    }
  }
  if (e > 0.5f) e = 0.5f;
  if (e < -0.5f) e = -0.5f;
  const f32 target = -8.0f * e;
  const f32 step = 0.26666668f;
  // The roll moves at most one step per call and stops on the target, which lies within 4 either
  // way; with no slide it returns to 0.
  if (body->roll < target) body->roll = target - body->roll > step ? body->roll + step : target;
  else if (body->roll > target) body->roll = body->roll - target > step ? body->roll - step : target;
}

void VxTyreSprings(VxRbBody* body) {
  for (s32 i = 0; i < 4; ++i) {
    VxWheelMount* mt = list_mount(body, i);
    VxRbBody* w = VxRbWheel(body, i);
    if (!mt || !w) continue;
    mt->force[0] = 0.0f;
    mt->force[1] = 0.0f;
    const s32 before = w->contact;
    f32 depth = w->depth;
    // Too far from the ground: contact ends at once, and the depth of -0.3 makes the force below
    // exactly 0.
    if (depth <= -0.3999f) {
      w->contact = 0;
      depth = -0.3f;
    } else if (w->contact < 100) {
      w->contact = w->contact + 1;
    }
    // Compression runs from 0 to 0.3 and acts squared: depth -0.1 gives 0.2 and a force of 0.04
    // times the rate, and above depth 0 it no longer grows.
    f32 c = (depth < 0.0f ? depth : 0.0f) + 0.3f;
    if (c < 0.0f) c = 0.0f;
    mt->force[2] = body->spring_rate * (c * c);
    if (before == 0 && w->contact != 0) body->touch_down = 0x80;
  }
}

void VxTyreLoads(VxRbBody* body) {
  for (s32 i = 0; i < 4; ++i) {
    VxWheelMount* mt = list_mount(body, i);
    VxRbBody* w = VxRbWheel(body, i);
    if (!mt || !w) continue;
    mt->force[0] = 0.0f;
    mt->force[1] = 0.0f;
    f32 v[3];
    VxRbVelAtFlatPoint(v, body, w);
    // Assigned, not added: on a mount that still holds the spring force, this would replace it.
    // Only a velocity of zero or more along z is damped.
    mt->force[2] = (w->contact != 0 && v[2] >= 0.0f) ? v[2] * body->damper_rate : 0.0f;
  }
}

void VxTyreSkidCheck(VxRbBody* body, VxWheelMount* drag) {
  const f32* v = body->state.vel;
  VxVec3Scale(drag->force, v, -110.0f);
  // One wheel on surface class 4 triples the drag, from -110 to -330 times the velocity, but only
  // above speed 4 and not in weather 3.
  if (!(VxVec3Length(v) > 4.0f) || D_8028C800 == 3) return;
  s32 sand = 0;
  for (s32 i = 0; i < 4; ++i)
    if (const VxRbBody* w = VxRbWheel(body, i)) sand |= surface_of(w) == 4;
  if (!sand) return;
  for (s32 i = 0; i < 3; ++i) drag->force[i] = drag->force[i] + -220.0f * v[i];
}

f32 VxWheelGroundProbe(VxRbBody* body, VxRbBody* wheel) {
  const f32 p[3] = {wheel->state.pos[0], wheel->state.pos[1], 0.0f};
  f32 o[3], d[3];
  VxMat3MulVecRows(o, body->mat, p);
  VxMat4RotateVecT(d, body->mat, D_802A4B94);
  wheel->ground_tri = 0;
  f32 best = 100.0f;
  const s32 slot = VxCollGridCellAcquire(o[0], o[1]);
  VxTriRec* tri = VxTriSlot(slot);
  const s32 count = VxTriSlotCount(slot);
  for (s32 i = 0; i < count; ++i) {
    VxTriRec* t = tri + i;
    const f32 dist = VxVec3Dot(t->n, o) + t->k;
    const f32 nd = VxVec3Dot(t->n, d);
    // Leaves out planes too far away, and those almost parallel to the ray, for which the division
    // by nd would blow up.
    if (fabs_(dist) >= 2.0f || fabs_(nd) <= 0.001f) continue;
    const f32 s = -(t->k + VxVec3Dot(t->n, o)) / nd;
    f32 hit[3];
    VxVec3MulAdd(hit, o, d, s);
    // The smallest s wins, and it may be negative when the ground lies above the start point. The
    // limit on n[2] keeps out walls and undersides.
    if (t->n[2] > 0.2f && fabs_(s) < 2.0f && s < best && VxCrTriContainsPoint(t, hit)) {
      best = s;
      wheel->ground_tri = hlv_addr32(t);
      wheel->surface = t->surface;
      VxVec3Copy(wheel->ground_n, t->n);
      wheel->ground_k = t->k;
    }
  }
  // Without a hit this is 100 and ground_tri stays 0, while the normal is still that of an earlier
  // probe; test ground_tri before using it.
  return best;
}

void VxTyreDepthAll(VxRbBody* body) {
  for (s32 i = 0; i < 4; ++i) {
    VxRbBody* w = VxRbWheel(body, i);
    if (!w) continue;
    const f32 t = VxWheelGroundProbe(body, w);
    // The depth stays unclamped while the wheel's position is kept within -0.4 to 0. A miss gives
    // depth -100, which VxTyreSprings reads as no contact, and the wheel hangs at -0.4.
    w->depth = -t;
    f32 z = -t;
    if (z < -0.4f) z = -0.4f;
    if (z > 0.0f) z = 0.0f;
    w->state.pos[2] = z;
  }
}

HLV_END
