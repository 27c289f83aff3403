// Temporary stand-in for the desktop host's window, event, pad and audio
// side, linked only while the host library is not part of the build. It has
// no window, no events and no audio; message boxes go to standard error;
// the folders come from VX_CDROOT, VX_GAMEDIR, VX_SAVEDIR, VX_MUSICDIR and
// VX_RESDIR, each "." when unset (the music folder only when set).
#include "host/host.h"

#include <cstdio>
#include <cstdlib>

namespace {
char s_cd[1024] = ".", s_game[1024] = ".", s_save[1024] = ".";

void from_env(char* out, const char* var, const char* deflt) {
  const char* v = getenv(var);
  snprintf(out, 1024, "%s", v ? v : deflt);
}
}  // namespace

extern "C" {

void host_set_app_name(const char*, const char*) {}

void host_init(int, char**) {
  from_env(s_cd, "VX_CDROOT", ".");
  from_env(s_game, "VX_GAMEDIR", s_cd);
  from_env(s_save, "VX_SAVEDIR", ".");
  host_mkdir(s_save);
}

const char* host_cd_dir(void) { return s_cd; }
const char* host_game_dir(void) { return s_game; }
const char* host_save_dir(void) { return s_save; }
const char* host_music_dir(void) { return getenv("VX_MUSICDIR"); }
const char* host_resource_dir(void) {
  const char* v = getenv("VX_RESDIR");
  return v ? v : ".";
}
void host_shutdown(void) {}

int host_window_open(uint32_t, uint32_t, const char*) { return 0; }
void host_window_close(void) {}
void host_window_lock_aspect(int) {}
int host_window_visible(void) { return 0; }
void host_window_fullscreen(int) {}
int host_window_fullscreen_now(void) { return 0; }
void* host_macos_metal_layer(void) { return nullptr; }
void* host_window_handle(void) { return nullptr; }
void host_window_pixels(uint32_t* w, uint32_t* h) {
  if (w) *w = 0;
  if (h) *h = 0;
}
void host_macos_layer_fit(uint32_t* w, uint32_t* h) { host_window_pixels(w, h); }
void host_present(const void*, int, int) {}
void host_message_box(const char* text, const char* title) {
  fprintf(stderr, "%s: %s\n", title ? title : "Vexmoor", text ? text : "");
}

int host_poll_event(host_event*, int ms) {
  if (ms > 0) host_sleep_ms(uint32_t(ms));
  while (ms < 0) host_sleep_ms(1000);
  return 0;
}
int host_pad_read(host_pad*) { return 0; }
int host_pad_read_n(int, host_pad*) { return 0; }
int host_pad_name_n(int, char* buf, int len) {
  if (buf && len > 0) buf[0] = 0;
  return 0;
}
int host_pad_can_rumble(int) { return 0; }
int host_pad_rumble(int, int) { return 0; }

int host_audio_open(int, host_audio_fn, void*) { return 0; }
void host_audio_close(void) {}
host_stream host_stream_open(const char*, int) { return nullptr; }
uint32_t host_stream_read(host_stream, float*, uint32_t) { return 0; }
void host_stream_close(host_stream) {}

}  // extern "C"
