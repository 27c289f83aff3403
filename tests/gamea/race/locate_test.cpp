// The per-car race tick and the car's place on the track's path.
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/race/vx_cartick.h"
#include "gamea/race/vx_coll.h"
#include "gamea/race/vx_reset.h"
#include "tests/fixtures/gamea_car_run.h"

#include <gtest/gtest.h>

#include <cstring>

namespace HLV_NS {
namespace {

// Sections along y = 128: A from x 64 to 512 and B from 512 to 1024 (a lap of
// 1000 counted down from A's start), C over the same ground as B but for
// players only, 20 units to the side.
struct Locate : ::testing::Test {
  gamea_car_run run;
  VxEntity* ent = D_803239A0;
  void SetUp() override {
    run.track.sections.push_back(gamea_track::straight(64, 512, 64, 128, 40, 1000));
    run.track.sections.push_back(gamea_track::straight(512, 1024, 64, 128, 40, 552));
    gamea_track::section c = gamea_track::straight(512, 1024, 64, 148, 40, 552);
    c.flags = 1;
    run.track.sections.push_back(c);
    run.track.search_hi = 200;
    run.start(10.0f);
    ent->car = hlv_addr32(run.car);
    run.car->entity = hlv_addr32(ent);
    // The race velocity divides by the measured tick time: fixed here, as on
    // the console's virtual time (HLV_CHECK), the only runs with computer
    // cars that repeat.
    D_8028AAD8 = 1.0f / 30.0f;
    D_8026FF10 = 0;
  }
  u32 section(s32 k) {
    const u32 table = hlv_be32(hlv_rdram + ((u32(VX_TRACK_ADDR) + VX_TRK_SECTIONS) & 0x7FFFFF));
    return hlv_be32(hlv_rdram + ((table + 4 * k) & 0x7FFFFF));
  }
  void at(VxVehicle* car, f32 x, f32 y) {
    car->mat[12] = car->prev_pos[0] = x;
    car->mat[13] = car->prev_pos[1] = y;
    car->mat[14] = car->prev_pos[2] = 0.0f;
  }
};

TEST_F(Locate, FindsThePointAndProgress) {
  VxVehicle* car = run.car;
  at(car, 600, 150);
  ASSERT_EQ(VxCarGridCell(car), 1);
  EXPECT_EQ(car->grid_col, 18);
  EXPECT_EQ(car->grid_row, 4);
  EXPECT_EQ(car->path, section(2));  // a player: the nearer player-only section
  EXPECT_EQ(car->node, 1);
  EXPECT_FLOAT_EQ(car->track_dir[0], 1.0f);  // the gate's perpendicular, (A.y - B.y, B.x - A.x)
  // Past point 1 (x 576, 488 to go) by 24: 24 + 1000 - 488.
  EXPECT_FLOAT_EQ(car->progress, 536.0f);
}

TEST_F(Locate, ComputerCarsSkipPlayerSectionsExceptInTimeAttack) {
  VxVehicle* car = D_8031B760 + 2;
  car->index = 2;
  at(car, 600, 150);
  VxCarGridCell(car);
  EXPECT_EQ(car->path, section(1));
  car->path = 0;
  D_8026FF18 = 2;
  VxCarGridCell(car);
  EXPECT_EQ(car->path, section(2));
}

TEST_F(Locate, KeepsItsPointWithoutASearchWhileNearIt) {
  VxVehicle* car = run.car;
  at(car, 600, 128);
  ASSERT_EQ(VxCarGridCell(car), 1);
  const u32 path = car->path;
  // No sections to search any more: the point is kept.
  hlv_put_be32(hlv_rdram + ((u32(VX_TRACK_ADDR) + VX_TRK_SECTION_COUNT) & 0x7FFFFF), 0);
  EXPECT_EQ(VxCarGridCell(car), 1);
  EXPECT_EQ(car->path, path);
  // Crossing the next gate forces a search, which now finds nothing.
  car->prev_pos[0] = 630;
  car->mat[12] = 650;
  EXPECT_EQ(VxCarGridCell(car), 0);
  EXPECT_EQ(car->path, path);
}

TEST_F(Locate, BehindEveryPointKeepsTheOldPlace) {
  VxVehicle* car = run.car;
  at(car, 40, 128);  // before the first gate of A
  car->progress = 7.0f;
  EXPECT_EQ(VxCarGridCell(car), 0);
  EXPECT_EQ(car->path, 0u);
  EXPECT_EQ(car->progress, 7.0f);
}

TEST_F(Locate, LapsSupplyTheWholeLaps) {
  VxVehicle* car = run.car;
  car->laps = 2;
  car->progress = 2000.0f + 530.0f;
  at(car, 600, 128);
  VxCarGridCell(car);
  EXPECT_FLOAT_EQ(car->progress, 2536.0f);
  // A jump of 1000 or more is refused; the point still follows.
  car->laps = 0;
  car->path = 0;
  VxCarGridCell(car);
  EXPECT_FLOAT_EQ(car->progress, 2536.0f);
  EXPECT_EQ(car->node, 1);
}

TEST_F(Locate, GridCellOfNegativeCoordinates) {
  const struct {
    f32 x;
    u8 col;
  } cases[] = {{-40.0f, 63}, {-10.0f, 0}, {5000.0f, 63}, {100.0f, 3}};
  for (const auto& c : cases) {
    at(run.car, c.x, 128);
    VxCarGridCell(run.car);
    EXPECT_EQ(run.car->grid_col, c.col) << c.x;
  }
}

TEST_F(Locate, DamagedSectionCountsAreEmptyOrBounded) {
  VxVehicle* car = run.car;
  u8* img = hlv_rdram + (u32(VX_TRACK_ADDR) & 0x7FFFFF);
  hlv_put_be16(hlv_rdram + ((section(2) + 20) & 0x7FFFFF), 0xFFFF);   // -1: empty
  const u32 table = hlv_be32(img + VX_TRK_SECTIONS);
  hlv_put_be32(hlv_rdram + ((table + 4) & 0x7FFFFF), VX_TRACK_ADDR + VX_TRACK_SIZE - 70);  // record past the image
  hlv_put_be32(img + VX_TRK_SECTION_COUNT, 0x40000000);  // table past the image
  at(car, 600, 150);
  EXPECT_EQ(VxCarGridCell(car), 0);
  at(car, 300, 128);
  EXPECT_EQ(VxCarGridCell(car), 1);
  EXPECT_EQ(car->path, section(0));
}

TEST_F(Locate, TickRunsClocksMessagesAndDamage) {
  VxVehicle* car = run.car;
  at(car, 600, 128);
  car->mat[12] = 601.0f;
  D_8026FF18 = 1;
  car->time_left = 0.01f;
  car->msg1 = 0x80001000;
  car->msg1_time = 0.02f;
  car->msg2 = 0x80002000;
  car->msg2_time = 1.0f;
  car->hold_off = 2;
  car->body.impact = 10;
  const f32 pt[3] = {2.0f, 0.0f, 0.0f};
  memcpy(car->body.impact_pt, pt, 12);
  VxCarEntTick(ent);
  EXPECT_EQ(car->body.impact, 0);
  EXPECT_EQ(car->damage[0], 40);
  EXPECT_FLOAT_EQ(car->lap_time, 1.0f / 30.0f);
  EXPECT_FLOAT_EQ(car->race_time, 1.0f / 30.0f);
  EXPECT_EQ(car->time_left, 0.0f);
  EXPECT_EQ(car->msg1, 0u);
  EXPECT_EQ(car->msg2_time, 1.0f);  // counts only once the first is gone
  EXPECT_NEAR(car->vel[0], 30.0f, 1e-3f);
  EXPECT_EQ(car->hold_off, 1);
  EXPECT_EQ(car->path, section(1));
  // Practice: the lap clock only; a held entity: no clock.
  D_8026FF18 = 3;
  VxCarEntTick(ent);
  EXPECT_FLOAT_EQ(car->race_time, 1.0f / 30.0f);
  EXPECT_LT(car->msg2_time, 1.0f);
  ent->flags = VX_ENT_DONE;
  const f32 lap = car->lap_time;
  VxCarEntTick(ent);
  EXPECT_EQ(car->lap_time, lap);
  // Paused: nothing.
  D_8026FF10 = 1;
  car->hold_off = 5;
  VxCarEntTick(ent);
  EXPECT_EQ(car->hold_off, 5);
}

}  // namespace
}  // namespace HLV_NS
