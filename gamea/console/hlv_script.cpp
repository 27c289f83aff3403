// The input script: its lines, the two players' event lists sorted by frame,
// and the state of a player at a retrace.
#include "gamea/console/hlv_script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pak.h"

// Reads a text script into two event lists and answers what a player holds at a given retrace.
// hlv_script_load splits each line into tokens, parse_line turns them into a setting or an event,
// and the lists are sorted once the file ends. hlv_script_at relies on that order for its search.
// An event replaces the whole state and stays in force until the next one, so letting go of a
// button needs a line of its own.
HLV_BEGIN

namespace {

enum : s32 {
  SCRIPT_LINE = 256,  // a line holds up to 255 characters
  TOKENS = 5,      // tokens that count on a line
  BUTTONS_MAX = 128,
};

struct event {
  s32 frame;
  hlv_player_state st;
};

std::vector<event> s_events[2];
bool s_scripted;

const struct {
  const char* name;
  u16 bits;
} kButtons[] = {
    {"A", 0x8000},  {"B", 0x4000},  {"Z", 0x2000},  {"START", 0x1000}, {"DU", 0x0800},
    {"DD", 0x0400}, {"DL", 0x0200}, {"DR", 0x0100}, {"L", 0x0020},     {"R", 0x0010},
    {"CU", 0x0008}, {"CD", 0x0004}, {"CL", 0x0002}, {"CR", 0x0001},
};

bool number(const char* s) {
  // One sign is allowed, but digits must follow: "-80" passes, "-" and "1.5" do not.
  if (*s == '+' || *s == '-') ++s;
  if (!*s) return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// "-" or names joined by "+"; the first unknown name through bad.
bool buttons(const char* tok, u16* out, const char** bad) {
  *out = 0;
  if (!std::strcmp(tok, "-")) return true;
  char buf[BUTTONS_MAX];
  std::snprintf(buf, sizeof buf, "%s", tok);
  // Static, because bad still points at the name after buf is gone.
  static char unknown[BUTTONS_MAX];
  char* save = nullptr;
  // "A+START" gives 0x8000 | 0x1000 = 0x9000; strtok_r skips empty names, as in "A++B".
  for (char* name = strtok_r(buf, "+", &save); name; name = strtok_r(nullptr, "+", &save)) {
    u16 bits = 0;
    for (const auto& b : kButtons)
      if (!std::strcmp(b.name, name)) bits = b.bits;
    if (!bits) {
      std::snprintf(unknown, sizeof unknown, "%s", name);
      *bad = unknown;
      return false;
    }
    *out |= bits;
  }
  return true;
}

// One line's tokens; the word that is not understood through bad.
bool parse_line(char** t, s32 n, bool cmdline_frames, const char** bad) {
  if (!std::strcmp(t[0], "pak")) {
    hlv_pak_inserted = 1;
    return true;
  }
  if (!std::strcmp(t[0], "rumble")) {
    hlv_rumble_inserted = 1;
    return true;
  }
  if (!std::strcmp(t[0], "frames")) {
    if (n < 2) return true;
    if (!number(t[1])) {
      *bad = t[1];
      return false;
    }
    if (!cmdline_frames) g_hlv.frames = std::atoi(t[1]);
    return true;
  }
  s32 player = 0;
  if (!std::strcmp(t[0], "p2")) {
    if (n < 3) return true;
    player = 1;
    // Stepping past "p2" lets both players share the code below. "p2 120 A 0 -80" then has n = 4,
    // the most that is accepted; a line with too few or too many words is ignored without a
    // report.
    ++t;
    --n;
  }
  if (!number(t[0])) {
    *bad = t[0];
    return false;
  }
  if (n < 2 || n > 4) return true;
  event e{std::atoi(t[0]), {0, 0, 0}};
  if (!buttons(t[1], &e.st.buttons, bad)) return false;
  for (s32 i = 2; i < n; i++)
    if (!number(t[i])) {
      *bad = t[i];
      return false;
    }
  if (n > 2) e.st.x = s8(std::atoi(t[2]));
  if (n > 3) e.st.y = s8(std::atoi(t[3]));
  // Stored only after every word has passed, so a bad line leaves no half-filled event.
  s_events[player].push_back(e);
  return true;
}

}  // namespace

void hlv_script_load(const char* path) {
  FILE* f = std::fopen(path, "r");
  if (!f) {
    std::fprintf(stderr, "hlv: no script %s\n", path);
    std::exit(1);
  }
  s_scripted = true;
  s_events[0].clear();
  s_events[1].clear();
  // Read before the first line, so that a "frames" line does not pass for a count set beforehand;
  // of several such lines the last one wins.
  const bool cmdline_frames = g_hlv.frames > 0;
  char line[SCRIPT_LINE];
  for (s32 number = 1; std::fgets(line, sizeof line, f); number++) {
    if (!std::strchr(line, '\n')) {  // a longer line: the rest of it is dropped
      int c;
      while ((c = std::fgetc(f)) != EOF && c != '\n') {
      }
    }
    if (char* hash = std::strchr(line, '#')) *hash = 0;
    char* t[TOKENS];
    s32 n = 0;
    char* save = nullptr;
    for (char* tok = strtok_r(line, " \t\r\n", &save); tok && n < TOKENS; tok = strtok_r(nullptr, " \t\r\n", &save))
      t[n++] = tok;
    const char* bad = nullptr;
    if (n && !parse_line(t, n, cmdline_frames, &bad))
      std::fprintf(stderr, "hlv: script %s line %d: unknown word \"%s\"\n", path, number, bad);
  }
  std::fclose(f);
  // Stable, so that of two events on one frame the later line stays last and is the one
  // hlv_script_at picks.
  for (auto& list : s_events)
    std::stable_sort(list.begin(), list.end(), [](const event& a, const event& b) { return a.frame < b.frame; });
}

s32 hlv_scripted() { return s_scripted ? 1 : 0; }

hlv_player_state hlv_script_at(s32 player, u32 retrace) {
  const std::vector<event>& list = s_events[player & 1];
  // With events at 10 and 50, retrace 49 gives the one at 10, retrace 50 the one at 50, and
  // retrace 9 none. Comparing as s64 keeps a negative frame from turning into a huge unsigned one.
  auto it = std::upper_bound(list.begin(), list.end(), s64(retrace),
                             [](s64 r, const event& e) { return r < s64(e.frame); });
  if (it == list.begin()) return hlv_player_state{0, 0, 0};
  return (it - 1)->st;
}

s32 hlv_script_pads() { return s_events[1].empty() ? 1 : 2; }

HLV_END
