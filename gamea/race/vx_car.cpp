// The car physics tick and step.
#include "gamea/race/vx_car.h"

#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_sdk.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_perf.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_coll.h"
#include "gamea/race/vx_collresp.h"
#include "gamea/race/vx_rb.h"
#include "gamea/race/vx_tyre.h"

#include <cmath>
#include <cstring>

// Turns pad input into wheel forces and moves one car by 1/30 s. VxCarPhysInit must run first: it
// builds the body, the four wheels and the linked lists of force mounts, or leaves the car unready
// so that VxCarPhysTick returns at once. A tick queries the ground, sets steering, gear, rpm and
// demands, shares the demands among the wheels, steps the bodies and then rebuilds the display
// matrices. The gearbox and the torque sum work on the rpm left by the tick before, while the new
// rpm follows the spin of front wheel A.
HLV_BEGIN

namespace {

constexpr f32 kDt = 1.0f / 30.0f;
constexpr f32 kDegToRad = 0.017453292f;  // pi / 180 as a float
constexpr f32 kTwoPi = 6.2831855f;
constexpr u32 kModelWheels = 0xEC;  // front x, front side, (spare), rear x, rear side

// Steering settings: base, rate, gain, slope (degrees; rate in radians per tick).
struct steer_row {
  f32 base, rate, gain, slope, gain_global;
};
constexpr steer_row kSteer[3] = {
    {14.0f, 0.01f, 6.0f, 10.0f, 6.0f}, {14.0f, 0.01f, 3.0f, 10.0f, 6.0f}, {17.0f, 0.1f, 16.0f, 14.0f, 16.0f}};

f32 clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }
s32 sgn(f32 x) { return x > 0.0f ? 1 : x < 0.0f ? -1 : 0; }

VxPadState* car_pad(const VxVehicle* car) {
  return static_cast<VxPadState*>(hlv_rdram_span(car->pad, sizeof(VxPadState)));
}

u32 entity_flags(const VxVehicle* car) {
  const VxEntity* e = VxEntAt(car->entity);
  return e ? e->flags : 0;
}

// Writes car->steer in radians, with the sign opposite to the stick. Layout 4 sets the angle
// directly; the other layouts choose a target and move toward it, slowly when adding lock and at
// once when returning to the centre.
void steer_input(VxVehicle* car, const VxPadState* pad) {
  f32 s = pad->steer;
  if (pad->layout == 4) {
    const f32 a = VxPowf(std::fabs(s), 0.625f) * 10.0f * kDegToRad;
    car->steer = s > 0.0f ? -a : s < 0.0f ? a : 0.0f;
    return;
  }
  // The dead zone is subtracted, not just cut off, so the value rises from zero without a jump:
  // 0.10 becomes 0.03 and 0.05 becomes 0.
  if (s > 0.0f) s = s - 0.07f > 0.0f ? s - 0.07f : 0.0f;
  else if (s < 0.0f) s = s + 0.07f < 0.0f ? s + 0.07f : 0.0f;
  f32 local[3];
  VxMat4RotateVec(local, car->body.mat, car->body.state.vel);
  const f32 v = clampf(local[0], 10.0f, 70.0f);
  // A setting outside 0..2 (a damaged record) steers as setting 0.
  const s32 setting = car->steer_setting >= 0 && car->steer_setting <= 2 ? car->steer_setting : 0;
  const steer_row& r = kSteer[setting];
  D_8028B720 = r.base;
  D_8028B724 = r.rate;
  D_8028B728 = r.gain_global;
  D_8028B72C = r.slope;
  D_8028B730 = 0;
  // The lock shrinks with forward speed. Setting 0 allows 14 - 10 / 90 * 10 = 12.9 degrees at
  // speed 10 and 6.2 degrees at speed 70.
  const f32 max = (r.base - v / 90.0f * r.slope) * kDegToRad;
  f32 target;
  if (std::fabs(s) < 0.001f) target = 0.0f;
  else if (s < -0.75f) target = max;
  else if (s > 0.75f) target = -max;
  else target = -s * r.gain * kDegToRad;
  // The proportional part can exceed the lock: with setting 2 at speed 70, a stick of 0.5 asks for
  // 8 degrees while the lock is 6.1.
  target = clampf(target, -max, max);

  const f32 cur = car->steer;
  const bool differ = (target > 0.0f && cur < 0.0f) || (target < 0.0f && cur > 0.0f);
  bool fast = false;
  if (cur != 0.0f)
    fast = (cur > 0.0f && target < cur) || differ || (cur < 0.0f && target > cur) ||
           (car->steer_latch == -1 && target < cur) || (car->steer_latch == 1 && target > cur);
  f32 step;
  if (fast) {
    car->steer_latch = target < cur ? -1 : 1;
    // One radian is more than any lock in the table, so a fast step lands on the target within
    // this tick.
    step = 1.0f;
    // A change of side stops at the centre first. On the next tick cur is zero, so the opposite
    // lock builds up at the table's rate.
    if (differ) target = 0.0f;
  } else {
    car->steer_latch = 0;
    step = r.rate;
  }
  if (std::fabs(target - cur) < step) car->steer = target;
  else car->steer = target > cur ? cur + step : cur - step;
}

void gearbox(VxVehicle* car, VxPadState* pad) {
  const s32 top = car->top_gear < 6 ? car->top_gear : 6;
  // The automatic box holds its gear between 4000 and 6000 rpm, so small changes of rpm do not
  // make it shift back and forth.
  if (car->auto_box != 0) {
    if (car->gear >= 2 && car->rpm < 4000.0f) car->gear -= 1;
    else if (car->gear < top && car->rpm > 6000.0f && !(pad->pressed & VX_ACT_REVERSE)) car->gear += 1;
  } else {
    // The manual box can reach gear 0, but VxCarDriveInput puts a car that is not held back into
    // gear 1 in the same tick.
    if (car->gear >= 1 && (pad->pressed & VX_ACT_SHIFT_DOWN)) {
      VxPadConsume(pad, VX_ACT_SHIFT_DOWN);
      car->gear -= 1;
    } else if (car->gear < top && (pad->pressed & VX_ACT_SHIFT_UP) && !(pad->pressed & VX_ACT_REVERSE)) {
      VxPadConsume(pad, VX_ACT_SHIFT_UP);
      car->gear += 1;
    }
  }
  // A gear from a damaged record stays inside the ratio table.
  if (car->gear < 0) car->gear = 0;
  if (car->gear > 6) car->gear = 6;
}

// Extra torque in mode 1 for the car whose place is 1, from half the progress gap to its partner,
// car index ^ 1, whichever of them leads. It starts at a gap of 36 and is capped at 30: a gap of
// 60 gives 60 / 2 - 18 = 12, and 96 or more gives 30.
f32 catch_up(const VxVehicle* car) {
  if (D_8026FF18 != 1 || car->place != 1) return 0.0f;
  const s32 other = car->index ^ 1;
  if (other < 0 || other >= VX_CARS) return 0.0f;
  const f32 g = std::fabs(D_8031B760[other].progress - car->progress) / 2.0f;
  if (g < 18.0f) return 0.0f;
  return g - 18.0f < 30.0f ? g - 18.0f : 30.0f;
}

}  // namespace

s32 VxCarPhysReady(const VxVehicle* car) { return car->model != 0 && car->body.mass > 0.0f; }

void VxCarDriveInput(VxVehicle* car) {
  static VxPadState idle;
  VxPadState* pad = car_pad(car);
  if (!pad) {
    // Cleared on each use, because the buffer is shared between cars and the calls below get a
    // writable pad.
    memset(&idle, 0, sizeof idle);
    pad = &idle;
  }
  steer_input(car, pad);
  if (car->rpm < 800.0f) car->rpm = 800.0f;
  gearbox(car, pad);
  const f32 b = catch_up(car);
  const f32 r = car->rpm;
  const f32* c = car->torque_poly;  // cubic, square, linear, constant
  // The catch-up term joins the curve before the later factors, so a term of 12 adds 84 to the
  // demand of an automatic car.
  f32 t = b + c[3] + c[2] * r + c[1] * (r * r) + c[0] * (r * r * r);
  if (car->auto_box == 0) t = t * 1.03f;
  const bool accel = (pad->pressed & VX_ACT_ACCEL) != 0;
  car->drive_demand = accel ? 7.0f * t : 0.0f;
  f32 target;
  if (!(entity_flags(car) & VX_ENT_HELD)) {
    if (car->gear == 0) car->gear = 1;
    // Rolling forward gives a negative spin, hence the minus. A spin of -100 rad/s is 955 turns a
    // minute at the wheel, and an overall ratio of 4 makes that 3820 engine rpm.
    target = car->gear_ratio[car->gear] * car->final_drive * (-car->wheel[VX_WHL_FA].spin / kTwoPi) * 60.0f;
  } else {
    car->gear = 0;
    // A held car revs freely, 300 up or 200 down a tick, until the clamp below stops it at 8000 or
    // 900.
    target = accel ? r + 300.0f : r - 200.0f;
    car->drive_demand = 0.0f;
  }
  const f32 mag = clampf(std::fabs(target), 900.0f, 8000.0f);
  target = target < 0.0f ? -mag : mag;
  // Limits the change to 400 rpm a tick, so after a shift the engine takes time to match the
  // wheels: from 5000 to 7000 needs five ticks.
  if (target > car->rpm + 400.0f) car->rpm = car->rpm + 400.0f;
  else if (target < car->rpm - 400.0f) car->rpm = car->rpm - 400.0f;
  else car->rpm = target;
  car->brake_demand = (pad->pressed & VX_ACT_BRAKE) ? -140000.0f : 0.0f;
}

void VxCarPhysTick(VxVehicle* car) {
  // A car without a model (or whose set-up was refused) has no mass to step.
  if (!VxCarPhysReady(car)) return;
  // The query uses car->mat as the last matrix build or placement left it, so it sees the car
  // before this step.
  car->ground_count = VxGroundRay(car->mat + 12, car->mat + 8, car->mat + 12, car->zones, &car->found, car->codes,
                                  &car->code_count, &car->height, &car->face);
  VxRbBody* w = car->wheel;
  w[VX_WHL_RA].steer = w[VX_WHL_RB].steer = 0.0f;
  VxCarDriveInput(car);
  w[VX_WHL_FA].steer = w[VX_WHL_FB].steer = car->steer;
  // Must be cleared each tick, since the branches below write drive and brake only when there is a
  // demand.
  for (s32 k = 0; k < 4; ++k) w[k].drive = w[k].brake = 0.0f;
  if (car->drive_demand > 0.0f) {
    const VxPadState* pad = car_pad(car);
    // Reversing is gear 1 with the demand turned round; in a higher gear the button does not
    // change the direction.
    if (pad && (pad->pressed & VX_ACT_REVERSE) && car->gear == 1) car->drive_demand = -car->drive_demand;
    if (car->drive_layout == 0) {
      for (s32 k = 0; k < 4; ++k) w[k].drive = -car->drive_demand;
    } else {
      // Two driven wheels take double each, so the total equals that of the four-wheel layout. The
      // minus matches the negative spin of forward rolling.
      w[VX_WHL_RA].drive = w[VX_WHL_RB].drive = -2.0f * car->drive_demand;
      w[VX_WHL_FA].drive = w[VX_WHL_FB].drive = 0.0f;
    }
  }
  if (car->brake_demand < 0.0f) {
    w[VX_WHL_RA].brake = w[VX_WHL_RB].brake = -car->brake_demand;
    w[VX_WHL_RA].drive = w[VX_WHL_RB].drive = 0.0f;
    // Front wheels brake only when they are not driven. With four-wheel drive and both buttons
    // down, the fronts keep pulling while the rears brake.
    if (std::fabs(w[VX_WHL_FA].drive) < 0.0001f) w[VX_WHL_FA].brake = w[VX_WHL_FB].brake = -car->brake_demand;
  }
  VxCarPhysStep(car);
  VxCarBuildMatrices(car);
  // Without contact at front wheel A the shown speed keeps its last value.
  if (w[VX_WHL_FA].contact != 0) car->hud_speed = VxVec3Length(car->body.state.vel) * 2.24f;
  const s32 views = D_8028AB0C < 2 ? D_8028AB0C : 2;
  // Each view takes five words, the last of them naming its car. The camera steps after the
  // matrices are rebuilt, so they are current when it runs.
  for (s32 v = 0; v < views; ++v)
    if (D_8031B2C8[5 * v + 4] == car->index) VxCamChaseStep(car);
}

// Steps the car in two passes. The first integrates the springs, the weight and the tyre mounts
// into state; the second tries the dampers and drag on a copy, state3, so their effect on the
// velocity can be limited before the final advance. b.forces selects the mount list of each pass.
void VxCarPhysStep(VxVehicle* car) {
  VxPerfMark(0, 128, 128, 0, 255);
  VxRbBody& b = car->body;
  VxWheelMount* mt = car->mount;
  b.forces = hlv_addr32(&mt[VX_MNT_SPRING]);
  for (s32 k = 0; k < 4; ++k) {
    car->wheel[k].forces = hlv_addr32(&mt[VX_MNT_TYRE + k]);
    VxVec3Zero(mt[VX_MNT_TYRE + k].force);
  }
  VxTyreSprings(&b);
  if (car->phys_fresh == 0) {
    // Each sum gathers both wheels of an axle and is handed to VxCarAxleGrip after the first
    // integration, so it must start from zero here.
    car->front_sum = car->rear_sum = 0.0f;
    car->rear_flag = 0;
    VxWheelTyre(&b, &car->wheel[VX_WHL_RA], &car->rear_sum, &car->rear_flag, kDt);
    VxWheelTyre(&b, &car->wheel[VX_WHL_RB], &car->rear_sum, &car->rear_flag, kDt);
    VxWheelTyre(&b, &car->wheel[VX_WHL_FA], &car->front_sum, &car->front_flag, kDt);
    VxWheelTyre(&b, &car->wheel[VX_WHL_FB], &car->front_sum, &car->front_flag, kDt);
  }
  car->phys_fresh = 0;
  VxVec3Zero(b.force);
  VxVec3Zero(b.torque);
  VxRbForcesClear(&b);
  VxRbIntegrate(&b.state, &b, kDt);
  VxCarAxleGrip(&b, &car->rear_sum, &car->front_sum, &car->rear_flag, &car->front_flag);
  VxRbQuatDerivative(&b.state);
  b.forces = hlv_addr32(&mt[VX_MNT_DAMPER]);
  // Unhooks the wheel lists for the damper pass; the loop at the top of the next step hooks them
  // up again.
  for (s32 k = 0; k < 4; ++k) car->wheel[k].forces = 0;
  VxTyreSkidCheck(&b, &mt[VX_MNT_DRAG]);
  VxTyreLoads(&b);
  VxVec3Zero(b.force);
  VxVec3Zero(b.torque);
  VxRbForcesClear(&b);
  // Integrating a copy keeps the undamped velocity in state for the sign comparison below.
  b.state3 = b.state;
  VxRbIntegrate(&b.state3, &b, kDt);
  // A damper can stop a motion but never reverse it.
  for (s32 i = 0; i < 3; ++i) {
    // Works per component: 0.3 damped to 0.1 becomes 0.1, but 0.3 damped to -0.1 becomes 0. A
    // component that starts at exactly zero stays zero.
    b.state.vel[i] = sgn(b.state.vel[i]) == sgn(b.state3.vel[i]) ? b.state3.vel[i] : 0.0f;
    b.state.angvel[i] = sgn(b.state.angvel[i]) == sgn(b.state3.angvel[i]) ? b.state3.angvel[i] : 0.0f;
  }
  b.state2 = b.state;
  VxRbQuatDerivative(&b.state2);
  VxRbQuatDerivative(&b.state2);
  VxCarPhysAdvance(&b);
  // Must follow the advance: the state kept for the next tick is state3 as it stands after that
  // call.
  b.state = b.state3;
  VxTyreDepthAll(&b);
  for (s32 k = 0; k < 4; ++k) VxQuatToMat(car->wheel[k].mat, &car->wheel[k].state);
  VxPerfMark(0, 0, 128, 0, 255);
}

// Sets the car up at rest. Without a model the bodies are not touched and the mass keeps its old
// value, which is why VxCarPhysReady tests the model as well as the mass.
void VxCarPhysInit(VxVehicle* car) {
  car->phys_fresh = 1;
  car->gear = 0;
  car->steer = 0.0f;
  car->rpm = 0.0f;
  const u8* model = car->model ? static_cast<const u8*>(hlv_rdram_span(car->model, kModelWheels + 20)) : nullptr;
  if (car->model != 0) {
    const f32 front_x = model ? hlv_bef32(model + kModelWheels) : 0.0f;
    const f32 front_y = model ? hlv_bef32(model + kModelWheels + 4) : 0.0f;
    const f32 rear_x = model ? hlv_bef32(model + kModelWheels + 12) : 0.0f;
    const f32 rear_y = model ? hlv_bef32(model + kModelWheels + 16) : 0.0f;
    VxRbBody& b = car->body;
    // A model slot outside the image, a grip table or wheel layout the tyres
    // cannot use: the car keeps no mass and is not stepped.
    if (!model || !VxTyreGripCheck() || !VxCarAxleCheck(rear_x, front_x)) {
      b.mass = 0.0f;
    } else {
      b.kind = VX_RB_BOX;
      b.size[0] = 3.5f;
      b.size[1] = 2.0f;
      b.size[2] = 1.5f;
      b.mass = 1000.0f;
      VxRbBodyInit(&b);
      memset(&b.state, 0, sizeof b.state);
      b.state.pos[2] = 2.0f;
      b.state.q[0] = 1.0f;
      VxQuatToMat(b.mat, &b.state);
      // Setting 0 gives 20 * 16000 = 320000, and each step up adds 64000.
      b.spring_rate = (f32(car->susp_setting) * 4.0f + 20.0f) * 16000.0f;
      b.damper_rate = -3000.0f;
      const f32 at[4][2] = {{rear_x, -rear_y}, {front_x, -front_y}, {rear_x, rear_y}, {front_x, front_y}};
      for (s32 k = 0; k < 4; ++k) {
        VxRbBody& w = car->wheel[k];
        w.ground_tri = 0;
        w.spin = 0.0f;
        w.depth = 0.0f;
        w.kind = VX_RB_WHEEL;
        memset(w.size, 0, sizeof w.size);
        w.mass = 0.0f;
        VxRbBodyInit(&w);
        memset(&w.state, 0, sizeof w.state);
        w.state.pos[0] = at[k][0];
        w.state.pos[1] = at[k][1];
        w.state.pos[2] = -0.1f;
        w.state.q[0] = 1.0f;
        VxQuatToMat(w.mat, &w.state);
      }
      b.wheel[0] = hlv_addr32(&car->wheel[VX_WHL_RA]);
      b.wheel[1] = hlv_addr32(&car->wheel[VX_WHL_RB]);
      b.wheel[2] = hlv_addr32(&car->wheel[VX_WHL_FA]);
      b.wheel[3] = hlv_addr32(&car->wheel[VX_WHL_FB]);
      VxWheelMount* mt = car->mount;
      auto link = [&](s32 from, s32 to) { mt[from].next = to < 0 ? 0 : hlv_addr32(&mt[to]); };
      // Springs and dampers: rear A, rear B, front A, front B, in list order.
      const s32 order[4] = {0, 2, 1, 3};
      // These offsets are in list order while at[] is in wheel order. pts[1], the rear on the
      // positive side, goes to mount order[1] = 2, the number of the wheel at that corner.
      const f32 pts[4][2] = {{-1.5f, -1.0f}, {-1.5f, 1.0f}, {1.5f, -1.0f}, {1.5f, 1.0f}};
      for (s32 k = 0; k < 4; ++k) {
        VxRbSetParams(&mt[VX_MNT_SPRING + order[k]], 1, 0, 0, 0, pts[k][0], pts[k][1], 0);
        VxRbSetParams(&mt[VX_MNT_DAMPER + order[k]], 1, 0, 0, 0, pts[k][0], pts[k][1], 0);
        // The springs end in the weight and the dampers in the drag, so pointing b.forces at the
        // first mount of a chain selects a whole pass.
        link(VX_MNT_SPRING + order[k], k < 3 ? VX_MNT_SPRING + order[k + 1] : VX_MNT_WEIGHT);
        link(VX_MNT_DAMPER + order[k], k < 3 ? VX_MNT_DAMPER + order[k + 1] : VX_MNT_DRAG);
      }
      VxRbSetParams(&mt[VX_MNT_WEIGHT], 0, 0, 0, -15450.75f, 0, 0, 0);
      link(VX_MNT_WEIGHT, -1);
      for (s32 k = 0; k < 4; ++k) {
        VxRbSetParams(&mt[VX_MNT_TYRE + k], 1, 0, 0, 0, 0, 0, 0);
        const bool rear = k == VX_WHL_RA || k == VX_WHL_RB;
        // The two wheels of an axle share one weight mount, so a change to that node or its link
        // affects both.
        link(VX_MNT_TYRE + k, rear ? VX_MNT_WWEIGHT + 1 : VX_MNT_WWEIGHT);
        car->wheel[k].forces = hlv_addr32(&mt[VX_MNT_TYRE + k]);
      }
      for (s32 k = 0; k < 2; ++k) {
        VxRbSetParams(&mt[VX_MNT_WWEIGHT + k], 0, 0, 0, -103.005f, 0, 0, 0);
        link(VX_MNT_WWEIGHT + k, -1);
      }
      VxRbSetParams(&mt[VX_MNT_DRAG], 0, 0, 0, 0, 0, 0, 0);
      link(VX_MNT_DRAG, -1);
      b.forces = hlv_addr32(&mt[VX_MNT_SPRING]);
      car->steer_latch = 0;
      car->front_sum = car->rear_sum = 0.0f;
      b.tyre_setting = u8(car->tyre_setting);
    }
  }
  car->rear_flag = 0;
  car->front_flag = 0;
}

// The branches keep the divisor s, four times the component found by the root, away from zero. A
// half turn about x has trace -1, which would make s zero in the first branch; the second gives s
// = 4 and q = (0, 1, 0, 0).
void VxMatToQuat(const f32* m, f32* q) {
  const f32 m00 = m[0], m01 = m[1], m02 = m[2], m10 = m[4], m11 = m[5], m12 = m[6], m20 = m[8], m21 = m[9],
            m22 = m[10];
  const f32 t = m00 + m11 + m22;
  if (t > 0.0f) {
    const f32 s = std::sqrt(t + 1.0f) * 2.0f;
    q[0] = s * 0.25f;
    q[1] = (m12 - m21) / s;
    q[2] = (m20 - m02) / s;
    q[3] = (m01 - m10) / s;
  } else if (m00 > m11 && m00 > m22) {
    const f32 s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q[0] = (m12 - m21) / s;
    q[1] = s * 0.25f;
    q[2] = (m01 + m10) / s;
    q[3] = (m20 + m02) / s;
  } else if (m11 > m22) {
    const f32 s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q[0] = (m20 - m02) / s;
    q[1] = (m01 + m10) / s;
    q[2] = s * 0.25f;
    q[3] = (m12 + m21) / s;
  } else {
    const f32 s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q[0] = (m01 - m10) / s;
    q[1] = (m20 + m02) / s;
    q[2] = (m12 + m21) / s;
    q[3] = s * 0.25f;
  }
}

// Takes the whole matrix for display but only its rotation for the physics: the positions and
// velocities in the three body states stay as they were.
void VxCarPlaceAt(VxVehicle* car, const f32* m) {
  memcpy(car->mat, m, 64);
  VxRbBody& b = car->body;
  VxMatToQuat(m, b.state.q);
  memcpy(b.state2.q, b.state.q, 16);
  memcpy(b.state3.q, b.state.q, 16);
  VxQuatToMat(b.mat, &b.state);
}

void VxCarBuildMatrices(VxVehicle* car) {
  typedef f32 m44[4][4];
  const VxRbBody& b = car->body;
  const m44& body = *reinterpret_cast<const m44*>(b.mat);
  m44 rot;
  guRotateF(rot, b.roll, 1.0f, 0.0f, 0.0f);
  guMtxCatF(rot, body, *reinterpret_cast<m44*>(car->mat));
  // Display order: front B, front A, rear A, rear B.
  const s32 shown[4] = {VX_WHL_FB, VX_WHL_FA, VX_WHL_RA, VX_WHL_RB};
  // Lifts the wheels for display only; the loop at the end takes the lift out again so the physics
  // keeps its own wheel height.
  for (s32 k = 0; k < 4; ++k) car->wheel[k].mat[14] += 0.254f;
  for (s32 i = 0; i < 4; ++i) {
    VxRbBody& w = car->wheel[shown[i]];
    m44& out = *reinterpret_cast<m44*>(car->wheel_mat[i]);
    guRotateF(rot, w.roll, 0.0f, 1.0f, 0.0f);
    if (shown[i] == VX_WHL_FA || shown[i] == VX_WHL_FB) {
      m44 turn, both;
      // The factor is twice 180 / pi, so the front wheels are drawn at double their physical
      // angle: 0.1 rad shows as 11.5 degrees. Rolling comes before turning, which keeps the spin
      // on the wheel's own axle.
      guRotateF(turn, w.steer * 114.59155f, 0.0f, 0.0f, 1.0f);
      guMtxCatF(rot, turn, both);
      guMtxCatF(both, body, out);
    } else {
      guMtxCatF(rot, body, out);
    }
    // Replaces the translation row left by the matrix products with the wheel's own offset turned
    // by the body.
    VxMat3MulVecRows(car->wheel_mat[i] + 12, b.mat, w.mat + 12);
  }
  for (s32 k = 0; k < 4; ++k) car->wheel[k].mat[14] -= 0.254f;
}

HLV_END
