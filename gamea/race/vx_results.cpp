// Race results and season bookkeeping.
#include "gamea/race/vx_results.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/race/vx_gates.h"
#include "gamea/race/vx_reset.h"

#include <cstring>

// Carries the human players' race figures from the cars into a store and back, and turns them into
// season points, unlocks and messages. VxRaceResultSave fills the store and raises D_80270790.
// VxRaceResultRestore credits points, place and time to the round a record stands on, then copies
// the store back into the cars. VxSeasonRaceDone moves the records on to their next round, so it
// has to come after the restore, or the credit would land on the wrong round.
HLV_BEGIN

namespace {

constexpr bool kUsa = HLV_BY_BUILD(true, false);

s32 humans() { return VxRaceHumans(); }
// Clamped because the store keeps five lap times a player; a longer copy would run into the next
// player's row.
s32 race_laps() {
  const s32 n = D_8028B304;
  return n < 0 ? 0 : n > VX_RESULT_LAPS ? VX_RESULT_LAPS : n;
}
s32 place_index(s32 p) { return p < 0 ? 0 : p > 19 ? 19 : p; }

// The record of a human car: the one its field names, else the player's own.
VxPlayerRecord* record_of(s32 i) {
  const VxVehicle& car = D_8031B760[i];
  for (s32 k = 0; k < VX_PLAYERS; ++k)
    if (car.player == hlv_addr32(&D_80324300[k])) return &D_80324300[k];
  return &D_80324300[i];
}

const u8* season_rec(s32 s) { return D_8028B944 + VX_SEASON_SIZE * s; }
// A season and round a record may be advanced from.
bool valid(const VxPlayerRecord& r) { return r.season < VX_SEASONS && r.round < vx_season_races(r.season); }

// Once the list holds 16 messages, further ones are dropped and the count stays.
void add(const char* text) {
  s32 n = D_802707C0;
  if (n >= 0 && n < VX_RESULT_MSGS) {
    D_80315DB0[n] = VxRaceText(text);
    D_802707C0 = n + 1;
  }
}
void add_after_blank(const char* text) {
  if (D_802707C0 > 0) add("");
  add(text);
}

// Place 0 is a win, so one other place in the last season ends the check. A record that already
// holds the bit gets neither message nor blank line.
void all_won(VxPlayerRecord& r) {
  const s32 last = VX_SEASONS - 1;
  for (s32 k = 0; k < vx_season_races(last); ++k)
    if (r.places[last][k] != 0) return;
  const bool odd = r.year & 1;
  const u16 bit = odd ? 0x0100 : 0x0008;
  if (r.course_unlock & bit) return;
  if (D_802707C0 > 0) add("");
  add("You Won all races this season!");
  add(odd ? "Bonus: Mirror Mine Track Added!" : "Bonus: Mine Track Added!");
  r.course_unlock |= bit;
}

void year_bonus(VxPlayerRecord& r) {
  struct bonus {
    const char* text;
    u16 bit;
  };
  const bonus list[5] = {{"Bonus: Milk Truck Added!", 0x0400},
                         {kUsa ? "Bonus: Helmet Car Added!" : "Bonus: Type-MN Car Added!", 0x0200},
                         {"Bonus: New Car Added!", 0x0800},
                         {"Bonus: Beach Ball Car Added!", 0x1000},
                         {"Bonus: Mirrored Cars Added!", 0x8000}};
  // Years 0 to 4 give one bonus each; from year 5 on there is neither message nor unlock.
  if (r.year < 0 || r.year >= 5) return;
  add_after_blank(list[r.year].text);
  r.car_unlock |= list[r.year].bit;
}

void season_done(VxPlayerRecord& r) {
  r.round += 1;
  if (r.round == vx_season_races(r.season)) {
    r.round = 0;
    // Too few points leave the season as it is with the round back at 0, so the whole season is
    // driven again.
    if (r.points[r.season] < vx_season_word(r.season, VX_SEASON_POINTS_AT)) {
      if (kUsa) {
        add("Sorry, you don't have enough points to");
        add("pass this season.  You'll have to try again.");
      } else {
        add("SEASON TRY AGAIN");
      }
    } else {
      u16 cars;
      memcpy(&cars, season_rec(r.season) + VX_SEASON_CARS_AT, 2);
      r.car_unlock |= cars;
      r.season += 1;
      if (r.season < VX_SEASONS) {
        if (kUsa) {
          add("SEASON COMPLETED!");
          add("PROGRESS TO THE NEXT SEASON");
        } else {
          add("SEASON COMPLETE");
        }
      } else {
        add("ALL SEASONS COMPLETED!");
        // Both bonuses read r.year as the year just finished, so they must run before it is
        // raised.
        all_won(r);
        year_bonus(r);
        r.season = 0;
        r.year += 1;
      }
    }
    // r.season is by now the season to be driven next, repeated, following or first, and that one
    // starts without points.
    r.points[r.season] = 0;
  }
  const u8* s = season_rec(r.season);
  // A round is a byte pair, course then weather. Odd years shift the course by 5: course 1 becomes
  // 6 and unlocks bit 0x0040.
  const s32 course = s[VX_SEASON_ROUNDS_AT + 2 * r.round] + ((r.year & 1) ? 5 : 0);
  const s32 weather = s[VX_SEASON_ROUNDS_AT + 2 * r.round + 1];
  if (course < 16) r.course_unlock |= u16(1u << course);
  if (weather < 16) r.unlock3 |= u16(1u << weather);
}

}  // namespace

s32 vx_season_word(s32 s, s32 off) {
  s32 v;
  memcpy(&v, season_rec(s) + off, 4);
  return v;
}
s32 vx_season_races(s32 s) {
  const s32 n = vx_season_word(s, VX_SEASON_RACES_AT);
  return n < 0 ? 0 : n > s32(VX_SEASON_RACES) ? s32(VX_SEASON_RACES) : n;
}

void VxRaceResultSave() {
  const s32 n = humans(), laps = race_laps();
  for (s32 i = 0; i < n; ++i) {
    const VxVehicle& car = D_8031B760[i];
    D_80315D60[i] = car.place;
    D_80315D68[i] = car.race_time;
    D_80315DA0[i] = car.word3996;
    D_80315DA8[i] = car.laps;
    memcpy(D_80315D78 + VX_RESULT_LAPS * i, car.lapTimeFinal, 4 * size_t(laps));
  }
  D_80270790 = 1;
}

void VxRaceResultRestore() {
  const s32 n = humans(), laps = race_laps();
  if (D_8026FF18 == 0 && D_80270790) {
    for (s32 i = 0; i < n; ++i) {
      VxPlayerRecord& r = *record_of(i);
      // A record outside the season table gets no credit, but its car is still restored below.
      if (!valid(r)) continue;
      const s32 place = place_index(D_80315D60[i]);
      r.points[r.season] = u16(r.points[r.season] + D_802707AC[place]);
      r.places[r.season][r.round] = u8(place);
      r.times[r.season][r.round] = D_80315D68[i];
      hlv_print("points = %d\n", r.points[r.season]);
    }
  }
  for (s32 i = 0; i < n; ++i) {
    VxVehicle& car = D_8031B760[i];
    memcpy(car.lapTimeFinal, D_80315D78 + VX_RESULT_LAPS * i, 4 * size_t(laps));
    car.laps = D_80315DA8[i];
    car.word3996 = D_80315DA0[i];
    car.race_time = D_80315D68[i];
    car.place = D_80315D60[i];
  }
}

void VxSeasonRaceDone() {
  if (D_8026FF18 != 0 || !D_80270790) return;
  // The list is emptied once for all players, so the messages of a second player follow those of
  // the first.
  D_802707C0 = 0;
  const s32 n = humans();
  for (s32 i = 0; i < n; ++i) {
    VxPlayerRecord& r = *record_of(i);
    if (valid(r)) season_done(r);
  }
}

HLV_END
