// Drivers, gates, laps and ranking on a ring track whose gates are rays
// across the road; the tests move the cars and path-only drivers themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/lu_tick.h"
#include "app/vx_hooks.h"
#include "gameb/net/net.h"
#include "gameb/platform/timing.h"
#include "gameb/platform/trackload.h"
#include "gameb/race/car.h"
#include "gameb/race/driver.h"
#include "gameb/race/race.h"
#include "gameb/race/racestart.h"
#include "gameb/race/racestep.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/world.h"
#include "tests/fixtures/gameb_track.h"
#include "tests/fixtures/gameb_tuning.h"

using namespace VX_NS;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kCx = 1000, kCy = 1000, kR = 300;

struct Drivers : testing::Test {
  VxTrackFixture track;
  int gates = 4;

  void build(int n_gates) {
    gates = n_gates;
    track = VxTrackFixture{};
    track.slab(0, 0, 2047, 2047, 0);
    track.loop_path(VxTrackFixture::ring(kCx, kCy, kR, 48), 20, 8);
    for (int g = 0; g < n_gates; ++g) {
      // Just past the path's points, so that no point lies on a gate line.
      const float a = -kPi / 2 + 0.01f + 2 * kPi * float(g) / float(n_gates);
      track.gates.push_back({kCx + 250 * std::cos(a), kCy + 250 * std::sin(a), kCx + 350 * std::cos(a),
                             kCy + 350 * std::sin(a)});
    }
    track.start = {kCx, kCy - kR, 0};
    track.install();
  }

  void SetUp() override {
    s_tick_hz = 30;
    vx_test_tuning();
    build(4);
    memset(g_aVxRaceCar, 0, sizeof g_aVxRaceCar);
    memset(g_aVxRaceDriver, 0, sizeof g_aVxRaceDriver);
    memset(g_aVxRaceDiff, 0, sizeof g_aVxRaceDiff);
    *lu_progress_times_vx() = {};
    g_vxRaceRules[3] = 2;
    g_vxRaceNEntrant = 1;
    g_vxRaceNDriver = 2;
    g_VxCarCount = 2;
    g_vxRaceNFinished = 0;
    g_CBE8 = 2;
    g_Vx0B380C = 0;
    g_vxRaceWeather = 0;
    g_vxRaceNet = 0;
    g_VxX06909B4 = 0;
    g_vxRaceFlyStep = 1.0f / 30;
    for (int k = 0; k < 2; ++k) {
      VxCar& c = g_aVxRaceCar[k];
      c.index = k;
      VxEntityBindAux(&c);
      VxCarStartInit_1005E7B0(&c);
      VxRaceGridPlace(&g_aVxRaceDriver[k]);
    }
  }

  static void ring_point(float a, float* p) {
    p[0] = kCx + kR * std::cos(a);
    p[1] = kCy + kR * std::sin(a);
    p[2] = 0;
  }
  // Moves car k (or path-only driver k) from angle a0 to a1 in small steps,
  // running the gate step after each.
  void drive(int k, float a0, float a1) {
    const int n = int(std::fabs(a1 - a0) / 0.02f) + 1;
    for (int i = 1; i <= n; ++i) {
      float p[3];
      ring_point(a0 + (a1 - a0) * float(i) / float(n), p);
      Driver_623E0& d = g_aVxRaceDriver[k];
      if (VxCar* c = d.car) {
        memcpy(c->prevPos, c->mat + 12, 12);
        memcpy(c->mat + 12, p, 12);
      } else {
        memcpy(d.prevPos, d.pos, 12);
        memcpy(d.pos, p, 12);
      }
      VxRaceGateStep(&d);
    }
  }
  // Car k from behind the line round n laps and a bit.
  void laps(int k, float n) { drive(k, -kPi / 2 - 0.05f, -kPi / 2 + 0.05f + 2 * kPi * n); }
  VxCar& car(int k) { return g_aVxRaceCar[k]; }
  // Cars 0 and 1 and a path-only driver 2, ranked once by path distance:
  // car 1 (300) first, driver 2 (200), car 0 (100) last.
  void rank_three() {
    g_vxRaceNDriver = 3;
    VxRaceGridPlace(&g_aVxRaceDriver[2]);
    car(0).pathDist = 100, car(1).pathDist = 300;
    g_aVxRaceDriver[2].pathDist = 200;
    VxRankAssign();
  }
};

TEST_F(Drivers, ALapCountsOnceAndItsTimeIsCutToHundredths) {
  car(0).lapTime = 0.0f;
  drive(0, -kPi / 2 - 0.05f, -kPi / 2 + 0.05f);  // over the line at the start
  EXPECT_EQ(car(0).lapsDone, 0);
  EXPECT_EQ(car(0).pathLap, 0);
  car(0).lapTime = 61.2345f;
  drive(0, -kPi / 2 + 0.05f, 3 * kPi / 2 + 0.05f);
  EXPECT_EQ(car(0).lapsDone, 1);
  EXPECT_NEAR(car(0).lapData[0], 61.23f, 1e-4);
  EXPECT_NEAR(car(0).lapTime, 0.0045f, 1e-3);
  EXPECT_NEAR(car(0).lapData[VX_LAP_BEST], 61.23f, 1e-4);
  EXPECT_EQ(car(0).gatesPassed, 4);
  EXPECT_NEAR(lu_progress_times_vx()->lap[0], 61.23f, 1e-4) << "the first lap sets the track record";
}

TEST_F(Drivers, BackwardsOverTheLineAndForwardAgainAddsNoLap) {
  laps(0, 1);
  ASSERT_EQ(car(0).lapsDone, 1);
  const float a = -kPi / 2 + 0.05f + 2 * kPi;
  drive(0, a, a - 0.2f);  // back over the line
  EXPECT_EQ(car(0).lapsDone, 1);
  drive(0, a - 0.2f, a);  // and forward again
  EXPECT_EQ(car(0).lapsDone, 1);
  drive(0, a, a + 2 * kPi);  // a real lap still counts
  EXPECT_EQ(car(0).lapsDone, 2);
}

TEST_F(Drivers, PracticeNeverCountsALap) {
  g_vxRaceRules[3] = 3;
  laps(0, 3);
  EXPECT_EQ(car(0).lapsDone, 0);
  EXPECT_EQ(car(0).pathLap, 0);
  EXPECT_EQ(g_aVxRaceDriver[0].flags & VX_DRV_FINISHED, 0);
}

TEST_F(Drivers, PlacesGoInCrossingOrderAndOnlyOnce) {
  g_vxRaceNDriver = 4;
  for (int k = 2; k < 4; ++k) VxRaceGridPlace(&g_aVxRaceDriver[k]);
  ASSERT_EQ(g_aVxRaceDriver[2].car, nullptr) << "drivers past the cars run on the path";
  laps(1, 2);  // the ghost car first
  laps(0, 2);
  EXPECT_FLOAT_EQ(car(1).lapData[VX_LAP_PLACE], 0.0f);
  EXPECT_FLOAT_EQ(car(0).lapData[VX_LAP_PLACE], 1.0f);
  EXPECT_EQ(g_vxRaceNFinished, 2);
  // Driving on after the finish finishes nobody again.
  drive(0, -kPi / 2 + 0.05f + 4 * kPi, -kPi / 2 + 0.05f + 8 * kPi);
  EXPECT_EQ(g_vxRaceNFinished, 2);
  // Path-only drivers finish once each, however far they go.
  Driver_623E0& p = g_aVxRaceDriver[2];
  memcpy(p.pos, car(0).mat + 12, 12);
  p.pos[1] = kCy - kR;
  p.pos[0] = kCx - 5;
  p.gateCounter = p.lap = -1;  // behind the line, as the cars start
  p.gatesPassed = p.lapsDone = 0;
  drive(2, -kPi / 2 - 0.02f, -kPi / 2 + 0.05f + 6 * kPi);
  EXPECT_NE(p.flags & VX_DRV_FINISHED, 0);
  EXPECT_EQ(g_vxRaceNFinished, 3);
  EXPECT_NE(car(1).msg[0].text, nullptr) << "the place text";
}

TEST_F(Drivers, RanksFollowPathDistanceAndFinishedDriversKeepTheirs) {
  rank_three();
  EXPECT_EQ(car(1).rank, 0);
  EXPECT_EQ(g_aVxRaceDriver[2].rank, 1);
  EXPECT_EQ(car(0).rank, 2);
  g_aVxRaceDriver[1].flags |= VX_DRV_FINISHED;
  g_aVxRaceDriver[1].rank = 0;
  car(1).pathDist = 0;
  VxRankAssign();
  EXPECT_EQ(g_aVxRaceDriver[1].rank, 0) << "kept";
  EXPECT_EQ(g_aVxRaceDriver[2].rank, 1);
  EXPECT_EQ(car(0).rank, 2);
}

// A driver behind on path distance that crosses the line first takes the
// first rank with its place; the ranks stay a permutation.
TEST_F(Drivers, AFinisherRanksByItsPlaceNotItsLastDistance) {
  rank_three();
  ASSERT_EQ(car(0).rank, 2);
  laps(0, 2);
  ASSERT_NE(g_aVxRaceDriver[0].flags & VX_DRV_FINISHED, 0);
  car(0).pathDist = 100;  // the distance it was last ranked by
  VxRankAssign();
  EXPECT_EQ(g_aVxRaceDriver[0].rank, 0);
  EXPECT_EQ(car(0).rank, 0);
  EXPECT_EQ(car(1).rank, 1);
  EXPECT_EQ(g_aVxRaceDriver[2].rank, 2);
  laps(1, 2);
  VxRankAssign();
  EXPECT_EQ(car(1).rank, 1) << "the second over the line, second whatever its distance";
  EXPECT_EQ(g_aVxRaceDriver[2].rank, 2);
}

TEST_F(Drivers, TheGapOfAStandingCarReads1000) {
  car(0).speed = 0;
  drive(0, -kPi / 2 - 0.05f, -kPi / 2 + 0.05f);
  drive(0, -kPi / 2 + 0.05f, 0.1f);  // past gate 1
  ASSERT_NE(car(0).msg[1].text, nullptr);
  EXPECT_NE(std::string(car(0).msg[1].text).find("16:40.00"), std::string::npos) << car(0).msg[1].text;
  EXPECT_FLOAT_EQ(car(0).msg[1].left, 0.9f);
}

TEST_F(Drivers, GateBonusesStopAtGateSix) {
  build(7);
  float* v = reinterpret_cast<float*>(g_aVxRaceDiff[0].values);
  for (int i = 0; i < 7; ++i) v[i] = float(1 << i);  // kind 0, weather 0
  drive(0, -kPi / 2 - 0.05f, -kPi / 2 + 0.02f);
  drive(0, -kPi / 2 + 0.02f, 3 * kPi / 2 - 0.02f);  // gates 1..6
  EXPECT_EQ(car(0).gatesPassed, 6);
  // Gates 1..6 pass from d = 0..5: every bonus of gates 0..5, nothing for 6.
  EXPECT_FLOAT_EQ(car(0).lapData[VX_LAP_BONUS], 63.0f);
}

TEST_F(Drivers, WrongWayShowsAfterAboutASecondAndBlinks) {
  const char* warn = "WRONG";
  (void)warn;
  for (uint32_t hz : {30u, 60u}) {
    s_tick_hz = hz;
    VxCar& c = car(0);
    c.wrongWay = 0;
    c.msg[0] = {};
    c.pathDir[0] = 1, c.pathDir[1] = 0, c.pathDir[2] = 0;
    c.mat[0] = -1, c.mat[1] = 0, c.mat[2] = 0;  // facing against the path
    int first = -1, shown = 0;
    for (int t = 1; t <= int(hz) * 3; ++t) {
      VxWrongWayStep(&c);
      if (c.msg[0].left > 0 && first < 0) first = t;
      if (c.msg[0].left > 0) ++shown;
      c.msg[0].left = 0, c.msg[0].text = nullptr;  // the message runs out at once
    }
    EXPECT_EQ(first, hz == 30 ? 47 : 95) << hz;  // s = 48
    EXPECT_LT(shown, int(hz) * 3 - first) << "it blinks";
    c.mat[0] = 1;
    VxWrongWayStep(&c);
    EXPECT_EQ(c.wrongWay, 0);
  }
  s_tick_hz = 30;
}

TEST_F(Drivers, PathOnlyGridDistancesAndRanks) {
  g_vxRaceRules[3] = 0;
  g_vxRaceNDriver = 20;
  for (int k = 0; k < 20; ++k) VxRaceGridPlace(&g_aVxRaceDriver[k]);
  EXPECT_NE(g_aVxRaceDriver[0].car, nullptr);
  EXPECT_EQ(g_aVxRaceDriver[1].car, nullptr) << "a season race has one car-backed driver per player";
  EXPECT_FLOAT_EQ(g_aVxRaceDriver[3].pathDist, 3 * 550.0f);
  EXPECT_EQ(g_aVxRaceDriver[13].group, 0);
  EXPECT_EQ(g_aVxRaceDriver[14].group, 1);
  EXPECT_FLOAT_EQ(g_aVxRaceDriver[14].pathDist, 13 * 600.0f - 7760.0f);
  EXPECT_EQ(g_aVxRaceDriver[5].rank, 14);
  g_Vx0B380C = 8;
  VxRaceGridPlace(&g_aVxRaceDriver[3]);
  EXPECT_FLOAT_EQ(g_aVxRaceDriver[3].pathDist, 3 * 520.0f);
}

TEST_F(Drivers, TheSeasonPoolMovesCarsToTheNearestDriversWithACoolDown) {
  g_vxRaceRules[3] = 0;
  g_vxRaceNDriver = 20;
  g_VxCarCount = 3;
  g_vxPoolDist = 400000.0f;  // about 630 along the path
  for (int k = 0; k < 3; ++k) {
    car(k).index = k;
    VxEntityBindAux(&car(k));
    VxCarStartInit_1005E7B0(&car(k));
    car(k).control = k ? VxCtlAi : VxCtlHuman;
  }
  for (int k = 0; k < 20; ++k) VxRaceGridPlace(&g_aVxRaceDriver[k]);
  VxLapSaveRestore(&car(0));
  // The two spare cars went to path-only drivers, one of each group.
  int backed = 0;
  for (int k = 1; k < 20; ++k) backed += g_aVxRaceDriver[k].car != nullptr;
  EXPECT_EQ(backed, 2);
  ASSERT_NE(car(1).driver, nullptr);
  ASSERT_NE(car(2).driver, nullptr);
  EXPECT_EQ(car(1).driver->group, 0);
  EXPECT_EQ(car(2).driver->group, 1);
  EXPECT_EQ(car(1).driver->car, &car(1));
  EXPECT_FLOAT_EQ(car(1).alpha, 1.0f);
  EXPECT_EQ(car(1).respawnHold, -180);
  EXPECT_NEAR(car(1).mat[14], car(1).driver->pos[2] + 0.1f, 1e-4);
  // Its driver half a lap away: the car is freed and taken by a nearer
  // driver, then not moved again before its cool-down runs out.
  auto send_away = [&] {
    car(1).pathLap = car(0).pathLap;
    car(1).pathDist = car(0).pathDist - 900.0f;
  };
  Driver_623E0* first = car(1).driver;
  send_away();
  VxLapSaveRestore(&car(0));
  EXPECT_EQ(first->car, nullptr);
  EXPECT_FLOAT_EQ(first->pathDist, car(0).pathDist - 900.0f) << "the driver keeps the car's place";
  EXPECT_EQ(car(1).poolCooldown, 60);
  ASSERT_NE(car(1).driver, nullptr);
  Driver_623E0* taker = car(1).driver;
  EXPECT_NE(taker, first);
  send_away();
  VxLapSaveRestore(&car(0));
  EXPECT_EQ(car(1).driver, taker) << "cooling down";
  car(1).poolCooldown = 0;
  VxLapSaveRestore(&car(0));
  EXPECT_NE(car(1).driver, taker);
}

TEST_F(Drivers, ClocksAndMessages) {
  Driver_623E0& d = g_aVxRaceDriver[0];
  car(0).driver = &d;
  d.flags = VX_DRV_HELD;
  VxCarTickClocks(&car(0));
  EXPECT_FLOAT_EQ(car(0).raceTime, 0.0f) << "held";
  d.flags = 0;
  g_vxRaceRules[3] = 1;
  car(0).timeBudget = 0.02f;
  VxCarTickClocks(&car(0));
  EXPECT_NEAR(car(0).raceTime, 1.0f / 30, 1e-6);
  EXPECT_FLOAT_EQ(car(0).timeBudget, 0.0f);
  g_vxRaceRules[3] = 3;
  VxCarTickClocks(&car(0));
  EXPECT_NEAR(car(0).raceTime, 1.0f / 30, 1e-6) << "practice runs the lap clock only";
  EXPECT_NEAR(car(0).lapTime, 2.0f / 30, 1e-6);
  car(0).msg[0] = {"a", 0.05f};
  car(0).msg[1] = {"b", 1.0f};
  VxCarTickMessages(&car(0));
  EXPECT_NE(car(0).msg[0].text, nullptr);
  VxCarTickMessages(&car(0));
  EXPECT_EQ(car(0).msg[0].text, nullptr);
  EXPECT_FLOAT_EQ(car(0).msg[1].left, 1.0f) << "message 1 waits for message 0";
  VxCarTickMessages(&car(0));
  EXPECT_NEAR(car(0).msg[1].left, 1.0f - 1.0f / 30, 1e-6);
}

}  // namespace
