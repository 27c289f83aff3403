// vexmoor64 on the development disc under the virtual clock, its script's
// "peer" line starting a second copy that runs its own script in lockstep.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/gameb/net/net_test.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/run.h"

namespace {

void write_text(const std::string& path, const char* text) { write_file(path, text, strlen(text)); }

std::string after(const std::string& text, const std::string& key) {
  size_t at = text.find(key);
  if (at == std::string::npos) return "(missing)";
  at += key.size();
  return text.substr(at, text.find('\n', at) - at);
}

TEST(Vexmoor64Peer, APeerLineStartsTheSecondCopyInLockstep) {
  const std::string dir = make_temp_dir();
  write_dev_disc(dir);
  write_text(dir + "/run.txt", "peer peer.txt\nsleep 3\nend\n");
  write_text(dir + "/peer.txt", "sleep 2\nend\n");
  RunResult r = run_program(VEXMOOR64, {},
                            {"VX_CDROOT=" + dir, "VX_SAVEDIR=" + dir + "/save", "VX_VCLOCK=1", "VX_LOG=1",
                             "VX_SCRIPT=" + dir + "/run.txt", "VX_SHOTS=" + dir + "/shots", "VX_NETPORT=",
                             "VX_PEER=", "VX_PEERSYNC="},
                            60000);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("script: peer peer.txt started\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("script: end at frame"), std::string::npos) << r.err;
  const std::string port = after(r.err, "peersync: listening on ");
  EXPECT_NE(port, "(missing)") << r.err;
  // The peer has ended (the first copy waits for it before it exits) and
  // said how: its script's end exits with status 0.
  const std::string peer = slurp(dir + "/save/peer/peer.log");
  EXPECT_EQ(after(peer, "peersync: reporting to "), port) << peer;
  EXPECT_NE(peer.find("script: frame 1: sleep 2\n"), std::string::npos) << peer;
  EXPECT_NE(peer.find("script: end at frame"), std::string::npos) << peer;
  remove_tree(dir);
}

}  // namespace
