// The desktop program's forms of the app's calls in game B's menus: the
// pointer is never hidden and keeps its position (no keyboard-navigation
// mode), and the menus carry no app rows.
#include "app/vx_hooks.h"

VX_NS_BEGIN

void lu_menu_nav(int32_t*, int32_t*) {}
int32_t lu_menu_pointer_hidden(void) { return 0; }
void lu_vx_version_row(VxPhase*, VxUiPage*) {}
// The options screen has no row for it here.
int32_t lu_menuopts_fn(VxUiCtl*) { return 1; }

VX_NS_END
