// Stand-ins for routines that the engine's built parts call and later work
// carries over: the app layer's option and controller banner (no option
// set, no banner).
#include "app/lu_option.h"

// The app layer (one for both builds, hence weak).
__attribute__((weak)) int lu_option(unsigned) { return 0; }
__attribute__((weak)) int lu_pad_banner(char[2][48]) { return 0; }
