// The desktop programs have no shared progress: it reads as seeded (so game
// A's save media seed nothing), erasing it does nothing, no generation or
// version ever changes, the records and unlock words are left as they are.
// Weak, so that a suite can give its own.
#include "app/lu_progress.h"

__attribute__((weak)) int lu_progress_seeded() { return 1; }
__attribute__((weak)) void lu_progress_seed_hlv(const void*) {}
__attribute__((weak)) void lu_progress_seed_done() {}
__attribute__((weak)) void lu_progress_erase() {}
__attribute__((weak)) unsigned lu_progress_gen() { return 0; }
__attribute__((weak)) unsigned lu_progress_season_ver() { return 0; }
__attribute__((weak)) void lu_progress_hlv(unsigned short*, unsigned short*, unsigned short*) {}
__attribute__((weak)) void lu_progress_season_get_hlv(void*) {}
__attribute__((weak)) unsigned lu_progress_season_put_hlv(const void*) { return 0; }
