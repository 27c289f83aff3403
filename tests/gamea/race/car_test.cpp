// The car physics tick on the synthetic course: rest heights, acceleration,
// landings, steering, gearbox, pedals, placement and repeatability.
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_math.h"
#include "gamea/race/vx_car.h"
#include "gamea/race/vx_rb.h"
#include "gamea/race/vx_reset.h"
#include "tests/fixtures/gamea_car_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace HLV_NS {
namespace {

constexpr f32 kDeg = 0.017453292f;

struct Car : ::testing::Test {
  gamea_car_run run;
  void SetUp() override { run.start(10.0f); }
  VxVehicle* car() { return run.car; }
  VxPadState* pad() { return hlv_pad_rec(0); }
  f32 speed() { return VxVec3Length(car()->body.state.vel); }
};

TEST_F(Car, RestHeightFollowsTheSuspensionSetting) {
  const struct {
    s32 setting;
    f32 height;
  } cases[] = {{0, 0.1901f}, {1, 0.1997f}, {2, 0.2071f}};
  for (const auto& c : cases) {
    gamea_car_run r;
    r.suspension = c.setting;
    r.start(10.0f);
    r.place(500, 128, 0.5f, 0, 0);
    for (s32 t = 0; t < 120; ++t) r.tick(0);
    EXPECT_NEAR(r.car->height, c.height, 0.002f) << "setting " << c.setting;
    EXPECT_LT(std::fabs(r.car->body.state.vel[2]), 0.1f);
  }
}

TEST_F(Car, AcceleratesFromRestThroughTheOneGear) {
  run.place(100, 128, 0.25f, 0, 0);
  for (s32 t = 0; t < 60; ++t) run.tick(0);
  ASSERT_LT(speed(), 0.1f);
  for (s32 t = 0; t < 30; ++t) run.tick(VX_ACT_ACCEL);
  EXPECT_NEAR(speed(), 5.29f, 0.05f);
  EXPECT_GT(car()->body.state.vel[0], 5.0f);
  EXPECT_EQ(car()->gear, 1);
  EXPECT_NEAR(car()->hud_speed, speed() * 2.24f, 0.05f);
}

TEST_F(Car, LandingLevels) {
  // Released 40 m up: the strongest level.
  run.place(500, 128, 40.0f, 0, 0);
  for (s32 t = 0; t < 120; ++t) run.tick(0);
  EXPECT_EQ(car()->body.land_impact, 255);
  // Settled on its wheels and driven gently, the level (cleared by its
  // reader, the car sound) stays 0.
  car()->body.land_impact = 0;
  for (s32 t = 0; t < 60; ++t) run.tick(t < 20 ? u32(VX_ACT_ACCEL) : 0u);
  EXPECT_EQ(car()->body.land_impact, 0);
}

TEST_F(Car, OnItsRoofIsRespawnedWhenTheUprightCountRunsOut) {
  run.track.start_pose[0] = 300;
  run.track.start_pose[1] = 100;
  run.track.start_pose[3] = 1.0f;
  run.track.install();
  run.place(500, 128, 1.2f, 0, 0);
  const f32 roof[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  memcpy(car()->body.state.q, roof, 16);
  car()->body.state2 = car()->body.state3 = car()->body.state;
  VxQuatToMat(car()->body.mat, &car()->body.state);
  car()->body.upright = 35;  // as it was while upright
  s32 t = 0;
  for (; t < 100 && car()->fade != 2; ++t) run.tick(0);
  ASSERT_EQ(car()->fade, 2) << "never respawned";
  EXPECT_GE(t, 30);
  EXPECT_EQ(car()->body.upright, 0);
  EXPECT_FLOAT_EQ(car()->body.state.pos[0], 300.0f);  // no path: the start position, car 0
  EXPECT_FLOAT_EQ(car()->body.state.pos[2], 2.0f);
  EXPECT_NEAR(car()->mat[0], std::cos(1.0f), 1e-5f);
  EXPECT_FLOAT_EQ(car()->opacity, 0.1f);
}

TEST_F(Car, ParkedOnTheBankStaysUpright) {
  gamea_car_run r;
  r.start(15.0f);
  r.place(500, 352, 96 * std::tan(15 * kDeg) + 0.3f, 0, 0);
  for (s32 t = 0; t < 90; ++t) r.tick(0);
  EXPECT_GT(r.car->body.mat[10], 0.9f);
  EXPECT_GE(r.car->body.upright, 0);
}

// A held brake brings the car to rest and keeps it there: on the flat
// (parked, or braking from 5 m/s), and parked across and along a 15-degree
// bank (gravity pulling it sideways, or down the slope behind it).
TEST_F(Car, HeldBrakeBringsTheCarToRestAndKeepsItThere) {
  const struct {
    const char* where;
    f32 y, heading, speed;
  } cases[] = {{"flat", 128, 0, 0},
               {"flat, from 5 m/s", 128, 0, 5},
               {"across the bank", 352, 0, 0},
               {"up the bank", 352, 1.5707964f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    gamea_car_run r;
    r.start(15.0f);
    const f32 z = c.y > 256 ? (c.y - 256) * std::tan(15 * kDeg) : 0.0f;
    r.place(500, c.y, z + 0.3f, c.heading, 0);
    for (s32 t = 0; t < 60; ++t) {  // settled with its motion zeroed, as a car on the grid
      r.tick(VX_ACT_BRAKE);
      VxCarSetVel(r.car, 0, 0, 0);
      VxCarSetAngVel(r.car, 0, 0, 0);
    }
    VxCarSetVel(r.car, c.speed * std::cos(c.heading), c.speed * std::sin(c.heading), 0);
    s32 t = 0;
    for (; t < 60 && VxVec3Length(r.car->body.state.vel) > 0.05f; ++t) r.tick(VX_ACT_BRAKE);
    ASSERT_LT(t, 60) << "never stopped";
    const f32 x0 = r.car->body.state.pos[0], y0 = r.car->body.state.pos[1];
    f32 fastest = 0.0f;
    for (t = 0; t < 90; ++t) {
      r.tick(VX_ACT_BRAKE);
      fastest = std::max(fastest, VxVec3Length(r.car->body.state.vel));
    }
    EXPECT_LT(fastest, 0.05f);
    EXPECT_LT(std::hypot(r.car->body.state.pos[0] - x0, r.car->body.state.pos[1] - y0), 0.05f);
  }
}

// Steering: pad value, setting and forward speed give the target angle.
TEST_F(Car, SteeringCurveDeadZoneAndLock) {
  const f32 max = (14.0f - 10.0f / 90.0f * 10.0f) * kDeg;  // setting 1, slowest speed
  const struct {
    f32 s;
    f32 target;
  } cases[] = {{0.82f, -0.75f * 3.0f * kDeg}, {0.83f, -max}, {-0.9f, max}, {0.07f, 0.0f}};
  for (const auto& c : cases) {
    car()->steer = 0.0f;
    car()->steer_setting = 1;
    pad()->steer = c.s;
    for (s32 t = 0; t < 40; ++t) VxCarDriveInput(car());
    EXPECT_NEAR(car()->steer, c.target, 1e-5f) << "s " << c.s;
  }
  // Direct curve: no dead zone, no rate limit.
  pad()->layout = 4;
  pad()->steer = 0.5f;
  VxCarDriveInput(car());
  EXPECT_NEAR(car()->steer, -std::pow(0.5f, 0.625f) * 10.0f * kDeg, 1e-5f);
}

TEST_F(Car, FullLockToTheOtherSideReturnsToZeroAtOnceThenSlowly) {
  car()->steer_setting = 1;
  pad()->steer = 1.0f;
  for (s32 t = 0; t < 40; ++t) VxCarDriveInput(car());
  ASSERT_LT(car()->steer, -0.1f);
  pad()->steer = -1.0f;
  VxCarDriveInput(car());
  EXPECT_EQ(car()->steer, 0.0f);
  VxCarDriveInput(car());
  EXPECT_NEAR(car()->steer, 0.01f, 1e-6f);
}

TEST_F(Car, SteeringSettingOutOfRangeSteersAsSettingZero) {
  pad()->steer = 0.5f;
  car()->steer_setting = 0;
  for (s32 t = 0; t < 40; ++t) VxCarDriveInput(car());
  const f32 zero = car()->steer;
  car()->steer = 0.0f;
  car()->steer_setting = 7;
  for (s32 t = 0; t < 40; ++t) VxCarDriveInput(car());
  EXPECT_EQ(car()->steer, zero);
  EXPECT_EQ(D_8028B720, 14.0f);
}

TEST_F(Car, ManualShiftUpWithReverseHeldDoesNotShift) {
  car()->auto_box = 0;
  car()->top_gear = 1;
  car()->gear = 0;
  run.tick(VX_ACT_SHIFT_UP | VX_ACT_REVERSE);  // gear 0 becomes 1 for the engine, no shift past the top
  EXPECT_EQ(car()->gear, 1);
  car()->top_gear = 3;
  run.tick(VX_ACT_SHIFT_UP | VX_ACT_REVERSE);
  EXPECT_EQ(car()->gear, 1);
  run.tick(VX_ACT_SHIFT_UP);
  EXPECT_EQ(car()->gear, 2);
  run.tick(VX_ACT_SHIFT_UP);  // consumed: held, it acts once
  EXPECT_EQ(car()->gear, 2);
}

TEST_F(Car, BrakeDistribution) {
  run.place(100, 128, 0.25f, 0, 0);
  VxPadState* p = pad();
  // Accelerate and brake together, all-wheel drive: the driven front axle is not braked.
  p->pressed = VX_ACT_ACCEL | VX_ACT_BRAKE;
  car()->drive_layout = 0;
  run.tick(VX_ACT_ACCEL | VX_ACT_BRAKE);
  const VxRbBody* w = car()->wheel;
  EXPECT_EQ(w[VX_WHL_RA].drive, 0.0f);
  EXPECT_EQ(w[VX_WHL_RA].brake, 140000.0f);
  EXPECT_LT(w[VX_WHL_FA].drive, 0.0f);
  EXPECT_EQ(w[VX_WHL_FA].brake, 0.0f);
  // Rear drive: every wheel is braked.
  car()->drive_layout = 1;
  run.tick(VX_ACT_ACCEL | VX_ACT_BRAKE);
  for (s32 k = 0; k < 4; ++k) EXPECT_EQ(w[k].brake, 140000.0f) << k;
}

TEST_F(Car, HeldEntityRevsTheEngineWithoutDrive) {
  VxEntity* e = D_803239A0;
  e->flags = VX_ENT_HELD;
  car()->entity = hlv_addr32(e);
  run.place(100, 128, 0.25f, 0, 0);
  run.tick(VX_ACT_ACCEL);
  const f32 rpm = car()->rpm;
  run.tick(VX_ACT_ACCEL);
  EXPECT_EQ(car()->rpm, rpm + 300.0f);
  EXPECT_EQ(car()->gear, 0);
  for (s32 k = 0; k < 4; ++k) EXPECT_EQ(car()->wheel[k].drive, 0.0f);
  for (s32 t = 0; t < 40; ++t) run.tick(VX_ACT_ACCEL);
  EXPECT_EQ(car()->rpm, 8000.0f);
}

TEST_F(Car, WithoutAModelTheCarIsNotTicked) {
  car()->model = 0;
  VxCarPhysInit(car());
  run.place(100, 128, 0.25f, 0, 0);
  const uint64_t before = run.hash();
  VxCarPhysTick(car());
  EXPECT_EQ(run.hash(), before);
  // A model whose axles coincide is refused the same way.
  run.model.rear_x = run.model.front_x;
  run.model.install(0);
  car()->model = gamea_car_model::slot_addr(0);
  VxCarPhysInit(car());
  EXPECT_FALSE(VxCarPhysReady(car()));
}

TEST_F(Car, PlaceAtKeepsTheOrientationOfTheMatrix) {
  // Quaternions on each branch of the conversion: trace positive, and the
  // half turns about x, y and z.
  const f32 qs[][4] = {{0.9238795f, 0.0f, 0.0f, 0.3826834f},
                       {0.0f, 1.0f, 0.0f, 0.0f},
                       {0.0f, 0.0f, 1.0f, 0.0f},
                       {0.0f, 0.0f, 0.0f, 1.0f},
                       {0.1f, 0.7f, -0.5f, 0.5f}};
  for (const auto& q0 : qs) {
    VxRbState s{};
    memcpy(s.q, q0, 16);
    VxVec4Normalise(s.q);
    f32 m[16];
    VxQuatToMat(m, &s);
    VxCarPlaceAt(car(), m);
    const f32* q = car()->body.state.q;
    const f32 dot = q[0] * s.q[0] + q[1] * s.q[1] + q[2] * s.q[2] + q[3] * s.q[3];
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
    EXPECT_EQ(memcmp(car()->body.state3.q, q, 16), 0);
    for (s32 i = 0; i < 12; ++i) EXPECT_NEAR(car()->body.mat[i], m[i], 1e-5f);
  }
}

uint64_t run_600() {
  gamea_car_run r;
  r.start(10.0f);
  r.place(100, 128, 0.25f, 0, 0);
  for (s32 t = 0; t < 600; ++t) {
    hlv_pad_rec(0)->steer = t > 200 && t < 260 ? 0.5f : 0.0f;
    r.tick(t < 450 ? VX_ACT_ACCEL : VX_ACT_BRAKE);
  }
  return r.hash();
}

TEST(CarRepeat, SixHundredTicksHashTheSameInOneProcessAndAnother) {
  const uint64_t a = run_600(), b = run_600();
  EXPECT_EQ(a, b);
  int fd[2];
  ASSERT_EQ(pipe(fd), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    const uint64_t c = run_600();
    (void)!write(fd[1], &c, sizeof c);
    _exit(0);
  }
  uint64_t c = 0;
  EXPECT_EQ(read(fd[0], &c, sizeof c), ssize_t(sizeof c));
  waitpid(pid, nullptr, 0);
  close(fd[0]);
  close(fd[1]);
  EXPECT_EQ(c, a);
}

}  // namespace
}  // namespace HLV_NS
