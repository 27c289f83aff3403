// Vector, matrix and geometry math: golden values from the formulas, the
// order of operations where it shows, and the series functions' edges.
#include "gamea/engine/vx_fatal.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine_fixture.h"

using namespace HLV_NS;

namespace {

// The default tolerance of 0 asks for exact values, but 0 and -0 still compare equal; the sign of
// a zero needs signbit.
void expect_vec(const f32* got, f32 x, f32 y, f32 z, f32 tol = 0) {
  EXPECT_NEAR(got[0], x, tol);
  EXPECT_NEAR(got[1], y, tol);
  EXPECT_NEAR(got[2], z, tol);
}

void expect_ident(const f32* m, f32 tol) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], i % 5 == 0 ? 1.0f : 0.0f, tol) << "element " << i;
}

// A rotation about z by 30 degrees, scaled by 2 in x, moved by (3, -4, 5).
void affine(f32* m) {
  const f32 c = std::cos(0.5235988f), s = std::sin(0.5235988f);
  // Row-vector layout: the axes are the first three rows and the translation is elements 12 to 14.
  const f32 a[16] = {2 * c, 2 * s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 3, -4, 5, 1};
  memcpy(m, a, sizeof a);
}

}  // namespace

TEST(VxVec, NormaliseNegateAndTheOrderOfSums) {
  f32 v[3] = {0, 0, 0};
  // A vector of length 0 has no direction; the result is +z rather than a division by zero.
  VxVec3Normalise(v);
  expect_vec(v, 0, 0, 1);
  f32 w[3] = {0, 0, -2};
  VxVec3Normalise(w);
  expect_vec(w, 0, 0, -1);
  f32 a[3] = {0, 1, 0}, b[3] = {2, 2, 2};
  VxVec3Direction(v, b, b);
  expect_vec(v, 0, 0, 1);
  // Points from a to b: (2, 1, 2) over its length 3. Equal points, as above, fall back to +z.
  VxVec3Direction(v, a, b);
  expect_vec(v, 2.0f / 3, 1.0f / 3, 2.0f / 3, 1e-6f);

  f32 z[3] = {0, -1, 0}, n[3];
  VxVec3Negate(n, z);
  // 0 - 0 would be +0, so the sign bits tell a true negation from a subtraction.
  EXPECT_TRUE(std::signbit(n[0]) && std::signbit(n[2]) && n[1] == 1) << "0 becomes -0";

  // (1e8 + 1) - 1e8 is 0 in single precision; summed the other way it is 1.
  const f32 big[3] = {1e8f, 1, -1e8f}, ones[3] = {1, 1, 1};
  EXPECT_EQ(VxVec3Dot(big, ones), 0.0f);

  f32 lerp[3];
  const f32 p[3] = {10, 0, 0}, q[3] = {0, 10, 0};
  // The weight belongs to the first point: 0.25 * 10 from p and 0.75 * 10 from q.
  VxVec3Lerp(lerp, p, q, 0.25f);
  expect_vec(lerp, 2.5f, 7.5f, 0);
  f32 c[3];
  VxVec3Cross(c, p, q);
  expect_vec(c, 0, 0, 100);
  VxVec3Cross(c, c, p);  // the output may be an input
  expect_vec(c, 0, 1000, 0);
  EXPECT_FLOAT_EQ(VxVec3DistXY(p, q), std::sqrt(200.0f));
  f32 r[3] = {1, 0, 0};
  const f32 axis[3] = {0, 0, 1};
  VxVec3RotateAxis(r, axis, 1.5707964f);
  expect_vec(r, 0, -1, 0, 1e-6f);  // turned by -angle
}

TEST(VxMat, ProductsRowVectorsAndTheThreeRotations) {
  // Translation then scale: a point moves, then scales.
  const f32 t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  const f32 s[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
  f32 m[16];
  VxMat4Mul(m, t, s);
  const f32 want[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], want[i]) << i;
  const f32 p[3] = {1, 1, 1};
  f32 q[4];
  // (1, 1, 1) moves to (2, 3, 4) and then scales to (4, 9, 16).
  VxMat4TransformPoint4(q, p, m);
  expect_vec(q, 4, 9, 16);
  EXPECT_EQ(q[3], 1);
  const s16 ps[3] = {1, 1, 1};
  VxMat4TransformShort(q, ps, m);
  expect_vec(q, 4, 9, 16);

  // Rows against columns of a matrix that is not symmetric.
  const f32 a[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
  const f32 v[3] = {1, 0, -1};
  f32 out[3];
  // Each row times v: 1 - 3, 4 - 6 and 7 - 9 are all -2.
  VxMat4RotateVec(out, a, v);
  expect_vec(out, -2, -2, -2);
  // Each column times v: 1 - 7, 2 - 8 and 3 - 9 are all -6. VxMat4RotateDir gives the same product
  // but takes the vector before the matrix.
  VxMat4RotateVecT(out, a, v);
  expect_vec(out, -6, -6, -6);
  VxMat4RotateDir(out, v, a);
  expect_vec(out, -6, -6, -6);
  // The expected values are the column products plus the last row: -6 + 10, -6 + 11 and -6 + 12.
  VxMat3MulVecRows(out, a, v);
  expect_vec(out, 4, 5, 6);

  f32 tr[16];
  memcpy(tr, a, sizeof a);
  // Input and output are the same array, so no element may be overwritten before it has been read.
  VxMat4Transpose(tr, tr);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(tr[4 * r + c], a[4 * c + r]) << r << "," << c;
}

TEST(VxMat, InverseOfAnAffineMatrixAndOfASingularOne) {
  f32 m[16], inv[16], prod[16];
  affine(m);
  ASSERT_EQ(VxMat4Inverse(inv, m), 1);
  VxMat4Mul(prod, m, inv);
  expect_ident(prod, 1e-6f);

  D_8028A88C[0] = nullptr;
  f32 z[16];
  affine(z);
  z[4] = z[5] = z[6] = 0;  // a zero row
  f32 keep[16];
  for (f32& x : keep) x = 42;
  EXPECT_EQ(VxMat4Inverse(keep, z), 0);
  EXPECT_EQ(keep[0], 42) << "out is left alone";
  EXPECT_EQ(last_fatal(), "Matrix4Inverse: singular matrix");

  // Orthonormal part with unit scales: the scaled inverse is the inverse.
  const f32 c = std::cos(0.3f), s = std::sin(0.3f);
  const f32 rot[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
  const f32 ones[3] = {1, 1, 1}, halves[3] = {0.5f, 0.5f, 0.5f};
  // The matrix comes first and the output second here, the reverse of VxMat4Inverse.
  VxMat4InvertScaled(rot, inv, ones);
  VxMat4Mul(prod, rot, inv);
  expect_ident(prod, 1e-5f);
  VxMat4InvertScaled(rot, inv, halves);
  // The rotation part is transposed and multiplied by the scales, so element 1 is element 4
  // halved.
  EXPECT_FLOAT_EQ(inv[1], 0.5f * rot[4]);
}

TEST(VxMat, ThreeByThreeSolveSkewAndProjection) {
  const f32 a[9] = {2, 1, -1, -3, -1, 2, -2, 1, 2}, b[3] = {8, -11, -3};
  f32 x[3];
  // The rows of a times x give b; the first row is 2 * 2 + 3 + 1 = 8.
  VxMat3Solve(x, a, b);
  expect_vec(x, 2, 3, -1, 1e-5f);

  const f32 v[3] = {1, -2, 3}, w[3] = {4, 5, -6};
  f32 k[9], kw[3], cr[3];
  VxMat3Skew(k, v);
  // The skew matrix of v times w is the cross product of v and w, (-3, 18, 13); such small
  // integers are exact, so no tolerance is given.
  VxMat3MulVec(kw, k, w);
  VxVec3Cross(cr, v, w);
  expect_vec(kw, cr[0], cr[1], cr[2]);

  // w = z: points at depth 2 land at half their x and y.
  const f32 proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
  const f32 p[3] = {4, -6, 2};
  f32 o[3], o2[2];
  VxMat4ProjectPoint(o, p, proj);
  expect_vec(o, 2, -3, 1);
  VxVec3Project2(o2, p, proj);
  EXPECT_EQ(o2[0], 2);
  EXPECT_EQ(o2[1], -3);
  // The last column gives w = 2 + 2 = 4, so (4, -6, 2) becomes (1, -1.5, 0.5). With the
  // translation added, x would be 14 / 4.
  const f32 moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 10, 10, 0, 2};
  VxVec3Project(o, p, moved);  // no translation, w from the whole column
  expect_vec(o, 1, -1.5f, 0.5f);
}

TEST(VxSeries, ArctangentQuadrantsAndPowerEdges) {
  const f32 tol = 0.01f;
  // The arguments are x, then y, the reverse of std::atan2, and angles run upwards from 0: (0, -1)
  // gives 3/2 pi, not -1/2 pi.
  EXPECT_NEAR(VxAtan2(1, 0), 0, tol);
  EXPECT_NEAR(VxAtan2(0, 1), 1.5707964f, tol);
  EXPECT_NEAR(VxAtan2(-1, 0), 3.1415927f, tol);
  EXPECT_NEAR(VxAtan2(0, -1), 4.712389f, tol);
  EXPECT_EQ(VxAtan2(0, 0), 0);
  // From 5 to 355 degrees, through the four quadrants; the radius of 3 must not affect the angle.
  for (f32 deg = 5; deg < 360; deg += 25) {
    const f32 r = deg * 0.017453292f;
    EXPECT_NEAR(VxAtan2(3 * std::cos(r), 3 * std::sin(r)), r, tol) << deg << " degrees";
  }

  EXPECT_EQ(VxPowf(2, 3), 8.0f);
  EXPECT_NEAR(VxPowf(1.21f, 0.5f), 1.1f, 1e-5f);
  EXPECT_NEAR(VxPowf(1.5f, 2.5f), 2.755676f, 1e-5f);
  // Exponents past 2^24 end: the even power's limit.
  EXPECT_EQ(VxPowf(0.5f, 1e30f), 0.0f);
  // Floats past 2^24 are at least 2 apart, so each is an even integer and a negative base gives a
  // positive result.
  EXPECT_EQ(VxPowf(-2, 1e30f), INFINITY);
  EXPECT_EQ(VxPowf(1, INFINITY), 1.0f);
}

TEST(VxGeom, SegmentsSidesAndTriangles) {
  // Segments give 0 when apart, 1 when they meet at a point and 2 when they overlap on one line.
  // The pair with its boxes apart also lies on one line, y = x, yet must give 0.
  struct seg_case {
    const char* what;
    f32 a1[2], a2[2], b1[2], b2[2];
    s32 want;
  } cases[] = {
      {"collinear overlapping on the x axis", {0, 0}, {4, 0}, {2, 0}, {6, 0}, 2},
      {"crossing", {0, 0}, {4, 4}, {0, 4}, {4, 0}, 1},
      {"boxes apart", {0, 0}, {1, 1}, {2, 2}, {3, 3}, 0},
      {"parallel, boxes overlapping", {0, 0}, {4, 1}, {0, 0.5f}, {4, 1.5f}, 0},
      {"touching at an end", {0, 0}, {2, 2}, {2, 2}, {4, 0}, 1},
  };
  for (const seg_case& c : cases) EXPECT_EQ(VxSegmentsOverlapXY(c.a1, c.a2, c.b1, c.b2), c.want) << c.what;

  const f32 a1[2] = {0, 0}, a2[2] = {10, 0};
  const f32 up1[2] = {1, 1}, up2[2] = {5, 3}, down[2] = {5, -3}, on1[2] = {2, 0}, on2[2] = {7, 0};
  EXPECT_EQ(VxSeg2SideTest(a1, a2, up1, up2), 0);
  EXPECT_EQ(VxSeg2SideTest(a1, a2, up1, down), 1);
  EXPECT_EQ(VxSeg2SideTest(a1, a2, on1, on2), 2);

  const f32 A[3] = {0, 0, 0}, B[3] = {10, 0, 0}, C[3] = {0, 10, 0}, n[3] = {0, 0, 1};
  // The point in lies 5 above the plane and still counts, so height along the normal is ignored.
  // The point edge lies on BC, where x + y = 10, and counts as inside.
  const f32 in[3] = {2, 2, 5}, out[3] = {8, 8, 0}, edge[3] = {5, 5, 0}, below[3] = {2, -1, 0};
  EXPECT_EQ(VxTriContainsPoint(in, A, B, C, n), 1);
  EXPECT_EQ(VxTriContainsPoint(out, A, B, C, n), 0);
  EXPECT_EQ(VxTriContainsPoint(edge, A, B, C, n), 1);
  EXPECT_EQ(VxTriContainsPoint(below, A, B, C, n), 0);
  // A negative tolerance widens the triangle and a positive one shrinks it: a point 1 unit outside
  // AB passes at -200, and one 2 units inside fails at 50.
  EXPECT_EQ(VxTriContainsPointEps(below, A, B, C, n, -200), 1);
  EXPECT_EQ(VxTriContainsPointEps(in, A, B, C, n, 50), 0);
}

class VxGrid : public Engine {};

TEST_F(VxGrid, FrustumOutlineSpansItsCells) {
  // A box from (40, 40) to (200, 100): rows 1 to 3, columns 1 to 6.
  const f32 pts[6][3] = {{40, 40, 0}, {200, 40, 0}, {200, 100, 0}, {40, 100, 0}, {40, 40, 0}, {120, 70, 0}};
  // Cells are 32 units wide: 40 / 32 is 1, 200 / 32 is 6 and 100 / 32 is 3. The fifth point
  // repeats the first and the sixth is the centre, so neither widens the box.
  memcpy(D_8031B1F0, pts, sizeof pts);
  VxGridSpanFrustum();
  EXPECT_EQ(D_8028BD90, 1);
  EXPECT_EQ(D_8028BD94, 1);
  EXPECT_EQ(D_8028BD98, 6);
  EXPECT_EQ(D_8028BD9C, 3);
  // The outline is stored both ways: first and last column for each row, and first and last row
  // for each column. The two must agree.
  for (s32 row = 1; row <= 3; ++row) {
    EXPECT_EQ(D_8034E5B0[row], 1) << row;
    EXPECT_EQ(D_8034E6B0[row], 6) << row;
  }
  for (s32 col = 1; col <= 6; ++col) {
    EXPECT_EQ(D_8034E7B0[col], 1) << col;
    EXPECT_EQ(D_8034E8B0[col], 3) << col;
  }
  // An empty row has first column 64 and last column 0, so no column falls between them.
  EXPECT_EQ(D_8034E5B0[0], 64) << "a row outside stays empty";
  EXPECT_TRUE(VxGridSpanHas(1, 2) && VxGridSpanHas(6, 3));
  EXPECT_FALSE(VxGridSpanHas(0, 2) || VxGridSpanHas(7, 2) || VxGridSpanHas(3, 0) || VxGridSpanHas(3, 4));
  EXPECT_TRUE(VxGridSpanHasPoint(199, 99));
  EXPECT_FALSE(VxGridSpanHasPoint(224, 50));

  // u = -1 truncates toward zero into column 0.
  VxGridSpanExtend(0, 2);
  // 70 / 32 is row 2, the row just extended to column 0.
  EXPECT_TRUE(VxGridSpanHasPoint(-1, 70));
  EXPECT_FALSE(VxGridSpanHasPoint(-1, 40)) << "row 1 was not extended";
}

TEST_F(VxGrid, RowBoundaryMarksTheNeighbouringColumns) {
  VxGridSpanFrustum();  // empty outline at the origin: every span reset
  // Rows are emptied again so that the checks see only the marks of the edge below.
  for (s32 i = 0; i < 64; ++i) D_8034E5B0[i] = 64, D_8034E6B0[i] = 0;
  // A steep edge crossing v = 64 exactly at u = 96, a column boundary.
  VxGridSpanEdge(96, 40, 96, 90);
  EXPECT_EQ(D_8034E5B0[1], 2) << "u <= 32 col also marks col - 1";
  // The edge runs from row 1 into row 2, and u = 96 = 3 * 32 is the left border of column 3.
  EXPECT_EQ(D_8034E6B0[2], 3);
}

TEST_F(VxGrid, TriangleCacheResetAndDrop) {
  // The slots, records and pointers get junk first, so that the reset shows.
  for (u32 s = 0; s < 4; ++s) {
    D_8037EA80[s] = u16(100 + s);
    D_8037EA88[s] = 5;
    D_8037EA90[s] = 9;
  }
  // Four slots of 150 records, 32 bytes each, which makes the 600 records checked below.
  memset(D_80379F80, 0xAB, 4 * 150 * 32);
  memset(D_80379940, 0xCD, 1600);
  D_802A4A20 = D_802A4A24 = D_80379940;
  VxTriCacheReset();
  for (u32 s = 0; s < 4; ++s) {
    EXPECT_EQ(D_8037EA80[s], VX_TRI_KEY_EMPTY);
    EXPECT_EQ(D_8037EA88[s], 0);
  }
  for (u32 r = 0; r < 600; ++r) {
    const u8* rec = D_80379F80 + 32 * r;
    // The reset clears bytes 0 to 27 of a record and leaves 28 to 31; the ends of both ranges are
    // checked.
    ASSERT_TRUE(rec[0] == 0 && rec[27] == 0 && rec[28] == 0xAB && rec[31] == 0xAB) << "record " << r;
  }
  EXPECT_EQ(D_80379940[1599], 0);
  EXPECT_EQ(D_802A4A20, nullptr);
  EXPECT_EQ(D_802A4A24, nullptr);
  EXPECT_EQ(VxTriCacheDrop(0, 0), 0) << "an empty slot holds no cell, not cell (0, 0)";

  // A key is column + 64 * row: 100 / 32 is 3 and 170 / 32 is 5, giving 323.
  D_8037EA80[2] = 3 + 64 * 5;  // the cell of (100, 170)
  D_8037EA88[2] = 12;
  // Another point of the same cell finds the slot. The result 1 reports a drop; a second call
  // finds the slot empty and returns 0.
  EXPECT_EQ(VxTriCacheDrop(101, 171), 1);
  EXPECT_EQ(D_8037EA80[2], VX_TRI_KEY_EMPTY);
  EXPECT_EQ(D_8037EA88[2], 0);
  EXPECT_EQ(VxTriCacheDrop(101, 171), 0);
}
