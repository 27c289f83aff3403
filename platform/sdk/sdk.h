// The console SDK's utility routines that game A was built with: the
// graphics-utility matrix routines (float and s15.16 fixed point), the
// console's sine and cosine, and the formatted-print engine.
//
// Everything is plain single-precision arithmetic in a fixed order, so that
// results repeat bit for bit on every machine (the project builds without
// fused multiply-add contraction and without fast-math).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace sdk {

// The console's fixed-point matrix as it lies in console memory: 16 signed
// 16-bit integer halves (row-major), then the 16 unsigned 16-bit fraction
// halves in the same order, every half big-endian. Element = (integer << 16 |
// fraction) / 65536.
struct mtx {
  uint8_t b[64];
};
static_assert(sizeof(mtx) == 64);

// One light record of the console's command set (16 bytes): colour at 0-2,
// copy of the colour at 4-6, signed direction at 8-10.
struct light {
  uint8_t col[3];
  uint8_t pad1;
  uint8_t colc[3];
  uint8_t pad2;
  int8_t dir[3];
  uint8_t pad3;
  uint8_t pad4[4];
};
static_assert(sizeof(light) == 16);

// The reflection-mapping record: directions X (the view's right axis) and Y
// (its up axis).
struct lookat {
  light l[2];
};
static_assert(sizeof(lookat) == 32);

// Texture positions of two specular highlights, in 10.2 fixed point.
struct hilite {
  int32_t x1, y1, x2, y2;
};
static_assert(sizeof(hilite) == 16);

// ---- sine and cosine --------------------------------------------------------
// The console library's single-precision sine and cosine (radians). They
// replace the C library's in game code, whose results differ between systems.
float sinf(float x);
float cosf(float x);
// Fixed-point sine and cosine: the angle is 65,536 units per turn, taken in
// steps of 16; the result is in 1.15 fixed point (32,767 for 1).
int16_t sins(uint16_t angle);
int16_t coss(uint16_t angle);

// ---- float matrices (row-major, row vectors: p' = p x M) --------------------
// Viewing matrix for an eye looking at a target with an up direction.
void guLookAtF(float mf[4][4], float xEye, float yEye, float zEye, float xAt, float yAt, float zAt,
               float xUp, float yUp, float zUp);
// The same matrix, and the reflection-mapping directions in l.
void guLookAtReflectF(float mf[4][4], lookat* l, float xEye, float yEye, float zEye, float xAt, float yAt,
                      float zAt, float xUp, float yUp, float zUp);
// The same matrix and directions, and the highlight positions in h for two
// light directions on a texture of twidth x theight texels.
void guLookAtHiliteF(float mf[4][4], lookat* l, hilite* h, float xEye, float yEye, float zEye, float xAt,
                     float yAt, float zAt, float xUp, float yUp, float zUp, float xl1, float yl1, float zl1,
                     float xl2, float yl2, float zl2, int twidth, int theight);
// Perspective projection (vertical field of view in degrees); every element is
// multiplied by scale. *perspNorm (when given) receives the normalisation
// value of the command set's perspective word.
void guPerspectiveF(float mf[4][4], uint16_t* perspNorm, float fovy, float aspect, float near, float far,
                    float scale);
// Rotation by a degrees about the axis (x, y, z), right-handed.
void guRotateF(float mf[4][4], float a, float x, float y, float z);
void guScaleF(float mf[4][4], float x, float y, float z);
void guTranslateF(float mf[4][4], float x, float y, float z);
// res = a x b; res may be a or b.
void guMtxCatF(const float a[4][4], const float b[4][4], float res[4][4]);

// ---- fixed-point matrices ---------------------------------------------------
// Float to s15.16: each element times 65,536, truncated towards zero;
// elements beyond the format's range take its nearest end, NaN gives 0.
void guMtxF2L(const float mf[4][4], mtx* m);
void guMtxL2F(float mf[4][4], const mtx* m);
void guMtxIdent(mtx* m);
void guTranslate(mtx* m, float x, float y, float z);
void guScale(mtx* m, float x, float y, float z);
// res = a x b through the float forms; res may be a or b.
void guMtxCatL(const mtx* a, const mtx* b, mtx* res);

// ---- formatted print --------------------------------------------------------
// The print engine: C's conversions d i u o x X c s p f F e E g G and %%, with
// the flags - + space # 0, width and precision (numbers or *), and the length
// modifiers hh h l ll j z t L. Numbers come out as the C library prints them
// (floats exactly rounded, ties to even). A conversion it does not know, and
// %n (never a write through an argument), is copied to the output as it
// stands. Writes at most cap bytes with the NUL (nothing when cap is 0) and
// returns the length of the whole text.
int vformat(char* buf, size_t cap, const char* fmt, va_list ap);
int format(char* buf, size_t cap, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

}  // namespace sdk
