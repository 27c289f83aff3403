// Whole runs of the desktop program driven by an input script: headless, in
// check mode, on a synthetic data file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "child.h"
#include "tests/fixtures/gamea_romdata.h"

namespace {

// The data file of a run: the fixture's defaults (the USA build's size).
std::string synthetic_romdata(const temp_folder& dir) {
  const std::string path = dir.path + "/romdata.bin";
  // A failed write is recorded but does not stop the caller, which gets the path either way.
  EXPECT_TRUE(HLV_NS::hlv_romdata_image().write(path));
  return path;
}

// A file that cannot be opened gives an empty string, not an error.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

}  // namespace

TEST(HlvScriptedRun, PlaysToTheEndAndTracesAlikeTwice) {
  temp_folder dir;
  const std::string data = "HLV_ROMDATA=" + synthetic_romdata(dir);
  const std::string script = dir.path + "/input.txt";
  std::ofstream(script) << "# boot with Start held, then race along\n"
                           "frames 150\n"
                           "pak\n"
                           "0 START\n"
                           "20 -\n"
                           "100 A+B 10 -20\n"
                           "120 -\n"
                           "p2 50 START\n"
                           "bogus line\n";
  std::string traces[2];
  // Each run writes its own trace, but both use the same save folder, so anything the first run
  // leaves there is present for the second.
  for (int i = 0; i < 2; i++) {
    const std::string trace = dir.path + "/trace" + std::to_string(i) + ".txt";
    child_run r = run_program({HLV_PROG_USA, "--headless", "--script", script, "--trace", trace},
                              {data, "HLV_CHECK=1", "VX_SAVEDIR=" + dir.path});
    EXPECT_TRUE(r.exited(0)) << r.out;
    EXPECT_TRUE(has(r.out, "hlv: 150 retraces\n")) << "the script's frame limit ends the run\n" << r.out;
    EXPECT_TRUE(has(r.out, "hlv: script " + script + " line 9: unknown word \"bogus\"\n")) << r.out;
    traces[i] = slurp(trace);
  }
  EXPECT_EQ(traces[0], traces[1]);
  // Two missing traces would also compare equal, as empty strings; this check rules that out.
  EXPECT_TRUE(has(traces[0], " gfx ")) << "each frame's display list leaves its fingerprint\n" << traces[0];

  // The limit of 40 is below the script's 150 and ends the run before the events at 50 and 100.
  child_run limited = run_program({HLV_PROG_USA, "--headless", "--frames", "40", "--script", script}, {data, "HLV_CHECK=1"});
  EXPECT_TRUE(limited.exited(0)) << limited.out;
  EXPECT_TRUE(has(limited.out, "hlv: 40 retraces\n")) << "the command line's limit wins\n" << limited.out;

  // The data file is valid here, so the script is the only thing missing. The output is compared
  // whole: nothing else may be printed before the exit.
  child_run missing = run_program({HLV_PROG_USA, "--headless", "--script", dir.path + "/none.txt"}, {data});
  EXPECT_TRUE(missing.exited(1)) << missing.out;
  EXPECT_EQ(missing.out, "hlv: no script " + dir.path + "/none.txt\n");
}
