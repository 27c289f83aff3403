// The screen's composition at each display tick: the game view's last
// presented picture at the game frame, black insets, the touch controls
// blended over, into the window's layer (headless: an off-screen layer).
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

// Black screen of sw x sh RGBA pixels with a gw x gh BGRA picture (rows of
// gw * 4 bytes) copied to (gx, gy), cut at the screen's edges.
void compose_screen(uint8_t* rgba, int32_t sw, int32_t sh, const uint8_t* bgra, int32_t gw, int32_t gh, int32_t gx,
                    int32_t gy);

// The layer the screen is shown in (the window's, or an off-screen one).
void compositor_open(gpu_layer* out);
gpu_layer* compositor_layer(void);
// One composition and present; media time `now` for the controls' look.
void compositor_tick(double now);
