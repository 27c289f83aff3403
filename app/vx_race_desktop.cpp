// The race step's app calls in the desktop program, which has no app layer:
// no handed second car, no shared progress (a table of best times that starts
// empty each run) and no app options. The human cars' pads are game B's own
// input, no reset is ever asked, and the input translates two cars in a
// two-player race.
#include "app/lu_option.h"
#include "app/vx_hooks.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"

// Weak: the app's options layer, where it is linked, answers instead (no
// option set or changed, every text the string library's).
__attribute__((weak)) int lu_option(unsigned) { return 0; }
__attribute__((weak)) void lu_option_set(unsigned, int) {}
__attribute__((weak)) const char* lu_vx_string(int) { return nullptr; }

VX_NS_BEGIN

int32_t vx_race_car2(int32_t deflt) { return deflt; }
void vx_race_setup2(int32_t*, int32_t*, int32_t*, int32_t*) {}

// Not the phone: the phone host answers 1 where it is linked.
__attribute__((weak)) int32_t lu_phone(void) { return 0; }

LuVxTimes* lu_progress_times_vx(void) {
  static LuVxTimes times;
  return &times;
}

void vx_race_pads(void) {}
int32_t vx_race_humans(void) { return g_vxRaceNEntrant >= 2 ? 2 : 1; }
int32_t vx_race_reset_take(VxCar*) { return 0; }

VX_NS_END
