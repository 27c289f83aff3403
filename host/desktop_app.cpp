// The application: its names, its folders, start-up and shutdown.
#include "host/desktop.h"

#include <SDL2/SDL.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Holds the application's names and folders and starts and stops the host. host_init fills the
// folder buffers once and the getters hand out pointers to them, so it has to run before they are
// used. The save folder is built from app_folder, so a new name must be set before host_init.
static const char* app_folder = "Vexmoor 64";
static const char* app_title = "Vexmoor";
static char cd_dir[1024], game_dir[1024], save_dir[1024], music_dir[1024];

int desk_has_display(void) {
  if (!sdl_start(SDL_INIT_VIDEO)) return 0;
  const char* d = SDL_GetCurrentVideoDriver();
  return d && strcmp(d, "dummy") != 0 && strcmp(d, "offscreen") != 0;
}

const char* desk_app_title(void) { return app_title; }

// A null argument keeps the current name. Only the pointers are stored, so the strings must
// outlive their use here.
extern "C" void host_set_app_name(const char* folder, const char* title) {
  if (folder) app_folder = folder;
  if (title) app_title = title;
}

static int is_dir(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The environment wins and isn't checked; rel counts only if it exists under the working
// directory. buf must hold 1024 bytes.
static void set_dir(char* buf, const char* env, const char* rel, const char* fallback_fmt) {
  if (const char* v = getenv(env)) snprintf(buf, 1024, "%s", v);
  else if (rel && is_dir(rel)) snprintf(buf, 1024, "%s", rel);
  else snprintf(buf, 1024, fallback_fmt, sdl_program_dir());
}

extern "C" void host_init(int argc, char** argv) {
  (void)argc;
  (void)argv;
  sdl_start(SDL_INIT_VIDEO);
  sdl_start(SDL_INIT_GAMECONTROLLER);
  set_dir(cd_dir, "VX_CDROOT", "reference/vexmoor/data/disc", "%s/disc");
  // Falls back to the disc folder, so cd_dir has to be set first.
  if (const char* v = getenv("VX_GAMEDIR")) snprintf(game_dir, sizeof game_dir, "%s", v);
  else snprintf(game_dir, sizeof game_dir, "%s", cd_dir);
  if (const char* v = getenv("VX_SAVEDIR")) {
    snprintf(save_dir, sizeof save_dir, "%s", v);
  } else {
    char home[1024];
    const char* base = sdl_data_home(home, sizeof home);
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
  // Looked up on each call, so null means there is no music folder at that moment.
  return music_dir[0] && is_dir(music_dir) ? music_dir : nullptr;
}

extern "C" const char* host_resource_dir(void) {
  if (const char* v = getenv("VX_RESDIR")) return v;
  return sdl_program_dir();
}

extern "C" void host_shutdown(void) {
  host_audio_close();
  host_window_close();
}
