// The desktop program hands nothing to game B: the menus are never handed
// and a saved season goes nowhere.
#include "app/vx_hooks.h"

VX_NS_BEGIN

int32_t vx_menus_own(void) { return 0; }
void lu_vx_season_saved(void) {}

VX_NS_END
