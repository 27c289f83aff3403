// Race and menus hand-off: a race or the front menus can be handed to an
// engine the app registered; the race's result comes back in race_result.
#pragma once

#include "gamea/console/hlv.h"
#include "gamea/race/race_records.h"

HLV_BEGIN

s32 hlv_race_handoff_on();
// 1 when the race was run by a registered engine (the next mode is set).
s32 VxRaceHandoff();
// Re-bases the game clock after a blocking stop, so the time spent blocked
// is not counted.
void hlv_clock_resume();
void hlv_menus_away();
void hlv_menus_other(s32 v);
// 1 when the build starts in the shared menus.
s32 hlv_menus_at_boot();
void hlv_menus_boot_leave();
// The test engine selected by HLV_HANDOFF_FAKE.
s32 fake_engine(race_request* req, race_result* res);

HLV_END
