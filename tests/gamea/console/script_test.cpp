// Input scripts: the timeline of each player's events, the controllers they
// make the ports report, every kind of line, and bad lines.
#include "gamea/console/hlv_script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "child.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_input.h"
#include "gamea/console/hlv_keys.h"
#include "gamea/console/hlv_pak.h"

using namespace HLV_NS;

namespace {

// The stream is a temporary that closes at the end of its statement, so the text is on disk before
// the path is returned. Binary mode keeps "\r\n" as written. The name is fixed, so a second call
// in the same folder overwrites the first script.
std::string write_script(const temp_folder& dir, const std::string& text) {
  std::string path = dir.path + "/input.txt";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Loads a script; what it reported on standard error.
std::string load(const temp_folder& dir, const std::string& text) {
  // The path is built before the capture starts, so the returned text covers the load alone; an
  // empty string means that no line was reported.
  const std::string path = write_script(dir, text);
  testing::internal::CaptureStderr();
  hlv_script_load(path.c_str());
  return testing::internal::GetCapturedStderr();
}

// One expected sample: the state a player must have at a retrace. Players count from 0, so the
// script's "p2" is player 1 here.
struct at {
  s32 player;
  u32 retrace;
  u16 buttons;
  s8 x, y;
};

// Queries the loaded timeline directly, without running any frames. The checks are non-fatal, so
// one wrong row does not hide the rows after it.
void expect_states(const std::vector<at>& want) {
  for (const at& w : want) {
    const hlv_player_state s = hlv_script_at(w.player, w.retrace);
    EXPECT_EQ(s.buttons, w.buttons) << "player " << w.player << " retrace " << w.retrace;
    EXPECT_EQ(s.x, w.x) << "player " << w.player << " retrace " << w.retrace;
    EXPECT_EQ(s.y, w.y) << "player " << w.player << " retrace " << w.retrace;
  }
}

}  // namespace

TEST(HlvScript, EventsHoldFromTheirFrameToTheNext) {
  temp_folder dir;
  // Out of order on purpose: the lists are sorted by frame.
  EXPECT_EQ(load(dir, "200 -\n100 A+B 10 -20\n"), "");
  // Samples sit on both sides of each change: 99 and 100 for the press, 199 and 200 for the
  // release. 0xC000 is A (0x8000) plus B (0x4000).
  expect_states({{0, 0, 0, 0, 0},
                 {0, 99, 0, 0, 0},
                 {0, 100, 0xC000, 10, -20},
                 {0, 199, 0xC000, 10, -20},
                 {0, 200, 0, 0, 0},
                 {0, 100000, 0, 0, 0},
                 {1, 150, 0, 0, 0}});
  EXPECT_EQ(hlv_script_pads(), 1);
  EXPECT_EQ(hlv_scripted(), 1);
  EXPECT_EQ(hlv_keys_shown(), 0) << "no keys screen in a scripted run";
  EXPECT_EQ(hlv_exit_shown(), 0);
}

TEST(HlvScript, PlayerTwoOnlyConnectsPortOneFromTheStart) {
  temp_folder dir;
  EXPECT_EQ(load(dir, "p2 50 START\n"), "");
  u8 pattern = 0;
  u8 status[16];
  hlv_pad_init(nullptr, &pattern, status);
  // One bit per port: 0x03 is ports 0 and 1. Port 0 counts as connected although the script has no
  // event for player 1.
  EXPECT_EQ(pattern, 0x03);
  const u8 port1[4] = {0x00, 0x05, 0, 0};  // type 0x0500 in host order, status 0, error 0
  const u8 port2[4] = {0, 0, 0, 8};
  EXPECT_EQ(memcmp(status + 4, port1, 4), 0);
  EXPECT_EQ(memcmp(status + 8, port2, 4), 0);

  hlv_cont_pad s[4];
  // The filler is non-zero, so a zero read back below must have been written by hlv_pad_get.
  memset(s, 0x55, sizeof s);
  hlv_pad_get(s);  // at retrace 0: port 1 is there, nothing pressed
  EXPECT_EQ(s[0].error, 0);
  EXPECT_EQ(s[1].error, 0);
  EXPECT_EQ(s[1].buttons, 0);
  EXPECT_EQ(s[2].error, 8);
  EXPECT_EQ(s[3].error, 8);
  EXPECT_EQ(s[3].buttons, 0);
  expect_states({{1, 49, 0, 0, 0}, {1, 50, 0x1000, 0, 0}, {0, 50, 0, 0, 0}});
}

TEST(HlvScript, EveryKindOfLine) {
  temp_folder dir;
  // "5 A" and the 260 spaces already fill 263 characters, so the cut falls among the spaces and
  // "77 START" lies wholly past it.
  const std::string longline = "5 A" + std::string(260, ' ') + "77 START\n";  // cut at 255 characters
  const std::string text =
      "# a comment line\n"
      "pak\r\n"
      "rumble   # trailing comment\n"
      "frames 300\n"
      "frames\n"             // without N: ignored
      "10\tZ+CU\t-128\t127\r\n"
      "12 DU+DD+DL+DR+L+R+CD+CL+CR 300 -300\n"  // the stick is stored as signed bytes
      "42\n"                 // one token that is no keyword: ignored
      "p2 7\n"               // too short for player 2: ignored
      "p2 8 B 3 4 extra\n"   // five tokens count, the sixth does not
      + longline;
  EXPECT_EQ(load(dir, text), "");
  EXPECT_EQ(hlv_pak_inserted, 1);
  EXPECT_EQ(hlv_rumble_inserted, 1);
  EXPECT_EQ(g_hlv.frames, 300);
  // The stick values wrap to 8 bits: 300 - 256 = 44 and -300 + 256 = -44. 0x0F37 is the four D-pad
  // bits (0x0F00), L and R (0x0030) and the three C buttons (0x0007). The row at 80 would show
  // START if the tail of the long line were read as a line of its own.
  expect_states({{0, 4, 0, 0, 0},
                 {0, 5, 0x8000, 0, 0},
                 {0, 10, 0x2008, -128, 127},
                 {0, 12, 0x0F37, 44, -44},
                 {0, 80, 0x0F37, 44, -44},  // the cut line's tail is no event
                 {1, 7, 0, 0, 0},
                 {1, 8, 0x4000, 3, 4}});
  EXPECT_EQ(hlv_script_pads(), 2);
}

TEST(HlvScript, TheCommandLinesFrameLimitWins) {
  temp_folder dir;
  // Stands in for a limit given on the command line: a non-zero value already present must survive
  // the script's own "frames" line.
  g_hlv.frames = 50;
  EXPECT_EQ(load(dir, "frames 300\n"), "");
  EXPECT_EQ(g_hlv.frames, 50);
}

TEST(HlvScript, LinesWithAnUnknownWordAreReportedAndSkipped) {
  temp_folder dir;
  const std::string out = load(dir,
                               "jump 5 A\n"
                               "7 A+Q\n"
                               "8 A 1 up\n"
                               "frames lots\n"
                               "p2 x B\n"
                               "hello\n"
                               "9 B\n");
  const std::string p = dir.path + "/input.txt";
  EXPECT_EQ(out, "hlv: script " + p + " line 1: unknown word \"jump\"\n" +
                     "hlv: script " + p + " line 2: unknown word \"Q\"\n" +
                     "hlv: script " + p + " line 3: unknown word \"up\"\n" +
                     "hlv: script " + p + " line 4: unknown word \"lots\"\n" +
                     "hlv: script " + p + " line 5: unknown word \"x\"\n" +
                     "hlv: script " + p + " line 6: unknown word \"hello\"\n");
  // A bad word drops its whole line: the valid A in "7 A+Q" and in "8 A 1 up" leaves no press at
  // 8, while the good line after them still counts.
  expect_states({{0, 8, 0, 0, 0}, {0, 9, 0x4000, 0, 0}, {1, 100, 0, 0, 0}});
  // The rejected "frames lots" sets no limit; the check relies on the limit being 0 before the
  // load.
  EXPECT_EQ(g_hlv.frames, 0);
}

TEST(HlvScript, AMissingFileEndsTheRun) {
  // The load ends the process with status 1, so it runs in a child to keep the test program alive.
  child_run r = run_child([] { hlv_script_load("/nonexistent/input.txt"); });
  EXPECT_TRUE(r.exited(1)) << r.out;
  EXPECT_EQ(r.out, "hlv: no script /nonexistent/input.txt\n");
}
