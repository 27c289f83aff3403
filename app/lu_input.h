// The app layer's bindings and pause menu (the calls game A's input makes).
#pragma once

#include <cstdint>

#include "host/host.h"

// That player's (0 or 1) keys, from the key-down table by scan code, and pad
// (or none) as console buttons and stick under the app's bindings for menus.
void lu_player_menu(int player, const uint8_t* keys, const host_pad* pad, uint16_t* buttons, int8_t* x, int8_t* y);
// That player's action bits under the app's bindings.
uint32_t lu_player_actions(int player, const uint8_t* keys, const host_pad* pad);
// Polls the pause button (context 0 game A's frame-end hold, 1 a race) and
// opens the pause menu on a press; 1 while the menu is open.
int lu_pause_poll(int32_t context);
