// Game B's vector, matrix and quaternion library.
#include "gameb/race/mathlib.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gameb/race/rigidbody.h"
#include "gameb/race/tuning.h"
#include "platform/sdk/sdk.h"

// Supplies the arithmetic for rigid transforms, cameras, quaternions and simple geometry tests on
// plain float arrays. Larger routines are built from the small vector ones, and several of them
// gather their result in a local array and copy it out last, so that the destination may also be
// an operand. Steps where rounding would hurt, such as the look-at basis, the inverse's
// determinant and the 3 x 3 solver, work in double and narrow at the end. The functions keep no
// state, though the quaternion extraction and the solver read constants defined elsewhere.
VX_NS_BEGIN

namespace {
const float kPi = 3.14159265358979f;

void identity(float* m) {
  memset(m, 0, 16 * sizeof(float));
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Look-at basis in double precision: z = normalise(eye - target),
// y = normalise(up - (up . z) z), x = y x z. False when up lies along z
// (y is then rounding noise).
bool look_basis(const double* eye, const double* target, const double* up, double* x, double* y, double* z) {
  for (int i = 0; i < 3; ++i) z[i] = eye[i] - target[i];
  // The eye and target must differ, because this length is divided by without a test.
  double zl = VxVec3dLen(z);
  for (int i = 0; i < 3; ++i) z[i] /= zl;
  double uz = VxVec3dDot(up, z);
  for (int i = 0; i < 3; ++i) y[i] = up[i] - uz * z[i];
  double yl = VxVec3dLen(y);
  for (int i = 0; i < 3; ++i) y[i] /= yl;
  VxVec3dCross(y, z, x);
  // The limit is relative to the length of up, so scaling up does not change the verdict.
  return yl > 1e-9 * VxVec3dLen(up);
}
}  // namespace

void VxMat4Mul(const float* a, const float* b, float* out) {
  if (!a || !b) return;
  // VxMtxMul writes each element while it still reads its operands, so the local result is what
  // lets out be a or b.
  float r[16];
  VxMtxMul(r, a, b);
  memcpy(out, r, sizeof r);
}

void VxMtxMul(float* out, const float* a, const float* b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      out[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
}

void VxMat4MulVec3(float* out, const float* m, const float* v) {
  float r[3];
  for (int i = 0; i < 3; ++i) r[i] = m[i * 4] * v[0] + m[i * 4 + 1] * v[1] + m[i * 4 + 2] * v[2];
  VxVec3Copy(out, r);
}

void VxMat4MulVec3Transposed(float* out, const float* m, const float* v) {
  float r[3];
  for (int i = 0; i < 3; ++i) r[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2];
  VxVec3Copy(out, r);
}

void VxMat4TransformPoint(float* out, const float* m, const float* p) {
  float r[3];
  for (int j = 0; j < 3; ++j) r[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
  VxVec3Copy(out, r);
}

void VxMat4TransformPoint4(float* out4, const float* p, const float* m) {
  float r[4];
  for (int j = 0; j < 4; ++j) r[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
  memcpy(out4, r, sizeof r);
}

void VxVec3TransformDivW(float* out, const float* p, const float* m) {
  float r[4];
  VxMat4TransformPoint4(r, p, m);
  // The point must not have w = 0, which for a perspective matrix means lying in the plane of the
  // eye; the division is not guarded.
  for (int j = 0; j < 3; ++j) out[j] = r[j] / r[3];
}

void VxVec3Project(float* out, const float* p, const float* m) {
  float w = m[15] + (p[0] * m[3] + p[1] * m[7] + p[2] * m[11]);
  float r[3];
  VxMtxXfmDir3(r, p, m);
  for (int j = 0; j < 3; ++j) out[j] = r[j] / w;
}

void VxMtxXfmDir3(float* out, const float* d, const float* m) {
  float r[3];
  for (int j = 0; j < 3; ++j) r[j] = d[0] * m[j] + d[1] * m[4 + j] + d[2] * m[8 + j];
  VxVec3Copy(out, r);
}

// Transposing inverts the rotation only when the three axes are orthonormal. With identity axes,
// position (10, 0, 0) and scale 2, r[12] is -20, so the point (11, 0, 0) gives 22 - 20 = 2, its
// offset of 1 times the scale.
void VxMat4BuildScaledTransposed(const float* m, float* out, const float* s) {
  float r[16];
  for (int i = 0; i < 3; ++i) {
    const float* axis = m + i * 4;
    for (int j = 0; j < 3; ++j) r[j * 4 + i] = s[i] * axis[j];
    r[12 + i] = -(s[i] * VxVec3Dot(axis, m + 12));
  }
  r[3] = r[7] = r[11] = 0.0f;
  r[15] = 1.0f;
  memcpy(out, r, sizeof r);
}

// Divides the cofactors of the upper 3x3 by its determinant, then derives the translation. The
// fourth column of m is not read and is taken to be (0, 0, 0, 1).
int32_t VxMtxInvert(float* out, const float* m) {
  const double a00 = m[0], a01 = m[1], a02 = m[2];
  const double a10 = m[4], a11 = m[5], a12 = m[6];
  const double a20 = m[8], a21 = m[9], a22 = m[10];
  // Positive and negative terms are summed apart, so that pos - neg is the total size of the terms
  // and shows how much of the determinant cancelled.
  double pos = 0.0, neg = 0.0, t;
  t = a00 * a11 * a22; (t >= 0.0 ? pos : neg) += t;
  t = a01 * a12 * a20; (t >= 0.0 ? pos : neg) += t;
  t = a02 * a10 * a21; (t >= 0.0 ? pos : neg) += t;
  t = -a02 * a11 * a20; (t >= 0.0 ? pos : neg) += t;
  t = -a01 * a10 * a22; (t >= 0.0 ? pos : neg) += t;
  t = -a00 * a12 * a21; (t >= 0.0 ? pos : neg) += t;
  const double det = pos + neg;
  // The test is relative, not absolute: a uniform scale of 0.001 has a determinant of only 1e-9
  // but a ratio of 1, and is inverted. Testing for zero first avoids 0 / 0, and the negated
  // comparison also sends NaN to the identity.
  if (det == 0.0 || !(std::fabs(det / (pos - neg)) >= 1e-15)) {
    identity(out);
    return 0;
  }
  float r[16];
  r[0] = float((a11 * a22 - a12 * a21) / det);
  r[1] = float(-(a01 * a22 - a02 * a21) / det);
  r[2] = float((a01 * a12 - a02 * a11) / det);
  r[4] = float(-(a10 * a22 - a12 * a20) / det);
  r[5] = float((a00 * a22 - a02 * a20) / det);
  r[6] = float(-(a00 * a12 - a02 * a10) / det);
  r[8] = float((a10 * a21 - a11 * a20) / det);
  r[9] = float(-(a00 * a21 - a01 * a20) / det);
  r[10] = float((a00 * a11 - a01 * a10) / det);
  // The inverse's translation is minus the old one taken through the inverted 3x3, so the old
  // position maps to the origin; r[0] to r[10] must be filled by now.
  for (int j = 0; j < 3; ++j) r[12 + j] = -(m[12] * r[j] + m[13] * r[4 + j] + m[14] * r[8 + j]);
  r[3] = r[7] = r[11] = 0.0f;
  r[15] = 1.0f;
  memcpy(out, r, sizeof r);
  return 1;
}

void VxMat4Scale(float* m, float sx, float sy, float sz) {
  identity(m);
  m[0] = sx;
  m[5] = sy;
  m[10] = sz;
}

void VxMat4Translate(float* m, float x, float y, float z) {
  identity(m);
  m[12] = x;
  m[13] = y;
  m[14] = z;
}

void VxMat4SetLastColumn(float* m) {
  m[3] = m[7] = m[11] = 0.0f;
  m[15] = 1.0f;
}

// Builds a basis whose z lies along the axis, rotates about that z and turns back: L x Rz x
// transpose(L). The axis need not be unit length, as look_basis normalises it.
void VxMat4RotateAxis(float* m, float degrees, float x, float y, float z) {
  if (x == 0.0f && y == 0.0f && z == 0.0f) {
    identity(m);
    return;
  }
  const double eye[3] = {x, y, z}, origin[3] = {0, 0, 0};
  // Shifting the components round gives an up vector that differs in direction from the axis
  // unless all three are equal, the case handled below.
  const double up[3] = {y, z, x}, up2[3] = {1, 0, 0};
  double bx[3], by[3], bz[3];
  // An axis with three equal components lies along its own up vector: take
  // the x axis as up instead (it is never parallel to such an axis).
  if (!look_basis(eye, origin, up, bx, by, bz)) look_basis(eye, origin, up2, bx, by, bz);
  float l[9];  // columns x, y, z
  for (int i = 0; i < 3; ++i) {
    l[i * 3] = float(bx[i]);
    l[i * 3 + 1] = float(by[i]);
    l[i * 3 + 2] = float(bz[i]);
  }
  const float a = degrees * (kPi / 180.0f);
  const float c = sdk::cosf(a), s = sdk::sinf(a);
  // Laid out for row vectors: at 90 degrees (1, 0, 0) becomes (c, s, 0) = (0, 1, 0).
  const float rz[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
  float lr[9], lt[9], r[9];
  VxMat3Mul(lr, l, rz);
  // The basis is orthonormal, so its transpose serves as its inverse.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) lt[i * 3 + j] = l[j * 3 + i];
  VxMat3Mul(r, lr, lt);
  identity(m);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i * 4 + j] = r[i * 3 + j];
}

// The camera looks down its negative z. With the eye at (0, 0, 5) and the target at the origin,
// m[14] is -5 and the target lands at z = -5. The up vector must not be parallel to the line of
// sight, since the basis test's result is not used here.
void VxMat4LookAt(float* m, const float* eye, const float* target, const float* up) {
  const double e[3] = {eye[0], eye[1], eye[2]}, t[3] = {target[0], target[1], target[2]};
  const double u[3] = {up[0], up[1], up[2]};
  double x[3], y[3], z[3];
  look_basis(e, t, u, x, y, z);
  for (int i = 0; i < 3; ++i) {
    m[i * 4] = float(x[i]);
    m[i * 4 + 1] = float(y[i]);
    m[i * 4 + 2] = float(z[i]);
    m[i * 4 + 3] = 0.0f;
  }
  m[12] = float(-VxVec3dDot(x, e));
  m[13] = float(-VxVec3dDot(y, e));
  m[14] = float(-VxVec3dDot(z, e));
  m[15] = 1.0f;
}

void VxMat4Frustum(float* m, float l, float r, float b, float t, float n, float f, float) {
  if (l == r || b == t || n == f) {
    fputs("Error: guFrustumF(): unable to compute matrix\n", stdout);
    return;
  }
  memset(m, 0, 16 * sizeof(float));
  m[0] = 2.0f * n / (r - l);
  m[5] = 2.0f * n / (t - b);
  m[8] = (r + l) / (r - l);
  m[9] = (t + b) / (t - b);
  m[10] = -(n + f) / (f - n);
  // Puts -z into w, so the later division by w shrinks distant points. Depth then runs from -1 at
  // the near plane to 1 at the far one: with n = 1 and f = 3, m[10] is -2 and m[14] is -3, so z =
  // -1 gives -1 / 1 and z = -3 gives 3 / 3.
  m[11] = -1.0f;
  m[14] = -2.0f * n * f / (f - n);
}

void VxMat4Perspective7(float* m, uint16_t* norm, float fovy, float aspect, float n, float f, float scale) {
  // Dividing by 360 rather than 180 gives half the field of view in radians; at 90 degrees the
  // half angle is 45 and t equals n.
  const float a = fovy * kPi / 360.0f;
  const float t = n * (sdk::sinf(a) / sdk::cosf(a));
  VxMat4Frustum(m, -aspect * t, aspect * t, -t, t, n, f, scale);
  if (norm) *norm = 1;
}

// For a Mat4 the twelve floats are rows 0 to 2, so the position is left out. A NaN never compares
// greater and is passed over.
float VxFloat12MaxAbs(const float* m) {
  float best = 0.0f;
  for (int i = 0; i < 12; ++i)
    if (std::fabs(m[i]) > best) best = std::fabs(m[i]);
  return best;
}

void VxMat4FromCarState(float* m, const VxRbState* st) {
  const float w = st->q[0], x = st->q[1], y = st->q[2], z = st->q[3];
  const float n = w * w + x * x + y * y + z * z;
  // Dividing by the squared length lets a quaternion that has drifted from unit length still give
  // a pure rotation: (2, 0, 0, 2) has n = 8 and s = 0.25, so m[0] = 0 and m[1] = 1, a quarter turn
  // about z.
  const float s = n > 0.0f ? 2.0f / n : 0.0f;
  m[0] = 1.0f - s * (y * y + z * z);
  m[1] = s * (x * y + w * z);
  m[2] = s * (x * z - w * y);
  m[4] = s * (x * y - w * z);
  m[5] = 1.0f - s * (x * x + z * z);
  m[6] = s * (y * z + w * x);
  m[8] = s * (x * z + w * y);
  m[9] = s * (y * z - w * x);
  m[10] = 1.0f - s * (x * x + y * y);
  m[3] = m[7] = m[11] = 0.0f;
  m[12] = st->pos[0];
  m[13] = st->pos[1];
  m[14] = st->pos[2];
  m[15] = 1.0f;
}

// Each branch computes the quaternion times four times one of its components, and the
// normalisation removes that factor. In the first, m12 - m21 is 4wx and the diagonal sum plus one
// is 4ww. This needs g_vxQuatUnitNeg to be -1 and g_vxQuatUnitPos to be 1.
void VxQuatFromMatrix(const float* m, float* q) {
  const float m00 = m[0], m01 = m[1], m02 = m[2], m10 = m[4], m11 = m[5], m12 = m[6];
  const float m20 = m[8], m21 = m[9], m22 = m[10];
  const float z0 = g_vxQuatZero, u1 = g_vxQuatUnitNeg, u2 = g_vxQuatUnitPos;
  // With a threshold of zero, the signs of the diagonal pick a component whose fourfold square is
  // at least 1 for a rotation matrix, so the normalisation does not divide by a value near zero.
  if (m00 >= z0 && m22 + m11 >= z0) {
    q[0] = m00 + m22 + m11 - u1;
    q[1] = m12 - m21;
    q[2] = m20 - m02;
    q[3] = m01 - m10;
  } else if (m00 >= z0) {
    q[0] = m12 - m21;
    q[1] = m00 - u1 - m11 - m22;
    q[2] = m10 + m01;
    q[3] = m02 + m20;
  } else if (m11 - m22 >= z0) {
    q[0] = m20 - m02;
    q[1] = m10 + m01;
    q[2] = m11 - (m00 - u2) - m22;
    q[3] = m21 + m12;
  } else {
    q[0] = m01 - m10;
    q[1] = m02 + m20;
    q[2] = m12 + m21;
    q[3] = m22 - (m00 + m11 - u2);
  }
  VxVec4Normalise(q);
}

void VxQuatMul(float* out, const float* a, const float* b) {
  float r[4];
  r[0] = a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
  r[1] = a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2];
  r[2] = a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1];
  r[3] = a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0];
  memcpy(out, r, sizeof r);
}

void VxVec4Normalise(float* q) {
  const float k = 1.0f / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  for (int i = 0; i < 4; ++i) q[i] *= k;
}

void VxMat3Mul(float* out, const float* a, const float* b) {
  float r[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  memcpy(out, r, sizeof r);
}

void VxMat3Sub(float* out, const float* a, const float* b) {
  for (int i = 0; i < 9; ++i) out[i] = a[i] - b[i];
}

void VxMat3MulVec3(float* out, const float* a, const float* v) {
  float r[3];
  for (int i = 0; i < 3; ++i) r[i] = a[i * 3] * v[0] + a[i * 3 + 1] * v[1] + a[i * 3 + 2] * v[2];
  VxVec3Copy(out, r);
}

void VxMat3Skew(float* out, const float* v) {
  const float r[9] = {0, -v[2], v[1], v[2], 0, -v[0], -v[1], v[0], 0};
  memcpy(out, r, sizeof r);
}

void VxMat4ToMat3(float* out, const float* m) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i * 3 + j] = m[i * 4 + j];
}

void VxMat4ToMat3Transposed(float* out, const float* m) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[j * 3 + i] = m[i * 4 + j];
}

void VxMat4ToMat3Both(float* outT, float* out, const float* m) {
  // m is read again by the next call, so outT must not overlap it.
  VxMat4ToMat3Transposed(outT, m);
  VxMat4ToMat3(out, m);
}

// Each unknown is the determinant with its column replaced by b, over the plain determinant. For a
// diagonal of 2, 4, 5 and b = (2, 8, 15) the determinant is 40 and x is (40, 80, 120) / 40 = (1,
// 2, 3), provided g_vxMat3SolveUnit is 1. Both inputs are copied first, so x may be b.
void VxMat3Solve(float* x, const float* a, const float* b) {
  auto det3 = [](const double* c0, const double* c1, const double* c2) {
    // columns c0, c1, c2
    return c0[0] * (c1[1] * c2[2] - c2[1] * c1[2]) - c1[0] * (c0[1] * c2[2] - c2[1] * c0[2]) +
           c2[0] * (c0[1] * c1[2] - c1[1] * c0[2]);
  };
  double col[3][3], rhs[3];
  for (int i = 0; i < 3; ++i) {
    rhs[i] = b[i];
    for (int j = 0; j < 3; ++j) col[j][i] = a[i * 3 + j];
  }
  const double inv = double(g_vxMat3SolveUnit) / det3(col[0], col[1], col[2]);
  x[0] = float(det3(rhs, col[1], col[2]) * inv);
  x[1] = float(det3(col[0], rhs, col[2]) * inv);
  x[2] = float(det3(col[0], col[1], rhs) * inv);
}

namespace {
float cross2(float ux, float uy, float vx, float vy) { return ux * vy - uy * vx; }
// Zero matches neither sign, so an endpoint lying exactly on the other line counts as touching,
// not as apart.
bool same_sign(float a, float b) { return (a > 0.0f && b > 0.0f) || (a < 0.0f && b < 0.0f); }
}  // namespace

int32_t VxSeg2Intersect(const float* p, const float* q, const float* a, const float* b) {
  // The box test is more than a shortcut: separate segments on one line have all four cross
  // products zero, and the sign tests below would let them through.
  for (int k = 0; k < 2; ++k) {
    const float lo1 = std::fmin(p[k], q[k]), hi1 = std::fmax(p[k], q[k]);
    const float lo2 = std::fmin(a[k], b[k]), hi2 = std::fmax(a[k], b[k]);
    if (hi1 < lo2 || hi2 < lo1) return 0;
  }
  const float qx = q[0] - p[0], qy = q[1] - p[1];
  const float d1 = cross2(a[0] - p[0], a[1] - p[1], qx, qy);
  const float d2 = cross2(b[0] - p[0], b[1] - p[1], qx, qy);
  if (same_sign(d1, d2)) return 0;
  const float bx = b[0] - a[0], by = b[1] - a[1];
  const float d3 = cross2(p[0] - a[0], p[1] - a[1], bx, by);
  const float d4 = cross2(q[0] - a[0], q[1] - a[1], bx, by);
  if (same_sign(d3, d4)) return 0;
  // Equal values that passed the sign test can only both be zero, so a and b both lie on the line
  // pq.
  return d1 == d2 ? 2 : 1;
}

int32_t VxSeg2SideTest(const float* p, const float* q, const float* a, const float* b) {
  const float qx = q[0] - p[0], qy = q[1] - p[1];
  const float sa = cross2(a[0] - p[0], a[1] - p[1], qx, qy);
  const float sb = cross2(b[0] - p[0], b[1] - p[1], qx, qy);
  if (same_sign(sa, sb)) return 0;
  return sa == sb ? 2 : 1;
}

// The corners must run counter-clockwise as seen from the side the normal points to. A point on an
// edge gives 0 and counts as inside, and shifting p along the normal does not change the result.
int32_t VxTriContainsPoint(const float* p, const float* a, const float* b, const float* c, const float* plane) {
  const float* v[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    float e[3], d[3], x[3];
    VxVec3Sub(e, v[(i + 1) % 3], v[i]);
    VxVec3Sub(d, p, v[i]);
    VxVec3Cross(x, e, d);
    if (!(VxVec3Dot(x, plane) >= 0.0f)) return 0;
  }
  return 1;
}

// Takes x first, unlike the standard atan2. The angle comes from a halving search on the sine that
// stops once it is close enough, so exact directions are not exact in the result: (1, 0) gives
// about 0.003, and (1, 1) about 0.779 instead of 0.785. Callers should not compare it for
// equality.
float VxAtan2(float x, float y) {
  if (x == 0.0f && y == 0.0f) return 0.0f;
  // Turn the vector into the first quadrant: (u, v) with u, v >= 0.
  float base, u, v;
  if (x >= 0.0f && y >= 0.0f) {
    base = 0.0f, u = x, v = y;
  } else if (x < 0.0f && y >= 0.0f) {
    base = kPi / 2, u = y, v = -x;
  } else if (x < 0.0f) {
    base = kPi, u = -x, v = -y;
  } else {
    base = kPi + kPi / 2, u = -y, v = x;
  }
  // Using the smaller component keeps the angle within 0 to pi/4, where the sine is steep enough
  // to search well; the swapped case is mirrored back from pi/2 at the end.
  const bool swapped = v > u;
  const float e = (swapped ? u : v) / std::sqrt(u * u + v * v);
  // Starting at pi/8 with steps of pi/16 and halving, the search can approach both 0 and pi/4 but
  // does not leave that span.
  float h = kPi / 8, step = kPi / 16;
  for (int i = 0; i < 16; ++i) {
    const float s = sdk::sinf(h);
    if (std::fabs(s - e) <= 0.005f) break;
    h += s < e ? step : -step;
    step *= 0.5f;
  }
  return swapped ? base + kPi / 2 - h : base + h;
}

double VxSinF(float a) { return sdk::sinf(a); }
double VxCosF(float a) { return sdk::cosf(a); }
float VxSqrtF(float a) { return std::sqrt(a); }

int32_t VxFtolArg(float a) {
  // The lower bound is the next float below -2147483648, so that value itself still converts. The
  // negated test also catches NaN, and the cast is reached only for values an int32 can hold,
  // since C++ leaves the others undefined.
  if (!(a > -2147483904.0f && a < 2147483648.0f)) return INT32_MIN;
  return int32_t(a);
}

// Used as a less-than predicate this sorts in descending order of the second float; the strict
// comparison makes equal records equivalent, as a sort requires.
int32_t VxSub10071B60(const float* l, const float* r) { return l[1] < r[1] ? 1 : 0; }

// Copies with memmove, so the source and destination may overlap.
void VxVec3Copy(float* out, const float* v) { memmove(out, v, 3 * sizeof(float)); }
void VxVec3Zero(float* v) { v[0] = v[1] = v[2] = 0.0f; }
void VxVec3Negate(float* out, const float* v) {
  for (int i = 0; i < 3; ++i) out[i] = -v[i];
}
void VxVec3Add(float* out, const float* a, const float* b) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] + b[i];
}
void VxVec3Sub(float* out, const float* a, const float* b) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}
void VxVec3AddTo(float* v, const float* b) { VxVec3Add(v, v, b); }
void VxVec3SubFrom(float* v, const float* b) { VxVec3Sub(v, v, b); }
void VxVec3Scale(float* out, const float* v, float s) {
  for (int i = 0; i < 3; ++i) out[i] = v[i] * s;
}
void VxVec3ScaleBy(float* v, float s) { VxVec3Scale(v, v, s); }
// Multiplies by the reciprocal, so the last bit can differ from a true division; s must not be
// zero.
void VxVec3Div(float* out, const float* v, float s) { VxVec3Scale(out, v, 1.0f / s); }
void VxVec3DivBy(float* v, float s) { VxVec3Div(v, v, s); }
void VxVec3MulAdd(float* out, const float* a, const float* b, float s) {
  for (int i = 0; i < 3; ++i) out[i] = a[i] + s * b[i];
}
void VxVec3MulAddTo(float* v, const float* b, float s) { VxVec3MulAdd(v, v, b, s); }
void VxVec3Lerp(float* out, const float* a, const float* b, float s) {
  for (int i = 0; i < 3; ++i) out[i] = b[i] + s * (a[i] - b[i]);
}
void VxVec3Midpoint(float* out, const float* a, const float* b) {
  for (int i = 0; i < 3; ++i) out[i] = (a[i] + b[i]) * 0.5f;
}
void VxVec3Cross(float* out, const float* a, const float* b) {
  // All three components are computed before the copy, so out may be a or b.
  const float r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  VxVec3Copy(out, r);
}
float VxVec3Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float VxVec3Length(const float* v) { return std::sqrt(VxVec3Dot(v, v)); }
float VxVec3Dist(const float* a, const float* b) { return std::sqrt(VxVec3DistSq(a, b)); }
float VxVec3DistSq(const float* a, const float* b) {
  float d[3];
  VxVec3Sub(d, a, b);
  return VxVec3Dot(d, d);
}
float VxVec3LenXY(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1]); }
float VxVec3DistXY(const float* a, const float* b) {
  const float d[2] = {a[0] - b[0], a[1] - b[1]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1]);
}
void VxVec3Normalise(float* v) { VxVec3ScaleBy(v, 1.0f / VxVec3Length(v)); }
void VxVec3Direction(float* out, const float* a, const float* b) {
  float d[3];
  VxVec3Sub(d, b, a);
  const float l = VxVec3Length(d);
  // Only an exactly zero distance takes the fallback; close but distinct points are still
  // normalised.
  if (l == 0.0f) {
    out[0] = out[1] = 0.0f;
    out[2] = 1.0f;
    return;
  }
  VxVec3Scale(out, d, 1.0f / l);
}
void VxVec3dCross(const double* a, const double* b, double* out) {
  const double r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  memcpy(out, r, sizeof r);
}
double VxVec3dDot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double VxVec3dLenSq(const double* v) { return VxVec3dDot(v, v); }
double VxVec3dLen(const double* v) { return std::sqrt(VxVec3dLenSq(v)); }
void VxVec3dNormalise(double* v) {
  const double l = VxVec3dLen(v);
  if (l == 0.0) return;
  for (int i = 0; i < 3; ++i) v[i] /= l;
}

VX_NS_END
