// Game B's DirectInput-like input devices.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// Creates and acquires the keyboard device (first call only); 0 on failure.
int32_t FUN_100703d0(void);
// Pointer channel fed by the window layer.
void plat_mouse_abs(int32_t x, int32_t y);
void plat_mouse_button(int32_t down);

VX_NS_END
