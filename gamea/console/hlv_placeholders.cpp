// Stand-ins for console-service and renderer routines that are not carried
// over yet; each keeps the program running and does nothing more: no shared
// progress.
#include "app/lu_progress.h"
#include "gamea/console/hlv_vi.h"

// The app layer's shared progress (one for both builds, hence weak).
__attribute__((weak)) int lu_progress_seeded() { return 1; }
__attribute__((weak)) void lu_progress_seed_hlv(const void*) {}
__attribute__((weak)) void lu_progress_seed_done() {}
