// The callbacks that change the screen, leave the menus, run the network
// lobby, commit typed texts and rename save slots.
#include "gameb/frontend/callbacks.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "app/vx_hooks.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/phase.h"
#include "gameb/frontend/root.h"
#include "gameb/frontend/saves.h"
#include "gameb/net/net.h"
#include "gameb/platform/config.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/season.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/strres.h"
#include "gameb/platform/timing.h"
#include "gameb/race/input.h"
#include "gameb/race/race.h"

VX_NS_BEGIN

char g_aVxA9D078[260];
int32_t g_5C38, g_5C3C, g_vxTaLoaded, g_vxTaChoice;
// g_vxLobbyRejoin works once: VxOpt3810 clears it after reopening the screens. While
// g_vxLobbyReentry is set, VxOptOpen2950A skips its address, session list and join checks.
int32_t g_vxLobbyRejoin, g_vxLobbyReentry;
uint32_t g_vxPickedPlayer;
char g_szVxSessionName[64];
char g_szVxChatLine[256];
// Held at 0 while open_car_selection runs the opener, and 1 again afterwards.
int32_t g_vxCarSelStart;

namespace {
// Returns a reference, so assigning to mode() writes the rule itself. The season openers set 0,
// the time attack paths set 2 and the credits set 4.
int32_t& mode() { return g_vxRaceRules[3]; }

// Releases and deletes a cached screen and clears its cache.
void drop(VxPhase** cache) {
  VxPhase* s = *cache;
  // An empty cache is no work, so callers drop a whole chain of screens without testing which of
  // them are open.
  if (!s) return;
  s->vtbl->ReleasePages(s);
  s->vtbl->Delete(s, 1);
  *cache = nullptr;
  // The screen is already deleted; only the pointer value is compared. A caller that drops the
  // current screen must show another one, or none is current.
  if (g_vxPAA29B8 == s) g_vxPAA29B8 = nullptr;
}

// Makes a screen current; a parent not open any more gives the root.
void show(VxPhase* s) { g_vxPAA29B8 = s ? s : g_2908; }

// Close and return: the closed screen goes with its companions, the parent
// becomes current; 0 (the screen changed).
int32_t close_to(VxPhase** cache, VxPhase* const* parent, std::initializer_list<void**> also = {}) {
  drop(cache);
  // These globals point at controls of the closed screen. Clearing them makes later null tests,
  // such as those in enable and post, skip the call instead of reaching a deleted control.
  for (void** p : also) *p = nullptr;
  // The parent is passed as the address of its cache and read only now, so a parent dropped just
  // before this call reads as null and the root is shown.
  show(parent ? *parent : g_2908);
  return 0;
}

// Casts the address of a pointer global, whatever its type, so that globals of different types fit
// in one companion list.
#define VX_PTR(p) reinterpret_cast<void**>(&(p))

void enable(VxUiCtl* c) {
  if (c) c->flags &= ~uint32_t(VX_CTL_DISABLED);
}

void join_row_on(void) {
  // g_vxPAA29D8 holds the address of another pointer, so both levels can be null: the outer is
  // tested here, the inner in enable.
  if (g_vxPAA29D8) enable(*g_vxPAA29D8);
}

// Turns the connection index round: 0, 1, 2 and 3 give 3, 2, 1 and 0. A test on kind() and a test
// on the index therefore read in opposite directions.
int32_t kind(void) { return 3 - g_vxNetConnIndex; }

// Leaves network play and lists sessions again.
void back_to_sessions(void) {
  VxExt_1003BF60();
  g_vxSessionListOn = 1;
  // Indexes 0 and 1 open the connection again here; 2 and 3 do not, and get the join row enabled
  // straight away.
  if (g_vxNetConnIndex < 2) VxNetConnectionOpen();
  if (g_vxNetConnIndex == 2 || g_vxNetConnIndex == 3) join_row_on();
}

void season_texts_empty(void) {
  g_aVxAA2518[0] = 0;
  g_aVxStageText[0] = 0;
  // With -1, renamed_row finds no row, so no rename can touch a slot until one is picked again.
  g_AB94 = -1;
}

// Closes the season save screen (and its popup) onto a parent.
int32_t save_back(VxPhase* const* parent) {
  g_vxPopupCtl = nullptr;
  // The probe list is forgotten before the screen is deleted, because renamed_row reads its rows
  // through this pointer.
  g_vxProbeList = nullptr;
  g_5C3C = 0;
  g_5C30 = 0;
  season_texts_empty();
  return close_to(&g_5C80, parent, {VX_PTR(g_vxSeasonNameCtl), VX_PTR(g_vxUipAA29F4)});
}

// The back actions of the season save screen named in its builder's notes.
int32_t save_back_named(VxPhase* const* parent) {
  // Same steps as save_back, except that g_szVxName4DB0 is emptied here and g_aVxAA2518 is left as
  // it is.
  g_vxPopupCtl = nullptr;
  g_vxProbeList = nullptr;
  g_5C3C = 0;
  g_5C30 = 0;
  g_aVxStageText[0] = 0;
  g_szVxName4DB0[0] = 0;
  g_AB94 = -1;
  return close_to(&g_5C80, parent, {VX_PTR(g_vxSeasonNameCtl), VX_PTR(g_vxUipAA29F4)});
}

// The owner of a control, else the current screen.
VxPhase* owner_of(VxUiCtl* c) { return c && c->owner ? c->owner : g_vxPAA29B8; }

// Ends the menus: the owner inactive, the teardown run.
void end_menus(VxUiCtl* c) {
  // The owner is read through the control, so this has to come before the teardown.
  if (VxPhase* s = owner_of(c)) s->active = 0;
  VxPhaseShutdown_10048B20(0);
}

void save_config(void) {
  VxOptSave();
  VxGlCfgSave(&g_VxCtrlCfg, g_navArg);
}

// Opens a screen and points its back row at a return.
int32_t open_link(int32_t (*opener)(VxUiCtl*), VxUiCtl* const* back, VxCtlFn ret) {
  // The opener runs first and the back row's global is read only afterwards, which is why it is
  // passed by address. One screen serves several parents, so its back row is pointed anew at each
  // opening. A failed opener leaves the row alone and gives 0.
  if (!opener(nullptr)) return 0;
  if (*back) (*back)->action = ret;
  return 1;
}

// A lobby message: a string-library text as a line of the chat list.
void post(int32_t id) {
  // Outside the lobby g_pGame is null, since VxSub10046400 clears it on closing, and the message
  // is dropped without a sign.
  if (!g_pGame) return;
  VxTextList* l = &g_pGame->list;
  if (l->vtbl) l->vtbl->Add(l, VxStrGet(id), 0, 1, &g_aVxTextRect[VX_RECT_ROW], 1);
}

// The entry of text box A, then its text into a target (when it differs).
void entry_into(VxUiCtl* c, char* target, size_t size, bool run) {
  if (!c) return;
  if (run) Vx85ItemApply(c, 0);
  const char* text = c->box[0].text;
  // The compare ignores case: typing "abc" over a stored "ABC" counts as no change and the stored
  // text stays.
  if (target && strcasecmp(target, text) != 0) vx_text_copy(target, size, text);
}

int32_t enable_when_text(VxUiCtl* c, VxUiCtl* row) {
  // Only switches the row on. Emptying the text later does not disable it again through this
  // function.
  if (c && c->box[0].text[0]) enable(row);
  return 1;
}

// The slot being renamed.
VxTextBox* renamed_row(void) {
  VxTextList* l = g_vxProbeList;
  // Null when there is no list, when nothing is picked (-1) or when the index lies past the last
  // row. The rename functions take null as nothing to edit.
  return l && g_AB94 >= 0 && g_AB94 < l->count ? &l->rows[g_AB94] : nullptr;
}

void close_popup(VxUiCtl* c) {
  VxPhase* s = owner_of(c);
  if (s) s->enabled[1] = 0;
}

int32_t rename_start(VxUiCtl* c) {
  close_popup(c);
  VxTextBox* b = renamed_row();
  if (!b) return 1;
  // A toggle: the first call starts the edit, a second one on the same row ends it and keeps the
  // text as typed. g_5C30 follows the row's state for rename_cancel.
  b->editing = !b->editing;
  g_5C30 = b->editing;
  if (b->editing) {
    vx_text_copy(g_aVxA9D078, sizeof g_aVxA9D078, b->text);  // kept for a cancel
    b->text[0] = 0;
  }
  return 1;
}

int32_t rename_cancel(VxUiCtl* c) {
  close_popup(c);
  // The popup can be cancelled before any edit began. The kept text is put back only when an edit
  // is running; otherwise an empty or stale copy would overwrite the slot's name.
  if (g_5C30)
    if (VxTextBox* b = renamed_row()) {
      vx_text_set(b, g_aVxA9D078);
      b->editing = 0;
    }
  g_5C30 = 0;
  g_aVxA9D078[0] = 0;
  return 1;
}

// The confirmation popups: Y starts the rename, any other input cancels.
int32_t confirm(VxUiCtl* c, int32_t (*start)(VxUiCtl*), int32_t (*cancel)(VxUiCtl*)) {
  // Y is tested first, since the general input test below may be true for it as well. With no
  // input the result is 1 and the popup stays; after either choice it is -1.
  if (g_VxDikEdge[VX_DIK_Y]) {
    start(c);
  } else if (VxInputOrPlaybackActive()) {
    cancel(c);
  } else {
    return 1;
  }
  // Drops the key that answered the popup, so that the Y is not left waiting as typed text for the
  // name now being edited.
  g_vxTypedChar = 0;
  return -1;
}

void lobby_reset(void) {
  // The id 0xFFFFFFFF marks a free slot. VxOpt3A00 relies on it to leave free slots out of the
  // ready check.
  for (VxLobbySlot& s : g_aVxAA2538) s = {0xFFFFFFFFu, 0, 0};
  g_vxLobbyHostStarted = 0;
}
}  // namespace

// ---- Close and return --------------------------------------------------------

int32_t VxOpt3F50(VxUiCtl*) {
  g_vxNetConnIndex = 2;
  return close_to(&g_298C, &g_2948);
}
// The returns that call close_to name the cache to clear, the cache of the parent to show, and the
// globals that pointed into the closed screen. A new global of that sort has to be added to the
// list of its screen's return.
int32_t VxOpt3FC0(VxUiCtl*) { return close_to(&g_5CB0, &g_2908, {VX_PTR(g_vxNetContinueRow)}); }
int32_t VxOpt44C0(VxUiCtl*) {
  close_to(&g_294C, &g_2948, {VX_PTR(g_vxHostContinueRow), VX_PTR(g_29B8)});
  join_row_on();
  // For indexes 0 and 1 the session list is started again, but not when a lobby launched the game.
  if (g_vxNetConnIndex <= 1 && !g_vxLobbyLaunched) {
    VxExt_1003BF60();
    g_vxSessionListOn = 1;
    VxNetConnectionOpen();
  }
  return 0;
}
int32_t VxOpt4B40(VxUiCtl*) { return close_to(&g_298C, &g_5C98, {VX_PTR(g_vxAddrContinueRow)}); }
int32_t VxOpt4CB0(VxUiCtl*) { return close_to(&g_5C64, &g_5CB4, {VX_PTR(g_hookObj)}); }
int32_t VxOpt4F00(VxUiCtl*) {
  close_to(&g_5CC0, &g_5CB4, {VX_PTR(g_vxTaNameCtl)});
  mode() = 2;
  return 0;
}
int32_t VxOpt63C0(VxUiCtl*) { return close_to(&g_5C98, &g_5CB0); }
int32_t VxOpt6450(VxUiCtl*) { return close_to(&g_5C64, &g_2908, {VX_PTR(g_hookObj)}); }
int32_t VxOpt64A0(VxUiCtl*) { return close_to(&g_5C68, &g_2908); }
int32_t VxOpt64E0(VxUiCtl*) { return close_to(&g_5C6C, &g_5C64, {VX_PTR(g_vxCarSelBackRow)}); }
int32_t VxOpt6520(VxUiCtl*) { return close_to(&g_5C70, &g_2908, {VX_PTR(g_vxUipAA29C8)}); }
int32_t VxOpt6560(VxUiCtl*) {
  close_to(&g_5CF0, &g_5CD4);
  VxFfbReprobe();
  return 0;
}
int32_t VxOpt65A0(VxUiCtl*) { return close_to(&g_5CD4, &g_5C70); }
int32_t VxOpt65E0(VxUiCtl*) { return close_to(&g_5CD8, &g_5C70); }
int32_t VxOpt6670(VxUiCtl*) { return close_to(&g_5CEC, &g_5CD8, {VX_PTR(g_vxVidModeList)}); }
int32_t VxOpt6710(VxUiCtl*) { return close_to(&g_5CE0, &g_5C70); }
// This return and the five after it close the same g_5C70 and differ only in the parent. The
// matching hook further down picks one by setting it as the back row's action.
int32_t VxOpt6750(VxUiCtl*) { return close_to(&g_5C70, &g_vxPhaseAA292C, {VX_PTR(g_vxUipAA29C8)}); }
int32_t VxOpt6830(VxUiCtl*) { return close_to(&g_5C70, &g_5C88, {VX_PTR(g_vxUipAA29C8)}); }
int32_t VxOpt6910(VxUiCtl*) { return close_to(&g_5C70, &g_5C8C, {VX_PTR(g_vxUipAA29C8)}); }
int32_t VxOpt69F0(VxUiCtl*) { return close_to(&g_5C70, &g_5C90, {VX_PTR(g_vxUipAA29C8)}); }
int32_t VxOpt6AD0(VxUiCtl*) { return close_to(&g_5C70, &g_5C94, {VX_PTR(g_vxUipAA29C8)}); }
int32_t VxOpt6BB0(VxUiCtl*) { return close_to(&g_5C70, &g_5C6C, {VX_PTR(g_vxUipAA29C8)}); }
int32_t VxOpt6D20(VxUiCtl*) { return close_to(&g_5C6C, &g_5CB4, {VX_PTR(g_vxCarSelBackRow)}); }
int32_t VxOpt6D70(VxUiCtl*) {
  // The season screen's companion g_vxPhaseAA2974 is dropped too, so no goto can bring it back.
  // open_season decides whether this return or VxOpt6DC0 is used.
  drop(&g_vxPhaseAA2974);
  return close_to(&g_vxPhaseAA292C, &g_5C74, {VX_PTR(g_vxLeaveSeasonRow)});
}
int32_t VxOpt6DC0(VxUiCtl*) {
  drop(&g_vxPhaseAA2974);
  return close_to(&g_vxPhaseAA292C, &g_5C7C, {VX_PTR(g_vxLeaveSeasonRow)});
}
int32_t VxOpt7060(VxUiCtl*) { return close_to(&g_5C88, &g_vxPhaseAA292C); }
int32_t VxOpt70A0(VxUiCtl*) {
  drop(&g_vxPhaseResultsQuit);
  return close_to(&g_5C90, &g_5C8C);
}
int32_t VxOpt70E0(VxUiCtl*) { return close_to(&g_5C94, &g_5C90); }

int32_t VxPhaseLeaveNamed_10046E10(VxUiCtl*) {
  g_5C38 = 0;
  season_texts_empty();
  return close_to(&g_5C7C, &g_5C74);
}
int32_t VxPhaseLeave_10044AE0(VxUiCtl*) {
  g_vxSelSession = -1;
  // With g_vxPAA29D8 and g_vxPAA29D4 cleared, join_row_on does nothing and VxOptOpen2950A sees no
  // session list.
  close_to(&g_2948, &g_5C98, {VX_PTR(g_29B8), VX_PTR(g_vxPAA29D8), VX_PTR(g_vxPAA29D4)});
  VxExt_1003BF60();
  return 0;
}
int32_t VxPhaseLeave_10044C70(VxUiCtl*) { return close_to(&g_5CB4, &g_2908); }
int32_t VxPhaseLeave_10044DE0(VxUiCtl*) { return close_to(&g_vxPhaseTaLoad, &g_5CB4); }
int32_t VxPhaseLeave_100466C0(VxUiCtl*) {
  close_to(&g_5CDC, &g_5C70);
  save_config();
  return 0;
}
int32_t VxPhaseLeave_10046F60(VxUiCtl*) {
  drop(&g_vxPhaseAA292C);
  return close_to(&g_vxPhaseAA2974, &g_2908, {VX_PTR(g_vxLeaveSeasonRow)});
}
int32_t VxPhaseLeave_10046FD0(VxUiCtl*) {
  // Takes down the whole results chain, so the root is the only way on from here.
  drop(&g_5C8C);
  drop(&g_5C90);
  drop(&g_5C94);
  return close_to(&g_vxPhaseResultsQuit, &g_2908, {VX_PTR(g_vxLeaveSeasonRow)});
}
int32_t VxMenuResetTrackStr(VxUiCtl*) { return save_back(&g_vxPhaseAA292C); }
int32_t VxUiHook81_10046B10(VxUiCtl*) { return save_back(&g_5C94); }
int32_t VxUiHook81_10046EB0(VxUiCtl*) { return save_back(&g_5C8C); }
int32_t VxUiHook84_10046870(VxUiCtl*) { return save_back(&g_5C88); }
int32_t VxUiHook89_10046CD0(VxUiCtl*) { return close_to(&g_5C6C, &g_5C88, {VX_PTR(g_vxCarSelBackRow)}); }
int32_t VxUiNavHook_10046C90(VxUiCtl*) { return close_to(&g_5C74, &g_2908); }
int32_t VxSub10046400(VxUiCtl*) {
  g_5BB4 = 0;
  return close_to(&g_5CAC, &g_vxPAA2950, {VX_PTR(g_pGame), VX_PTR(g_vxPAA29E4)});
}
int32_t VxSeasonSaveBackToStandings(VxUiCtl*) { return save_back_named(&g_5C8C); }
int32_t VxSeasonSaveBackToResults(VxUiCtl*) { return save_back_named(&g_5C90); }
int32_t VxSeasonSaveBackToCarSelect(VxUiCtl*) { return save_back_named(&g_5C6C); }

// ---- Season chain returns --------------------------------------------------------

int32_t VxPhaseLeave_10047120(VxUiCtl*) {
  // The season screen is opened before the old one is dropped. The drop then clears the current
  // screen only if the opener did not change it, and the test further down covers that case.
  Ctl3F130_fn(nullptr);
  VxSeasonBlock& b = DAT_10ac5a48;
  if (b.round > 0 && b.season == 0 && b.stage == 0) {
    uint8_t* p = reinterpret_cast<uint8_t*>(&b);
    // Offsets are in bytes: the first call clears 6 to 77, the second 80 to 175. Bytes 0 to 5 and
    // 78 to 79 are kept, so a change to VxSeasonBlock's layout must be carried over here.
    memset(p + 6, 0, 72);
    memset(p + 80, 0, 96);
  }
  DAT_10ac5c18 = 0;
  drop(&g_vxPhaseRacePos);
  if (!g_vxPAA29B8) show(g_vxPhaseAA292C);
  return 0;
}

int32_t VxPhaseLeave_100471B0(VxUiCtl*) {
  Ctl3F130_fn(nullptr);
  drop(&g_vxPhaseSeasonWon);
  if (!g_vxPAA29B8) show(g_vxPhaseAA292C);
  return 0;
}

int32_t VxPhaseLeave_10047290(VxUiCtl*) {
  VxExt_1005FBC0(1);
  drop(&g_5C8C);
  drop(&g_vxPhaseResultsQuit);
  drop(&g_5C90);
  // One screen follows per call, and a pending position screen goes before a pending season win.
  // If both are set, only the first flag is cleared and the second stays for later. With neither,
  // the season screen opens.
  if (g_vxRacePosPending) {
    g_vxRacePosPending = 0;
    CtlC7B0_fn(nullptr);
  } else if (g_vxSeasonWonPending) {
    g_vxSeasonWonPending = 0;
    CtlC880_fn(nullptr);
  } else {
    Ctl3F130_fn(nullptr);
  }
  VxPhase* next = g_vxPAA29B8;
  drop(&g_5C94);
  show(next);
  return 0;
}

int32_t VxPhaseGuard_100471F0(VxUiCtl* c) {
  if (!VxInputOrPlaybackActive()) return 1;
  VxPhaseLeave_10047120(c);
  return -1;
}

int32_t VxPhaseGoto_10046F50(VxUiCtl*) {
  // The gotos only change which screen is current. Nothing is closed, so the screen left behind
  // keeps its state; a target that is not open gives the root.
  show(g_vxPhaseAA2974);
  return 0;
}
int32_t VxPhaseGoto_10046FC0(VxUiCtl*) {
  show(g_vxPhaseAA292C);
  return 0;
}
int32_t VxPhaseGoto_10047050(VxUiCtl*) {
  show(g_5C94);
  return 0;
}

// ---- Open and link -------------------------------------------------------------

int32_t VxHook_10045780(VxUiCtl*) { return open_link(Ctl3E730_fn, &g_vxUipAA29C8, VxOpt6750); }
int32_t VxHook_10045800(VxUiCtl*) { return open_link(Ctl3E730_fn, &g_vxUipAA29C8, VxOpt6910); }
int32_t VxHook_10045840(VxUiCtl*) { return open_link(Ctl3E730_fn, &g_vxUipAA29C8, VxOpt69F0); }
int32_t VxHook_100458C0(VxUiCtl*) { return open_link(Ctl3E730_fn, &g_vxUipAA29C8, VxOpt6BB0); }
int32_t VxUiHook81_10045880(VxUiCtl*) { return open_link(Ctl3E730_fn, &g_vxUipAA29C8, VxOpt6AD0); }
int32_t VxUiHook84_100457C0(VxUiCtl*) { return open_link(Ctl3E730_fn, &g_vxUipAA29C8, VxOpt6830); }
// The season save screen also has one cache for all its parents. The return given here decides
// both the parent and, through save_back or save_back_named, which texts are emptied.
int32_t VxHook_100457A0(VxUiCtl*) { return open_link(CtlF060_fn, &g_vxUipAA29F4, VxMenuResetTrackStr); }
int32_t VxHook_10045820(VxUiCtl*) { return open_link(CtlF060_fn, &g_vxUipAA29F4, VxSeasonSaveBackToStandings); }
int32_t VxHook_10045860(VxUiCtl*) { return open_link(CtlF060_fn, &g_vxUipAA29F4, VxSeasonSaveBackToResults); }
int32_t VxPhaseActivate_1003ED70(VxUiCtl*) {
  return open_link(CtlF060_fn, &g_vxUipAA29F4, VxSeasonSaveBackToCarSelect);
}
int32_t VxUiHook81_100458A0(VxUiCtl*) { return open_link(CtlF060_fn, &g_vxUipAA29F4, VxUiHook81_10046B10); }
int32_t VxUiHook84_100457E0(VxUiCtl*) { return open_link(CtlF060_fn, &g_vxUipAA29F4, VxUiHook84_10046870); }

namespace {
int32_t open_car_selection(VxCtlFn back) {
  g_vxCarSelStart = 0;
  const int32_t r = CtlE660_fn(nullptr);
  g_vxCarSelStart = 1;
  if (r && g_vxCarSelBackRow) g_vxCarSelBackRow->action = back;
  return r;
}

int32_t open_season(VxCtlFn leave) {
  const int32_t r = Ctl3F130_fn(nullptr);
  if (r && g_vxLeaveSeasonRow) g_vxLeaveSeasonRow->action = leave;
  // Set even when the opener fails, so the mode is 0 after any call.
  mode() = 0;
  return r;
}
}  // namespace

int32_t VxPhaseHook_10045050(VxUiCtl*) {
  const int32_t r = open_car_selection(VxUiHook89_10046CD0);
  mode() = 0;
  return r;
}
int32_t VxPhaseHook_10046380(VxUiCtl*) {
  const int32_t r = open_car_selection(VxOpt6D20);
  mode() = 2;
  return r;
}
int32_t VxPhaseHook_10045090(VxUiCtl*) { return open_season(VxOpt6DC0); }
int32_t VxPhaseHook_100450C0(VxUiCtl*) {
  // Runs before the season screen opens, so the screen is opened on the resumed state.
  VxSaveResumeAutoSave();
  return open_season(VxOpt6DC0);
}
int32_t VxPhaseHook_10045AA0(VxUiCtl*) {
  // open_season sets the mode as well, but only after its opener; setting it here lets the calls
  // before that run with 0.
  mode() = 0;
  VxSub1003E680();
  g_aVxRaceCar[0].driver = nullptr;
  const int32_t r = open_season(VxOpt6D70);
  VxSub1003E510();
  return r;
}

int32_t VxPhaseDispatch_100450F0(VxUiCtl*) {
  int32_t r = 1;
  if (VxUiCtl* back = g_vxUipAA29F4)
    if (back->action) r = back->action(back);
  mode() = 0;
  return r;
}

// ---- Leaving the menus -----------------------------------------------------------

int32_t VxOpt3760(VxUiCtl* c) {
  end_menus(c);
  // A season race gets 3 laps, written to the selection and to g_CBE8 together so that the two
  // agree.
  if (mode() == 0) g_vxRaceSel.laps = g_CBE8 = 3;
  save_config();
  VxMenuAutoSaveName();
  return 0;
}

int32_t VxOpt3710(VxUiCtl* c) {
  // When vx_menus_own() is true, quitting just closes g_5C68 onto the root. Otherwise the settings
  // are saved before the teardown, and VxExt_10038F30 must not return, since no value is returned
  // after it.
  if (vx_menus_own()) return VxOpt64A0(c);
  save_config();
  VxPhaseShutdown_10048B20(0);
  VxDPlayShutdown(g_pVxDPlayCur ? g_pVxDPlayCur : &g_VxDPlayCtx);
  VxExt_10038F30(0);
}

int32_t VxOpt37D0(VxUiCtl* c) {
  if (!(g_vxNetBooted && g_vxLobbyLaunched)) return 1;
  end_menus(c);
  VxExt_10038F30(0);
}

int32_t VxOpt3FA0(VxUiCtl*) {
  // The other shutdown calls here pass 0 and leave the menus; this one passes 1 and carries on at
  // the root.
  VxPhaseShutdown_10048B20(1);
  show(g_2908);
  return 0;
}

int32_t VxUiCreditsAction_1003AED0(VxUiCtl* c) {
  VxExt_100419D0(vx_lifted_text(g_szVxDefaultText, ""));
  mode() = 4;
  g_5bc760 = 1;
  if (g_vxCreditsFinale) {
    // After the season finale the value is 2 instead of 1, and the season is marked as no longer
    // running.
    g_5bc760 = 2;
    g_vxSeasonRunning = 0;
  }
  end_menus(c);
  return 0;
}

// ---- The network lobby -----------------------------------------------------------

int32_t VxOpt41A0(VxUiCtl*) {
  g_vxNetConnIndex = 1;
  // The slots are emptied before any screen opens, so no ready mark from the last race is carried
  // over. A host also opens the session to joins again, which VxOpt3A00 had closed at the start.
  lobby_reset();
  if (g_host) vx_dplay_session_joinable(1);
  Ctl3D140_fn(nullptr);
  CtlD220_fn(nullptr);
  Ctl3D3C0_fn(nullptr);
  if (g_host) {
    CtlD620_fn(nullptr);
    Ctl3D930_fn(nullptr);
    // VxSub1003C150 runs only the first time; each later return to the lobby as host goes through
    // VxSub1003CDA0.
    if (!g_inited) {
      VxSub1003C150();
      g_inited = 1;
    } else {
      VxSub1003CDA0();
    }
  } else {
    VxNetSessionApply();
    VxOptOpen2950A(nullptr);
  }
  return 0;
}

int32_t VxOptOpen2950A(VxUiCtl*) {
  g_host = 0;
  g_vxEnumWanted = 0;
  if (!g_vxLobbyReentry) {
    if (kind() == 2 || kind() == 3) g_vxEnumWanted = 1;
    // Kind 2 needs at least seven characters in the address; with six or fewer nothing opens and
    // the result is 1.
    if (kind() == 2 && strlen(g_szVxNetAddr) < 7) return 1;
    VxUiCtl* list = g_vxPAA29D4;
    // Without a join row or with an empty session list there is nothing to join, so the timer is
    // started and the player stays on this screen.
    if (!g_vxPAA29D8 || !*g_vxPAA29D8 || !list || list->list.count == 0) {
      VxTimerStart();
      return 1;
    }
    if (!VxSub1003C260()) return 1;
  }
  if (!vx_open_screen(&g_vxPAA2950, VxOptFn10057C10)) return 0;
  if (g_29B8) g_29B8->action = VxPhaseLeave_10044970;
  return 0;
}

int32_t VxPhaseLeave_10044970(VxUiCtl* c) {
  if (g_vxLobbyLaunched) {
    end_menus(c);
    VxExt_10038F30(0);
  }
  close_to(&g_vxPAA2950, &g_2948, {VX_PTR(g_29B8)});
  back_to_sessions();
  return 0;
}

int32_t VxOptFn10044A30(VxUiCtl* c) {
  if (g_vxLobbyLaunched) {
    end_menus(c);
    VxExt_10038F30(0);
  }
  close_to(&g_vxPAA2950, &g_294C, {VX_PTR(g_29B8)});
  VxExt_1003BF60();
  if (kind() < 2) VxNetConnectionOpen();
  if (kind() == 2 || kind() == 3) join_row_on();
  return 0;
}

int32_t VxOpt3810(VxUiCtl* c) {
  if (g_vxNetBooted) {
    if (g_vxLobbyLaunched) {
      end_menus(c);
      VxExt_10038F30(0);
    }
    // Closes from the inside out: the lobby onto g_vxPAA2950 first, then that screen onto the
    // session screen.
    VxSub10046400(c);
    close_to(&g_vxPAA2950, &g_2948, {VX_PTR(g_29B8)});
    back_to_sessions();
    g_vxNetBooted = 0;
    return 0;
  }
  if (g_vxLobbyRejoin) {
    VxSub10046400(c);
    close_to(&g_vxPAA2950, &g_2948, {VX_PTR(g_29B8)});
    CtlD620_fn(nullptr);
    Ctl3D930_fn(nullptr);
    Ctl3DC20_fn(nullptr);
    g_vxLobbyRejoin = 0;
    return 0;
  }
  if (g_host && g_pVxDPlayCur)
    for (VxLobbySlot& s : g_aVxAA2538)
      if (s.id == g_pVxDPlayCur->player) {
        const uint32_t n = VxDPlayGetCurrentPlayers();
        // The host's own slot is ready as soon as someone else is there: a count of 2 gives ready,
        // 1 gives not ready, and 0xFFFF is not taken as a count.
        s.ready = n != 0xFFFFu && n > 1;
      }
  if (g_vxLobbyHostStarted) {
    save_config();
    end_menus(c);
    g_5BB4 = 0;
    g_track = 2;
    VxSfxBankPlay(2);
    return 0;
  }
  return 1;
}

int32_t VxOpt3A00(VxUiCtl*) {
  const uint32_t players = VxDPlayGetCurrentPlayers();
  if (players <= 1) {
    post(187);
    return 1;
  }
  if (g_host) {
    bool all = true;
    // Free slots pass, so only a taken slot that is not ready holds up the start.
    for (const VxLobbySlot& s : g_aVxAA2538) all = all && (s.id == 0xFFFFFFFFu || s.ready);
    if (all) {
      VxSub1003D9F0();
      g_vxLobbyHostStarted = 1;
      vx_dplay_session_joinable(0);
    } else {
      post(188);
    }
    return 1;
  }
  VxSub1003D950(VxSub10058700());
  return 1;
}

int32_t VxOpt37B0(VxUiCtl*) {
  // The player's own id is never passed on; picking oneself does nothing.
  if (g_pVxDPlayCur && g_vxPickedPlayer != g_pVxDPlayCur->player) VxSub1003DA40(g_vxPickedPlayer);
  return 1;
}

namespace {
int32_t choose(int32_t index) {
  g_vxNetConnIndex = index;
  return Ctl3D3C0_fn(nullptr);
}
int32_t hover(VxUiCtl* c, int32_t index) {
  // Only moving over the row changes the index, without opening a screen. The usual idle callback
  // runs either way.
  if (c && (c->flags & VX_CTL_HOVER)) g_vxNetConnIndex = index;
  return VxSub10047360(c);
}
}  // namespace

int32_t VxHook_10044010(VxUiCtl*) { return choose(0); }
int32_t VxUiHook85_10044050(VxUiCtl*) { return choose(1); }
int32_t VxUiHook85_10044090(VxUiCtl*) { return choose(2); }
int32_t VxUiHook85_10044030(VxUiCtl* c) { return hover(c, 0); }
int32_t VxUiHook85_10044070(VxUiCtl* c) { return hover(c, 1); }
int32_t VxUiHook85_100440B0(VxUiCtl* c) { return hover(c, 2); }

// ---- Text-entry commits ----------------------------------------------------------

int32_t VxCarNameCommit(VxUiCtl* c) {
  // Commits the network address. The second copy in g_szVxNetAddrSaved is written each time, even
  // when the address has not changed.
  entry_into(c, g_szVxNetAddr, sizeof g_szVxNetAddr, true);
  if (c) snprintf(g_szVxNetAddrSaved, sizeof g_szVxNetAddrSaved, "%s", g_szVxNetAddr);
  return enable_when_text(c, g_vxAddrContinueRow);
}
int32_t VxUiFn1003F020(VxUiCtl* c) { return enable_when_text(c, g_vxAddrContinueRow); }
int32_t VxUiFn1003EEF0(VxUiCtl* c) {
  entry_into(c, g_VxCtrlCfg.player_name, sizeof g_VxCtrlCfg.player_name, true);
  return enable_when_text(c, g_vxNetContinueRow);
}
int32_t VxUiFn1003EF60(VxUiCtl* c) { return enable_when_text(c, g_vxNetContinueRow); }
int32_t Vx85TextReadBack(VxUiCtl* c) {
  entry_into(c, g_VxCtrlCfg.conn_a, sizeof g_VxCtrlCfg.conn_a, true);
  return 1;
}
int32_t VxUiHook85_1003F0B0(VxUiCtl* c) {
  entry_into(c, g_VxCtrlCfg.conn_b, sizeof g_VxCtrlCfg.conn_b, true);
  return 1;
}
int32_t VxUiFn1003F210(VxUiCtl* c) {
  entry_into(c, g_szVxSessionName, sizeof g_szVxSessionName, true);
  return enable_when_text(c, g_vxHostContinueRow);
}
int32_t VxUiFn1003F280(VxUiCtl* c) { return enable_when_text(c, g_vxHostContinueRow); }
int32_t VxUiFn1003F110(VxUiCtl* c) {
  entry_into(c, g_szVxChatLine, sizeof g_szVxChatLine, true);
  return 1;
}
int32_t VxUiFn1003F170(VxUiCtl* c) {
  if (!c) return 1;
  snprintf(g_szVxName4DB0, sizeof g_szVxName4DB0, "%s", c->box[0].text);
  // The send call is not handed the text, so the line is put in g_szVxName4DB0 first and emptied
  // after. An empty line is not sent, but the buffers and the box are cleared all the same.
  if (g_szVxName4DB0[0]) VxDPlayChatSend(g_vxOwner5BC72C, g_pVxDPlayCur, 0);
  g_szVxName4DB0[0] = 0;
  g_szVxChatLine[0] = 0;
  c->box[0].text[0] = 0;
  return 1;
}

// ---- Save-slot rename ----------------------------------------------------------

int32_t VxExt_10041A00(VxUiCtl* c) { return rename_start(c); }
// The cancel for season slots; the time attack one, VxExt_100424D0, differs only in clearing
// g_vxTaChoice instead of g_5C3C. The two popup callbacks below each pass their own pair to
// confirm.
int32_t VxMenuCopyTrackName(VxUiCtl* c) {
  rename_cancel(c);
  g_5C3C = 0;
  return 1;
}
int32_t VxExt_10042410(VxUiCtl* c) { return rename_start(c); }
int32_t VxExt_100424D0(VxUiCtl* c) {
  rename_cancel(c);
  g_vxTaChoice = 0;
  return 1;
}
int32_t VxPhaseEdit_10047210(VxUiCtl* c) { return confirm(c, VxExt_10041A00, VxMenuCopyTrackName); }
int32_t VxPhaseEdit_10047250(VxUiCtl* c) { return confirm(c, VxExt_10042410, VxExt_100424D0); }
int32_t VxPhaseNameClear_10047340(VxUiCtl*) {
  g_aVxStageText[0] = 0;
  g_vxStageIndex = 0;
  g_vxStageSaved = 0;
  return 1;
}

#undef VX_PTR

VX_NS_END
