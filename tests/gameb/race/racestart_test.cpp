// The race start: grid placement, the season round's track, the model
// choice of computer cars, the respawn, the weather flags and the tick clock.
#include <gtest/gtest.h>

#include <cstring>

#include "app/lu_tick.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/season.h"
#include "gameb/platform/timing.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/racestart.h"
#include "gameb/race/track.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/world.h"
#include "tests/fixtures/gameb_track.h"
#include "tests/fixtures/gameb_tuning.h"

using namespace VX_NS;

namespace {

// Fixture with four cars in mode 1 on a flat floor at height 0, with a ring path and the start at
// (1000, 700) facing +x. The cars and the season table are zeroed first, so a test sets just the
// bytes it needs. Binding comes after the memset, which would wipe anything it writes into a car.
struct RaceStart : testing::Test {
  VxTrackFixture track;
  void SetUp() override {
    s_tick_hz = 30;
    vx_test_tuning();
    memset(g_aVxRaceCar, 0, sizeof g_aVxRaceCar);
    memset(g_aVx0B3820, 0, sizeof g_aVx0B3820);
    track.slab(0, 0, 2047, 2047, 0);
    track.loop_path(VxTrackFixture::ring(1000, 1000, 300, 24), 20, 6);
    track.start = {1000, 700, 0};
    track.heading = 0.0f;
    track.install();
    g_vxRaceNEntrant = 1;
    g_vxRaceNDriver = 4;
    g_VxCarCount = 4;
    g_vxRaceRules[3] = 1;
    for (int k = 0; k < 4; ++k) {
      g_aVxRaceCar[k].index = k;
      VxEntityBindAux(&g_aVxRaceCar[k]);
    }
  }
  // Points at the translation in the car's matrix, so a check reads the place as it is at that
  // moment.
  const float* pos(int k) { return g_aVxRaceCar[k].mat + 12; }
};

// Car k stands 8 * (k / 2 + 1) behind the line: cars 0 and 1 at x 992, cars 2 and 3 at x 984.
TEST_F(RaceStart, PairsStartSideBySideThreeApartAndEightBack) {
  for (int k = 0; k < 4; ++k) VxCarStartInit_1005E7B0(&g_aVxRaceCar[k]);
  // Heading 0: forward +x, the side axis +y.
  EXPECT_NEAR(pos(0)[0], 1000 - 8, 1e-3);
  EXPECT_NEAR(pos(1)[0], 1000 - 8, 1e-3);
  EXPECT_NEAR(pos(0)[1] - pos(1)[1], -3.0f, 1e-3) << "car 0 a half step right, car 1 left";
  EXPECT_NEAR(pos(2)[0], 1000 - 16, 1e-3);
  EXPECT_NEAR(pos(3)[0], 1000 - 16, 1e-3);
  EXPECT_NEAR(pos(0)[2], 0.1f, 1e-5);
  // The path distance is 4 more than the place gives: 8 behind the line reads -4 and 16 behind
  // reads -12.
  EXPECT_FLOAT_EQ(g_aVxRaceCar[0].pathDist, -4.0f);
  EXPECT_FLOAT_EQ(g_aVxRaceCar[2].pathDist, -12.0f);
  // Ranks start against the index, so of four cars the first gets 3 and the last 0.
  EXPECT_EQ(g_aVxRaceCar[0].rank, 3);
  EXPECT_EQ(g_aVxRaceCar[3].rank, 0);
  EXPECT_EQ(g_aVxRaceCar[0].gateCounter, -1);
  EXPECT_EQ(g_aVxRaceCar[0].respawnHold, -180);
  EXPECT_FLOAT_EQ(g_aVxRaceCar[0].startOne, 1.0f);
  EXPECT_NE(g_aVxRaceCar[0].pathNode, nullptr);
  EXPECT_EQ(g_aVxRaceCar[0].modelSlot, reinterpret_cast<VxCarModel*>(g_ab0C12A0[0]));
}

// Mode 2 drops the side offset, so car 1 has y 700 itself instead of half a step to the left. Mode
// 0 then gives car 2 a gate counter of 0, where car 0 in mode 1 begins at -1.
TEST_F(RaceStart, TimeAttackStartsEveryCarOnTheLineAndAiCountsFromZero) {
  g_vxRaceRules[3] = 2;
  VxCarStartInit_1005E7B0(&g_aVxRaceCar[1]);
  EXPECT_NEAR(pos(1)[0], 1000 - 8, 1e-3);
  EXPECT_NEAR(pos(1)[1], 700, 1e-3);
  g_vxRaceRules[3] = 0;
  VxCarStartInit_1005E7B0(&g_aVxRaceCar[2]);
  EXPECT_EQ(g_aVxRaceCar[2].gateCounter, 0) << "a season race's computer car";
  EXPECT_EQ(g_aVxRaceCar[2].pathLap, 0);
}

TEST_F(RaceStart, WithoutAPathTheCarFlies) {
  // SetUp has already installed the track, so taking the path away needs a second install.
  track.first = -1;
  track.install();
  VxCarStartInit_1005E7B0(&g_aVxRaceCar[0]);
  EXPECT_NE(g_aVxRaceCar[0].fly, 0);
}

// In round 1 the tracks swap between two sets of six: 2 becomes 2 + 6 = 8 and 9 becomes 9 - 6 = 3.
// Rounds 0 and 2 keep the track byte.
TEST_F(RaceStart, MirroredRoundsSwapTheTrackSets) {
  static VxSeasonBlock rec;
  g_aVxRaceCar[0].season = &rec;
  struct Case {
    int32_t track, number, want;
  } cases[] = {{2, 1, 8}, {9, 1, 3}, {2, 0, 2}, {9, 2, 9}};
  for (const Case& c : cases) {
    memset(&rec, 0, sizeof rec);
    rec.round = c.number;
    rec.season = 1;
    rec.stage = 2;
    // A season's record has 24 bytes, and a stage takes two of them from offset 16 on: season 1,
    // stage 2 gives 24 + 16 + 2 * 2 = 44 for the track and 45 for the byte that lands in g_226e80.
    g_aVx0B3820[24 + 16 + 4] = uint8_t(c.track);
    g_aVx0B3820[24 + 17 + 4] = 3;
    VxSelLookup();
    EXPECT_EQ(g_Vx0B380C, c.want) << c.track << " " << c.number;
    EXPECT_EQ(g_226e80, 3);
  }
}

TEST_F(RaceStart, BadSeasonPositionsStayInsideTheTable) {
  static VxSeasonBlock rec;
  memset(&rec, 0, sizeof rec);
  g_aVxRaceCar[0].season = &rec;
  rec.season = 250;
  rec.stage = 200;
  // With the whole table at 0xEE, whichever entry the lookup settles on holds 238, out of range
  // both as a track and as a model.
  memset(g_aVx0B3820, 0xEE, sizeof g_aVx0B3820);
  VxSelLookup();
  EXPECT_EQ(g_Vx0B380C, 0) << "a track byte outside 0..11";
  EXPECT_EQ(g_226e80, 0);
  g_vxRaceRules[3] = 0;
  VxRaceCarPickIndex(&g_aVxRaceCar[0]);
  EXPECT_EQ(g_aVxRaceCar[0].modelIndex, 0) << "a model byte outside the model table";
}

// Car 2 takes its model from a 16-bit mask two seasons back. Mask 0x0008 gives bit 3 and 0x8000
// bit 15; with no bit set the expected model is 5.
TEST_F(RaceStart, LaterComputerCarsTakeTheMasksLowestSetBit) {
  static VxSeasonBlock rec;
  memset(&rec, 0, sizeof rec);
  g_aVxRaceCar[0].season = &rec;
  rec.season = 5;  // the mask comes from season 3
  g_vxRaceRules[3] = 3;
  g_aVx0B3820[5 * 24 + VX_SEASON_AI_CAR] = 7;
  struct Case {
    uint16_t mask;
    int32_t want;
  } cases[] = {{0x0001, 0}, {0x0008, 3}, {0x8000, 15}, {0x0000, 5}};
  for (const Case& c : cases) {
    memcpy(g_aVx0B3820 + 3 * 24 + VX_SEASON_CAR_MASK, &c.mask, 2);
    VxRaceCarPickIndex(&g_aVxRaceCar[2]);
    EXPECT_EQ(g_aVxRaceCar[2].modelIndex, c.want) << c.mask;
  }
  VxRaceCarPickIndex(&g_aVxRaceCar[1]);
  EXPECT_EQ(g_aVxRaceCar[1].modelIndex, 7) << "the first computer car takes the season's byte";
}

TEST_F(RaceStart, ACarBelowTheTrackRespawnsOnItsSegmentAndFadesIn) {
  VxCar& c = g_aVxRaceCar[1];
  VxCarStartInit_1005E7B0(&c);
  g_vxRespawnSpacing = 2.0f;
  VxEntSetPos(&c, 500, 500, -200);  // lowest height -100
  c.alpha = 1.0f;
  VxCarRespawn_1005C6D0(&c);
  const float* left = c.pathNode->entry[0].left;
  EXPECT_NEAR(pos(1)[0], left[0] + g_vxRespawnSpacing, 1e-3);
  EXPECT_NEAR(pos(1)[1], left[1], 1e-3);
  EXPECT_FLOAT_EQ(c.alpha, 0.1f);
  EXPECT_EQ(c.ctlByte, 2);
  EXPECT_EQ(c.respawnHold, -180);
  EXPECT_EQ(c.wheelContact[0], 2);
  // A car on the road stays where it is.
  VxEntSetPos(&c, 500, 500, 0);
  c.alpha = 1.0f;
  VxCarRespawn_1005C6D0(&c);
  EXPECT_NEAR(pos(1)[0], 500, 1e-3);
  EXPECT_FLOAT_EQ(c.alpha, 1.0f);
  // At 60 Hz the hold doubles.
  s_tick_hz = 60;
  // The car is back at height 0, so it is the upside-down mark that brings on this respawn.
  c.body.upsideDown = -1;
  VxCarRespawn_1005C6D0(&c);
  EXPECT_EQ(c.respawnHold, -360);
}

TEST(RaceStartWeather, KindsSetTheirFlags) {
  struct Case {
    int32_t kind, base, a, b, c;
  } cases[] = {{0, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {2, 1, 0, 0, 1}, {3, 1, 0, 1, 0}, {4, 1, 1, 0, 0}};
  for (const Case& c : cases) {
    // The flags start at 1, so the zeros in the table prove that a kind also clears what it does
    // not use.
    for (int i = 30; i < 34; ++i) g_aVxEntRecs[i] = 1;
    VxRaceDifficultySet(c.kind);
    EXPECT_EQ(g_aVxEntRecs[VX_WX_BASE], c.base) << c.kind;
    EXPECT_EQ(g_aVxEntRecs[VX_WX_A], c.a) << c.kind;
    EXPECT_EQ(g_aVxEntRecs[VX_WX_B], c.b) << c.kind;
    EXPECT_EQ(g_aVxEntRecs[VX_WX_C], c.c) << c.kind;
  }
}

// A second is 46875000 clock units, so a tick adds 1562500 at 30 Hz and 781250 at 60 Hz. Both are
// whole, so no remainder builds up.
TEST(RaceStartClock, ThirtyOrSixtyStepsMakeOneSecond) {
  for (uint32_t hz : {30u, 60u}) {
    s_tick_hz = hz;
    g_18ABDE0_64 = 0;
    for (uint32_t i = 0; i < hz; ++i) VxTickAdd_10078C10();
    EXPECT_EQ(g_18ABDE0_64, 46875000u) << hz;
  }
  s_tick_hz = 30;
}

TEST(RaceStartSmall, LatchZeroListAndScratchRing) {
  VxCarCtl ctl{};
  ctl.flags = 0xC01F;
  ctl.held = 0x1;
  // The masked bits move from flags to held: 0xC01F loses 0xC010 and keeps 0x000F, while held
  // keeps its own bit and becomes 0xC011.
  VxBitLatchTake(&ctl, 0xC010);
  EXPECT_EQ(ctl.flags, 0x000Fu);
  EXPECT_EQ(ctl.held, 0xC011u);
  int32_t a[2] = {1, 2}, b[2] = {3, 4}, c[2] = {5, 6};
  g_aVxZeroRegions[0] = {a, 8};
  g_aVxZeroRegions[1] = {b, 0};
  // Lengths are in bytes, so 4 clears c[0] and leaves c[1]. The null pointer in the next entry
  // ends the list, which a length of 0 does not.
  g_aVxZeroRegions[2] = {c, 4};
  g_aVxZeroRegions[3] = {nullptr, 0};
  VxZeroRegions();
  EXPECT_EQ(a[0] | a[1], 0);
  EXPECT_EQ(b[0], 3) << "length 0 is skipped";
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[1], 6);
  // The table is global and a, b and c are locals, so the list is emptied before they go out of
  // scope.
  g_aVxZeroRegions[0] = {nullptr, 0};
  VxScratchRingDrain();
  void* first = VxScratchRingAlloc();
  for (int i = 0; i < 40; ++i) VxScratchRingAlloc();  // the use count stops at 32
  VxScratchRingDrain();
  EXPECT_EQ(VxScratchRingAlloc(), first);
}

}  // namespace
