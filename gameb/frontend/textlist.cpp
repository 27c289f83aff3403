/*
 * Runs a scrolling list of text rows: layout places the list and its scroll bar, adding fills the
 * rows, and each frame paints them and then takes pointer input. Init must come first, and layout
 * before adding, because new rows and the thumb take their positions from it. The first visible
 * row, the count and the thumb position are shared state that adding and scrolling both move. Row
 * styles also pass between the two halves of a frame: the input step sets them, and the next paint
 * reads them. Each row may own a heap copy of caller data, which moves with the row.
 */
#include "gameb/frontend/textlist.h"

#include <cstdlib>
#include <cstring>

#include "gameb/frontend/nav.h"
#include "gameb/frontend/phase.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/timing.h"
#include "gameb/race/race.h"

VX_NS_BEGIN

char g_aVxEmptySlotText[32];
char g_aVxShortSuffix[8];

// Filled by position, so the order must match the slots of VxTextListVtbl.
const VxTextListVtbl g_vxTextListVtbl = {
    VxObj546F0DeleteDtor,      vx_vthunk_VxUiSprDrawAt,     VxUiListPaint_100550E0, VxStubTrue,
    VxSlotAdd_10054A30,        VxHudLayoutInit_10054730,    VxUiHitTest_10055330,   VxSlotScrollStep_100553B0,
    VxSub1005CB40,             VxSlotPoll_100549A0,         VxTextListSetBlob,      VxSaveSlotDelete_10054E20,
};

namespace {
constexpr int32_t kUp = 48, kUpPressed = 47, kDown = 46, kDownPressed = 45, kThumb = 58, kMarker = 138;

int32_t sprite_w(int32_t n) { return g_aVxUiSprite[n].rect.right - g_aVxUiSprite[n].rect.left; }
int32_t sprite_h(int32_t n) { return g_aVxUiSprite[n].rect.bottom - g_aVxUiSprite[n].rect.top; }

// All four edges count as inside. A row box from top to top + 18 therefore covers 19 pixel lines,
// the full row pitch, with no gap between rows.
bool inside(const VxRect& r, int32_t x, int32_t y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

// Leaves x and y untouched when it returns false, so callers must test the result before using
// them.
bool pointer(int32_t* x, int32_t* y) {
  if (!VxGlNavThis5DD8) return false;
  *x = VxGlNavThis5DD8[0];
  *y = VxGlNavThis5DD8[1];
  return true;
}

void measure(VxTextBox* b) { b->style == 3 ? b->vtbl->MeasureB(b) : b->vtbl->MeasureA(b); }

void reset_row(VxTextBox* row) {
  VxTextBoxInit(row);
  vx_text_set(row, g_aVxEmptySlotText);
}

// The rows a list shows and keeps: within its count and its 100 rows.
int32_t row_limit(const VxTextList* l) { return l->count < VX_LIST_ROWS ? int32_t(l->count) : int32_t(VX_LIST_ROWS); }

float track_length(const VxTextList* l) { return l->thumb_max - l->thumb_min; }

// The thumb's step for one row: the whole track with fewer than 3 rows.
float row_step(const VxTextList* l) {
  // Count rows have count - 1 steps between them: a 200-pixel track with 5 rows moves the thumb 50
  // per row. The lower bound of 1 keeps the division valid for an empty list.
  const int32_t div = l->count < 3 ? 1 : l->count - 1;
  return track_length(l) / float(div);
}

void thumb_to(VxTextList* l, float v) {
  l->thumb = v < l->thumb_min ? l->thumb_min : v > l->thumb_max ? l->thumb_max : v;
}
}  // namespace

// For raw memory only: on a list that holds blobs, the memset would lose their pointers unfreed.
// The zeroed pointers are what later realloc and free calls rely on. Selected starts at -1 because
// 0 is a real row.
void VxTextListInit(VxTextList* l) {
  memset(l, 0, sizeof *l);
  l->vtbl = &g_vxTextListVtbl;
  for (VxTextBox& row : l->rows) VxTextBoxInit(&row);
  l->selected = -1;
}

void VxObj54710Dtor(VxTextList* l) {
  for (VxRowBlob& b : l->blobs) {
    // Clearing the entry after the free makes a second call harmless.
    free(b.data);
    b = {};
  }
  l->vtbl = &g_vxTextListVtbl;
}

// Bit 0 of flag also frees the list itself, so set it only for a list allocated with malloc.
void VxObj546F0DeleteDtor(VxTextList* l, int32_t flag) {
  VxObj54710Dtor(l);
  if (flag & 1) free(l);
}

int32_t VxStubTrue(VxTextList*) { return 1; }

int32_t VxHudLayoutInit_10054730(VxTextList* l, int32_t flags, const VxRect* r, int32_t visible, int32_t first,
                                 int32_t background) {
  l->flags = flags;
  // A null rectangle keeps the one already stored.
  if (r) l->rect = *r;
  l->x = l->rect.left;
  l->y = l->rect.top;
  l->visible = uint16_t(visible < 0 ? 0 : visible > VX_LIST_ROWS ? VX_LIST_ROWS : visible);
  // First is an index, so it stops at 99, while visible is a number of rows and may reach 100.
  l->first = uint16_t(first < 0 ? 0 : first >= VX_LIST_ROWS ? VX_LIST_ROWS - 1 : first);
  l->background = int16_t(background);
  l->up_sprite = kUp;
  l->down_sprite = kDown;
  l->thumb_sprite = kThumb;
  // A vertical bar right of the list: the up button at the top, the down
  // button at the bottom, the thumb's track between them.
  l->vertical = 1;
  l->horizontal = 0;
  const int32_t x = l->rect.right;
  l->up = {x, l->rect.top, x + sprite_w(kUp), l->rect.top + sprite_h(kUp)};
  l->down = {x, l->rect.bottom - sprite_h(kDown), x + sprite_w(kDown), l->rect.bottom};
  l->track = {x, l->up.bottom, x + sprite_w(kThumb), l->down.top};
  l->thumb_min = float(l->track.top);
  // The thumb is placed by its top edge, so its lowest position is the track's bottom less its own
  // height.
  l->thumb_max = float(l->track.bottom - sprite_h(kThumb));
  // In a list too short for the thumb this gives a track of length 0 rather than a negative one,
  // which would reverse the row step and upset the clamping.
  if (l->thumb_max < l->thumb_min) l->thumb_max = l->thumb_min;
  l->thumb = l->thumb_min;
  l->thumb_step = row_step(l);
  return 1;
}

// Stores a copy of data for a row; row -1 means the newest one, and in an empty list it stays -1
// and is refused. If memory runs out, the old data and length stay as they were.
int32_t VxTextListSetBlob(VxTextList* l, const void* data, int32_t length, int32_t row) {
  if (row == -1) row = l->count - 1;
  if (!data || length < 0 || row < 0 || row >= row_limit(l)) return 0;
  VxRowBlob& b = l->blobs[row];
  if (!b.data || b.length < length) {
    // A zero length still allocates one byte, so a row with an empty blob has a non-null pointer.
    void* grown = realloc(b.data, length ? size_t(length) : 1);
    if (!grown) return 0;
    b.data = grown;
  }
  memcpy(b.data, data, size_t(length));
  b.length = length;
  return 1;
}

// Closes the gap by moving later rows up: deleting row 1 of 5 moves rows 2 to 4 into 1 to 3,
// resets row 4 and leaves a count of 4. The moved rows keep their old coordinates until the next
// paint places them.
int32_t VxSaveSlotDelete_10054E20(VxTextList* l, int32_t row) {
  const int32_t n = row_limit(l);
  if (row < 0 || row >= n) return 0;
  free(l->blobs[row].data);
  l->blobs[row] = {};
  for (int32_t i = row; i + 1 < n; ++i) {
    l->rows[i] = l->rows[i + 1];
    l->blobs[i] = l->blobs[i + 1];
  }
  reset_row(&l->rows[n - 1]);
  // The last blob's pointer now belongs to the row above, or was freed, so it is cleared without
  // another free.
  l->blobs[n - 1] = {};
  l->count = uint16_t(n - 1);
  return 1;
}

int32_t VxSlotAdd_10054A30(VxTextList* l, const char* text, int32_t flags, int32_t style, const VxRect* r,
                           int32_t whole) {
  if (!text) return 0;
  // A full list drops its oldest row: the count falls from 100 to 99 and the new text goes into
  // row 99.
  if (l->count >= VX_LIST_ROWS) l->vtbl->Delete(l, 0);
  const int32_t i = l->count;
  VxTextBox* row = &l->rows[i];
  if (whole) {
    vx_text_set(row, text);
  } else {
    // Room for 10 characters, a suffix of up to 8 and the terminator, 19 bytes in all.
    char shortened[VX_LIST_SHORT + sizeof g_aVxShortSuffix + 1];
    const size_t n = strnlen(text, VX_LIST_SHORT);
    memcpy(shortened, text, n);
    const size_t s = strnlen(g_aVxShortSuffix, sizeof g_aVxShortSuffix);
    memcpy(shortened + n, g_aVxShortSuffix, s);
    shortened[n + s] = 0;
    vx_text_set(row, shortened);
  }
  row->flags |= flags;
  row->style = uint8_t(style);
  row->max_width = row->width = row->height = 0;
  if (r) row->left = r->left, row->right = r->right;
  // Placed by list index, ignoring scrolling: with y at 50, row 3 gets top 107 and bottom 125.
  // Painting later replaces this with the position inside the window.
  row->top = l->y + i * VX_LIST_ROW_H;
  row->bottom = row->top + 18;
  row->x = float(row->left);
  row->y = float(row->top);
  style == 3 ? row->vtbl->MeasureB(row) : row->vtbl->MeasureA(row);
  // Typing room is the row's width less 16: left 20 and right 220 give 184.
  row->max_width = int16_t(row->right - row->left - 16);
  ++l->count;
  if (l->flags & VX_LISTF_AUTOSCROLL) {
    int32_t k = l->first + l->visible;
    // Keeps the index inside the array: first 95 and visible 10 would give 105, so the new row's
    // own index is used.
    if (k >= VX_LIST_ROWS) k = i;
    if (k >= l->count || strcmp(l->rows[k].text, g_aVxEmptySlotText) != 0) {
      if (l->first + 1 <= l->count - 1) ++l->first;
      // The down button passes the new first row instead, so a callback can tell an automatic
      // scroll by the -1.
      if (l->on_down) l->on_down(l, -1);
      thumb_to(l, l->thumb + row_step(l));
    }
  }
  l->thumb_step = row_step(l);
  return 1;
}

// Off the rectangle only the over flag is dropped; the held flag keeps its state. On release the
// repeat flag is left set, so that VxSlotScrollStep_100553B0 still sees it and can end the drag.
int32_t VxUiHitTest_10055330(VxTextList* l, const VxRect* r) {
  int32_t x, y;
  if (!r || !pointer(&x, &y) || !inside(*r, x, y)) {
    l->flags &= ~VX_LISTF_OVER;
    return 0;
  }
  l->flags |= VX_LISTF_OVER;
  const bool on = (l->flags & VX_LISTF_MOUSE) ? vx_nav_button_held() != 0 : VxInputAnyActive() != 0;
  if (on)
    l->flags |= (l->flags & VX_LISTF_MOUSE) ? VX_LISTF_HELD | VX_LISTF_REPEAT : VX_LISTF_HELD;
  else
    l->flags &= ~VX_LISTF_HELD;
  return 1;
}

// Tries the thumb, the up button, the down button and then the rows, stopping at the first that
// applies. Returns 1 for a mere hover too; out is written only when a row is chosen, so the caller
// must preset it.
int32_t VxSlotScrollStep_100553B0(VxTextList* l, int32_t* out) {
  if (l->flags & VX_LISTF_IGNORED) return 0;
  const bool held = vx_nav_button_held() != 0;
  if (l->flags & VX_LISTF_REPEAT) {
    if (held) {
      const int32_t now = VxSub10075020();
      // Limits held-button steps to one per 60 clock units; the unsigned difference stays right
      // when the clock wraps.
      if (int32_t(uint32_t(now) - uint32_t(l->repeat_time)) < 60) return 0;
      l->repeat_time = now;
    } else {
      l->dragging = 0;
      l->flags &= ~0x8001A;
    }
  }
  int32_t x = 0, y = 0;
  const bool at = pointer(&x, &y);
  // Once begun, a drag goes on while the button is held even if the pointer leaves the track.
  if (at && held && (l->dragging || inside(l->track, x, y))) {
    l->dragging = 1;
    thumb_to(l, float(y));
    const float len = track_length(l);
    const int32_t last = l->count > 0 ? l->count - 1 : 0;
    // Rounds down: with 11 rows, a track from 100 to 300 and the thumb at 150, 10 * 50 / 200 = 2.5
    // gives row 2. A track of length 0 gives row 0 and avoids the division.
    l->first = uint16_t(len > 0 ? int32_t(float(last) * (l->thumb - l->thumb_min) / len) : 0);
    if (l->on_drag) l->on_drag(l, l->first);
    return 1;
  }
  if (at && held && inside(l->up, x, y)) {
    l->up_pressed = 1;
    if (l->first > 0) --l->first;
    if (l->on_up) l->on_up(l, l->first);
    thumb_to(l, l->thumb - row_step(l));
    return 1;
  }
  if (at && held && inside(l->down, x, y)) {
    l->down_pressed = 1;
    if (l->first + 1 <= l->count - 1) ++l->first;
    if (l->on_down) l->on_down(l, l->first);
    thumb_to(l, l->thumb + row_step(l));
    return 1;
  }
  if (!held) l->up_pressed = l->down_pressed = 0;
  bool hit = false;
  const int32_t end = l->first + l->visible < row_limit(l) ? l->first + l->visible : row_limit(l);
  for (int32_t i = l->first; i < end; ++i) {
    VxTextBox* row = &l->rows[i];
    if (row->flags & VX_TEXTF_NOCHOOSE) {
      row->style = 0;
      continue;
    }
    // Computed as the painter does, from the window position, because row->top may still hold the
    // position given when the row was added.
    const int32_t top = l->rect.top + VX_LIST_ROW_H * (i - l->first);
    const VxRect box{l->rect.left, top, l->rect.right, top + 18};
    if (at && row->text[0] && inside(box, x, y)) {
      hit = true;
      // With the cycle flag the hovered row alternates between styles 2 and 1 on successive steps,
      // so it blinks.
      row->style = (l->flags & VX_LISTF_CYCLE) && row->style == 2 ? 1 : 2;
      if (VxInputAnyActive()) {
        VxInputLatchUpdate();
        if (!(l->flags & VX_LISTF_NOCHOOSE)) {
          if (out) *out = i;
          // Set before the callback runs, so on_chosen already sees the new selection.
          l->selected = i;
          VxSfxBankPlay(1);
          if (l->on_chosen) l->on_chosen(l, i);
        }
      }
    } else {
      // This also wipes the painter's style 4, which is why the selected row is passed to the
      // painter again each frame.
      row->style = 1;
    }
  }
  if (!hit) {
    l->flags &= ~0x22;
    return 0;
  }
  return 1;
}

int32_t VxUiListPaint_100550E0(VxTextList* l, int32_t highlighted) {
  if (l->background) l->vtbl->SprDrawAt(l, l->background, l->rect.left, l->rect.top);
  const int32_t n = row_limit(l);
  // Must come before the loop, since the style decides how the row is measured and drawn.
  if (highlighted >= 0 && highlighted < n && !(l->rows[highlighted].flags & VX_TEXTF_NOCHOOSE))
    l->rows[highlighted].style = 4;
  const int32_t end = l->first + l->visible < n ? l->first + l->visible : n;
  for (int32_t i = l->first; i < end; ++i) {
    VxTextBox* row = &l->rows[i];
    measure(row);
    row->left = l->rect.left;
    row->top = l->rect.top + VX_LIST_ROW_H * (i - l->first);
    row->bottom = row->top + 18;
    row->x = float(row->left);
    row->y = float(row->top);
    row->style == 3 ? row->vtbl->DrawB(row) : row->vtbl->Draw(row);
    if (l->flags & VX_LISTF_MARKERS) l->vtbl->SprDrawAt(l, kMarker, row->left - VX_LIST_ROW_H, row->top);
  }
  if (!(l->flags & VX_LISTF_NOBAR)) {
    l->vtbl->SprDrawAt(l, l->up_pressed ? kUpPressed : l->up_sprite, l->up.left, l->up.top);
    l->vtbl->SprDrawAt(l, l->down_pressed ? kDownPressed : l->down_sprite, l->down.left, l->down.top);
    l->vtbl->SprDrawAt(l, l->thumb_sprite, l->track.left, int32_t(l->thumb));
  }
  return 1;
}

// Paints before taking input, so a row chosen now is highlighted from the next frame. With
// navigation off or a popup blocking, the list is still drawn but the result is -1.
int32_t VxSub1005CB40(VxTextList* l) {
  l->vtbl->Paint(l, l->selected);
  int32_t row = -1;
  if (!VxGlNavOff5B9C && !g_vxPopupBlocked) l->vtbl->ScrollStep(l, &row);
  ++l->frames;
  return row;
}

// Drives typing in one row and returns 1 while it goes on. Both endings stop the editing; on_done
// gets the row for a finished entry and -1 for Escape.
int32_t VxSlotPoll_100549A0(VxTextList* l, int32_t row) {
  if (row < 0 || row >= row_limit(l)) return 0;
  VxTextBox* b = &l->rows[row];
  b->vtbl->MeasureA(b);
  if (!b->editing) return 0;
  const int8_t r = b->vtbl->EntryStep(b);
  if (r == 0 || r == -1) {
    b->editing = 0;
    g_vxCaptureCount = 0;
    if (l->on_done) l->on_done(l, r == 0 ? row : -1);
    return 0;
  }
  return 1;
}

VX_NS_END
