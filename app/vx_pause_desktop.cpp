// The race step's pause and phone calls as the desktop program answers them,
// which has no app layer: no pause page (the pause menu reads the input
// poll's word), not the phone, no shared progress (a table of best times that
// starts empty each run) and no app options. The app's build takes the same
// answers until its pause page is built.
#include "app/lu_option.h"
#include "app/vx_hooks.h"
#include "gameb/race/race.h"

// Weak: the app's options layer, where it is linked, answers instead.
__attribute__((weak)) int lu_option(unsigned) { return 0; }
// Every text the string library's.
__attribute__((weak)) const char* lu_vx_string(int) { return nullptr; }

VX_NS_BEGIN

void lu_pause_note(uint32_t) {}
uint32_t lu_pause_take(void) { return g_VxX18ABAD0; }
int32_t lu_pause_active(void) { return 0; }
void lu_pause_open(void) {}
void lu_pause_step(uint32_t) {}
// Resume, restart, effects, music, leave, quit.
int32_t lu_pause_rows(void) { return 6; }
int32_t lu_pause_tap(int32_t, int32_t, int32_t* activate, float, float) {
  *activate = 0;
  return 0;
}

// Not the phone: the phone host answers 1 where it is linked.
__attribute__((weak)) int32_t lu_phone(void) { return 0; }

LuVxTimes* lu_progress_times_vx(void) {
  static LuVxTimes times;
  return &times;
}

VX_NS_END
