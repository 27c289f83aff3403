// Shared set-up of the race suites: the stand-in tuning, an empty cell cache
// and response list, and comparisons of float vectors.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "gameb/race/collide.h"
#include "tests/fixtures/gameb_tuning.h"

struct RaceTest : testing::Test {
  void SetUp() override {
    vx_test_tuning();
    VX_NS::VxCollRespReset();
  }
};

inline void expect_vec(const float* got, const float* want, int n, float tol) {
  for (int i = 0; i < n; ++i) EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
}
inline void expect_vec(const float* got, std::initializer_list<float> want, float tol) {
  expect_vec(got, want.begin(), int(want.size()), tol);
}
