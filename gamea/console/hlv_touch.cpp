// Touch targets (built while the game prints, ready at the task load, shown
// with the frame), taps mapped back into game space, swipes and presses as
// short pad presses, and the paint screen's pointer.
#include "gamea/console/hlv_touch.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gamea/console/hlv_os.h"
#include "host/host.h"

// Turns what the game prints into boxes that can be tapped, and taps, swipes and presses into
// short pad input. Targets pass through three lists: s_build collects them during printing,
// s_ready holds them from the task load, and s_shown belongs to the frame on screen and is what a
// tap is tested against. s_press plays one press at a time through hlv_touch_input, and a tapped
// menu row becomes a series of such presses. The pointer has its own state, which gathers input
// between two calls of hlv_pointer_frame.
HLV_BEGIN

namespace {

enum : s32 {
  PRESS_FRAMES = 12,
  // Of 12 frames the press is held while 12 to 7 are left and released for the other 6, so the
  // steps of a walk reach the game as separate presses.
  PRESS_HELD = 6,  // the press is held while more frames than this are left
  WALK_STEPS = 24,
  STICK = 80,
  HIT_RANGE2 = 64,  // 8 game pixels, squared
  DRAG_PIXELS = 6,
  POINTER_WANTED = 10,
  POINTER_ENV_MAX = 4096,
};

struct target_list {
  hlv_touch_target t[HLV_TOUCH_MAX];
  s32 count;
  s32 items;
  // Stays -1 when no tagged row was printed, which ends a cursor walk.
  s32 cur_row;
  s32 value_row;
};

const target_list kEmpty = {{}, 0, 0, -1, 0};

const struct {
  const char* text;
  s32 action;
} kPrompts[] = {
    {"%wwSelect", HLV_TOUCH_A}, {"%wwContinue", HLV_TOUCH_A}, {"%wwYES", HLV_TOUCH_A},
    {"%wwOK", HLV_TOUCH_A},     {"%wwSELECT", HLV_TOUCH_A},   {"%wwGo Back", HLV_TOUCH_B},
    {"%wwExit", HLV_TOUCH_B},   {"%wwNO", HLV_TOUCH_B},       {"%wwCANCEL", HLV_TOUCH_B},
    {"%wwEXIT", HLV_TOUCH_START},
};

target_list s_build = kEmpty, s_ready = kEmpty, s_shown = kEmpty;
s32 s_pending_tag = -1, s_pending_cur = -1;
f32 s_fw = 320, s_fh = 240, s_kx = 1, s_ky = 1;  // the shown frame
s32 s_race;

struct press_player {
  u16 buttons;
  s32 x, y;
  s32 frames;    // frames left
  s32 walk_row;  // target row of a cursor walk, -1 none
  s32 steps;
} s_press = {0, 0, 0, 0, -1, 0};

struct pointer_state {
  s32 x, y;
  u32 changes, reported;
  // fresh collects newly pressed bits until a report takes them, so a press that begins and ends
  // between two reports still shows.
  s32 buttons, fresh;
  s32 press_x, press_y;
  bool dragged, released_drag;
  u32 last_report;  // retrace of the last report, 0 never
} s_ptr;

struct lu_pointer_item {
  s32 at;
  f32 x, y;
  s32 buttons;
  bool done;
};
std::vector<lu_pointer_item> s_lu_pointer;
bool s_lu_pointer_read;

host_mutex touch_lock() {
  static host_mutex m = host_mutex_new();
  return m;
}

struct touch_guard {
  touch_guard() { host_mutex_lock(touch_lock()); }
  ~touch_guard() { host_mutex_unlock(touch_lock()); }
};

bool touch_log() { return std::getenv("HLV_TOUCHLOG") != nullptr; }

s32 prompt_action(const char* text) {
  for (const auto& p : kPrompts)
    if (!std::strcmp(p.text, text)) return p.action;
  return -1;
}

void add(target_list& l, f32 left, f32 top, f32 right, f32 bottom, s32 action, s32 row) {
  if (l.count < HLV_TOUCH_MAX) l.t[l.count++] = hlv_touch_target{left, top, right, bottom, action, row};
}

// Where the wide-screen frame draws an edge pair [a, b] of the extent n
// (320 or 240) widened by k.
void widen(f32* a, f32* b, f32 n, f32 k) {
  // A pair covering at least 0.9 of the extent is stretched. One near the left or top stays, one
  // near the right or bottom moves by the whole gain, and the rest move by half. With n 320 and k
  // 1.5, a box 200..300 starts past 0.58 * 320 = 185.6 and moves by 160 to 360..460.
  if (*b - *a >= 0.9f * n) {
    *a *= k;
    *b *= k;
    return;
  }
  if (*b <= 0.42f * n) return;
  const f32 d = *a >= 0.58f * n ? (k - 1) * n : (k - 1) * n / 2;
  *a += d;
  *b += d;
}

f32 gap(f32 v, f32 lo, f32 hi) { return v < lo ? lo - v : v > hi ? v - hi : 0; }

void press(u16 buttons, s32 x, s32 y) {
  s_press.buttons = buttons;
  s_press.x = x;
  s_press.y = y;
  s_press.frames = PRESS_FRAMES;
}

// Letterboxing of a frame fw x fh into a view w x h: the scale and the
// offsets of the frame's corner.
f32 letterbox(f32 w, f32 h, f32 fw, f32 fh, f32* ox, f32* oy) {
  // The smaller scale fits in both directions. A 320 x 240 frame in a 1280 x 720 view gets min(4,
  // 3) = 3, so ox = (1280 - 960) / 2 = 160 and oy = 0.
  const f32 l = w / fw < h / fh ? w / fw : h / fh;
  *ox = (w - fw * l) / 2;
  *oy = (h - fh * l) / 2;
  return l;
}

void pointer_at(s32 buttons, f32 x, f32 y) {
  if (s_fw < 1 || s_fh < 1) return;
  u32 w = 0, h = 0;
  host_window_pixels(&w, &h);
  const f32 vw = w >= 1 && h >= 1 ? f32(w) : s_fw, vh = w >= 1 && h >= 1 ? f32(h) : s_fh;
  f32 ox, oy;
  const f32 l = letterbox(vw, vh, s_fw, s_fh, &ox, &oy);
  // With a 320 x 240 frame in a 1280 x 720 view, x = 0.5 gives (640 - 160) / 3 * 640 / 320 = 320.
  // The 0.001 keeps a result just under a whole number from being floored one too low.
  const s32 px = s32(std::floor((x * vw - ox) / l * 640 / s_fw + 0.001f));
  const s32 py = s32(std::floor((y * vh - oy) / l * 480 / s_fh + 0.001f));
  const s32 fresh = buttons & ~s_ptr.buttons;
  if (px != s_ptr.x || py != s_ptr.y || fresh) s_ptr.changes++;
  if (fresh & 1) {
    s_ptr.press_x = px;
    s_ptr.press_y = py;
    s_ptr.dragged = false;
  }
  if (buttons & 1) {
    // 4 right and 3 down make 7, more than 6, so that is a drag. It stays one until the next
    // press, even if the pointer comes back.
    if (std::abs(px - s_ptr.press_x) + std::abs(py - s_ptr.press_y) > DRAG_PIXELS) s_ptr.dragged = true;
  } else if ((s_ptr.buttons & 1) && s_ptr.dragged) {
    s_ptr.released_drag = true;
  }
  s_ptr.fresh |= fresh;
  s_ptr.buttons = buttons;
  s_ptr.x = px;
  s_ptr.y = py;
  if (touch_log()) std::fprintf(stderr, "pointer: %.3f,%.3f -> %d,%d buttons %d\n", x, y, px, py, buttons);
}

// "LU_POINTER": items retrace:x,y,buttons separated by ";".
void read_lu_pointer() {
  s_lu_pointer_read = true;
  const char* env = std::getenv("LU_POINTER");
  if (!env) return;
  char buf[POINTER_ENV_MAX];
  std::snprintf(buf, sizeof buf, "%s", env);
  char* save = nullptr;
  for (char* item = strtok_r(buf, ";", &save); item; item = strtok_r(nullptr, ";", &save)) {
    lu_pointer_item it{0, 0, 0, 0, false};
    if (std::sscanf(item, "%d:%f,%f,%d", &it.at, &it.x, &it.y, &it.buttons) == 4) s_lu_pointer.push_back(it);
  }
}

}  // namespace

void hlv_touch_row(s32 tag, s32 cur_row) {
  touch_guard g;
  s_pending_tag = tag;
  s_pending_cur = cur_row;
}

void hlv_touch_value_row() {
  touch_guard g;
  s_build.value_row = 1;
}

s32 hlv_touch_wants(const char* text) {
  touch_guard g;
  return s_pending_tag >= 0 || prompt_action(text) >= 0 ? 1 : 0;
}

void hlv_touch_text(const char* text, f32 x, f32 y, f32 width, f32 size) {
  touch_guard g;
  // A pending tag wins over a prompt text and is used up by this one string, even when the list is
  // full.
  if (s_pending_tag >= 0) {
    if (s_build.count < HLV_TOUCH_MAX) {
      add(s_build, x - 8, y - 0.85f * size - 3, x + width + 8, y + 3, HLV_TOUCH_ROW, s_pending_tag);
      s_build.items = 1;
    }
    s_build.cur_row = s_pending_cur;
    s_pending_tag = -1;
    return;
  }
  const s32 action = prompt_action(text);
  if (action >= 0) add(s_build, x - 18, y - 0.85f * size - 5, x + width + 4, y + 5, action, 0);
}

void hlv_touch_carousel() {
  touch_guard g;
  add(s_build, 36, 112, 112, 200, HLV_TOUCH_LEFT, 0);
  add(s_build, 208, 112, 284, 200, HLV_TOUCH_RIGHT, 0);
  add(s_build, 112, 36, 208, 200, HLV_TOUCH_A, 0);
  s_build.items = 1;
}

void hlv_touch_built() {
  touch_guard g;
  s_ready = s_build;
  s_build = kEmpty;
  // A tag left without a string is dropped, or it would claim the first text of the next frame.
  s_pending_tag = -1;
  if (s_ready.count && touch_log()) std::fprintf(stderr, "touch: built %d targets\n", s_ready.count);
}

void hlv_touch_shown(s32 race, f32 width, f32 height, f32 kx, f32 ky) {
  touch_guard g;
  const bool changed = s_ready.count != s_shown.count;
  s_shown = s_ready;
  s_fw = width;
  s_fh = height;
  s_race = race;
  s_kx = race ? kx : 1;
  s_ky = race ? ky : 1;
  if (changed && touch_log()) std::fprintf(stderr, "touch: shown %d targets (%gx%g)\n", s_shown.count, width, height);
}

void hlv_touch_input(u16* buttons, s32* x, s32* y) {
  touch_guard g;
  if (s_press.frames > 0) {
    if (s_press.frames > PRESS_HELD) {
      *buttons |= s_press.buttons;
      if (s_press.x || s_press.y) {
        *x = s_press.x;
        *y = s_press.y;
      }
    }
    s_press.frames--;
    return;
  }
  if (s_press.walk_row < 0) return;
  // A walk ends when the shown frame has no rows or after 24 steps, so a row that cannot be
  // reached does not keep it going.
  if (s_shown.cur_row < 0 || s_press.steps >= WALK_STEPS) {
    s_press.walk_row = -1;
  } else if (s_shown.cur_row == s_press.walk_row) {
    s_press.walk_row = -1;
    press(0x8000, 0, 0);
  } else {
    // Row numbers grow downwards, so a cursor above the wanted row needs the stick down. From row
    // 1 to row 3 takes two such presses if each moves the cursor by one, and arrival then presses
    // A.
    press(0, 0, s_shown.cur_row < s_press.walk_row ? -STICK : STICK);
    s_press.steps++;
  }
}

void hlv_pointer_frame(s32* report) {
  const u32 retrace = hlv_frame();
  if (!s_lu_pointer_read) read_lu_pointer();
  // HLV_ENTRY(pointer) takes the touch lock itself, so due items are replayed before the guard
  // below.
  for (lu_pointer_item& it : s_lu_pointer)
    if (!it.done && s64(it.at) <= s64(retrace)) {
      it.done = true;
      HLV_ENTRY(pointer)(it.buttons, it.x, it.y);
    }
  touch_guard g;
  // 0 means never, so a report at retrace 0 is stored as 1.
  s_ptr.last_report = retrace ? retrace : 1;
  report[0] = s_ptr.x;
  report[1] = s_ptr.y;
  report[2] = s_ptr.changes != s_ptr.reported;
  report[3] = s_ptr.buttons;
  report[4] = s_ptr.fresh;
  report[5] = s_ptr.released_drag;
  s_ptr.fresh = 0;
  s_ptr.released_drag = false;
  s_ptr.reported = s_ptr.changes;
}

HLV_END

using namespace HLV_NS;

extern "C" void HLV_ENTRY(touch_tap)(float x, float y) {
  u32 w = 0, h = 0;
  host_window_pixels(&w, &h);
  if (w < 1 || h < 1) return;
  touch_guard g;
  if (s_fw < 1 || s_fh < 1) return;
  const f32 W = f32(w), H = f32(h);
  f32 ox, oy;
  const f32 l = letterbox(W, H, s_fw * s_kx, s_fh * s_ky, &ox, &oy);
  // The widened frame is what gets letterboxed, but dividing by s_fw alone lets gx run from 0 to
  // 320 * s_kx, the space into which widen moves the boxes.
  const f32 gx = (x * W - ox) / l * 320 / s_fw;
  const f32 gy = (y * H - oy) / l * 240 / s_fh;
  hlv_touch_target boxes[HLV_TOUCH_MAX];
  s32 hit = -1;
  f32 best = 0;
  for (s32 i = 0; i < s_shown.count; i++) {
    hlv_touch_target b = s_shown.t[i];
    if (s_race) {
      widen(&b.left, &b.right, 320, s_kx);
      widen(&b.top, &b.bottom, 240, s_ky);
    }
    boxes[i] = b;
    const f32 dx = gap(gx, b.left, b.right), dy = gap(gy, b.top, b.bottom);
    const f32 d2 = dx * dx + dy * dy;
    // A near miss counts: 5 pixels right of a box and 6 below it make 25 + 36 = 61, within 64,
    // while 6 and 6 make 72. The nearest box wins, and among equals the one added first.
    if (d2 <= f32(HIT_RANGE2) && (hit < 0 || d2 < best)) {
      hit = i;
      best = d2;
    }
  }
  if (touch_log()) {
    std::fprintf(stderr, "touch: tap %.3f,%.3f -> game %.1f,%.1f (frame %gx%g race %d, %d targets, items %d, cur %d): hit %d\n",
                 x, y, gx, gy, s_fw, s_fh, s_race, s_shown.count, s_shown.items, s_shown.cur_row, hit);
    for (s32 i = 0; i < s_shown.count; i++)
      std::fprintf(stderr, "touch:   %d act %d row %d box %.0f,%.0f..%.0f,%.0f\n", i, boxes[i].action, boxes[i].row,
                   boxes[i].left, boxes[i].top, boxes[i].right, boxes[i].bottom);
  }
  s_press.walk_row = -1;
  if (hit < 0) {
    // On a screen without rows or a carousel, a tap beside the targets acts as A.
    if (!s_shown.items) press(0x8000, 0, 0);
    return;
  }
  const hlv_touch_target& t = s_shown.t[hit];
  switch (t.action) {
    case HLV_TOUCH_A: press(0x8000, 0, 0); break;
    case HLV_TOUCH_B: press(0x4000, 0, 0); break;
    case HLV_TOUCH_START: press(0x1000, 0, 0); break;
    case HLV_TOUCH_LEFT: press(0, -STICK, 0); break;
    case HLV_TOUCH_RIGHT: press(0, STICK, 0); break;
    case HLV_TOUCH_ROW:
      s_press.walk_row = t.row;
      s_press.steps = 0;
      // Cuts off a running press, so that the walk starts at the next hlv_touch_input.
      s_press.frames = 0;
      break;
    default: break;
  }
}

extern "C" void HLV_ENTRY(touch_swipe)(float dx, float dy) {
  touch_guard g;
  s_press.walk_row = -1;
  // A negative dx pushes the stick right, as if the content followed the finger. A negative dy
  // pushes it down, but up when the frame has a value row.
  if (std::fabs(dx) >= std::fabs(dy)) press(0, dx < 0 ? STICK : -STICK, 0);
  else if (s_shown.value_row) press(0, 0, dy < 0 ? STICK : -STICK);
  else press(0, 0, dy < 0 ? -STICK : STICK);
}

extern "C" void HLV_ENTRY(touch_press)(int buttons) {
  touch_guard g;
  s_press.walk_row = -1;
  press(u16(buttons), 0, 0);
}

extern "C" void HLV_ENTRY(pointer)(int buttons, float x, float y) {
  touch_guard g;
  pointer_at(buttons, x, y);
}

extern "C" int HLV_ENTRY(pointer_wanted)(void) {
  const u32 now = hlv_frame();
  touch_guard g;
  // The signed difference is -1 when a report at retrace 0 was stored as 1, and that still counts
  // as wanted.
  return s_ptr.last_report && s64(now) - s64(s_ptr.last_report) <= POINTER_WANTED ? 1 : 0;
}
