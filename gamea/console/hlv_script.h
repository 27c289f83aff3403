// Input scripts ("--script FILE"): controller states by retrace for players
// 1 and 2, and the script's "pak", "rumble" and "frames" lines.
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

// Buttons and stick of one player (stick y up positive).
struct hlv_player_state {
  u16 buttons;
  s8 x, y;
};

// Reads a script; the run is scripted from then on. An unopenable file ends
// the process with status 1; a line with an unknown word is reported with
// its number and skipped.
void hlv_script_load(const char* path);
s32 hlv_scripted();
// The state of player 0 or 1 at a retrace: that of its last event at or
// before it, else nothing pressed.
hlv_player_state hlv_script_at(s32 player, u32 retrace);
// 2 when the script has events for player 2, else 1.
s32 hlv_script_pads();

HLV_END
