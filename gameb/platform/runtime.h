// The release runtime library's services.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

typedef int32_t (*VxOnExitFn)(void);
// Registers a routine to run at exit; null when the table is full.
VxOnExitFn vx_onexit(VxOnExitFn fn);

VX_NS_END
