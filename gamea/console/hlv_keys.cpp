// The key map and "keys.cfg": the table of actions with their default keys
// and pad buttons, the bindings in use, captures, names and labels.
#include "gamea/console/hlv_keys.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_savefile.h"
#include "gamea/console/hlv_script.h"
#include "host/host.h"

// Turns held keys and pad buttons into console buttons and stick pushes through bindings the
// player can change. The bindings start as the defaults in k_in, take what keys.cfg holds on first
// load, and are written back after a bind or a reset. A capture parks an action number in
// s_capture until a key or a newly pressed pad button arrives, and both routes then store it
// through the same helper. An action number is an index into k_in and into both binding arrays, so
// the order of the rows must not change.
HLV_BEGIN

const hlv_key_row k_in[HLV_KEY_ROWS] = {
    {"A", "a", 0x8000, {88, 13}, {0, -1}},
    {"B", "b", 0x4000, {90, 0}, {1, -1}},
    {"Z", "z", 0x2000, {32, 0}, {10, -1}},
    {"Start", "start", 0x1000, {27, 80}, {7, -1}},
    {"L", "l", 0x0020, {81, 0}, {4, -1}},
    {"R", "r", 0x0010, {87, 69}, {5, 11}},
    {"C Up", "cu", 0x0008, {73, 0}, {3, -1}},
    {"C Down", "cd", 0x0004, {75, 0}, {9, -1}},
    {"C Left", "cl", 0x0002, {74, 0}, {2, -1}},
    {"C Right", "cr", 0x0001, {76, 0}, {8, -1}},
    {"D Pad Up", "du", 0x0800, {0, 0}, {12, -1}},
    {"D Pad Down", "dd", 0x0400, {0, 0}, {14, -1}},
    {"D Pad Left", "dl", 0x0200, {0, 0}, {15, -1}},
    {"D Pad Right", "dr", 0x0100, {0, 0}, {13, -1}},
    {"Stick Up", "su", 0, {38, 0}, {-1, -1}},
    {"Stick Down", "sd", 0, {40, 0}, {-1, -1}},
    {"Stick Left", "sl", 0, {37, 0}, {-1, -1}},
    {"Stick Right", "sr", 0, {39, 0}, {-1, -1}},
};

namespace {

enum : s32 { CFG_LINE = 128 };  // a line of keys.cfg holds up to 127 characters

const char* const kPadNames[16] = {"PAD A",  "PAD B",  "PAD X",  "PAD Y",  "PAD LB", "PAD RB",
                                   "PAD VIEW", "PAD MENU", "PAD L3", "PAD R3", "PAD LT", "PAD RT",
                                   "PAD UP", "PAD RIGHT", "PAD DOWN", "PAD LEFT"};

const struct {
  u8 vk;
  const char* name;
} kKeyNames[] = {
    {8, "BACKSPACE"},   {9, "TAB"},          {13, "RETURN"},      {16, "SHIFT"},      {17, "CTRL"},
    {18, "ALT"},        {20, "CAPS LOCK"},   {27, "ESCAPE"},      {32, "SPACE"},      {33, "PAGE UP"},
    {34, "PAGE DOWN"},  {35, "END"},         {36, "HOME"},        {37, "LEFT ARROW"}, {38, "UP ARROW"},
    {39, "RIGHT ARROW"}, {40, "DOWN ARROW"}, {45, "INSERT"},      {46, "DELETE"},     {106, "NUM *"},
    {107, "NUM +"},     {109, "NUM -"},      {110, "NUM ."},      {111, "NUM /"},     {186, ";"},
    {187, "="},         {188, ","},          {189, "-"},          {190, "."},         {191, "/"},
    {192, "`"},         {219, "["},          {220, "\\"},         {221, "]"},         {222, "'"},
};

u8 s_keys[HLV_KEY_ROWS][2];
// Zeroed storage would mean pad button 0 in both slots of a row, so the defaults have to be filled
// in before this is read.
s8 s_pads[HLV_KEY_ROWS][2];
bool s_loaded;
s32 s_capture = -1;
u32 s_capture_held;  // pad buttons held when the capture began, until released
// Set when a capture starts and cleared only by hlv_keys_hold once nothing is down, so it outlives
// the capture itself.
bool s_hold;

struct os_guard {
  os_guard() { hlv_os_lock(); }
  ~os_guard() { hlv_os_unlock(); }
};

void defaults() {
  for (s32 r = 0; r < HLV_KEY_ROWS; r++)
    for (s32 i = 0; i < 2; i++) {
      s_keys[r][i] = k_in[r].keys[i];
      s_pads[r][i] = k_in[r].pads[i];
    }
}

// Fails when there is no save folder or the path would not fit: snprintf returns the length it
// needed, so a result of n or more means the text was cut.
bool cfg_path(char* out, size_t n) {
  const char* dir = host_save_dir();
  return dir && *dir && std::snprintf(out, n, "%s/keys.cfg", dir) < int(n);
}

// Writes two lines for each row; by default the first row gives "a key 88 13" and "a pad 0 -1".
// The short names must stay free of spaces, because apply_line splits at white space. Without a
// save folder the bindings last only for this run.
void save() {
  char path[1100];
  if (!cfg_path(path, sizeof path)) return;
  std::string text;
  char line[64];
  for (s32 r = 0; r < HLV_KEY_ROWS; r++) {
    std::snprintf(line, sizeof line, "%s key %d %d\n", k_in[r].name, s_keys[r][0], s_keys[r][1]);
    text += line;
    std::snprintf(line, sizeof line, "%s pad %d %d\n", k_in[r].name, s_pads[r][0], s_pads[r][1]);
    text += line;
  }
  hlv_save_whole(path, text.data(), text.size());
}

// A line needs all four fields, and both values must be in range, or the row keeps what it had.
// Unknown names change nothing, and when a row is given twice the later line wins.
void apply_line(const char* line) {
  char name[32], kind[8];
  int a, b;
  if (std::sscanf(line, "%31s %7s %d %d", name, kind, &a, &b) != 4) return;
  for (s32 r = 0; r < HLV_KEY_ROWS; r++) {
    if (std::strcmp(k_in[r].name, name) != 0) continue;
    if (!std::strcmp(kind, "key") && a >= 0 && a <= 255 && b >= 0 && b <= 255) {
      s_keys[r][0] = u8(a);
      s_keys[r][1] = u8(b);
    } else if (!std::strcmp(kind, "pad") && a >= -1 && a <= 15 && b >= -1 && b <= 15) {
      s_pads[r][0] = s8(a);
      s_pads[r][1] = s8(b);
    }
  }
}

// Takes the value away from whichever slots hold it, then makes it the action's only binding of
// that kind. With the defaults, binding key 88 to action 1 leaves action 0 with {0, 13} and gives
// action 1 {88, 0}. A first slot can thus be empty while the second is in use, so readers have to
// test both.
void bind(s32 action, s32 kind, s32 value) {
  for (s32 r = 0; r < HLV_KEY_ROWS; r++)
    for (s32 i = 0; i < 2; i++) {
      if (kind == 0 && s_keys[r][i] == value) s_keys[r][i] = 0;
      if (kind == 1 && s_pads[r][i] == value) s_pads[r][i] = -1;
    }
  if (kind == 0) {
    s_keys[action][0] = u8(value);
    s_keys[action][1] = 0;
  } else {
    s_pads[action][0] = s8(value);
    s_pads[action][1] = -1;
  }
  save();
}

void pad_name(s32 p, char* out, size_t n) { std::snprintf(out, n, "%s", p >= 0 && p < 16 ? kPadNames[p] : ""); }

// "a, b", "a", "b" or "none".
void join(char* out, size_t n, const char* a, const char* b) {
  if (!out || !n) return;
  if (!*a && !*b) std::snprintf(out, n, "none");
  else std::snprintf(out, n, "%s%s%s", a, *a && *b ? ", " : "", b);
}

}  // namespace

void hlv_keys_load() {
  if (s_loaded) return;
  s_loaded = true;
  // The defaults go in first so that rows the file lacks, or gives wrongly, still have bindings.
  defaults();
  char path[1100];
  FILE* f = cfg_path(path, sizeof path) ? std::fopen(path, "r") : nullptr;
  if (!f) return;
  char line[CFG_LINE];
  while (std::fgets(line, sizeof line, f)) {
    if (!std::strchr(line, '\n')) {  // a longer line: the rest of it is dropped
      int c;
      while ((c = std::fgetc(f)) != EOF && c != '\n') {
      }
    }
    // The start of an overlong line is still applied. A last line without a newline also takes the
    // branch above, meets the end of the file at once and is applied as usual.
    apply_line(line);
  }
  std::fclose(f);
}

u8 hlv_keys_key(s32 action, s32 slot) { return s_keys[action][slot]; }
s8 hlv_keys_pad(s32 action, s32 slot) { return s_pads[action][slot]; }

// Each row is reduced to one flag first, so two keys on the same action count once. When opposite
// stick keys are held, up wins over down and left over right.
u16 hlv_keys_keyboard(const u8* vk_down, s8* x, s8* y) {
  hlv_keys_load();
  bool down[HLV_KEY_ROWS] = {};
  u16 buttons = 0;
  for (s32 r = 0; r < HLV_KEY_ROWS; r++) {
    for (s32 i = 0; i < 2; i++)
      if (s_keys[r][i] && vk_down[s_keys[r][i]]) down[r] = true;
    if (down[r]) buttons |= k_in[r].buttons;
  }
  *y = down[14] ? 80 : down[15] ? -80 : 0;
  *x = down[16] ? -80 : down[17] ? 80 : 0;
  return buttons;
}

// Works on top of what the caller passes in: buttons are added, and an axis is written only when a
// stick row is held. Rows run in order, so a later push on the same axis replaces an earlier one.
void hlv_keys_pad_buttons(u32 held, u16* buttons, s8* x, s8* y) {
  hlv_keys_load();
  for (s32 r = 0; r < HLV_KEY_ROWS; r++) {
    bool on = false;
    for (s32 i = 0; i < 2; i++)
      if (s_pads[r][i] >= 0 && (held >> s_pads[r][i] & 1)) on = true;
    if (!on) continue;
    *buttons |= k_in[r].buttons;
    if (r == 14) *y = 80;
    if (r == 15) *y = -80;
    if (r == 16) *x = -80;
    if (r == 17) *x = 80;
  }
}

void hlv_keys_bind(s32 action, s32 kind, s32 value) {
  os_guard g;
  hlv_keys_load();
  if (action < 0 || action >= HLV_KEY_ROWS) return;
  if ((kind == 0 && value >= 1 && value <= 255) || (kind == 1 && value >= 0 && value <= 15)) bind(action, kind, value);
}

void hlv_keys_capture(s32 action) {
  os_guard g;
  hlv_keys_load();
  if (action < 0 || action >= HLV_KEY_ROWS) return;
  host_pad pad;
  s_capture = action;
  // Buttons already down, such as the one that chose this row in a menu, must not be taken as the
  // answer.
  s_capture_held = host_pad_read(&pad) ? pad.buttons : 0;
  s_hold = true;
}

s32 hlv_keys_capturing() {
  os_guard g;
  return s_capture;
}

// Takes no lock itself, unlike hlv_keys_capture. The capture is ended before the bind, and Escape
// counts as taken too, although it changes no binding.
s32 hlv_keys_capture_key(s32 vk) {
  if (s_capture < 0) return 0;
  const s32 action = s_capture;
  s_capture = -1;
  if (vk != HLV_KEY_ESCAPE) bind(action, 0, vk);
  return 1;
}

void hlv_keys_capture_pad(u32 held) {
  if (s_capture < 0) return;
  // A button leaves the mask once it is released, so pressing it again counts as new. If 0x0001
  // was held at the start and 0x0003 is held now, fresh is 0x0002 and button 1 is bound. When
  // several arrive together, the lowest bit wins.
  s_capture_held &= held;
  const u32 fresh = held & ~s_capture_held & 0xFFFF;
  if (!fresh) return;
  const s32 action = s_capture;
  s_capture = -1;
  bind(action, 1, __builtin_ctz(fresh));
}

// The press that ended a capture is usually still down, so this keeps answering 1 until a call
// finds nothing held.
s32 hlv_keys_hold(s32 anything_held) {
  if (s_capture >= 0) return 1;
  if (s_hold && !anything_held) s_hold = false;
  return s_hold;
}

void hlv_keys_reset() {
  os_guard g;
  // Marked as loaded so that a later first use does not read the file over the defaults.
  s_loaded = true;
  defaults();
  save();
}

const char* hlv_keys_name(s32 action) { return action >= 0 && action < HLV_KEY_ROWS ? k_in[action].label : ""; }

// Digits and letters have codes equal to their characters, and number pad and function keys are
// worked out by offset: 96 gives NUM 0 and 112 gives F1. The rest come from the table or fall back
// to the bare code.
void hlv_key_name(s32 vk, char* out, size_t n) {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
    std::snprintf(out, n, "%c", char(vk));
    return;
  }
  if (vk >= 96 && vk <= 105) {
    std::snprintf(out, n, "NUM %d", vk - 96);
    return;
  }
  if (vk >= 112 && vk <= 135) {
    std::snprintf(out, n, "F%d", vk - 111);
    return;
  }
  for (const auto& k : kKeyNames)
    if (k.vk == vk) {
      std::snprintf(out, n, "%s", k.name);
      return;
    }
  std::snprintf(out, n, "KEY %d", vk);
}

void hlv_keys_labels(s32 action, char* keys, size_t nkeys, char* pads, size_t npads) {
  os_guard g;
  hlv_keys_load();
  if (action < 0 || action >= HLV_KEY_ROWS) {
    join(keys, nkeys, "", "");
    join(pads, npads, "", "");
    return;
  }
  char a[24] = "", b[24] = "";
  if (s_keys[action][0]) hlv_key_name(s_keys[action][0], a, sizeof a);
  if (s_keys[action][1]) hlv_key_name(s_keys[action][1], b, sizeof b);
  join(keys, nkeys, a, b);
  pad_name(s_pads[action][0], a, sizeof a);
  pad_name(s_pads[action][1], b, sizeof b);
  join(pads, npads, a, b);
}

s32 hlv_keys_shown() { return hlv_scripted() ? 0 : 1; }

HLV_END
