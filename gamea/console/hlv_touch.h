// Touch targets and the pointer (the entry that the event pump calls).
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

// At a graphics task load, OS lock held: the build list becomes the ready list.
void hlv_touch_built();

HLV_END

extern "C" {
// Pointer input: button bits, x and y as fractions of the view.
void HLV_ENTRY(pointer)(int buttons, float x, float y);
}
