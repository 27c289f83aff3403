// The OPTIONS screen (levels, units, controls, demo and, in the USA build,
// the options note) and the controller screen with its five layouts.
#include <cstdio>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_text.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/frontend/vx_options.h"
#include "gamea/race/vx_records.h"

// Runs two menu screens, one frame per call, each with a state word that asks for setup while it
// is below 1. A frame refreshes what the rows show, calls VxMenu and acts on the result for the
// current row. Choosing the controls row narrows the pad filter to the player who chose and
// switches to the controller screen, which stores a layout in that player's record and switches
// back. Both screens install a row hook that draws the extra text or picture inside the menu's own
// frame.
HLV_BEGIN

namespace {

const u32* list_at(u32 addr) { return &HLV_GLOBAL(u32, addr, addr); }
s32 row_count(s32 n) { return n < 1 ? 1 : n; }

void title_overlay() {
  D_80271FB0 = 0x802722C0;
#if HLV_JPN
  D_80271FB4 = 25, D_80271FB8 = 14, D_80271FBC = 280, D_80271FC0 = 32;
#else
  D_80271FB4 = 22, D_80271FB8 = 9, D_80271FBC = 280, D_80271FC0 = 42;
#endif
}

// The record of the player whose pad the filter names (player 1 for any
// pad), or null when its car record names none in the image.
VxPlayerRecord* chooser() {
  // Filter -1 (every player) falls to player 1 just as 0 does; only 1 selects the second car
  // record.
  const s32 p = D_80271FA0 == 1 ? 1 : 0;
  if (!D_8031B760[p].player) return nullptr;
  return static_cast<VxPlayerRecord*>(hlv_rdram_span(D_8031B760[p].player, sizeof(VxPlayerRecord)));
}

const u32* options_list() {
  const u32* base = list_at(VX_OPTIONS_LIST);
  return hlv_app ? lu_options_items(base) : hlv_keys_items(base);
}

}  // namespace

void VxOptionsScreen() {
  const u32* items = options_list();
  // State 0 is a fresh entry and also resets the row and the change flag. State -1, left by the
  // controls and demo rows, repeats the setup but keeps both, so a level changed before a visit to
  // the controller screen still counts as a change on the way out.
  if (D_802724E0 < 1) {
    D_80271FA0 = -1;
    D_80271FA4 = -1;
    VxFrontMenuEnter(items, &D_803163A8);
    VxPaintShopMemInit();
    D_80271FC8[0] = reinterpret_cast<void*>(VxOptionsDrawHelp);
    title_overlay();
    if (D_802724E0 == 0) {
      VxOptionsChanged = 0;
      D_803163AC = 0;
    }
    D_802724E0 = 1;
  }
  // Must precede the names below: the units flag indexes a two-entry array.
  VxOptionsClamp();
  snprintf(D_803163B0, VX_LEVEL_NAME, "BGM Volume: %d", D_802723D0);
  snprintf(D_803163C8, VX_LEVEL_NAME, "SFX Volume: %d", D_802723D4);
  const u32* base = list_at(VX_OPTIONS_LIST);
  // A row holds its name as a console address, so the text has to lie in console memory. The rows
  // are written through the base list even when the menu is given another list.
  vx_item_set_word(base, VX_OPT_MUSIC, VX_ITEM_NAME, hlv_addr32(D_803163B0));
  vx_item_set_word(base, VX_OPT_SFX, VX_ITEM_NAME, hlv_addr32(D_803163C8));
#if HLV_JPN
  static const char* const kUnits[2] = {"Units: KM/H", "Units: MILE/H"};
#else
  static const char* const kUnits[2] = {"Units: kph", "Units: mph"};
#endif
  // The units texts live in the buffer after the two level names.
  char* units = D_803163C8 + VX_LEVEL_NAME;
  snprintf(units, VX_LEVEL_NAME, "%s", kUnits[D_802723D8]);
  vx_item_set_word(base, VX_OPT_UNITS, VX_ITEM_NAME, hlv_addr32(units));
  if (hlv_app) lu_options_frame();

  const s32 res = VxMenu("OPTIONS", row_count(D_803163A8), items, &D_803163AC, nullptr, 0, 0, 0, 128, 64, 32);
  const s32 r = hlv_app ? lu_options_row(res, D_803163AC) : hlv_keys_row(res, D_803163AC);
  // A negative row skips all the handling below, the back result included.
  if (r < 0) return;
  const bool step = res == VX_MENU_UP || res == VX_MENU_DOWN;
  // Units has two values, so choosing the row and stepping either way all do the same toggle.
  if (r == VX_OPT_UNITS && (res == VX_MENU_CHOSEN || step)) {
    D_802723D8 = !D_802723D8;
    VxOptionsChanged = 1;
  } else if ((r == VX_OPT_MUSIC || r == VX_OPT_SFX) && step) {
    if (r == VX_OPT_MUSIC) res == VX_MENU_UP ? VxMusicVolumeUp() : VxMusicVolumeDown();
    else res == VX_MENU_UP ? VxSfxVolumeUp() : VxSfxVolumeDown();
    VxOptionsChanged = 1;
  } else if (res == VX_MENU_CHOSEN && r == VX_OPT_CONTROLS) {
    D_802724E0 = -1;
    D_80271FA0 = D_80271FA8;
    // One bit per player: player 1 gives 2. The & 3 keeps the shift within four pads.
    D_80271FA4 = 1 << (D_80271FA8 & 3);
    VxModeSet(hlv_app ? lu_controls_screen : VxCtrlConfigScreen);
  } else if (res == VX_MENU_CHOSEN && r == VX_OPT_DEMO) {
    D_802724E0 = -1;
    VxDemoRaceStartB();
#if !HLV_JPN
  } else if (res == VX_MENU_CHOSEN && r == VX_OPT_PAK_SAVE) {
    D_803163A4 = 1;
  } else if (res == VX_MENU_CHOSEN && r == VX_OPT_PAK_LOAD) {
    D_803163A0 = 1;
#endif
  } else if (res == VX_MENU_BACK) {
    VxModeSet(VxMainMenu);
    D_802724E0 = 0;
#if HLV_JPN
    // The block is written once on leaving, not at each step, and only after a change.
    if (VxOptionsChanged) VxOptionsEepromSave();
#endif
  }
}

void VxOptionsDrawHelp(s32 row) {
#if !HLV_JPN
  if (row == VX_OPT_MUSIC || row == VX_OPT_SFX || (hlv_app && lu_options_ours(row))) {
    VxTextSetFont(10);
    VxTextHighlightOff();
    VxTextAlignCentre();
    if (hlv_app) VxTextPrint(lu_ptext("%wwPush {UP} or {DOWN} to adjust"), 160, 90);
    else VxTextPrint("%wwPush up or down to adjust", 160, 90);
  }
#else
  (void)row;
#endif
  // With both requests pending the load is served first; the save waits until the load's flag is
  // cleared.
  s32* pending = D_803163A0 ? &D_803163A0 : D_803163A4 ? &D_803163A4 : nullptr;
  if (!pending) return;
  // The check runs inside the carousel's frame: it draws no frame of its own.
  if (VxCpakCheck(pending == &D_803163A0 ? 2 : 3, 0)) {
    *pending = 0;
  } else {
    // The check is still going on, so the first pad's buttons and sideways stick are zeroed to
    // keep them from whatever reads that record next.
    hlv_pad_rec(0)->pressed = 0;
    hlv_pad_rec(0)->x = 0;
  }
}

// Both ways out put the state back to 0, so each visit starts on the layout held in the player's
// record instead of the last row looked at.
void VxCtrlConfigScreen() {
  const u32* items = list_at(VX_LAYOUT_LIST);
  if (D_80272670 < 1) {
    VxFrontMenuEnter(items, &D_80316440);
    for (s32 k = 0; k < VX_LAYOUTS; k++) vx_image_load(D_80272590 + k);
    title_overlay();
    D_80271FB4 = 25, D_80271FB8 = 14, D_80271FBC = 280, D_80271FC0 = 32;
    D_80271FC8[0] = reinterpret_cast<void*>(VxCtlConfigDrawLayout);
    if (D_80272670 == 0) {
      const VxPlayerRecord* p = chooser();
      D_80316444 = p ? p->control_layout : 0;
    }
    // The row comes from a stored record and picks one of five pictures and label sets, so
    // anything outside 0..4 starts at layout 0.
    if (D_80316444 < 0 || D_80316444 >= VX_LAYOUTS) D_80316444 = 0;
    D_80272670 = 1;
  }
  const s32 res = VxMenu(D_80271FA0 == 1 ? "Controller 2" : "Controller 1", row_count(D_80316440), items,
                         &D_80316444, nullptr, 8, 0, 0, 160, 128, 32);
  if (res == VX_MENU_CHOSEN) {
    // Without a record the choice is not stored, but the screen still returns to the options.
    if (VxPlayerRecord* p = chooser()) p->control_layout = D_80316444 >= 0 && D_80316444 < VX_LAYOUTS ? D_80316444 : 0;
    VxOptionsChanged = 1;
    VxModeSet(VxOptionsScreen);
    D_80272670 = 0;
  } else if (res == VX_MENU_BACK) {
    VxModeSet(VxOptionsScreen);
    D_80272670 = 0;
  }
}

namespace {
// A label of a layout; align switches the text alignment before it
// (0 keeps the one before).
struct layout_label {
  const char* text;
  s16 x, y;
  char align;
};
// Unused entries are zeroed and their null text ends the drawing loop; the longest set has 8 of 9
// filled. Each set opens with 'L', so it doesn't depend on earlier alignment. In the first set
// labels 1 to 3 are left aligned, 4 and 5 right, 6 and 7 centred.
const layout_label kLabels[VX_LAYOUTS][9] = {
    {{"%wwACCELERATE", 201, 127, 'L'}, {"%wwPLUS BRAKE = H-BRAKE", 193, 135, 0}, {"%wwCHANGE VIEW", 215, 104, 0},
     {"%wwGEAR UP", 199, 86, 'R'}, {"%wwSTEERING / REVERSE", 107, 99, 0}, {"%wwGEAR DOWN", 117, 131, 'C'},
     {"%wwBRAKE", 156, 86, 0}},
    {{"%wwACCELERATE", 201, 128, 'L'}, {"%wwCHANGE VIEW", 215, 104, 0}, {"%wwGEAR UP", 199, 86, 0},
     {"%wwH-BRAKE", 211, 118, 'R'}, {"%wwSTEERING / REVERSE", 107, 99, 0}, {"%wwGEAR DOWN", 117, 131, 'C'},
     {"%wwBRAKE", 156, 86, 0}},
    {{"%wwACCELERATE", 201, 127, 'L'}, {"%wwPLUS BRAKE = H-BRAKE", 193, 135, 0}, {"%wwCHANGE VIEW", 215, 104, 0},
     {"%wwGEAR UP", 199, 86, 'R'}, {"%wwSTEERING, REVERSE", 107, 125, 0}, {"%wwGEAR DOWN", 116, 88, 'C'},
     {"%wwBRAKE", 156, 86, 0}},
    {{"%wwGEAR DOWN", 201, 128, 'L'}, {"%wwCHANGE VIEW", 216, 103, 'R'}, {"%wwACCELERATE / REVERSE,", 124, 89, 0},
     {"%wwSTEERING ", 124, 97, 0}, {"%wwGEAR UP/DOWN", 110, 114, 0}, {"%wwBRAKE", 119, 129, 0},
     {"%wwPLUS ACCELERATE = H-BRAKE ", 119, 137, 'C'}, {"%wwGEAR UP", 156, 86, 0}},
    {{"%wwBRAKE", 199, 89, 'L'}, {"%wwACCELERATE", 208, 110, 0}, {"%wwPLUS BRAKE = H-BRAKE", 200, 118, 'C'},
     {"%wwCHANGE VIEW", 167, 85, 'R'}, {"%wwSTEERING", 114, 124, 0}, {"%wwREVERSE", 127, 87, 0},
     {"%wwGEAR UP/DOWN", 116, 101, 0}},
};
}  // namespace

void VxCtlConfigDrawLayout(s32 layout) {
  if (layout < 0 || layout >= VX_LAYOUTS) return;
  VxTextSetFont(8);
  VxTextHighlightOff();
  VxRomImage* img = D_80272590 + layout;
  const s32 x = layout == 4 ? 110 : 111, y = layout == 4 ? 81 : 85;
  VxRomImageDraw(img, x, y, 104, 48, 0, 0, 0, 255, 0, 0, 0, 255, 1);
  VxRomImageDraw(img, x, y, 104, 48, 0, 0, 0, 255, 0, 0, 0, 255, 1);
  // Goes last so that it lands over the two draws made with zero colours at the same place.
  VxRomImageDraw(img, x, y, 104, 48, 255, 255, 255, 255, 0, 0, 0, 255, 1);
  for (const layout_label& l : kLabels[layout]) {
    if (!l.text) break;
    if (l.align == 'L') VxTextAlignLeft();
    else if (l.align == 'R') VxTextAlignRight();
    else if (l.align == 'C') VxTextAlignCentre();
    VxTextPrint(l.text, l.x, l.y);
  }
}

HLV_END
