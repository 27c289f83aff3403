// Frame statistics of the renderer's frame end (read by the clock's statistics).
#pragma once

#include "gamea/console/hlv.h"

#include <atomic>

HLV_BEGIN

extern std::atomic<u32> hlv_rcp_frames;      // graphics frames rendered
extern std::atomic<u64> hlv_rcp_end_ns;      // time spent in frame ends
extern std::atomic<u64> hlv_rcp_end_max_ns;  // the longest frame end

HLV_END
