// The touch controls: a transparent surface over the game view that turns
// fingers into the touch pad (wheel and brake while driving), taps, swipes
// and a pointer for the menus, and two- and three-finger gestures. All of it
// but the touch pad's sample runs on the shell's main thread.
#pragma once

#include <cstdint>
#include <string>

#include "phone/touchpad.h"

// What the controls call of the games; the shell installs the app's table
// (touch_game_app), tests a fake one. A null entry does nothing (and answers
// 0).
struct TouchGame {
  int (*front_b)(void);  // game B is the front build
  int32_t (*vx_driving)(void);
  void (*vx_key)(int32_t k);
  void (*vx_tap)(float x, float y);
  int (*hlv_driving)(void);
  float (*hlv_speed)(void);
  void (*hlv_tap)(float x, float y);
  void (*hlv_swipe)(float dx, float dy);
  void (*hlv_press)(int buttons);
  void (*hlv_pointer)(int state, float x, float y);
  int (*hlv_pointer_wanted)(void);
  void (*hlv_lowpass)(int hz);
  double (*now)(void);  // media time in seconds
};
void touch_game_install(const TouchGame* g);
// The app's table (touch_app.cpp, library phone_touch_app): game B's
// hand-off entries while it is front, the multiplexer's lu_hlv_* otherwise.
const TouchGame* touch_game_app(double (*media_now)(void));

struct TouchRect {
  float x, y, w, h;
};
struct TouchFinger {
  uint64_t id;
  float x, y;  // surface points
};

enum TouchRole { touch_wheel, touch_brake, touch_menu, touch_paint, touch_none };

// The views' state, for the look and the compositor.
struct TouchViews {
  bool wheel_shown;
  float wheel_x, wheel_y, wheel_deg;  // centre, rotation
  bool pedal_shown, pedal_pressed;
  float pedal_x, pedal_y, pedal_alpha, pedal_scale;
  bool pause_shown, pause_lit;
  float pause_x, pause_y, pause_alpha;
  std::string note;  // text with its blanks
  float note_x, note_y;
  double note_at;  // media time it was shown, < 0 never
};
const TouchViews& touch_views(void);
// The note's opacity at media time t: 1 for 1.6 s, then fading over 0.4 s.
float touch_note_alpha(double t);
// The same for a note shown at media time `at` (< 0 or NaN: never).
float touch_note_fade(double at, double t);

// Layout: the surface's size, its top safe-area inset and the game view's
// frame (positions sent to the games are fractions of it).
void touch_layout(float w, float h, float inset_top, TouchRect game_frame);
// Finger events, one or more touches at a time.
void touch_down(const TouchFinger* f, int n);
void touch_move(const TouchFinger* f, int n);
void touch_up(const TouchFinger* f, int n);
void touch_cancel(const TouchFinger* f, int n);
// Once per screen refresh.
void touch_tick(void);
// Drops every finger, the gesture, the wheel, pedal and paint state and
// zeroes the touch pad.
void touch_reset(void);
// An SDL event as touches (touch_sdl.cpp): fingers scaled to the surface's
// size in points, the mouse by the window's size; 1 when it was a touch or
// mouse event.
union SDL_Event;
int touch_sdl_event(const SDL_Event* e, float surface_w, float surface_h, float window_w, float window_h);
// The role a finger holds (touch_none for an unknown one).
TouchRole touch_role(uint64_t id);
// Position as fractions of the game frame, not clamped.
void touch_fraction(float x, float y, float* fx, float* fy);

// The sound filter's cut-off: "audioLowpassHz" of defaults.cfg in the save
// folder, 5000 when absent or bad; the step stores the next setting, applies
// it to both game A builds and returns the note's text.
int audio_filter_current(void);
// Applies a cut-off (0 off) to both game A builds.
void touch_lowpass(int hz);
std::string audio_filter_step(void);
