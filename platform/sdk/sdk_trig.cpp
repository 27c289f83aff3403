// Sine and cosine: the float routines reduce the argument by multiples of
// pi/2 in double precision and evaluate short series there; the fixed-point
// routines read a quarter-wave table built from the same series at compile
// time. Nothing here calls the C library's trigonometry.
#include "platform/sdk/sdk.h"

#include <array>
#include <cstring>

namespace sdk {
namespace {

// pi/2 in three parts: the first two hold 33 bits each, so that n x part is
// exact for |n| below 2^20.
constexpr double kPio2a = 0x1.921fb54400000p+0;
constexpr double kPio2b = 0x1.0b4611a600000p-34;
constexpr double kPio2c = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// Series of sin and cos on [-pi/4, pi/4]; the truncation error is below
// 1e-17, far under half a float unit.
constexpr double sin_series(double r) {
  const double r2 = r * r;
  double p = -1.0 / 1307674368000.0;    // -1/15!
  p = p * r2 + 1.0 / 6227020800.0;      // 1/13!
  p = p * r2 - 1.0 / 39916800.0;        // -1/11!
  p = p * r2 + 1.0 / 362880.0;          // 1/9!
  p = p * r2 - 1.0 / 5040.0;            // -1/7!
  p = p * r2 + 1.0 / 120.0;             // 1/5!
  p = p * r2 - 1.0 / 6.0;               // -1/3!
  return r + r * r2 * p;
}

constexpr double cos_series(double r) {
  const double r2 = r * r;
  double p = 1.0 / 20922789888000.0;    // 1/16!
  p = p * r2 - 1.0 / 87178291200.0;     // -1/14!
  p = p * r2 + 1.0 / 479001600.0;       // 1/12!
  p = p * r2 - 1.0 / 3628800.0;         // -1/10!
  p = p * r2 + 1.0 / 40320.0;           // 1/8!
  p = p * r2 - 1.0 / 720.0;             // -1/6!
  p = p * r2 + 1.0 / 24.0;              // 1/4!
  p = p * r2 - 0.5;
  return 1.0 + r2 * p;
}

// sin(x + quadrant x pi/2) from the reduced argument.
double quadrant_sin(double r, int64_t quadrant) {
  switch (quadrant & 3) {
    case 0: return sin_series(r);
    case 1: return cos_series(r);
    case 2: return -sin_series(r);
    default: return -cos_series(r);
  }
}

// x = n x pi/2 + r with |r| <= pi/4 (slightly more for huge x, where the
// result is still a repeatable value).
double reduce(double x, int64_t* n) {
  double k = x * kTwoOverPi;
  k = k < 0 ? -static_cast<double>(static_cast<int64_t>(0.5 - k)) : static_cast<double>(static_cast<int64_t>(k + 0.5));
  *n = static_cast<int64_t>(k);
  return ((x - k * kPio2a) - k * kPio2b) - k * kPio2c;
}

bool finite(float x) {
  uint32_t b;
  std::memcpy(&b, &x, 4);
  return (b & 0x7F800000u) != 0x7F800000u;
}

// sin and cos with the float's range limited to what int64 quadrants hold.
float trig(float x, int64_t shift) {
  if (!finite(x)) return x - x;  // NaN for infinities and NaN
  const double d = x;
  if (d > 0x1p62 || d < -0x1p62) return 0.0f;
  int64_t n;
  const double r = reduce(d, &n);
  return static_cast<float>(quadrant_sin(r, n + shift));
}

// Quarter wave of 1,025 entries: 32,767 x sin(i/1024 x pi/2), rounded.
constexpr std::array<int16_t, 1025> make_quarter() {
  std::array<int16_t, 1025> t{};
  constexpr double step = 0x1.921fb54442d18p+0 / 1024.0;  // pi/2 / 1024
  for (int i = 0; i <= 1024; i++) {
    const double v = i <= 512 ? sin_series(i * step) : cos_series((1024 - i) * step);
    t[i] = static_cast<int16_t>(v * 32767.0 + 0.5);
  }
  return t;
}
constexpr std::array<int16_t, 1025> kQuarter = make_quarter();
static_assert(kQuarter[0] == 0 && kQuarter[1024] == 32767 && kQuarter[512] == 23170);

}  // namespace

float sinf(float x) { return x == 0.0f ? x : trig(x, 0); }  // keeps the sign of zero
float cosf(float x) { return trig(x, 1); }

int16_t sins(uint16_t angle) {
  const uint32_t step = angle >> 4;  // 4,096 steps per turn
  const uint32_t i = step & 1023;
  const int16_t v = (step & 1024) ? kQuarter[1024 - i] : kQuarter[i];
  return (step & 2048) ? static_cast<int16_t>(-v) : v;
}

int16_t coss(uint16_t angle) { return sins(static_cast<uint16_t>(angle + 0x4000)); }

}  // namespace sdk
