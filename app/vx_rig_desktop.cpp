// The desktop program: its frame hook runs no hand-off.
#include "app/vx_rig.h"

VX_NS_BEGIN

void plat_rig_handoff(void) {}

VX_NS_END
