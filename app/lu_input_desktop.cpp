// The desktop programs map no bindings for game A (its keyboard map and pads
// are its own): no bound input. Weak, so that a suite can give its own.
#include "app/lu_input.h"

__attribute__((weak)) void lu_player_menu(int, const uint8_t*, const host_pad*, uint16_t* buttons, int8_t* x,
                                          int8_t* y) {
  *buttons = 0;
  *x = 0;
  *y = 0;
}
__attribute__((weak)) uint32_t lu_player_actions(int, const uint8_t*, const host_pad*) { return 0; }
