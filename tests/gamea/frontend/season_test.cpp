// The season screens: the repair of player 1's season position, the points
// texts and the overview as printed in course select, and the pending load
// of a season or ghost.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_menu3d.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"
#include "gamea/console/hlv_trace.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_carselect.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/frontend/vx_season.h"
#include "gamea/race/vx_grid.h"
#include "gamea/race/vx_player.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_racetick.h"
#include "gamea/race/vx_records.h"
#include "gamea/race/vx_reset.h"
#include "gamea/race/vx_results.h"
#include "tests/fixtures/gamea_model.h"
#include "tests/fixtures/gamea_pak.h"
#include "tests/gamea/frontend/front_harness.h"

namespace HLV_NS {
namespace {

VxPlayerRecord* player(s32 year, u8 season, u8 round, u16 points) {
  VxPlayerRecord* p = &D_80324300[0];
  *p = VxPlayerRecord{};
  p->year = year;
  p->season = season;
  p->round = round;
  p->course_unlock = 0x3;
  D_8031B760[0].player = hlv_addr32(p);
  for (s32 s = 0; s < VX_SEASONS; s++) p->points[s] = points;
  for (u32 t = 0; t < 2; t++) {
    const u32 on = 1;
    memcpy(D_80270854 + VX_TRACK_INFO * t + VX_TI_PRESENT, &on, 4);
  }
  return p;
}

TEST(VxSeasonValidate, RepairsThePositionAndClearsTheSeasonsPoints) {
  const struct {
    s32 races, year;
    u8 season, round;
    s32 want_year, want_season, want_round, want_points;
  } cases[] = {
      {4, 0, 1, 3, 0, 1, 3, 7},   // the last of four races stays
      {4, 0, 1, 4, 0, 1, 0, 0},   // round 4 of four races
      {6, 0, 1, 4, 0, 1, 0, 0},   // a race count past the record's four rounds
      {4, -3, 2, 1, 0, 0, 0, 0},  // a negative year
      {4, 1, 9, 1, 1, 0, 0, 0},   // a season past the table
      {0, 0, 1, 0, 0, 1, 0, 0},   // no races at all ends too
  };
  hlv_addr_init();
  for (const auto& c : cases) {
    memset(D_8028B944, 0, VX_SEASON_SIZE * VX_SEASONS);
    for (s32 s = 0; s < VX_SEASONS; s++) memcpy(D_8028B944 + VX_SEASON_SIZE * s + VX_SEASON_RACES_AT, &c.races, 4);
    VxPlayerRecord* p = player(c.year, c.season, c.round, 7);
    VxSeasonValidate();
    EXPECT_EQ(p->year, c.want_year) << c.races << " " << int(c.season) << " " << int(c.round);
    EXPECT_EQ(p->season, c.want_season) << c.races << " " << int(c.season) << " " << int(c.round);
    EXPECT_EQ(p->round, c.want_round) << c.races << " " << int(c.season) << " " << int(c.round);
    EXPECT_EQ(p->points[p->season], c.want_points) << c.races << " " << int(c.season) << " " << int(c.round);
  }
}

// Season 0: courses 0 and 1 in weather 1 and 2, 20 points needed, its
// overview name; a points table unlike the usual one.
hlv_romdata_image season_image() {
  hlv_romdata_image img = front_image();
  const u32 name = kFrontRows + 0x4000;
  img.raw(name, "Rookie Cup", 11);
  img.be32(0x8028B944 + 4, name);
  img.be32(0x8028B944 + VX_SEASON_RACES_AT, 2);
  img.be32(0x8028B944 + VX_SEASON_POINTS_AT, 20);
  const u8 rounds[4] = {0, 1, 1, 2};
  img.raw(0x8028B944 + VX_SEASON_ROUNDS_AT, rounds, 4);
  const u8 pts[6] = {10, 8, 6, 4, 2, 1};
  img.raw(0x802707AC, pts, sizeof pts);
  return img;
}

std::string season_course_select(s32 year, u16 points, s32 overview) {
  child_run r = front_run(season_image(), "", [year, points, overview] {
    player(year, 0, 1, points);
    D_80324300[0].best_total[1] = 125.5f;
    D_8026FF18 = 0;
    D_8026FF08 = 1;
    D_8028B940 = 1;
    D_80270850 = overview ? 0 : 1;
    VxModeSet(VxTrackSelectScreen);
    front_printed([] { front_frame(VxModeRun); });
  });
  EXPECT_TRUE(r.exited(0)) << r.out;
  return r.out;
}

bool has(const std::string& out, const char* text) { return out.find(text) != std::string::npos; }

TEST(VxSeasonDrawHelp, ThePointsTextShowsWhatTheRaceAwardsAndThePointsStillNeeded) {
  const std::string plural = season_course_select(0, 15, 0);
  EXPECT_TRUE(has(plural, "%wwFirst=10, Second=8, Third=6, Fourth=4, Fifth=2, Sixth=1\n")) << plural;
  EXPECT_TRUE(has(plural, "%ww5 points needed to advance to next season\n")) << plural;
  const std::string one = season_course_select(0, 19, 0);
  EXPECT_TRUE(has(one, "%ww1 point needed to advance to next season\n")) << one;
  const std::string ready = season_course_select(0, 20, 0);
  EXPECT_TRUE(has(ready, "%wwYou have enough points to advance to next season\n")) << ready;
  EXPECT_FALSE(has(ready, "First=")) << ready;
}

TEST(VxSeasonDraw, TheOverviewListsTheRacesWithTheirRecordsAndMirrorsInOddYears) {
  const std::string even = season_course_select(0, 0, 1);
  EXPECT_TRUE(has(even, "%ryRookie Cup:\nRace Record\nLap Record\nRace 1\n%j*\nCourse A\n--    \n--    \nRace 2\n"
                        "%j+\nCourse B\n2'05\"50\n--    \nCars For\nThis Season:\n"))
      << even;
  // Courses 0 and 1 mirrored are 5 and 6: outside the two-course list, so
  // nameless and without records.
  const std::string odd = season_course_select(1, 0, 1);
  EXPECT_TRUE(has(odd, "Race 1\n%j*\n\n--    \n--    \nRace 2\n%j+\n\n--    \n--    \n")) << odd;
}

TEST(VxSeasonDraw, TheCurrentRoundBlinksEveryThreeQuartersOfASecond) {
  child_run r = front_run(season_image(), "", [] {
    player(0, 0, 0, 0);
    D_80271D5C = 0;
    D_8028AAD8 = 0.1f;
    s32 yellow = 0;
    for (s32 f = 0; f < 15; f++) {
      front_frame(VxSeasonDraw);
      yellow += D_80271D5C < 0.4f;
    }
    front_note("timer %.2f yellow %d", D_80271D5C, yellow);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  // 1.5 s: the timer wrapped twice; 3 of each 7.5 frames at or past 0.4.
  EXPECT_TRUE(has(r.out, "timer 0.00 yellow 8\n") || has(r.out, "timer 0.75 yellow 8\n")) << r.out;
}

// The pending load's job runs frame by frame until it ends; the script's A
// dismisses an error panel.
const char* const kDismiss = "80 A\n84 -\n";
void load_run() {
  for (s32 f = 0; f < 120 && loadPending; f++) front_frame(VxModeRun);
}

TEST(VxSeasonDrawHelp, APendingLoadInCourseSelectTakesTheGhostsCourseOnlyWhenItIsListedAndUnlocked) {
  // The ghost note's course (-1: no note, the load fails and the ghost held
  // before keeps its course), the course of the ghost held before.
  const struct {
    s32 note;
    u8 held;
    u16 unlock;
    s32 want;
  } cases[] = {{1, 0, 0x1, 1}, {-1, 1, 0x1, 0}, {-1, 1, 0x3, 1}, {200, 200, 0xFFFF, 0}, {15, 15, 0xFFFF, 0}};
  for (const auto& c : cases) {
    child_run r = front_run(season_image(), kDismiss, [&c] {
      std::vector<gamea_pak_note> notes;
      if (c.note >= 0) notes.push_back(gamea_ghost_note({u8(c.note), 0, 0, 0, 0, 0, 0, 0, 9, 9}));
      front_pak(gamea_pak_file(notes));
      player(0, 0, 0, 0)->course_unlock = c.unlock;
      *static_cast<u8*>(hlv_rdram_span(VX_GHOST_STORE, 1)) = c.held;
      D_8026FF18 = 2;
      D_8026FF08 = 1;
      D_8028B940 = 0;
      VxModeSet(VxTrackSelectScreen);
      front_frame(VxModeRun);
      loadPending = 1;
      load_run();
      front_note("pending %d course %d row %d", loadPending, D_8028B940, D_80271FD0);
    });
    ASSERT_TRUE(r.exited(0)) << r.out;
    const std::string want = "pending 0 course " + std::to_string(c.want) + " row " + std::to_string(c.want);
    EXPECT_TRUE(has(r.out, want.c_str())) << c.note << "\n" << r.out;
  }
}

TEST(VxSeasonDrawHelp, ASeasonLoadRepairsThePositionAndShowsTheOverviewAgain) {
  child_run r = front_run(season_image(), "", [] {
    player(0, 0, 0, 5);
    D_8026FF18 = 0;
    D_8026FF08 = 1;
    D_8028B940 = 0;
    D_80270850 = 1;
    VxModeSet(VxTrackSelectScreen);
    front_frame(VxModeRun);
    VxPlayerRecord saved = D_80324300[0];
    saved.season = 77;  // a damaged note
    saved.round = 3;
    front_pak(gamea_pak_file({gamea_season_note(saved)}));
    loadPending = 1;
    load_run();
    const VxPlayerRecord& p = D_80324300[0];
    front_note("pending %d season %d round %d overview %d course %d row %d", loadPending, p.season, p.round,
               D_80315EE0, D_8028B940, D_80271FD0);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "pending 0 season 0 round 0 overview 1 course 0 row 0\n")) << r.out;
}

// The season image with three car kinds in the table, each with a model in
// the data file, and a fourth model past the table's count; season 0 shows
// kinds a and b, season 1 kinds 2 and 1.
hlv_romdata_image season_cars_image(u8 a, u8 b) {
  hlv_romdata_image img = season_image();
  img.be32(0x8028AE08, 3);
  for (u32 k = 0; k < 4; k++) {
    const u32 rom = 0x310000 + 0x10000 * k;
    img.packed(rom, car_model_file());
    img.be32(VX_KIND_TABLE + VX_KIND_REC * k + VX_KIND_ROM, rom);
  }
  const u8 kinds0[2] = {a, b}, kinds1[2] = {2, 1};
  img.raw(0x8028B944 + 16, kinds0, 2);
  img.be32(0x8028B944 + VX_SEASON_SIZE + VX_SEASON_RACES_AT, 2);
  img.raw(0x8028B944 + VX_SEASON_SIZE + 16, kinds1, 2);
  return img;
}

// The season cars the overview draws: one menu car call each.
s32 season_cars_drawn() {
  VxFrameBeginLayout1();
  const u8* from = static_cast<const u8*>(D_8028A858[0]);
  VxSeasonDraw();
  s32 n = 0;
  for (const u8* c = from; c + 8 <= static_cast<const u8*>(D_8028A858[0]); c += 8)
    n += hlv_be32(c) == 0x06000000u && hlv_be32(c + 4) == hlv_addr32(D_8028C5D8);
  VxFrameEnd();
  return n;
}

TEST(VxSeasonDraw, TheOverviewLoadsTheSeasonsCarsIntoSlotsZeroAndOneAndDrawsThoseItHolds) {
  const struct {
    u8 a, b;
    const char* want;
  } cases[] = {
      {1, 2, "slots 1 2 drawn 2 models 0 1 cam 10 10 5 step 1"},
      {2, 2, "slots 2 2 drawn 2 models 0 1 cam 10 10 5 step 1"},
      // Kind 3 lies past the three kinds of the table, 250 past its room:
      // nothing is loaded into that car's slot and it is not drawn.
      {1, 3, "slots 1 -1 drawn 1 models 0 -1 cam 10 10 5 step 1"},
      {250, 0, "slots -1 0 drawn 1 models -1 1 cam 10 10 5 step 1"},
  };
  for (const auto& c : cases) {
    const u8 a = c.a, b = c.b;
    child_run r = front_run(season_cars_image(a, b), "", [] {
      player(0, 0, 0, 0);
      D_8031B238[0] = D_8031B238[1] = -1;
      D_8031B760[1].model = 0;
      D_8026FF18 = 0;
      D_8026FF08 = 1;
      D_8028B940 = 0;
      VxModeSet(VxTrackSelectScreen);
      front_frame(VxModeRun);
      const s32 drawn = season_cars_drawn();
      s32 model[2];
      for (s32 i = 0; i < 2; i++) {
        const u32 m = D_8031B760[i].model;
        model[i] = m >= VX_CAR_SLOT0 && m < VX_CAR_SLOT0 + 4 * VX_CAR_SLOT ? s32((m - VX_CAR_SLOT0) / VX_CAR_SLOT) : -1;
      }
      const f32* cam = D_8031B760[1].cams[0].pos;
      front_note("slots %d %d drawn %d models %d %d cam %g %g %g step %d", D_8031B238[0], D_8031B238[1], drawn,
                 model[0], model[1], cam[0], cam[1], cam[2],
                 D_8031B760[0].controller == hlv_fnaddr_of(&VxCarCamStep));
    });
    ASSERT_TRUE(r.exited(0)) << r.out;
    EXPECT_TRUE(has(r.out, c.want)) << int(a) << " " << int(b) << "\n" << r.out;
  }
}

TEST(VxSeasonDraw, ASeasonLoadOrResetStreamsTheNewSeasonsCarsIntoTheirSlots) {
  // After the load of season 1 (kinds 2 and 1), then a reset to the first
  // season (kinds 1 and 3, the second outside the table).
  child_run r = front_run(season_cars_image(1, 3), "", [] {
    player(0, 0, 0, 0);
    D_8026FF18 = 0;
    D_8026FF08 = 1;
    D_8028B940 = 0;
    D_80270850 = 1;  // the course carousel, whose row hook runs the load
    VxModeSet(VxTrackSelectScreen);
    front_frame(VxModeRun);
    VxPlayerRecord saved = D_80324300[0];
    saved.season = 1;
    front_pak(gamea_pak_file({gamea_season_note(saved)}));
    loadPending = 1;
    load_run();
    const VxModelStream* st = D_8031B370;
    front_note("pending %d", loadPending);
    front_note("load slots %d %d streams %d:%d %d:%d free %d %d drawn %d", D_8031B238[0], D_8031B238[1], st[0].slot,
               st[0].kind, st[1].slot, st[1].kind, VxEntIsFree(&st[0]), VxEntIsFree(&st[1]), season_cars_drawn());
    D_80324300[0].season = 0;
    D_8031B370[1].kind = -1;
    vx_season_cars_stream();
    front_note("reset slots %d %d stream 1 kind %d free %d drawn %d", D_8031B238[0], D_8031B238[1],
               D_8031B370[1].kind, VxEntIsFree(&st[1]), season_cars_drawn());
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "pending 0\n")) << r.out;
  EXPECT_TRUE(has(r.out, "load slots 2 1 streams 0:2 1:1 free 1 1 drawn 2\n")) << r.out;
  // Slot 1 keeps kind 1 from before, which is not this season's car.
  EXPECT_TRUE(has(r.out, "reset slots 1 1 stream 1 kind -1 free 1 drawn 1\n")) << r.out;
}

}  // namespace
}  // namespace HLV_NS
