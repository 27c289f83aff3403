/*
 * Turns mouse and keyboard state into menu navigation, and also drives row blinking, text entry
 * and position tweens. VxGlNavPoll gathers mouse movement into the pointer record, maps the arrow
 * keys to buttons or to the focus cursor, and reports button releases. VxUiNavCtlHit_10047A60 then
 * tests the controls one after another, counting them in g_wAA2870 and comparing the count with
 * the cursor VxGlNavCur5BC4. That count therefore has to start at 0 for each pass over a page, and
 * the controls must be tested in focus order.
 */
#include "gameb/frontend/nav.h"

#include <cstring>

#include "app/vx_hooks.h"
#include "gameb/frontend/phase.h"
#include "gameb/platform/input.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/timing.h"
#include "gameb/race/race.h"

VX_NS_BEGIN

VxMenuPointerRec* g_pVxAA2E80;
int16_t VxGlNavCur5BC4;
int16_t g_wAA2870;
int16_t VxGlNavStepAB7C = 1;
int32_t VxGlNavOff5B9C;
int32_t VxGlNavMaxX = VX_MENU_ART_W, VxGlNavMaxY = VX_MENU_ART_H;
int32_t* VxGlNavThis5DD8;
int32_t g_nAA284C;
VxRect g_aVxTextRect[VX_TEXT_RECTS];

namespace {
enum : int32_t { kInputLost = int32_t(0x8007001Eu) };

bool inside(const VxRect* r, int32_t x, int32_t y) { return x >= r->left && x <= r->right && y >= r->top && y <= r->bottom; }

// The position hit tests use; none before the first poll.
bool pointer(int32_t* x, int32_t* y) {
  // Points at the x of the polled record; reading y as element 1 relies on y directly following x
  // there.
  if (!VxGlNavThis5DD8) return false;
  *x = VxGlNavThis5DD8[0];
  *y = VxGlNavThis5DD8[1];
  return true;
}

bool any_action(void) { return g_aVxNavAct[0] || g_aVxNavAct[1] || g_aVxNavAct[2] || g_aVxNavAct[3]; }

VxUiPage* current_page(const VxUiCtl* c) { return c->owner ? c->owner->cur_page : nullptr; }

// The control last hit-tested was reached by the focus cursor (pointer
// outside the hot rectangles).
bool g_byCursor;
}  // namespace

int32_t vx_nav_button_held(void) {
  const VxMenuPointerRec* r = g_pVxAA2E80;
  return r && (r->buttons[0] | r->buttons[1] | r->buttons[2] | r->buttons[3]) ? 1 : 0;
}

int32_t vx_nav_input_active(void) {
  if (any_action()) return 1;
  // While g_5BB4 is set the keys do not count as input, but the navigation actions above still do.
  if (g_5BB4) return 0;
  return g_VxDikEdge[VX_DIK_RETURN] || g_VxDikEdge[VX_DIK_PADENTER] || g_VxDikEdge[VX_DIK_LEFT] ||
         g_VxDikEdge[VX_DIK_RIGHT];
}

int32_t vx_nav_in_hot(void) {
  int32_t x, y;
  // Without a position no rectangle is hot, which leaves control to the focus cursor.
  if (!pointer(&x, &y)) return 0;
  return inside(g_hot0, x, y) || inside(g_hot1, x, y) || inside(g_hot2, x, y);
}

void VxGlNavPoll(VxMenuPointerRec* rec, VxOsWindow*) {
  if (VxGlNavOff5B9C || !rec || !rec->device) return;
  VxMouseState m{};
  if (vx_in_state(rec->device, sizeof m, &m) == kInputLost && vx_in_acquire(rec->device) == 0)
    vx_in_state(rec->device, sizeof m, &m);  // once: a device that keeps losing input cannot spin the poll
  // The mouse reports relative movement, so the position is a running sum and needs the clamps
  // below.
  rec->x += m.dx;
  rec->y += m.dy;
  rec->wheel += m.dz;
  // The offset widens the range on both sides: with ox 40 and a width of 640, x may run from -40
  // to 680. The height is not widened.
  const int32_t ox = lu_menu_ox();
  if (rec->x < -ox) rec->x = -ox;
  if (rec->x >= VxGlNavMaxX + ox) rec->x = VxGlNavMaxX + ox;
  // Receives both coordinates by address and may move them, so y is clamped only afterwards.
  lu_menu_nav(&rec->x, &rec->y);
  if (rec->y < 0) rec->y = 0;
  if (rec->y > VxGlNavMaxY) rec->y = VxGlNavMaxY;
  for (int32_t b = 0; b < 4; ++b) {
    // DirectInput sets the high bit of a button byte while the button is down.
    rec->buttons[b] = m.buttons[b] & 0x80;
    if (rec->buttons[b]) rec->used = 1;
  }
  if (g_VxDikEdge[VX_DIK_F11]) VxCdTrackPrev();
  if (g_VxDikEdge[VX_DIK_F12]) VxCdTrackNext();
  const bool up = g_VxDikEdge[VX_DIK_UP], down = g_VxDikEdge[VX_DIK_DOWN];
  const bool left = g_VxDikEdge[VX_DIK_LEFT], right = g_VxDikEdge[VX_DIK_RIGHT];
  if (up) VxGlNavStepAB7C = -1;
  if (down) VxGlNavStepAB7C = 1;
  // Left and right pose as buttons 0 and 1, so the latch code below handles them like mouse
  // buttons.
  if (left) VxGlNavStepAB7C = -1, rec->buttons[0] = 0x80, rec->used = 0;
  if (right) VxGlNavStepAB7C = 1, rec->buttons[1] = 0x80, rec->used = 0;
  // Up and down move the cursor only when neither left nor right is pressed. It may leave the
  // page's range here; Phase32F::Adv wraps it.
  if (!left && !right) {
    if (up) --VxGlNavCur5BC4;
    if (down) ++VxGlNavCur5BC4;
  }
  if (rec->x != rec->px || rec->y != rec->py || memcmp(rec->buttons, rec->prev_buttons, 4) != 0)
    VxGlNavLast6748 = VxSub10075020();
  rec->px = rec->x;
  rec->py = rec->y;
  memcpy(rec->prev_buttons, rec->buttons, 4);
  // The edge comes on release, not on press: a button down for polls 1 to 3 raises it in poll 4
  // alone.
  for (int32_t b = 0; b < 4; ++b) {
    g_aVxNavEdge[b] = 0;
    if (rec->buttons[b]) {
      if (!rec->latch[b]) rec->latch[b] = 1;
      rec->released[b] = 0;
    } else if (rec->latch[b]) {
      rec->latch[b] = 0;
      rec->released[b] = 1;
      g_aVxNavEdge[b] = 1;
      rec->used = 0;
    } else {
      rec->released[b] = 0;
    }
  }
  // From here on hit tests read the record directly, so it must stay alive as long as they run.
  VxGlNavThis5DD8 = &rec->x;
  VxInputLatchUpdate();
}

int32_t VxSub10060260(VxMenuPointerRec* rec) {
  VxGlNavPoll(rec, g_vxOwner5BC72C);
  return 1;
}

void VxNavRelease_10059320(VxMenuPointerRec** holder) {
  if (!holder || !*holder) return;
  // The device is unacquired before it is released. Clearing the pointer afterwards makes a second
  // call harmless and makes VxGlNavPoll return early.
  if (VxInDevice* d = (*holder)->device) {
    vx_in_unacquire(d);
    vx_in_release(d);
  }
  (*holder)->device = nullptr;
}

int32_t VxFn10060210(void) {
  VxGlNavMaxX = VxGbiRectG_A7514 > 0 ? VxGbiRectG_A7514 : VX_MENU_ART_W;
  VxGlNavMaxY = VxGbiRectG_A7518 > 0 ? VxGbiRectG_A7518 : VX_MENU_ART_H;
  if (VxMenuPointerRec* r = g_pVxAA2E80) {
    VxInDevice* device = r->device;
    // The device pointer is carried across the clearing, as it is the one field that must survive.
    memset(r, 0, sizeof *r);
    r->device = device;
    // Previous and current position start equal, so centring the pointer does not count as
    // activity in the next poll.
    r->x = r->px = VxGlNavMaxX / 2;
    r->y = r->py = VxGlNavMaxY / 2;
  }
  return 1;
}

// ---- Focus cursor and hit test -----------------------------------------------

int32_t Phase32F::Adv(VxUiPage* page) {
  const int32_t n = page ? page->focus_count : 0;
  // Wraps at both ends: with 5 focusable controls, 5 becomes 0 and -1 becomes 4.
  if (VxGlNavCur5BC4 >= n) VxGlNavCur5BC4 = 0;
  if (VxGlNavCur5BC4 < 0) VxGlNavCur5BC4 = int16_t(n - 1);
  if (page) page->focus = uint16_t(VxGlNavCur5BC4);
  return 1;
}

int32_t VxUiPageSelect_100484F0(VxUiPage* page) { return Phase32F::Adv(page); }

int32_t VxUiNavCtlHit_10047A60(VxUiCtl* c) {
  g_byCursor = false;
  // Such a control leaves the count alone and so has no focus index, whereas a disabled one below
  // still uses one up.
  if (c->flags & VX_CTL_NOHIT) return 0;
  if (c->flags & VX_CTL_DISABLED) {
    // The cursor cannot rest on a disabled control and moves on in its last direction. Going from
    // 2 to 3, it meets the next control in this same pass; going back, it has to wait for the next
    // pass.
    if (VxGlNavCur5BC4 == g_wAA2870) {
      VxGlNavCur5BC4 = int16_t(VxGlNavCur5BC4 + VxGlNavStepAB7C);
      Phase32F::Adv(current_page(c));
    }
    ++g_wAA2870;
    return 0;
  }
  // A held control stays hit while input lasts, even if the pointer has left its rectangle.
  if (c->flags & VX_CTL_HELD) {
    if (!vx_nav_input_active()) {
      c->flags &= ~(VX_CTL_HELD | VX_CTL_ACTIVATED);
    } else {
      c->flags |= VX_CTL_HOVER | VX_CTL_ACTIVATED;
      return 1;
    }
  }
  const int32_t hot = vx_nav_in_hot();
  // A pointer inside a hot rectangle overrules the cursor, so the two cannot pick different
  // controls.
  const bool by_cursor = !hot && VxGlNavCur5BC4 == g_wAA2870;
  g_byCursor = by_cursor;
  ++g_wAA2870;
  g_nAA284C = hot;
  int32_t x = 0, y = 0;
  const bool under = pointer(&x, &y) && x >= c->hit_left && x <= c->hit_right && y >= c->hit_top && y <= c->hit_bottom;
  if (!under && !by_cursor) {
    c->flags &= ~(VX_CTL_HOVER | VX_CTL_ACTIVATED);
    return 0;
  }
  // Returns a hit with the control's flags untouched.
  if (by_cursor && any_action()) return 1;
  if (c->flags & VX_CTL_HOLD) {
    const VxMenuPointerRec* r = g_pVxAA2E80;
    if (r && (r->buttons[0] || r->buttons[1]))
      c->flags |= VX_CTL_HELD | VX_CTL_ACTIVATED;
    else
      c->flags &= ~VX_CTL_ACTIVATED;
  } else if (vx_nav_input_active()) {
    c->flags |= VX_CTL_ACTIVATED;
  } else {
    c->flags &= ~VX_CTL_ACTIVATED;
  }
  c->flags |= VX_CTL_HOVER;
  return 1;
}

int32_t vx_nav_key_step(void) {
  // g_byCursor describes the control tested last, so this answer is right only straight after that
  // control's hit test.
  if (!g_byCursor || g_5BB4) return 0;
  if (g_VxDikEdge[VX_DIK_RIGHT]) return 1;
  if (g_VxDikEdge[VX_DIK_LEFT]) return -1;
  return 0;
}

// ---- Step timer and the row blink ----------------------------------------------

int32_t VxUiTickSteps_100480A0(VxUiCtl* c) {
  if (!c->step_on) return 1;
  const int32_t now = VxSub10075020();
  c->step_elapsed += now - c->step_last;
  c->step_last = now;
  if (c->step_table) {
    const int32_t i = c->step >= 0 && c->step < VX_STEPS ? c->step : 0;
    if (c->step_elapsed > c->step_ms[i]) {
      c->step_elapsed = 0;
      c->flags |= VX_CTL_STEP;
      c->list.flags |= VX_CTL_STEP;
      // A duration of zero or less ends the sequence: with 100, 200, 0 the steps run 0, 1, 0, 1.
      c->step = int16_t(i + 1 < VX_STEPS && c->step_ms[i + 1] > 0 ? i + 1 : 0);
    }
  } else if (c->step_elapsed > 60) {
    c->step_elapsed = 0;
    c->flags |= VX_CTL_STEP;
    c->list.flags |= VX_CTL_STEP;
  }
  return 1;
}

int32_t VxSub10047360(VxUiCtl* c) {
  if ((c->flags & (VX_CTL_DISABLED | VX_CTL_NOBLINK)) || (c->list.flags & VX_CTL_NOBLINK)) return 0;
  // A button held inside a hot rectangle forces style 4 and leaves the blink counter where it is.
  if (vx_nav_in_hot() && vx_nav_button_held()) {
    c->box[0].style = 4;
    return 1;
  }
  if (c->flags & VX_CTL_STEP) {
    const int32_t n = c->sprite;
    // From 1 the counter shows styles 0, 1 and 2; at 4 it goes back to 2 with the style unchanged,
    // so style 0 appears only at the start. A counter of 51 shows style 4 once and then joins the
    // same loop.
    c->sprite = int16_t(n + 1);
    switch (n) {
      case 1: c->box[0].style = 0; break;
      case 2: c->box[0].style = 1; break;
      case 3: c->box[0].style = 2; break;
      case 51: c->box[0].style = 4; break;
      default: c->sprite = 2; break;
    }
    // Clearing the step flag limits the blink to one advance per timer step.
    c->flags &= ~(VX_CTL_STEP | VX_CTL_NOBLINK);
  }
  return 1;
}

int32_t VxPhaseTick_100474B0(VxUiCtl* c) { return VxSub10047360(c); }

int32_t VxPhaseKeyPush_10047610(VxUiCtl*) {
  int32_t ch = g_vxTypedChar;
  if (ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
  // The ring holds the last 32 characters, in lower case, so the scan that follows does not depend
  // on the shift key.
  g_aVxKeyRing[g_vxKeyRingPos & 31] = uint8_t(ch);
  g_vxKeyRingPos = uint8_t((g_vxKeyRingPos + 1) & 31);
  VxCheatCodeScan();
  // Cleared so that the next call does not push the same character again.
  g_vxTypedChar = 0;
  return 1;
}

int32_t VxPhaseTick_100475F0(VxUiCtl* c) {
  VxPhaseKeyPush_10047610(c);
  return VxSub10047360(c);
}

// ---- Text entry ----------------------------------------------------------------

namespace {
int32_t edit_start(VxUiCtl* c) {
  // A latch: the toggle happens once, and another start is possible only after Vx85ItemApply has
  // ended the entry and cleared g_5C30.
  if (!g_5C30) {
    g_5C30 = 1;
    c->box[0].editing = !c->box[0].editing;
  }
  return 1;
}
}  // namespace

int32_t VxToggleOnce_BFF0(VxUiCtl* c) { return edit_start(c); }
int32_t VxToggleOnce_C050(VxUiCtl* c) { return edit_start(c); }
int32_t VxUiHook85_10042AC0(VxUiCtl* c) { return edit_start(c); }

int32_t Vx85ItemApply(VxUiCtl* c, int32_t i) {
  if (i < 0 || i > 2) return 0;
  VxTextBox* b = &c->box[i];
  b->style == 3 ? b->vtbl->MeasureB(b) : b->vtbl->MeasureA(b);
  const auto draw = [b] { b->style == 3 ? b->vtbl->DrawB(b) : b->vtbl->Draw(b); };
  if (!b->editing) {
    draw();
    return 0;
  }
  // EntryStep stands first so that it runs on every call while editing, even when activation is
  // what ends the entry.
  if (b->vtbl->EntryStep(b) <= 0 || (c->flags & VX_CTL_ACTIVATED)) {
    // While g_5BB4 is set the box stays in editing, though the commit below still runs.
    if (!g_5BB4) {
      g_5C30 = 0;
      b->editing = 0;
      c->flags &= ~VX_CTL_ACTIVATED;
    }
    VxDikPollAndEdge();
    VxFn1003E070();
    if (c->commit) c->commit(c);
  }
  draw();
  return 1;
}

void VxMenuSub1005FF30(void) {
  memset(g_VxDikState, 0, sizeof g_VxDikState);
  memset(g_VxDikPrev, 0, sizeof g_VxDikPrev);
  memset(g_VxDikEdge, 0, sizeof g_VxDikEdge);
}

void VxMenuEnter(void) {
  // A second call does nothing. The flag set below also stops VxGlNavPoll, so the pointer and
  // cursor stand still from then on.
  if (VxGlNavOff5B9C) return;
  g_5C30 = 1;
  VxGlNavOff5B9C = 1;
  g_vxTypedChar = 0;
  VxMenuSub1005FF30();
  VxFn1003E070();
}

// ---- Tween ---------------------------------------------------------------------

int32_t VxUiTweenBegin_10047CB0(VxUiCtl* c, float duration) {
  // A duration of 0 gives no acceleration instead of a division by zero.
  c->tw_accel = duration != 0.0f ? (c->tw_to - c->tw_from) / duration : 0.0f;
  c->start_x = c->x;
  c->start_y = c->y;
  c->start_z = c->z;
  return 1;
}

// Distance under constant acceleration, scaled by 0.001: acceleration 200 at t 20 gives 200 * 400
// * 0.5 * 0.001 = 40.
float VxUiTweenCurve_10047CE0(VxUiCtl* c, int32_t t) { return c->tw_accel * float(t) * float(t) * 0.5f * 0.001f; }

int32_t VxUiTweenReset_10047D10(VxUiCtl* c) {
  c->x = c->start_x;
  c->y = c->start_y;
  c->z = c->start_z;
  c->tw_running = 1;
  c->tw_elapsed = 0;
  // 0 means no earlier sample, so the first step adds no time instead of the whole clock value.
  c->tw_last = 0;
  return 1;
}

int32_t VxUiTweenStep_10047D30(VxUiCtl* c) {
  const int32_t now = VxSub10075020();
  c->tw_elapsed += c->tw_last ? now - c->tw_last : 0;
  c->tw_last = now;
  const float d = c->vtbl->TweenCurve(c, c->tw_elapsed);
  // One axis: true once it has reached its target (or is not moving).
  const auto axis = [d](uint32_t on, int8_t dir, float start, float to, float& v) {
    // An axis that is off counts as finished, so a move along one axis can still end.
    if (!on || dir == 0) return true;
    if (dir == 1) {
      v = start + d;
      // Stops exactly on the target however far a long frame overshoots it.
      if (v >= to) return v = to, true;
      return false;
    }
    if (dir == -1) {
      v = start - d;
      if (v <= to) return v = to, true;
      return false;
    }
    return false;
  };
  // Each axis is evaluated on its own line; joined by && in one expression, y would stand still
  // until x had arrived.
  const bool x_done = axis(c->tw_x_on, c->tw_x_dir, c->start_x, c->tw_x_to, c->x);
  const bool y_done = axis(c->tw_y_on, c->tw_y_dir, c->start_y, c->tw_y_to, c->y);
  if (x_done && y_done) {
    c->tw_running = 0;
    c->tw_elapsed = 0;
  }
  return 1;
}

VX_NS_END
