// Placeholders of the app layer's hooks for game B: each keeps the program
// running and does nothing else.
#include "app/vx_hooks.h"
#include "gameb/platform/placeholder.h"

VX_NS_BEGIN

int32_t lu_menu_ox(void) { VX_PLACEHOLDER(); return 0; }
int32_t lu_menu_backdrop(int32_t, int32_t, int32_t, const VxRect*) { VX_PLACEHOLDER(); return 0; }
void lu_sprite_draw(int32_t, int32_t, int32_t) { VX_PLACEHOLDER(); }
void lu_menu_frame(void) { VX_PLACEHOLDER(); }
void lu_menuopts_release(void) { VX_PLACEHOLDER(); }
void lu_vx_version_release(void) { VX_PLACEHOLDER(); }
void lu_menuopts_refresh(void) { VX_PLACEHOLDER(); }
void vx_race_finish_clear(void) { VX_PLACEHOLDER(); }

VX_NS_END
