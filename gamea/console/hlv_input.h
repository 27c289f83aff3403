// The host's side of game A's input: key events, the per-retrace states of
// players 1 and 2 (keyboard and pads, the app's bindings and touch, or the
// input script), and the console's pad calls that hand them out.
#pragma once

#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_pad.h"

HLV_BEGIN

// OS lock held by the caller.
void hlv_input_key(s32 vk, s32 down);
// App builds: the scan-code table.
void hlv_input_scan(s32 scan, s32 down);
// Every key up.
void hlv_input_release();
// The 256 key-down flags by scan code.
const u8* hlv_input_dik();
// The two players' states for a retrace; OS lock held by the caller.
void hlv_input_frame(u32 retrace);

// Fills the connected-ports pattern and the four controller status records.
void hlv_pad_init(hlv_mq* q, u8* pattern, void* status);
// Starts a read: its completion arrives on the serial-interface queue.
void hlv_pad_read(hlv_mq* q);
// The four samples of the last read.
void hlv_pad_get(hlv_cont_pad* samples);
s32 hlv_pads();

// Whether the main menu offers an exit row, and the retrace it was shown at.
s32 hlv_exit_shown();
u32 hlv_exit_menu_frame();
void hlv_exit_game();
// App builds: 2 touch prompts, 1 pad prompts, 0 keyboard prompts.
s32 hlv_input_prompt_mode();

HLV_END
