// Steering input, gearbox and engine.
#include "gameb/race/engine.h"

#include <cmath>

#include "app/lu_tick.h"
#include "gameb/race/car.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/race.h"
#include "gameb/race/tuning.h"
#include "gameb/race/vx_ctrlcfg.h"
#include "gameb/scene/scene.h"

// Turns a car's control record into steering, gear, engine speed, drive force and brake force.
// VxCtlInputApply sets the steering first, shifts gears, and computes the drive from the engine
// speed of the previous step. Only then does it derive the new engine speed from the wheel spin,
// limited in how fast it may change. Cars with no control record are left alone.
VX_NS_BEGIN

int32_t g_vxSpeedSensitive;

namespace {
float sgn(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }

bool bound_to_axis(int32_t binding) {
  const VxCtrlBind* t = g_VxCtrlCfg.active;
  return t && vx_bind_axis(t[binding].code) >= 0;
}

// Handling 0 to 3 bend the input with a power curve, 4 to 6 are linear, and the rest square it and
// put the sign back. A centred input gives 0 in every case, because sgn or the input itself is a
// factor.
float analog_steer(const VxCar* car, float a) {
  float k = 1.0f;
  if (g_vxSpeedSensitive && car->speed > g_vxSteerSpeed[0])
    k = car->speed >= g_vxSteerSpeed[1] ? 0.95f : 1.0f - (car->speed - g_vxSteerSpeed[0]) * g_vxSteerSlope;
  const float s = sgn(a), m = std::fabs(a);
  auto p = [&](float b) { return float(std::pow(double(b), double(m))) - g_vxSteerUnit; };
  const float* r = g_aVxSteerRange;
  switch (car->handling) {
    case 0: return p(g_vxSteerBase[0]) * s * g_vxSteerQ1 * k * r[0];
    case 1: return p(g_vxSteerBase[0]) * s * g_vxSteerQ1 * k * r[1];
    case 2: return p(g_vxSteerBase[1]) * s * k * r[1];
    case 3: return p(g_vxSteerBase[1]) * s * k * r[3];
    case 4: return a * k * r[1];
    case 5: return a * k * r[5];
    case 6: return a * k * r[6];
    default: return a * a * s * k * r[7];
  }
}

void digital_steer(VxCar* car, float a) {
  static const float k_rate[8] = {0.008f, 0.01f, 0.013f, 0.017f, 0.022f, 0.03f, 0.05f, 0.07f};
  // Subtracting the dead zone avoids a jump at its edge: with a zone of 0.1, an input of 0.15
  // counts as 0.05.
  if (a > g_vxSteerDead)
    a -= g_vxSteerDead;
  else if (a < -g_vxSteerDead)
    a += g_vxSteerDead;
  else
    a = 0.0f;
  float v[3];
  VxMat4MulVec3(v, car->body.matrix, car->body.state.vel);
  float f = v[0] < g_vxSteerFwd[0] ? g_vxSteerFwd[0] : v[0];
  if (f > g_vxSteerFwd[1]) f = 70.0f;
  const int32_t hs = car->handling >= 0 && car->handling <= 6 ? car->handling : 7;
  float rate = k_rate[hs];
  const float l0 = hs < 7 ? 14.0f : 17.0f;
  const float g = g_aVxSteerTarget[hs <= 2 ? hs : hs <= 6 ? 3 : 4];
  const float gs = hs < 7 ? g_aVxSteerSpeedG[hs] : 14.0f;
  // The largest steering value, which changes with forward speed; the target below is clamped to
  // its two scaled limits.
  const float lock = l0 - f * g_vxSteerLockGain * gs;
  float t = 0.0f;
  if (std::fabs(a) >= g_vxSteerThresh) {
    if (a < g_vxSteerLo)
      t = lock * g_vxSteerU[0];
    else if (a > g_vxSteerHi)
      t = lock * g_vxSteerU[1];
    else
      t = -a * g * g_vxSteerU[0];
    if (t > lock * g_vxSteerU[0]) t = lock * g_vxSteerU[0];
    if (t < lock * g_vxSteerU[1]) t = lock * g_vxSteerU[1];
  }
  float c = car->steer;
  bool returning = false;
  if (c == 0.0f) {
    car->steerDir = 0;
  } else {
    // True when the wheel must move back towards the centre: the target has another sign or lies
    // nearer to 0, or steerDir says such a return is still running.
    returning = sgn(t) != sgn(c) || (c > 0.0f && t < c) || (c < 0.0f && t > c) || (car->steerDir == 255 && t < c) ||
                (car->steerDir == 1 && t > c);
  }
  if (returning) {
    car->steerDir = c <= t ? 1 : 255;
    rate = 1.0f;
    // Changing sides goes through 0 first. From 5 towards -4 the wheel returns at rate 1, and from
    // 0 it continues at the slower rate of its handling.
    if (sgn(c) != sgn(t)) t = 0.0f;
  } else {
    car->steerDir = 0;
  }
  const float step = lu_step(rate);
  // Within one step of the target it lands exactly on it, which prevents swinging around it.
  if (std::fabs(c - t) >= step)
    c += t > c ? step : -step;
  else
    c = t;
  car->steer = c;
}

// Extra torque for cars that trail. Mode 6 uses a fixed value per slot, mode 1 grows it with the
// distance to the leader up to a maximum, and slot 0 gets none.
float catch_up(const VxCar* car) {
  const int32_t mode = g_vxRaceRules[3], slot = car->startSlotBack;
  if (mode == 6 && slot != 0) return slot == 1 ? g_vxCatchNet[0] : g_vxCatchNet[1];
  if (mode != 1 || slot == 0) return 0.0f;
  const int32_t nd = g_vxRaceNDriver < 0 ? 0 : g_vxRaceNDriver > 20 ? 20 : g_vxRaceNDriver;
  float lead = 0.0f;
  for (int32_t i = 0; i < nd; ++i) {
    const Driver_623E0& d = g_aVxRaceDriver[i];
    const float dist = d.car ? d.car->pathDist : d.pathDist;
    if (i == 0 || dist > lead) lead = dist;
  }
  const float x = std::fabs(lead - car->pathDist) * g_vxCatchGain - g_vxCatchOffset;
  if (x < 0.0f) return 0.0f;
  return x > g_vxCatchMax ? g_vxCatchMax : x;
}
}  // namespace

void VxCtlInputApply(VxCar* car) {
  VxCarCtl* ctl = car->ctl;
  if (!ctl) return;
  const bool analogThrottle = bound_to_axis(2);
  if (bound_to_axis(0) || bound_to_axis(1))
    car->steer = analog_steer(car, ctl->throttleAxis);
  else
    digital_steer(car, ctl->throttleAxis);

  const float old = car->rpm;
  float rpm = car->rpm < g_vxEngRpmFloor ? 800.0f : car->rpm;
  const uint32_t flags = ctl->flags;
  const bool reverse = (flags & VX_CTL_REVERSE) != 0, throttle = (flags & VX_CTL_THROTTLE) != 0;
  if (!car->automatic) {
    if (car->gear > 0 && (flags & VX_CTL_GEAR_DOWN)) {
      // The request is taken only when the gear really changes.
      VxBitLatchTake(ctl, VX_CTL_GEAR_DOWN);
      --car->gear;
    } else if (car->gear < car->maxGear && (flags & VX_CTL_GEAR_UP) && !reverse) {
      VxBitLatchTake(ctl, VX_CTL_GEAR_UP);
      ++car->gear;
    }
  } else {
    float up = 6000.0f, down = g_vxGearDown;
    if (analogThrottle && ctl->axis2 > g_vxGearThrMin) {
      up = g_vxGearDown - ctl->axis2 * g_vxGearSlope;
      down = up - g_vxGearGap;
    }
    // Shifts only on whole ticks, one gear at most, so extra steps between them cannot run through
    // the gears.
    if (lu_tick_whole()) {
      if (car->gear >= 2 && rpm < down)
        --car->gear;
      else if (car->gear < car->maxGear && rpm > up && !reverse)
        ++car->gear;
    }
  }

  // A cubic in engine speed with torque[0] as the highest coefficient.
  float t = catch_up(car) + ((car->torque[0] * rpm + car->torque[1]) * rpm + car->torque[2]) * rpm + car->torque[3];
  if (!car->automatic) t *= g_vxEngManual;
  float scale = g_vxEngThrottle;
  if (analogThrottle && ctl->axis2 > 0.0f) scale *= ctl->axis2;
  car->driveReq = (throttle ? t : 0.0f) * scale;

  const bool held = car->driver && (car->driver->flags & 1);
  if (!held) {
    // Gear 0 lasts only while the driver is held; the first free step engages first gear.
    if (car->gear == 0) car->gear = 1;
    int32_t g = reverse ? 1 : car->gear;
    g = g < 0 ? 0 : g > 6 ? 6 : g;
    const float ratio = car->finalDrive * car->gearRatio[g];
    rpm = ratio * car->wheel[2].spin * g_vxEngRpmK[0] * g_vxEngRpmK[1];
  } else {
    // A held car can rev, but gets no drive force.
    car->gear = 0;
    rpm -= lu_step(throttle ? g_vxEngRevRate[0] : g_vxEngRevRate[1]);
    car->driveReq = 0.0f;
  }
  rpm = std::fabs(rpm);
  if (rpm < g_vxEngRpmMin)
    rpm = 900.0f;
  else if (rpm > g_vxEngRpmMax)
    rpm = 8000.0f;
  if (held && analogThrottle) {
    const float cap = g_vxEngRpmMax * ctl->axis2;
    const float top = cap > g_vxEngRpmMin ? cap : g_vxEngRpmMin;
    if (rpm > top) rpm = top;
  }
  float d = rpm - old;
  const float slew = lu_step(g_vxEngSlew);
  // Limits the change against the old value, so a gear shift does not make the engine speed jump.
  if (std::fabs(d) > slew) d = sgn(d) * slew;
  car->rpm = old + d;

  car->brakeReq = (flags & VX_CTL_BRAKE) ? -140000.0f : 0.0f;
}

VX_NS_END
