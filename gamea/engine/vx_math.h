// Game A's float math: 3D vectors, 3x3 and 4x4 matrices, projections, the
// series arctangent and power, 2D segment tests, triangle containment, the
// view-grid spans of the track drawing and the collision triangle cache.
//
// Everything is single precision with the operation order written out in
// the sources: physics and ranking depend on the results bit for bit.
// Vectors are 3 floats (x, y, z); 4x4 matrices are 16 floats, row-major,
// used with row vectors (p' = p x M, translation in elements 12-14);
// 3x3 matrices are 9 floats, row-major. Outputs may alias inputs.
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

// ---- vectors ----------------------------------------------------------------
void VxVec3Add(f32* out, const f32* a, const f32* b);
void VxVec3AddTo(f32* v, const f32* a);
void VxVec3Sub(f32* out, const f32* a, const f32* b);
void VxVec3SubFrom(f32* v, const f32* a);
void VxVec3Mul(f32* out, const f32* a, const f32* b);  // component-wise
void VxVec3Scale(f32* out, const f32* v, f32 s);
void VxVec3ScaleBy(f32* v, f32 s);
void VxVec3Div(f32* out, const f32* v, f32 s);  // times 1 / s
void VxVec3DivBy(f32* v, f32 s);
void VxVec3Copy(f32* out, const f32* v);
void VxVec3Zero(f32* v);
void VxVec3Negate(f32* out, const f32* v);  // sign bits flipped (0 becomes -0)
void VxVec3NegateSelf(f32* v);
f32 VxVec3Dot(const f32* a, const f32* b);
void VxVec3Cross(f32* out, const f32* a, const f32* b);
f32 VxVec3Length(const f32* v);
f32 VxVec3LenXY(const f32* v);
f32 VxVec3Dist(const f32* a, const f32* b);
f32 VxVec3DistSq(const f32* a, const f32* b);
f32 VxVec3DistXY(const f32* a, const f32* b);
// Unit length; the zero vector becomes (0, 0, 1).
void VxVec3Normalise(f32* v);
void VxVec3Normal(f32* out, const f32* v);
// The unit vector from a to b; (0, 0, 1) when they are equal.
void VxVec3Direction(f32* out, const f32* a, const f32* b);
void VxVec3Lerp(f32* out, const f32* a, const f32* b, f32 t);  // b + t (a - b)
void VxVec3MulAdd(f32* out, const f32* a, const f32* v, f32 t);  // a + t v
void VxVec3MulAddTo(f32* v, const f32* w, f32 t);               // v += t w
void VxVec3Midpoint(f32* out, const f32* a, const f32* b);
void VxVec2Add(f32* out, const f32* a, const f32* b);
void VxVec2Mul(f32* out, const f32* a, const f32* b);
void VxVec2Scale(f32* out, const f32* v, f32 s);
// Turns v in place by -angle (radians) about the unit axis.
void VxVec3RotateAxis(f32* v, const f32* axis, f32 angle);

// ---- matrices ---------------------------------------------------------------
void VxMat4RotateVec(f32* out, const f32* m, const f32* v);   // rows of M3 . v
void VxMat4RotateVecT(f32* out, const f32* m, const f32* v);  // v x M3
void VxMat4RotateDir(f32* out, const f32* v, const f32* m);   // v x M3
void VxMat3MulVecRows(f32* out, const f32* m4, const f32* v); // v x M3 + translation
void VxMat3MulVec(f32* out, const f32* m3, const f32* v);     // M3 . v
void VxMat4TransformPoint4(f32* out4, const f32* p, const f32* m);  // (p, 1) x M
void VxMat4TransformShort(f32* out4, const s16* p, const f32* m);
void VxMat4ProjectPoint(f32* out, const f32* p, const f32* m);  // (p, 1) x M / w
void VxVec3Project(f32* out, const f32* p, const f32* m);       // p x M3 / w
void VxVec3Project2(f32* out2, const f32* p, const f32* m);
void VxMat4Mul(f32* out, const f32* a, const f32* b);
void VxMat4Copy(f32* out, const f32* m);
void VxMat4ResetW(f32* m);
// Writes the transposed off-diagonal pairs of src into dst (the diagonal of
// dst is left alone; meant for dst = src).
void VxMat4Transpose(f32* dst, const f32* src);
// Inverse of an affine matrix; 0 with out unchanged when singular.
s32 VxMat4Inverse(f32* out, const f32* m);
// out3 = transpose of M3 with column c times s[c]; translation -(t x out3).
void VxMat4InvertScaled(const f32* m, f32* out, const f32* s);
void VxMat3FromMat4(f32* out, const f32* m4);
void VxMat3FromMat4T(f32* out, const f32* m4);
void VxMat3Transpose(f32* t, f32* n, const f32* m4);
void VxMat3Mul(f32* out, const f32* a, const f32* b);
void VxMat3Sub(f32* out, const f32* a, const f32* b);
void VxMat3Skew(f32* out, const f32* v);  // out x w = v x w
// x with A x = b by Cramer's rule; a singular A gives infinities or NaNs.
void VxMat3Solve(f32* out, const f32* a, const f32* b);

// ---- series functions -------------------------------------------------------
// The angle of (x, y) in [0, 2 pi), to the bisection's tolerance.
f32 VxAtan2(f32 x, f32 y);
// x to the y by repeated product and a binomial series (fractional part for
// |x - 1| < 1). Exponents of 2^24 and more, where unit steps stall, give the
// limit of an even power (0, 1 or infinity).
f32 VxPowf(f32 x, f32 y);

// ---- 2D and triangle tests --------------------------------------------------
// 0 apart, 1 crossing, 2 collinear (both ends of b on a's line) and touching.
s32 VxSegmentsOverlapXY(const f32* a1, const f32* a2, const f32* b1, const f32* b2);
// 0 when p and q lie strictly on one side of the line a1 a2, 2 when their
// sides are equal, else 1.
s32 VxSeg2SideTest(const f32* a1, const f32* a2, const f32* p, const f32* q);
s32 VxTriContainsPoint(const f32* p, const f32* a, const f32* b, const f32* c, const f32* n);
s32 VxTriContainsPointEps(const f32* p, const f32* a, const f32* b, const f32* c, const f32* n, f32 e);

// ---- view grid: 64 x 64 cells of 32 x 32 units --------------------------------
enum : s32 { VX_GRID = 64 };
#define D_8034E5B0 (&HLV_GLOBAL(HLV_NS::s32, 0x8034E5B0, 0x8034E5B0))  // per row: first column
#define D_8034E6B0 (&HLV_GLOBAL(HLV_NS::s32, 0x8034E6B0, 0x8034E6B0))  // per row: last column
#define D_8034E7B0 (&HLV_GLOBAL(HLV_NS::s32, 0x8034E7B0, 0x8034E7B0))  // per column: first row
#define D_8034E8B0 (&HLV_GLOBAL(HLV_NS::s32, 0x8034E8B0, 0x8034E8B0))  // per column: last row
#define D_8028BD90 HLV_GLOBAL(HLV_NS::s32, 0x8028BD90, 0x8028BD90)     // box: first column
#define D_8028BD94 HLV_GLOBAL(HLV_NS::s32, 0x8028BD94, 0x8028BD94)     // box: first row
#define D_8028BD98 HLV_GLOBAL(HLV_NS::s32, 0x8028BD98, 0x8028BD98)     // box: last column
#define D_8028BD9C HLV_GLOBAL(HLV_NS::s32, 0x8028BD9C, 0x8028BD9C)     // box: last row

// Spans of the frustum outline (D_8031B1F0, six points) for one view.
void VxGridSpanFrustum();
void VxGridSpanEdge(f32 ua, f32 va, f32 ub, f32 vb);
void VxGridSpanExtend(s32 col, s32 row);
s32 VxGridSpanHas(s32 col, s32 row);
s32 VxGridSpanHasPoint(f32 u, f32 v);

// ---- collision triangle cache: four slots of 150 records of 32 bytes -----------
enum : u32 {
  VX_TRI_SLOTS = 4,
  VX_TRI_RECS = 150,
  VX_TRI_REC = 32,
  VX_TRI_RESPONSE = 1600,  // bytes of the response area
};
// The key an emptied slot holds: no cell of the grid has it.
enum : u16 { VX_TRI_KEY_EMPTY = 0xFFFF };
#define D_8037EA80 (&HLV_GLOBAL(HLV_NS::u16, 0x8037EA80, 0x8037EA80))  // cell key per slot
#define D_8037EA88 (&HLV_GLOBAL(HLV_NS::u16, 0x8037EA88, 0x8037EA88))  // triangles per slot
#define D_8037EA90 (&HLV_GLOBAL(HLV_NS::u32, 0x8037EA90, 0x8037EA90))  // last use per slot
#define D_8037EAA0 HLV_GLOBAL(HLV_NS::u32, 0x8037EAA0, 0x8037EAA0)     // use clock
#define D_80379F80 (&HLV_GLOBAL(HLV_NS::u8, 0x80379F80, 0x80379F80))   // the four record lists
#define D_80379940 (&HLV_GLOBAL(HLV_NS::u8, 0x80379940, 0x80379940))   // the response area
// Host pointers of the collision response list: its head and next free entry.
extern void* D_802A4A20;
extern void* D_802A4A24;

// Empties the cache (race start).
void VxTriCacheReset();
// Forgets the slot of the cell of ground position (x, y); 1 when one held it.
s32 VxTriCacheDrop(f32 x, f32 y);

HLV_END
