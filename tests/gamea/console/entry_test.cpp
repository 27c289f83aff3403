// The options, and whole runs of the two desktop programs on synthetic data.
#include "gamea/console/hlv_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child.h"

using namespace HLV_NS;

namespace {

// Starts from fresh options, so nothing carries over from an earlier call, and puts a program name
// in front, where argv[0] belongs.
void parse(std::vector<const char*> args) {
  g_hlv = hlv_options{};
  args.insert(args.begin(), "halvane");
  hlv_parse_args(int(args.size()), const_cast<char**>(args.data()));
}

const char* kUsage =
    "usage: halvane [--headless] [--frames N] [--script FILE] [--trace FILE]\n"
    "               [--shots DIR --shot-at F1,F2,...]\n";

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

struct program {
  const char* path;
  long size;
};
// The sizes are exact: the programs refuse a file that is one byte off.
const program kPrograms[] = {{HLV_PROG_USA, 7927120}, {HLV_PROG_JPN, 7920336}};

}  // namespace

TEST(HlvOptions, EachOptionAndLaterOnesWin) {
  parse({"--headless", "--frames", "120", "--script", "s.txt", "--trace", "t.txt", "--shots", "dir",
         "--shot-at", "5,10", "--frames", "7"});
  EXPECT_EQ(g_hlv.headless, 1);
  EXPECT_EQ(g_hlv.frames, 7);
  EXPECT_STREQ(g_hlv.script, "s.txt");
  EXPECT_STREQ(g_hlv.trace, "t.txt");
  EXPECT_STREQ(g_hlv.shots, "dir");
  EXPECT_STREQ(g_hlv.shot_at, "5,10");
  // The word after --frames is consumed as its value, so --headless does not count as an option
  // and, not being a number, gives 0 frames.
  parse({"--frames", "--headless"});  // a value is taken as it comes
  EXPECT_EQ(g_hlv.headless, 0);
  EXPECT_EQ(g_hlv.frames, 0);
  parse({});
  EXPECT_EQ(g_hlv.frames, 0);
  EXPECT_EQ(g_hlv.script, nullptr);
}

TEST(HlvOptions, BadArgumentsEndWithTheUsage) {
  const std::vector<std::vector<const char*>> bad = {
      {"--frames"}, {"--headless", "--script"}, {"--shot-at"}, {"--bogus"}, {"120"}, {"--headless", "-h"},
  };
  for (const auto& args : bad) {
    // A bad argument ends the process with status 2, so each parse gets a child.
    child_run r = run_child([&] { parse(args); });
    EXPECT_TRUE(r.exited(2)) << args.back();
    EXPECT_EQ(r.out, kUsage) << args.back();
  }
}

TEST(HlvProgram, HeadlessRunsReachTheModeLoopAndEnd) {
  for (const program& p : kPrograms) {
    temp_folder dir;
    // A sparse file reads as zeros, so these runs need only a file of the right size, not real
    // game data.
    std::string data = "HLV_ROMDATA=" + dir.file("romdata.bin", p.size);
    child_run checked = run_program({p.path, "--headless", "--frames", "120"}, {data, "HLV_CHECK=1", "HLV_LOG=1"});
    EXPECT_TRUE(checked.exited(0)) << p.path << checked.out;
    EXPECT_TRUE(has(checked.out, "hlv: 120 retraces\n")) << checked.out;
    if (p.size == 7927120) {  // the USA build's last words before the mode loop
      EXPECT_TRUE(has(checked.out, "sizeof(Enemy)=120\n")) << checked.out;
      // This run leaves HLV_CHECK out, so the frame limit is also tried outside the check mode.
      child_run timed = run_program({p.path, "--headless", "--frames", "30"}, {data});
      EXPECT_TRUE(timed.exited(0)) << p.path << timed.out;
      EXPECT_TRUE(has(timed.out, "hlv: 30 retraces\n")) << timed.out;
    }
  }
}

TEST(HlvProgram, BadDataOrNoWindowReturnsOne) {
  const char* box = "The game's data (romdata.bin) is missing or damaged.";
  temp_folder dir;
  // The size rule of each build in full is the data-file test's; here the
  // programs' way out.
  const struct {
    program p;
    long delta;
  } wrong[] = {{kPrograms[0], -1}, {kPrograms[1], 1}};
  // The first file is one byte short at 7,927,119, the second one byte long at 7,920,337; the
  // message has to name both the path and the size that was found.
  for (const auto& w : wrong) {
    std::string path = dir.file("romdata.bin", w.p.size + w.delta);
    child_run r = run_program({w.p.path, "--headless"}, {"HLV_ROMDATA=" + path});
    EXPECT_TRUE(r.exited(1)) << r.out;
    EXPECT_TRUE(has(r.out, "hlv: " + path + " is not Halvane's data (" + std::to_string(w.p.size + w.delta) + " bytes)\n"))
        << r.out;
    EXPECT_FALSE(has(r.out, box)) << "no message box in a headless run";
  }
  std::string missing = dir.path + "/none.bin";
  // Leaving out --headless is what brings up the message box text, which the runs above must not
  // print.
  child_run boxed = run_program({HLV_PROG_USA}, {"HLV_ROMDATA=" + missing, "SDL_VIDEODRIVER=dummy"});
  EXPECT_TRUE(boxed.exited(1)) << boxed.out;
  EXPECT_TRUE(has(boxed.out, "hlv: no game data at " + missing + "\n")) << boxed.out;
  EXPECT_TRUE(has(boxed.out, box)) << "without a display the message box goes to standard error";

  std::string good = dir.file("romdata.bin", kPrograms[1].size);
  // The data has the right size here, so the program gets past that check and fails on the video
  // driver, whose name SDL does not know.
  child_run nowin = run_program({HLV_PROG_JPN, "--frames", "3"}, {"HLV_ROMDATA=" + good, "SDL_VIDEODRIVER=hv_no_such_driver"});
  EXPECT_TRUE(nowin.exited(1)) << nowin.out;
  EXPECT_TRUE(has(nowin.out, "hlv: no window\n")) << nowin.out;
}

TEST(HlvProgram, PumpEvents) {
  host_event lost{HOST_EV_FOCUS, 0, 0, 0, 0, 0, 0, 0};
  host_event back{HOST_EV_FOCUS, 0, 0, 1, 0, 0, 0, 0};
  host_event close{HOST_EV_CLOSE, 0, 0, 0, 0, 0, 0, 0};
  host_event key{HOST_EV_KEY, 88, 45, 1, 0, 0, 0, 0};
  // The result is 1 to go on and 0 once the window is closed. Losing the focus sets hlv_paused and
  // regaining it clears it; the key in between is still accepted.
  EXPECT_EQ(hlv_event_in(lost), 1);
  EXPECT_EQ(hlv_paused, 1);
  EXPECT_EQ(hlv_event_in(key), 1);
  EXPECT_EQ(hlv_event_in(back), 1);
  EXPECT_EQ(hlv_paused, 0);
  EXPECT_EQ(hlv_event_in(close), 0);
}
