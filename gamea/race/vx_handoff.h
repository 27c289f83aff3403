// Race and menus hand-off (the boot's question whether to start in the
// shared menus).
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

s32 hlv_menus_at_boot();

HLV_END
