// The app's options (lustra.cfg) and control bindings (controls.cfg), shared
// by the three builds, and the controller banner.
#pragma once

#include <cstdint>

// The current value of app option 0 to 8 (loaded on first use); 0 above 8.
// Option 2: show the frame rate.
int lu_option(unsigned index);
// Writes "PLAYER 1: %s" and, with a second pad, "PLAYER 2: %s" into the two
// 48-byte lines; how many lines are to be shown now (0 outside the 3,000 ms
// after the set of controllers last changed).
int lu_pad_banner(char lines[2][48]);
// The clock lu_pad_banner reads, in milliseconds: null (the start) for the
// host's monotonic one. A deterministic run installs its virtual clock, so
// that what its frames show does not follow the machine's speed.
void lu_pad_banner_clock(uint64_t (*now_ms)(void));

// The app's options and bindings as game A's menus change them.
// Sets an option (forced options keep their default, values are clamped).
void lu_option_set(unsigned index, int value);
// The label of action 0 .. 15, "" above.
const char* lu_action_name(unsigned action);
// A player's (0 or 1) pad button (pad non-zero; -1 none) or key (DirectInput
// scan code; 0 none) for an action; -1 or 0 out of range.
int lu_bind(unsigned player, unsigned action, int pad);
// Binds a key or pad button to an action and takes it from the player's
// other actions of the same kind.
void lu_bind_set(unsigned player, unsigned action, int pad, int value);
// Restores a player's default bindings.
void lu_bind_reset(unsigned player);
// The label of a pad button (pad 1) or key, cut to fit size; returns buffer.
char* lu_bind_label(int pad, int value, char* buffer, int size);

// Fills the defaults, reads lustra.cfg from the save folder, applies the
// LU_OPT_<NAME> overrides and applies all nine options to the builds.
void lu_options_load();
// The default bindings, then controls.cfg (a file without its version line
// is rewritten with the defaults).
void lu_controls_load();
// Game B's string override (asked first by its string lookup): the exit
// prompt (id 244) under the player's start binding; null for other ids.
const char* lu_vx_string(int id);
