// The force stages that hold a game B car on the road: the suspension
// springs, the tyre traction limited by the load, and the axle grip that
// decides per axle whether the car grips or slides sideways.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxRigidBody;

// The grip tables of the loaded track: per tyre index (tyre type x 24 +
// weather block x 8 + surface) the sliding traction factor and the axle grip
// factor; per weather-surface index the ceiling of the slide force.
extern const float* g_pVxCarPhysGrip;
extern const float* g_pVxCarPhysDrvT1;
extern const float* g_pVxCarPhysDrvT2;
// Picks the table set and the hard-impact damping of a track: tracks 5 and
// 11 and every track above 12 take the B set (damping 0.9), the rest the A
// set (1.0).
void VxCarPhysGripTablesSet(int32_t track);

// The z forces of the body's four spring nodes (the head of its force list)
// and the wheels' contact counters.
void VxCarPhysSpring(VxRigidBody* body);
// The wheel's tyre force into its tyre node (the head of its force list),
// its spin and roll; adds to the axle's drive sum.
void VxCarPhysTyre(VxRigidBody* body, VxRigidBody* wheel, float* driveSum, uint8_t* slide);
// The axle grip and the rewrite of the body's velocity and yaw rate; run on
// the ticks that complete a 30 Hz tick.
void VxCarPhysDriveMatch(VxRigidBody* body, float rearSum, float frontSum, uint8_t* rearSlide, uint8_t* frontSlide);

VX_NS_END
