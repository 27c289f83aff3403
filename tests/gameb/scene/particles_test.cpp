// Particles over a few hundred ticks (pool limit, spawn conditions,
// lifetimes) and the weather box per kind with a pinned random seed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/platform/runtime.h"
#include "gameb/platform/timing.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/scene/scene.h"
#include "tests/gameb/platform/dev_image.h"

using namespace VX_NS;

namespace {

// Steps the particle pool and the weather box through their global state and checks counts,
// positions and lifetimes. The 255 particle records move between a free list and three live lists,
// and vx_pfx_count measures each by following it from its head. SetUp clears the weather records,
// points cars 0 and 1 at these two cameras and seeds the random numbers before the first tick, so
// a run can be repeated. Tests then choose a weather and a car state and call either the full tick
// or a single spawn or update step.
VxCamView g_cam[2];

class Pfx : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_image_lift_once();
    memset(g_aVxEntRecs, 0, sizeof g_aVxEntRecs);
    memset(&g_aVxRaceCar[0], 0, sizeof(VxCar));
    memset(g_cam, 0, sizeof g_cam);
    // Identity matrices put both eyes at the origin; a test moves one by changing m[12], its x
    // position.
    for (VxCamView& c : g_cam) c.m[0] = 1, c.m[5] = 1, c.m[10] = 1, c.m[15] = 1;
    car().mat[0] = car().mat[5] = car().mat[10] = car().mat[15] = 1.0f;
    car().camCur = &g_cam[0];
    g_aVxRaceCar[1].camCur = &g_cam[1];
    g_aVxRaceDriver[0].car = &car();
    g_vxRaceNDriver = 1, g_vxMode0AA8B4 = 1;
    g_vxRaceFlyStep = 1.0f / 30.0f;
    // -1 means no lightning is under way.
    g_vxLightningCount = -1;
    vx_srand(1234);
    VxPfxTick();  // the first tick of the process resets the pool
    // Returns anything the tick above spawned, so a test begins with the whole pool free.
    VxPfxReset();
  }
  void TearDown() override {
    g_vxRaceNDriver = 0, g_aVxRaceDriver[0].car = nullptr;
    car().camCur = nullptr, g_aVxRaceCar[1].camCur = nullptr;
  }
  static VxCar& car() { return g_aVxRaceCar[0]; }
  static void weather(int kind) {
    memset(g_aVxEntRecs, 0, sizeof g_aVxEntRecs);
    if (kind) g_aVxEntRecs[30] = 1;
    // Kinds 2, 3 and 4 set record 33, 32 and 31 besides record 30; kind 1 sets record 30 alone.
    if (kind >= 2) g_aVxEntRecs[35 - kind] = 1;
  }
  static void dusty(float speed, uint8_t surface) {
    reinterpret_cast<uint8_t*>(&car())[917] = 200;
    car().speed = speed;
    // All wheels touch the same surface, so that surface alone decides which dust list can fill.
    for (VxRigidBody& w : car().wheel) w.contact = 1, w.surface = surface;
  }
};

TEST_F(Pfx, PoolHoldsAtMost255AndExhaustPuffsLiveAboutFourSeconds) {
  weather(3);
  // A full second per call makes each call produce a puff, so 300 calls ask for more than the 255
  // records.
  g_vxRaceFlyStep = 1.0f;
  for (int i = 0; i < 300; ++i) VxCarSub9020(&car());
  EXPECT_EQ(vx_pfx_count(g_iPfxHeadB0), 255);
  // Index 0 ends a list, so a head of 0 means that no record is left.
  EXPECT_EQ(g_iPfxFree, 0);
  // Ageing runs in normal ticks again: tick 100 is 3.3 seconds, and the puffs must be gone before
  // 6.7.
  g_vxRaceFlyStep = 1.0f / 30.0f;
  int gone_at = -1;
  for (int t = 1; t <= 300 && gone_at < 0; ++t) {
    VxPfxUpdateB0();
    if (t == 100) {
      EXPECT_EQ(vx_pfx_count(g_iPfxHeadB0), 255);
    }
    if (vx_pfx_count(g_iPfxHeadB0) == 0) gone_at = t;
  }
  EXPECT_GT(gone_at, 100);
  EXPECT_LT(gone_at, 200);
  EXPECT_EQ(vx_pfx_count(g_iPfxFree), 255);
  // Freed records are taken again.
  g_vxRaceFlyStep = 1.0f;
  VxCarSub9020(&car());
  EXPECT_EQ(vx_pfx_count(g_iPfxHeadB0), 1);
}

TEST_F(Pfx, DustNeedsSpeedGroundAndADustyWeather) {
  struct Case {
    int kind;
    float speed;
    uint8_t surface;
    uint16_t* list;
    bool any;
  } cases[] = {
      {0, 100, 1, &g_iPfxHeadAC, true}, {1, 100, 3, &g_iPfxHeadB4, true}, {0, 40, 1, &g_iPfxHeadAC, false},
      {0, 100, 4, &g_iPfxHeadAC, false}, {2, 100, 1, &g_iPfxHeadAC, false}, {4, 100, 1, &g_iPfxHeadAC, false},
  };
  for (const Case& c : cases) {
    // Dust from the previous case would otherwise still be counted.
    VxPfxReset();
    weather(c.kind);
    dusty(c.speed, c.surface);
    for (int t = 0; t < 20; ++t) VxPfxTick();
    EXPECT_EQ(vx_pfx_count(*c.list) > 0, c.any) << c.kind << " " << c.speed << " " << int(c.surface);
    // The free list and the three live lists must add up to the whole pool, which shows that no
    // record was lost or linked twice.
    EXPECT_EQ(vx_pfx_count(g_iPfxFree) + vx_pfx_count(g_iPfxHeadAC) + vx_pfx_count(g_iPfxHeadB4) +
                  vx_pfx_count(g_iPfxHeadB0),
              255);
  }
}

TEST_F(Pfx, DustFallsAndExpiresWithinAFewSecondsAndTheStateIsSaved) {
  dusty(100, 1);
  for (int t = 0; t < 40; ++t) VxCarPfxSpawn(&car());
  const int n = vx_pfx_count(g_iPfxHeadAC);
  ASSERT_GT(n, 0);
  EXPECT_FLOAT_EQ(g_aPfxRec[g_iPfxHeadAC].size, 0.4f);
  static uint8_t state[VX_PFX_STATE];
  VxPfxSaveState(state);
  // The saved state starts with four 16-bit list heads, and the record pool follows at byte 8.
  uint16_t heads[4];
  memcpy(heads, state, 8);
  EXPECT_EQ(heads[2], g_iPfxHeadAC);
  EXPECT_EQ(memcmp(state + 8, g_aPfxRec, sizeof g_aPfxRec), 0);
  car().speed = 0;
  int t = 0;
  while (vx_pfx_count(g_iPfxHeadAC) && t < 300) VxPfxUpdateB4AC(), ++t;
  EXPECT_GT(t, 30);   // -30 needs over 1.5 s of gravity
  // At 30 ticks a second the dust lasts between one and two seconds; the bound of 300 only stops a
  // list that never empties.
  EXPECT_LT(t, 60);
}

TEST_F(Pfx, WeatherPerKindWithAPinnedSeed) {
  struct Case {
    int kind;
    bool moves;
  } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {4, false}};
  static int16_t before[2][VX_WX_PARTS][3];
  for (const Case& c : cases) {
    weather(c.kind);
    vx_srand(99);
    // One step comes before the snapshot, because the first step of a process randomises the box
    // and would look like movement in dry weather.
    VxWeatherStepParticles();
    memcpy(before, g_aVxWxPart, sizeof before);
    for (int t = 0; t < 30; ++t) VxWeatherStepParticles();
    EXPECT_EQ(memcmp(before, g_aVxWxPart, sizeof before) != 0, c.moves) << c.kind;
    // The box is drawn mirrored through the eye: rain's push and snow's
    // fall both raise the offsets, and both come down on screen.
    if (c.moves) {
      // The offsets wrap at 16 bits, so the difference is taken unsigned and read back as signed:
      // from 32760 to -32760 counts as 16 upward.
      const int dz = int16_t(uint16_t(g_aVxWxPart[0][7][2]) - uint16_t(before[0][7][2]));
      EXPECT_GT(dz, 0) << c.kind;
    }
  }
  EXPECT_GE(g_vxWindStrength, 0.5f);
  EXPECT_LE(g_vxWindStrength, 1.0f);
  EXPECT_GE(g_vxWindAngle, 0.0f);
  EXPECT_LT(g_vxWindAngle, 6.2832f);
}

TEST_F(Pfx, TwoViewsAnimateHalfTheParticlesEach) {
  weather(2);
  g_vxMode0AA8B4 = 2;
  static int16_t before[2][VX_WX_PARTS][3];
  VxWeatherStepParticles();
  memcpy(before, g_aVxWxPart, sizeof before);
  VxWeatherStepParticles();
  for (int v = 0; v < 2; ++v) {
    // 256 particles of three 16-bit values move in each view, and the next 256 must stay exactly
    // as they were.
    EXPECT_NE(memcmp(before[v], g_aVxWxPart[v], 256 * 6), 0) << v;
    EXPECT_EQ(memcmp(before[v][256], g_aVxWxPart[v][256], 256 * 6), 0) << v;
  }
}

TEST_F(Pfx, BoxFollowsTheEyeEachTickAndAZeroStepIsNotDividedBy) {
  weather(2);
  // At scale 1 one unit of eye travel is one step of the 16-bit offsets, so movement can be read
  // off directly. The tests put 256 back at the end.
  g_vxWxScale = 1.0f;
  VxWeatherStepParticles();
  // The eye moves one unit along x a tick: each tick moves the box by one
  // unit (plus the wind), never by the distance from the first centre.
  for (int t = 1; t <= 5; ++t) {
    g_cam[0].m[12] = float(t);
    const int16_t x0 = g_aVxWxPart[0][3][0];
    VxWeatherStepParticles();
    const int dx = int16_t(uint16_t(g_aVxWxPart[0][3][0]) - uint16_t(x0));
    EXPECT_GE(dx, 0) << t;
    EXPECT_LE(dx, 1) << t;
    // With an identity camera the box centre lies 3 units ahead of the eye along x.
    EXPECT_FLOAT_EQ(g_aVxWxCentre[0][0], float(t) + 3.0f);
  }
  g_vxRaceFlyStep = 0.0f;
  g_cam[0].m[12] = 100.0f;
  const int16_t x0 = g_aVxWxPart[0][3][0];
  VxWeatherStepParticles();
  // The eye went from 5 to 100, so the box shifts by exactly 95; a step of zero time adds no wind.
  EXPECT_EQ(int16_t(uint16_t(g_aVxWxPart[0][3][0]) - uint16_t(x0)), 95);
  EXPECT_TRUE(std::isfinite(g_aVxWindDrift[0]));
  g_vxWxScale = 256.0f;
}

TEST_F(Pfx, BoxCentreFollowsTheEyeInEveryWeather) {
  // Dry ticks while the eye travels 50 units, then rain: the first rain
  // tick moves the box by that tick's one unit, not by the 50 before it.
  weather(0);
  g_vxWxScale = 1.0f;
  VxWeatherStepParticles();
  for (int t = 1; t <= 50; ++t) {
    g_cam[0].m[12] = float(t);
    VxWeatherStepParticles();
    // Dry weather moves no particles, but the centre must keep up, or the first rain tick would
    // see the whole journey.
    EXPECT_FLOAT_EQ(g_aVxWxCentre[0][0], float(t) + 3.0f) << t;
  }
  weather(2);
  g_cam[0].m[12] = 51.0f;
  const int16_t x0 = g_aVxWxPart[0][3][0];
  VxWeatherStepParticles();
  const int dx = int16_t(uint16_t(g_aVxWxPart[0][3][0]) - uint16_t(x0));
  EXPECT_GE(dx, 0);
  EXPECT_LE(dx, 1);
  g_vxWxScale = 256.0f;
}

TEST_F(Pfx, LightningStartsOnAMaskedRandomAndFlashesOnOddCounts) {
  weather(2);
  int started = -1;
  for (int t = 0; t < 5000 && started < 0; ++t) {
    VxWeatherStepLightning();
    // A strike begins with the count at 3.
    if (g_vxLightningCount == 3) started = t;
  }
  ASSERT_GE(started, 0);
  EXPECT_GE(g_aVxLightningPos[0], 0.0f);
  EXPECT_LT(g_aVxLightningPos[0], 2048.0f);
  int seen[4] = {};
  int t = 0;
  for (; g_vxLightningCount != -1 && t < 1000; ++t) {
    // The count also serves as an index here, so negative values are kept out.
    if (g_vxLightningCount >= 0) seen[g_vxLightningCount]++;
    VxWeatherStepLightning();
  }
  // Each count from 3 down to 1 lasts a single step.
  EXPECT_EQ(seen[3], 1);
  EXPECT_EQ(seen[2], 1);
  EXPECT_EQ(seen[1], 1);
  EXPECT_LT(t, 1000);
}

}  // namespace
