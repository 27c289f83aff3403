// Placeholder of the app layer's pause menu for game A until the app layer
// is built: no pause menu. Weak, so that the app layer's own definition takes
// its place.
#include "app/lu_input.h"

__attribute__((weak)) int lu_pause_poll(int32_t) { return 0; }
