// The application: SDL start-up, the application's names, its folders and
// shutdown.
#include "host/desktop.h"

#include <SDL2/SDL.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

static const char* app_folder = "Vexmoor 64";
static const char* app_title = "Vexmoor";
static char cd_dir[1024], game_dir[1024], save_dir[1024], music_dir[1024];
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

int desk_sdl(uint32_t flags) {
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

int desk_has_display(void) {
  if (!desk_sdl(SDL_INIT_VIDEO)) return 0;
  const char* d = SDL_GetCurrentVideoDriver();
  return d && strcmp(d, "dummy") != 0 && strcmp(d, "offscreen") != 0;
}

const char* desk_app_title(void) { return app_title; }

extern "C" void host_set_app_name(const char* folder, const char* title) {
  if (folder) app_folder = folder;
  if (title) app_title = title;
}

static int is_dir(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder of the running program, "." when it cannot be found.
static const char* bundle_dir(void) {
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

// The per-user data folder: $XDG_DATA_HOME when absolute, else
// ~/.local/share, created when missing; null without a home folder.
static const char* data_home(char* buf, size_t cap) {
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

static void set_dir(char* buf, const char* env, const char* rel, const char* fallback_fmt) {
  if (const char* v = getenv(env)) snprintf(buf, 1024, "%s", v);
  else if (rel && is_dir(rel)) snprintf(buf, 1024, "%s", rel);
  else snprintf(buf, 1024, fallback_fmt, bundle_dir());
}

extern "C" void host_init(int argc, char** argv) {
  (void)argc;
  (void)argv;
  desk_sdl(SDL_INIT_VIDEO);
  desk_sdl(SDL_INIT_GAMECONTROLLER);
  set_dir(cd_dir, "VX_CDROOT", "reference/vexmoor/data/disc", "%s/disc");
  if (const char* v = getenv("VX_GAMEDIR")) snprintf(game_dir, sizeof game_dir, "%s", v);
  else snprintf(game_dir, sizeof game_dir, "%s", cd_dir);
  if (const char* v = getenv("VX_SAVEDIR")) {
    snprintf(save_dir, sizeof save_dir, "%s", v);
  } else {
    char home[1024];
    const char* base = data_home(home, sizeof home);
    if (snprintf(save_dir, sizeof save_dir, "%s/%s", base ? base : ".", app_folder) >= int(sizeof save_dir))
      save_dir[sizeof save_dir - 1] = 0;  // cut at the buffer, as every folder is
  }
  host_mkdir(save_dir);
  set_dir(music_dir, "VX_MUSICDIR", "build/vexmoor/macos-metal/extract/music/cd", "%s/music/cd");
}

extern "C" const char* host_cd_dir(void) { return cd_dir; }
extern "C" const char* host_game_dir(void) { return game_dir; }
extern "C" const char* host_save_dir(void) { return save_dir; }

extern "C" const char* host_music_dir(void) {
  return music_dir[0] && is_dir(music_dir) ? music_dir : nullptr;
}

extern "C" const char* host_resource_dir(void) {
  if (const char* v = getenv("VX_RESDIR")) return v;
  return bundle_dir();
}

extern "C" void host_shutdown(void) {
  host_audio_close();
  host_window_close();
}
