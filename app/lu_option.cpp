// The app's options and control bindings: the two tables, their files in
// the save folder, the environment overrides, what changing an option does,
// and the names of actions, keys and pad buttons.
#include "app/lu_option.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "app/lu_builds.h"
#include "app/mux.h"
#include "host/host.h"

namespace {

// ---- options --------------------------------------------------------------------

struct option_row {
  const char* name;
  int32_t deflt;
  // A forced option stays at deflt: normalise ignores the value asked for, so neither the file,
  // the environment nor lu_option_set can move it.
  bool forced;
};
// The position is the option number that lu_option, normalise, apply and kWritten use, so
// reordering the rows changes what each case there means.
constexpr option_row kOptions[9] = {
    {"widescreen", 1, true}, {"music", 1, false},      {"fps", 0, false},
    {"menus", 0, true},      {"viewdist", 1, true},    {"fullscreen", 1, false},
    {"musicvol", 10, false}, {"sfxvol", 10, false},    {"units", 1, false},
};
// The options lustra.cfg holds, in its order.
constexpr unsigned kWritten[] = {1, 2, 5, 6, 7, 8};

// Atomic so that lu_option can read a value without s_opt_m; the stores are made with the lock
// held.
std::atomic<int32_t> s_opt[9];
std::atomic<int> s_opt_loaded{0};
std::recursive_mutex s_opt_m;

bool logging() { return getenv("LU_LOG") != nullptr; }

// Small ranges fall back to a default while volumes clamp: music 7 becomes 1, musicvol 14 becomes
// 10 and musicvol -3 becomes 0. On/off options turn a non-zero value into 1.
int32_t normalise(unsigned i, int32_t v) {
  if (kOptions[i].forced) return kOptions[i].deflt;
  switch (i) {
    case 1: return v >= 0 && v <= 2 ? v : 1;
    case 3: return v >= 0 && v <= 2 ? v : 0;
    case 6:
    case 7: return v < 0 ? 0 : v > 10 ? 10 : v;
    default: return v != 0;
  }
}

// A decimal integer (an optional sign, digits) clamped to the int range;
// 0 when there is none. end gets the first character after it.
bool parse_int(const char* s, int32_t* out, const char** end) {
  errno = 0;
  char* e = nullptr;
  // strtoll skips leading white space, which lets options_read hand over the text right after the
  // name, and it stops at the long long limits by itself; 99999999999 then becomes 2147483647
  // below.
  const long long v = strtoll(s, &e, 10);
  if (e == s) return false;
  *out = v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v);
  if (end) *end = e;
  return true;
}

// One line of a text file, up to 127 characters; the rest of a longer line
// is dropped. 0 at the end of the file.
bool read_line(FILE* f, char (&line)[128]) {
  if (!fgets(line, sizeof line, f)) return false;
  const size_t n = strlen(line);
  if (n == sizeof line - 1 && line[n - 1] != '\n')
    for (int c = fgetc(f); c != EOF && c != '\n'; c = fgetc(f)) {
    }
  return true;
}

bool save_path(char* out, size_t size, const char* file) {
  const char* dir = host_save_dir();
  const int n = snprintf(out, size, "%s/%s", dir ? dir : ".", file);
  // snprintf returns the length it needed, so a value of size or more means the path was cut; it
  // is refused rather than opening some other file.
  return n > 0 && size_t(n) < size;
}

// Pushes a stored value to whoever acts on it, so s_opt must be set first. Options 2, 3 and 8 have
// no case: their values reach only code that asks lu_option.
void apply(unsigned i) {
  const int32_t v = s_opt[i].load();
  switch (i) {
    case 0:
      hlv_flag_set(0, v);
      hlvp_flag_set(0, v);
      vx_flag_set(0, v);
      break;
    case 1: mux_music(v); break;
    case 4: vx_flag_set(1, v == 1); break;
    case 5: host_window_fullscreen(v); break;
    case 6:
    case 7: mux_volumes(s_opt[6].load(), s_opt[7].load()); break;
    default: break;
  }
}

// Three layers, the later winning: defaults, lustra.cfg, environment. Runs under the lock
// lu_options_load takes, and a missing file just leaves the defaults.
void options_read() {
  for (unsigned i = 0; i < 9; i++) s_opt[i].store(kOptions[i].deflt);
  char path[1100];
  if (FILE* f = save_path(path, sizeof path, "lustra.cfg") ? fopen(path, "r") : nullptr) {
    char line[128];
    while (read_line(f, line)) {
      const char* p = line;
      while (isspace(uint8_t(*p))) p++;
      const char* name = p;
      while (*p && !isspace(uint8_t(*p))) p++;
      const size_t len = size_t(p - name);
      int32_t v;
      // A line is skipped when it is blank, its name is longer than 63 characters, or no number
      // follows the name. With "musicvol 7" p stands on the space and v gets 7; when a name
      // appears twice, the last line wins.
      if (len == 0 || len > 63 || !isspace(uint8_t(*p)) || !parse_int(p, &v, nullptr)) continue;
      for (unsigned i = 0; i < 9; i++)
        if (strlen(kOptions[i].name) == len && !memcmp(kOptions[i].name, name, len)) s_opt[i].store(normalise(i, v));
    }
    fclose(f);
  }
  for (unsigned i = 0; i < 9; i++) {
    char var[32] = "LU_OPT_";
    for (size_t k = 0; kOptions[i].name[k]; k++) var[7 + k] = char(toupper(uint8_t(kOptions[i].name[k])));
    if (const char* e = getenv(var)) {
      // Stays 0 when the variable is set but holds no number, so LU_OPT_MUSICVOL=off gives volume
      // 0 rather than the file's value.
      int32_t v = 0;
      parse_int(e, &v, nullptr);
      s_opt[i].store(normalise(i, v));
    }
  }
}

void options_write() {
  char path[1100];
  if (!save_path(path, sizeof path, "lustra.cfg")) return;
  // Six lines of at most 13 characters ("fullscreen 1" and its newline) need under 80 bytes, so n
  // stays below the size and the subtraction cannot wrap. Longer names or more options must keep
  // to that.
  char text[512];
  int n = 0;
  for (unsigned i : kWritten) n += snprintf(text + n, sizeof text - size_t(n), "%s %d\n", kOptions[i].name, s_opt[i].load());
  host_save_whole(path, text, uint64_t(n), "lustra");
}

void options_ready() {
  if (!s_opt_loaded.load()) lu_options_load();
}

// ---- bindings ---------------------------------------------------------------------

constexpr int kActions = 16;
struct action_row {
  const char* tag;
  const char* label;
  // False for actions 8 to 14, which parse_bind and lu_bind_set refuse; they keep the table
  // defaults of no key and no button.
  bool bindable;
};
constexpr action_row kAct[kActions] = {
    {"accel", "Accelerate", true},   {"brake", "Brake", true},        {"reverse", "Reverse", true},
    {"left", "Steer Left", true},    {"right", "Steer Right", true},  {"gearup", "Gear Up", true},
    {"geardown", "Gear Down", true}, {"view", "Change View", true},   {"up", "Up", false},
    {"down", "Down", false},         {"start", "Start", false},       {"z", "Z", false},
    {"cdown", "C Down", false},      {"cleft", "C Left", false},      {"cright", "C Right", false},
    {"reset", "Reset Car", true},
};
constexpr int32_t kDefKey[2][kActions] = {
    {0x2C, 0x2D, 0x2E, 0xCB, 0xCD, 0x11, 0x10, 0x17, 0, 0, 0, 0, 0, 0, 0, 0x0E},
    {0x1E, 0x1F, 0x20, 0x21, 0x23, 0x13, 0x12, 0x2F, 0, 0, 0, 0, 0, 0, 0, 0x15},
};
constexpr int32_t kDefPad[kActions] = {0, 1, 2, 15, 13, 5, 4, 3, -1, -1, -1, -1, -1, -1, -1, 6};

std::atomic<int32_t> s_key[2][kActions];
std::atomic<int32_t> s_pad[2][kActions];
std::atomic<int> s_bind_loaded{0};
std::recursive_mutex s_bind_m;

void bind_defaults(unsigned p) {
  for (int a = 0; a < kActions; a++) {
    s_key[p][a].store(kDefKey[p][a]);
    s_pad[p][a].store(kDefPad[a]);
  }
}

bool key_ok(int32_t v) { return v >= 0 && v <= 255; }
bool pad_ok(int32_t v) { return v >= -1 && v <= 15; }

void controls_write() {
  char path[1100];
  if (!save_path(path, sizeof path, "controls.cfg")) return;
  // 64 lines of at most 20 characters, such as "p1 geardown key 255" and its newline, plus the
  // version line stay below 1,300 bytes.
  char text[4096];
  int n = snprintf(text, sizeof text, "version 3\n");
  for (int p = 0; p < 2; p++)
    for (int a = 0; a < kActions; a++)
      n += snprintf(text + n, sizeof text - size_t(n), "p%d %s key %d\np%d %s pad %d\n", p + 1, kAct[a].tag,
                    s_key[p][a].load(), p + 1, kAct[a].tag, s_pad[p][a].load());
  host_save_whole(path, text, uint64_t(n), "lustra");
}

// One "p<player> <tag> <kind> <value>" line; false when it is not one.
bool parse_bind(const char* line, int* player, int* action, bool* pad, int32_t* value) {
  char who[16], tag[32], kind[8], num[24];
  // Each width is one less than its array to leave room for the terminator. All four words must be
  // there; further words on the line are ignored.
  if (sscanf(line, "%15s %31s %7s %23s", who, tag, kind, num) != 4) return false;
  if (who[0] != 'p' || (who[1] != '1' && who[1] != '2') || who[2]) return false;
  const char* end = nullptr;
  if (!parse_int(num, value, &end) || *end) return false;
  *player = who[1] - '1';
  *action = -1;
  for (int a = 0; a < kActions; a++)
    if (!strcmp(kAct[a].tag, tag)) *action = a;
  if (*action < 0 || !kAct[*action].bindable) return false;
  if (!strcmp(kind, "key")) *pad = false;
  else if (!strcmp(kind, "pad")) *pad = true;
  else return false;
  return *pad ? pad_ok(*value) : key_ok(*value);
}

void controls_read() {
  bind_defaults(0);
  bind_defaults(1);
  s_bind_loaded.store(1);
  char path[1100];
  FILE* f = save_path(path, sizeof path, "controls.cfg") ? fopen(path, "r") : nullptr;
  if (!f) return;
  bool version = false;
  bool set_key[2][kActions] = {}, set_pad[2][kActions] = {};
  char line[128];
  while (read_line(f, line)) {
    if (!version) {
      version = !strncmp(line, "version ", 8) && line[8] == '3';
      continue;
    }
    int p, a;
    bool pad;
    int32_t v;
    if (!parse_bind(line, &p, &a, &pad, &v)) continue;
    (pad ? s_pad : s_key)[p][a].store(v);
    (pad ? set_pad : set_key)[p][a] = true;
  }
  fclose(f);
  // No binding was stored in this case, so the tables still hold the defaults that are written
  // out.
  if (!version) {
    controls_write();
    return;
  }
  // A default that the file gave to another action is taken from it.
  for (int p = 0; p < 2; p++)
    for (int i = 0; i < kActions; i++)
      for (int j = 0; j < kActions; j++) {
        if (i == j) continue;
        // If the file binds player 1's brake to 0x2C, accel's default, and has no accel key line,
        // accel drops to 0. Two equal keys that the file itself set both stay, and 0 is no clash
        // since it means unbound.
        if (!set_key[p][i] && set_key[p][j] && s_key[p][i].load() != 0 && s_key[p][i].load() == s_key[p][j].load())
          s_key[p][i].store(0);
        if (!set_pad[p][i] && set_pad[p][j] && s_pad[p][i].load() >= 0 && s_pad[p][i].load() == s_pad[p][j].load())
          s_pad[p][i].store(-1);
      }
}

void bind_ready() {
  if (!s_bind_loaded.load()) lu_controls_load();
}

constexpr const char* kPadName[16] = {"PAD A",  "PAD B",  "PAD X",  "PAD Y",     "PAD LB",   "PAD RB",
                                      "PAD VIEW", "PAD MENU", "PAD L3", "PAD R3", "PAD LT", "PAD RT",
                                      "PAD UP", "PAD RIGHT", "PAD DOWN", "PAD LEFT"};
struct named_key {
  int32_t code;
  const char* label;
};
constexpr named_key kNamed[] = {
    {1, "ESCAPE"},       {14, "BACKSPACE"},  {15, "TAB"},        {28, "RETURN"},        {29, "LEFT CTRL"},
    {42, "LEFT SHIFT"},  {54, "RIGHT SHIFT"}, {56, "LEFT ALT"},  {57, "SPACE"},         {156, "PAD ENTER"},
    {157, "RIGHT CTRL"}, {184, "RIGHT ALT"}, {199, "HOME"},      {200, "UP ARROW"},     {201, "PAGE UP"},
    {203, "LEFT ARROW"}, {205, "RIGHT ARROW"}, {207, "END"},     {208, "DOWN ARROW"},   {209, "PAGE DOWN"},
    {210, "INSERT"},     {211, "DELETE"},    {12, "-"},          {13, "="},             {26, "["},
    {27, "]"},           {39, ";"},          {40, "'"},          {41, "`"},             {43, "\\"},
    {51, ","},           {52, "."},          {53, "/"},
};

}  // namespace

// ---- options --------------------------------------------------------------------

void lu_options_load() {
  std::lock_guard<std::recursive_mutex> g(s_opt_m);
  options_read();
  // Set before the apply calls, so a lu_option made from inside them returns the stored value
  // instead of starting another load.
  s_opt_loaded.store(1);
  for (unsigned i = 0; i < 9; i++) apply(i);
}

int lu_option(unsigned i) {
  if (i > 8) return 0;
  options_ready();
  return s_opt[i].load();
}

void lu_option_set(unsigned i, int v) {
  if (i > 8) return;
  // Loading first matters: a first load after the store would put the file's value over the new
  // one.
  options_ready();
  std::lock_guard<std::recursive_mutex> g(s_opt_m);
  const int32_t n = normalise(i, v);
  // Compares the normalised value, so asking for volume 14 at 10 neither applies nor writes
  // anything, and a forced option ends here.
  if (n == s_opt[i].load()) return;
  s_opt[i].store(n);
  apply(i);
  options_write();
  if (logging()) fprintf(stderr, "lustra: option %s %d\n", kOptions[i].name, n);
}

// ---- bindings ---------------------------------------------------------------------

void lu_controls_load() {
  std::lock_guard<std::recursive_mutex> g(s_bind_m);
  controls_read();
}

const char* lu_action_name(unsigned action) { return action < kActions ? kAct[action].label : ""; }

int lu_bind(unsigned player, unsigned action, int pad) {
  if (player > 1 || action >= kActions) return pad ? -1 : 0;
  bind_ready();
  return pad ? s_pad[player][action].load() : s_key[player][action].load();
}

void lu_bind_set(unsigned player, unsigned action, int pad, int value) {
  if (player > 1 || action >= kActions || !kAct[action].bindable) return;
  if (pad ? !pad_ok(value) : !key_ok(value)) return;
  bind_ready();
  std::lock_guard<std::recursive_mutex> g(s_bind_m);
  auto& table = pad ? s_pad : s_key;
  // Binding player 1's accel to 0x2D takes that key from brake, which becomes 0. The other
  // player's table and the other kind are left alone.
  for (unsigned a = 0; a < kActions; a++)
    if (a != action && table[player][a].load() == value) table[player][a].store(pad ? -1 : 0);
  table[player][action].store(value);
  controls_write();
  if (logging())
    fprintf(stderr, "lustra: player %u %s %s %d\n", player + 1, kAct[action].tag, pad ? "pad" : "key", value);
}

void lu_bind_reset(unsigned player) {
  if (player > 1) return;
  bind_ready();
  std::lock_guard<std::recursive_mutex> g(s_bind_m);
  bind_defaults(player);
  controls_write();
}

char* lu_bind_label(int pad, int value, char* buffer, int size) {
  if (!buffer || size <= 0) return buffer;
  const size_t n = size_t(size);
  if (pad == 1) {
    snprintf(buffer, n, "%s", value >= 0 && value <= 15 ? kPadName[value] : "-");
  } else if (value >= 2 && value <= 11) {
    // Scan codes 2 to 11 run along the digit row, so 2 gives 1 and 11 gives 0; the letter rows
    // below work the same way.
    snprintf(buffer, n, "%c", "1234567890"[value - 2]);
  } else if (value >= 16 && value <= 25) {
    snprintf(buffer, n, "%c", "QWERTYUIOP"[value - 16]);
  } else if (value >= 30 && value <= 38) {
    snprintf(buffer, n, "%c", "ASDFGHJKL"[value - 30]);
  } else if (value >= 44 && value <= 50) {
    snprintf(buffer, n, "%c", "ZXCVBNM"[value - 44]);
  } else if (value >= 59 && value <= 68) {
    snprintf(buffer, n, "F%d", value - 58);
  } else if (value == 0) {
    snprintf(buffer, n, "-");
  } else {
    // Written first as the fallback and replaced when kNamed has the code: 200 ends as UP ARROW,
    // while 87 stays KEY 87.
    snprintf(buffer, n, "KEY %d", value);
    for (const named_key& k : kNamed)
      if (k.code == value) snprintf(buffer, n, "%s", k.label);
  }
  return buffer;
}

const char* lu_vx_string(int id) {
  if (id != 244) return nullptr;
  const char* prompt = getenv("LU_PROMPT");
  if (!prompt || !strcmp(prompt, "touch")) return "%wwTap to exit";
  const int key = lu_bind(0, 10, 0);
  const int pad = lu_bind(0, 10, 1);
  const bool use_pad = !strcmp(prompt, "pad") ? pad >= 0 : key <= 0;
  char label[32];
  lu_bind_label(use_pad ? 1 : 0, use_pad ? pad : key, label, sizeof label);
  const char* shown = label;
  if (!strcmp(label, "ESCAPE")) shown = "ESC";
  else if (!strncmp(label, "PAD ", 4)) shown = label + 4;
  // Static because the caller gets the pointer; the next call for this prompt overwrites the text.
  static char s_text[64];
  snprintf(s_text, sizeof s_text, "%%wwPress %s to exit", shown);
  return s_text;
}
