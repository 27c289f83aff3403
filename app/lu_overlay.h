// The app's pause menu and overlay renderer, as the games' renderers call
// them: game A's and game B's back ends draw the pause overlay over their
// last frame, game A's frame-end hold steps the menu (the pause button's
// poll is in lu_input.h).
#pragma once

#include <cstdint>

struct gpu_device;
struct gpu_command_buffer;
struct gpu_texture;

// Encodes the pause overlay into dest (BGRA8 or RGBA8) on cb: the game
// frame's top-left frame_w x frame_h, captured once per opening (its colours
// square-rooted first when gamma is set), shrunk, blurred and dimmed over the
// viewport (x, y, w, h in dest's pixels), the panel blended on top. 1 when
// drawn; 0 when the overlay is off or the renderer cannot draw. The caller
// presents and commits.
int32_t lu_ov_metal_draw(gpu_device* dev, gpu_command_buffer* cb, gpu_texture* dest, gpu_texture* frame,
                         int32_t frame_w, int32_t frame_h, int32_t gamma, int32_t x, int32_t y, int32_t w,
                         int32_t h);
// After the overlay's command buffer completed: saves tex (shared storage,
// BGRA8 or RGBA8) as dir/pause_NNN.png once per panel drawn; 1 when written.
int32_t lu_ov_metal_shot(gpu_device* dev, gpu_texture* tex, const char* dir);

// 1 while the overlay is shown.
int lu_overlay_on();
// Who opened it: 0 game A's frame-end hold, 1 a race.
int lu_overlay_owner();
void lu_overlay_owner_set(int owner);

// The hand-over record between the pause menu and the renderers: the panel
// image (red in the low byte) and the counts that tell a renderer to capture
// its background again (each opening) or upload the panel (each show).
struct lu_overlay_rec {
  int32_t on;
  uint32_t captures;
  const uint32_t* pixels;
  int32_t width, height;
  uint32_t updates;
};
// Publishes a panel image; the caller keeps it alive and unchanged until it
// has drawn into its other buffer. Turns the overlay on.
void lu_overlay_show(const uint32_t* pixels, int32_t width, int32_t height);
void lu_overlay_hide();
// The record under the overlay lock while the overlay is on (null when it
// is off: the lock is then not held); lu_overlay_done releases it.
const lu_overlay_rec* lu_overlay_begin();
void lu_overlay_done();
// The panel's rectangle in a target: the largest whole scale that keeps it
// within 92 % of the target both ways (a fraction when even 1 does not),
// centred; all zero for an empty panel.
void lu_overlay_place(float target_w, float target_h, float panel_w, float panel_h, float* x, float* y, float* w,
                      float* h);
// The blur of a game frame: the shrink factor, the shrunk size, and the
// standard deviation left for the blur in shrunk pixels.
void lu_overlay_blur_plan(int32_t frame_w, int32_t frame_h, int32_t* factor, int32_t* small_w, int32_t* small_h,
                          float* sigma);
// Gaussian weights 0..6 for sigma, normalised over the 13 taps.
void lu_overlay_weights(float weights[7], float sigma);
// One step of the open pause menu; non-zero while it stays open.
int lu_pause_frame();
// The event router offers every event to the pause menu first; non-zero
// when the menu took it.
struct host_event;
int lu_pause_event(const host_event* ev);
// The pad buttons the pause menu still holds back from that pad's game.
uint32_t lu_pause_pad_mask(int pad);
