/*
 * Answers the app layer's calls from the single table g_app, so a test steers game A's routines by
 * setting fields and then reads back the fields and the log. Calls that change or move something
 * append a line to the log, while plain queries leave it alone. Bindings are filled in before main
 * runs; save slots, unlock bits and the season start empty. Saving and loading fail until a test
 * allows them, and a load moves no data, so the test itself supplies the new season and
 * generation.
 */
#include "tests/gamea/frontend/app_standin.h"

#include <cstdio>
#include <cstring>

#include "app/lu_option.h"
#include "app/lu_progress.h"
#include "app/lu_saves.h"
#include "app/lu_ui.h"

app_standin g_app;

namespace {

// Lines are cut at 95 characters; arguments the format doesn't use are ignored.
void note(const char* fmt, int a = 0, int b = 0, int c = 0, int d = 0) {
  char line[96];
  std::snprintf(line, sizeof line, fmt, a, b, c, d);
  g_app.log += line;
  g_app.log += '\n';
}

// Key codes in the order of kActions, one row per player, 0 for unbound. Player 1's first, 0x2C =
// 44, is labelled Z.
const int kKeys[2][16] = {{0x2C, 0x2D, 0x2E, 0xCB, 0xCD, 0x11, 0x10, 0x17, 0, 0, 0, 0, 0, 0, 0, 0x0E},
                          {0x1E, 0x1F, 0x20, 0x21, 0x23, 0x13, 0x12, 0x2F, 0, 0, 0, 0, 0, 0, 0, 0x15}};
// Unbound is -1 here, since 0 is a real button, PAD A.
const int kPads[16] = {0, 1, 2, 15, 13, 5, 4, 3, -1, -1, -1, -1, -1, -1, -1, 6};
const char* const kPadNames[16] = {"PAD A",  "PAD B",  "PAD X",  "PAD Y",  "PAD LB", "PAD RB",
                                   "PAD VIEW", "PAD MENU", "PAD L3", "PAD R3", "PAD LT", "PAD RT",
                                   "PAD UP", "PAD RIGHT", "PAD DOWN", "PAD LEFT"};
const char* const kActions[16] = {"Accelerate", "Brake", "Reverse", "Steer Left", "Steer Right", "Gear Up",
                                  "Gear Down",  "Change View", "Up", "Down", "Start", "Z", "C Down", "C Left",
                                  "C Right", "Reset Car"};
const struct {
  int code;
  const char* name;
} kNamed[] = {{1, "ESCAPE"},      {14, "BACKSPACE"}, {28, "RETURN"},      {42, "LEFT SHIFT"},  {54, "RIGHT SHIFT"},
              {156, "PAD ENTER"}, {200, "UP ARROW"}, {203, "LEFT ARROW"}, {205, "RIGHT ARROW"}, {208, "DOWN ARROW"}};

// Runs at start-up after g_app is built, because g_app is defined above it; the other way round
// its zeroed tables would replace the bindings.
struct init {
  init() { g_app.reset_bindings(); }
} s_init;

}  // namespace

// Writes no log line, unlike lu_bind_reset, so start-up leaves the log empty.
void app_standin::reset_bindings() {
  for (int p = 0; p < 2; p++)
    for (int a = 0; a < 16; a++) keys[p][a] = kKeys[p][a], pads[p][a] = kPads[a];
}

int lu_option(unsigned i) { return i < 9 ? g_app.options[i] : 0; }
void lu_option_set(unsigned i, int v) {
  if (i > 8) return;
  g_app.options[i] = v;
  note("option %d %d", int(i), v);
}
const char* lu_action_name(unsigned a) { return a < 16 ? kActions[a] : ""; }
// Out-of-range players and actions read as unbound: -1 for the pad, 0 for keys.
int lu_bind(unsigned p, unsigned a, int pad) {
  if (p > 1 || a > 15) return pad ? -1 : 0;
  return pad ? g_app.pads[p][a] : g_app.keys[p][a];
}
void lu_bind_set(unsigned p, unsigned a, int pad, int v) {
  if (p > 1 || a > 15) return;
  (pad ? g_app.pads : g_app.keys)[p][a] = v;
  note(pad ? "bind %d %d pad %d" : "bind %d %d key %d", int(p), int(a), v);
}
void lu_bind_reset(unsigned p) {
  if (p > 1) return;
  for (int a = 0; a < 16; a++) g_app.keys[p][a] = kKeys[p][a], g_app.pads[p][a] = kPads[a];
  note("reset %d", int(p));
}
// Later matches replace earlier ones: "KEY n" first, then a letter or digit, then a special name.
// Code 19 lies in the row starting at 16, so index 3 gives R. Unbound values stay "-".
char* lu_bind_label(int pad, int v, char* buf, int size) {
  const char* rows[4] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  const int first[4] = {2, 16, 30, 44};
  char tmp[24] = "-";
  if (pad == 1) {
    if (v >= 0 && v <= 15) std::snprintf(tmp, sizeof tmp, "%s", kPadNames[v]);
  } else if (v != 0) {
    std::snprintf(tmp, sizeof tmp, "KEY %d", v);
    for (int r = 0; r < 4; r++)
      if (v >= first[r] && v < first[r] + int(std::strlen(rows[r]))) std::snprintf(tmp, sizeof tmp, "%c", rows[r][v - first[r]]);
    for (const auto& k : kNamed)
      if (k.code == v) std::snprintf(tmp, sizeof tmp, "%s", k.name);
  }
  std::snprintf(buf, size_t(size), "%s", tmp);
  return buf;
}

unsigned lu_progress_gen() { return g_app.gen; }
unsigned lu_progress_season_ver() { return g_app.ver; }
// Bits are ORed in, so the caller keeps those it already has.
void lu_progress_hlv(unsigned short* a, unsigned short* b, unsigned short* c) {
  *a |= g_app.unlock[0];
  *b |= g_app.unlock[1];
  *c |= g_app.unlock[2];
}
void lu_progress_season_get_hlv(void* r) {
  std::memcpy(r, g_app.season.data(), g_app.season.size());
  note("get");
}
// Returns the raised version, by which the caller can tell its own store from someone else's.
unsigned lu_progress_season_put_hlv(const void* r) {
  std::memcpy(g_app.season.data(), r, g_app.season.size());
  note("put");
  return ++g_app.ver;
}

void lu_saves_scan() { note("scan"); }
// A bad slot number leaves the outputs untouched; an empty slot still writes them, with an empty
// text.
int lu_saves_info(int k, int* year, int* season, int* race, char* text, int size) {
  if (k < 0 || k > 9) return 0;
  *year = g_app.slot_year[k], *season = g_app.slot_season[k], *race = g_app.slot_race[k];
  std::snprintf(text, size_t(size), "%s", g_app.slot_state[k] == 1 ? "2026-01-02 03:04" : "");
  return g_app.slot_state[k];
}
// The attempt is logged even when it fails, and a failure leaves the slot's state as it was.
int lu_saves_save(int k) {
  note("save %d", k);
  if (g_app.save_ok && k >= 0 && k < 10) g_app.slot_state[k] = 1;
  return g_app.save_ok;
}
int lu_saves_load(int k) {
  note("load %d", k);
  return g_app.load_ok;
}
void lu_saves_delete(int k) {
  note("delete %d", k);
  if (k >= 0 && k < 10) g_app.slot_state[k] = 0;
}

int lu_vx_logo(void* dest, unsigned limit, int* w, int* h) {
  // Two bytes a texel, so 100 x 40 needs 8,000. Height 0 means no logo, but width 0 with a height
  // is reported as one of no bytes.
  const unsigned bytes = unsigned(2 * g_app.logo_w * g_app.logo_h);
  if (!g_app.logo_h || bytes > limit) return 0;
  std::memset(dest, 0x5A, bytes);
  *w = g_app.logo_w;
  *h = g_app.logo_h;
  return 1;
}
