// Game B's vector, matrix and quaternion library.
//
// Conventions: Vec3 is three floats, Mat4 sixteen floats row-major whose rows
// 0..2 are an object's axes in world coordinates and row 3 its position;
// points and directions are row vectors multiplied on the left (p' = p x M).
// Mat3 is nine floats row-major. Quaternions are (w, x, y, z). Angles are in
// radians except in VxMat4RotateAxis and the field of view of
// VxMat4Perspective7 (degrees). Destination first unless noted.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// ---- 4 x 4 matrices ---------------------------------------------------------
// out = a x b; out may be a or b; nothing when a or b is null.
void VxMat4Mul(const float* a, const float* b, float* out);
// out = a x b; out must differ from a and b.
void VxMtxMul(float* out, const float* a, const float* b);
// out = M v with the upper 3x3 (world to body for a body matrix).
void VxMat4MulVec3(float* out, const float* m, const float* v);
// out = M^T v (body to world).
void VxMat4MulVec3Transposed(float* out, const float* m, const float* v);
// out = p x M(3x3) + row 3.
void VxMat4TransformPoint(float* out, const float* m, const float* p);
// out4 = (p, 1) x M.
void VxMat4TransformPoint4(float* out4, const float* p, const float* m);
// (p, 1) x M with x, y, z divided by its w.
void VxVec3TransformDivW(float* out, const float* p, const float* m);
// (p x M(3x3)) / (M33 + p . column 3): the translation row is not added.
void VxVec3Project(float* out, const float* p, const float* m);
// out = d x M(3x3).
void VxMtxXfmDir3(float* out, const float* d, const float* m);
// out = the inverse of the rigid transform M followed by the per-axis scale
// s: p x out = (s_i (axis_i . (p - position)))_i.
void VxMat4BuildScaledTransposed(const float* m, float* out, const float* s);
// Inverse of an affine matrix: 1, or 0 for a singular one (out = identity).
int32_t VxMtxInvert(float* out, const float* m);
void VxMat4Scale(float* m, float sx, float sy, float sz);
void VxMat4Translate(float* m, float x, float y, float z);
void VxMat4SetLastColumn(float* m);
// Right-handed rotation by degrees about the axis (x, y, z); identity for a
// zero axis.
void VxMat4RotateAxis(float* m, float degrees, float x, float y, float z);
// View matrix of an eye looking at a target.
void VxMat4LookAt(float* m, const float* eye, const float* target, const float* up);
// Perspective frustum; an empty range prints a message and leaves m. The
// scale argument is not applied.
void VxMat4Frustum(float* m, float l, float r, float b, float t, float n, float f, float scale);
// Frustum from a vertical field of view in degrees; *norm = 1.
void VxMat4Perspective7(float* m, uint16_t* norm, float fovy, float aspect, float n, float f, float scale);
float VxFloat12MaxAbs(const float* m);

// ---- quaternions --------------------------------------------------------------
struct VxRbState;
// Rotation of the state's quaternion scaled by 2 / |q|^2 (a zero quaternion
// gives no rotation), row 3 the state's position.
void VxMat4FromCarState(float* m, const VxRbState* state);
// Unit quaternion of a rotation matrix (inverts VxRbBuildMatrix).
void VxQuatFromMatrix(const float* m, float* q);
// out = a * b (Hamilton product); out may be a or b.
void VxQuatMul(float* out, const float* a, const float* b);
// q x 1 / |q| (no zero test).
void VxVec4Normalise(float* q);

// ---- 3 x 3 matrices ---------------------------------------------------------
void VxMat3Mul(float* out, const float* a, const float* b);
void VxMat3Sub(float* out, const float* a, const float* b);
void VxMat3MulVec3(float* out, const float* a, const float* v);
// Rows (0, -z, y), (z, 0, -x), (-y, x, 0): skew(v) w = v x w.
void VxMat3Skew(float* out, const float* v);
void VxMat4ToMat3(float* out, const float* m);
void VxMat4ToMat3Transposed(float* out, const float* m);
void VxMat4ToMat3Both(float* outT, float* out, const float* m);
// Solves A x = b by Cramer's rule in double precision (no singularity test).
void VxMat3Solve(float* x, const float* a, const float* b);

// ---- 2D and triangle tests ----------------------------------------------------
// Segments pq and ab in x, y: 0 apart, 1 crossing, 2 collinear.
int32_t VxSeg2Intersect(const float* p, const float* q, const float* a, const float* b);
// a and b against the line pq: 0 same side, 2 both side values equal, else 1.
int32_t VxSeg2SideTest(const float* p, const float* q, const float* a, const float* b);
// 1 when P lies inside ABC as seen along the plane's normal (plane x, y, z).
int32_t VxTriContainsPoint(const float* p, const float* a, const float* b, const float* c,
                           const float* plane);

// ---- scalars ------------------------------------------------------------------
// Angle of the vector (x, y) in [0, 2 pi), to about 0.005 in its sine.
float VxAtan2(float x, float y);
double VxSinF(float a);
double VxCosF(float a);
float VxSqrtF(float a);
// a truncated toward zero; a value no int32 holds (or NaN) gives INT32_MIN,
// as the release's conversion did.
int32_t VxFtolArg(float a);
// Sort predicate on records of two floats: 1 when l's second is smaller.
int32_t VxSub10071B60(const float* l, const float* r);

// ---- vectors ------------------------------------------------------------------
void VxVec3Copy(float* out, const float* v);
void VxVec3Zero(float* v);
void VxVec3Negate(float* out, const float* v);
void VxVec3Add(float* out, const float* a, const float* b);
void VxVec3Sub(float* out, const float* a, const float* b);
void VxVec3AddTo(float* v, const float* b);
void VxVec3SubFrom(float* v, const float* b);
void VxVec3Scale(float* out, const float* v, float s);
void VxVec3ScaleBy(float* v, float s);
void VxVec3Div(float* out, const float* v, float s);
void VxVec3DivBy(float* v, float s);
// a + s b.
void VxVec3MulAdd(float* out, const float* a, const float* b, float s);
void VxVec3MulAddTo(float* v, const float* b, float s);
// b + s (a - b): s weights the first point.
void VxVec3Lerp(float* out, const float* a, const float* b, float s);
void VxVec3Midpoint(float* out, const float* a, const float* b);
void VxVec3Cross(float* out, const float* a, const float* b);
float VxVec3Dot(const float* a, const float* b);
float VxVec3Length(const float* v);
float VxVec3Dist(const float* a, const float* b);
float VxVec3DistSq(const float* a, const float* b);
float VxVec3LenXY(const float* v);
float VxVec3DistXY(const float* a, const float* b);
// v x 1 / |v| (no zero test).
void VxVec3Normalise(float* v);
// Unit vector from a to b; (0, 0, 1) when a = b.
void VxVec3Direction(float* out, const float* a, const float* b);
void VxVec3dCross(const double* a, const double* b, double* out);
double VxVec3dDot(const double* a, const double* b);
double VxVec3dLenSq(const double* v);
double VxVec3dLen(const double* v);
// Unchanged when zero.
void VxVec3dNormalise(double* v);

VX_NS_END
