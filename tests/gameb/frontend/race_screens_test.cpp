// The race set-up, car selection and time-attack screens: the single race
// from the main menu to its start, the track row by the track-choice flag,
// the season's save button, the time-attack continue and save rows.
#include <gtest/gtest.h>

#include <cstring>

#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/phase.h"
#include "gameb/frontend/root.h"
#include "gameb/frontend/saves.h"
#include "gameb/platform/config.h"
#include "gameb/platform/season.h"
#include "gameb/race/race.h"
#include "tests/gameb/frontend/screens_fixture.h"

using namespace VX_NS;

namespace {

using screens::page;
using screens::press;
using screens::with_action;

class RaceScreens : public testing::Test {
 protected:
  void SetUp() override { screens::open(); }
  void TearDown() override {
    screens::close();
    g_vxTrackChoice = 0;
  }
};

TEST_F(RaceScreens, ASingleRaceFromTheMainMenuToItsStart) {
  g_vxRaceRules[3] = 0;
  EXPECT_EQ(press(g_2908, Ctl3E4A0_fn), 1);
  ASSERT_EQ(g_vxPAA29B8, g_5C64);
  EXPECT_EQ(g_vxRaceRules[3], 1);
  // Weather and laps step; the continue row opens car selection.
  const int32_t weather = DAT_10ac5d58, laps = g_vxRaceSel.laps;
  g_aVxNavAct[1] = 1;  // step on
  press(g_5C64, VxOptCycleAA2A00);
  press(g_5C64, VxOptCycleBD3E0);
  g_aVxNavAct[1] = 0;
  EXPECT_EQ(DAT_10ac5d58, (weather + 1) % 5);
  EXPECT_EQ(g_vxRaceSel.laps, laps % VX_LAPS_MAX + 1);
  EXPECT_EQ(press(g_5C64, CtlE660_fn), 1);
  ASSERT_EQ(g_vxPAA29B8, g_5C6C);
  EXPECT_EQ(g_vxCarSelBackRow, with_action(g_5C6C, VxOpt64E0));
  // Back to the set-up screen and forward again: the cached screen.
  EXPECT_EQ(g_vxCarSelBackRow->action(g_vxCarSelBackRow), 0);
  EXPECT_EQ(g_vxPAA29B8, g_5C64);
  EXPECT_EQ(g_5C6C, nullptr);
  EXPECT_EQ(press(g_5C64, CtlE660_fn), 1);
  // Start: the menus close and the configuration holds the race.
  const int32_t chosen = g_vxRaceSel.laps;
  EXPECT_EQ(press(g_5C6C, VxOpt3760), 0);
  EXPECT_EQ(g_vxPAA29B8, nullptr);
  EXPECT_EQ(g_vxRaceRules[3], 1);
  EXPECT_EQ(g_VxCtrlCfg.option[7], chosen);
}

TEST_F(RaceScreens, TheTrackRowFollowsTheFlagAtTheFirstBuild) {
  const struct {
    const char* path;
    int32_t flag;
    int32_t (*open)(VxUiCtl*);
    bool track;
    VxCtlFn back;
  } cases[] = {{"main menu, flag clear", 0, Ctl3E4A0_fn, false, VxOpt6450},
               {"main menu, flag set", 1, Ctl3E4A0_fn, true, VxOpt6450},
               {"time attack", 0, Ctl3F700_fn, true, VxOpt4CB0}};
  for (const auto& c : cases) {
    VxPhaseShutdown_10048B20(1);
    g_vxTrackChoice = c.flag;
    ASSERT_EQ(c.open(nullptr), 1) << c.path;
    VxUiPage* p = page(g_5C64);
    ASSERT_NE(p, nullptr);
    VxUiCtl* track = with_action(g_5C64, VxOptCycleTrackCode);
    VxUiCtl* weather = with_action(g_5C64, VxOptCycleAA2A00);
    VxUiCtl* laps = with_action(g_5C64, VxOptCycleBD3E0);
    VxUiCtl* next = with_action(g_5C64, CtlE660_fn);
    ASSERT_TRUE(weather && laps && next) << c.path;
    EXPECT_EQ(track != nullptr, c.track) << c.path;
    const float t = c.track ? 19.0f : 0.0f;
    EXPECT_EQ(weather->start_y, 130.0f + t) << c.path;
    EXPECT_EQ(laps->start_y, 130.0f + t + 19.0f) << c.path;
    EXPECT_EQ(next->start_y, 130.0f + t + 19.0f + 57.0f) << c.path;
    EXPECT_EQ(p->focus_count, c.track ? 5 : 4) << c.path;
    EXPECT_EQ(p->count, c.track ? 13 : 10) << c.path;
    ASSERT_NE(g_hookObj, nullptr);
    EXPECT_EQ(g_hookObj->action, c.back) << c.path;
  }
  // Cached: the time-attack path later keeps the layout the main menu built.
  VxPhaseShutdown_10048B20(1);
  g_vxTrackChoice = 0;
  ASSERT_EQ(Ctl3E4A0_fn(nullptr), 1);
  g_vxPAA29B8 = g_2908;
  ASSERT_EQ(Ctl3F700_fn(nullptr), 1);
  EXPECT_EQ(with_action(g_5C64, VxOptCycleTrackCode), nullptr);
  EXPECT_EQ(g_hookObj->action, VxOpt4CB0);
}

TEST_F(RaceScreens, CarSelectionHasTheSaveButtonOnlyInASeason) {
  for (int32_t mode : {0, 1, 2}) {
    VxPhaseShutdown_10048B20(1);
    g_vxRaceRules[3] = mode;
    ASSERT_EQ(CtlE660_fn(nullptr), 1);
    VxUiCtl* save = with_action(g_5C6C, VxPhaseActivate_1003ED70);
    VxUiCtl* main = with_action(g_5C6C, VxOpt3FA0);
    VxUiCtl* options = with_action(g_5C6C, VxHook_100458C0);
    ASSERT_TRUE(main && options);
    EXPECT_EQ(save != nullptr, mode == 0) << mode;
    EXPECT_EQ(main->y, mode == 0 ? 452.0f : 300.0f) << mode;
    EXPECT_EQ(options->y, main->y + 152.0f) << mode;
    EXPECT_EQ(page(g_5C6C)->focus_count, 7) << mode;
    EXPECT_EQ(page(g_5C6C)->count, mode == 0 ? 22 : 21) << mode;
    // The start row plays UI sound 2 (its action is the one the frame knows).
    EXPECT_NE(with_action(g_5C6C, VxOpt3760), nullptr);
  }
}

TEST_F(RaceScreens, TimeAttackLoadAndSave) {
  ASSERT_EQ(Ctl3E0E0_fn(nullptr), 1);
  ASSERT_EQ(press(g_5CB4, Ctl3E250_fn), 1);
  ASSERT_EQ(g_vxPAA29B8, g_vxPhaseTaLoad);
  EXPECT_EQ(page(g_vxPhaseTaLoad)->ctls[2]->list.count, 100);
  EXPECT_EQ(page(g_vxPhaseTaLoad)->ctls[2]->list.on_chosen, VxSaveBeginTimeAttack);
  // The continue row is usable only while a run is loaded.
  VxUiCtl* go = with_action(g_vxPhaseTaLoad, VxPhaseHook_10046380);
  ASSERT_NE(go, nullptr);
  EXPECT_TRUE(go->flags & VX_CTL_DISABLED);
  go->frame(go);
  EXPECT_TRUE(go->flags & VX_CTL_DISABLED);
  g_vxTaLoaded = 1;
  go->frame(go);
  EXPECT_FALSE(go->flags & VX_CTL_DISABLED);
  // Continue: car selection whose back row returns to time attack.
  EXPECT_EQ(go->action(go), 1);
  ASSERT_EQ(g_vxPAA29B8, g_5C6C);
  EXPECT_EQ(g_vxRaceRules[3], 2);
  EXPECT_EQ(g_vxCarSelBackRow->action, VxOpt6D20);
  EXPECT_EQ(g_vxCarSelBackRow->action(g_vxCarSelBackRow), 0);
  EXPECT_EQ(g_vxPAA29B8, g_5CB4);
  // The save screen: a popup page for the name, the slot cleared.
  g_AB94 = 4;
  ASSERT_EQ(Ctl3E370_fn(nullptr), 1);
  EXPECT_EQ(g_AB94, -1);
  EXPECT_EQ(g_vxTaLoaded, 0);
  ASSERT_EQ(g_5CC0->page_count, 2);
  EXPECT_EQ(g_5CC0->enabled[1], 0u);
  EXPECT_EQ(g_vxTaNameCtl, g_5CC0->pages[1]->ctls[0]);
  EXPECT_EQ(page(g_5CC0)->ctls[2]->frame, VxTaSaveListPoll);
  EXPECT_EQ(press(g_5CC0, VxOpt4F00), 0);
  EXPECT_EQ(g_vxPAA29B8, g_5CB4);
  EXPECT_EQ(g_vxTaNameCtl, nullptr);
}

}  // namespace
