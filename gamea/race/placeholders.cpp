// Stand-ins for the race's routines until they are carried over.
#include "gamea/race/vx_handoff.h"
#include "gamea/race/vx_reset.h"

HLV_BEGIN

void VxEntAllReset() {}
s32 hlv_menus_at_boot() { return 0; }

HLV_END
