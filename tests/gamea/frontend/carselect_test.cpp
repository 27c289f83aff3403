// Car select and the results screen run frame by frame in check mode on
// synthetic option lists: the car and tuning rows, the kind search, and the
// results pages after a synthetic season race, and the decal rows' load
// from a pak file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/frontend/vx_carselect.h"
#include "gamea/race/vx_tyre.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/frontend/vx_options.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"
#include "gamea/race/vx_reset.h"
#include "gamea/race/vx_results.h"
#include "gamea/frontend/vx_paint.h"
#include "tests/fixtures/gamea_model.h"
#include "tests/fixtures/gamea_paint.h"
#include "tests/fixtures/gamea_pak_decal.h"
#include "tests/gamea/frontend/front_harness.h"

namespace HLV_NS {
namespace {

hlv_romdata_image cars_image() {
  hlv_romdata_image img = front_image();
  u32 next = kFrontRows + 0x4000;
  front_list(img, VX_LIST_HANDLING, {{"Easy", 0}, {"Sharp", 0}, {"Loose", 0}}, &next);
  img.be32(0x802720C4, 3);
  front_list(img, VX_LIST_TRANSMISSION, {{"Auto", 0}, {"Manual", 0}}, &next);
  img.be32(0x802720FC, 2);
  front_list(img, VX_LIST_TYRES, {{"Dry", 0}, {"Wet", 0}, {"Snow", 0}}, &next);
  img.be32(0x8027214C, 3);
  front_list(img, VX_LIST_SUSPENSION, {{"Soft", 0}, {"Hard", 0}}, &next);
  img.be32(0x8027219C, 2);
  front_list(img, VX_LIST_DECAL, {{"Stock", 0}, {"Pak", 0}, {"Own", 0}}, &next);
  img.be32(VX_COUNT_DECAL, 3);
  img.be32(0x8028AE08, 4);
  // Season 0: two races; points per place 9, 6, 5, ...
  img.be32(0x8028B944 + VX_SEASON_RACES_AT, 2);
  img.be32(0x8028B944 + VX_SEASON_POINTS_AT, 20);
  const u8 pts[6] = {9, 6, 5, 3, 2, 1};
  img.raw(0x802707AC, pts, sizeof pts);
  // Car names, and the race's place format and suffixes.
  const u32 texts = kFrontRows + 0x6000;
  img.raw(texts, "Arrow\0Blade\0%d\0st\0nd\0rd\0th", 26);
  img.be32(VX_KIND_TABLE, texts);
  img.be32(VX_KIND_TABLE + VX_KIND_REC, texts + 6);
  img.be32(0x802AA110, texts + 12);
  for (u32 k = 0; k < 4; k++) img.be32(0x802AA114 + 4 * k, texts + 15 + 3 * k);
  return img;
}

const char* mode_name() {
  if (VxModeIs(VxCarSelect)) return "cars";
  if (VxModeIs(VxRaceTick)) return "race";
  if (VxModeIs(VxMainMenu)) return "main";
  if (VxModeIs(VxTrackSelectScreen)) return "course";
  if (VxModeIs(VxWeatherScreen)) return "weather";
  return "other";
}

// One player with the unlock bits and present kinds given.
void setup(u16 unlock, u32 present, s32 race_kind) {
  D_80324300[0] = VxPlayerRecord{};
  D_80324300[0].car_unlock = unlock;
  D_8031B760[0].player = hlv_addr32(&D_80324300[0]);
  for (u32 k = 0; k < VX_KINDS; k++)
    HLV_GLOBAL(s32, VX_KIND_TABLE + VX_KIND_REC * k + VX_KIND_PRESENT, 0) = s32(present >> k & 1);
  D_8026FF08 = 1;
  D_8026FF18 = race_kind;
  D_80272070 = 0;
  D_80272238 = 0;
  VxModeSet(VxCarSelect);
}

void run(s32 frames) {
  for (s32 f = 0; f < frames && VxModeIs(VxCarSelect); f++) front_frame(VxModeRun);
}

TEST(VxCarSelectRun, TheCarAndTuningRowsStoreTheChosenValuesAndLeave) {
  const struct {
    const char* script;
    s32 race_kind;
    const char* want;
  } cases[] = {
      // Kinds 0 and 2 selectable (kind 1 locked, kind 3 missing): right skips to 2.
      // Then handling +1, transmission as is, tyres -1 (wraps), suspension +1, decal 0.
      {"20 DR\n24 -\n60 A\n64 -\n100 DR\n104 -\n140 A\n144 -\n180 A\n184 -\n220 DL\n224 -\n260 A\n264 -\n"
       "300 DR\n304 -\n340 A\n344 -\n380 A\n384 -\n",
       1, "race kind 2 settings 1 0 2 1 own 0"},
      // START on the car row: ready at once, settings left as they were.
      {"20 START\n24 -\n", 1, "race kind 0 settings 0 0 0 0 own 0"},
      // B on the car row leaves backward: weather select, or course select in a season.
      {"20 B\n24 -\n", 1, "weather kind 0 settings 0 0 0 0 own 0"},
      {"20 B\n24 -\n", 0, "course kind 0 settings 0 0 0 0 own 0"},
      // B on a tuning row goes back one phase; START then readies.
      {"20 A\n24 -\n60 B\n64 -\n100 START\n104 -\n", 1, "race kind 0 settings 0 0 0 0 own 0"},
  };
  for (const auto& c : cases) {
    const s32 rk = c.race_kind;
    child_run r = front_run(cars_image(), c.script, [rk] {
      setup(0x0007, 0xD, rk);
      run(600);
      const VxPlayerRecord& p = D_80324300[0];
      front_note("%s kind %d settings %d %d %d %d own %d", mode_name(), D_8031B760[0].kind, p.steer_setting,
                 p.auto_box, p.tyres, p.suspension, D_8031B760[0].keep_model);
    });
    ASSERT_TRUE(r.exited(0)) << r.out;
    EXPECT_NE(r.out.find(c.want), std::string::npos) << c.script << "\n" << r.out;
  }
}

TEST(VxCarSelectRun, TheKindSearchEndsWhenNoKindIsUnlockedAndPresentAndSavedSettingsAreChecked) {
  child_run r = front_run(cars_image(), "20 DR\n24 -\n", [] {
    setup(0x0002, 0x1, 1);  // kind 1 unlocked but missing, kind 0 present but locked
    D_80324300[0].steer_setting = 99;
    D_80324300[0].tyres = -4;
    run(60);
    front_note("%s shown %d steer %d tyres %d", mode_name(), D_8031B760[0].kind_shown,
               D_80324300[0].steer_setting, D_80324300[0].tyres);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_NE(r.out.find("cars shown 0 steer 0 tyres 0"), std::string::npos) << r.out;
}

TEST(VxCarSelectRun, TheCarRowNamesTheKindFromTheData) {
  child_run r = front_run(cars_image(), "20 DR\n24 -\n", [] {
    setup(0x0003, 0x3, 1);
    front_printed([] { run(40); });
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_NE(r.out.find("%ry%iArrow\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("%ry%iBlade\n"), std::string::npos) << "right steps to the next kind\n" << r.out;
}

TEST(VxCarSelectRun, ResultsNameThePlaceAndMarkRecordAndBestLaps) {
  const struct {
    s32 place;
    f32 record_lap, record_race;
    const char* want;
  } cases[] = {
      {1, 65.25f, 125.5f, "%ry2nd Place\n%wwLap 1 time: 1'00\"25\n%wwLap 2 time: 1'05\"25  %yyRECORD LAP!\n"
                          "%wwRace time: 2'05\"50  %yyRECORD TIME!\n"},
      {5, 0, 0, "%ry6th Place\n%wwLap 1 time: 1'00\"25\n%wwLap 2 time: 1'05\"25  %yyBEST LAP!\n"
                "%wwRace time: 2'05\"50\n"},
  };
  for (const auto& c : cases) {
    child_run r = front_run(cars_image(), "", [&c] {
      setup(0x0001, 0x1, 1);
      D_8028B304 = 2;
      D_8028B940 = 1;
      D_8028C800 = 2;
      D_80324300[0].best_lap[1] = c.record_lap;
      D_80324300[0].best_total[1] = c.record_race;
      VxVehicle& car = D_8031B760[0];
      car.place = c.place;
      car.laps = 2;
      car.word3996 = 1;
      car.race_time = 125.5f;
      VxRaceResultSave();
      D_80315D78[0] = 60.25f;
      D_80315D78[1] = 65.25f;
      VxRaceResultRestore();
      D_80272074 = 1;
      front_printed([] { front_frame(VxResultsRun); });
    });
    ASSERT_TRUE(r.exited(0)) << r.out;
    EXPECT_NE(r.out.find("%ryCourse B/Fog\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.want), std::string::npos) << c.place << "\n" << r.out;
  }
}

TEST(VxCarSelectRun, ResultsPagesAfterASeasonRaceCountTheRaceAndReturnToCourseSelect) {
  // One player: page 0 (place and points), page 2 (season table), then the
  // end, page 3 skipped as the first of two races leaves no season message.
  child_run r = front_run(cars_image(), "20 A\n24 -\n60 A\n64 -\n100 A\n104 -\n140 A\n144 -\n", [] {
    setup(0x0001, 0x1, 0);
    D_8028B304 = 2;
    D_8031B760[0].place = 1;
    D_8031B760[0].laps = 2;
    D_8031B760[0].race_time = 125.5f;
    VxRaceResultSave();
    D_80315D78[0] = 60.25f;
    D_80315D78[1] = 65.25f;
    VxRaceResultRestore();
    D_80272074 = 1;
    D_80316314 = 0;
    s32 pages[4] = {-1, -1, -1, -1}, seen = 0;
    for (s32 f = 0; f < 400 && VxModeIs(VxCarSelect); f++) {
      if (seen < 4 && (seen == 0 || pages[seen - 1] != D_80316314)) pages[seen++] = D_80316314;
      front_frame(VxResultsRun);
      if (VxModeIs(VxCarSelect)) D_80272074 = 1;
    }
    D_80272074 = 0;
    front_note("%s pages %d %d %d %d points %d round %d counted %d", mode_name(), pages[0], pages[1], pages[2],
               pages[3], D_80324300[0].points[0], D_80324300[0].round, D_80316310);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_NE(r.out.find("course pages 0 2 4 -1 points 6 round 1 counted 1"), std::string::npos) << r.out;
}


TEST(VxCarSelectRun, SeasonTableClampsDamagedSavedTimes) {
  // Saved race times NaN and -inf (a damaged save) print as the largest time.
  child_run r = front_run(cars_image(), "", [] {
    setup(0x0001, 0x1, 0);
    D_80324300[0].round = 1;
    D_80324300[0].times[0][0] = __builtin_nanf("");
    D_80324300[0].times[0][1] = -__builtin_inff();
    D_80272074 = 1;
    D_80316314 = 2;
    D_80272238 = 0;
    front_printed([] {
      front_frame(VxResultsRun);
      D_80316314 = 2;
      front_frame(VxResultsRun);
    });
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  const std::string big = "357913'56\"47\n";
  const size_t first = r.out.find(big);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(big, first + 1), std::string::npos) << "both rows\n" << r.out;
}

TEST(VxCarSelectRun, ColourStepsStayInRangeAndTheDecalRowShowsTheRumbleHint) {
  // Decal phase reached, then C-left with up twice (248 -> 255), C-up with
  // down (7 -> 0).
  child_run r = front_run(cars_image(),
                          "20 A\n24 -\n60 A\n64 -\n100 A\n104 -\n140 A\n144 -\n180 A\n184 -\n"
                          "220 DU+CL\n224 -\n260 DU+CL\n264 -\n300 DD+CU\n304 -\n", [] {
    setup(0x0001, 0x1, 1);
    front_printed([] {
      bool set = false;
      for (s32 f = 0; f < 330 && VxModeIs(VxCarSelect); f++) {
        front_frame(VxModeRun);
        if (!set && D_803162B0[0] == VX_PHASE_DECAL) {
          set = true;
          D_8031B760[0].rgb[0] = 240;
          D_8031B760[0].rgb[1] = 7;
        }
      }
    });
    front_note("phase %d rgb %d %d", D_803162B0[0], D_8031B760[0].rgb[0], D_8031B760[0].rgb[1]);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_NE(r.out.find("phase 5 rgb 255 0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("%wwIf you wish to use the Rumble Pak, you should\n"), std::string::npos) << r.out;
}

// Up to the decal rows (five choices), then the keys given; frames are two
// retraces apart, the decal rows are reached by frame 100.
const char* const kToDecals = "20 A\n24 -\n60 A\n64 -\n100 A\n104 -\n140 A\n144 -\n180 A\n184 -\n";

// The decal rows' data: the paint fixture's car for the kinds, a pak note
// whose slots hold 0x90 + slot.
hlv_romdata_image decals_image() {
  hlv_romdata_image img = cars_image();
  img.packed(kPaintCarRom, gamea_paint_car());
  for (u32 k = 0; k < 4; k++) {
    const u32 rec = VX_KIND_TABLE + VX_KIND_REC * k;
    img.be32(rec + VX_KIND_ROM, kPaintCarRom);
    img.bef32(rec + VX_KIND_LEN, 1.0f);
    img.bef32(rec + VX_KIND_WIDTH, 1.0f);
  }
  return img;
}
std::vector<u8> note_slot(s32 s) { return std::vector<u8>(gamea_paint_texels(s).size(), u8(0x90 + s)); }
gamea_pak_note decals_note() {
  std::vector<std::vector<u8>> slots;
  for (s32 s = 0; s < VX_DECALS; s++) slots.push_back(note_slot(s));
  return gamea_decal_note(slots, gamea_paint_palette());
}

// Whether player 0's model slot holds the note's slot 3 (no mask), and the rows.
void note_transfers() {
  vx_decal d{};
  const bool got = vx_decal_get(CAR_SLOT0, 3, &d);
  front_note("loaded %d", got && std::vector<u8>(d.texels, d.texels + d.w / 2 * d.h) == note_slot(3));
  front_note("phase %d row %d count %d running %d", D_803162B0[0], D_80316278[0], D_80316288[0], D_803162B8);
}

TEST(VxCarSelectRun, ThePakDecalRowRunsTheLoadIntoThePlayersSlotAndItsEndSetsTheRows) {
  const struct {
    std::vector<gamea_pak_note> notes;
    const char* script;
    const char* keys;
    const char* want;
    bool panel;  // the "not found" panel at the car select's placement
  } cases[] = {
      // Loaded: the whole list, the own-decal row next, which A then takes
      // into the race.
      {{decals_note()}, "", "220 DR\n224 -\n260 A\n264 -\n400 A\n404 -\n",
       "loaded 1\nphase 5 row 2 count 3 running 0\nrace own 1", false},
      // No saved decals: the panel shows until A; the own-decal row stays hidden.
      {{}, "", "220 DR\n224 -\n260 A\n264 -\n320 A\n324 -\n",
       "loaded 0\nphase 5 row 1 count 2 running 0\ncars own 0", true},
      // Given up at the rumble panel: no panel, the rows as for a failure.
      {{}, "rumble\n", "220 DR\n224 -\n260 A\n264 -\n320 B\n324 -\n",
       "loaded 0\nphase 5 row 1 count 2 running 0\ncars own 0", false},
  };
  for (const auto& c : cases) {
    child_run r = front_run(decals_image(), std::string(c.script) + kToDecals + c.keys, [&c] {
      if (!*c.script) front_pak(gamea_pak_file(c.notes));
      setup(0x0001, 0x1, 1);
      front_printed([] {
        for (s32 f = 0; f < 180; f++) front_frame(VxModeRun);
      });
      note_transfers();
      run(300);
      front_note("%s own %d", mode_name(), D_8031B760[0].keep_model);
    });
    ASSERT_TRUE(r.exited(0)) << r.out;
    EXPECT_NE(r.out.find(c.want), std::string::npos) << c.keys << "\n" << r.out;
    EXPECT_EQ(r.out.find("DECALS NOT FOUND\nIN CONTROLLER PAK\n") != std::string::npos, c.panel) << r.out;
    EXPECT_EQ(has(r.out, "PLEASE REMOVE THE RUMBLE PAK\n"), *c.script != 0) << r.out;
  }
}

TEST(VxCarSelectRun, DamagedDecalStateIsRefusedBeforeUse) {
  const struct {
    s32 player, row, count;
    const char* keys;
    const char* want;
  } cases[] = {
      // A transfer player outside the players: ended without a step, and
      // the screen takes input again (A readies on the stock row).
      {7, 0, 3, "240 A\n244 -\n", "loaded 0\nphase 6 row 0 count 3 running 0"},
      {-1, 0, 3, "240 A\n244 -\n", "loaded 0\nphase 6 row 0 count 3 running 0"},
      // A row and a count past the list: back to the stock row of the list,
      // so right reaches the pak row and A starts the load.
      {0, 40, 500, "240 DR\n244 -\n280 A\n284 -\n", "loaded 1\nphase 5 row 2 count 3 running 0"},
      {0, -5, 3, "240 DR\n244 -\n280 A\n284 -\n", "loaded 1\nphase 5 row 2 count 3 running 0"},
  };
  for (const auto& c : cases) {
    child_run r = front_run(decals_image(), std::string(kToDecals) + c.keys, [&c] {
      front_pak(gamea_pak_file({decals_note()}));
      setup(0x0001, 0x1, 1);
      for (s32 f = 0; f < 100; f++) front_frame(VxModeRun);
      if (c.player != 0) {
        D_803162B8 = 1;
        D_803162BC = c.player;
      }
      D_80316278[0] = c.row;
      D_80316288[0] = c.count;
      for (s32 f = 0; f < 140 && VxModeIs(VxCarSelect); f++) front_frame(VxModeRun);
      note_transfers();
    });
    ASSERT_TRUE(r.exited(0)) << r.out;
    EXPECT_NE(r.out.find(c.want), std::string::npos) << c.player << " " << c.row << "\n" << r.out;
  }
}

}  // namespace
}  // namespace HLV_NS
