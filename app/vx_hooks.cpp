// The app layer's hooks into game B's race.
#include "app/vx_hooks.h"
#include "gameb/race/racestep.h"

VX_NS_BEGIN

void vx_race_finish_clear(void) { g_vxRaceFinishBeacon = 0; }

VX_NS_END
