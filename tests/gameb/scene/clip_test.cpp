// The shadow square's clipper and a sphere's screen rectangle.
#include <gtest/gtest.h>

#include <cstring>

#include "gameb/race/race.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/scene.h"

using namespace VX_NS;

namespace {

// Feeds triangles to VxPolyClipTri against a square of side 1024 and checks, for each corner of
// the square, the nearest point that survives; then projects a sphere to pixels with FUN_1000c9e0.
// The clipper takes its nodes from a shared free list, so the chain must be reset before the first
// clip and be whole again after each one.
const float k_ident[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

int free_count(void) {
  int n = 0;
  // The bound ends the walk on a looped list, which then counts as VX_LERP_NODES + 1 and fails the
  // comparison.
  for (VxLerpNode* p = g_pVxLerpFree; p && n <= VX_LERP_NODES; p = p->next) ++n;
  return n;
}

// run() fills three floats of each vertex and does not clear best or found, so every case needs a
// fresh Clip.
struct Clip {
  float v[3][8] = {};
  float best[4][8] = {};
  int32_t found[4] = {};
  void run(const float (&p)[3][3]) {
    for (int i = 0; i < 3; ++i) memcpy(v[i], p[i], sizeof p[i]);
    VxPolyClipTri(k_ident, best, found, v[0], v[1], v[2], k_ident);
  }
};

}  // namespace

TEST(SquareClip, KeepsTheNearestPointsToTheCorners) {
  memcpy(g_aVxClipMat, k_ident, sizeof k_ident);
  g_vxClipSquareK = 1024.0f;
  VxNodeChainReset_1000F460();
  const struct {
    const char* what;
    float p[3][3];
    int32_t found[4];
    float corner0[2];
  } cases[] = {
      {"outside", {{1100, 0, 0}, {1500, 0, 0}, {1100, 400, 0}}, {0, 0, 0, 0}, {0, 0}},
      {"covering", {{-100, -100, 0}, {3000, -100, 0}, {-100, 3000, 0}}, {1, 1, 1, 1}, {0, 0}},
      {"inside", {{100, 100, 0}, {500, 100, 0}, {100, 500, 0}}, {1, 1, 1, 1}, {100, 100}},
      {"across the left edge", {{-200, 100, 0}, {200, 100, 0}, {200, 300, 0}}, {1, 1, 1, 1}, {0, 100}},
      // The vertex nearest (0, 0) stands above the reference height + 1.
      {"too high", {{100, 100, 5}, {500, 100, 0}, {100, 600, 0}}, {1, 1, 1, 1}, {500, 100}},
  };
  // Across the left edge, the side at y = 100 is cut at x = 0, giving (0, 100). In the too high
  // case (500, 100) wins at distance 510 over (100, 600) at 608.
  for (const auto& c : cases) {
    Clip k;
    k.run(c.p);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(k.found[i], c.found[i]) << c.what << " corner " << i;
    if (k.found[0]) {
      EXPECT_NEAR(k.best[0][3], c.corner0[0], 1e-3f) << c.what;
      EXPECT_NEAR(k.best[0][4], c.corner0[1], 1e-3f) << c.what;
      EXPECT_LE(k.best[0][2], 1.0f) << c.what;
    }
    EXPECT_EQ(free_count(), VX_LERP_NODES) << c.what << ": every node is back on the free list";
  }
  // Covering: every corner of the square itself, the position M applied.
  Clip k;
  k.run(cases[1].p);
  // Bit 0 of the corner index selects x and bit 1 selects y.
  const float corner[4][2] = {{0, 0}, {1024, 0}, {0, 1024}, {1024, 1024}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(k.best[i][0], corner[i][0], 0.01f) << i;
    EXPECT_NEAR(k.best[i][1], corner[i][1], 0.01f) << i;
  }
}

TEST(SquareClip, AnEmptyFreeListClipsNothing) {
  g_pVxLerpFree = nullptr;
  Clip k;
  k.run({{100, 100, 0}, {500, 100, 0}, {100, 500, 0}});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(k.found[i], 0);
  // Gives the nodes back, as the list is shared with other tests.
  VxNodeChainReset_1000F460();
}

TEST(SphereRect, CentreAndHalfSizeOnTheView) {
  memcpy(g_VxCurMat, k_ident, sizeof k_ident);
  VxScreenView views[4] = {};
  views[1] = {100, 20, 640, 480, 0, {}};
  g_VxEnvSection = 1;
  g_vxRaceBeginDifficulty = 0;
  g_vxVpRingIndex = 0;
  DAT_106e8818[0][0] = 1280;
  const float p[3] = {0.5f, 0.25f, 0.0f};
  int16_t lo[2] = {-1, -1}, hi[2] = {-1, -1};
  FUN_1000c9e0(views, p, 0.1f, lo, hi);
  // Section 1 selects views[1], centred at (420, 260). Pixel y runs downward, so lo[1] = 224 is
  // larger than hi[1] = 176.
  EXPECT_EQ(lo[0], 100 + 320 + 128);  // (0.5 - 0.1) x 320
  EXPECT_EQ(lo[1], 20 + 240 - 36);    // (0.25 - 0.1) x 240
  EXPECT_EQ(hi[0], 100 + 320 + 192);
  EXPECT_EQ(hi[1], 20 + 240 - 84);
  // A mirrored viewport on an unmirrored track flips the centre.
  DAT_106e8818[0][0] = -1280;
  FUN_1000c9e0(views, p, 0.1f, lo, hi);
  // The centre becomes -0.5, yet lo stays the left side: 420 - 0.6 x 320 = 228.
  EXPECT_EQ(lo[0], 100 + 320 - 192);
  EXPECT_EQ(hi[0], 100 + 320 - 128);
  // Behind the eye (w near 0): nothing is written.
  float flat[16] = {};
  memcpy(g_VxCurMat, flat, sizeof flat);
  lo[0] = lo[1] = hi[0] = hi[1] = 7;
  FUN_1000c9e0(views, p, 0.1f, lo, hi);
  EXPECT_EQ(lo[0], 7);
  EXPECT_EQ(hi[1], 7);
  g_VxEnvSection = 0;
  DAT_106e8818[0][0] = 0;
}
