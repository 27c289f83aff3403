// The DATA LOAD/SAVE screen: the season, the ghost car and the options on
// the controller pak, and in the PAL/Japan build the game pak's save area
// (the EEPROM options block) with its erase; the full list from the menus,
// the short lists after a season race or a time attack.
#include <cstring>

#include "app/lu_progress.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_pak.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/console/hlv_touch.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_image.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_text.h"
#include "gamea/engine/vx_view.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_options.h"
#include "gamea/frontend/vx_pak.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_racetick.h"
#include "gamea/race/vx_records.h"
#include "gamea/race/vx_reset.h"

// Runs the data screen as a state machine that advances one step per frame. VxLoadSaveScreen draws
// the row list first, then calls step(), which does the current state's work, draws its panel over
// the list and returns the next state for D_80272554. The row in D_80272550 gives the kind of job,
// and that kind steers the job through open, find, read or write, and done or error. D_802724F0
// carries the error code to the error panel, and one shared data buffer carries the block between
// states. init() runs on the first frame and leave() once the fade out is done.
HLV_BEGIN

namespace {

constexpr bool kUsa = HLV_BY_BUILD(true, false);

// The order matters, because the code tests ranges: 0 to 5 work on the controller pak, 6 to 9 on
// the game pak's EEPROM, and K_ERASE closes the EEPROM range. Values from K_HEADER up are rows the
// cursor skips. A new kind has to go into the matching range.
enum : u8 {
  K_LOAD_SEASON, K_SAVE_SEASON, K_LOAD_GHOST, K_SAVE_GHOST, K_LOAD_OPTIONS, K_SAVE_OPTIONS,
  K_EEP_LOAD_SEASON, K_EEP_SAVE_SEASON, K_EEP_LOAD_OPTIONS, K_EEP_SAVE_OPTIONS, K_ERASE, K_LEAVE,
  K_HEADER = 13, K_GAP3 = 14, K_GAP6 = 15,
};

enum : u8 {
  S_FADE_IN, S_MENU, S_FADE, S_WAIT, S_EEPROM, S_ERASE, S_ERASE_ASK, S_OPEN, S_REPAIR, S_NEW_PAK, S_FIND,
  S_READ, S_CREATE, S_OVERWRITE, S_WRITE, S_ERROR, S_DONE, S_RUMBLE_BACK, S_FADE_OUT, S_LEAVING,
};

// A null text ends a list. A gap row has an empty text instead, so it still counts as a row and
// takes up height.
struct item {
  u8 kind;
  const char* text;
};

#if HLV_JPN
const item kMenus[] = {{K_HEADER, "-- GAME PAK --"},     {K_EEP_LOAD_SEASON, "LOAD SEASON DATA"},
                       {K_EEP_SAVE_SEASON, "SAVE SEASON DATA"}, {K_EEP_LOAD_OPTIONS, "LOAD OPTIONS"},
                       {K_EEP_SAVE_OPTIONS, "SAVE OPTIONS"},   {K_GAP3, ""},
                       {K_ERASE, "ERASE DATA"},               {K_GAP6, ""},
                       {K_HEADER, "-- CONTROLLER PAK --"}, {K_LOAD_SEASON, "LOAD SEASON DATA"},
                       {K_SAVE_SEASON, "SAVE SEASON DATA"},   {K_LOAD_GHOST, "LOAD GHOST CAR DATA"},
                       {K_SAVE_GHOST, "SAVE GHOST CAR DATA"}, {K_LOAD_OPTIONS, "LOAD OPTIONS"},
                       {K_SAVE_OPTIONS, "SAVE OPTIONS"},      {0, nullptr}};
const item kAfterSeason[] = {{K_EEP_SAVE_SEASON, "SAVE SEASON DATA TO GAME PAK"},
                             {K_GAP6, ""},
                             {K_SAVE_SEASON, "SAVE SEASON DATA TO CONTROLLER PAK"},
                             {K_GAP6, ""},
                             {K_LEAVE, "CONTINUE"},
                             {0, nullptr}};
const item kAfterGhost[] = {
    {K_SAVE_GHOST, "SAVE GHOST CAR DATA TO CONTROLLER PAK"}, {K_GAP6, ""}, {K_LEAVE, "DONE"}, {0, nullptr}};
#else
const item kMenus[] = {{K_LOAD_SEASON, "LOAD SEASON DATA"},   {K_SAVE_SEASON, "SAVE SEASON DATA"},
                       {K_LOAD_GHOST, "LOAD GHOST CAR DATA"}, {K_SAVE_GHOST, "SAVE GHOST CAR DATA"},
                       {K_LOAD_OPTIONS, "LOAD OPTIONS"},      {K_SAVE_OPTIONS, "SAVE OPTIONS"},
                       {0, nullptr}};
// After a race the USA build asks one question.
const item kAfterSeason[] = {{K_SAVE_SEASON, "SAVE SEASON DATA?"}, {0, nullptr}};
const item kAfterGhost[] = {{K_SAVE_GHOST, "SAVE GHOST CAR DATA?"}, {0, nullptr}};
#endif

// The row list in use (chosen when the screen starts).
const item* s_items = kMenus;

s32 rows() {
  s32 n = 0;
  while (s_items[n].text) n++;
  return n;
}
// A row past the end of the list reads as K_LEAVE, so a cursor left over from a longer list leads
// out of the screen and never indexes past the array.
u8 kind() {
  const s32 r = D_80272550;
  return r < rows() ? s_items[r].kind : u8(K_LEAVE);
}
bool selectable(u8 k) { return k < K_HEADER; }
bool after_race() { return D_802724F4 != 0; }
// In this mode the list has a single row and menu_step skips cursor moves, so the choice is just
// yes or no.
bool question() { return kUsa && after_race(); }
bool load_kind(u8 k) { return k == K_LOAD_SEASON || k == K_LOAD_GHOST || k == K_LOAD_OPTIONS || k == K_EEP_LOAD_SEASON ||
                              k == K_EEP_LOAD_OPTIONS; }
bool eeprom_kind(u8 k) { return k >= K_EEP_LOAD_SEASON && k <= K_ERASE; }

// Kinds that are neither options nor ghost get the season size. note_name() picks the name from
// this size, so the three note sizes have to stay different from each other.
s32 note_size(u8 k) {
  return k == K_LOAD_OPTIONS || k == K_SAVE_OPTIONS ? VX_OPTIONS_NOTE
         : k == K_LOAD_GHOST || k == K_SAVE_GHOST   ? VX_GHOST_NOTE
                                                    : VX_SEASON_NOTE;
}
const u8* note_name(u8 k) {
  const s32 size = note_size(k);
  return size == VX_OPTIONS_NOTE ? VxOptionsNoteName : size == VX_GHOST_NOTE ? VxGhostNoteName : VxSeasonNoteName;
}

void log(const char* line) {
  if (kUsa) hlv_print("%s", line);
}

void sound_up() {
  VxSfxFadeTo(1, 0.2f);
  VxMusicFadeTo(1, 0.2f);
}

void style(s32 font) {
  VxTextSetFont(font);
  VxTextAlignLeft();
  VxTextHighlightOff();
  VxTextSetColours(255, 255, 255, 255, 245, 0);
}

// ---- drawing ----------------------------------------------------------------

void row_colours(bool selected) {
  // D_80316423 is 1 while the menu takes input; the states that put a panel on top set it to 0,
  // which dims the rows behind the panel. The rows are drawn before step() runs, so the change
  // shows one frame later.
  const bool on = D_80316423;
  if (on && selected) VxTextSetColours(255, 255, 255, 255, 255, 0);
  else if (on) VxTextSetColours(255, 245, 0, 200, 0, 0);
  else if (selected) VxTextSetColours(128, 128, 128, 132, 124, 0);
  else VxTextSetColours(128, 120, 0, 100, 0, 0);
}

s32 row_height(u8 k) { return k == K_GAP3 ? 3 : k == K_GAP6 ? 6 : 12; }

void draw_rows() {
  VxTextHighlightOff();
  VxTextAlignCentre();
  if (question()) {
    VxTextSetFont(20);
    row_colours(true);
    VxTextPrint(s_items[0].text, 158, 128);
    return;
  }
  const s32 n = rows();
  if (kUsa) {
    VxTextSetFont(16);
    for (s32 i = 0; i < n; i++) {
      row_colours(i == D_80272550);
      if (hlv_app) hlv_touch_row(i, D_80272550);
      VxTextPrint(s_items[i].text, 158, 87 + 18 * i);
    }
    return;
  }
  VxTextSetFont(13);
  s32 total = 0;
  for (s32 i = 0; i < n; i++) total += row_height(s_items[i].kind);
  // Centres the list on y 139 whatever its length. The full list here has 13 rows of 12 plus gaps
  // of 3 and 6, 165 in all, so it starts at 139 - 82 = 57; the list after a season race is 48 high
  // and starts at 115.
  s32 y = 139 - total / 2;
  for (s32 i = 0; i < n; i++) {
    row_colours(i == D_80272550);
    if (*s_items[i].text) VxTextPrint(s_items[i].text, 158, y);
    y += row_height(s_items[i].kind);
  }
}

void draw_footer() {
  // Places the labels at 95 percent of the height in D_8028AAB4, less 3: a height of 240 gives 228
  // - 3 = 225.
  const s32 y = D_8028AAB4 * 19 / 20 - 3;
  VxTextSetFont(11);
  VxTextAlignLeft();
  if (question()) {
    VxImageDrawAt(&D_8028D0B0, 236, 432);
    VxImageDrawAt(&D_8028D0E0, 340, 432);
    VxTextPrint("%wwYES", 132, y);
    VxTextPrint("%wwNO", 185, y);
  } else if (kUsa) {
    VxImageDrawAt(&D_8028D0B0, 202, 432);
    VxImageDrawAt(&D_8028D0E0, 322, 432);
    VxTextPrint("%wwSelect", 116, y);
    VxTextPrint("%wwGo Back", 176, y);
  } else {
    VxImageDrawAt(&D_8028D0B0, 222, 432);
    VxImageDrawAt(&D_8028D0E0, 342, 432);
    VxTextPrint("%wwSelect", 126, y);
    VxTextPrint("%wwExit", 186, y);
  }
}

// The two-button line of a question panel: OK at ok_x, CANCEL at
// cancel_x, both at text_y; their images at img_ok, img_cancel, img_y.
void buttons(s32 ok_x, s32 cancel_x, s32 text_y, s32 img_ok, s32 img_cancel, s32 img_y) {
  VxTextSetFont(10);
  VxTextAlignLeft();
  VxTextPrint("%wwOK", ok_x, text_y);
  VxTextPrint("%wwCANCEL", cancel_x, text_y);
  VxImageDrawAt(&D_8028D0B0, img_ok, img_y);
  VxImageDrawAt(&D_8028D0E0, img_cancel, img_y);
}

void error_panel(u8 k) {
  style(12);
  const s32 e = D_802724F0;
  const s32 two[2] = {124, 138};
  const bool save = !load_kind(k);
  // NONE is also the code the EEPROM steps set when the probe finds no chip, so the kind decides
  // which pak the text names. Erase is not a load kind and gets the wording for saving.
  if (e == VX_PAK_ERR_NONE || e == VX_PAK_ERR_DEVICE) {
    const bool game_pak = !kUsa && eeprom_kind(k);
    const char* lines[2] = {game_pak ? "CANNOT ACCESS GAME PAK SAVE AREA." : "CONTROLLER PAK NOT FOUND.",
                            save ? "DATA CANNOT BE SAVED." : "DATA CANNOT BE LOADED."};
    if (kUsa) vx_pak_panel(148, 216, 344, 76);
    else vx_pak_panel(80, 216, 480, 76);
    vx_pak_lines(kUsa ? 82 : 48, two, lines, 2);
  } else if (e == VX_PAK_ERR_NEW) {
    vx_pak_panel(175, 187, 290, 137);
    static const char* const kLines[4] = {"A NEW CONTROLLER PAK", "WAS INSERTED.", "THIS CONTROLLER PAK",
                                          "WILL BE USED."};
    const s32 ys[4] = {109, 122, 141, 154};
    vx_pak_lines(95, ys, kLines, 4);
  } else if (e == VX_PAK_ERR_CONTROLLER) {
    vx_pak_panel(191, 217, 258, 74);
    const char* lines[2] = {"CONTROLLER ERROR", "HAS BEEN DETECTED!"};
    vx_pak_lines(103, two, lines, 2);
  } else if (e == VX_PAK_ERR_NO_NOTE) {
    const char* lines[2];
    s32 x = 94;
    if (k == K_SAVE_SEASON || k == K_SAVE_GHOST || k == K_SAVE_OPTIONS) {
      vx_pak_panel(182, 217, 276, 74);
      lines[0] = "UNABLE TO SAVE DATA", lines[1] = "TO CONTROLLER PAK.";
      x = 99;
    } else {
      vx_pak_panel(173, 217, 293, 74);
      if (k == K_EEP_LOAD_SEASON || k == K_EEP_LOAD_OPTIONS) lines[0] = "SAVED DATA NOT FOUND", lines[1] = "IN GAME PAK.";
      else if (eeprom_kind(k)) lines[0] = "ERROR WRITING TO THE", lines[1] = "GAME PAK SAVE AREA.";
      else lines[0] = "SAVED DATA NOT FOUND", lines[1] = "IN CONTROLLER PAK.";
    }
    vx_pak_lines(x, two, lines, 2);
  } else if (e == VX_PAK_ERR_NO_PAGES || e == VX_PAK_ERR_NO_NOTES) {
    // Both codes share one panel, since a save needs free pages as well as a free note. S_CREATE
    // sets NO_PAGES itself when the free bytes are fewer than the note's size.
    vx_pak_panel(165, 159, 310, 189);
    const bool ghost = k == K_SAVE_GHOST, options = k == K_SAVE_OPTIONS;
    const char* lines[6] = {"INSUFFICIENT FREE PAGES",
                            "OR FREE NOTES IN THE",
                            "CONTROLLER PAK.",
                            ghost ? "58 PAGES AND ONE NOTE" : options ? "ONE PAGE AND ONE NOTE" : "TWO PAGES AND ONE NOTE",
                            "ARE NEEDED TO SAVE THE",
                            ghost ? "GHOST CAR DATA." : options ? "OPTIONS." : "SEASON DATA."};
    const s32 ys[6] = {95, 108, 121, 140, 153, 166};
    vx_pak_lines(90, ys, lines, 6);
  } else if (e == VX_PAK_ERR_NOT_PAK) {
    vx_pak_panel(189, 217, 262, 74);
    const char* lines[2] = {"THE CONTROLLER PAK", "IS NONFUNCTIONAL."};
    vx_pak_lines(102, two, lines, 2);
  } else if (e == VX_PAK_ERR_RUMBLE) {
    vx_pak_rumble_swap_panel(174, 103);
  } else if (e == VX_PAK_ERR_GHOST_BIG) {
    vx_pak_panel(117, 189, 406, 130);
    static const char* const kLines[4] = {"UNABLE TO SAVE GHOST CAR DATA.", "GHOST CAR DATA IS LARGER THAN",
                                          "THE MAXIMUM ALLOCATED SPACE", "IN THE CONTROLLER PAK."};
    const s32 ys[4] = {110, 124, 138, 152};
    vx_pak_lines(66, ys, kLines, 4);
  } else {
    vx_pak_panel(177, 217, 286, 74);
    const char* lines[2] = {"CONTROLLER PAK ERROR", "HAS BEEN DETECTED!"};
    vx_pak_lines(96, two, lines, 2);
  }
}

void done_panel(u8 k) {
  VxTextSetFont(kUsa ? 12 : 14);
  VxTextAlignCentre();
  VxTextHighlightOff();
  VxTextSetColours(255, 255, 255, 255, 245, 0);
  const bool race = after_race();
  // After a race the panel and its text move up together: the panel by 11, the text by 5, because
  // text coordinates are about half the size of panel coordinates.
  const s32 y = race ? 206 : 217, l0 = race ? 119 : 124, l1 = race ? 133 : 138;
  const char* line = nullptr;
  switch (k) {
    case K_LOAD_SEASON:
    case K_EEP_LOAD_SEASON:
    case K_SAVE_SEASON:
    case K_EEP_SAVE_SEASON:
    case K_LOAD_GHOST: {
      // A season or ghost load from the controller pak gets here only while D_802724FC is set;
      // otherwise S_READ goes straight to the fade out.
      const bool season = k != K_LOAD_GHOST;
      const bool saved = k == K_SAVE_SEASON || k == K_EEP_SAVE_SEASON;
      vx_pak_panel(226, y, 188, 74);
      VxTextPrint(season ? "%ywSEASON DATA" : "%ywGHOST DATA", 159, l0);
      VxTextPrint(saved ? "%ywSAVED OK!" : "%ywLOADED OK!", 159, l1);
      return;
    }
    case K_SAVE_GHOST:
      vx_pak_panel(216, y, 208, 74);
      VxTextPrint("%ywGHOST CAR DATA", 159, l0);
      VxTextPrint("%ywSAVED OK!", 159, l1);
      return;
    case K_LOAD_OPTIONS:
    case K_EEP_LOAD_OPTIONS: line = "%ywOPTIONS LOADED OK!"; break;
    case K_SAVE_OPTIONS:
    case K_EEP_SAVE_OPTIONS: line = "%ywOPTIONS SAVED OK!"; break;
    default: line = "%ywDONE!"; break;
  }
  vx_pak_panel(195, 231, 250, 46);
  VxTextPrint(line, 159, 131);
}

void rumble_back_panel() {
  vx_pak_panel(115, 178, 410, 152);
  style(12);
  static const char* const kLines[5] = {"IF THE RUMBLE PAK IS TO BE USED,", "REMOVE THE CONTROLLER PAK AND",
                                        "INSERT THE RUMBLE PAK INTO THE", nullptr, "TO CONTINUE."};
  static const s32 kY[5] = {105, 118, 131, 144, 157};
  vx_pak_lines(65, kY, kLines, 5);
  if (hlv_app) VxTextPrint(lu_ptext("CONTROLLER.  PRESS {A}"), 65, 144);
  else VxTextPrint("CONTROLLER.  PRESS THE A BUTTON", 65, 144);
}

void overwrite_panel() {
  const bool race = after_race();
  const s32 y = race ? 191 : 201;
  vx_pak_panel(213, y, 214, 106);
  style(13);
  VxTextPrint("OK TO OVERWRITE", 114, race ? 110 : 115);
  VxTextPrint("SAVED DATA?", 114, race ? 124 : 129);
  // Text positions are half of image positions, and the OK label follows its image after a gap of
  // 6. With an image 32 wide, the label's x is (32 + 237) / 2 = 134, which is half of 231 + 32 +
  // 6. The value b shifts with the panel's y, so the button line moves with the panel.
  const s32 w_ok = s32(D_8028D0B0.width), h_cancel = s32(D_8028D0E0.height), b = y - w_ok;
  buttons((w_ok + 237) / 2, (h_cancel + 315) / 2, (b + 116) / 2, 231, 309, b + 98);
}

void erase_panel() {
  vx_pak_panel(115, 187, 410, 134);
  style(13);
  VxTextPrint("ABOUT TO ERASE SEASON DATA AND", 65, 108);
  VxTextPrint("OPTION DATA STORED ON GAME PAK.", 65, 122);
  VxTextPrint("DO YOU REALLY WANT TO DO THIS?", 65, 136);
  const s32 w_ok = s32(D_8028D0B0.width), h_cancel = s32(D_8028D0E0.height);
  buttons((w_ok + 139) / 2, (h_cancel + 413) / 2, (331 - w_ok) / 2, 133, 407, 313 - w_ok);
}

// ---- the game pak's save area -----------------------------------------------

#if HLV_JPN
// The EEPROM operation of a kind; the next state.
u8 eeprom_step(u8 k, u8* buf) {
  D_802724FC = 0;
  // jpn_D_80316D38 is set once the player has agreed to overwrite. The second call then skips the
  // probe and the read, and works on the block that the first call left in buf, so nothing may
  // change buf in between.
  if (!jpn_D_80316D38) {
    if (!hlv_eeprom_probe(&D_80272D48)) {
      D_802724F0 = VX_PAK_ERR_NONE;
      return S_ERROR;
    }
    const bool read = hlv_eeprom_long_read(&D_80272D48, 0, buf, VX_EEP_SIZE) == 0;
    const bool load = load_kind(k);
    if (!read && load) {
      D_802724F0 = VX_PAK_ERR_NO_NOTE;
      return S_ERROR;
    }
    const bool valid = read && vx_eep_valid(buf);
    if (!valid && load) {
      D_802724F0 = VX_PAK_ERR_NO_NOTE;
      return S_ERROR;
    }
    // For a save, a block that is unreadable or not valid is no error: it is filled afresh, and
    // the chosen part is then put on top.
    if (!valid) vx_eep_fill(buf);
    // Just a season save over a valid block asks first; an options save goes straight on to the
    // write.
    if (valid && k == K_EEP_SAVE_SEASON) return S_OVERWRITE;
  }
  jpn_D_80316D38 = 0;
  switch (k) {
    case K_EEP_LOAD_SEASON:
      vx_eep_take_season(buf);
      D_80316422 = 1;
      return S_FADE_OUT;
    case K_EEP_LOAD_OPTIONS:
      vx_eep_take_options(buf);
      VxVolumesApply();
      return S_DONE;
    // Replaces one record inside the block that was read. The options already stored there stay in
    // buf and are written back with it.
    case K_EEP_SAVE_SEASON: std::memcpy(buf + VX_EEP_RECORD, vx_car_player(0), sizeof(VxPlayerRecord)); break;
    default: vx_eep_put_options(buf); break;
  }
  vx_eep_put_p2(buf);
  // The seal has to come after the last change to buf, because the check word covers the block's
  // contents; a later edit would make the next load reject the block.
  vx_eep_seal(buf);
  if (hlv_eeprom_long_write(&D_80272D48, 0, buf, VX_EEP_SIZE) != 0) {
    D_802724F0 = VX_PAK_ERR_NO_NOTE;
    return S_ERROR;
  }
  return S_DONE;
}

// The erase: a block built from default records is written first; the
// cars, their records and the shared progress are reset only when it was.
u8 erase_step(u8* buf) {
  D_802724FC = 0;
  if (!hlv_eeprom_probe(&D_80272D48)) {
    D_802724F0 = VX_PAK_ERR_NONE;
    return S_ERROR;
  }
  static VxVehicle s_cars[2];
  static VxPlayerRecord s_records[2];
  // The live cars and records are copied before VxCarReset touches them, so a failed write can put
  // both back and the player loses nothing.
  std::memcpy(s_cars, D_8031B760, sizeof s_cars);
  std::memcpy(s_records, D_80324300, sizeof s_records);
  VxCarReset(&D_8031B760[0]);
  VxCarReset(&D_8031B760[1]);
  vx_eep_fill(buf);
  vx_eep_seal(buf);
  if (hlv_eeprom_long_write(&D_80272D48, 0, buf, VX_EEP_SIZE) != 0) {
    std::memcpy(D_8031B760, s_cars, sizeof s_cars);
    std::memcpy(D_80324300, s_records, sizeof s_records);
    D_802724F0 = VX_PAK_ERR_NO_NOTE;
    return S_ERROR;
  }
  // Runs after the write has succeeded, since the copies above could not bring this progress back.
  if (hlv_app) lu_progress_erase();
  return S_DONE;
}
#endif

// ---- the states ---------------------------------------------------------------

void menu_step(s32 port) {
  D_80316423 = 1;
  VxPadState* pad = hlv_pad_rec(port);
  VxPadStickToButtons(hlv_addr32(pad));
  const s32 n = rows();
  if (!question() && n > 0) {
    // A step back is a step of n - 1 modulo n, which avoids negative rows. In the 15-row list,
    // going back from row 1 gives 0, a header, and then 14. The loop is bounded by n, so a list
    // without a selectable row ends up on the row it started from.
    for (const u32 bit : {0x02u, 0x08u}) {
      if (!vx_pak_take(port, bit)) continue;
      const s32 d = bit == 0x02 ? 1 : n - 1;
      s32 r = D_80272550;
      for (s32 tries = 0; tries < n; tries++) {
        r = (r + d) % n;
        if (selectable(s_items[r].kind)) break;
      }
      D_80272550 = u8(r);
    }
  }
  // The new state is stored straight into D_80272554, which step() then returns. If both buttons
  // are down, the choice wins over leaving.
  if (vx_pak_take(port, 0x10)) D_80272554 = S_FADE;
  else if (vx_pak_take(port, 0x20)) D_80272554 = S_FADE_OUT;
}

// Called once per frame. A panel state redraws its panel and returns itself until a button is
// taken; the working states finish their job in one call and name the next state. Each failure
// path sets D_802724F0 before it returns S_ERROR or relies on the call that failed to have done
// so.
u8 step(s32 port) {
  const u8 k = kind();
  u8* buf = vx_data_buf();
  switch (D_80272554) {
    case S_FADE_IN:
      return VxFadeIsIn() && !VxFadeInDone() ? S_FADE_IN : S_MENU;
    case S_MENU:
      menu_step(port);
      return D_80272554;
    case S_FADE:
      VxSfxFadeTo(0, 0.2f);
      VxMusicFadeTo(0, 0.2f);
      return S_WAIT;
    case S_WAIT:
      // The count starts only when the sound effects have faded out, as the test stops at its
      // first half until then. Four more frames wait and the fifth goes on, and the reset lets the
      // next job wait just as long.
      if (!VxSfxFadeDone() || ++D_80316428 < 5) return S_WAIT;
      D_80316428 = 0;
      // Every kind below K_LEAVE passes its data through the buffer, so without one the job ends
      // here as an error. Leaving needs no buffer and still works.
      if (!buf && k < K_LEAVE) {
        D_802724F0 = VX_PAK_ERR_BAD_DATA;
        return S_ERROR;
      }
      if (k <= K_SAVE_OPTIONS) return S_OPEN;
      if (k <= K_EEP_SAVE_OPTIONS) return kUsa ? S_FADE_OUT : S_EEPROM;
      if (k == K_ERASE) return kUsa ? S_FADE_OUT : S_ERASE_ASK;
      return S_FADE_OUT;
#if HLV_JPN
    case S_EEPROM:
      return eeprom_step(k, buf);
    case S_ERASE:
      return erase_step(buf);
#endif
    case S_ERASE_ASK:
      D_80316423 = 0;
      erase_panel();
      if (vx_pak_take(port, 0x10)) return S_ERASE;
      if (vx_pak_take(port, 0x20)) {
        sound_up();
        return S_MENU;
      }
      return S_ERASE_ASK;
    case S_OPEN:
      switch (vx_pak_open(port)) {
        case VX_OPENED: return S_FIND;
        case VX_OPENED_NEW: return S_NEW_PAK;
        case VX_OPENED_REPAIR: return S_REPAIR;
        default: return S_ERROR;
      }
    case S_REPAIR:
      D_802724F0 = hlv_pak_repair(vx_pak_handle(port));
      // A successful repair goes back to S_OPEN, not on to S_FIND, so the pak is opened again and
      // checked afresh before its notes are used.
      return D_802724F0 ? S_ERROR : S_OPEN;
    case S_NEW_PAK:
      D_80316423 = 0;
      style(12);
      vx_pak_panel(175, 185, 290, 137);
      {
        static const char* const kLines[4] = {"A NEW CONTROLLER PAK", "WAS INSERTED.", "THIS CONTROLLER PAK",
                                              "WILL BE USED."};
        static const s32 kY[4] = {108, 121, 140, 153};
        vx_pak_lines(95, kY, kLines, 4);
      }
      return vx_pak_take(port, 0x8030) ? S_FIND : S_NEW_PAK;
    case S_FIND: {
      // A ghost that does not pack leaves the pak as it is.
      if (k == K_SAVE_GHOST) {
        log("Compressing ghost data...\n");
        // The packed ghost stays in buf through S_CREATE or S_OVERWRITE until S_WRITE sends it, so
        // those states must leave the buffer alone.
        const s32 packed = vx_ghost_note_pack(buf);
        if (packed < 0) {
          D_802724F0 = VX_PAK_ERR_GHOST_BIG;
          return S_ERROR;
        }
        if (kUsa) hlv_print("new size = %d\n", packed);
      }
      u32 note = 0;
      D_802724F0 = vx_pak_find(port, note_name(k), &note);
      if (D_802724F0 == 0) {
        D_80316424 = note;
        // The note number is kept for the read or write state. An existing options note is
        // overwritten without a question; season and ghost notes ask first.
        return load_kind(k) ? S_READ : k == K_SAVE_OPTIONS ? S_WRITE : S_OVERWRITE;
      }
      // A missing note is normal for a save, which goes on to create it, but it is an error for a
      // load. Other codes stop both.
      if (D_802724F0 != VX_PAK_ERR_NO_NOTE) return S_ERROR;
      if (load_kind(k)) return S_ERROR;
      return S_CREATE;
    }
    case S_READ: {
      if (k == K_LOAD_OPTIONS) {
        log("Loading Options...\n");
        D_802724F0 = vx_options_note_read(port, D_80316424, buf);
        if (D_802724F0) return S_ERROR;
        VxVolumesApply();
        return S_DONE;
      }
      if (k == K_LOAD_GHOST) log("Loading compressed ghost data...\n");
      D_802724F0 = hlv_pak_io(vx_pak_handle(port), s32(D_80316424), 0, 0, note_size(k), buf);
      if (D_802724F0) return S_ERROR;
      if (k == K_LOAD_GHOST) {
        if (!vx_ghost_note_apply(buf)) {
          D_802724F0 = VX_PAK_ERR_BAD_DATA;
          return S_ERROR;
        }
        // The first byte of the ghost store is its course, which becomes the current course for
        // the race that follows.
        D_8028B940 = static_cast<const u8*>(hlv_rdram_span(VX_GHOST_STORE, 1))[0];
      } else {
        vx_season_note_apply(buf, port);
      }
      // Tells leave() that new data is in place, so that it starts the matching mode and doesn't
      // go back to a menu. If D_802724FC is set, the done panel and the rumble prompt come first.
      D_80316422 = 1;
      return D_802724FC ? S_DONE : S_FADE_OUT;
    }
    case S_CREATE: {
      s32 free_bytes = 0;
      D_802724F0 = hlv_pak_free(vx_pak_handle(port), &free_bytes);
      if (D_802724F0) return S_ERROR;
      const s32 size = note_size(k);
      // The size is checked before the note is created, so a pak without enough room is left
      // unchanged.
      if (free_bytes < size) {
        D_802724F0 = VX_PAK_ERR_NO_PAGES;
        return S_ERROR;
      }
      if (kUsa) {
        const char* what = size == VX_OPTIONS_NOTE ? "options" : size == VX_GHOST_NOTE ? "ghost data" : "season data";
        hlv_print("Allocating %d bytes for %s...\n", size, what);
      }
      u32 note = 0;
      D_802724F0 = vx_pak_create(port, note_name(k), size, &note);
      if (D_802724F0) return S_ERROR;
      D_80316424 = note;
      return S_WRITE;
    }
    case S_OVERWRITE:
      D_80316423 = 0;
      overwrite_panel();
      if (vx_pak_take(port, 0x10)) {
#if HLV_JPN
        if (k == K_EEP_SAVE_SEASON) {
          // Sends the job through eeprom_step() a second time, now past its read and its question.
          jpn_D_80316D38 = 1;
          return S_EEPROM;
        }
#endif
        return S_WRITE;
      }
      if (vx_pak_take(port, 0x20)) {
        sound_up();
        return S_MENU;
      }
      return S_OVERWRITE;
    case S_WRITE: {
      u8* handle = vx_pak_handle(port);
      const s32 note = s32(D_80316424);
      if (k == K_SAVE_OPTIONS) {
        log("Saving options...\n");
        D_802724F0 = vx_options_note_write(port, D_80316424, buf);
      } else if (k == K_SAVE_GHOST) {
        log("Saving ghost data to controller pak...\n");
        D_802724F0 = hlv_pak_io(handle, note, 1, 0, VX_GHOST_NOTE, buf);
      } else {
        log("Saving season data...\n");
        std::memcpy(buf, vx_car_player(0), sizeof(VxPlayerRecord));
        D_802724F0 = hlv_pak_io(handle, note, 1, 0, VX_SEASON_NOTE, buf);
      }
      return D_802724F0 ? S_ERROR : S_DONE;
    }
    case S_ERROR:
      D_80316423 = 0;
      error_panel(k);
      // The rumble pak error is the one code that offers a retry: 0x10 opens the port again after
      // the swap, and 0x20 gives up. For other codes any of the accepted buttons returns to the
      // menu. The code is cleared only on the way out, because the panel reads it in each frame.
      if (D_802724F0 == VX_PAK_ERR_RUMBLE) {
        if (vx_pak_take(port, 0x10)) {
          D_802724F0 = 0;
          return S_OPEN;
        }
        if (vx_pak_take(port, 0x20)) {
          D_802724F0 = 0;
          sound_up();
          return S_MENU;
        }
        return S_ERROR;
      }
      if (!vx_pak_take(port, 0x8030)) return S_ERROR;
      D_802724F0 = 0;
      sound_up();
      return S_MENU;
    case S_DONE:
      if (k > K_ERASE) return S_MENU;
      D_80316423 = 0;
      done_panel(k);
      if (!vx_pak_take(port, 0x8030)) return S_DONE;
      if (D_802724FC) return S_RUMBLE_BACK;
      sound_up();
      return S_MENU;
    case S_RUMBLE_BACK:
      D_80316423 = 0;
      rumble_back_panel();
      if (!vx_pak_take(port, 0x10)) return S_RUMBLE_BACK;
      D_802724FC = 0;
      // A port whose rumble pak does not open keeps its old flag, and the screen goes on either
      // way, so a player without one is not held here.
      if (hlv_rumble_open(&D_80272D48, vx_rumble_handle(port), port) == 0) D_8031B1E8[port] = 1;
      // These loads still have to leave the screen, as leave() starts the race mode for them. The
      // sound therefore stays down until the fade out.
      if (k == K_LOAD_SEASON || k == K_LOAD_GHOST) return S_FADE_OUT;
      sound_up();
      return S_MENU;
    case S_FADE_OUT:
      VxFadeTo(0, 0.2f);
      return S_LEAVING;
    // S_LEAVING lands here in each frame until the fade is done, so sound_up() is called
    // repeatedly while the screen darkens.
    default:
      sound_up();
      return S_LEAVING;
  }
}

void init() {
  // Marks the screen as running. leave() clears it, which makes the next visit run init() again.
  D_802724F8 = 1;
  D_80316422 = 0;
  D_80316423 = 1;
  D_802724F0 = 0;
  D_80316428 = 0;
  // The interface memory is reset before the images and the data buffer are reserved; a reset
  // after them would drop what they had just taken.
  VxIfaceMemReset();
  VxScreenBlank();
  vx_black_frames(2);
  for (VxImage* i : {&D_8028CB40, &D_8028CB70, &D_8028D0B0, &D_8028D0E0}) VxAllocPaintShopGfxMem(i);
  vx_data_buf_reserve();
#if HLV_JPN
  jpn_D_80316D38 = 0;
#endif
  s_items = D_802724F4 == 1 ? kAfterSeason : D_802724F4 == 2 ? kAfterGhost : kMenus;
  // A list that opens with a header starts on row 1, as the cursor may not rest on a header.
  D_80272550 = s_items[0].kind == K_HEADER ? 1 : 0;
  D_80272554 = S_FADE_IN;
  VxFadeTo(1, 0.2f);
}

void leave() {
  // The kind is read before the cursor row is cleared, as it decides which mode follows a load.
  const u8 k = kind();
  D_802724F8 = 0;
  vx_black_frames(2);
  D_802724F0 = 0;
  const bool loaded = D_80316422;
  D_80316422 = 0;
  if (loaded && (k == K_LOAD_SEASON || k == K_EEP_LOAD_SEASON)) {
    VxChampionshipStart();
  } else if (loaded && k == K_LOAD_GHOST) {
    VxTimeAttackStart();
  } else {
    D_80272550 = 0;
    // After a season race the way back is course select; after a time attack or from the menus it
    // is the main menu.
    VxModeSet(D_802724F4 == 1 ? VxTrackSelectScreen : VxMainMenu);
  }
}

}  // namespace

void VxLoadSaveScreen() {
  if (!D_802724F8) init();
  D_802A4BE8 = 0;
  vx_menu_frame_begin();
  VxImageDrawTinted(&D_8028CB40, 96, 0, 128);
  VxImageDrawAt(&D_8028CB70, D_8028CB70.x, D_8028CB70.y + 8);
  VxTextHighlightOff();
  VxTextAlignCentre();
  VxTextSetFont(30);
  VxTextPrint(after_race() ? "%ryDATA SAVE" : "%ryDATA LOAD/SAVE", 160, 41);
  draw_rows();
  draw_footer();
  D_80272554 = step(vx_pak_port());
  VxEmitPipeSync();
  VxFadeBarsDraw();
  VxFrameEnd();
  // Leaving waits for both the state and the end of the fade, and comes after VxFrameEnd, so this
  // frame is closed before leave() puts out its black frames.
  if (D_80272554 == S_LEAVING && VxFadeOutDone()) leave();
  D_802A4BE8 = 1;
}

HLV_END
