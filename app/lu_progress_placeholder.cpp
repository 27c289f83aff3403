// The app layer's shared progress until it is built: erasing it does
// nothing. Weak, so that the app layer's own definition takes its place.
#include "app/lu_progress.h"

__attribute__((weak)) void lu_progress_erase() {}
// Reads as seeded, so game A's save media seed nothing.
__attribute__((weak)) int lu_progress_seeded() { return 1; }
__attribute__((weak)) void lu_progress_seed_hlv(const void*) {}
__attribute__((weak)) void lu_progress_seed_done() {}
