// The race hand-off: the request sent, the result booked into the cars and
// each player's own record, the blocks, and the next mode.
#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_hud.h"
#include "gamea/console/hlv_view.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_view.h"
#include "gamea/race/vx_cam.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/race/vx_collresp.h"
#include "gamea/race/vx_handoff.h"
#include "gamea/race/vx_racetick.h"
#include "gamea/race/vx_results.h"
#include "gamea/race/vx_tyre.h"
#include "tests/gamea/race/race_fixture.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace HLV_NS {
namespace {

// A test fills g_res and g_ret before the hand-off and reads g_req and g_calls after it.
race_request g_req;
race_result g_res[2];
s32 g_calls, g_ret;

// Copies both results whatever the player count, so a one-player test hands back a zeroed second
// result, and res must have room for two.
s32 engine(race_request* req, race_result* res) {
  ++g_calls;
  g_req = *req;
  memcpy(res, g_res, sizeof g_res);
  return g_ret;
}

race_result result(s32 place, s32 laps, f32 total, f32 best, s32 best_lap) {
  race_result r{};
  r.place = place, r.laps = laps, r.total = total, r.best = best, r.best_lap = best_lap;
  // Each lap has its own time, 10 for lap 0, 11 for lap 1 and so on, so a time booked into the
  // wrong slot shows.
  for (s32 i = 0; i < laps && i < 12; ++i) r.lap[i] = 10.0f + f32(i);
  return r;
}

struct Handoff : Race {
  void SetUp() override {
    Race::SetUp();
    // When set, this variable takes the place of the registered engine, so a leftover value would
    // keep engine() from being called.
    unsetenv("HLV_HANDOFF_FAKE");
    hlv_race_engine(engine);
    memset(D_80324300, 0, sizeof(VxPlayerRecord) * VX_PLAYERS);
    memset(g_res, 0, sizeof g_res);
    g_calls = 0, g_ret = 1;
    // Course 7 goes into the request as track 2, mirrored. D_8028A8AC below starts at 1 so that a
    // test can see it cleared.
    D_8026FF18 = 1, D_8026FF08 = 1, D_8028B940 = 7, D_8028B304 = 3, D_8028C800 = 2, D_8026FF1C = 0;
    D_802707C8 = 0, D_80270788 = 0, D_80270790 = 0, D_8028A8AC = 1;
    D_8031B760[0].kind = 6;
    D_80324300[0].auto_box = 1, D_80324300[0].tyres = 2, D_80324300[0].suspension = 3;
    VxModeSet(VxIntroScreen);
    feed.start();
  }
  static s32 handoff() { return VxRaceHandoff(); }
  void TearDown() override {
    // The feed must be stopped before the fixture is destroyed, since a std::thread destroyed
    // while joinable ends the program.
    feed.stop();
    hlv_race_engine(nullptr);
  }
  RetraceFeed feed;
};

TEST_F(Handoff, SingleRaceRequestAndBooking) {
  g_res[0] = result(2, 3, 33.0f, 10.0f, 0);
  ASSERT_EQ(handoff(), 1);
  EXPECT_EQ(g_req.mode, 1);
  EXPECT_EQ(g_req.track, 2);
  EXPECT_EQ(g_req.mirrored, 1);
  EXPECT_EQ(g_req.weather, 2);
  EXPECT_EQ(g_req.laps, 3);
  EXPECT_EQ(g_req.car, 6);  // the USA build hands a plain kind 6 over as 6
  EXPECT_EQ(g_req.handling, 1);
  EXPECT_EQ(g_req.auto_box, 1);
  EXPECT_EQ(g_req.tires, 2);
  EXPECT_EQ(g_req.susp, 3);
  EXPECT_EQ(g_req.players, 1);
  EXPECT_EQ(g_req.car2, -1);
  const VxVehicle& c = D_8031B760[0];
  EXPECT_EQ(c.place, 2);
  EXPECT_EQ(c.laps, 3);
  EXPECT_FLOAT_EQ(c.lapTimeFinal[1], 11.0f);
  // Only three laps were driven, so slot 3 stays zero.
  EXPECT_EQ(c.lapTimeFinal[3], 0.0f);
  // The records are indexed by the course, 7, and not by the track number 2 that went into the
  // request.
  EXPECT_FLOAT_EQ(D_80324300[0].best_lap[7], 10.0f);
  EXPECT_FLOAT_EQ(D_80324300[0].best_total[7], 33.0f);
  EXPECT_EQ(D_8028A8AC, 0);
  EXPECT_TRUE(VxModeIs(VxResultsRun));
}

// A zero total or best never erases a record; a slower one keeps it; place
// and best-lap index are clamped; only five lap times reach the car.
TEST_F(Handoff, RecordsKeptAndIndicesClamped) {
  D_80324300[0].best_lap[7] = 9.0f;
  D_80324300[0].best_total[7] = 30.0f;
  // Place 99 is clamped to 19 and best-lap index 11 to 4, the last of the five lap slots.
  g_res[0] = result(99, 12, 0.0f, 0.0f, 11);
  ASSERT_EQ(handoff(), 1);
  const VxVehicle& c = D_8031B760[0];
  EXPECT_EQ(c.place, 19);
  EXPECT_EQ(c.word3996, 4);
  EXPECT_FLOAT_EQ(c.lapTimeFinal[4], 14.0f);
  EXPECT_FLOAT_EQ(D_80324300[0].best_lap[7], 9.0f);
  EXPECT_FLOAT_EQ(D_80324300[0].best_total[7], 30.0f);
  // Both indices are now below zero and come out as 0; the total of 40 is slower than the stored
  // 30, which stays.
  g_res[0] = result(-3, 3, 40.0f, 12.0f, -1);
  ASSERT_EQ(handoff(), 1);
  EXPECT_EQ(c.place, 0);
  EXPECT_EQ(c.word3996, 0);
  EXPECT_FLOAT_EQ(D_80324300[0].best_total[7], 30.0f);
}

TEST_F(Handoff, TwoPlayersBookIntoTheirOwnRecords) {
  D_8026FF08 = 2;
  D_8031B760[1].kind = 2;
  D_80324300[1].tyres = 5;
  // The two players' times all differ, so a result booked into the other player's record would
  // fail.
  g_res[0] = result(1, 3, 50.0f, 15.0f, 2);
  g_res[1] = result(0, 3, 45.0f, 14.0f, 1);
  ASSERT_EQ(handoff(), 1);
  EXPECT_EQ(g_req.car2, 2);
  EXPECT_EQ(g_req.car2_tires, 5);
  EXPECT_FLOAT_EQ(D_80324300[0].best_total[7], 50.0f);
  EXPECT_FLOAT_EQ(D_80324300[1].best_total[7], 45.0f);
  EXPECT_FLOAT_EQ(D_80324300[1].best_lap[7], 14.0f);
  EXPECT_EQ(D_8031B760[1].place, 0);
}

TEST_F(Handoff, PracticeOrLeftReturnsToMenuUntouched) {
  // Kind 3 goes back to the menu by its kind alone, kind 1 only because its result is marked as
  // left.
  for (s32 kind : {3, 1}) {
    D_8026FF18 = kind;
    g_res[0] = result(0, 3, 30.0f, 9.0f, 0);
    g_res[0].left = kind == 1;
    // Set again on each pass, or the menu reached by the first pass would satisfy the check in the
    // second.
    VxModeSet(VxIntroScreen);
    ASSERT_EQ(handoff(), 1);
    EXPECT_TRUE(VxModeIs(VxMainMenu));
    EXPECT_EQ(D_80324300[0].best_lap[7], 0.0f);
    EXPECT_EQ(D_8031B760[0].laps, 0);
  }
}

// The time-attack weather is the race's own: 1 on courses 3 and 8.
TEST_F(Handoff, TimeAttackWeather) {
  // D_8028C800 is still 2 from SetUp, so a weather of 0 or 1 cannot have been copied from it.
  D_8026FF18 = 2;
  for (s32 course : {3, 8, 4}) {
    D_8028B940 = course;
    ASSERT_EQ(handoff(), 1);
    EXPECT_EQ(g_req.weather, course == 4 ? 0 : 1) << course;
  }
}

TEST_F(Handoff, BlockedOrDeclinedRacesStayInGameA) {
  // Each row differs from an accepted race in one respect: the kind, three humans, course 10, the
  // set-up flag, the replay flag, or an engine that returns 0.
  struct Case {
    s32 kind, humans, course, set_up, replay, ret;
  } cases[] = {{6, 1, 0, 0, 0, 1}, {1, 3, 0, 0, 0, 1}, {1, 1, 10, 0, 0, 1},
               {1, 1, 0, 1, 0, 1}, {1, 1, 0, 0, 1, 1}, {1, 1, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    D_8026FF18 = c.kind, D_8026FF08 = c.humans, D_8028B940 = c.course;
    D_802707C8 = c.set_up, D_80270788 = c.replay, g_ret = c.ret;
    EXPECT_EQ(handoff(), 0) << c.kind << " " << c.humans << " " << c.course;
  }
  // Everything is put back to an accepted race, so that flag 1 alone decides the two calls below.
  D_802707C8 = 0, D_80270788 = 0, D_8028B940 = 0, D_8026FF18 = 1, D_8026FF08 = 1, g_ret = 1;
  ::hlv_flag_set(1, 0);
  EXPECT_EQ(handoff(), 0);
  ::hlv_flag_set(1, 1);
  EXPECT_EQ(handoff(), 1);
}

// The next mode after a handed-off demo follows the race's own table.
TEST_F(Handoff, DemoNextMode) {
  D_8026FF18 = 4, D_8026FF1C = 1;
  ASSERT_EQ(handoff(), 1);
  EXPECT_TRUE(VxModeIs(VxOptionsScreen));
  // The mode is still the options screen from the first demo, so reaching the intro screen proves
  // a second change.
  D_8026FF18 = 4, D_8026FF1C = 0, D_80315E70 = 0;
  ASSERT_EQ(handoff(), 1);
  EXPECT_TRUE(VxModeIs(VxIntroScreen));
}

TEST_F(Handoff, FakeEngineReplacesTheRegisteredOne) {
  // Of the three laps, the best takes 28 and comes last, at index 2. The other two share the rest
  // of the total: (90 - 28) / 2 = 31 each.
  setenv("HLV_HANDOFF_FAKE", "0,90,28", 1);
  ASSERT_EQ(handoff(), 1);
  EXPECT_EQ(g_calls, 0);
  const VxVehicle& c = D_8031B760[0];
  EXPECT_EQ(c.word3996, 2);
  EXPECT_FLOAT_EQ(c.lapTimeFinal[0], 31.0f);
  EXPECT_FLOAT_EQ(c.lapTimeFinal[2], 28.0f);
  EXPECT_FLOAT_EQ(c.race_time, 90.0f);
  unsetenv("HLV_HANDOFF_FAKE");
}

}  // namespace
}  // namespace HLV_NS
