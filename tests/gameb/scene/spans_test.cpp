// Footprint rasterisation into the 64 x 64 cell grid.
#include <gtest/gtest.h>

#include "gameb/scene/scene.h"

using namespace VX_NS;

namespace {
// Eye, far corners and far centre of a footprint.
void footprint(const float (&p)[6][2]) {
  for (int i = 0; i < 6; ++i) g_aVxSpanPt[i][0] = p[i][0], g_aVxSpanPt[i][1] = p[i][1], g_aVxSpanPt[i][2] = 0;
}
}  // namespace

TEST(Spans, RectangleFootprintCoversItsCells) {
  // x 100..300, y 40..200: columns 3..9, rows 1..6.
  footprint({{100, 40}, {100, 200}, {300, 200}, {300, 40}, {100, 40}, {200, 120}});
  VxSpanBuildHull();
  EXPECT_EQ(g_VxVisRowLo, 1);
  EXPECT_EQ(g_VxVisRowHi, 6);
  EXPECT_EQ(g_vxSpanColLo, 3);
  EXPECT_EQ(g_vxSpanColHi, 9);
  for (int r = 1; r <= 6; ++r) {
    EXPECT_EQ(g_VxVisColLo[r], 3) << r;
    EXPECT_EQ(g_VxVisColHi[r], 9) << r;
  }
  EXPECT_EQ(g_VxVisColLo[0], 64) << "empty row";
  EXPECT_EQ(g_aVxSpanRowLo[5], 1);
  EXPECT_EQ(g_aVxSpanRowHi[5], 6);
  EXPECT_EQ(VxSpanTestPoint(150, 150), 1);
  EXPECT_EQ(VxSpanTestPoint(350, 150), 0);
  EXPECT_EQ(VxSpanTestPoint(150, 230), 0);
}

TEST(Spans, EdgeOnARowBoundaryMarksBothRows) {
  footprint({{40, 64}, {200, 64}, {200, 64}, {200, 64}, {200, 64}, {200, 64}});
  VxSpanBuildHull();
  // A horizontal edge marks only its end cells; a slanted one crossing y = 64 both rows.
  EXPECT_EQ(g_VxVisColLo[2], 1);
  VxSpanAddLineG(100, 50, 100, 64);
  EXPECT_TRUE(VxSpanContains(3, 1));
  EXPECT_TRUE(VxSpanContains(3, 2));
}

TEST(Spans, FootprintFarOutsideTheGridStaysBounded) {
  // Corners far away and NaN: every span stays within 0..63, the column
  // search ends inside the row range.
  const float nan = __builtin_nanf("");
  footprint({{-1e9f, -1e9f}, {1e9f, -5e8f}, {nan, 3e9f}, {-3e9f, 1e9f}, {5000, 5000}, {1000, 1000}});
  VxSpanBuildHull();
  EXPECT_GE(g_VxVisRowLo, 0);
  EXPECT_LE(g_VxVisRowHi, 63);
  for (int i = 0; i < 64; ++i) {
    EXPECT_TRUE(g_VxVisColHi[i] == 0 || (g_VxVisColLo[i] >= 0 && g_VxVisColHi[i] <= 63)) << i;
    EXPECT_TRUE(g_aVxSpanRowLo[i] == 64 || (g_aVxSpanRowLo[i] >= g_VxVisRowLo && g_aVxSpanRowHi[i] <= g_VxVisRowHi));
  }
  EXPECT_EQ(VxGrid16Pair(64, 0), 0u);
  EXPECT_EQ(VxGrid16Pair(0, -1), 0u);
}
