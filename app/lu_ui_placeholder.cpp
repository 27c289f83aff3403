// Game B's title picture for game A's builds until the app's drawing is
// built: there is none. Weak, so that the app layer's own definition takes
// its place.
#include "app/lu_ui.h"

__attribute__((weak)) int lu_vx_logo(void*, unsigned, int*, int*) { return 0; }
