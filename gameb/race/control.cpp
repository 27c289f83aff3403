// The human car step and the trackside camera choice of a watched car.
#include "gameb/race/control.h"

#include <cstring>

#include "app/lu_tick.h"
#include "app/vx_hooks.h"
#include "gameb/race/car.h"
#include "gameb/race/carphys.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/path.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/race/rigidbody.h"
#include "gameb/race/track.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/frame.h"
#include "gameb/scene/scene.h"

// Turns a player's control record into fly rates, camera cuts and, in game mode 5, a
// path-following velocity, then advances the car. VxCtlHuman fixes the order: the camera choice
// reads the key bits before the latches are taken, stick rates are set before key bits override
// them, and a reset request is handled after the car step but before the respawn call. A car
// without a record skips the input stages and is still stepped. The camera hold count and the view
// toggle are globals, shared between watched cars.
VX_NS_BEGIN

float g_vxFlyYawLo, g_vxFlyYawHi, g_vxFlyYawGain;
float g_vxFlySpeedLo, g_vxFlySpeedHi, g_vxFlySpeedGain;
float g_vxCamSideHeight, g_vxCamSideRange;
float g_vxAutoMark, g_vxAutoMark2, g_vxAutoMark3, g_vxAutoEnd, g_vxAutoGain, g_vxAutoSteer, g_vxAutoPull;
int32_t g_vxCamAltToggle;
int32_t g_vxCarResetRequest;

namespace {
enum : uint32_t { kCamLatches = 0x0F000000u };

float sq(float v) { return v * v; }

// View i of the car's five: views 0..3 are its first four camera blocks,
// view 4 the sixth (the fifth block is no view).
VxCamView* view(VxCar* car, int32_t i) {
  static const int32_t block[5] = {0, 1, 2, 3, 5};
  return reinterpret_cast<VxCamView*>(car->cam[block[i]]);
}

// Converts a count at 30 ticks a second to the running rate, multiplying before the integer
// division: at 50 Hz, ticks(60) is 3000 / 30 = 100.
int32_t ticks(int32_t n) { return n * int32_t(lu_tick_hz()) / 30; }

bool watched(const VxCar* car) {
  return g_aVxView[0].car == car->index || (g_vxMode0AA8B4 == 2 && g_aVxView[1].car == car->index);
}

// The nearest trackside camera below the height limit, or null.
const float* nearest_camera(const VxCar* car, float* best) {
  const int32_t n = g_vxTrkHdr.nCam;
  const float* pts = n > 0 ? vx_trk_at<float>(g_vxTrkHdr.camPts, uint64_t(n) * 3) : nullptr;
  *best = 16777216.0f;
  if (!pts) return nullptr;
  const float* pos = car->mat + 12;
  const float* pick = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    const float* c = pts + 3 * i;
    // Only the car's height above the camera counts. With a limit of 10, a car at 25 rejects a
    // camera at 12 (13 above) and keeps one at 40 (-15).
    if (pos[2] - c[2] > g_vxCamSideHeight) continue;
    const float d = VxVec3DistSq(pos, c);
    // The start value is 4096 squared, so a camera that far away or farther is not picked; of two
    // equally near cameras the first stays.
    if (d < *best) {
      *best = d;
      pick = c;
    }
  }
  return pick;
}

void choose_camera(VxCar* car) {
  float best;
  const float* c = nearest_camera(car, &best);
  VxCamView* side = view(car, 3);
  if (c && best < g_vxCamSideRange) {
    // The old position has to be compared before the copy below overwrites it: tickFlag is set for
    // a change of view or camera, not while the same one stays.
    if (car->camCur != side || memcmp(side->m + 12, c, 12) != 0) car->tickFlag = 1;
    VxVec3Copy(side->m + 12, c);
    car->camCur = side;
  } else if (car->camCur == side) {
    car->tickFlag = 1;
    // Out of range the car leaves for view 1 and view 0 in turn, unless g_VxCamHold forces view 0;
    // the hold then keeps camera_choice from cutting back for two seconds.
    car->camCur = view(car, g_vxCamAltToggle || g_VxCamHold ? 0 : 1);
    g_VxCamHold2 = ticks(60);
    g_vxCamAltToggle = !g_vxCamAltToggle;
  }
}

// Watched cars of movies, the season end and the replay view cut between
// trackside cameras; a camera key holds the player's choice for 15 s.
void camera_choice(VxCar* car, const VxCarCtl* ctl) {
  if (!watched(car)) return;
  const bool finished = car->driver && (car->driver->flags & 2);
  const int32_t mode = g_vxRaceRules[3];
  if (finished) {
    if (g_VxCamHold2 == 0) choose_camera(car);
  } else if (mode == 4 || mode == 5 || g_vxRaceCtl[VX_RC_REPLAY]) {
    if (g_VxCamHold2 == 0)
      choose_camera(car);
    else
      --g_VxCamHold2;
    // Set after the countdown above, so a key press gets the full count.
    if (ctl && (ctl->flags & kCamLatches)) g_VxCamHold2 = ticks(450);
  } else {
    g_VxCamHold2 = 0;
  }
}

void camera_latches(VxCar* car, VxCarCtl* ctl) {
  const auto take = [&](uint32_t bit) {
    if (!(ctl->flags & bit)) return false;
    VxBitLatchTake(ctl, bit);
    car->tickFlag = 1;
    return true;
  };
  if (take(0x1000000)) car->camCur = view(car, 0);
  if (take(0x2000000)) VxVec3Predict(car);
  if (take(0x4000000)) car->camCur = view(car, 1);
  // The mode is tested first, so in other modes this latch stays untaken. When several bits are
  // set, the last view chosen here stands.
  if (g_vxMode0AA8B4 == 1 && take(0x8000000)) car->camCur = view(car, 2);
}

void fly_rates(VxCar* car, const VxCarCtl* ctl) {
  const float t = ctl->axis2;
  // Squaring loses the sign, so the lower side is negated, and the rate grows from zero at each
  // bound. With a high bound of 0.2 and a gain of 2, t = 0.7 gives (0.5 * 2) squared = 1.
  const float v = t > g_vxFlySpeedHi   ? sq((t - g_vxFlySpeedHi) * g_vxFlySpeedGain)
                  : t < g_vxFlySpeedLo ? -sq((t - g_vxFlySpeedLo) * g_vxFlySpeedGain)
                                       : 0.0f;
  const uint32_t f = ctl->flags;
  float* r = car->flyRate;  // yaw, pitch, speed, roll
  r[2] = v;
  if (car->fly) {
    r[3] = 0.0f;
    if (!(f & 0x8000)) {
      r[2] = 0.0f;
      r[1] = v;
    }
  } else if (f & 0x8000) {
    r[2] = 1.0f;
  }
  // Key bits replace the stick's rates and the later test wins: 0x2 over 0x8, and 0x4 over 0x1
  // whether flying or not.
  if (f & 0x8) r[2] = 1.0f;
  if (f & 0x2) r[2] = -1.0f;
  if (f & 0x1) {
    if (car->fly)
      r[3] = (f & 0x4) ? -1.0f : 1.0f;
    else
      r[0] = (f & 0x4) ? 1.0f : -1.0f;
  } else if (f & 0x4) {
    if (car->fly)
      r[3] = -1.0f;
    else
      r[0] = 1.0f;
  }
}

// Game mode 5: the car follows the path at 27 units a second until the
// lifted mark, then slows to a stop.
void autopilot(VxCar* car, VxCarCtl* ctl) {
  float* pos = car->mat + 12;
  const float* fwd = car->mat;
  // The car is moved 15 units ahead only to read the path tangent there; it is moved back and
  // evaluated again so that the path fields used below belong to its real position.
  VxVec3MulAddTo(pos, fwd, 15.0f);
  VxCarPathEval(car);
  float ahead[3];
  VxVec3Copy(ahead, car->pathTan);
  VxVec3MulAddTo(pos, fwd, -15.0f);
  VxCarPathEval(car);
  ctl->flags &= ~0x0F3F0000u;
  const float d = car->pathDist;
  float target[3];
  // The speed falls linearly towards the end distance: with an end of 100 and a gain of 0.5, a car
  // at 80 gets 10.
  if (d >= g_vxAutoMark) {
    VxVec3Scale(target, car->pathTan, (g_vxAutoEnd - d) * g_vxAutoGain);
    if (d <= g_vxAutoMark2) {
      ctl->flags |= 0x80000;
    } else {
      ctl->flags |= 0x40000;
      if (d > g_vxAutoMark3) VxVec3Zero(target);
    }
  } else {
    VxVec3Scale(target, car->pathTan, 27.0f);
  }
  car->steer = VxVec3Dot(ahead, car->pathSide) * g_vxAutoSteer;
  VxEntSetVel(car, target[0] - car->sideVec[0] * g_vxAutoPull, target[1] - car->sideVec[1] * g_vxAutoPull, target[2]);
}

void effect_triggers(VxCar* car) {
  static const uint32_t bit[5] = {0x10000, 0x20000, 0x40000, 0x80000, 0x80};
  for (int32_t i = 0; i < 5; ++i)
    if (g_VxX18ABAD0 & bit[i]) car->effectBytes[i] = 0x80;
}

void reset_request(VxCar* car) {
  if (!g_vxCarResetRequest && !vx_race_reset_take(car)) return;
  const bool held_or_done = car->driver && (car->driver->flags & 3);
  if (!held_or_done && !g_vxRaceCtl[VX_RC_REPLAY]) car->body.upsideDown = -1;
  // Cleared even when the driver's flags or a replay refuse the reset, so a refused request does
  // not fire later.
  g_vxCarResetRequest = 0;
}
}  // namespace

void VxVec3Predict(VxCar* car) {
  VxCamView* side = view(car, 3);
  const float* m = car->mat;
  // Six units ahead, two along the second axis and one along the third: an unrotated car at (10,
  // 0, 0) puts the view at (16, 2, 1).
  for (int32_t i = 0; i < 3; ++i) side->m[12 + i] = m[12 + i] + 6.0f * m[i] + 2.0f * m[4 + i] + m[8 + i];
  car->camCur = side;
  car->tickFlag = 2;
}

void VxCtlHuman(VxCar* car) {
  if (!car) return;
  VxCarCtl* ctl = car->ctl;
  if (ctl) {
    if (g_vxRaceBeginDifficulty) ctl->throttleAxis = -ctl->throttleAxis;
    const float s = ctl->throttleAxis;
    // Yaw runs against the axis: a value above the high bound gives a negative rate. Key bits in
    // fly_rates may still replace it.
    car->flyRate[0] = s > g_vxFlyYawHi   ? -sq((s - g_vxFlyYawHi) * g_vxFlyYawGain)
                      : s < g_vxFlyYawLo ? sq((s - g_vxFlyYawLo) * g_vxFlyYawGain)
                                         : 0.0f;
  }
  camera_choice(car, ctl);
  if (ctl) {
    camera_latches(car, ctl);
    fly_rates(car, ctl);
    if (g_vxRaceRules[3] == 5) autopilot(car, ctl);
  }
  effect_triggers(car);
  VxCarStep(car);
  reset_request(car);
  VxCarRespawn_1005C6D0(car);
}

VX_NS_END
