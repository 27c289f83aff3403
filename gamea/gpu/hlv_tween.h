// Frame interpolation (the calls that a blocking receive makes).
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

// 1 on the thread that runs graphics tasks while interpolation is on.
s32 hlv_tween_render_thread();
// Presents one interpolated frame (graphics lock held); 1 when it did.
s32 hlv_tween_present();

HLV_END
