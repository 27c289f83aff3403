#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gameb/race/car.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/rigidbody.h"
#include "gameb/scene/scene.h"
#include "tests/fixtures/gameb_car.h"
#include "tests/gameb/race/race_fixture.h"

using namespace VX_NS;

namespace {
struct RigidBodyTest : RaceTest {
  VxCar& car = g_aVxRaceCar[0];
  VxRigidBody* box() { return vx_test_car(car, 0, 0, 0); }
};
}  // namespace

TEST_F(RigidBodyTest, BoxInertiaAndDefaults) {
  VxRigidBody* b = box();
  EXPECT_NEAR(b->inertia[0], 1000.0f * (4.0f + 2.25f) / 12, 1e-2f);
  EXPECT_NEAR(b->inertia[4], 1000.0f * (2.25f + 12.25f) / 12, 1e-2f);
  EXPECT_NEAR(b->inertia[8], 1000.0f * (4.0f + 12.25f) / 12, 1e-2f);
  EXPECT_EQ(b->inertia[1], 0.0f);
  EXPECT_NEAR(b->invInertia[0] * b->inertia[0], 1.0f, 1e-6f);
  EXPECT_NEAR(b->invInertia[8] * b->inertia[8], 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(b->steer, 0.174f);
  EXPECT_FLOAT_EQ(b->radius, 0.5f);

  const VxRigidBody& w = car.wheel[0];  // identity inertia, no inverse
  EXPECT_EQ(w.inertia[0], 1.0f);
  EXPECT_EQ(w.inertia[8], 1.0f);
  EXPECT_EQ(w.invInertia[0], 0.0f);
  EXPECT_EQ(w.contact, 0);
  EXPECT_EQ(w.contactTri, nullptr);
}

TEST_F(RigidBodyTest, OneIntegrationStep) {
  VxRbState s{};
  s.q[0] = 1.0f;
  s.vel[0] = 1, s.vel[1] = 2, s.vel[2] = 3;
  s.omega[2] = 1.0f;  // one radian a second about z
  VxRbQuatDerivative(&s);
  expect_vec(s.qdot, {0, 0, 0, 0.5f}, 0);

  VxRbState out;
  VxRbIntegrateState(&out, &s, 0.1f);
  expect_vec(out.pos, {0.1f, 0.2f, 0.3f}, 1e-7f);
  expect_vec(out.vel, s.vel, 3, 0);
  const float n = std::sqrt(1.0f + 0.05f * 0.05f);
  expect_vec(out.q, {1 / n, 0, 0, 0.05f / n}, 1e-7f);
  expect_vec(out.qdot, s.qdot, 4, 0);  // taken over, not recomputed

  float m[16];
  VxRbBuildMatrix(m, &out);
  const float a = 2 * std::atan(0.05f);
  expect_vec(m, {std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0, 0.1f, 0.2f, 0.3f, 1},
             1e-6f);

  // A general derivative is half the product (0, omega) * q.
  VxRbState g{};
  const float q[4] = {0.5f, 0.5f, -0.5f, 0.5f}, w[3] = {0.3f, -1.2f, 2.0f};
  memcpy(g.q, q, sizeof q);
  memcpy(g.omega, w, sizeof w);
  VxRbQuatDerivative(&g);
  const float pw[4] = {0, w[0], w[1], w[2]};
  float prod[4];
  VxQuatMul(prod, pw, q);
  for (float& v : prod) v *= 0.5f;
  expect_vec(g.qdot, prod, 4, 1e-6f);
}

TEST_F(RigidBodyTest, ForceSumsOwnNodesAndWheelsInContactOnly) {
  VxRigidBody* b = box();
  VxForceNode spring{}, weight{}, tyre{};
  VxX100746E0(&spring, 0, 0, 100, 1.5f, 1, 0, 1);          // body frame, at a corner
  VxX100746E0(&weight, 0, 0, -15450.75f, 0, 0, 0, 0);      // world frame
  spring.next = &weight;
  b->forces = &spring;
  VxX100746E0(&tyre, 200, 50, 30, 0, 0, 0, 1);             // a wheel's force, body frame
  car.wheel[2].forces = &tyre;

  VxRbAccumAll(b);
  // Linear: (own force + the wheel's x, y) / m; the wheel's z does not act.
  expect_vec(b->force, {200 / 1000.0f, 50 / 1000.0f, (100 - 15450.75f) / 1000.0f}, 1e-5f);
  expect_vec(car.wheel[2].force, {200, 50, 30}, 0);
  // Torque only from the spring (arm x f = (1.5, 1, 0) x (0, 0, 100)); the
  // wheel is airborne.
  const float torque[3] = {100, -150, 0};
  expect_vec(b->torque, {torque[0] * b->invInertia[0], torque[1] * b->invInertia[4], 0}, 1e-6f);

  // In contact, the wheel's x, y force turns the body about its mount.
  car.wheel[2].contact = 1;
  VxRbAccumAll(b);
  const float* mount = car.wheel[2].matrix + 12;
  const float flat[3] = {200, 50, 0};
  float t2[3];
  VxVec3Cross(t2, mount, flat);
  expect_vec(b->torque, {(torque[0] + t2[0]) * b->invInertia[0], (torque[1] + t2[1]) * b->invInertia[4],
                         t2[2] * b->invInertia[8]},
             1e-6f);

  // A wheel body gets no torque from its own list.
  VxRigidBody& w = car.wheel[3];
  w.forces = &spring;
  spring.next = nullptr;
  VxVec3Zero(w.torque);
  VxRbAccumOwnForces(&w);
  expect_vec(w.torque, {0, 0, 0}, 0);
  expect_vec(w.force, {0, 0, 100}, 0);
}

TEST_F(RigidBodyTest, SolveWorksInTheBodyFrameOfATurnedBody) {
  VxRigidBody* b = box();
  VxEntSetHeading(&car, 1.5707964f);  // forward along world y
  VxForceNode push{};
  VxX100746E0(&push, 0, 1000, 0, 0, 0, 0, 0);  // world y: the body's forward
  b->forces = &push;
  VxForceNode side{};
  VxX100746E0(&side, 100, 0, 0, 0, 0, 0, 1);  // wheel force along the body's x
  car.wheel[0].forces = &side;
  VxRbAccumAll(b);
  expect_vec(b->force, {0, 1.1f, 0}, 1e-5f);  // (1000 + 100) / 1000 along world y
}

TEST_F(RigidBodyTest, PointVelocities) {
  VxRigidBody* b = box();
  VxEntSetHeading(&car, 1.5707964f);
  b->state.vel[0] = 2;
  b->state.omega[2] = 1;
  const float ahead[3] = {1, 0, 0};
  float v[3];
  VxRbVelAtPoint(v, b, ahead);  // one unit ahead: world (0, 1, 0)
  expect_vec(v, {1, 0, 0}, 1e-6f);
  VxRbVelAtBodyPointXY(v, b, &car.wheel[2]);  // mount (1.5, 1): world (-1, 1.5)
  // world velocity (2 - 1.5, -1, 0) into body axes (forward = world y)
  expect_vec(v, {-1, -0.5f, 0}, 1e-5f);
}

TEST_F(RigidBodyTest, SettersWriteEveryCopy) {
  VxRigidBody* b = box();
  car.mat[12] = 7;
  VxEntSetHeading(&car, 1.5707964f);
  expect_vec(car.mat, {std::cos(1.5707964f), 1, 0}, 1e-6f);
  EXPECT_EQ(car.mat[12], 7.0f);
  for (const VxRbState* s : {&b->state, &b->prev, &b->integ})
    expect_vec(s->q, {std::cos(0.7853982f), 0, 0, std::sin(0.7853982f)}, 1e-6f);
  EXPECT_NEAR(b->matrix[1], 1.0f, 1e-6f);

  VxEntSetVel(&car, 1, 2, 3);
  for (const float* v : {b->state.vel, b->prev.vel, b->integ.vel, car.velCopy}) expect_vec(v, {1, 2, 3}, 0);
  VxEntSetAngVel(&car, 4, 5, 6);
  for (const float* v : {b->state.omega, b->prev.omega, b->integ.omega}) expect_vec(v, {4, 5, 6}, 0);

  memset(b->state.q, 0, sizeof b->state.q);
  b->state.q[0] = 1;
  VxEntSetOrientation(&car, 0.6f, 0, 0);
  expect_vec(b->state.q, {std::cos(0.3f), 0, 0, std::sin(0.3f)}, 1e-6f);
  expect_vec(b->integ.q, b->state.q, 4, 0);

  // Turns about the body's own axes: z, then y, then x.
  memset(b->state.q, 0, sizeof b->state.q);
  b->state.q[0] = 1;
  VxEntSetOrientation(&car, 1.5707964f, 1.5707964f, 0);
  float m[16], fwd[3];
  VxRbBuildMatrix(m, &b->state);
  memcpy(fwd, m, sizeof fwd);  // forward: yawed to +y, then pitched about the new y
  expect_vec(fwd, {0, 0, -1}, 1e-6f);

  float rot[16];
  VxMat4RotateAxis(rot, 30, 0, 0, 1);
  rot[12] = 1, rot[13] = 2, rot[14] = 3;
  VxEntSetMatrix(&car, rot);
  expect_vec(car.mat, rot, 16, 0);
  expect_vec(b->prev.q, {std::cos(0.2617994f), 0, 0, std::sin(0.2617994f)}, 1e-6f);
}

TEST_F(RigidBodyTest, StateLoadFillsTheCarAndGuardsHostileValues) {
  VxRigidBody* b = box();
  VxCarCtl ctl{};
  car.ctl = &ctl;
  VxCarState st{};
  float* f = st.f;
  f[0] = 2, f[3] = 0;  // not a unit quaternion: the matrix takes 2 / |q|^2
  f[4] = 10, f[5] = 20, f[6] = 30;
  f[7] = 1, f[8] = 2, f[9] = 3;
  f[12] = 0.5f;
  f[13] = 4.5f;
  f[14] = 0.2f;
  for (int i = 0; i < 4; ++i) f[15 + i] = 10.0f * float(i);
  f[19] = 7, f[20] = 1e30f, f[21] = NAN, f[22] = -3;
  f[23] = 3, f[24] = 300, f[25] = -1, f[26] = 9;
  f[27] = 128;
  f[28] = 1;    // brake flag
  f[29] = 0;    // drive request +1
  f[30] = 500;  // path distance
  f[31] = 6000;
  f[32] = 77, f[33] = 200, f[34] = 128;
  for (int i = 0; i < 5; ++i) f[35 + i] = float(i + 1);
  car.pathDist = 0;  // at most the zero: always taken

  VxCarGhostApply_10059A80(&car, &st);
  expect_vec(b->state.pos, {10, 20, 30}, 0);
  expect_vec(b->matrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}, 0);
  EXPECT_EQ(b->roll, 4.5f);
  EXPECT_EQ(car.wheel[2].steer, 0.2f);
  EXPECT_EQ(car.wheel[3].steer, 0.2f);
  EXPECT_EQ(car.wheel[3].roll, 30.0f);
  EXPECT_EQ(car.wheel[0].contact, 7);
  EXPECT_EQ(car.wheel[1].contact, INT32_MIN);  // no int holds 1e30
  EXPECT_EQ(car.wheel[2].contact, INT32_MIN);
  EXPECT_EQ(car.wheel[3].contact, -3);
  for (int i = 0; i < 4; ++i) EXPECT_LT(car.wheel[i].surface, 8) << i;
  EXPECT_EQ(car.wheel[0].surface, 3);
  EXPECT_EQ(b->skid, 128);
  EXPECT_EQ(ctl.flags, 0x40000u);
  EXPECT_EQ(car.driveReq, 1.0f);
  EXPECT_EQ(car.pathDist, 500.0f);
  EXPECT_EQ(car.rpm, 6000.0f);
  EXPECT_EQ(car.carHitByte, 77);
  EXPECT_EQ(b->impactByte, 200);
  EXPECT_EQ(car.effectBytes[4], 5);
  EXPECT_EQ(b->state.qdot[0], -0.5f * (0.5f * 0));  // derivative from (0, 0, 0.5) and q
  EXPECT_EQ(b->state.qdot[3], 0.5f * 2 * 0.5f);
  EXPECT_EQ(memcmp(&b->prev, &b->state, sizeof b->state), 0);
  EXPECT_EQ(memcmp(&b->integ, &b->state, sizeof b->state), 0);

  // The path distance is taken only when it drops by more than the tolerance.
  struct Case {
    float car, got, want;
  } cases[] = {{500, 495, 500}, {500, 520, 500}, {500, 480, 480}, {-1, 900, 900}};
  f[28] = 0, f[29] = 1;
  for (const Case& c : cases) {
    car.pathDist = c.car;
    f[30] = c.got;
    VxCarGhostApply_10059A80(&car, &st);
    EXPECT_EQ(car.pathDist, c.want) << c.car << " " << c.got;
  }
  EXPECT_EQ(ctl.flags, 0u);
  EXPECT_EQ(car.driveReq, -1.0f);
}
