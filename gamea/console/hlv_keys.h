// The key map: one row per console action with two keys (Windows virtual-key
// codes, 0 = none) and two host pad buttons (bit numbers of host_pad, -1 =
// none), loaded lazily from "keys.cfg" in the save folder and rewritten whole
// after every change; key captures for the keys screen; names and labels.
#pragma once

#include <cstddef>

#include "gamea/console/hlv.h"

HLV_BEGIN

enum : s32 {
  HLV_KEY_ROWS = 18,
  HLV_KEY_STICK_UP = 14,  // rows 14 .. 17 move the stick
  HLV_KEY_ESCAPE = 27,
};

// A row of the key table: label, name in keys.cfg, console buttons, default
// keys and pad buttons.
struct hlv_key_row {
  const char* label;
  const char* name;
  u16 buttons;
  u8 keys[2];
  s8 pads[2];
};
extern const hlv_key_row k_in[HLV_KEY_ROWS];

// The bindings in use (loaded on first use).
void hlv_keys_load();
u8 hlv_keys_key(s32 action, s32 slot);
s8 hlv_keys_pad(s32 action, s32 slot);

// The keyboard's console buttons and stick from the key-down table (by
// virtual-key code).
u16 hlv_keys_keyboard(const u8* vk_down, s8* x, s8* y);
// Adds what the held host pad buttons give: console buttons, stick pushes.
void hlv_keys_pad_buttons(u32 held, u16* buttons, s8* x, s8* y);

// kind 0 binds a virtual-key code (1 .. 255), kind 1 a pad button (0 .. 15)
// to action 0 .. 17: the value leaves every other row first.
void hlv_keys_bind(s32 action, s32 kind, s32 value);
// Starts a capture: the next key (Escape cancels) or newly pressed pad
// button is bound to the action.
void hlv_keys_capture(s32 action);
s32 hlv_keys_capturing();
// A key-down during a capture binds it (or cancels); 1 when a capture took it.
s32 hlv_keys_capture_key(s32 vk);
// One retrace of the pad capture with the pad buttons held now.
void hlv_keys_capture_pad(u32 held);
// 1 from a capture's start until it has ended and nothing is held any more
// (anything_held: a key or pad button is down now).
s32 hlv_keys_hold(s32 anything_held);
// Defaults for every row, saved.
void hlv_keys_reset();
const char* hlv_keys_name(s32 action);
// The texts of the row's keys and pad buttons ("none" when unbound).
void hlv_keys_labels(s32 action, char* keys, size_t nkeys, char* pads, size_t npads);
// The name of a key (virtual-key code).
void hlv_key_name(s32 vk, char* out, size_t n);
// 1 unless an input script is in use (the keys screen is offered).
s32 hlv_keys_shown();

HLV_END
