// The race step: the start lights, the frame pacing, the pause menu, and
// the set-up of a movie that cannot be played and of a network race with
// no joined players.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/lu_tick.h"
#include "app/vx_hooks.h"
#include "gameb/net/net.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/pod.h"
#include "gameb/platform/season.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/strres.h"
#include "gameb/platform/timing.h"
#include "gameb/race/car.h"
#include "gameb/race/driver.h"
#include "gameb/race/input.h"
#include "gameb/race/race.h"
#include "gameb/race/racestart.h"
#include "gameb/race/racestep.h"
#include "gameb/race/track.h"
#include "gameb/scene/fade.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/world.h"
#include "tests/fixtures/gameb_race_disc.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/fresh.h"

using namespace VX_NS;

namespace {

// One player car with its driver, the lights at entry 0.
void lights_field(uint32_t hz) {
  s_tick_hz = hz;
  // The length of one tick in seconds, which has to agree with s_tick_hz for the durations checked
  // below to come out the same at both rates.
  g_vxRaceFlyStep = 1.0f / float(hz);
  memset(g_aVxRaceCar, 0, sizeof g_aVxRaceCar);
  memset(g_aVxRaceDriver, 0, sizeof g_aVxRaceDriver);
  g_vxRaceRules[3] = 2;
  g_vxRaceNEntrant = 1;
  g_vxRaceNDriver = 1;
  g_VxCarCount = 1;
  g_vxRaceNet = 0;
  g_VxX06909B4 = 0;
  // Car and driver point at each other. Both links are set after the memsets, which clear them.
  g_aVxRaceDriver[0].car = &g_aVxRaceCar[0];
  g_aVxRaceCar[0].driver = &g_aVxRaceDriver[0];
  g_vxRaceScript = 0;
  g_vxRaceLights = 0;
  g_vxRaceLightT = 0.0f;
  g_vxRaceTick = 0;
}

TEST(RaceLights, WaitForTheStartThenCountDownAndBeepOnce) {
  in_fresh_process({}, [] {
    DevDisc disc;
    write_race_disc(disc.dir);
    ASSERT_EQ(VxStrResLoad(), 1);
    for (uint32_t hz : {30u, 60u}) {
      SCOPED_TRACE(hz);
      lights_field(hz);
      VxCar& c = g_aVxRaceCar[0];
      // With g_vxRaceTick at 0 the lights stay in state 0 however many steps pass; these steps
      // also put up the start text and hold the driver.
      for (int t = 0; t < 50; ++t) VxRaceLightsStep();
      EXPECT_EQ(g_vxRaceLights, 0) << "waits for race-go";
      ASSERT_NE(c.msg[1].text, nullptr);
      EXPECT_STREQ(c.msg[1].text, "PRESS START");
      EXPECT_EQ(g_vxRaceHudA, -1);
      EXPECT_NE(g_aVxRaceDriver[0].flags & VX_DRV_HELD, 0);
      g_vxRaceTick = 1;
      // Counts the steps by the state they began in, so ticks[1] is the length of state 1 in
      // ticks.
      int ticks[8] = {};
      std::vector<float> beeps;
      // lights_field does not clear the beep counter, so on the 60 Hz pass it must have gone from
      // 4 back to 0 by the first counted step, or the first beep would not read as 1.
      int32_t beep = 0;
      // Gives up after 20 seconds of ticks, so lights that never reach state 4 fail the check
      // below instead of hanging the test.
      for (int t = 0; t < 20 * int(hz) && g_vxRaceLights != 4; ++t) {
        // Time and state are read before the step, as the step may change both.
        const float left = g_vxRaceLightT;
        const int32_t state = g_vxRaceLights;
        VxRaceLightsStep();
        ++ticks[state];
        if (g_vxRaceCtl[VX_RC_BEEP] != beep) {
          EXPECT_EQ(g_vxRaceCtl[VX_RC_BEEP], beep + 1) << "one beep a tick";
          beep = g_vxRaceCtl[VX_RC_BEEP];
          beeps.push_back(left);
        }
      }
      EXPECT_EQ(g_vxRaceLights, 4);
      EXPECT_EQ(c.msg[1].text, nullptr) << "the start text went with race-go";
      // The three states last 2.2, 2.3 and 2.0 seconds: about 66, 69 and 60 ticks at 30 Hz and
      // twice that at 60 Hz. The margin allows for rounding to whole ticks.
      EXPECT_NEAR(ticks[1], 2.2 * hz, 1.5);
      EXPECT_NEAR(ticks[2], 2.3 * hz, 1.5);
      EXPECT_NEAR(ticks[3], 2.0 * hz, 1.5);
      ASSERT_EQ(beeps.size(), 4u);
      // The beeps come 0.65 s apart, each on the first step that begins with less time left than
      // its mark. At 30 Hz the first one must therefore fall between 2.10 and 2.15.
      const float want[4] = {2.15f, 1.5f, 0.85f, 0.2f};
      for (int i = 0; i < 4; ++i) {
        EXPECT_LT(beeps[i], want[i]) << i;
        EXPECT_GT(beeps[i], want[i] - 1.5f / float(hz)) << i;
      }
      EXPECT_EQ(g_aVxRaceDriver[0].flags & VX_DRV_HELD, 0) << "released";
      // Racing: no further beeps, the index stays at 4.
      for (int t = 0; t < int(hz); ++t) VxRaceLightsStep();
      EXPECT_EQ(g_vxRaceCtl[VX_RC_BEEP], 4);
      EXPECT_EQ(g_vxRaceLights, 4);
      // The player finishes: 5 for a tick, 6 for 2 s, then 7 asks to leave.
      g_aVxRaceDriver[0].flags |= VX_DRV_FINISHED;
      // Cleared here so that the 1 found at the end was written by the lights in state 7.
      g_vxRaceCtl[VX_RC_END] = 0;
      int n = 0;
      while (g_vxRaceLights != 7 && n < 5 * int(hz)) VxRaceLightsStep(), ++n;
      // One step enters state 5, one enters state 6, and state 6 lasts 2 s: about 62 steps at 30
      // Hz and 122 at 60 Hz.
      EXPECT_NEAR(n, 2.0 * hz + 2, 1.5);
      VxRaceLightsStep();
      EXPECT_EQ(g_vxRaceCtl[VX_RC_END], 1);
      EXPECT_EQ(g_vxRaceStatesSaved, 1);
    }
  });
}

// A test renderer for VxRacePacing. It logs the argument of each call, moves the virtual clock on
// by the time a frame is to cost, and reports whether it drew. Its state is static because draw is
// passed as a plain function.
struct Draws {
  static std::vector<int> args;
  static int result;
  static int64_t advance_us;
  static int draw(int late) {
    args.push_back(late);
    plat_vclock_advance(advance_us);
    return result;
  }
};
std::vector<int> Draws::args;
int Draws::result;
int64_t Draws::advance_us;

TEST(RacePacing, CyclesForcedDrawsLateFramesAndABusyRenderer) {
  in_fresh_process({{"VX_VCLOCK", "0.001"}, {"VX_VCLOCK_IMPORTS", nullptr}}, [] {
    plat_mark_main_thread();
    for (uint32_t hz : {30u, 60u}) {
      SCOPED_TRACE(hz);
      s_tick_hz = hz;
      Draws::args.clear();
      Draws::result = 0;
      Draws::advance_us = 0;
      // Makes the next call a reset, which sets up the pacing without drawing. The ticks measured
      // below start from there.
      g_vxRaceBeginLimitOn = 1;
      VxRacePacing(Draws::draw);
      EXPECT_TRUE(Draws::args.empty()) << "the reset draws nothing";
      // Marks a frame as drawn just now, so the late-frame rule stays out of the first ticks.
      g_vxRaceCtl[VX_RC_DRAWN_MS] = VxSub10075020();
      std::vector<int32_t> steps;
      for (int t = 0; t < 3; ++t) {
        const int32_t before = g_vxNextTickMs;
        VxRacePacing(Draws::draw);
        steps.push_back(g_vxNextTickMs - before);
      }
      // A tick is not a whole number of milliseconds, so the steps vary to keep the average: 33 +
      // 33 + 34 = 100 ms for three ticks at 30 Hz, 17 + 17 + 16 = 50 ms at 60 Hz.
      EXPECT_EQ(steps, hz == 30 ? (std::vector<int32_t>{33, 33, 34}) : (std::vector<int32_t>{17, 17, 16}));
      EXPECT_EQ(Draws::args, (std::vector<int>{0, 0, 0})) << "a draw with nothing new ends the loop";
      // The renderer has reported no frame for three ticks, so this call passes 1 to make it draw.
      VxRacePacing(Draws::draw);
      EXPECT_EQ(Draws::args.back(), 1) << "the fourth tick without a frame forces one";
      // 400 ms since the last frame: drawn late, without interpolation.
      Draws::args.clear();
      // With the count of undrawn ticks back at 0, the 1 passed below can come just from the 400
      // ms gap.
      g_vxRaceCtl[VX_RC_UNDRAWN] = 0;
      g_vxRaceCtl[VX_RC_DRAWN_MS] = VxSub10075020() - 400;
      VxRacePacing(Draws::draw);
      ASSERT_FALSE(Draws::args.empty());
      EXPECT_EQ(Draws::args[0], 1);
      // A renderer that always draws (5 ms a frame) still hands back the tick.
      Draws::args.clear();
      Draws::result = 1;
      Draws::advance_us = 5000;
      // The deadline starts from the present, so ticks left over from the earlier calls do not
      // shorten this one.
      g_vxNextTickMs = VxSub10075020();
      g_vxRaceCtl[VX_RC_DRAWN_MS] = VxSub10075020();
      VxRacePacing(Draws::draw);
      // At 5 ms a frame, a tick of 33 ms has room for about 7 frames and one of 17 ms for about 4;
      // the bounds allow one either way.
      EXPECT_GE(Draws::args.size(), hz == 30 ? 6u : 3u);
      EXPECT_LE(Draws::args.size(), hz == 30 ? 8u : 5u);
      // The loop hands back no earlier than the tick is due, even though the renderer had a frame
      // each time.
      EXPECT_GE(VxSub10075020(), g_vxNextTickMs);
      EXPECT_EQ(g_vxRaceCtl[VX_RC_UNDRAWN], 0);
    }
  });
}

TEST(RaceRing, TheFrameTimeRingFillsThenWrapsInsideItsTable) {
  g_vxRaceRules[1] = 1000;  // past the table: capped
  // The index and the clock count both start at -1, so the first call resets the ring and has no
  // earlier time to measure from.
  g_vxRaceRules[2] = -1;
  g_vxRaceClockCount = -1;
  VxRaceClockRing();
  EXPECT_EQ(g_vxRaceRules[1], VX_FPS_SAMPLES);
  EXPECT_EQ(g_vxRaceCtl[VX_RC_MS], 0) << "just reset";
  // Three times round the table, so the index has to wrap more than once while the checks watch
  // its bounds.
  for (int i = 0; i < 3 * VX_FPS_SAMPLES; ++i) {
    VxRaceClockRing();
    ASSERT_GE(g_vxRaceRules[2], 0);
    ASSERT_LT(g_vxRaceRules[2], VX_FPS_SAMPLES);
  }
  g_vxRaceRules[2] = VX_FPS_SAMPLES + 5;  // a damaged index wraps too
  VxRaceClockRing();
  EXPECT_EQ(g_vxRaceRules[2], 0);
  // The ring length is a global that outlives this test, so it goes back to 0.
  g_vxRaceRules[1] = 0;
}

// The pause menu of the desktop program: six rows, reading the input
// poll's presses.
struct PauseMenu : testing::Test {
  // Starts each test in the open menu, on row 0 of a single-player race. The current and the
  // coming pause state both hold 1, and SETUP is set so that a restart can be seen to clear it.
  void SetUp() override {
    memset(g_aVxRaceCar, 0, sizeof g_aVxRaceCar);
    memset(g_aVxEnts, 0, sizeof g_aVxEnts);
    g_vxRaceRules[3] = 1;
    g_vxRaceNEntrant = 1;
    g_vxRaceNet = 0;
    g_VxX06909B4 = 1;
    g_vxRacePauseNew = 1;
    g_vxPauseRow = 0;
    memset(g_vxRaceCtl, 0, sizeof g_vxRaceCtl);
    g_vxRaceCtl[VX_RC_SETUP] = 1;
    g_aVxRaceCar[0].ctl = &g_aVxEnts[0];
  }
  // Plays one frame of the menu. VxRacePause reads the presses and leaves its answer in
  // g_vxRacePauseNew; copying that into the current state here lets a test chain presses. State 0
  // is closed, 1 the menu and 2 the quit question.
  void press(uint32_t bits) {
    g_VxX18ABAD0 = bits;
    VxRacePause();
    g_VxX06909B4 = g_vxRacePauseNew;
  }
};

TEST_F(PauseMenu, RowsMoveAndWrapOverSix) {
  EXPECT_EQ(lu_pause_rows(), 6);
  // Up from row 0 wraps to 6 - 1 = 5, and down from row 5 wraps to 0. In a network race down from
  // row 0 skips row 1, the restart, and lands on 2.
  press(0x1000);  // up from row 0
  EXPECT_EQ(g_vxPauseRow, 5);
  press(0x2000);
  EXPECT_EQ(g_vxPauseRow, 0);
  g_vxRaceNet = 1;
  press(0x2000);
  EXPECT_EQ(g_vxPauseRow, 2) << "no restart in a network race";
  g_vxRaceNet = 0;
}

TEST_F(PauseMenu, ResumeRestartLeaveAndQuit) {
  press(0x8000);  // row 0
  EXPECT_EQ(g_VxX06909B4, 0);
  // The press before closed the menu in both variables, so both are set again to reopen it.
  g_VxX06909B4 = g_vxRacePauseNew = 1;
  g_vxPauseRow = 1;
  g_vxRaceTick = 1;
  press(0x8000);
  EXPECT_EQ(g_vxRaceCtl[VX_RC_SETUP], 0) << "restart builds the field again";
  EXPECT_EQ(g_vxRaceTick, 0);
  g_VxX06909B4 = g_vxRacePauseNew = 1;
  g_vxPauseRow = 4;  // the desktop's row 4 is leave
  press(0x8000);
  EXPECT_EQ(g_vxRaceCtl[VX_RC_END], 1);
  g_vxRaceCtl[VX_RC_END] = 0;
  g_VxX06909B4 = g_vxRacePauseNew = 1;
  g_vxPauseRow = 5;  // and row 5 asks to quit
  press(0x8000);
  // Quit asks first: the question opens as state 2 with row 1 chosen, so a second press of the
  // same button does not quit at once. Row 0 confirms, and END becomes 2 where leaving gave 1.
  EXPECT_EQ(g_VxX06909B4, 2);
  EXPECT_EQ(g_vxPauseRow, 1);
  press(0x2000);
  EXPECT_EQ(g_vxPauseRow, 0);
  press(0x8000);
  EXPECT_EQ(g_vxRaceCtl[VX_RC_END], 2);
}

TEST_F(PauseMenu, StartOnRowZeroResumesButNotWithADirection) {
  // Start together with a direction leaves the menu open. The direction may have moved the row, so
  // it is put back to 0 before start is tried alone.
  press(0x0004 | 0x2000);
  EXPECT_EQ(g_VxX06909B4, 1);
  g_vxPauseRow = 0;
  press(0x0004);
  EXPECT_EQ(g_VxX06909B4, 0);
}

// Set-ups that reach the disc.
void race_disc_setup(int32_t mode) {
  // Static, so the disc is still there after this helper returns and the race set-up reads its
  // files.
  static DevDisc disc;
  write_race_disc(disc.dir);
  dev_image_lift_once();
  VxSub10032500();
  VxPodSetName(&g_vxModelMgr, "Vexmoor.pod");
  VxPodOpen(&g_vxModelMgr);
  ASSERT_EQ(VxStrResLoad(), 1);
  g_vxRaceRules[3] = mode;
  g_Vx0B380C = 0;
  g_226e7c = 0;
  g_226e80 = 0;
  VxGlRaceStart();
  // Clears SETUP last, so the test's first race step finds no field and builds one.
  memset(g_vxRaceCtl, 0, sizeof g_vxRaceCtl);
}

// Mode 4 plays a movie and has neither drivers nor cars. When the file is missing, the set-up
// still counts as done and asks to leave at the same time, so the step does not wait for a movie
// that will never end.
TEST(RaceSetup, AMovieThatCannotBePlayedEndsAtOnce) {
  in_fresh_process({}, [] {
    race_disc_setup(4);
    g_5bc760 = 1;  // the credits: no file on the disc
    VxRaceSetup();
    EXPECT_EQ(g_vxRaceCtl[VX_RC_SETUP], 1);
    EXPECT_EQ(g_vxRaceCtl[VX_RC_END], 1);
    EXPECT_EQ(g_vxRaceBeginMovieDone, 1);
    EXPECT_EQ(g_vxRaceNDriver, 0);
    EXPECT_EQ(g_VxCarCount, 0);
    // The empty record's first byte, 255, would be the track; the check below shows that the track
    // chosen before is kept.
    EXPECT_EQ(g_aVxRaceBeginRec[0], 0xFF) << "the record stays empty";
    EXPECT_EQ(g_Vx0B380C, 0) << "its track 255 went nowhere";
  });
}

// A player count of 0xFFFF would mean 65535 cars if it were taken as it stands. The set-up falls
// back to one car under human control, with its driver linked and the lights waiting.
TEST(RaceSetup, ANetworkRaceWithNobodyJoinedHasOneCar) {
  in_fresh_process({}, [] {
    race_disc_setup(6);
    g_vxRaceNet = 1;  // the session's player count reads 0xFFFF and the stack is empty
    VxRaceSetup();
    EXPECT_EQ(g_VxCarCount, 1);
    EXPECT_EQ(g_vxRaceNDriver, 1);
    EXPECT_EQ(g_aVxRaceCar[0].control, VxCtlHuman);
    EXPECT_EQ(g_vxRaceLights, 0);
    EXPECT_EQ(g_aVxRaceDriver[0].car, &g_aVxRaceCar[0]);
  });
}

}  // namespace

// The whole step, frame after frame, on the race disc's stub track. The
// step's time is the frame clock's (1 tick a step and 4 a drawn frame), so
// the checks follow g_vxRaceFlyStep rather than a count of steps.
TEST(RaceStep, ATimeAttackRaceHoldsTheCarUntilTheStartThenClocksIt) {
  in_fresh_process({{"VX_VCLOCK", "1"}, {"VX_VCLOCK_IMPORTS", "1"}}, [] {
    plat_mark_main_thread();
    race_disc_setup(2);
    // The first step builds the field; the others give the car time to settle on the floor while
    // the lights wait in state 0.
    for (int t = 0; t < 40; ++t) ASSERT_EQ(VxRaceStep(), 1);
    ASSERT_EQ(g_vxRaceCtl[VX_RC_SETUP], 1);
    ASSERT_EQ(g_VxCarCount, 1);
    ASSERT_EQ(g_vxRaceNDriver, 1);
    const VxCar& c = g_aVxRaceCar[0];
    // Held on the ring track 8 behind its start, the body where the matrix
    // is (the weather flags' re-bind leaves the placed bodies alone).
    EXPECT_NEAR(c.mat[12], g_vxTrkRace.start[0] - 8.0f, 0.5f);
    EXPECT_NEAR(c.mat[13], g_vxTrkRace.start[1], 0.5f);
    // Compared byte for byte, so the body and the matrix must hold the very same position and not
    // just a close one.
    EXPECT_EQ(memcmp(c.body.state.pos, c.mat + 12, sizeof c.body.state.pos), 0);
    EXPECT_NE(c.pathNode, nullptr);
    // Its engine, gearbox and collision box came from the car's model file,
    // and it rests on the track's floor.
    EXPECT_EQ(c.finalDrive, 3.5f);
    EXPECT_EQ(c.maxGear, 5);
    EXPECT_EQ(c.gearRatio[1], 3.2f);
    EXPECT_EQ(c.body.collBox[0], 3.5f);
    // Between 0 and 2 the car neither fell through the floor nor was thrown up from it.
    EXPECT_GT(c.mat[14], 0.0f);
    EXPECT_LT(c.mat[14], 2.0f);
    EXPECT_EQ(g_vxRaceLights, 0);
    EXPECT_EQ(c.raceTime, 0.0f) << "held before the start";
    EXPECT_STREQ(c.msg[1].text, "PRESS START");
    g_vxRaceTick = 1;  // the start key's work in the input poll
    VxSet_1006AA90();
    std::vector<int32_t> states;
    double clocked = 0.0;
    for (int n = 0; n < 400 && (states.empty() || states.back() != 4); ++n) {
      ASSERT_EQ(VxRaceStep(), 1);
      // The flag is read after the step, so the step that releases the car already counts, as it
      // does in the car's race time.
      if (!(g_aVxRaceDriver[0].flags & VX_DRV_HELD)) clocked += g_vxRaceFlyStep;
      // Notes changes of state and not steps, so the list shows the order. State 0 is absent
      // because the first step after the start already leaves it.
      if (states.empty() || states.back() != g_vxRaceLights) states.push_back(g_vxRaceLights);
    }
    EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(g_aVxRaceDriver[0].flags & VX_DRV_HELD, 0);
    double racing = 0.0;
    for (int t = 0; t < 30; ++t) {
      ASSERT_EQ(VxRaceStep(), 1);
      clocked += g_vxRaceFlyStep;
      racing += g_vxRaceFlyStep;
    }
    EXPECT_GT(c.raceTime, 0.0f);
    // The tolerance is a thousandth of the sum, as the car adds its time up in float and the test
    // in double.
    EXPECT_NEAR(c.raceTime, clocked, 1e-3 * clocked) << "the race clock runs from the release";
    EXPECT_EQ(g_vxRaceLights, 4);
    EXPECT_EQ(g_vxRaceCtl[VX_RC_END], 0);
    // Covers just the last 30 steps: at 30 Hz they must add up to 1 second.
    EXPECT_NEAR(racing, 30.0 / lu_tick_hz(), 0.002) << "a tick of race time a step, however many frames it drew";
    EXPECT_GT(c.mat[14], 0.0f) << "still on the floor";
  });
}

// The end of the race once the fade has closed: the next game step follows
// the mode and how the race ended.
TEST(RaceEnd, TheNextStepFollowsTheModeAndHowTheRaceEnded) {
  in_fresh_process({}, [] {
    enum Want { kOutro, kMode5, kMenus, kSelect, kReplay };
    struct Case {
      const char* name;
      int32_t mode, movie, saved, season, offer;
      Want want;
    };
    // A season of -1 stands for a car without a season block. Mode 5 leads to the outro with no
    // block or in season 0, and to mode 0 in a later season. An offered replay comes before the
    // choice of the next step.
    const Case cases[] = {
        {"season end without a season", 5, 0, 0, -1, 0, kOutro},
        {"season end of season 0", 5, 0, 0, 0, 0, kOutro},
        {"season end of a later season", 5, 0, 0, 1, 0, kMode5},
        {"the outro movie", 4, 2, 0, -1, 0, kMenus},
        {"time attack with saved states", 2, 0, 1, -1, 0, kSelect},
        {"single race with saved states", 1, 0, 1, -1, 0, kSelect},
        {"the championship without saved states", 0, 0, 0, -1, 0, kMenus},
        {"a replay offered", 2, 0, 1, -1, 1, kReplay},
    };
    VxSeasonBlock season{};
    // Remembers the step of the first case that ends in the menus, so later cases can be compared
    // with it without naming the function.
    VxGameStepFn menus = nullptr;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      g_vxFadeK0 = 1.0f;  // closed and settled
      DAT_104b16bc = 0.0f;
      g_vxFadeBounce = 0;
      g_vxCursor575518 = g_vxCursor575510 = 0.0f;
      g_vxRaceRules[3] = c.mode;
      g_5bc760 = c.movie;
      g_vxRaceStatesSaved = c.saved;
      season.season = uint8_t(c.season);
      g_aVxRaceCar[0].season = c.season < 0 ? nullptr : &season;
      g_vxRaceNEntrant = 1;
      g_vxRaceNDriver = 0;
      g_vxRaceCtl[VX_RC_END] = 1;
      g_vxRaceCtl[VX_RC_OFFER] = c.offer;
      g_vxRaceCtl[VX_RC_REPLAY] = 0;
      g_vxRaceCtl[VX_RC_SETUP] = 1;
      // Starts from the race step, so a case that should leave it can be told from one that stays.
      VxGameStepSet(VxRaceStep);
      VxRaceEnd();
      if (c.want == kReplay) {
        EXPECT_EQ(g_vxRaceCtl[VX_RC_REPLAY], 1);
        EXPECT_EQ(g_vxRaceCtl[VX_RC_SETUP], 0) << "the replay builds its field again";
        EXPECT_TRUE(VxGameStepIs(VxRaceStep));
        continue;
      }
      EXPECT_EQ(g_vxRaceCtl[VX_RC_REPLAY], 0);
      EXPECT_EQ(g_vxRaceCtl[VX_RC_SETUP], 0);
      switch (c.want) {
        case kOutro:
          EXPECT_TRUE(VxGameStepIs(VxRaceStep));
          // The outro is itself run by the race step, as movie 2 in mode 4. The case for the outro
          // movie shows where its own end leads.
          EXPECT_EQ(g_vxRaceRules[3], 4);
          EXPECT_EQ(g_5bc760, 2);
          break;
        case kMode5:
          EXPECT_FALSE(VxGameStepIs(VxRaceStep));
          EXPECT_EQ(g_vxRaceRules[3], 0);
          break;
        case kMenus:
          EXPECT_FALSE(VxGameStepIs(VxRaceStep));
          if (!menus) menus = g_pfnStep;
          EXPECT_EQ(g_pfnStep, menus) << "the same menu step";
          break;
        case kSelect:
          EXPECT_FALSE(VxGameStepIs(VxRaceStep));
          // The selection step is recognised by its effect: the count is set to 2 first, and
          // running the step must bring it back to 1.
          g_vxRaceNEntrant = 2;
          VxGameStepInvoke();
          EXPECT_EQ(g_vxRaceNEntrant, 1) << "the selection step counts one entrant";
          break;
        default:
          break;
      }
    }
    // Before the fade has closed nothing happens.
    g_vxFadeK0 = 0.0f;
    g_vxRaceCtl[VX_RC_END] = 1;
    g_vxRaceCtl[VX_RC_SETUP] = 1;
    VxGameStepSet(VxRaceStep);
    VxRaceEnd();
    EXPECT_EQ(g_vxRaceCtl[VX_RC_SETUP], 1);
    EXPECT_TRUE(VxGameStepIs(VxRaceStep));
  });
}

// The field each mode builds on the race disc.
TEST(RaceSetup, EachModeBuildsItsField) {
  struct Case {
    const char* name;
    int32_t mode, ghost_len, ghost_car;
    int32_t drivers, cars, offer, laps;
  };
  const Case cases[] = {
      {"season: 20 drivers on 3 cars", 0, 0, 0, 20, 3, 1, 3},
      {"single race", 1, 0, 0, 2, 2, 1, 7},
      {"time attack without a ghost", 2, 0, 0, 1, 1, 0, 7},
      {"time attack with a ghost of car 4", 2, 16, 4, 2, 2, 0, 7},
      {"time attack with a ghost of another weather", 2, 16, -1, 1, 1, 0, 7},
      {"practice", 3, 0, 0, 1, 1, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A process of its own for each case, so the globals one set-up leaves behind cannot shape the
    // next field.
    in_fresh_process({}, [&c] {
      race_disc_setup(c.mode);
      // A lap count of 7 is chosen beforehand: modes 1 and 2 keep it, while modes 0 and 3 replace
      // it with 3.
      g_CBE8 = 7;
      g_226e7c = 2;
      if (c.ghost_len) {
        memset(g_aVxRaceBeginRec, 0, sizeof g_aVxRaceBeginRec);
        // Builds a ghost's record: byte 1 is its car and byte 7 its weather. A ghost_car of -1
        // makes the weather 3 against the race's 0, and the ghost is then left out although its
        // length is 16.
        g_aVxRaceBeginRec[1] = uint8_t(c.ghost_car < 0 ? 0 : c.ghost_car);
        g_aVxRaceBeginRec[7] = c.ghost_car < 0 ? 3 : 0;  // the race's weather is 0
        g_vxRace5BC8D8 = c.ghost_len;
      }
      VxRaceSetup();
      EXPECT_EQ(g_vxRaceCtl[VX_RC_SETUP], 1);
      EXPECT_EQ(g_vxRaceNDriver, c.drivers);
      EXPECT_EQ(g_VxCarCount, c.cars);
      EXPECT_EQ(g_vxRaceCtl[VX_RC_OFFER], c.offer);
      EXPECT_EQ(g_CBE8, c.laps);
      EXPECT_EQ(g_aVxRaceCar[0].modelIndex, 2) << "the chosen car";
      EXPECT_EQ(g_vxRaceLights, 0);
      if (c.mode == 2) {
        // The player's recorder starts with the race's 8-byte header.
        const uint8_t* h = g_1787850;
        EXPECT_EQ(g_aVxEnts[0].effectA, h);
        // Recording goes on after the header, so the counter starts at 8 and not at 0. Byte 1
        // holds the chosen car, 2, and byte 7 the weather.
        EXPECT_EQ(g_aVxEnts[0].counterA, 8);
        EXPECT_EQ(h[0], 0);
        EXPECT_EQ(h[1], 2);
        EXPECT_EQ(h[7], 0);
        if (c.cars == 2) {
          EXPECT_EQ(g_aVxRaceCar[1].modelIndex, c.ghost_car);
        }
        // The second entry gets a source to replay just when the ghost has a car; a refused ghost
        // must leave none behind.
        EXPECT_EQ(g_aVxEnts[1].replaySrc != nullptr, c.cars == 2);
      }
    });
  }
}

