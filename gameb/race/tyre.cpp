// Springs, tyres and axle grip.
#include "gameb/race/tyre.h"

#include <cmath>

#include "app/lu_tick.h"
#include "gameb/race/collide.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/race.h"
#include "gameb/race/rigidbody.h"
#include "gameb/race/tuning.h"

// Turns suspension travel into spring forces, wheel torque into ground force and spin, and axle
// grip into a corrected body velocity. VxCarPhysSpring keeps the contact counters by which
// VxCarPhysTyre tells an airborne car and VxCarPhysDriveMatch skips one with a lifted axle. The
// grip tables are reached through three shared pointers that VxCarPhysGripTablesSet switches per
// track. Wheels 0 and 1 are the rear axle, 2 and 3 the front.
VX_NS_BEGIN

const float* g_pVxCarPhysGrip = g_aVxCarPhysGripA;
const float* g_pVxCarPhysDrvT1 = g_aVxCarPhysDrvT1A;
const float* g_pVxCarPhysDrvT2 = g_aVxCarPhysDrvT2A;

namespace {
float sgn(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }

// Weather block x 8 + surface, 0..23.
int32_t ws_index(int32_t surface) {
  // Weathers 1 to 3 give blocks 0 to 2 and other values fall back to block 0; weather 3 with
  // surface 5 gives 2 x 8 + 5 = 21.
  const int32_t wb = g_vxRaceWeather - 1 >= 0 && g_vxRaceWeather - 1 <= 2 ? g_vxRaceWeather - 1 : 0;
  return wb * 8 + (surface & 7);
}

// The tyre type comes from the ini file, the command line and the hand-off
// request: only the rows the front end offers index the tables.
int32_t tyre_index(const VxRigidBody* body, int32_t ws) {
  const int32_t t = body->tyre < VX_GRIP_TYRES ? body->tyre : VX_GRIP_TYRES - 1;
  return t * VX_GRIP_WS + ws;
}

float brake_term(const VxRigidBody* body, const VxRigidBody* w, float h) {
  float b = h * h *
            (std::fabs(w->brake) * sgn(w->spin) * g_vxGripBrakeK[0] / w->radius / (body->mass * g_vxGripBrakeK[1]));
  if (std::fabs(b) > g_vxGripUnit) b = sgn(b) * g_vxGripBrakeCap;
  return b;
}

// The share of an axle's sideways motion that a sliding axle keeps losing.
float slide_share(const VxRigidBody* body, float r, int32_t surfA, int32_t surfB) {
  const int32_t i = ws_index((surfA + surfB + 1) >> 1);
  const float t3 = g_aVxCarPhysDrvT3[i];
  const float rc = r < g_pVxCarPhysDrvT2[i] ? r : g_pVxCarPhysDrvT2[i];
  // The quotient is 1 until the capped demand rc passes t3 and then falls as t3 / rc: with t3 =
  // 3000 and rc = 6000 it is 0.5.
  double g = double(t3 / (t3 > rc ? t3 : rc) * g_pVxCarPhysDrvT1[tyre_index(body, i)]) * double(g_vxGripScale);
  if (body->child[2]->steer == 0.0f) g *= double(g_vxGripStraight);
  float n = std::fabs(g) > double(g_vxGripUnit) ? 1.0f : float(g);
  const float speed = VxVec3Length(body->state.vel);
  if (speed < g_vxGripLowSpeed) {
    const float low = (g_vxGripLowSpeed - speed) * g_vxGripLowSlope;
    if (low > n) n = low;
  }
  return n;
}

// Body-frame velocity of the body at (x, 0, 0).
void axle_velocity(float* out, const VxRigidBody* body, float x) {
  const float p[3] = {x, 0.0f, 0.0f};
  VxRbVelAtPoint(out, body, p);
  VxMat4MulVec3(out, body->matrix, out);
}
}  // namespace

void VxCarPhysGripTablesSet(int32_t track) {
  const bool b = track == 5 || track == 11 || track > 12;
  g_pVxCarPhysGrip = b ? g_aVxCarPhysGripB : g_aVxCarPhysGripA;
  g_pVxCarPhysDrvT1 = b ? g_aVxCarPhysDrvT1B : g_aVxCarPhysDrvT1A;
  g_pVxCarPhysDrvT2 = b ? g_aVxCarPhysDrvT2B : g_aVxCarPhysDrvT2A;
  g_vxTrackImpactDamp = b ? 0.9f : 1.0f;
}

void VxCarPhysSpring(VxRigidBody* body) {
  VxForceNode* node = body->forces;
  // 100 steps at 30 Hz and 200 at 60 Hz, so the counter saturates after the same time.
  const int32_t full = int32_t(100 * lu_tick_hz() / 30);
  for (int32_t i = 0; i < 4 && node; ++i, node = node->next) {
    VxRigidBody* w = body->child[i];
    node->force[0] = node->force[1] = 0.0f;
    const int32_t before = w->contact;
    float c = w->suspension;
    if (w->contact < full) ++w->contact;
    if (double(c) <= double(g_vxCarSpringLow)) {
      w->contact = 0;
      c = g_vxCarSpringRest;
    }
    float x = (c < 0.0f ? c : 0.0f) - g_vxCarSpringRest;
    if (x < 0.0f) x = 0.0f;
    node->force[2] = x == 0.0f ? 0.0f : x * x * body->spring;
    // A wheel still in the air counts up to 1 and is reset to 0 above, so the landing mark is set
    // only on the step where contact begins.
    if (w->contact != 0 && before == 0) body->landing = 0x80;
  }
}

void VxCarPhysTyre(VxRigidBody* body, VxRigidBody* w, float* driveSum, uint8_t* slide) {
  if (!w->contactTri || !(w->plane[2] >= 0.7f)) return;
  const float dt = lu_tick_dt();
  const float* n = w->plane;
  float a[3], na[3], d[3];
  VxVec3Cross(a, body->matrix + 4, n);
  VxVec3Cross(na, n, a);
  const float cp = float(VxCosF(w->steer)), sp = float(VxSinF(w->steer));
  for (int k = 0; k < 3; ++k) d[k] = cp * a[k] + sp * na[k];
  bool airborne = false;
  // One wheel off the ground is enough to take the air branch, which changes the spin and adds no
  // force.
  for (const VxRigidBody* c : body->child) airborne |= c && c->contact == 0;
  if (airborne) {
    w->spin += dt * w->drive;
  } else {
    float v[3];
    VxRbVelAtBodyPoint(v, body, w);
    float f = w->drive / w->radius;
    const float load = (body->mass + 4.0f * w->mass) * 2.9430003f;
    const float limit = n[2] * load * 3.5f;
    *driveSum += 0.5f * f;
    if (*slide) f *= g_pVxCarPhysGrip[tyre_index(body, ws_index(w->surface))];
    // Beyond the limit only a tenth of the limit remains, with the sign of f: f = -20000 and limit
    // = 10000 give -1000.
    if (std::fabs(limit) < std::fabs(f)) f = f * std::fabs(limit / f) * 0.1f;
    float world[3], local[3];
    VxVec3Scale(world, d, -f);
    VxMat4MulVec3(local, body->matrix, world);
    if (w->forces) VxVec3AddTo(w->forces->force, local);
    // An unreduced f cancels the drive, so only torque the ground did not take changes the spin
    // here.
    w->spin = w->spin + dt * (w->drive - f * w->radius);
    // Pulls the spin towards free rolling, where v along d equals -radius x spin; motion along d
    // thus pairs with negative spin, and the roll below flips the sign back.
    w->spin -= lu_per_tick(0.4f) * (VxVec3Dot(v, d) + w->radius * w->spin);
  }
  if (w->spin > 300.0f) w->spin = 300.0f;
  if (w->spin < -300.0f) w->spin = -300.0f;
  float roll = w->roll + dt * w->spin * -57.295776f;
  if (std::isfinite(roll) && roll >= -36000.0f && roll < 36000.0f) {
    while (roll > 360.0f) roll -= 360.0f;
    while (roll < 0.0f) roll += g_vxCarRollWrap;
  } else {
    roll = 0.0f;
  }
  w->roll = roll;
}

// Estimates for each axle the force that would stop its sideways motion within h, lets the axle
// slide when that is too much, and rebuilds the body's velocity and yaw rate from the two axle
// velocities.
void VxCarPhysDriveMatch(VxRigidBody* body, float rearSum, float frontSum, uint8_t* rearSlide, uint8_t* frontSlide) {
  VxRigidBody* const* wh = body->child;
  const float h = lu_tick_hz() == 30 ? lu_tick_dt() : 1.0f / 30.0f;
  for (VxRigidBody* w : body->child)
    if (!w->contactTri) w->contact = 0;
  const float bFront = brake_term(body, wh[2], h), bRear = brake_term(body, wh[0], h);
  const bool frontBrakes = bFront > g_vxGripBrakeMin, rearBrakes = bRear > g_vxGripBrakeMin;
  body->skid = 0;
  if ((wh[0]->contact == 0 && wh[1]->contact == 0) || (wh[2]->contact == 0 && wh[3]->contact == 0)) {
    *rearSlide = 0;
    return;
  }
  const float mass = body->mass, rearX = wh[0]->state.pos[0], frontX = wh[2]->state.pos[0];

  float vr[3];
  axle_velocity(vr, body, rearX);
  const float r = std::fabs(rearSum) + std::fabs(vr[1]) * mass / h -
                  (frontBrakes ? g_vxGripBrakeP[0] : g_vxGripBrakeP[1]) * (rearBrakes ? 1.0f : 0.0f);
  const bool rearWas = *rearSlide != 0;
  *rearSlide = 0;
  float s = 0.0f;
  // Starting a slide takes 8000, keeping one only g_vxGripRearLow. With mass 1000, h = 1/30 and no
  // drive or brake, a side speed of 0.3 demands 9000 and slides, while 0.2 demands 6000 and can
  // only prolong a slide.
  if (r >= 8000.0f || (rearWas && r >= g_vxGripRearLow)) {
    const float nr = slide_share(body, r, wh[0]->surface, wh[1]->surface);
    vr[1] -= nr * vr[1];
    *rearSlide = 1;
    s = nr * vr[1];
  } else {
    vr[1] = 0.0f;
  }
  if (std::fabs(vr[0]) <= g_vxGripUnit) {
    if (std::fabs(vr[1]) > g_vxGripUnit) body->skid = 0x80;
  } else if (std::fabs(vr[1] / vr[0]) > g_vxGripBrakeK[1]) {
    body->skid = 0x80;
  }
  const float vxb = vr[0] - bRear;
  // A brake term that would turn the speed round stops the axle instead, unless the result stays
  // within g_vxGripRearBrakeMin.
  vr[0] = std::fabs(vxb) > g_vxGripRearBrakeMin && sgn(vxb) != sgn(vr[0]) ? 0.0f : vxb;

  float vf[3], along[3], across[3];
  axle_velocity(vf, body, frontX);
  const float phi = wh[2]->steer;
  const float cp = float(VxCosF(phi)), sp = float(VxSinF(phi));
  const float wv = sp * vf[1] + cp * vf[0];
  along[0] = wv * cp, along[1] = wv * sp, along[2] = 0.0f;
  VxVec3Sub(across, vf, along);
  const float rf = std::fabs(frontSum) + VxVec3Length(across) * mass / h - g_vxGripBrakeP[0] * (frontBrakes ? 1.0f : 0.0f);
  const float limit = *frontSlide ? g_vxGripFront[1] : g_vxGripFront[0];
  *frontSlide = 0;
  if (rf > limit) {
    const float nf = slide_share(body, rf, wh[2]->surface, wh[3]->surface);
    VxVec3MulAddTo(vf, across, -nf);
    *frontSlide = 1;
  } else {
    VxVec3Copy(vf, along);
  }

  const float vx = (vr[0] + vf[0]) * VxCrK_Half;
  // Solves side speed = vy + wz x for both axles, so their x positions must differ. With the rear
  // at -1 and side speed 0, the front at 1 and side speed 2, wz is 1 and vy is 1.
  const float wz = (vr[1] - vf[1]) / (rearX - frontX);
  const float vy = vr[1] - wz * rearX;
  float l[3];
  VxMat4MulVec3(l, body->matrix, body->state.omega);
  l[2] = wz;
  VxMat4MulVec3Transposed(body->state.omega, body->matrix, l);
  VxMat4MulVec3(l, body->matrix, body->state.vel);
  l[0] = vx, l[1] = vy;
  VxMat4MulVec3Transposed(body->state.vel, body->matrix, l);

  if (s > VxCrK_Half) s = VxCrK_Half;
  if (s < -VxCrK_Half) s = -VxCrK_Half;
  const float target = 2.0f * s * g_vxGripSlideScale;
  // Steps towards the target and lands on it once nearer than g_vxGripSlideStep, which keeps the
  // value from swinging around it.
  if (std::fabs(body->roll - target) >= g_vxGripSlideStep)
    body->roll += body->roll > target ? -g_vxGripSlideDown : g_vxGripSlideUp;
  else
    body->roll = target;
}

VX_NS_END
