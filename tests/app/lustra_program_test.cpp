// HalvaneLustra as a whole, headless in check mode: the USA build boots to
// its menus, hands the turn to the PAL/Japan build, which boots to its own
// and hands it back; the run ends after its retraces, the same each time,
// and still ends when the PAL/Japan data file is missing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/gamea/console/child.h"
#include "tests/gameb/platform/dev_image.h"

namespace {

struct data_files {
  temp_folder dir;
  std::string usa = dir.path + "/romdata.bin", jpn = dir.path + "/romdata-jpn.bin", disc = dir.path + "/disc";
  data_files() {
    EXPECT_TRUE(run_program({LU_ROMDATA_USA, usa}, {}).exited(0));
    EXPECT_TRUE(run_program({LU_ROMDATA_JPN, jpn}, {}).exited(0));
    mkdir(disc.c_str(), 0755);
    write_dev_disc(disc);
  }
};

child_run lustra(const data_files& d, bool with_jpn, const std::string& pause = "") {
  temp_folder save;
  std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HLV_CHECK=1", "LU_LOG=1",
                                  "LU_HLVP_ARGS=--headless",  "VX_SAVEDIR=" + save.path, "VX_RESDIR=" + d.disc,
                                  "HLV_ROMDATA=" + d.usa};
  if (with_jpn) env.push_back("HLVP_ROMDATA=" + d.jpn);
  if (!pause.empty()) env.push_back("LU_PAUSE_SCRIPT=" + pause);
  return run_program({HALVANE_LUSTRA, "--headless", "--frames", "300"}, env, 120);
}

size_t at(const std::string& out, const std::string& text) { return out.find(text); }

// The output without the controller banner's lines, which carry the clock.
std::string steady(const std::string& out) {
  std::string kept;
  for (size_t from = 0; from < out.size();) {
    size_t end = out.find('\n', from);
    end = end == std::string::npos ? out.size() : end + 1;
    if (out.compare(from, 23, "lustra: controllers at ") != 0 && out.compare(from, 27, "lustra: controllers hidden ") != 0)
      kept.append(out, from, end - from);
    from = end;
  }
  return kept;
}

}  // namespace

TEST(LustraProgram, BothGameABuildsBootToTheirMenusInTurn) {
  data_files d;
  const child_run a = lustra(d, true);
  ASSERT_TRUE(a.exited(0)) << a.out;
  const size_t jpn = at(a.out, "lustra: menus: Halvane (PAL/Japan)\n");
  const size_t usa = at(a.out, "lustra: menus: Halvane (USA)\n");
  const size_t end = at(a.out, "hlv: 300 retraces\n");
  ASSERT_NE(jpn, std::string::npos) << a.out;
  ASSERT_NE(usa, std::string::npos) << a.out;
  ASSERT_NE(end, std::string::npos) << a.out;
  EXPECT_LT(jpn, usa);
  EXPECT_LT(usa, end);
  EXPECT_EQ(a.out.find("has ended"), std::string::npos) << a.out;
  const child_run b = lustra(d, true);
  EXPECT_TRUE(b.exited(0));
  EXPECT_EQ(steady(a.out), steady(b.out));
}

TEST(LustraProgram, WithoutThePalJapanDataTheRunStillEnds) {
  data_files d;
  const child_run a = lustra(d, false);
  ASSERT_TRUE(a.exited(0)) << a.out;
  EXPECT_NE(at(a.out, "lustra: Halvane (PAL/Japan) has ended (1)\n"), std::string::npos) << a.out;
  EXPECT_NE(at(a.out, "hlv: 300 retraces\n"), std::string::npos) << a.out;
}

// The pause menu holds game A's frames for retraces that check mode's virtual
// time must still bring: opened and shut by the script, the run goes on to
// its end, the same each time.
TEST(LustraProgram, ThePauseMenuHoldsAndReleasesGameAInCheckMode) {
  data_files d;
  const child_run a = lustra(d, true, "100:01,140:01");
  ASSERT_TRUE(a.exited(0)) << a.out;
  const size_t open = at(a.out, "lustra: pause: open (menus)\n");
  const size_t shut = at(a.out, "lustra: pause: shut\n");
  const size_t end = at(a.out, "hlv: 300 retraces\n");
  ASSERT_NE(open, std::string::npos) << a.out;
  ASSERT_NE(shut, std::string::npos) << a.out;
  ASSERT_NE(end, std::string::npos) << a.out;
  EXPECT_LT(open, shut);
  EXPECT_LT(shut, end);
  const child_run b = lustra(d, true, "100:01,140:01");
  EXPECT_EQ(steady(a.out), steady(b.out));
}
