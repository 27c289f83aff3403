// Wide-screen placement of game B's fixed game screen on a target of any
// aspect: the frame's wide decision, the widened 3D view, the mirror's
// fitted picture, 2D elements that keep their size and move outwards,
// anchored and grouped, and the mapping of pointers and taps back to game
// pixels.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// A 2D element of a wide frame: its box and the clip it was drawn with.
struct VxHudElem {
  float x0, y0, x1, y1;
  float cx0, cy0, cx1, cy1;
};
static_assert(sizeof(VxHudElem) == 32);
enum : int32_t { VX_HUD_ELEMS = 8187, VX_GROUP_MAX = 3000 };
extern VxHudElem s_el[VX_HUD_ELEMS];

// Decides the frame's wide flag (and returns it).
int32_t plat_glide_wide(void);
// 1 when the target is more than 1 % wider than the game screen.
int32_t plat_split_side(void);
void plat_glide_view(int32_t kind);
void plat_hud_view(int32_t on, int32_t x, int32_t y, int32_t width, int32_t height);
void plat_view_scale(float* sx, float* sy);
int32_t plat_menu_width(void);
// Maps a host pointer position in pointer units to game pixels.
void plat_pointer_to_game(int32_t* x, int32_t* y);
// Maps a tap at normalised target position (u, v) on the element box
// (x0, y0, x1, y1) back to game pixels.
void plat_tap_to_game(const float box[4], float* x, float* y, float u, float v);

// Records a 2D element of a wide frame and returns its transform index.
int32_t xf_2d(float x0, float y0, float x1, float y1);
// Groups the frame's elements and fills their transforms (5 + index).
void xf_group(void);
// The frame-buffer write of an RGB 5-6-5 rectangle, placed like a 2D element.
void vx_gfx_pixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t stride, const uint8_t* pixels);

VX_NS_END
