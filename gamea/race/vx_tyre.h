// Tyres, axle grip and suspension: longitudinal tyre forces and wheel spin,
// the kinematic axle model with the brakes, springs, dampers, drag and the
// wheels' short ground probes.
#pragma once

#include "gamea/race/vx_records.h"

HLV_BEGIN

#define D_8028C800 HLV_GLOBAL(HLV_NS::s32, 0x8028C800, 0x8028C800)      // weather 0..4
#define D_802A4A38 (&HLV_GLOBAL(HLV_NS::f32, 0x802A4A38, 0x802A4A38))   // grip, 24 floats
#define D_802A4A98 (&HLV_GLOBAL(HLV_NS::f32, 0x802A4A98, 0x802A4A98))   // upper demand clamp
#define D_802A4AF8 (&HLV_GLOBAL(HLV_NS::f32, 0x802A4AF8, 0x802A4AF8))   // lower demand clamp
#define D_802A4B94 (&HLV_GLOBAL(HLV_NS::f32, 0x802A4B94, 0x802A4B94))   // probe direction (body)
enum : s32 { VX_GRIP_ENTRIES = 24 };

void VxWheelTyre(VxRbBody* body, VxRbBody* wheel, f32* axleSum, u8* axleFlag, f32 dt);
void VxCarAxleGrip(VxRbBody* body, f32* rearSum, f32* frontSum, u8* rearFlag, u8* frontFlag);
void VxTyreSprings(VxRbBody* body);
void VxTyreLoads(VxRbBody* body);
void VxTyreSkidCheck(VxRbBody* body, VxWheelMount* dragMount);
f32 VxWheelGroundProbe(VxRbBody* body, VxRbBody* wheel);
void VxTyreDepthAll(VxRbBody* body);

// The checks made when a race binds its data: the grip tables need a
// positive upper clamp, no lower clamp above it; a car's axles must lie
// apart. 0 with a message through the debug print when they fail.
s32 VxTyreGripCheck();
s32 VxCarAxleCheck(f32 rearX, f32 frontX);

HLV_END
