// Game B's "Lustra Options" page of its own pause screen, in the app build:
// presses noted by the hand-off and game B's input, taken and stepped by the
// race step, drawn with game B's text routines, and taps hit-tested against
// game B's pause rows and the page's.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/lu_option.h"
#include "app/vx_hooks.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/render/wide.h"
#include "gameb/scene/dlprim.h"
#include "gameb/scene/snap.h"
#include "gameb/scene/text.h"

// Keeps a settings page that stands in for game B's own pause rows while s_open is set. Presses
// gather in s_noted until lu_pause_take empties it; lu_pause_step turns a set of them into row
// moves and option changes, and lu_pause_draw shows the result. lu_pause_tap reaches the same
// state by position, so its bands and widths must match what lu_pause_draw lays out. The chosen
// values live behind lu_option, not in the page.
VX_NS_BEGIN

namespace {

struct value_name {
  const char* name;
  int value;
};
struct page_row {
  const char* label;
  unsigned option;
  int count;
  // Only the first count entries are used; the rest have a null name.
  value_name values[3];
};
const page_row kRows[4] = {
    {"Widescreen", 0, 2, {{"On", 1}, {"Off", 0}}},
    {"Music", 1, 3, {{"Vexmoor", 0}, {"HLV USA", 1}, {"HLV PAL/Japan", 2}}},
    {"Show FPS", 2, 2, {{"On", 1}, {"Off", 0}}},
    {"View Distance", 4, 2, {{"Original", 0}, {"Unlimited", 1}}},
};
// Game B's own pause rows, for hit-testing its screen.
const char* const kGameRows[6] = {"Continue",       "Restart Race",   "Music Volume: 9",
                                  "SFX Volume: 9",  "Lustra Options", "Quit Championship"};
constexpr int kSize = 20, kGap = 18;

// The presses, open flag and row are words shared by game B's thread and the
// hand-off's taps.
std::atomic<uint32_t> s_noted{0};
std::atomic<int> s_open{0}, s_row{0};
int s_logged;  // the layout was logged since the page opened

bool logging() { return getenv("LU_PAUSELOG") != nullptr; }

// The place of the option's value in the row's list. A value that is not listed gives 0, so the
// row shows its first choice and steps from there.
int current(const page_row& r) {
  const int v = lu_option(r.option);
  for (int k = 0; k < r.count; k++)
    if (r.values[k].value == v) return k;
  return 0;
}

int width(const char* text) { return VxFontMeasure(text, kSize); }

// The label plus a gap before each value. Drawing and hit-testing both centre the row on this
// width.
int row_width(const page_row& r) {
  int w = width(r.label);
  for (int k = 0; k < r.count; k++) w += kGap + width(r.values[k].name);
  return w;
}

void leave_page() {
  s_open = 0;
  // Row 4 of game B's list is Lustra Options, so the cursor lands on the entry for this page.
  g_vxPauseRow = 4;
}

// Copies the colour globals when constructed, so it must exist before VxTextSetColors is called.
// Nothing is put back until restore is called.
struct text_colours {
  int32_t e[3], p[3], custom;
  text_colours() : e{DAT_100a6c68, DAT_100a6c6c, DAT_100a6c70}, p{DAT_104abb50, DAT_104abb54, DAT_104abb58}, custom(DAT_104abb4c) {}
  void restore() const {
    DAT_100a6c68 = e[0], DAT_100a6c6c = e[1], DAT_100a6c70 = e[2];
    DAT_104abb50 = p[0], DAT_104abb54 = p[1], DAT_104abb58 = p[2];
    DAT_104abb4c = custom;
  }
};

// Maps a tap at (u, v) over the box to game pixels.
void to_game(int32_t cx, int32_t h, int32_t bottom, float u, float v, float* x, float* y) {
  const int32_t y0 = h * 5 / 11;
  const float box[4] = {float(cx - 150), float(y0 - 15), float(cx + 150), float(bottom)};
  *x = u, *y = v;
  plat_tap_to_game(box, x, y, u, v);
}

// Allows 6 pixels beyond the text on each side.
bool within(float x, int32_t cx, int32_t w) { return x >= float(cx) - float(w) / 2 - 6 && x <= float(cx) + float(w) / 2 + 6; }

}  // namespace

void lu_pause_note(uint32_t bits) { s_noted.fetch_or(bits); }
uint32_t lu_pause_take(void) { return s_noted.exchange(0); }

int32_t lu_pause_active(void) {
  // The page closes itself once g_VxX06909B4 is no longer 1, so s_open does not carry over.
  if (s_open && g_VxX06909B4 != 1) s_open = 0;
  return s_open;
}

void lu_pause_open(void) {
  s_open = 1;
  s_row = 0;
  s_logged = 0;
}

int32_t lu_pause_rows(void) { return 6; }

// Handles one set of presses in a fixed order. 0x4000 leaves at once and drops the rest; row moves
// come before 0x8000, 1 and 2, so those act on the row just reached.
void lu_pause_step(uint32_t bits) {
  if (logging()) fprintf(stderr, "pause: presses %04x on row %d\n", bits, s_row.load());
  if ((bits & 0xC010u) && g_aVxRaceCar[0].ctl) VxBitLatchTake(g_aVxRaceCar[0].ctl, 0xC010u);
  if (bits & 0x4000u) {
    vx_race_finish_clear();
    leave_page();
    return;
  }
  // Four options and Back make five rows, and +4 modulo 5 is one up: from row 0 it lands on Back.
  if (bits & 0x1000u) s_row = (s_row.load() + 4) % 5;
  if (bits & 0x2000u) s_row = (s_row.load() + 1) % 5;
  const int row = s_row.load();
  if (row < 0 || row >= 4) {
    if (bits & 0x8000u) leave_page();
    return;
  }
  const page_row& r = kRows[row];
  const int k = current(r);
  // Values wrap: back from Music's first choice is (0 + 2) % 3, the third. 0x8000 steps forward
  // just as 2 does, and 1 wins if they come together.
  if (bits & 1u) lu_option_set(r.option, r.values[(k + r.count - 1) % r.count].value);
  else if (bits & 0x8002u) lu_option_set(r.option, r.values[(k + 1) % r.count].value);
}

void lu_pause_draw(int32_t cx, int32_t h) {
  const bool log = logging() && !s_logged;
  s_logged = 1;
  int32_t title = 20;
  // Takes the largest even size from 40 down to 22 at which the title is under 601 wide, else 20.
  for (int32_t s = 40; s >= 22; s -= 2)
    if (VxFontMeasure("Lustra Options", s) < 601) {
      title = s;
      break;
    }
  VxSet_10019270();
  VxSetGlobal_ABB30(title);
  VxTextDraw("%ryLustra Options", cx, h * 5 / 16);
  VxSetGlobal_ABB30(kSize);
  // For h 480 this is 218, so the options stand at 218, 238, 258 and 278 and Back at 298.
  const int32_t y0 = h * 5 / 11;
  for (int i = 0; i < 4; i++) {
    const page_row& r = kRows[i];
    const int32_t y = y0 + 20 * i, lw = width(r.label), x = cx - row_width(r) / 2;
    const std::string prefix = i == s_row.load() ? "%y1" : "%ry";
    VxSub_10019280();
    VxTextDraw((prefix + r.label).c_str(), x, y);
    if (log) fprintf(stderr, "pause: row %d y %d label %d+%d", i, y, x, lw);
    const int cur = current(r);
    int32_t vx = x + lw + kGap;
    for (int k = 0; k < r.count; k++) {
      const int32_t w = width(r.values[k].name);
      if (k == cur) {
        VxTextDraw((prefix + r.values[k].name).c_str(), vx, y);
      } else {
        // Values not chosen get their own colours, and the old ones return at once so that later
        // text keeps them.
        const text_colours saved;
        VxTextSetColors(126, 114, 0, 114, 0, 0);
        VxTextDraw(r.values[k].name, vx, y);
        saved.restore();
      }
      if (log) fprintf(stderr, " %s %d+%d", r.values[k].name, vx, w);
      vx += w + kGap;
    }
    if (log) fputc('\n', stderr);
  }
  VxSet_10019270();
  VxTextDraw(s_row == 4 ? "%y1Back" : "%ryBack", cx, y0 + 80);
  if (log) fprintf(stderr, "pause: back y %d %d+%d\n", y0 + 80, cx - width("Back") / 2, width("Back"));
}

// Returns 1 when the tap was used. With the page closed it picks among game B's rows, otherwise
// among the page's; activate is written only in the first case and may be null.
int32_t lu_pause_tap(int32_t cx, int32_t h, int32_t* activate, float u, float v) {
  if (g_VxX06909B4 != 1) return 0;
  const int32_t y0 = h * 5 / 11;
  float x, y;
  if (!s_open) {
    to_game(cx, h, y0 - 15 + 20 * 6, u, v, &x, &y);
    for (int i = 0; i < 6; i++) {
      // Rows are 20 apart but bands 21 tall, so neighbours share one pixel and the upper row wins.
      // With y0 218, row 0 runs from 202 up to 223 and row 1 starts at 222.
      const float top = float(y0 + 5 + 20 * i - 21), bottom = float(y0 + 5 + 20 * i);
      if (!within(x, cx, width(kGameRows[i])) || y < top || y >= bottom) continue;
      if (i == 1 && g_vxNetRaceOn) return 1;
      g_vxPauseRow = i;
      // The two volume rows are selected but not activated.
      if (activate) *activate = i != 2 && i != 3;
      return 1;
    }
    return 0;
  }
  to_game(cx, h, y0 + 85, u, v, &x, &y);
  for (int i = 0; i < 5; i++) {
    const float top = float(y0 + 20 * i - 16), bottom = float(y0 + 20 * i + 5);
    const int32_t w = i == 4 ? width("Back") : row_width(kRows[i]);
    if (!within(x, cx, w) || y < top || y >= bottom) continue;
    if (i == 4) {
      leave_page();
      return 1;
    }
    s_row = i;
    const page_row& r = kRows[i];
    float start = float(cx - w / 2 + width(r.label));
    // A tap on the label only selects the row. Past it, each gap is split between its neighbours:
    // with the label ending at 300 and a first value 20 wide, the values start at 318 and 356, and
    // the second is chosen from 347 on.
    if (x > start) {
      int k = 0;
      for (int j = 0; j < r.count; j++) {
        start += float(kGap);
        if (x >= start - float(kGap) / 2) k = j;
        start += float(width(r.values[j].name));
      }
      lu_option_set(r.option, r.values[k].value);
    }
    return 1;
  }
  return 0;
}

VX_NS_END
