// The race cameras: the chase camera with its target, wall push and look-at,
// the driver's-eye, bumper and rear-view cameras that ride on the car, the
// trackside cameras of the track and the fly-by placement.
#pragma once

#include "gamea/race/vx_records.h"

HLV_BEGIN

// The six camera records of a car (VxVehicle::cams).
enum : s32 { VX_CAM_EYE = 0, VX_CAM_CHASE = 1, VX_CAM_BUMPER = 2, VX_CAM_TRACKSIDE = 3, VX_CAM_REAR = 5 };
// Track header words of the trackside camera list (big-endian).
enum : u32 { VX_TRK_TRACKSIDE = 132, VX_TRK_TRACKSIDE_COUNT = 136 };

#define D_8028AAC0 HLV_GLOBAL(HLV_NS::f32, 0x8028AAC0, 0x8028AAC0)  // base field-of-view half angle
#define D_80270788 HLV_GLOBAL(HLV_NS::s32, 0x80270788, 0x80270788)  // replay
#define D_8028B710 HLV_GLOBAL(HLV_NS::s32, 0x8028B710, 0x8028B710)  // the last wall push moved the camera
#define D_8028B7F8 HLV_GLOBAL(HLV_NS::s32, 0x8028B7F8, 0x8028B7F8)  // trackside hold-off (ticks)
#define D_8028B7FC HLV_GLOBAL(HLV_NS::s32, 0x8028B7FC, 0x8028B7FC)  // bump counter (ticks)

void VxCarCamInit(VxVehicle* car);
// One step of the chase camera of a car's view.
void VxCamChaseStep(VxVehicle* car);
// Puts the camera behind the car, weighted toward the new place by w.
void VxCarCamPlaceBehind(VxVehicle* car, VxCamera* cam, f32 w);
void VxCarCamTargetStep(VxVehicle* car);
void VxCarCamWallPush(VxVehicle* car, VxCamera* cam, const f32* old);
void VxCarCamLookAt(VxVehicle* car, VxCamera* cam);
void VxCamTracksidePick(VxVehicle* car);
void VxCamTracksideAim(VxVehicle* car, VxCamera* cam);
void VxCarCamPlaceChase(VxVehicle* car);
void VxCarCamClearCut(VxVehicle* car);
void VxStub8022BA98();

// Makes camera k of the car the active one.
void VxCarCamActivate(VxVehicle* car, s32 k);
// The index (0..5) of the car's active camera, -1 when it names none of them.
s32 VxCarCamActive(const VxVehicle* car);

HLV_END
