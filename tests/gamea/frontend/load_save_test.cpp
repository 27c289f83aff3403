// The DATA LOAD/SAVE screen run by input scripts in check mode on a
// synthetic pak file and EEPROM image: the rows, the game pak's save area
// with its overwrite question and erase, a ghost too large for its note,
// and the way out after loads and after a race.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_pak.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/frontend/vx_options.h"
#include "gamea/frontend/vx_pak.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_racetick.h"
#include "gamea/race/vx_records.h"
#include "gamea/race/vx_reset.h"
#include "tests/fixtures/gamea_pak.h"
#include "tests/gamea/frontend/front_harness.h"

namespace HLV_NS {
namespace {

// Drives the save screen in a child process for each case and checks the text the child hands
// back. In the child, players() sets known records and cars, front_pak and front_eeprom put the
// storage in place, and screen() then steps frames until the screen leaves or a retrace limit
// passes, while the script from presses() works the pad. Scratch files are read back inside the
// body, because they are removed when the run ends. The parent then matches the notes and printed
// texts in the output against the expected rows, messages and final mode.
typedef std::vector<u8> bytes;

// The years differ per player (20 and 21) and are not zero, so a later note can tell records left
// alone from records that were reset. The cars are reset first and the record fields written
// after, so the values set here are the ones that stand.
void players() {
  for (s32 i = 0; i < 2; i++) {
    VxCarReset(&D_8031B760[i]);
    D_80324300[i].year = 20 + i;
    D_80324300[i].course_unlock = 0x3F;
  }
  D_80271FA8 = 0;
}

const char* mode_name() {
  if (VxModeIs(VxLoadSaveScreen)) return "saves";
  if (VxModeIs(VxMainMenu)) return "main";
  if (VxModeIs(VxTrackSelectScreen)) return "course";
  return "other";
}

// The screen from the menus (after a race: which), until it leaves or the
// retrace is reached; each change of the selected row is noted.
void screen(s32 after_race, u32 until) {
  D_802724F4 = u8(after_race);
  VxModeSet(VxLoadSaveScreen);
  s32 row = -1;
  // The limit is compared with the run's own retrace count, so it is absolute: a second call in
  // the same run needs a higher limit than the first. The 2000 frames bound the loop if neither
  // other condition ends it.
  for (s32 f = 0; f < 2000 && VxModeIs(VxLoadSaveScreen) && hlv_frame() < until; f++) {
    front_frame(VxModeRun);
    // Starting from -1 makes the opening row the first note. The mode is tested again because the
    // frame just run may have left the screen.
    if (D_80272550 != row && VxModeIs(VxLoadSaveScreen)) front_note("row %d", row = D_80272550);
  }
  front_note("mode %s kind %d", mode_name(), D_8026FF18);
}

// Presses spaced far enough apart for the fades and the pak calls between.
std::string presses(const std::vector<const char*>& keys, u32 from = 40, u32 step = 60) {
  std::string s;
  for (const char* k : keys) {
    // A press is held for 4 retraces and then released: DD and A with the default spacing give "40
    // DD", "44 -", "100 A", "104 -".
    s += std::to_string(from) + " " + k + "\n" + std::to_string(from + 4) + " -\n";
    from += step;
  }
  return s;
}

TEST(VxLoadSaveScreen, AGhostTooLargeForItsNoteIsNotWritten) {
  // Both lists choose the ghost save row and then confirm: three steps down reach row 3 in the USA
  // build, while three steps up in the PAL/Japan build wrap past the end to row 12.
  const std::vector<const char*> keys = HLV_BY_BUILD((std::vector<const char*>{"DD", "DD", "DD", "A", "A", "B"}),
                                                     (std::vector<const char*>{"DU", "DU", "DU", "A", "A", "B"}));
  child_run r = front_run(front_saves_image(), presses(keys), [] {
    players();
    const bytes file = gamea_pak_file({gamea_pak_filled("OTHER", 256, 3)});
    const std::string path = front_pak(file);
    u8* ghost = static_cast<u8*>(hlv_rdram_span(VX_GHOST_STORE, VX_GHOST_CAP));
    u32 x = 12345;
    // A fixed seed gives the same bytes on every run. Bits 16 to 23 are taken because the low bits
    // of such a generator repeat after short periods.
    for (s32 i = 0; i < VX_GHOST_CAP; i++) ghost[i] = u8((x = x * 1103515245 + 12345) >> 16);
    D_80270784 = VX_GHOST_CAP;
    front_printed([] { screen(0, 500); });
    // Comparing the whole file shows that the refused save changed nothing on the pak, the OTHER
    // note included.
    front_note("same %d", front_bytes(path) == file);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, HLV_BY_BUILD("row 3\n", "row 12\n"))) << r.out;
  EXPECT_TRUE(has(r.out, "UNABLE TO SAVE GHOST CAR DATA.\nGHOST CAR DATA IS LARGER THAN\n"
                         "THE MAXIMUM ALLOCATED SPACE\nIN THE CONTROLLER PAK.\n"))
      << r.out;
  EXPECT_TRUE(has(r.out, "mode main kind")) << r.out;
  EXPECT_TRUE(has(r.out, "same 1\n")) << r.out;
}

TEST(VxLoadSaveScreen, AfterASeasonRaceItOffersTheSaveAndGoesOnToTheCourses) {
  // PAL/Japan: down twice to CONTINUE; USA: the one question, B.
  child_run r = front_run(front_saves_image(), presses(HLV_BY_BUILD((std::vector<const char*>{"B"}),
                                                              (std::vector<const char*>{"DD", "DD", "A"}))),
                          [] {
                            players();
                            front_pak(gamea_pak_file({}));
                            D_8026FF18 = 0;
                            front_printed([] { screen(1, 400); });
                          });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "mode course kind 0\n")) << r.out;
  EXPECT_TRUE(has(r.out, "%ryDATA SAVE\n")) << r.out;
#if HLV_JPN
  // The rows that can be selected after a race are 0, 2 and 4, so two presses down land on
  // CONTINUE.
  EXPECT_TRUE(has(r.out, "row 0\nrow 2\nrow 4\n")) << r.out;
  EXPECT_TRUE(has(r.out, "SAVE SEASON DATA TO GAME PAK\nSAVE SEASON DATA TO CONTROLLER PAK\nCONTINUE\n")) << r.out;
#else
  EXPECT_TRUE(has(r.out, "SAVE SEASON DATA?\n%wwYES\n%wwNO\n")) << r.out;
#endif
}

#if HLV_JPN
// The EEPROM image at a scratch path of the run.
std::string eeprom_path() { return "/tmp/front_eeprom_" + std::to_string(getpid()) + ".bin"; }

TEST(VxLoadSaveScreen, TheRowsWrapAndSkipTheHeadersAndGaps) {
  // The first press goes up from row 1 and wraps to 14, the next wraps back to 1, and the other
  // six visit 2, 3, 4, 6, 9 and 10, passing over 5, 7 and 8. The last press falls at retrace 180,
  // before the limit of 220.
  child_run r = front_run(front_saves_image(), presses({"DU", "DD", "DD", "DD", "DD", "DD", "DD", "DD"}, 40, 20), [] {
    players();
    front_pak(gamea_pak_file({}));
    screen(0, 220);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "row 1\nrow 14\nrow 1\nrow 2\nrow 3\nrow 4\nrow 6\nrow 9\nrow 10\n")) << r.out;
}

TEST(VxLoadSaveScreen, ABlankGamePakIsSavedAtOnceThenTheOverwriteIsAskedFirst) {
  // The EEPROM's 42 blocks take half a second of console time each way:
  // presses 120 retraces apart.
  child_run r = front_run(front_saves_image(), presses({"DD", "A", "A", "A", "A", "A"}, 40, 120), [] {
    players();
    front_pak(gamea_pak_file({}));
    const std::string path = eeprom_path();
    front_eeprom(path, {});
    front_printed([] { screen(0, 330); });
    // The size is tested first, so the validity check is not given a file shorter than a block.
    front_note("block valid %d", front_bytes(path).size() == 512 && vx_eep_valid(front_bytes(path).data()));
    // A new year tells the second save from the first, which wrote 20.
    D_80324300[0].year = 31;
    front_printed([] { screen(0, 700); });
    const bytes b = front_bytes(path);
    s32 year;
    std::memcpy(&year, &b[VX_EEP_RECORD], 4);
    front_note("year %d valid %d", year, vx_eep_valid(b.data()));
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  const std::string& o = r.out;
  // This note splits the output: the text before it belongs to the first save, where no question
  // may appear, and the later searches start from it so that they match only the second.
  const size_t first = o.find("block valid 1\n");
  ASSERT_NE(first, std::string::npos) << o;
  EXPECT_FALSE(has(o.substr(0, first), "OK TO OVERWRITE")) << o;
  EXPECT_TRUE(has(o.substr(0, first), "%ywSEASON DATA\n%ywSAVED OK!\n")) << o;
  const size_t ask = o.find("OK TO OVERWRITE\nSAVED DATA?\n", first);
  EXPECT_NE(ask, std::string::npos) << o;
  EXPECT_NE(o.find("%ywSAVED OK!\n", ask), std::string::npos) << o;
  EXPECT_TRUE(has(o, "year 31 valid 1\n")) << o;
}

TEST(VxLoadSaveScreen, EraseAsksFirstAndResetsOnlyWhenTheBlockWasWritten) {
  for (const bool full : {false, true}) {
    // Four steps down go from row 1 to row 6, the erase row; the slower presses then choose it,
    // confirm, and leave time for the write.
    const std::string keys = presses({"DD", "DD", "DD", "DD"}, 40, 20) + presses({"A", "A", "A"}, 160, 120);
    child_run r = front_run(front_saves_image(), keys, [full] {
      players();
      front_pak(gamea_pak_file({}));
      const std::string path = eeprom_path();
      front_eeprom(path, {});
      // On Linux each write to /dev/full fails for lack of space, so linking the temporary name to
      // it makes the save fail without filling a disk.
      if (full && symlink("/dev/full", (path + ".tmp").c_str()) != 0) front_note("no full disk");
      D_8031B760[0].kind = 5;
      D_8031B760[0].keep_model = 1;
      front_printed([] { screen(0, 460); });
      const bytes b = front_bytes(path);
      // The unlock value is expected to be 102 in both outcomes, so the years, the file size and
      // the two car fields tell them apart: 20 21, 0 and 5 1 after a failed write, 0 0, 512 and 0
      // 0 after a good one.
      front_note("records %d %d unlock %x file %zu car %d %d", D_80324300[0].year, D_80324300[1].year,
                 D_80324300[0].car_unlock, b.size(), D_8031B760[0].kind, D_8031B760[0].keep_model);
      // Unlinking removes the link itself and not the device; without a link the call merely
      // fails.
      unlink((path + ".tmp").c_str());
    });
    ASSERT_TRUE(r.exited(0)) << r.out;
    EXPECT_TRUE(has(r.out, "row 6\n")) << r.out;
    EXPECT_TRUE(has(r.out, "ABOUT TO ERASE SEASON DATA AND\nOPTION DATA STORED ON GAME PAK.\n"
                           "DO YOU REALLY WANT TO DO THIS?\n"))
        << r.out;
    if (full) {
      EXPECT_TRUE(has(r.out, "ERROR WRITING TO THE\nGAME PAK SAVE AREA.\n")) << r.out;
      EXPECT_TRUE(has(r.out, "records 20 21 unlock 102 file 0 car 5 1\n")) << r.out;
    } else {
      EXPECT_TRUE(has(r.out, "%ywDONE!\n")) << r.out;
      EXPECT_TRUE(has(r.out, "records 0 0 unlock 102 file 512 car 0 0\n")) << r.out;
    }
  }
}

TEST(VxLoadSaveScreen, LoadedOptionsAndBOnASeasonRowLeaveForTheMainMenu) {
  const std::string keys =
      presses({"DD", "DD"}, 40, 20) + presses({"A", "A"}, 160, 120) + presses({"DU", "DU", "B"}, 400, 20);
  child_run r = front_run(front_saves_image(), keys, [] {
    players();
    front_pak(gamea_pak_file({}));
    bytes block(512, 0xFF);
    VxPlayerRecord saved = D_80324300[0];
    std::memcpy(&block[VX_EEP_RECORD], &saved, sizeof saved);
    const s32 levels[3] = {4, 9, 1};
    std::memcpy(&block[VX_EEP_LEVELS], levels, 12);
    // Sealing comes last, once the record and the levels are in the block. The levels 4, 9 and 1
    // differ, so a mix-up of the three settings would show in the note.
    vx_eep_seal(block.data());
    front_eeprom(eeprom_path(), block);
    front_printed([] { screen(0, 600); });
    front_note("levels %d %d units %d", D_802723D0, D_802723D4, D_802723D8);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_TRUE(has(r.out, "%ywOPTIONS LOADED OK!\n")) << r.out;
  EXPECT_TRUE(has(r.out, "row 3\nrow 2\nrow 1\nmode main kind")) << r.out;
  EXPECT_TRUE(has(r.out, "levels 4 9 units 1\n")) << r.out;
}
#endif

}  // namespace
}  // namespace HLV_NS
