// The interface memory arena (the start-up's resets).
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

void VxIfaceMemReset();
void VxPaintShopMemInit();

HLV_END
