// The app layer's options and controller banner for game A's desktop builds:
// every option reads 0 and no banner is shown. Weak, so that a suite can
// define its own.
#include "app/lu_option.h"

__attribute__((weak)) int lu_option(unsigned) { return 0; }
__attribute__((weak)) int lu_pad_banner(char[2][48]) { return 0; }
__attribute__((weak)) void lu_pad_banner_clock(uint64_t (*)(void)) {}
