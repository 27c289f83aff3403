// The host multiplexer: each game build's host calls land here through its
// table (mux_hlv_host_* game A USA, mux_vx_host_* game B, mux_hlvp_host_*
// game A PAL/Japan) and reach the phone host, are answered from the
// multiplexer's state or are swallowed. The front build alone gets input
// events, pads and the window; three event rings carry events to the builds;
// one audio device plays the mix of the builds' callbacks (mux_audio.cpp).
#pragma once

#include <cstdint>

#include "host/host.h"

// Build numbers: of the front build, the active game A build, the event
// rings and the audio slots.
enum mux_game { MUX_HLV = 0, MUX_VX = 1, MUX_HLVP = 2 };

extern "C" {
#define HOST_ROUTED(result, name, params, args, usa, b, jpn)                          \
  HOST_ROUTE_WHEN(0, usa, b, jpn, result HOST_ROUTE_MUX(0, name) params;)            \
  HOST_ROUTE_WHEN(1, usa, b, jpn, result HOST_ROUTE_MUX(1, name) params;)            \
  HOST_ROUTE_WHEN(2, usa, b, jpn, result HOST_ROUTE_MUX(2, name) params;)
#include "host/host_routed.inc"
#undef HOST_ROUTED
}

// Makes build f front: the old front's held keys get their key-ups, the
// music targets jump; every waiting pump wakes.
void mux_front(int f);
int mux_front_game(void);
// The game A build that holds the turn (0 or 2).
void mux_hlv_active(int g);
int mux_hlv_active_game(void);

// The phone shell's touch calls, forwarded to the active game A build.
int lu_hlv_view_driving(void);
float lu_hlv_race_speed(void);
void lu_hlv_touch_tap(float x, float y);
void lu_hlv_touch_swipe(float dx, float dy);
void lu_hlv_touch_press(int buttons);
void lu_hlv_pointer(int state, float x, float y);
int lu_hlv_pointer_wanted(void);
void lu_hlv_audio_lowpass(int hz);

// The quit hook of game B and the pause menu: the app never quits on a
// game's request (0).
int lu_quit(void);

// ---- the audio mixer (mux_audio.cpp) ----------------------------------------
// Recomputes the music and effects targets; jump also moves game A's gain
// to its target at once.
void music_targets(int jump);
// The soundtrack option (0 game B's CD music, else game A's music).
void mux_music(int soundtrack);
// Music and effects volume options, 0 .. 10.
void mux_volumes(int music, int effects);
// The pause menu silences game B's effects.
void mux_pause_quiet(int quiet);
// The device's pull callback: the builds' audio summed and soft-clipped.
void mix(float* out, int frames, void* user);
