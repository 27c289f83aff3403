// The boot's pak screens in check mode on synthetic pak files: the
// foreign-note test, the WARNING screen and its time-out, the boot check
// without a pak, the CONTROLLER PAK MENU with its deletes, and the note
// names as the menu prints them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_pak.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_pak.h"
#include "tests/fixtures/gamea_pak.h"
#include "tests/gamea/frontend/front_harness.h"

namespace HLV_NS {
namespace {


// Starts from an ordinary filled note and replaces both codes, so those codes are what makes it
// foreign.
gamea_pak_note foreign(u32 company, u32 game) {
  gamea_pak_note n = gamea_pak_filled("OTHER", 256, 0);
  n.company = company, n.game = game;
  return n;
}

// A result of 1 means nothing foreign was found, 0 that the warning is due. The two foreign cases
// change the game or the company and keep the other, so a test of just one code would fail.
TEST(VxPakCheckFiles, OnlyANoteOfAnotherGameOrCompanyBringsTheWarning) {
  enum { NONE, PAK, RUMBLE };
  const struct {
    const char* what;
    std::vector<gamea_pak_note> notes;
    s32 port0;
    s32 want;
  } cases[] = {
      {"game A's notes", {gamea_season_note({}), gamea_pak_filled("X", 300, 1)}, PAK, 1},
      {"another game", {gamea_season_note({}), foreign(0x394B, 0x41424344)}, PAK, 0},
      {"another company", {foreign(0x3000, 0x4E515745)}, PAK, 0},
      {"no pak", {foreign(0x3000, 0x41424344)}, NONE, 1},
      {"a rumble pak", {foreign(0x3000, 0x41424344)}, RUMBLE, 1},
  };
  for (const auto& c : cases) {
    // Each case has its own child run, so globals set by one cannot reach the next. Results come
    // back as printed text.
    child_run r = front_run(front_image(), c.port0 == RUMBLE ? "rumble\n" : "", [&c] {
      front_pak(gamea_pak_file(c.notes));
      // The pak file is written in every case but marked inserted only for PAK. The last two cases
      // hold foreign notes and still expect 1, because there is no pak to read them from.
      hlv_pak_inserted = c.port0 == PAK;
      const s32 got = VxPakCheckFiles();
      front_note("%s: %d idle %d", c.what, got, D_802A4BE8);
    });
    ASSERT_TRUE(r.exited(0)) << r.out;
    EXPECT_EQ(r.out, std::string(c.what) + ": " + std::to_string(c.want) + " idle 1\n");
  }
}

// The script is empty, so no press can end the screen. The loop stops at 1000 frames, which turns
// a screen that never times out into a failed comparison and not a hang.
TEST(VxPakWarnScreen, KindTwoFadesOutByItselfOnFrame911AndLeavesForTheMainMenu) {
  child_run r = front_run(front_image(), "", [] {
    D_80270840 = 2;
    VxModeSet(VxPakWarnScreen);
    s32 out = -1, f = 0;
    front_printed([&] {
      for (f = 1; f < 1000 && VxModeIs(VxPakWarnScreen); f++) {
        front_frame(VxModeRun);
        // Keeps the first frame on which the fade is complete; later frames must not overwrite it.
        if (out < 0 && VxFadeIsOut()) out = f;
      }
    });
    front_note("fade out on frame %d main %d init %d count %d", out, VxModeIs(VxMainMenu), D_80270844, D_8028DBB0);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "%ryWARNING\n%ywCONTROLLER PAK CONTAINS GAME\n%ywDATA SAVED FROM ANOTHER GAME.\n"
                         "%ywTHERE MAY NOT BE ENOUGH PAGES\n%ywAND/OR FILES FREE WHEN YOU NEED\n"
                         "%ywTO SAVE GAME DATA FROM THIS GAME.\n%wwPROCEED\n"))
      << r.out;
  EXPECT_TRUE(has(r.out, "fade out on frame 911 main 1 init 0 count 0\n")) << r.out;
}

// A is pressed at retrace 30 and let go at 34. VxBootCheck returns only when its screen is done,
// so being back before retrace 120 shows that the press ended it.
TEST(VxBootCheck, WithoutAPakTheWarningOfKindOneRunsUntilAPress) {
  child_run r = front_run(front_image(), "30 A\n34 -\n", [] {
    front_printed([] { VxBootCheck(); });
    front_note("kind %d retrace below 120 %d idle %d", D_80270840, hlv_frame() < 120, D_802A4BE8);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "%ywCONTROLLER PAK NOT FOUND\n%ywGHOST CAR AND PAINT SHOP DATA\n%ywCANNOT BE SAVED\n"
                         "%ywIF YOU CHOOSE TO PROCEED\n"))
      << r.out;
  EXPECT_TRUE(has(r.out, "kind 1 retrace below 120 1 idle 1\n")) << r.out;
}

// The manager until the retrace (noting its counts and selection there),
// then on until it leaves.
void manager(u32 at) {
  // The counts are noted once, on the first frame at or after the given retrace. If the mode is
  // still running after 400 frames, the last line prints "left 0" and the caller's check fails.
  VxModeSet(VxPakManager);
  bool noted = false;
  for (s32 f = 0; f < 400 && VxModeIs(VxPakManager); f++) {
    front_frame(VxModeRun);
    if (!noted && hlv_frame() >= at) {
      noted = true;
      front_note("notes %d free %d selected %d first %d last %d state %d", D_8036A064, D_8036A068, D_8036A061,
                 D_8036A062, D_8036A063, D_8036A270);
    }
  }
  front_note("left %d", VxModeIs(VxFrontReturnToTitle));
}

// The A press at 40 comes before the counts are noted at 60, so it is shown to neither open the
// delete question nor leave. The 31488 free bytes are 123 pages of 256.
TEST(VxPakManager, AnEmptyPakListsNothingAndOnlyStartLeaves) {
  child_run r = front_run(front_image(), "40 A\n44 -\n80 START\n84 -\n", [] {
    front_pak(gamea_pak_file({}));
    front_printed([] { manager(60); });
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "notes 0 free 31488 selected 0 first 0 last 0 state 2\n")) << r.out;
  EXPECT_TRUE(has(r.out, "%ywPAGES USED:\n%yw0\n%ywPAGES FREE:\n%yw123\n")) << r.out;
  EXPECT_FALSE(has(r.out, "DELETE GAME NOTE")) << r.out;
  EXPECT_TRUE(has(r.out, "left 1\n")) << r.out;
}

// The first A asks and the second confirms. The note takes 2 pages, so the free count goes from
// 121 back to 123.
TEST(VxPakManager, DeletingTheOnlyNoteLeavesAnEmptyListAndTheFile) {
  child_run r = front_run(front_image(), "40 A\n44 -\n60 A\n64 -\n100 START\n104 -\n", [] {
    const std::string path = front_pak(gamea_pak_file({gamea_season_note({})}));
    front_printed([] { manager(80); });
    // The file is read again after the manager has left, which shows that the delete reached the
    // pak and not just the list on screen. A file that does not parse gives -1, so it cannot pass
    // for an empty one.
    const std::string t = file_text(path);
    std::vector<gamea_pak_note> notes;
    front_note("file notes %d", gamea_pak_parse(std::vector<u8>(t.begin(), t.end()), &notes) ? s32(notes.size()) : -1);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "1\nHALVANE SEASON\n2\n")) << r.out;
  EXPECT_TRUE(has(r.out, "%ywPAGES USED:\n%yw2\n%ywPAGES FREE:\n%yw121\n")) << r.out;
  EXPECT_TRUE(has(r.out, "%ywDELETE GAME NOTE #1?\n")) << r.out;
  EXPECT_TRUE(has(r.out, "notes 0 free 31488 selected 0 first 0 last 0 state 2\n")) << r.out;
  EXPECT_TRUE(has(r.out, "%ywPAGES USED:\n%yw0\n%ywPAGES FREE:\n%yw123\n")) << r.out;
  EXPECT_TRUE(has(r.out, "file notes 0\n")) << r.out;
}

TEST(VxPakManager, TheSelectionStepsOverFreeNotesAndMovesOnAfterADelete) {
  // Notes in slots 0, 2, 10 and 11 (1 and 3..9 freed): down twice reaches
  // note 11 (slot 10); deleting it selects slot 11, deleting that, the last,
  // selects slot 2.
  std::vector<gamea_pak_note> notes;
  for (s32 i = 0; i < 12; i++) notes.push_back(gamea_pak_filled("N" + std::to_string(i), 256, u8(i)));
  child_run r = front_run(front_image(), "40 DD\n44 -\n60 DD\n64 -\n80 A\n84 -\n100 A\n104 -\n140 A\n144 -\n"
                                         "160 A\n164 -\n200 START\n204 -\n", [&notes] {
    front_pak(gamea_pak_file(notes));
    u8 handle[0x68];
    // These deletes go straight to the pak before the manager starts, so it meets the gaps when it
    // first reads the notes.
    for (s32 i : {1, 3, 4, 5, 6, 7, 8, 9})
      hlv_pak_delete(handle, 0x394B, 0x4E515745, gamea_pak_name("N" + std::to_string(i)).data(), notes[0].ext.data());
    front_printed([] {
      VxModeSet(VxPakManager);
      // The three readings fall between presses: 70 after the second step down, 120 after the
      // first confirmed delete, 180 after the second. The question prints the slot plus one, so
      // slot 10 appears as #11.
      for (u32 at : {70u, 120u, 180u}) {
        while (hlv_frame() < at) front_frame(VxModeRun);
        front_note("at %u: notes %d selected %d first %d last %d", at, D_8036A064, D_8036A061, D_8036A062,
                   D_8036A063);
      }
    });
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "at 70: notes 4 selected 10 first 0 last 11\n")) << r.out;
  EXPECT_TRUE(has(r.out, "at 120: notes 3 selected 11 first 0 last 11\n")) << r.out;
  EXPECT_TRUE(has(r.out, "at 180: notes 2 selected 2 first 0 last 2\n")) << r.out;
  EXPECT_TRUE(has(r.out, "%ywDELETE GAME NOTE #11?\n")) << r.out;
  EXPECT_TRUE(has(r.out, "%ywDELETE GAME NOTE #12?\n")) << r.out;
}

// Code 26 is 'A', so 33 prints as 'H', and 15 is a space. A 0 ends the name early: in the last
// case the 27 after it never appears. An extension follows a space and a dot.
TEST(VxPakNoteText, NamesMapThePakCodesWithTheirEscapes) {
  child_run r = front_run(front_image(), "", [] {
    const struct {
      std::vector<u8> name;
      u8 ext;
    } cases[] = {
        {{33, 26, 37, 47, 26, 39, 30, 15, 44, 30, 26, 44, 40, 39}, 0},  // letters and a space
        {{16, 25, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65}, 0},  // digits, punctuation, 16 long
        {{26, 66, 67, 27, 149, 28}, 27},  // kana, a code past the table, an extension
        {{26, 1, 0, 27}, 66},             // a code without a character, the end, a kana extension
    };
    for (const auto& c : cases) {
      // The zero fill ends shorter names. The second case uses all 16 codes and has no terminator,
      // so the length must stop the reading.
      u8 name[16] = {};
      for (size_t i = 0; i < c.name.size(); i++) name[i] = c.name[i];
      const u8 ext[4] = {c.ext, 0, 0, 0};
      char out[96];
      vx_pak_note_text(name, ext, out, sizeof out);
      front_note("[%s]", out);
    }
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  // One build prints kana as spaces. The other opens a run with %j and closes it with %e before
  // plain text, so codes 66 and 67 become %j01%e; a run at the very end stays open.
  EXPECT_EQ(r.out, HLV_BY_BUILD(std::string("[HALVANE SEASON]\n[09!\"#'*+,-./:=?@]\n[A  B C .B]\n[A  . ]\n"),
                                std::string("[HALVANE SEASON]\n[09!\"#'*+,-./:=?@]\n[A%j01%eB C .B]\n[A  .%j0]\n")));
}

}  // namespace
}  // namespace HLV_NS
