// The hand-off's and race pads' calls in the desktop program, which hands
// nothing: no handed second car, no controller banner; the human cars' pads
// are game B's own input, no reset is ever asked, and the input translates
// two cars in a two-player race.
#include "app/vx_hooks.h"
#include "gameb/race/car.h"

VX_NS_BEGIN

int32_t vx_race_car2(int32_t deflt) { return deflt; }
void vx_race_setup2(int32_t*, int32_t*, int32_t*, int32_t*) {}

void vx_race_pads(void) {}
int32_t vx_race_humans(void) { return g_vxRaceNEntrant >= 2 ? 2 : 1; }
int32_t vx_race_reset_take(VxCar*) { return 0; }
void lu_pads_race(void) {}
void lu_pads_menu(void) {}

VX_NS_END

extern "C" void vx_race_gone(void) {}
