// The SAVES screen: the app's ten save slots as carousel rows, each valid
// slot showing the course its season goes on with; choosing a slot offers
// LOAD, OVERWRITE and DELETE (OVERWRITE and DELETE for an unreadable one)
// behind a YES / NO question; an empty slot is saved at once.
#include <cstdio>
#include <cstring>

#include "app/lu_saves.h"
#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_text.h"
#include "gamea/frontend/lu_app.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/race/vx_grid.h"
#include "gamea/race/vx_reset.h"

// lu_saves_screen runs once per frame: the first call builds the rows and scans the slots, later
// ones count the message down, let choose read the pad while a slot is open, and then draw the
// menu. s_stage steers it: at 0 the carousel moves, at 1 an action is picked, at 2 YES or NO is
// asked. The rows hold addresses of the static names and of the course models, and refresh fills
// them again after an action. Going back clears s_set, so the next visit starts from the
// beginning.
HLV_BEGIN

namespace {

enum : s32 { SLOTS = LU_SLOTS, TIME = 24, MSG = 64, NAME = 12 };
enum : s32 { ACT_LOAD = 0, ACT_OVERWRITE = 1, ACT_DELETE = 2 };

// state is 0 for an empty slot, 1 for a valid one and 2 for an unreadable one; the other fields
// are shown only for state 1.
struct slot {
  s32 state, year, season, race;
  char time[TIME];
};

bool s_set;
s32 s_stage, s_action, s_confirm, s_row, s_count;
f32 s_msg_t;
char s_msg[MSG];
slot s_slot[SLOTS];
// 0 means not loaded. A failed load also leaves 0, so course_model tries again at the next
// refresh.
u32 s_course_model[10];
VxMenuItem s_rows[SLOTS];
char s_names[SLOTS][NAME];
// One entry more than there are slots, for the zero that ends the list.
u32 s_items[SLOTS + 1];

s32 no_icon(const u32*, s32, f32, f32) { return 1; }

// The actions a slot offers.
s32 actions(s32 k, s32* list) {
  // s_action is an index into this list and not an ACT_ value: for an unreadable slot index 0 is
  // OVERWRITE.
  if (s_slot[k].state == 2) {
    list[0] = ACT_OVERWRITE, list[1] = ACT_DELETE;
    return 2;
  }
  list[0] = ACT_LOAD, list[1] = ACT_OVERWRITE, list[2] = ACT_DELETE;
  return 3;
}

// The course a valid slot's season goes on with, 0..9.
s32 slot_course(const slot& s) {
  // The values come from a save, so season and race are brought into range before they index the
  // season table.
  const s32 e = s.season < 0 ? 0 : s.season > 5 ? 5 : s.season;
  const u8* rec = D_8028B944 + VX_SEASON_SIZE * e;
  u32 races;
  memcpy(&races, rec + 8, 4);
  const s32 r = s.race >= 0 && s.race <= 3 && u32(s.race) < races ? s.race : 0;
  s32 c = rec[20 + 2 * r];
  // Odd years run the mirrored courses: 2 becomes 7, and 7 becomes 2.
  if (s.year & 1) c = c < 5 ? c + 5 : c - 5;
  return c < 0 || c > 9 ? 0 : c;
}

u32 course_model(s32 c) {
  if (!s_course_model[c]) {
    const u32 rom = vx_item_word(D_80271D1C, c, VX_ITEM_ROM);
    const u32 size = rom ? VxRomReadSize(rom) : 0;
    // A size larger than the whole interface memory is refused before anything is allocated.
    const u32 buf = size && size <= VX_IFACE_LIMIT - VX_IFACE_BASE ? VxIfaceMemAlloc(size) : 0;
    s_course_model[c] = buf && VxModelLoad(buf, rom) ? buf : 0;
  }
  return s_course_model[c];
}

void refresh() {
  lu_saves_scan();
  for (s32 k = 0; k < SLOTS; k++) {
    slot& s = s_slot[k];
    // Cleared first, so that nothing from the previous scan remains in a slot that is now empty.
    s = slot{};
    s.state = lu_saves_info(k, &s.year, &s.season, &s.race, s.time, TIME);
    s.time[TIME - 1] = 0;
    snprintf(s_names[k], NAME, "SLOT %d", (k + 1) % 100);
    u32 model = 0, rom = 0, word4 = 0;
    if (s.state == 1) {
      const s32 c = slot_course(s);
      model = course_model(c);
      rom = vx_item_word(D_80271D1C, c, VX_ITEM_ROM);
      word4 = vx_item_word(D_80271D1C, c, 4);
    }
    vx_item_fill(&s_rows[k], hlv_addr32(s_names[k]), VX_ITEM_AT_ONCE, model, rom, word4);
  }
}

void message(const char* fmt, s32 k) {
  // The doubled percent sign in the formats leaves a single one, which the text printer reads as
  // its own colour code. Slots count from 1 on screen.
  snprintf(s_msg, MSG, fmt, k + 1);
  s_msg_t = 2.5f;
}

// Only writes and reports; the caller has to refresh the rows afterwards.
void save(s32 k) {
  if (lu_saves_save(k)) message("%%wwSAVED IN SLOT %d", k);
  else message("%%wwSLOT %d COULD NOT BE SAVED", k);
}

void perform(s32 k, s32 action) {
  if (action == ACT_LOAD) {
    if (lu_saves_load(k)) message("%%wwLOADED SLOT %d", k);
    else message("%%wwSLOT %d COULD NOT BE LOADED", k);
  } else if (action == ACT_OVERWRITE) {
    save(k);
  } else {
    lu_saves_delete(k);
    message("%%wwSLOT %d DELETED", k);
  }
  refresh();
}

// Stages 1 and 2 read the choosing player's pad themselves.
void choose() {
  VxPadState* pad = hlv_pad_rec(D_80271FA8 & 3);
  // The stick is turned into button presses first, so the mask below covers both.
  VxPadStickToButtons(hlv_addr32(pad));
  const u32 p = pad->pressed;
  const s32 k = s_row >= 0 && s_row < SLOTS ? s_row : 0;
  s32 list[3];
  const s32 n = actions(k, list);
  if (p & 0x0F) {
    VxPadConsume(pad, 0x0F);
    if (s_stage == 2) s_confirm ^= 1;
    else if (n == 2) s_action ^= 1;
    else s_action = (s_action + ((p & 0x0C) ? n - 1 : 1)) % n;
  }
  if (p & 0x20) {
    // The press is used up here because VxMenu runs later in the same frame, when s_stage may
    // already be 0 and a press could leave the screen.
    VxPadConsume(pad, 0x20);
    s_stage--;
  } else if (p & 0x10) {
    VxPadConsume(pad, 0x10);
    if (s_stage == 1) {
      s_stage = 2;
      // The question starts on NO, so pressing the button twice does not carry out the action.
      s_confirm = 0;
    } else {
      // Both answers close the slot; only YES performs the action.
      if (s_confirm) perform(k, list[s_action < n ? s_action : 0]);
      s_stage = 0;
    }
  }
}

const char* const kAct[3] = {"LOAD", "OVERWRITE", "DELETE"};

void word(const char* text, s32 x, s32 y, bool chosen) {
  if (chosen) VxTextSetColours(255, 255, 255, 255, 255, 0);
  else VxTextSetColours(255, 255, 0, 255, 0, 0);
  VxTextPrint(text, x, y);
}

void row_hook(s32 row) {
  const s32 x = D_8028AAB0 / 2, y = D_8028AAB4 * 20 / 64 + 18;
  const s32 k = row >= 0 && row < SLOTS ? row : 0;
  VxTextHighlightOff();
  VxTextAlignCentre();
  s32 list[3];
  const s32 n = actions(k, list);
  char line[MSG + TIME];
  if (s_stage == 2) {
    VxTextSetFont(14);
    static const char* const kAsk[3] = {"%%wwLOAD SLOT %d?", "%%wwOVERWRITE SLOT %d?", "%%wwDELETE SLOT %d?"};
    snprintf(line, sizeof line, kAsk[list[s_action < n ? s_action : 0]], k + 1);
    VxTextPrint(line, x, y);
    word("YES", x - 24, y + 14, s_confirm == 1);
    word("NO", x + 24, y + 14, s_confirm == 0);
  } else if (s_stage == 1) {
    VxTextSetFont(14);
    // Three words stand at -88, 0 and 88 from the middle, two at -44 and 44.
    for (s32 i = 0; i < n; i++) word(kAct[list[i]], x + (n == 3 ? 88 * (i - 1) : i ? 44 : -44), y, i == s_action);
  } else {
    VxTextSetFont(11);
    const slot& s = s_slot[k];
    // A running message hides the slot's own line until its time is up.
    if (s_msg_t > 0) snprintf(line, sizeof line, "%s", s_msg);
    else if (s.state == 1) snprintf(line, sizeof line, "%%wwSEASON %d ROUND %d   %s", s.year + 1, s.season + 1, s.time);
    else snprintf(line, sizeof line, "%%ww%s", s.state == 2 ? "UNREADABLE" : "EMPTY");
    VxTextPrint(line, x, y);
  }
}

}  // namespace

void lu_saves_screen() {
  if (!s_set) {
    for (s32 k = 0; k < SLOTS; k++) s_items[k] = hlv_addr32(&s_rows[k]);
    s_items[SLOTS] = 0;
    // The models of an earlier visit are forgotten before the menu is entered, and refresh then
    // loads the needed ones.
    for (u32& m : s_course_model) m = 0;
    for (s32 k = 0; k < SLOTS; k++) {
      snprintf(s_names[k], NAME, "SLOT %d", (k + 1) % 100);
      vx_item_fill(&s_rows[k], hlv_addr32(s_names[k]), VX_ITEM_AT_ONCE, 0, 0, 0);
    }
    D_80271FA0 = -1;
    D_80271FA4 = -1;
    VxFrontMenuEnter(s_items, &s_count);
    refresh();
    D_80271FC8[0] = reinterpret_cast<void*>(row_hook);
    D_80271FB0 = 0x802722C0;
    D_80271FB4 = 25, D_80271FB8 = 14, D_80271FBC = 280, D_80271FC0 = 32;
    s_stage = 0;
    s_msg_t = 0;
    s_set = true;
  } else {
    if (s_msg_t > 0) s_msg_t -= D_8028AAD8;
    // Runs ahead of the two words set below, so the carousel is released in the same frame in
    // which a slot closes.
    if (s_stage > 0) choose();
  }
  // The carousel holds still while an action is chosen.
  D_80271FA0 = s_stage > 0 ? 0 : -1;
  D_80271FA4 = s_stage > 0 ? 0 : -1;
  // The hook is shared with other menus, so it is changed only around this call and then put back.
  s32 (*const icon)(const u32*, s32, f32, f32) = lu_menu_icon_hook;
  lu_menu_icon_hook = no_icon;
  const s32 res = VxMenu("SAVES", SLOTS, s_items, &s_row, nullptr, 0, 0, 0, 128, 64, 32);
  lu_menu_icon_hook = icon;
  if (res == VX_MENU_BACK) {
    s_set = false;
    D_80271FA0 = -1;
    D_80271FA4 = -1;
    VxModeSet(VxMainMenu);
  } else if (res == VX_MENU_CHOSEN && s_stage == 0) {
    const s32 k = s_row >= 0 && s_row < SLOTS ? s_row : 0;
    // An empty slot has nothing to lose, so it is saved without a question.
    if (s_slot[k].state == 0) {
      save(k);
      refresh();
    } else {
      s_stage = 1;
      s_action = 0;
    }
  }
}

// The screen's state for the tests: stage, action, confirmation, message.
s32 lu_saves_stage() { return s_stage; }
const char* lu_saves_message() { return s_msg_t > 0 ? s_msg : ""; }
const u32* lu_saves_items() { return s_items; }

HLV_END
