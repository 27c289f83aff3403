// Placeholders of the pause menu and overlay for game A's builds until the
// app layer is built: the menu never opens and the overlay never draws.
// Weak, so that the app layer's own definitions (and, where game B is linked
// too, its placeholders) take their place.
#include "app/lu_overlay.h"

__attribute__((weak)) int lu_overlay_on() { return 0; }
__attribute__((weak)) int lu_overlay_owner() { return 0; }
__attribute__((weak)) int lu_pause_frame() { return 0; }
__attribute__((weak)) int32_t lu_ov_metal_draw(gpu_device*, gpu_command_buffer*, gpu_texture*, gpu_texture*, int32_t,
                                               int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return 0;
}
__attribute__((weak)) void lu_ov_metal_shot(gpu_device*, gpu_texture*, const char*) {}
