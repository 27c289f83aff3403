// Car body dents: a hard impact pushes the vertices of the car's own model
// that face it inward, counted per impact direction.
#pragma once

#include "gamea/race/vx_records.h"

HLV_BEGIN

enum : u32 {
  VX_MODEL_SLOTS_ADDR = 0x803C8000,  // four car model slots, one after another
  VX_MODEL_SLOT_SIZE = 57224,
};

// Dents the car's model from an impact at pt (car axes) of strength a.
void VxHudArrowDraw(VxVehicle* car, const f32* pt, u8 a);
// Clears the damage per sector and the jitter.
void VxAiInputClear(VxVehicle* car);

HLV_END
