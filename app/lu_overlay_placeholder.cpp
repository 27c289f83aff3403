// The pause menu's placeholder for game A's builds until the app layer is
// built: the menu never opens. Weak, so that the app layer's own definition
// takes its place.
#include "app/lu_overlay.h"

__attribute__((weak)) int lu_pause_frame() { return 0; }
