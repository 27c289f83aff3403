// Car reset, respawn and placement: the boot-time reset of the cars, their
// pads and the players' records; the choice of car kind; the per-race reset
// of frames, cameras and tuning; the setters that write a position, heading
// or velocity into every place that holds it; the respawn of a car that left
// the road or lies on its roof.
#pragma once

#include "gamea/race/vx_records.h"

HLV_BEGIN

#define D_8028B904 (&HLV_GLOBAL(HLV_NS::u8, 0x8028B904, 0x8028B904))  // default colours, 3 bytes a car
#define D_8028B944 (&HLV_GLOBAL(HLV_NS::u8, 0x8028B944, 0x8028B944))  // seasons, six of 28 bytes
#define D_8028AE04 HLV_GLOBAL(HLV_NS::s32, 0x8028AE04, 0x8028AE04)     // number of courses
enum : s32 { VX_SEASONS = 6, VX_SEASON_SIZE = 28, VX_COURSES_MAX = 16 };
// Track header words read here (big-endian).
enum : u32 { VX_TRK_FLOOR = 56, VX_TRK_START_POS = 64, VX_TRK_START_HEADING = 76, VX_TRK_PATH = 0x70 };

void VxEntAllReset();
void VxCarReset(VxVehicle* car);
void VxCarBindPad(VxVehicle* car);
void VxCarPickKind(VxVehicle* car);
void VxCarDefaultColour(VxVehicle* car);
void VxCarResetFrames(VxVehicle* car);
void VxCarSetPos(VxVehicle* car, f32 x, f32 y, f32 z);
void VxCarSetHeading(VxVehicle* car, f32 a);
void VxCarSetVel(VxVehicle* car, f32 x, f32 y, f32 z);
void VxCarSetAngVel(VxVehicle* car, f32 x, f32 y, f32 z);
void VxCarRotate(VxVehicle* car, f32 az, f32 ay, f32 ax);
void VxCarRespawn(VxVehicle* car);

// A big-endian float of the track image at a console address (0 outside it).
f32 VxTrackF32(u32 addr);

HLV_END
