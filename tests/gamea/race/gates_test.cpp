// Gates, laps and progress; ranking and car slot sharing.
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/frontend/vx_timefmt.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_gates.h"
#include "gamea/race/vx_grid.h"
#include "gamea/race/vx_rank.h"
#include "gamea/race/vx_tyre.h"
#include "tests/gamea/race/race_fixture.h"

#include <bit>
#include <cstring>
#include <string>

namespace HLV_NS {
namespace {

std::string text(cp addr) {
  const char* s = addr ? hlv_ptr32_as<const char>(addr) : nullptr;
  return s ? s : "";
}

// Three gates across y = 0 at x 100 (the start line), 200 and 300; a lap of
// 600 units (the main path's first distance to go); course 4.
struct Gates : Race {
  VxEntity* ent = D_803239A0;
  static constexpr u32 kTable = 0x80200000u;  // the course's time table, cartridge order
  void bonus(u32 off, f32 v) { hlv_put_be32(hlv_ptr32_as<u8>(kTable + off), std::bit_cast<u32>(v)); }
  void SetUp() override {
    Race::SetUp();
    track.gates = {{100, -50, 100, 50}, {200, -50, 200, 50}, {300, -50, 300, 50}};
    track.sections.push_back(gamea_track::straight(64, 512, 64, 0, 40, 600));
    track.install();
    D_8028B300 = 0;
    D_8028B304 = 3;
    D_8026FF18 = 1;
    D_8026FF08 = 1;
    D_8028B940 = 4;
    D_8028C800 = 0;
    D_80270788 = 0;
    D_8028B7F0 = 1;
    memset(D_80324300, 0, sizeof(VxPlayerRecord) * VX_PLAYERS);
    memset(hlv_ptr32(kTable), 0, 4 * 84);
    D_80271D1C[4] = kTable;
  }
  void TearDown() override { D_80271D1C[4] = 0; }
  // The entity's move of this tick, along y = 0.
  void move(VxEntity* e, f32 x0, f32 x1) {
    e->prev_pos[0] = x0;
    e->pos[0] = x1;
    e->prev_pos[1] = e->pos[1] = 0.0f;
    if (VxVehicle* c = VxCarAt(e->car)) {
      c->prev_pos[0] = x0;
      c->mat[12] = x1;
      c->prev_pos[1] = c->mat[13] = 0.0f;
    }
    VxRaceGateStep(e);
  }
  // One lap forward: gates 1, 2 and the start line.
  void lap(VxEntity* e) {
    move(e, 150, 250);
    move(e, 250, 350);
    move(e, 50, 150);
  }
  VxVehicle* with_car(s32 i) {
    VxEntity* e = D_803239A0 + i;
    VxVehicle* c = D_8031B760 + i;
    c->index = e->index = i;
    e->car = hlv_addr32(c);
    c->entity = hlv_addr32(e);
    return c;
  }
};

TEST_F(Gates, CountsLapsAndFinishesOnce) {
  lap(ent);
  EXPECT_EQ(ent->gate, 3);
  EXPECT_EQ(ent->gate_max, 3);
  EXPECT_EQ(ent->laps, 1);
  EXPECT_EQ(ent->lap_count, 1);
  lap(ent);
  lap(ent);
  EXPECT_EQ(ent->laps, 3);
  EXPECT_TRUE(ent->flags & VX_ENT_DONE);
  EXPECT_EQ(D_8028B300, 1);
  // A winner driving on is not finished again.
  lap(ent);
  lap(ent);
  EXPECT_EQ(ent->laps, 3);
  EXPECT_EQ(D_8028B300, 1);
}

TEST_F(Gates, NoGatesCountNoLaps) {
  for (const int32_t count : {0, 11}) {  // none, and more than the records that fit
    track.gate_count = count;
    track.install();
    lap(ent);
    EXPECT_EQ(ent->gate, 0) << count;
    EXPECT_EQ(ent->laps, 0) << count;
  }
}

TEST_F(Gates, BackingOverTheStartGivesNoSecondLap) {
  lap(ent);
  move(ent, 150, 50);  // back over the start line
  EXPECT_EQ(ent->gate, 2);
  EXPECT_EQ(ent->lap_count, 0);
  EXPECT_EQ(ent->laps, 1);
  move(ent, 50, 150);  // and forward again
  EXPECT_EQ(ent->gate, 3);
  EXPECT_EQ(ent->lap_count, 1);
  EXPECT_EQ(ent->laps, 1);
  // Backwards from the grid: the counts go below 0 and come back.
  VxEntity* e = D_803239A0 + 1;
  e->index = 1;
  move(e, 150, 50);
  EXPECT_EQ(e->gate, -1);
  EXPECT_EQ(e->lap_count, -1);
  move(e, 50, 150);
  EXPECT_EQ(e->gate, 0);
  EXPECT_EQ(e->lap_count, 0);
  EXPECT_EQ(e->laps, 0);
}

TEST_F(Gates, HumanLapTimesRecordsAndMessages) {
  VxVehicle* car = with_car(0);
  car->lap_time = 20.345f;
  car->race_time = 20.345f;
  lap(ent);
  EXPECT_FLOAT_EQ(car->lapTimeFinal[0], 20.34f);
  EXPECT_NEAR(car->lap_time, 0.005f, 1e-4f);  // the rest below a hundredth carries on
  EXPECT_FLOAT_EQ(car->best_lap, 20.34f);
  EXPECT_FLOAT_EQ(D_80324300[0].best_lap[4], 20.34f);
  EXPECT_EQ(text(car->msg1), "%ryLAP 2");
  EXPECT_EQ(text(car->msg2), "%ryNEW LAP RECORD!");
  car->lap_time = 19.0f;
  D_80324300[0].best_lap[4] = 10.0f;
  lap(ent);
  EXPECT_EQ(car->word3996, 1);
  EXPECT_EQ(text(car->msg2), "%ryBEST LAP!");
  car->lap_time = 25.0f;
  car->race_time = 65.0f;
  lap(ent);
  EXPECT_TRUE(ent->flags & VX_ENT_DONE);
  EXPECT_EQ(car->place, 0);
  EXPECT_FLOAT_EQ(car->opacity, 0.9f);
  EXPECT_EQ(text(car->msg1), "%ryFirst!");
  EXPECT_FLOAT_EQ(car->msg1_time, 1.5f);
  EXPECT_EQ(text(car->msg2), "%ryNEW COURSE RECORD!");
  EXPECT_FLOAT_EQ(D_80324300[0].best_total[4], 65.0f);  // the last lap left no rest
}

// The debug lines (HLV_LOG) give a gate's seconds, the last of its 20-byte
// record, and the lap time stored for the lap.
TEST_F(Gates, DebugLinesGiveTheGateSecondsAndTheLapTime) {
  hlv_put_be32(hlv_ptr32_as<u8>(u32(VX_TRACK_ADDR) + u32(VX_TRK_GATES) + 20 * 1 + 16), std::bit_cast<u32>(2.5f));
  VxVehicle* car = with_car(0);
  car->lap_time = 20.345f;
  setenv("HLV_LOG", "1", 1);
  testing::internal::CaptureStderr();
  lap(ent);
  const std::string out = testing::internal::GetCapturedStderr();
  unsetenv("HLV_LOG");
  EXPECT_NE(out.find("moved ahead one gate, getting 2.500000 seconds\n"), std::string::npos) << out;
  EXPECT_NE(out.find("moved ahead one gate, getting 0.000000 seconds\n"), std::string::npos) << out;
  EXPECT_NE(out.find("veh->lapTimeFinal[0]=20.340000\n"), std::string::npos) << out;
}

TEST_F(Gates, SecondPlayersRecordsGoToPlayerRecordZero) {
  D_8026FF08 = 2;
  VxVehicle* car = with_car(1);
  car->lap_time = 30.0f;
  lap(D_803239A0 + 1);
  EXPECT_FLOAT_EQ(D_80324300[0].best_lap[4], 30.0f);
  EXPECT_FLOAT_EQ(D_80324300[1].best_lap[4], 0.0f);
}

TEST_F(Gates, PracticeKeepsTheLapCountAtZero) {
  D_8026FF18 = 3;
  VxVehicle* car = with_car(0);
  for (s32 k = 0; k < 3; ++k) {
    car->lap_time = 40.0f - f32(k);
    lap(ent);
    EXPECT_EQ(car->laps, 0);
    EXPECT_FLOAT_EQ(car->lapTimeFinal[0], 40.0f - f32(k));
    EXPECT_FLOAT_EQ(car->best_lap, 40.0f - f32(k));
  }
  EXPECT_EQ(car->gate, 0);
  EXPECT_FALSE(ent->flags & VX_ENT_DONE);
}

TEST_F(Gates, CheckpointAddsTimeAndShowsIt) {
  VxVehicle* car = with_car(0);
  car->time_left = 10.0f;
  car->race_time = 5.0f;
  bonus(44 + 4 * 1, 7.5f);  // gate 1, class 0, weather 0
  move(ent, 150, 250);
  EXPECT_FLOAT_EQ(car->time_left, 17.5f);
  EXPECT_EQ(text(car->msg1), "%ryCheck Point!");
  EXPECT_EQ(text(car->msg2), "%ry0'17\"50 Left");
  // Time up: no bonus.
  car->time_left = 0.0f;
  move(ent, 250, 350);
  EXPECT_FLOAT_EQ(car->time_left, 0.0f);
}

TEST_F(Gates, TwoPlayersSeeTheGap) {
  D_8026FF08 = 2;
  VxVehicle* a = with_car(0);
  VxVehicle* b = with_car(1);
  a->time_left = b->time_left = 10.0f;
  a->race_time = b->race_time = 10.0f;
  a->distance = 224.0f;  // 10 units a second
  a->progress = 300.0f;
  b->progress = 250.0f;
  b->place = 1;
  move(ent, 150, 250);
  EXPECT_EQ(text(a->msg2), "%ry0'05\"00 Ahead");
  EXPECT_EQ(text(b->msg2), "%ry0'05\"00 Behind");
  EXPECT_EQ(b->gate_max, 1);
}

TEST(TimeFormat, MinutesSecondsHundredths) {
  struct {
    f32 s;
    const char* text;
  } cases[] = {{0.0f, "0'00\"00"}, {61.25f, "1'01\"25"}, {59.999f, "0'59\"99"}, {1e30f, "357913'56\"47"}};
  for (const auto& c : cases) {
    char buf[VX_TIME_TEXT];
    VxTimeFormat(buf, c.s);
    EXPECT_STREQ(buf, c.text) << c.s;
  }
}

TEST_F(Gates, PlaceTextsAndGridCells) {
  EXPECT_EQ(text(VxPlaceText(0)), "%ryFirst!");
  EXPECT_EQ(text(VxPlaceText(19)), "%ry20th");
  EXPECT_EQ(VxPlaceText(20), 0u);
  EXPECT_EQ(VxPlaceText(-1), 0u);
  // The drawing's cells: (count << 16) | first item of the cell (each list
  // ends with a 0 item).
  track.draw_cells[2 + 64 * 3].insert(track.draw_cells[2 + 64 * 3].end(), {7, 8, 9});
  track.draw_cells[3 + 64 * 3].insert(track.draw_cells[3 + 64 * 3].end(), {4, 5});
  track.install();
  u32 first = 0;
  for (const auto& [k, items] : track.draw_cells)
    if (k < 3 + 64 * 3) first += u32(items.size()) + 1;
  EXPECT_EQ(VxTrackGridCell(3, 3), 3u << 16 | first);
  EXPECT_EQ(VxTrackGridCellAt(100.0f, 127.0f), VxTrackGridCell(3, 3));
  EXPECT_EQ(VxTrackGridCell(0, 0), 0u);
  EXPECT_EQ(VxTrackGridCell(64, 0), 0u);
  EXPECT_EQ(VxTrackGridCellAt(-1.0f, 5.0f), 0u);
  EXPECT_EQ(VxTrackGridCellAt(2048.0f, 5.0f), 0u);
}

}  // namespace
}  // namespace HLV_NS
