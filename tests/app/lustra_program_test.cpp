// HalvaneLustra as a whole, headless in check mode: the USA build boots to
// its menus, hands the turn to the PAL/Japan build, which boots to its own
// and hands it back; the run ends after its retraces, the same each time,
// and still ends when the PAL/Japan data file is missing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "tests/gamea/console/child.h"
#include "tests/gameb/platform/dev_image.h"

namespace {

struct data_files {
  temp_folder dir;
  std::string usa = dir.path + "/romdata.bin",
              jpn = dir.path + "/romdata-jpn.bin", disc = dir.path + "/disc";
  // With ring, the USA build's file also holds the ring course's race.
  explicit data_files(bool ring = false) {
    std::vector<std::string> usa_args = {LU_ROMDATA_USA, usa};
    if (ring)
      usa_args.insert(usa_args.begin() + 1, "--time-attack");
    EXPECT_TRUE(run_program(usa_args, {}).exited(0));
    EXPECT_TRUE(run_program({LU_ROMDATA_JPN, jpn}, {}).exited(0));
    mkdir(disc.c_str(), 0755);
    write_dev_disc(disc);
  }
};

child_run lustra(const data_files &d, bool with_jpn,
                 const std::string &pause = "",
                 const std::vector<std::string> &more = {}, int frames = 300,
                 const std::vector<std::string> &more_env = {}) {
  temp_folder save;
  std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy",
                                  "SDL_AUDIODRIVER=dummy",
                                  "HLV_CHECK=1",
                                  "LU_LOG=1",
                                  "LU_HLVP_ARGS=--headless",
                                  "VX_SAVEDIR=" + save.path,
                                  "VX_RESDIR=" + d.disc,
                                  "HLV_ROMDATA=" + d.usa};
  if (with_jpn)
    env.push_back("HLVP_ROMDATA=" + d.jpn);
  if (!pause.empty())
    env.push_back("LU_PAUSE_SCRIPT=" + pause);
  env.insert(env.end(), more_env.begin(), more_env.end());
  std::vector<std::string> args = {HALVANE_LUSTRA, "--headless", "--frames",
                                   std::to_string(frames)};
  args.insert(args.end(), more.begin(), more.end());
  return run_program(args, env, 240);
}

size_t at(const std::string &out, const std::string &text) {
  return out.find(text);
}

// The output without the controller banner's lines, which carry the clock,
// and without lines starting with also.
std::string steady(const std::string &out, const std::string &also = "") {
  std::string kept;
  for (size_t from = 0; from < out.size();) {
    size_t end = out.find('\n', from);
    end = end == std::string::npos ? out.size() : end + 1;
    if (out.compare(from, 23, "lustra: controllers at ") != 0 &&
        out.compare(from, 27, "lustra: controllers hidden ") != 0 &&
        (also.empty() || out.compare(from, also.size(), also) != 0))
      kept.append(out, from, end - from);
    from = end;
  }
  return kept;
}

} // namespace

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
  EXPECT_NE(at(a.out, "lustra: Halvane (PAL/Japan) has ended (1)\n"),
            std::string::npos)
      << a.out;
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

// A time attack started in game A's menus by the input script is handed to
// game B's engine, started on its development disc, which takes the request
// and loads the track it names; the disc holds no track files, so game B's
// missing-file error ends the program, the same each time.
TEST(LustraProgram, ATimeAttackFromGameAsMenusIsHandedToGameB) {
  data_files d(true);
  const std::string script = d.dir.path + "/script.txt";
  FILE *f = fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // The main menu's "Time Attack", the ring course, car select's START.
  fputs("10 A\n14 -\n200 DR\n204 -\n250 DR\n254 -\n300 A\n304 -\n360 A\n364 "
        "-\n420 START\n424 -\n",
        f);
  fclose(f);
  child_run runs[2];
  for (child_run &r : runs)
    r = lustra(d, true, "", {"--script", script}, 1200,
               {"VX_CDROOT=" + d.disc, "VX_VCLOCK=1", "VX_LOG=1"});
  const std::string &out = runs[0].out;
  EXPECT_TRUE(runs[0].exited(1)) << out;
  const size_t race = at(out, "lustra: race mode 2 track 2 mirrored 0 weather "
                              "0 laps 3 car 0 handling 1 auto 0 tires 0 "
                              "susp 0 piece 0 players 1 car2 -1\n");
  const size_t track =
      at(out, "fopen(track2.trk): no such file\nfopen(c:\\VarnError.txt, w)");
  EXPECT_NE(at(out, "CHK_FReadOpen(): error opening file track2.trk."),
            std::string::npos)
      << out;
  ASSERT_NE(race, std::string::npos) << out;
  ASSERT_NE(track, std::string::npos) << out;
  EXPECT_LT(race, track);
  EXPECT_EQ(out.find("hlv: 1200 retraces"), std::string::npos)
      << "game A waits while game B holds the race";
  EXPECT_EQ(runs[1].status, runs[0].status);
  // File lines aside (they name the run's folders), and the leak checker's
  // report of the threads game B's exit leaves running.
  const auto kept = [](const std::string &o) {
    return steady(o.substr(0, o.find("\n=====")), "fopen(");
  };
  EXPECT_EQ(kept(runs[1].out), kept(out));
}
