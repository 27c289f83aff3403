// The desktop program's forms of the menus' keyboard-navigation mode: the
// pointer is never hidden and keeps its position.
#include "app/vx_hooks.h"

VX_NS_BEGIN

void lu_menu_nav(int32_t*, int32_t*) {}
int32_t lu_menu_pointer_hidden(void) { return 0; }

VX_NS_END
