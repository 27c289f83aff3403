// The touch controls' look: the wheel, the brake pedal, the pause button and
// the sound filter's note drawn over the surface's picture in software. It
// keeps each view's last rendering and redraws it only when the view or the
// picture's size or scale changes: one thread draws (the shell's main one).
#pragma once

#include <cstdint>

#include "phone/touch.h"

// Draws the shown touch views over a premultiplied-free RGBA8 picture of the
// surface (w x h pixels, rows of w * 4 bytes, red first), at `scale` pixels per
// point; `now` is the media time for the note's fade.
void touch_look_draw(uint8_t* rgba, int32_t w, int32_t h, float scale, const TouchViews& v, double now);
