// The host multiplexer: the front build, the three event rings and their
// router, and every build's routed host calls.
#include "app/mux.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "app/lu_builds.h"
#include "app/lu_main.h"
#include "app/lu_option.h"
#include "app/lu_overlay.h"

namespace {

// One build's events: at most 255 pending, and per virtual key whether the
// build was sent a press without its release, with that key's scan code.
struct mux_ring {
  // One slot stays empty, because read equal to write means an empty ring.
  host_event q[256];
  int32_t read;
  int32_t write;
  // Holds only 0 or 1: releases_owed adds the entries up to count the held keys.
  uint8_t down[256];
  uint8_t scan[256];
};
// This fixes host_event at 32 bytes: 256 x 32 + 2 x 4 + 2 x 256 = 8712.
static_assert(sizeof(mux_ring) == 8712, "mux_ring is 8712 bytes");

std::once_flag s_once;
// Guards the rings and their held-key tables; s_c is signalled after events are routed or the
// front is set.
host_mutex s_m;
host_cond s_c;
mux_ring s_q[3];
// Changed under s_m but atomic, so the audio callback, the pad reads and the visibility queries
// can read it without the lock.
std::atomic<int> s_front{MUX_HLV};
std::atomic<int> s_hlv_active{MUX_HLV};
std::atomic<int> s_open{0};
// The host's window visibility as last seen by game A USA's window open or event pump; the other
// builds are answered from this copy.
std::atomic<int> s_visible{0};
// The window size that mouse positions are measured against. It starts at 1 and is never stored as
// zero, because route divides by it.
std::atomic<int> s_win_w{1}, s_win_h{1};
// The coordinate space game B expects its mouse in, 640 x 480 until it asks for a window of
// another size.
std::atomic<int> s_vx_w{640}, s_vx_h{480};
char s_vx_save[1024];
int s_route_down;  // the router's left-button latch (game thread only)

void make_lock() {
  s_m = host_mutex_new();
  s_c = host_cond_new();
  if (!s_m || !s_c) {
    // Nothing can be routed without the lock, so the process ends at once, without running exit
    // handlers.
    fputs("lustra: could not make the multiplexer's lock\n", stderr);
    fflush(stderr);
    _Exit(1);
  }
}

// Entry points that may come first call this before taking the lock; repeated calls do nothing.
void ensure() { std::call_once(s_once, make_lock); }

// The mask handles a write index that has wrapped: write 3 and read 250 give 9 pending events.
int ring_count(const mux_ring& r) { return (r.write - r.read) & 255; }

// Releases the build is owed: each keeps a slot free, so that no release is
// ever dropped and no key stays held.
int releases_owed(const mux_ring& r) {
  int n = 0;
  for (uint8_t d : r.down) n += d;
  return n;
}

// Appends ev when it fits beside the slots kept for owed releases (a new
// press keeps one more for its own); 1 when appended.
int ring_push(mux_ring& r, const host_event& ev) {
  const bool key = ev.type == HOST_EV_KEY;
  const bool indexed = key && ev.vk >= 0 && ev.vk < 256;
  int keep = releases_owed(r);
  // A repeated press of a key already held needs no further slot, since its one release is already
  // counted.
  if (key && ev.down && !(indexed && r.down[ev.vk])) keep++;
  // An owed release may use the slot kept for it, so it needs only one free slot.
  if (key && !ev.down && indexed && r.down[ev.vk]) keep = 0;
  // With two keys held, a mouse event is accepted while at most 252 events are pending, a new
  // press while at most 251 are, and a release of a held key up to 254.
  if (255 - ring_count(r) - 1 < keep) return 0;
  r.q[r.write] = ev;
  r.write = (r.write + 1) & 255;
  return 1;
}

int ring_pop(mux_ring& r, host_event* ev) {
  if (r.read == r.write) return 0;
  // A null ev still removes the event, which is then lost.
  if (ev) *ev = r.q[r.read];
  r.read = (r.read + 1) & 255;
  return 1;
}

// A key event to the front build's ring, keeping its held-key table.
void route_key(mux_ring& r, const host_event& ev) {
  const bool indexed = ev.vk >= 0 && ev.vk < 256;
  if (!ring_push(r, ev)) return;  // a press that found no room is not held
  if (indexed) {
    // The table changes only after the push, because ring_push judges the event by the state
    // before it.
    r.down[ev.vk] = ev.down ? 1 : 0;
    r.scan[ev.vk] = uint8_t(ev.scan);
  }
}

// Routes one event (lock held).
void route(const host_event& ev) {
  const int front = s_front.load();
  switch (ev.type) {
    case HOST_EV_MOUSE:
      if (front == MUX_VX) {
        host_event m = ev;
        // Scaled from window to game B coordinates, multiplying in 64 bits first: x = 600 in a
        // window 1280 wide becomes 300 for a 640-wide game.
        m.x = int32_t(int64_t(ev.x) * s_vx_w.load() / s_win_w.load());
        m.y = int32_t(int64_t(ev.y) * s_vx_h.load() / s_win_h.load());
        ring_push(s_q[MUX_VX], m);
      } else {
        ring_push(s_q[front], ev);
      }
      break;
    // A close request goes to game A USA whichever build is front.
    case HOST_EV_CLOSE: ring_push(s_q[MUX_HLV], ev); break;
    case HOST_EV_FOCUS:
      // Focus changes reach every build, not just the front one.
      for (mux_ring& r : s_q) ring_push(r, ev);
      break;
    case HOST_EV_KEY: route_key(s_q[front], ev); break;
    default: ring_push(s_q[front], ev); break;
  }
}

// The ring poll of game B and the PAL/Japan build.
int ring_poll(int g, host_event* ev, int ms) {
  ensure();
  host_mutex_lock(s_m);
  // Waits at most once: zero does not wait, a negative ms waits without limit. The condition is
  // shared by the rings, so a wake caused by another build's event can end in a return of 0.
  if (ms != 0 && s_q[g].read == s_q[g].write) host_cond_wait(s_c, s_m, ms < 0 ? HOST_WAIT_FOREVER : uint32_t(ms));
  const int got = ring_pop(s_q[g], ev);
  host_mutex_unlock(s_m);
  return got;
}

// A pad read of build g: the phone's pad while g is front, less the buttons
// the pause menu still masks; a neutral pad otherwise.
int pad_read(int g, int n, host_pad* pad) {
  if (!pad) return 0;
  if (s_front.load() != g) {
    *pad = host_pad{};
    // A pad at rest has pov -1, which the zeroed structure alone would not give.
    pad->pov = -1;
    return 0;
  }
  const int got = n == 0 ? host_pad_read(pad) : host_pad_read_n(n, pad);
  // The mask is applied after the read, so the buttons held back by the pause menu never reach the
  // game while the rest of the pad does.
  pad->buttons &= ~lu_pause_pad_mask(n);
  return got;
}

void message_stderr(const char* text, const char* title, const char* deflt) {
  fprintf(stderr, "%s: %s\n", title ? title : deflt, text ? text : "");
}

// Window open of game B and the PAL/Japan build: game A's window or the
// phone's layer.
int window_open_other() { return s_open.load() ? 1 : host_macos_metal_layer() != nullptr; }

}  // namespace

// ---- front and active build ---------------------------------------------------

void mux_front(int f) {
  ensure();
  host_mutex_lock(s_m);
  const int old = s_front.load();
  // Naming the build that is already front releases no keys and leaves the music alone; it only
  // wakes the waiting pumps.
  if (f != old && old >= 0 && old < 3) {
    mux_ring& r = s_q[old];
    for (int vk = 0; vk < 256; vk++) {
      if (!r.down[vk]) continue;
      host_event up{};
      up.type = HOST_EV_KEY;
      up.vk = vk;
      // The key-up carries the scan code stored with the last routed event of that key, and its
      // down field stays zero.
      up.scan = r.scan[vk];
      ring_push(r, up);  // the owed release has its slot kept
      // Cleared after the push: ring_push grants the kept slot only while the key still counts as
      // held.
      r.down[vk] = 0;
    }
    // The front changes under the same lock that route runs under, so no new press can enter the
    // old ring after its key-ups.
    s_front.store(f);
    // Must follow the store, because the targets are worked out from the new front build.
    music_targets(1);
  }
  host_cond_broadcast(s_c);
  host_mutex_unlock(s_m);
}

int mux_front_game(void) { return s_front.load(); }
// The active game A build is kept apart from the front build, so it is still known while game B is
// front; the mixer and the touch calls use it.
void mux_hlv_active(int g) { s_hlv_active.store(g); }
int mux_hlv_active_game(void) { return s_hlv_active.load(); }

int lu_quit(void) { return 0; }

// ---- game A USA -----------------------------------------------------------------

extern "C" {

void mux_hlv_host_init(int argc, char** argv) {
  ensure();
  // Only this build starts and shuts down the phone host. The other two builds' init calls just
  // make the lock, and for game B its save folder.
  host_init(argc, argv);
  lu_options_load();
  lu_controls_load();
  music_targets(1);
}
void mux_hlv_host_shutdown(void) { host_shutdown(); }
void mux_hlv_host_set_app_name(const char*, const char*) {}
const char* mux_hlv_host_save_dir(void) { return host_save_dir(); }
const char* mux_hlv_host_game_dir(void) { return host_game_dir(); }
const char* mux_hlv_host_resource_dir(void) { return host_resource_dir(); }
const char* mux_hlv_host_cd_dir(void) { return host_cd_dir(); }
const char* mux_hlv_host_music_dir(void) { return host_music_dir(); }

int mux_hlv_host_window_open(uint32_t w, uint32_t h, const char* title) {
  // Under this flag the requested width is replaced by 16:9 of the height, rounded to nearest: h =
  // 480 gives 7684 / 9 = 853.
  if (hlv_flag(0)) w = (16 * h + 4) / 9;
  const int ok = host_window_open(w, h, title);
  s_open.store(ok);
  s_win_w.store(w > 0 ? int(w) : 1);
  s_win_h.store(h > 0 ? int(h) : 1);
  s_visible.store(host_window_visible());
  // Comes after the open state and the window size are stored, so a window open from game B is
  // answered with 1.
  if (ok) lu_vx_start();
  return ok;
}
void mux_hlv_host_window_close(void) { host_window_close(); }
int mux_hlv_host_window_visible(void) { return s_front.load() == MUX_HLV && s_visible.load(); }
void mux_hlv_host_window_lock_aspect(int) {}
void* mux_hlv_host_window_handle(void) { return host_window_handle(); }
void mux_hlv_host_window_pixels(uint32_t* w, uint32_t* h) { host_window_pixels(w, h); }
void mux_hlv_host_present(const void* pixels, int w, int h) {
  // Frames from a build that is not front are dropped.
  if (s_front.load() == MUX_HLV) host_present(pixels, w, h);
}
void* mux_hlv_host_macos_metal_layer(void) { return host_macos_metal_layer(); }
void mux_hlv_host_macos_layer_fit(uint32_t* w, uint32_t* h) { host_macos_layer_fit(w, h); }
void mux_hlv_host_message_box(const char* text, const char* title) { host_message_box(text, title); }

// The one pump that takes events from the host. It fills the rings of all three builds, so game B
// and the PAL/Japan build get input only while this keeps being called.
int mux_hlv_host_poll_event(host_event* ev, int ms) {
  ensure();
  s_visible.store(host_window_visible());
  host_mutex_lock(s_m);
  // Events already routed here are handed out first, in order, before the host is asked for more.
  if (ring_pop(s_q[MUX_HLV], ev)) {
    host_mutex_unlock(s_m);
    return 1;
  }
  host_mutex_unlock(s_m);
  host_event e;
  // Only the first poll may wait; the later ones use 0 and drain what has piled up. The lock is
  // not held during the wait, so mux_front and the other pumps can run meanwhile.
  for (int wait = ms; host_poll_event(&e, wait); wait = 0) {
    // Events taken by the pause menu reach neither the click latch nor a ring.
    if (lu_pause_event(&e)) continue;
    if (e.type == HOST_EV_MOUSE) {
      const int down = e.buttons & 1;
      // Only the change from up to down counts as a click, passed as fractions of the window: x =
      // 320 of 1280 is 0.25. The mouse event is still routed to game B's ring as well.
      if (down && !s_route_down && s_front.load() == MUX_VX)
        vx_race_click(float(e.x) / float(s_win_w.load()), float(e.y) / float(s_win_h.load()));
      // The latch follows the button whichever build is front, so a button held across a switch to
      // game B is not taken for a new click.
      s_route_down = down;
    }
    host_mutex_lock(s_m);
    route(e);
    host_cond_broadcast(s_c);
    host_mutex_unlock(s_m);
  }
  s_visible.store(host_window_visible());
  host_mutex_lock(s_m);
  // What was drained may have gone to other builds, so this can find nothing and return 0 although
  // events arrived.
  const int got = ring_pop(s_q[MUX_HLV], ev);
  host_mutex_unlock(s_m);
  return got;
}
int mux_hlv_host_pad_read(host_pad* pad) { return pad_read(MUX_HLV, 0, pad); }
int mux_hlv_host_pad_read_n(int n, host_pad* pad) { return pad_read(MUX_HLV, n, pad); }
int mux_hlv_host_pad_can_rumble(int n) { return host_pad_can_rumble(n); }
int mux_hlv_host_pad_rumble(int n, int on) { return host_pad_rumble(n, on); }
host_stream mux_hlv_host_stream_open(const char* path, int rate) { return host_stream_open(path, rate); }
uint32_t mux_hlv_host_stream_read(host_stream s, float* out, uint32_t frames) {
  return host_stream_read(s, out, frames);
}
void mux_hlv_host_stream_close(host_stream s) { host_stream_close(s); }

// ---- game B -------------------------------------------------------------------------

void mux_vx_host_init(int, char**) {
  ensure();
  const char* base = host_save_dir();
  if (snprintf(s_vx_save, sizeof s_vx_save, "%s/Vexmoor", base ? base : ".") >= int(sizeof s_vx_save)) {
    fprintf(stderr, "lustra: game B's save folder is too long: %s/Vexmoor\n", base);
    return;
  }
  // A folder that cannot be made is only reported; the path stays set and is still returned as the
  // save folder.
  if (!host_mkdir(s_vx_save)) fprintf(stderr, "lustra: could not make game B's save folder %s\n", s_vx_save);
}
void mux_vx_host_shutdown(void) {}
const char* mux_vx_host_save_dir(void) { return s_vx_save; }
const char* mux_vx_host_cd_dir(void) { return host_cd_dir(); }
const char* mux_vx_host_music_dir(void) { return host_music_dir(); }
int mux_vx_host_window_open(uint32_t w, uint32_t h, const char*) {
  // No window is made here: the size only sets the space that route scales mouse positions into. A
  // zero or over-large size leaves the earlier one in place.
  if (w > 0 && h > 0 && w <= 0x7FFFFFFF && h <= 0x7FFFFFFF) {
    s_vx_w.store(int(w));
    s_vx_h.store(int(h));
  }
  return window_open_other();
}
// The window is shared with game A, so game B closing its own must leave it up.
void mux_vx_host_window_close(void) {}
int mux_vx_host_window_visible(void) { return s_front.load() == MUX_VX && s_visible.load(); }
void mux_vx_host_window_lock_aspect(int) {}
void* mux_vx_host_macos_metal_layer(void) { return host_macos_metal_layer(); }
void mux_vx_host_macos_layer_fit(uint32_t* w, uint32_t* h) { host_macos_layer_fit(w, h); }
void mux_vx_host_message_box(const char* text, const char* title) { message_stderr(text, title, "Vexmoor"); }
// Reads only game B's ring, waiting on the condition for game A USA's pump to fill it; it does not
// poll the host itself.
int mux_vx_host_poll_event(host_event* ev, int ms) { return ring_poll(MUX_VX, ev, ms); }
int mux_vx_host_pad_read(host_pad* pad) { return pad_read(MUX_VX, 0, pad); }
int mux_vx_host_pad_read_n(int n, host_pad* pad) { return pad_read(MUX_VX, n, pad); }
int mux_vx_host_pad_can_rumble(int n) { return host_pad_can_rumble(n); }
int mux_vx_host_pad_rumble(int n, int on) { return host_pad_rumble(n, on); }
host_stream mux_vx_host_stream_open(const char* path, int rate) { return host_stream_open(path, rate); }
uint32_t mux_vx_host_stream_read(host_stream s, float* out, uint32_t frames) {
  return host_stream_read(s, out, frames);
}
void mux_vx_host_stream_close(host_stream s) { host_stream_close(s); }

// ---- game A PAL/Japan --------------------------------------------------------------

void mux_hlvp_host_init(int, char**) { ensure(); }
void mux_hlvp_host_shutdown(void) {}
void mux_hlvp_host_set_app_name(const char*, const char*) {}
const char* mux_hlvp_host_save_dir(void) { return host_save_dir(); }
const char* mux_hlvp_host_game_dir(void) { return host_game_dir(); }
const char* mux_hlvp_host_resource_dir(void) { return host_resource_dir(); }
const char* mux_hlvp_host_cd_dir(void) { return host_cd_dir(); }
const char* mux_hlvp_host_music_dir(void) { return host_music_dir(); }
// The requested size is ignored, and mouse events for this build arrive in window coordinates,
// unscaled.
int mux_hlvp_host_window_open(uint32_t, uint32_t, const char*) { return window_open_other(); }
void mux_hlvp_host_window_close(void) {}
int mux_hlvp_host_window_visible(void) { return s_front.load() == MUX_HLVP && s_visible.load(); }
void mux_hlvp_host_window_lock_aspect(int) {}
void* mux_hlvp_host_window_handle(void) { return host_window_handle(); }
void mux_hlvp_host_window_pixels(uint32_t* w, uint32_t* h) { host_window_pixels(w, h); }
void mux_hlvp_host_present(const void* pixels, int w, int h) {
  if (s_front.load() == MUX_HLVP) host_present(pixels, w, h);
}
void* mux_hlvp_host_macos_metal_layer(void) { return host_macos_metal_layer(); }
void mux_hlvp_host_macos_layer_fit(uint32_t* w, uint32_t* h) { host_macos_layer_fit(w, h); }
void mux_hlvp_host_message_box(const char* text, const char* title) { message_stderr(text, title, "Halvane"); }
int mux_hlvp_host_poll_event(host_event* ev, int ms) { return ring_poll(MUX_HLVP, ev, ms); }
int mux_hlvp_host_pad_read(host_pad* pad) { return pad_read(MUX_HLVP, 0, pad); }
int mux_hlvp_host_pad_read_n(int n, host_pad* pad) { return pad_read(MUX_HLVP, n, pad); }
int mux_hlvp_host_pad_can_rumble(int n) { return host_pad_can_rumble(n); }
int mux_hlvp_host_pad_rumble(int n, int on) { return host_pad_rumble(n, on); }
host_stream mux_hlvp_host_stream_open(const char* path, int rate) { return host_stream_open(path, rate); }
uint32_t mux_hlvp_host_stream_read(host_stream s, float* out, uint32_t frames) {
  return host_stream_read(s, out, frames);
}
void mux_hlvp_host_stream_close(host_stream s) { host_stream_close(s); }

}  // extern "C"

// ---- touch forwarding -------------------------------------------------------------------

static bool jpn_active() { return s_hlv_active.load() == MUX_HLVP; }

// The choice is made anew on each call, so a touch follows the active game A build from the moment
// it changes.
int lu_hlv_view_driving(void) { return jpn_active() ? hlvp_view_driving() : hlv_view_driving(); }
float lu_hlv_race_speed(void) { return jpn_active() ? hlvp_race_speed() : hlv_race_speed(); }
void lu_hlv_touch_tap(float x, float y) { jpn_active() ? hlvp_touch_tap(x, y) : hlv_touch_tap(x, y); }
void lu_hlv_touch_swipe(float dx, float dy) { jpn_active() ? hlvp_touch_swipe(dx, dy) : hlv_touch_swipe(dx, dy); }
void lu_hlv_touch_press(int buttons) { jpn_active() ? hlvp_touch_press(buttons) : hlv_touch_press(buttons); }
void lu_hlv_pointer(int state, float x, float y) { jpn_active() ? hlvp_pointer(state, x, y) : hlv_pointer(state, x, y); }
int lu_hlv_pointer_wanted(void) { return jpn_active() ? hlvp_pointer_wanted() : hlv_pointer_wanted(); }
void lu_hlv_audio_lowpass(int hz) {
  // Both builds get the setting, so it still holds after the active one changes.
  hlv_audio_lowpass(hz);
  hlvp_audio_lowpass(hz);
}
