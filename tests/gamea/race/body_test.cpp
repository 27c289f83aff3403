// Rigid bodies, force records and the tyre stages.
#include "tests/gamea/race/race_fixture.h"

#include "gamea/console/hlv_sdk.h"

#include <cmath>

namespace HLV_NS {
namespace {

using Body = Race;

const f32 kBox[4] = {4.0f, 2.0f, 1.2f, 0.5f};

TEST_F(Body, InitGivesBoxInertiaAndWheelsNone) {
  VxRbBody b{};
  b.kind = VX_RB_BOX;
  b.mass = 1000;
  b.size[0] = 3.5f;
  b.size[1] = 2.0f;
  b.size[2] = 1.5f;
  VxRbBodyInit(&b);
  const f32 m12 = 1000.0f * 0.083333336f;
  EXPECT_EQ(b.inertia[0], m12 * (4.0f + 2.25f));
  EXPECT_EQ(b.inertia[4], m12 * (2.25f + 12.25f));
  EXPECT_EQ(b.inertia[8], m12 * (4.0f + 12.25f));
  EXPECT_EQ(b.inv_inertia[4], 1.0f / b.inertia[4]);
  EXPECT_FLOAT_EQ(b.steer, 0.174f);
  EXPECT_FLOAT_EQ(b.radius, 0.5f);

  VxRbBody w{};
  w.kind = VX_RB_WHEEL;
  w.inv_inertia[0] = 7;
  VxRbBodyInit(&w);
  EXPECT_EQ(w.inertia[0], 1.0f);
  EXPECT_EQ(w.inertia[4], 1.0f);
  EXPECT_EQ(w.inv_inertia[0], 7.0f);  // untouched
}

TEST_F(Body, OnlyHorizontalWheelForcesMoveTheBody) {
  const f32 pos[3] = {128, 128, 1};
  VxVehicle* car = rig_car(0, pos, kBox);
  VxRbBody& b = car->body;
  // Tilted 30 degrees about x: a wheel weight keeps only its body-y part.
  const f32 h = 0.2617994f;
  const f32 q[4] = {cosf(h), sinf(h), 0, 0};
  orient(car, q);
  b.forces = 0;
  for (s32 k = 0; k < 4; ++k) {
    car->wheel[k].forces = hlv_addr32(&car->mount[VX_MNT_WWEIGHT]);
    car->wheel[k].contact = 0;
  }
  VxRbForcesClear(&b);
  f32 a[3];
  VxMat4RotateVec(a, b.mat, b.force);
  const f32 fy = -103.005f * b.mat[6];  // world-to-body of (0, 0, -w): row 1's z
  EXPECT_NEAR(a[1], 4.0f * fy / 1000.0f, 1e-5f);
  EXPECT_NEAR(a[2], 0.0f, 1e-6f);
  EXPECT_NEAR(a[0], 0.0f, 1e-6f);
  EXPECT_EQ(VxVec3Length(b.torque), 0.0f);  // off the ground: no torque
  for (s32 k = 0; k < 4; ++k) EXPECT_NEAR(car->wheel[k].force[2], -103.005f * b.mat[10], 1e-3f);
}

TEST_F(Body, StateStepKeepsAUnitQuaternion) {
  for (f32 dt : {0.001f, 1.0f / 120.0f, 0.5f, 20.0f}) {
    VxRbState s{};
    s.q[0] = 1;
    s.angvel[0] = 3;
    s.angvel[2] = -2;
    VxRbQuatDerivative(&s);
    EXPECT_FLOAT_EQ(s.qdot[1], 1.5f);
    EXPECT_FLOAT_EQ(s.qdot[3], -1.0f);
    VxRbStateStep(&s, &s, dt);
    const f32 n = s.q[0] * s.q[0] + s.q[1] * s.q[1] + s.q[2] * s.q[2] + s.q[3] * s.q[3];
    EXPECT_NEAR(n, 1.0f, 1e-6f) << dt;
  }
}

// The tyre force of a driven wheel on ground with normal n, from the
// tyre formulas: heading h = cos(steer) (a x n) + sin(steer) (n x (a x n)),
// F = torque / radius unless beyond 3.5 x the load.
void expect_tyre_force(VxVehicle* car, const f32* n, f32 torque, f32 steer) {
  VxRbBody& b = car->body;
  for (s32 k = 0; k < 4; ++k) {
    car->wheel[k].contact = 5;
    car->wheel[k].ground_tri = 1;
    VxVec3Copy(car->wheel[k].ground_n, n);
    car->wheel[k].forces = hlv_addr32(&car->mount[VX_MNT_TYRE + k]);
  }
  VxRbBody& w = car->wheel[VX_WHL_RA];
  w.drive = torque;
  w.steer = steer;
  w.spin = 0;
  f32 sum = 0;
  u8 flag = 0;
  VxWheelTyre(&b, &w, &sum, &flag, 1.0f / 30.0f);
  const f32 side[3] = {0, 1, 0};
  f32 fwd[3], s2[3], h[3];
  VxVec3Cross(fwd, side, n);
  VxVec3Cross(s2, n, fwd);
  for (s32 i = 0; i < 3; ++i) h[i] = cosf(steer) * fwd[i] + sinf(steer) * s2[i];
  f32 F = torque / 0.5f;
  const f32 fmax = 3.5f * (1000.0f * 2.943f * n[2]);
  if (std::fabs(F) > fmax) F = fmax / std::fabs(F) * 0.1f * F;
  const f32* got = car->mount[s32(VX_MNT_TYRE) + VX_WHL_RA].force;
  for (s32 i = 0; i < 3; ++i) EXPECT_NEAR(got[i], -F * h[i], 1e-2f) << i;
  EXPECT_FLOAT_EQ(sum, torque / 0.5f / 2.0f);
}

TEST_F(Body, TyreForceOnTheFlatAndTheBank) {
  const f32 pos[3] = {128, 128, 0.2f};
  VxVehicle* car = rig_car(0, pos, kBox);
  const f32 flat[3] = {0, 0, 1};
  const f32 l = std::sqrt(1.25f), bank[3] = {0, -0.5f / l, 1.0f / l};
  expect_tyre_force(car, flat, -1000.0f, 0.0f);
  car->mount[VX_MNT_TYRE].force[0] = car->mount[VX_MNT_TYRE].force[1] = car->mount[VX_MNT_TYRE].force[2] = 0;
  expect_tyre_force(car, bank, -1000.0f, 0.2f);
  car->mount[VX_MNT_TYRE].force[0] = car->mount[VX_MNT_TYRE].force[1] = car->mount[VX_MNT_TYRE].force[2] = 0;
  expect_tyre_force(car, flat, -40000.0f, 0.0f);  // beyond the limit: a tenth of it
}

TEST_F(Body, NoGroundOrSteepGroundLeavesTheWheelAlone) {
  const f32 pos[3] = {128, 128, 0.2f};
  VxVehicle* car = rig_car(0, pos, kBox);
  VxRbBody& w = car->wheel[VX_WHL_RA];
  w.forces = hlv_addr32(&car->mount[VX_MNT_TYRE]);
  w.drive = -500;
  w.spin = 3;
  w.roll = 10;
  for (s32 steep = 0; steep < 2; ++steep) {
    w.ground_tri = steep;
    w.ground_n[2] = 0.69f;
    f32 sum = 0;
    u8 flag = 0;
    VxWheelTyre(&car->body, &w, &sum, &flag, 1.0f / 30.0f);
    EXPECT_EQ(w.spin, 3.0f);
    EXPECT_EQ(w.roll, 10.0f);
    EXPECT_EQ(car->mount[VX_MNT_TYRE].force[0], 0.0f);
  }
  // With a wheel off the ground only the torque turns the wheel.
  w.ground_tri = 1;
  w.ground_n[2] = 1;
  for (s32 k = 0; k < 4; ++k) car->wheel[k].contact = k == 2 ? 0 : 3;
  f32 sum = 0;
  u8 flag = 0;
  VxWheelTyre(&car->body, &w, &sum, &flag, 1.0f / 30.0f);
  EXPECT_FLOAT_EQ(w.spin, 3.0f + -500.0f / 30.0f);
  EXPECT_EQ(car->mount[VX_MNT_TYRE].force[0], 0.0f);
}

TEST_F(Body, RollAngleStaysInItsRange) {
  const f32 pos[3] = {0, 0, 0};
  VxVehicle* car = rig_car(0, pos, kBox);
  VxRbBody& w = car->wheel[VX_WHL_RA];
  struct row {
    f32 roll, spin;
  } rows[] = {{0.0f, 1e-9f}, {359.9f, -300}, {0.0f, 300}, {1e20f, 1}, {-1e-7f, 0}};
  for (const row& r : rows) {
    w.roll = r.roll;
    w.drive = 0;
    w.spin = r.spin;
    w.ground_tri = 0;
    w.ground_n[2] = 1;
    w.ground_tri = 1;
    f32 sum = 0;
    u8 flag = 0;
    VxWheelTyre(&car->body, &w, &sum, &flag, 1.0f / 30.0f);
    EXPECT_GE(w.roll, 0.0f) << r.roll;
    EXPECT_LT(w.roll, 360.0f) << r.roll;
  }
}

TEST_F(Body, SpringsExtendedAndTouchingDown) {
  const f32 pos[3] = {128, 128, 3};
  VxVehicle* car = rig_car(0, pos, kBox);
  VxRbBody& b = car->body;
  b.forces = hlv_addr32(&car->mount[VX_MNT_SPRING]);
  for (s32 k = 0; k < 4; ++k) car->wheel[k].depth = -0.5f;
  VxRbBody* ra = VxRbWheel(&b, 0);
  ra->contact = 7;
  ra->depth = -0.4f;
  VxTyreSprings(&b);
  EXPECT_EQ(ra->contact, 0);
  EXPECT_EQ(car->mount[VX_MNT_SPRING].force[2], 0.0f);
  EXPECT_EQ(b.touch_down, 0);
  ra->depth = -0.25f;
  VxTyreSprings(&b);
  EXPECT_EQ(ra->contact, 1);
  EXPECT_EQ(b.touch_down, 0x80);
  EXPECT_NEAR(car->mount[VX_MNT_SPRING].force[2], 960.0f, 1e-3f);  // 384,000 x 0.05^2
}

// A car over the flat quad with every wheel on the ground.
VxVehicle* grounded_car() {
  const f32 pos[3] = {128, 128, 0.2f};
  VxVehicle* car = rig_car(0, pos, kBox);
  for (s32 k = 0; k < 4; ++k) {
    car->wheel[k].contact = 3;
    car->wheel[k].ground_tri = 1;
  }
  return car;
}

// The brake takes speed off, toward rest, whichever way the wheels spin: a
// standing car stays, a crawling one stops, a rolling one slows without
// reversing; a wheel spinning with the car never makes the brake push it.
TEST_F(Body, BrakingNeverReversesNorMovesAStandingCar) {
  const struct {
    f32 vx, spin, lo, hi;
  } cases[] = {{0, -0.01f, 0, 0},       {0, 0.01f, 0, 0},          {0.001f, 0.01f, 0, 0}, {-0.001f, -0.01f, 0, 0},
               {0.5f, -0.01f, 0, 0},    {0.5f, 0.01f, 0, 0},       {-0.5f, 0.01f, 0, 0},  {10, -30, 9, 9.5f},
               {10, 30, 9, 9.5f}};
  for (const auto& c : cases) {
    VxVehicle* car = grounded_car();
    VxRbBody& b = car->body;
    for (s32 k = 0; k < 4; ++k) {
      car->wheel[k].brake = 140000;
      car->wheel[k].spin = c.spin;
    }
    b.state.vel[0] = c.vx;
    f32 rs = 0, fs = 0;
    u8 rf = 0, ff = 0;
    VxCarAxleGrip(&b, &rs, &fs, &rf, &ff);
    EXPECT_GE(b.state.vel[0], c.lo) << c.vx << " spin " << c.spin;
    EXPECT_LE(b.state.vel[0], c.hi + 1e-5f) << c.vx << " spin " << c.spin;
    if (c.hi == 0) {
      EXPECT_NEAR(b.state.vel[1], 0.0f, 1e-6f) << "at rest";
    }
  }
}

TEST_F(Body, AxleThresholdsDifferByComparison) {
  VxVehicle* car = grounded_car();
  VxRbBody& b = car->body;
  // A demand of exactly 8000 from the axle sums alone (no sideways slip).
  f32 rs = 8000, fs = 8000;
  u8 rf = 0, ff = 0;
  b.state.vel[0] = 10;
  car->wheel[VX_WHL_FA].steer = 0;
  VxCarAxleGrip(&b, &rs, &fs, &rf, &ff);
  EXPECT_EQ(rf, 1);  // rear: D < T fails, slides
  EXPECT_EQ(ff, 0);  // front: D <= T holds
  EXPECT_FLOAT_EQ(b.state.vel[0], 10.0f);
}

TEST_F(Body, GripAndAxleChecksRefuseBadData) {
  EXPECT_EQ(VxTyreGripCheck(), 1);
  data.lmax[5] = 0.0f;
  lift();
  EXPECT_EQ(VxTyreGripCheck(), 0);
  data = gamea_phys_data();
  lift();
  EXPECT_EQ(VxCarAxleCheck(-1.5f, 1.5f), 1);
  EXPECT_EQ(VxCarAxleCheck(1.5f, 1.5f), 0);
}

TEST_F(Body, DragAddsSandResistance) {
  const f32 pos[3] = {128, 128, 0.2f};
  VxVehicle* car = rig_car(0, pos, kBox);
  VxRbBody& b = car->body;
  b.state.vel[0] = 10;
  VxTyreSkidCheck(&b, &car->mount[VX_MNT_DRAG]);
  EXPECT_FLOAT_EQ(car->mount[VX_MNT_DRAG].force[0], -1100.0f);
  car->wheel[VX_WHL_FB].surface = 4;
  VxTyreSkidCheck(&b, &car->mount[VX_MNT_DRAG]);
  EXPECT_FLOAT_EQ(car->mount[VX_MNT_DRAG].force[0], -3300.0f);
}

TEST_F(Body, WheelProbesFindTheGround) {
  const f32 pos[3] = {230, 120, 13.0f};  // over the bank (height 12 at y 120)
  VxVehicle* car = rig_car(0, pos, kBox);
  VxTyreDepthAll(&car->body);
  const VxRbBody& ra = car->wheel[VX_WHL_RA];  // at y 119: ground 11.5
  EXPECT_NEAR(ra.depth, -1.5f, 1e-4f);
  EXPECT_EQ(ra.state.pos[2], -0.4f);
  EXPECT_EQ(ra.surface, 4);
  EXPECT_NE(ra.ground_tri, 0u);
  const VxRbBody& fb = car->wheel[VX_WHL_FB];  // at y 121: ground 12.5
  EXPECT_NEAR(fb.depth, -0.5f, 1e-4f);
  // Off the track: nothing within reach.
  const f32 away[3] = {50, 50, 1};
  car = rig_car(1, away, kBox);
  VxTyreDepthAll(&car->body);
  EXPECT_EQ(car->wheel[0].ground_tri, 0u);
  EXPECT_EQ(car->wheel[0].depth, -100.0f);
}

}  // namespace
}  // namespace HLV_NS
