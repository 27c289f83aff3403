// The race step's phone, progress and options calls where no app layer
// answers them (the desktop program; in the app's build the app's layer
// answers where it is linked): not the phone, no shared progress (a table of
// best times that starts empty each run), no app options (none set or changed) and every text the
// string library's. The pause page is app_pause_vx's or app_pause_desktop's.
#include "app/lu_option.h"
#include "app/vx_hooks.h"
#include "gameb/race/race.h"

// Weak: the app's options layer, where it is linked, answers instead.
__attribute__((weak)) int lu_option(unsigned) { return 0; }
__attribute__((weak)) void lu_option_set(unsigned, int) {}
__attribute__((weak)) const char* lu_vx_string(int) { return nullptr; }

VX_NS_BEGIN

// Not the phone: the phone host answers 1 where it is linked.
__attribute__((weak)) int32_t lu_phone(void) { return 0; }

LuVxTimes* lu_progress_times_vx(void) {
  static LuVxTimes times;
  return &times;
}

VX_NS_END
