// Whole runs of the desktop program through the front end: headless, in
// check mode, on a synthetic data file with the menus' item lists, driven by
// input scripts; the trace file's printed texts show where the run went.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/engine/vx_track.h"
#include "tests/fixtures/gamea_model.h"
#include "tests/fixtures/gamea_romdata.h"
#include "tests/fixtures/gamea_track.h"
#include "tests/gamea/frontend/front_harness.h"
#include "tests/gamea/console/child.h"

namespace HLV_NS {
namespace {

std::string menus_romdata(const temp_folder& dir) {
  const hlv_romdata_image img = front_image();  // no music: the traces hold no audio
  const std::string path = dir.path + "/romdata.bin";
  EXPECT_TRUE(img.write(path));
  return path;
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The retrace of the first trace line printing text, -1 when none.
long first_text(const std::string& trace, const std::string& text) {
  const size_t at = trace.find(" text " + text + "\n");
  if (at == std::string::npos) return -1;
  const size_t line = trace.rfind('\n', at);
  return std::stol(trace.substr(line == std::string::npos ? 0 : line + 1));
}
long last_text(const std::string& trace) {
  const size_t at = trace.rfind(" text ");
  if (at == std::string::npos) return -1;
  const size_t line = trace.rfind('\n', at);
  return std::stol(trace.substr(line == std::string::npos ? 0 : line + 1));
}

struct run_result {
  child_run r;
  std::string trace;
};

run_result run(const temp_folder& dir, const std::string& data, const std::string& script_text, s32 n) {
  const std::string script = dir.path + "/input" + std::to_string(n) + ".txt";
  std::ofstream(script) << script_text;
  const std::string trace = dir.path + "/trace" + std::to_string(n) + ".txt";
  run_result out{run_program({HLV_PROG_USA, "--headless", "--script", script, "--trace", trace},
                             {"HLV_ROMDATA=" + data, "HLV_CHECK=1", "HLV_LOG=1", "VX_SAVEDIR=" + dir.path}),
                 ""};
  out.trace = slurp(trace);
  return out;
}

// The menus' data with a drivable course 0: the car runs' course and
// physics, its track file packed at the cartridge offset its table entry
// names, and the two extra blocks.
std::string track_romdata(const temp_folder& dir) {
  hlv_romdata_image img = front_image();
  gamea_phys_data::car_run().write(img);
  gamea_track t;
  t.car_course(0.0f);
  t.sections.push_back(gamea_track::loop(64, 64, 1984, 192, 64, 48));
  t.start_pose[0] = 96, t.start_pose[1] = 128;
  constexpr u32 kTrack = 0x200000, kBlock1 = 0x300000, kBlock2 = 0x301000;
  img.packed(kTrack, t.build());
  std::array<u8, 32> head{};
  const std::vector<u8> b1 = track_block(head, std::vector<u8>(16, 0)), b2 = b1;
  img.cart(kBlock1, b1.data(), b1.size());
  img.cart(kBlock2, b2.data(), b2.size());
  const u32 entry = 0x80270854;  // track table entry 0
  img.be32(entry + VX_TI_ROM, kTrack);
  img.be32(entry + VX_TI_PRESENT, 1);
  img.be32(entry + VX_TI_BLOCK1, kBlock1);
  img.be32(entry + VX_TI_BLOCK2, kBlock2);
  const std::string path = dir.path + "/romdata_track.bin";
  EXPECT_TRUE(img.write(path));
  return path;
}

TEST(VxFrontFlow, IntroToTheMainMenuAndASeasonRaceTracesAlikeTwice) {
  temp_folder dir;
  const std::string data = menus_romdata(dir);
  // An empty pak (no warning at boot), a press early in the credits, then Season, the overview, the course,
  // and START on car select (ready at once).
  const std::string script = "frames 460\npak\n10 A\n14 -\n200 A\n204 -\n280 A\n284 -\n340 A\n344 -\n400 START\n404 -\n";
  run_result a = run(dir, data, script, 0), b = run(dir, data, script, 1);
  ASSERT_TRUE(a.r.exited(0)) << a.r.out;
  EXPECT_TRUE(a.trace == b.trace) << "the two runs' traces differ";
  const long legal = first_text(a.trace, "%wwHALVANE"), menu = first_text(a.trace, "%ryHALVANE");
  EXPECT_GT(legal, 10) << "a press jumps to the legal lines";
  EXPECT_LT(legal, 22);
  EXPECT_GE(menu - legal, 120) << "the main menu follows no earlier than 2 s after them";
  EXPECT_LT(menu - legal, 150);
  EXPECT_NE(first_text(a.trace, "%rySeason"), -1) << "the main menu's first row";
  const long course = first_text(a.trace, "%ryFirst Season");
  EXPECT_GT(course, 200);
  EXPECT_GT(first_text(a.trace, "%ryRace 1: Course A/Clear"), 280) << "the overview closed on the first choice";
  const long cars = first_text(a.trace, "%ryCar Select");
  EXPECT_GT(cars, 340) << "course select leads to car select";
  EXPECT_LT(cars, 400);
  EXPECT_LT(last_text(a.trace), 440) << "START readies the player and car select hands over to the race";
}

// The first retrace at or after from holding a trace line with text, -1 when none.
long text_from(const std::string& trace, const std::string& text, long from) {
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    const size_t sp = line.find(' ');
    if (sp == std::string::npos || line.compare(sp, std::string::npos, " text " + text) != 0) continue;
    const long at = std::stol(line.substr(0, sp));
    if (at >= from) return at;
  }
  return -1;
}

TEST(VxFrontFlow, ASeasonRacePausesStepsThroughTheMenuRowsAndLeavesToTheMainMenuAlikeTwice) {
  temp_folder dir;
  const std::string data = track_romdata(dir);
  // Into the first season race as above (START readies car select); START pauses at 500, four downs
  // walk the rows, A takes the fifth row (exit to the main menu).
  const std::string script =
      "frames 720\npak\n10 A\n14 -\n200 A\n204 -\n280 A\n284 -\n340 A\n344 -\n400 START\n404 -\n500 START\n504 -\n540 DD\n544 -\n"
      "560 DD\n564 -\n580 DD\n584 -\n600 DD\n604 -\n620 A\n624 -\n";
  temp_folder other;  // each run with its own save folder
  run_result a = run(dir, data, script, 0), b = run(other, data, script, 1);
  ASSERT_TRUE(a.r.exited(0)) << a.r.out;
  EXPECT_TRUE(a.trace == b.trace) << "the two runs' traces differ";
  EXPECT_NE(a.r.out.find("Loading track 0"), std::string::npos) << "the race set itself up";
  EXPECT_NE(a.r.out.find("Scalars: 0/0"), std::string::npos) << "the course's packed track loaded whole";
  const long paused = text_from(a.trace, "%ryPAUSED", 0);
  EXPECT_GE(paused, 500);
  EXPECT_LT(paused, 506);
  EXPECT_EQ(text_from(a.trace, "%y1Continue", 0), paused) << "the menu opens on its first row";
  // Each down moves the highlight one row; with no exit shown there are five.
  const struct {
    const char* row;
    long pressed;
  } rows[] = {{"%y1Restart Race", 540}, {"%y1BGM Volume: 0", 560}, {"%y1SFX Volume: 0", 580},
              {"%y1Exit to Main Menu", 600}};
  for (const auto& r : rows) {
    const long at = text_from(a.trace, r.row, paused);
    EXPECT_GE(at, r.pressed) << r.row;
    EXPECT_LT(at, r.pressed + 4) << r.row;
  }
  EXPECT_EQ(a.trace.find("Exit Game"), std::string::npos) << "the desktop program shows no exit row headless";
  // The fade-out, then the main menu; the pause menu is gone.
  const long menu = text_from(a.trace, "%ryHALVANE", 620);
  EXPECT_GT(menu, 620);
  EXPECT_LT(menu, 680);
  EXPECT_EQ(text_from(a.trace, "%ryPAUSED", menu), -1);
}

}  // namespace
}  // namespace HLV_NS
