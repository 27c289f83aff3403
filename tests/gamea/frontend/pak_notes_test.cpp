// The controller-pak note job frame by frame in check mode on a synthetic
// pak file: quiet and interactive loads, the options save, the ghost note's
// refusals, the rumble pak's swap and put-back prompts, and the decal
// transfer's error panel.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_pak.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/frontend/vx_options.h"
#include "gamea/frontend/vx_paint_tools.h"
#include "gamea/frontend/vx_pak.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_racetick.h"
#include "gamea/race/vx_records.h"
#include "gamea/race/vx_reset.h"
#include "tests/fixtures/gamea_pak.h"
#include "tests/gamea/frontend/front_harness.h"

namespace HLV_NS {
namespace {

// Runs the pak code in child processes on made-up data and judges it by the child's output:
// front_note lines with values read back from globals and, inside front_printed, the texts the
// panels draw. A test first fills the shared globals, through players() where the note job is
// used, and puts a pak file in place with front_pak if the job is to find one. job_run then calls
// job_frame until the job reports its end. The job keeps its place between calls, so a test can
// step it by hand, change what is plugged in and let job_run carry on from there.
typedef std::vector<u8> bytes;

// A file that cannot be opened gives an empty vector, not an error.
bytes read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(f), {});
}
bool has(const std::string& out, const std::string& s) { return out.find(s) != std::string::npos; }

// The menus' data with six courses and three rows in each car-setting list.
hlv_romdata_image notes_image() {
  hlv_romdata_image img = front_image();
  // Six courses make 5 the last course number a ghost may name and 6 the first one refused.
  img.be32(0x8028AE04, 6);
  // Three rows leave 0 to 2 as valid choices, so the 77 saved for the tyres in the season test is
  // out of range and has to come back as 0.
  for (u32 rows : {0x802720C4u, 0x802720FCu, 0x8027214Cu, 0x8027219Cu}) img.be32(rows, 3);
  return img;
}

// Both players' records bound to cars 0 and 1, the asking port.
void players(s32 port) {
  // The two records get different years (10 and 11), steering and layouts, so that a test can tell
  // whose values a load replaced and whose it left.
  for (s32 i = 0; i < 2; i++) {
    VxCarReset(&D_8031B760[i]);
    VxPlayerRecord& p = D_80324300[i];
    p.year = 10 + i;
    p.steer_setting = 1 + i, p.auto_box = 0, p.tyres = 2, p.suspension = 1, p.control_layout = i;
  }
  D_80271FA8 = port;
  vx_data_buf_reserve();
}

// One frame of the job with action bits pressed on the asking pad; the
// job's result.
s32 job_frame(s32 kind, s32 quiet, u32 press = 0) {
  VxClockTick();
  // The press goes in after the tick and before the job, so the job sees it in this same frame. It
  // is ORed in to keep bits that are already set.
  hlv_pad_rec(vx_pak_port())->pressed |= press;
  VxFadeStep();
  VxFrameBeginLayout1();
  // The job draws its own panels, so it has to run between the frame's begin and end. A result
  // other than zero means that it has finished.
  const s32 r = VxCpakCheck(kind, quiet);
  VxFrameEnd();
  return r;
}

// Runs the job: for each press, waits frames (the job then sits at a panel)
// and presses; then runs until it ends. The calls made, -1 when it did not end.
s32 job_run(s32 kind, s32 quiet, const std::vector<u32>& presses = {}, s32 wait = 20) {
  // Counts every call of the job, waits and presses alike. With three presses and the default
  // wait, a job that never ends gets 3 * 21 + 80 = 143 calls before the result is -1.
  s32 calls = 0;
  for (u32 press : presses) {
    // The loop adds to calls only after its body, so the call that ends the job is not counted
    // yet; hence the + 1. A job ending on its fourth call returns here with calls at 3 and gives
    // 4. Presses still to come are dropped.
    for (s32 f = 0; f < wait; f++, calls++)
      if (job_frame(kind, quiet)) return calls + 1;
    calls++;
    if (job_frame(kind, quiet, press)) return calls;
  }
  // Without presses this loop does all the work, which is how the quiet jobs run.
  for (s32 f = 0; f < 80; f++) {
    calls++;
    if (job_frame(kind, quiet)) return calls;
  }
  return -1;
}

TEST(VxCpakCheck, AQuietJobWithNoPakEndsOnItsFourthCallChangingNothing) {
  child_run r = front_run(notes_image(), "", [] {
    players(0);
    D_802723D0 = 7, D_802723D4 = 3, D_802723D8 = 1;
    const VxPlayerRecord before = D_80324300[0];
    // The whole output is compared below, so a panel text drawn by a quiet job would show up here
    // and fail the test.
    front_printed([] {
      // Both kinds run in one child, so the second also shows that the first left the job ready to
      // start again.
      for (s32 kind : {VX_CPAK_SEASON, VX_CPAK_OPTIONS}) front_note("kind %d calls %d", kind, job_run(kind, 1));
    });
    // The levels were set to 7, 3 and 1 beforehand and must read the same, as must every byte of
    // the asking player's record.
    front_note("levels %d %d units %d record same %d busy %d idle %d", D_802723D0, D_802723D4, D_802723D8,
               !std::memcmp(&before, &D_80324300[0], sizeof before), D_802724F8, D_802A4BE8);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out, "kind 0 calls 4\nkind 2 calls 4\nlevels 7 3 units 1 record same 1 busy 0 idle 1\n");
}

TEST(VxCpakCheck, ASeasonLoadGivesBothTheSeasonAndTheAskerTheSettings) {
  // Player 1 asks (only port 0 holds a pak): both records take the saved
  // season, player 1 the saved car settings, player 2 keeps theirs. A
  // damaged season and settings are repaired on the way in.
  child_run r = front_run(notes_image(), "", [] {
    VxPlayerRecord saved{};
    saved.year = 4, saved.season = 2, saved.round = 1, saved.course_unlock = 0x1F;
    saved.steer_setting = 2, saved.auto_box = 1, saved.tyres = 77, saved.suspension = 0, saved.control_layout = 3;
    VxPlayerRecord damaged = saved;
    // A season byte of 200 is expected to come back as season 0 with round 0, while the year and
    // the unlocked courses are still taken from the note.
    damaged.season = 200;
    for (const VxPlayerRecord& rec : {saved, damaged}) {
      // Both records are set afresh for each note, so the second pass cannot succeed on values
      // left by the first. Player 2's own settings are then 2 0 2 1 1, the line expected after
      // both loads.
      players(0);
      front_pak(gamea_pak_file({gamea_season_note(rec, 0xEE)}));
      const s32 calls = job_run(VX_CPAK_SEASON, 1);
      const VxPlayerRecord &a = D_80324300[0], &b = D_80324300[1];
      front_note("calls %d year %d %d season %d %d round %d %d unlock %x %x", calls, a.year, b.year, a.season,
                 b.season, a.round, b.round, a.course_unlock, b.course_unlock);
      front_note("settings 1: %d %d %d %d %d 2: %d %d %d %d %d", a.steer_setting, a.auto_box, a.tyres, a.suspension,
                 a.control_layout, b.steer_setting, b.auto_box, b.tyres, b.suspension, b.control_layout);
    }
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out,
            "calls 5 year 4 4 season 2 2 round 1 1 unlock 1f 1f\n"
            "settings 1: 2 1 0 0 3 2: 2 0 2 1 1\n"
            "calls 5 year 4 4 season 0 0 round 0 0 unlock 1f 1f\n"
            "settings 1: 2 1 0 0 3 2: 2 0 2 1 1\n");
}

TEST(VxCpakCheck, AGhostNoteIsTakenOnlyWhenItUnpacksWholeToAListedCourseAndCarKind) {
  // bytes: the ghost; note: its note's bytes when given directly.
  bytes good = {3, 5, 0, 0, 0, 0, 0, 0};
  for (s32 i = 0; i < 600; i++) good.push_back(u8(i % 7 == 0 ? 0xAB : i));
  gamea_pak_note overlong = gamea_ghost_note({});
  // Two planes of 221 runs of 130 bytes: 57,460 bytes, past the buffer.
  bytes& d = overlong.data;
  // d refers to the note's own data, so the writes below build the note in place. Each plane is a
  // four-byte length followed by its codes: 442 bytes of codes here, which puts the second plane
  // at byte 446.
  d.assign(VX_GHOST_NOTE, 0);
  for (s32 p = 0; p < 2; p++) {
    const size_t at = size_t(p) * (4 + 2 * 221);
    const u32 len = 2 * 221;
    std::memcpy(&d[at], &len, 4);
    // A code byte of 127 followed by a value stands for 130 copies of that value, so 442 bytes of
    // codes unpack to 28,730 bytes a plane.
    for (s32 k = 0; k < 221; k++) d[at + 4 + 2 * k] = 127, d[at + 5 + 2 * k] = 1;
  }
  gamea_pak_note cut = gamea_ghost_note(good);
  const u32 huge = 0x4000;
  std::memcpy(cut.data.data(), &huge, 4);  // plane 0 claims more codes than the note holds
  // A taken ghost also unlocks its car and course: car 5 adds bit 0x20, turning 102 into 122, and
  // course 3 adds bit 8, turning 4 into c. The refused cases must leave both masks, the stored
  // length and the ghost memory as they were.
  const struct {
    const char* what;
    gamea_pak_note note;
    const char* want;
  } cases[] = {
      {"taken", gamea_ghost_note(good), "length 608 unlock 122 c first 3 5\nwhole 1"},
      {"a course past the list", gamea_ghost_note({6, 0, 0, 0, 0, 0, 0, 0}), "length 8 unlock 102 4 first 0 0\nwhole 0"},
      {"a car past the kinds", gamea_ghost_note({0, 13, 0, 0, 0, 0, 0, 0}), "length 8 unlock 102 4 first 0 0\nwhole 0"},
      {"shorter than its header", gamea_ghost_note({1, 1, 0, 0, 0, 0}), "length 8 unlock 102 4 first 0 0\nwhole 0"},
      {"planes past the note", cut, "length 8 unlock 102 4 first 0 0\nwhole 0"},
      {"planes past the buffer", overlong, "length 8 unlock 102 4 first 0 0\nwhole 0"},
  };
  for (const auto& c : cases) {
    // A child for each case keeps a ghost taken in one from being found in the next.
    child_run r = front_run(notes_image(), "", [&c, &good] {
      players(0);
      u8* ghost = static_cast<u8*>(hlv_rdram_span(VX_GHOST_STORE, VX_GHOST_CAP));
      // Cleared memory makes a partly stored ghost visible: a refused note must still show 0 0 as
      // the first two bytes.
      std::memset(ghost, 0, VX_GHOST_CAP);
      // Eight is the length of a bare header, and the value expected after a refusal.
      D_80270784 = 8;
      front_pak(gamea_pak_file({c.note}));
      const s32 calls = job_run(VX_CPAK_GHOST, 1);
      const VxPlayerRecord& p = D_80324300[0];
      front_note("calls %d length %d unlock %x %x first %d %d", calls, D_80270784, p.car_unlock, p.course_unlock,
                 ghost[0], ghost[1]);
      front_note("whole %d", !std::memcmp(ghost, good.data(), good.size()));
    });
    ASSERT_TRUE(r.exited(0)) << r.out;
    EXPECT_TRUE(has(r.out, c.want)) << c.what << "\n" << r.out;
  }
}

TEST(VxCpakCheck, ARefusedGhostEndsAsAFailedReadOnItsPanel) {
  child_run r = front_run(notes_image(), "", [] {
    players(0);
    // Course 9 lies past the six listed, so the note is found and read but its ghost is turned
    // down.
    front_pak(gamea_pak_file({gamea_ghost_note({9, 0, 0, 0, 0, 0, 0, 0})}));
    front_printed([] { front_note("calls %d", job_run(VX_CPAK_GHOST, 0, {0x10})); });
    front_note("length %d", D_80270784);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, HLV_BY_BUILD("CONTROLLER PAK ERROR\nHAS BEEN DETECTED.\n",
                                      "CONTROLLER PAK ERROR\nHAS BEEN DETECTED!\n")))
      << r.out;
  // The error panel alone is not enough: the job must not report success as well.
  EXPECT_FALSE(has(r.out, "LOADED OK")) << r.out;
  EXPECT_TRUE(has(r.out, "length 8\n")) << r.out;
}

TEST(VxCpakCheck, TheOptionsSaveWritesBothHalvesAndTheLoadChecksWhatItReads) {
  child_run r = front_run(notes_image(), "", [] {
    players(0);
    const std::string path = front_pak(gamea_pak_file({}));
    D_802723D0 = 6, D_802723D4 = 2, D_802723D8 = 1;
    // The job waits on its result panel for 20 calls before the press closes it.
    front_printed([] { front_note("save calls %d", job_run(VX_CPAK_OPTIONS_SAVE, 0, {0x8000})); });
    std::vector<gamea_pak_note> notes;
    const bool ok = gamea_pak_parse(read_file(path), &notes) && notes.size() == 1;
    const bytes& d = notes[0].data;
    s32 w[8];
    // The note has two halves: three words of levels and units at its start and five words of car
    // settings from byte 128. They are read into w[0] to w[2] and w[3] to w[7].
    std::memcpy(w, d.data(), 12);
    std::memcpy(w + 3, d.data() + 128, 20);
    front_note("file %d size %zu name %d levels %d %d %d settings %d %d %d %d %d", ok, d.size(),
               notes[0].name == gamea_pak_name(std::string(reinterpret_cast<const char*>(VxOptionsNoteName), 16)),
               w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    // A saved note overwritten without a question; then a hostile one loads checked.
    D_802723D0 = 1;
    front_note("again calls %d notes %zu", job_run(VX_CPAK_OPTIONS_SAVE, 1),
               (gamea_pak_parse(read_file(path), &notes), notes.size()));
    // Levels are held to their nearest limit, 99 becoming 10 and -4 becoming 0, while a setting
    // out of range falls back to 0. The tyres show this best: they stood at 2, the note says -1,
    // and 0 is expected.
    front_pak(gamea_pak_file({gamea_options_note(99, -4, 7, {2, 9, -1, 1, 5})}));
    front_note("load calls %d", job_run(VX_CPAK_OPTIONS, 1));
    const VxPlayerRecord& p = D_80324300[0];
    front_note("levels %d %d units %d settings %d %d %d %d %d", D_802723D0, D_802723D4, D_802723D8, p.steer_setting,
               p.auto_box, p.tyres, p.suspension, p.control_layout);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "%ywCONFIGURATION\n%ywSAVED OK!\n")) << r.out;
  EXPECT_TRUE(has(r.out, "file 1 size 256 name 1 levels 6 2 1 settings 1 0 2 1 0\n")) << r.out;
  EXPECT_TRUE(has(r.out, "again calls 6 notes 1\n")) << r.out;
  EXPECT_TRUE(has(r.out, "levels 10 0 units 1 settings 2 0 0 1 0\n")) << r.out;
}

TEST(VxCpakCheck, AnOptionsSaveWith200BytesFreeShowsInsufficientPagesAndWritesNothing) {
  child_run r = front_run(notes_image(), "", [] {
    players(0);
    // The options note takes 256 bytes, so 200 free bytes are too few although the pak is not
    // full.
    const bytes file = gamea_pak_file({gamea_pak_filled("BIG", HLV_PAK_BYTES - 200, 1)});
    const std::string path = front_pak(file);
    front_printed([] { front_note("calls %d", job_run(VX_CPAK_OPTIONS_SAVE, 0, {0x20})); });
    // Comparing the whole file shows that the failed save did not touch the note already there
    // either.
    front_note("same %d", read_file(path) == file);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "INSUFFICIENT FREE PAGES\nOR FREE NOTES IN THE\nCONTROLLER PAK.\nONE PAGE AND ONE NOTE\n"
                         "ARE NEEDED TO SAVE THE\nOPTIONS.\n"))
      << r.out;
  EXPECT_TRUE(has(r.out, "same 1\n")) << r.out;
}

TEST(VxCpakCheck, ARumblePakAsksForTheControllerPakAndAfterTheLoadForItsReturn) {
  // The script's "rumble" puts a rumble pak in port 0. B ends the job; A
  // retries the open: with the controller pak now in, the season loads, its
  // panel shows, and the put-back prompt follows.
  child_run r = front_run(notes_image(), "rumble\n", [] {
    players(0);
    front_printed([] { front_note("b: calls %d", job_run(VX_CPAK_SEASON, 0, {0x20})); });
    VxPlayerRecord saved = D_80324300[0];
    saved.year = 33;
    front_pak(gamea_pak_file({gamea_season_note(saved)}));
    // The controller pak stays out for now, so that the job meets the rumble pak again and stops
    // at the swap panel.
    hlv_pak_inserted = 0;
    front_printed([] {
      s32 calls = 0;
      while (calls < 40 && !job_frame(VX_CPAK_SEASON, 0)) calls++;  // waits at the swap panel
      // Both flags change between two frames while the job waits, as if the player had swapped the
      // paks before pressing A.
      hlv_rumble_inserted = 0;
      hlv_pak_inserted = 1;
      front_note("swap: ended %d rumble out %d", calls < 40, D_802724FC);
      // This goes on with the job already waiting. The three presses answer the swap panel, the
      // loaded panel and the put-back prompt in turn.
      front_note("a: calls %d", job_run(VX_CPAK_SEASON, 0, {0x10, 0x10, 0x10}));
    });
    front_note("year %d rumble out %d", D_80324300[0].year, D_802724FC);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  const std::string& o = r.out;
  const size_t swap = o.find("PLEASE REMOVE THE RUMBLE PAK\nAND INSERT THE CONTROLLER PAK\nINTO THE CONTROLLER.  PRESS\n"
                             "THE A BUTTON WHEN READY.\n%wwOK\n%wwCANCEL\n");
  ASSERT_NE(swap, std::string::npos) << o;
  EXPECT_TRUE(has(o, "b: calls")) << o;
  EXPECT_TRUE(has(o, "swap: ended 0 rumble out 1\n")) << o;
  const size_t loaded = o.find("%ywSEASON DATA\n%ywLOADED OK!\n");
  const size_t back = o.find("IF THE RUMBLE PAK IS TO BE USED,\nREMOVE THE CONTROLLER PAK AND\n"
                             "INSERT THE RUMBLE PAK INTO THE\nTO CONTINUE.\nCONTROLLER.  PRESS THE A BUTTON\n");
  EXPECT_NE(loaded, std::string::npos) << o;
  EXPECT_GT(back, loaded) << o;
  EXPECT_TRUE(has(o, "year 33 rumble out 0\n")) << o;
}

TEST(VxRumbleInsertPrompt, OnlyTheAskingPlayersPadConfirmsUnlessAnyPadMay) {
  child_run r = front_run(notes_image(), "", [] {
    // The bits 0x10, 0x8000 and 0x20 confirm, while 0x4000 does not. A confirming press is used up
    // and reads 0 afterwards; one that is refused stays set on its pad.
    const struct {
      s32 asking, any, pad;
      u32 bits;
    } cases[] = {{0, 0, 1, 0x10}, {0, 1, 1, 0x10}, {0, 0, 0, 0x8000}, {1, 0, 1, 0x20}, {1, 0, 0, 0x10},
                 {0, 0, 0, 0x4000}};
    for (const auto& c : cases) {
      D_80271FA8 = c.asking;
      // All cases share one child, so presses left by a refused case have to be cleared from both
      // pads first.
      hlv_pad_rec(0)->pressed = hlv_pad_rec(1)->pressed = 0;
      hlv_pad_rec(c.pad)->pressed = c.bits;
      VxFrameBeginLayout1();
      const s32 got = VxRumbleInsertPrompt(c.any);
      VxFrameEnd();
      front_note("asking %d any %d pad %d bits %x: %d left %x", c.asking, c.any, c.pad, c.bits, got,
                 hlv_pad_rec(c.pad)->pressed);
    }
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out,
            "asking 0 any 0 pad 1 bits 10: 0 left 10\n"
            "asking 0 any 1 pad 1 bits 10: 1 left 0\n"
            "asking 0 any 0 pad 0 bits 8000: 1 left 0\n"
            "asking 1 any 0 pad 1 bits 20: 1 left 0\n"
            "asking 1 any 0 pad 0 bits 10: 0 left 10\n"
            "asking 0 any 0 pad 0 bits 4000: 0 left 4000\n");
}

TEST(VxRumbleProbe, MarksTheHumansRumblePaksAndNeverClearsAFlag) {
  child_run r = front_run(notes_image(), "rumble\n", [] {
    D_8026FF08 = 2;
    // Player 2's flag starts set with no rumble pak in that port, so finding it still 1 shows that
    // a probe does not clear it.
    D_8031B1E8[0] = 0, D_8031B1E8[1] = 1;
    VxRumbleProbe();
    front_note("flags %d %d idle %d", D_8031B1E8[0], D_8031B1E8[1], D_802A4BE8);
    hlv_rumble_inserted = 0;
    // With the pak pulled out and the flag cleared by hand, a second probe must leave it at 0: the
    // first mark came from the pak itself.
    D_8031B1E8[0] = 0;
    VxRumbleProbe();
    front_note("flags %d %d init all %d", D_8031B1E8[0], D_8031B1E8[1], VxRumbleInitAll());
    hlv_rumble_inserted = 1;
    // With one player only port 0 counts, and its rumble pak is back in, so the result is 0. Two
    // players without one gave 1.
    D_8026FF08 = 1;
    front_note("one player init all %d", VxRumbleInitAll());
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out, "flags 1 1 idle 1\nflags 0 1 init all 1\none player init all 0\n");
}

TEST(VxPakMessage, DrawsThePanelOfACodeAndSetsTheDashLevel) {
  child_run r = front_run(notes_image(), "", [] {
    for (const std::array<s32, 3>& c : std::vector<std::array<s32, 3>>{{7, 10, 0}, {5, 9, 1}, {2, 9, 0}}) {
      // Set back for each code, so that the 42 left by one panel is not taken for the next one's.
      // Code 2 draws no text and must leave the 0.
      hlv_dash_slot = 0;
      front_printed([&c] {
        VxFrameBeginLayout1();
        VxPakMessage(c[0], c[1], c[2]);
        VxFrameEnd();
      });
      front_note("code %d dash %d", c[0], hlv_dash_slot);
    }
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out,
            "INSUFFICIENT FREE PAGES\nOR FREE NOTES IN THE\nCONTROLLER PAK.\n62 PAGES AND ONE NOTE\n"
            "ARE NEEDED TO SAVE THE\nCUSTOM DECALS.\ncode 7 dash 42\n"
            "DECALS NOT FOUND\nIN CONTROLLER PAK\ncode 5 dash 42\n"
            "code 2 dash 0\n");
}

}  // namespace
}  // namespace HLV_NS
