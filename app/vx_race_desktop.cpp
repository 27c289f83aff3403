// The race's player-pad calls in the desktop program, which has no app
// layer: the pads of the human cars are game B's own input, no reset is ever
// asked, and the input translates two cars in a two-player race.
#include "app/vx_hooks.h"
#include "gameb/race/car.h"

VX_NS_BEGIN

void vx_race_pads(void) {}
int32_t vx_race_humans(void) { return g_vxRaceNEntrant >= 2 ? 2 : 1; }
int32_t vx_race_reset_take(VxCar*) { return 0; }

VX_NS_END
