#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "gameb/race/car.h"
#include "gameb/race/path.h"
#include "gameb/race/race.h"
#include "tests/fixtures/gameb_track.h"
#include "tests/gameb/race/race_fixture.h"

using namespace VX_NS;

namespace {
// Centre points every 20 units round the square (100, 100) - (300, 300),
// counter-clockwise, starting in the middle of the bottom side: 40 segments,
// one lap of 800, in eight nodes of five segments.
std::vector<std::array<float, 3>> square(float x0 = 100, float y0 = 100, float side = 200) {
  std::vector<std::array<float, 3>> c;
  const int n = int(side / 20);
  for (int i = n / 2; i < n; ++i) c.push_back({x0 + 20.0f * float(i), y0, 0});
  for (int i = 0; i < n; ++i) c.push_back({x0 + side, y0 + 20.0f * float(i), 0});
  for (int i = 0; i < n; ++i) c.push_back({x0 + side - 20.0f * float(i), y0 + side, 0});
  for (int i = 0; i < n; ++i) c.push_back({x0, y0 + side - 20.0f * float(i), 0});
  for (int i = 0; i < n / 2; ++i) c.push_back({x0 + 20.0f * float(i), y0, 0});
  return c;
}

struct PathTest : RaceTest {
  VxTrackFixture track;
  VxCar& car = g_aVxRaceCar[0];
  void SetUp() override {
    RaceTest::SetUp();
    memset(&car, 0, sizeof car);
    car.mat[10] = 1;  // upright
    g_vxRaceNEntrant = 1;
    g_Vx0B380C = 0;
    track.loop_path(square(), 10, 5);
  }
  void place(float x, float y) {
    car.mat[12] = x, car.mat[13] = y, car.mat[14] = 0;
  }
  const VxPathNode* node(int k) const {
    return reinterpret_cast<const VxPathNode*>(g_abVxTrkImage + track.node_at[k]);
  }
};
}  // namespace

TEST_F(PathTest, GridCellIsClampedAsASignedValue) {
  track.install();
  const struct {
    float x, y;
    int cx, cy;
  } cases[] = {{2100, 64.5f, 63, 2}, {-5, 1000, 0, 31}, {NAN, -1e30f, 0, 0}, {2047.9f, 1e30f, 63, 63}};
  for (const auto& c : cases) {
    place(c.x, c.y);
    VxCarTickGridCell(&car);
    EXPECT_EQ(car.cellX, c.cx) << c.x;
    EXPECT_EQ(car.cellY, c.cy) << c.y;
  }
}

TEST_F(PathTest, LocateSearchesTheGridThenKeepsTheSegment) {
  track.install();
  place(250, 103);  // 10 past the entry at x 240 (segment 2 of node 0), 3 to the left
  car.pathDist = 48;
  VxCarTickGridCell(&car);
  EXPECT_EQ(car.pathNode, node(0));
  EXPECT_EQ(car.pathSeg, 2);
  expect_vec(car.pathDir, {1, 0, 0}, 1e-6f);
  EXPECT_FLOAT_EQ(car.pathDist, 50);

  g_vxTrkHdr.nNode = 0;  // no more grid searches: only the keep test can find it
  place(255, 103);
  EXPECT_EQ(VxCarTrackLocate(&car), 1);
  EXPECT_EQ(car.pathSeg, 2);
  EXPECT_FLOAT_EQ(car.pathDist, 55);

  place(265, 103);  // into the next segment: a search is needed and finds nothing
  EXPECT_EQ(VxCarTrackLocate(&car), 0);
  EXPECT_EQ(car.pathSeg, 2);
  EXPECT_FLOAT_EQ(car.pathDist, 55);
}

TEST_F(PathTest, FarJumpsOfThePathDistanceAreRefused) {
  track.install();
  place(250, 103);
  car.pathDist = 0;  // 50 behind where the car is: more than the accepted step
  VxCarTickGridCell(&car);
  EXPECT_EQ(car.pathSeg, 2);
  EXPECT_EQ(car.pathDist, 0.0f);
  place(120, 5000);  // far from every node
  car.pathNode = nullptr;
  VxCarTickGridCell(&car);
  EXPECT_EQ(car.pathNode, nullptr);
}

TEST_F(PathTest, BackwardsOverTheLapLineKeepsTheDistanceContinuous) {
  track.install();
  car.pathLap = 1;
  car.pathDist = 802;
  place(202, 103);
  VxCarTickGridCell(&car);
  EXPECT_EQ(car.pathNode, node(0));
  EXPECT_NEAR(car.pathDist, 802, 1e-3f);
  place(197, 103);  // behind the lap line, still on its first segment
  VxCarTickGridCell(&car);
  EXPECT_EQ(car.pathNode, node(0));
  EXPECT_NEAR(car.pathDist, 797, 1e-3f);
  place(185, 103);  // on the last segment of the lap, whose distance is a lap away
  VxCarTickGridCell(&car);
  EXPECT_NEAR(car.pathDist, 797, 1e-3f);
  // Once the lap is counted back (the gate code's part), the last node takes
  // the car with a small step.
  car.pathLap = 0;
  place(178, 103);
  VxCarTickGridCell(&car);
  EXPECT_EQ(car.pathNode, node(7));
  EXPECT_EQ(car.pathSeg, 4);
  EXPECT_NEAR(car.pathDist, 778, 1e-3f);
}

TEST_F(PathTest, SpecialAreaOfTracksThreeAndNineIsAlwaysSearched) {
  track.loop_path(square(1800, 790, 80), 10, 2);  // one lap of 320
  track.install();
  for (int t : {0, 3, 9}) {
    g_Vx0B380C = t;
    car.pathNode = nullptr;
    car.pathDist = 5000;  // far outside the search window
    place(1850, 793);     // cell (57, 24), 10 past the path's first entry
    VxCarTickGridCell(&car);
    if (t == 0) {
      EXPECT_EQ(car.pathNode, nullptr);
      EXPECT_EQ(car.pathDist, 5000.0f);
    } else {
      EXPECT_NE(car.pathNode, nullptr) << t;
      EXPECT_NEAR(car.pathDist, 10, 1e-3f) << t;  // any step is taken there
    }
  }
}

TEST_F(PathTest, WalkFindsThePointAndCountsGates) {
  track.gates = {{210, 90, 210, 110}, {290, 210, 310, 210}};
  track.install();
  const VxPathHeader* path = VxTrackPath();
  ASSERT_NE(path, nullptr);
  EXPECT_FLOAT_EQ(path->length, 800);
  const struct {
    float d;
    float x, y;
    int node, seg, gates, starts;
  } cases[] = {
      {50, 250, 100, 0, 2, 1, 1},   {150, 300, 150, 1, 2, 1, 1}, {250, 300, 250, 2, 2, 2, 1},
      {805, 205, 100, 0, 0, 2, 1},  {815, 215, 100, 0, 0, 3, 2}, {0, 200, 100, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    VxPathWalk(path, c.d);
    expect_vec(g_vxPathPoint, {c.x, c.y, 0}, 1e-3f);
    EXPECT_EQ(g_pVxPathNode, node(c.node)) << c.d;
    EXPECT_EQ(g_vxPathSeg, c.seg) << c.d;
    EXPECT_EQ(g_vxPathGates, c.gates) << c.d;
    EXPECT_EQ(g_vxPathStarts, c.starts) << c.d;
  }
  VxRacePathAdvance(node(0), 1, 0.5f, 25);  // from x 230 on by 25
  expect_vec(g_vxPathPoint, {255, 100, 0}, 1e-3f);
  EXPECT_EQ(g_vxPathSeg, 2);
  VxRacePathAdvance(node(7), 4, 0.5f, 30);  // over the end of the lap into node 0
  expect_vec(g_vxPathPoint, {220, 100, 0}, 1e-3f);
  EXPECT_EQ(g_pVxPathNode, node(0));
}

TEST_F(PathTest, WalkStopsAtANullLinkAndPassesEmptyAndShortcutNodes) {
  // node 0 -> an empty node -> a shortcut node (alternative: node 1) -> node 1
  VxTrackFixture::Node empty, cut;
  empty.entries = {track.nodes[0].entries.back()};
  cut.entries = track.nodes[3].entries;  // somewhere else entirely
  cut.flags = VX_PATH_SHORTCUT;
  cut.alt = 1;
  cut.next = 2;
  track.nodes.push_back(empty);
  track.nodes.push_back(cut);
  track.nodes[0].next = 8;
  track.nodes[8].next = 9;
  track.nodes[6].next = -1;  // the path ends after node 6
  track.install();
  const VxPathHeader* path = VxTrackPath();
  VxPathWalk(path, 130);
  expect_vec(g_vxPathPoint, {300, 130, 0}, 1e-3f);
  EXPECT_EQ(g_pVxPathNode, node(1));
  VxPathWalk(path, 790);
  expect_vec(g_vxPathPoint, {100, 100, 0}, 1e-3f);  // the end of node 6
  EXPECT_EQ(g_pVxPathNode, node(6));
  EXPECT_EQ(g_vxPathSeg, 4);
}

TEST_F(PathTest, NodeListsAndNodesMustLieInTheTrackImage) {
  track.install();
  place(250, 103);
  car.pathDist = 48;
  car.cellX = 7, car.cellY = 3;
  g_vxTrkHdr.nNode = 1 << 30;  // a list that would run past the image
  EXPECT_EQ(VxCarTrackLocate(&car), 0);
  g_vxTrkHdr.nNode = 8;
  uint32_t* list = reinterpret_cast<uint32_t*>(g_abVxTrkImage + track.nodes_at);
  list[0] = VxTrackFixture::handle(VX_TRK_IMAGE_SIZE - 64);  // node 0's header past the end
  EXPECT_EQ(VxCarTrackLocate(&car), 0);
  // Node 0 again near the end of the image, its entries running past it.
  const uint32_t late = VX_TRK_IMAGE_SIZE - 512;
  memcpy(g_abVxTrkImage + late, g_abVxTrkImage + track.node_at[0], 512);
  list[0] = VxTrackFixture::handle(late);
  uint16_t* nseg = reinterpret_cast<uint16_t*>(g_abVxTrkImage + late + 20);
  *nseg = 20;
  EXPECT_EQ(VxPathNodeAt(list[0]), nullptr);
  EXPECT_EQ(VxCarTrackLocate(&car), 0);
  *nseg = 5;  // six entries: they fit
  EXPECT_NE(VxPathNodeAt(list[0]), nullptr);
  EXPECT_EQ(VxCarTrackLocate(&car), 1);

  g_vxTrkRace.path.first = 0;  // no path: the car is left as it is
  car.cellX = 9;
  VxCarTickGridCell(&car);
  EXPECT_EQ(car.cellX, 9);
  EXPECT_EQ(VxCarTrackLocate(&car), 0);
}

TEST_F(PathTest, PathEvaluationNearTheCar) {
  track.install();
  place(250, 103);
  car.pathDist = 48;
  VxCarTickGridCell(&car);
  ASSERT_EQ(car.pathSeg, 2);
  place(250, 105);
  VxCarPathEval(&car);
  expect_vec(car.pathPt, {250, 100, 0}, 1e-4f);
  expect_vec(car.pathTan, {1, 0, 0}, 1e-6f);
  expect_vec(car.pathSide, {0, 1, 0}, 1e-6f);
  expect_vec(car.sideVec, {0, 5, 0}, 1e-4f);
  EXPECT_NEAR(car.sideOffset, 5, 1e-4f);
  place(255, 97);
  VxCarPathEval(&car);
  expect_vec(car.pathPt, {255, 100, 0}, 1e-3f);
  EXPECT_NEAR(car.sideOffset, -3, 1e-4f);
}

TEST_F(PathTest, APathOfNoLengthEndsTheWalk) {
  for (auto& n : track.nodes)
    for (auto& e : n.entries) e.dist = 800;  // every segment of length 0, looped
  track.gates.assign(300, VxGateLine{210, 90, 210, 110});  // more gates than are ever tested
  track.install();
  VxPathWalk(VxTrackPath(), 10);
  EXPECT_NE(g_pVxPathNode, nullptr);
  EXPECT_TRUE(std::isfinite(g_vxPathPoint[0]));
}
