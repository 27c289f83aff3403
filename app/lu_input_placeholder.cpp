// Placeholders of the app layer's bindings and pause menu for game A until
// the app layer is built: no bound input, no pause menu. Weak, so that the
// app layer's own definitions take their place.
#include "app/lu_input.h"

__attribute__((weak)) void lu_player_menu(int, const uint8_t*, const host_pad*, uint16_t* buttons, int8_t* x,
                                          int8_t* y) {
  *buttons = 0;
  *x = 0;
  *y = 0;
}
__attribute__((weak)) uint32_t lu_player_actions(int, const uint8_t*, const host_pad*) { return 0; }
__attribute__((weak)) int lu_pause_poll(int32_t) { return 0; }
