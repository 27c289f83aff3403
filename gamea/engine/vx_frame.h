// Frame begin and end (the frame end that every mode closes with).
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

void VxFrameEnd();

HLV_END
