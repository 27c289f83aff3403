// The keyboard-navigation mode of game B's menus: a navigation key turns it
// on, a pointer movement off; while it is on the pointer is parked at the
// top-left corner of the widened surface, so only the focus cursor selects.
#include "app/vx_hooks.h"
#include "gameb/platform/input.h"
#include "gameb/race/race.h"

#include <initializer_list>

VX_NS_BEGIN

namespace {
int32_t s_on;
int32_t s_seq;
}  // namespace

void lu_menu_nav(int32_t* x, int32_t* y) {
  if (plat_pointer_seq != s_seq) s_on = 0;
  for (int32_t key : {0xC8, 0xD0, 0xCB, 0xCD, 0x1C, 0x9C})
    if (g_VxDikEdge[key]) s_on = 1;
  if (s_on) {
    plat_mouse_park();
    if (x) *x = -lu_menu_ox();
    if (y) *y = 0;
  }
  s_seq = plat_pointer_seq;
}

int32_t lu_menu_pointer_hidden(void) { return s_on; }

VX_NS_END
