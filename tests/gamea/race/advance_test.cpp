// The physics advance: a body settling on its springs, landing on the
// ground with the box's face and edge, two cars colliding, the upright
// countdown.
#include "tests/gamea/race/race_fixture.h"

#include "gamea/console/hlv_sdk.h"

#include <cmath>

namespace HLV_NS {
namespace {

using Advance = Race;

const f32 kBox[4] = {4.0f, 2.0f, 1.2f, 0.5f};

TEST_F(Advance, BodyAtRestSettlesAtTheSpringHeight) {
  const f32 pos[3] = {128, 128, 0.25f};
  VxVehicle* car = rig_car(0, pos, kBox);
  for (s32 i = 0; i < 300; ++i) step_car(car);
  // Four springs carry the body weight: 4 x 384,000 c^2 = 15,450.75 with
  // c = 0.3 + depth, and the mounts sit that depth above the ground.
  const f32 c = std::sqrt(15450.75f / (4.0f * 384000.0f));
  EXPECT_NEAR(car->body.state.pos[2], 0.3f - c, 2e-3f);
  EXPECT_NEAR(car->body.state.vel[2], 0.0f, 1e-2f);
  EXPECT_NEAR(car->body.state.pos[0], 128.0f, 1e-3f);
  EXPECT_EQ(car->body.upright, 35);
  for (s32 k = 0; k < 4; ++k) EXPECT_GT(car->wheel[k].contact, 0);
}

// A lone box body (no wheels touching) falling onto the flat quad.
void drop(VxVehicle* car, s32 ticks) {
  VxRbBody& b = car->body;
  for (s32 t = 0; t < ticks; ++t) {
    b.state.vel[2] = b.state.vel[2] - 9.81f / 30.0f;
    b.state2 = b.state;
    VxRbQuatDerivative(&b.state2);
    VxCarPhysAdvance(&b);
    b.state = b.state3;
  }
}

TEST_F(Advance, FallingBoxLandsOnItsFaceAndEdge) {
  struct row {
    f32 angle;  // about x
    const char* what;
  } rows[] = {{0.0f, "face"}, {0.7853982f, "edge"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    SetUp();
    const f32 pos[3] = {128, 128, 1.5f};
    VxVehicle* car = rig_car(0, pos, kBox);
    const f32 q[4] = {cosf(r.angle / 2), sinf(r.angle / 2), 0, 0};
    orient(car, q);
    car->body.state.vel[2] = -12.0f;
    car->body.no_contact = 40;
    VxRbBody& b = car->body;
    s32 t = 0;
    while (b.land_impact == 0 && t++ < 10) drop(car, 1);
    // A hard hit stores its point: a bottom corner or edge of the box (a
    // later, softer substep of the tick may clear the strength again).
    EXPECT_NEAR(b.impact_pt[2], -0.5f * kBox[2] + kBox[3], 1e-5f);
    EXPECT_GT(b.land_impact, 128);
    EXPECT_LT(b.no_contact, 4);
    drop(car, 5);
    // Never through the ground: the box's lowest point stays near it.
    f32 lowest = 1e9f;
    for (s32 k = 0; k < 8; ++k) {
      const f32 c[3] = {(k & 1 ? 0.5f : -0.5f) * kBox[0], (k & 2 ? 0.5f : -0.5f) * kBox[1],
                        (k & 4 ? 0.5f : -0.5f) * kBox[2] + kBox[3]};
      f32 w[3];
      VxMat3MulVecRows(w, b.mat, c);
      if (w[2] < lowest) lowest = w[2];
    }
    EXPECT_GT(lowest, -0.35f);
    EXPECT_LT(b.state.vel[2], 6.0f);
  }
}

TEST_F(Advance, AwayMovingTriangleGivesNoImpulse) {
  const f32 pos[3] = {128, 128, 0.1f};
  VxVehicle* car = rig_car(0, pos, kBox);
  VxRbBody& b = car->body;
  b.state.vel[2] = 2.0f;  // rising out of the ground
  b.state2 = b.state;
  VxCarPhysAdvance(&b);
  EXPECT_FLOAT_EQ(b.state3.vel[2], 2.0f);
  EXPECT_EQ(b.impact, 0);
  EXPECT_EQ(b.land_impact, 0);
}

void two_cars(VxVehicle** a, VxVehicle** b, f32 gap, f32 speed) {
  const f32 pa[3] = {500, 500, 5}, pb[3] = {500 + gap, 500, 5};
  *a = rig_car(0, pa, kBox);
  *b = rig_car(1, pb, kBox);
  (*a)->body.state.vel[0] = speed;
  (*b)->body.state.vel[0] = -speed;
  for (VxVehicle* c : {*a, *b}) c->body.state2 = c->body.state3 = c->body.state;
  D_8028B7F0 = 2;
  D_803239A0[0].car = hlv_addr32(*a);
  D_803239A0[1].car = hlv_addr32(*b);
}

TEST_F(Advance, CarsCollideWithAnImpulseAndAnImpactLevel) {
  VxVehicle *a, *b;
  two_cars(&a, &b, 4.0f, 30.0f);
  a->body.since_car = 200;
  VxCarCarCollide();
  EXPECT_EQ(a->body.car_impact, 255);  // closing at 30: strength 27
  EXPECT_EQ(b->body.car_impact, 255);
  EXPECT_EQ(a->body.since_car, 0);
  EXPECT_LT(a->body.state.vel[0], 30.0f);  // the cars push apart
  EXPECT_GT(b->body.state.vel[0], -30.0f);
  EXPECT_NEAR(a->body.state.vel[0] + b->body.state.vel[0], 0.0f, 1e-3f);  // momentum kept
  EXPECT_EQ(a->body.state2.vel[0], a->body.state3.vel[0]);

  // A second contact soon after keeps the level; the counter saturates.
  a->body.car_impact = 0;
  VxCarCarCollide();
  EXPECT_EQ(a->body.car_impact, 0);
  a->body.since_car = 255;
  D_8028B7F0 = 1;  // only car 0: counts up, stays at 255
  VxCarCarCollide();
  EXPECT_EQ(a->body.since_car, 255);
}

TEST_F(Advance, CarPairsApartOrAtOnePlace) {
  VxVehicle *a, *b;
  two_cars(&a, &b, 4.9f, 5.0f);
  // Close but turned so that the boxes do not touch: no response, and the
  // next pair is still tested.
  const f32 q[4] = {cosf(0.785398f), 0, 0, sinf(0.785398f)};  // 90 degrees about z
  orient(a, q);
  orient(b, q);
  const f32 pc[3] = {500, 498.5f, 5};
  VxVehicle* c = rig_car(2, pc, kBox);
  c->body.state.vel[1] = 5.0f;
  D_803239A0[2].car = hlv_addr32(c);
  D_8028B7F0 = 3;
  VxCarCarCollide();
  EXPECT_EQ(b->body.state.vel[0], -5.0f);
  EXPECT_NE(c->body.state.vel[1], 5.0f);  // car 0 and car 2 overlap
  // Two cars at one place: no direction, no NaN.
  two_cars(&a, &b, 0.0f, 1.0f);
  VxCarCarCollide();
  for (VxVehicle* v : {a, b})
    for (s32 i = 0; i < 3; ++i) {
      EXPECT_FALSE(std::isnan(v->body.state.vel[i]));
      EXPECT_FALSE(std::isnan(v->body.state.angvel[i]));
    }
}

TEST_F(Advance, ObbTestSeparatesAndOverlaps) {
  const f32 I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, h[3] = {2.5f, 1, 1};
  const f32 near[3] = {4.9f, 0, 0}, far[3] = {5.1f, 0, 0}, diag[3] = {4.0f, 2.1f, 0};
  EXPECT_NE(VxObbOverlap(I, near, h, h), 0);
  EXPECT_EQ(VxObbOverlap(I, far, h, h), 0);
  EXPECT_EQ(VxObbOverlap(I, diag, h, h), 0);
  const f32 Rz[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // B turned 90 degrees
  const f32 side[3] = {3.6f, 0, 0}, side2[3] = {3.4f, 0, 0};
  EXPECT_EQ(VxObbOverlap(Rz, side, h, h), 0);
  EXPECT_NE(VxObbOverlap(Rz, side2, h, h), 0);
}

TEST_F(Advance, UprightCountdownOnTheRoof) {
  const f32 pos[3] = {128, 128, 1.0f};
  VxVehicle* car = rig_car(0, pos, kBox);
  const f32 q[4] = {0, 1, 0, 0};  // 180 degrees about x
  orient(car, q);
  car->body.upright = 35;
  s32 ticks = 0;
  while (car->body.upright >= 0 && ticks < 100) {
    car->body.state.vel[2] = 0;
    car->body.state2 = car->body.state;
    VxCarPhysAdvance(&car->body);
    car->body.state = car->body.state3;
    ++ticks;
  }
  EXPECT_EQ(ticks, 36);
  for (s32 i = 0; i < 5; ++i) {
    car->body.state2 = car->body.state;
    VxCarPhysAdvance(&car->body);
  }
  EXPECT_EQ(car->body.upright, -2);  // counts down to -2 and stays
}

TEST_F(Advance, ResponseListStaysWithinItsEntries) {
  gamea_track t;
  for (s32 i = 0; i < 75; ++i) t.quad(96, 96, 120, 120, 0.4f + 0.001f * f32(i));  // 150 faces
  t.install();
  const f32 pos[3] = {108, 108, 0.5f};
  VxVehicle* car = rig_car(0, pos, kBox);
  car->body.state2 = car->body.state;
  for (s32 k = 0; k < 2; ++k) VxCarPhysAdvance(&car->body);
  EXPECT_LE(VxCrListCount(), 200);
  for (s32 n = 0; n < 260; ++n) VxCrListPush(VxTriSlot(0));
  EXPECT_EQ(VxCrListCount(), 200);
}

}  // namespace
}  // namespace HLV_NS
