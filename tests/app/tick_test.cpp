#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app/lu_tick.h"

namespace {
// The rate as a new process picks it from LU_TICK (unset when value is null).
uint32_t picked(const char* value) {
  if (value)
    setenv("LU_TICK", value, 1);
  else
    unsetenv("LU_TICK");
  s_tick_hz = 0;
  const uint32_t hz = lu_tick_hz();
  setenv("LU_TICK", "60", 1);  // a later change of the variable is not seen
  EXPECT_EQ(lu_tick_hz(), hz);
  return hz;
}
}  // namespace

TEST(TickRate, LuTickPicksThirtyOnlyForThirty) {
  const struct {
    const char* value;
    uint32_t hz;
  } cases[] = {{"30", 30}, {"30x", 30}, {"29", 60}, {"60", 60}, {"45", 60}, {"fast", 60}, {nullptr, 60}};
  for (const auto& c : cases) EXPECT_EQ(picked(c.value), c.hz) << (c.value ? c.value : "unset");
}

TEST(TickRate, ThirtyHertzKeepsEveryValue) {
  s_tick_hz = 30;
  EXPECT_EQ(lu_tick_dt(), 1.0f / 30.0f);
  for (float x : {0.5f, 0.81f, -2.0f, 3.0f}) {
    EXPECT_EQ(lu_per_tick(x), x);
    EXPECT_EQ(lu_per_tick_mul(x), x);
    EXPECT_EQ(lu_step(x), x);
  }
  const struct {
    uint32_t ms, ticks;
  } to_ticks[] = {{1000, 30}, {199, 6}, {32, 0}, {33, 1}, {100, 3}};
  for (const auto& c : to_ticks) EXPECT_EQ(lu_ms_to_ticks(c.ms), c.ticks) << c.ms;
  const struct {
    int32_t ticks, ms;
  } to_ms[] = {{100, 3333}, {3, 100}, {4, 133}, {30, 1000}, {-4, -133}};
  for (const auto& c : to_ms) EXPECT_EQ(lu_ticks_to_ms(c.ticks), c.ms) << c.ticks;
  s_ticks = 7;
  EXPECT_TRUE(lu_tick_whole());
  EXPECT_EQ(lu_tick_ms(0) + lu_tick_ms(1) + lu_tick_ms(2), 100);
  EXPECT_EQ(lu_tick_ms(2), 34);
}

TEST(TickRate, SixtyHertzRescalesToTheSameSeconds) {
  s_tick_hz = 60;
  EXPECT_EQ(lu_tick_dt(), 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(lu_per_tick(0.5f), float(1 - std::sqrt(0.5)));
  EXPECT_FLOAT_EQ(lu_per_tick_mul(0.81f), 0.9f);
  EXPECT_EQ(lu_per_tick_mul(-2.0f), -2.0f);
  EXPECT_EQ(lu_per_tick_mul(0.0f), 0.0f);
  EXPECT_TRUE(std::isnan(lu_per_tick_mul(NAN)));
  EXPECT_EQ(lu_step(3.0f), 1.5f);
  // Two 60 Hz ticks remove the share one 30 Hz tick does.
  const float f = lu_per_tick(0.3f);
  EXPECT_NEAR((1 - f) * (1 - f), 0.7f, 1e-6f);
  EXPECT_EQ(lu_ms_to_ticks(1000), 60u);
  EXPECT_EQ(lu_ms_to_ticks(16), 0u);
  EXPECT_EQ(lu_ms_to_ticks(4000000000u), 240000000u);  // the product does not wrap
  EXPECT_EQ(lu_ticks_to_ms(90), 1500);
  EXPECT_EQ(lu_ticks_to_ms(-90), -1500);
  for (uint32_t t = 0; t < 4; ++t) {
    s_ticks = t;
    EXPECT_EQ(lu_tick_whole(), t % 2 == 0) << t;
  }
  EXPECT_EQ(lu_tick_ms(0) + lu_tick_ms(1) + lu_tick_ms(2), 50);
  EXPECT_EQ(lu_tick_ms(2), 16);
  EXPECT_EQ(lu_tick_ms(5), 16);  // an index past the cycle wraps into it
}
