// Game B's texts by id, read from the string library.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

int32_t VxStrResLoad(void);
// The text of a string id, null when out of range.
const char* VxStrGet(int32_t id);
void VxStrResFree(void);

VX_NS_END
