// The touch controls on a fake game table and an injected clock: roles, the
// wheel and brake as the touch pad, menu taps and swipes, gestures, the
// sound filter, the paint shop's pointer, front changes, the pause button
// and SDL's events as touches.
#include "phone/touch.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/phone/data_home.h"

namespace {

struct Call {
  std::string what;
  float a, b;
  bool operator==(const Call& o) const { return what == o.what && a == o.a && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Call& c) { return os << c.what << "(" << c.a << ", " << c.b << ")"; }

struct Fake {
  double t = 100;
  bool b_front = false, vx_driving = false, hlv_driving = false, wants_pointer = false;
  float speed = 20;
  std::vector<Call> calls;
} f;

void rec(const char* w, float a = 0, float b = 0) { f.calls.push_back({w, a, b}); }

const TouchGame fake_table{
    [] { return int(f.b_front); },
    [] { return int32_t(f.vx_driving); },
    [](int32_t k) { rec("vx_key", float(k)); },
    [](float x, float y) { rec("vx_tap", x, y); },
    [] { return int(f.hlv_driving); },
    [] { return f.speed; },
    [](float x, float y) { rec("tap", x, y); },
    [](float dx, float dy) { rec("swipe", dx, dy); },
    [](int b) { rec("press", float(b)); },
    [](int s, float x, float y) { rec(s == 0 ? "up" : s == 1 ? "down" : "second", x, y); },
    [] { return int(f.wants_pointer); },
    [](int hz) { rec("lowpass", float(hz)); },
    [] { return f.t; },
};

// Surface 1000 x 400, game frame from x 100, 800 wide.
constexpr float W = 1000, H = 400;

class Touch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(phone_data_home("touchtest").empty());
    f = Fake{};
    touch_game_install(&fake_table);
    touch_reset();
    touch_layout(W, H, 20, TouchRect{100, 0, 800, 400});
    touch_tick();
    f.calls.clear();
  }
  void drive(bool b_front) {
    f.b_front = b_front;
    (b_front ? f.vx_driving : f.hlv_driving) = true;
    touch_tick();
  }
  static void down(uint64_t id, float x, float y) {
    TouchFinger t{id, x, y};
    touch_down(&t, 1);
  }
  static void move(uint64_t id, float x, float y) {
    TouchFinger t{id, x, y};
    touch_move(&t, 1);
  }
  static void up(uint64_t id, float x, float y) {
    TouchFinger t{id, x, y};
    touch_up(&t, 1);
  }
  std::string defaults() {
    std::ifstream in(std::string(host_save_dir()) + "/defaults.cfg");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(Touch, RolesFollowDrivingThePaintShopAndFingersHeld) {
  drive(false);
  down(1, 250, 200);  // 25 %: brake
  down(2, 500, 200);  // wheel
  down(3, 700, 200);  // the wheel is held: none
  down(4, 100, 100);  // a second brake finger brakes too
  EXPECT_EQ(touch_role(1), touch_brake);
  EXPECT_EQ(touch_role(2), touch_wheel);
  EXPECT_EQ(touch_role(3), touch_none);
  EXPECT_EQ(touch_role(4), touch_brake);
  touch_reset();

  f.hlv_driving = false;
  down(1, 100, 100);
  down(2, 900, 100);
  EXPECT_EQ(touch_role(1), touch_menu);
  EXPECT_EQ(touch_role(2), touch_none);
  touch_reset();

  f.wants_pointer = true;
  down(1, 500, 100);
  down(2, 600, 100);
  EXPECT_EQ(touch_role(1), touch_paint);
  EXPECT_EQ(touch_role(2), touch_none);
  touch_reset();
  // Game B front: no pointer even when game A would want one.
  f.b_front = true;
  touch_tick();
  down(1, 500, 100);
  EXPECT_EQ(touch_role(1), touch_menu);
}

TEST_F(Touch, TheWheelSteersFollowsTheFingerAndLetsGo) {
  drive(false);
  down(1, 500, 200);
  EXPECT_TRUE(touch_views().wheel_shown);
  TouchPadSample p = touch_pad_sample();
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.buttons, 1u);  // accelerating
  move(1, 650, 210);
  p = touch_pad_sample();
  EXPECT_FLOAT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.buttons, 1u);
  EXPECT_FLOAT_EQ(touch_views().wheel_x, 560);
  EXPECT_FLOAT_EQ(touch_views().wheel_y, 200);  // y stays
  EXPECT_FLOAT_EQ(touch_views().wheel_deg, 120);
  move(1, 620, 210);
  EXPECT_NEAR(touch_pad_sample().x, 0.667f, 0.001f);
  move(1, 300, 210);  // past full lock to the left: the origin follows
  EXPECT_FLOAT_EQ(touch_pad_sample().x, -1.0f);
  EXPECT_FLOAT_EQ(touch_views().wheel_x, 390);
  up(1, 300, 210);
  p = touch_pad_sample();
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.buttons, 0u);
  EXPECT_FALSE(touch_views().wheel_shown);
}

TEST_F(Touch, BrakingReversesGameABelowThreeAndGameBUsesBitTwo) {
  drive(false);
  f.speed = 2.5f;
  down(1, 100, 200);
  EXPECT_TRUE(touch_views().pedal_pressed);
  EXPECT_FLOAT_EQ(touch_views().pedal_alpha, 0.85f);
  TouchPadSample p = touch_pad_sample();
  EXPECT_EQ(p.buttons, 1u);
  EXPECT_EQ(p.y, 1.0f);
  f.speed = 20;  // the latch holds
  p = touch_pad_sample();
  EXPECT_EQ(p.buttons, 1u);
  EXPECT_EQ(p.y, 1.0f);
  up(1, 100, 200);
  EXPECT_FALSE(touch_views().pedal_pressed);
  EXPECT_FLOAT_EQ(touch_views().pedal_alpha, 0.4f);
  p = touch_pad_sample();
  EXPECT_EQ(p.buttons, 0u);

  down(1, 100, 200);  // at 20: brake, then reverse once slow
  p = touch_pad_sample();
  EXPECT_EQ(p.buttons, 2u);
  EXPECT_EQ(p.y, 0.0f);
  f.speed = 2.9f;
  p = touch_pad_sample();
  EXPECT_EQ(p.buttons, 1u);
  EXPECT_EQ(p.y, 1.0f);
  // Two brake fingers: lifting one keeps braking.
  down(2, 150, 100);
  up(1, 100, 200);
  EXPECT_EQ(touch_pad_sample().y, 1.0f);
  up(2, 150, 100);
  touch_reset();

  drive(true);
  down(1, 500, 200);
  move(1, 545, 200);
  down(2, 100, 200);
  p = touch_pad_sample();
  EXPECT_EQ(p.buttons, 4u);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_FLOAT_EQ(p.x, 0.5f);
}

TEST_F(Touch, MenuTapsAndSwipes) {
  struct Case {
    bool b_front;
    float dx, dy;
    double secs;
    std::vector<Call> want;
  };
  // From (500, 200); the game frame starts at x 100 and is 800 x 400.
  const Case cases[] = {
      {true, 10, 0, 0.2, {{"vx_tap", 0.5125f, 0.5f}}},
      {true, 0, 0, 0.3, {}},  // too long for a tap, too short for a swipe
      {true, 40, 0, 0.2, {{"vx_key", 2, 0}}},
      {true, -40, 10, 0.2, {{"vx_key", 3, 0}}},
      {true, 10, -40, 0.2, {{"vx_key", 1, 0}}},
      {true, 0, 40, 1.0, {{"vx_key", 0, 0}}},
      {true, 20, 0, 0.2, {}},
      {false, 12, 0, 0.25, {{"tap", 0.515f, 0.5f}}},
      {false, -30, 40, 0.5, {{"swipe", -30, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.b_front << " " << c.dx << "," << c.dy << " " << c.secs);
    f.b_front = c.b_front;
    touch_tick();
    f.calls.clear();
    down(1, 500, 200);
    f.t += c.secs;
    up(1, 500 + c.dx, 200 + c.dy);
    EXPECT_EQ(f.calls, c.want);
  }
  // No game frame: no tap.
  touch_layout(W, H, 20, TouchRect{0, 0, 0, 0});
  f.calls.clear();
  down(1, 500, 200);
  up(1, 500, 200);
  EXPECT_TRUE(f.calls.empty());
  // A cancelled touch sends nothing.
  touch_layout(W, H, 20, TouchRect{100, 0, 800, 400});
  down(1, 500, 200);
  TouchFinger t{1, 560, 200};
  touch_cancel(&t, 1);
  EXPECT_TRUE(f.calls.empty());
}

TEST_F(Touch, TwoFingerTapsPauseUnlessMovedOrSlow) {
  struct Case {
    bool b_front;
    float moved;
    double secs;
    std::vector<Call> want;
  };
  const Case cases[] = {
      {true, 0, 0.3, {{"vx_key", 5, 0}}},
      {false, 5, 0.375, {{"press", 0x1000, 0}}},
      {false, 15, 0.2, {}},
      {true, 0, 0.5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.b_front << " " << c.moved << " " << c.secs);
    f.b_front = c.b_front;
    touch_tick();
    f.calls.clear();
    down(1, 400, 200);
    down(2, 600, 200);
    move(2, 600 + c.moved, 200);
    f.t += c.secs;
    up(1, 400, 200);
    up(2, 600 + c.moved, 200);
    EXPECT_EQ(f.calls, c.want);
  }
}

TEST_F(Touch, ThreeFingerTapsStepTheSoundFilter) {
  EXPECT_EQ(audio_filter_current(), 5000);
  auto three = [&](double secs) {
    f.calls.clear();
    for (uint64_t i = 1; i <= 3; i++) down(i, 300 + 100 * i, 200);
    f.t += secs;
    TouchFinger all[3] = {{1, 400, 200}, {2, 500, 200}, {3, 600, 200}};
    touch_up(all, 3);
  };
  const struct {
    int hz;
    const char* note;
  } steps[] = {{0, "  Sound filter: off  "},   {8000, "  Sound filter: 8 kHz  "}, {7000, "  Sound filter: 7 kHz  "},
               {6000, "  Sound filter: 6 kHz  "}, {5000, "  Sound filter: 5 kHz  "}};
  for (const auto& s : steps) {
    three(0.2);
    EXPECT_EQ(f.calls, (std::vector<Call>{{"lowpass", float(s.hz), 0}}));
    EXPECT_EQ(touch_views().note, s.note);
    EXPECT_EQ(audio_filter_current(), s.hz);
  }
  EXPECT_EQ(touch_views().note_x, 500);
  EXPECT_EQ(touch_views().note_y, 54);
  EXPECT_EQ(touch_note_alpha(f.t + 1.6), 1.0f);
  EXPECT_NEAR(touch_note_alpha(f.t + 1.8), 0.5f, 1e-4);
  EXPECT_EQ(touch_note_alpha(f.t + 2.0), 0.0f);

  three(0.5);  // too slow
  EXPECT_TRUE(f.calls.empty());
  EXPECT_EQ(audio_filter_current(), 5000);

  // Other defaults survive; a value off the list steps to 8000; a bad one
  // reads as absent.
  const std::string path = std::string(host_save_dir()) + "/defaults.cfg";
  auto put = [&](const char* text) {
    FILE* o = fopen(path.c_str(), "w");
    fputs(text, o);
    fclose(o);
  };
  put("other=1\naudioLowpassHz=1234\n");
  three(0.2);
  EXPECT_EQ(defaults(), "other=1\naudioLowpassHz=8000\n");
  for (const char* bad : {"audioLowpassHz=12k\n", "audioLowpassHz=\n", "audioLowpassHz=99999999999\n", "audioLowpassHzz=0\n"}) {
    put(bad);
    EXPECT_EQ(audio_filter_current(), 5000) << bad;
  }
}

TEST_F(Touch, ThePaintShopsPointer) {
  f.wants_pointer = true;
  // Quick tap: one click at the touch-down point.
  down(1, 500, 200);
  f.t += 0.03;
  touch_tick();
  up(1, 504, 200);
  EXPECT_EQ(f.calls, (std::vector<Call>{{"down", 0.5f, 0.5f}, {"up", 0.5f, 0.5f}}));

  // Held 0.1 s: pressed at the start by the tick, released at the lift point.
  f.calls.clear();
  down(1, 500, 200);
  f.t += 0.1;
  touch_tick();
  up(1, 580, 200);
  EXPECT_EQ(f.calls, (std::vector<Call>{{"down", 0.5f, 0.5f}, {"up", 0.6f, 0.5f}}));

  // A drag: pressed at the start once past 6 points, then follows.
  f.calls.clear();
  down(1, 500, 200);
  move(1, 505, 200);
  move(1, 580, 200);
  move(1, 660, 200);
  up(1, 660, 200);
  EXPECT_EQ(f.calls, (std::vector<Call>{
                         {"down", 0.5f, 0.5f}, {"down", 0.6f, 0.5f}, {"down", 0.7f, 0.5f}, {"up", 0.7f, 0.5f}}));

  // A second finger before the press: a second-button click at the first
  // finger's start, and nothing else.
  f.calls.clear();
  down(1, 500, 200);
  down(2, 700, 200);
  f.t += 0.1;
  touch_tick();
  move(1, 508, 200);  // past 6 points: no press with two fingers
  up(2, 700, 200);
  up(1, 500, 200);
  EXPECT_EQ(f.calls, (std::vector<Call>{{"second", 0.5f, 0.5f}, {"up", 0.5f, 0.5f}}));

  // Cancelled before the press: nothing; after it: released.
  f.calls.clear();
  down(1, 500, 200);
  TouchFinger t{1, 500, 200};
  touch_cancel(&t, 1);
  EXPECT_TRUE(f.calls.empty());
  down(1, 500, 200);
  move(1, 520, 200);
  touch_cancel(&t, 1);
  EXPECT_EQ(f.calls.back(), (Call{"up", 0.5f, 0.5f}));

  // A reset while pressed releases at the start.
  f.calls.clear();
  down(1, 500, 200);
  move(1, 580, 200);
  touch_reset();
  EXPECT_EQ(f.calls.back(), (Call{"up", 0.5f, 0.5f}));
}

TEST_F(Touch, AFrontChangeDropsSteeringBrakeAndTheGesture) {
  drive(false);
  down(1, 500, 200);
  move(1, 510, 200);
  down(2, 100, 200);
  ASSERT_EQ(touch_pad_sample().buttons, 2u);
  f.b_front = true;  // game B's menus
  touch_tick();
  const TouchPadSample p = touch_pad_sample();
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.buttons, 0u);
  EXPECT_FALSE(touch_views().wheel_shown);
  EXPECT_FALSE(touch_views().pedal_pressed);
  EXPECT_FALSE(touch_views().pedal_shown);
  EXPECT_FALSE(touch_views().pause_shown);
  // The two fingers lifted quickly afterwards pause nothing.
  f.calls.clear();
  up(1, 510, 200);
  up(2, 100, 200);
  EXPECT_TRUE(f.calls.empty());
}

TEST_F(Touch, ThePauseButtonAndPedalShowWhileDriving) {
  EXPECT_FALSE(touch_views().pause_shown);
  drive(true);
  EXPECT_TRUE(touch_views().pause_shown);
  EXPECT_TRUE(touch_views().pedal_shown);
  EXPECT_EQ(touch_views().pause_x, 500);  // middle of the game frame
  EXPECT_EQ(touch_views().pause_y, 44);   // max(20, 6) + 24
  EXPECT_EQ(touch_views().pedal_x, 150);
  EXPECT_EQ(touch_views().pedal_y, 248);
  touch_layout(W, H, 0, TouchRect{0, 0, 0, 0});
  EXPECT_EQ(touch_views().pause_y, 30);
  touch_layout(W, H, 20, TouchRect{100, 0, 800, 400});

  // A touch on the button is the button's: lit, no wheel, pause on lift
  // inside it, nothing when it leaves.
  down(1, 510, 40);
  EXPECT_TRUE(touch_views().pause_lit);
  EXPECT_EQ(touch_role(1), touch_none);
  EXPECT_EQ(touch_pad_sample().buttons, 0u);
  up(1, 515, 50);
  EXPECT_EQ(f.calls, (std::vector<Call>{{"vx_key", 5, 0}}));
  EXPECT_FALSE(touch_views().pause_lit);
  down(1, 510, 40);
  up(1, 510, 120);
  EXPECT_EQ(f.calls.size(), 1u);

  f.vx_driving = false;
  touch_tick();
  EXPECT_FALSE(touch_views().pause_shown);
  down(1, 510, 40);
  EXPECT_EQ(touch_role(1), touch_menu);
}

SDL_Event finger(uint32_t type, SDL_TouchID touch, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = touch;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event mouse(uint32_t type, uint32_t which, uint8_t button, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

TEST_F(Touch, SdlFingersAndTheMouseAreTouches) {
  drive(false);
  // Fingers by (touch, finger): the same finger number on two devices is two
  // fingers. Window 2000 x 800 pixels over the 1000 x 400 point surface.
  std::vector<SDL_Event> ev = {
      finger(SDL_FINGERDOWN, 7, 0, 0.5f, 0.5f),    finger(SDL_FINGERDOWN, 8, 0, 0.1f, 0.5f),
      finger(SDL_FINGERMOTION, 7, 0, 0.59f, 0.5f),
      // SDL's mouse events made from touches, and its touches made from the
      // mouse, are dropped.
      mouse(SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, 100, 100),
      finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.8f, 0.5f),
  };
  // Through SDL's queue, as the main loop takes them.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  for (SDL_Event e : ev) ASSERT_EQ(SDL_PushEvent(&e), 1);
  SDL_Event got;
  int taken = 0;
  while (SDL_PollEvent(&got)) taken += touch_sdl_event(&got, W, H, 2000, 800);
  EXPECT_EQ(taken, int(ev.size()));
  TouchPadSample p = touch_pad_sample();
  EXPECT_FLOAT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.buttons, 2u);
  SDL_Event e = finger(SDL_FINGERUP, 8, 0, 0.1f, 0.5f);
  touch_sdl_event(&e, W, H, 2000, 800);
  e = finger(SDL_FINGERUP, 7, 0, 0.59f, 0.5f);
  touch_sdl_event(&e, W, H, 2000, 800);
  EXPECT_EQ(touch_pad_sample().buttons, 0u);

  // The left mouse button is one finger; other buttons are not touches.
  e = mouse(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_RIGHT, 1000, 400);
  EXPECT_EQ(touch_sdl_event(&e, W, H, 2000, 800), 0);
  e = mouse(SDL_MOUSEMOTION, 0, 0, 1200, 400);  // no button: nothing
  touch_sdl_event(&e, W, H, 2000, 800);
  e = mouse(SDL_MOUSEBUTTONDOWN, 0, SDL_BUTTON_LEFT, 1000, 400);
  touch_sdl_event(&e, W, H, 2000, 800);
  e = mouse(SDL_MOUSEMOTION, 0, 0, 1090, 400);
  touch_sdl_event(&e, W, H, 2000, 800);
  EXPECT_FLOAT_EQ(touch_pad_sample().x, 0.5f);
  e = mouse(SDL_MOUSEBUTTONUP, 0, SDL_BUTTON_LEFT, 1090, 400);
  touch_sdl_event(&e, W, H, 2000, 800);
  EXPECT_EQ(touch_pad_sample().buttons, 0u);
  e.type = SDL_KEYDOWN;
  EXPECT_EQ(touch_sdl_event(&e, W, H, 2000, 800), 0);
}

}  // namespace
