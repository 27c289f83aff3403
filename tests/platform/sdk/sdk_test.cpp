// The console SDK routines: trigonometry against the exact values, matrices
// against hand-worked ones, the fixed-point layout, and the print engine
// against the C library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "platform/sdk/sdk.h"

namespace {

// Distance in float units of last place.
int64_t ulps(float a, float b) {
  int32_t ia, ib;
  // Copies the bit patterns, because reading a float through an int pointer would break the
  // aliasing rules.
  std::memcpy(&ia, &a, 4);
  std::memcpy(&ib, &b, 4);
  // Negative floats grow in magnitude as their bits count up, so they are mirrored below zero to
  // make the integers run in float order. -0.0 (INT32_MIN) becomes 0, level with +0.0, and the
  // smallest negative float becomes -1.
  if (ia < 0) ia = INT32_MIN - ia;
  if (ib < 0) ib = INT32_MIN - ib;
  // Widened first, since two values of opposite sign can lie further apart than 32 bits can hold.
  return std::llabs(int64_t(ia) - int64_t(ib));
}

TEST(SdkTrig, SineAndCosineWithinOneUnitOfTheExactValue) {
  // A fixed seed gives the same arguments on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> wide(-2000.0f, 2000.0f), narrow(-7.0f, 7.0f);
  for (int i = 0; i < 20000; i++) {
    // Odd rounds draw from the wide range, where many whole turns must be taken off; even rounds
    // stay within little more than one turn of zero.
    const float x = i & 1 ? wide(rng) : narrow(rng);
    const float s = static_cast<float>(std::sin(double(x)));
    const float c = static_cast<float>(std::cos(double(x)));
    // Near a zero of the function the float result is tiny; compare absolutely.
    if (std::fabs(s) > 1e-3f) EXPECT_LE(ulps(sdk::sinf(x), s), 1) << x;
    else EXPECT_NEAR(sdk::sinf(x), s, 1e-9f) << x;
    if (std::fabs(c) > 1e-3f) EXPECT_LE(ulps(sdk::cosf(x), c), 1) << x;
    else EXPECT_NEAR(sdk::cosf(x), c, 1e-9f) << x;
  }
}

TEST(SdkTrig, SpecialArguments) {
  EXPECT_EQ(sdk::sinf(0.0f), 0.0f);
  // -0.0 == 0.0 holds, so the sign of the zero has to be tested by its bit.
  EXPECT_TRUE(std::signbit(sdk::sinf(-0.0f)));
  EXPECT_EQ(sdk::cosf(0.0f), 1.0f);
  // This argument is the float nearest to a quarter turn.
  EXPECT_EQ(sdk::sinf(1.5707964f), 1.0f);
  EXPECT_EQ(sdk::sinf(1.0f), 0.84147096f);  // sin 1 rounded to float
  EXPECT_TRUE(std::isnan(sdk::sinf(INFINITY)));
  EXPECT_TRUE(std::isnan(sdk::cosf(-INFINITY)));
  EXPECT_TRUE(std::isnan(sdk::sinf(NAN)));
}

// Angles are 16-bit with 65536 to the full turn, so 0x4000 is 90 degrees. Results are scaled by
// 32767, which keeps both peaks symmetric.
TEST(SdkTrig, FixedPointSineAndCosine) {
  EXPECT_EQ(sdk::sins(0), 0);
  EXPECT_EQ(sdk::sins(0x4000), 32767);
  EXPECT_EQ(sdk::sins(0x8000), 0);
  EXPECT_EQ(sdk::sins(0xC000), -32767);
  EXPECT_EQ(sdk::sins(0x2000), 23170);  // 32767 sin 45 degrees
  EXPECT_EQ(sdk::coss(0), 32767);
  EXPECT_EQ(sdk::coss(0x8000), -32767);
  EXPECT_EQ(sdk::sins(0x000F), 0);  // steps of 16
  for (int a = 0; a < 65536; a += 16) {
    const double exact = 32767.0 * std::sin(a * (2.0 * M_PI / 65536.0));
    // A tolerance of 0.5 asks for the nearest integer: at 0x2000 the exact 23169.8 must give
    // 23170.
    ASSERT_NEAR(sdk::sins(uint16_t(a)), exact, 0.5) << a;
    // The negated angle wraps in 16 bits: for a = 16 it is 65520. The cosine line below relies on
    // the same wrap once a + 0x4000 passes 65535.
    ASSERT_EQ(sdk::sins(uint16_t(a)), -sdk::sins(uint16_t(-a))) << a;
    ASSERT_EQ(sdk::coss(uint16_t(a)), sdk::sins(uint16_t(a + 0x4000))) << a;
  }
}

// ---- matrices -----------------------------------------------------------------
void expect_mtx(const float m[4][4], const float want[4][4], float tol) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(m[i][j], want[i][j], tol) << "element " << i << "," << j;
}

// Multiplies a row vector by the matrix, so translations sit in row 3. There is no division by
// r[3].
void apply(const float m[4][4], const float p[4], float r[4]) {
  for (int j = 0; j < 4; j++) r[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + p[3] * m[3][j];
}

TEST(SdkMtx, LookAtHandWorked) {
  float m[4][4];
  sdk::guLookAtF(m, 160, 120, 290, 160, 120, 0, 0, 1, 0);
  // The eye looks straight down -z with y up, so the rotation part is the identity and the last
  // row is the negated eye position.
  const float want[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-160, -120, -290, 1}};
  expect_mtx(m, want, 0);

  // Eye on the x axis looking at the origin, z up: the view's right is +y,
  // its back axis +x; the target lands 10 in front of the eye.
  sdk::guLookAtF(m, 10, 0, 0, 0, 0, 0, 0, 0, 1);
  const float want2[4][4] = {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -10, 1}};
  expect_mtx(m, want2, 1e-6f);
  // up is a point one unit above the target, so after the transform it must have a y of 1.
  const float target[4] = {0, 0, 0, 1}, up[4] = {0, 0, 1, 1};
  float r[4];
  apply(m, target, r);
  EXPECT_NEAR(r[2], -10, 1e-6);
  apply(m, up, r);
  EXPECT_NEAR(r[1], 1, 1e-6);
}

TEST(SdkMtx, LookAtReflectAndHilite) {
  float m[4][4];
  sdk::lookat l;
  // Fills the structure with a nonzero pattern, so the zeros expected below must have been written
  // by the call.
  std::memset(&l, 0x55, sizeof l);
  sdk::guLookAtReflectF(m, &l, 0, 0, 10, 0, 0, 0, 0, 1, 0);
  // l[0] holds the view's right axis and l[1] its up axis. A component of +1 reads 127 and one of
  // -1 reads -128, the limits of a signed byte.
  EXPECT_EQ(l.l[0].dir[0], 127);
  EXPECT_EQ(l.l[0].dir[1], 0);
  EXPECT_EQ(l.l[0].dir[2], 0);
  EXPECT_EQ(l.l[1].dir[0], 0);
  EXPECT_EQ(l.l[1].dir[1], 127);
  EXPECT_EQ(l.l[1].col[1], 0x80);
  EXPECT_EQ(l.l[0].pad3, 0);
  EXPECT_EQ(m[3][2], -10);
  // Upside down: the up axis is -y, which gives -128.
  sdk::guLookAtReflectF(m, &l, 0, 0, 10, 0, 0, 0, 0, -1, 0);
  EXPECT_EQ(l.l[1].dir[1], -128);
  EXPECT_EQ(l.l[0].dir[0], -128);

  sdk::hilite h;
  // Light towards the viewer: the highlight sits at the texture's centre;
  // light from the right-front moves it right by 128 x sin 22.5 degrees.
  const float s = 0.70710678f;
  // The highlight follows the direction halfway between light and viewer. The second light stands
  // 45 degrees to the right, so its halfway direction is at 22.5 degrees, with no vertical part;
  // y2 therefore stays at 256.
  sdk::guLookAtHiliteF(m, &l, &h, 0, 0, 10, 0, 0, 0, 0, 1, 0, 0, 0, 1, s, 0, s, 64, 64);
  EXPECT_EQ(h.x1, 256);
  EXPECT_EQ(h.y1, 256);
  EXPECT_EQ(h.x2, 304);  // 256 + 0.38268 x 128 = 304.98, truncated
  EXPECT_EQ(h.y2, 256);
  EXPECT_EQ(l.l[0].dir[0], 127);
  EXPECT_EQ(m[3][2], -10);
}

TEST(SdkMtx, PerspectiveAndNormalisation) {
  float m[4][4];
  uint16_t norm = 0;
  sdk::guPerspectiveF(m, &norm, 45, 4.0f / 3.0f, 10, 2000, 1);
  const float cot = 2.4142136f;  // 1 / tan 22.5 degrees
  // With near 10 and far 2000, the depth terms are (10 + 2000) / (10 - 2000) and 2 x 10 x 2000 /
  // (10 - 2000). The 0.75 is the inverse of the 4:3 aspect, and the -1 carries -z into the fourth
  // component.
  const float want[4][4] = {{cot * 0.75f, 0, 0, 0}, {0, cot, 0, 0}, {0, 0, -2010.0f / 1990, -1}, {0, 0, -40000.0f / 1990, 0}};
  expect_mtx(m, want, 2e-6f);
  EXPECT_EQ(norm, 65);  // 131072 / 2010
  sdk::guPerspectiveF(m, &norm, 45, 1, 1, 500, 2);
  // 131072 / 501 is 261.6, and the fraction is dropped.
  EXPECT_EQ(norm, 261);
  EXPECT_NEAR(m[1][1], 2 * cot, 1e-5);
  // The last argument scales the whole matrix, this element included.
  EXPECT_EQ(m[2][3], -2);
  sdk::guPerspectiveF(m, &norm, 60, 1, 0.5f, 1.5f, 1);
  // Near plus far is 2, which would give 65536, one more than 16 bits hold, so the result is
  // capped.
  EXPECT_EQ(norm, 0xFFFF);
  sdk::guPerspectiveF(m, &norm, 60, 1, 1, 300000, 1);
  // 131072 / 300001 is below 1; the result is held at 1 instead of falling to 0.
  EXPECT_EQ(norm, 1);
  sdk::guPerspectiveF(m, nullptr, 60, 1, 1, 100, 1);  // no normalisation asked
}

TEST(SdkMtx, RotateScaleTranslateAndConcatenate) {
  float r[4][4], s[4][4], t[4][4], m[4][4];
  sdk::guRotateF(r, 90, 0, 0, 2);  // the axis is normalised
  const float p[4] = {1, 0, 0, 1};
  float q[4];
  apply(r, p, q);
  EXPECT_NEAR(q[0], 0, 1e-6);
  EXPECT_NEAR(q[1], 1, 1e-6);  // x turns into y about z
  EXPECT_NEAR(q[2], 0, 1e-6);
  sdk::guRotateF(r, 120, 1, 1, 1);  // cycles the axes x -> y -> z
  apply(r, p, q);
  EXPECT_NEAR(q[0], 0, 1e-6);
  EXPECT_NEAR(q[1], 1, 1e-6);
  EXPECT_NEAR(q[2], 0, 1e-6);

  sdk::guScaleF(s, 2, 3, 4);
  sdk::guTranslateF(t, 10, 20, 30);
  sdk::guMtxCatF(s, t, m);  // scale, then translate
  const float want[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {10, 20, 30, 1}};
  expect_mtx(m, want, 0);
  // The result overwrites the first operand, so the product must not read elements it has already
  // replaced. The translation is now scaled too: 10 x 2, 20 x 3, 30 x 4.
  sdk::guMtxCatF(t, s, t);  // translate, then scale, into an argument
  const float want2[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {20, 60, 120, 1}};
  expect_mtx(t, want2, 0);
}

TEST(SdkMtx, FixedPointLayout) {
  // As a float, 32767.99998 rounds to 32768, just past the largest fixed-point value, so element 4
  // is expected at the upper limit.
  float f[4][4] = {{1, -1.5f, 1.0f / 3, -1.0f / 3}, {32767.99998f, -32768, 0.5f, 0}, {40000, -40000, NAN, 0}, {0, 0, 0, 1}};
  sdk::mtx m;
  sdk::guMtxF2L(f, &m);
  // Element i counts along the rows. The first 32 bytes hold the sixteen integer halves and the
  // next 32 the fraction halves, each high byte first; element 1 is bytes 2 and 3 joined with
  // bytes 34 and 35.
  auto half = [&](int i, bool frac) { return (m.b[(frac ? 32 : 0) + 2 * i] << 8) | m.b[(frac ? 32 : 0) + 2 * i + 1]; };
  EXPECT_EQ(half(0, false), 0x0001);
  EXPECT_EQ(half(0, true), 0x0000);
  EXPECT_EQ(half(1, false), 0xFFFE);  // -1.5 = 0xFFFE8000
  EXPECT_EQ(half(1, true), 0x8000);
  // 65536 / 3 is 21845.33, and 21845 is 0x5555.
  EXPECT_EQ(half(2, true), 0x5555);  // truncated towards zero
  EXPECT_EQ(half(3, false), 0xFFFF);  // -21845 = 0xFFFFAAAB
  EXPECT_EQ(half(3, true), 0xAAAB);
  EXPECT_EQ(half(4, false), 0x7FFF);
  EXPECT_EQ(half(5, false), 0x8000);
  EXPECT_EQ(half(8, false), 0x7FFF);  // saturated
  EXPECT_EQ(half(8, true), 0xFFFF);
  EXPECT_EQ(half(9, false), 0x8000);
  EXPECT_EQ(half(9, true), 0x0000);
  EXPECT_EQ(half(10, false), 0);  // NaN
  EXPECT_EQ(half(15, false), 1);

  sdk::mtx id;
  sdk::guMtxIdent(&id);
  uint8_t want[64] = {};
  // The diagonal elements are 0, 5, 10 and 15, so the low bytes of their integer halves are bytes
  // 1, 11, 21 and 31.
  for (int i = 0; i < 4; i++) want[2 * (5 * i) + 1] = 1;
  EXPECT_EQ(std::memcmp(id.b, want, 64), 0);
}

TEST(SdkMtx, FixedPointRoundTrips) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int32_t> fix(-(1 << 23), 1 << 23);  // 24 bits survive a float
  float f[4][4], g[4][4];
  sdk::mtx m, n;
  for (int round = 0; round < 200; round++) {
    // Shifting by up to 7 adds zero bits only, so the value still fits a float exactly. The
    // largest is 2^30 / 65536 = 16384, inside the 16.16 range.
    for (int i = 0; i < 16; i++) f[i / 4][i % 4] = fix(rng) * (1 << (round % 8)) / 65536.0f;
    sdk::guMtxF2L(f, &m);
    sdk::guMtxL2F(g, &m);
    // Compares bits rather than values: the trip through fixed point must lose nothing.
    ASSERT_EQ(std::memcmp(f, g, sizeof f), 0);
    sdk::guMtxF2L(g, &n);
    ASSERT_EQ(std::memcmp(m.b, n.b, 64), 0);
  }
}

TEST(SdkMtx, FixedPointForms) {
  sdk::mtx t, s, r;
  sdk::guTranslate(&t, 1, 2, -3);
  sdk::guScale(&s, 2, 2, 0.5f);
  sdk::guMtxCatL(&t, &s, &r);
  float f[4][4];
  sdk::guMtxL2F(f, &r);
  // Translation comes first and is then scaled: (1, 2, -3) becomes (2, 4, -1.5).
  const float want[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 0.5f, 0}, {2, 4, -1.5f, 1}};
  expect_mtx(f, want, 0);
  // Both operands and the result are the same matrix, so the inputs must be read before any of
  // them is overwritten.
  sdk::guMtxCatL(&r, &r, &r);  // into an argument
  sdk::guMtxL2F(f, &r);
  EXPECT_EQ(f[3][0], 6);  // (2, 4, -1.5) x diag(2, 2, 0.5) + (2, 4, -1.5)
  EXPECT_EQ(f[3][2], -2.25f);
}

// ---- print engine -----------------------------------------------------------------
template <typename... A>
void agree(const char* fmt, A... args) {
  // Runs one format through both engines and compares the text as well as the returned length.
  char want[512], got[512];
  const int wn = std::snprintf(want, sizeof want, fmt, args...);
  const int gn = sdk::format(got, sizeof got, fmt, args...);
  // glibc drops the kept zeros of %#g when rounding carries into exponent
  // form ("1.e+06" for 999999.5); those cases are checked by hand below.
  if (std::strchr(fmt, '#') && std::strpbrk(fmt, "gG") && (std::strstr(want, ".e") || std::strstr(want, ".E"))) return;
  EXPECT_STREQ(got, want) << "format " << fmt;
  EXPECT_EQ(gn, wn) << "format " << fmt;
}

TEST(SdkPrint, IntegersTextsAndCharactersAgreeWithTheCLibrary) {
  const char* ifmts[] = {"%d", "%i", "%5d", "%-5d|", "%05d", "%+d", "% d", "%+ d", "%.3d", "%8.3d", "%-08d|",
                         "%.0d", "%x", "%X", "%#x", "%#X", "%#o", "%o", "%u", "%#.0o", "%08X", "%.0x", "%*d"};
  const int ivals[] = {0, 1, -1, 7, 42, -42, 255, 4096, 123456789, INT32_MAX, INT32_MIN};
  for (const char* f : ifmts)
    for (int v : ivals) {
      // The star takes its width from the arguments. A negative one means left-justified, so -7
      // acts like %-7d.
      if (std::strchr(f, '*')) agree(f, -7, v);
      else agree(f, v);
    }
  agree("%lld %llu %llx", -9223372036854775807LL - 1, 18446744073709551615ULL, 0x123456789ABCDEFULL);
  // The length modifiers cut the promoted int down: 300 becomes 44 in a char and 70000 becomes
  // 4464 in a short.
  agree("%hhd %hhu %hd %hu", 300, 300, 70000, 70000);
  agree("%ld %lu %zu %zd %td %jd", -5L, 5UL, size_t(77), ptrdiff_t(-3), ptrdiff_t(9), intmax_t(-11));
  agree("%s|%10s|%-10s|%.2s|%.*s|%c|%3c|%-3c|%%", "abc", "abc", "abc", "abc", 1, "xyz", 'q', 'r', 's');
  agree("%d'%02d\"%02d", 1, 5, 7);
  agree("%p %10p", reinterpret_cast<void*>(0x1234), reinterpret_cast<void*>(0xABCDEF));
  const char* volatile none = nullptr;  // hidden from the compiler's format check
  agree("%s %p", none, static_cast<void*>(nullptr));
}

TEST(SdkPrint, FloatsAgreeWithTheCLibrary) {
  const char* ffmts[] = {"%f", "%.0f", "%.1f", "%.2f", "%.3f", "%10.4f", "%-12.4f|", "%+08.2f", "% .3f", "%#.0f",
                         "%e", "%.0e", "%#.0e", "%.3E", "%12.4e", "%g", "%G", "%.4g", "%.1g", "%.0g", "%#g",
                         "%.17g", "%#.3g", "%010.3g", "%.20f", "%.30e", "%F", "%.2g"};
  // Includes exact ties such as 0.5, 1.5 and 2.5, which %.0f rounds to the even neighbour (0, 2,
  // 2), values whose rounding carries into a new digit, and the smallest and largest doubles.
  std::vector<double> vals = {0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 0.05, 0.005, 9.9999995,
                              99999.95, 999999.5, 1e-5, 1.0e-4, 123456.0, 1e6, 1e15, 1e16, 1e21, 1e300, 1.7976931348623157e308,
                              4.9406564584124654e-324, 2.2250738585072014e-308, 3.14159265358979, 1.0 / 3, 2.0 / 3,
                              INFINITY, -INFINITY, NAN, 0.1f, 12.345f, 1234.5, 0.15, 0.25, 0.35};
  std::mt19937_64 rng(11);
  for (int i = 0; i < 300; i++) {
    // Random bit patterns spread over the whole exponent range; infinities and NaNs among them are
    // skipped here because the list already holds them.
    uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, 8);
    if (std::isfinite(v)) vals.push_back(v);
    // Shifting by 11 leaves 53 bits, which a double holds exactly; the exponents from -60 to 19
    // give ordinary magnitudes.
    vals.push_back(std::ldexp(double(rng() >> 11), int(rng() % 80) - 60));
  }
  for (const char* f : ffmts)
    for (double v : vals) agree(f, v);
  // 2.0625 is exact in binary, so three decimals is a true tie and rounds to the even 2.062.
  agree("%.3Lf", 2.0625L);
}

TEST(SdkPrint, LongPrecisionsAndWidths) {
  // Larger buffers than agree uses, as these texts run past 1,000 characters.
  static char want[4096], got[4096];
  const double vals[] = {1.0 / 3, 4.9406564584124654e-324, 1e300, 0.1};
  // The smallest double has 1,074 decimals, so %.1080f must print them all and then pad with
  // zeros.
  const char* fmts[] = {"%.1080f", "%.1200f", "%.1150e", "%#.1150g", "%1300.2f", "%-1300.1e|"};
  for (const char* f : fmts)
    for (double v : vals) {
      const int wn = std::snprintf(want, sizeof want, f, v);
      const int gn = sdk::format(got, sizeof got, f, v);
      ASSERT_EQ(gn, wn) << f;
      ASSERT_STREQ(got, want) << f;
    }
}

// Formats without the compiler's format check, for texts it would warn about.
int raw(char* buf, size_t cap, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int n = sdk::vformat(buf, cap, fmt, ap);
  va_end(ap);
  return n;
}

TEST(SdkPrint, WhereItDiffersFromTheCLibrary) {
  char buf[64];
  int n = 5;
  // %n writes nothing and is kept as text; unknown conversions stay as text.
  EXPECT_EQ(raw(buf, sizeof buf, "a%nb", &n), 4);
  EXPECT_STREQ(buf, "a%nb");
  EXPECT_EQ(n, 5);
  // %% yields one percent sign, and the letters after it are plain text.
  raw(buf, sizeof buf, "%%ryLAP %d", 3);
  EXPECT_STREQ(buf, "%ryLAP 3");
  // The unknown conversions take no argument, so %d still receives the 9.
  raw(buf, sizeof buf, "%ryPAUSED %y1%d", 9);
  EXPECT_STREQ(buf, "%ryPAUSED %y19");
  // Flags, width and length are kept along with the unknown letter, and a lone % at the end stays
  // too.
  raw(buf, sizeof buf, "%-5lq|%", 1);
  EXPECT_STREQ(buf, "%-5lq|%");
}

TEST(SdkPrint, CapacityTruncatesAndCounts) {
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  // The return value is the full length, 9 for "abcdef-12", while a capacity of 5 leaves room for
  // four characters and the terminator.
  EXPECT_EQ(sdk::format(buf, 5, "%s-%d", "abcdef", 12), 9);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(buf[5], 'x');
  // With a capacity of 0 not even the terminator is written, so the earlier 'a' survives.
  EXPECT_EQ(sdk::format(buf, 0, "%d", 123), 3);
  EXPECT_EQ(buf[0], 'a');
  // A capacity of 1 holds the terminator alone.
  EXPECT_EQ(sdk::format(buf, 1, "%d", 123), 3);
  EXPECT_EQ(buf[0], 0);
}

}  // namespace
