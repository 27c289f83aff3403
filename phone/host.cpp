// The phone host: its folders, the shell's layer as the window, the event
// queue with its waits, message boxes, start-up and shutdown. Pads are in
// host_pads.cpp; audio output and streams are the SDL hosts' shared ones.
#include "phone/host.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "app/vx_hooks.h"
#include "host/sdl.h"
#include "phone/screen.h"

namespace {

// Read once, when host_save_dir first runs; a name set after that does not move the folder. Only
// the pointer is kept, so the caller's string must stay valid until then.
const char* s_app_folder = "Halvane Lustra";

// mkdir -p; creation errors are left to the callers' file writes.
void make_dirs(const std::string& path) {
  std::string p = path;
  // Starts at 1 so that a leading slash is not cut down to an empty path. Each later slash briefly
  // becomes the string's end: "/a/b" makes "/a", then "/a/b".
  for (size_t i = 1; i < p.size(); ++i) {
    if (p[i] != '/') continue;
    p[i] = 0;
    mkdir(p.c_str(), 0755);
    p[i] = '/';
  }
  mkdir(p.c_str(), 0755);
}

std::string resource_path() {
  const char* r = host_resource_dir();
  return r && *r ? r : ".";
}

// The lock and condition are made at first use, by whichever thread posts or polls first;
// call_once keeps two threads from making them twice. Call ready() before touching m, cond or
// queue.
struct Events {
  std::once_flag once;
  host_mutex m = nullptr;
  host_cond cond = nullptr;
  std::deque<host_event> queue;
  void ready() {
    std::call_once(once, [this] {
      m = host_mutex_new();
      cond = host_cond_new();
    });
  }
};
Events s_events;

}  // namespace

// ---- folders --------------------------------------------------------------------

extern "C" void host_set_app_name(const char* folder, const char*) {
  if (folder) s_app_folder = folder;
}

// Each folder is fixed at its first request.
extern "C" const char* host_save_dir(void) {
  static const std::string dir = [] {
    char home[1024];
    const char* base = sdl_data_home(home, sizeof home);
    std::string d = std::string(base ? base : ".") + "/" + s_app_folder;
    make_dirs(d);
    return d;
  }();
  return dir.c_str();
}

extern "C" const char* host_resource_dir(void) {
  // Looked up anew at each call, but host_cd_dir and host_music_dir keep the folder they first
  // derived from it.
  if (const char* v = getenv("VX_RESDIR")) return v;
  return sdl_program_dir();
}

extern "C" const char* host_cd_dir(void) {
  static const std::string dir = resource_path() + "/disc";
  return dir.c_str();
}

extern "C" const char* host_game_dir(void) { return host_cd_dir(); }

// The music folder only when it holds the first track as FLAC.
extern "C" const char* host_music_dir(void) {
  static const std::string dir = [] {
    const std::string music = resource_path() + "/music/cd";
    struct stat st;
    return stat((music + "/track02.flac").c_str(), &st) == 0 && S_ISREG(st.st_mode) ? music : std::string();
  }();
  return dir.empty() ? nullptr : dir.c_str();
}

extern "C" void host_init(int, char**) {}
extern "C" void host_shutdown(void) { host_audio_close(); }

// ---- window: the shell's layer ------------------------------------------------------

extern "C" int host_window_open(uint32_t, uint32_t, const char*) { return Screen::layer != nullptr; }
extern "C" void host_window_close(void) {}
extern "C" void host_window_lock_aspect(int) {}
extern "C" int host_window_visible(void) { return Screen::layer != nullptr; }
extern "C" void host_window_fullscreen(int) {}
extern "C" int host_window_fullscreen_now(void) { return 1; }
extern "C" void* host_macos_metal_layer(void) { return Screen::layer; }
extern "C" void* host_window_handle(void) { return Screen::layer; }

extern "C" void host_window_pixels(uint32_t* w, uint32_t* h) {
  host_mutex m = Screen::lock();
  host_mutex_lock(m);
  if (w) *w = uint32_t(Screen::w);
  if (h) *h = uint32_t(Screen::h);
  host_mutex_unlock(m);
}

extern "C" void host_macos_layer_fit(uint32_t* w, uint32_t* h) { host_window_pixels(w, h); }
// Pictures reach the screen through the layer, whose last one compositor_tick reads back, so there
// is nothing to do here.
extern "C" void host_present(const void*, int, int) {}

extern "C" void host_message_box(const char* text, const char* title) {
  fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
}

VX_NS_BEGIN
int32_t lu_phone(void) { return 1; }
VX_NS_END

// ---- events ---------------------------------------------------------------------

void phone_event_post(const host_event* ev) {
  if (!ev) return;
  s_events.ready();
  host_mutex_lock(s_events.m);
  s_events.queue.push_back(*ev);
  host_cond_broadcast(s_events.cond);
  host_mutex_unlock(s_events.m);
}

// A negative ms waits until an event comes, 0 only looks, and a positive one waits that long at
// most. Returns 1 when an event was taken.
extern "C" int host_poll_event(host_event* ev, int ms) {
  s_events.ready();
  host_mutex_lock(s_events.m);
  const bool forever = ms < 0;
  // Fixed once before the loop, so a wake-up that finds the queue empty does not lengthen the
  // total wait.
  const uint64_t deadline = host_ticks_ns() + uint64_t(ms > 0 ? ms : 0) * 1000000u;
  while (s_events.queue.empty() && ms != 0) {
    uint32_t wait = HOST_WAIT_FOREVER;
    if (!forever) {
      const uint64_t now = host_ticks_ns();
      if (now >= deadline) break;
      // Rounded up, so a remainder under a millisecond waits 1 ms instead of spinning on waits of
      // 0.
      wait = uint32_t((deadline - now + 999999u) / 1000000u);
    }
    host_cond_wait(s_events.cond, s_events.m, wait);
  }
  int got = 0;
  if (!s_events.queue.empty()) {
    // With a null ev the event is still removed and counted.
    if (ev) *ev = s_events.queue.front();
    s_events.queue.pop_front();
    got = 1;
  }
  host_mutex_unlock(s_events.m);
  return got;
}
