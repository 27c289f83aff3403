/*
 * Opens the menu screens and keeps the list of video modes. An opener does the set-up its screen
 * needs, then passes a cache global and a builder to a shared routine, which makes the cached
 * screen current or creates, caches and builds a new one; g_vxPAA29B8 holds the current screen. A
 * cached screen is not built again, so values that must be fresh at each visit are set in the
 * opener. The video-mode part filters candidate sizes by graphics memory, chains them and copies
 * the chain into the list control, which exists only after its screen was built.
 */
#include "gameb/frontend/openers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/phase.h"
#include "gameb/frontend/root.h"
#include "gameb/net/net.h"
#include "gameb/platform/config.h"
#include "gameb/platform/season.h"
#include "gameb/platform/pod.h"
#include "gameb/platform/runtime.h"
#include "gameb/platform/shell.h"
#include "gameb/race/race.h"
#include "gameb/render/render.h"
#include "gameb/scene/snap.h"

VX_NS_BEGIN

VxPhase *g_5C68, *g_5C74, *g_5C7C, *g_5C80, *g_vxPhaseAA292C, *g_vxPhaseAA2974, *g_5C88, *g_5C8C, *g_5C90,
    *g_vxPhaseResultsQuit, *g_5C94, *g_vxPhaseRacePos, *g_vxPhaseSeasonWon, *g_5C64, *g_5C6C, *g_5CB4,
    *g_vxPhaseTaLoad, *g_5CC0, *g_5C70, *g_5CD4, *g_5CF0, *g_5CD8, *g_5CEC, *g_5CDC, *g_5CE0, *g_5CB0, *g_5C98,
    *g_2948, *g_298C, *g_294C, *g_vxPAA2950, *g_5CAC;
// The teardown sets these to null through the table below without freeing them, so code that runs
// when a screen may be closed has to test them first.
VxUiCtl *g_vxLeaveSeasonRow, *g_vxUipAA29F4, *g_vxUipAA29C8, *g_hookObj, *g_vxCarSelBackRow, *g_vxSeasonNameCtl,
    *g_vxTaNameCtl, *g_vxNetContinueRow, *g_vxAddrContinueRow, *g_vxHostContinueRow, *g_29B8, *g_vxPAA29D4,
    *g_pGame, *g_vxPAA29E4, *g_vxVidModeList;
VxUiCtl** g_vxPAA29D8;
int32_t g_vxSelSession = -1;
int32_t g_vxRacePosPending, g_vxSeasonWonPending;
int32_t g_inited;
int32_t g_vxEnumWanted;
int32_t g_vxTrackChoice;

// Takes the address of the pointer, not its value, so that control pointers and pointers to
// control pointers share one slot type and the teardown can write null through it.
#define VX_COMPANION(p) reinterpret_cast<void**>(&(p))
// Every cached screen with the control pointers its builder keeps; the
// teardown deletes them in this order (the root is not among them).
const VxScreenSlot g_aVxScreenTable[] = {
    {&g_5C68, {}},
    {&g_5C74, {}},
    {&g_5C7C, {}},
    {&g_5C80, {VX_COMPANION(g_vxUipAA29F4), VX_COMPANION(g_vxSeasonNameCtl)}},
    {&g_vxPhaseAA292C, {VX_COMPANION(g_vxLeaveSeasonRow)}},
    {&g_vxPhaseAA2974, {VX_COMPANION(g_vxLeaveSeasonRow)}},
    {&g_5C88, {}},
    {&g_5C8C, {}},
    {&g_5C90, {}},
    {&g_vxPhaseResultsQuit, {VX_COMPANION(g_vxLeaveSeasonRow)}},
    {&g_5C94, {}},
    {&g_vxPhaseRacePos, {}},
    {&g_vxPhaseSeasonWon, {}},
    {&g_5C64, {VX_COMPANION(g_hookObj)}},
    {&g_5C6C, {VX_COMPANION(g_vxCarSelBackRow)}},
    {&g_5CB4, {}},
    {&g_vxPhaseTaLoad, {}},
    {&g_5CC0, {VX_COMPANION(g_vxTaNameCtl)}},
    {&g_5C70, {VX_COMPANION(g_vxUipAA29C8)}},
    {&g_5CD4, {VX_COMPANION(g_vxUipAA29C8)}},
    {&g_5CF0, {VX_COMPANION(g_vxUipAA29C8)}},
    {&g_5CD8, {VX_COMPANION(g_vxUipAA29C8)}},
    {&g_5CEC, {VX_COMPANION(g_vxUipAA29C8), VX_COMPANION(g_vxVidModeList)}},
    {&g_5CDC, {VX_COMPANION(g_vxUipAA29C8)}},
    {&g_5CE0, {VX_COMPANION(g_vxUipAA29C8)}},
    {&g_5CB0, {VX_COMPANION(g_vxNetContinueRow)}},
    {&g_5C98, {}},
    {&g_2948, {VX_COMPANION(g_vxPAA29D4), VX_COMPANION(g_vxPAA29D8)}},
    {&g_298C, {VX_COMPANION(g_vxAddrContinueRow)}},
    {&g_294C, {VX_COMPANION(g_vxHostContinueRow)}},
    {&g_vxPAA2950, {VX_COMPANION(g_29B8)}},
    {&g_5CAC, {VX_COMPANION(g_pGame), VX_COMPANION(g_vxPAA29E4)}},
};
#undef VX_COMPANION
// Derived from the array, so a new screen needs only its own row above.
const int32_t g_nVxScreenTable = int32_t(sizeof g_aVxScreenTable / sizeof g_aVxScreenTable[0]);

// ---- The opener pattern ------------------------------------------------------------

namespace {
// The screen is stored in the cache and made current before the builder runs, so code called by
// the builder already finds it there. The builder's result is not looked at. When the allocation
// fails, both the cache and the current screen end up null.
VxPhase* create(VxPhase** cache, VxBuildFn builder) {
  VxPhase* s = static_cast<VxPhase*>(VxOperatorNew(sizeof(VxPhase)));
  if (!s) {
    *cache = nullptr;
    g_vxPAA29B8 = nullptr;
    return nullptr;
  }
  // Clears the whole record, so the builder and the flags have to be stored after it.
  VxOptObjCtor(s);
  *cache = s;
  g_vxPAA29B8 = s;
  s->builder = builder;
  if (builder) builder(s);
  // Tells Phase53D20::Activate that the builder has run, so activating this screen does not build
  // it a second time.
  s->built = 1;
  s->active = 1;
  return s;
}

// A screen and its companion, built together; the first is made current.
int32_t open_pair(VxPhase** cache, VxBuildFn builder, VxPhase** cache2, VxBuildFn builder2) {
  // A cached first screen settles the call: the companion is not looked at then.
  if (*cache) {
    g_vxPAA29B8 = *cache;
    return 1;
  }
  VxPhase* first = create(cache, builder);
  if (!first) return 0;
  if (!*cache2) create(cache2, builder2);
  // create() made the companion current when it built it, so the first screen is put back here.
  g_vxPAA29B8 = first;
  return 1;
}

// Counts down from the connection index: index 3 gives 0, index 2 gives 1, index 0 gives 3.
int32_t kind(void) { return 3 - g_vxNetConnIndex; }

// The root's status line text before a screen opens from the main menu.
void status(void) { VxExt_100419D0(g_strA); }
}  // namespace

int32_t vx_open_screen_new(VxPhase** cache, VxBuildFn builder) {
  if (*cache) {
    g_vxPAA29B8 = *cache;
    return 1;
  }
  return create(cache, builder) ? 2 : 0;
}

// Folds 2 (created now) and 1 (taken from the cache) into 1, for callers with no one-time steps to
// run.
int32_t vx_open_screen(VxPhase** cache, VxBuildFn builder) { return vx_open_screen_new(cache, builder) ? 1 : 0; }

void vx_close_screen(VxPhase** cache) {
  VxPhase* s = *cache;
  if (!s) return;
  // Pages go first: Delete frees the record that lists them. Delete also clears the current screen
  // when it is this one, so the caller has to open another.
  s->vtbl->ReleasePages(s);
  s->vtbl->Delete(s, 1);
  *cache = nullptr;
}

// ---- Openers ---------------------------------------------------------------------

int32_t Ctl3CA10_fn(VxUiCtl*) { return vx_open_screen(&g_5CF0, VxOptFn1004CAC0); }

int32_t Ctl3D140_fn(VxUiCtl*) {
  status();
  VxSub1003E510();
  return vx_open_screen(&g_5CB0, VxUiMultiEnter_1004F290);
}

int32_t Ctl3D2F0_fn(VxUiCtl*) { return vx_open_screen(&g_298C, VxOptFn10056A10); }

int32_t Ctl3D3C0_fn(VxUiCtl*) {
  VxSub100586A0();
  g_vxEnumWanted = 1;
  const int32_t r = vx_open_screen(&g_2948, VxUiSessionsEnter);
  // Opens a connection only if the screen is there, g_guardA and g_vxNetListing are both clear,
  // and kind() is 0 or 1, which means a connection index of 3 or 2.
  if (r && !g_guardA && !g_vxNetListing && (kind() == 0 || kind() == 1)) VxNetConnectionOpen();
  return r;
}

int32_t Ctl3D930_fn(VxUiCtl*) {
  g_host = 1;
  g_vxRaceNet = 2;
  g_vxEnumWanted = 0;
  const int32_t r = vx_open_screen(&g_vxPAA2950, VxOptFn10057C10);
  // Done after opening, since the builder is what stores the row, and done at every visit, so a
  // cached screen gets this action again too.
  if (r && g_29B8) g_29B8->action = VxOptFn10044A30;
  return r;
}

int32_t Ctl3DC20_fn(VxUiCtl*) { return Ctl3DC20::Activate(); }

int32_t Ctl3DC20::Activate(void) {
  const int32_t r = vx_open_screen(&g_5CAC, VxUiRaceLobbyEnter);
  if (!r) return 0;
  // Written only once the lobby is open. Phase53D20::Activate reads this value: 6 makes it call
  // Fn3DD20 when the menus come back.
  g_vxRaceRules[3] = 6;
  if (g_host) {
    // The steps inside run for the first hosted opening only, while VxSub1003CDA0 below runs at
    // each hosted opening. The timer is started just for kind() 2 or 3, connection index 1 or 0.
    if (!g_inited) {
      if (kind() == 2 || kind() == 3) VxTimerStart1003C230();
      VxSub1003C150();
      g_inited = 1;
    }
    VxSub1003CDA0();
  }
  return 1;
}

int32_t Ctl3E0E0_fn(VxUiCtl*) {
  status();
  return vx_open_screen(&g_5CB4, VxExt_10059760);
}

int32_t Ctl3E250_fn(VxUiCtl*) {
  // Zeroed here and not in the builder, because a cached screen skips its builder and would keep
  // the times of an earlier visit.
  g_vxShownBest = g_vxShownLap = 0.0f;
  return vx_open_screen(&g_vxPhaseTaLoad, VxUiTaLoadEnter);
}

int32_t Ctl3E370_fn(VxUiCtl*) {
  // The times are copied from car 0 before opening, so a screen taken from the cache gets the
  // latest ones as well.
  const VxCar& c = g_aVxRaceCar[0];
  g_vxShownBest = c.lapData[VX_LAP_BEST];
  g_vxShownLap = c.lapTime;
  return vx_open_screen(&g_5CC0, VxUiTaSaveEnter);
}

namespace {
// After the race set-up screen was built: the derived values' start values
// and the selection applied.
void setup_built(void) {
  VxPodNop();
  VxUiFn1003DFC0();
  VxSub1003E510();
}
}  // namespace

int32_t Ctl3E4A0_fn(VxUiCtl*) { return Ctl3E4A0::Activate(); }

int32_t Ctl3E4A0::Activate(void) {
  status();
  g_vxRaceRules[3] = 1;
  VxSub1003E680();
  const int32_t r = vx_open_screen_new(&g_5C64, VxPhaseEnterPlaceholder_1004B430);
  // Only a screen created by this call gets the start values; one taken from the cache skips them.
  if (r == 2) setup_built();
  return r ? 1 : 0;
}

int32_t Ctl3E730_fn(VxUiCtl*) {
  status();
  return vx_open_screen(&g_5C70, VxPhaseEnterPlaceholder_1004BDC0);
}

int32_t Ctl3E9B0_fn(VxUiCtl*) {
  // Cleared first, because the filler leaves the index alone when no mode matches; -1 then still
  // means none.
  g_vxVidModeSel = -1;
  const int32_t r = vx_open_screen(&g_5CEC, VxUiVideoModesEnter);
  // Must follow the opening, since the builder stores the list control that is filled here. It
  // runs for a cached screen too, and its result is ignored, so the screen opens even with no mode
  // to list.
  if (r) VxExt_1007AC00();
  return r;
}

int32_t Ctl3F130_fn(VxUiCtl*) { return Ctl3F130::Activate(); }
int32_t Ctl3F130::Activate(void) {
  return open_pair(&g_vxPhaseAA292C, VxUiSeasonEnter, &g_vxPhaseAA2974, VxExt_10049F40);
}

int32_t Ctl3F260_fn(VxUiCtl*) {
  g_vxPickedStage = g_vxIdx5BFC;
  return vx_open_screen(&g_5C88, VxExt_10052030);
}

int32_t Ctl3F410_fn(VxUiCtl*) { return Ctl3F410::Activate(); }
int32_t Ctl3F410::Activate(void) {
  return open_pair(&g_5C90, VxUiStageResultsEnter, &g_vxPhaseResultsQuit, VxUiResultsQuitEnter);
}

int32_t Ctl3F610_fn(VxUiCtl*) {
  status();
  // Besides choosing the sound, 3 makes a later shutdown wait 1540 ms in wait_ui_sound.
  g_track = 3;
  VxSfxBankPlay(3);
  return vx_open_screen(&g_5C68, VxUiQuitEnter_10043050);
}

int32_t Ctl3F700_fn(VxUiCtl*) { return Ctl3F700::Activate(); }

// Shares the cache g_5C64 with Ctl3E4A0, so both openers lead to one and the same screen; rule 3
// tells them apart, 2 here and 1 there. The player count and the driver are set before the builder
// can run.
int32_t Ctl3F700::Activate(void) {
  g_vxRaceRules[3] = 2;
  VxSub1003E680();
  g_aVxRaceCar[0].driver = nullptr;
  g_vxCfgPlayers = 1;
  g_vxTrackChoice = 1;
  g_aVxRaceBeginRec[0] = 255;
  const int32_t r = vx_open_screen_new(&g_5C64, VxPhaseEnterPlaceholder_1004B430);
  if (r == 2) setup_built();
  // The hook object is stored by the builder, so its action can only be replaced after opening,
  // whether the screen is new or cached.
  if (r && g_hookObj) g_hookObj->action = VxOpt4CB0;
  return r ? 1 : 0;
}

int32_t CtlC7B0_fn(VxUiCtl*) { return vx_open_screen(&g_vxPhaseRacePos, VxUi51990ScreenNew); }
int32_t CtlC880_fn(VxUiCtl*) { return vx_open_screen(&g_vxPhaseSeasonWon, VxUiCongratsEnter); }
int32_t CtlD220_fn(VxUiCtl*) { return vx_open_screen(&g_5C98, VxOptFn100558A0); }
int32_t CtlD620_fn(VxUiCtl*) { return vx_open_screen(&g_294C, VxOptFn100575F0); }
int32_t CtlE660_fn(VxUiCtl*) { return vx_open_screen(&g_5C6C, VxPhaseEnterPlaceholder_1004A580); }
int32_t CtlE810_fn(VxUiCtl*) { return vx_open_screen(&g_5CD4, VxPhaseEnterPlaceholder_1004C4A0); }
int32_t CtlE8E0_fn(VxUiCtl*) { return vx_open_screen(&g_5CD8, VxUiDisplayOptionsEnter); }
int32_t CtlEA70_fn(VxUiCtl*) { return vx_open_screen(&g_5CDC, VxExt_1004DFC0); }
int32_t CtlEB40_fn(VxUiCtl*) { return vx_open_screen(&g_5CE0, VxExt_1004E830); }
int32_t CtlEF90_fn(VxUiCtl*) { return vx_open_screen(&g_5C7C, VxExt_1004F700); }
int32_t CtlF060_fn(VxUiCtl*) { return vx_open_screen(&g_5C80, VxExt_10050060); }
int32_t CtlF340_fn(VxUiCtl*) { return vx_open_screen(&g_5C8C, VxUiStandingsEnter); }
int32_t CtlF540_fn(VxUiCtl*) { return vx_open_screen(&g_5C94, VxExt_10054B50); }
int32_t VxUiSinglePlayerOpen(VxUiCtl*) { return vx_open_screen(&g_5C74, VxExt_1004F2B0); }

// ---- Video modes -------------------------------------------------------------------

VxVidSize g_aVxVidCandidates[VX_VID_CANDIDATES];
VxVidMode* g_pVxVidModes;
int32_t g_vxVidModeCount;
int32_t g_vxVidModeSel = -1;
char g_szVxVidFmt3[32], g_szVxVidFmt4[32];

void VxBoundsRecInit(VxVidMode* rec) { memset(rec, 0, sizeof *rec); }

// Compares the node's successor, not the node itself, and gives 0 at the end of the chain. All
// three values must be at least as large: for a 640x480 record a 800x600 successor of equal depth
// passes, a 1024x400 one does not.
int32_t VxBoundsFits_10058CC0(const VxVidMode* node, const VxVidMode* rec) {
  const VxVidMode* n = node ? node->next : nullptr;
  return n && n->depth >= rec->depth && n->width >= rec->width && n->height >= rec->height;
}

// The given node stays first, since only successors are compared. With 640x480 followed by
// 1024x768, a new 800x600 stops at the first node and is linked between the two. A record equal to
// a successor goes in front of it.
void VxBoundsInsert_10058D00(VxVidMode* node, VxVidMode* rec) {
  VxVidMode* at = node;
  while (at->next && !VxBoundsFits_10058CC0(at, rec)) at = at->next;
  rec->next = at->next;
  at->next = rec;
}

// Frees from the tail forward and leaves the given node itself to the caller, which is why Rebuild
// frees the head separately.
void VxChainFreeRec_10058C90(VxVidMode* rec) {
  if (!rec || !rec->next) return;
  VxChainFreeRec_10058C90(rec->next);
  free(rec->next);
  rec->next = nullptr;
}

int32_t Ctl58D40::Rebuild(void) {
  if (g_pVxVidModes) {
    VxChainFreeRec_10058C90(g_pVxVidModes);
    free(g_pVxVidModes);
    g_pVxVidModes = nullptr;
  }
  g_vxVidModeCount = 0;
  // A mode fits when its frame buffers (6 bytes a pixel) fit the graphics memory.
  const int64_t room = int64_t(g_vxGlideMemMB) << 20;
  for (const VxVidSize& c : g_aVxVidCandidates) {
    // Sizes of zero or less are unused entries. The product is taken in 64 bits so that it cannot
    // overflow. With 4 MB, room is 4194304: 800x600 needs 2880000 bytes and stays, 1024x768 needs
    // 4718592 and is left out.
    if (c.width <= 0 || c.height <= 0 || int64_t(c.width) * int64_t(c.height) * 6 > room) continue;
    VxVidMode* m = static_cast<VxVidMode*>(calloc(1, sizeof(VxVidMode)));
    // When memory runs out, the modes chained so far stay usable and counted.
    if (!m) break;
    m->width = c.width;
    m->height = c.height;
    m->depth = 16;
    if (!g_pVxVidModes)
      g_pVxVidModes = m;
    else
      VxBoundsInsert_10058D00(g_pVxVidModes, m);
    ++g_vxVidModeCount;
  }
  return 1;
}

int32_t Ctl58D40_fn(void) { return Ctl58D40::Rebuild(); }

int32_t VxVidModeListFill(void) {
  Ctl58D40::Rebuild();
  if (!g_vxVidModeCount) return 0;
  VxTextList* list = g_vxVidModeList ? &g_vxVidModeList->list : nullptr;
  // A reopened screen lists each mode once.
  if (list)
    while (list->count) list->vtbl->Delete(list, 0);
  // An exact match outranks the 640x480x16 fallback, in whichever order they come. With 800x600x16
  // configured, 640x480 at index 0 selects 0 first, then 800x600 at index 1 selects 1; once
  // matched is set, the fallback can no longer take over.
  bool matched = false;
  int32_t i = 0;
  for (const VxVidMode* m = g_pVxVidModes; m; m = m->next, ++i) {
    char label[64];
    if (m->fourth)
      vx_text_formatted(label, sizeof label, g_szVxVidFmt4[0] ? g_szVxVidFmt4 : "%dx%dx%d %d", "dddd", m->width,
                        m->height, m->depth, m->fourth);
    else
      vx_text_formatted(label, sizeof label, g_szVxVidFmt3[0] ? g_szVxVidFmt3 : "%dx%dx%d", "ddd", m->width,
                        m->height, m->depth);
    const VxCtrlCfg& c = g_VxCtrlCfg;
    const bool same = m->width == c.width && m->height == c.height && m->depth == c.depth &&
                      (!m->fourth || m->fourth == c.refresh);
    if (same || (!matched && m->width == 640 && m->height == 480 && m->depth == 16)) {
      g_vxVidModeSel = i;
      if (list) list->selected = i;
      matched = matched || same;
    }
    // The selected index counts chain nodes, so rows have to be added in chain order for it to
    // name the same mode in the list.
    if (list) {
      list->vtbl->Add(list, label, 0, 1, &g_aVxTextRect[VX_RECT_ROW], 1);
      // The blob length of 16 bytes covers the four leading integers and stops before the link, so
      // those fields must stay first in VxVidMode.
      list->vtbl->SetBlob(list, m, VX_VID_BLOB, -1);
    }
  }
  return 1;
}

int32_t VxExt_1007AC00(void) { return VxVidModeListFill(); }

VX_NS_END
