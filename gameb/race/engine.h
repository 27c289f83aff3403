// A game B car's steering, gearbox and engine: turns the car's control
// record into its steering angle, gear, engine rpm and requested drive and
// brake torques once per tick.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;

// Control flag bits the input stage reads.
enum : uint32_t {
  VX_CTL_THROTTLE = 0x10000,
  VX_CTL_REVERSE = 0x20000,
  VX_CTL_BRAKE = 0x40000,
  VX_CTL_GEAR_UP = 0x100000,
  VX_CTL_GEAR_DOWN = 0x200000,
};

// The ini setting "SpeedSensitive": non-zero slows analog steering with speed.
extern int32_t g_vxSpeedSensitive;

void VxCtlInputApply(VxCar* car);

VX_NS_END
