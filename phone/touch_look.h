// The touch controls' look: the wheel, the pedal, the pause button and the
// note drawn over the screen's picture.
#pragma once

#include <cstdint>

#include "phone/touch.h"

// Draws the shown views over an RGBA8 picture (rows of w * 4 bytes, red
// first), `scale` pixels per point, at media time `now`.
void touch_look_draw(uint8_t* rgba, int32_t w, int32_t h, float scale, const TouchViews& v, double now);
