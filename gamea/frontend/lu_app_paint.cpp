// The paint shop's pointer layer: touches or mouse clicks become cursor
// positions and pad presses. Brush strokes follow the finger with the gaps
// between frames painted in, taps on the on-screen A and B prompts press
// them, pop-up choices are picked directly and the mixer's bars dragged.
#include <cstdio>
#include <cstdlib>

#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_touch.h"
#include "gamea/console/hlv_trace.h"
#include "gamea/frontend/lu_app.h"
#include "gamea/frontend/vx_paint.h"

// Turns the pointer state read once a frame into cursor moves and pad bits for the paint shop.
// lu_paint_pointer runs first and ORs its presses into the pad; lu_paint_pointer_after must follow
// the code that consumes them, because it compares what was given with what is left. In between,
// lu_paint_choose and lu_paint_bar work from the same reading in s_ptr. Prompts registered by
// lu_paint_drawn are hit-tested at the next read, then forgotten, so they have to be drawn again
// each frame.
HLV_BEGIN

namespace {

enum : s32 { MAX_BTN = 8, GAP = 8 };

struct prompt {
  u32 bits;
  s32 x, y, h;
};

u32 s_at;  // frame of the last read, 0 none
// Pad bits given this frame, and bits already consumed, which are withheld until their pointer
// button is released.
u32 s_given, s_spent;
// s_swallow stops a press used on a prompt or choice from also painting while held; s_pending owes
// one A press to the frame after a shape drag ends.
bool s_swallow, s_pending;
s32 s_nbtn;
prompt s_btn[MAX_BTN];
// The mixer bar being dragged, kept until release even if the pointer leaves it; -1 for none.
s32 s_bar = -1;
// This frame's pointer: x, y, moved, held, newly pressed, released after a drag.
s32 s_ptr[6];

u32 bits_of(s32 buttons) { return (buttons & 1 ? 0x10u : 0) | (buttons & 2 ? 0x20u : 0); }
bool in_rect(s32 x, s32 y, const VxPaintRect& r) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }
s32 clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }
bool paint_log() { return hlv_check_env("LU_PAINTLOG", 0) != 0; }

// The registered prompt a press at (x, y) lands on, or -1.
s32 prompt_at(s32 x, s32 y) {
  for (s32 i = 0; i < s_nbtn; i++) {
    const prompt& p = s_btn[i];
    s32 right = p.x + 150;
    for (s32 j = 0; j < s_nbtn; j++)
      if (s_btn[j].x > p.x && s_btn[j].x - 8 < right) right = s_btn[j].x - 8;
    if (x >= p.x - 6 && x <= right + 6 && y >= p.y - 6 && y <= p.y + p.h + 6) return i;
  }
  return -1;
}

void dump() {
  static bool done;
  const s32 at = hlv_check_env("LU_PAINTDUMP", 0);
  if (done || at <= 0 || hlv_frame() < u32(at)) return;
  done = true;
  const s32 w = D_8028DB88, h = D_8028DB8C;
  std::fprintf(stderr, "paintdump: %d %d rectstyle %d\n", w, h, D_8028CF5C);
  for (s32 i = 0; i < VX_TOOLS; i++) {
    const VxPaintRect& r = D_80369CD8[i];
    std::fprintf(stderr, "painttool: %d %d %d %d %d\n", i, r.x, r.y, r.w, r.h);
  }
  for (s32 i = 0; i < VX_SWATCHES; i++) {
    const VxPaintSwatch& s = D_80369B98[i];
    std::fprintf(stderr, "paintswatch: %d %d %d %d %d rgb %d %d %d\n", i, s.x, s.y, s.w, s.h, s.r, s.g, s.b);
  }
  char row[260];
  // Rows go out from the highest y down, one hex digit per texel, cut at 256 digits to fit the
  // buffer.
  for (s32 y = h - 1; y >= 0 && D_8028DB78[0]; y--) {
    s32 n = 0;
    for (s32 x = 0; x < w && n < 256; x++) n += std::snprintf(row + n, sizeof row - size_t(n), "%x", VxPaintGet(x, y) & 15);
    row[n] = 0;
    std::fprintf(stderr, "paintrow:%s\n", row);
  }
}

}  // namespace

void lu_paint_pointer() {
  s32* p = s_ptr;
  hlv_pointer_frame(p);
  const u32 now = hlv_frame();
  // After more than GAP frames without a read, everything starts afresh. Buttons already down
  // count as spent, so the click that led here does not paint.
  if (!s_at || now - s_at > GAP) {
    s_pending = false;
    s_swallow = false;
    p[4] = 0;
    p[5] = 0;
    s_spent = bits_of(p[3]);
    s_nbtn = 0;
    s_bar = -1;
  }
  // Frame 0 is stored as 1, since 0 means no read yet.
  s_at = now ? now : 1;
  if (!(p[3] & 1)) {
    s_spent &= ~0x10u;
    s_swallow = false;
  }
  if (!(p[3] & 2)) s_spent &= ~0x20u;
  s_given = 0;
  if (D_8028DBE8) return;
  const u8 tool = D_8028DB60;
  const s32 cx = D_8028D110.x, cy = D_8028D110.y;
  const bool menu = !in_rect(cx, cy, D_8028DB94) &&
                    (D_8028DBE0 || D_8028DBD4 || tool == 7 || tool == 8 || tool == 9 || tool == 10 || tool == 12);
  VxPadState* pad = vx_paint_pad();
  u32 given = 0;
  if (menu) {
    if (p[4] & 1) {
      const s32 hit = prompt_at(p[0], p[1]);
      if (hit >= 0) {
        given |= s_btn[hit].bits;
        s_swallow = true;
      } else if (s_nbtn == 0 && (tool == VX_TOOL_LOAD || tool == VX_TOOL_SAVE)) {
        given |= 0x10;
      }
    }
    if (p[4] & 2) given |= 0x20;
  } else {
    if (p[2]) {
      const s32 nx = clamp(p[0], 31, 609), ny = clamp(p[1], 22, 458);
      const bool stroke = tool == VX_TOOL_BRUSH && D_8028DBC0 && !D_8028DBC4 && (p[3] & 1) && !(s_spent & 0x10);
      if (stroke && in_rect(cx, cy, D_8028DB94) && in_rect(nx, ny, D_8028DB94)) {
        pad->pressed |= 0x10;
        const s32 dx = nx - cx, dy = ny - cy;
        const s32 big = std::abs(dx) > std::abs(dy) ? std::abs(dx) : std::abs(dy);
        if (big > 7) {
          // Fills a jump of 8 or more in steps of about 4: from x 100 to 120, n is 5 and clicks
          // land at 104, 108, 112 and 116. The end point is left to this frame's own press.
          const s32 n = big / 4 < 2 ? 2 : big / 4;
          for (s32 k = 1; k < n; k++) {
            D_8028D110.x = cx + k * dx / n;
            D_8028D110.y = cy + k * dy / n;
            VxPaintClick();
          }
        }
      }
      D_8028D110.x = nx;
      D_8028D110.y = ny;
    }
    if (((p[4] & 1) || (p[3] & 1) || s_pending) && !s_swallow) given |= 0x10;
    if ((p[4] & 2) || (p[3] & 2)) given |= 0x20;
    // Set after the bits above are chosen, so the extra A arrives one frame after the release.
    s_pending = p[5] && (tool == VX_TOOL_LINE || tool == VX_TOOL_RECT || tool == VX_TOOL_OVAL) && D_8028DBC0 &&
                !D_8028DBC4;
  }
  s_nbtn = 0;
  given &= ~s_spent;
  s_given = given;
  pad->pressed |= given;
}

void lu_paint_pointer_after() {
  const VxPadState* pad = vx_paint_pad();
  // A given bit now missing from the pad was consumed. Marking it spent keeps a held button from
  // pressing again.
  s_spent |= s_given & ~pad->pressed;
  if (paint_log()) {
    const VxPaintRect& r = D_8028DB94;
    std::fprintf(stderr,
                 "paint: f %u cur %d,%d ptr %d,%d down %d given %x spent %x tool %d stroke %d kbd %d popup %d mix %d "
                 "choice %d colour %d decal %d area %d,%d %dx%d\n",
                 hlv_frame(), D_8028D110.x, D_8028D110.y, s_ptr[0], s_ptr[1], s_ptr[3], s_given, s_spent, D_8028DB60,
                 D_8028DBC0, D_8028DBC4, D_8028DBE0, D_8028DBD4, D_8028DBB8, D_8028DB58, D_8028DB68, r.x, r.y, r.w, r.h);
  }
  dump();
}

void lu_paint_drawn(VxImage* image, s32 x, s32 y) {
  const u32 bits = image == &D_8028D0B0 ? 0x10 : image == &D_8028D0E0 ? 0x20 : 0;
  if (!bits || !s_at || hlv_frame() - s_at > GAP || s_nbtn >= MAX_BTN) return;
  // Low images still get a tap height of 28.
  const s32 h = image->dh > 28 ? image->dh : 28;
  s_btn[s_nbtn++] = prompt{bits, x, y, h};
  if (paint_log()) std::fprintf(stderr, "paintbtn: %c %d %d %d\n", bits == 0x10 ? 'A' : 'B', x, y, image->dh);
}

// The first tap on a choice selects it, a tap on the current one presses A.
void lu_paint_choose(s32 x, s32 y, s32 w, s32 h, u8* choice, s32 index) {
  if (!(s_ptr[4] & 1) || !choice) return;
  const s32 px = s_ptr[0], py = s_ptr[1];
  if (px < x - 4 || px > x + w + 4 || py < y - 4 || py > y + h + 4) return;
  // The press is used up here, so a neighbour whose 4-wide margin overlaps does not take it too.
  s_ptr[4] &= ~1;
  s_swallow = true;
  if (*choice == index) {
    vx_paint_pad()->pressed |= 0x10;
    s_given |= 0x10;
  } else {
    *choice = u8(index);
  }
}

// Writes the change from the colour's present component, not its new value, and leaves delta alone
// when no bar is held.
void lu_paint_bar(s32* delta) {
  const s32 px = s_ptr[0], py = s_ptr[1];
  if ((s_ptr[4] & 1) && px >= 281 && px <= 417) {
    if (py >= 190 && py <= 211) s_bar = 0;
    else if (py >= 212 && py <= 233) s_bar = 1;
    else if (py >= 234 && py <= 258) s_bar = 2;
  }
  if (s_bar < 0) return;
  if (!(s_ptr[3] & 1)) {
    s_bar = -1;
    return;
  }
  D_8028DCE0 = u8(s_bar);
  const s32 c = D_8028DB58 & 15;
  VxPaintSwatch& s = D_80369B98[c];
  const u8 comp[3] = {s.r, s.g, s.b};
  // Zero lies at x 285. At 349 the offset is 64, giving 128 for most colours but 64 for colour 1,
  // which is not doubled and stops at 127.
  s32 target = px - 285 < 0 ? 0 : px - 285;
  if (c == 1) target = target > 127 ? 127 : target;
  else target = (target > 128 ? 128 : target) * 2 > 255 ? 255 : (target > 128 ? 128 : target) * 2;
  *delta = target - comp[s_bar];
}

HLV_END
