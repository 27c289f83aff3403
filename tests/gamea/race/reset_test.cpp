// Car reset, choice of car kind, per-race reset, setters and respawn.
#include "gamea/console/hlv_pad.h"
#include "gamea/race/vx_car.h"
#include "gamea/race/vx_coll.h"
#include "gamea/race/vx_reset.h"
#include "tests/fixtures/gamea_car_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace HLV_NS {
namespace {

struct Reset : ::testing::Test {
  gamea_car_run run;
  void SetUp() override { run.start(10.0f); }
  // Season s: car kind byte 16, kind mask at 18.
  static void season(s32 s, u8 kind, u16 mask) {
    D_8028B944[28 * s + 16] = kind;
    memcpy(D_8028B944 + 28 * s + 18, &mask, 2);
  }
};

TEST_F(Reset, PlayersGetTheirRecordsAndDefaults) {
  VxPlayerRecord* p = D_80324300;
  memset(p, 0x5A, sizeof *p * 2);
  D_8028AE04 = 100;  // more courses than the record holds
  VxEntAllReset();
  EXPECT_EQ(D_8031B760[0].player, hlv_addr32(p));
  EXPECT_EQ(D_8031B760[1].player, hlv_addr32(p + 1));
  EXPECT_EQ(D_8031B760[2].player, 0u);
  EXPECT_EQ(D_8031B760[3].pad, hlv_addr32(hlv_pad_rec(3)));
  EXPECT_EQ(D_8031B760[3].index, 3);
  EXPECT_EQ(p->season, 0);
  EXPECT_EQ(p->car_unlock, 0x102);  // not cleared by the course loop
  EXPECT_EQ(p->course_unlock, 4);
  EXPECT_EQ(p->unlock3, 1);
  EXPECT_EQ(p->auto_box, 1);
  EXPECT_EQ(p->tyres, 2);
  EXPECT_EQ(p->suspension, 1);
  EXPECT_EQ(p->best_total[15], 0.0f);
  const u8* ident = reinterpret_cast<const u8*>(D_8031B760[0].fixed_ident);
  EXPECT_EQ(hlv_be16(ident), 1);  // s15.16 identity: integer half of element 0
  EXPECT_EQ(hlv_be16(ident + 10), 1);  // element 5
}

TEST_F(Reset, CarKindChoice) {
  season(0, 7, 0);
  season(2, 9, 0x0008);  // lowest set bit 3
  season(3, 4, 0x0001);
  struct {
    s32 mode, players, season, car;
    s32 kind;
  } cases[] = {
      {0, 1, 0, 0, 7},   // a player in a season race: the season's kind
      {3, 1, 0, 0, 11},  // a player in another mode keeps the chosen kind
      {1, 1, 0, 2, 12},  // single race: car 0's kind
      {0, 1, 2, 1, 9},   // the first computer car: the season's kind
      {0, 1, 2, 2, 3},   // later ones: the mask's lowest bit
      {0, 1, 5, 2, 0},   // mask of entry min(s, 3) has bit 0
      {0, 1, 0, 3, 5},   // an empty mask: kind 5
      {0, 1, 9, 1, 11},  // a season past the six entries picks nothing
  };
  for (const auto& c : cases) {
    D_8026FF18 = c.mode;
    D_8026FF08 = c.players;
    D_80324300[0].season = u8(c.season);
    D_8031B760[0].player = hlv_addr32(D_80324300);
    D_8031B760[0].kind = 12;
    VxVehicle* car = D_8031B760 + c.car;
    car->kind = 11;
    VxCarPickKind(car);
    EXPECT_EQ(car->kind, c.kind) << "mode " << c.mode << " season " << c.season << " car " << c.car;
  }
}

TEST_F(Reset, ResetFramesCopiesTheKindRowAndClearsMotion) {
  VxVehicle* car = run.car;
  VxCarSetVel(car, 1, 2, 3);
  car->path = 0x80030000;
  car->auto_setting = 0;
  for (s32 kind : {0, 40, -1}) {  // a kind past the table takes row 0
    car->kind = kind;
    VxCarResetFrames(car);
    EXPECT_EQ(car->gear_ratio[1], 3.0f);
    EXPECT_EQ(car->torque_poly[3], 100.0f);
    EXPECT_EQ(car->final_drive, 3.5f);
    EXPECT_EQ(car->top_gear, 1);
    EXPECT_EQ(car->body.box[3], 0.4f);
  }
  EXPECT_EQ(car->auto_box, 0);
  EXPECT_EQ(car->model, 0u);
  EXPECT_EQ(car->path, 0u);
  EXPECT_EQ(car->cam, hlv_addr32(&car->cams[0]));
  EXPECT_FLOAT_EQ(car->cams[3].half_fov, 0.5235988f);
  EXPECT_EQ(car->vel[1], 0.0f);
  EXPECT_EQ(car->body.state2.vel[2], 0.0f);

  D_8028B904[3] = 10;
  D_8028B904[4] = 20;
  D_8028B904[5] = 30;
  VxCarDefaultColour(D_8031B760 + 1);
  EXPECT_EQ(D_8031B760[1].rgb[0], 10);
  EXPECT_EQ(D_8031B760[1].rgb[2], 30);
}

TEST_F(Reset, SettersWriteEveryCopy) {
  VxVehicle* car = run.car;
  VxCarSetPos(car, 1, 2, 3);
  for (const f32* p : {car->mat + 12, car->skid_pt, car->body.state.pos, car->body.state2.pos,
                       car->body.state3.pos, car->body.mat + 12})
    EXPECT_EQ(p[2], 3.0f);
  VxCarSetHeading(car, 0.0f);
  EXPECT_EQ(car->mat[0], 1.0f);
  EXPECT_NEAR(car->mat[4], 0.0f, 1e-6f);
  EXPECT_EQ(car->mat[5], 1.0f);
  EXPECT_EQ(car->mat[10], 1.0f);
  EXPECT_EQ(car->body.state3.q[0], 1.0f);
  VxCarSetAngVel(car, 0, 0, 2);
  EXPECT_EQ(car->body.state2.angvel[2], 2.0f);
  // A quarter turn about z, as two eighths.
  VxCarRotate(car, 0.7853982f, 0, 0);
  VxCarRotate(car, 0.7853982f, 0, 0);
  EXPECT_NEAR(car->body.state2.q[3], std::sqrt(0.5f), 1e-6f);
}

TEST_F(Reset, RespawnOnlyWhenTippedOrFallen) {
  VxVehicle* car = run.car;
  run.place(500, 128, 0.25f, 0, 0);
  car->body.upright = 35;
  VxCarSetVel(car, 40, 0, 0);
  VxCarRespawn(car);  // fast but upright: stays
  EXPECT_EQ(car->fade, 0);
  EXPECT_EQ(car->body.state.vel[0], 40.0f);
  car->mat[14] = -31.0f;  // below the floor (-20) minus 10
  VxCarRespawn(car);
  EXPECT_EQ(car->fade, 2);
  EXPECT_EQ(car->body.state.vel[0], 0.0f);
  EXPECT_EQ(car->ai_fwd_count, -180);
  EXPECT_EQ(car->cam_cut, 1);
}

TEST_F(Reset, RespawnAtTheCarsPathNodeWithTheModeOffset) {
  run.track.sections.push_back(gamea_track::straight(64, 1024, 64, 128, 40, 1000));
  run.track.install();
  const u32 sec = hlv_be32(hlv_rdram + ((u32(VX_TRACK_ADDR) + VX_TRK_PATH) & 0x7FFFFF));
  struct {
    s32 mode, car;
    f32 x;
  } cases[] = {{3, 3, 192.03f}, {2, 3, 192.0f}, {4, 1, 192.0f}, {0, 1, 192.01f}};
  for (const auto& c : cases) {
    VxVehicle* car = D_8031B760 + c.car;
    car->index = c.car;
    car->model = gamea_car_model::slot_addr(0);
    car->path = sec;
    car->node = 2;
    car->track_dir[0] = 0.0f;
    car->track_dir[1] = 1.0f;
    car->body.upright = -1;
    D_8026FF18 = c.mode;
    VxCarRespawn(car);
    EXPECT_FLOAT_EQ(car->body.state.pos[0], c.x) << "mode " << c.mode;
    EXPECT_FLOAT_EQ(car->body.state.pos[1], 128.0f);
    EXPECT_FLOAT_EQ(car->body.state.pos[2], 2.0f);
    EXPECT_NEAR(car->mat[1], 1.0f, 1e-5f);  // heading pi/2
  }
  // A node past the section's points: the track's start instead.
  VxVehicle* car = D_8031B760 + 1;
  car->node = 500;
  car->body.upright = -1;
  VxCarRespawn(car);
  EXPECT_FLOAT_EQ(car->body.state.pos[0], 0.01f);
}

}  // namespace
}  // namespace HLV_NS
