// The options screens: options, controls, control configuration, display
// options with the video modes, sound options and driving options.
#include "app/vx_hooks.h"
#include "gameb/frontend/build.h"
#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/root.h"
#include "gameb/frontend/screens.h"
#include "gameb/platform/season.h"
#include "gameb/platform/strres.h"
#include "gameb/race/input.h"
#include "gameb/race/vx_ctrlcfg.h"

VX_NS_BEGIN

char g_aVxCdTrackNames[VX_CD_TRACKS][VX_CD_NAME];
VxBindEnt g_aKeyEnt0AAAD0[VX_KEY_ENTRIES];

namespace {
float R(int32_t k) { return vx_row_offset(k); }

void picture9(VxUiPage* p) { vx_build_picture(p, 9, 80.0f, 46.0f); }

// The options picture at the top right with its caption.
void options_caption(VxUiPage* p) {
  vx_build_caption(p, 22, 324.0f, 46.0f, VxMenuCap1870, 9, 155.0f, VxUiText1003FFD0);
}

// The back row every options screen keeps for the button column's openers.
VxUiCtl* back_row(VxUiPage* p, VxCtlFn act) {
  // The place comes from p->ay, so the page has to be built first. The row goes into the global
  // and to the caller in one step.
  return g_vxUipAA29C8 = vx_build_row(p, 12, p->ay - R(6), act, VxSub10047360);
}

// The capture row starts the binding capture.
int32_t capture(VxUiCtl*) {
  // The control is not used, and 1 is returned whatever the capture does.
  VxMenuEnter();
  return 1;
}

// The take row takes the video mode selected in the list; the list's poll
// closes the screen once it is done with the frame.
int32_t take_mode(VxUiCtl*) {
  VxUiCtl* list = g_vxVidModeList;
  // The list may be null, in which case nothing is picked and the row still returns 1.
  if (list) VxOptPickVideoMode(&list->list, g_vxVidModeSel);
  return 1;
}

// The CD track index as a list row: 0..11.
int32_t cd_row(int32_t i) { return i < 0 ? 0 : i > 10 ? 11 : i; }
}  // namespace

int32_t VxPhaseEnterPlaceholder_1004BDC0(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 6);
  // Text ids 31 to 34 also title the controls, display, sound and driving screens, so a changed
  // string shows in both places. The first row uses the y given to vx_build_page; the others are
  // offset from ay.
  vx_build_row(p, 31, 130.0f, CtlE810_fn, VxSub10047360);
  vx_build_row(p, 32, ay - R(1), CtlE8E0_fn, VxSub10047360);
  vx_build_row(p, 33, ay - R(2), CtlEA70_fn, VxSub10047360);
  vx_build_row(p, 34, ay - R(3), CtlEB40_fn, VxSub10047360);
  // The app's options page has a row in the app's build only.
  if (lu_phone()) {
    VxUiCtl* app = vx_build_text(p, 0x102001, "LUSTRA OPTIONS", 1, 1, 195.0f, ay - R(4), true);
    // vx_build_text takes no callbacks, so action and idle are set by hand; the idle function is
    // the one the other rows get.
    app->action = lu_menuopts_fn;
    app->idle = VxSub10047360;
  }
  back_row(p, VxOpt6520);
  picture9(p);
  options_caption(p);
  return 1;
}

int32_t VxPhaseEnterPlaceholder_1004C4A0(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 31);
  vx_build_row(p, 35, 130.0f, VxOptCycleAA2A0C, VxSub10047360);
  vx_build_row(p, 36, ay - R(1), Ctl3CA10_fn, VxSub10047360);
  vx_build_row(p, 37, ay - R(2), VxCtrlCfgReloadPreset, VxSub10047360);
  back_row(p, VxOpt65A0);
  picture9(p);
  options_caption(p);
  return 1;
}

int32_t VxOptFn1004CAC0(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 38);
  // Built before the loop, which adds the rows through this pointer.
  VxUiCtl* list = vx_build_list(p, 195.0f, 130.0f, VxUiPoll1003EC80, 0x40001, 10, 5, 0, true);
  // With control kind 3 the first two bindings are shown and cannot be chosen.
  const bool kind3 = g_vxKind5D64 == 3;
  // Rows 0 and 1 cannot be chosen with this kind, so the selection is moved to 2, the first entry
  // that can. Other kinds keep the selection they had.
  if (kind3) g_vxSel5B98 = 2;
  for (int32_t i = 0; i < VX_KEY_ENTRIES; ++i) {
    const char* text = VxStrGet(g_aKeyEnt0AAAD0[i].string);
    // An entry whose string id gives no text gets no row.
    if (!text) continue;
    vx_build_list_row(list, text, kind3 && i < 2 ? VX_TEXTF_NOCHOOSE : 0, VX_RECT_ROW, 0);
  }
  VxUiCtl* bind = vx_build_row(p, 39, ay - R(5), capture, VxSub10047360);
  // The action only starts the capture; the binding poll is attached separately as the row's post
  // callback.
  bind->post = VxCtrlBindPoll_10039990;
  back_row(p, VxOpt6560);
  picture9(p);
  vx_build_text(p, 0x101001, g_strA, 1, 5, 195.0f, 135.0f, false)->frame = VxUiText1003F8D0;
  // Same picture, place and frame callback as options_caption, but built by hand so that a fixed
  // label can be its child in place of the caption text.
  VxUiCtl* pic = vx_build_ctl(p, 0x1, 1, 22, 324.0f, 46.0f, false);
  pic->frame = VxMenuCap1870;
  // Read before the label below is built, p->count is the index that label will get. Building any
  // control in between would make the picture's child the wrong one.
  pic->children[0] = int16_t(p->count);
  pic->child_count = 1;
  vx_build_label(p, 0x100001, 40, 1, 9, 195.0f, 155.0f);
  vx_build_text(p, 0x101001, g_strA, 1, 9, 195.0f, 100.0f, false)->frame = VxCtlBindingToItem;
  // A control kind outside 0..3 is looked up as kind 0. The conflicts are found while the screen
  // is built, so it opens with a result for the current bindings.
  g_vxBindConflicts = VxCfgFindConflicts(g_vxKind5D64 >= 0 && g_vxKind5D64 <= 3 ? g_vxKind5D64 : 0);
  return 1;
}

int32_t VxUiDisplayOptionsEnter(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  vx_build_background(p);
  vx_build_title(p, 32);
  picture9(p);
  // Text 42 is also the title of the video mode screen.
  vx_build_row(p, 42, 130.0f, Ctl3E9B0_fn, VxSub10047360);
  back_row(p, VxOpt65E0);
  return 1;
}

int32_t VxUiVideoModesEnter(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 42);
  picture9(p);
  vx_build_picture(p, 142, 96.0f, 61.0f);
  // Kept in the global because take_mode reads the list from there. No rows are added here, unlike
  // in the binding and track lists.
  g_vxVidModeList = vx_build_list(p, 195.0f, 130.0f, VxUiPoll1003EDF0, 0x40001, 15, 7, 0, true);
  g_vxUipAA29C8 = vx_build_row(p, 45, ay - R(5), take_mode, VxSub10047360);
  back_row(p, VxOpt6670);
  return 1;
}

int32_t VxExt_1004DFC0(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 33);
  picture9(p);
  const int32_t track = g_vxMenuTrack;
  // The starting row is limited to 0..11: track -1 gives 0, 5 gives 5 and 20 gives 11.
  VxUiCtl* list = vx_build_list(p, 195.0f, 130.0f, VxUiHook85_1003EE20, 0x40001, 17, 4, cd_row(track), true);
  list->list.on_chosen = VxUiHook85_1004E810;
  for (const char* lifted : g_aVxCdTrackNames) {
    // One byte longer than a table entry, which leaves room for a terminator.
    char name[VX_CD_NAME + 1];
    vx_text_copy(name, sizeof name, lifted);
    vx_build_list_row(list, name, 0, VX_RECT_ROW, 1);
  }
  // The list's place follows the track between its two position floats
  // (the tween's; nothing sets them, so both are 0 and the list stays at 0).
  const float top = list->tw_from, bottom = list->tw_to;
  // A track at or past VX_CD_TRACKS keeps this value, a negative one takes top, and those between
  // are placed by the formula.
  float y = bottom;
  if (track < 0)
    y = top;
  else if (track < VX_CD_TRACKS)
    y = top - R(10) * (bottom - top) * float(track);
  list->y = y;
  // The hit range has to follow the new y, or input would still be matched against the old place.
  // It is 16 high, so y 0 gives 0 to 16.
  list->hit_top = int32_t(y);
  list->hit_bottom = list->hit_top + 16;
  vx_build_row(p, 46, ay - R(4), VxOptCycleSfxVolume, VxSub10047360);
  vx_build_row(p, 47, ay - R(5), VxOptCycleMusicVolume, VxSub10047360);
  back_row(p, VxPhaseLeave_100466C0);
  vx_build_ctl(p, 0x1, 1, 104, 76.0f, 211.0f, false)->frame = VxUiHook85_1003E950;
  vx_build_ctl(p, 0x9, 1, 106, 75.0f, 267.0f, false);
  vx_build_ctl(p, 0x1, 1, 107, 79.0f, 256.0f, false)->frame = VxUiHook85_1003EA40;
  // Texts 46 and 47 appear twice, as the rows that change the volumes and as these two texts,
  // whose frame callbacks are attached after building.
  vx_build_text(p, 0x102001, VxStrGet(46), 1, 3, 339.0f, 90.0f, false)->frame = VxItemDrawIconRow;
  vx_build_text(p, 0x102001, VxStrGet(47), 1, 3, 339.0f, 128.0f, false)->frame = VxUiHook85_1003E9E0;
  return 1;
}

int32_t VxExt_1004E830(VxPhase* s) {
  VxUiPage* p = vx_build_page(s, 195.0f, 130.0f);
  const float ay = p->ay;
  vx_build_background(p);
  vx_build_title(p, 34);
  // Has to run before the next row is built, since g_vxFfbPresent decides whether that row is
  // switched on. Later the row would reflect an earlier probe.
  VxFfbReprobe();
  vx_build_row_on(p, 48, 130.0f, VxOptCycleForceFeedback, VxSub10047360, g_vxFfbPresent != 0);
  vx_build_row(p, 49, ay - R(1), VxOptCycleSwitchD, VxSub10047360);
  vx_build_row(p, 50, ay - R(2), VxUiOptHook_100436B0, VxSub10047360);
  vx_build_row(p, 51, ay - R(3), VxOptCycleSwitchB, VxSub10047360);
  back_row(p, VxOpt6710);
  picture9(p);
  // Four captions stand beside the four setting rows, each with its own picture, frame callback
  // and text callback.
  vx_build_caption(p, 97, 336.0f, 48.0f, VxMenuCap0950, 9, 166.0f, VxUiText1003FCB0);
  vx_build_caption(p, 140, 67.0f, 199.0f, VxMenuCap0990, 8, 279.0f, VxUiText1003FD30);
  vx_build_caption(p, 101, 440.0f, 114.0f, VxMenuCap09D0, 5, 196.0f, VxUiText1003FE10);
  vx_build_caption(p, 99, 484.0f, 214.0f, VxMenuCap09B0, 4, 273.0f, VxUiText3FDA0);
  return 1;
}

VX_NS_END
