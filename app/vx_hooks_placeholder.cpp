// Placeholders of the app layer's hooks for game B: each keeps the program
// running and does nothing else.
#include "app/vx_hooks.h"
#include "gameb/platform/placeholder.h"

VX_NS_BEGIN

void vx_race_finish_clear(void) { VX_PLACEHOLDER(); }

VX_NS_END
