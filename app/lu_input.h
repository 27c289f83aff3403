// The app's player input mapping: the shared bindings turned into the
// console-style pad words both engines read (buttons in the console's layout,
// sticks -80..80), and the controller banner. keys is a 256-byte key-down
// table by DirectInput scan code (or null), pad the player's pad (or null).
#pragma once

#include <cstdint>

#include "host/host.h"

// Driving input of player 0 or 1 (others have no bindings).
void lu_player_drive(int player, const uint8_t* keys, const host_pad* pad, uint16_t* buttons, int8_t* x, int8_t* y);
// That player's (0 or 1) keys and pad (or none) as console buttons and stick
// for menus: player 0 uses the fixed menu keys, player 1 its bindings when it
// has no pad.
void lu_player_menu(int player, const uint8_t* keys, const host_pad* pad, uint16_t* buttons, int8_t* x, int8_t* y);
// That player's action bits under the app's bindings (bit i: action i down;
// the stick pushed far left or right adds the steering bits).
uint32_t lu_player_actions(int player, const uint8_t* keys, const host_pad* pad);
// The banner as it stands at a monotonic time in milliseconds (lu_pad_banner
// asks it with the host's clock).
int lu_pad_banner_at(char lines[2][48], uint64_t now_ms);
// Polls the pause button (context 0 game A's frame-end hold, 1 a race) and
// opens the pause menu on a press; 1 while the menu is open.
int lu_pause_poll(int32_t context);
