// The suites' phone host (fake_phone.h).
#include "tests/app/fake_phone.h"

#include <cstdio>

// Holds both the answers a test prepares and the record of what was called; the functions below
// keep no other state.
fake_phone_state g_phone;

extern "C" {
void host_set_app_name(const char*, const char*) {}
void host_init(int, char**) { g_phone.inits++; }
void host_shutdown(void) {}
// The save, game, resource and disc folders are all the same one. The pointer belongs to save_dir
// and may dangle once that string changes.
const char* host_save_dir(void) { return g_phone.save_dir.c_str(); }
const char* host_game_dir(void) { return g_phone.save_dir.c_str(); }
const char* host_resource_dir(void) { return g_phone.save_dir.c_str(); }
const char* host_cd_dir(void) { return g_phone.save_dir.c_str(); }
const char* host_music_dir(void) { return nullptr; }
// The requested size is recorded even when window_ok makes the open fail.
int host_window_open(uint32_t w, uint32_t h, const char*) {
  g_phone.open_w = w;
  g_phone.open_h = h;
  return g_phone.window_ok;
}
void host_window_close(void) {}
int host_window_visible(void) { return g_phone.visible; }
void host_window_lock_aspect(int) {}
void host_window_fullscreen(int on) { g_phone.fullscreen = on; }
// Always 1, whatever host_window_fullscreen last stored.
int host_window_fullscreen_now(void) { return 1; }
void* host_window_handle(void) { return g_phone.layer; }
// Always 640 x 480, not the size given to host_window_open; either pointer may be null.
void host_window_pixels(uint32_t* w, uint32_t* h) {
  if (w) *w = 640;
  if (h) *h = 480;
}
void* host_macos_metal_layer(void) { return g_phone.layer; }
void host_macos_layer_fit(uint32_t* w, uint32_t* h) { host_window_pixels(w, h); }
void host_present(const void*, int, int) {}
void host_message_box(const char*, const char*) {}
// Hands events out oldest first and returns 0 at once when none are left, whatever the second
// argument.
int host_poll_event(host_event* ev, int) {
  if (g_phone.events.empty()) return 0;
  *ev = g_phone.events.front();
  g_phone.events.pop_front();
  return 1;
}
int host_pad_read(host_pad* pad) {
  g_phone.pads_read.push_back(0);
  *pad = g_phone.pad;
  return 1;
}
// Every pad number gets the same state; pads_read tells which one was asked for, with
// host_pad_read logged as 0.
int host_pad_read_n(int n, host_pad* pad) {
  g_phone.pads_read.push_back(n);
  *pad = g_phone.pad;
  return 1;
}
// A number other than 0 or 1 counts as an empty name: the buffer becomes "" and the result is 0. A
// name too long for the buffer is cut but still returns 1.
int host_pad_name_n(int n, char* buf, int len) {
  const std::string name = n == 0 || n == 1 ? g_phone.pad_names[n] : "";
  if (buf && len > 0) snprintf(buf, size_t(len), "%s", name.c_str());
  return !name.empty();
}
int host_pad_can_rumble(int) { return 0; }
int host_pad_rumble(int, int) { return 0; }
// Refused attempts count in audio_opens too, but rate and callback are stored only on success. The
// callback is never called here; a test can call it through audio_fn, which stays set after
// host_audio_close.
int host_audio_open(int rate, host_audio_fn fn, void*) {
  g_phone.audio_opens++;
  if (!g_phone.audio_ok) return 0;
  g_phone.audio_rate = rate;
  g_phone.audio_fn = fn;
  return 1;
}
void host_audio_close(void) { g_phone.audio_closes++; }
host_stream host_stream_open(const char*, int) { return nullptr; }
uint32_t host_stream_read(host_stream, float*, uint32_t) { return 0; }
void host_stream_close(host_stream) {}
}
