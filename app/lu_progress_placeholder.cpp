// The app layer's shared progress until it is built: erasing it does
// nothing. Weak, so that the app layer's own definition takes its place.
#include "app/lu_progress.h"

__attribute__((weak)) void lu_progress_erase() {}
