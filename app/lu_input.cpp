// Player input mapping from the shared bindings, and the controller banner.
#include "app/lu_input.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/lu_option.h"

namespace {

// Turns keys and a pad into the button word and stick values the games read, and keeps the banner
// that names the controllers. Driving and action bits go through bound_down, which asks lu_bind
// for an action's key and pad button; player 0's menu keys are fixed. The mapping keeps no state
// between calls. The banner does: its text, poll time and hide time sit in s_banner, under the
// lock that lu_pad_banner_at takes.
enum : uint32_t { ACCEL, BRAKE, REVERSE, LEFT, RIGHT, GEARUP, GEARDOWN, VIEW, ACTIONS = 16 };
enum : uint16_t { B_A = 0x8000, B_B = 0x4000, B_UP = 0x0800, B_DOWN = 0x0400, B_LEFT = 0x0200, B_RIGHT = 0x0100,
                  B_L = 0x0020, B_R = 0x0010, B_CUP = 0x0008 };
// Scan codes of the fixed menu keys, and the pad bits of the d-pad, accept
// and back.
enum : int { K_LEFT = 203, K_RIGHT = 205, K_UP = 200, K_DOWN = 208, K_RETURN = 28, K_ENTER = 156, K_BACK = 14 };
enum : int { P_ACCEPT = 0, P_BACK = 1, P_UP = 12, P_RIGHT = 13, P_DOWN = 14, P_LEFT = 15 };

// Key 0 counts as unbound, and codes of 256 and up would run past the key table.
bool key_down(const uint8_t* keys, int key) { return keys && key > 0 && key < 256 && keys[key]; }
// Bit 0 is a real button, so an unbound pad action has to be a negative number, which the range
// test turns into not pressed.
bool pad_down(const host_pad* pad, int bit) { return pad && bit >= 0 && bit < 16 && (pad->buttons >> bit & 1); }

bool bound_down(int player, uint32_t action, const uint8_t* keys, const host_pad* pad) {
  return key_down(keys, lu_bind(unsigned(player), action, 0)) || pad_down(pad, lu_bind(unsigned(player), action, 1));
}

// Cuts out the first 8 percent of travel each way and stretches the rest over 0 to 80, so the
// value does not jump at the edge: 0.5 gives 0.42 / 0.92 = 0.456, which truncates to 36. The clamp
// keeps a stick beyond 1 from overflowing int8_t.
int8_t dead_zone(float v) {
  if (!(v >= 0.08f || v <= -0.08f)) return 0;  // also NaN
  float u = (v - (v > 0 ? 0.08f : -0.08f)) / 0.92f;
  u = u < -1 ? -1 : u > 1 ? 1 : u;
  return int8_t(u * 80);
}

}  // namespace

void lu_player_drive(int player, const uint8_t* keys, const host_pad* pad, uint16_t* buttons, int8_t* x, int8_t* y) {
  uint16_t b = 0;
  // The stick goes in first so that a steering key replaces it. Players other than 0 and 1 get
  // their stick but no buttons.
  int8_t sx = pad ? dead_zone(pad->lx) : 0, sy = 0;
  if (player == 0 || player == 1) {
    auto down = [&](uint32_t a) { return bound_down(player, a, keys, pad); };
    if (down(ACCEL)) b |= B_A | B_UP;
    if (down(REVERSE)) {
      b |= B_A | B_DOWN;
      sy = -80;
    }
    if (down(BRAKE)) b |= B_B;
    const bool left = down(LEFT);
    if (left) {
      b |= B_LEFT;
      sx = -80;
    }
    if (down(RIGHT)) {
      b |= B_RIGHT;
      // Left and right held together steer straight ahead, though both button bits stay set.
      sx = left ? 0 : 80;
    }
    if (down(GEARUP)) b |= B_R;
    if (down(GEARDOWN)) b |= B_L;
    if (down(VIEW)) b |= B_CUP;
  }
  *buttons = b;
  *x = sx;
  *y = sy;
}

uint32_t lu_player_actions(int player, const uint8_t* keys, const host_pad* pad) {
  if (player != 0 && player != 1) return 0;
  uint32_t bits = 0;
  for (uint32_t a = 0; a < ACTIONS; ++a)
    if (bound_down(player, a, keys, pad)) bits |= 1u << a;
  const int8_t x = pad ? dead_zone(pad->lx) : 0;
  // 60 of 80 means a stick at about 0.77, so a slight push adds no steering bit.
  if (x >= 60) bits |= 1u << RIGHT;
  if (x <= -60) bits |= 1u << LEFT;
  return bits;
}

void lu_player_menu(int player, const uint8_t* keys, const host_pad* pad, uint16_t* buttons, int8_t* x, int8_t* y) {
  int8_t sx = pad ? dead_zone(pad->lx) : 0, sy = pad ? int8_t(-dead_zone(pad->ly)) : 0;
  bool left = false, right = false, up = false, down = false, accept = false, back = false;
  if (player == 0 && keys) {
    left = key_down(keys, K_LEFT);
    right = key_down(keys, K_RIGHT);
    up = key_down(keys, K_UP);
    down = key_down(keys, K_DOWN);
    accept = key_down(keys, K_RETURN) || key_down(keys, K_ENTER);
    back = key_down(keys, K_BACK);
  } else if (player == 1 && !pad) {
    auto bound = [&](uint32_t a) { return key_down(keys, lu_bind(1, a, 0)); };
    left = bound(LEFT);
    right = bound(RIGHT);
    up = bound(GEARUP);
    down = bound(GEARDOWN);
    accept = bound(ACCEL);
    back = bound(BRAKE);
  }
  // Keys and d-pad replace the stick. The later test wins, so right beats left and down beats up
  // when both are held.
  if (left || pad_down(pad, P_LEFT)) sx = -80;
  if (right || pad_down(pad, P_RIGHT)) sx = 80;
  if (up || pad_down(pad, P_UP)) sy = 80;
  if (down || pad_down(pad, P_DOWN)) sy = -80;
  uint16_t b = 0;
  if (accept || pad_down(pad, P_ACCEPT)) b |= B_A;
  if (back || pad_down(pad, P_BACK)) b |= B_B;
  *buttons = b;
  *x = sx;
  *y = sy;
}

// ---- the controller banner ----------------------------------------------------

namespace {

struct {
  char lines[2][48];
  int count;
  uint64_t hide_at, polled_at;
  bool polled, shown;
} s_banner;

bool lu_log() {
  static const bool on = std::getenv("LU_LOG") != nullptr;
  return on;
}

// The pad's name as the banner shows it; false when the pad has none.
bool pad_label(int n, char* out, size_t size) {
  char name[65] = {};
  if (!host_pad_name_n(n, name, 64)) name[0] = 0;
  name[64] = 0;
  size_t k = 0;
  // At most 29 characters, so that a line with its 10-character prefix takes 40 bytes with the
  // terminator and fits a banner line of 48.
  for (; name[k] && k < 29 && k + 1 < size; ++k) {
    const unsigned char c = static_cast<unsigned char>(name[k]);
    out[k] = c < 0x20 || c > 0x7E ? ' ' : char(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  out[k] = 0;
  return k > 0;
}

void poll(uint64_t now) {
  // The zero fill matters: memcmp below compares the whole arrays, including the bytes after each
  // text.
  char name[32], lines[2][48] = {};
  if (!pad_label(0, name, sizeof name)) std::snprintf(name, sizeof name, "KEYBOARD");
  std::snprintf(lines[0], sizeof lines[0], "PLAYER 1: %s", name);
  int count = 1;
  if (pad_label(1, name, sizeof name)) {
    std::snprintf(lines[1], sizeof lines[1], "PLAYER 2: %s", name);
    count = 2;
  }
  // The stored count starts at 0 and count is at least 1, so the first poll shows the banner;
  // after that a changed text is what restarts its three seconds.
  if (count == s_banner.count && std::memcmp(lines, s_banner.lines, sizeof lines) == 0) return;
  std::memcpy(s_banner.lines, lines, sizeof lines);
  s_banner.count = count;
  s_banner.hide_at = now + 3000;
  if (lu_log())
    std::fprintf(stderr, "lustra: controllers at %llu ms: %s%s%s\n", static_cast<unsigned long long>(now), lines[0],
                 count == 2 ? "; " : "", count == 2 ? lines[1] : "");
}

}  // namespace

int lu_pad_banner_at(char lines[2][48], uint64_t now) {
  // Game A's frame end and game B's thread may both ask first.
  static const host_mutex lock = host_mutex_new();
  if (lock) host_mutex_lock(lock);
  if (!s_banner.polled || now - s_banner.polled_at >= 250) {
    s_banner.polled = true;
    s_banner.polled_at = now;
    poll(now);
  }
  const int visible = now < s_banner.hide_at ? s_banner.count : 0;
  if (!s_banner.shown || visible) {
    std::memcpy(lines, s_banner.lines, sizeof s_banner.lines);
    s_banner.shown = visible > 0;
  } else {
    if (lu_log())
      std::fprintf(stderr, "lustra: controllers hidden at %llu ms\n", static_cast<unsigned long long>(now));
    s_banner.shown = false;
  }
  if (lock) host_mutex_unlock(lock);
  return visible;
}

namespace {
std::atomic<uint64_t (*)(void)> s_banner_clock;
}  // namespace

void lu_pad_banner_clock(uint64_t (*now_ms)(void)) { s_banner_clock.store(now_ms); }

int lu_pad_banner(char lines[2][48]) {
  uint64_t (*clock)(void) = s_banner_clock.load();
  return lu_pad_banner_at(lines, clock ? clock() : host_ticks_ns() / 1000000);
}
