// The app's pause menu, shared by the three builds: a 640 x 480 panel drawn
// in software and shown through the overlay, opened by a pad's Menu button
// or Escape, with the app's options, a page to rebind pad buttons and, in a
// handed race, the way out of it. While open it owns the keyboard and hides
// the pads' buttons from the game.
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "app/lu_input.h"
#include "app/lu_main.h"
#include "app/lu_option.h"
#include "app/lu_overlay.h"
#include "app/lu_ui.h"
#include "app/mux.h"
#include "host/host.h"

namespace {

// Runs a modal menu as a state machine advanced one step per call. Escape and the Menu button only
// raise s_request; lu_pause_poll turns that into an open menu, and from then on lu_pause_frame
// takes key and pad presses, passes them through act and redraws after each action. Both compare
// the pads with the same s_prev, so a press counted by one is not new to the other. s_mask names
// the held buttons to keep from the game, and draw_panel hands finished images to the overlay.
constexpr int kW = 640, kH = 480;
constexpr uint32_t kMenu = 0x0080, kUp = 0x1000, kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000;
enum action { A_NONE, A_UP, A_DOWN, A_LEFT, A_RIGHT, A_ACCEPT, A_BACK, A_CLOSE, A_PAGE };

std::atomic<int> s_open{0}, s_request{0};
int s_owner;  // 1 a race, 0 the menus

std::mutex s_keys_m;
// A ring of scan codes, empty when head equals tail, so at most 31 of the 32 slots are in use.
// s_keys_m guards the array and both indices.
int s_keys[32];
int s_key_head, s_key_tail;

// Bits are set on opening and on closing and drop out as buttons are released, so a button that
// was down at either moment stays hidden until it is let go.
std::atomic<uint32_t> s_mask[2];
uint32_t s_prev[2];

// s_confirm is the row waiting for a second accept, or -1. s_crow is the row of the controls page:
// 0 the player, 1 to 9 the actions, 10 Defaults, 11 Back. s_ask is set while a button is awaited
// for a binding. s_dirty is 1 once the panel is drawn, and 0 asks for a redraw.
int s_page, s_row, s_confirm = -1, s_crow, s_cplayer, s_ask, s_ask_wait, s_dirty;
uint32_t s_held_dir;
int s_repeat;

// Two images used in turn: the overlay keeps a pointer to the one last shown, so the next is drawn
// into the other.
uint32_t s_panel[2][kW * kH];
int s_next;

struct script_entry {
  int owner;
  long frame;
  int code;
};
std::once_flag s_script_once;
std::vector<script_entry> s_script;
// Steps per owner, menus at 0 and race at 1. Both the poll and the open menu add to them, so
// script frames go on counting while the menu is up.
long s_count[2];

bool logging() { return getenv("LU_LOG") != nullptr; }

// The buttons held on both pads, the left stick folded in as the d-pad.
void read_pads(uint32_t held[2]) {
  // A pad that cannot be read counts as holding nothing, so its masked buttons are dropped as if
  // released.
  for (int p = 0; p < 2; p++) {
    host_pad pad{};
    const int ok = p == 0 ? host_pad_read(&pad) : host_pad_read_n(1, &pad);
    uint32_t b = ok ? pad.buttons & 0xFFFF : 0;
    if (ok) {
      if (pad.ly < -0.5f) b |= kUp;
      if (pad.ly > 0.5f) b |= kDown;
      if (pad.lx < -0.5f) b |= kLeft;
      if (pad.lx > 0.5f) b |= kRight;
    }
    held[p] = b;
  }
}

void keys_clear() {
  std::lock_guard<std::mutex> g(s_keys_m);
  s_key_head = s_key_tail = 0;
}

int key_take() {
  std::lock_guard<std::mutex> g(s_keys_m);
  if (s_key_head == s_key_tail) return -1;
  const int k = s_keys[s_key_head];
  s_key_head = (s_key_head + 1) % 32;
  return k;
}

// Reads comma-separated frame:code entries, the code in hex, with an r in front for the race's
// count. For example, r120:1c gives owner 1, frame 120, code 28. An entry that does not parse in
// full, or whose code is over 255, is skipped and the rest still load.
void script_load() {
  const char* text = getenv("LU_PAUSE_SCRIPT");
  if (!text) return;
  std::string all(text);
  size_t start = 0;
  while (start <= all.size()) {
    const size_t end = all.find(',', start);
    const std::string entry = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const char* p = entry.c_str();
    int owner = 0;
    if (*p == 'r') owner = 1, p++;
    char* e = nullptr;
    const long frame = strtol(p, &e, 10);
    if (e != p && *e == ':') {
      char* e2 = nullptr;
      const long code = strtol(e + 1, &e2, 16);
      if (e2 != e + 1 && !*e2 && code >= 0 && code <= 255) s_script.push_back({owner, frame, int(code)});
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

void script_step(int owner) {
  std::call_once(s_script_once, script_load);
  const long n = ++s_count[owner ? 1 : 0];
  for (const script_entry& s : s_script) {
    if (s.owner != (owner ? 1 : 0) || s.frame != n) continue;
    if (logging()) fprintf(stderr, "lustra: pause: script key %02x at %s%ld\n", s.code, owner ? "r" : "", n);
    // Sent through the same entry as a real key, so scan 1 opens a closed menu and other codes
    // only count while it is open.
    host_event ev{};
    ev.type = HOST_EV_KEY;
    ev.scan = s.code;
    ev.down = 1;
    lu_pause_event(&ev);
  }
}

// ---- the panel -------------------------------------------------------------------

constexpr int kActionRows[9] = {0, 1, 2, 3, 4, 5, 6, 7, 15};

// Rows 2 and 9 are never shown, and 8 only in a race. Row 0 always is, which guarantees that the
// search loop in act ends.
bool row_shown(int r) { return r != 2 && r != 9 && (r != 8 || s_owner == 1); }

// The family of pad button names: 0 the usual, 1 the PlayStation kind, 2 the
// Nintendo kind; pad 0's name (pad 1's when pad 0 is the touch pad).
int pad_family() {
  char name[128] = {};
  host_pad_name_n(0, name, sizeof name);
  // The cast keeps bytes above 127 from reaching toupper as negative values, for which its
  // behaviour is undefined.
  for (char* c = name; *c; c++) *c = char(toupper(uint8_t(*c)));
  if (!strcmp(name, "TOUCH")) {
    // Emptied first, so that TOUCH does not linger if no second name is written.
    name[0] = 0;
    host_pad_name_n(1, name, sizeof name);
    for (char* c = name; *c; c++) *c = char(toupper(uint8_t(*c)));
  }
  for (const char* k : {"DUALSENSE", "DUALSHOCK", "PS4", "PS5", "PLAYSTATION"})
    if (strstr(name, k)) return 1;
  for (const char* k : {"NINTENDO", "PRO CONTROLLER", "JOY-CON"})
    if (strstr(name, k)) return 2;
  return 0;
}

void draw_main(lu_ui_image* im) {
  ui_text(im, 320, 62, 40, UI_CENTRE, UI_INK_TITLE, "PAUSED");
  static const char* kLabels[9] = {"Resume", "Controls", "", "Show FPS", "Music Volume", "Sound Volume",
                                   "Soundtrack", "Units", "Quit Race"};
  int y = 112;
  for (int r = 0; r < 9; r++) {
    // Hidden rows take no space: y only moves down after a shown one.
    if (!row_shown(r)) continue;
    const bool sel = r == s_row;
    const uint8_t* ink = sel ? UI_INK_CURSOR : UI_INK_MENU;
    if (sel) ui_fill(im, 72, y - 19, 496, 26, 0x60206080u);
    if (r == 0 || r == 1 || r == 8) {
      ui_text(im, 320, y, 20, UI_CENTRE, ink, r == 8 && s_confirm == 8 ? "Really quit the race?" : kLabels[r]);
    } else {
      ui_text(im, 96, y, 20, UI_LEFT, ink, kLabels[r]);
      char value[16];
      // Menu rows and option numbers differ: rows 3 to 7 read options 2, 6, 7, 1 and 8. The
      // function change writes by the same pairs, so keep the two in step.
      const int v = lu_option(r == 3 ? 2 : r == 4 ? 6 : r == 5 ? 7 : r == 6 ? 1 : 8);
      if (r == 3) snprintf(value, sizeof value, "%s", v ? "On" : "Off");
      else if (r == 6) snprintf(value, sizeof value, "%s", v == 1 ? "USA" : v == 2 ? "Japan" : "PC");
      else if (r == 7) snprintf(value, sizeof value, "%s", v == 1 ? "mph" : "km/h");
      else snprintf(value, sizeof value, "%d", v);
      ui_text(im, 544, y, 20, UI_RIGHT, ink, value);
      if (r == 4 || r == 5)
        for (int k = 0; k < 10; k++) ui_fill(im, 416 + 9 * k, y - 14, 7, 12, k < v ? 0xFF00BED2u : 0xFF403C38u);
    }
    y += 33;
  }
}

void draw_controls(lu_ui_image* im) {
  ui_text(im, 320, 48, 40, UI_CENTRE, UI_INK_TITLE, "CONTROLS");
  char text[32];
  snprintf(text, sizeof text, "Player %d", s_cplayer + 1);
  const bool sel0 = s_crow == 0;
  if (sel0) ui_fill(im, 40, 69, 560, 24, 0x60206080u);
  ui_text(im, 320, 88, 20, UI_CENTRE, sel0 ? UI_INK_CURSOR : UI_INK_MENU, text);
  if (sel0) {
    ui_text(im, 230, 88, 20, UI_CENTRE, UI_INK_CURSOR, "<");
    ui_text(im, 410, 88, 20, UI_CENTRE, UI_INK_CURSOR, ">");
  }
  ui_text(im, 470, 118, 16, UI_CENTRE, UI_INK_GREY, "BUTTON");
  // Entry i stands on controls row i + 1, and kActionRows gives the action number it edits.
  // lu_pause_frame undoes the same offset when it stores a binding.
  for (int i = 0; i < 9; i++) {
    const int y = 146 + 27 * i;
    const bool sel = s_crow == i + 1;
    if (sel) ui_fill(im, 404, y - 17, 132, 23, 0x60206080u);
    ui_text(im, 72, y, 18, UI_LEFT, sel ? UI_INK_CURSOR : UI_INK_MENU, lu_action_name(unsigned(kActionRows[i])));
    if (sel && s_ask) {
      ui_text(im, 470, y, 18, UI_CENTRE, UI_INK_CURSOR, "PRESS");
    } else {
      lu_bind_label(1, lu_bind(unsigned(s_cplayer), unsigned(kActionRows[i]), 1), text, sizeof text);
      ui_text(im, 470, y, 18, UI_CENTRE, UI_INK_WHITE, text);
    }
  }
  for (int r = 10; r < 12; r++) {
    const int y = r == 10 ? 395 : 417;
    const bool sel = s_crow == r;
    if (sel) ui_fill(im, 72, y - 17, 496, 22, 0x60206080u);
    ui_text(im, 320, y, 18, UI_CENTRE, sel ? UI_INK_CURSOR : UI_INK_MENU, r == 10 ? "Defaults" : "Back");
  }
}

void draw_panel() {
  lu_ui_image im{s_panel[s_next], kW, kH};
  ui_clear(&im, 0);
  ui_fill(&im, 0, 0, kW, kH, 0xC8100804u);
  ui_frame(&im, 0, 0, kW, kH, 3, 0xFF00BED2u);
  if (s_page == 0) draw_main(&im);
  else draw_controls(&im);
  static const char* kAccept[3] = {"A", "CROSS", "B"};
  static const char* kBack[3] = {"B", "CIRCLE", "A"};
  static const char* kMenuName[3] = {"MENU", "OPTIONS", "+"};
  // Only the labels follow the family; pad_action takes the same bits whatever the pad is called.
  const int fam = pad_family();
  char footer[96];
  if (s_ask) snprintf(footer, sizeof footer, "PRESS A BUTTON   %s CANCEL", kMenuName[fam]);
  else snprintf(footer, sizeof footer, "%s CHOOSE   %s BACK   %s RESUME", kAccept[fam], kBack[fam], kMenuName[fam]);
  ui_text(&im, 320, 464, 16, UI_CENTRE, UI_INK_GREY, footer);
  // The image is published before the buffers switch, so the one just handed over is not the next
  // to be drawn into.
  lu_overlay_show(s_panel[s_next], kW, kH);
  s_next ^= 1;
  s_dirty = 1;
}

// ---- opening, closing, actions --------------------------------------------------------

void shut(const uint32_t held[2]) {
  s_open.store(0);
  lu_overlay_hide();
  // Adds what is held now, so that the button which closed the menu does not reach the game as a
  // press of its own.
  for (int p = 0; p < 2; p++) s_mask[p].store(s_mask[p].load() | held[p]);
  mux_pause_quiet(0);
  if (logging()) fputs("lustra: pause: shut\n", stderr);
}

void change(int row, int step) {
  switch (row) {
    case 3: lu_option_set(2, !lu_option(2)); break;
    case 4:
    case 5: {
      const unsigned opt = row == 4 ? 6 : 7;
      int v = lu_option(opt) + step;
      lu_option_set(opt, v < 0 ? 0 : v > 10 ? 10 : v);
      break;
    }
    case 6: {
      static const int kCycle[3] = {1, 2, 0};
      const int v = lu_option(1);
      int at = v == 1 ? 0 : v == 2 ? 1 : 2;
      // Adding 2 modulo 3 is one step back. From PC (at 2), a step right gives 0, USA, and a step
      // left gives 1, Japan.
      at = (at + (step > 0 ? 1 : 2)) % 3;
      lu_option_set(1, kCycle[at]);
      break;
    }
    case 7: lu_option_set(8, !lu_option(8)); break;
    default: break;
  }
}

// One action; false when the menu closed.
bool act(action a, const uint32_t held[2]) {
  // Cleared for each action, even one that changes nothing, so that lu_pause_frame redraws.
  s_dirty = 0;
  if (a == A_CLOSE) {
    shut(held);
    return false;
  }
  if (s_page == 0) {
    switch (a) {
      case A_UP:
      case A_DOWN:
        // Moving the cursor withdraws the quit question, so a later accept has to ask again.
        s_confirm = -1;
        // Steps through ten row numbers and passes over the hidden ones: outside a race, up from
        // row 0 skips 9 and 8 and stops on 7.
        do s_row = (s_row + (a == A_UP ? 9 : 1)) % 10;
        while (!row_shown(s_row));
        break;
      case A_LEFT:
      case A_RIGHT:
        if (s_row >= 3 && s_row <= 7) change(s_row, a == A_LEFT ? -1 : 1);
        break;
      case A_ACCEPT:
        if (s_row == 0) {
          shut(held);
          return false;
        }
        if (s_row == 1) {
          s_page = 1, s_cplayer = 0, s_crow = 1;
        } else if (s_row == 8) {
          // The first accept only turns the label into the question; the second quits the race and
          // closes the menu.
          if (s_confirm == 8) {
            vx_race_quit();
            shut(held);
            return false;
          }
          s_confirm = 8;
        } else if (s_row >= 3 && s_row <= 7) {
          change(s_row, 1);
        }
        break;
      case A_BACK:
        // Back first takes back a pending question, and closes the menu only when there is none.
        if (s_confirm >= 0) {
          s_confirm = -1;
        } else {
          shut(held);
          return false;
        }
        break;
      default: break;
    }
    return true;
  }
  // The controls page has 12 rows that wrap, up being +11 modulo 12. A_BACK returns to the main
  // page here, while A_CLOSE was handled above and closes the menu from either page.
  switch (a) {
    case A_UP: s_crow = (s_crow + 11) % 12; break;
    case A_DOWN: s_crow = (s_crow + 1) % 12; break;
    case A_LEFT:
    case A_RIGHT:
      if (s_crow == 0) s_cplayer ^= 1;
      break;
    case A_ACCEPT:
      if (s_crow == 0) s_cplayer ^= 1;
      else if (s_crow <= 9) s_ask = 1, s_ask_wait = 1;
      else if (s_crow == 10) lu_bind_reset(unsigned(s_cplayer));
      else s_page = 0;
      break;
    case A_BACK: s_page = 0; break;
    default: break;
  }
  return true;
}

action key_action(int scan) {
  switch (scan) {
    case 1: return A_CLOSE;
    case 14: return A_BACK;
    case 28:
    case 156: return A_ACCEPT;
    case 200: return A_UP;
    case 208: return A_DOWN;
    case 203: return A_LEFT;
    case 205: return A_RIGHT;
    case 201:
    case 209: return A_PAGE;
    default: return A_NONE;
  }
}

// Takes one new press per call, in the table's order, and clears it on both pads. The caller
// therefore loops until A_NONE, and a button pressed on both pads in the same step acts once.
action pad_action(uint32_t fresh[2]) {
  struct {
    uint32_t bit;
    action a;
  } static const kOrder[] = {{kUp, A_UP},        {kDown, A_DOWN},  {kLeft, A_LEFT},  {kRight, A_RIGHT},
                             {0x0001, A_ACCEPT}, {0x0002, A_BACK}, {kMenu, A_CLOSE}, {0x0010, A_PAGE},
                             {0x0020, A_PAGE}};
  for (const auto& o : kOrder)
    if ((fresh[0] | fresh[1]) & o.bit) {
      fresh[0] &= ~o.bit;
      fresh[1] &= ~o.bit;
      return o.a;
    }
  return A_NONE;
}

}  // namespace

// Returns non-zero for what the menu keeps. While closed that is only a press of scan 1, which
// files a request for the next lu_pause_poll. While open it is mouse events, key presses and key
// releases; other event types are passed on.
int lu_pause_event(const host_event* ev) {
  if (!ev) return 0;
  const bool open = s_open.load();
  if (ev->type == HOST_EV_MOUSE) return open;
  if (ev->type != HOST_EV_KEY) return 0;
  if (!ev->down) return open;
  if (!open) {
    if (ev->scan != 1) return 0;
    s_request.store(1);
    return 1;
  }
  std::lock_guard<std::mutex> g(s_keys_m);
  const int next = (s_key_tail + 1) % 32;
  // A full ring drops the key, yet the key is still reported as taken.
  if (next != s_key_head) {
    s_keys[s_key_tail] = ev->scan;
    s_key_tail = next;
  }
  return 1;
}

uint32_t lu_pause_pad_mask(int pad) { return pad == 0 || pad == 1 ? s_mask[pad].load() : 0; }

// Watches for a request while the menu is closed and returns non-zero while it is open. The script
// runs first, so a scripted scan 1 opens the menu within the same call. The Menu button counts
// only on the step where it goes down.
int lu_pause_poll(int32_t owner) {
  script_step(owner);
  uint32_t held[2];
  read_pads(held);
  for (int p = 0; p < 2; p++) {
    s_mask[p].store(s_mask[p].load() & held[p]);
    if (!s_open.load() && (held[p] & ~s_prev[p] & kMenu)) s_request.store(1);
    s_prev[p] = held[p];
  }
  if (s_open.load() || !s_request.load()) return s_open.load();
  s_request.store(0);
  s_page = 0, s_row = 0, s_confirm = -1, s_ask = 0, s_ask_wait = 0, s_dirty = 0;
  s_held_dir = 0, s_repeat = 0;
  s_owner = owner ? 1 : 0;
  // Whatever is held at opening, the Menu button included, is hidden until released.
  for (int p = 0; p < 2; p++) s_mask[p].store(held[p]);
  // Keys left over from an earlier opening must not act in this one.
  keys_clear();
  if (s_owner == 1) mux_pause_quiet(1);
  lu_overlay_owner_set(s_owner);
  s_open.store(1);
  if (logging()) fprintf(stderr, "lustra: pause: open (%s)\n", s_owner ? "race" : "menus");
  draw_panel();
  return 1;
}

int lu_pause_frame() {
  if (!s_open.load()) return 0;
  script_step(s_owner);
  uint32_t held[2], fresh[2];
  read_pads(held);
  for (int p = 0; p < 2; p++) {
    fresh[p] = held[p] & ~s_prev[p];
    s_prev[p] = held[p];
    s_mask[p].store(s_mask[p].load() & held[p]);
  }
  if (s_ask) {
    // The accept press that started this may still be down. Waiting until both pads are empty
    // keeps it from becoming the binding, and keys queued meanwhile are thrown away.
    if (s_ask_wait) {
      if (!(held[0] | held[1])) {
        keys_clear();
        s_ask_wait = 0;
      }
    } else {
      bool cancel = false;
      // Empties the queue: scan 1 cancels and other keys are ignored, since only pad buttons are
      // bound here.
      for (int k; (k = key_take()) >= 0;) cancel = cancel || k == 1;
      const uint32_t mine = fresh[s_cplayer];
      if (cancel || (mine & kMenu)) {
        s_ask = 0, s_dirty = 0;
      } else {
        // The lowest new bit on the chosen player's pad wins. Bit 7 is Menu, which cancels and so
        // cannot be bound. read_pads folds the stick into the d-pad bits, so pushing it up alone
        // binds bit 12, kUp.
        for (int bit = 0; bit < 16; bit++)
          if (bit != 7 && (mine >> bit & 1)) {
            lu_bind_set(unsigned(s_cplayer), unsigned(kActionRows[s_crow - 1]), 1, bit);
            s_ask = 0, s_dirty = 0;
            break;
          }
      }
    }
  } else {
    bool looked = false;
    // Queued keys come first, then new pad presses, then at most one repeat per step, until
    // nothing is left to do.
    for (;;) {
      action a = A_NONE;
      for (int k; a == A_NONE && (k = key_take()) >= 0;) a = key_action(k);
      if (a == A_NONE) a = pad_action(fresh);
      if (a == A_NONE && !looked) {
        looked = true;
        const uint32_t h = held[0] | held[1];
        const uint32_t dir = h & kUp ? kUp : h & kRight ? kRight : h & kDown ? kDown : h & kLeft ? kLeft : 0;
        if (dir != s_held_dir) s_held_dir = dir, s_repeat = 0;
        // The count is 1 on the first step a direction is seen, and repeats fire at 25, 31, 37 and
        // so on. Another direction, or none, starts it over.
        if (dir && ++s_repeat >= 25 && (s_repeat - 25) % 6 == 0)
          a = dir == kUp ? A_UP : dir == kRight ? A_RIGHT : dir == kDown ? A_DOWN : A_LEFT;
      }
      if (a == A_NONE) break;
      // Returns before the redraw below, because draw_panel would turn the overlay back on.
      if (!act(a, held)) return 0;
      if (s_ask) break;
    }
  }
  if (!s_dirty) draw_panel();
  return s_open.load();
}
