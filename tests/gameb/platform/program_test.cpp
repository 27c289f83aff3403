// The program vexmoor64, run headless.
#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/gameb_race_disc.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/run.h"

namespace {

TEST(Vexmoor64, WithoutTheDataFolderReportsAndExitsOne) {
  std::string dir = make_temp_dir();
  std::string missing = dir + "/no-such-disc";
  RunResult r = run_program(VEXMOOR64, {}, {"VX_CDROOT=" + missing, "VX_SAVEDIR=" + dir, "VX_VCLOCK="}, 60000);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("datalift: " + missing + "/VXGlide.dll is missing or not the VXGlide.dll this build reads\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("The game's data (disc/VXGlide.dll) is missing or damaged. Build the game again with the "
                       "release builder."),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("VarnMain returned"), std::string::npos);
  remove_tree(dir);
}

TEST(Vexmoor64, RunsOnTheDevelopmentImageToItsMenus) {
  std::string dir = make_temp_dir();
  write_dev_disc(dir);
  const std::string script = dir + "/menus.vxs";
  const char kScript[] = "sleep 30\nend\n";
  write_file(script, kScript, sizeof kScript - 1);
  RunResult r = run_program(VEXMOOR64, {"cPlayers1"},
                            {"VX_CDROOT=" + dir, "VX_SAVEDIR=" + dir, "VX_VCLOCK=1", "VX_LOG=1", "VX_SCRIPT=" + script},
                            60000);
  EXPECT_EQ(r.status, 0) << r.err;
  // Cold init and set mode ran; the front end then held the menus until the
  // script ended the run.
  for (const char* step : {"fopen(Vexmoor.pod, rb)", "script: end at frame"})
    EXPECT_NE(r.err.find(step), std::string::npos) << step << "\n" << r.err;
  remove_tree(dir);
}

TEST(Vexmoor64, TheBenchmarkRaceRunsTheRaceStepUntilItReportsTheFrameRate) {
  std::string dir = make_temp_dir();
  write_race_disc(dir);
  const char ini[] = "RunBenchmark=1\n";
  write_file(dir + "/VEXMOOR.INI", ini, sizeof ini - 1);
  RunResult r = run_program(VEXMOOR64, {"cPlayers1"},
                            {"VX_CDROOT=" + dir, "VX_SAVEDIR=" + dir, "VX_VCLOCK=1", "VX_LOG=1", "VX_SCRIPT="},
                            120000);
  // Cold init, set mode and loading ran (the race start read the option
  // file and the benchmark's track and cars); the race step then ran frame
  // after frame until the benchmark's 441st poll printed the rate and left.
  EXPECT_EQ(r.status, 1) << r.err;
  for (const char* step : {"fopen(Vexmoor.pod, rb)", "fopen(loading.img, rb)", "fopen(track2.trk, rb)",
                           "fopen(cars\\car5.bin, rb)", "fps = "})
    EXPECT_NE(r.err.find(step), std::string::npos) << step << "\n" << r.err.substr(0, 4000);
  EXPECT_EQ(r.err.find("VarnMain returned"), std::string::npos);
  remove_tree(dir);
}

}  // namespace
