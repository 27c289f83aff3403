#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/phase.h"
#include "gameb/platform/config.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/placeholder.h"
#include "gameb/platform/season.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/timing.h"
#include "gameb/race/race.h"
#include "gameb/race/sound.h"
#include "gameb/platform/sound.h"
#include "tests/fixtures/gameb_menu.h"
#include "tests/gameb/platform/fresh.h"

using namespace VX_NS;
using namespace vxmenu;

namespace {

// Opens the fixture screen and runs its first two frames (build, run).
void started() {
  open();
  frame();
  frame();
}

// Effects on, no UI sound yet: the UI sound played next is g_vxSfxLastUi.
void effects_on() {
  DAT_100b51e4[1036 / 4] = 1;
  VxSndPDS = vx_snd_open();
  g_vxSfxLastUi = -1;
}

bool hovered(int32_t control) { return screen().ctl[control]->flags & VX_CTL_HOVER; }

TEST(MenuFocus, WrapsAndSkipsTheDisabledRowInTheFrame) {
  started();
  ASSERT_TRUE(VxPhaseBuilt(screen().root));
  EXPECT_EQ(VxGlNavCur5BC4, 0);
  EXPECT_TRUE(hovered(kRow0));
  struct Step {
    int32_t key;
    int16_t cursor;
  } steps[] = {{VX_DIK_DOWN, 2}, {VX_DIK_DOWN, 3}, {VX_DIK_DOWN, 0}, {VX_DIK_UP, 3}, {VX_DIK_UP, 2}, {VX_DIK_UP, 0}};
  for (const Step& s : steps) {
    frame({s.key});
    EXPECT_EQ(VxGlNavCur5BC4, s.cursor) << s.key;
  }
  EXPECT_FALSE(hovered(kRowOff));
  frame({VX_DIK_UP, VX_DIK_LEFT});  // up with left does not move
  EXPECT_EQ(VxGlNavCur5BC4, 0);
}

TEST(MenuFocus, APageWithoutFocusRowsClampsToZeroOrKeepsMinusOne) {
  VxUiPage page{};
  VxGlNavCur5BC4 = 5;
  Phase32F::Adv(&page);
  EXPECT_EQ(VxGlNavCur5BC4, 0);
  VxGlNavCur5BC4 = -1;
  Phase32F::Adv(&page);
  EXPECT_EQ(VxGlNavCur5BC4, -1);
}

// A disabled self-drawing row is counted once for the focus cursor: the
// page frame moves the cursor past it and the control frame only draws it.
TEST(MenuFocus, ADisabledSelfDrawnRowCountsOnce) {
  VxPhase* s = vx_phase_new();
  VxUiPage* page = vx_page_new(s);
  s->pages[0] = s->cur_page = page;
  s->page_count = 1;
  VxUiCtl* c[4];
  for (int32_t i = 0; i < 4; ++i) {
    c[i] = vx_ctl_new();
    c[i]->vtbl->Init(c[i], s, VX_CTL_ON | (i == 1 ? VX_CTL_SELFDRAW | VX_CTL_DISABLED : 0u), 2, 5, 0, -1, 0.0f,
                     float(40 * i));
    c[i]->hit_left = c[i]->hit_right = c[i]->hit_top = c[i]->hit_bottom = -100;
    vx_page_add(page, c[i]);
  }
  int32_t* keep = VxGlNavThis5DD8;
  VxGlNavThis5DD8 = nullptr;  // no pointer: the cursor alone decides
  VxGlNavCur5BC4 = 1;
  VxGlNavStepAB7C = 1;
  EXPECT_EQ(page->vtbl->Frame(page), 1);
  EXPECT_EQ(VxGlNavCur5BC4, 2);
  EXPECT_TRUE(c[2]->flags & VX_CTL_HOVER);
  EXPECT_FALSE(c[3]->flags & VX_CTL_HOVER);
  EXPECT_EQ(g_wAA2870, 4) << "one ordinal per focus-counted control";
  VxGlNavThis5DD8 = keep;
  s->vtbl->ReleasePages(s);
  s->vtbl->Delete(s, 1);
}

// Left and right press pointer buttons 0 and 1 in their frame, which
// activates the focused row; the button is released the frame after, where
// the navigation action's edge rises, without a second activation.
TEST(MenuActivation, LeftAndRightReleaseTheirButtonTheFrameAfter) {
  for (int32_t b : {0, 1}) {
    started();
    const int32_t key = b == 0 ? VX_DIK_LEFT : VX_DIK_RIGHT;
    frame({key});
    EXPECT_EQ(screen().actions[kRow0], 1) << b;
    EXPECT_EQ(VxGlNavStepAB7C, b == 0 ? -1 : 1);
    EXPECT_EQ(g_aVxNavEdge[b], 0);
    frame();
    EXPECT_EQ(g_aVxNavEdge[b], 1) << b;
    EXPECT_EQ(g_aVxNavEdge[1 - b], 0) << b;
    EXPECT_EQ(screen().actions[kRow0], 1) << "no second activation: " << b;
    frame();
    EXPECT_EQ(g_aVxNavEdge[b], 0) << b;
    EXPECT_EQ(VxGlNavCur5BC4, 0) << "left and right leave the cursor";
  }
}

// Left and right step the focused value row once, in the key's frame and
// with its sound; the frame after (the button's release) steps nothing
// more. Return activates the row without a step; a value row away from the
// cursor does not move.
TEST(MenuActivation, LeftAndRightStepTheFocusedValueRowOnce) {
  struct Case {
    int32_t key;
    int32_t row;  // the laps row; the cursor is on row 0
    int32_t laps, want;
  } cases[] = {
      {VX_DIK_RIGHT, kRow0, 3, 4},  {VX_DIK_LEFT, kRow0, 3, 2},  {VX_DIK_RIGHT, kRow0, 12, 1},
      {VX_DIK_LEFT, kRow0, 1, 12},  {VX_DIK_RETURN, kRow0, 3, 3}, {VX_DIK_RIGHT, kRow1, 3, 3},
  };
  for (const Case& k : cases) {
    started();
    screen().ctl[k.row]->action = VxOptCycleBD3E0;
    g_vxRaceSel.laps = k.laps;
    effects_on();
    frame({k.key});
    EXPECT_EQ(g_vxRaceSel.laps, k.want) << k.key << " from " << k.laps;
    EXPECT_EQ(g_vxSfxLastUi, 1) << k.key;  // the focused row's click
    frame();
    frame();
    EXPECT_EQ(g_vxRaceSel.laps, k.want) << "a second step: " << k.key << " from " << k.laps;
  }
}

// A disabled value row under the cursor never steps: right moves the cursor
// on to the next row, which the key activates; left moves it back to a row
// already run this frame, which the release frame then only hovers.
TEST(MenuActivation, ADisabledValueRowIsSkippedWithoutAStep) {
  for (int32_t key : {VX_DIK_RIGHT, VX_DIK_LEFT}) {
    started();
    screen().ctl[kRowOff]->action = VxOptCycleBD3E0;
    g_vxRaceSel.laps = 3;
    VxGlNavCur5BC4 = 1;
    frame({key});
    frame();
    EXPECT_EQ(g_vxRaceSel.laps, 3) << key;
    EXPECT_EQ(VxGlNavCur5BC4, key == VX_DIK_RIGHT ? 2 : 0) << key;
    EXPECT_EQ(screen().actions[kRow1], key == VX_DIK_RIGHT ? 1 : 0) << key;
    EXPECT_EQ(screen().actions[kRow0], 0) << key;
  }
}

TEST(MenuActivation, ReturnActivatesWithItsSoundFirstButNotInChatMode) {
  started();
  effects_on();
  frame({VX_DIK_RETURN});
  EXPECT_EQ(screen().actions[kRow0], 1);
  EXPECT_EQ(g_track, 1);
  EXPECT_EQ(g_vxSfxLastUi, 1);
  g_5BB4 = 1;
  g_vxSfxLastUi = -1;
  frame({VX_DIK_RETURN});
  EXPECT_EQ(screen().actions[kRow0], 1);
  EXPECT_EQ(g_vxSfxLastUi, -1);
  g_5BB4 = 0;
}

TEST(MenuActivation, AScreenChangeEndsTheFrameAfterTheSound) {
  started();
  static int32_t later_frames;
  screen().ctl[kRow1]->pre = [](VxUiCtl*) { return ++later_frames, 1; };
  screen().ctl[kRow0]->action = [](VxUiCtl*) {
    EXPECT_EQ(g_track, 1);
    EXPECT_EQ(g_vxSfxLastUi, 1);
    return 0;
  };
  frame();
  const int32_t before = later_frames;
  effects_on();
  frame({VX_DIK_RETURN});
  EXPECT_EQ(later_frames, before) << "a control of the old screen ran after the change";
}

TEST(MenuActivation, TheEffectsRowSoundsAfterItsAction) {
  started();
  // The action applies the volumes (the effects level is set), then the
  // sound plays once.
  screen().ctl[kRow0]->action = VxOptCycleSfxVolume;
  for (int32_t i = 0; i < VX_VOLUME_STEPS; ++i) g_aVxSfxVolume[i] = uint32_t(10 * i);
  g_VxCtrlCfg.effects_volume = 3;
  g_vxSfxLevel = -1;
  g_track = 0;
  effects_on();
  frame({VX_DIK_RETURN});
  EXPECT_EQ(g_vxSfxLevel, 10 * g_VxCtrlCfg.effects_volume);
  EXPECT_EQ(g_vxSfxLastUi, 1);
  EXPECT_EQ(g_track, 1);
}

TEST(MenuPointer, AHotRectangleHidesTheCursorsRow) {
  started();
  move(120 - 320, 320 - 240);  // from the centre into the list's hot area
  frame();
  frame();
  EXPECT_EQ(g_nAA284C, 1);
  EXPECT_FALSE(hovered(kRow0));
  move(300 - 120, row_y(kRow1) + 2 - 320);  // onto the second row, outside the hot area
  frame();
  EXPECT_TRUE(hovered(kRow1));
  EXPECT_TRUE(hovered(kRow0)) << "the cursor reaches its row again";
}

TEST(MenuPopup, OnlyThePopupReactsWhileItIsOpen) {
  started();
  popup(true);
  frame({VX_DIK_RETURN});
  EXPECT_EQ(screen().popup_actions, 1);
  EXPECT_EQ(screen().actions[kRow0], 0);
  EXPECT_EQ(g_vxPopupBlocked, 1);
  popup(false);
  frame();
  frame({VX_DIK_RETURN});
  EXPECT_EQ(screen().actions[kRow0], 1);
  EXPECT_EQ(g_vxPopupBlocked, 0);
}

TEST(MenuBlink, AHoveredRowStepsItsStylesEverySixtyOneMilliseconds) {
  in_fresh_process({{"VX_VCLOCK", "0.001"}}, [] {
    plat_mark_main_thread();
    started();
    std::vector<int32_t> styles;
    for (int i = 0; i < 6; ++i) {
      plat_vclock_advance(61000);
      frame();
      styles.push_back(screen().ctl[kRow0]->box[0].style);
    }
    // 2, 2, 1 over and over, from wherever the opening frames left it.
    int32_t ones = 0;
    for (int i = 0; i < 6; ++i) {
      ones += styles[i] == 1;
      EXPECT_TRUE(styles[i] == 1 || styles[i] == 2);
      if (i + 3 < 6) {
        EXPECT_EQ(styles[i], styles[i + 3]);
      }
    }
    EXPECT_EQ(ones, 2);
    plat_vclock_advance(30000);
    frame();
    EXPECT_EQ(screen().ctl[kRow0]->box[0].style, styles.back()) << "no step before 61 ms";
  });
}

TEST(MenuTween, EndsAtItsTarget) {
  in_fresh_process({{"VX_VCLOCK", "0.001"}}, [] {
    plat_mark_main_thread();
    started();
    VxUiCtl* c = screen().ctl[kRow2];
    c->tw_x_on = 1, c->tw_x_dir = 1, c->tw_x_to = c->x + 40.0f;
    c->tw_y_on = 1, c->tw_y_dir = 0;
    c->tw_from = 0.0f, c->tw_to = 2.0f;
    c->vtbl->TweenBegin(c, 100.0f);
    c->vtbl->TweenReset(c);
    const float start = c->x;
    int32_t frames = 0;
    while (c->tw_running && frames < 100) {
      plat_vclock_advance(33000);
      frame();
      ++frames;
      EXPECT_LE(c->x, start + 40.0f);
    }
    EXPECT_EQ(c->tw_running, 0u);
    EXPECT_FLOAT_EQ(c->x, start + 40.0f);
    EXPECT_EQ(c->tw_elapsed, 0);
  });
}

TEST(MenuTeardown, WaitsForTheLastUiSound) {
  in_fresh_process({{"VX_VCLOCK", "1"}}, [] {
    plat_mark_main_thread();
    started();
    screen().ctl[kRow0]->action = VxOpt3760;
    frame({VX_DIK_RETURN});
    EXPECT_EQ(g_track, 2);
    for (const auto& c : {std::pair<int32_t, int32_t>{2, 4570}, {3, 1540}, {1, 0}}) {
      g_track = c.first;
      const int32_t t0 = VxSub10075020();
      VxPhaseShutdown_10048B20(1);
      const int32_t waited = VxSub10075020() - t0;
      EXPECT_GE(waited, c.second) << c.first;
      EXPECT_LE(waited, c.second + 5) << c.first;
    }
  });
}

TEST(MenuTeardown, BothKindsRunTwice) {
  started();
  VxPhase* root = screen().root;
  VxPhaseShutdown_10048B20(1);
  VxPhaseShutdown_10048B20(1);
  EXPECT_EQ(g_2908, root);
  EXPECT_NE(g_img[0].surf, nullptr);
  EXPECT_NE(DAT_10ac5d84, nullptr);
  g_obj400 = malloc(1024);
  g_img[3].name = strdup("menu3.bmp");
  VxPhaseShutdown(root, 0);
  VxPhaseShutdown_10048B20(0);
  EXPECT_EQ(g_2908, nullptr);
  EXPECT_EQ(g_vxPAA29B8, nullptr);
  EXPECT_EQ(g_AC300, 0);
  EXPECT_EQ(g_obj400, nullptr);
  EXPECT_EQ(g_img[0].surf, nullptr);
  EXPECT_EQ(g_img[3].name, nullptr);
  EXPECT_EQ(DAT_10ac5d84, nullptr);
}

TEST(MenuTimeOut, ClosesTheRootAfter90001MsAndNeverElsewhere) {
  in_fresh_process({{"VX_VCLOCK", "0.001"}}, [] {
    plat_mark_main_thread();
    started();
    VxGlNavLast6748 = VxSub10075020() - 90000;
    frame();
    EXPECT_EQ(g_AC300, 1);
    VxGlNavLast6748 = VxSub10075020() - 90001;
    frame();
    EXPECT_EQ(g_AC300, 0);
    EXPECT_EQ(g_vxRaceRules[3], 4);
    EXPECT_EQ(g_2908, nullptr);
  });
  in_fresh_process({{"VX_VCLOCK", "0.001"}}, [] {
    plat_mark_main_thread();
    started();
    VxPhase* other = vx_phase_new();
    other->builder = [](VxPhase*) { return 1; };
    g_vxPAA29B8 = other;
    frame();  // activates
    for (int i = 0; i < 3; ++i) {
      VxGlNavLast6748 = VxSub10075020() - 200000;
      frame();
      EXPECT_EQ(g_AC300, 1);
      EXPECT_EQ(VxGlNavLast6748, VxSub10075020() - 0) << "away from the root the stamp follows the clock";
    }
  });
}

TEST(MenuActivate, ASeasonApplyThatTearsDownReturnsUntouched) {
  // A start record naming season 1 with no season open makes the apply tear
  // the front end down; season 0 with none open keeps it.
  struct Case {
    int32_t season;
    int32_t result;
  } cases[] = {{1, 0}, {0, 1}};
  for (const Case& c : cases) {
    open();
    g_vxRaceRules[3] = 0;
    g_vxLastRaceCode = 0;
    g_vxSeasonRunning = 0;
    g_aVxA9DBD8[4] = 0;
    memset(g_a220B20, 0, sizeof g_a220B20);
    memcpy(g_a220B20 + 4, &c.season, sizeof c.season);
    vx_placeholder_reset();
    EXPECT_EQ(VxPhaseActivate(screen().root), c.result) << c.season;
    // The standings screen opens.
    EXPECT_EQ(g_5C8C != nullptr && g_vxPAA29B8 == g_5C8C && g_5C8C->page_count == 1, c.result == 1) << c.season;
    EXPECT_EQ(g_vxSeasonRunning, c.result) << c.season;
    EXPECT_EQ(g_2908 != nullptr, c.result == 1) << "the teardown freed the root: " << c.season;
  }
  memset(g_a220B20, 0, sizeof g_a220B20);
}

// Two runs of the fixture in one process, torn down between them, paint the
// same surface. The game clock starts again with each run, as in a new
// program, and runs virtual: the blink steps read it.
TEST(MenuSurface, TheFixtureScreensDigestRepeats) {
  in_fresh_process({{"VX_VCLOCK", "0.001"}}, [] {
    plat_mark_main_thread();
    auto run = [] {
      g_vxGameClockFirst = 1;
      started();
      frame({VX_DIK_DOWN});
      move(40, 10);
      frame();
      std::vector<uint64_t> steps;
      for (int i = 0; i < 3; ++i) {
        plat_vclock_advance(61000);
        frame();
        steps.push_back(digest());
      }
      EXPECT_NE(steps[0], steps[2]) << "the blink shows on the surface";
      popup(true);
      frame();
      popup(false);
      frame({VX_DIK_RETURN});
      return digest();
    };
    const uint64_t blank = [] {
      VxSurf* s = VxSurfNew(VX_MENU_ART_W, VX_MENU_ART_H);
      VxSurf* keep = DAT_10ac5d84;
      DAT_10ac5d84 = s;
      const uint64_t d = digest();
      DAT_10ac5d84 = keep;
      VxSurfFree(s);
      return d;
    }();
    const uint64_t first = run();
    VxPhaseShutdown_10048B20(0);
    const uint64_t second = run();
    EXPECT_EQ(first, second);
    EXPECT_NE(first, blank);
  });
}

}  // namespace
