// What the screen builders share: a page of the screen, a control placed on
// it (counted for focus only where the screen's layout numbers it), the
// common rows (background, title, menu row), the picture with its caption,
// value texts, lists, and the column of picture buttons.
#pragma once

#include <cstdint>

#include "gameb/frontend/phase.h"
#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// The screen's next page with its anchor; the first page is enabled and run,
// a later one (a popup) starts disabled.
VxUiPage* vx_build_page(VxPhase* s, float ax, float ay);
// A control placed on the page (mode 2, display 5) with its step switch and
// sprite; counted for focus when focus is set.
VxUiCtl* vx_build_ctl(VxUiPage* p, uint32_t flags, int32_t step, int32_t code, float x, float y, bool focus);
// A text control: the backdrop as its current sprite, then the centred text
// in a style and text rectangle.
VxUiCtl* vx_build_text(VxUiPage* p, uint32_t flags, const char* text, int32_t style, int32_t rect, float x, float y,
                       bool focus, int16_t backdrop = 3);
// The background (sprite 0 at 0, 0) and the title (string id at the anchor x, y 10).
VxUiCtl* vx_build_background(VxUiPage* p);
VxUiCtl* vx_build_title(VxUiPage* p, int32_t id);
// A menu row: string id, style 1, rect 1, flags 0x102001, at the anchor x,
// focus counted; the action and the idle callback.
VxUiCtl* vx_build_row(VxUiPage* p, int32_t id, float y, VxCtlFn act, VxCtlFn idle);
// A row that may start disabled (0x102011, style 0, backdrop 2).
VxUiCtl* vx_build_row_on(VxUiPage* p, int32_t id, float y, VxCtlFn act, VxCtlFn idle, bool on);
// A plain picture (0x9, no step timer).
VxUiCtl* vx_build_picture(VxUiPage* p, int32_t code, float x, float y);
// A picture its frame callback picks (0x1) with the caption after it as its
// child (g_strA, 0x101001, style 1, at the anchor x and cy); the caption.
VxUiCtl* vx_build_caption(VxUiPage* p, int32_t code, float x, float y, VxCtlFn pick, int32_t rect, float cy,
                          VxCtlFn write);
// A value text its frame callback writes (0x5001; empty, or starting with a text).
VxUiCtl* vx_build_value(VxUiPage* p, int32_t style, int32_t rect, float x, float y, VxCtlFn write, int16_t backdrop,
                        const char* text = "");
// A fixed label (string id).
VxUiCtl* vx_build_label(VxUiPage* p, uint32_t flags, int32_t id, int32_t style, int32_t rect, float x, float y);
// A list control (0x3001, or the flags given) at x, y with its frame
// callback, laid out with list flags, a text rectangle and visible rows,
// the selection and no limit.
VxUiCtl* vx_build_list(VxUiPage* p, float x, float y, VxCtlFn frame, int32_t list_flags, int32_t rect, int32_t visible,
                       int32_t selection, bool focus, uint32_t flags = 0x3001);
// The same with a text rectangle of its own.
VxUiCtl* vx_build_list_at(VxUiPage* p, float x, float y, VxCtlFn frame, int32_t list_flags, const VxRect* r,
                          int32_t visible, int32_t selection, bool focus, uint32_t flags);
// A text entry field (0x200001, style 1) at x, y: its hit and text
// rectangle, typing width limit, starting text and callbacks; counted for
// focus when focus is set.
VxUiCtl* vx_build_field(VxUiPage* p, float x, float y, const VxRect& r, int32_t width, const char* text, VxCtlFn frame,
                        VxCtlFn act, VxCtlFn commit, bool focus, int32_t style = 1);
// A row of a list: text, row flags, style 1, a text rectangle, row value.
void vx_build_list_row(VxUiCtl* list, const char* text, int32_t flags, int32_t rect, int32_t value);
// A picture button of the column (0x402001, step switch 0 after placing,
// pressed sprite code + 1, hit rectangle 128 x 34 from its corner).
VxUiCtl* vx_build_button(VxUiPage* p, int32_t code, float x, float y, VxCtlFn act);
// The button column at the left and top of the hot rectangle g_hot2: the
// save button (when save is set), the main-menu button and the options
// button, each a row offset R8 below the one above it.
void vx_build_buttons(VxUiPage* p, VxCtlFn save, VxCtlFn options);
// The car rows of car selection and the race lobby (car, then the app's
// version row, tyres, suspension, handling, transmission) and their
// pictures (handling bar, car, tyres, suspension, transmission).
void vx_build_car_rows(VxUiPage* p);
void vx_build_car_pictures(VxUiPage* p);
// One of the root screen's name lists (0 seasons, 1 time attack) refreshed
// from the save files (the season scan with the scan gate on), null without
// a root; the 100 slot rows of a save list from it, style 1, rect 10.
struct VxNameList;
VxNameList* vx_build_names(int32_t kind);
void vx_build_slot_rows(VxUiCtl* list, const VxNameList* names, int32_t value);
// The left and top of the hot rectangle g_hot2.
float vx_build_hx(void);
float vx_build_hy(void);

VX_NS_END
