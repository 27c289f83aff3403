// Split screen: the view pair per snapshot slot, the HUD markers through the
// display list and the 2D layer's box, and the app's frame counter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/vx_hooks.h"
#include "app/vx_rig.h"
#include "gameb/platform/kernel.h"
#include "gameb/render/gbi.h"
#include "gameb/render/glide_draw.h"
#include "gameb/scene/frame.h"
#include "gameb/scene/scene.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/fresh.h"

using namespace VX_NS;

// The app's options in these tests: option 2 (frame counter) as set.
static int s_fps_option = 1;
// Defined here in place of the app's own, so a test can switch the counter; every other option
// reads 0.
int lu_option(unsigned index) { return index == 2 ? s_fps_option : 0; }

namespace {

VxScreenView view(int32_t x, int32_t car) {
  VxScreenView v{};
  v.x = x, v.y = 2 * x, v.w = 320, v.h = 240, v.car = car;
  return v;
}

// Getting the same pointer back means no pair was built: either the mode is 1 or the slot is
// outside 0..7.
TEST(Split, OneViewRacesGetTheGivenView) {
  VxScreenView v = view(1, 0);
  g_vxMode0AA8B4 = 1;
  EXPECT_EQ(vx_split_views(0, &v), &v);
  g_vxMode0AA8B4 = 2;
  EXPECT_EQ(vx_split_views(8, &v), &v) << "slots past 7";
  EXPECT_EQ(vx_split_views(-1, &v), &v);
}

TEST(Split, TwoViewsPairTheViewWithTheSlotsSecondView) {
  g_vxMode0AA8B4 = 2;
  g_aVxView[1] = view(320, 1);
  VxScreenView v = view(0, 0);
  VxScreenView* pair = vx_split_views(3, &v);
  // Must stop the test here: v is a single view, so reading pair[1] would run past it.
  ASSERT_NE(pair, &v);
  EXPECT_EQ(pair[0].x, 0);
  EXPECT_EQ(pair[1].x, 320) << "never saved: the current second view";
  vx_split_save(3);
  vx_split_save(9);  // ignored
  g_aVxView[1] = view(400, 1);
  pair = vx_split_views(3, &v);
  EXPECT_EQ(pair[1].x, 320) << "the slot's saved view";
  // Slot 4 was never saved, so it follows the current second view, now at 400, while slot 3 keeps
  // 320.
  EXPECT_EQ(vx_split_views(4, &v)[1].x, 400);
  v.x = 7;
  EXPECT_EQ(vx_split_views(3, &v)[0].x, 7) << "the first is a copy of the given view";
}

VxGbiCmd g_list[64];

// Marks are first written into the list as commands, then their w1 values are handed to
// vx_dl_marker as if the list were being drawn. The box changes only in that second step.
TEST(Split, HudMarksSwitchTheirPlayersBox) {
  vx_dl_block_add(g_list, sizeof g_list);
  g_VxGfxPtr = g_list;
  vx_hud_view_mark(0, 10, 20, 300, 200);
  vx_hud_view_mark(1, 330, 20, 300, 200);
  vx_hud_view_mark(5, 1, 2, 3, 4);
  vx_hud_view_mark(-1, 0, 0, 0, 0);
  ASSERT_EQ(g_VxGfxPtr - g_list, 4);
  // The low half is the player plus 1. Players 5 and -1 have no box and write 0, which switches
  // the box off.
  const uint32_t want[] = {0x48550001, 0x48550002, 0x48550000, 0x48550000};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g_list[i].w0, 0xBC000008u) << i;
    EXPECT_EQ(g_list[i].w1, want[i]) << i;
  }
  vx_dl_marker(0x48550001);
  EXPECT_EQ(s_hud.on, 1);
  EXPECT_EQ(s_hud.x, 10);
  EXPECT_EQ(s_hud.w, 300);
  vx_dl_marker(0x12340000);  // no tag: ignored
  EXPECT_EQ(s_hud.on, 1);
  vx_dl_marker(0x48550002);
  EXPECT_EQ(s_hud.x, 330);
  vx_dl_marker(0x48550000);
  EXPECT_EQ(s_hud.on, 0);
  vx_dl_marker(0x48550001);
  // The marker before it switches the box on again, so the off below can only come from this one.
  vx_dl_marker(0x48550003);
  EXPECT_EQ(s_hud.on, 0) << "any other number switches it off";
}

VxGbiCmd g_text_list[4096];

// The clock advances in microseconds. The loop brings it to 59 x 16 = 944 ms, still inside the
// first second, and the last step of 72 ms takes it to 1016 ms. 61 frames in 1.016 s are 60.04 per
// second, in line with the expected 60.
TEST(FrameCounter, NothingInTheFirstSecondThenTheRate) {
  in_fresh_process({{"VX_VCLOCK", "1"}}, [] {
    dev_image_lift_once();
    plat_mark_main_thread();
    vx_dl_block_add(g_text_list, sizeof g_text_list);
    g_VxGfxPtr = g_text_list;
    g_vxTextNow.count = 0;
    lu_fps_frame(320, 100);  // starts the window
    for (int i = 1; i < 60; ++i) {
      plat_vclock_advance(16000);
      lu_fps_frame(320, 100);
    }
    EXPECT_EQ(g_vxTextNow.count, 0) << "no rate during the first second";
    // The list pointer has not moved either, so no drawing commands were written.
    EXPECT_EQ(g_VxGfxPtr, g_text_list);
    plat_vclock_advance(1016000 - 59 * 16000);
    lu_fps_frame(320, 100);  // the 61st frame, 1016 ms after the first
    ASSERT_EQ(g_vxTextNow.count, 1);
    EXPECT_STREQ(g_vxTextNow.text[0], "%ry60 FPS");
    EXPECT_GT(g_VxGfxPtr, g_text_list);
    // By now a rate has been shown, so only the option can keep the next frame from adding a
    // second text.
    s_fps_option = 0;
    lu_fps_frame(320, 100);
    EXPECT_EQ(g_vxTextNow.count, 1) << "the option is off";
  });
}

}  // namespace
