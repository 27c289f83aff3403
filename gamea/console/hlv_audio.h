// The audio interface (the calls that the start-up and the statistics make).
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

void hlv_audio_init();
// Milliseconds of sound waiting in the host ring; -1 without a device.
s32 hlv_audio_buffered_ms();

HLV_END
