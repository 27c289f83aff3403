// The app's pause menu and overlay renderer, as the games' renderers call
// them: game A's and game B's back ends draw the pause overlay over their
// last frame, game A's frame-end hold steps the menu (the pause button's
// poll is in lu_input.h).
#pragma once

#include <cstdint>

struct gpu_device;
struct gpu_command_buffer;
struct gpu_texture;

// Draws the pause overlay into dest over the game frame (frame_w x frame_h),
// which is placed at (x, y, w, h) in dest; nonzero when an overlay was drawn.
int32_t lu_ov_metal_draw(gpu_device* dev, gpu_command_buffer* cb, gpu_texture* dest, gpu_texture* frame,
                         int32_t frame_w, int32_t frame_h, int32_t flags, int32_t x, int32_t y, int32_t w,
                         int32_t h);
// Saves the overlay panel texture as a PNG file into dir (once per panel change).
void lu_ov_metal_shot(gpu_device* dev, gpu_texture* tex, const char* dir);

// 1 while the overlay is shown.
int lu_overlay_on();
// Who opened it: 0 game A's frame-end hold, 1 a race.
int lu_overlay_owner();
// One step of the open pause menu; non-zero while it stays open.
int lu_pause_frame();
// The event router offers every event to the pause menu first; non-zero
// when the menu took it.
struct host_event;
int lu_pause_event(const host_event* ev);
// The pad buttons the pause menu still holds back from that pad's game.
uint32_t lu_pause_pad_mask(int pad);
