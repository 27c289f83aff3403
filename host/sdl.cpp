// SDL start-up with the hints both hosts want, and the folders they start from.
#include "host/sdl.h"

#include <SDL2/SDL.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

static char resource_dir[1024];  // the executable's folder, filled on first use
static std::once_flag resource_once;

// 1 when the Wayland client library could reach a compositor: a socket
// handed over, an absolute display path, or a runtime folder to look in.
// Without one it can only fail, and says so on standard error.
static bool wayland_reachable(void) {
  const char* sock = getenv("WAYLAND_SOCKET");
  const char* disp = getenv("WAYLAND_DISPLAY");
  const char* run = getenv("XDG_RUNTIME_DIR");
  return (sock && *sock) || (disp && disp[0] == '/') || (run && run[0] == '/');
}

static std::mutex sdl_lock;
static uint32_t sdl_failed;  // subsystems that would not start; not retried

int sdl_start(uint32_t flags) {
  std::lock_guard<std::mutex> g(sdl_lock);
  static bool hinted = false;
  if (!hinted) {
    hinted = true;
    // Signals keep their default meaning (host_kill stops a child program);
    // closing the window is a close request, never a quit of its own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // With no driver named and no way to Wayland, SDL tries the other
    // display drivers only (a named driver, SDL_VIDEODRIVER, still decides).
    const char* driver = getenv("SDL_VIDEODRIVER");
    if ((!driver || !*driver) && !wayland_reachable())
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,kmsdrm", SDL_HINT_OVERRIDE);
  }
  uint32_t missing = flags & ~SDL_WasInit(flags);
  if (!missing) return 1;
  if (missing & sdl_failed) return 0;
  if (SDL_InitSubSystem(missing) != 0) {
    sdl_failed |= missing;
    return 0;
  }
  return 1;
}

const char* sdl_program_dir(void) {
  std::call_once(resource_once, [] {
    char exe[1024];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
      snprintf(resource_dir, sizeof resource_dir, ".");
      return;
    }
    exe[n] = 0;
    char* slash = strrchr(exe, '/');
    if (slash == exe) slash[1] = 0;
    else if (slash) *slash = 0;
    snprintf(resource_dir, sizeof resource_dir, "%s", slash ? exe : ".");
  });
  return resource_dir;
}

const char* sdl_data_home(char* buf, size_t cap) {
  const char* xdg = getenv("XDG_DATA_HOME");
  const char* home = getenv("HOME");
  if (xdg && xdg[0] == '/') snprintf(buf, cap, "%s", xdg);
  else if (home && home[0]) snprintf(buf, cap, "%s/.local/share", home);
  else return nullptr;
  for (char* p = buf + 1; *p; p++) {
    if (*p != '/') continue;
    *p = 0;
    mkdir(buf, 0700);
    *p = '/';
  }
  mkdir(buf, 0700);
  return buf;
}
