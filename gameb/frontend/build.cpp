/*
 * Builds menu screens from pages, controls, texts and lists. A page is appended to a screen and
 * controls are appended to the page; the helpers that place one control go through vx_build_ctl,
 * which initialises it, checks for room and counts focus, and then add callbacks, sprites or hit
 * rectangles to the control it returns. Order of calls matters, because a control's index is its
 * place in the page's array and a picture finds its caption by that index. List rows are added
 * after the list is laid out.
 */
#include "gameb/frontend/build.h"

#include <cstdio>
#include <cstdlib>

#include "app/vx_hooks.h"
#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/namelist.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/saves.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/frontend/root.h"
#include "gameb/platform/strres.h"

VX_NS_BEGIN

namespace {
// The builders' layouts are fixed; one that outgrows a page or a screen is a fault of the program.
[[noreturn]] void full(const char* what) {
  fprintf(stderr, "vx: too many %s\n", what);
  exit(1);
}

// An index outside the table gives null instead of a read past its end; ItemInit, Layout and Add
// are then handed that null.
const VxRect* rect_of(int32_t k) { return k >= 0 && k < VX_TEXT_RECTS ? &g_aVxTextRect[k] : nullptr; }
}  // namespace

VxUiPage* vx_build_page(VxPhase* s, float ax, float ay) {
  if (s->page_count >= VX_PAGES) full("pages on a menu screen");
  const bool first = s->page_count == 0;
  if (first) s->run_page = 0;
  // Only page 0 starts enabled. A second page has index 1, the entry close_popup in callbacks.cpp
  // switches off.
  s->enabled[s->page_count] = first ? 1 : 0;
  VxUiPage* p = vx_page_new(s);
  p->reserved = 0;
  p->ax = ax;
  p->ay = ay;
  s->pages[s->page_count++] = p;
  return p;
}

VxUiCtl* vx_build_ctl(VxUiPage* p, uint32_t flags, int32_t step, int32_t code, float x, float y, bool focus) {
  VxUiCtl* c = vx_ctl_new();
  c->vtbl->Init(c, p->owner, flags, 2, 5, step, code, x, y);
  // The check comes before the store, so index VX_CURSOR_CTL itself is never filled here; the last
  // usable index is one below it.
  if (p->count >= VX_CURSOR_CTL) full("controls on a menu page");
  p->ctls[p->count++] = c;
  if (focus) ++p->focus_count;
  return c;
}

VxUiCtl* vx_build_text(VxUiPage* p, uint32_t flags, const char* text, int32_t style, int32_t rect, float x, float y,
                       bool focus, int16_t backdrop) {
  VxUiCtl* c = vx_build_ctl(p, flags, 1, -1, x, y, focus);
  // Set after vx_build_ctl, because Init was given -1 as the sprite code and the backdrop has to
  // replace it.
  c->sprite = backdrop;
  c->vtbl->ItemInit(c, text, 1, style, rect_of(rect));
  return c;
}

VxUiCtl* vx_build_background(VxUiPage* p) { return vx_build_ctl(p, 0x9, 0, 0, 0.0f, 0.0f, false); }

VxUiCtl* vx_build_title(VxUiPage* p, int32_t id) {
  return vx_build_text(p, 0x100009, VxStrGet(id), 1, 13, p->ax, 10.0f, false);
}

VxUiCtl* vx_build_row(VxUiPage* p, int32_t id, float y, VxCtlFn act, VxCtlFn idle) {
  return vx_build_row_on(p, id, y, act, idle, true);
}

// The two flag words differ only in bit 0x10. A disabled row is still counted for focus, so the
// numbering of the rows stays the same whichever state it starts in.
VxUiCtl* vx_build_row_on(VxUiPage* p, int32_t id, float y, VxCtlFn act, VxCtlFn idle, bool on) {
  VxUiCtl* c = vx_build_text(p, on ? 0x102001 : 0x102011, VxStrGet(id), on ? 1 : 0, 1, p->ax, y, true, on ? 3 : 2);
  c->action = act;
  c->idle = idle;
  return c;
}

VxUiCtl* vx_build_picture(VxUiPage* p, int32_t code, float x, float y) {
  return vx_build_ctl(p, 0x9, 0, code, x, y, false);
}

VxUiCtl* vx_build_caption(VxUiPage* p, int32_t code, float x, float y, VxCtlFn pick, int32_t rect, float cy,
                          VxCtlFn write) {
  VxUiCtl* pic = vx_build_ctl(p, 0x1, 1, code, x, y, false);
  pic->frame = pick;
  // The count is read after the picture is stored and before the caption is. A picture in slot 3
  // leaves the count at 4, and the caption then lands in slot 4, so nothing may be placed between
  // the two.
  pic->children[0] = int16_t(p->count);
  pic->child_count = 1;
  VxUiCtl* cap = vx_build_text(p, 0x101001, g_strA, 1, rect, p->ax, cy, false);
  cap->frame = write;
  return cap;
}

VxUiCtl* vx_build_value(VxUiPage* p, int32_t style, int32_t rect, float x, float y, VxCtlFn write, int16_t backdrop,
                        const char* text) {
  VxUiCtl* c = vx_build_text(p, 0x5001, text, style, rect, x, y, false, backdrop);
  c->frame = write;
  return c;
}

VxUiCtl* vx_build_label(VxUiPage* p, uint32_t flags, int32_t id, int32_t style, int32_t rect, float x, float y) {
  return vx_build_text(p, flags, VxStrGet(id), style, rect, x, y, false);
}

VxUiCtl* vx_build_list(VxUiPage* p, float x, float y, VxCtlFn frame, int32_t list_flags, int32_t rect, int32_t visible,
                       int32_t selection, bool focus, uint32_t flags) {
  return vx_build_list_at(p, x, y, frame, list_flags, rect_of(rect), visible, selection, focus, flags);
}

VxUiCtl* vx_build_list_at(VxUiPage* p, float x, float y, VxCtlFn frame, int32_t list_flags, const VxRect* r,
                          int32_t visible, int32_t selection, bool focus, uint32_t flags) {
  VxUiCtl* c = vx_build_ctl(p, flags, 1, -1, x, y, focus);
  c->frame = frame;
  VxTextList* l = &c->list;
  l->vtbl->Layout(l, list_flags, r, visible, 0, -1);
  // Stored after Layout so that it stands whatever Layout leaves there. Rows are added later, so
  // the selection is not checked against a row count here.
  l->selected = selection;
  return c;
}

VxUiCtl* vx_build_field(VxUiPage* p, float x, float y, const VxRect& r, int32_t width, const char* text, VxCtlFn frame,
                        VxCtlFn act, VxCtlFn commit, bool focus, int32_t style) {
  VxUiCtl* c = vx_build_ctl(p, 0x200001, 1, -1, x, y, focus);
  c->sprite = 3;
  c->frame = frame;
  c->action = act;
  c->commit = commit;
  c->vtbl->ItemInit(c, text, 1, style, &r);
  // Box 0 is the one the commit callbacks read the typed text back from. It gets the same
  // rectangle as the mouse hit area below.
  VxTextBox* b = &c->box[0];
  b->left = r.left, b->top = r.top, b->right = r.right, b->bottom = r.bottom;
  b->max_width = int16_t(width);
  c->hit_left = r.left, c->hit_top = r.top, c->hit_right = r.right, c->hit_bottom = r.bottom;
  return c;
}

void vx_build_list_row(VxUiCtl* list, const char* text, int32_t flags, int32_t rect, int32_t value) {
  VxTextList* l = &list->list;
  l->vtbl->Add(l, text, flags, 1, rect_of(rect), value);
}

VxUiCtl* vx_build_button(VxUiPage* p, int32_t code, float x, float y, VxCtlFn act) {
  VxUiCtl* c = vx_build_ctl(p, 0x402001, 1, code, x, y, false);
  c->step_on = 0;
  // Pressed sprites follow their normal ones, so 82 takes 83 and 84 takes 85; a new button needs
  // two sprites in a row.
  c->codes[1] = int16_t(code + 1);
  c->hit_left = int32_t(x);
  c->hit_top = int32_t(y);
  // The far edges are inclusive: a button at x 10, y 20 covers 10 to 137 and 20 to 53.
  c->hit_right = int32_t(x + 127.0f);
  c->hit_bottom = int32_t(y + 33.0f);
  c->action = act;
  c->idle = VxSub10047360;
  return c;
}

void vx_build_car_rows(VxUiPage* p) {
  const float ay = p->ay;
  vx_build_row(p, 20, ay, VxOptCycleTrack, VxSub10047360);
  // Called between the first two rows, so whatever it places on the page takes an index ahead of
  // the four rows that follow.
  lu_vx_version_row(p->owner, p);
  vx_build_row(p, 21, ay - vx_row_offset(2), VxOptCycleAC64C, VxSub10047360);
  vx_build_row(p, 22, ay - vx_row_offset(3), VxOptCycleAC650, VxSub10047360);
  vx_build_row(p, 23, ay - vx_row_offset(4), VxOptCycleAC65C, VxSub10047360);
  vx_build_row(p, 24, ay - vx_row_offset(5), VxOptCycleAA2A08, VxSub10047360);
}

// Adds ten controls, two plain ones and four caption pairs, none of them counted for focus.
void vx_build_car_pictures(VxUiPage* p) {
  vx_build_ctl(p, 0x9, 1, 54, 61.0f, 244.0f, false);
  vx_build_ctl(p, 0x1, 1, 53, 73.0f, 214.0f, false)->frame = VxUiFn1003E920;
  vx_build_caption(p, 11, 339.0f, 70.0f, VxRaceIconLookup, 3, 137.0f, VxUiText1003F760);
  vx_build_caption(p, 25, 108.0f, 66.0f, VxMenuCap0890, 6, 123.0f, VxUiText3F7F0);
  vx_build_caption(p, 14, 476.0f, 129.0f, VxMenuCap08B0, 5, 181.0f, VxUiText3F990);
  vx_build_caption(p, 12, 505.0f, 200.0f, VxMenuCap0870, 4, 262.0f, VxUiText3F860);
}

VxNameList* vx_build_names(int32_t kind) {
  VxNameList* names = g_2908 ? g_2908->names[kind] : nullptr;
  if (!names || !names->vtbl) return nullptr;
  if (kind == 0) {
    const int32_t gate = g_vxGate5BA0;
    // The gate is raised only for the season scan and then put back to its earlier value, not to
    // 0, so a caller that already held it open keeps it.
    g_vxGate5BA0 = 1;
    names->vtbl->ScanTrailers(names, vx_lifted_text(g_szVxSeasonPattern, "VarnSeason*.vxf"));
    g_vxGate5BA0 = gate;
  } else {
    names->vtbl->ScanTrailers(names, vx_lifted_text(g_szVxTaPattern, "TimeAttack*.grf"));
  }
  return names;
}

void vx_build_slot_rows(VxUiCtl* list, const VxNameList* names, int32_t value) {
  // Adds all VX_NAMES rows even with no names, as empty texts, so a row's index in the list is
  // also its slot index.
  for (int32_t i = 0; i < VX_NAMES; ++i) vx_build_list_row(list, names ? names->names[i] : "", 0, VX_RECT_ROW, value);
}

float vx_build_hx(void) { return float(g_hot2->left); }
float vx_build_hy(void) { return float(g_hot2->top); }

void vx_build_buttons(VxUiPage* p, VxCtlFn save, VxCtlFn options) {
  const float hx = vx_build_hx(), r8 = vx_row_offset(8);
  // y is the next free place in the column. With a save button the three sit at y, y - r8 and y -
  // 2 * r8; without one the menu button moves up to y.
  float y = vx_build_hy();
  if (save) {
    vx_build_button(p, 120, hx, y, save);
    y -= r8;
  }
  vx_build_button(p, 82, hx, y, VxOpt3FA0);
  vx_build_button(p, 84, hx, y - r8, options);
}

VX_NS_END
