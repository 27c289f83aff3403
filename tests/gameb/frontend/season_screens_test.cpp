// The single-player and season screens: their rows and buttons, the stage
// lists, the resume row, the save screen's continue and back rows, the
// continue chain and the two end-of-season pictures.
#include <cstring>

#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/phase.h"
#include "gameb/frontend/root.h"
#include "gameb/frontend/saves.h"
#include "gameb/frontend/surf.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/season.h"
#include "gameb/race/race.h"
#include "tests/gameb/frontend/screens_fixture.h"
#include "tests/gameb/platform/files_fixture.h"

using namespace VX_NS;

namespace {

using screens::page;
using screens::with_action;

// Adds opened menus to the folders of VxFolders. The base is set up first and torn down last, so
// the folders are there for as long as a screen can look for saves in them. The stage counts,
// season number and pending marks are globals and are zeroed for the next test.
class SeasonScreens : public VxFolders {
 protected:
  void SetUp() override {
    VxFolders::SetUp();
    screens::open();
  }
  void TearDown() override {
    screens::close();
    memset(g_aVx0B3820, 0, sizeof g_aVx0B3820);
    DAT_10ac5c10 = 0;
    g_vxRacePosPending = g_vxSeasonWonPending = 0;
    VxFolders::TearDown();
  }
  // The stage count is a 32-bit number at offset 8 of the season's entry; memcpy writes it because
  // the table is addressed by offset and not through a struct.
  static void set_stages(int32_t season, int32_t n) { memcpy(g_aVx0B3820 + season * VX_SEASON_ENTRY + 8, &n, 4); }
};

TEST_F(SeasonScreens, RowsButtonsAndFocus) {
  const struct {
    const char* name;
    int32_t (*open)(VxUiCtl*);
    // The address of the cache, not the screen itself: the pointer is read after the opener in the
    // loop has filled it.
    VxPhase** cache;
    int32_t controls, focus;
    VxCtlFn save, options;  // the button column; save null: no buttons
    VxCtlFn first_row;
  } cases[] = {
      {"single player", VxUiSinglePlayerOpen, &g_5C74, 6, 3, nullptr, nullptr, CtlEF90_fn},
      {"season", Ctl3F130_fn, &g_vxPhaseAA292C, 23, 2, VxHook_100457A0, VxHook_10045780, Ctl3F260_fn},
      {"next race", Ctl3F260_fn, &g_5C88, 23, 3, VxUiHook84_100457E0, VxUiHook84_100457C0, VxPhaseNameClear_10047340},
      {"standings", CtlF340_fn, &g_5C8C, 20, 5, VxHook_10045820, VxHook_10045800, VxMenuSetAA28D0_0},
      {"stage results", Ctl3F410_fn, &g_5C90, 20, 3, VxHook_10045860, VxHook_10045840, CtlF540_fn},
      {"season continue", CtlF540_fn, &g_5C94, 20, 2, VxUiHook81_100458A0, VxUiHook81_10045880,
       VxPhaseLeave_10047290},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.open(nullptr), 1) << c.name;
    VxUiPage* p = page(*c.cache);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(g_vxPAA29B8, *c.cache) << c.name;
    EXPECT_EQ(p->count, c.controls) << c.name;
    EXPECT_EQ(p->focus_count, c.focus) << c.name;
    VxUiCtl* first = with_action(*c.cache, c.first_row);
    ASSERT_NE(first, nullptr) << c.name;
    EXPECT_EQ(first->flags & 0x102001u, 0x102001u) << c.name;
    if (!c.save) continue;
    // The column: save, main menu and options, a row offset R8 apart at the hot rectangle.
    const VxCtlFn acts[] = {c.save, VxOpt3FA0, c.options};
    const int16_t sprites[] = {120, 82, 84};
    for (int32_t k = 0; k < 3; ++k) {
      VxUiCtl* b = with_action(*c.cache, acts[k]);
      ASSERT_NE(b, nullptr) << c.name << " " << k;
      EXPECT_EQ(b->flags, 0x402001u | VX_CTL_ON) << c.name;
      EXPECT_EQ(b->x, 20.0f) << c.name;
      // The spacing is the fixture's eighth row offset, -19 * 8 = -152, taken downwards, so the
      // buttons stand at 300, 452 and 604. The hit area has the size of the hot rectangle: 147 -
      // 20 = 127 and 333 - 300 = 33.
      EXPECT_EQ(b->y, 300.0f + 152.0f * float(k)) << c.name;
      EXPECT_EQ(b->sprite, sprites[k]) << c.name;
      EXPECT_EQ(b->codes[1], b->sprite + 1) << c.name;
      EXPECT_EQ(b->step_on, 0u) << c.name;
      EXPECT_EQ(b->hit_right - b->hit_left, 127) << c.name;
      EXPECT_EQ(b->hit_bottom - b->hit_top, 33) << c.name;
    }
  }
}

TEST_F(SeasonScreens, BothStageListsHaveARowPerStage) {
  // Season 1 has 4 stages; a season number from a damaged save beyond the table lists none.
  set_stages(1, 4);
  for (int32_t season : {1, 1000000}) {
    // An opener shows a cached screen as it is, so the menus are shut down and started again for
    // each season; otherwise the second pass would find the lists of the first.
    VxPhaseShutdown_10048B20(0);
    ASSERT_EQ(VxUiBootPreLoopGate(), 1);
    VxUiRootEnter_100425E0(g_2908);
    DAT_10ac5c10 = season;
    ASSERT_EQ(Ctl3F130_fn(nullptr), 1);
    ASSERT_EQ(Ctl3F410_fn(nullptr), 1);
    const VxTextList& a = page(g_vxPhaseAA292C)->ctls[2]->list;
    const VxTextList& b = page(g_5C90)->ctls[2]->list;
    // The entry of season 1000000 would lie far outside the table, so the number has to be checked
    // before the entry's count is read.
    const int32_t n = season == 1 ? 4 : 0;
    EXPECT_EQ(a.count, n) << season;
    EXPECT_EQ(b.count, n) << season;
    for (int32_t i = 0; i < a.count; ++i) {
      EXPECT_EQ(a.rows[i].flags & 1, 1) << i;
      EXPECT_EQ(b.rows[i].flags & 1, 1) << i;
    }
    // The season screen's list is not counted for focus, the results' one is.
    EXPECT_EQ(page(g_vxPhaseAA292C)->focus_count, 2);
    EXPECT_EQ(page(g_5C90)->focus_count, 3);
  }
}

TEST_F(SeasonScreens, TheResumeRowKeepsItsFirstState) {
  ASSERT_EQ(CtlEF90_fn(nullptr), 1);
  VxUiCtl* resume = with_action(g_5C7C, VxPhaseHook_100450C0);
  ASSERT_NE(resume, nullptr);
  // The 0x10 on top of a usable row's 0x102001 marks the row disabled, as there was no autosave
  // when the screen was built.
  EXPECT_EQ(resume->flags & 0x102011u, 0x102011u);
  EXPECT_EQ(resume->sprite, 2);
  EXPECT_EQ(resume->box[0].style, 0);
  EXPECT_EQ(page(g_5C7C)->ctls[2]->list.count, VX_NAMES);
  EXPECT_EQ(g_AB94, -1);
  // The row's state is decided while its screen is built. The file exists from here on, but the
  // cached screen still shows the row disabled; leaving deletes that screen, and the next build
  // finds the file.
  put(save / "autosave.vxf", std::string(200, 'x'));
  // Cached: still disabled.
  g_vxPAA29B8 = g_2908;
  ASSERT_EQ(CtlEF90_fn(nullptr), 1);
  EXPECT_EQ(with_action(g_5C7C, VxPhaseHook_100450C0), resume);
  EXPECT_TRUE(resume->flags & VX_CTL_DISABLED);
  // Built again: usable.
  EXPECT_EQ(VxPhaseLeaveNamed_10046E10(nullptr), 0);
  ASSERT_EQ(CtlEF90_fn(nullptr), 1);
  // Looked up again, because the control found before was deleted with its screen.
  resume = with_action(g_5C7C, VxPhaseHook_100450C0);
  ASSERT_NE(resume, nullptr);
  EXPECT_FALSE(resume->flags & VX_CTL_DISABLED);
  EXPECT_EQ(resume->sprite, 3);
  EXPECT_EQ(resume->box[0].style, 1);
}

TEST_F(SeasonScreens, TheSaveScreenGoesBackWhereItWasOpened) {
  const struct {
    int32_t (*open)(VxUiCtl*);
    VxPhase** from;
    VxCtlFn button;
  } cases[] = {{Ctl3F130_fn, &g_vxPhaseAA292C, VxHook_100457A0},
               {CtlF340_fn, &g_5C8C, VxHook_10045820},
               {Ctl3F410_fn, &g_5C90, VxHook_10045860}};
  for (const auto& c : cases) {
    ASSERT_EQ(c.open(nullptr), 1);
    VxUiCtl* button = with_action(*c.from, c.button);
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->action(button), 1);
    ASSERT_NE(g_5C80, nullptr);
    EXPECT_EQ(g_vxPAA29B8, g_5C80);
    ASSERT_EQ(g_5C80->page_count, 2);
    // The second page, which holds the season name control, is built along with the first but
    // starts switched off.
    EXPECT_EQ(g_5C80->enabled[1], 0u);
    EXPECT_EQ(g_vxSeasonNameCtl, g_5C80->pages[1]->ctls[0]);
    // The continue row waits for a committed name, then stays usable.
    VxUiCtl* go = with_action(g_5C80, VxPhaseDispatch_100450F0);
    ASSERT_NE(go, nullptr);
    g_5C3C = 0;
    // The frame callback removes the disabled mark once g_5C3C is set and does not put it back, so
    // the last call with 0 changes nothing.
    go->frame(go);
    EXPECT_TRUE(go->flags & VX_CTL_DISABLED);
    g_5C3C = 1;
    go->frame(go);
    EXPECT_FALSE(go->flags & VX_CTL_DISABLED);
    g_5C3C = 0;
    go->frame(go);
    EXPECT_FALSE(go->flags & VX_CTL_DISABLED);
    // Back.
    VxUiCtl* back = g_vxUipAA29F4;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->action(back), 0);
    EXPECT_EQ(g_5C80, nullptr);
    EXPECT_EQ(g_vxPAA29B8, *c.from);
  }
}

TEST_F(SeasonScreens, TheContinueChain) {
  const struct {
    int32_t race_pos, won;
    VxPhase** to;
  } cases[] = {{1, 1, &g_vxPhaseRacePos}, {0, 1, &g_vxPhaseSeasonWon}, {0, 0, &g_vxPhaseAA292C}};
  for (const auto& c : cases) {
    ASSERT_EQ(CtlF540_fn(nullptr), 1);
    g_vxRacePosPending = c.race_pos;
    g_vxSeasonWonPending = c.won;
    VxUiCtl* go = with_action(g_5C94, VxPhaseLeave_10047290);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->action(go), 0);
    EXPECT_EQ(g_5C94, nullptr);
    ASSERT_NE(*c.to, nullptr);
    EXPECT_EQ(g_vxPAA29B8, *c.to);
    EXPECT_EQ(g_vxRacePosPending, 0);
    // The race position comes first and clears only its own mark. With both set, as in the first
    // case, the won mark stays 1 for a later step; with neither set the season screen follows.
    EXPECT_EQ(g_vxSeasonWonPending, c.race_pos ? 1 : 0);
    // After a shutdown with 1 the next pass opens its screen straight away; after the 0 used in
    // the stage list test the menus are started again first.
    VxPhaseShutdown_10048B20(1);
  }
}

TEST_F(SeasonScreens, TheEndOfSeasonPictures) {
  // The season-won picture steps 24 times 60 ms through sprites 80 and 81.
  ASSERT_EQ(CtlC880_fn(nullptr), 1);
  VxUiCtl* b = page(g_vxPhaseSeasonWon)->ctls[2];
  EXPECT_EQ(b->action, VxPhaseLeave_100471B0);
  EXPECT_EQ(b->x, 195.0f + 209.0f);
  EXPECT_EQ(b->step_on, 1u);
  EXPECT_EQ(b->step_table, 1u);
  EXPECT_EQ(b->step_rects, g_aVxSprRectC);
  // 15 steps of 60 ms on sprite 80 and 9 on sprite 81 make 900 + 540 = 1440 ms. The change at step
  // 15 matches g_aVxSprRectC, whose rectangle 15 begins again at the top left corner of a picture.
  for (int32_t i = 0; i < 24; ++i) {
    EXPECT_EQ(b->step_ms[i], 60) << i;
    EXPECT_EQ(b->codes[i], i < 15 ? 80 : 81) << i;
  }
  EXPECT_EQ(b->step_ms[24], 0);
  EXPECT_EQ(page(g_vxPhaseSeasonWon)->focus_count, 1);
  // The race position's row stands at the anchor's x.
  ASSERT_EQ(CtlC7B0_fn(nullptr), 1);
  VxUiCtl* go = with_action(g_vxPhaseRacePos, VxPhaseLeave_10047120);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->start_x, 195.0f);
  EXPECT_EQ(go->frame, VxPhaseGuard_100471F0);
  EXPECT_EQ(page(g_vxPhaseRacePos)->focus_count, 1);
}

}  // namespace
