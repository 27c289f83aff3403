// The race mode (the frame end paces race frames apart; the pads and the
// rumble ask whether it is the current mode), and the race's current car and
// camera, kept as host pointers (converted pointer arrays of one entry each).
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

// The race's mode function: one race tick and frame per call.
void VxRaceTick();
// Advances the game clock by one tick and polls the pads; the tick time in
// D_8028AAD8 (seconds) and D_8028AADC (ms).
void VxClockTick();

// Car-kind table D_8028AE0C: 13 records of 96 bytes (host order after the lift).
enum : u32 {
  VX_KIND_TABLE = 0x8028AE0C,
  VX_KINDS = 13,
  VX_KIND_REC = 96,
  VX_KIND_ROM = 20,      // ROM offset of the packed model file
  VX_KIND_PRESENT = 24,
  VX_KIND_SIZE = 28,     // unpacked model size, filled when read
  VX_KIND_LEN = 88,      // f32 length scale
  VX_KIND_WIDTH = 92,    // f32 width scale
};

extern void* D_8028AAF0[1];  // current car (VxVehicle), null when none
extern void* D_8028AAF4[1];  // current camera (VxCamera)

HLV_END
