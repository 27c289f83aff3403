// The overlay's record, its placement and its blur arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "app/lu_overlay.h"

// A target of W x H and a panel of pw x ph, then the rectangle expected for the panel in target
// pixels.
struct Place {
  float W, H, pw, ph;
  float x, y, w, h;
};
class OverlayPlace : public testing::TestWithParam<Place> {};

TEST_P(OverlayPlace, ThePanelTakesTheLargestScaleWithinNinetyTwoPercent) {
  const Place& p = GetParam();
  float x, y, w, h;
  lu_overlay_place(p.W, p.H, p.pw, p.ph, &x, &y, &w, &h);
  EXPECT_FLOAT_EQ(x, p.x);
  EXPECT_FLOAT_EQ(y, p.y);
  EXPECT_FLOAT_EQ(w, p.w);
  EXPECT_FLOAT_EQ(h, p.h);
}
// The size keeps its fraction but the origin is rounded down: 0.92 x 640 = 588.8 leaves (640 -
// 588.8) / 2 = 25.6, so x is 25. A zero or negative panel side gives an all-zero rectangle.
INSTANTIATE_TEST_SUITE_P(Cases, OverlayPlace,
                         testing::Values(Place{1280, 960, 640, 480, 320, 240, 640, 480},   // 2 x 640 > 1177.6
                                         Place{1500, 1100, 640, 480, 110, 70, 1280, 960},  // scale 2
                                         Place{640, 480, 640, 480, 25, 19, 588.8f, 441.6f},
                                         Place{2000, 480, 640, 480, 705, 19, 588.8f, 441.6f},
                                         Place{640, 480, 0, 480, 0, 0, 0, 0}, Place{640, 480, 640, -1, 0, 0, 0, 0}));

// sigma is in pixels of the shrunken image, hence the division by the factor in the cases below.
struct Plan {
  int fw, fh, factor, sw, sh;
  double sigma;
};
class OverlayBlur : public testing::TestWithParam<Plan> {};

TEST_P(OverlayBlur, TheFrameIsShrunkByHalfTheDeviationAndBlurredByTheRest) {
  const Plan& p = GetParam();
  int f, sw, sh;
  float sigma;
  lu_overlay_blur_plan(p.fw, p.fh, &f, &sw, &sh, &sigma);
  EXPECT_EQ(f, p.factor);
  EXPECT_EQ(sw, p.sw);
  EXPECT_EQ(sh, p.sh);
  EXPECT_NEAR(sigma, p.sigma, 1e-5);
}
// Sizes round up: 640 / 3 gives 214. The shrink's own variance is taken off first: 36 - 0.667 -
// 1.5 = 33.83, whose root 5.82 over 3 leaves about 1.94.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayBlur,
    testing::Values(Plan{640, 448, 3, 214, 150, std::sqrt(36.0 - 8.0 / 12 - 9.0 / 6) / 3},  // s = 6
                    Plan{320, 224, 1, 320, 224, 3.0},                                         // s = 3: no shrink
                    Plan{1280, 896, 6, 214, 150, std::sqrt(144.0 - 35.0 / 12 - 36.0 / 6) / 6},
                    Plan{10, 10, 1, 10, 10, 0.5}));  // the variance's floor

TEST(Overlay, WeightsSumToOneOverThirteenTaps) {
  float w[7];
  lu_overlay_weights(w, 2.0f);
  double sum = w[0];
  // w[0] is the centre tap; the other six each serve both sides.
  for (int k = 1; k < 7; k++) sum += 2 * w[k];
  EXPECT_NEAR(sum, 1.0, 1e-6);
  // Normalising cancels in the ratio, leaving exp(-1 / (2 x 2 x 2)).
  EXPECT_NEAR(w[1] / w[0], std::exp(-1.0 / 8.0), 1e-6);
  // A zero deviation must put all the weight on the centre.
  lu_overlay_weights(w, 0.0f);
  EXPECT_NEAR(w[0], 1.0f, 1e-6);
}

TEST(Overlay, EachOpeningCapturesOnceAndEachShowUploads) {
  EXPECT_EQ(lu_overlay_begin(), nullptr);
  uint32_t a[4] = {}, b[4] = {};
  lu_overlay_show(a, 2, 2);
  lu_overlay_show(b, 2, 2);
  const lu_overlay_rec* r = lu_overlay_begin();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->captures, 1u);
  EXPECT_EQ(r->updates, 2u);
  // The record holds the caller's pointer, so the buffer must outlive its showing.
  EXPECT_EQ(r->pixels, b);
  lu_overlay_done();
  lu_overlay_hide();
  EXPECT_EQ(lu_overlay_on(), 0);
  EXPECT_EQ(lu_overlay_begin(), nullptr);
  lu_overlay_show(a, 2, 2);
  r = lu_overlay_begin();
  ASSERT_NE(r, nullptr);
  // Hiding does not reset the count, so a renderer can tell this opening from the last.
  EXPECT_EQ(r->captures, 2u);
  lu_overlay_done();
  lu_overlay_owner_set(1);
  EXPECT_EQ(lu_overlay_owner(), 1);
}
