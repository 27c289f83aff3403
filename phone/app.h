// The phone shell: the app's one window shaped like a landscape phone screen,
// its game view between the safe-area insets under the touch controls, the
// scene's focus changes and the game thread that runs the app (lu_main).
// Everything here runs on the main thread, which runs phone_run's loop.
#pragma once

#include <cstdint>

#include "phone/touch.h"

// What a caller of phone_run may hook: the touch controls' media clock (null:
// the host's clock) and a call after each display tick's composition.
struct PhoneHooks {
  double (*media_now)(void);
  void (*tick)(void* user);
  void* user;
};

// The shell: window (off-screen when headless), view, layout, game thread
// and the display-tick loop. Returns when the window is closed (0) or, in a
// headless run, when the game thread's lu_main has returned (its result).
int phone_run(int argc, char** argv, const PhoneHooks* hooks);

// The screen the window stands for, in points: bounds, the left, right and
// top safe-area insets, and the scale (pixels per point; 0 takes the
// window's own). LU_PHONE_SCREEN=926x428, LU_PHONE_INSETS=47,47,0 and
// LU_PHONE_SCALE; a bad value is reported on standard error and its
// default used.
struct PhoneScreen {
  float w, h;
  float inset_left, inset_right, inset_top;
  float scale;
};
PhoneScreen phone_screen_settings(void);

// One layout pass: the game frame in points, the drawable (the game view in
// pixels) and the whole screen in pixels.
struct PhoneLayout {
  TouchRect game;
  int32_t drawable_w, drawable_h;
  int32_t screen_w, screen_h;
  float scale;
};
// False when the drawable would not be a sane size (no layout is made).
bool phone_layout_of(const PhoneScreen& s, float scale, PhoneLayout* out);

// The view controller's steps: loading the view makes the game view's layer
// (Screen.layer, an off-screen GPU layer) and applies the sound filter;
// each layout pass lays out the touch controls and sets the drawable size;
// an appearance starts the game thread once the drawable is not empty (1
// when this call started it).
void phone_view_load(void);
bool phone_layout(const PhoneScreen& s, float scale);
const PhoneLayout& phone_current_layout(void);
int phone_did_appear(void);

// The scene's focus: resigning drops every touch and posts focus lost;
// becoming active posts focus gained (each once per change).
void phone_resign_active(void);
void phone_become_active(void);

// The game's argument list from the process's: argv[0] (or "lustra"), then
// the first argument starting with "--" and all after it. Heap strings and a
// null-terminated array, never freed.
struct PhoneArgs {
  int argc;
  char** argv;
};
PhoneArgs phone_game_args(int argc, char** argv);
// The process arguments the game thread will get its list from.
void phone_set_process_args(int argc, char** argv);
// Whether the game thread's lu_main has returned, and its result.
bool phone_game_ended(int* result);
