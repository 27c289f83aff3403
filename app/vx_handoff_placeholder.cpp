// Placeholders of the hand-off's calls of game B's menus: the app's front
// end never hands the menus over and a saved season goes nowhere. Each keeps
// the program running and does nothing else.
#include "app/vx_hooks.h"
#include "gameb/platform/placeholder.h"

VX_NS_BEGIN

int32_t vx_menus_own(void) { VX_PLACEHOLDER(); return 0; }
void lu_vx_season_saved(void) { VX_PLACEHOLDER(); }
void vx_menus_leave(void) { VX_PLACEHOLDER(); }

VX_NS_END
