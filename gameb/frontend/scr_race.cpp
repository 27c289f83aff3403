// The race set-up, car selection, time attack and the time-attack load and
// save screens.
#include "gameb/frontend/build.h"
#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/namelist.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/root.h"
#include "gameb/frontend/saves.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/strres.h"
#include "gameb/race/race.h"

VX_NS_BEGIN

namespace {
// Rows are placed by index: the screens below subtract this offset from the page's ay, and k
// stands for the row's place below the anchor row.
float R(int32_t k) { return vx_row_offset(k); }

// The race's lap and best times with their labels.
void run_times(VxUiPage* p) {
  // The builder returns the new control, so the frame callback is hung on it directly; the text
  // passed here is what the control starts with.
  vx_build_text(p, 0x101001, g_strA, 4, 4, 440.0f, 208.0f, false, 52)->frame = VxItemSetLapTime_1003A580;
  vx_build_label(p, 0x100001, 111, 1, 4, 440.0f, 224.0f);
  vx_build_text(p, 0x101001, g_strA, 4, 4, 440.0f, 240.0f, false, 52)->frame = VxItemSetBestTime_1003A6D0;
  vx_build_label(p, 0x100001, 63, 1, 4, 440.0f, 256.0f);
}

// The laps value with its label.
void laps_value(VxUiPage* p) {
  vx_build_value(p, 3, 2, 106.0f, 68.0f, VxMenuText08D0, 5, g_strA);
  vx_build_label(p, 0x100001, 29, 1, 2, 106.0f, 115.0f);
}
}  // namespace

// Builds the whole race set-up page. Rows 28, 29 and 30 shift by t: with a track choice, string 27
// takes ay and string 28 moves to ay + 19; without one, string 28 takes ay itself.
int32_t VxPhaseEnterPlaceholder_1004B430(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  const bool track = g_vxTrackChoice != 0;
  const float t = track ? 19.0f : 0.0f;
  vx_build_background(p);
  vx_build_title(p, 26);
  if (track) vx_build_row(p, 27, ay, VxOptCycleTrackCode, VxPhaseTick_100474B0);
  vx_build_row(p, 28, ay + t, VxOptCycleAA2A00, VxSub10047360);
  vx_build_row(p, 29, ay + t - R(1), VxOptCycleBD3E0, VxSub10047360);
  vx_build_row(p, 30, ay + t - R(1) - R(3), CtlE660_fn, VxPhaseTick_100474B0);
  // This row ignores t, so it keeps its place with or without the track row. The pointer is stored
  // again on each entry, which keeps g_hookObj on the row of the newest page.
  g_hookObj = vx_build_row(p, 12, ay - R(6), VxOpt6450, VxSub10047360);
  vx_build_caption(p, 22, 73.0f, 212.0f, VxMenuCap07E0, 8, 275.0f, VxItemSetModeLabel_100393C0);
  // Same test as the track row above, so the row and its caption appear or stay away together.
  if (track) vx_build_caption(p, 17, 325.0f, 72.0f, VxMenuCap0730, 7, 152.0f, VxItemSetPickLabel_10038F40);
  laps_value(p);
  return 1;
}

// Car selection. The car rows and car pictures come from shared builders; only the two rows
// beneath and the buttons are chosen here.
int32_t VxPhaseEnterPlaceholder_1004A580(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 111.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 19);
  vx_build_car_rows(p);
  vx_build_row(p, 25, ay - R(6), VxOpt3760, VxSub10047360);
  // Kept in a global so that the row can be reached after this function has returned.
  g_vxCarSelBackRow = vx_build_row(p, 12, ay - R(7), VxOpt64E0, VxSub10047360);
  // The save button only in a season.
  vx_build_buttons(p, g_vxRaceRules[3] == 0 ? VxPhaseActivate_1003ED70 : nullptr, VxHook_100458C0);
  vx_build_car_pictures(p);
  return 1;
}

// A plain menu of two choices and a back row; the first row uses the page's own y, 130, and the
// others count from ay.
int32_t VxExt_10059760(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 106);
  vx_build_row(p, 107, 130.0f, Ctl3F700_fn, VxSub10047360);
  vx_build_row(p, 108, ay - R(1), Ctl3E250_fn, VxSub10047360);
  vx_build_row(p, 12, ay - R(6), VxPhaseLeave_10044C70, VxSub10047360);
  vx_build_picture(p, 8, 80.0f, 46.0f);
  return 1;
}

// The name list is built first because the slot rows are filled from it. Its argument 1 selects
// the time-attack names, where the season screens pass 0. The loaded flag is cleared on every
// entry, so an earlier load does not carry over.
int32_t VxUiTaLoadEnter(VxPhase* s) {
  const VxNameList* names = vx_build_names(1);
  g_vxTaLoaded = 0;
  VxUiPage* p = vx_build_page(s, 195.0f, 111.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 110);
  VxUiCtl* list = vx_build_list(p, 195.0f, 111.0f, VxUiPoll1003EAE0, 0x40001, 10, 5, 0, true);
  // Loading needs only on_chosen; the save screen also sets on_done, for the typed name.
  list->list.on_chosen = VxSaveBeginTimeAttack;
  vx_build_slot_rows(list, names, 1);
  VxUiCtl* go = vx_build_text(p, 0x103011, VxStrGet(30), 0, 1, 195.0f, ay - R(6), true, 2);
  go->action = VxPhaseHook_10046380;
  go->idle = VxSub10047360;
  // The frame callback is set here in addition to action and idle, which a plain row receives
  // through vx_build_row.
  go->frame = VxMenuFlags18F0;
  vx_build_row(p, 12, ay - R(7), VxPhaseLeave_10044DE0, VxSub10047360);
  vx_build_caption(p, 17, 438.0f, 123.0f, VxMenuCap07A0, 5, 181.0f, VxItemSetPickLabel_10038F40);
  vx_build_caption(p, 11, 339.0f, 70.0f, VxRaceIconLookup, 3, 137.0f, VxUiText1003F760);
  vx_build_caption(p, 22, 73.0f, 212.0f, VxMenuCap07E0, 8, 275.0f, VxItemSetModeLabel_100393C0);
  laps_value(p);
  run_times(p);
  return 1;
}

// Builds two pages in one phase: the slot list first, then the name-entry popup. Both g_AB94 and
// the loaded flag are reset before either page exists.
int32_t VxUiTaSaveEnter(VxPhase* s) {
  const VxNameList* names = vx_build_names(1);
  g_AB94 = -1;
  g_vxTaLoaded = 0;
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 194);
  VxUiCtl* list = vx_build_list(p, 195.0f, 130.0f, VxTaSaveListPoll, 0x40001, 10, 5, 0, true);
  // Two steps: choosing a slot runs the probe, and finishing the entry runs the commit that takes
  // the name.
  list->list.on_chosen = VxSaveProbeTimeAttack;
  list->list.on_done = VxSaveNameCommitTimeAttack;
  vx_build_slot_rows(list, names, 0);
  vx_build_row(p, 30, ay - R(5), VxOpt4F00, VxSub10047360);
  run_times(p);
  vx_build_picture(p, 6, 80.0f, 46.0f);
  VxUiPage* popup = vx_build_page(s, 195.0f, 130.0f);
  VxUiCtl* name = vx_build_text(popup, 0x100009, VxStrGet(112), 1, 0, 0.0f, 232.0f, false);
  name->idle = VxSub10047360;
  name->frame = VxPhaseEdit_10047250;
  name->pre = VxUiHook85_1003E7A0;
  // The popup's control is published here because its page pointer is local to this function.
  g_vxTaNameCtl = name;
  return 1;
}

VX_NS_END
