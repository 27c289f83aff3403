// HalvaneLustra as a whole, headless in check mode: the USA build boots to
// its menus, hands the turn to the PAL/Japan build, which boots to its own
// and hands it back; the run ends after its retraces, the same each time,
// and still ends when the PAL/Japan data file is missing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/fixtures/gameb_race_disc.h"
#include "tests/fixtures/png_read.h"
#include "tests/gamea/console/child.h"
#include "tests/gameb/platform/dev_image.h"

namespace {

struct data_files {
  temp_folder dir;
  std::string usa = dir.path + "/romdata.bin",
              jpn = dir.path + "/romdata-jpn.bin", disc = dir.path + "/disc";
  // With ring, the USA build's file also holds the ring course's race and
  // game B's disc the files its race loads.
  explicit data_files(bool ring = false) {
    std::vector<std::string> usa_args = {LU_ROMDATA_USA, usa};
    if (ring)
      usa_args.insert(usa_args.begin() + 1, "--time-attack");
    EXPECT_TRUE(run_program(usa_args, {}).exited(0));
    EXPECT_TRUE(run_program({LU_ROMDATA_JPN, jpn}, {}).exited(0));
    mkdir(disc.c_str(), 0755);
    if (ring)
      write_race_disc(disc);
    else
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
// its end, the same each time. Game A's present shows the overlay while it
// is open: its shot holds the panel's border colour.
TEST(LustraProgram, ThePauseMenuHoldsAndReleasesGameAInCheckMode) {
  data_files d;
  temp_folder shots;
  const child_run a = lustra(d, true, "100:01,140:01", {}, 300, {"LU_PAUSE_SHOTS=" + shots.path});
  ASSERT_TRUE(a.exited(0)) << a.out;
  const size_t open = at(a.out, "lustra: pause: open (menus)\n");
  const size_t shot = at(a.out, "lustra: pause shot " + shots.path + "/pause_000.png\n");
  const size_t shut = at(a.out, "lustra: pause: shut\n");
  const size_t end = at(a.out, "hlv: 300 retraces\n");
  ASSERT_NE(open, std::string::npos) << a.out;
  ASSERT_NE(shot, std::string::npos) << a.out;
  ASSERT_NE(shut, std::string::npos) << a.out;
  ASSERT_NE(end, std::string::npos) << a.out;
  EXPECT_LT(open, shot);
  EXPECT_LT(shot, shut);
  EXPECT_LT(shut, end);
  PngImage img;
  std::string why;
  ASSERT_TRUE(png_read(shots.path + "/pause_000.png", &img, &why)) << why;
  size_t border = 0;  // the panel's opaque border, 0xFF00BED2
  for (size_t i = 0; i + 3 < img.rgba.size(); i += 4)
    border += std::abs(img.rgba[i] - 0xD2) <= 2 && std::abs(img.rgba[i + 1] - 0xBE) <= 2 && img.rgba[i + 2] <= 2;
  EXPECT_GT(border, 100u);
  const child_run b = lustra(d, true, "100:01,140:01");
  EXPECT_EQ(steady(a.out, "lustra: pause shot "), steady(b.out));
}

// Game B's finish combination, typed as action bits once its lights are out.
const char *const kFinish =
    "600:20,601:0,602:20,603:0,604:10,605:0,606:1,607:0,608:80,609:0,610:10";

// A time attack started in game A's menus by the input script is handed to
// game B's engine, which loads the track the request names from its race
// disc and races it until the finish combination ends it; its result goes
// back to game A, whose run then goes on to its end, the same each time.
TEST(LustraProgram, ATimeAttackFromGameAsMenusIsRacedByGameB) {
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
               {"VX_CDROOT=" + d.disc, "VX_VCLOCK=1", "VX_LOG=1",
                "VX_FINISH_ACTS=" + std::string(kFinish)});
  const std::string &out = runs[0].out;
  ASSERT_TRUE(runs[0].exited(0)) << out;
  const size_t race = at(out, "lustra: race mode 2 track 2 mirrored 0 weather "
                              "0 laps 3 car 0 handling 1 auto 0 tires 0 "
                              "susp 0 piece 0 players 1 car2 -1\n");
  const size_t track =
      at(out, "fopen(track2.trk, rb) -> " + d.disc + "/track2.trk\n");
  const size_t finish = at(out, "FINISH!\n");
  const size_t result = at(out, "lustra: mode 2 track 2 mirrored 0 weather 0 "
                                "laps 3 car 0: finished, place 1, laps 3, ");
  const size_t end = at(out, "hlv: 1200 retraces\n");
  for (size_t p : {race, track, finish, result, end})
    ASSERT_NE(p, std::string::npos) << out;
  const size_t race_end = out.find('\n', race) + 1, result_end = out.find('\n', result) + 1;
  EXPECT_LT(race, track);
  EXPECT_LT(track, finish);
  EXPECT_LT(finish, result);
  EXPECT_LT(result, end);
  EXPECT_TRUE(runs[1].exited(0));
  // The request and the result as game A logs them (other lines interleave
  // the threads' messages and name the run's folders).
  const auto handed = [](const std::string &o) {
    std::string kept;
    for (size_t from = 0; from < o.size();) {
      const size_t nl = o.find('\n', from);
      const size_t end = nl == std::string::npos ? o.size() : nl + 1;
      if (o.compare(from, 13, "lustra: race ") == 0 ||
          o.compare(from, 13, "lustra: mode ") == 0)
        kept.append(o, from, end - from);
      from = end;
    }
    return kept;
  };
  EXPECT_EQ(handed(out), out.substr(race, race_end - race) +
                             out.substr(result, result_end - result));
  EXPECT_EQ(handed(runs[1].out), handed(out));
}
