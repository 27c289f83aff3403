// Car reset and placement (the boot-time reset of all cars and pads).
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

void VxEntAllReset();

HLV_END
