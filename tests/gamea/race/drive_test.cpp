// The car controllers and the per-entity step, with the physics frozen (cars
// without a model are not stepped): the computer driver's look-ahead,
// corridor, pad outputs, stuck sequence, road fit and avoidance; the player
// controller's mirroring, camera buttons and shake; held, finished and
// fading cars and the track objects.
#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_view.h"
#include "gamea/race/vx_ai.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_car.h"
#include "gamea/race/vx_entstep.h"
#include "gamea/race/vx_grid.h"
#include "gamea/race/vx_path.h"
#include "gamea/race/vx_player.h"
#include "gamea/race/vx_reset.h"
#include "tests/gamea/race/race_fixture.h"

#include <cmath>
#include <cstring>

namespace HLV_NS {
namespace {

class Drive : public Race {
 protected:
  void SetUp() override {
    Race::SetUp();
    track = gamea_track{};
    track.quad(0, 0, 1200, 700, 0.0f);
    track.sections.push_back(gamea_track::loop(100, 100, 700, 500, 50, 20));  // a lap of 2,000
    track.start_pose[0] = 200;
    track.start_pose[1] = 100;
    track.install();
    VxTriCacheReset();
    D_8026FF18 = 3;
    D_8026FF08 = 1;
    D_8026FF10 = 0;
    D_8028B7F4 = 2;
    D_8028B7F0 = 20;
    D_8028AAD8 = 1.0f / 30.0f;
    D_8028A8AC = 0;
    D_8028AB0C = 1;
    D_8028B7F8 = 0;
    D_8028B940 = 0;
    D_80270788 = 0;
    const f32 up[3] = {0.0f, 0.0f, 1.0f};
    VxVec3Copy(D_8028BAB0, up);
    for (s32 i = 0; i < 4; ++i) {
      memset(hlv_pad_rec(i), 0, sizeof(VxPadState));
      VxPadInit(hlv_pad_rec(i));
      VxCarReset(D_8031B760 + i);
    }
    memset(D_8031B2C8, 0, 40);
    D_8031B2C8[4] = 0;  // the view shows car 0
    for (s32 e = 0; e < 20; ++e) VxCarEntInit(D_803239A0 + e);
    for (s32 i = 0; i < 2; ++i) {
      VxCarGridStart(D_8031B760 + i);
      D_8031B760[i].model = 0;  // no model: the physics stays frozen
    }
  }
  VxVehicle* car(s32 i) { return D_8031B760 + i; }
  void at(VxVehicle* c, f32 x, f32 y, s32 node) {
    VxCarSetPos(c, x, y, 0.5f);
    VxCarSetHeading(c, 0.0f);
    c->node = node;
  }
};

TEST_F(Drive, LookAheadAndCorridorOnTheStraight) {
  at(car(1), 200, 100, 2);
  struct {
    f32 L, x;
  } cases[] = {{20, 250}, {80, 300}, {0, 250}, {120, 350}};
  for (auto k : cases) {
    f32 p[3];
    VxAiLookAhead(car(1), k.L, p);
    EXPECT_EQ(p[0], k.x) << k.L;
    EXPECT_EQ(p[1], 100.0f);
  }
  EXPECT_NE(VxAiScanCorridor(car(1), 0, 2, car(1)->path), 0);
  EXPECT_EQ(D_8028B804, 8);
  EXPECT_EQ(D_8031B730[0], 600.0f);  // node 10
  EXPECT_NEAR(D_8031B430[0][1], 100.0f + 12.0f, 1e-4f);  // 20 % in from edge A
  EXPECT_NEAR(D_8031B4F0[0][1], 100.0f - 12.0f, 1e-4f);
}

TEST_F(Drive, ComputerCarAcceleratesStraightAheadThenReversesWhenStuck) {
  VxVehicle* c = car(1);
  at(c, 200, 100, 2);
  c->controller = hlv_fnaddr_of(&VxCtlAi);
  VxPadState* pad = hlv_pad_rec(1);
  // Forward from the grid's -180 until the counter passes 30: 211 ticks.
  for (s32 t = 1; t <= 211; ++t) {
    VxGhostPlaybackStep(D_803239A0 + 1);
    ASSERT_EQ(pad->pressed & 0x70000u, VX_ACT_ACCEL) << t;
    ASSERT_NEAR(pad->steer, 0.0f, 1e-5f) << t;
  }
  EXPECT_EQ(c->ai_rev_timer, 60);
  // Sixty ticks of reverse on full lock.
  for (s32 t = 0; t < 60; ++t) {
    VxGhostPlaybackStep(D_803239A0 + 1);
    ASSERT_EQ(pad->pressed & 0x70000u, VX_ACT_ACCEL | VX_ACT_REVERSE) << t;
    ASSERT_EQ(std::fabs(pad->steer), 1.0f);
  }
  // Forward again; the next reverse comes after 31 ticks.
  for (s32 t = 1; t <= 31; ++t) {
    VxGhostPlaybackStep(D_803239A0 + 1);
    ASSERT_EQ(pad->pressed & 0x70000u, VX_ACT_ACCEL) << t;
  }
  EXPECT_EQ(c->ai_rev_timer, 60);
}

TEST_F(Drive, ComputerCarFacingAwayBrakesWhileRollingOn) {
  VxVehicle* c = car(1);
  at(c, 200, 100, 2);
  VxCarSetHeading(c, 3.14159265f);  // facing back along the road
  const f32 v[3] = {-5.0f, 0.0f, 0.0f};
  VxVec3Copy(c->vel, v);  // rolling forward at 5
  c->controller = hlv_fnaddr_of(&VxCtlAi);
  VxGhostPlaybackStep(D_803239A0 + 1);
  EXPECT_LT(c->ai_cos, 0.0f);
  EXPECT_TRUE(hlv_pad_rec(1)->pressed & VX_ACT_BRAKE);
  EXPECT_FALSE(hlv_pad_rec(1)->pressed & VX_ACT_REVERSE);
}

TEST_F(Drive, AvoidanceBiasesTheOffsetForTheCarAhead) {
  struct {
    f32 ahead, dist;
  } cases[] = {{45, 5}, {100, 0}, {-10, 0}, {81, 1}};
  for (auto k : cases) {
    at(car(1), 200, 100, 2);
    car(1)->progress = 200;
    car(0)->progress = 200 + k.ahead;
    car(0)->road_lat = 0.0f;
    D_803239A0[1].car = hlv_addr32(car(1));  // both cars race
    car(1)->entity = hlv_addr32(D_803239A0 + 1);
    VxCtlAiBody(car(1));
    EXPECT_NEAR(car(1)->road_dist, k.dist, 1e-4f) << k.ahead;
  }
}

TEST_F(Drive, RoadFitAtNodeZeroUsesTheFirstSegment) {
  at(car(1), 95, 103, 0);  // just behind node 0
  car(1)->road_up[2] = 1.0f;
  VxCarLineFit(car(1));
  EXPECT_TRUE(std::isfinite(car(1)->road_point[0]));
  EXPECT_NEAR(car(1)->road_point[1], 100.0f, 1e-4f);
  EXPECT_NEAR(car(1)->road_dir[0], 1.0f, 1e-5f);
  EXPECT_NEAR(car(1)->road_lat, 3.0f, 1e-4f);
}

TEST_F(Drive, ScanEndsOnLoopingBranchChainsAndBranchRecords) {
  track.sections.clear();
  track.sections.push_back(gamea_track::straight(100, 200, 50, 100, 20, 1000));
  track.sections[0].next = 1;
  track.sections.push_back(gamea_track::straight(200, 300, 50, 100, 20, 900));
  track.sections[1].flags = 1;
  track.sections[1].branch = 1;  // a branch to itself
  track.install();
  at(car(1), 100, 100, 0);
  car(1)->path = VxPathMain();
  EXPECT_NE(VxAiScanCorridor(car(1), 0, 0, car(1)->path), 0);
  EXPECT_EQ(D_8028B804, 1);  // node 1 only: the rest is behind the loop
  const u32 second = hlv_be32(hlv_ptr32_as<u8>(VxPathMain()));
  EXPECT_EQ(VxAiScanCorridor(car(1), 0, 0, second), 0);
  EXPECT_EQ(D_8028B804, 0);
}

TEST_F(Drive, PlayerControllerMirrorsSteeringAndTakesCameraButtons) {
  VxVehicle* c = car(0);
  VxPadState* pad = hlv_pad_rec(0);
  D_8028A8AC = 1;
  pad->steer = 0.5f;
  pad->pressed = VX_CAM_BTN_CHASE;
  VxCarPlayerCtl(c);
  EXPECT_EQ(pad->steer, -0.5f);
  EXPECT_EQ(VxCarCamActive(c), VX_CAM_CHASE);
  EXPECT_EQ(c->cam_cut, 1);
  EXPECT_EQ(pad->pressed & VX_CAM_BTN_CHASE, 0u);
  EXPECT_EQ(D_8028B7F8, 0);  // a racing car's button sets no hold-off
  // The bumper camera only with one view.
  D_8028AB0C = 2;
  pad->pressed = VX_CAM_BTN_BUMPER;
  VxCarPlayerCtl(c);
  EXPECT_EQ(VxCarCamActive(c), VX_CAM_CHASE);
  // A finished, viewed car: the button holds the trackside cameras off.
  D_8028AB0C = 1;
  D_803239A0[0].flags = VX_ENT_DONE;
  pad->pressed = VX_CAM_BTN_EYE;
  VxCarPlayerCtl(c);
  EXPECT_EQ(D_8028B7F8, 450);
  EXPECT_EQ(VxCarCamActive(c), VX_CAM_EYE);
}

TEST_F(Drive, ShakeOnlyForCarsWithAShakeSlot) {
  D_8031B1D8[0] = D_8031B1D8[1] = 0.0f;
  const f32 guard = D_8031B1D8[2];
  for (s32 i : {0, 2}) {
    VxVehicle* c = car(i);
    c->controller = 0;
    VxCarPlayerCtl(c);  // the probe starts at the car
    VxCarSetPos(c, c->mat[12] + 3.0f, c->mat[13], 3.0f);  // a jolt
    VxCarPlayerCtl(c);
  }
  EXPECT_GT(D_8031B1D8[0], 0.0f);
  EXPECT_EQ(D_8031B1D8[1], 0.0f);
  EXPECT_EQ(D_8031B1D8[2], guard);
}

TEST_F(Drive, HeldAndFinishedCarsGetTheirForcedPads) {
  VxVehicle* c = car(0);
  c->controller = hlv_fnaddr_of(&VxCarCamStep);
  VxPadState* pad = hlv_pad_rec(0);
  D_803239A0[0].flags = VX_ENT_HELD;
  c->gear = 3;
  VxGhostPlaybackStep(D_803239A0);
  EXPECT_TRUE(pad->pressed & VX_ACT_BRAKE);
  EXPECT_EQ(c->gear, 0);
  // Finished in a single race: full brake, stick hard over, steering -1.
  D_8026FF18 = 1;
  D_803239A0[0].flags = VX_ENT_DONE;
  VxGhostPlaybackStep(D_803239A0);
  EXPECT_EQ(pad->pressed, 0xC0000u);
  EXPECT_EQ(pad->steer_byte, -127);
  EXPECT_EQ(pad->steer, -1.0f);
  // A finished computer car of a season race fades out instead.
  D_8026FF18 = 0;
  D_803239A0[1].car = hlv_addr32(car(1));
  D_803239A0[1].flags = VX_ENT_DONE;
  car(1)->opacity = 0.05f;
  VxGhostPlaybackStep(D_803239A0 + 1);
  EXPECT_EQ(car(1)->fade, 2);
  EXPECT_EQ(car(1)->opacity, 0.05f - D_8028AAD8);
  VxGhostPlaybackStep(D_803239A0 + 1);
  EXPECT_EQ(car(1)->opacity, 0.0f);
}

TEST_F(Drive, TheTimeAttackGhostStaysTranslucent) {
  D_8026FF18 = 2;
  D_802A9D54 = 3.0f;
  D_803239A0[1].car = hlv_addr32(car(1));
  for (s32 i : {0, 1}) {
    car(i)->fade = 2;
    car(i)->opacity = 0.1f;
  }
  for (s32 t = 0; t < 30; ++t)
    for (s32 e : {0, 1}) VxGhostPlaybackStep(D_803239A0 + e);
  EXPECT_EQ(car(0)->opacity, 1.0f);
  EXPECT_EQ(car(0)->fade, 0);
  EXPECT_EQ(car(1)->opacity, 0.375f);
  EXPECT_EQ(car(1)->fade, 2);
}

TEST_F(Drive, TrackObjectsMoveAlongTheLoop) {
  D_802A9D58 = 2.22f;
  VxEntity& e = D_803239A0[5];  // group 0: reference car 1 (players + 0)
  const f32 x0 = e.pos[0];
  car(1)->entity = 0;  // not in the race: 2.22 a tick
  VxGhostPlaybackStep(&e);
  EXPECT_NEAR(e.pos[0] - x0, 0.0f, 1e-3f);  // 2,750 = a lap and 750: up the far side
  EXPECT_NEAR(e.pos[1] - (100.0f + 150.0f), 2.22f, 1e-3f);
  EXPECT_NEAR(e.vel[1], 2.22f * 30.0f, 1e-2f);
  EXPECT_EQ(e.distance, 2750.0f + 2.22f);
  // With the reference car in the race: its speed times the tick.
  car(1)->entity = hlv_addr32(D_803239A0 + 1);
  const f32 v[3] = {0.0f, 30.0f, 0.0f};
  VxVec3Copy(car(1)->vel, v);
  const f32 y = e.pos[1];
  VxGhostPlaybackStep(&e);
  EXPECT_NEAR(e.pos[1] - y, 1.0f, 1e-3f);
}

TEST_F(Drive, ObjectOnANodeWithAStillReferenceCarStaysPut) {
  VxEntity& e = D_803239A0[3];  // 1,650: exactly on node 33
  car(1)->entity = hlv_addr32(D_803239A0 + 1);
  VxVec3Zero(car(1)->vel);
  const f32 before[3] = {e.pos[0], e.pos[1], e.pos[2]};
  VxGhostPlaybackStep(&e);
  for (s32 i = 0; i < 3; ++i) {
    EXPECT_TRUE(std::isfinite(e.pos[i]));
    EXPECT_NEAR(e.pos[i], before[i], 1e-4f);
  }
  // The walk itself: zero span, zero step.
  VxPathWalk(VxPathMain(), 4, 0.0f, 0.0f);
  EXPECT_EQ(D_8031B750[0], 350.0f);
}

TEST_F(Drive, PausedRaceSilencesTheEngineVoicesAndMovesNothing) {
  D_8026FF10 = 1;
  for (s32 v = 0; v < 6; ++v) D_802A4920[v].req = D_802A4920[v].step = 7;
  VxEntity& e = D_803239A0[5];
  const f32 x = e.pos[1];
  VxGhostPlaybackStep(&e);
  EXPECT_EQ(e.pos[1], x);
  EXPECT_EQ(D_802A4920[4].req, 0u);
  EXPECT_EQ(D_802A4920[4].step, 0u);
  EXPECT_EQ(D_802A4920[5].req, 7u);
  D_8026FF10 = 0;
}

}  // namespace
}  // namespace HLV_NS

namespace HLV_NS {
namespace {

// The two cars with the real physics: the player's car on its pad, the
// computer car on its own, every entity stepped for 300 ticks; twice, with
// identical car records.
class DriveReal : public Drive {
 protected:
  static void SetUpTestSuite() {
    data = gamea_phys_data::car_run();
    lift();
  }
  std::vector<u8> run() {
    Drive::SetUp();
    gamea_car_model m;
    for (s32 i = 0; i < 2; ++i) {
      m.install(i);
      car(i)->auto_setting = 1;
      VxCarGridStart(car(i));
    }
    car(0)->controller = hlv_fnaddr_of(&VxCarCamStep);
    car(1)->controller = hlv_fnaddr_of(&VxCtlAi);
    for (s32 t = 0; t < 300; ++t) {
      hlv_pad_rec(0)->pressed = VX_ACT_ACCEL;
      for (s32 e = 0; e < D_8028B7F0; ++e) VxGhostPlaybackStep(D_803239A0 + e);
    }
    std::vector<u8> out(sizeof(VxVehicle) * 2);
    memcpy(out.data(), D_8031B760, out.size());
    return out;
  }
  void SetUp() override {}
};

TEST_F(DriveReal, TwoRunsGiveIdenticalCarRecords) {
  const std::vector<u8> a = run();
  EXPECT_GT(car(1)->mat[12], 200.0f);  // the computer car drove off along the road
  EXPECT_TRUE(std::isfinite(car(0)->mat[12]) && std::isfinite(car(1)->mat[13]));
  const std::vector<u8> b = run();
  EXPECT_TRUE(a == b);
}

}  // namespace
}  // namespace HLV_NS
