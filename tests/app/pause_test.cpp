// The app's pause menu on the fake phone's pads and keys: opening, moving
// through its rows, the stick's repeat, buttons held across closing, binding
// a pad button, the key queue, quitting a handed race, the script and the
// panel's pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "app/lu_input.h"
#include "app/lu_option.h"
#include "app/lu_overlay.h"
#include "app/lu_ui.h"
#include "tests/app/fake_builds.h"
#include "tests/app/fake_phone.h"
#include "tests/fixtures/app_font.h"

namespace {

void key(int scan) {
  host_event e{};
  e.type = HOST_EV_KEY, e.scan = scan, e.down = 1;
  EXPECT_EQ(lu_pause_event(&e), 1);
}

// One frame with the pads holding these buttons; the menu's answer.
int frame(uint32_t buttons, float ly = 0.0f) {
  g_phone.pad.buttons = buttons;
  g_phone.pad.ly = ly;
  return lu_pause_frame();
}

class Pause : public testing::Test {
 protected:
  void SetUp() override {
    char t[] = "/tmp/lu_pause_XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    g_phone.save_dir = t;
  }
  void TearDown() override { std::system(("rm -rf '" + g_phone.save_dir + "'").c_str()); }
  void open(int owner) {
    g_phone.pad = {};
    g_phone.pad.buttons = HOST_PAD_MENU;
    ASSERT_EQ(lu_pause_poll(owner), 1);
    g_phone.pad.buttons = 0;
    ASSERT_EQ(lu_pause_frame(), 1);
  }
};

}  // namespace

TEST_F(Pause, FromTheMenusQuitIsHiddenAndUnitsWrapsToResume) {
  g_phone.pad = {};
  EXPECT_EQ(lu_pause_poll(0), 0);
  open(0);
  EXPECT_EQ(lu_overlay_on(), 1);
  EXPECT_EQ(lu_overlay_owner(), 0);
  key(200);  // up from Resume wraps to Units
  key(28);   // accept toggles the units
  EXPECT_EQ(frame(0), 1);
  EXPECT_EQ(lu_option(8), 0);
  key(208);  // down from Units: Resume (no Quit Race)
  key(28);
  EXPECT_EQ(frame(0), 0);
  EXPECT_EQ(lu_overlay_on(), 0);
}

TEST_F(Pause, HoldingTheStickRepeatsFromThe25thFrameEvery6th) {
  lu_option_set(6, 0);
  open(0);
  for (int i = 0; i < 3; i++) key(208);  // Music Volume (row 2 is never shown)
  frame(0);
  g_phone.pad.lx = 0.9f;  // stick right
  int frames[3] = {};
  for (int n = 1; n <= 31; n++) {
    frame(0);
    if (n == 24) frames[0] = lu_option(6);
    if (n == 25) frames[1] = lu_option(6);
    if (n == 31) frames[2] = lu_option(6);
  }
  EXPECT_EQ(frames[0], 1);  // the press
  EXPECT_EQ(frames[1], 2);
  EXPECT_EQ(frames[2], 3);
}

TEST_F(Pause, ButtonsHeldWhileItClosesStayHiddenUntilReleased) {
  open(0);
  EXPECT_EQ(frame(HOST_PAD_A | HOST_PAD_X), 0);  // A on Resume
  EXPECT_EQ(lu_pause_pad_mask(0), uint32_t(HOST_PAD_A | HOST_PAD_X));
  EXPECT_EQ(lu_pause_pad_mask(1), uint32_t(HOST_PAD_A | HOST_PAD_X));
  g_phone.pad.buttons = HOST_PAD_X;
  lu_pause_poll(0);
  EXPECT_EQ(lu_pause_pad_mask(0), uint32_t(HOST_PAD_X));
  g_phone.pad.buttons = 0;
  lu_pause_poll(0);
  EXPECT_EQ(lu_pause_pad_mask(0), 0u);
  EXPECT_EQ(lu_pause_pad_mask(2), 0u);
}

TEST_F(Pause, BindingWaitsForTheAcceptToBeReleasedAndMovesTheButton) {
  open(0);
  key(208);  // Controls
  frame(0);
  frame(HOST_PAD_A);  // opens the controls page on Accelerate
  frame(0);
  frame(HOST_PAD_A);  // asks, with A still held
  for (int i = 0; i < 3; i++) frame(HOST_PAD_A);
  EXPECT_EQ(lu_bind(0, 0, 1), 0);  // A is not bound by the press that asked
  frame(0);
  frame(HOST_PAD_X);
  EXPECT_EQ(lu_bind(0, 0, 1), 2);
  EXPECT_EQ(lu_bind(0, 2, 1), -1);  // reverse had X
  // Menu cannot be bound: it cancels.
  frame(0);
  frame(HOST_PAD_A);
  frame(0);
  frame(HOST_PAD_MENU);
  EXPECT_EQ(lu_bind(0, 0, 1), 2);
  EXPECT_EQ(frame(0), 1);
}

TEST_F(Pause, ThirtyOneQueuedKeysFitAndTheRestAreDropped) {
  lu_option_set(2, 0);
  open(0);
  key(208), key(208);  // Show FPS
  frame(0);
  for (int i = 0; i < 40; i++) key(28);  // 31 toggles fit
  frame(0);
  EXPECT_EQ(lu_option(2), 1);
}

TEST_F(Pause, AHandedRaceIsQuitOnTheSecondAccept) {
  open(1);
  EXPECT_EQ(g_builds.vx_quiet, 1);  // game B's effects are quiet while paused
  key(200);  // up from Resume: Quit Race
  key(28);
  EXPECT_EQ(frame(0), 1);
  EXPECT_EQ(g_builds.quits, 0);
  key(14);  // back cancels the question
  key(28);
  EXPECT_EQ(frame(0), 1);
  key(28);
  EXPECT_EQ(frame(0), 0);
  EXPECT_EQ(g_builds.quits, 1);
}

TEST_F(Pause, TheScriptOpensAndDrivesTheMenuForItsOwner) {
  setenv("LU_PAUSE_SCRIPT", "r2:01,3:01,bad,5:xyz", 1);
  setenv("LU_LOG", "1", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(lu_pause_poll(0), 0);
  EXPECT_EQ(lu_pause_poll(0), 0);  // frame 2 belongs to the race
  EXPECT_EQ(lu_pause_poll(0), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("lustra: pause: script key 01 at 3\nlustra: pause: open (menus)\n"), std::string::npos) << err;
}

TEST_F(Pause, ThePanelIsFilledFramedAndMarksItsRow) {
  open(0);
  const lu_overlay_rec* r = lu_overlay_begin();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->width, 640);
  ASSERT_EQ(r->height, 480);
  const uint32_t* p = r->pixels;
  EXPECT_EQ(p[5 * 640 + 5], 0xC8100804u);
  EXPECT_EQ(p[1 * 640 + 1], 0xFF00BED2u);
  EXPECT_EQ(p[479 * 640 + 639], 0xFF00BED2u);
  const uint32_t bar = ui_blend(0xC8100804u, 0x80, 0x60, 0x20, 0x60);
  EXPECT_EQ(p[93 * 640 + 72], bar);      // Resume's bar at (72, 93)
  EXPECT_EQ(p[93 * 640 + 71], 0xC8100804u);
  EXPECT_EQ(p[118 * 640 + 567], bar);
  EXPECT_EQ(p[119 * 640 + 567], 0xC8100804u);
  lu_overlay_done();
}

// The footer's button names follow pad 0's family, or pad 1's when pad 0 is
// the touch pad: the footer band is what the names drawn alone give.
TEST_F(Pause, TheFooterNamesTheButtonsOfThePadsFamily) {
  app_font small(0), large(1);
  int k = 0;
  for (app_font* f : {&small, &large})
    g_builds.fonts[k++] = {f->texels.data(), f->stride, f->height, f->gap, f->starts.data(), f->charmap.data(),
                           f->shade.data()};
  struct Case {
    const char *pad0, *pad1, *footer;
  } cases[] = {
      {"Wireless DualSense Controller", "", "CROSS CHOOSE   CIRCLE BACK   OPTIONS RESUME"},
      {"Nintendo Switch Pro Controller", "", "B CHOOSE   A BACK   + RESUME"},
      {"Touch", "PS4 Controller", "CROSS CHOOSE   CIRCLE BACK   OPTIONS RESUME"},
      {"Touch", "", "A CHOOSE   B BACK   MENU RESUME"},
      {"Xbox Wireless", "DualSense", "A CHOOSE   B BACK   MENU RESUME"},
  };
  const int top = 440, bottom = 477;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pad0) + " / " + c.pad1);
    g_phone.pad_names[0] = c.pad0, g_phone.pad_names[1] = c.pad1;
    open(0);
    const lu_overlay_rec* r = lu_overlay_begin();
    ASSERT_NE(r, nullptr);
    std::vector<uint32_t> want(r->pixels, r->pixels + 640 * 480);
    lu_overlay_done();
    lu_ui_image im{want.data(), 640, 480};
    for (int y = top; y < bottom; y++) std::fill(&want[y * 640 + 3], &want[y * 640 + 637], 0xC8100804u);
    const std::vector<uint32_t> blank(want.begin() + top * 640, want.begin() + bottom * 640);
    ui_text(&im, 320, 464, 16, UI_CENTRE, UI_INK_GREY, c.footer);
    const std::vector<uint32_t> band(want.begin() + top * 640, want.begin() + bottom * 640);
    EXPECT_NE(band, blank) << "the footer draws";
    r = lu_overlay_begin();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(r->pixels + top * 640, r->pixels + bottom * 640), band);
    lu_overlay_done();
    key(1);
    EXPECT_EQ(frame(0), 0);
  }
}
