// The desktop program plays no rumble: its pulse table stays idle.
#include "app/vx_hooks.h"

VX_NS_BEGIN

VxRumblePulse g_vxRumblePulse[2];

void lu_rumble_lock(void) {}
void lu_rumble_unlock(void) {}
void lu_rumble_start(int32_t, int32_t, int32_t, int32_t) {}
void lu_rumble_knocks(VxCar*) {}
void lu_rumble_frame(void) {}

VX_NS_END
