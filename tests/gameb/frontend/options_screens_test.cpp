// The options screens: the desktop options screen, the binding list by the
// control kind, the CD track list's row and place, the force-feedback row
// without a device, and the back rows the button column relinks.
#include <cstring>

#include "app/vx_hooks.h"
#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/screens.h"
#include "gameb/platform/season.h"
#include "gameb/platform/strres.h"
#include "gameb/race/input.h"
#include "gameb/race/vx_ctrlcfg.h"
#include "tests/gameb/frontend/screens_fixture.h"
#include "tests/gameb/platform/files_fixture.h"
#include "tests/gameb/platform/pe_fixture.h"

using namespace VX_NS;
using screens::page;
using screens::with_action;

namespace {

// Builds each options screen with its opener and inspects the resulting page: row counts, focus
// stops, list contents and the back row published in g_vxUipAA29C8. That pointer is shared by the
// screens, so the tests compare it with the back action of the screen just opened. The settings
// are read while a screen is built, which is why they are assigned before the opener and why the
// looping tests shut the phases down between cases.
class OptionsScreens : public VxFolders {
 protected:
  void SetUp() override {
    VxFolders::SetUp();
    PeBuilder pe;
    // String 204 is left out on purpose: the binding test relies on one entry that has no text.
    for (int id : {201, 202, 203, 205}) pe.strings[id] = u"BIND";
    put(cd / "VXString.dll", pe.build());
    ASSERT_EQ(VxStrResLoad(), 1);
    screens::open();
  }
  void TearDown() override {
    screens::close();
    // The key entries are global, and bindings left here would appear as rows in a later test's
    // list.
    memset(g_aKeyEnt0AAAD0, 0, sizeof g_aKeyEnt0AAAD0);
    g_vxKind5D64 = 0;
    g_vxSel5B98 = 0;
    g_vxMenuTrack = 0;
    VxStrResFree();
    VxFolders::TearDown();
  }
};

TEST_F(OptionsScreens, TheDesktopOptionsScreenHasNoAppRow) {
  ASSERT_EQ(Ctl3E730_fn(nullptr), 1);
  VxUiPage* p = page(g_5C70);
  EXPECT_EQ(p->count, 10);
  EXPECT_EQ(p->focus_count, 5);
  EXPECT_EQ(with_action(g_5C70, lu_menuopts_fn), nullptr);
  EXPECT_EQ(g_vxUipAA29C8, with_action(g_5C70, VxOpt6520));
  // The back row stands six steps of 19 below 130, at 244.
  EXPECT_EQ(g_vxUipAA29C8->start_y, 130.0f + 6 * 19.0f);
}

TEST_F(OptionsScreens, KindThreeShowsTheFirstTwoBindingsDisabled) {
  // Entries with strings 201..205; 204 has no text and gets no row.
  for (int32_t i = 0; i < 5; ++i) g_aKeyEnt0AAAD0[i].string = 201 + i;
  const struct {
    int32_t kind;
    int32_t first_flags;
    int32_t sel;
  } cases[] = {{3, VX_TEXTF_NOCHOOSE, 2}, {2, 0, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    VxPhaseShutdown_10048B20(1);
    g_vxKind5D64 = c.kind;
    g_vxSel5B98 = 0;
    ASSERT_EQ(Ctl3CA10_fn(nullptr), 1);
    const VxTextList& l = page(g_5CF0)->ctls[2]->list;
    // Five entries give four rows, so rows do not match entries by index: row 3 is entry 4, string
    // 205.
    ASSERT_EQ(l.count, 4) << c.kind;
    EXPECT_EQ(l.rows[0].flags, c.first_flags) << c.kind;
    EXPECT_EQ(l.rows[1].flags, c.first_flags) << c.kind;
    EXPECT_EQ(l.rows[2].flags, 0) << c.kind;
    EXPECT_EQ(l.rows[3].flags, 0) << c.kind;
    // The selection was set to 0 before opening. With kind 3, rows 0 and 1 cannot be chosen, so
    // the opener has to move it to row 2, the first usable one.
    EXPECT_EQ(g_vxSel5B98, c.sel) << c.kind;
    EXPECT_EQ(page(g_5CF0)->focus_count, 3);
    EXPECT_EQ(with_action(g_5CF0, VxOpt6560), g_vxUipAA29C8);
  }
}

TEST_F(OptionsScreens, TheCdListShowsTheTrackIndexWithinItsRows) {
  const struct {
    int32_t track, row;
  } cases[] = {{-3, 0}, {0, 0}, {7, 7}, {11, 11}, {12, 11}, {40, 11}};
  for (const auto& c : cases) {
    VxPhaseShutdown_10048B20(1);
    g_vxMenuTrack = c.track;
    ASSERT_EQ(CtlEA70_fn(nullptr), 1);
    VxUiCtl* list = page(g_5CDC)->ctls[3];
    EXPECT_EQ(list->list.count, VX_CD_TRACKS);
    // The stored track is clamped to the list: -3 selects row 0, 7 stays 7, and both 12 and 40
    // select the last row, 11.
    EXPECT_EQ(list->list.selected, c.row) << c.track;
    EXPECT_EQ(list->list.on_chosen, VxUiHook85_1004E810);
    // Its two position floats are never set: the list stays at the top.
    EXPECT_EQ(list->y, 0.0f) << c.track;
    EXPECT_EQ(list->hit_bottom - list->hit_top, 16) << c.track;
    EXPECT_EQ(g_vxUipAA29C8, with_action(g_5CDC, VxPhaseLeave_100466C0));
  }
}

TEST_F(OptionsScreens, WithoutAForceFeedbackDeviceItsRowIsDisabled) {
  ASSERT_EQ(CtlEB40_fn(nullptr), 1);
  VxUiCtl* ff = with_action(g_5CE0, VxOptCycleForceFeedback);
  ASSERT_NE(ff, nullptr);
  EXPECT_EQ(g_vxFfbPresent, 0);
  // Masking first means that all four bits of 0x102011 must be set, while other flags may have any
  // value.
  EXPECT_EQ(ff->flags & 0x102011u, 0x102011u);
  EXPECT_EQ(ff->box[0].style, 0);
  EXPECT_EQ(ff->sprite, 2);
  // Navigation has to refuse the row as well, not just draw it differently.
  EXPECT_EQ(VxUiNavCtlHit_10047A60(ff), 0);
  EXPECT_EQ(page(g_5CE0)->focus_count, 5);
}

TEST_F(OptionsScreens, VideoModesKeepTheBackRowForTheButtons) {
  ASSERT_EQ(CtlE8E0_fn(nullptr), 1);
  EXPECT_EQ(g_vxUipAA29C8, with_action(g_5CD8, VxOpt65E0));
  // This opens over the previous screen without a shutdown, so the shared back-row pointer must
  // move from the first screen's row to this one's.
  ASSERT_EQ(Ctl3E9B0_fn(nullptr), 1);
  EXPECT_EQ(g_vxUipAA29C8, with_action(g_5CEC, VxOpt6670));
  EXPECT_EQ(g_vxVidModeList, page(g_5CEC)->ctls[4]);
  EXPECT_EQ(page(g_5CEC)->focus_count, 3);
}

}  // namespace
