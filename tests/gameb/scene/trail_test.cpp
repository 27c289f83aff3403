// Spray ribbons (newest row, ageing, drawing), damage zones and dents, and
// the centre-text timer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameb/platform/datalift.h"
#include "gameb/platform/fixup.h"
#include "gameb/platform/timing.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/scene.h"
#include "tests/gameb/platform/dev_image.h"

using namespace VX_NS;

namespace {

// Drives the wheel ribbons and the body damage of car 0 by writing raw state into the car, running
// one step and comparing exact results. VxCarWheelFx writes row 0 with its drift and surface code
// and sets the emitted mark. VxCarTrailStep then colours row 0, pushes the rows down if the mark
// is set and ages the older ones. VxPanelDlBuild turns the rows from 1 on into commands in this
// buffer. The damage tests reuse the same car and add a small model. The state is global, so the
// fixture rebuilds it before each test.
VxGbiCmd g_list[512];

class Trail : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_image_lift_once();
    memset(g_aVxEntRecs, 0, sizeof g_aVxEntRecs);
    // Zero drifts, damage levels and jitter are the starting point that later tests count on, for
    // instance to end a ribbon or to expect level 40 after one hit.
    memset(&car(), 0, sizeof(VxCar));
    car().mat[0] = car().mat[5] = car().mat[10] = car().mat[15] = 1.0f;
    // Wheels 0 and 3 sit at x 1.5, wheels 1 and 2 at x -1.5; wheels 0 and 1 have y -1, the other
    // two y 1.
    for (int k = 0; k < 4; ++k) {
      car().wheelMat[k][12] = k == 1 || k == 2 ? -1.5f : 1.5f;
      car().wheelMat[k][13] = k == 0 || k == 1 ? -1.0f : 1.0f;
      float* last = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(&car()) + 4748 + 12 * k);
      last[0] = last[1] = last[2] = 1000.0f;  // far away: no random pull
    }
    // The two values agree as 10 x 3.6 = 36. Speed enters the spray strength as 1 - 50 / (50 +
    // 36), velocity enters the drift as 0.3 x 10.
    car().velCopy[0] = 10.0f, car().speed = 36.0f;
    g_aVxRaceDriver[0].car = &car();
    g_vxRaceNDriver = 1;
    g_vxRaceFlyStep = 0.25f;  // every tick emits
    g_Vx0B380C = 0, g_VxX06909B4 = 0, g_vxRaceCtl[8] = 0;
  }
  // The driver table outlives the test, so the car is detached for whatever runs next in this
  // process.
  void TearDown() override { g_vxRaceNDriver = 0, g_aVxRaceDriver[0].car = nullptr; }
  static VxCar& car() { return g_aVxRaceCar[0]; }
  // Kind 0 leaves all records clear and kind 1 sets record 30 alone; kinds 2, 3 and 4 add record
  // 33, 32 or 31. Any other record set earlier is lost.
  static void weather(int kind) {
    memset(g_aVxEntRecs, 0, sizeof g_aVxEntRecs);
    if (kind) g_aVxEntRecs[30] = 1;
    if (kind >= 2) g_aVxEntRecs[35 - kind] = 1;
  }
  // A negative surface lifts all four wheels off the ground.
  static void ground(int surface) {
    for (VxRigidBody& w : car().wheel) w.contact = surface >= 0, w.surface = uint8_t(surface < 0 ? 0 : surface);
  }
};

TEST_F(Trail, NewestRowFromSurfaceFourAndThreeTicksAfterLeavingTheGround) {
  ground(4);
  VxCarWheelFx(&car());
  // Wheel 0 (front, y -1): direction (2.5 up + 2.5 side) x s + 0.3 v, s = 3 x (1 - 50 / 86).
  const VxTrailDrift& d = vx_trail_drifts(&car(), 0)[0];
  // With s = 3 x 36 / 86 = 1.256, x is 0.3 x 10 x 127 = 381, and y and z are 2.5 x 1.256 x 127 =
  // 398.7, cut to 398. The inner edge gets half of the sideways drift and no rise.
  EXPECT_EQ(d.outer[0], 381);
  EXPECT_EQ(d.outer[1], 398);
  EXPECT_EQ(d.outer[2], 398);
  EXPECT_EQ(d.inner[0], 190);
  EXPECT_EQ(d.inner[1], 199);
  EXPECT_EQ(d.inner[2], 0);
  const VxTrailVtx& e = vx_trail_rows(&car(), 0)[0].v[1];
  EXPECT_EQ(e.x, 190.0f);   // 1.5 x 127
  EXPECT_EQ(e.y, -107.0f);  // (-1 + 0.15) x 127
  EXPECT_EQ(e.z, -31.0f);   // -0.25 x 127
  EXPECT_EQ(*vx_trail_emitted(&car(), 0), 1);

  ground(-1);
  // The ground call above counts as the last contact, so three airborne ticks still emit code 4
  // and the fourth writes -1 with a zero drift. No trail step runs in between, so row 0 is
  // overwritten in place.
  for (int tick = 1; tick <= 4; ++tick) {
    VxCarWheelFx(&car());
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(vx_trail_codes(&car(), k)[0], tick <= 3 ? 4 : -1) << tick << " " << k;
      EXPECT_EQ(vx_trail_drifts(&car(), k)[0].outer[2] != 0, tick <= 3) << tick << " " << k;
    }
  }
  // Snow off the wet tracks writes nothing.
  weather(3);
  // Row 0 still holds -1 from the last airborne tick, which is what the first check finds; on
  // track 8 the same weather emits.
  ground(4);
  VxCarWheelFx(&car());
  EXPECT_EQ(vx_trail_codes(&car(), 0)[0], -1);
  g_Vx0B380C = 8;
  VxCarWheelFx(&car());
  EXPECT_EQ(vx_trail_codes(&car(), 0)[0], 4);
}

TEST_F(Trail, AgeingMovesRowsAndLetsOuterEdgesFall) {
  VxTrailRow* rows = vx_trail_rows(&car(), 1);
  VxTrailDrift* dr = vx_trail_drifts(&car(), 1);
  int16_t* code = vx_trail_codes(&car(), 1);
  for (int r = 0; r < 9; ++r) {
    rows[r].v[0].x = rows[r].v[1].x = float(10 * r);
    code[r] = 4;
    dr[r].inner[0] = 200, dr[r].outer[0] = 400, dr[r].outer[2] = 100;
  }
  // A code of -1 in mid-ribbon marks an ended row, which must keep its place while its neighbours
  // drift.
  code[5] = -1;
  VxCarTrailStep();
  // n = 0.25 x 4096; gravity int(0.25 x 9.81 x 127) = 311.
  EXPECT_EQ(rows[1].v[0].x, 0.0f);  // refreshed from row 0, not moved
  // A step moves a row by drift x 1024 / 4096, a quarter: inner 200 gives 50, outer 400 gives 100,
  // rise 100 gives 25. Height uses the rise from before gravity, which then drops to -211.
  for (int r : {2, 3, 7}) {
    EXPECT_EQ(rows[r].v[0].x, float(10 * r + 50)) << r;
    EXPECT_EQ(rows[r].v[1].x, float(10 * r + 100)) << r;
    EXPECT_EQ(rows[r].v[1].z, 25.0f) << r;
    EXPECT_EQ(dr[r].outer[2], 100 - 311) << r;
  }
  EXPECT_EQ(rows[5].v[1].x, 50.0f);  // ended
  EXPECT_EQ(rows[8].v[1].x, 80.0f);  // last row stays
  EXPECT_EQ(rows[3].v[0].t, 3 * 2048.0f);
  EXPECT_EQ(rows[3].v[0].s, 16.0f);
  EXPECT_EQ(rows[3].v[1].s, 1040.0f);

  // An emitting wheel pushes the rows down; the new row 2 is only shifted.
  *vx_trail_emitted(&car(), 1) = 1;
  // Positions are saved before the step because the push overwrites them; old row 6 lands in row 7
  // and also drifts by 400 / 4 = 100.
  const float row1x = rows[1].v[1].x, row6x = rows[6].v[1].x;
  VxCarTrailStep();
  EXPECT_EQ(rows[2].v[1].x, row1x);
  EXPECT_EQ(rows[7].v[1].x, row6x + 100.0f);
  EXPECT_EQ(rows[0].v[0].r, 48.0f);
  EXPECT_EQ(rows[0].v[1].r, 128.0f);

  // The car moves one unit: the reference follows and every row but the
  // last shifts back by 127 units.
  car().mat[12] = 1.0f;
  *vx_trail_emitted(&car(), 1) = 0;
  // Row 5 is ended again so that its change is the shift alone. Rows are stored in 1/127 units
  // relative to the ribbon matrix, so taking off 127 while the matrix moves by 1 keeps the spray
  // fixed in the world.
  const float r8 = rows[8].v[0].x, r1 = rows[1].v[0].x, r5 = rows[5].v[0].x;
  code[5] = -1;
  VxCarTrailStep();
  EXPECT_FLOAT_EQ(car().posCopy[0], 1.0f);
  EXPECT_FLOAT_EQ(car().ribbonMat[12], 1.0f);
  EXPECT_FLOAT_EQ(car().ribbonMat[0], 1.0f / 127.0f);
  EXPECT_EQ(rows[1].v[0].x, r1 - 127.0f);
  EXPECT_EQ(rows[5].v[0].x, r5 - 127.0f);
  EXPECT_EQ(rows[8].v[0].x, r8);

  // Paused and seeking leave everything; a paused replay view ages.
  car().mat[12] = 2.0f;
  // Pass 0 sets the pause flag, pass 1 control value 3, pass 2 control value 2. The ageing pass
  // comes last because it moves the reference to 2.
  for (int c = 0; c < 3; ++c) {
    g_VxX06909B4 = c == 0, g_vxRaceCtl[8] = c == 1 ? 3 : c == 2 ? 2 : 0;
    VxCarTrailStep();
    EXPECT_FLOAT_EQ(car().posCopy[0], c == 2 ? 2.0f : 1.0f) << c;
  }
}

TEST_F(Trail, RowColoursBySurfaceWeatherAndTrack) {
  // The last two rows share one base colour: red 48 becomes 255 - 36 = 219 under kind 2 and 24,
  // its half, under kind 4.
  struct Case {
    int code, kind, track;
    float in[3], out[3];
  } cases[] = {
      {0, 0, 0, {48, 32, 16}, {48, 32, 16}},
      {3, 2, 0, {100, 104, 108}, {160, 168, 176}},
      {3, 0, 0, {7, 7, 7}, {9, 9, 9}},  // ended: row 1's colours
      {4, 0, 2, {50, 100, 95}, {210, 240, 190}},
      {4, 3, 8, {70, 100, 100}, {215, 235, 195}},
      {4, 0, 9, {16, 16, 0}, {64, 64, 16}},
      {4, 2, 0, {219, 237, 249}, {159, 183, 207}},  // 255 - 0.75 c
      {4, 4, 0, {24, 12, 4}, {64, 48, 32}},
  };
  for (const Case& c : cases) {
    weather(c.kind);
    g_Vx0B380C = c.track;
    VxTrailRow* rows = vx_trail_rows(&car(), 2);
    // The marker colours 7 and 9 differ per edge and match no listed colour, so a copy from row 1
    // can't be mistaken for a computed one. They are set again for each case because the step
    // changes the rows.
    for (int e = 0; e < 2; ++e) rows[1].v[e].r = rows[1].v[e].g = rows[1].v[e].b = e ? 9.0f : 7.0f;
    vx_trail_codes(&car(), 2)[0] = int16_t(c.code);
    *vx_trail_emitted(&car(), 2) = 1;
    VxCarTrailStep();
    const float got[6] = {rows[0].v[0].r, rows[0].v[0].g, rows[0].v[0].b, rows[0].v[1].r, rows[0].v[1].g, rows[0].v[1].b};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(got[i], i < 3 ? c.in[i] : c.out[i - 3]) << c.code << c.kind << c.track;
    EXPECT_EQ(vx_trail_codes(&car(), 2)[0], c.code == 3 && c.kind != 2 ? -1 : c.code);
  }
}

TEST_F(Trail, DrawnRibbonEndsAtAZeroOuterDrift) {
  // Each wheel gets a ribbon of a different length, so a length carried over from another wheel
  // would show.
  for (int k = 0; k < 4; ++k) {
    VxTrailDrift* dr = vx_trail_drifts(&car(), k);
    for (int r = 1; r <= 3 + k; ++r) dr[r].outer[2] = int16_t(-r);
  }
  vx_dl_block_add(g_list, sizeof g_list);
  g_VxGfxPtr = g_list;
  VxPanelDlBuild(g_aVxRaceDriver);
  std::vector<uint64_t> got;
  for (const VxGbiCmd* c = g_list; c < g_VxGfxPtr; ++c) got.push_back(uint64_t(c->w0) << 32 | c->w1);
  ASSERT_GE(got.size(), 12u);
  EXPECT_EQ(got[0], 0xE700000000000000ull);
  EXPECT_EQ(got[1], 0xBA00140200100000ull);
  // The combiner commands are skipped by opcode, not compared. The loop would also accept none,
  // which is why got[2] is checked at the end.
  size_t i = 2;
  while (i < got.size() && got[i] >> 56 == 0xFC) ++i;  // the combiner
  const uint64_t head[] = {0xB900031D0C184A50ull, 0xB700000000000004ull, 0xB600000000023000ull,
                           0x01030040ull << 32 | vx_addr32(g_VxMtxSlot), 0xDC00001500000001ull,
                           0xF20020020007E0FEull, 0xBB000001FFFFFFFFull,
                           0x01060040ull << 32 | vx_addr32(car().ribbonMat)};
  for (uint64_t h : head) EXPECT_EQ(got.at(i++), h);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(got.at(i++), 0x040083FFull << 32 | vx_addr32(vx_trail_rows(&car(), k) + 1));
    // Rows 1..3 + k are live: pairs 0..2 + k, the last ending the ribbon.
    for (uint32_t j = 0; j <= uint32_t(2 + k); ++j) {
      // Row j + 1 starts at vertex index 4 x j. Pair 2 has a = 8 and gives triangles 8, 12, 9 and
      // 9, 12, 13, joining row 3 to row 4.
      const uint32_t a = 4 * j;
      EXPECT_EQ(got.at(i++), uint64_t(0xB1000000u | a << 16 | (a + 4) << 8 | (a + 1)) << 32 |
                                 ((a + 1) << 16 | (a + 4) << 8 | (a + 5)))
          << k << " " << j;
    }
  }
  EXPECT_EQ(got.at(i++), 0xBD00000000000000ull);
  EXPECT_EQ(got.at(i++), 0xB700000000002000ull);
  EXPECT_EQ(i, got.size());
  EXPECT_EQ(got[2] >> 56, 0xFCu);  // the combiner

  // Weather 3 on track 0 must leave the list pointer where it was, although the rows are still
  // live.
  weather(3);
  g_VxGfxPtr = g_list;
  VxPanelDlBuild(g_aVxRaceDriver);
  EXPECT_EQ(g_VxGfxPtr, g_list);
}

// A car model slot with one list of eight vertices, one inside each zone's box.
class Damage : public Trail {
 protected:
  // Builds the least a dent needs: eight 32-byte vertices at the end of the vertex output block, a
  // list that loads them and ends, and the list's address at byte 32792 of the slot. The base
  // SetUp must run first, as it clears the car and with it modelSlot.
  void SetUp() override {
    Trail::SetUp();
    slot_.assign(VX_CAR_SLOT, 0);
    vtx_ = reinterpret_cast<float*>(g_afVxVtxOut + VX_VTX_OUT_BYTES - 8 * 32);
    const float at[8][2] = {{1000, 0}, {500, 500}, {0, 500}, {-500, 500}, {-1000, 0}, {-500, -500}, {0, -500}, {600, -600}};
    for (int v = 0; v < 8; ++v) {
      float* p = vtx_ + 8 * v;
      memset(p, 0, 32);
      p[0] = at[v][0], p[1] = at[v][1], p[2] = 100.0f;
    }
    uint8_t* list = slot_.data() + 40000;
    const uint32_t cmds[4] = {0x04000000u | 8u << 10 | 255u, vx_addr32(vtx_), 0xB8000000u, 0};
    memcpy(list, cmds, sizeof cmds);
    const uint32_t h = vx_addr32(list);
    memcpy(slot_.data() + 32792, &h, 4);
    car().modelSlot = reinterpret_cast<VxCarModel*>(slot_.data());
  }
  // Compares only the 12 position bytes of a vertex.
  bool moved(int v, const float* before) const { return memcmp(vtx_ + 8 * v, before + 8 * v, 12) != 0; }
  std::vector<uint8_t> slot_;
  float* vtx_ = nullptr;
};

TEST_F(Damage, EveryZoneIncludingTheRearRightDentsItsBox) {
  const float dir[8][3] = {{2, 0, 0}, {1, 1, 0}, {0, 2, 0}, {-1, 1, 0}, {-2, 0, 0}, {-1, -1, 0}, {0, -2, 0}, {1, -1, 0}};
  for (int z = 0; z < 8; ++z) {
    // Levels and vertices start fresh for each zone, otherwise earlier hits would add up. Zone z
    // is centred on z x 45 degrees, and amount 10 raises its level by 4 x 10.
    SetUp();
    EXPECT_EQ(vx_damage_zone(dir[z]), z);
    float before[64];
    memcpy(before, vtx_, sizeof before);
    Rip0C4E0::Apply(&car(), dir[z], 10);
    EXPECT_EQ(vx_damage_levels(&car())[z], 40) << z;
    EXPECT_TRUE(moved(z, before)) << z;
    EXPECT_FALSE(moved(z < 3 ? 5 : 1, before)) << z;  // a vertex outside the zone's box
  }
  // A small negative angle is straight ahead.
  const float ahead[3] = {1.0f, -0.1f, 0.0f};
  // The angle is about -5.7 degrees; it must round to zone 0 and not fall into zone 7.
  EXPECT_EQ(vx_damage_zone(ahead), 0);
}

TEST_F(Damage, DentOfAFrontImpactAndTheCap) {
  const float d[3] = {2, 0, 0};
  const float outside[3] = {vtx_[32], vtx_[33], vtx_[34]};
  Rip0C4E0::Apply(&car(), d, 27);
  // Jitter 1: X 1001, Y 1; dx 108, dy -54, dz -13.
  EXPECT_EQ(vtx_[0], 962.0f);  // -11 x 108 >> 5
  EXPECT_EQ(vtx_[1], 8.0f);    // -5 x -54 >> 5
  EXPECT_EQ(vtx_[2], 100.0f);  // -2 x -13 >> 6
  EXPECT_EQ(vtx_[32], outside[0]);
  EXPECT_EQ(vtx_[33], outside[1]);
  EXPECT_EQ(vtx_[34], outside[2]);
  EXPECT_EQ(*vx_damage_jitter(&car()), 1);
  Rip0C4E0::Apply(&car(), d, 27);
  EXPECT_EQ(vx_damage_levels(&car())[0], 216);  // past the cap of 200
  const float x = vtx_[0];
  // The cap is tested before adding: 108 still let the second hit through to 216, while the third
  // changes neither level, vertices nor jitter.
  Rip0C4E0::Apply(&car(), d, 27);
  EXPECT_EQ(vx_damage_levels(&car())[0], 216);
  EXPECT_EQ(vtx_[0], x);
  EXPECT_EQ(*vx_damage_jitter(&car()), 2);
}

TEST_F(Damage, RaceImpactPointAndLevelSelectZoneAndAmount) {
  // Behind and to the right: atan2 is about -152 degrees, zone 5.
  const float point[3] = {-1.5f, -0.8f, 0.2f};
  // -152 degrees is 208, and 208 / 45 = 4.6 rounds to zone 5; the level becomes 4 x 12 = 48.
  VxRippleApply_1000C4E0(&car(), point, 12);
  EXPECT_EQ(vx_damage_levels(&car())[5], 48);
  for (int z = 0; z < 8; ++z)
    if (z != 5) {
      EXPECT_EQ(vx_damage_levels(&car())[z], 0) << z;
    }
  // A model with no lists keeps the levels.
  car().modelSlot = nullptr;
  VxRippleApply_1000C4E0(&car(), point, 12);
  EXPECT_EQ(vx_damage_levels(&car())[5], 96);
}

TEST(CentreText, TimerCountsDownAndClearsTheText) {
  static const char text[] = "LAP";
  g_vxRaceFlyStep = 1.0f / 30.0f;
  DAT_104abb20 = text;
  g_vxCentreTextTimer = 0.0f;
  FUN_10014cb0();
  EXPECT_EQ(DAT_104abb20, text);  // no timer running
  g_vxCentreTextTimer = 0.1f;
  FUN_10014cb0();
  FUN_10014cb0();
  EXPECT_EQ(DAT_104abb20, text);
  // Three steps of 1/30 use up 0.1 only to within float rounding, so a fourth call makes sure the
  // timer has run out.
  FUN_10014cb0();
  FUN_10014cb0();
  EXPECT_EQ(DAT_104abb20, nullptr);
  EXPECT_EQ(g_vxCentreTextTimer, 0.0f);
  DAT_104abb20 = nullptr;
}

}  // namespace
