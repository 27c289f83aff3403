// The main window, the message ring, timers, message names, key state and
// the translation of host events into window messages.
#include "gameb/platform/window.h"

#include "gameb/platform/cdaudio.h"
#include "gameb/platform/input.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/shell.h"
#include "gameb/render/render.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns polled host events into Windows-style messages and hands them to a window procedure.
// plat_pump drains the host's events, plat_deliver updates key and pointer state and posts to the
// main window, and run_timers adds due timer messages. vx_os_peek and vx_os_get pump before they
// look at the ring, and vx_os_dispatch calls the procedure. One lock covers the ring and the
// pending quit code; timers, names and key state are outside it.
VX_NS_BEGIN

uint8_t g_plat_dik[256];

namespace {
constexpr uint32_t kMagic = 0x57494E44;
constexpr int32_t kRing = 512;
constexpr int kTimers = 16;
constexpr int kNames = 32;

VxOsWindow* s_main;
int32_t s_active;
int32_t s_unit_w = 640, s_unit_h = 480;

// The ring and the pending quit are shared with threads that post; qlock
// guards them.
VxOsMessage s_q[kRing];
// Head and tail; equal values mean an empty ring, so one slot stays free and 511 messages fit.
int32_t s_qh, s_qt;
// -1 means that no quit is pending.
int32_t s_quit = -1;

struct VxOsTimer {
  VxOsWindow* window;
  uint64_t id;
  int32_t interval;
  int32_t due;
  int32_t active;
};
VxOsTimer s_timer[kTimers];

char s_names[kNames][64];
int32_t s_nnames;

// Bit 7 is set while the key is down, bit 0 once it was pressed since the last vx_os_key.
uint8_t s_key[256];

host_mutex qlock() {
  static const host_mutex m = plat_mutex_new("the message queue lock");
  return m;
}

struct QueueLock : VxHostGuard {
  QueueLock() : VxHostGuard(qlock()) {}
};

bool ring_empty() { return s_qh == s_qt; }

void fill_quit(VxOsMessage* out, int32_t code) {
  memset(out, 0, sizeof *out);
  out->message = WM_QUIT;
  // Sign-extended, so a code of -2 arrives as a 64-bit -2.
  out->wparam = uint64_t(int64_t(code));
  out->time = plat_time_ms();
}

bool script_running() {
  static const bool on = getenv("VX_SCRIPT") != nullptr;
  return on;
}

void post_main(uint32_t message, uint64_t wparam, uint64_t lparam) {
  if (s_main) vx_os_post(s_main, message, wparam, lparam);
}

void deliver_key(const host_event& ev) {
  // A release keeps bit 0, so a tap that starts and ends between two reads is still seen.
  if (ev.vk >= 1 && ev.vk <= 255) s_key[ev.vk] = ev.down ? uint8_t(s_key[ev.vk] | 0x81) : uint8_t(s_key[ev.vk] & 0x01);
  if (ev.scan >= 1 && ev.scan <= 255) g_plat_dik[ev.scan] = ev.down ? 0x80 : 0;
  // Repeat count 1 with the scan code from bit 16; a release adds bits 30 and 31. Scan 0x1E gives
  // 0x001E0001 down and 0xC01E0001 up.
  uint64_t lparam = (uint64_t(ev.scan & 0xFF) << 16) | 1u;
  if (!ev.down) lparam |= 0xC0000000u;
  post_main(ev.down ? WM_KEYDOWN : WM_KEYUP, uint64_t(uint32_t(ev.vk)), lparam);
}

void deliver_pointer(const host_event& ev) {
  int32_t x = ev.x, y = ev.y;
  plat_pointer_to_game(&x, &y);
  plat_mouse_abs(x, y);
  plat_mouse_button(ev.buttons & 1);
  // x fills the low 16 bits and y the next 16: (320, 240) becomes 0x00F00140. Negative positions
  // survive as 16-bit two's complement.
  uint64_t lparam = (uint64_t(uint32_t(y) & 0xFFFFu) << 16) | (uint32_t(x) & 0xFFFFu);
  post_main(WM_MOUSEMOVE, uint64_t(uint32_t(ev.buttons)), lparam);
}

void deliver_focus(const host_event& ev) {
  s_active = ev.down;
  post_main(WM_ACTIVATEAPP, uint64_t(uint32_t(ev.down)), 0);
  post_main(WM_ACTIVATE, ev.down ? 1 : 0, 0);
}

void run_timers() {
  int32_t now = int32_t(plat_time_ms());
  for (VxOsTimer& t : s_timer) {
    // The unsigned difference read as signed stays right when the millisecond count wraps, as long
    // as the two times are less than 2^31 ms apart.
    if (!t.active || int32_t(uint32_t(now) - uint32_t(t.due)) < 0) continue;
    // Counted from now and not from the missed time, so a late pump posts one message per timer
    // and no burst.
    t.due = int32_t(uint32_t(now) + uint32_t(t.interval));
    vx_os_post(t.window, WM_TIMER, t.id, 0);
  }
}
}  // namespace

VxOsWindow* vx_os_window_open(VxWndProcFn proc, int32_t width, int32_t height, const char* title) {
  (void)title;  // the host window carries the host's own title
  auto* w = static_cast<VxOsWindow*>(calloc(1, sizeof(VxOsWindow)));
  if (!w) return nullptr;
  w->magic = kMagic;
  w->proc = proc;
  // The first window becomes the main one and opens the host window; later ones get just a record.
  // s_main is set before WM_CREATE, so events can already be posted to it.
  if (!s_main) {
    s_main = w;
    s_unit_w = width > 0 ? width : 640;
    s_unit_h = height > 0 ? height : 480;
    host_window_open(uint32_t(s_unit_w), uint32_t(s_unit_h), nullptr);
    host_window_lock_aspect(1);
  }
  // A procedure that answers -1 rejects the window; its record is freed, so it must not keep the
  // pointer.
  if (proc && proc(w, WM_CREATE, 0, 0) == -1) {
    if (s_main == w) s_main = nullptr;
    free(w);
    return nullptr;
  }
  return w;
}

int32_t vx_os_window_show(VxOsWindow* window, int32_t show_command) {
  if (!vx_os_window_valid(window)) return 0;
  // Hiding does nothing, and a window already shown does not get the messages twice.
  if (show_command == 0 || window->shown) return 1;
  window->shown = 1;
  if (!window->proc) {
    s_active = 1;
    return 1;
  }
  window->proc(window, WM_SHOWWINDOW, 1, 0);
  // Set before the activation messages, so a procedure that asks for the active window while
  // handling them gets the main one. These calls go straight to the procedure, not through the
  // ring.
  s_active = 1;
  window->proc(window, WM_ACTIVATEAPP, 1, 0);
  window->proc(window, WM_ACTIVATE, 1, 0);
  window->proc(window, WM_SETFOCUS, 0, 0);
  return 1;
}

int32_t vx_os_window_valid(const VxOsWindow* window) { return window && window->magic == kMagic; }

VxOsWindow* vx_os_active_window(void) { return s_active ? s_main : nullptr; }

int64_t vx_os_default_proc(VxOsWindow* window, uint32_t message, uint64_t wparam, uint64_t lparam) {
  (void)window, (void)wparam, (void)lparam;
  if (message == WM_CLOSE) vx_os_quit(0);
  return 0;
}

// Only records the code; vx_os_get reports it after the ring has run empty. A second call replaces
// a code not yet taken.
void vx_os_quit(int32_t code) {
  QueueLock g;
  s_quit = code;
}

int32_t vx_os_post(VxOsWindow* window, uint32_t message, uint64_t wparam, uint64_t lparam) {
  VxOsMessage m{window, message, wparam, lparam, plat_time_ms(), {0, 0}};
  QueueLock g;
  int32_t next = (s_qt + 1) % kRing;
  // A tail that would meet the head means the ring is full. The message is then dropped, and the
  // result is still 1.
  if (next != s_qh) {
    s_q[s_qt] = m;
    s_qt = next;
  }
  return 1;
}

// Looks without taking: the message stays at the head, and a pending quit stays pending, until
// vx_os_get removes it.
int32_t vx_os_peek(VxOsMessage* out) {
  plat_pump(0);
  QueueLock g;
  if (!ring_empty()) {
    *out = s_q[s_qh];
    return 1;
  }
  if (s_quit != -1) {
    fill_quit(out, s_quit);
    return 1;
  }
  return 0;
}

int32_t vx_os_get(VxOsMessage* out) {
  for (uint32_t wait = 0;; wait = 5) {
    // Pumps before taking the lock, because events and timers are posted under that same lock. The
    // first turn does not wait, later ones wait up to 5 ms.
    plat_pump(wait);
    QueueLock g;
    if (!ring_empty()) {
      *out = s_q[s_qh];
      s_qh = (s_qh + 1) % kRing;
      return out->message != WM_QUIT;
    }
    if (s_quit != -1) {
      fill_quit(out, s_quit);
      s_quit = -1;
      return 0;
    }
  }
}

void vx_os_wait_message(void) {
  for (;;) {
    {
      QueueLock g;
      if (!ring_empty() || s_quit != -1) return;
    }
    plat_pump(5);
  }
}

int64_t vx_os_dispatch(const VxOsMessage* message) {
  if (!message || !vx_os_window_valid(message->window) || !message->window->proc) return 0;
  return message->window->proc(message->window, message->message, message->wparam, message->lparam);
}

uint64_t vx_os_timer(VxOsWindow* window, uint64_t id, int32_t interval_ms) {
  int slot = -1;
  for (int i = 0; i < kTimers && slot < 0; ++i)
    if (s_timer[i].active && s_timer[i].window == window && s_timer[i].id == id) slot = i;
  // An active timer with the same window and id is re-armed above; otherwise the first free slot
  // is used. With all 16 busy the result is 0.
  for (int i = 0; i < kTimers && slot < 0; ++i)
    if (!s_timer[i].active) slot = i;
  if (slot < 0) return 0;
  VxOsTimer& t = s_timer[slot];
  t.window = window;
  // Id 0 asks for a generated one: slot 2 gives id 3.
  t.id = id ? id : uint64_t(slot + 1);
  t.interval = interval_ms;
  t.due = int32_t(plat_time_ms() + uint32_t(interval_ms));
  t.active = 1;
  return t.id;
}

int32_t vx_os_timer_kill(VxOsWindow* window, uint64_t id) {
  for (VxOsTimer& t : s_timer) {
    if (t.active && t.window == window && t.id == id) {
      // A WM_TIMER already in the ring is still delivered.
      t.active = 0;
      return 1;
    }
  }
  return 0;
}

uint32_t vx_os_message_id(const char* name) {
  if (!name) return 0;
  char key[64];
  // Names are cut to 63 characters before the comparison, so longer names with the same start
  // share an id.
  snprintf(key, sizeof key, "%s", name);
  for (int32_t i = 0; i < s_nnames; ++i)
    if (strcmp(s_names[i], key) == 0) return 0xC100u + uint32_t(i);
  if (s_nnames >= kNames) return 0;
  memcpy(s_names[s_nnames], key, sizeof key);
  return 0xC100u + uint32_t(s_nnames++);
}

int16_t vx_os_key(int32_t vk) {
  uint8_t b = s_key[vk & 0xFF];
  // Reading clears the pressed bit and keeps the down bit, so each press is reported once.
  s_key[vk & 0xFF] = b & 0x80;
  return int16_t(((b & 0x80) ? 0x8000 : 0) | (b & 1));
}

void plat_pump(uint32_t ms) {
  // On the virtual clock the wait is spent by advancing it, and polling does not block.
  if (ms && plat_vclock_main()) {
    plat_vclock_advance(int64_t(ms) * 1000);
    ms = 0;
  }
  host_event ev;
  // Only the first poll may wait; the rest drain what is already there.
  for (int wait = int(ms); host_poll_event(&ev, wait); wait = 0) plat_deliver(&ev);
  run_timers();
  plat_cd_poll();
}

void plat_deliver(const host_event* ev) {
  if (!ev) return;
  switch (ev->type) {
    case HOST_EV_KEY: deliver_key(*ev); break;
    case HOST_EV_CHAR: post_main(WM_CHAR, uint64_t(uint32_t(ev->ch)), 1); break;
    case HOST_EV_MOUSE:
      if (!script_running()) deliver_pointer(*ev);
      break;
    case HOST_EV_FOCUS:
      if (!script_running()) deliver_focus(*ev);
      break;
    case HOST_EV_CLOSE: post_main(WM_CLOSE, 0, 0); break;
    default: break;
  }
}

void plat_pointer_units(int32_t* width, int32_t* height) {
  if (width) *width = s_unit_w;
  if (height) *height = s_unit_h;
}

int32_t vx_os_message_box(const char* text, const char* caption) {
  host_message_box(text, caption);
  return 1;
}

int32_t vx_os_user_name(char* buffer, uint32_t* length) {
  if (!buffer || !length) return 0;
  const char* name = getenv("USER");
  if (!name) name = "Player";
  size_t n = strlen(name);
  // *length is the capacity on entry and must include the terminator: "Player" needs 7. Too small
  // a buffer is left untouched.
  if (n >= *length) return 0;
  memcpy(buffer, name, n + 1);
  *length = uint32_t(n + 1);
  return 1;
}

void vx_os_debug(const char* text) {
  if (g_plat_log) fputs(text ? text : "", stderr);
}

uint32_t vx_os_strlen(const char* text) { return text ? uint32_t(strlen(text)) : 0; }

VX_NS_END
