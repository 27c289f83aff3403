// The app layer's shared season for game A's builds until the shared
// progress is built: no generation or version ever changes, the records and
// unlock words are left as they are. Weak, so that the app layer's own
// definitions take their place.
#include "app/lu_progress.h"

__attribute__((weak)) unsigned lu_progress_gen() { return 0; }
__attribute__((weak)) unsigned lu_progress_season_ver() { return 0; }
__attribute__((weak)) void lu_progress_hlv(unsigned short*, unsigned short*, unsigned short*) {}
__attribute__((weak)) void lu_progress_season_get_hlv(void*) {}
__attribute__((weak)) unsigned lu_progress_season_put_hlv(const void*) { return 0; }
