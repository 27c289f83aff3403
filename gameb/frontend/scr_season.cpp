// The single-player and season screens: single player, the season slots,
// the season save with its name-entry popup, the season with its stage list
// and leave confirmation, the next race, and after a season race the
// standings, stage results with their leave confirmation, season continue,
// race position and season won.
#include <cstdio>

#include "gameb/frontend/build.h"
#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/namelist.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/root.h"
#include "gameb/frontend/saves.h"
#include "gameb/frontend/surf.h"
#include "gameb/platform/dospath.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/season.h"
#include "gameb/platform/strres.h"
#include "gameb/scene/snap.h"

VX_NS_BEGIN

namespace {
// Row index to offset, subtracted from ay by the screens below.
float R(int32_t k) { return vx_row_offset(k); }

// The stages of the current season, 0 when the season number is outside the table.
int32_t stage_count(void) {
  const int32_t n = vx_season_races(DAT_10ac5c10);
  // Clamped to 0..VX_LIST_ROWS. Callers add one list row per stage, so a negative result gives an
  // empty list and a larger count stops at the list's capacity.
  return n < 0 ? 0 : n > VX_LIST_ROWS ? VX_LIST_ROWS : n;
}

// The continue row drawn in the dim style (style 0, backdrop 2) though usable.
VxUiCtl* dim_row(VxUiPage* p, float y, VxCtlFn act) {
  // Placed at the page's ax, with action and idle set by hand since this does not go through
  // vx_build_row. Callers may still add further callbacks to the returned control.
  VxUiCtl* c = vx_build_text(p, 0x102001, VxStrGet(30), 0, 1, p->ax, y, true, 2);
  c->action = act;
  c->idle = VxSub10047360;
  return c;
}

// The picture of a screen: sprite 6 at (80, 46).
void picture6(VxUiPage* p) { vx_build_picture(p, 6, 80.0f, 46.0f); }

// The season's name, stage and title values at the top right.
void season_header(VxUiPage* p) {
  // Two label and value pairs; each value takes the callback that supplies its text. Shared by the
  // season, next race, stage results and season continue screens, so a change of position here
  // moves all four.
  vx_build_label(p, 0x100001, 56, 1, 2, 106.0f, 85.0f);
  vx_build_value(p, 4, 2, 440.0f, 66.0f, VxMenuText1300, 52);
  vx_build_label(p, 0x100001, 54, 1, 2, 106.0f, 123.0f);
  vx_build_value(p, 4, 2, 440.0f, 104.0f, VxItemSetTitle_1003A910, 52);
}

// The mode and track pictures with their captions.
void mode_and_track(VxUiPage* p) {
  vx_build_caption(p, 22, 73.0f, 212.0f, VxMenuCap07E0, 8, 275.0f, VxItemSetModeLabel_100393C0);
  vx_build_caption(p, 17, 325.0f, 72.0f, VxMenuCap0730, 7, 152.0f, VxItemSetPickLabel_10038F40);
}

// The races remaining (when shown) and the season's totals.
void totals(VxUiPage* p, VxCtlFn remaining, VxCtlFn total) {
  // A null callback leaves out the whole upper block, labels included. String 64 labels both
  // blocks, so it appears twice when the callback is given.
  if (remaining) {
    vx_build_label(p, 0x100009, 64, 1, 12, 450.0f, 125.0f);
    vx_build_label(p, 0x100009, 70, 1, 12, 450.0f, 185.0f);
    vx_build_value(p, 3, 12, 450.0f, 141.0f, remaining, 5);
  }
  vx_build_label(p, 0x100009, 64, 1, 4, 195.0f, 203.0f);
  vx_build_label(p, 0x100009, 65, 1, 4, 195.0f, 265.0f);
  // Drawn in either case, so total has to be a real callback even when remaining is null.
  vx_build_value(p, 3, 4, 450.0f, 217.0f, total, 5);
}

// The slot list screens' three values: season, stage and name.
void slot_values(VxUiPage* p) {
  // The load and save slot screens both call this, which keeps their values in the same places.
  vx_build_label(p, 0x100009, 54, 1, 3, 330.0f, 153.0f);
  vx_build_value(p, 3, 3, 330.0f, 97.0f, VxMenuText0A50, 5);
  vx_build_label(p, 0x100009, 55, 1, 5, 440.0f, 181.0f);
  vx_build_value(p, 3, 5, 440.0f, 129.0f, VxMenuText0AC0, 5);
  vx_build_label(p, 0x100009, 56, 1, 4, 440.0f, 243.0f);
  vx_build_value(p, 4, 4, 440.0f, 224.0f, VxMenuText1300, 52);
}

// The leave confirmation: title string 16, leave and stay rows.
VxUiCtl* leave_confirmation(VxPhase* s, VxCtlFn leave, VxCtlFn stay) {
  // Adds a complete page to s and returns its leave row. The two callers differ only in the pair
  // of callbacks they pass, so layout changes here affect both confirmations.
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  vx_build_background(p);
  vx_build_text(p, 0x100009, VxStrGet(16), 1, 0, 195.0f, 10.0f, false);
  VxUiCtl* row = vx_build_row(p, 17, 130.0f, leave, VxSub10047360);
  vx_build_row(p, 18, p->ay - R(1), stay, VxSub10047360);
  // One global serves both confirmations, so it holds the leave row of whichever was built last.
  g_vxLeaveSeasonRow = row;
  return row;
}
}  // namespace

// Three rows: two choices at the top and the back row at index 6, with the gap between them left
// empty.
int32_t VxExt_1004F2B0(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 9);
  vx_build_row(p, 10, 130.0f, CtlEF90_fn, VxSub10047360);
  vx_build_row(p, 11, ay - R(1), VxPhaseHook_10045AA0, VxSub10047360);
  vx_build_row(p, 12, ay - R(6), VxUiNavHook_10046C90, VxSub10047360);
  picture6(p);
  return 1;
}

// The season load screen. Names of kind 0 are the season slots, and the last argument 1 of
// vx_build_slot_rows is what the time-attack load screen passes too; both save screens pass 0.
int32_t VxExt_1004F700(VxPhase* s) {
  // Reset before anything is built, so a value left by an earlier screen is gone when the list
  // comes up.
  g_AB94 = -1;
  const VxNameList* names = vx_build_names(0);
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 52);
  VxUiCtl* list = vx_build_list(p, 195.0f, 130.0f, VxUiPoll1003EAE0, 0x40001, 16, 4, 0, true);
  // Choosing a slot starts the load at once; no name is typed here, so on_done is left alone.
  list->list.on_chosen = VxSaveBeginVarnSeason;
  vx_build_slot_rows(list, names, 1);
  VxUiCtl* go = vx_build_text(p, 0x103011, VxStrGet(30), 0, 1, 195.0f, ay - R(4), true, 2);
  go->action = VxPhaseHook_10045090;
  go->idle = VxSub10047360;
  go->frame = VxMenuFlags1890;
  // The resume row is usable when the auto-save can be opened now.
  bool resume = false;
  // Only the success of the open counts. The file is closed again unread, so a file that opens but
  // holds bad data still makes the row usable. The test runs once per entry, and a file created
  // later shows up at the next entry.
  if (FILE* f = vx_fopen(vx_lifted_text(g_szVxAutoSave, "AutoSave.vxf"), "rb")) {
    fclose(f);
    resume = true;
  }
  // Unlike vx_build_row, this builder takes the usable state as its last argument, so the row is
  // present even when there is nothing to resume.
  vx_build_row_on(p, 53, ay - R(5), VxPhaseHook_100450C0, VxSub10047360, resume);
  vx_build_row(p, 12, ay - R(6), VxPhaseLeaveNamed_10046E10, VxSub10047360);
  picture6(p);
  slot_values(p);
  return 1;
}

// Builds the slot list page and then the name-entry popup as a second page of the same phase. The
// names come first because vx_build_slot_rows reads them.
int32_t VxExt_10050060(VxPhase* s) {
  const VxNameList* names = vx_build_names(0);
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 57);
  VxUiCtl* list = vx_build_list(p, 195.0f, 130.0f, VxUiHook85_1003EB10, 0x40001, 10, 5, 0, true);
  // Choosing a slot only probes it; the commit in on_done follows once a name has been entered.
  list->list.on_chosen = VxSaveProbeVarnSeason;
  list->list.on_done = VxSaveNameCommitVarnSeason;
  vx_build_slot_rows(list, names, 0);
  VxUiCtl* go = vx_build_text(p, 0x103011, VxStrGet(30), 0, 1, 195.0f, ay - R(5), true, 2);
  go->action = VxPhaseDispatch_100450F0;
  go->idle = VxSub10047360;
  go->frame = VxMenuFlags18D0;
  // The back row is kept in a global, which the load screen does not do for its own.
  g_vxUipAA29F4 = vx_build_row(p, 12, ay - R(6), VxUiHook81_10046EB0, VxSub10047360);
  picture6(p);
  slot_values(p);
  // The name-entry popup.
  VxUiPage* popup = vx_build_page(s, 195.0f, 130.0f);
  // The popup has no background or title of its own; this one text control is all it holds.
  VxUiCtl* name = vx_build_text(popup, 0x100009, VxStrGet(58), 1, 0, 0.0f, 232.0f, false);
  name->idle = VxSub10047360;
  // The frame callback is the season's own, while pre is the same hook as in the time-attack
  // popup.
  name->frame = VxPhaseEdit_10047210;
  name->pre = VxUiHook85_1003E7A0;
  // Published so the control can be reached after return; the page pointer is lost here.
  g_vxSeasonNameCtl = name;
  return 1;
}

// The season screen: a list with one row per stage beside the totals, times and pictures of the
// season.
int32_t VxUiSeasonEnter(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 61);
  VxUiCtl* list = vx_build_list(p, 195.0f, 130.0f, VxUiPoll1003EB60, 0x240000, 10, 5, 0, false);
  // The two callbacks are a pair around the list: post clears what pre has set. Set both or
  // neither; the stage results list uses the same pair.
  list->pre = VxMenuSetAA28A8;
  list->post = VxMenuClearAA28A8;
  const char* format = VxStrGet(191);
  // The number shown is the loop index, so it starts at 1: three stages give rows 1, 2 and 3. The
  // count is read once, and a count of 0 leaves the list empty.
  for (int32_t i = 1, n = stage_count(); i <= n; ++i) {
    char text[64];
    // The wording comes from string 191, and "d" states that it takes one integer. The buffer
    // lasts for one pass of the loop, so no pointer to it may outlive the pass.
    vx_text_formatted(text, sizeof text, format, "d", int(i));
    vx_build_list_row(list, text, 1, 1, 1);
  }
  dim_row(p, ay - R(5), Ctl3F260_fn);
  VxUiCtl* back = vx_build_row(p, 12, ay - R(6), VxPhaseGoto_10046F50, VxSub10047360);
  // Added after vx_build_row, which has no argument for a pre callback.
  back->pre = VxItemSetLabelState_10037E60;
  vx_build_buttons(p, VxHook_100457A0, VxHook_10045780);
  mode_and_track(p);
  vx_build_label(p, 0x100009, 62, 1, 12, 450.0f, 147.0f);
  vx_build_value(p, 4, 12, 450.0f, 128.0f, VxItemSetSplitTime_1003A140, 52);
  vx_build_label(p, 0x100009, 63, 1, 12, 450.0f, 185.0f);
  vx_build_value(p, 4, 12, 450.0f, 166.0f, VxMenuTime0D70_1003A2B0, 52);
  // Null leaves out the races-remaining block. Its second label would stand at (450, 185), exactly
  // where string 63 has just been placed.
  totals(p, nullptr, VxItemSetTotal_1003AA10);
  season_header(p);
  return 1;
}

// The leave confirmation of the season screen; the first callback leaves and the second returns to
// the season.
int32_t VxExt_10049F40(VxPhase* s) {
  leave_confirmation(s, VxPhaseLeave_10046F60, VxPhaseGoto_10046FC0);
  return 1;
}

// The next-race screen. It shares its header, pictures and totals with the season screen but has
// no stage list, which leaves room for the races remaining.
int32_t VxExt_10052030(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 68);
  vx_build_row(p, 69, ay - R(1), VxPhaseNameClear_10047340, VxSub10047360);
  dim_row(p, ay - R(5), VxPhaseHook_10045050);
  vx_build_row(p, 12, ay - R(6), VxOpt7060, VxSub10047360);
  vx_build_buttons(p, VxUiHook84_100457E0, VxUiHook84_100457C0);
  mode_and_track(p);
  // Both callbacks are given, so string 64 is drawn over the remaining count as well as over the
  // total.
  totals(p, VxItemSetRemaining_1003AB00, VxItemSetTotal_1003AA10);
  season_header(p);
  vx_build_value(p, 4, 1, 195.0f, ay - R(9), VxMenuText0B30, 52);
  return 1;
}

int32_t VxUiStandingsEnter(VxPhase* s) {
  // Remembers the stage index as it was on entry, so that browsing stages from this screen leaves
  // a value to go back to. The stage results screen does the same.
  g_vxStageSaved = g_vxStageIndex;
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 71);
  // The four rows at indices 0 to 3 each have their own callback, numbered 0 to 3 in the same
  // order; keep the two orders matched.
  vx_build_row(p, 72, 130.0f, VxMenuSetAA28D0_0, VxSub10047360);
  vx_build_row(p, 73, ay - R(1), VxMenuSetAA28D0_1, VxSub10047360);
  vx_build_row(p, 74, ay - R(2), VxMenuSetAA28D0_2, VxSub10047360);
  vx_build_row(p, 75, ay - R(3), VxMenuSetAA28D0_3, VxSub10047360);
  vx_build_row(p, 30, ay - R(5), Ctl3F410_fn, VxSub10047360);
  vx_build_buttons(p, VxHook_10045820, VxHook_10045800);
  vx_build_label(p, 0x100001, 76, 1, 2, 106.0f, 123.0f);
  vx_build_value(p, 3, 2, 440.0f, 79.0f, VxItemSetNumByte_10037EF0, 5);
  mode_and_track(p);
  vx_build_label(p, 0x100009, 77, 1, 12, 450.0f, 185.0f);
  vx_build_value(p, 4, 12, 450.0f, 166.0f, VxItemSetSelTime_1003A420, 52);
  vx_build_label(p, 0x100009, 64, 1, 4, 195.0f, 258.0f);
  vx_build_value(p, 3, 4, 450.0f, 211.0f, VxItemSetNumWord_100380B0, 5);
  return 1;
}

// Like the season screen, this lists one row per stage, but each row carries the stage word from
// string 55 as well as the number.
int32_t VxUiStageResultsEnter(VxPhase* s) {
  g_vxStageSaved = g_vxStageIndex;
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 78);
  VxUiCtl* list = vx_build_list(p, 195.0f, 130.0f, VxUiPoll1003EB60, 0x200000, 10, 5, 0, true);
  list->pre = VxMenuSetAA28A8;
  list->post = VxMenuClearAA28A8;
  const char* stage = VxStrGet(55);
  for (int32_t i = 1, n = stage_count(); i <= n; ++i) {
    char text[96];
    // A null string is replaced because passing null to %s is undefined. The size limit cuts an
    // overlong translation to 95 characters and still ends it with a zero.
    snprintf(text, sizeof text, "%s%s%d", stage ? stage : "", g_strA, int(i));
    vx_build_list_row(list, text, 1, 1, 1);
  }
  vx_build_row(p, 30, ay - R(5), CtlF540_fn, VxSub10047360);
  vx_build_row(p, 12, ay - R(6), VxOpt70A0, VxSub10047360);
  vx_build_buttons(p, VxHook_10045860, VxHook_10045840);
  season_header(p);
  vx_build_label(p, 0x100001, 76, 1, 12, 106.0f, 185.0f);
  vx_build_value(p, 3, 12, 440.0f, 141.0f, VxItemSetNumByte_10037EF0, 5);
  mode_and_track(p);
  vx_build_label(p, 0x100009, 64, 1, 4, 195.0f, 258.0f);
  vx_build_value(p, 3, 4, 450.0f, 211.0f, VxItemSetNumWord_100380B0, 5);
  return 1;
}

// The same confirmation page as the season's, with the callbacks of the results screens.
int32_t VxUiResultsQuitEnter(VxPhase* s) {
  leave_confirmation(s, VxPhaseLeave_10046FD0, VxPhaseGoto_10047050);
  return 1;
}

// Season continue. The totals block is given its own two callbacks here, so it shows other values
// than on the next-race screen in the same positions.
int32_t VxExt_10054B50(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 79);
  vx_build_row(p, 80, ay - R(5), VxPhaseLeave_10047290, VxSub10047360);
  vx_build_row(p, 12, ay - R(6), VxOpt70E0, VxSub10047360);
  vx_build_buttons(p, VxUiHook81_100458A0, VxUiHook81_10045880);
  season_header(p);
  vx_build_label(p, 0x100009, 82, 1, 3, 0.0f, 70.0f);
  vx_build_value(p, 3, 3, 330.0f, 97.0f, VxMenuText1670, 5);
  vx_build_label(p, 0x100009, 83, 1, 3, 0.0f, 150.0f);
  totals(p, VxMenuText17B0, VxMenuText1710);
  return 1;
}

// This screen has no title or list. Two fixed pictures form the backdrop, and the two controls
// after them get their content from frame callbacks.
int32_t VxUi51990ScreenNew(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  vx_build_background(p);
  vx_build_picture(p, 78, 0.0f, 29.0f);
  vx_build_picture(p, 79, 13.0f, 7.0f);
  vx_build_ctl(p, 0x9, 1, 71, 16.0f, 153.0f, false)->frame = VxRacePosIconSet;
  vx_build_ctl(p, 0x9, 1, 72, 392.0f, 181.0f, false)->frame = VxMenuSetTrackLetter;
  // The row stands at the anchor's x.
  VxUiCtl* go = vx_build_ctl(p, 0x102001, 0, -1, p->ax, 460.0f, true);
  go->sprite = 2;
  // The control was built with -1 in the place where the two above pass 71 and 72, so its sprite
  // and text are supplied afterwards, the text within the first text rectangle.
  go->vtbl->ItemInit(go, VxStrGet(66), 1, 0, &g_aVxTextRect[0]);
  go->action = VxPhaseLeave_10047120;
  go->idle = VxSub10047360;
  go->frame = VxPhaseGuard_100471F0;
  return 1;
}

// Season won: one line of text and one animated control, which is also the only thing to activate.
int32_t VxUiCongratsEnter(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  vx_build_background(p);
  vx_build_text(p, 0x100009, VxStrGet(67), 1, 0, 195.0f, 10.0f, false);
  VxUiCtl* b = vx_build_ctl(p, 0x22001, 0, 80, 195.0f - R(11), p->ay - R(12), true);
  b->step_on = 1;
  b->action = VxPhaseLeave_100471B0;
  // The hit box is given in absolute coordinates and measures 128 by 128 (323 - 195 and 258 -
  // 130), the size of one cell of rectangle set C. Change it together with the animation's
  // position.
  b->hit_left = 195;
  b->hit_top = 130;
  b->hit_right = 323;
  b->hit_bottom = 258;
  b->step_table = 1;
  // The steps point at the shared table, not at a copy, so VxSprFontRectInit_1005F800 has to have
  // filled it before this is drawn.
  b->step_rects = g_aVxSprRectC;
  // One step per rectangle: 24 steps of 60 make 1440 for a full pass. Steps 0 to 14 use code 80
  // and steps 15 to 23 use code 81, the same split at 15 with which set C is laid out, so step 15
  // starts again at the top-left cell.
  for (int32_t i = 0; i < VX_SPR_RECTS_C; ++i) {
    b->step_ms[i] = 60;
    b->codes[i] = int16_t(i < 15 ? 80 : 81);
  }
  return 1;
}

VX_NS_END
