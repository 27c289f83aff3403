// Player input mapping under the default bindings, and the controller
// banner's three seconds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/lu_input.h"
#include "app/lu_option.h"
#include "tests/app/app_host.h"

namespace {

// Keys held by scan code, in a table of exactly 256 bytes (a read past it is
// caught by the address sanitizer).
std::unique_ptr<uint8_t[]> keys_of(std::initializer_list<int> held) {
  // The trailing parentheses zero the whole table, so keys that are not listed read as up. 0x80
  // marks a held key.
  std::unique_ptr<uint8_t[]> k(new uint8_t[256]());
  for (int s : held) k[size_t(s)] = 0x80;
  return k;
}

// pov is set by hand because zero-initialising would leave it at 0 rather than -1.
host_pad pad_of(uint32_t buttons, float lx = 0, float ly = 0) {
  host_pad p{};
  p.lx = lx;
  p.ly = ly;
  p.buttons = buttons;
  p.pov = -1;
  return p;
}

}  // namespace

TEST(PlayerDrive, BindingsToConsoleButtons) {
  const struct {
    const char* what;
    int player;
    std::initializer_list<int> keys;
    // Tells a row without a controller, where the call gets a null pad, from one with an idle
    // controller, since both would hold a zeroed pad.
    bool with_pad;
    host_pad pad;
    // Bits of held keys add up: 0x2C gives 0x8800 and 0x2E adds 0x0400, hence 0x8C00 for both.
    // Left and right together keep both bits, 0x0200 and 0x0100, while their x values cancel to 0.
    uint16_t buttons;
    // Full deflection is 80 either way. The stick rows fit (v - 0.08) / 0.92 * 80 with the
    // fraction dropped: 0.5 gives 36.5, so 36, and values up to 0.08 give 0.
    int x, y;
  } cases[] = {
      {"nothing", 0, {}, false, {}, 0, 0, 0},
      {"accelerate", 0, {0x2C}, false, {}, 0x8800, 0, 0},
      {"reverse and accelerate", 0, {0x2C, 0x2E}, false, {}, 0x8C00, 0, -80},
      {"brake", 0, {0x2D}, false, {}, 0x4000, 0, 0},
      {"left and right together", 0, {0xCB, 0xCD}, false, {}, 0x0300, 0, 0},
      {"left", 0, {0xCB}, false, {}, 0x0200, -80, 0},
      {"gears and view", 0, {0x11, 0x10, 0x17}, false, {}, 0x0038, 0, 0},
      {"player 2's keys", 1, {0x1E, 0x23}, false, {}, 0x8900, 80, 0},
      {"player 1's keys do not drive player 2", 1, {0x2C, 0xCB}, false, {}, 0, 0, 0},
      {"pad A and right", 0, {}, true, pad_of(1u << 0 | 1u << 13), 0x8900, 80, 0},
      {"stick 0.5", 0, {}, true, pad_of(0, 0.5f), 0, 36, 0},
      {"stick -0.5", 0, {}, true, pad_of(0, -0.5f), 0, -36, 0},
      {"stick 0.08", 0, {}, true, pad_of(0, 0.08f), 0, 0, 0},
      {"stick -0.07", 0, {}, true, pad_of(0, -0.07f), 0, 0, 0},
      {"stick beyond 1", 0, {}, true, pad_of(0, 3.0f), 0, 80, 0},
      {"stick held, steer key wins", 0, {0xCB}, true, pad_of(0, 0.5f), 0x0200, -80, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto k = keys_of(c.keys);
    // These starting values match no row, so an output the call leaves unwritten fails the checks.
    uint16_t b = 0xFFFF;
    int8_t x = 99, y = 99;
    lu_player_drive(c.player, k.get(), c.with_pad ? &c.pad : nullptr, &b, &x, &y);
    EXPECT_EQ(b, c.buttons);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

// A key bound out of the table's range is never read.
TEST(PlayerDrive, KeyOutsideTheTableIsNotRead) {
  // 256 is the first index past the table, and -5 lies before its start.
  for (int key : {300, 256, -5}) {
    g_app_bind_override = {0, 0, key};
    auto k = keys_of({});
    uint16_t b;
    int8_t x, y;
    lu_player_drive(0, k.get(), nullptr, &b, &x, &y);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(lu_player_actions(0, k.get(), nullptr), 0u);
  }
  // The override is global and would leak into later tests. The checks above are EXPECTs, so a
  // failure still reaches this reset.
  g_app_bind_override = {};
}

TEST(PlayerActions, BindingsAndStick) {
  auto k = keys_of({0x0E, 0x17});
  EXPECT_EQ(lu_player_actions(0, k.get(), nullptr), 1u << 15 | 1u << 7);
  // By the stick scale above, 0.8 gives 62, past the threshold of 60 in either direction.
  const host_pad far_right = pad_of(1u << 6, 0.8f), near_right = pad_of(0, 0.75f), far_left = pad_of(0, -0.8f);
  // With no key table passed, these bits come from the pad alone.
  EXPECT_EQ(lu_player_actions(1, nullptr, &far_right), 1u << 15 | 1u << 4);
  EXPECT_EQ(lu_player_actions(1, nullptr, &near_right), 0u) << "58 is short of 60";
  EXPECT_EQ(lu_player_actions(0, nullptr, &far_left), 1u << 3);
}

TEST(PlayerMenu, FixedKeysBindingsAndPad) {
  const struct {
    const char* what;
    int player;
    std::initializer_list<int> keys;
    bool with_pad;
    host_pad pad;
    uint16_t buttons;
    // Up is positive here, while the pad's ly grows downward: ly -0.5 gives y 36. Unlike in
    // driving, opposite keys do not cancel; right and down win. For player 2 a connected pad
    // silences the keyboard even when it is idle.
    int x, y;
  } cases[] = {
      {"arrows and return", 0, {203, 200, 28}, false, {}, 0x8000, -80, 80},
      {"keypad enter and backspace", 0, {156, 14}, false, {}, 0xC000, 0, 0},
      {"right wins over left, down over up", 0, {203, 205, 200, 208}, false, {}, 0, 80, -80},
      {"player 1's driving keys are not menu keys", 0, {0x2C}, false, {}, 0, 0, 0},
      {"player 2 without a pad uses its bindings", 1, {0x21, 0x13, 0x1E, 0x1F}, false, {}, 0xC000, -80, 80},
      {"player 2 with a pad ignores the keyboard", 1, {0x21, 0x1E}, true, pad_of(0), 0, 0, 0},
      {"pad d-pad and A", 1, {}, true, pad_of(1u << 0 | 1u << 15 | 1u << 14), 0x8000, -80, -80},
      {"pad stick, y up positive", 0, {}, true, pad_of(1u << 1, 0.5f, -0.5f), 0x4000, 36, 36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto k = keys_of(c.keys);
    uint16_t b = 0xFFFF;
    int8_t x = 99, y = 99;
    lu_player_menu(c.player, k.get(), c.with_pad ? &c.pad : nullptr, &b, &x, &y);
    EXPECT_EQ(b, c.buttons);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

// The banner shows for 3 s after the set of controllers changes, polls at
// most every 250 ms, and is not shown again for the same set.
TEST(PadBanner, ThreeSecondsAfterAChange) {
  g_app_host.name[0] = "";
  g_app_host.name[1] = "";
  char lines[2][48] = {};
  // Player 2 has no controller, so one line is returned. The banner keeps its state between calls,
  // so the times in this test must keep rising.
  EXPECT_EQ(lu_pad_banner_at(lines, 1000), 1);
  EXPECT_STREQ(lines[0], "PLAYER 1: KEYBOARD");
  EXPECT_EQ(lu_pad_banner_at(lines, 3999), 1);
  EXPECT_EQ(lu_pad_banner_at(lines, 4000), 0);
  EXPECT_EQ(lu_pad_banner_at(lines, 9000), 0) << "the same set is not shown again";

  g_app_host.name[0] = "xbox\tpad";
  g_app_host.name[1] = "a very long controller name that goes on and on";
  EXPECT_EQ(lu_pad_banner_at(lines, 9100), 0) << "polled at most every 250 ms";
  // The last poll was at 9000, so 9250 is the first time the new names can be seen; the banner
  // then runs to 12250.
  EXPECT_EQ(lu_pad_banner_at(lines, 9250), 2);
  EXPECT_STREQ(lines[0], "PLAYER 1: XBOX PAD");
  // The name is cut to 29 characters, making a line of 39. Names are upper-cased, and the tab in
  // the first one becomes a space.
  EXPECT_STREQ(lines[1], "PLAYER 2: A VERY LONG CONTROLLER NAME T");
  EXPECT_EQ(lu_pad_banner_at(lines, 12249), 2);
  EXPECT_EQ(lu_pad_banner_at(lines, 12250), 0);

  g_app_host.name[1] = "";
  EXPECT_EQ(lu_pad_banner_at(lines, 12600), 1) << "a pad unplugged is a change too";
  EXPECT_STREQ(lines[0], "PLAYER 1: XBOX PAD");
}

// A run's own clock, once installed, times the banner in place of the host's.
uint64_t s_clock_ms;
uint64_t run_clock() { return s_clock_ms; }

TEST(PadBanner, FollowsTheInstalledClock) {
  g_app_host.name[0] = "";
  g_app_host.name[1] = "";
  char lines[2][48] = {};
  lu_pad_banner_clock(run_clock);
  s_clock_ms = 50000;
  // Takes in the keyboard-only set first, so that the name below counts as a change. The result is
  // not checked, as it depends on what earlier tests left behind.
  lu_pad_banner(lines);
  g_app_host.name[0] = "touch";
  // Ten seconds on, both the first banner and the 250 ms poll gap are over.
  s_clock_ms = 60000;
  EXPECT_EQ(lu_pad_banner(lines), 1);
  EXPECT_STREQ(lines[0], "PLAYER 1: TOUCH");
  s_clock_ms = 62999;
  EXPECT_EQ(lu_pad_banner(lines), 1);
  s_clock_ms = 63000;
  EXPECT_EQ(lu_pad_banner(lines), 0) << "three seconds of the run's clock, however long they took";
  // Left installed, run_clock would time later banners by a variable stuck at 63000.
  lu_pad_banner_clock(nullptr);
}
