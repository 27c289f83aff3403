// The computer drivers: the road fit of a car to the centre line, the scan
// of the visible corridor ahead, and the tick that fills the car's pad
// record (steering, accelerate, reverse, brake), nudges its velocity toward
// its line and runs its physics and respawn check.
#pragma once

#include "gamea/race/vx_records.h"

HLV_BEGIN

enum : s32 { VX_AI_LEVELS = 8, VX_AI_FACTORS = 48 };

// Scan state (one set for all cars, rebuilt by each car's scan).
#define D_8028B804 HLV_GLOBAL(HLV_NS::s32, 0x8028B804, 0x8028B804)  // best depth
#define D_8028B808 HLV_GLOBAL(HLV_NS::s32, 0x8028B808, 0x8028B808)  // lane flag: steer less
#define D_8028B80C HLV_GLOBAL(HLV_NS::s32, 0x8028B80C, 0x8028B80C)  // lane flag: steer more
#define D_8031B550 reinterpret_cast<HLV_NS::f32(*)[3]>(&HLV_GLOBAL(HLV_NS::f32, 0x8031B550, 0x8031B550))
#define D_8031B610 reinterpret_cast<HLV_NS::f32(*)[3]>(&HLV_GLOBAL(HLV_NS::f32, 0x8031B610, 0x8031B610))
#define D_8031B6D0 reinterpret_cast<HLV_NS::f32(*)[3]>(&HLV_GLOBAL(HLV_NS::f32, 0x8031B6D0, 0x8031B6D0))
#define D_8031B430 reinterpret_cast<HLV_NS::f32(*)[3]>(&HLV_GLOBAL(HLV_NS::f32, 0x8031B430, 0x8031B430))
#define D_8031B490 reinterpret_cast<HLV_NS::f32(*)[3]>(&HLV_GLOBAL(HLV_NS::f32, 0x8031B490, 0x8031B490))
#define D_8031B4F0 reinterpret_cast<HLV_NS::f32(*)[3]>(&HLV_GLOBAL(HLV_NS::f32, 0x8031B4F0, 0x8031B4F0))
#define D_8031B730 (&HLV_GLOBAL(HLV_NS::f32, 0x8031B730, 0x8031B730))  // farthest visible centre
#define D_8031B740 (&HLV_GLOBAL(HLV_NS::f32, 0x8031B740, 0x8031B740))  // centre at half that depth
#define D_8028B9F0 (&HLV_GLOBAL(HLV_NS::f32, 0x8028B9F0, 0x8028B9F0))  // season factors
#define D_8028BAB0 (&HLV_GLOBAL(HLV_NS::f32, 0x8028BAB0, 0x8028BAB0))  // steering reference vector

void VxCtlAi(VxVehicle* car);
void VxCtlAiBody(VxVehicle* car);
s32 VxAiScanCorridor(VxVehicle* car, s32 depth, s32 node, u32 path);
void VxCarLineFit(VxVehicle* car);
void VxStub80228E44();

// The look-ahead point: the centre of the node reached after walking L
// units on from the car's node.
void VxAiLookAhead(const VxVehicle* car, f32 L, f32* out);

HLV_END
