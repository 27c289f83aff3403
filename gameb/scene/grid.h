// Runs of the track's 64 x 64 collision grid.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// The cursor of the grid cell under (x, y): the low 16 bits the start of the
// cell's run in the collision grid's triangle index list, the high 16 bits
// its length; 0 outside [0, 2048) in x or y, and for a grid table that does
// not fit the track image or a run that does not lie inside the list.
uint32_t VxGrid64Sample(float x, float y);

VX_NS_END
