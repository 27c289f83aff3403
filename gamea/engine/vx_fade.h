// Screen wipes and volume fades (the start-up's fade level).
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

void VxFadeSet(f32 level);

HLV_END
