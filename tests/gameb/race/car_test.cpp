// Whole cars on the synthetic flat track at 30 and 60 ticks a second.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/lu_tick.h"
#include "gameb/race/carphys.h"
#include "gameb/race/engine.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/race.h"
#include "gameb/race/tuning.h"
#include "gameb/race/tyre.h"
#include "gameb/net/net.h"
#include "tests/fixtures/gameb_car_run.h"
#include "tests/fixtures/gameb_tuning.h"

using namespace VX_NS;

namespace {
// Height of the body centre at rest: the four springs carry the weight,
// 4 k (1.3 - h)^2 = 15450.75 with k = 40000.
const double k_rest = 1.3 - std::sqrt(15450.75 / 160000.0);

struct CarTest : testing::Test {
  VxCarRun run;
  void ticks(int n) {
    for (int i = 0; i < n; ++i) run.tick();
  }
  VxCar& car() { return run.car(); }
  const float* pos() { return car().body.state.pos; }
  // A car set down at (200, 1000) and left to settle for 3 s.
  void settled(uint32_t hz, bool ai = false) {
    run.setup(hz, 1, 200, 1000, 1.2f, ai);
    ticks(int(3 * hz));
  }
};
}  // namespace

TEST_F(CarTest, FallsAsGravityAndDragGive) {
  run.setup(30, 1, 200, 1000, 20);
  // Per tick: the weight's acceleration, then the drag on that velocity,
  // then four 1/120 s substeps at the result.
  double v = 0, z = 20;
  const double dt = 1.0 / 30, g = 15450.75 / 1000;
  for (int n = 1; n <= 30; ++n) {
    run.tick();
    const double v1 = v - dt * g;
    v = v1 - dt * 0.11 * v1;
    z += v / 30;
    if (n == 1 || n == 30) {
      EXPECT_NEAR(car().body.state.vel[2], v, 1e-4 * n) << n;
      EXPECT_NEAR(pos()[2], z, 1e-4 * n) << n;
      EXPECT_FLOAT_EQ(pos()[0], 200.0f);
      EXPECT_EQ(car().wheel[2].contact, 0);
    }
  }
  EXPECT_NEAR(v, -14.60, 0.01);  // the drag shows against free fall (-15.45)
}

TEST_F(CarTest, LandsAndSettlesOnItsSprings) {
  run.setup(30, 1, 200, 1000, 3);
  bool landed = false;
  for (int n = 0; n < 90; ++n) {
    run.tick();
    landed |= car().body.landing == 0x80;
  }
  EXPECT_TRUE(landed);
  EXPECT_NEAR(pos()[2], k_rest, 2e-3);
  EXPECT_NEAR(car().body.state.vel[2], 0.0f, 1e-3f);
  for (const VxRigidBody& w : car().wheel) {
    EXPECT_GT(w.contact, 60);
    EXPECT_NEAR(w.suspension, -k_rest, 2e-3);
    EXPECT_FLOAT_EQ(w.state.pos[2], -0.4f);  // the hanging height at its droop limit
  }
  EXPECT_GT(car().body.matrix[10], 0.999f);
}

TEST_F(CarTest, CoastsWithOnlyTheDrag) {
  for (uint32_t hz : {30u, 60u}) {
    settled(hz);
    const float x0 = pos()[0];
    VxEntSetVel(&car(), 30, 0, 0);
    ticks(int(hz));
    // One second of drag -110 v on 1000 kg, one factor per tick.
    const double want = 30 * std::pow(1 - 0.11 / hz, double(hz));
    EXPECT_NEAR(run.speed(), want, 0.05) << hz;
    EXPECT_NEAR(pos()[0] - x0, 28.4, 0.2) << hz;
    EXPECT_NEAR(pos()[1], 1000.0f, 0.05f) << hz;
    EXPECT_NEAR(pos()[2], k_rest, 0.01) << hz;
    EXPECT_EQ(car().gear, 1);
  }
}

TEST_F(CarTest, AcceleratesUpToTheTractionLimit) {
  settled(30);
  car().ctl->flags = VX_CTL_THROTTLE;
  ticks(30);
  const float normal = run.speed();
  // About 1640 Nm at 900 rpm: 2 x 3280 N on the rear tyres, under their
  // limit, less the drag: about 6 m/s after a second.
  EXPECT_GT(normal, 5.0f);
  EXPECT_LT(normal, 6.6f);

  settled(30);
  car().torque[3] = 100000.0f;  // far beyond what the tyres carry
  car().ctl->flags = VX_CTL_THROTTLE;
  ticks(30);
  // The drive drops to a tenth of the load limit n.z (m + 4 m_w) 2.943 x 3.5,
  // and the rest spins the wheels up to their stop.
  const double limit = (1000.0 + 4 * 103.005 / 15.45075) * 2.9430003 * 3.5;
  EXPECT_NEAR(run.speed(), 2 * 0.1 * limit / 1000 * 1.0, 0.3);
  EXPECT_FLOAT_EQ(car().wheel[0].spin, -300.0f);
  EXPECT_FLOAT_EQ(car().wheel[2].spin, car().wheel[2].spin);
  EXPECT_GT(car().wheel[2].spin, -20.0f);  // the undriven front rolls with the car
}

TEST_F(CarTest, SteersAtItsRateAndSnapsBackThroughTheCentre) {
  for (uint32_t hz : {30u, 60u}) {
    settled(hz);
    VxEntSetVel(&car(), 15, 0, 0);
    car().ctl->throttleAxis = 1.0f;  // full right: the target is the negative lock
    run.tick();
    EXPECT_NEAR(car().steer, -lu_step(0.008f), 1e-7f) << hz;
    ticks(int(hz) - 1);
    // The lock of 14 - 0.1 f degrees at a forward speed f just under 15 is
    // reached after 28 ticks at 30 Hz.
    EXPECT_NEAR(car().steer, -0.2209f, 5e-4f) << hz;
    EXPECT_LT(pos()[1], 999.0f) << hz;              // turning right
    EXPECT_EQ(car().wheel[2].steer, car().steer);
    EXPECT_EQ(car().wheel[0].steer, 0.0f);
    car().ctl->throttleAxis = -1.0f;
    run.tick();
    EXPECT_EQ(car().steer, 0.0f) << hz;  // a reversal first returns to the centre
    run.tick();
    EXPECT_NEAR(car().steer, lu_step(0.008f), 1e-7f) << hz;
  }
}

TEST_F(CarTest, ShiftsGearsOnItsLatchesAndAutomatically) {
  settled(30);
  VxCarCtl* ctl = car().ctl;
  ctl->flags = VX_CTL_THROTTLE;
  ticks(30);
  ASSERT_EQ(car().gear, 1);
  const float rpm1 = car().rpm;
  ctl->flags |= VX_CTL_GEAR_UP;
  run.tick();
  ctl->flags &= ~VX_CTL_GEAR_UP;
  EXPECT_EQ(car().gear, 2);
  run.tick();
  // Gear 2's ratio is 2.1 / 3.2 of gear 1's: the rpm falls at most by the slew.
  EXPECT_LT(car().rpm, rpm1);
  EXPECT_GE(car().rpm, rpm1 - 2 * 500.0f);
  ctl->flags |= VX_CTL_GEAR_UP | VX_CTL_REVERSE;  // never up while reversing
  run.tick();
  EXPECT_EQ(car().gear, 2);
  ctl->flags = VX_CTL_GEAR_DOWN;
  run.tick();
  EXPECT_EQ(car().gear, 1);

  // An automatic at 60 Hz changes only on ticks that complete a 30 Hz tick.
  settled(60);
  car().automatic = 1;
  car().gear = 1;
  VxEntSetVel(&car(), 36, 0, 0);
  car().ctl->flags = VX_CTL_THROTTLE;
  std::vector<uint32_t> at;
  for (int n = 0; n < 60 && car().gear < 3; ++n) {
    const int32_t g = car().gear;
    const uint32_t tick = s_ticks;
    run.tick();
    if (car().gear != g) at.push_back(tick);
  }
  ASSERT_GE(at.size(), 1u);
  for (uint32_t t : at) EXPECT_EQ(t % 2, 0u);
}

TEST_F(CarTest, SetUpClampsTheGearCountAndTheTyreType) {
  run.setup(30, 1, 200, 1000, 1.2f);
  const struct {
    int32_t maxGear, tyre;
    int32_t wantGear;
    uint8_t wantTyre;
  } cases[] = {{9, 7, 6, 2}, {5, -3, 5, 0}, {6, 1, 6, 1}};
  for (const auto& c : cases) {
    car().maxGear = c.maxGear;
    car().tyreType = c.tyre;
    VxSub10062C50(&car());
    EXPECT_EQ(car().maxGear, c.wantGear);
    EXPECT_EQ(car().body.tyre, c.wantTyre);
    EXPECT_EQ(car().skipTyres, 1);
    EXPECT_FLOAT_EQ(car().wheel[0].mass, 103.005f / 15.45075f);
  }
  car().gear = 5;
  car().ctl->flags = VX_CTL_GEAR_UP;
  VxEntSetPos(&car(), 200, 1000, 1.0f);
  ticks(3);  // the placeholder latch leaves the bit set: one shift a tick
  EXPECT_EQ(car().gear, 6);
}

TEST_F(CarTest, CarOnItsRoofRaisesItsRespawnSignal) {
  const struct {
    uint32_t hz;
    bool ai;
    int ticks;
  } cases[] = {{30, true, 36}, {60, true, 71}, {30, false, 121}};
  for (const auto& c : cases) {
    settled(c.hz, c.ai);
    ASSERT_GT(car().body.upsideDown, 0);
    const float roof[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 200, 1000, 0.8f, 1};
    VxEntSetMatrix(&car(), roof);
    VxEntSetPos(&car(), 200, 1000, 0.8f);
    VxVec3Copy(car().uprightRef, pos());  // turned over where it lies: no move to count
    int n = 0;
    while (car().body.upsideDown >= 0 && n < 400) {
      run.tick();
      ++n;
    }
    EXPECT_EQ(n, c.ticks) << c.hz << (c.ai ? " ai" : " human");
    EXPECT_LT(car().body.matrix[10], -0.9f);
  }
}

TEST_F(CarTest, ThirtyAndSixtyHertzAgreeOnAStraight) {
  float speed[2], dist[2];
  for (int k = 0; k < 2; ++k) {
    const uint32_t hz = k ? 60 : 30;
    settled(hz);
    const float x0 = pos()[0];
    car().ctl->flags = VX_CTL_THROTTLE;
    ticks(int(2 * hz));
    car().ctl->flags = 0;
    ticks(int(hz));
    speed[k] = run.speed();
    dist[k] = pos()[0] - x0;
  }
  EXPECT_GT(speed[0], 8.0f);
  EXPECT_NEAR(speed[1], speed[0], 0.03f * speed[0]);
  EXPECT_NEAR(dist[1], dist[0], 0.03f * dist[0]);
}

TEST_F(CarTest, BeforeTheStartASettledCarWaits) {
  run.setup(30, 1, 200, 1000, 1.2f);
  g_vxRaceTick = 0;
  ticks(92);  // the first front wheel has now touched ground for more than 90 ticks
  ASSERT_GT(car().wheel[2].contact, 90);
  const float x0 = pos()[0];
  VxEntSetVel(&car(), 10, 0, 0);
  ticks(5);
  EXPECT_EQ(pos()[0], x0);
  g_vxRaceTick = 1;
  ticks(5);
  EXPECT_GT(pos()[0], x0 + 1.0f);
}

TEST_F(CarTest, TwoRunsGiveIdenticalCarRecords) {
  std::vector<uint8_t> first;
  for (int k = 0; k < 2; ++k) {
    run.setup(60, 2, 200, 1000, 3);
    for (int n = 0; n < 240; ++n) {
      car().ctl->flags = n > 60 ? uint32_t(VX_CTL_THROTTLE) : 0u;
      car().ctl->throttleAxis = n > 120 && n < 180 ? 0.6f : 0.0f;
      run.tick();
    }
    const uint8_t* p = reinterpret_cast<const uint8_t*>(g_aVxRaceCar);
    std::vector<uint8_t> rec(p, p + 2 * sizeof(VxCar));
    if (k == 0)
      first = rec;
    else
      EXPECT_TRUE(rec == first);
  }
}

TEST(CarTuning, StartUpRefusesAnEmptySubstepOrWrapStep) {
  vx_test_car_tuning();
  VxCarPhysTuningCheck();  // the stand-ins pass
  g_vxCarSubstep = 0.0f;
  EXPECT_EXIT(VxCarPhysTuningCheck(), testing::ExitedWithCode(1), "substep length 0");
  g_vxCarSubstep = 1.0f / 120.0f;
  g_vxCarRollWrap = -360.0f;
  EXPECT_EXIT(VxCarPhysTuningCheck(), testing::ExitedWithCode(1), "roll wrap step -360");
}
