// Race results and season bookkeeping: the result store of the human
// players, the season points, and the season's progress after the results.
#pragma once

#include "gamea/frontend/vx_front.h"  // VX_SEASON_RACES, the rounds a season record holds
#include "gamea/race/vx_records.h"

HLV_BEGIN

// The result store, one entry per human player.
#define D_80315D60 (&HLV_GLOBAL(HLV_NS::s32, 0x80315D60, 0x80315D60))  // place
#define D_80315D68 (&HLV_GLOBAL(HLV_NS::f32, 0x80315D68, 0x80315D68))  // race time
#define D_80315D78 (&HLV_GLOBAL(HLV_NS::f32, 0x80315D78, 0x80315D78))  // lap times, 5 per player
#define D_80315DA0 (&HLV_GLOBAL(HLV_NS::s32, 0x80315DA0, 0x80315DA0))  // best lap index
#define D_80315DA8 (&HLV_GLOBAL(HLV_NS::s32, 0x80315DA8, 0x80315DA8))  // laps done
#define D_80270790 HLV_GLOBAL(HLV_NS::s32, 0x80270790, 0x80270790)     // the store holds this race
// The results screen's messages (console addresses of texts) and their count.
#define D_80315DB0 (&HLV_GLOBAL(HLV_NS::u32, 0x80315DB0, 0x80315DB0))
#define D_802707C0 HLV_GLOBAL(HLV_NS::s32, 0x802707C0, 0x802707C0)
// Points per place (bytes, 20 places).
#define D_802707AC (&HLV_GLOBAL(HLV_NS::u8, 0x802707AC, 0x802707AC))

enum : s32 {
  VX_RESULT_LAPS = 5,
  VX_RESULT_MSGS = 16,  // room of the message list
  VX_SEASON_RACES_AT = 8,
  VX_SEASON_POINTS_AT = 12,
  VX_SEASON_CARS_AT = 18,
  VX_SEASON_ROUNDS_AT = 20,
};

// A word of a season record (s within the table), and the races of it
// that a player record can hold (0 to VX_SEASON_RACES).
s32 vx_season_word(s32 s, s32 off);
s32 vx_season_races(s32 s);

void VxRaceResultSave();
void VxRaceResultRestore();
void VxSeasonRaceDone();

HLV_END
