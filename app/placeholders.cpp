// Placeholders of the app layer's overlay renderer: each keeps the program
// running and does nothing else.
#include "app/lu_overlay.h"
#include "gameb/platform/placeholder.h"

int32_t lu_ov_metal_draw(gpu_device*, gpu_command_buffer*, gpu_texture*, gpu_texture*, int32_t, int32_t, int32_t,
                         int32_t, int32_t, int32_t, int32_t) {
  VX_PLACEHOLDER();
  return 0;
}
void lu_ov_metal_shot(gpu_device*, gpu_texture*, const char*) { VX_PLACEHOLDER(); }
