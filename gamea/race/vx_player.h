// The player controller of a car: steering mirrored on mirrored courses,
// the camera buttons and the automatic trackside cameras, the scripted drive
// of the season-end race, the physics tick, the camera shake and the respawn
// check.
#pragma once

#include "gamea/race/vx_records.h"

HLV_BEGIN

// Camera buttons of the pad record.
enum : u32 { VX_CAM_BTN_EYE = 0x1000000, VX_CAM_BTN_FLYBY = 0x2000000, VX_CAM_BTN_CHASE = 0x4000000,
             VX_CAM_BTN_BUMPER = 0x8000000, VX_CAM_BTNS = 0xF000000 };

void VxCarCamStep(VxVehicle* car);
void VxCarPlayerCtl(VxVehicle* car);

HLV_END
