// The suites' builds and hand-off (fake_builds.h).
#include "tests/app/fake_builds.h"

#include "app/lu_main.h"
#include "app/mux.h"

// Shared by every fake below and not reset here, so counts and recorded calls add up until a test
// clears them.
fake_builds_state g_builds;

extern "C" {
int hlv_main(int argc, char** argv) { return g_builds.hlv_main ? g_builds.hlv_main(argc, argv) : 0; }
// Arguments and count are recorded before the test's body runs, so that body can already inspect
// them.
int hlvp_main(int argc, char** argv) {
  g_builds.hlvp_argv.assign(argv, argv + argc);
  // argv must have a null after its last argument, as main's does. If it doesn't, an extra "(not
  // ended)" entry makes a comparison of the arguments fail.
  if (argv[argc]) g_builds.hlvp_argv.push_back("(not ended)");
  g_builds.hlvp_mains++;
  return g_builds.hlvp_main ? g_builds.hlvp_main(argc, argv) : 0;
}
int vx_main(int argc, char** argv) {
  g_builds.vx_mains++;
  return g_builds.vx_main ? g_builds.vx_main(argc, argv) : 0;
}
// This and the five setters below return the value just stored, that is fn itself, not the one it
// replaces.
hlv_other_engine_fn hlv_other_engine(hlv_other_engine_fn fn) { return g_builds.hlv_other = fn; }
hlv_other_engine_fn hlvp_other_engine(hlv_other_engine_fn fn) { return g_builds.hlvp_other = fn; }
hlv_race_engine_fn hlv_race_engine(hlv_race_engine_fn fn) { return g_builds.hlv_race = fn; }
hlv_race_engine_fn hlvp_race_engine(hlv_race_engine_fn fn) { return g_builds.hlvp_race = fn; }
hlv_menus_engine_fn hlv_menus_engine(hlv_menus_engine_fn fn) { return g_builds.hlv_menus = fn; }
hlv_menus_engine_fn hlvp_menus_engine(hlv_menus_engine_fn fn) { return g_builds.hlvp_menus = fn; }
// Leaves no record, unlike its hlvp twin, which appends each value so that a test can check their
// order.
void hlv_boot_to_menu(int32_t) {}
void hlvp_boot_to_menu(int32_t on) { g_builds.boot_to_menu.push_back(on); }
// The two speeds differ (1 and 2), so the result alone shows which build was asked; the call list
// shows it too.
float hlv_race_speed(void) {
  g_builds.calls.push_back("hlv_race_speed");
  return 1.0f;
}
float hlvp_race_speed(void) {
  g_builds.calls.push_back("hlvp_race_speed");
  return 2.0f;
}
int hlv_flag(int n) { return n >= 0 && n < 2 ? g_builds.flag[0][n] : 0; }
int hlvp_flag(int n) { return n >= 0 && n < 2 ? g_builds.flag[1][n] : 0; }
void hlv_flag_set(int n, int v) {
  if (n >= 0 && n < 2) g_builds.flag[0][n] = v;
}
void hlvp_flag_set(int n, int v) {
  if (n >= 0 && n < 2) g_builds.flag[1][n] = v;
}
void hlv_music_mute(int on) { g_builds.mute[0] = on; }
void hlvp_music_mute(int on) { g_builds.mute[1] = on; }
void hlv_audio_lowpass(int) { g_builds.calls.push_back("hlv_audio_lowpass"); }
void hlvp_audio_lowpass(int) { g_builds.calls.push_back("hlvp_audio_lowpass"); }
// Fixed answers that differ between the builds, so a caller that asks the wrong one gets the
// opposite result.
int hlv_view_driving(void) { return 0; }
int hlvp_view_driving(void) { return 1; }
void hlv_touch_tap(float, float) { g_builds.calls.push_back("hlv_touch_tap"); }
void hlvp_touch_tap(float, float) { g_builds.calls.push_back("hlvp_touch_tap"); }
void hlv_touch_swipe(float, float) { g_builds.calls.push_back("hlv_touch_swipe"); }
void hlvp_touch_swipe(float, float) { g_builds.calls.push_back("hlvp_touch_swipe"); }
void hlv_touch_press(int) { g_builds.calls.push_back("hlv_touch_press"); }
void hlvp_touch_press(int) { g_builds.calls.push_back("hlvp_touch_press"); }
void hlv_pointer(int, float, float) { g_builds.calls.push_back("hlv_pointer"); }
void hlvp_pointer(int, float, float) { g_builds.calls.push_back("hlvp_pointer"); }
int hlv_pointer_wanted(void) { return 0; }
// Returns the texels pointer, so a font without texels gives null even though all the outputs have
// been filled in.
const void* hlv_font_get(int size, const void** pixels, int* stride, int* height, int* gap, const void** starts,
                         const void** charmap, const void** shade) {
  // An unknown size leaves the outputs untouched.
  if (size != 0 && size != 1) return nullptr;
  const fake_builds_state::font& f = g_builds.fonts[size];
  *pixels = f.texels, *stride = f.stride, *height = f.height, *gap = f.gap;
  *starts = f.starts, *charmap = f.charmap, *shade = f.shade;
  return f.texels;
}
int hlvp_pointer_wanted(void) { return 0; }

void vx_music_gain(float g) { g_builds.vx_gain = g; }
void vx_effects_gain(float g) { g_builds.vx_fx_gain = g; }
void vx_effects_quiet(int32_t q) { g_builds.vx_quiet = q; }
float vx_music_volume(void) { return g_builds.vx_volume; }
void vx_flag_set(int32_t i, int32_t v) {
  if (i >= 0 && i < 2) g_builds.vx_flag[i] = v;
}

void vx_race_serve(void) { g_builds.serves++; }
// The front game is sampled before race_run is called, so it shows what was in front as the race
// began. Without a race_run the result is 1 and *r is left unwritten.
int32_t vx_race_run(const race_request* q, race_result* r) {
  g_builds.front_in_run = mux_front_game();
  return g_builds.race_run ? g_builds.race_run(q, r) : 1;
}
// Shares front_in_run with vx_race_run, so the value there belongs to whichever of the two ran
// last.
int32_t vx_menus_run(void) {
  g_builds.front_in_run = mux_front_game();
  return 1;
}
void vx_race_click(float x, float y) { g_builds.clicks.push_back({x, y}); }
void vx_race_gone(void) { g_builds.gone++; }
void vx_race_quit(void) { g_builds.quits++; }
}

