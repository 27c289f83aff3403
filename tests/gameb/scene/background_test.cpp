// Each view's background: the plain fill per weather kind and track, the
// lightning flash, the suppression word and the sky list's commands.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameb/platform/datalift.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/scene.h"
#include "tests/gameb/platform/dev_image.h"

using namespace VX_NS;

namespace {

// Drives VxSceneSetupFrame into a private command list and compares the words it emits. The
// fixture sets the shared globals to no weather, one entrant and a sky; a test changes a few of
// them, calls run() and searches the copy with has() or fill(). The mode, section and camera
// globals lie outside the fixture, so the tests that swap them put them back.
VxGbiCmd g_list[1024];
VxScreenView g_view = {16, 8, 320, 240, 0, {}};

class Background : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_image_lift_once();
    vx_dl_block_add(g_list, sizeof g_list);
    g_VxGfxPtr = g_list;
    memset(g_aVxEntRecs, 0, sizeof g_aVxEntRecs);
    g_vxTrkHdr.sky = 0x1000;
    g_vxRaceNEntrant = 1, g_vxLightningCount = -1;
    g_vxRaceBeginDifficulty = 0, VxG_6C1174 = 0;
    memset(g_aVxFogRgb, 0, 3);
  }
  void TearDown() override { g_vxTrkHdr.sky = 0; }
  // Rewinds the write pointer first, so repeated calls each see just their own commands. Every
  // command becomes one 64-bit value with w0 in the high half.
  static std::vector<uint64_t> run() {
    g_VxGfxPtr = g_list;
    VxSceneSetupFrame(&g_view);
    std::vector<uint64_t> out;
    for (const VxGbiCmd* c = g_list; c < g_VxGfxPtr; c++) out.push_back(uint64_t(c->w0) << 32 | c->w1);
    return out;
  }
  static bool has(const std::vector<uint64_t>& l, uint32_t w0, uint32_t w1) {
    for (uint64_t c : l)
      if (c == (uint64_t(w0) << 32 | w1)) return true;
    return false;
  }
  // The fill colour word of a plain fill, or 0 when the view has none.
  static uint32_t fill(const std::vector<uint64_t>& l) {
    // Zero can stand for "no fill" because a packed colour keeps bit 0 set: even black is
    // 0x00010001.
    for (uint64_t c : l)
      if (c >> 56 == 0xF7) return uint32_t(c);
    return 0;
  }
  // RGB5551 with the alpha bit set, repeated in both halves. (8, 16, 24) gives 0x0887, so
  // 0x08870887. The low three bits of a channel are lost: 60, 62 and 63 all pack as 56.
  static uint32_t pack(int r, int g, int b) {
    const uint32_t c = uint32_t(r & 0xF8) << 8 | uint32_t(g & 0xF8) << 3 | uint32_t(b & 0xF8) >> 2 | 1;
    return c << 16 | c;
  }
};

TEST_F(Background, PlainFillPerWeatherKindAndTrack) {
  struct Case {
    int kind;  // 0 none; else the flag word set besides the base flag
    uint32_t sky;
    int entrants;
    bool plain;
  } cases[] = {
      {0, 0x1000, 1, false}, {30, 0x1000, 1, false}, {33, 0x1000, 1, true}, {32, 0x1000, 1, true},
      {31, 0x1000, 1, true}, {0, 0, 1, true},         {0, 0x1000, 2, true},
  };
  for (const Case& c : cases) {
    memset(g_aVxEntRecs, 0, sizeof g_aVxEntRecs);
    // Entry 30 is the base flag and alone keeps the sky; 31, 32 or 33 beside it select the plain
    // fill, as do a zero sky address or a second entrant.
    if (c.kind) g_aVxEntRecs[30] = 1, g_aVxEntRecs[c.kind] = 1;
    g_vxTrkHdr.sky = c.sky, g_vxRaceNEntrant = c.entrants;
    EXPECT_EQ(VxSceneUsePlainClear(), c.plain ? 1 : 0) << c.kind << " " << c.sky;
    const auto l = run();
    EXPECT_EQ(fill(l) != 0, c.plain) << c.kind;
    EXPECT_EQ(has(l, 0x06000000u, c.sky), !c.plain) << c.kind;
  }
}

TEST_F(Background, FillIsTheViewInFogColourLightenedDuringAFlash) {
  g_vxTrkHdr.sky = 0;
  g_aVxFogRgb[0] = 8, g_aVxFogRgb[1] = 16, g_aVxFogRgb[2] = 24;
  auto l = run();
  EXPECT_EQ(fill(l), pack(8, 16, 24));
  // The lower right corner is inclusive: 16 + 320 - 1 = 335 and 8 + 240 - 1 = 247.
  EXPECT_TRUE(has(l, 0xE1000000u | (335u << 12) | 247u, 16u << 12 | 8u));
  struct Case {
    int count;
    uint8_t rgb[3];
    int want[3];
  } cases[] = {
      {3, {0, 0, 0}, {60, 62, 63}}, {1, {8, 16, 24}, {66, 74, 81}}, {2, {8, 16, 24}, {8, 16, 24}}, {0, {0, 0, 0}, {0, 0, 0}},
  };
  // Counts 3 and 1 lighten the fog colour, 2 and 0 leave it as it is, like the fixture's -1.
  for (const Case& c : cases) {
    g_vxLightningCount = c.count;
    memcpy(g_aVxFogRgb, c.rgb, 3);
    EXPECT_EQ(fill(run()), pack(c.want[0], c.want[1], c.want[2])) << c.count;
  }
}

// With two views each view's fill covers its own rectangle; a section past
// the frame's views falls back to view 0.
TEST_F(Background, EachOfTwoViewsIsFilledInItsOwnRectangle) {
  VxScreenView views[2] = {{0, 0, 320, 240, 0, {}}, {320, 0, 320, 240, 1, {}}};
  // A second entrant forces the plain fill although the fixture sets a sky.
  g_vxRaceNEntrant = 2;
  const int32_t mode = g_vxMode0AA8B4, section = g_VxEnvSection;
  const struct {
    int32_t modes, section, x;
  } cases[] = {{2, 0, 0}, {2, 1, 320}, {1, 1, 0}, {2, 2, 0}};
  for (const auto& c : cases) {
    g_vxMode0AA8B4 = c.modes, g_VxEnvSection = c.section;
    g_VxGfxPtr = g_list;
    VxSceneSetupFrame(views);
    std::vector<uint64_t> l;
    for (const VxGbiCmd* p = g_list; p < g_VxGfxPtr; p++) l.push_back(uint64_t(p->w0) << 32 | p->w1);
    const uint32_t x = uint32_t(c.x);
    EXPECT_TRUE(has(l, 0xE1000000u | (x + 319) << 12 | 239u, x << 12)) << c.modes << " " << c.section;
  }
  g_vxMode0AA8B4 = mode, g_VxEnvSection = section;
}

TEST_F(Background, SuppressedViewGetsOnlyTheClipRatio) {
  g_aVxEntRecs[26] = 1;
  const std::vector<uint64_t> want = {0xBC00040400000001ull, 0xBC000C0400000001ull, 0xBC0014040000FFFFull,
                                      0xBC001C040000FFFFull};
  EXPECT_EQ(run(), want);
  // With no sky the view would get the plain fill, so this run shows that entry 26 overrides both
  // backgrounds.
  g_vxTrkHdr.sky = 0;
  EXPECT_EQ(run(), want);
}

TEST_F(Background, SkyFollowsTheCameraWithFogAndCulledSide) {
  float cam[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 200, 50, 1};
  float* saved = g_VxCamera;
  g_VxCamera = cam;
  auto l = run();
  EXPECT_FALSE(has(l, 0xB7000000u, 0x00010000u));
  EXPECT_TRUE(has(l, 0xB7000000u, 0x1000u));
  EXPECT_TRUE(has(l, 0xB6000000u, 0x2000u));
  EXPECT_EQ(l.back(), 0xBD00000000000000ull);
  // The sky matrix handle resolves to a pool matrix at the camera.
  uint32_t h = 0;
  for (uint64_t c : l)
    if (c >> 32 == 0x01040040u) h = uint32_t(c);
  const float* m = static_cast<const float*>(vx_ptr32(h));
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(m[12], 100.0f);
  EXPECT_FLOAT_EQ(m[13], 200.0f);
  // The sky is centred half a unit below the camera: 50 - 0.5.
  EXPECT_FLOAT_EQ(m[14], 49.5f);

  g_aVxEntRecs[30] = 1, g_vxRaceBeginDifficulty = 1;
  g_aVxFogRgb[0] = 1, g_aVxFogRgb[1] = 2, g_aVxFogRgb[2] = 3;
  g_vxFogAmount = 64;
  l = run();
  // The environment word is the fog colour followed by the fog amount, 64 = 0x40. The cull bits
  // 0x1000 and 0x2000 below have traded places against the first run.
  EXPECT_TRUE(has(l, 0xFB000000u, 0x01020340u));
  EXPECT_TRUE(has(l, 0xB7000000u, 0x00010000u));
  EXPECT_TRUE(has(l, 0xB7000000u, 0x2000u));
  EXPECT_TRUE(has(l, 0xB6000000u, 0x1000u));
  g_VxCamera = saved;
}

}  // namespace
