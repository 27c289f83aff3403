// The screens after the main menu: player, course and weather select on
// their item lists, and what they refuse of the saved progress.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"
#include "gamea/race/vx_tyre.h"
#include "tests/gamea/frontend/front_harness.h"

namespace HLV_NS {
namespace {

// Player 1's record with the courses unlocked; courses present as given.
VxPlayerRecord* progress(u16 unlock, u32 present_mask) {
  VxPlayerRecord* p = &D_80324300[0];
  *p = VxPlayerRecord{};
  p->course_unlock = unlock;
  D_8031B760[0].player = hlv_addr32(p);
  for (u32 t = 0; t < 2; t++) {
    const u32 on = (present_mask >> t) & 1;
    memcpy(D_80270854 + VX_TRACK_INFO * t + VX_TI_PRESENT, &on, 4);
  }
  return p;
}

const char* mode_name() {
  if (VxModeIs(VxPlayerSelectScreen)) return "players";
  if (VxModeIs(VxTrackSelectScreen)) return "courses";
  if (VxModeIs(VxWeatherScreen)) return "weather";
  if (VxModeIs(VxCarSelect)) return "cars";
  if (VxModeIs(VxMainMenu)) return "main";
  return "other";
}

// Runs the modes until car select or frames run out, noting each change of
// mode with the set-up the screens wrote.
void run_screens(s32 frames) {
  const char* last = mode_name();
  for (s32 f = 0; f < frames && !VxModeIs(VxCarSelect); f++) {
    front_frame(VxModeRun);
    const char* now = mode_name();
    if (now != last)
      front_note("%s players %d course %d laps %d weather %d", now, D_8026FF08, D_8028B940, D_8028B304, D_8028C800);
    last = now;
  }
  front_note("ends in %s on row %d", mode_name(), D_80316244);
}

TEST(VxFrontScreens, ASingleRaceGoesThroughPlayerCourseAndWeatherSelect) {
  // Two players, the second course with one more lap, then the weather: Clear
  // is refused to two players, so the screen opens on Rain. Without a second
  // controller the carousel passes over Two Players: one player goes on.
  const char* const presses = "30 - 80 0\n34 -\n70 A\n74 -\n110 - 80 0\n114 -\n150 DU\n154 -\n190 A\n194 -\n230 A\n234 -\n";
  const struct {
    const char* second;
    const char* want;
  } cases[] = {
      {"p2 1 -\n",
       "courses players 2 course 0 laps 3 weather 0\n"
       "weather players 2 course 1 laps 4 weather 0\n"
       "cars players 2 course 1 laps 4 weather 1\n"
       "ends in cars on row 1\n"},
      {"", "courses players 1 course 0 laps 3 weather 0\n"},
  };
  for (const auto& c : cases) {
    child_run r = front_run(front_image(), std::string(c.second) + presses, [] {
      progress(3, 3);
      D_8026FF18 = 1;
      D_80271FA0 = D_80271FA4 = -1;
      D_8026FF08 = 2;
      D_802AB414 = 0.3f;
      D_802AB418 = 0.5f;
      D_8028B304 = 3;
      D_8028B940 = 0;
      D_8028C800 = 0;
      VxModeSet(VxPlayerSelectScreen);
      run_screens(400);
    });
    ASSERT_TRUE(r.exited(0)) << r.out;
    EXPECT_EQ(r.out.substr(0, strlen(c.want)), c.want) << r.out;
  }
}

// Season 0 of two races: course 1 in rain, then course 12 (outside the
// list) in fog.
void seasons() {
  u8* e = D_8028B944;
  memset(e, 0, VX_SEASON_SIZE * VX_SEASONS);
  const u32 races = 2;
  memcpy(e + 8, &races, 4);
  e[20] = 1, e[21] = 1;
  e[22] = 12, e[23] = 2;
}

TEST(VxFrontRefusals, SeasonByteAndRoundOutsideTheTableTakeTheFirstRace) {
  const struct {
    u8 season, round;
    s32 year, course, weather;
  } cases[] = {
      {0, 0, 0, 1, 1}, {0, 1, 0, 0, 2},    // course 12 is outside the list
      {200, 0, 0, 1, 1}, {0, 99, 0, 1, 1},  // damaged season byte, round past the season's races
      {0, 0, 1, 6, 1},                     // odd years mirror the courses
  };
  hlv_addr_init();
  for (const auto& c : cases) {
    seasons();
    VxPlayerRecord* p = progress(3, 3);
    p->season = c.season;
    p->round = c.round;
    p->year = c.year;
    D_8028B940 = D_8028C800 = -1;
    VxSeasonPickRace();
    EXPECT_EQ(D_8028B940, c.course) << int(c.season) << " " << int(c.round);
    EXPECT_EQ(D_8028C800, c.weather) << int(c.season) << " " << int(c.round);
  }
  D_8031B760[0].player = 0;
  D_8028B940 = 7;
  VxSeasonPickRace();
  EXPECT_EQ(D_8028B940, 7) << "no player record leaves the course";
}

TEST(VxFrontRefusals, NoCourseUnlockedAndPresentReturnsToTheMainMenu) {
  const struct {
    s32 kind;
    u16 unlock;
    u32 present;
    const char* want;
  } cases[] = {
      {1, 2, 2, "courses row 1\n"},   // the search goes on to the first acceptable course
      {1, 0, 3, "main row 0\n"},      // nothing unlocked
      {1, 3, 0, "main row 0\n"},      // unlocked but not in the data
      {2, 0, 0, "main row 0\n"},      // time attack too
  };
  for (const auto& c : cases) {
    const s32 kind = c.kind;
    const u16 unlock = c.unlock;
    const u32 present = c.present;
    child_run r = front_run(front_image(), "", [kind, unlock, present] {
      progress(unlock, present);
      D_8026FF18 = kind;
      D_8026FF08 = 1;
      D_8028B940 = 0;
      D_80315F8C = 0;
      VxModeSet(VxTrackSelectScreen);
      front_frame(VxModeRun);
      front_note("%s row %d", mode_name(), D_80315F8C);
    });
    ASSERT_TRUE(r.exited(0)) << r.out;
    EXPECT_NE(r.out.find(c.want), std::string::npos) << r.out;
  }
}

TEST(VxFrontRefusals, AMenuLeftOnAnImmediateChoiceKeepsItsSoundsThroughTheNextScreensReset) {
  hlv_romdata_image img = front_image();
  u32 next = kFrontRows + 0x4000;
  front_list(img, VX_MAIN_LIST, {{"Season", VX_ITEM_AT_ONCE}, {"Single Race", 0}}, &next);
  img.packed(VX_MENU_SND_MOVE, std::vector<u8>(64, 1));
  img.packed(VX_MENU_SND_CHOOSE, std::vector<u8>(96, 2));
  child_run r = front_run(img, "40 A\n44 -\n", [] {
    D_8026FF08 = 1;
    D_80271FA0 = -1;
    s32 row = 0, res = 0;
    const u32* items = &HLV_GLOBAL(u32, VX_MAIN_LIST, VX_MAIN_LIST);
    for (s32 f = 0; f < 60 && res != VX_MENU_CHOSEN; f++)
      front_frame([&] { res = VxMenu("T", 2, items, &row, nullptr, 0, 0, 0, 0, 0, 0); });
    s32 playing = 0;
    for (s32 v = 0; v < 6; v++) playing += D_802A4920[v].step != 0;
    front_note("chosen %d at once %d playing %d", res == VX_MENU_CHOSEN, VxFadeIsOut() == 0, playing);
    s32 count = 0;
    VxFrontMenuEnter(&HLV_GLOBAL(u32, VX_PLAYER_LIST, VX_PLAYER_LIST), &count);
    // The next screen's own allocation, filled.
    const u32 mine = VxIfaceMemAlloc(4096);
    if (u8* m = static_cast<u8*>(hlv_rdram_span(mine, 4096))) memset(m, 0xEE, 4096);
    const u8* move = static_cast<const u8*>(hlv_rdram_span(D_80316230, 64));
    const u8* choose = static_cast<const u8*>(hlv_rdram_span(D_80316238, 96));
    s32 old_voices = 0;
    for (s32 v = 0; v < 6; v++) old_voices += D_802A4920[v].step != 0;
    front_note("rows %d move %d choose %d voices %d", count, move && move[0] == 1 && move[63] == 1,
               choose && choose[0] == 2 && choose[95] == 2, old_voices);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out, "chosen 1 at once 1 playing 1\nrows 2 move 1 choose 1 voices 0\n")
      << "the sounds are loaded again past the reset and nothing plays the old memory";
}

}  // namespace
}  // namespace HLV_NS
