// Placeholders of the app layer's hooks for game B: each keeps the program
// running and does nothing else.
#include "app/vx_hooks.h"
#include "gameb/platform/placeholder.h"

VX_NS_BEGIN

void plat_app_frame(void) { VX_PLACEHOLDER(); }
void plat_script_files(void) { VX_PLACEHOLDER(); }
void plat_peersync(int64_t) { VX_PLACEHOLDER(); }

VX_NS_END
