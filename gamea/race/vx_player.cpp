// The player controller.
#include "gamea/race/vx_player.h"

#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_view.h"
#include "gamea/race/vx_ai.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_car.h"
#include "gamea/race/vx_reset.h"

#include <cmath>

// Carries out one tick of a car driven from a pad record, be it live or played back.
// VxCarPlayerCtl mirrors the steering, settles the camera and, in race kind 5, lets scripted_drive
// replace the input. Only then does it step the physics, followed by the shake, which compares the
// car's new place with the last one, and the respawn check.
HLV_BEGIN

namespace {

// Each view takes five words and word 4 is the car it shows; the second view counts only when two
// are drawn.
bool viewed(const VxVehicle* car) {
  if (D_8031B2C8[4] == car->index) return true;
  return D_8028AB0C == 2 && D_8031B2C8[5 + 4] == car->index;
}

void scripted_drive(VxVehicle* car, VxPadState* pad) {
  f32* pos = car->mat + 12;
  // The line is fitted 15 units ahead to learn where the road turns, then again at the real
  // position, so that progress, road_dir and road_off belong to the car's true place.
  VxVec3MulAddTo(pos, car->mat, 15.0f);
  VxCarLineFit(car);
  f32 D[3];
  VxVec3Copy(D, car->road_dir);
  VxVec3MulAddTo(pos, car->mat, -15.0f);
  VxCarLineFit(car);
  pad->pressed &= 0xF0C0FFFFu;
  const f32 R = car->progress;
  f32 v[3];
  // The speed is 27 up to 114.5, where (168.5 - 114.5) * 0.5 is also 27, so braking starts without
  // a jump. It has dropped to 0.5 at 167.5 and is zeroed past 168.4.
  if (R < 114.5f) {
    VxVec3Scale(v, car->road_dir, 27.0f);
  } else {
    VxVec3Scale(v, car->road_dir, (168.5f - R) * 0.5f);
    if (R > 167.5f) {
      pad->pressed |= VX_ACT_BRAKE;
      if (R > 168.4f) VxVec3Zero(v);
    } else {
      pad->pressed |= 0x80000;
    }
  }
  car->steer = 3.0f * VxVec3Dot(D, car->mat + 4);
  v[0] -= 0.2f * car->road_off[0];
  v[1] -= 0.2f * car->road_off[1];
  VxCarSetVel(car, v[0], v[1], v[2]);
}

void shake(VxVehicle* car) {
  f32 P[3], Q[3], prev[3];
  VxVec3Add(P, car->mat + 12, car->mat);
  VxVec3AddTo(P, car->mat + 4);
  VxVec3Add(Q, car->shake_pt, car->shake_vel);
  VxVec3Copy(prev, car->shake_off);
  VxVec3Sub(car->shake_off, car->shake_pt, P);
  const f32 L = VxVec3Length(car->shake_off);
  // Squeezes the length to L / (L + 1), so 1 becomes 0.5 and 3 becomes 0.75. A zero length is left
  // alone because of the division by L.
  if (L != 0.0f) VxVec3ScaleBy(car->shake_off, (L / (L + 1.0f)) / L);
  const f32 W = VxVec3Dist(car->shake_off, prev);
  const f32 Y = std::sqrt(W) / (VxVec3Length(car->shake_vel) + 1.0f);
  // Only the two players' views have a shake slot.
  if (Y > 0.025f && car->index >= 0 && car->index < VX_PLAYERS) VxCamShakeAdd(car->index, 2.0f * Y);
  VxVec3Copy(car->shake_pt, P);
  VxVec3Sub(car->shake_vel, P, Q);
  car->shake_vel[2] -= 0.32666668f;
}

}  // namespace

void VxCarCamStep(VxVehicle* car) { VxCarPlayerCtl(car); }

void VxCarPlayerCtl(VxVehicle* car) {
  VxPadState* pad = car->pad ? static_cast<VxPadState*>(hlv_rdram_span(car->pad, sizeof(VxPadState))) : nullptr;
  if (!pad) return;
  if (D_8028A8AC) pad->steer = -pad->steer;
  const VxEntity* ent = VxEntAt(car->entity);
  const bool is_viewed = viewed(car);
  bool buttons = true;
  if (ent && (ent->flags & VX_ENT_DONE) && is_viewed) {
    if (D_8028B7F8 == 0) VxCamTracksidePick(car);
  } else if (is_viewed && (D_8026FF18 == 4 || D_8026FF18 == 5 || D_80270788)) {
    if (D_8028B7F8 != 0) --D_8028B7F8;
    else VxCamTracksidePick(car);
  } else {
    if (is_viewed) D_8028B7F8 = 0;
    buttons = false;
  }
  // Holds off the automatic trackside cameras after a camera button: 450 ticks are 15 seconds at
  // the race's 1/30 s step. In the finished-car branch nothing counts it down, so the player's
  // choice stays.
  if (buttons && (pad->pressed & VX_CAM_BTNS)) D_8028B7F8 = 450;
  if (pad->pressed & VX_CAM_BTN_EYE) {
    VxCarCamActivate(car, VX_CAM_EYE);
    car->cam_cut = 1;
    VxPadConsume(pad, VX_CAM_BTN_EYE);
  }
  if (pad->pressed & VX_CAM_BTN_FLYBY) {
    VxCarCamPlaceChase(car);
    car->cam_cut = 1;
    VxPadConsume(pad, VX_CAM_BTN_FLYBY);
  }
  if (pad->pressed & VX_CAM_BTN_CHASE) {
    VxCarCamActivate(car, VX_CAM_CHASE);
    car->cam_cut = 1;
    VxPadConsume(pad, VX_CAM_BTN_CHASE);
  }
  if ((pad->pressed & VX_CAM_BTN_BUMPER) && D_8028AB0C == 1) {
    VxCarCamActivate(car, VX_CAM_BUMPER);
    car->cam_cut = 1;
    VxPadConsume(pad, VX_CAM_BTN_BUMPER);
  }
  // Runs after the camera buttons because scripted_drive clears their bits from pressed.
  if (D_8026FF18 == 5) scripted_drive(car, pad);
  VxCarPhysTick(car);
  shake(car);
  VxCarRespawn(car);
}

HLV_END
