// Keyboard, pads and input scripts (the calls that the start-up, the event
// pump and the boot check make).
#pragma once

#include "gamea/console/hlv_os.h"

HLV_BEGIN

void hlv_script_load(const char* path);
// OS lock held by the caller.
void hlv_input_key(s32 vk, s32 down);
void hlv_input_scan(s32 scan, s32 down);
void hlv_input_release();
// Fills the connected-ports pattern and the four controller status records.
void hlv_pad_init(hlv_mq* q, u8* pattern, void* status);
void VxPadPollAll();
void VxPadConsume(void* pad, u32 bits);
// The two players' states for a retrace; OS lock held by the caller.
void hlv_input_frame(u32 retrace);

HLV_END
