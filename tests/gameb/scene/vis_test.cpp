// The per-view visible list: cells, bands, instances, shadow bits, flags.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "gameb/race/car.h"
#include "gameb/race/track.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/scene.h"
#include "tests/fixtures/gameb_track.h"
#include "tests/gameb/scene/vis_fixture.h"

using namespace VX_NS;
using namespace vxt;

// Distance is the squared cell offset from the camera's cell: 330 / 32 puts the camera in cell
// (10, 10) at 0, so (12, 12) lies at 4 + 4 = 8 and (14, 10) at 16.
TEST(Vis, CellsBecomeInstancesNearestFirstInBands) {
  VisTrack t;
  t.pos.assign(6, {0.0f, 0.0f});
  t.pos[5] = {330.0f, 330.0f};                   // the aircraft, in cell (10, 10)
  t.runs[cell(10, 10)] = {1, 2, 0, 3};          // 0 ends the run
  t.runs[cell(12, 12)] = {2, 4, 60000, 6, 5};   // past the instances, the aircraft
  t.runs[cell(14, 10)] = {3};
  t.flags[1] = 0x0101, t.flags[3] = 0x0010;
  t.install();
  cover(5, 15, 5, 15);
  camera_at(330.0f, 330.0f);
  g_VxCamDist = 64.0f;  // far band beyond 4 cells
  g_vxRaceBeginAirplane = 5;
  const uint16_t env[] = {1, 3, 60000};
  memcpy(g_VxEnvFlagIndices, env, sizeof env);
  g_VxEnvFlagCount = 3;
  g_VxCarCount = 0, g_vxRaceNDriver = 0;
  VxSceneVisPrepare(g_aVxView, nullptr, g_aVxRaceCar);

  EXPECT_EQ(g_VxVisCellOverflow, 0);
  ASSERT_EQ(g_VxVisSpanCount, 5);
  // Cell (10, 10) gives the aircraft 5, then 1 and 2; the 0 keeps 3 out until (14, 10) lists it.
  // Cell (12, 12) adds only 4: 2 is already listed, 60000 and 6 are not below the count of 6, and
  // 5 is the aircraft.
  const uint16_t want[] = {5, 1, 2, 4, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g_VxVisSpans[i], want[i]) << i;
  // The band marks are indices into the span list: three spans lie at distance 0, the one at 8 is
  // not past 8, and none is past 16, so the last mark equals the count.
  EXPECT_EQ(g_VxVisFirstMid, 3) << "first cell past distance 1";
  EXPECT_EQ(g_VxVisFirstNear, 4) << "first cell past distance 8";
  EXPECT_EQ(g_VxVisFirstFar, 5) << "first cell past 4 x 4";
  EXPECT_EQ(g_VxSpanPending[0], 0xFF);
  EXPECT_EQ(g_VxSpanPending[3], 0);
  EXPECT_EQ(DAT_10396eb4, 0x0111);
  for (int i = 1; i < 121; ++i) EXPECT_LE(g_VxVisCells[i - 1].dist, g_VxVisCells[i].dist);
  EXPECT_EQ(g_VxVisCells[121].column, 0xFF);

  // The aircraft outside the footprint stays off the list.
  t.pos[5] = {100.0f, 100.0f};
  // The image holds copies of the positions, so a move needs a new install; 100 / 32 gives cell
  // (3, 3), outside 5 to 15.
  t.install();
  VxSceneVisPrepare(g_aVxView, nullptr, g_aVxRaceCar);
  EXPECT_EQ(g_VxVisSpanCount, 4);
  EXPECT_EQ(g_VxVisSpans[0], 1);
  g_vxRaceBeginAirplane = 0, g_VxEnvFlagCount = 0;
}

TEST(Vis, CellTableHoldsItsCapacityAndTheTerminator) {
  VisTrack t;
  t.pos.assign(2, {0.0f, 0.0f});
  t.install();
  camera_at(0.0f, 0.0f);
  g_VxCarCount = 0, g_vxRaceNDriver = 0;
  // The table takes 192 cells: 12 rows of 16 fill it exactly, one more cell makes 193, and 13 rows
  // plus 16 cells make 224.
  struct Case {
    int rows, extra, overflow;
  } cases[] = {{12, 0, 0}, {12, 1, 1}, {13, 16, 1}};
  for (const Case& c : cases) {
    cover(0, c.rows - 1, 0, 15);
    if (c.extra) g_VxVisColLo[c.rows] = 0, g_VxVisColHi[c.rows] = c.extra - 1, g_VxVisRowHi = c.rows;
    VxSceneVisPrepare(g_aVxView, nullptr, g_aVxRaceCar);
    EXPECT_EQ(g_VxVisCellOverflow, c.overflow) << c.rows << " " << c.extra;
    EXPECT_EQ(g_VxVisCells[192].column, 0xFF);
    EXPECT_EQ(g_VxVisCells[192].row, 0xFF);
    // The cells end up sorted by distance, not by row, so the highest row has to be searched for.
    int last_row = 0;
    for (int i = 0; i < 192; ++i) last_row = g_VxVisCells[i].row > last_row ? g_VxVisCells[i].row : last_row;
    EXPECT_EQ(last_row, 11) << "the first cells in row order are kept";
  }
}

TEST(Vis, NearestFourCarsAheadMarkTheirInstances) {
  VisTrack t;
  t.pos.assign(4, {0.0f, 0.0f});
  t.runs[cell(10, 10)] = {1, 2, 3};
  t.install();
  cover(10, 10, 10, 10);
  camera_at(330.0f, 330.0f);
  g_vxRaceNDriver = 0;
  // Cars 1, 3, 2 and 4 at 10, 20, 30 and 40 fill the four places, which leaves car 0 at 50 as the
  // fifth. Car 5 at 0.5 is nearer than the minimum of 1, and car 7 is behind.
  const float ahead[] = {50, 10, 30, 20, 40, 0.5f, 5, -20};
  g_VxCarCount = 8;
  for (int i = 0; i < 8; ++i) {
    VxCar& c = g_aVxRaceCar[i];
    c.mat[12] = 330.0f + ahead[i], c.mat[13] = 330.0f;
    c.control = i == 6 ? nullptr : control;  // no control routine: not recorded
    g_VxCarVisOpaque[i] = 1;
    c.groundCount = 0;
  }
  g_aVxRaceCar[1].groundList[0] = 1, g_aVxRaceCar[1].groundList[1] = 60000, g_aVxRaceCar[1].groundCount = 2;
  g_aVxRaceCar[3].groundList[0] = 1, g_aVxRaceCar[3].groundList[1] = 3, g_aVxRaceCar[3].groundCount = 2;
  g_aVxRaceCar[0].groundList[0] = 2, g_aVxRaceCar[0].groundCount = 1;  // fifth: no bit
  g_aVxRaceCar[4].groundCount = 1000;                                    // bounded to its list
  VxSceneVisPrepare(g_aVxView, nullptr, g_aVxRaceCar);
  ASSERT_EQ(g_VxVisCarCount, 4);
  const int want[] = {1, 3, 2, 4};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g_VxVisCarIdx[i], want[i]) << i;
  // The bit follows the car's rank, not its index: car 1 is nearest and gives 1, car 3 is second
  // and gives 2, so instance 1, listed by both, holds 3.
  EXPECT_EQ(g_VxSpanPending[1], 3) << "the nearest two cars";
  EXPECT_EQ(g_VxSpanPending[3], 2);
  EXPECT_EQ(g_VxSpanPending[2], 0) << "the fifth car sets no bit";
  for (int i = 0; i < 8; ++i) g_aVxRaceCar[i] = VxCar{}, g_VxCarVisOpaque[i] = 0;
  g_VxCarCount = 0;
}
