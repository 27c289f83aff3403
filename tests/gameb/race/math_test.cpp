/*
 * Checks the race code's vector, matrix, quaternion and plane-geometry helpers against small
 * results that can be worked out by hand. Matrices are flat arrays of 16 floats applied to row
 * vectors, so elements 12 to 14 hold the translation and the left factor of a product acts first.
 * The constant turn and scale matrices feed the product and inverse tests, which copy them before
 * any in-place call. Expected values that floats hold exactly are mostly compared with a tolerance
 * of 0, and rounded ones with a small one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "gameb/race/mathlib.h"
#include "gameb/race/rigidbody.h"
#include "tests/gameb/race/race_fixture.h"

using namespace VX_NS;

namespace {
const float kPi = 3.14159265358979f;

// A quarter turn about z (x axis -> y) at (5, 6, 7).
const float kTurn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
// Scale (2, 3, 4), then a shift of (1, 1, 1).
const float kScale[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 1, 1, 1};

struct MathTest : RaceTest {};
}  // namespace

TEST_F(MathTest, ProductsAreRowVectorProductsAndMayOverwriteAnOperand) {
  // The turn acts first, so its shift (5, 6, 7) is scaled and moved to (5*2+1, 6*3+1, 7*4+1) =
  // (11, 19, 29). The opposite order would give (4, 7, 8).
  const float want[16] = {0, 3, 0, 0, -2, 0, 0, 0, 0, 0, 4, 0, 11, 19, 29, 1};
  float out[16], a[16], b[16];
  VxMat4Mul(kTurn, kScale, out);
  expect_vec(out, want, 16, 0);
  memcpy(a, kTurn, sizeof a);
  VxMat4Mul(a, kScale, a);
  expect_vec(a, want, 16, 0);
  memcpy(b, kScale, sizeof b);
  VxMat4Mul(kTurn, b, b);
  expect_vec(b, want, 16, 0);
  VxMtxMul(out, kTurn, kScale);
  expect_vec(out, want, 16, 0);
  // With a null operand the output must keep the product from the call before, so this line
  // depends on that order.
  VxMat4Mul(nullptr, kScale, out);  // nothing
  expect_vec(out, want, 16, 0);
  // Just the first 12 elements count: the answer is 4 although the translation row holds 29.
  EXPECT_EQ(VxFloat12MaxAbs(want), 4.0f);

  const float p[3] = {1, 2, 3};
  float r[4];
  VxMat4TransformPoint(r, kTurn, p);
  expect_vec(r, {3, 7, 10}, 0);
  VxMat4TransformPoint4(r, p, kTurn);
  expect_vec(r, {3, 7, 10, 1}, 0);
  // Each result is a matrix row dotted with p, without the translation: (2, -1, 3). The transposed
  // form uses columns and gives (-2, 1, 3).
  VxMat4MulVec3(r, kTurn, p);  // world to body
  expect_vec(r, {2, -1, 3}, 0);
  VxMat4MulVec3Transposed(r, kTurn, p);  // body to world
  expect_vec(r, {-2, 1, 3}, 0);
  VxMtxXfmDir3(r, p, kTurn);
  expect_vec(r, {-2, 1, 3}, 0);
  VxVec3Project(r, p, kTurn);
  expect_vec(r, {-2, 1, 3}, 0);
  VxVec3TransformDivW(r, p, kScale);
  expect_vec(r, {3, 7, 13}, 0);
}

TEST_F(MathTest, InverseOfAnAffineMatrixAndSingularOnesReportFailure) {
  float m[16], inv[16], prod[16];
  VxMat4Mul(kTurn, kScale, m);
  EXPECT_EQ(VxMtxInvert(inv, m), 1);
  VxMtxMul(prod, m, inv);
  const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  expect_vec(prod, id, 16, 1e-6f);

  const float zero_row[16] = {1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 6, 0, 7, 8, 9, 1};
  // The second row is twice the first, so the determinant is zero although no row is.
  const float dependent[16] = {1, 2, 3, 0, 2, 4, 6, 0, 1, 1, 1, 0, 1, 1, 1, 1};
  for (const float* s : {zero_row, dependent}) {
    // The filler bytes show that a failed inversion really writes the identity instead of leaving
    // the output alone.
    memset(inv, 0x55, sizeof inv);
    EXPECT_EQ(VxMtxInvert(inv, s), 0);
    expect_vec(inv, id, 16, 0);
  }
}

TEST_F(MathTest, ScaledInverseOfARigidTransform) {
  float m[16];
  memcpy(m, kTurn, sizeof m);
  m[12] = 10, m[13] = 20, m[14] = 0;
  // The point lies (0, 3, 1) from the translation. Along the matrix rows that is (3, 0, 1), and
  // the per-axis scales turn it into (0.3, 0, 0.5).
  const float s[3] = {0.1f, 0.2f, 0.5f}, p[3] = {10, 23, 1};
  float out[16], r[3];
  VxMat4BuildScaledTransposed(m, out, s);
  VxMat4TransformPoint(r, out, p);
  expect_vec(r, {0.3f, 0, 0.5f}, 1e-6f);
  EXPECT_EQ(out[15], 1.0f);
  EXPECT_EQ(out[3], 0.0f);
}

TEST_F(MathTest, QuaternionsMultiplyAndComeBackFromTheirMatrices) {
  const float i[4] = {0, 1, 0, 0}, j[4] = {0, 0, 1, 0};
  float q[4];
  VxQuatMul(q, i, j);
  expect_vec(q, {0, 0, 0, 1}, 0);
  memcpy(q, j, sizeof q);
  // Swapping the factors flips the sign, so this also catches an output written before both inputs
  // are read.
  VxQuatMul(q, q, i);  // j i = -k, out aliasing the first operand
  expect_vec(q, {0, 0, 0, -1}, 0);

  // One quaternion for each branch of the extraction (w, x, y, z largest).
  const float cases[4][4] = {{0.9f, 0.1f, 0.2f, 0.3f}, {0.1f, 0.9f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.9f, 0.3f},
                             {0.1f, 0.2f, 0.3f, -0.9f}};
  for (const auto& c : cases) {
    VxRbState s{};
    memcpy(s.q, c, sizeof s.q);
    // The squared length of each case is 0.95, so it is normalised before it stands for a
    // rotation.
    VxVec4Normalise(s.q);
    float m[16], back[4];
    VxRbBuildMatrix(m, &s);
    VxQuatFromMatrix(m, back);
    // q and -q describe the same rotation, so the extracted quaternion may have either sign. The
    // dot product picks the sign that lines the two up.
    const float sign = back[0] * s.q[0] + back[1] * s.q[1] + back[2] * s.q[2] + back[3] * s.q[3] < 0 ? -1.0f : 1.0f;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(sign * back[k], s.q[k], 1e-5f) << c[0] << " " << k;
  }
}

// Doubling all four components must not change the rotation, and an all-zero quaternion must give
// the identity with the position kept, not a division by zero.
TEST_F(MathTest, CarStateMatrixScalesTheQuaternionAndTakesZeroAsNoRotation) {
  VxRbState unit{}, twice{}, zero{};
  unit.q[0] = std::cos(0.3f), unit.q[3] = std::sin(0.3f);
  for (int k = 0; k < 4; ++k) twice.q[k] = 2 * unit.q[k];
  for (VxRbState* s : {&unit, &twice, &zero}) s->pos[0] = 4, s->pos[1] = 5, s->pos[2] = 6;
  float a[16], b[16], c[16];
  VxRbBuildMatrix(a, &unit);
  VxMat4FromCarState(b, &twice);
  expect_vec(b, a, 16, 1e-6f);
  VxMat4FromCarState(c, &zero);
  expect_vec(c, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}, 0);
}

TEST_F(MathTest, LookAtPutsTheEyeAtTheOriginLookingDownMinusZ) {
  const float eye[3] = {0, -10, 0}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
  float m[16], r[3];
  VxMat4LookAt(m, eye, target, up);
  // The view direction +y maps to -z, and the -10 in the last row brings the eye to the origin:
  // -10 * -1 - 10 = 0.
  expect_vec(m, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, -10, 1}, 1e-6f);
  VxMat4TransformPoint(r, m, eye);
  expect_vec(r, {0, 0, 0}, 1e-6f);
}

// Angles are in degrees and the axis need not have unit length, as (0, 2, 0) shows. A zero axis
// gives the identity.
TEST_F(MathTest, AxisRotationsAreRightHandedForRowVectors) {
  struct Case {
    float deg, axis[3], in[3], out[3];
  } cases[] = {
      {90, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {90, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {90, {0, 2, 0}, {0, 0, 1}, {1, 0, 0}},
      {120, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}},  // equal components: still a proper rotation
  };
  for (const Case& c : cases) {
    float m[16], r[3];
    VxMat4RotateAxis(m, c.deg, c.axis[0], c.axis[1], c.axis[2]);
    VxMtxXfmDir3(r, c.in, m);
    expect_vec(r, c.out, 3, 1e-5f);
    expect_vec(m + 12, {0, 0, 0, 1}, 0);
  }
  float m[16];
  VxMat4RotateAxis(m, 30, 0, 0, 0);
  expect_vec(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0);
}

TEST_F(MathTest, FrustumAndPerspective) {
  float m[16];
  VxMat4Frustum(m, -1, 1, -1, 1, 1, 3, 1);
  // With near 1 and far 3, the depth terms are -(3+1)/(3-1) = -2 and -2*3*1/(3-1) = -3.
  expect_vec(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}, 1e-6f);

  float keep[16];
  memcpy(keep, m, sizeof keep);
  testing::internal::CaptureStdout();
  // Left equals right, so the width is zero: the call prints its error and must leave the matrix
  // untouched.
  VxMat4Frustum(m, 1, 1, -1, 1, 1, 3, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: guFrustumF(): unable to compute matrix\n");
  expect_vec(m, keep, 16, 0);

  uint16_t norm = 0;
  VxMat4Perspective7(m, &norm, 90, 2, 1, 3, 1);
  // A 90 degree field gives cot(45) = 1 for the height, and the aspect of 2 halves it for the
  // width.
  EXPECT_EQ(norm, 1);
  EXPECT_NEAR(m[0], 0.5f, 1e-6f);
  EXPECT_NEAR(m[5], 1.0f, 1e-6f);
}

TEST_F(MathTest, ThreeByThreeSolveAndSkew) {
  const float a[9] = {2, 1, 0, 1, 3, 1, 0, 1, 4}, b[3] = {4, 10, 14};
  float x[3];
  VxMat3Solve(x, a, b);
  expect_vec(x, {1, 2, 3}, 1e-6f);

  const float v[3] = {1, 2, 3}, w[3] = {-2, 0.5f, 4};
  float s[9], sw[3], c[3];
  VxMat3Skew(s, v);
  VxMat3MulVec3(sw, s, w);
  VxVec3Cross(c, v, w);
  // Both routes give v x w = (6.5, -10, 4.5), which fixes the sign convention of the skew matrix.
  expect_vec(sw, c, 3, 0);
}

// Both functions return 0 for no contact, 1 for a crossing or a touching end, and 2 for collinear
// overlap.
TEST_F(MathTest, TwoDimensionalSegmentAndSideTests) {
  struct Case {
    float p[2], q[2], a[2], b[2];
    int cross, side;
  } cases[] = {
      {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1, 1},   // crossing
      {{0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, 0},   // y ranges apart
      {{0, 0}, {2, 2}, {1, 0}, {2, 1}, 0, 0},   // boxes overlap, both ends on one side
      {{0, 0}, {2, 0}, {1, 0}, {3, 0}, 2, 2},   // collinear and overlapping
      {{0, 0}, {1, 1}, {1, 1}, {2, 0}, 1, 1},   // touching at an end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VxSeg2Intersect(c.p, c.q, c.a, c.b), c.cross) << c.a[0] << "," << c.a[1];
    EXPECT_EQ(VxSeg2SideTest(c.p, c.q, c.a, c.b), c.side) << c.a[0] << "," << c.a[1];
  }
}

TEST_F(MathTest, TriangleContainmentAlongThePlaneNormal) {
  const float a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, c[3] = {0, 4, 0}, up[4] = {0, 0, 1, 0};
  // The first point lies 5 above the plane and still counts, because only its position along the
  // normal's projection matters. For (3, 3), x + y = 6 exceeds the edge's 4.
  const float p115[3] = {1, 1, 5}, p200[3] = {2, 0, 0}, p330[3] = {3, 3, 0}, p110[3] = {1, 1, 0};
  EXPECT_EQ(VxTriContainsPoint(p115, a, b, c, up), 1);
  EXPECT_EQ(VxTriContainsPoint(p200, a, b, c, up), 1);  // on an edge
  EXPECT_EQ(VxTriContainsPoint(p330, a, b, c, up), 0);
  // Swapping two corners reverses the winding against the unchanged normal, so even an interior
  // point is rejected.
  EXPECT_EQ(VxTriContainsPoint(p110, a, c, b, up), 0);  // seen from behind
}

TEST_F(MathTest, ApproximateAngleCoversTheWholeTurn) {
  struct Case {
    float x, y, angle;
  } cases[] = {
      {1, 0, 0}, {3, 1, 0.3217506f}, {1, 1, kPi / 4}, {0, 1, kPi / 2}, {-1, 1, 3 * kPi / 4},
      {-1, 0, kPi}, {-1, -1, 5 * kPi / 4}, {0, -1, 3 * kPi / 2}, {1, -1, 7 * kPi / 4}, {2, -5, 5.0929582f},
  };
  for (const Case& c : cases) {
    // The arguments are x then y, the reverse of std::atan2, and the result runs from 0 up to but
    // excluding a full turn: (-1, -1) gives 5π/4, not -3π/4.
    const float a = VxAtan2(c.x, c.y);
    EXPECT_NEAR(a, c.angle, 0.01f) << c.x << "," << c.y;
    EXPECT_TRUE(a >= 0 && a < 2 * kPi);
  }
  EXPECT_EQ(VxAtan2(0, 0), 0.0f);
}

TEST_F(MathTest, ScalarAndVectorHelpers) {
  EXPECT_EQ(VxFtolArg(2.7f), 2);
  EXPECT_EQ(VxFtolArg(-2.7f), -2);
  EXPECT_EQ(VxFtolArg(-2147483648.0f), INT32_MIN);
  // Values beyond the int32 range, and NaN, come back as INT32_MIN, while in-range values are
  // truncated toward zero.
  EXPECT_EQ(VxFtolArg(3e9f), INT32_MIN);
  EXPECT_EQ(VxFtolArg(NAN), INT32_MIN);

  float v[3];
  const float zero[3] = {0, 0, 0};
  VxVec3Negate(v, zero);
  // An equality check cannot tell -0 from +0, so the sign bit is read directly.
  EXPECT_TRUE(std::signbit(v[0]) && std::signbit(v[2]));  // -0, not +0

  const float a[3] = {10, 0, 0}, b[3] = {0, 0, 0};
  // The result is 0.25 * 10 + 0.75 * 0 = 2.5; weighting the second point instead would give 7.5.
  VxVec3Lerp(v, a, b, 0.25f);  // s weights the first point
  expect_vec(v, {2.5f, 0, 0}, 0);
  // Coinciding points have no direction, so the result falls back to +z.
  VxVec3Direction(v, a, a);
  expect_vec(v, {0, 0, 1}, 0);
  VxVec3Direction(v, b, a);
  expect_vec(v, {1, 0, 0}, 0);

  double d[3] = {0, 0, 0};
  VxVec3dNormalise(d);
  EXPECT_EQ(d[0], 0.0);
  const float r1[2] = {0, 1}, r2[2] = {0, 2};
  // The first elements are equal, so the second ones decide: 1 before 2 gives 1, and the swapped
  // call gives 0.
  EXPECT_EQ(VxSub10071B60(r1, r2), 1);
  EXPECT_EQ(VxSub10071B60(r2, r1), 0);
}
