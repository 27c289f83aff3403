// Vector, matrix and geometry math. Every expression is evaluated in the
// order written (the build keeps contraction off), so results repeat exactly.
#include "gamea/engine/vx_math.h"

#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_sdk.h"
#include "gamea/engine/vx_fatal.h"
#include "gamea/engine/vx_view.h"

#include <cmath>
#include <cstring>

// Supplies the engine's vector, matrix and plane geometry, and keeps two pieces of shared state:
// the grid cells covered by the view and a small triangle cache. Matrices are sixteen floats with
// the translation in elements 12 to 14, and the point transforms multiply a row vector from the
// left. Many routines build their result in locals first, so that the output may be one of the
// inputs. For the grid, VxGridSpanFrustum clears the spans, walks the frustum's edges through
// VxGridSpanEdge and derives the column spans; the VxGridSpanHas queries read what it left, so it
// has to run before them.
HLV_BEGIN

void* D_802A4A20;
void* D_802A4A24;

// ---- vectors ----------------------------------------------------------------

void VxVec3Add(f32* out, const f32* a, const f32* b) {
  // Each component is read before it is written, so out may be a or b itself, as VxVec3AddTo
  // needs; a partly overlapping out would read changed values.
  out[0] = a[0] + b[0];
  out[1] = a[1] + b[1];
  out[2] = a[2] + b[2];
}

void VxVec3AddTo(f32* v, const f32* a) { VxVec3Add(v, v, a); }

void VxVec3Sub(f32* out, const f32* a, const f32* b) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}

void VxVec3SubFrom(f32* v, const f32* a) { VxVec3Sub(v, v, a); }

void VxVec3Mul(f32* out, const f32* a, const f32* b) {
  out[0] = a[0] * b[0];
  out[1] = a[1] * b[1];
  out[2] = a[2] * b[2];
}

void VxVec3Scale(f32* out, const f32* v, f32 s) {
  out[0] = v[0] * s;
  out[1] = v[1] * s;
  out[2] = v[2] * s;
}

void VxVec3ScaleBy(f32* v, f32 s) { VxVec3Scale(v, v, s); }

// Multiplies by the reciprocal, so the last bit can differ from three true divisions. s must not
// be 0.
void VxVec3Div(f32* out, const f32* v, f32 s) { VxVec3Scale(out, v, 1.0f / s); }

void VxVec3DivBy(f32* v, f32 s) { VxVec3Div(v, v, s); }

void VxVec3Copy(f32* out, const f32* v) { memmove(out, v, 3 * sizeof(f32)); }

void VxVec3Zero(f32* v) { v[0] = v[1] = v[2] = 0.0f; }

void VxVec3Negate(f32* out, const f32* v) {
  out[0] = -v[0];
  out[1] = -v[1];
  out[2] = -v[2];
}

void VxVec3NegateSelf(f32* v) { VxVec3Negate(v, v); }

f32 VxVec3Dot(const f32* a, const f32* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void VxVec3Cross(f32* out, const f32* a, const f32* b) {
  // All three components are finished before out is written, because each one needs two components
  // of both inputs.
  const f32 x = a[1] * b[2] - a[2] * b[1];
  const f32 y = a[2] * b[0] - a[0] * b[2];
  const f32 z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

f32 VxVec3Length(const f32* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

f32 VxVec3LenXY(const f32* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1]); }

f32 VxVec3DistSq(const f32* a, const f32* b) {
  f32 d[3];
  VxVec3Sub(d, a, b);
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

f32 VxVec3Dist(const f32* a, const f32* b) { return std::sqrt(VxVec3DistSq(a, b)); }

f32 VxVec3DistXY(const f32* a, const f32* b) {
  const f32 dx = a[0] - b[0], dy = a[1] - b[1];
  return std::sqrt(dx * dx + dy * dy);
}

void VxVec3Normal(f32* out, const f32* v) {
  const f32 sq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  // A zero vector has no direction and becomes (0, 0, 1) instead of dividing by zero. Tiny vectors
  // whose squares underflow to 0 take this path too.
  if (sq == 0.0f) {
    out[0] = 0.0f;
    out[1] = 0.0f;
    out[2] = 1.0f;
    return;
  }
  VxVec3Scale(out, v, 1.0f / std::sqrt(sq));
}

void VxVec3Normalise(f32* v) { VxVec3Normal(v, v); }

// Points from a towards b; equal points give (0, 0, 1) through VxVec3Normal.
void VxVec3Direction(f32* out, const f32* a, const f32* b) {
  f32 d[3];
  VxVec3Sub(d, b, a);
  VxVec3Normal(out, d);
}

void VxVec3Lerp(f32* out, const f32* a, const f32* b, f32 t) {
  // The weight belongs to a: t = 1 gives a and t = 0 gives b. With a = 10, b = 20 and t = 0.25 the
  // result is 17.5.
  for (s32 i = 0; i < 3; ++i) out[i] = b[i] + t * (a[i] - b[i]);
}

void VxVec3MulAdd(f32* out, const f32* a, const f32* v, f32 t) {
  for (s32 i = 0; i < 3; ++i) out[i] = a[i] + t * v[i];
}

void VxVec3MulAddTo(f32* v, const f32* w, f32 t) { VxVec3MulAdd(v, v, w, t); }

void VxVec3Midpoint(f32* out, const f32* a, const f32* b) {
  for (s32 i = 0; i < 3; ++i) out[i] = (a[i] + b[i]) * 0.5f;
}

void VxVec2Add(f32* out, const f32* a, const f32* b) {
  out[0] = a[0] + b[0];
  out[1] = a[1] + b[1];
}

void VxVec2Mul(f32* out, const f32* a, const f32* b) {
  out[0] = a[0] * b[0];
  out[1] = a[1] * b[1];
}

void VxVec2Scale(f32* out, const f32* v, f32 s) {
  out[0] = v[0] * s;
  out[1] = v[1] * s;
}

// Axis-angle rotation; axis must have unit length. The minus before s turns against the right-hand
// rule: (1, 0, 0) about z by 90 degrees becomes (0, -1, 0). The dot and cross products are taken
// before the loop overwrites v.
void VxVec3RotateAxis(f32* v, const f32* axis, f32 angle) {
  const f32 c = cosf(angle), s = sinf(angle);
  const f32 k = (1.0f - c) * VxVec3Dot(axis, v);
  f32 ax[3];
  VxVec3Cross(ax, axis, v);
  for (s32 i = 0; i < 3; ++i) v[i] = c * v[i] + k * axis[i] - s * ax[i];
}

// ---- matrices ---------------------------------------------------------------

namespace {

// The first three rows of a matrix (rows stride floats apart) dotted with v.
void rows_dot(f32* out, const f32* m, s32 stride, const f32* v) {
  f32 r[3];
  for (s32 i = 0; i < 3; ++i) r[i] = m[stride * i] * v[0] + m[stride * i + 1] * v[1] + m[stride * i + 2] * v[2];
  VxVec3Copy(out, r);
}

}  // namespace

void VxMat4RotateVec(f32* out, const f32* m, const f32* v) { rows_dot(out, m, 4, v); }

// Row vector times the upper 3x3 part, without translation. For a pure rotation this undoes
// VxMat4RotateVec, which multiplies from the other side.
void VxMat4RotateVecT(f32* out, const f32* m, const f32* v) {
  f32 r[3];
  for (s32 c = 0; c < 3; ++c) r[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c];
  VxVec3Copy(out, r);
}

void VxMat4RotateDir(f32* out, const f32* v, const f32* m) { VxMat4RotateVecT(out, m, v); }

// Takes a 4x4 matrix and, unlike VxMat4RotateVecT, adds the translation in m4[12..14].
void VxMat3MulVecRows(f32* out, const f32* m4, const f32* v) {
  f32 r[3];
  for (s32 c = 0; c < 3; ++c) r[c] = v[0] * m4[c] + v[1] * m4[4 + c] + v[2] * m4[8 + c] + m4[12 + c];
  VxVec3Copy(out, r);
}

void VxMat3MulVec(f32* out, const f32* m3, const f32* v) { rows_dot(out, m3, 3, v); }

void VxMat4TransformPoint4(f32* out4, const f32* p, const f32* m) {
  f32 r[4];
  for (s32 c = 0; c < 4; ++c) r[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
  memmove(out4, r, sizeof r);
}

void VxMat4TransformShort(f32* out4, const s16* p, const f32* m) {
  const f32 f[3] = {f32(p[0]), f32(p[1]), f32(p[2])};
  VxMat4TransformPoint4(out4, f, m);
}

void VxMat4ProjectPoint(f32* out, const f32* p, const f32* m) {
  f32 h[4];
  VxMat4TransformPoint4(h, p, m);
  // The divisor is the transformed w and is not checked: a point with w = 0 gives infinities or
  // NaN.
  VxVec3Scale(out, h, 1.0f / h[3]);
}

void VxVec3Project(f32* out, const f32* p, const f32* m) {
  // w is taken before out is written, so out may be p. The translation in m[12..14] does not enter
  // the numerators here, as it does in VxMat4ProjectPoint.
  const f32 w = p[0] * m[3] + p[1] * m[7] + p[2] * m[11] + m[15];
  f32 r[3];
  VxMat4RotateVecT(r, m, p);
  for (s32 i = 0; i < 3; ++i) out[i] = r[i] / w;
}

void VxVec3Project2(f32* out2, const f32* p, const f32* m) {
  f32 r[3];
  VxMat4ProjectPoint(r, p, m);
  out2[0] = r[0];
  out2[1] = r[1];
}

// With row vectors the product applies a first, then b. The local copy lets out be either factor,
// as when a matrix accumulates in place.
void VxMat4Mul(f32* out, const f32* a, const f32* b) {
  f32 r[16];
  for (s32 i = 0; i < 4; ++i)
    for (s32 j = 0; j < 4; ++j)
      r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
  memmove(out, r, sizeof r);
}

void VxMat4Copy(f32* out, const f32* m) { memmove(out, m, 16 * sizeof(f32)); }

void VxMat4ResetW(f32* m) {
  m[3] = m[7] = m[11] = 0.0f;
  m[15] = 1.0f;
}

void VxMat4Transpose(f32* dst, const f32* src) {
  for (s32 r = 0; r < 4; ++r)
    for (s32 c = r + 1; c < 4; ++c) {
      // Both elements of a pair are read before either is written, so dst may be src. The diagonal
      // is not written, since a transpose in place leaves it alone.
      const f32 upper = src[4 * r + c], lower = src[4 * c + r];
      dst[4 * r + c] = lower;
      dst[4 * c + r] = upper;
    }
}

// Inverts an affine matrix: the last column is taken as 0, 0, 0, 1 and never read. The 3x3 part is
// its adjugate divided by the determinant.
s32 VxMat4Inverse(f32* out, const f32* m) {
  const f32 terms[6] = {
      m[0] * m[5] * m[10], m[1] * m[6] * m[8],  m[2] * m[4] * m[9],
      -m[2] * m[5] * m[8], -m[1] * m[4] * m[10], -m[0] * m[6] * m[9],
  };
  // Positive and negative terms are summed apart so that pos - neg is the sum of their sizes.
  // Comparing the determinant with it makes the singular test independent of scale: a uniform
  // scale of 2 gives 8 / 8 = 1. Testing for 0 first avoids 0 / 0.
  f32 pos = 0.0f, neg = 0.0f;
  for (f32 t : terms) {
    if (t >= 0.0f) pos += t;
    else neg += t;
  }
  f32 det = pos + neg;
  if (det == 0.0f || std::fabs(det / (pos - neg)) < 1e-15f) {
    VxFatal("Matrix4Inverse: singular matrix");
    return 0;
  }
  det = 1.0f / det;
  f32 r[16];
  r[0] = (m[5] * m[10] - m[6] * m[9]) * det;
  r[4] = -(m[4] * m[10] - m[6] * m[8]) * det;
  r[8] = (m[4] * m[9] - m[5] * m[8]) * det;
  r[1] = -(m[1] * m[10] - m[2] * m[9]) * det;
  r[5] = (m[0] * m[10] - m[2] * m[8]) * det;
  r[9] = -(m[0] * m[9] - m[1] * m[8]) * det;
  r[2] = (m[1] * m[6] - m[2] * m[5]) * det;
  r[6] = -(m[0] * m[6] - m[2] * m[4]) * det;
  r[10] = (m[0] * m[5] - m[1] * m[4]) * det;
  // The new translation is the old one negated and passed through the inverted 3x3 part, so r's
  // first three rows must be filled by now.
  for (s32 c = 0; c < 3; ++c) r[12 + c] = -(m[12] * r[c] + m[13] * r[4 + c] + m[14] * r[8 + c]);
  r[3] = r[7] = r[11] = 0.0f;
  r[15] = 1.0f;
  memmove(out, r, sizeof r);
  return 1;
}

// Inverts a matrix whose first three rows are perpendicular, by transposing instead of using a
// determinant. s[c] has to be 1 over the squared length of row c: 1 for a pure rotation, 0.25 for
// a row of length 2. Here the source comes before out.
void VxMat4InvertScaled(const f32* m, f32* out, const f32* s) {
  f32 r[16];
  for (s32 i = 0; i < 3; ++i)
    for (s32 c = 0; c < 3; ++c) r[4 * i + c] = m[4 * c + i] * s[c];
  for (s32 c = 0; c < 3; ++c) r[12 + c] = -(m[12] * r[c] + m[13] * r[4 + c] + m[14] * r[8 + c]);
  r[3] = r[7] = r[11] = 0.0f;
  r[15] = 1.0f;
  memmove(out, r, sizeof r);
}

void VxMat3FromMat4(f32* out, const f32* m4) {
  f32 r[9];
  for (s32 i = 0; i < 3; ++i)
    for (s32 c = 0; c < 3; ++c) r[3 * i + c] = m4[4 * i + c];
  memmove(out, r, sizeof r);
}

void VxMat3FromMat4T(f32* out, const f32* m4) {
  f32 r[9];
  for (s32 i = 0; i < 3; ++i)
    for (s32 c = 0; c < 3; ++c) r[3 * i + c] = m4[4 * c + i];
  memmove(out, r, sizeof r);
}

void VxMat3Transpose(f32* t, f32* n, const f32* m4) {
  f32 a[9], b[9];
  // Both results are built before either is written, so t or n may overlap m4. t receives the
  // transposed part, n the plain one.
  VxMat3FromMat4T(a, m4);
  VxMat3FromMat4(b, m4);
  memmove(t, a, sizeof a);
  memmove(n, b, sizeof b);
}

void VxMat3Mul(f32* out, const f32* a, const f32* b) {
  f32 r[9];
  for (s32 i = 0; i < 3; ++i)
    for (s32 j = 0; j < 3; ++j) r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
  memmove(out, r, sizeof r);
}

void VxMat3Sub(f32* out, const f32* a, const f32* b) {
  for (s32 i = 0; i < 9; ++i) out[i] = a[i] - b[i];
}

void VxMat3Skew(f32* out, const f32* v) {
  const f32 x = v[0], y = v[1], z = v[2];
  // Multiplying this matrix by a column vector w, as VxMat3MulVec does, gives the cross product v
  // x w.
  const f32 r[9] = {0.0f, -z, y, z, 0.0f, -x, -y, x, 0.0f};
  memmove(out, r, sizeof r);
}

namespace {

// Determinant of the 3x3 matrix with columns c0, c1, c2 (first-row expansion).
f32 det3(const f32* c0, const f32* c1, const f32* c2) {
  return c0[0] * (c1[1] * c2[2] - c2[1] * c1[2]) - c1[0] * (c0[1] * c2[2] - c2[1] * c0[2]) +
         c2[0] * (c0[1] * c1[2] - c1[1] * c0[2]);
}

}  // namespace

// Cramer's rule: each unknown is the determinant with its column replaced by b, divided by the
// whole one. The inputs are copied, so out may be b. A singular matrix is not caught and divides
// by zero.
void VxMat3Solve(f32* out, const f32* a, const f32* b) {
  const f32 col[3][3] = {{a[0], a[3], a[6]}, {a[1], a[4], a[7]}, {a[2], a[5], a[8]}};
  const f32 rhs[3] = {b[0], b[1], b[2]};
  const f32 det = det3(col[0], col[1], col[2]);
  out[0] = det3(rhs, col[1], col[2]) / det;
  out[1] = det3(col[0], rhs, col[2]) / det;
  out[2] = det3(col[0], col[1], rhs) / det;
}

// ---- series functions -------------------------------------------------------

f32 VxAtan2(f32 x, f32 y) {
  // Returns the angle of (x, y) from the x axis, running from 0 towards 2 pi; note that x comes
  // first. Quarter and half turns are moved into base until the point lies in the first quadrant.
  f32 base = 0.0f;
  if (y < 0.0f) {
    x = -x;
    y = -y;
    base = 3.1415927f;
  }
  if (x < 0.0f) {
    const f32 t = x;
    x = y;
    y = -t;
    base += 1.5707964f;
  }
  const bool near = x < y;
  // Above 45 degrees the sine of the complement is searched instead, which keeps the angle sought
  // within 0 to pi / 4.
  f32 s = y;
  if (near) {
    base += 0.7853982f;
    s = x;
  }
  const f32 sq = x * x + y * y;
  if (sq == 0.0f) return 0.0f;
  const f32 e = s / std::sqrt(sq);
  // Halving search for the angle whose sine is e, stopped within 0.005 of the sine, so results are
  // approximate: (1, 0) gives about 0.003 and (0, -1) about 4.709.
  f32 h = 0.3926991f, g = 0.19634955f;
  for (s32 round = 0; round < 16; ++round) {
    const f32 sh = sinf(h);
    if (e > sh) {
      if (e - sh < 0.005f) break;
      h += g;
    } else {
      if (sh - e < 0.005f) break;
      h -= g;
    }
    g /= 2.0f;
  }
  return base + (near ? 0.7853982f - h : h);
}

// Whole powers come from repeated multiplication, the remaining fraction from a binomial series
// around 1. The series needs x between 0 and 2 to converge. For 1.5 to the 2.5, r reaches 2.25 and
// the series gives about 1.2247, together about 2.756.
f32 VxPowf(f32 x, f32 y) {
  // From 2^24 on every float is an even integer and y - 1 may round back to y.
  if (y >= 16777216.0f) {
    const f32 ax = std::fabs(x);
    if (ax != ax) return ax;
    return ax < 1.0f ? 0.0f : ax == 1.0f ? 1.0f : INFINITY;
  }
  f32 r = 1.0f;
  while (y >= 1.0f) {
    y -= 1.0f;
    r = r * x;
  }
  if (y == 0.0f) return r;
  const f32 d = x - 1.0f;
  f32 term = d * y;
  f32 sum = 1.0f + term;
  for (s32 k = 1; k <= 29; ++k) {
    // Each term follows from the one before: with d = 0.5 and y = 0.5 the sum starts 1 + 0.25 -
    // 0.03125.
    term = term * d * (y - f32(k)) / f32(k + 1);
    sum += term;
  }
  return r * sum;
}

// ---- 2D and triangle tests --------------------------------------------------

namespace {

f32 fmin2(f32 a, f32 b) { return a < b ? a : b; }
f32 fmax2(f32 a, f32 b) { return a > b ? a : b; }

// Which side of the line a1 a2 the point r lies on (signed area form).
f32 side_of(const f32* a1, const f32* a2, const f32* r) {
  return (r[0] - a1[0]) * (a2[1] - a1[1]) - (a2[0] - a1[0]) * (r[1] - a1[1]);
}

}  // namespace

// Returns 0 for no contact, 1 for a crossing or touch, 2 when b lies along a's line. Segments with
// separate bounding boxes are rejected first; that also settles collinear segments lying apart,
// which the side tests cannot tell from overlapping ones.
s32 VxSegmentsOverlapXY(const f32* a1, const f32* a2, const f32* b1, const f32* b2) {
  if (fmax2(a1[0], a2[0]) < fmin2(b1[0], b2[0]) || fmax2(b1[0], b2[0]) < fmin2(a1[0], a2[0])) return 0;
  if (fmax2(a1[1], a2[1]) < fmin2(b1[1], b2[1]) || fmax2(b1[1], b2[1]) < fmin2(a1[1], a2[1])) return 0;
  const f32 l = side_of(a1, a2, b1), m = side_of(a1, a2, b2);
  // A zero means an end on the line, which counts as contact, so only two non-zero values of equal
  // sign reject.
  if (l != 0.0f && m != 0.0f && l * m > 0.0f) return 0;
  const f32 p = side_of(b1, b2, a1);
  if (p != 0.0f) {
    const f32 q = side_of(b1, b2, a2);
    if (q != 0.0f && p * q > 0.0f) return 0;
  }
  // Equal non-zero sides were rejected above, so equality here means both are zero.
  return l == m ? 2 : 1;
}

// Tests p and q against the endless line through a1 and a2, not the segment: 1 is also returned
// when they straddle it beyond its ends.
s32 VxSeg2SideTest(const f32* a1, const f32* a2, const f32* p, const f32* q) {
  auto side = [&](const f32* r) { return (r[0] - a1[0]) * (a2[1] - a1[1]) - (r[1] - a1[1]) * (a2[0] - a1[0]); };
  const f32 e = side(p), f = side(q);
  if (e != 0.0f && f != 0.0f && e * f > 0.0f) return 0;
  return e == f ? 2 : 1;
}

// The point must lie on the inner side of all three edges, with a, b, c running counterclockwise
// seen from the tip of n. e is compared with distance times edge length times the length of n: for
// an edge of 10 and a unit n, e = -1 admits points up to 0.1 outside.
s32 VxTriContainsPointEps(const f32* p, const f32* a, const f32* b, const f32* c, const f32* n, f32 e) {
  f32 u[3], w[3], x[3];
  VxVec3Sub(u, b, a);
  VxVec3Sub(w, p, b);
  VxVec3Cross(x, u, w);
  if (VxVec3Dot(x, n) < e) return 0;
  VxVec3Sub(u, c, b);
  VxVec3Cross(x, u, w);
  if (VxVec3Dot(x, n) < e) return 0;
  VxVec3Sub(u, a, c);
  VxVec3Sub(w, p, a);
  VxVec3Cross(x, u, w);
  if (VxVec3Dot(x, n) < e) return 0;
  return 1;
}

s32 VxTriContainsPoint(const f32* p, const f32* a, const f32* b, const f32* c, const f32* n) {
  return VxTriContainsPointEps(p, a, b, c, n, 0.0f);
}

// ---- view grid --------------------------------------------------------------

namespace {

// Kept just outside the grid, so that a far or broken frustum point cannot
// overflow the neighbouring cells' indices (every use clamps to the grid).
s32 cell_of(f32 x) {
  // Cells are 32 units wide, so 70 falls in cell 2.
  const s32 c = VxFloatToInt(x / 32.0f);
  return c < -2 ? -2 : c > VX_GRID + 1 ? VX_GRID + 1 : c;
}

s32 clamp_cell(s32 i) { return i < 0 ? 0 : i > VX_GRID - 1 ? VX_GRID - 1 : i; }

void box_cols(s32 col) {
  if (col < D_8028BD90) D_8028BD90 = col;
  if (col > D_8028BD98) D_8028BD98 = col;
}

void box_rows(s32 row) {
  if (row < D_8028BD94) D_8028BD94 = row;
  if (row > D_8028BD9C) D_8028BD9C = row;
}

// Marks a column in a row: the row's span is widened to include it.
void mark(s32 col, s32 row) {
  // Cells off the grid count towards its border cell, which also keeps the array index in range. A
  // row holds one unbroken span, so marking its two extremes covers everything between.
  col = clamp_cell(col);
  row = clamp_cell(row);
  if (col < D_8034E5B0[row]) D_8034E5B0[row] = col;
  if (col > D_8034E6B0[row]) D_8034E6B0[row] = col;
}

bool row_has(s32 row, s32 col) { return D_8034E5B0[row] <= col && col <= D_8034E6B0[row]; }

}  // namespace

void VxGridSpanExtend(s32 col, s32 row) { mark(col, row); }

void VxGridSpanEdge(f32 ua, f32 va, f32 ub, f32 vb) {
  mark(cell_of(ua), cell_of(va));
  mark(cell_of(ub), cell_of(vb));
  box_cols(cell_of(ua));
  box_cols(cell_of(ub));
  // Both ends share a row, so the two marks already span it, and the division below would be by
  // zero.
  if (va == vb) return;
  f32 ulo = ua, vlo = va, uhi = ub, vhi = vb;
  if (vb < va) {
    ulo = ub;
    vlo = vb;
    uhi = ua;
    vhi = va;
  }
  const s32 r0 = cell_of(vlo), r1 = cell_of(vhi);
  box_rows(r0);
  box_rows(r1);
  for (s32 i = r0; i <= r1; ++i) {
    const f32 v = 32.0f * f32(i);
    // Only row lines the edge really crosses count, and each marks the rows on both sides. From v
    // 20 to 70 these are 32 and 64, marking rows 0 and 1, then 1 and 2.
    if (v < vlo || v > vhi) continue;
    const f32 u = ulo + (uhi - ulo) * (v - vlo) / (vhi - vlo);
    const s32 col = cell_of(u);
    mark(col, i - 1);
    mark(col, i);
    // A crossing exactly on a column line touches the cell on the other side too, so both are
    // marked.
    if (u <= 32.0f * f32(col)) {
      mark(col - 1, i - 1);
      mark(col - 1, i);
    }
    if (u >= 32.0f * f32(col + 1)) {
      mark(col + 1, i - 1);
      mark(col + 1, i);
    }
  }
}

void VxGridSpanFrustum() {
  // Minimums start high and maximums low, so the first mark replaces them and an unmarked row
  // stays empty.
  D_8028BD90 = D_8028BD94 = VX_GRID - 1;
  D_8028BD98 = D_8028BD9C = 0;
  for (s32 i = 0; i < VX_GRID; ++i) {
    D_8034E5B0[i] = D_8034E7B0[i] = VX_GRID;
    D_8034E6B0[i] = D_8034E8B0[i] = 0;
  }
  const f32* pt = D_8031B1F0;  // six points of three floats; u, v = x, y
  auto edge = [&](s32 a, s32 b) { VxGridSpanEdge(pt[3 * a], pt[3 * a + 1], pt[3 * b], pt[3 * b + 1]); };
  // Points 0 and 5 each join the ring of points 1 to 4; with the ring's own sides that makes
  // twelve edges.
  for (s32 k = 1; k <= 4; ++k) edge(0, k);
  for (s32 k = 1; k <= 4; ++k) edge(5, k);
  edge(1, 2);
  edge(2, 3);
  edge(3, 4);
  edge(4, 1);
  // cell_of may return up to two cells outside the grid, and the box bounds index the arrays
  // below.
  if (D_8028BD90 < 0) D_8028BD90 = 0;
  if (D_8028BD94 < 0) D_8028BD94 = 0;
  if (D_8028BD98 > VX_GRID - 1) D_8028BD98 = VX_GRID - 1;
  if (D_8028BD9C > VX_GRID - 1) D_8028BD9C = VX_GRID - 1;
  for (s32 i = D_8028BD90; i <= D_8028BD98; ++i) {
    // Turns row spans into column spans by searching from both ends of the box for rows that hold
    // column i. This needs the rows finished by all twelve edges.
    s32 j = D_8028BD94, k = D_8028BD9C;
    while (j <= D_8028BD9C && !row_has(j, i)) ++j;
    while (k >= D_8028BD94 && !row_has(k, i)) --k;
    if (j > k) continue;  // no row holds the column: it stays empty
    D_8034E7B0[i] = j;
    D_8034E8B0[i] = k;
  }
}

s32 VxGridSpanHas(s32 col, s32 row) {
  // The box alone does not protect the index, since a direct VxGridSpanEdge call can widen it past
  // the grid. An unchecked column is harmless, as it is only compared.
  if (row < D_8028BD94 || row > D_8028BD9C || row < 0 || row >= VX_GRID) return 0;
  return row_has(row, col) ? 1 : 0;
}

s32 VxGridSpanHasPoint(f32 u, f32 v) { return VxGridSpanHas(cell_of(u), cell_of(v)); }

// ---- triangle cache ---------------------------------------------------------

void VxTriCacheReset() {
  for (u32 s = 0; s < VX_TRI_SLOTS; ++s) {
    D_8037EA80[s] = VX_TRI_KEY_EMPTY;
    D_8037EA88[s] = 0;
    D_8037EA90[s] = 0;
  }
  D_8037EAA0 = 0;
  // Clears just the first 28 bytes of each record; the rest keeps its old contents.
  for (u32 r = 0; r < VX_TRI_SLOTS * VX_TRI_RECS; ++r) memset(D_80379F80 + VX_TRI_REC * r, 0, 28);
  memset(D_80379940, 0, VX_TRI_RESPONSE);
  D_802A4A20 = nullptr;
  D_802A4A24 = nullptr;
}

s32 VxTriCacheDrop(f32 x, f32 y) {
  // The key packs column and row: the point (70, 100) lies in cell 2, 3 and gives 2 + 64 * 3 =
  // 194. Off-grid cells can be negative and wrap in 16 bits.
  const u16 key = u16(cell_of(x) + 64 * cell_of(y));
  for (u32 s = 0; s < VX_TRI_SLOTS; ++s) {
    if (D_8037EA80[s] != key) continue;
    // Only the first matching slot is freed, and its triangle records are left in place.
    D_8037EA88[s] = 0;
    D_8037EA80[s] = VX_TRI_KEY_EMPTY;
    return 1;
  }
  return 0;
}

HLV_END
