// The touch controls' look: pixels of the wheel, pedal, pause button and note
// drawn over RGBA pictures, with the test fonts standing in for game A's.
#include "phone/touch_look.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/lu_ui.h"
#include "tests/fixtures/app_font.h"

// Game A's fonts for the app's text drawing: the test fonts.
extern "C" const void* hlv_font_get(int size, const void** pixels, int* stride, int* height, int* gap,
                                    const void** starts, const void** charmap, const void** shade) {
  static app_font fonts[2] = {app_font(0), app_font(1)};
  if (size != 0 && size != 1) return nullptr;
  app_font& f = fonts[size];
  *pixels = f.texels.data(), *stride = f.stride, *height = f.height, *gap = f.gap;
  *starts = f.starts.data(), *charmap = f.charmap.data(), *shade = f.shade.data();
  return f.texels.data();
}

namespace {

struct Px {
  int r, g, b, a;
};

struct Pic {
  int32_t w, h;
  std::vector<uint8_t> px;  // exactly w x h x 4: a write outside shows under ASan
  Pic(int32_t w_, int32_t h_, uint32_t fill = 0) : w(w_), h(h_), px(size_t(w_) * size_t(h_) * 4) {
    for (size_t i = 0; i < px.size(); i++) px[i] = uint8_t(fill >> (8 * (i & 3)));
  }
  Px at(int x, int y) const {
    const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  void draw(float scale, const TouchViews& v, double now = 0) { touch_look_draw(px.data(), w, h, scale, v, now); }
};

TouchViews hidden() {
  return TouchViews{false, 0, 0, 0, false, false, 0, 0, 0.4f, 1, false, false, 0, 0, 0.75f, "", 0, 0, -1};
}

constexpr int kWheelA = 229;  // 255 x 0.9
const Px kYellow{245, 211, 74, kWheelA};

bool is_rgb(Px p, int r, int g, int b) { return p.r == r && p.g == g && p.b == b; }

// The pixel under a point of the wheel (centre cx, cy) at a radius and an
// angle in degrees (clockwise from the right, as the screen's y runs down).
Px wheel_at(const Pic& pic, float scale, float cx, float cy, double radius, double deg) {
  const double t = deg * 3.14159265358979 / 180;
  return pic.at(int(std::floor((cx + radius * std::cos(t)) * scale)),
                int(std::floor((cy + radius * std::sin(t)) * scale)));
}

TEST(TouchLook, NothingShownLeavesThePicture) {
  Pic pic(200, 120, 0xFF336699), before = pic;
  TouchViews v = hidden();
  pic.draw(1, v);
  v.note = "  Sound filter: off  ";
  v.note_at = 10;
  v.note_x = 100, v.note_y = 40;
  pic.draw(1, v, 12.0);  // faded out
  pic.draw(1, v, 9.0);   // not yet shown
  EXPECT_EQ(pic.px, before.px);
}

// The wheel on a transparent picture: its own pixels show the colour at
// 0.9, the glow the colour at less; the centre is (150, 100) points.
TEST(TouchLook, WheelRingHubSpokesAndGlow) {
  enum Want { ink, glow, none };
  struct Case {
    float scale, deg;
    double radius, angle;
    Want want;
  } cases[] = {
      {1, 0, 70.4, 45, ink},      // the ring's middle
      {1, 0, 64.5, 200, ink},     // its inner edge (63.2) ...
      {1, 0, 76.5, 200, ink},     // ... and outer (77.6)
      {2, 0, 70.4, 135, ink},     // at 2 pixels per point
      {1, 0, 0, 0, ink},          // the hub
      {1, 0, 16, 90, ink},        // its edge (17.6)
      {1, 0, 40, 90, none},       // between hub and ring, no spoke: untouched
      {2, 0, 40, 90, none},
      {1, 0, 40, -90, ink},       // the top spoke ...
      {1, 0, 40, -30, none},
      {1, 60, 40, -30, ink},      // ... turned 60 degrees clockwise
      {1, 60, 40, -90, none},
      {1, -60, 40, -150, ink},    // and 60 anticlockwise
      {1, 0, 40, 29.25, ink},     // the lower spokes
      {1, 0, 40, 150.75, ink},
      {1, 0, 80, 0, glow},        // outside the ring: the glow
      {1, 0, 100, 0, none},
      {1, 0, 40, 60, none},       // between the lower spokes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " deg " << c.deg << " r " << c.radius << " at "
                                    << c.angle);
    Pic pic(int32_t(300 * c.scale), int32_t(200 * c.scale));
    TouchViews v = hidden();
    v.wheel_shown = true, v.wheel_x = 150, v.wheel_y = 100, v.wheel_deg = c.deg;
    pic.draw(c.scale, v);
    const Px p = wheel_at(pic, c.scale, 150, 100, c.radius, c.angle);
    if (c.want == ink) {
      EXPECT_TRUE(is_rgb(p, 245, 211, 74));
      EXPECT_EQ(p.a, kWheelA);
    } else if (c.want == glow) {
      EXPECT_TRUE(is_rgb(p, 245, 211, 74));
      EXPECT_GT(p.a, 0);
      EXPECT_LT(p.a, 0.45 * kWheelA);
    } else {
      EXPECT_EQ(p.a, 0);
    }
  }
}

// At full lock (120 degrees) the wheel looks nearly as it does straight: the
// spoke that ends up on top leans 0.75 degrees, left when turned right.
TEST(TouchLook, WheelAtFullLockLeansItsTopSpoke) {
  struct Case {
    float deg;
    bool left_in, right_in;  // the pixels 5.25 points left and right of the top, 60 up
  } cases[] = {{0, true, true}, {120, true, false}, {-120, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deg);
    Pic pic(640, 640);
    TouchViews v = hidden();
    v.wheel_shown = true, v.wheel_x = 80, v.wheel_y = 80, v.wheel_deg = c.deg;
    pic.draw(4, v);
    EXPECT_EQ(pic.at(int((80 - 5.25) * 4), (80 - 60) * 4).a == kWheelA, c.left_in);
    EXPECT_EQ(pic.at(int((80 + 5.25) * 4), (80 - 60) * 4).a == kWheelA, c.right_in);
  }
}

TEST(TouchLook, TheGlowFallsOffOutsideTheRing) {
  Pic pic(300, 200);
  TouchViews v = hidden();
  v.wheel_shown = true, v.wheel_x = 150, v.wheel_y = 100;
  pic.draw(1, v);
  int last = 256;
  for (double r : {78.5, 80.5, 82.5, 84.5, 86.5}) {
    const Px p = wheel_at(pic, 1, 150, 100, r, 180);
    SCOPED_TRACE(r);
    EXPECT_TRUE(is_rgb(p, 245, 211, 74));
    EXPECT_GT(p.a, 0);
    EXPECT_LT(p.a, last);
    last = p.a;
  }
  EXPECT_EQ(wheel_at(pic, 1, 150, 100, 92, 180).a, 0);
}

// The pedal (centre 60, 186; its box from 18, 122) released and pressed, on
// a transparent picture: the stroke, a ridge, the fill, "BRAKE".
TEST(TouchLook, PedalReleasedAndPressed) {
  struct Case {
    int x, y;
    int r, g, b;
    int released, pressed;  // alpha
  } cases[] = {
      {21, 186, 232, 74, 60, 102, 0},    // the left stroke; pressed (scale 0.94) it lies inside
      {60, 160, 232, 74, 60, 102, 217},  // the ridge at 38
      {38, 160, 232, 74, 60, 102, -1},   // its round cap, past its end at 22
      {60, 152, 20, 20, 20, 56, 119},    // the fill: white 0.08 at 0.55
      {60, 225, 232, 74, 60, 102, -1},   // "BRAKE"
      {60, 218, 20, 20, 20, 56, -1},     // above its box
      {10, 186, 0, 0, 0, 0, 0},          // outside the pedal
  };
  for (bool pressed : {false, true}) {
    Pic pic(400, 300);
    TouchViews v = hidden();
    v.pedal_shown = true, v.pedal_x = 60, v.pedal_y = 186;
    v.pedal_pressed = pressed, v.pedal_alpha = pressed ? 0.85f : 0.4f, v.pedal_scale = pressed ? 0.94f : 1.0f;
    pic.draw(1, v);
    for (const Case& c : cases) {
      const int a = pressed ? c.pressed : c.released;
      if (a < 0) continue;
      SCOPED_TRACE(testing::Message() << (pressed ? "pressed " : "released ") << c.x << ", " << c.y);
      const Px p = pic.at(c.x, c.y);
      EXPECT_EQ(p.a, a);
      if (a) {
        EXPECT_TRUE(is_rgb(p, c.r, c.g, c.b)) << p.r << " " << p.g << " " << p.b;
      }
    }
  }
}

// The pause button centred at (200, 30): its box from (172, 8), bars at
// x 189..196 and 203..210, y 18..41, over white.
TEST(TouchLook, PauseBarsAndTheirShadow) {
  for (bool lit : {false, true}) {
    SCOPED_TRACE(lit);
    Pic pic(400, 100, 0xFFFFFFFF);
    TouchViews v = hidden();
    v.pause_shown = true, v.pause_lit = lit, v.pause_x = 200, v.pause_y = 30, v.pause_alpha = lit ? 1.0f : 0.75f;
    pic.draw(1, v);
    EXPECT_EQ(pic.at(193, 30).r, 255);  // a bar
    EXPECT_EQ(pic.at(207, 30).g, 255);
    const Px gap = pic.at(199, 30), near = pic.at(187, 30), far = pic.at(182, 30);
    EXPECT_LT(gap.r, 255);  // the shadow darkens between the bars ...
    EXPECT_TRUE(gap.r == gap.g && gap.g == gap.b);
    EXPECT_LT(near.r, 255);  // ... and round them
    EXPECT_LT(pic.at(193, 16).r, 255);
    EXPECT_EQ(far.r, 255);  // not beyond its reach
    EXPECT_EQ(pic.at(193, 12).r, 255);
  }
  // The bars' own opacity: 0.75, lit 1.0 (on a transparent picture, no
  // shadow under a bar's middle).
  for (bool lit : {false, true}) {
    Pic pic(400, 100);
    TouchViews v = hidden();
    v.pause_shown = true, v.pause_x = 200, v.pause_y = 30, v.pause_alpha = lit ? 1.0f : 0.75f;
    pic.draw(1, v);
    const Px bar = pic.at(192, 30);
    EXPECT_TRUE(is_rgb(bar, 255, 255, 255));
    EXPECT_EQ(bar.a, lit ? 255 : 191);
    EXPECT_LT(pic.at(189, 18).a, bar.a);  // a rounded corner
  }
}

// The note centred at (200, 40) over white: sized to its text, black at 0.6
// with white text, fading from 1.6 s to 2 s after it is shown.
TEST(TouchLook, NoteBoxFitsItsTextAndFades) {
  const char* text = "  Sound filter: off  ";
  const int32_t tw = ui_text_width(15, text);
  ASSERT_GT(tw, 20);
  const int left = 200 - tw / 2, right = left + tw - 1;
  struct Case {
    double after;
    int box;  // the box's grey over white
  } cases[] = {{0, 102}, {1.6, 102}, {1.8, 178}, {2.0, 255}, {5, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    Pic pic(400, 100, 0xFFFFFFFF);
    TouchViews v = hidden();
    v.note = text, v.note_x = 200, v.note_y = 40, v.note_at = 50;
    pic.draw(1, v, 50 + c.after);
    EXPECT_NEAR(pic.at(left + 2, 40).r, c.box, 1);  // a blank's
    EXPECT_NEAR(pic.at(right - 2, 40).r, c.box, 1);
    EXPECT_NEAR(pic.at(200, 32).r, c.box, 1);  // above the text, inside the box (31 .. 48)
    EXPECT_EQ(pic.at(left - 2, 40).r, 255);    // outside it
    EXPECT_EQ(pic.at(right + 2, 40).r, 255);
    EXPECT_EQ(pic.at(200, 29).r, 255);
    EXPECT_EQ(pic.at(200, 51).r, 255);
    EXPECT_EQ(pic.at(left + 12, 40).r, 255);  // the "S", white on the box
  }
}

TEST(TouchLook, ClipsAtThePicturesEdgesAndRefusesBadInput) {
  TouchViews v = hidden();
  v.wheel_shown = true, v.wheel_x = 0, v.wheel_y = 0, v.wheel_deg = 33;
  v.pedal_shown = true, v.pedal_x = 140, v.pedal_y = 120, v.pedal_alpha = 0.85f, v.pedal_scale = 0.94f;
  v.pause_shown = true, v.pause_x = 160, v.pause_y = 0, v.pause_alpha = 1;
  v.note = "  Sound filter: 8 kHz  ", v.note_x = -5, v.note_y = 120, v.note_at = 0;
  // Each view cut at an edge or a corner: the wheel's ring, the pedal's
  // fill, the pause button's bar and the note's box; at 3 pixels per point
  // the hub fills the corner.
  Pic pic(160, 120);
  pic.draw(1, v, 1);
  EXPECT_TRUE(is_rgb(pic.at(45, 45), 245, 211, 74));
  EXPECT_TRUE(is_rgb(pic.at(120, 90), 20, 20, 20));
  EXPECT_TRUE(is_rgb(pic.at(150, 5), 255, 255, 255));
  EXPECT_EQ(pic.at(2, 111).a, 153);  // above the text
  Pic big(160, 120);
  big.draw(3, v, 1);
  EXPECT_TRUE(is_rgb(big.at(10, 10), 245, 211, 74));

  Pic untouched(160, 120, 0xFF102030), before = untouched;
  for (float scale : {0.0f, -1.0f, NAN, INFINITY, 1e9f}) untouched.draw(scale, v, 1);
  touch_look_draw(nullptr, 160, 120, 1, v, 1);
  touch_look_draw(untouched.px.data(), 0, 120, 1, v, 1);
  touch_look_draw(untouched.px.data(), 160, -1, 1, v, 1);
  TouchViews far = hidden();
  far.wheel_shown = true, far.wheel_x = 1e30f, far.wheel_y = 10;
  far.pedal_shown = true, far.pedal_x = NAN, far.pedal_y = 10, far.pedal_alpha = 1, far.pedal_scale = 1;
  far.pause_shown = true, far.pause_x = 10, far.pause_y = -1e9f, far.pause_alpha = 1;
  untouched.draw(1, far, 0);
  far.wheel_x = 10, far.wheel_deg = NAN;
  far.pedal_x = 10, far.pedal_scale = 1e20f;
  untouched.draw(1, far, 0);
  EXPECT_EQ(untouched.px, before.px);
}

}  // namespace
