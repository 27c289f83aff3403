// Input for front_run bodies that need presses at moments they choose: each
// press is added to the run's input script from the next retrace on (the
// script read again), held four retraces, and the frames run until it is
// released; a click places the paint shop's cursor first.
#pragma once

#include <functional>

#include "gamea/console/hlv.h"

namespace HLV_NS {

// Frames of the current mode.
void paint_frames(s32 n);
// Presses keys (script names joined by "+"); before runs ahead of every frame
// until the press is over.
void paint_press(const char* keys, const std::function<void()>& before = {});
// The paint shop's cursor to (x, y), then A.
void paint_click(s32 x, s32 y, const std::function<void()>& before = {});

}  // namespace HLV_NS
