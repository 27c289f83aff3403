/*
 * Runs the menus frame by frame and manages the life of screens, pages and controls. A screen's
 * Run polls the input, frames its enabled pages and then ticks, which draws the pointer and
 * presents; a page frames its controls in slot order, and a control animates, tests for a hit,
 * acts and draws. Calls go through the vtables, and a 0 from a control ends its page and the
 * frame, because a callback may have replaced the screen. Focus works by counting: the page
 * restarts an ordinal each frame and compares it with the focus cursor. Screens own pages and
 * pages hold controls, so teardown goes from the inside out.
 */
#include "gameb/frontend/phase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/vx_hooks.h"
#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/openers.h"
#include "gameb/platform/config.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/pod.h"
#include "gameb/platform/runtime.h"
#include "gameb/platform/season.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/strres.h"
#include "gameb/platform/timing.h"
#include "gameb/race/race.h"
#include "gameb/render/render.h"
#include "gameb/scene/snap.h"
#include "gameb/scene/sprfont.h"

VX_NS_BEGIN

VxPhase* g_vxPAA29B8;
// The root screen. Slot VX_CURSOR_CTL of its first page holds the pointer control drawn over
// whichever screen runs, so it outlives the others in a shutdown.
VxPhase* g_2908;
int32_t g_bc0;
// The last UI sound started, which wait_ui_sound reads to decide how long a shutdown waits.
int32_t g_track = -1;
// While nonzero, no control counts as hovered and no group is switched.
int32_t g_5C30;
int32_t g_5BB4;
VxUiCtl* g_vxPopupCtl;
int32_t g_vxPopupBlocked;
int32_t g_vxTypedChar;
int32_t g_vxNoPresent;
int32_t g_vxStageBrowse;
int32_t g_vxCaptureCount;
int32_t g_vxMenuTrack;
int32_t g_vxLastRaceCode = -1;  // no race yet
int32_t g_vxReentry;
int32_t g_vxNetLaunchPending, g_vxNetLaunchHandled;
int32_t g_vxSeasonRunning;
int32_t g_vxStageIndex, g_vxStageSaved;
char g_aVxStageText[32];
void* g_obj400;

const VxPhaseVtbl g_vxPhaseVtbl = {
    VxPhaseDelete_10048850, VxPhaseFn_100488B0,      VxPhaseTick_100488C0,         VxPhaseRun_100489A0,
    VxUiFrontActivate,      VxMenuCallback41DB0,     vx_vthunk_VxPhaseShutdown_10048B20,
    VxPhaseReleasePages_10048AA0, VxStubFalse,
};
const VxUiPageVtbl g_vxUiPageVtbl = {VxUiPageDelete_100484C0, VxUiPageFrame_10048530};
const VxUiCtlVtbl g_vxUiCtlVtbl = {
    VxObj40CF0DeleteDtor,      VxUiTickSteps_100480A0,  VxUiEnter_10048010,          VxUiFrame_10048180,
    VxUiStepCode_10047A10,     vx_vthunk_VxUiDrawIndex_100479D0, VxUiDrawCodeRect_10047980,
    VxUiDrawCode_10047930,     VxUiNavCtlHit_10047A60,  VxUiTweenBegin_10047CB0,     VxUiTweenCurve_10047CE0,
    VxUiTweenReset_10047D10,   VxUiTweenStep_10047D30,  VxItemInit_10041300,         VxUiInit_10047FB0,
    VxUiCheckOther_10048060,
};

namespace {
// Gives zeroed memory and does not return on failure: it shows the given error box and exits, so
// callers need no null test.
template <typename T>
T* alloc_or_die(int32_t box) {
  void* p = calloc(1, sizeof(T));
  if (!p) {
    VxErrorBox(box);
    fprintf(stderr, "vx: out of memory for a menu object\n");
    exit(1);
  }
  return static_cast<T*>(p);
}

// Releases and deletes a screen, whichever it is.
void drop_screen(VxPhase* s) {
  if (!s) return;
  s->vtbl->ReleasePages(s);
  s->vtbl->Delete(s, 1);
}

// The clock-paced wait for the last UI sound.
void wait_ui_sound(void) {
  // Only sounds 2 and 3 are waited for; other values return at once.
  const int32_t ms = g_track == 2 ? 4570 : g_track == 3 ? 1540 : 0;
  if (!ms) return;
  // Subtracting as unsigned keeps the elapsed time right when the clock wraps: from 0xFFFFFFF0 to
  // 0x10 it gives 32.
  const int32_t start = VxSub10075020();
  while (int32_t(uint32_t(VxSub10075020()) - uint32_t(start)) < ms) vx_os_sleep(0);
}
}  // namespace

// ---- Allocation --------------------------------------------------------------

VxPhase* vx_phase_new(void) { return VxOptObjCtor(alloc_or_die<VxPhase>(4)); }

VxUiPage* vx_page_new(VxPhase* owner) {
  VxUiPage* p = VxUiPageCtor_10048470(alloc_or_die<VxUiPage>(4));
  // Stored after the constructor, which clears the whole page.
  p->owner = owner;
  return p;
}

VxUiCtl* vx_ctl_new(void) { return VxMenuObjCtor_10040B10(alloc_or_die<VxUiCtl>(4)); }

int32_t vx_page_add(VxUiPage* page, VxUiCtl* ctl) {
  // Ordinary controls fill the slots below VX_CURSOR_CTL, which is kept for the pointer control.
  // On 0 the page has not taken the control, and it remains the caller's.
  if (!page || page->count >= VX_CURSOR_CTL) return 0;
  page->ctls[page->count++] = ctl;
  // Controls that take no hit are left out of the focus count.
  if (ctl && !(ctl->flags & VX_CTL_NOHIT)) ++page->focus_count;
  return 1;
}

// ---- Screen ------------------------------------------------------------------

VxPhase* VxOptObjCtor(VxPhase* s) {
  memset(s, 0, sizeof *s);
  s->vtbl = &g_vxPhaseVtbl;
  s->active = 1;
  // The string serves as a format for the default names, numbered from 1. Without it the lists
  // stay as VxNameListInit left them.
  const char* format = VxStrGet(190);
  for (VxNameList*& names : s->names) {
    names = alloc_or_die<VxNameList>(6);
    VxNameListInit(names);
    if (format)
      for (int32_t i = 0; i < VX_NAMES; ++i)
        vx_text_formatted(names->names[i], VX_NAME_LEN, format, "d", int(i + 1));
  }
  return s;
}

// Frees the name lists but not the pages, so ReleasePages has to run first. Bit 0 of the flag
// decides whether the record itself is freed.
void VxPhaseDelete_10048850(VxPhase* s, int32_t flag) {
  for (VxNameList*& names : s->names) {
    if (names) names->vtbl->DeleteDtor(names, 1);
    names = nullptr;
  }
  if (g_vxPAA29B8 == s) g_vxPAA29B8 = nullptr;
  if (flag & 1) free(s);
}

int32_t VxPhaseFn_100488B0(VxPhase* s) { return s->vtbl->Hook(s); }
int32_t VxStubFalse(VxPhase*) { return 0; }
int32_t VxPhaseTick_100488C0(VxPhase* s) { return Phase32T::Tick(s); }
int32_t VxPhaseRun_100489A0(VxPhase* s) { return VxPhase41::Run(s); }
int32_t VxUiFrontActivate(VxPhase* s) { return Phase53D20::Activate(s); }

int32_t VxPhase41::Run(VxPhase* s) {
  if (s->active) {
    s->vtbl->Fn(s);
    // The root stands in as the current screen during the pointer poll, and the real one is put
    // back right after.
    VxPhase* keep = g_vxPAA29B8;
    g_vxPAA29B8 = g_2908;
    VxSub10060260(g_pVxAA2E80);
    g_vxPAA29B8 = keep;
    VxDikPollAndEdge();
    g_bc0 = s == g_2908;
    s->run_page = 0;
    for (uint32_t i = 0; i < s->page_count && i < VX_PAGES; ++i) {
      VxUiPage* page = s->pages[i];
      s->cur_page = page;
      if (!page) return 0;
      s->run_page = uint16_t(i);
      // Leaves at once without touching the screen again or presenting, since a callback may have
      // deleted it.
      if (s->enabled[i] && !page->vtbl->Frame(page)) return 0;
    }
    s->vtbl->Tick(s);
    // Tested again because a page may have cleared it during this frame; the shutdown below then
    // follows in the same call.
    if (s->active) return 1;
  }
  // Settings are saved before the full shutdown, which deletes the screens and the root; the
  // caller must not use the screen after a 0 from here.
  VxOptSave();
  VxGlCfgSave(&g_VxCtrlCfg, g_navArg);
  s->run_page = 0;
  s->vtbl->Shutdown(s, 0);
  return 0;
}

int32_t Phase32T::Tick(VxPhase* s) {
  static uint32_t calls;
  // The track is read at the first call and every 120th after it, or at each call while
  // DAT_1007b074 is 2. The 2 taken off turns track 5 into 3.
  if (calls++ % 120 == 0 || DAT_1007b074 == 2) g_vxMenuTrack = VxCdTrackGet() - 2;
  VxPhase* keep = g_vxPAA29B8;
  // The pointer control belongs to the root, so the root is made current while it is framed. This
  // comes after the pages, which puts the pointer on top.
  g_vxPAA29B8 = g_2908;
  VxUiPage* first = g_2908 ? g_2908->pages[0] : nullptr;
  if (VxUiCtl* cursor = first ? first->ctls[VX_CURSOR_CTL] : nullptr) {
    if (g_pVxAA2E80) cursor->x = float(g_pVxAA2E80->x), cursor->y = float(g_pVxAA2E80->y);
    cursor->vtbl->Frame(cursor);
  }
  g_vxPAA29B8 = keep;
  if (!g_vxNoPresent) s->vtbl->Present(s);
  return 1;
}

int32_t VxMenuCallback41DB0(VxPhase*) {
  lu_pads_menu();
  VxGlideLfbWrite(DAT_10ac5d84);
  if (VxGlFlipHook) VxGlFlipHook();
  lu_menu_frame();
  return 1;
}

int32_t Phase53D20::Activate(VxPhase* s) {
  VxSub1003E3A0();
  // For a screen that was not made by an opener: those arrive with built set and skip this.
  if (!s->built) {
    VxLoadingScreenInit();
    VxFn10060210();
    if (s->builder) s->builder(s);
    s->built = 1;
    s->active = 1;
  }
  if (g_vxLastRaceCode == 5) {
    g_vxStageIndex = 0;
    memset(g_aVxStageText, 0, sizeof g_aVxStageText);
    g_vxStageSaved = 0;
  }
  // A reference, so clearing the mode in the block below changes the rule itself, and the tests
  // after it see 0. The mode 0 branch can then run in the same call if the last race code is 0 or
  // 5.
  int32_t& mode = g_vxRaceRules[3];
  if (mode == 4 && g_5bc760 == 2 && g_vxSeasonRunning) {
    CtlF340_fn(nullptr);
    mode = 0;
  }
  if (mode == 6) {
    // Raised only around the call, so code reached from it can tell a return to the menus from a
    // click.
    g_vxReentry = 1;
    Fn3DD20();
    g_vxReentry = 0;
  } else if (mode == 2) {
    g_vxReentry = 1;
    VxMenuLeaveTo2();
    g_vxReentry = 0;
  } else if (mode == 0 && (g_vxLastRaceCode == 0 || g_vxLastRaceCode == 5)) {
    // The season apply can tear the front end down: then nothing more of
    // this screen runs.
    if (!VxSeasonApply()) return 0;
    CtlF340_fn(nullptr);
    VxMenuAutoSaveName();
    g_vxSeasonRunning = 1;
  }
  if (g_vxNetLaunchPending && !g_vxNetLaunchHandled) {
    // Set before the call, so a nested activation does not launch a second time.
    g_vxNetLaunchHandled = 1;
    VxOpt41A0(nullptr);
  }
  return 1;
}

int32_t VxPhaseReleasePages_10048AA0(VxPhase* s) {
  for (uint32_t i = 0; i < s->page_count && i < VX_PAGES; ++i) {
    VxUiPage* page = s->pages[i];
    if (!page) continue;
    // Walks every slot and not just the counted ones, because the pointer control sits outside the
    // count.
    for (VxUiCtl*& c : page->ctls) {
      if (c) c->vtbl->Delete(c, 1);
      c = nullptr;
    }
    page->vtbl->Delete(page, 1);
    s->pages[i] = nullptr;
  }
  s->page_count = 0;
  s->cur_page = nullptr;
  // A popup deleted in the loop has already cleared this pointer in its own destructor, so the
  // owner is not read from freed memory.
  if (g_vxPopupCtl && g_vxPopupCtl->owner == s) g_vxPopupCtl = nullptr;
  // The cursor is an ordinal among controls that are gone now, so it starts over.
  VxGlNavCur5BC4 = 0;
  return 1;
}

// With keep_root set, only the cached screens go and the root stays usable; otherwise the root,
// the image names and the fonts go as well. The wait comes before anything is released.
int32_t VxPhaseShutdown_10048B20(int32_t keep_root) {
  wait_ui_sound();
  if (!keep_root) {
    g_AC300 = 0;
    g_vxPAA29B8 = nullptr;
    VxFontTexFreeAll();
  }
  for (int32_t i = 0; i < g_nVxScreenTable; ++i) {
    const VxScreenSlot& slot = g_aVxScreenTable[i];
    VxPhase* s = *slot.cache;
    // The root is deleted last, below, and only when it is not kept.
    if (s == g_2908) continue;
    drop_screen(s);
    *slot.cache = nullptr;
    for (void** c : slot.companion)
      if (c) *c = nullptr;
    // Compares addresses only; the screen may already be freed here.
    if (g_vxPAA29B8 == s) g_vxPAA29B8 = nullptr;
  }
  lu_menuopts_release();
  lu_vx_version_release();
  if (keep_root) return 1;
  VxPhase* root = g_2908;
  g_2908 = nullptr;
  drop_screen(root);
  VxOperatorDelete(g_obj400);
  g_obj400 = nullptr;
  for (VxImgEntry& e : g_img) {
    free(e.name);
    // Nulled so that a second shutdown frees nothing twice.
    e.name = nullptr;
  }
  VxRaceSettingsCommit(nullptr);
  return 1;
}

// ---- Page --------------------------------------------------------------------

VxUiPage* VxUiPageCtor_10048470(VxUiPage* p) {
  memset(p, 0, sizeof *p);
  p->vtbl = &g_vxUiPageVtbl;
  return p;
}

// Does not delete the controls; VxPhaseReleasePages_10048AA0 does that before it calls here.
void VxUiPageDelete_100484C0(VxUiPage* p, int32_t flag) {
  p->vtbl = &g_vxUiPageVtbl;
  if (flag & 1) free(p);
}

int32_t VxUiPageFrame_10048530(VxUiPage* p) { return Phase32F_Frame::Frame(p); }

int32_t Phase32F_Frame::Frame(VxUiPage* p) {
  if (p->pre) p->pre(p);
  if (p->pre2) p->pre2(p);
  // Restarted each frame; controls raise it as they are met, and the one whose ordinal equals the
  // cursor has the focus.
  g_wAA2870 = 0;
  Phase32F::Adv(p);
  VxPhase* s = p->owner;
  for (uint32_t i = 0; i < p->count && i < VX_CURSOR_CTL; ++i) {
    VxUiCtl* c = p->ctls[i];
    if (!c) return 0;
    if (c->pre && !c->pre(c)) return 0;
    if (c->flags & VX_CTL_SELFDRAW) {
      c->vtbl->TickSteps(c);
      // -1: the callback changed the screen (this page is gone).
      if (c->frame && c->frame(c) == -1) return 0;
      // An enabled self-drawing control is finished here: it skips the common frame, the group
      // handling and its post callback.
      if (!(c->flags & VX_CTL_DISABLED)) continue;
      if (VxGlNavCur5BC4 == g_wAA2870) {
        // Focus has landed on a disabled control, so it moves on in the direction last taken: from
        // 2 to 3 after a step of +1, to 1 after -1. Adv then runs again on the moved cursor.
        VxGlNavCur5BC4 = int16_t(VxGlNavCur5BC4 + VxGlNavStepAB7C);
        Phase32F::Adv(p);
        ++g_wAA2870;
        if (!(c->flags & VX_CTL_DISABLED)) continue;
      } else {
        ++g_wAA2870;
      }
    }
    // Child controls are not framed on their own turn; their group frames them below while it is
    // open.
    if (!(c->flags & VX_CTL_CHILD) && !c->vtbl->Frame(c)) {
      g_vxStageBrowse = 0;
      return 0;
    }
    // A group's children are framed if it is marked open or is the screen's current group.
    if ((c->flags & (VX_CTL_GROUP | VX_CTL_GROUP_OPEN)) &&
        ((c->flags & VX_CTL_GROUP_OPEN) || (s && i == s->group))) {
      for (int32_t k = 0; k < c->child_count && k < VX_CHILDREN; ++k) {
        const int32_t j = c->children[k];
        VxUiCtl* child = j >= 0 && j < VX_CURSOR_CTL ? p->ctls[j] : nullptr;
        if (child && !child->vtbl->Frame(child)) return 0;
      }
    }
    if (c->post && !c->post(c)) return 0;
    // Hovering another group makes it current and leaves only page 0 enabled, which also ends a
    // popup, since VxUiCheckOther_10048060 looks at page 1.
    if (s && (c->flags & VX_CTL_GROUP) && (c->flags & VX_CTL_HOVER) && !g_5C30 && i != s->group) {
      s->group = uint16_t(i);
      memset(s->enabled, 0, sizeof s->enabled);
      s->enabled[0] = 1;
    }
  }
  if (p->post) p->post(p);
  return 1;
}

// ---- Control -----------------------------------------------------------------

VxUiCtl* VxMenuObjCtor_10040B10(VxUiCtl* c) {
  memset(c, 0, sizeof *c);
  c->vtbl = &g_vxUiCtlVtbl;
  c->flags = VX_CTL_ON;
  c->b255 = 255;
  c->z = c->start_z = 0.99f;
  // Negative codes are skipped by the drawing routines, so an unset code draws nothing.
  for (int16_t& code : c->codes) code = -1;
  for (VxTextBox& b : c->box) VxTextBoxInit(&b);
  VxTextListInit(&c->list);
  return c;
}

void VxObj40CF0DeleteDtor(VxUiCtl* c, int32_t flag) {
  // The list is part of the control, so it is destroyed in place, and pointers kept elsewhere are
  // dropped before the memory goes.
  VxObj54710Dtor(&c->list);
  if (g_vxPopupCtl == c) g_vxPopupCtl = nullptr;
  lu_vx_version_forget(c);
  if (flag & 1) free(c);
}

int32_t VxUiInit_10047FB0(VxUiCtl* c, VxPhase* owner, uint32_t flags, uint32_t mode, uint32_t display,
                          int32_t step_switch, int32_t code, float x, float y) {
  c->owner = owner;
  // Bits are added, so the constructor's VX_CTL_ON survives and a second call cannot clear a flag.
  c->flags |= flags;
  c->mode |= mode;
  c->display |= display;
  c->step_on = uint32_t(step_switch);
  c->codes[0] = int16_t(code);
  c->sprite = int16_t(code);
  c->x = c->start_x = x;
  c->y = c->start_y = y;
  return 1;
}

// Needs the control's position, so VxUiInit_10047FB0 has to come first. The hit rectangle is taken
// after measuring and centring so that it follows the final text: at y 100 with height 20 it spans
// 100 to 120.
int32_t VxItemInit_10041300(VxUiCtl* c, const char* text, int32_t text_flags, int32_t style, const VxRect* r) {
  VxTextBox* b = &c->box[0];
  vx_text_set(b, text);
  b->flags |= text_flags;
  b->style = uint8_t(style);
  b->width = b->height = 0;
  b->editing = 0;
  b->x = c->x;
  b->y = c->y;
  if (r) b->left = r->left, b->right = r->right;
  if (style == 3)
    b->vtbl->MeasureB(b);
  else
    b->vtbl->MeasureA(b);
  if (text_flags & 1) b->vtbl->CentreX(b);
  c->hit_left = b->left;
  c->hit_right = b->right;
  c->hit_top = int32_t(c->y);
  c->hit_bottom = int32_t(c->y) + b->height;
  c->text_w = b->width;
  c->text_h = b->height;
  return 1;
}

int32_t VxUiCheckOther_10048060(VxUiCtl* c) {
  VxUiCtl* popup = g_vxPopupCtl;
  // While the popup's page is enabled, every control but the popup gets 1 and is merely drawn by
  // UiPage::Frame.
  if (popup && popup->owner && popup->owner->enabled[1]) {
    g_vxPopupBlocked = 1;
    return c != popup;
  }
  g_vxPopupBlocked = 0;
  return 0;
}

int32_t VxUiFrame_10048180(VxUiCtl* c) { return UiPage::Frame(c); }

int32_t UiPage::Frame(VxUiCtl* c) {
  if (c->flags & VX_CTL_DISABLED) {
    // Counted for the focus cursor, which moves on past it, then only drawn;
    // the page frame has counted a self-drawing control already.
    if (!(c->flags & VX_CTL_SELFDRAW)) c->vtbl->Hit(c);
    return c->vtbl->Draw(c), 1;
  }
  if (c->vtbl->CheckOther(c)) return c->vtbl->Draw(c), 1;
  if (c->tw_running) c->vtbl->TweenStep(c);
  c->vtbl->TickSteps(c);
  if (c->frame) {
    const int32_t r = c->frame(c);
    // -2 ends this control's turn without drawing it and lets the page go on; -1 ends the page.
    if (r == -2) return 1;
    if (r == -1) return 0;
  }
  // Hit is called first, even while g_5C30 blocks hovering, because it also counts the control for
  // the focus.
  const bool hovered = c->vtbl->Hit(c) && !g_5C30;
  if (hovered) {
    if ((c->flags & VX_CTL_PRESS_SPRITE) && vx_nav_button_held()) c->sprite = c->codes[1];
    if (c->flags & VX_CTL_ACTIVATED) {
      if (c->action) {
        // For this action the sound follows, so it plays after whatever the action changed. Other
        // sounds start before the action, since a 0 from it leaves the frame.
        const bool sfx = c->action == VxOptCycleSfxVolume;
        if (!sfx) {
          g_track = c->action == VxOpt3760 ? 2 : 1;
          VxSfxBankPlay(g_track);
        }
        // The control may be gone after a 0, so nothing of it is touched.
        if (!c->action(c)) return 0;
        if (sfx) {
          g_track = 1;
          VxSfxBankPlay(1);
        }
        g_vxTypedChar = 0;
      }
      // Cleared so that one activation runs the action once.
      c->flags &= ~VX_CTL_ACTIVATED;
    } else if (c->idle) {
      c->idle(c);
    }
  } else {
    if (c->flags & VX_CTL_PRESS_SPRITE) c->sprite = c->codes[0];
    if (c->flags & (VX_CTL_IDLE_ALWAYS | VX_CTL_DRIVEN)) {
      if (c->idle) c->idle(c);
    } else {
      // Out of focus the animation goes back to its first step, and text with an idle callback
      // returns to its plain look.
      c->step = 0;
      if ((c->flags & VX_CTL_TEXT) && c->idle) {
        c->sprite = 3;
        c->box[0].style = 1;
      }
    }
  }
  c->vtbl->Draw(c);
  return 1;
}

int32_t VxUiEnter_10048010(VxUiCtl* c) {
  if (!(c->display & 1)) return 1;
  if (c->flags & VX_CTL_TEXT) {
    VxTextBox* b = &c->box[0];
    // Style 3 uses the second drawing routine, matching the measuring choice in
    // VxItemInit_10041300.
    return b->style == 3 ? b->vtbl->DrawB(b) : b->vtbl->Draw(b);
  }
  if (c->flags & VX_CTL_NODRAW) return 1;
  return c->vtbl->StepCode(c);
}

int32_t VxUiStepCode_10047A10(VxUiCtl* c) {
  // A step outside the table falls through to drawing the current sprite. Without step rectangles,
  // a valid step only updates the sprite code.
  if (c->step_table && c->step >= 0 && c->step < VX_STEPS) {
    c->sprite = c->codes[c->step];
    if (c->step_rects) return c->vtbl->DrawCodeRect(c, &c->step_rects[c->step]);
    return 1;
  }
  return c->vtbl->DrawCode(c);
}

int32_t VxUiDrawIndex_100479D0(int32_t n, int32_t x, int32_t y) {
  if (n >= 0 && n < VX_UI_SPRITES) VxSprFontDraw(x, y, n, &g_aVxUiSprite[n].rect, g_aVxUiSprite[n].flags);
  return 1;
}

int32_t VxUiDrawCodeRect_10047980(VxUiCtl* c, const VxRect* r) {
  const int32_t n = c->sprite;
  // The caller supplies the rectangle, while the flags still come from the sprite's table entry.
  if (n >= 0 && n < VX_UI_SPRITES) VxSprFontDraw(int32_t(c->x), int32_t(c->y), n, r, g_aVxUiSprite[n].flags);
  return 1;
}

int32_t VxUiDrawCode_10047930(VxUiCtl* c) {
  const int32_t n = c->sprite;
  if (n < 0) return 1;
  // Codes from 1000 up go to a separate drawing routine and not to the UI sprite one.
  if (n >= 1000) {
    lu_sprite_draw(n, int32_t(c->x), int32_t(c->y));
    return 1;
  }
  return VxUiSprDrawAt(n, int32_t(c->x), int32_t(c->y));
}

// ---- What the platform reads -------------------------------------------------

int32_t VxPhaseRun(VxPhase* s) { return s->vtbl->Run(s); }
int32_t VxPhaseActivate(VxPhase* s) { return s->vtbl->Activate(s); }
int32_t VxPhaseShutdown(VxPhase* s, int32_t keep_root) { return s->vtbl->Shutdown(s, keep_root); }
int32_t VxPhaseBuilt(const VxPhase* s) { return s->built != 0; }
int32_t VxPhaseActive(const VxPhase* s) { return s->active != 0; }
// Clearing it makes the next Run save the settings and shut the menus down.
void VxPhaseSetActive(VxPhase* s, int32_t on) { s->active = on ? 1 : 0; }

VX_NS_END
