/*
 * Checks the collision code bottom up: triangle against cube, the cache of track cells, impulses
 * at a contact, the walk over nearby triangles, and finally car against car. Cars, track image,
 * cell cache and contact plane are globals, so tests set them up directly and read results from
 * them. Track tests add slabs or triangles to the fixture, install it into the image, and only
 * then acquire a cell or run the broad phase. The broad phase collects triangles into a list that
 * the walk resolves, so that list is reset before each collection.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gameb/race/car.h"
#include "gameb/race/collide.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/race.h"
#include "gameb/race/rigidbody.h"
#include "gameb/scene/grid.h"
#include "tests/fixtures/gameb_car.h"
#include "tests/fixtures/gameb_track.h"
#include "tests/gameb/race/race_fixture.h"

using namespace VX_NS;

namespace {
struct CollideTest : RaceTest {
  // Collects geometry on the test's side; the collision code reads the installed image, so
  // install() has to follow the last slab or triangle.
  VxTrackFixture track;

  VxRigidBody* body(int c, float x, float y, float z) { return vx_test_car(g_aVxRaceCar[c], x, y, z); }

  // The body-local frame of the body's matrix scaled per axis.
  static void frame(const VxRigidBody* b, float* out, float sx, float sy, float sz) {
    // Scales are reciprocals of box sizes: 1/3.5, 1/2 and 1/1.5 turn a 3.5 x 2 x 1.5 car into the
    // unit cube that the triangle test works on, while 0.1 gives a cube 10 units wide.
    const float s[3] = {sx, sy, sz};
    VxMat4BuildScaledTransposed(b->matrix, out, s);
  }
};

using Tri = float[3][3];
}  // namespace

// The cube reaches 0.5 on each axis, so x + y is at most 1 and x + y + z at most 1.5. The edge
// bevel case has sums 1.1, 1.1 and 1.2, yet no single face plane excludes it. The corner case sums
// to 1.7 at each vertex, while its third vertex has x + y = 0.8, so only the corner plane can
// reject it.
TEST_F(CollideTest, TriangleCubeTestCases) {
  struct Case {
    const char* what;
    Tri t;
    int want;
  } cases[] = {
      {"a vertex inside", {{0, 0, 0}, {5, 0, 0}, {0, 5, 0}}, 1},
      {"wholly beyond +x", {{0.6f, -3, -3}, {0.7f, 3, -3}, {0.8f, 0, 3}}, 0},
      {"beyond the x + y edge bevel", {{0.9f, 0.2f, 0}, {0.2f, 0.9f, 0}, {0.6f, 0.6f, 0.3f}}, 0},
      {"beyond the x + y + z corner bevel", {{0.9f, 0.4f, 0.4f}, {0.4f, 0.9f, 0.4f}, {0.4f, 0.4f, 0.9f}}, 0},
      {"an edge through the cube", {{-2, 0, 0}, {2, 0, 0}, {0, 3, 3}}, 1},
      {"the face through the cube, edges outside", {{-10, -10, 0.1f}, {10, -10, 0.1f}, {0, 10, 0.1f}}, 1},
      // An edge whose line runs through the cube while the edge itself stops
      // short of it; the triangle passes above the cube.
      {"an edge line through the cube", {{5, 0, 0}, {6, 0, 0}, {-5, 0, 3}}, 0},
  };
  for (const Case& c : cases) {
    float e1[3], e2[3], n[3];
    VxVec3Sub(e1, c.t[1], c.t[0]);
    VxVec3Sub(e2, c.t[2], c.t[0]);
    VxVec3Cross(n, e1, e2);
    EXPECT_EQ(VxCrTest(c.t, n), c.want) << c.what;
  }
  const Tri outside = {{0.9f, 0.2f, 0}, {0.2f, 0.9f, 0}, {0.6f, 0.6f, 0.3f}};
  EXPECT_EQ(VxCollRespBoxClassify(outside), 0);
  const Tri open = {{-2, 0, 0}, {2, 0, 0}, {0, 3, 3}};
  // -1 means the quick classification could not decide. The same triangle gives 1 in the table
  // above, so a caller must not take -1 for a miss.
  EXPECT_EQ(VxCollRespBoxClassify(open), -1);
}

TEST_F(CollideTest, CellFillTakesPlanesAndLeavesOutBadTriangles) {
  track.slab(40, 40, 56, 56, 2.0f, 0, 0, 0x0D, 7);          // two faces in cell (1, 1), surface byte 13
  // The three points lie on one line, which gives the first extra triangle no area and therefore
  // no usable normal.
  const uint16_t a = track.vertex(42, 42, 0), b = track.vertex(44, 44, 0), c = track.vertex(46, 46, 0);
  track.triangle(a, b, c);                                   // no area
  track.triangle(a, b, 60000);                               // vertex index past the table
  const uint16_t last = track.triangle(a, b, c);
  track.install();
  // A triangle index past the table in the cell's run, in place of the last.
  const uint16_t* grid = reinterpret_cast<const uint16_t*>(g_abVxTrkImage + track.grid_at);
  uint16_t* list = reinterpret_cast<uint16_t*>(g_abVxTrkImage + track.list_at);
  // Cell (1, 1) has key 64 * 1 + 1 = 65, and grid[65] is where its run starts. Entries 0 and 1 are
  // the slab's faces, 2 and 3 the two bad triangles, so entry 4 is the last one added. The check
  // makes sure the overwrite hits that entry.
  ASSERT_EQ(list[grid[65] + 4], last);
  list[grid[65] + 4] = 9999;

  const int s = VxCollGridCellAcquire(45, 50);
  ASSERT_EQ(g_aVxCollCellCount[s], 2);
  for (int k = 0; k < 2; ++k) {
    const VxCollTri& t = g_aVxCollCell[s][k];
    expect_vec(t.n, {0, 0, 1}, 1e-6f);
    // The plane is n.p + d = 0, so a face at height 2 has d = -2, and the point at height 3 is 3 -
    // 2 = 1 above it.
    EXPECT_FLOAT_EQ(t.d, -2.0f);
    EXPECT_EQ(t.surface, 5);
    // Triangle numbers start at 1 because a 0 closes a cell's run.
    EXPECT_EQ(t.index, k + 1);
    EXPECT_EQ(t.v[0], reinterpret_cast<const float*>(g_abVxTrkImage + track.vert_at));
    const float above[3] = {45, 50, 3};
    EXPECT_FLOAT_EQ(VxCrPlaneDist(&t, above), 1.0f);
  }
  // The same cell again: the slot is found, not filled again.
  g_aVxCollCellCount[s] = 1;
  EXPECT_EQ(VxCollGridCellAcquire(33, 60), s);
  EXPECT_EQ(g_aVxCollCellCount[s], 1);
}

TEST_F(CollideTest, CellFillStopsAt150Triangles) {
  // All 200 slabs end before x = 84, inside cell (2, 2), and give 400 faces, well over the limit
  // of one slot.
  for (int i = 0; i < 200; ++i) track.slab(64 + 0.1f * float(i), 64, 64.05f + 0.1f * float(i), 64.1f, 0);
  track.install();
  EXPECT_EQ(g_aVxCollCellCount[VxCollGridCellAcquire(70, 70)], VX_COLL_TRIS);
}

TEST_F(CollideTest, OffGridPointsNeverShareARealCellsTriangles) {
  track.slab(5, 5, 20, 20, 0);    // cell (0, 0), key 0
  track.slab(5, 37, 20, 50, 0);   // cell (0, 1), key 64
  track.install();
  // These points would alias without a range check. x = 2050 is column 64, whose key in row 0 is
  // 64, the same as cell (0, 1). Cutting -10 / 32 or -0.5 / 32 towards zero gives 0, a real cell.
  const struct {
    float x, y;
    int want;
  } cases[] = {{10, 10, 2}, {-10, 10, 0}, {10, 40, 2}, {2050, 10, 0}, {10, -0.5f, 0}, {NAN, 10, 0}, {1e30f, 1e30f, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(g_aVxCollCellCount[VxCollGridCellAcquire(c.x, c.y)], c.want) << c.x << "," << c.y;
  // Right after a reset the cell of key 0 still answers with its triangles.
  VxCollRespReset();
  // Key 0 is a valid cell, so an emptied slot must not pass for a cached copy of it.
  EXPECT_EQ(g_aVxCollCellCount[VxCollGridCellAcquire(10, 10)], 2);
}

TEST_F(CollideTest, GridRunsAreCheckedAgainstTheListLength) {
  track.slab(40, 40, 56, 56, 0);
  track.install();
  EXPECT_EQ(VxGrid64Sample(45, 45) >> 16, 3u);  // two faces and the closing 0
  uint16_t* grid = reinterpret_cast<uint16_t*>(g_abVxTrkImage + track.grid_at);
  // A run ends where the next one starts, so grid[66] closes cell 65. Entry 4096, one past the 64
  // x 64 cells, holds the length of the whole list.
  grid[66] = uint16_t(grid[4096] + 1);  // the run would end past the list
  EXPECT_EQ(VxGrid64Sample(45, 45), 0u);
  EXPECT_EQ(g_aVxCollCellCount[VxCollGridCellAcquire(45, 45)], 0);
  g_vxTrkHdr.grid = VxTrackFixture::handle(VX_TRK_IMAGE_SIZE - 100);  // table past the image
  EXPECT_EQ(VxGrid64Sample(45, 45), 0u);
}

TEST_F(CollideTest, LeastRecentlyUsedSlotIsRefilled) {
  for (int c = 0; c < 5; ++c) track.slab(32.0f * float(c) + 4, 4, 32.0f * float(c) + 8, 8, 0);
  track.install();
  int slot[5];
  for (int c = 0; c < 4; ++c) slot[c] = VxCollGridCellAcquire(32.0f * float(c) + 5, 5);
  // Four different cells fill slots 0 to 3; the sum leaves open which cell gets which slot.
  EXPECT_EQ(slot[0] + slot[1] + slot[2] + slot[3], 0 + 1 + 2 + 3);
  VxCollGridCellAcquire(5, 5);  // cell 0 used again
  slot[4] = VxCollGridCellAcquire(4 * 32 + 5, 5);
  // Touching cell 0 again leaves cell 1 as the oldest, so the fifth cell takes over its slot.
  EXPECT_EQ(slot[4], slot[1]);
  EXPECT_EQ(g_aVxCollCellKey[slot[4]], 4);
}

TEST_F(CollideTest, ImpulseAgainstAFaceTakesOutTheApproach) {
  VxRigidBody* b = body(0, 0, 0, 0.75f);
  const float up[3] = {0, 0, 1}, corner[3] = {1.75f, 1.0f, -0.75f};
  b->integ.vel[2] = -5;
  b->integ.vel[0] = 3;
  EXPECT_EQ(VxCrImpulseSolve(b, corner, up, 0, 0.0f), 1);
  // The contact point moves with vel + omega x r, where r is the body-local corner turned into
  // world axes. The impulse has to cancel the approach there, not at the centre, which is why the
  // car also picks up spin.
  float r[3], wr[3], vc[3];
  VxMat4MulVec3Transposed(r, b->matrix, corner);
  VxVec3Cross(wr, b->integ.omega, r);
  VxVec3Add(vc, b->integ.vel, wr);
  EXPECT_NEAR(vc[2], 0.0f, 1e-4f);  // no more approach at the contact point
  EXPECT_NEAR(vc[0], 3.0f, 1e-4f);  // no damping flag: the sliding stays
  EXPECT_GT(std::fabs(b->integ.omega[0]) + std::fabs(b->integ.omega[1]), 0.0f);
  EXPECT_EQ(b->impactLevel, 5);
  expect_vec(b->impactPt, corner, 3, 0);

  memset(b->integ.omega, 0, sizeof b->integ.omega);
  b->integ.vel[2] = 1;
  EXPECT_EQ(VxCrImpulseSolve(b, corner, up, 0, 0.0f), 0);  // moving away
  const float nan3[3] = {NAN, NAN, NAN};
  b->integ.vel[2] = -5;
  // A rejected normal must leave the state untouched byte for byte, since one NaN would spread
  // through every later step.
  const VxRbState keep = b->integ;
  EXPECT_EQ(VxCrImpulseSolve(b, corner, nan3, 0, 0.0f), 0);  // a normal that is not a number
  EXPECT_EQ(memcmp(&keep, &b->integ, sizeof keep), 0);
}

TEST_F(CollideTest, ImpactByteGrowsOnlyAfterTenSubstepsWithoutContact) {
  const float up[3] = {0, 0, 1}, corner[3] = {0, 0, -0.75f};
  const struct {
    uint8_t age;
    // 5 x 4.703704 + 128 = 151.5, stored as 151. At age 10 the byte stays 0.
    uint8_t want;
  } cases[] = {{10, 0}, {11, uint8_t(int(5 * 4.703704f + 128))}};
  for (const auto& c : cases) {
    VxRigidBody* b = body(0, 0, 0, 0.75f);
    b->contactAge = c.age;
    b->integ.vel[2] = -5;
    VxCrImpulseSolve(b, corner, up, 0, 0.0f);
    EXPECT_EQ(b->impactByte, c.want) << int(c.age);
  }
}

TEST_F(CollideTest, ContactKickReflectsTheApproach) {
  VxRigidBody* b = body(0, 0, 0, 0);
  const float up[3] = {0, 0, 1};
  b->integ.vel[2] = -2;
  EXPECT_EQ(VxCrContactKick(b, up, 0, 0), 1);
  EXPECT_NEAR(b->integ.vel[2], 0.1f, 1e-6f);
  EXPECT_EQ(VxCrContactKick(b, up, 0, 0), 0);
  b->integ.vel[2] = -2;
  b->contactAge = 20;
  EXPECT_EQ(VxCrContactKick(b, up, 1, 0), 1);  // impact: x 0.9, damped: x 0.9 again
  EXPECT_NEAR(b->integ.vel[2], 0.1f * 0.81f, 1e-6f);
  EXPECT_EQ(b->impactLevel, 2);
}

TEST_F(CollideTest, SubstepWalkResolvesAndPushesOutOfTheGround) {
  track.slab(40, 40, 60, 60, 0);
  track.install();
  VxRigidBody* b = body(0, 50, 50, 0.71f);
  b->integ.pos[2] = 0.7f;  // sunk 0.05 into the ground this substep
  b->integ.vel[2] = -1;
  // The matrix has to follow the changed height, because the frames below are built from it.
  VxRbBuildMatrix(b->matrix, &b->integ);

  float wide[16], sub[16];
  frame(b, wide, 0.1f, 0.1f, 0.1f);
  VxCollRespListReset();
  EXPECT_EQ(VxCollRespBroadPhase(b, wide), 2);
  frame(b, sub, 1 / 3.5f, 1 / 2.0f, 1 / 1.5f);
  b->contactAge = 7;
  EXPECT_EQ(VxCrRespWalk(b, sub), 1);
  EXPECT_EQ(b->contactAge, 0);
  float r[3], wr[3], vc[3];
  VxMat4MulVec3Transposed(r, b->matrix, g_vxCrPlane.pt);
  VxVec3Cross(wr, b->integ.omega, r);
  VxVec3Add(vc, b->integ.vel, wr);
  EXPECT_GT(vc[2], -1e-4f);  // the contact corner no longer sinks
  // Only this substep's move from 0.71 to 0.7 is undone. The box bottom is still 0.04 under the
  // ground, but its contact corner has stopped sinking.
  EXPECT_NEAR(b->integ.pos[2], 0.71f, 1e-5f);  // the sinking this substep taken back
  EXPECT_EQ(g_vxCrPlane.mode, 0);
  EXPECT_FLOAT_EQ(g_vxCrPlane.pt[2], -0.75f);  // the bottom of the box

  VxCollRespListReset();
  b->contactAge = 39;
  EXPECT_EQ(VxCrRespWalk(b, sub), 0);
  EXPECT_EQ(VxCrRespWalk(b, sub), 0);
  // The first empty walk raises the age from 39 to 40 and the second leaves it there, so the
  // counter stops at 40.
  EXPECT_EQ(b->contactAge, 40);
}

TEST_F(CollideTest, ZeroAreaTriangleLeavesTheCarAlone) {
  const uint16_t a = track.vertex(45, 45, 0.7f), b2 = track.vertex(55, 55, 0.7f), c = track.vertex(50, 50, 0.7f);
  track.triangle(a, b2, c);  // collinear, right through the car
  track.install();
  VxRigidBody* b = body(0, 50, 50, 0.7f);
  b->integ.vel[2] = -1;
  float wide[16], sub[16];
  frame(b, wide, 0.1f, 0.1f, 0.1f);
  frame(b, sub, 1 / 3.5f, 1 / 2.0f, 1 / 1.5f);
  VxCollRespListReset();
  EXPECT_EQ(VxCollRespBroadPhase(b, wide), 0);
  EXPECT_EQ(VxCrRespWalk(b, sub), 0);
  EXPECT_TRUE(std::isfinite(b->integ.vel[2]) && std::isfinite(b->integ.pos[2]));
}

TEST_F(CollideTest, TipKickRollsACarOnOneWheelBack) {
  VxRigidBody* b = body(0, 0, 0, 0.75f);
  VxRigidBody* w = b->child[0];
  w->contact = 3;
  w->plane[2] = 1;  // ground z = 0, right under the corner above wheel 0
  EXPECT_EQ(VxCollRespTipKick(b), 1);
  expect_vec(b->prev.omega, {0, 0.1f, 0}, 1e-7f);
  // The quaternion rate has to be rebuilt from the new omega, or the kick would not turn the car
  // in the next integration.
  EXPECT_NE(b->prev.qdot[2], 0.0f);

  for (int i = 1; i < 3; ++i) b->child[i]->contact = 1, b->child[i]->plane[2] = 1;
  EXPECT_EQ(VxCollRespTipKick(b), 0);  // three wheels down
  for (int i = 0; i < 3; ++i) b->child[i]->contact = 0;
  EXPECT_EQ(VxCollRespTipKick(b), 0);  // none
}

TEST_F(CollideTest, CarPairsBounceWithRestitutionAndANearMissEndsThePass) {
  g_vxRaceRules[3] = 1;
  VxRigidBody* a = body(0, 0, 0, 0);
  VxRigidBody* b = body(1, 0, 3, 0);  // beside car 0, not overlapping
  VxRigidBody* c = body(2, 4, 0, 0);  // nose to nose with car 0
  a->state.vel[0] = 10;
  c->state.vel[0] = -10;
  g_vxRaceNDriver = 3;
  for (int i = 0; i < 3; ++i) g_aVxRaceDriver[i].car = &g_aVxRaceCar[i];
  // Pairs follow the driver table. Pair (0, 1) comes first and misses, so the head-on pair (0, 2)
  // is not reached in this pass.
  VxCarCarCollide();
  EXPECT_EQ(a->state.vel[0], 10.0f);  // the pass ended at the pair (0, 1)
  EXPECT_EQ(c->state.vel[0], -10.0f);
  (void)b;

  g_aVxRaceDriver[1].car = &g_aVxRaceCar[2];
  g_vxRaceNDriver = 2;
  g_aVxRaceCar[0].carContactAge = 50;
  VxCarCarCollide();
  // The closing speed of 20 becomes a separating speed of 9, a restitution of 0.45.
  EXPECT_NEAR(a->state.vel[0], -4.5f, 1e-4f);
  EXPECT_NEAR(c->state.vel[0], 4.5f, 1e-4f);
  // The new velocity goes into all three states, so none of them carries the speed from before the
  // hit into the next step.
  for (const VxRigidBody* r : {a, c}) {
    expect_vec(r->integ.vel, r->state.vel, 3, 0);
    expect_vec(r->prev.vel, r->state.vel, 3, 0);
  }
  EXPECT_EQ(g_aVxRaceCar[0].carHitByte, 150);  // 250 - 10 x min(|0 - (-10)|, 20)
  EXPECT_EQ(g_aVxRaceCar[2].carHitByte, 150);
  EXPECT_EQ(g_aVxRaceCar[0].carContactAge, 0);

  g_aVxRaceCar[2].ctlByte = 2;  // a ghost touches nobody
  a->state.vel[0] = 10, c->state.vel[0] = -10;
  VxCarCarCollide();
  EXPECT_EQ(a->state.vel[0], 10.0f);
}

TEST_F(CollideTest, BoxOverlapBySeparatingAxes) {
  const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float c = std::cos(0.7853982f), s = std::sin(0.7853982f);
  const float turned[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
  const float h[3] = {1, 1, 1};
  const struct {
    const float* r;
    float tx;
    int want;
  } cases[] = {{id, 2.0f, 1}, {id, 2.01f, 0}, {turned, 2.3f, 1}, {turned, 2.5f, 0}};
  for (const auto& k : cases) {
    const float t[3] = {k.tx, 0, 0};
    EXPECT_EQ(VxObbOverlap(k.r, t, h, h), k.want) << k.tx;
  }
}
