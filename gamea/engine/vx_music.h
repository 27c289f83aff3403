// The XM music player (its start-up).
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

// Starts the player on the module at console address module, work area at work.
void VxMusicInit(u32 module, u32 work);

HLV_END
