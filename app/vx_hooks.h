// The app layer's hooks that game B calls: the per-frame hook with the test
// rig, the test fixtures copied at start and the peer sync of the virtual
// clock. They are part of game B's build and live in its namespace.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

void plat_app_frame(void);
void plat_script_files(void);
void plat_peersync(int64_t now_us);

VX_NS_END
