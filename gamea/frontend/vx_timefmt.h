// The time text of the results, the season table and the race messages.
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

enum : u32 { VX_TIME_TEXT = 16 };  // the longest text with its end byte

// Writes minutes'seconds"hundredths of int(seconds x 100) into buffer (at
// least VX_TIME_TEXT bytes); times outside the int range count as the largest.
void VxTimeFormat(char* buffer, f32 seconds);

HLV_END
