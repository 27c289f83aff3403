// The performance meter (the marks the task-done forwarders set).
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

void VxPerfMark(s32 bar, s32 r, s32 g, s32 b, s32 a);

HLV_END
