/*
 * Runs the front-end screens as mode functions called again and again: main menu, player count,
 * course and weather. Each has a state word that is below 1 when its list must be set up and 1
 * while it runs, and a choice hands over through VxModeSet. The choices travel in shared words:
 * D_8026FF18 the kind of race, D_8026FF08 the number of players, D_8028B940 the course and
 * D_8028C800 the weather. In a championship, kind 0, course and weather come from the season table
 * at the position in player 1's record.
 */
#include "gamea/frontend/vx_front.h"

#include <cstdio>
#include <cstring>

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_input.h"
#include "gamea/frontend/vx_cheat.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_music.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_text.h"
#include "gamea/engine/vx_track.h"
#include "gamea/engine/vx_view.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/race/vx_collresp.h"
#include "gamea/race/vx_handoff.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"
#include "gamea/race/vx_tyre.h"

#ifndef D_8028C328
#define D_8028C328 HLV_GLOBAL(HLV_NS::s32, 0x8028C328, 0x8028C328)  // environment texture choice
#endif

HLV_BEGIN

namespace {

const u32* list_at(u32 addr) { return &HLV_GLOBAL(u32, addr, addr); }
const u32* main_list() { return hlv_app ? lu_mainmenu_items(list_at(VX_MAIN_LIST)) : list_at(VX_MAIN_LIST); }

VxPlayerRecord* player1() { return vx_front_player1(); }
s32 courses() { return vx_front_courses(); }

// In a season's record the word at 0 is the address of its name and the word at 8 its number of
// races. From byte 20 on there are two bytes a race, course then weather.
u8* season_rec(s32 s) { return D_8028B944 + VX_SEASON_SIZE * s; }

// The current season and round of player 1, both within the season table:
// false when there is no record.
bool season_pos(s32* s, s32* r) {
  const VxPlayerRecord* p = player1();
  if (!p) return false;
  *s = p->season < VX_SEASONS ? p->season : 0;
  // The race count comes from the table and is clipped, so a round within it cannot index past the
  // season's race entries. A round out of range falls back to 0.
  u32 races = *reinterpret_cast<const u32*>(season_rec(*s) + 8);
  if (races > VX_SEASON_RACES) races = VX_SEASON_RACES;
  *r = p->round < races ? p->round : 0;
  return true;
}

void set_row_flag(const u32* items, s32 row, u32 flag, bool on) {
  const u32 f = vx_item_word(items, row, VX_ITEM_FLAGS);
  vx_item_set_word(items, row, VX_ITEM_FLAGS, on ? f | flag : f & ~flag);
}

s32 row_count(s32 n) { return n < 1 ? 1 : n; }

}  // namespace

// Null when no record address is set, so callers test the result before using it.
VxPlayerRecord* vx_front_player1() {
  if (!D_8031B760[0].player) return nullptr;
  return static_cast<VxPlayerRecord*>(hlv_rdram_span(D_8031B760[0].player, sizeof(VxPlayerRecord)));
}

// The count is held between 0 and VX_COURSE_ROWS because the screens use it for list rows and for
// bits of the unlock word.
s32 vx_front_courses() {
  const s32 t = D_8028AE04;
  return t < 0 ? 0 : t > s32(VX_COURSE_ROWS) ? s32(VX_COURSE_ROWS) : t;
}

void VxSeasonPickRace() {
  s32 s, r;
  if (!season_pos(&s, &r)) return;
  const u8* e = season_rec(s);
  s32 course = e[20 + 2 * r];
  if (course >= s32(VX_COURSE_ROWS)) course = 0;
  // Odd years swap the two halves of the ten courses: entry 3 becomes 8, and 8 becomes 3. The
  // record can be used untested here because season_pos has already succeeded.
  if (player1()->year & 1) course = course < 5 ? course + 5 : course - 5;
  D_8028B940 = course;
  D_8028C800 = e[21 + 2 * r];
}

void VxChampionshipStart() {
  D_8026FF18 = 0;
  VxSeasonPickRace();
  D_8026FF08 = 1;
  VxModeSet(VxTrackSelectScreen);
  // Remembered for the main menu, which puts its cursor on row 0 for the value 1 and on row 2 for
  // the value 2.
  D_80272380 = 1;
}

void VxTimeAttackStart() {
  D_8026FF18 = 2;
  D_8026FF08 = 1;
  D_8028C800 = 1;
  VxModeSet(VxTrackSelectScreen);
  D_80272380 = 2;
}

void VxTrackSelectOpen(s32 players) {
  D_8026FF08 = players;
  VxModeSet(VxTrackSelectScreen);
}

void VxDemoRaceStartA() {
  D_8026FF18 = 4;
  D_8026FF1C = 0;
  VxModeSet(VxRaceTick);
}

void VxDemoRaceStartB() {
  D_8026FF18 = 4;
  D_8026FF1C = D_8026FF20 ? 2 : 1;
  VxModeSet(VxRaceTick);
}

void VxDemoRaceStartC() {
  D_8026FF18 = 4;
  D_8026FF1C = 2;
  VxModeSet(VxRaceTick);
}

void VxResultsRun() {
  // Set for the length of this call only. Left on, it would still be there when the car select
  // runs as an ordinary screen.
  D_80272074 = 1;
  VxCarSelect();
  D_80272074 = 0;
}

void VxFrontReturnToTitle() { VxMainMenu(); }

void VxMainMenu() {
  const u32* items = main_list();
  if (D_80272384 < 1) {
    D_80271FA0 = -1;
    D_80271FA4 = -1;
    D_8026FF08 = 2;
    VxFrontMenuEnter(items, &D_80316380);
    if (D_802A49C0 <= 7) {
      // The app's other tune comes from its data file: one larger than the
      // track area is not loaded.
      const u32 tune = hlv_app ? lu_menu_tune() : HLV_MENU_TUNE;
      // The track area is refilled between the stop and the start, so the music is not running
      // while its data changes. A tune that is too large leaves the current music alone.
      if (VxRomReadSize(tune) <= VX_TRACK_MAX) {
        VxMusicStop();
        VxRomUnpack(hlv_ptr32(0x80025C00), tune, nullptr);
        VxMusicStart(0x80025C00, HLV_DATA_END);
      }
    }
    D_80271FB0 = 0x802722C0;
    D_80271FB4 = 25;
    D_80271FB8 = 14;
    D_80271FBC = 280;
    D_80271FC0 = 32;
    D_80271FC4 = 20.0f;
    // The cursor returns to the mode last started. Otherwise it goes to row 0 on a fresh entry,
    // state 0, and stays where it was after a choice, state -1.
    if (D_80272380 == 1) D_80316384 = 0;
    else if (D_80272380 == 2) D_80316384 = 2;
    else if (D_80272384 == 0) D_80316384 = 0;
    D_80272380 = 0;
    D_80272384 = 1;
    if (hlv_app) hlv_menus_boot_leave();
  }
  if (hlv_app) lu_menu_no_back = 1;
  const s32 res = VxMenu(hlv_app ? "HALVANE LUSTRA" : "HALVANE", row_count(D_80316380), items, &D_80316384,
                         nullptr, 0, 0, 0, 64, 64, 64);
  if (hlv_app) lu_menu_no_back = 0;
  if (res == VX_MENU_BACK) {
    VxModeSet(VxIntroScreen);
    D_80272384 = 0;
  } else if (res == VX_MENU_CHOSEN) {
    D_80272070 = 0;
    D_80272384 = -1;
    switch (D_80316384) {
      case 0:
        VxChampionshipStart();
        break;
      case 1:
      case 3:
        // Rows 1 and 3 are also the race kinds 1 and 3. The app skips the player count when two
        // players are not possible.
        D_8026FF18 = D_80316384;
        if (hlv_app && !lu_two_players()) VxTrackSelectOpen(1);
        else {
          D_8026FF08 = 2;
          VxModeSet(VxPlayerSelectScreen);
        }
        break;
      case 2:
        VxTimeAttackStart();
        break;
      case 4:
        D_80272070 = 1;
        D_8026FF08 = 1;
        D_80271FA0 = D_80271FA8;
        // The one-bit mask of the number just stored: 2 gives 4. The menu's setup puts both words
        // back to -1.
        D_80271FA4 = 1 << (D_80271FA8 & 3);
        VxModeSet(VxCarSelect);
        break;
      case 5:
        if (hlv_app) {
          VxModeSet(lu_saves_screen);
        } else {
          D_802724F4 = 0;
          VxModeSet(VxLoadSaveScreen);
        }
        break;
      case 6:
        // In the app this row is not the options screen; it falls through to the app's own row
        // handler.
        if (!hlv_app) {
          VxModeSet(VxOptionsScreen);
          break;
        }
        [[fallthrough]];
      default:
        lu_mainmenu_row(D_80316384);
        break;
    }
  }
  if (hlv_exit_shown()) {
    hlv_exit_menu_frame();
    VxTextSetFont(10);
    VxTextHighlightOff();
    VxTextAlignRight();
    VxTextPrint("%wwEsc: Exit Game", D_8028AAB0 - 8, 12);
  }
  if (hlv_app && lu_cheat_unlock()) {
    hlv_print("BANG!\n");
    // Sets all 16 bits of the three unlock words; VxTrackSelectable reads course_unlock one bit a
    // course.
    if (VxPlayerRecord* p = player1()) p->car_unlock = p->course_unlock = p->unlock3 = 0xFFFF;
  }
}

void VxPlayerSelectDrawRow(s32 row) {
  if (!(vx_item_word(list_at(VX_PLAYER_LIST), row, VX_ITEM_FLAGS) & VX_ITEM_LOCKED)) return;
  const s32 W = D_8028AAB0, H = D_8028AAB4;
  // The scissor confines the dimming to the middle of the screen: at 320 x 240 its values are 90,
  // 101, 140 and 60. It must be opened to the full screen again before the text, or later drawing
  // would be cut off too.
  VxScissorSet(9 * W / 32, 27 * H / 64, 14 * W / 32, 4 * H / 16);
  VxScreenDim(0.4f);
  VxScissorSet(0, 0, W, H);
  VxTextHighlightOff();
  VxTextAlignCentre();
  VxTextSetFont(15);
  VxTextPrint("%wwYou Need To Have", W / 2, 10 * H / 16 - 30);
  VxTextPrint("%wwTwo Controllers", W / 2, 10 * H / 16 - 15);
  VxTextPrint("%wwPlugged in", W / 2, 10 * H / 16);
}

void VxPlayerSelectScreen() {
  const u32* items = list_at(VX_PLAYER_LIST);
  if (D_802723C4 < 1) {
    VxFrontMenuEnter(items, &D_80316390);
    D_80271FC8[0] = reinterpret_cast<void*>(VxPlayerSelectDrawRow);
    if (D_802723C4 == 0) D_80316394 = 0;
    D_802723C4 = 1;
  }
  // Tested on every call, so the two-player row locks and unlocks as controllers are pulled or
  // plugged in.
  set_row_flag(items, 1, VX_ITEM_LOCKED, hlv_pad_rec(0)->no_controller || hlv_pad_rec(1)->no_controller);
  const s32 res = VxMenu("1P/2P SELECT", row_count(D_80316390), items, &D_80316394, nullptr, 0, 0, 0, 58, 134, 0);
  if (res == VX_MENU_BACK) {
    VxModeSet(VxMainMenu);
    D_802723C4 = -1;
  } else if (res == VX_MENU_CHOSEN) {
    VxTrackSelectOpen(D_80316394 + 1);
    D_802723C4 = -1;
  }
}

// Time attack adds its load and reset rows, T and T + 2, to the courses. A championship accepts
// just the current course, plus the extra rows once D_80315EE0 is 0, and ignores unlocks. For the
// others a course must be unlocked and present, and the range test comes first because the row is
// used as a shift count.
s32 VxTrackSelectable(s32 row) {
  const s32 T = courses();
  if (D_8026FF18 == 2 && (row == T || row == T + 2)) return 1;
  if (D_8026FF18 == 0) {
    if (row == D_8028B940) return 1;
    return !D_80315EE0 && row >= T;
  }
  if (row < 0 || row >= T) return 0;
  const VxPlayerRecord* p = player1();
  return p && ((p->course_unlock >> row) & 1) && VxTrackIsPresent(row);
}

void VxTrackSelectScreen() {
  const u32* items = list_at(VX_COURSE_LIST);
  const s32 T = courses(), kind = D_8026FF18;
  if (D_80271D60 < 1) {
    VxFrontMenuEnter(items, &D_80315F88);
    for (s32 r = 0; r < T; r++) set_row_flag(items, r, VX_ITEM_VALUE, kind == 1);
    VxPaintShopMemInit();
    VxSeasonValidate();
    vx_season_cars_setup();
    D_8028C328 = 0;
    // The first acceptable row from the current course on; none at all
    // leaves the course as it is and goes back to the main menu.
    s32 row = D_8028B940 >= 0 && D_8028B940 < T + 4 ? D_8028B940 : 0;
    s32 tries = 0;
    const s32 rows = T + 4;
    // The search wraps within the courses: with T = 10, a start at 7 goes on to 8, 9, 0 and 1. The
    // count of tries ends it when nothing is acceptable, and T = 0 is kept away from the
    // remainder.
    while (!VxTrackSelectable(row) && tries < rows) {
      row = T ? (row + 1) % T : 0;
      tries++;
    }
    if (!VxTrackSelectable(row)) {
      hlv_print("no course to choose\n");
      D_80271D60 = 0;
      VxModeSet(VxMainMenu);
      return;
    }
    D_80315F8C = row;
    D_80271FAC = row;
    D_80271FC8[0] = reinterpret_cast<void*>(VxSeasonDrawHelp);
    D_80315F90 = kind == 0;
    // A championship shows the season first while this is 1. The first choice only clears it and
    // the second starts the race; going back from there runs this setup again and returns to the
    // season view. A non-zero D_80270850 skips that view once.
    D_80315EE0 = kind == 0 && D_80270850 == 0;
    D_80270850 = 0;
    static const char* const kSeason[4] = {"Load Season Data", "Reset To First Round", "Reset To First Season",
                                           "Reset To First Year"};
    static const char* const kOther[4] = {"Load Ghost Car Data", nullptr, "Reset Ghost Car", nullptr};
    // The extra rows' names live in the text buffer after the changed row name.
    char* names = D_80315F98 + 64;
    // The items hold the address of a name, not a copy, so each text needs storage that outlives
    // this call: 32 bytes apiece, from offset 64 to 192. Rows without a name keep their item as it
    // is.
    for (s32 k = 0; k < 4; k++) {
      const char* n = kind == 0 ? kSeason[k] : kOther[k];
      if (!n) continue;
      char* at = names + 32 * k;
      snprintf(at, 32, "%s", n);
      vx_item_set_word(items, T + k, VX_ITEM_NAME, hlv_addr32(at));
    }
    D_80271D60 = 1;
  }
  const s32 count = row_count(D_80315F88);
  const s32 shown = D_80271FAC;
  u32 old_name = 0;
  char name[VX_MENU_NAME];
  const char* title = "COURSE SELECT";
#if !HLV_JPN
  title = "TRACK SELECT";
#endif
  s32 r1 = 128, g1 = 0, b1 = 128;
  char season_title[VX_MENU_NAME] = "";
  s32 at_once = -1;
  // The row's name is replaced for this one menu call and put back afterwards. If it stayed, the
  // next call would build on the changed text and add the laps a second time.
  if (kind == 1 && shown >= 0 && shown < T) {
    old_name = vx_item_word(items, shown, VX_ITEM_NAME);
    snprintf(D_80315F98, 64, "%s: %d laps", vx_item_name(items, shown, name), D_8028B304);
    vx_item_set_word(items, shown, VX_ITEM_NAME, hlv_addr32(D_80315F98));
  } else if (kind == 0) {
    s32 s, r;
    if (season_pos(&s, &r)) {
      const u32 name_addr = *reinterpret_cast<const u32*>(season_rec(s));
      // The name is copied a byte at a time, each address checked, and the title is ended after
      // each character, so it is a valid string wherever the copy stops.
      for (u32 i = 0; i + 1 < VX_MENU_NAME; i++) {
        const char* c = static_cast<const char*>(hlv_rdram_span(name_addr + i, 1));
        if (!name_addr || !c || !*c) break;
        season_title[i] = *c;
        season_title[i + 1] = 0;
      }
      title = season_title;
    }
    r1 = 0;
    g1 = 120;
    b1 = 130;
    const s32 cur = D_8028B940;
    if (D_80315EE0) {
      D_80271FCC[0] = reinterpret_cast<void*>(VxSeasonDraw);
      // Noted only if the flag was not set before, so the clean-up after the menu does not take
      // away a flag the list had of its own.
      if (!(vx_item_word(items, cur, VX_ITEM_FLAGS) & VX_ITEM_AT_ONCE)) at_once = cur;
      set_row_flag(items, cur, VX_ITEM_AT_ONCE, true);
    } else if (cur >= 0 && cur < T) {
      D_80271FCC[0] = nullptr;
      char weather[VX_MENU_NAME];
      old_name = vx_item_word(items, cur, VX_ITEM_NAME);
      s32 s2 = 0, rnd = 0;
      season_pos(&s2, &rnd);
#if HLV_JPN
      (void)weather;
      snprintf(D_80315F98, 64, "Race %d: %s %%j%c%%e", rnd + 1, vx_item_name(items, cur, name), 41 + D_8028C800);
#else
      snprintf(D_80315F98, 64, "Race %d: %s/%s", rnd + 1, vx_item_name(items, cur, name),
               vx_item_name(list_at(VX_WEATHER_LIST), D_8028C800, weather));
#endif
      vx_item_set_word(items, cur, VX_ITEM_NAME, hlv_addr32(D_80315F98));
    }
  }
  // Settled before the menu runs, so the name goes back to the row it was taken from even if the
  // shown row moves during the call.
  const s32 changed = kind == 1 ? shown : D_8028B940;
  const s32 res = VxMenu(title, count, items, &D_80315F8C, VxTrackSelectable, 0, 0, 0, r1, g1, b1);
  if (old_name) vx_item_set_word(items, changed, VX_ITEM_NAME, old_name);
  if (at_once >= 0) set_row_flag(items, at_once, VX_ITEM_AT_ONCE, false);

  const s32 R = D_80315F8C;
  if (res == VX_MENU_CHOSEN) {
    // Row T is the load row of both extra lists. It only raises the request, and the screen stays
    // open.
    if (R == T) {
      loadPending = 1;
    } else if (R >= 0 && R < T) {
      if (kind == 0 && D_80315EE0) {
        D_80315EE0 = 0;
      } else {
        D_8028B940 = R;
        // Kinds 0 and 2 skip the weather screen because theirs is already set, by the season table
        // or to 1 by VxTimeAttackStart.
        VxModeSet(kind == 1 || kind >= 3 ? VxWeatherScreen : VxCarSelect);
        D_80271D60 = -1;
      }
    } else if (kind == 2 && R == T + 2) {
      D_80270784 = 8;
      VxTimeAttackStart();
      // The state word stays at 1, so the setup that normally places the cursor does not run and
      // it is moved here.
      D_80315F8C = D_8028B940;
      VxFrontSetMenuFlag(D_8028B940);
    } else if (kind == 0 && R >= T + 1 && R <= T + 3) {
      if (VxPlayerRecord* p = player1()) {
        // Each reset includes the smaller ones: T + 3 clears year, season and round, T + 2 season
        // and round, T + 1 the round alone. The points go last, so that they are those of the
        // season now current.
        if (R == T + 3) p->year = 0;
        if (R >= T + 2) p->season = 0;
        p->round = 0;
        if (p->season < VX_SEASONS) p->points[p->season] = 0;
      }
      // Has to follow the changes to the record, since it picks course and weather from them.
      VxChampionshipStart();
      D_80315F8C = D_8028B940;
      VxFrontSetMenuFlag(D_8028B940);
      vx_season_cars_stream();
      D_80315EE0 = 1;
    }
  } else if (res == VX_MENU_BACK) {
    if (kind == 0 && !D_80315EE0) {
      D_80271D60 = 0;
    } else {
      // Goes back the way the player came: kinds 1 and 3 through the player count if it was
      // offered, the others straight to the main menu.
      VxModeSet(kind != 0 && kind != 2 && (!hlv_app || lu_two_players()) ? VxPlayerSelectScreen : VxMainMenu);
      D_80271D60 = 0;
    }
  } else if (res == VX_MENU_UP && kind == 1 && D_8028B304 < 5) {
    // Up and down change the laps for kind 1 only, between 1 and 5.
    D_8028B304++;
  } else if (res == VX_MENU_DOWN && kind == 1 && D_8028B304 > 1) {
    D_8028B304--;
  }
}

// Row 0 is refused with more than one player, and on courses 3 and 8, the pair that the odd-year
// swap exchanges.
s32 VxWeatherSelectable(s32 row) { return row != 0 || (D_8026FF08 == 1 && D_8028B940 != 3 && D_8028B940 != 8); }

void VxWeatherScreen() {
  const u32* items = list_at(VX_WEATHER_LIST);
  if (D_802722BC < 1) {
    VxFrontMenuEnter(items, &D_80316370);
    // The first entry starts from the current weather and later ones keep the row. The range is
    // mended before row 0 is tested, because mending can itself give row 0, which then moves to 1
    // if it is refused.
    if (D_802722BC == 0) D_80316374 = D_8028C800;
    if (D_80316374 < 0 || D_80316374 >= row_count(D_80316370)) D_80316374 = 0;
    if (D_80316374 == 0 && !VxWeatherSelectable(0)) D_80316374 = 1;
    D_802722BC = 1;
  }
  const s32 res =
      VxMenu("WEATHER SELECT", row_count(D_80316370), items, &D_80316374, VxWeatherSelectable, 0, 0, 0, 32, 0, 160);
  if (res == VX_MENU_BACK) {
    VxModeSet(VxTrackSelectScreen);
    D_802722BC = -1;
  } else if (res == VX_MENU_CHOSEN) {
    D_8028C800 = D_80316374;
    VxModeSet(VxCarSelect);
    D_802722BC = -1;
  }
}

HLV_END
