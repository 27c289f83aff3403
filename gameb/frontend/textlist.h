// A scrolling list of up to 100 text-box rows with a scroll bar, and the
// names of the 100 numbered save files of a kind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/frontend/surf.h"
#include "gameb/frontend/textbox.h"
#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

enum : int32_t {
  VX_LIST_ROWS = 100,
  VX_LIST_ROW_H = 19,  // row pitch; a row is 18 pixels high
  VX_LIST_SHORT = 10,  // characters kept of a row text without the whole-text flag
};

// List flags.
enum : int32_t {
  VX_LISTF_HELD = 0x2,
  VX_LISTF_IGNORED = 0x8 | 0x10,
  VX_LISTF_OVER = 0x20,
  VX_LISTF_CYCLE = 0x100,
  VX_LISTF_MOUSE = 0x40000,
  VX_LISTF_REPEAT = 0x80000,
  VX_LISTF_AUTOSCROLL = 0x800000,
  VX_LISTF_NOCHOOSE = 0x1000000,
  VX_LISTF_MARKERS = 0x2000000,
  VX_LISTF_NOBAR = 0x200000,
};

struct VxTextList;
typedef int32_t (*VxListFn)(VxTextList* list, int32_t row);

struct VxTextListVtbl {
  void (*DeleteDtor)(VxTextList* self, int32_t flag);                                   // 0
  int32_t (*SprDrawAt)(void* self, int32_t n, int32_t x, int32_t y);                    // 1
  int32_t (*Paint)(VxTextList* self, int32_t highlighted);                              // 2
  int32_t (*StubTrue)(VxTextList* self);                                                // 3
  int32_t (*Add)(VxTextList* self, const char* text, int32_t flags, int32_t style, const VxRect* r,
                 int32_t whole);                                                        // 4
  int32_t (*Layout)(VxTextList* self, int32_t flags, const VxRect* r, int32_t visible, int32_t first,
                    int32_t background);                                                // 5
  int32_t (*HitTest)(VxTextList* self, const VxRect* r);                                // 6
  int32_t (*ScrollStep)(VxTextList* self, int32_t* row);                                // 7
  int32_t (*FrameUpdate)(VxTextList* self);                                             // 8
  int32_t (*SlotPoll)(VxTextList* self, int32_t row);                                   // 9
  int32_t (*SetBlob)(VxTextList* self, const void* data, int32_t length, int32_t row);  // 10
  int32_t (*Delete)(VxTextList* self, int32_t row);                                     // 11
};
static_assert(offsetof(VxTextListVtbl, Delete) == 11 * sizeof(void*), "text list slots");

// A row's copy of caller data.
struct VxRowBlob {
  int32_t length;
  void* data;
};

struct VxTextList {
  const VxTextListVtbl* vtbl;
  VxListFn on_chosen, on_up, on_down, on_drag, on_done;
  int32_t flags;  // VX_LISTF_*
  int32_t x, y;
  VxTextBox rows[VX_LIST_ROWS];
  VxRowBlob blobs[VX_LIST_ROWS];
  uint16_t count, first, visible;
  int16_t up_sprite, down_sprite, background, thumb_sprite;
  VxRect rect;
  VxRect up, down, track;  // the scroll bar's buttons and the thumb's track
  float thumb, thumb_min, thumb_max, thumb_step;
  int32_t vertical, horizontal;
  int32_t up_pressed, down_pressed;
  int32_t selected;
  int32_t dragging;
  int32_t repeat_time;
  int32_t frames;
};
static_assert(offsetof(VxTextList, rows) == 64 && offsetof(VxTextList, blobs) == 64 + 100 * sizeof(VxTextBox),
              "VxTextList layout");

extern const VxTextListVtbl g_vxTextListVtbl;
// Lifted texts: an empty slot, and the suffix of a shortened row text.
extern char g_aVxEmptySlotText[32];
extern char g_aVxShortSuffix[8];

void VxTextListInit(VxTextList* list);
void VxObj546F0DeleteDtor(VxTextList* list, int32_t flag);
// Frees the rows' blobs; the list stays usable (empty).
void VxObj54710Dtor(VxTextList* list);
int32_t VxStubTrue(VxTextList* list);
int32_t VxUiListPaint_100550E0(VxTextList* list, int32_t highlighted);
int32_t VxSlotAdd_10054A30(VxTextList* list, const char* text, int32_t flags, int32_t style, const VxRect* r,
                           int32_t whole);
int32_t VxHudLayoutInit_10054730(VxTextList* list, int32_t flags, const VxRect* r, int32_t visible, int32_t first,
                                 int32_t background);
int32_t VxUiHitTest_10055330(VxTextList* list, const VxRect* r);
int32_t VxSlotScrollStep_100553B0(VxTextList* list, int32_t* row);
// The row chosen this frame, or -1.
int32_t VxSub1005CB40(VxTextList* list);
int32_t VxSlotPoll_100549A0(VxTextList* list, int32_t row);
int32_t VxTextListSetBlob(VxTextList* list, const void* data, int32_t length, int32_t row);
int32_t VxSaveSlotDelete_10054E20(VxTextList* list, int32_t row);

VX_NS_END
