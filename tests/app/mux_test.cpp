// The host multiplexer on fake builds and a fake phone: events routed to the
// front build's ring, held keys released on a front change, full rings,
// mouse presses while game B is front, the window width, gated pads and
// the touch forwarding.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "app/lu_input.h"
#include "app/lu_overlay.h"
#include "app/mux.h"
#include "tests/app/fake_builds.h"
#include "tests/app/fake_phone.h"

namespace {

host_event key(int vk, int scan, int down) {
  host_event e{};
  e.type = HOST_EV_KEY, e.vk = vk, e.scan = scan, e.down = down;
  return e;
}
host_event typed(int type) {
  host_event e{};
  e.type = type, e.ch = 'a';
  return e;
}
host_event mouse(int x, int y, int buttons) {
  host_event e{};
  e.type = HOST_EV_MOUSE, e.x = x, e.y = y, e.buttons = buttons;
  return e;
}

// Hands events to the phone's queue and runs the router once; what the USA
// build's poll returned first (the rest stays in ring 0).
std::vector<host_event> route(const std::vector<host_event>& evs) {
  for (const host_event& e : evs) g_phone.events.push_back(e);
  std::vector<host_event> got;
  host_event e{};
  if (mux_hlv_host_poll_event(&e, 0)) got.push_back(e);
  return got;
}

std::vector<host_event> drain(int g) {
  std::vector<host_event> out;
  host_event e{};
  auto poll = g == 0 ? mux_hlv_host_poll_event : g == 1 ? mux_vx_host_poll_event : mux_hlvp_host_poll_event;
  while (poll(&e, 0)) out.push_back(e);
  return out;
}

}  // namespace

TEST(Mux, AKeyHeldInGameAIsReleasedThereWhenGameBComesFront) {
  EXPECT_EQ(route({key(0x41, 30, 1)}).size(), 1u);
  mux_front(1);
  const std::vector<host_event> a = drain(0);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].type, HOST_EV_KEY);
  EXPECT_EQ(a[0].vk, 0x41);
  EXPECT_EQ(a[0].scan, 30);
  EXPECT_EQ(a[0].down, 0);
  route({key(0x41, 30, 0)});
  const std::vector<host_event> b = drain(1);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].down, 0);
  mux_front(0);
  EXPECT_TRUE(drain(1).empty());  // game B was sent no press, so owes no release
}

TEST(Mux, TheSameFrontChangesNothingButWakesThePumps) {
  mux_front(1);
  std::atomic<int> got{-1};
  const auto t0 = std::chrono::steady_clock::now();
  std::thread pump([&] {
    host_event e{};
    got = mux_vx_host_poll_event(&e, 20000);
  });
  // The pump may not be waiting yet on a loaded machine: wake until it returns.
  while (got == -1 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    mux_front(1);
  }
  pump.join();
  EXPECT_EQ(got, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  EXPECT_TRUE(drain(0).empty());
}

TEST(Mux, FocusReachesEveryBuildInOrderAndCloseOnlyTheUsaBuild) {
  mux_front(1);
  const std::vector<host_event> first =
      route({key(0x41, 30, 1), typed(HOST_EV_FOCUS), key(0x41, 30, 0), typed(HOST_EV_CLOSE)});
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].type, HOST_EV_FOCUS);
  const std::vector<host_event> b = drain(1);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].type, HOST_EV_KEY);
  EXPECT_EQ(b[1].type, HOST_EV_FOCUS);
  EXPECT_EQ(b[2].type, HOST_EV_KEY);
  const std::vector<host_event> a = drain(0);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].type, HOST_EV_CLOSE);
  ASSERT_EQ(drain(2).size(), 1u);
}

TEST(Mux, AFullRingDropsNewEventsButNeverAnOwedRelease) {
  mux_front(1);
  std::vector<host_event> evs(300, typed(HOST_EV_CHAR));
  route(evs);
  EXPECT_EQ(drain(1).size(), 255u);

  // A held key keeps a slot for its release, through typing and a front change.
  route({key(0x25, 203, 1)});
  route(evs);
  route({key(0x27, 205, 1)});  // a press that finds no room is not held
  mux_front(0);
  const std::vector<host_event> b = drain(1);
  ASSERT_EQ(b.size(), 255u);
  EXPECT_EQ(b.front().vk, 0x25);
  EXPECT_EQ(b.back().type, HOST_EV_KEY);
  EXPECT_EQ(b.back().vk, 0x25);
  EXPECT_EQ(b.back().down, 0);
  EXPECT_EQ(b.back().scan, 203);
  for (size_t i = 1; i + 1 < b.size(); i++) EXPECT_EQ(b[i].type, HOST_EV_CHAR);
}

TEST(Mux, KeysOutsideTheTableAreRoutedButNotHeld) {
  route({key(300, 5, 1), key(-5, 6, 1)});
  EXPECT_EQ(drain(0).size(), 1u);  // the router handed out the first
  mux_front(2);
  EXPECT_TRUE(drain(0).empty());
}

TEST(Mux, AMousePressWhileGameBIsFrontClicksOncePerPressAndIsScaled) {
  ASSERT_EQ(mux_hlv_host_window_open(640, 480, "Halvane"), 1);  // any aspect on: 853 wide
  mux_vx_host_window_open(640, 480, "Vexmoor");
  mux_front(1);
  route({mouse(426, 240, 1), mouse(430, 240, 1), mouse(430, 240, 0), mouse(853, 480, 1)});
  ASSERT_EQ(g_builds.clicks.size(), 2u);
  EXPECT_FLOAT_EQ(g_builds.clicks[0].first, 426.0f / 853.0f);
  EXPECT_FLOAT_EQ(g_builds.clicks[0].second, 0.5f);
  EXPECT_FLOAT_EQ(g_builds.clicks[1].first, 1.0f);
  const std::vector<host_event> b = drain(1);
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[0].x, 426 * 640 / 853);
  EXPECT_EQ(b[0].y, 240);
  EXPECT_EQ(b[3].x, 640);
  EXPECT_EQ(b[3].buttons, 1);
  mux_front(0);
  route({mouse(10, 10, 0), mouse(10, 10, 1)});
  EXPECT_EQ(g_builds.clicks.size(), 2u);  // game A front: no click
}

TEST(Mux, TheWindowIsWideOnlyWithAnyAspect) {
  for (int flag : {1, 0}) {
    g_builds.flag[0][0] = flag;
    mux_hlv_host_window_open(640, 480, "Halvane");
    EXPECT_EQ(g_phone.open_w, flag ? 853u : 640u);
    EXPECT_EQ(g_phone.open_h, 480u);
  }
  g_phone.window_ok = 0;
  g_phone.layer = nullptr;
  EXPECT_EQ(mux_hlv_host_window_open(640, 480, "Halvane"), 0);
  EXPECT_EQ(mux_hlvp_host_window_open(640, 480, "Halvane"), 0);  // neither game A's window nor a layer
}

TEST(Mux, PadsReachOnlyTheFrontBuildLessWhatThePauseMenuHolds) {
  g_phone.pad.lx = 0.5f;
  g_phone.pad.pov = 9000;
  // B held when the pause menu shuts stays hidden until it is released.
  g_phone.pad.buttons = HOST_PAD_MENU;
  ASSERT_EQ(lu_pause_poll(0), 1);
  g_phone.pad.buttons = HOST_PAD_B;
  host_event esc{};
  esc.type = HOST_EV_KEY, esc.scan = 1, esc.down = 1;
  lu_pause_event(&esc);
  ASSERT_EQ(lu_pause_frame(), 0);
  g_phone.pad.buttons = HOST_PAD_A | HOST_PAD_B;
  g_phone.pads_read.clear();
  host_pad p{};
  p.buttons = 0xFFFF;
  EXPECT_EQ(mux_vx_host_pad_read(&p), 0);
  EXPECT_EQ(p.buttons, 0u);
  EXPECT_EQ(p.lx, 0.0f);
  EXPECT_EQ(p.pov, -1);
  EXPECT_TRUE(g_phone.pads_read.empty());
  EXPECT_EQ(mux_hlv_host_pad_read_n(1, &p), 1);
  EXPECT_EQ(p.buttons, uint32_t(HOST_PAD_A));
  EXPECT_EQ(p.lx, 0.5f);
  mux_front(1);
  EXPECT_EQ(mux_hlv_host_pad_read(&p), 0);
  EXPECT_EQ(mux_vx_host_pad_read_n(0, &p), 1);
  EXPECT_EQ(g_phone.pads_read, (std::vector<int>{1, 0}));
}

TEST(Mux, TouchesGoToTheGameABuildThatHoldsTheTurn) {
  mux_hlv_active(2);
  lu_hlv_touch_tap(0.5f, 0.5f);
  lu_hlv_touch_press(0x1000);
  EXPECT_EQ(lu_hlv_race_speed(), 2.0f);
  mux_hlv_active(0);
  lu_hlv_touch_swipe(10.0f, 0.0f);
  lu_hlv_audio_lowpass(4000);
  EXPECT_EQ(g_builds.calls, (std::vector<std::string>{"hlvp_touch_tap", "hlvp_touch_press", "hlvp_race_speed",
                                                       "hlv_touch_swipe", "hlv_audio_lowpass", "hlvp_audio_lowpass"}));
  EXPECT_EQ(lu_quit(), 0);
}

TEST(Mux, ThePauseMenuTakesEventsBeforeTheyAreRouted) {
  // Escape opens the menu (eaten); while open it takes keys and the mouse.
  EXPECT_EQ(route({key(0x1B, 1, 1), typed(HOST_EV_CHAR)}).size(), 1u);
  EXPECT_TRUE(drain(0).empty());
  ASSERT_EQ(lu_pause_poll(0), 1);
  EXPECT_TRUE(route({key(0x41, 30, 1), mouse(1, 1, 1), key(0x41, 30, 0), typed(HOST_EV_FOCUS)}).size() == 1);
  EXPECT_TRUE(drain(0).empty());
  mux_front(1);
  EXPECT_TRUE(drain(0).empty());  // the eaten press is not held
}

TEST(Mux, MessageBoxesOfTheOtherBuildsGoToStandardError) {
  testing::internal::CaptureStderr();
  mux_vx_host_message_box("no disc", nullptr);
  mux_hlvp_host_message_box(nullptr, nullptr);
  mux_vx_host_message_box("x", "Title");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Vexmoor: no disc\nHalvane: \nTitle: x\n");
}
