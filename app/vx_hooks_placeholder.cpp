// Placeholders of the app layer's hooks for game B: each keeps the program
// running and does nothing else.
#include "app/vx_hooks.h"
#include "gameb/platform/placeholder.h"

VX_NS_BEGIN

void plat_race_frame(void) { VX_PLACEHOLDER(); }

void lu_pads_race(void) { VX_PLACEHOLDER(); }
void lu_pause_draw(int32_t, int32_t) { VX_PLACEHOLDER(); }
void lu_pads_menu(void) { VX_PLACEHOLDER(); }

VX_NS_END
