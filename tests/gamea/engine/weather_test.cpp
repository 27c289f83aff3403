// Wind, lightning, the rain and snow clouds of each view and their drawing.
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_particle.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"
#include "gamea/engine/vx_view.h"
#include "gamea/engine/vx_weather.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine_fixture.h"
#include "tests/fixtures/gamea_track.h"

using namespace HLV_NS;

namespace {

class VxWeather : public Engine {
 protected:
  void SetUp() override {
    Engine::SetUp();
    std::memset(D_8031B760, 0, 2 * sizeof(VxVehicle));
    D_8028AA78 = D_8028AA80 = D_8028AA84 = D_8028AA8C = 0;
    D_8028AB0C = 1;
    D_8028AAD8 = 1.0f / 30.0f;
    D_8028C824 = 0;
    D_8028C818 = -1;
    D_8028C80C = 0.75f;
    D_8028AB00 = 0;
    for (s32 v = 0; v < 2; ++v) {
      VxCamera& c = D_8031B760[v].cams[1];
      c.fwd[0] = 1, c.side[1] = 1, c.up[2] = 1;
      c.pos[0] = 100, c.pos[1] = 100, c.pos[2] = 5;
      D_8031B760[v].cam = hlv_addr32(&c);
    }
    D_8028AAF4[0] = &D_8031B760[0].cams[1];
    // A perspective with near 0.1 and far 100.
    const f32 proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.002f, -1, 0, 0, -0.2002f, 0};
    std::memcpy(D_8031AA90, proj, sizeof proj);
    VxRandSeed(7);
  }
  void TearDown() override { D_8028AAF4[0] = nullptr; }
  std::vector<s16> cloud(s32 v) {
    const s16* p = VxWeatherParticles(v);
    return std::vector<s16>(p, p + 3 * VX_WX_PARTICLES);
  }
  s32 rects_drawn() {
    VxFrameBegin(0);
    u8* mark = static_cast<u8*>(D_8028A858[0]);
    VxWeatherDraw();
    s32 n = 0;
    for (const cmd& c : since(mark)) n += (c.w0 >> 24) == 0xE4;
    return n;
  }
};

TEST_F(VxWeather, StandingStillInSnowRaisesOnlyTheThirdCoordinate) {
  D_8028AA78 = D_8028AA84 = 1;
  VxWeatherStep();  // first use: the clouds are made
  const std::vector<s16> before = cloud(0);
  VxWeatherStep();
  const std::vector<s16> after = cloud(0);
  const s32 rise = s32(D_8028AAD8 * 0.5f * 16383.5f);
  s32 jittered = 0;
  for (u32 i = 0; i < VX_WX_PARTICLES; ++i) {
    EXPECT_EQ(s16(after[3 * i + 2] - before[3 * i + 2]), s16(rise)) << i;
    const s32 jx = s16(after[3 * i] - before[3 * i]), jy = s16(after[3 * i + 1] - before[3 * i + 1]);
    // Only the jitter moves x and y, by at most elapsed x 0.25 units.
    EXPECT_LE(std::abs(jx), s32(D_8028AAD8 * 0.25f * 16383.5f) + 1);
    EXPECT_LE(std::abs(jy), s32(D_8028AAD8 * 0.25f * 16383.5f) + 1);
    jittered += jx != 0 || jy != 0;
  }
  EXPECT_GT(jittered, 0);
  EXPECT_EQ(D_8028C814, 1.0f);
}

TEST_F(VxWeather, CameraSpeedIsCompressed) {
  D_8028AA78 = D_8028AA84 = 1;
  VxWeatherStep();
  // 10 units per second: sqrt(36) = 6 km/h, 1.667 units per second.
  D_8031B760[0].cams[1].pos[0] += 10.0f * D_8028AAD8;
  VxWeatherStep();
  EXPECT_NEAR(D_8028C814 * 10.0f, 1.6667f, 1e-3f);
}

TEST_F(VxWeather, SplitScreenStepsAndDrawsHalfTheCloudPerView) {
  D_8028AA78 = D_8028AA84 = 1;
  D_8028AB0C = 2;
  VxWeatherStep();
  const std::vector<s16> before = cloud(1);
  VxWeatherStep();
  EXPECT_EQ(D_8028C804, 256);
  const std::vector<s16> after = cloud(1);
  for (u32 i = 0; i < VX_WX_PARTICLES; ++i) EXPECT_EQ(after[3 * i + 2] != before[3 * i + 2], i < 256) << i;
  // A camera inside the cloud: every drawn particle lies in front of it.
  D_8028AAEC = 1;
  const s32 n = rects_drawn();
  EXPECT_GT(n, 0);
  EXPECT_LE(n, 256);
  D_8028AAEC = 0;
}

TEST_F(VxWeather, LightningLightsTwiceAndWaitsForTheThunder) {
  D_8028AA78 = D_8028AA8C = 1;
  // A seed whose next value starts a strike.
  u32 seed = 1;
  for (;; ++seed) {
    VxRandSeed(seed);
    if ((VxRandStep() & 0xFF80) == 0) break;
  }
  VxRandSeed(seed);
  VxLightningStep();
  EXPECT_EQ(D_8028C818, 3);
  EXPECT_LT(D_803634F8[0], 2048.0f);
  const s32 expect[] = {2, 1, 0, 0};
  for (s32 e : expect) {
    VxLightningStep();
    EXPECT_EQ(D_8028C818, e);
  }
  // Idle only once the thunder has travelled 2,048 units.
  s32 ticks = 0;
  while (D_8028C818 == 0 && ticks < 1000) VxLightningStep(), ++ticks;
  EXPECT_EQ(D_8028C818, -1);
  EXPECT_GT(D_8028C820, 2048.0f);
  EXPECT_LT(D_8028C820, 2048.0f + 343.0f * D_8028AAD8 + 1.0f);
  // No lightning in other weather.
  D_8028AA8C = 0;
  VxRandSeed(seed);
  VxLightningStep();
  EXPECT_EQ(D_8028C818, -1);
}

TEST_F(VxWeather, WindStaysInItsRanges) {
  D_8028AAD8 = 1.0f;
  for (s32 i = 0; i < 500; ++i) {
    VxWindUpdate();
    ASSERT_GE(D_8028C808, 0.0f);
    ASSERT_LT(D_8028C808, 6.2831855f);
    ASSERT_GE(D_8028C80C, 0.5f);
    ASSERT_LE(D_8028C80C, 1.0f);
  }
  EXPECT_EQ(D_803634D0[2], 0.0f);
  EXPECT_NEAR(std::hypot(D_803634D0[0], D_803634D0[1]), D_8028C80C, 1e-5f);
}

TEST_F(VxWeather, RainDrawsItsStreakAndNothingUnderShelter) {
  D_8028AA78 = D_8028AA8C = 1;
  D_8028C808 = 0.0f;
  for (s32 i = 0; i < 3; ++i) VxWeatherStep();
  EXPECT_GT(rects_drawn(), 0);
  s32 lit = 0;
  for (u32 i = 0; i < VX_WX_STREAK; ++i) lit += D_80364A80[i] != 0;
  EXPECT_GT(lit, 16);
  // The rows and columns 0, 1, 62, 63 stay clear.
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(D_80364A80[i] | D_80364A80[64 * i] | D_80364A80[64 * i + 63], 0);

  // A sheltered instance under the camera: nothing is drawn; an index past
  // the track's instances is not read.
  gamea_track t;
  t.place(100, 100, 0, 0, 0, 0x10);
  t.install();
  D_8031B248[0] = 1;
  D_8028AB00 = 1;
  EXPECT_EQ(rects_drawn(), 0);
  D_8031B248[0] = 5;
  EXPECT_GT(rects_drawn(), 0);
}

}  // namespace
