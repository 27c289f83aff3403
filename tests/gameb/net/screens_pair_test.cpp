// Two vexmoor64 copies on loopback under the virtual clock, driven through
// the network screens by their scripts: the host hosts from the race lobby,
// the member lists the session, joins, enters the race lobby and readies;
// the host starts, and both reach the race and send race packets.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/fixtures/gameb_menu_disc.h"
#include "tests/fixtures/gameb_race_disc.h"
#include "tests/gameb/platform/run.h"

namespace {

// Root: the network row, the player name's connection row, a listing
// connection, the session list's host row, the host game's continue row,
// the network lobby's race-lobby row; then the start row once the member is
// ready (clicked again in case the member's ready came late: a start
// without everyone ready only posts a line). The race's clock text shows the
// race screen.
const char kHost[] =
    "peer member.vxs\n"
    "sleep 24\n"
    "press DOWN\n"
    "press RETURN\n"
    "sleep 20\n"
    "press RETURN\n"
    "sleep 20\n"
    "press DOWN\n"
    "press RETURN\n"
    "sleep 30\n"
    "press DOWN\n"
    "press DOWN\n"
    "press RETURN\n"
    "sleep 30\n"
    "press RETURN\n"
    "sleep 30\n"
    "press DOWN\n"
    "press DOWN\n"
    "press DOWN\n"
    "press RETURN\n"
    "sleep 560\n"
    "mouse 200 336\n"
    "click\n"
    "sleep 90\n"
    "click\n"
    "sleep 90\n"
    "click\n"
    "waittext 0:00.00 900\n"
    "sleep 200\n"
    "end\n";

// The address connection's session list: the join row starts the listing,
// the listed session is picked and joined; the network lobby's race-lobby
// row, then the ready row.
const char kMember[] =
    "sleep 24\n"
    "press DOWN\n"
    "press RETURN\n"
    "sleep 20\n"
    "press RETURN\n"
    "sleep 20\n"
    "press RETURN\n"
    "sleep 240\n"
    "press RETURN\n"
    "waittext s193 300\n"
    "sleep 10\n"
    "mouse 200 9\n"
    "click\n"
    "sleep 70\n"
    "mouse 200 258\n"
    "click\n"
    "waittext s100 600\n"
    "sleep 10\n"
    "press RETURN\n"
    "waittext s105 600\n"
    "sleep 10\n"
    "mouse 200 306\n"
    "click\n"
    "waittext 0:00.00 900\n"
    "sleep 200\n"
    "end\n";

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Lines of a log that a sender sent outside the lobby messages.
int race_sends(const std::string& log, const std::string& sender) {
  std::istringstream in(log);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("dplay: send " + sender + " -> ");
    if (at == std::string::npos) continue;
    const size_t code = line.find("bytes, ");
    if (code != std::string::npos && line.compare(code + 7, 7, "6000000") != 0) ++n;
  }
  return n;
}

TEST(NetScreensPair, TwoCopiesFindTheSessionJoinReadyAndRaceTogether) {
  const std::string dir = make_temp_dir();
  // The menu disc's screens and strings with the race disc's tracks, cars
  // and archive.
  vx_write_menu_disc(dir);
  const std::string strings = slurp(dir + "/VXString.dll");
  write_race_disc(dir);
  write_file(dir + "/VXString.dll", strings.data(), strings.size());
  write_file(dir + "/host.vxs", kHost, sizeof kHost - 1);
  write_file(dir + "/member.vxs", kMember, sizeof kMember - 1);
  const RunResult r = run_program(VEXMOOR64, {},
                                  {"VX_CDROOT=" + dir, "VX_SAVEDIR=" + dir + "/save", "VX_VCLOCK=1",
                                   "VX_SCRIPT=" + dir + "/host.vxs", "VX_SHOTS=" + dir + "/shots", "VX_LOG=1",
                                   "VX_DPLOG=1"},
                                  240000);
  const std::string member = slurp(dir + "/save/peer/peer.log");
  EXPECT_EQ(r.status, 0) << r.err.substr(r.err.size() > 4000 ? r.err.size() - 4000 : 0);
  EXPECT_NE(r.err.find("hosting \"S193\""), std::string::npos);
  EXPECT_NE(member.find("joined \"S193\""), std::string::npos);
  EXPECT_NE(r.err.find("a player joined"), std::string::npos);
  EXPECT_NE(member.find("send b0b10 -> 0, 8 bytes, 60000002 00000001"), std::string::npos) << "the member readied";
  EXPECT_NE(member.find("receive 1 -> b0b10, 8 bytes, 60000003"), std::string::npos) << "the host's start came";
  EXPECT_NE(member.find("script: end at frame"), std::string::npos)
      << "the member reached the race\n"
      << member.substr(member.size() > 4000 ? member.size() - 4000 : 0);
  EXPECT_GE(race_sends(r.err, "1"), 10) << "the host sent race packets";
  EXPECT_GE(race_sends(member, "b0b10"), 10) << "the member sent race packets";
  if (!::testing::Test::HasFailure()) remove_tree(dir);
}

}  // namespace
