// The desktop programs' KEYS AND PAD screen: a "Keys and Pad" row in the
// options list (not while an input script runs) and a screen that rebinds
// the key map's 18 actions, each row starting a capture of the next key or
// pad button, the last restoring the defaults.
#include <cstdio>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_keys.h"
#include "gamea/engine/vx_text.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/frontend/vx_options.h"

HLV_BEGIN

namespace {

enum : s32 {
  KEYS_ROW = 4,              // the row the options list shows it at
  OPT_MAX = 22,              // rows of the extended options list
  ROWS = HLV_KEY_ROWS + 1,   // the actions, then Reset
  RESET_ROW = HLV_KEY_ROWS,
  LABEL = 40,
};

u32 s_opt_items[OPT_MAX + 1];
VxMenuItem s_opt;
VxMenuItem s_row[ROWS];
u32 s_items[ROWS + 1];
s32 s_count;
u8 s_set;
s32 s_sel;

const char kKeysName[] = "Keys and Pad";
const char kReset[] = "Reset";

void help(s32 row) {
  VxTextSetFont(10);
  VxTextAlignCentre();
  VxTextHighlightOff();
  if (hlv_keys_capturing() >= 0) {
    VxTextPrint("%wwPress a key or button (Escape: as it was)", 160, 90);
  } else if (row == RESET_ROW) {
    VxTextPrint("%wwPress A to restore the defaults", 160, 90);
  } else if (row >= 0 && row < HLV_KEY_ROWS) {
    char keys[LABEL], pads[LABEL], line[2 * LABEL + 32];
    hlv_keys_labels(row, keys, sizeof keys, pads, sizeof pads);
    snprintf(line, sizeof line, "%%wwKey: %s    Pad: %s", keys, pads);
    VxTextPrint(line, 160, 90);
  }
}

void build_rows() {
  const u32* opts = &HLV_GLOBAL(u32, VX_OPTIONS_LIST, VX_OPTIONS_LIST);
  const u32 rom = vx_item_word(opts, 2, VX_ITEM_ROM), word4 = vx_item_word(opts, 2, 4);
  for (s32 r = 0; r < ROWS; r++) {
    const char* name = r == RESET_ROW ? kReset : hlv_keys_name(r);
    vx_item_fill(&s_row[r], name ? hlv_addr32(name) : 0, VX_ITEM_AT_ONCE, 0, rom, word4);
    s_items[r] = hlv_addr32(&s_row[r]);
  }
  s_items[ROWS] = 0;
}

}  // namespace

const u32* hlv_keys_items(const u32* items) {
  if (!hlv_keys_shown()) return items;
  const s32 n = vx_items_count(items, OPT_MAX);
  if (n < KEYS_ROW) return items;
  vx_item_fill(&s_opt, hlv_addr32(kKeysName), vx_item_word(items, 3, VX_ITEM_FLAGS),
               vx_item_word(items, 3, VX_ITEM_MODEL), vx_item_word(items, 3, VX_ITEM_ROM),
               vx_item_word(items, 3, 4));
  s32 k = 0;
  for (s32 i = 0; i < n && k < OPT_MAX; i++) {
    if (i == KEYS_ROW) s_opt_items[k++] = hlv_addr32(&s_opt);
    if (k < OPT_MAX) s_opt_items[k++] = items[i];
  }
  if (n == KEYS_ROW && k < OPT_MAX) s_opt_items[k++] = hlv_addr32(&s_opt);
  s_opt_items[k] = 0;
  return s_opt_items;
}

s32 hlv_keys_row(s32 result, s32 row) {
  if (!hlv_keys_shown() || row < KEYS_ROW) return row;
  if (row > KEYS_ROW || result == VX_MENU_BACK) return row - 1;
  if (result == VX_MENU_CHOSEN) {
    D_802724E0 = -1;
    VxModeSet(hlv_keys_screen);
  }
  return -1;
}

void hlv_keys_screen() {
  if (!s_set) {
    build_rows();
    D_80271FA0 = -1;
    D_80271FA4 = -1;
    VxFrontMenuEnter(s_items, &s_count);
    D_80271FB0 = 0x802722C0;
    D_80271FB4 = 22, D_80271FB8 = 9, D_80271FBC = 280, D_80271FC0 = 42;
    D_80271FC8[0] = reinterpret_cast<void*>(help);
    s_sel = 0;
    s_set = 1;
  }
  const s32 res = VxMenu("KEYS AND PAD", s_count < 1 ? 1 : s_count, s_items, &s_sel, nullptr, 8, 0, 0, 160, 128, 32);
  if (res == VX_MENU_CHOSEN || res == VX_MENU_UP || res == VX_MENU_DOWN) {
    if (hlv_keys_capturing() >= 0) return;
    if (s_sel == RESET_ROW) hlv_keys_reset();
    else if (s_sel >= 0 && s_sel < HLV_KEY_ROWS) hlv_keys_capture(s_sel);
  } else if (res == VX_MENU_BACK) {
    VxModeSet(VxOptionsScreen);
    s_set = 0;
  }
}

HLV_END
