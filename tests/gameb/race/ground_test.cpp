#include <gtest/gtest.h>

#include "gameb/race/ground.h"
#include "tests/fixtures/gameb_track.h"
#include "tests/gameb/race/race_fixture.h"

using namespace VX_NS;

namespace {
struct GroundTest : RaceTest {
  VxTrackFixture track;
};
}  // namespace

TEST_F(GroundTest, VerticalProbeOverFlatSlopedAndSteepFaces) {
  track.slab(40, 40, 60, 60, 0);              // flat, cell (1, 1)
  track.slab(72, 40, 92, 60, 0, 0.5f, 0);      // z = 0.5 (x - 72), cell (2, 1)
  track.slab(104, 40, 124, 60, 0, 10.0f, 0);   // too steep for ground, cell (3, 1)
  track.install();
  const struct {
    float p[3];
    float want;
  } cases[] = {
      {{50, 50, 1}, 1.0f},     {{50, 50, -0.5f}, -0.5f}, {{50, 50, 3}, 100.0f},
      {{82, 45, 6}, 1.0f},     {{82, 45, 4.5f}, -0.5f},  {{114, 45, 101}, 100.0f},
      {{10, 10, 1}, 100.0f},   // no triangles in the cell
  };
  for (const auto& c : cases) EXPECT_NEAR(VxGroundProbeZ(c.p), c.want, 1e-5f) << c.p[0] << "," << c.p[2];
}

TEST_F(GroundTest, ProbeFindsTheNearestFaceBelowAndListsRegions) {
  track.slab(40, 40, 60, 60, 0, 0, 0, 3, 9);   // ground
  track.slab(40, 40, 60, 60, 4, 0, 0, 6, 12);  // a roof 4 above it
  track.install();
  VxGroundHit hit{};
  uint16_t list[32];
  int32_t n = -1;
  const float low[3] = {45, 52, 1};  // inside the second face of each slab only
  EXPECT_EQ(VxGroundProbe(low, &hit, list, &n), 1);
  EXPECT_NEAR(hit.height, 1.0f, 1e-6f);
  expect_vec(hit.normal, {0, 0, 1}, 1e-6f);
  EXPECT_EQ(hit.surface, 3);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(list[0], 9);

  const float near_roof[3] = {45, 52, 3.2f};  // the roof is within 1.5 above: it counts as below
  EXPECT_EQ(VxGroundProbe(near_roof, &hit, list, &n), 2);
  EXPECT_NEAR(hit.height, -0.8f, 1e-5f);
  EXPECT_EQ(hit.surface, 6);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(list[0] + list[1], 9 + 12);

  VxTrackFixture roof_only;
  roof_only.slab(40, 40, 60, 60, 2, 0, 0, 6, 12);
  roof_only.install();
  VxCollRespReset();
  const float under[3] = {45, 52, 0};  // a face up to 1 above the 1.5 band gives normal and surface
  hit = VxGroundHit{};
  EXPECT_EQ(VxGroundProbe(under, &hit, list, &n), 0);
  EXPECT_EQ(hit.height, 100.0f);
  EXPECT_EQ(hit.surface, 6);
  EXPECT_EQ(n, 0);
}
