// The video interface, cartridge reads and task dispatch (the routines that
// the start-up and the clock call).
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

// Takes the control word of a console video mode record.
void hlv_video_mode(const void* mode);
// The big-endian cartridge word at off (low 28 bits) in host order; 0.
s32 hlv_rom_word(u32 off, u32* dst);
// The retrace work: input frame, then present.
void hlv_vi_retrace();

HLV_END
