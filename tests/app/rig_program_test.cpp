// vexmoor64 running test scripts on the development disc under the virtual
// clock. The image's continue word is 0, so a run ends after five frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fixtures/png_read.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/run.h"

namespace {

// Runs the vexmoor64 program as a separate process on short scripts, then checks its exit status,
// its stderr lines and the files it wrote. A test makes a Disc and passes script text to run,
// which writes it to run.txt and points the program at it through the environment. One temporary
// folder serves as disc, save folder and script folder. The destructor removes that folder, so
// shots, dumps and logs must be read while the Disc is alive.
struct Disc {
  std::string dir = make_temp_dir();
  Disc() { write_dev_disc(dir); }
  ~Disc() { remove_tree(dir); }
  RunResult run(const char* text, std::vector<std::string> env = {}) {
    std::string script = dir + "/run.txt";
    write_file(script, text, strlen(text));
    env.insert(env.end(), {"VX_CDROOT=" + dir, "VX_SAVEDIR=" + dir, "VX_VCLOCK=1", "VX_SCRIPT=" + script,
                           "VX_SHOTS=" + dir + "/shots"});
    return run_program(VEXMOOR64, {}, env, 60000);
  }
};

TEST(Vexmoor64Script, WaitsPressesShootsAndEnds) {
  Disc d;
  RunResult r = d.run("wait 0x100A7514 == 640\npress ESCAPE\nshot first\nend\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("script: frame 1: wait 0x100A7514\n"), std::string::npos) << r.err;
  // The wait holds at once, so the key goes down in frame 1 and up in frame 3, and the script goes
  // on in frame 4.
  EXPECT_NE(r.err.find("script: frame 4: shot first\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("script: end at frame 4\n"), std::string::npos) << r.err;
  PngImage img;
  std::string why;
  EXPECT_TRUE(png_read(d.dir + "/shots/first.png", &img, &why)) << why;
  EXPECT_EQ(img.width, 640u);
  EXPECT_EQ(img.height, 480u);
}

TEST(Vexmoor64Script, AWaitThatNeverHoldsTimesOut) {
  Disc d;
  // The width is 640, so this wait can't hold. Its last argument, 2, is the limit in frames and
  // falls within the five that the run lasts.
  RunResult r = d.run("wait 0x100A7514 == 641 2\nend\n");
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("script line 1 timed out\n"), std::string::npos) << r.err;
}

TEST(Vexmoor64Script, ABadLineEndsWithStatusTwo) {
  Disc d;
  RunResult r = d.run("sleep 1\njump\n");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("script line 2: 'jump' is not supported by this host yet\n"), std::string::npos) << r.err;
}

TEST(Vexmoor64Script, DumpHoldsTheScreenWidthAtItsOffset) {
  Disc d;
  std::string file = d.dir + "/frame2.bin";
  RunResult r = d.run("sleep 3\nend\n", {"VX_DUMP=2:" + file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("dump: frame 2 -> " + file + "\n"), std::string::npos) << r.err;
  std::ifstream in(file, std::ios::binary);
  std::vector<char> img((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(img.size(), 25661440u);
  uint32_t w;
  // The dump starts at release address 0x10077000, so the width at 0x100A7514 lies at 0x100A7514 -
  // 0x10077000 = 0x30514.
  memcpy(&w, &img[0x30514], 4);
  EXPECT_EQ(w, 640u);
}

}  // namespace

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(Vexmoor64Script, APeerLineStartsTheSecondCopyInLockstep) {
  Disc d;
  write_file(d.dir + "/peer.txt", "sleep 1\nend\n", 12);
  RunResult r = d.run("peer peer.txt\nsleep 3\nend\n", {"VX_LOG=1", "VX_PEER="});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("script: peer peer.txt started\n"), std::string::npos) << r.err;
  const size_t at = r.err.find("peersync: listening on ");
  ASSERT_NE(at, std::string::npos) << r.err;
  // The text searched for is 23 characters long, so the port is what follows it up to the line's
  // end.
  const std::string port = r.err.substr(at + 23, r.err.find('\n', at) - at - 23);
  const std::string log = slurp(d.dir + "/peer/peer.log");
  EXPECT_NE(log.find("peersync: reporting to " + port + "\n"), std::string::npos) << log;
  // The second copy runs its own script: sleep 1 takes frame 1 and end comes in frame 2.
  EXPECT_NE(log.find("script: end at frame 2\n"), std::string::npos) << log;
}

}  // namespace
