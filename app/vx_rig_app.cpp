// The app's build: the frame hook first runs the race and menus hand-off.
#include "app/vx_hooks.h"
#include "app/vx_rig.h"

VX_NS_BEGIN

void plat_rig_handoff(void) { plat_race_frame(); }

VX_NS_END
