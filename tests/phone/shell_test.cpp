// The phone shell on a fake app and an injected clock: the game's arguments,
// the screen's settings and layout, the game thread's start, focus changes
// while steering, the screen's composition, and one run of the SDL loop.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <string>
#include <vector>

#include "phone/app.h"
#include "phone/compositor.h"
#include "phone/screen.h"
#include "phone/touch.h"
#include "phone/touchpad.h"
#include "platform/gpu/gpu.h"
#include "tests/phone/data_home.h"
#include "tests/phone/shell_fakes.h"

namespace {

// The tests hand this clock to the touch controls and pass its value to compositor_tick. No test
// here advances it, so touch timing never depends on how fast the machine runs.
double s_now = 50;
double fake_clock(void) { return s_now; }

// Starts each test with the touch controls reinstalled on the fake clock and the three settings
// variables unset, because with_env and the loop test leave their values in the process
// environment.
class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs without its
    // data directory.
    ASSERT_FALSE(phone_data_home("shelltest").empty());
    for (const char* v : {"LU_PHONE_SCREEN", "LU_PHONE_INSETS", "LU_PHONE_SCALE"}) unsetenv(v);
    touch_game_install(touch_game_app(fake_clock));
  }
};

// Takes the strings by value so that argv can point at writable characters that live until the
// call returns. The result is a malloc'd array of malloc'd strings owned by the caller, so each
// string is freed once copied and the array last.
std::vector<std::string> game_args(std::vector<std::string> in) {
  std::vector<char*> argv;
  for (std::string& s : in) argv.push_back(s.data());
  argv.push_back(nullptr);
  // The closing null is not counted in argc. An empty list goes in as argc 0 with a null argv, not
  // as an array holding just the null.
  const PhoneArgs a = phone_game_args(int(in.size()), in.empty() ? nullptr : argv.data());
  std::vector<std::string> out;
  for (int i = 0; i < a.argc; i++) {
    out.push_back(a.argv[i]);
    free(a.argv[i]);
  }
  // Must come before the array is freed. The strings are gone by now, but this slot holds the
  // terminator and not one of them.
  EXPECT_EQ(a.argv[a.argc], nullptr);
  free(a.argv);
  return out;
}

TEST_F(Shell, GameArgumentsStartAtTheFirstDoubleDash) {
  using V = std::vector<std::string>;
  // The program name stays, arguments before the first one beginning with "--" are dropped, and
  // the rest pass unchanged. In the fifth case "-x" goes, while "-y" stays because it follows the
  // bare "--". With no arguments at all the name becomes "lustra".
  const struct {
    V in, out;
  } cases[] = {
      {{"app", "-AppleOption", "YES", "--frames", "100"}, {"app", "--frames", "100"}},
      {{}, {"lustra"}},
      {{"app"}, {"app"}},
      {{"app", "one", "two"}, {"app"}},
      {{"app", "-x", "--", "-y", "--z"}, {"app", "--", "-y", "--z"}},
      {{"app", "--headless"}, {"app", "--headless"}},
  };
  for (const auto& c : cases) EXPECT_EQ(game_args(c.in), c.out) << c.in.size();
}

PhoneScreen with_env(const char* screen, const char* insets, const char* scale) {
  // A null value removes the variable instead of leaving it alone, so nothing carries over from
  // the case before.
  const auto set = [](const char* n, const char* v) { v ? setenv(n, v, 1) : unsetenv(n); };
  set("LU_PHONE_SCREEN", screen);
  set("LU_PHONE_INSETS", insets);
  set("LU_PHONE_SCALE", scale);
  return phone_screen_settings();
}

TEST_F(Shell, ScreenSettingsAndTheirRefusals) {
  // The wanted fields are width, height, left, right and top inset, and scale, where 0 means none
  // was given. A refused value falls back to its default. "463,463,0" is refused because 926 - 463
  // - 463 leaves 0 points of width. "80x40" is accepted, but the default insets need 47 + 47 = 94
  // points, so they become 0.
  const struct {
    const char *screen, *insets, *scale;
    PhoneScreen want;
  } cases[] = {
      {nullptr, nullptr, nullptr, {926, 428, 47, 47, 0, 0}},
      {"1280x720", "10,20.5,5", "2", {1280, 720, 10, 20.5f, 5, 2}},
      {"926x", nullptr, nullptr, {926, 428, 47, 47, 0, 0}},
      {"0x428", nullptr, nullptr, {926, 428, 47, 47, 0, 0}},
      {"926x428x1", nullptr, nullptr, {926, 428, 47, 47, 0, 0}},
      {"926.5x428", nullptr, nullptr, {926, 428, 47, 47, 0, 0}},
      {"9000x428", nullptr, nullptr, {926, 428, 47, 47, 0, 0}},
      {nullptr, "47,47", nullptr, {926, 428, 47, 47, 0, 0}},
      {nullptr, "463,463,0", nullptr, {926, 428, 47, 47, 0, 0}},  // no game left
      {nullptr, "-1,0,0", nullptr, {926, 428, 47, 47, 0, 0}},
      {nullptr, "0,0,428", nullptr, {926, 428, 47, 47, 0, 0}},
      {"80x40", nullptr, nullptr, {80, 40, 0, 0, 0, 0}},  // the default insets do not fit
      {nullptr, nullptr, "0", {926, 428, 47, 47, 0, 0}},
      {nullptr, nullptr, "nan", {926, 428, 47, 47, 0, 0}},
      {nullptr, nullptr, "3x", {926, 428, 47, 47, 0, 0}},
      {nullptr, nullptr, "0x2", {926, 428, 47, 47, 0, 0}},
      {nullptr, nullptr, " 2", {926, 428, 47, 47, 0, 0}},
      {nullptr, nullptr, "1.5", {926, 428, 47, 47, 0, 1.5f}},
  };
  for (const auto& c : cases) {
    const PhoneScreen s = with_env(c.screen, c.insets, c.scale);
    const std::string at = std::string(c.screen ? c.screen : "-") + " " + (c.insets ? c.insets : "-") + " " +
                           (c.scale ? c.scale : "-");
    EXPECT_EQ(s.w, c.want.w) << at;
    EXPECT_EQ(s.h, c.want.h) << at;
    EXPECT_EQ(s.inset_left, c.want.inset_left) << at;
    EXPECT_EQ(s.inset_right, c.want.inset_right) << at;
    EXPECT_EQ(s.inset_top, c.want.inset_top) << at;
    // Exact comparison works for the fractions used here, since 20.5 and 1.5 have exact binary
    // values.
    EXPECT_EQ(s.scale, c.want.scale) << at;
  }
}

TEST_F(Shell, LayoutPutsTheGameBetweenTheInsets) {
  // The view has to be loaded before the layout, because loading creates the layer whose drawable
  // size is checked below.
  phone_view_load();
  ASSERT_NE(Screen::layer, nullptr);
  // The game gets 926 - 47 - 47 = 832 points. The settings' scale is 0, so the second argument
  // sets the pixels per point: 832 x 3 = 2496 and 428 x 3 = 1284, while the whole screen is 926 x
  // 3 = 2778 wide.
  ASSERT_TRUE(phone_layout({926, 428, 47, 47, 0, 0}, 3));
  const PhoneLayout& l = phone_current_layout();
  EXPECT_EQ(l.game.x, 47);
  EXPECT_EQ(l.game.y, 0);
  EXPECT_EQ(l.game.w, 832);
  EXPECT_EQ(l.game.h, 428);
  EXPECT_EQ(l.drawable_w, 2496);
  EXPECT_EQ(l.drawable_h, 1284);
  EXPECT_EQ(l.screen_w, 2778);
  uint32_t w = 0, h = 0;
  // The host's window size and the layer's drawable size must both agree with the layout, or the
  // game would render at a size other than the one it is shown at.
  host_window_pixels(&w, &h);
  EXPECT_EQ(w, 2496u);
  EXPECT_EQ(h, 1284u);
  gpu_layer_drawable_size(static_cast<gpu_layer*>(Screen::layer), &w, &h);
  EXPECT_EQ(w, 2496u);
  EXPECT_EQ(h, 1284u);
  // The touch controls measure against the same frame.
  float fx = 0, fy = 0;
  // Takes screen points, insets included: (879 - 47) / 832 = 1 and 214 / 428 = 0.5.
  touch_fraction(47 + 832, 214, &fx, &fy);
  EXPECT_FLOAT_EQ(fx, 1);
  EXPECT_FLOAT_EQ(fy, 0.5f);

  // Rounded to whole points and pixels; a drawable past the targets' limit
  // is no layout and leaves the last one.
  ASSERT_TRUE(phone_layout({926, 428, 44.4f, 44.7f, 0, 1.5f}, 1.5f));
  EXPECT_EQ(phone_current_layout().game.x, 44);
  // 926 - 44.4 - 44.7 = 836.9, which becomes 837 whole points.
  EXPECT_EQ(phone_current_layout().game.w, 837);
  EXPECT_EQ(phone_current_layout().drawable_w, 1256);  // 837 x 1.5 = 1255.5
  EXPECT_EQ(phone_current_layout().drawable_h, 642);
  // 8192 points at 3 pixels each would need a drawable 24576 pixels wide.
  EXPECT_FALSE(phone_layout({8192, 428, 0, 0, 0, 0}, 3));
  host_window_pixels(&w, &h);
  EXPECT_EQ(w, 1256u);
}

TEST_F(Shell, AppearanceBeforeTheFirstLayoutDoesNotStartTheGame) {
  const char* argv[] = {"HalvaneLustra", "-psn_0_1", "--frames", "100", nullptr};
  phone_set_process_args(4, const_cast<char**>(argv));
  // Holds the fake game's main until the test lets go, so the check that the game has not ended
  // cannot race with its thread.
  g_shell.release = false;
  phone_view_load();
  // Returns 1 just for the call that starts the game thread. Without a layout there is no size to
  // start with, so it returns 0 and a later call can still start the game.
  EXPECT_EQ(phone_did_appear(), 0);
  EXPECT_EQ(g_shell.main_calls.load(), 0);
  ASSERT_TRUE(phone_layout({926, 428, 47, 47, 0, 0}, 1));
  EXPECT_EQ(phone_did_appear(), 1);
  // The game's main runs on its own thread, so what it records in g_shell is read after this wait.
  ASSERT_TRUE(shell_wait_main());
  EXPECT_EQ(phone_did_appear(), 0) << "once per process";
  EXPECT_EQ(g_shell.args, (std::vector<std::string>{"HalvaneLustra", "--frames", "100"}));
  EXPECT_TRUE(g_shell.args_terminated);
  EXPECT_EQ(g_shell.thread_name, "lustra");
  EXPECT_GE(g_shell.stack_bytes, size_t(0x1000000));
  int rc = 0;
  EXPECT_FALSE(phone_game_ended(&rc));
  g_shell.release = true;
  // Polls for at least five seconds in all, so a thread that never ends fails the next check
  // instead of hanging the test.
  for (int i = 0; i < 5000 && !phone_game_ended(&rc); i++) SDL_Delay(1);
  EXPECT_TRUE(phone_game_ended(&rc));
  EXPECT_EQ(rc, 7);
  EXPECT_EQ(g_shell.main_calls.load(), 1);
}

// Empties the host's event queue without waiting, so each call returns just what was posted since
// the one before.
std::vector<host_event> drain() {
  std::vector<host_event> out;
  host_event ev;
  while (host_poll_event(&ev, 0)) out.push_back(ev);
  return out;
}

TEST_F(Shell, BackgroundingWhileSteeringLeavesThePadNeutral) {
  phone_view_load();
  ASSERT_TRUE(phone_layout({926, 428, 47, 47, 0, 0}, 1));
  phone_become_active();
  phone_become_active();
  std::vector<host_event> evs = drain();
  ASSERT_EQ(evs.size(), 1u) << "one focus event per change";
  EXPECT_EQ(evs[0].type, HOST_EV_FOCUS);
  EXPECT_EQ(evs[0].down, 1);

  touch_tick();
  // On the 926-point screen, 100 lies in the left part that brakes and 600 in the part that
  // steers. The later move of 150 points is well past full lock, so x stops at 1.
  const TouchFinger wheel{9, 600, 200}, brake{10, 100, 300};
  touch_down(&wheel, 1);
  touch_down(&brake, 1);
  const TouchFinger turned{9, 750, 200};
  touch_move(&turned, 1);
  TouchPadSample p = touch_pad_sample();
  // These two are fatal because the neutral pad checked below would prove nothing if the fingers
  // had not been steering and braking first.
  ASSERT_FLOAT_EQ(p.x, 1.0f);
  ASSERT_NE(p.buttons, 0u);

  // Drops the held fingers at once: the pad is read straight afterwards, with no tick between.
  phone_resign_active();
  p = touch_pad_sample();
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(p.buttons, 0u);
  EXPECT_EQ(touch_role(9), touch_none);
  phone_resign_active();
  evs = drain();
  ASSERT_EQ(evs.size(), 1u);
  // The event is compared byte by byte with a zeroed one, so a stray value in a field that focus
  // events do not use also fails.
  host_event lost{};
  lost.type = HOST_EV_FOCUS;
  EXPECT_EQ(memcmp(&evs[0], &lost, sizeof lost), 0) << "type 4, every other field 0";
  // The finger's later moves and lift steer nothing.
  touch_move(&wheel, 1);
  touch_up(&wheel, 1);
  EXPECT_EQ(touch_pad_sample().x, 0);
  phone_become_active();
  evs = drain();
  ASSERT_EQ(evs.size(), 1u);
  EXPECT_EQ(evs[0].down, 1);
}

TEST_F(Shell, ComposedScreenHasBlackInsetsAndTheGamePicture) {
  // 5 x 2 game picture (BGRA, blue then green columns) at x 2 of a 9 x 3
  // screen, and one cut at the right edge.
  std::vector<uint8_t> game;
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 5; x++) {
      // Blue holds the column and green the row, so a shifted picture or swapped channels show up
      // in the values. The alpha of 0 must come out as 255.
      const uint8_t px[4] = {uint8_t(x), uint8_t(10 + y), uint8_t(200), 0};
      game.insert(game.end(), px, px + 4);
    }
  // The filler is neither black nor a picture colour, so a pixel that compose_screen fails to
  // write is caught.
  std::vector<uint8_t> s(9 * 3 * 4, 0x55);
  compose_screen(s.data(), 9, 3, game.data(), 5, 2, 2, 0);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 9; x++) {
      const uint8_t* p = &s[size_t(y * 9 + x) * 4];
      const bool in = x >= 2 && x < 7 && y < 2;
      const std::vector<int> got{p[0], p[1], p[2], p[3]};
      // The output is RGBA, so red's 200 moves from the third byte to the first and blue, the
      // picture's own column x - 2, to the third.
      const std::vector<int> want = in ? std::vector<int>{200, 10 + y, x - 2, 255} : std::vector<int>{0, 0, 0, 255};
      EXPECT_EQ(got, want) << x << "," << y;
    }
  // At (6, 2) just 9 - 6 = 3 columns and 3 - 2 = 1 row of the picture fit. Screen pixel (8, 2)
  // therefore shows column 2 of row 0, and the row above it is black.
  compose_screen(s.data(), 9, 3, game.data(), 5, 2, 6, 2);
  EXPECT_EQ(s[size_t(2 * 9 + 8) * 4 + 0], 200);  // (2, 0) of the picture
  EXPECT_EQ(s[size_t(2 * 9 + 8) * 4 + 2], 2);
  EXPECT_EQ(s[size_t(1 * 9 + 8) * 4 + 0], 0);
}

// Clears a drawable of the layer to a colour and presents it.
void present_colour(gpu_layer* layer, gpu_command_queue* q, gpu_clear_color c) {
  gpu_drawable* d = gpu_layer_next_drawable(layer);
  // A fatal check in a helper leaves just the helper; the calling test carries on.
  ASSERT_NE(d, nullptr);
  gpu_command_buffer* cb = gpu_command_queue_command_buffer(q);
  gpu_render_pass_desc pass;
  pass.color.texture = gpu_drawable_texture(d);
  pass.color.load = gpu_load_action::clear;
  pass.color.clear_color = c;
  // The pass draws nothing. Beginning it with the clear load action is what fills the texture.
  gpu_render_end_encoding(gpu_command_buffer_render_encoder(cb, pass));
  gpu_command_buffer_present_drawable(cb, d);
  gpu_command_buffer_commit(cb);
  // Waits for the GPU so that the picture is finished before the test's next compositor tick uses
  // it.
  gpu_command_buffer_wait_until_completed(cb);
  gpu_release(cb);
  gpu_release(d);
}

// The shown screen's pixels (BGRA), from the compositor's layer.
std::vector<uint8_t> shown(uint32_t* w) {
  gpu_texture* t = gpu_layer_last_picture(compositor_layer());
  EXPECT_NE(t, nullptr);
  // A function that returns a value cannot use ASSERT_NE, so the null case leaves by hand. The
  // width then keeps the caller's 0.
  if (!t) return {};
  *w = gpu_texture_width(t);
  const uint32_t h = gpu_texture_height(t);
  std::vector<uint8_t> px(size_t(*w) * h * 4);
  gpu_texture_get_bytes(t, px.data(), size_t(*w) * 4, {0, 0, *w, h});
  gpu_release(t);
  return px;
}

TEST_F(Shell, EachTickShowsTheGameViewsLastPictureAtTheGameFrame) {
  gpu_device* dev = gpu_device_default();
  ASSERT_NE(dev, nullptr);
  gpu_command_queue* q = gpu_device_new_command_queue(dev, 0);
  phone_view_load();
  ASSERT_TRUE(phone_layout({20, 10, 3, 2, 0, 0}, 1));
  // The game frame covers points 3 to 17, because 20 - 3 - 2 = 15. At two pixels per point it
  // fills columns 3 x 2 = 6 up to 18 x 2 - 1 = 35, and the checks below sit on both sides of each
  // edge.
  gpu_layer* out = gpu_layer_new_offscreen(40, 20);  // the window at twice the screen's pixels
  compositor_open(out);
  compositor_tick(s_now);
  uint32_t w = 0;
  std::vector<uint8_t> px = shown(&w);
  ASSERT_EQ(w, 40u);
  for (size_t i = 0; i < px.size(); i += 4) ASSERT_EQ(px[i] + px[i + 1] + px[i + 2], 0) << "black before a picture";

  present_colour(static_cast<gpu_layer*>(Screen::layer), q, {1, 0, 0, 1});
  compositor_tick(s_now);
  px = shown(&w);
  // Captures px and w by reference, so it reads whichever picture shown() returned last.
  const auto red_at = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = &px[(size_t(y) * w + x) * 4];
    return p[2] > 250 && p[1] < 5 && p[0] < 5;
  };
  const auto black_at = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = &px[(size_t(y) * w + x) * 4];
    return p[0] + p[1] + p[2] == 0;
  };
  for (uint32_t y : {0u, 10u, 19u}) {
    EXPECT_TRUE(black_at(5, y)) << y;   // left inset: screen x 0..2
    EXPECT_TRUE(red_at(6, y)) << y;     // game frame: screen x 3..17
    EXPECT_TRUE(red_at(35, y)) << y;
    EXPECT_TRUE(black_at(36, y)) << y;  // right inset: screen x 18, 19
  }
  // A picture drawn but not presented changes nothing.
  gpu_drawable* d = gpu_layer_next_drawable(static_cast<gpu_layer*>(Screen::layer));
  gpu_release(d);
  compositor_tick(s_now);
  px = shown(&w);
  EXPECT_TRUE(red_at(20, 5));
  gpu_release(q);
}

// The loop on SDL's dummy driver: the launch posts focus gained and starts
// the game; a pushed finger steers through the touch controls in the
// screen's points; focus lost drops it; the run ends with lu_main's result.
struct Run {
  int ticks = 0;
  // Both start at -1, which is neither expected result, so a step that never ran fails the test.
  float steered = -1, after_focus = -1;
  std::vector<host_event> events;
} s_run;

// Acts out one step per tick. Pushed events reach the controls when the loop next takes SDL's
// queue, so each effect is read on a later tick than its push: the finger goes down on 1, moves on
// 2 and is measured on 3, where focus is lost, and tick 4 sees the result.
void run_tick(void*) {
  Run& r = s_run;
  const auto push_finger = [](uint32_t type, float x) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 3;
    e.tfinger.fingerId = 1;
    // SDL gives finger positions as fractions of the window, so the points are divided by the
    // default screen width.
    e.tfinger.x = x / 926.0f;
    e.tfinger.y = 0.5f;
    SDL_PushEvent(&e);
  };
  switch (++r.ticks) {
    case 1: push_finger(SDL_FINGERDOWN, 600); break;
    case 2: push_finger(SDL_FINGERMOTION, 750); break;
    case 3: {
      r.steered = touch_pad_sample().x;
      SDL_Event e{};
      e.type = SDL_WINDOWEVENT;
      e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
      SDL_PushEvent(&e);
      break;
    }
    case 4:
      r.after_focus = touch_pad_sample().x;
      host_event ev;
      while (host_poll_event(&ev, 0)) r.events.push_back(ev);
      // Lets the fake main return, which ends the run. Until the loop notices, further ticks may
      // come and do nothing, so the test asks for at least 4.
      g_shell.release = true;
      break;
    default: break;
  }
}

TEST_F(Shell, TheLoopTurnsSdlEventsIntoTouchesAndFocus) {
  // One pixel per point makes the final picture exactly 926 x 428 pixels, as the last check
  // expects.
  setenv("LU_PHONE_SCALE", "1", 1);
  g_shell.release = false;
  g_shell.result = 3;
  const char* argv[] = {"HalvaneLustra", nullptr};
  const PhoneHooks hooks{fake_clock, run_tick, nullptr};
  // Blocks until the fake main returns, so the result and hooks must be set up before it.
  EXPECT_EQ(phone_run(1, const_cast<char**>(argv), &hooks), 3);
  EXPECT_EQ(g_shell.media_now, &fake_clock) << "the controls run on the hook's clock";
  EXPECT_EQ(g_shell.args, std::vector<std::string>{"HalvaneLustra"});
  EXPECT_GE(s_run.ticks, 4);
  EXPECT_FLOAT_EQ(s_run.steered, 1.0f);
  EXPECT_EQ(s_run.after_focus, 0);
  // Fatal, because the lines below index both events: focus gained from the launch, then lost from
  // tick 3.
  ASSERT_EQ(s_run.events.size(), 2u);
  EXPECT_EQ(s_run.events[0].type, HOST_EV_FOCUS);
  EXPECT_EQ(s_run.events[0].down, 1);
  EXPECT_EQ(s_run.events[1].type, HOST_EV_FOCUS);
  EXPECT_EQ(s_run.events[1].down, 0);
  uint32_t w = 0;
  EXPECT_EQ(shown(&w).size(), size_t(926 * 428 * 4));
}

}  // namespace
