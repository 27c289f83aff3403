// The car physics tick: the ground query, steering, gearbox, engine, torque
// and brake distribution, the 1/30 s step of the body and wheels in its
// stage order, the car's physics set-up, placing a car by a matrix and the
// display matrices built from the bodies.
#pragma once

#include "gamea/race/vx_records.h"

HLV_BEGIN

// Pad action bits the car reads.
enum : u32 {
  VX_ACT_ACCEL = 0x10000,
  VX_ACT_REVERSE = 0x20000,
  VX_ACT_BRAKE = 0x40000,
  VX_ACT_SHIFT_UP = 0x100000,
  VX_ACT_SHIFT_DOWN = 0x200000,
};
enum : s32 { VX_CAR_KINDS = 13 };  // rows of the car-kind physics table

#define D_8028B330 (&HLV_GLOBAL(HLV_NS::u8, 0x8028B330, 0x8028B330))  // car-kind physics rows, 76 bytes
// The steering setting in use: base, rate, gain, slope; and a spare word.
#define D_8028B720 HLV_GLOBAL(HLV_NS::f32, 0x8028B720, 0x8028B720)
#define D_8028B724 HLV_GLOBAL(HLV_NS::f32, 0x8028B724, 0x8028B724)
#define D_8028B728 HLV_GLOBAL(HLV_NS::f32, 0x8028B728, 0x8028B728)
#define D_8028B72C HLV_GLOBAL(HLV_NS::f32, 0x8028B72C, 0x8028B72C)
#define D_8028B730 HLV_GLOBAL(HLV_NS::s16, 0x8028B730, 0x8028B730)

void VxCarPhysTick(VxVehicle* car);
void VxCarPhysStep(VxVehicle* car);
void VxCarDriveInput(VxVehicle* car);
void VxCarPhysInit(VxVehicle* car);
void VxCarPlaceAt(VxVehicle* car, const f32* m);
void VxCarBuildMatrices(VxVehicle* car);

// Rotation matrix (rows 0..2 of a 4x4) to the quaternion (w, x, y, z).
void VxMatToQuat(const f32* m, f32* q);

// True when the car was set up with a model and can be stepped.
s32 VxCarPhysReady(const VxVehicle* car);

HLV_END
