// Ranking by progress, and the sharing of the season race's car slots
// among its twenty entities.
#pragma once

#include "gamea/race/vx_records.h"

HLV_BEGIN

enum : s32 { VX_SLOT_HOLD = 60 };

// Compares the f32 keys at a and b: 1 above, -1 below, else 0.
s32 VxRankCmpKey(const void* a, const void* b);
// Places of the entities still racing, from their progress.
void VxRankUpdate();
// Hands the AI car slots to the entities nearest this human car.
void VxCarSlotSwap(VxVehicle* car);

HLV_END
