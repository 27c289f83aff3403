// The season's stage advance: one table of records before and after a saved
// season race.
#include <gtest/gtest.h>

#include <cstring>

#include "gameb/platform/season.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/race/stage.h"

using namespace VX_NS;

namespace {

// Rounds of 3, 4, 2, 4, 4 and 3 races needing 10 x (round + 1) points and
// unlocking car bit 1 << round; race r of round n has track bit n + r and
// third-word bit 10 + r.
void stages() {
  const int32_t races[6] = {3, 4, 2, 4, 4, 3};
  for (int32_t n = 0; n < 6; ++n) {
    VxStageEntry& e = g_vxStages[n];
    memset(&e, 0, sizeof e);
    e.races = races[n];
    e.points = 10 * (n + 1);
    e.unlock = uint16_t(1u << n);
    // The pair holds bit numbers, not masks. All four are filled even in shorter rounds, so race 2
    // of the two-race round 2 has a plausible pair and only the race count can reject it.
    for (int32_t r = 0; r < 4; ++r) e.pair[r][0] = uint8_t(n + r), e.pair[r][1] = uint8_t(10 + r);
  }
}

// One shape serves for the state put in and the state expected. Of the before record only season,
// round, race and points are used, since the unlock words start at zero.
struct Rec {
  int32_t season;
  uint8_t round, race;
  uint16_t points;  // summed over the round's four scores
  uint16_t cars, tracks, third;
};

TEST(StageAdvance, OneRaceOfTheSeason) {
  stages();
  // Finishing a race moves to the next one and marks that race's bits. Promotion from round 1 is
  // the last race, 3, with 20 points of the 20 needed: round 2 begins at race 0, car bit 1 is set,
  // and the marks are track 2 + 0 and third-word bit 10. With 19 points the round restarts and
  // marks track 1. The shift by 6 follows the season after the move, so a turn from 2 to 3 marks
  // bit 6.
  struct Case {
    const char* name;
    Rec before, after;
    bool last_round_clean = true;
  } cases[] = {
      {"a race within the round", {0, 1, 0, 5, 0, 0, 0}, {0, 1, 1, 5, 0, 1u << 2, 1u << 11}},
      {"a round short of points restarts", {0, 1, 3, 19, 0, 0, 0}, {0, 1, 0, 19, 0, 1u << 1, 1u << 10}},
      {"promotion", {0, 1, 3, 20, 0, 0, 0}, {0, 2, 0, 20, 1u << 1, 1u << 2, 1u << 10}},
      {"the odd season shifts the track bit by 6", {1, 2, 0, 0, 0, 0, 0}, {1, 2, 1, 0, 0, 1u << (3 + 6), 1u << 11}},
      {"the season turn unlocks its cars", {2, 5, 2, 60, 0, 0, 0},
       {3, 0, 0, 60, uint16_t((1u << 5) | g_aVxStageUnlock[2]), 0x0008 | 1u << (0 + 6), 1u << 10}},
      {"an odd season's clean turn marks track 9", {3, 5, 2, 60, 0, 0, 0},
       {4, 0, 0, 60, uint16_t((1u << 5) | g_aVxStageUnlock[3]), 0x0200 | 1u << 0, 1u << 10}},
      {"a result in the last round leaves the tracks", {4, 5, 2, 60, 0, 0, 0},
       {5, 0, 0, 60, uint16_t((1u << 5) | g_aVxStageUnlock[4]), 1u << (0 + 6), 1u << 10}, false},
      {"no unlock after the fifth season", {5, 5, 2, 60, 0, 0, 0}, {6, 0, 0, 60, 1u << 5, 0x0200 | 1u << 0, 1u << 10}},
      {"a last round short of points stays in it", {6, 5, 2, 59, 0, 0, 0}, {6, 5, 0, 59, 0, 1u << 5, 1u << 10}},
      // Counters from a damaged file leave the record alone.
      {"a round past the table", {0, 6, 0, 99, 0, 0, 0}, {0, 6, 0, 99, 0, 0, 0}},
      {"a race past the round", {0, 2, 2, 99, 0, 0, 0}, {0, 2, 2, 99, 0, 0, 0}},
      {"a race past four", {0, 3, 9, 99, 0, 0, 0}, {0, 3, 9, 99, 0, 0, 0}},
      {"a negative season", {-1, 0, 0, 99, 0, 0, 0}, {-1, 0, 0, 99, 0, 0, 0}},
  };
  VxSeasonBlock blocks[2];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memset(blocks, 0, sizeof blocks);
    for (VxSeasonBlock& b : blocks) {
      // The block's field names do not match their use here: its round holds the season number,
      // its season holds the round, and its stage holds the race.
      b.round = c.before.season;
      b.season = c.before.round;
      b.stage = c.before.race;
      // The points are a sum over four scores, so putting them all in the last one is enough. A
      // round past the table has no scores to fill.
      if (c.before.round < 6) b.score[4 * c.before.round + 3] = c.before.points;
      // Index 21 is the second race of the last round. A result of 2 there means the round was not
      // clean, which withholds the extra track bit, 0x0008 from an even season or 0x0200 from an
      // odd one.
      if (!c.last_round_clean) b.stage_result[4 * 5 + 1] = 2;
    }
    g_aVxRaceCar[0].season = &blocks[0];
    g_aVxRaceCar[1].season = &blocks[1];
    g_vxRaceRules[3] = 0;
    g_vxRaceStatesSaved = 1;
    g_vxRaceNEntrant = 2;
    // This call performs the stage advance, whatever its name suggests, and one call must move the
    // records of both players alike.
    VxCarDamageTick();
    for (const VxSeasonBlock& b : blocks) {
      EXPECT_EQ(b.round, c.after.season);
      EXPECT_EQ(b.season, c.after.round);
      EXPECT_EQ(b.stage, c.after.race);
      EXPECT_EQ(b.ghost_b, c.after.cars);
      EXPECT_EQ(b.ghost_a, c.after.tracks);
      EXPECT_EQ(b.unlock3, c.after.third);
    }
  }
}

TEST(StageAdvance, OnlyAfterASavedSeasonRace) {
  stages();
  VxSeasonBlock b{};
  g_aVxRaceCar[0].season = &b;
  g_aVxRaceCar[1].season = nullptr;
  g_vxRaceNEntrant = 2;
  // Each row breaks one of the three conditions, a rule value of 0, a saved race and at least one
  // player, and the race number must then stay at 0.
  const struct {
    int32_t mode, saved, players;
  } cases[] = {{1, 1, 1}, {0, 0, 1}, {0, 1, 0}};
  for (const auto& c : cases) {
    g_vxRaceRules[3] = c.mode;
    g_vxRaceStatesSaved = c.saved;
    g_vxRaceNEntrant = c.players;
    VxCarDamageTick();
    EXPECT_EQ(b.stage, 0);
  }
  g_vxRaceRules[3] = 0, g_vxRaceStatesSaved = 1, g_vxRaceNEntrant = 2;
  VxCarDamageTick();  // the second player has no record
  EXPECT_EQ(b.stage, 1);
  // The record is local to this test, so the car must not keep a pointer to it.
  g_aVxRaceCar[0].season = nullptr;
}

}  // namespace
