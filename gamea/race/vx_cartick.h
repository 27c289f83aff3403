// The per-car race tick: body damage from a hard impact, the race clocks
// and HUD message timers, the wrong-way and gate checks, the car's grid cell
// and its place on the track's path sections, the race velocity.
#pragma once

#include "gamea/race/vx_records.h"

HLV_BEGIN

// Track header words of the path (big-endian).
enum : u32 {
  VX_TRK_SEARCH_LO = 0x28,  // f32 bounds: (hi - lo)^2 starts the search
  VX_TRK_SEARCH_HI = 0x2C,
  VX_TRK_SECTIONS = 0x78,   // console address of the section pointers (u32 each)
  VX_TRK_SECTION_COUNT = 0x7C,
};

void VxCarEntTick(VxEntity* ent);
s32 VxCarGridCell(VxVehicle* car);
s32 VxCarTrackLocate(VxVehicle* car);
void VxCarTickClocks(VxVehicle* car);
void VxCarTickMessages(VxVehicle* car);

HLV_END
