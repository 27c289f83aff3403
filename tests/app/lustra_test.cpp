// The app's orchestration on fake builds: the PAL/Japan build's arguments,
// the turn between the two game A builds, game B's thread started once, and
// the race and menus hooks with their log lines.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/lu_main.h"
#include "app/mux.h"
#include "tests/app/fake_builds.h"
#include "tests/app/fake_phone.h"

namespace {

// Game B boots and parks for the rest of the test (until released).
std::atomic<int> s_vx_release{0};
// Game B's main polls the flag every 2 ms and returns only once it is nonzero, so a test decides
// when the build ends.
void park_vx() {
  g_builds.vx_main = [](int, char**) {
    while (!s_vx_release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return 0;
  };
}

// The PAL/Japan build hands the turn back n times, then stays blocked in its
// hook (as a build waiting for its turn does).
void jpn_switches_back(int n) {
  // n is captured by value because the build's main runs after this helper has returned.
  g_builds.hlvp_main = [n](int, char**) {
    for (int i = 0; i < n; i++) {
      // The front is recorded before the turn is handed back, so it shows who was front while this
      // build was running.
      g_builds.front_in_run = mux_front_game();
      g_builds.hlvp_other(0);
    }
    return 0;
  };
}

// Fields not named here stay zero, which is why the expected log lines below show mirrored,
// handling, auto, tires, susp and piece as 0.
race_request request(int laps, int players) {
  race_request q{};
  q.mode = 1, q.track = 3, q.weather = 2, q.laps = laps, q.car = 5, q.players = players, q.car2 = -1;
  return q;
}

}  // namespace

// argc counts the build's name as well as the words, so an unset variable gives 1.
struct HlvpArgs {
  const char* env;  // null: unset
  size_t argc;
};
class LustraArgs : public testing::TestWithParam<HlvpArgs> {};

TEST_P(LustraArgs, ThePalJapanBuildGetsItsNameAndAtMost62Words) {
  std::string words;
  if (GetParam().env) {
    words = GetParam().env;
    // "70" is a marker, not an argument: it is expanded to " w1 w2 ... w70", more words than the
    // build accepts.
    if (words == "70") {
      words.clear();
      for (int i = 1; i <= 70; i++) words += " w" + std::to_string(i);
    }
    setenv("LU_HLVP_ARGS", words.c_str(), 1);
  }
  jpn_switches_back(1);
  // The USA build must switch once, or the PAL/Japan build would never start and its arguments
  // would not be recorded. The 7 shows that lu_main returns this build's result.
  g_builds.hlv_main = [](int, char**) {
    g_builds.hlv_other(0);
    return 7;
  };
  EXPECT_EQ(lu_main(0, nullptr), 7);
  ASSERT_EQ(g_builds.hlvp_argv.size(), GetParam().argc);
  EXPECT_EQ(g_builds.hlvp_argv[0], "halvane-jpn");
  // 63 entries are the name plus 62 words, so w62 sits at index 62 and w63 to w70 are dropped.
  if (GetParam().argc == 63) {
    EXPECT_EQ(g_builds.hlvp_argv[1], "w1");
    EXPECT_EQ(g_builds.hlvp_argv[62], "w62");
  }
}
// The blank-only string yields no words, so its count is the same as for the unset variable.
INSTANTIATE_TEST_SUITE_P(Words, LustraArgs,
                         testing::Values(HlvpArgs{nullptr, 1}, HlvpArgs{" \t ", 1}, HlvpArgs{"--headless", 2},
                                         HlvpArgs{"70", 63}));

TEST(Lustra, SwitchesStartThePalJapanBuildOnceAndTheTurnComesBack) {
  jpn_switches_back(2);
  g_builds.hlv_main = [](int, char**) {
    g_builds.hlv_other(0);  // from the menus: straight to its main menu
    EXPECT_EQ(mux_front_game(), 0);
    EXPECT_EQ(mux_hlv_active_game(), 0);
    // The build is already running, so this second switch resumes it: boot_to_menu keeps its
    // single entry from the first switch.
    g_builds.hlv_other(0x100);
    return 0;
  };
  EXPECT_EQ(lu_main(0, nullptr), 0);
  EXPECT_EQ(g_builds.hlvp_mains, 1);
  EXPECT_EQ(g_builds.boot_to_menu, std::vector<int>{1});
  EXPECT_EQ(g_builds.front_in_run, 2);  // the PAL/Japan build ran front
  EXPECT_EQ(mux_front_game(), 0);
  EXPECT_EQ(mux_hlv_active_game(), 0);
}

TEST(Lustra, ASwitchAtBootLeavesTheNormalBootAndAnEndedBuildGivesTheTurnBack) {
  g_builds.hlvp_main = [](int, char**) { return 1; };  // no data file
  g_builds.hlv_main = [](int, char**) {
    g_builds.hlv_other(0x100);
    // The build's main has already returned 1, so nobody is left to hand the turn back; waiting
    // for it here would hang the test.
    g_builds.hlv_other(0);  // returns at once
    return 0;
  };
  EXPECT_EQ(lu_main(0, nullptr), 0);
  EXPECT_EQ(g_builds.hlvp_mains, 1);
  EXPECT_EQ(g_builds.boot_to_menu, std::vector<int>{0});
  EXPECT_EQ(mux_front_game(), 0);
}

TEST(Lustra, ARaceBeforeTheWindowStartsGameBOnceAndRunsFront) {
  park_vx();
  race_request q = request(3, 1);
  race_result r[2] = {};
  EXPECT_EQ(race_engine(&q, r), 1);
  EXPECT_EQ(g_builds.serves, 1);
  EXPECT_EQ(g_builds.front_in_run, 1);
  EXPECT_EQ(mux_front_game(), 0);
  menus_engine();
  EXPECT_EQ(race_engine(&q, r), 1);
  // Game B's main runs on its own thread, so its start is awaited for about a second at least
  // before the count is checked.
  for (int i = 0; i < 500 && g_builds.vx_mains.load() == 0; i++) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(g_builds.vx_mains, 1);
  EXPECT_EQ(g_builds.serves, 1);

  // Game B ends: the hand-off hears it, and game A races itself.
  s_vx_release = 1;
  for (int i = 0; i < 1000 && g_builds.gone.load() == 0; i++) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(g_builds.gone, 1);
  // -1 is a marker that a race on game B would overwrite; finding it unchanged below shows that
  // the refused race never reached that build.
  g_builds.front_in_run = -1;
  EXPECT_EQ(race_engine(&q, r), 0);
  EXPECT_EQ(g_builds.front_in_run, -1);
  EXPECT_EQ(mux_front_game(), 0);
}

struct ResultLog {
  int laps, players;
  const char* tail;  // what the result line ends with
};
class LustraLog : public testing::TestWithParam<ResultLog> {};

TEST_P(LustraLog, TheResultLineListsAtMost12LapsAndPlayerTwo) {
  setenv("LU_LOG", "1", 1);
  park_vx();
  // Being static, this can be read inside the lambda without a capture.
  static int laps;
  laps = GetParam().laps;
  g_builds.race_run = [](const race_request* q, race_result* r) {
    r[0] = {};
    // Place and best lap count from zero here and from one in the log: place 0 prints as "place
    // 1", best_lap 1 as "lap 2".
    r[0].place = 0, r[0].laps = laps, r[0].total = 100.0f, r[0].best = 8.0f, r[0].best_lap = 1;
    // All 12 lap times are filled whatever the lap count, so the count alone decides how many are
    // printed: 0 gives none, 2 gives "1.00 2.00", and 20 stops at 12.
    for (int i = 0; i < 12; i++) r[0].lap[i] = float(i + 1);
    if (q->players == 2) r[1] = {}, r[1].place = 1, r[1].laps = 3, r[1].total = 90.0f;
    return 1;
  };
  race_request q = request(GetParam().laps, GetParam().players);
  race_result r[2] = {};
  testing::internal::CaptureStderr();
  EXPECT_EQ(race_engine(&q, r), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("lustra: race mode 1 track 3 mirrored 0 weather 2 laps " + std::to_string(GetParam().laps) +
                     " car 5 handling 0 auto 0 tires 0 susp 0 piece 0 players " + std::to_string(GetParam().players) +
                     " car2 -1\n"),
            std::string::npos)
      << err;
  const std::string head = "lustra: mode 1 track 3 mirrored 0 weather 2 laps " + std::to_string(GetParam().laps) +
                           " car 5: finished, place 1, laps " + std::to_string(GetParam().laps) +
                           ", total 100.00, best 8.00 (lap 2):";
  EXPECT_NE(err.find(head + GetParam().tail + "\n"), std::string::npos) << err;
}
INSTANTIATE_TEST_SUITE_P(Laps, LustraLog,
                         testing::Values(ResultLog{0, 1, ""}, ResultLog{2, 1, " 1.00 2.00"},
                                         ResultLog{20, 1,
                                                   " 1.00 2.00 3.00 4.00 5.00 6.00 7.00 8.00 9.00 10.00 11.00 12.00"},
                                         ResultLog{1, 2, " 1.00; player 2: place 2, laps 3, total 90.00"}));

TEST(Lustra, MenusRunOnGameBAndOnlyLogWithLuLog) {
  park_vx();
  testing::internal::CaptureStderr();
  menus_engine();
  race_request q = request(3, 1);
  race_result r[2] = {};
  race_engine(&q, r);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(g_builds.front_in_run, 1);
  // The variable is set after the hooks have already run once in silence, so this also checks that
  // logging can be turned on later in the same process.
  setenv("LU_LOG", "1", 1);
  testing::internal::CaptureStderr();
  menus_engine();
  // One call logs two lines, the first for game B's menus and the second for the return to game A.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "lustra: menus: Vexmoor\nlustra: menus: Halvane\n");
  EXPECT_EQ(mux_front_game(), 0);
}
