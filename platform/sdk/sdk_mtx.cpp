// The graphics-utility matrix routines: float matrices in row-major order for
// row vectors (translation in row 3), and the console's s15.16 form.
#include <cmath>
#include <cstring>

#include "platform/sdk/sdk.h"

namespace sdk {
namespace {

void ident(float mf[4][4]) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) mf[i][j] = i == j ? 1.0f : 0.0f;
}

// Float to integer, truncated; out-of-range values take the nearest end, NaN 0.
int32_t sat_i32(float v) {
  // NaN is the one value unequal to itself. It must go first, since converting it to an integer is
  // undefined.
  if (!(v == v)) return 0;
  // INT32_MAX has no exact float, so the test is against 2^31; the next float below that fits an
  // int32_t.
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// A unit direction as a signed byte of the light record: x 128, truncated,
// at most 127.
int8_t dir8(float v) {
  const float s = v * 128.0f;
  if (!(s == s)) return 0;
  // A full 1.0 scales to 128, one more than a signed byte holds, and becomes 127, while -1.0 gives
  // -128 exactly. In between, 0.5 gives 64 and -0.3 gives -38.
  if (s >= 127.0f) return 127;
  if (s <= -128.0f) return -128;
  return static_cast<int8_t>(static_cast<int32_t>(s));
}

// Needs a non-zero vector. A zero one makes the factor infinite and the components NaN, which dir8
// and sat_i32 later turn into 0.
void normalise(float* x, float* y, float* z) {
  const float len = 1.0f / std::sqrt(*x * *x + *y * *y + *z * *z);
  *x *= len;
  *y *= len;
  *z *= len;
}

// The viewing frame of a look-at: right, up and back (from the target towards
// the eye) axes, all unit length.
struct frame {
  float right[3], up[3], back[3];
};

// Back is eye minus target, right is up x back, and the final up is back x right. The up given
// therefore need not be unit length or square to the view, but it must not be parallel to it, and
// the eye must differ from the target. Eye (0, 0, 5), target at the origin and up (0, 1, 0) give
// right (1, 0, 0), up (0, 1, 0) and back (0, 0, 1).
frame look_frame(float xEye, float yEye, float zEye, float xAt, float yAt, float zAt, float xUp, float yUp,
                 float zUp) {
  frame f;
  float* b = f.back;
  float* r = f.right;
  float* u = f.up;
  b[0] = xEye - xAt;
  b[1] = yEye - yAt;
  b[2] = zEye - zAt;
  normalise(&b[0], &b[1], &b[2]);
  r[0] = yUp * b[2] - zUp * b[1];
  r[1] = zUp * b[0] - xUp * b[2];
  r[2] = xUp * b[1] - yUp * b[0];
  normalise(&r[0], &r[1], &r[2]);
  u[0] = b[1] * r[2] - b[2] * r[1];
  u[1] = b[2] * r[0] - b[0] * r[2];
  u[2] = b[0] * r[1] - b[1] * r[0];
  normalise(&u[0], &u[1], &u[2]);
  return f;
}

// The view matrix: the axes as columns, the eye moved to the origin in row 3.
void look_matrix(float mf[4][4], const frame& f, float xEye, float yEye, float zEye) {
  const float* axes[3] = {f.right, f.up, f.back};
  for (int c = 0; c < 3; c++) {
    const float* a = axes[c];
    mf[0][c] = a[0];
    mf[1][c] = a[1];
    mf[2][c] = a[2];
    // Minus the eye's projection on the axis, so the eye itself maps to the origin. For an eye at
    // (0, 0, 5) looking at the origin, row 3 is (0, 0, -5, 1).
    mf[3][c] = -(xEye * a[0] + yEye * a[1] + zEye * a[2]);
  }
  mf[0][3] = mf[1][3] = mf[2][3] = 0.0f;
  mf[3][3] = 1.0f;
}

// Reflection directions: X the right axis (colour black), Y the up axis
// (colour half green).
void reflect_record(lookat* l, const frame& f) {
  // Must come before the directions are stored; it also sets the padding bytes and the black
  // colour of X.
  std::memset(l, 0, sizeof *l);
  for (int i = 0; i < 3; i++) {
    l->l[0].dir[i] = dir8(f.right[i]);
    l->l[1].dir[i] = dir8(f.up[i]);
  }
  l->l[1].col[1] = 0x80;
  l->l[1].colc[1] = 0x80;
}

// Highlight position on the texture for one light: the half vector between
// the light and the direction towards the eye, projected on the view axes;
// texture centre for a half vector along the view.
void hilite_pos(const frame& f, float xl, float yl, float zl, int tw, int th, int32_t* x, int32_t* y) {
  normalise(&xl, &yl, &zl);
  float hx = xl + f.back[0], hy = yl + f.back[1], hz = zl + f.back[2];
  normalise(&hx, &hy, &hz);
  // The projections lie between about -1 and 1, so x runs from tw * 2 to tw * 6. With a width of
  // 32 that is 64 to 192, and 128 when the half vector has no part along the right axis.
  const float dr = hx * f.right[0] + hy * f.right[1] + hz * f.right[2];
  const float du = hx * f.up[0] + hy * f.up[1] + hz * f.up[2];
  *x = sat_i32(static_cast<float>(tw * 4) + dr * static_cast<float>(tw * 2));
  *y = sat_i32(static_cast<float>(th * 4) + du * static_cast<float>(th * 2));
}

// Keeps the low 16 bits and drops the rest, so guMtxF2L can pass the whole word for the fraction
// half.
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

}  // namespace

void guLookAtF(float mf[4][4], float xEye, float yEye, float zEye, float xAt, float yAt, float zAt, float xUp,
               float yUp, float zUp) {
  const frame f = look_frame(xEye, yEye, zEye, xAt, yAt, zAt, xUp, yUp, zUp);
  look_matrix(mf, f, xEye, yEye, zEye);
}

void guLookAtReflectF(float mf[4][4], lookat* l, float xEye, float yEye, float zEye, float xAt, float yAt,
                      float zAt, float xUp, float yUp, float zUp) {
  const frame f = look_frame(xEye, yEye, zEye, xAt, yAt, zAt, xUp, yUp, zUp);
  look_matrix(mf, f, xEye, yEye, zEye);
  reflect_record(l, f);
}

void guLookAtHiliteF(float mf[4][4], lookat* l, hilite* h, float xEye, float yEye, float zEye, float xAt,
                     float yAt, float zAt, float xUp, float yUp, float zUp, float xl1, float yl1, float zl1,
                     float xl2, float yl2, float zl2, int twidth, int theight) {
  // One frame feeds the matrix, the directions and both highlights, which keeps them consistent
  // with each other.
  const frame f = look_frame(xEye, yEye, zEye, xAt, yAt, zAt, xUp, yUp, zUp);
  look_matrix(mf, f, xEye, yEye, zEye);
  reflect_record(l, f);
  hilite_pos(f, xl1, yl1, zl1, twidth, theight, &h->x1, &h->y1);
  hilite_pos(f, xl2, yl2, zl2, twidth, theight, &h->x2, &h->y2);
}

void guPerspectiveF(float mf[4][4], uint16_t* perspNorm, float fovy, float aspect, float near, float far,
                    float scale) {
  // The product is formed in double, rounded to float and then halved; changing these steps can
  // change the last bits of the result.
  const float half = static_cast<float>(fovy * (3.14159265358979323846 / 180.0)) / 2.0f;
  // Inside this namespace these names are the console's sine and cosine, not the C library's.
  const float cot = cosf(half) / sinf(half);
  ident(mf);
  mf[0][0] = cot / aspect;
  mf[1][1] = cot;
  // Maps depth to -1 at the near plane and 1 at the far one after the divide by w, which is -z.
  // With near 10 and far 100, z = -10 gives -10 / 10 and z = -100 gives 100 / 100. Near and far
  // must differ.
  mf[2][2] = (near + far) / (near - far);
  mf[2][3] = -1.0f;
  mf[3][2] = (2.0f * near * far) / (near - far);
  mf[3][3] = 0.0f;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) mf[i][j] *= scale;
  if (perspNorm) {
    const float sum = near + far;
    // At a sum of 2 the quotient below would be 65536, too large for 16 bits. The negated test
    // also sends NaN here.
    if (!(sum > 2.0f)) {
      *perspNorm = 0xFFFF;
    } else {
      // A sum of 110 gives 131072 / 110, truncated to 1191. Sums above 131072 would truncate to 0
      // and are held at 1. The scale argument plays no part.
      const double n = (2.0 * 65536.0) / sum;
      *perspNorm = n < 1.0 ? 1 : static_cast<uint16_t>(n);
    }
  }
}

void guRotateF(float mf[4][4], float a, float x, float y, float z) {
  normalise(&x, &y, &z);
  const float rad = static_cast<float>(a * (3.14159265358979323846 / 180.0));
  const float s = sinf(rad), c = cosf(rad), t = 1.0f - c;
  const float xy = x * y * t, yz = y * z * t, zx = z * x * t;
  ident(mf);
  // The diagonal is x * x * t + c in another form; the order of operations affects the rounding.
  // By 90 degrees about z, row 0 becomes about (0, 1, 0), so the row vector (1, 0, 0) turns to (0,
  // 1, 0).
  mf[0][0] = x * x + c * (1.0f - x * x);
  mf[1][1] = y * y + c * (1.0f - y * y);
  mf[2][2] = z * z + c * (1.0f - z * z);
  mf[0][1] = xy + z * s;
  mf[1][0] = xy - z * s;
  mf[1][2] = yz + x * s;
  mf[2][1] = yz - x * s;
  mf[2][0] = zx + y * s;
  mf[0][2] = zx - y * s;
}

void guScaleF(float mf[4][4], float x, float y, float z) {
  ident(mf);
  mf[0][0] = x;
  mf[1][1] = y;
  mf[2][2] = z;
}

void guTranslateF(float mf[4][4], float x, float y, float z) {
  ident(mf);
  mf[3][0] = x;
  mf[3][1] = y;
  mf[3][2] = z;
}

void guMtxCatF(const float a[4][4], const float b[4][4], float res[4][4]) {
  // The product is built in a local so that res may be a or b. With row vectors, a is applied to a
  // point before b.
  float t[4][4];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      float s = 0.0f;
      for (int k = 0; k < 4; k++) s += a[i][k] * b[k][j];
      t[i][j] = s;
    }
  std::memcpy(res, t, sizeof t);
}

void guMtxF2L(const float mf[4][4], mtx* m) {
  for (int i = 0; i < 16; i++) {
    // Made unsigned so that the shift splits the two's complement bits. 1.5 becomes 0x00018000,
    // halves 1 and 0x8000; -0.5 becomes 0xFFFF8000, halves -1 and 0x8000, as the fraction always
    // counts upwards.
    const uint32_t v = static_cast<uint32_t>(sat_i32(mf[i / 4][i % 4] * 65536.0f));
    put16(m->b + 2 * i, v >> 16);
    put16(m->b + 32 + 2 * i, v);
  }
}

void guMtxL2F(float mf[4][4], const mtx* m) {
  for (int i = 0; i < 16; i++) {
    const uint8_t* hi = m->b + 2 * i;
    const uint8_t* lo = m->b + 32 + 2 * i;
    const uint32_t v = uint32_t(hi[0]) << 24 | uint32_t(hi[1]) << 16 | uint32_t(lo[0]) << 8 | lo[1];
    // A float carries 24 significant bits, so elements of magnitude 256 and more can lose their
    // lowest fraction bits.
    mf[i / 4][i % 4] = static_cast<float>(static_cast<int32_t>(v)) * (1.0f / 65536.0f);
  }
}

void guMtxIdent(mtx* m) {
  float mf[4][4];
  ident(mf);
  guMtxF2L(mf, m);
}

void guTranslate(mtx* m, float x, float y, float z) {
  float mf[4][4];
  guTranslateF(mf, x, y, z);
  guMtxF2L(mf, m);
}

void guScale(mtx* m, float x, float y, float z) {
  float mf[4][4];
  guScaleF(mf, x, y, z);
  guMtxF2L(mf, m);
}

// Both inputs are read into locals before res is written, which is what allows aliasing. The
// result is truncated again by guMtxF2L, so long chains of products drift slightly towards zero.
void guMtxCatL(const mtx* a, const mtx* b, mtx* res) {
  float fa[4][4], fb[4][4], fr[4][4];
  guMtxL2F(fa, a);
  guMtxL2F(fb, b);
  guMtxCatF(fa, fb, fr);
  guMtxF2L(fr, res);
}

}  // namespace sdk
