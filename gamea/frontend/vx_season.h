// The season screens' state: the overview's blink timer, its text buffers
// (the ghost a load fills is the race's ghost store). The routines are declared with the
// screens in vx_front.h.
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

#define D_80271D5C HLV_GLOBAL(HLV_NS::f32, 0x80271D5C, 0x80271D5C)      // overview blink timer, seconds
#define D_80315EE8 (&HLV_GLOBAL(char, 0x80315EE8, 0x80315EE8))          // text buffer, 80 bytes
#define D_80315F38 (&HLV_GLOBAL(char, 0x80315F38, 0x80315F38))          // text buffer, 80 bytes


HLV_END
