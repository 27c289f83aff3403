// The renderer's back end (what the start-up and the clock's statistics use).
#pragma once

#include "gamea/console/hlv.h"

#include <atomic>

HLV_BEGIN

// Takes the window's layer; once, after the window opened.
void rdr_window();
// Presents that reached the screen, or -1 while nobody counts them.
extern std::atomic<s32> hlv_frames_shown;

HLV_END
