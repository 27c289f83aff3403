// Race and menus hand-off: a race or the front menus can be handed to an
// engine the app registered; the race's result comes back in race_result.
#pragma once

#include "gamea/console/hlv.h"

#include <cstdint>

// The race handed to the other engine, 16 little-endian i32.
struct race_request {
  int32_t mode;  // race kind 0-5
  int32_t track;
  int32_t mirrored;
  int32_t weather;
  int32_t laps;
  int32_t car;
  int32_t handling;
  int32_t auto_box;
  int32_t tires;
  int32_t susp;
  int32_t piece;  // demo variant
  int32_t players;
  int32_t car2;  // -1 with one player
  int32_t car2_auto;
  int32_t car2_tires;
  int32_t car2_susp;
};
static_assert(sizeof(race_request) == 64, "race_request is 64 bytes");

// One player's result.
struct race_result {
  int32_t left;  // 1 when the player left before the end
  int32_t place;
  int32_t laps;
  float total;
  float best;
  int32_t best_lap;
  float lap[12];
};
static_assert(sizeof(race_result) == 72, "race_result is 72 bytes");

typedef int32_t (*hlv_race_engine_fn)(race_request* req, race_result* res);
typedef void (*hlv_menus_engine_fn)();
typedef void (*hlv_other_engine_fn)(int32_t menus);

extern "C" {
hlv_race_engine_fn HLV_ENTRY(race_engine)(hlv_race_engine_fn fn);
hlv_menus_engine_fn HLV_ENTRY(menus_engine)(hlv_menus_engine_fn fn);
hlv_other_engine_fn HLV_ENTRY(other_engine)(hlv_other_engine_fn fn);
void HLV_ENTRY(boot_to_menu)(int32_t flag);
float HLV_ENTRY(race_speed)(void);
}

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
