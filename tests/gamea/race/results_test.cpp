// Race results and season bookkeeping (USA build texts).
#include "gamea/console/hlv_pad.h"
#include "gamea/race/vx_gates.h"
#include "gamea/race/vx_reset.h"
#include "gamea/race/vx_results.h"
#include "tests/gamea/race/race_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace HLV_NS {
namespace {

// Seasons of two races needing 10 points, season s granting car bit 1 << s;
// round r on course s + r with weather r + 1; 6 points for place 2, 1 for 19.
struct Results : Race {
  VxPlayerRecord* rec = D_80324300;
  // The base fixture is set up first; after that both player records are cleared, so each test
  // starts at season 0, round 0, with nothing unlocked and exact equality checks on the unlock
  // masks are valid.
  void SetUp() override {
    Race::SetUp();
    memset(D_80324300, 0, sizeof(VxPlayerRecord) * VX_PLAYERS);
    for (s32 s = 0; s < VX_SEASONS; ++s) {
      u8* p = D_8028B944 + VX_SEASON_SIZE * s;
      const s32 races = 2, points = 10;
      const u16 bits = u16(1u << s);
      memcpy(p + VX_SEASON_RACES_AT, &races, 4);
      memcpy(p + VX_SEASON_POINTS_AT, &points, 4);
      memcpy(p + VX_SEASON_CARS_AT, &bits, 2);
      for (s32 r = 0; r < 2; ++r) {
        // The course index wraps at five, so the last season (s = 5) runs on courses 0 and 1, the
        // same as season 0.
        p[VX_SEASON_ROUNDS_AT + 2 * r] = u8(s % 5 + r);
        p[VX_SEASON_ROUNDS_AT + 2 * r + 1] = u8(r + 1);
      }
    }
    // The points table is cleared for places 0 to 19, leaving just places 2 and 19 worth anything;
    // a wrong index therefore shows up as a wrong sum.
    memset(D_802707AC, 0, 20);
    D_802707AC[2] = 6;
    D_802707AC[19] = 1;
    D_8026FF18 = 0;
    D_8026FF08 = 1;
    D_8028B304 = 3;
    D_80270790 = 0;
    D_802707C0 = 0;
    // Both cars are tied to their records even though the race is set for one player; a two-player
    // test then has to change only D_8026FF08.
    for (s32 i = 0; i < 2; ++i) D_8031B760[i].player = hlv_addr32(&D_80324300[i]);
  }
  // Lap slots 3 and 4 get 99 s on purpose: the race has three laps, so a 99 turning up after a
  // restore would mean too many were copied.
  void finish(s32 i, s32 place, f32 total) {
    VxVehicle& c = D_8031B760[i];
    c.place = place;
    c.race_time = total;
    c.laps = 3;
    c.word3996 = 1;
    const f32 laps[5] = {30.0f, 29.0f, 31.0f, 99.0f, 99.0f};
    memcpy(c.lapTimeFinal, laps, sizeof laps);
  }
  // The list holds 32-bit addresses, which are turned into host pointers here; D_802707C0 is the
  // number of valid entries.
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (s32 k = 0; k < D_802707C0; ++k) out.push_back(hlv_ptr32_as<const char>(D_80315DB0[k]));
    return out;
  }
};

TEST_F(Results, SaveRestoreAddsPointsAndGivesTheCarsBack) {
  finish(0, 2, 90.0f);
  VxRaceResultSave();
  EXPECT_EQ(D_80270790, 1);
  // The live laps, lap times and place are overwritten, so the values checked below can only come
  // from the saved copy.
  memset(&D_8031B760[0].laps, 0, 4);
  memset(D_8031B760[0].lapTimeFinal, 0, 20);
  D_8031B760[0].place = 7;
  VxRaceResultRestore();
  EXPECT_EQ(rec->points[0], 6);
  EXPECT_EQ(rec->places[0][0], 2);
  EXPECT_FLOAT_EQ(rec->times[0][0], 90.0f);
  const VxVehicle& c = D_8031B760[0];
  EXPECT_EQ(c.place, 2);
  EXPECT_EQ(c.laps, 3);
  EXPECT_EQ(c.word3996, 1);
  EXPECT_FLOAT_EQ(c.lapTimeFinal[2], 31.0f);
  EXPECT_FLOAT_EQ(c.lapTimeFinal[3], 0.0f);  // only the race's laps
  // A place past the tables counts as the last one.
  D_80315D60[0] = 40;
  // A second restore adds points again on top of the first: 6 for place 2, then 1 for place 40
  // counted as 19, giving 7.
  VxRaceResultRestore();
  EXPECT_EQ(rec->points[0], 7);
  EXPECT_EQ(rec->places[0][0], 19);
}

TEST_F(Results, SavedNotesOutsideTheTablesAreNotWritten) {
  struct {
    // Seasons run from 0 to 5 and each has two races, so 6 and 200 miss the season table while
    // rounds 2 and 4 lie past the last race.
    u8 season, round;
  } bad[] = {{6, 0}, {200, 0}, {0, 2}, {0, 4}};
  for (const auto& b : bad) {
    rec->season = b.season;
    rec->round = b.round;
    finish(0, 2, 90.0f);
    VxRaceResultSave();
    // The whole record is compared byte by byte, so a write with a bad index that lands in some
    // other field of it is caught too.
    std::vector<u8> before(reinterpret_cast<u8*>(rec), reinterpret_cast<u8*>(rec) + sizeof *rec);
    VxRaceResultRestore();
    VxSeasonRaceDone();
    EXPECT_EQ(memcmp(before.data(), rec, sizeof *rec), 0) << int(b.season) << " " << int(b.round);
    EXPECT_EQ(D_802707C0, 0);
  }
}

TEST_F(Results, AnUnfinishedRaceChangesNoRecord) {
  rec->points[0] = 3;
  VxRaceResultRestore();
  VxSeasonRaceDone();
  EXPECT_EQ(rec->round, 0);
  EXPECT_EQ(rec->points[0], 3);
  // Now the race counts as finished and only the mode is wrong, which shows that each condition
  // alone stops the update.
  D_80270790 = 1;
  D_8026FF18 = 1;  // not a season race
  VxSeasonRaceDone();
  EXPECT_EQ(rec->round, 0);
}

TEST_F(Results, SeasonProgress) {
  D_80270790 = 1;
  VxSeasonRaceDone();  // round 0 -> 1: the next course and weather opened
  EXPECT_EQ(rec->round, 1);
  // Round 1 of season 0 is on course 0 + 1 with weather 1 + 1, hence bit 1 here and bit 2 in
  // unlock3.
  EXPECT_EQ(rec->course_unlock, 1u << 1);
  EXPECT_EQ(rec->unlock3, 1u << 2);
  EXPECT_TRUE(messages().empty());
  // Season over with too few points: again from round 0 with 0 points.
  rec->points[0] = 9;
  VxSeasonRaceDone();
  EXPECT_EQ(rec->round, 0);
  EXPECT_EQ(rec->season, 0);
  EXPECT_EQ(rec->points[0], 0);
  EXPECT_EQ(messages(), (std::vector<std::string>{"Sorry, you don't have enough points to",
                                                  "pass this season.  You'll have to try again."}));
  // Passed: the season's car, the next season.
  rec->round = 1;
  // Exactly the 10 points needed is a pass; the 9 above was not.
  rec->points[0] = 10;
  VxSeasonRaceDone();
  EXPECT_EQ(rec->season, 1);
  EXPECT_EQ(rec->car_unlock, 1u);
  // The two "Sorry" lines of the previous call are gone, so the list starts afresh with each call.
  EXPECT_EQ(messages(), (std::vector<std::string>{"SEASON COMPLETED!", "PROGRESS TO THE NEXT SEASON"}));
}

TEST_F(Results, AllSeasonsWithEveryRaceWon) {
  D_80270790 = 1;
  struct {
    s32 year;
    u16 course_before;
    std::vector<std::string> texts;
    u16 course, car;
  } cases[] = {
      {0, 0, {"ALL SEASONS COMPLETED!", "", "You Won all races this season!", "Bonus: Mine Track Added!", "",
              "Bonus: Milk Truck Added!"}, 0x0008, 0x0400},
      {0, 0x0008, {"ALL SEASONS COMPLETED!", "", "Bonus: Milk Truck Added!"}, 0x0008, 0x0400},  // once a parity
      {1, 0, {"ALL SEASONS COMPLETED!", "", "You Won all races this season!", "Bonus: Mirror Mine Track Added!",
              "", "Bonus: Helmet Car Added!"}, 0x0100, 0x0200},
      {5, 0, {"ALL SEASONS COMPLETED!", "", "You Won all races this season!", "Bonus: Mirror Mine Track Added!"},
       0x0100, 0},
  };
  for (const auto& c : cases) {
    // Clearing the record also zeroes the places, and a place of 0 counts as a win, so the season
    // has every race won.
    memset(rec, 0, sizeof *rec);
    rec->year = c.year;
    rec->season = 5;
    rec->round = 1;
    rec->points[5] = 20;
    rec->course_unlock = c.course_before;
    VxSeasonRaceDone();
    EXPECT_EQ(messages(), c.texts) << c.year;
    EXPECT_EQ(rec->season, 0);
    EXPECT_EQ(rec->year, c.year + 1);
    // Bit 0x20 is season 5's own car, 1 << 5, granted along with any bonus car.
    EXPECT_EQ(rec->car_unlock, u16(c.car | 0x20)) << c.year;
    // The next race (season 0, round 0, course 0 moved by the year) is opened too.
    EXPECT_EQ(rec->course_unlock & c.course, c.course) << c.year;
  }
  // A lost race in the last season: no track bonus.
  memset(rec, 0, sizeof *rec);
  rec->season = 5;
  rec->round = 1;
  rec->points[5] = 20;
  // One third place removes the track bonus and the "Won all races" line, but the car bonus stays,
  // as it does not depend on winning.
  rec->places[5][1] = 3;
  VxSeasonRaceDone();
  EXPECT_EQ(messages(), (std::vector<std::string>{"ALL SEASONS COMPLETED!", "", "Bonus: Milk Truck Added!"}));
}

TEST_F(Results, TwoPlayersShareOneMessageList) {
  D_80270790 = 1;
  D_8026FF08 = 2;
  for (s32 i = 0; i < 2; ++i) {
    D_80324300[i].round = 1;
    D_80324300[i].points[0] = i == 0 ? 4 : 12;
  }
  // One call handles both players in order: 4 points fail and 12 pass, and the second player's
  // lines are appended to the first's.
  VxSeasonRaceDone();
  EXPECT_EQ(messages(), (std::vector<std::string>{"Sorry, you don't have enough points to",
                                                  "pass this season.  You'll have to try again.",
                                                  "SEASON COMPLETED!", "PROGRESS TO THE NEXT SEASON"}));
  EXPECT_EQ(D_80324300[0].season, 0);
  EXPECT_EQ(D_80324300[1].season, 1);
}

}  // namespace
}  // namespace HLV_NS
