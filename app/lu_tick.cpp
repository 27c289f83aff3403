// The tick-rate layer.
#include "app/lu_tick.h"

#include <cmath>
#include <cstdlib>

uint32_t s_tick_hz;
uint32_t s_ticks;

namespace {
const int32_t k_ms30[3] = {33, 33, 34};
const int32_t k_ms60[3] = {17, 17, 16};

// Both first callers compute the same value from the same environment, so
// the cache needs no lock.
uint32_t rate(void) {
  uint32_t hz = s_tick_hz;
  if (hz == 0) {
    const char* v = getenv("LU_TICK");
    hz = v && atoi(v) == 30 ? 30 : 60;
    s_tick_hz = hz;
  }
  return hz;
}

// x ^ (30 / hz): the exponent is 1 or 1/2, and the square root is exact to
// the last bit on every machine where a general power routine need not be.
double pow_30(double x, uint32_t hz) { return hz == 30 ? x : std::sqrt(x); }
}  // namespace

uint32_t lu_tick_hz(void) { return rate(); }

float lu_tick_dt(void) { return rate() == 30 ? 1.0f / 30.0f : 1.0f / 60.0f; }

float lu_per_tick(float x) {
  const uint32_t hz = rate();
  if (hz == 30) return x;
  return float(1.0 - pow_30(1.0 - double(x), hz));
}

float lu_per_tick_mul(float x) {
  const uint32_t hz = rate();
  if (hz == 30 || !(x > 0.0f)) return x;
  return float(pow_30(double(x), hz));
}

float lu_step(float x) {
  const uint32_t hz = rate();
  if (hz == 30) return x;
  return float(double(x) * 30.0 / double(hz));
}

uint32_t lu_ms_to_ticks(uint32_t ms) {
  const uint32_t hz = rate();
  if (hz == 30) return (ms / 100) * 3 + (ms % 100) / 33;
  return uint32_t(uint64_t(ms) * hz / 1000);
}

int32_t lu_ticks_to_ms(int32_t ticks) {
  const uint32_t hz = rate();
  if (hz == 30) return int32_t(int64_t(ticks) * 33 + ticks / 3);
  return int32_t(int64_t(ticks) * 1000 / int64_t(hz));
}

bool lu_tick_whole(void) {
  const uint32_t hz = rate();
  return s_ticks % (hz / 30) == 0;
}

int32_t lu_tick_ms(int32_t index) {
  const int32_t i = (index % 3 + 3) % 3;
  return rate() == 30 ? k_ms30[i] : k_ms60[i];
}
