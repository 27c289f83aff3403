// Two human cars in a practice race, headless in check mode on the synthetic
// data file: the input script holds accelerate on both pads, player 1's stick
// to the right and player 2's to the left, and the race runs a few hundred
// ticks from its set-up through the start lights into racing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_weather.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_racetick.h"
#include "gamea/race/vx_records.h"
#include "gamea/race/vx_reset.h"
#include "tests/fixtures/gamea_first_race.h"
#include "tests/gamea/console/child.h"
#include "tests/gamea/frontend/front_harness.h"
#include "tests/gamea/race/race_run.h"

namespace HLV_NS {
namespace {

constexpr s32 kTicks = 300;
constexpr s32 kPracticeKind = 3;

// Runs kTicks race ticks of a practice race for two humans with car kind 0,
// as car select would install it, and notes:
//   setup cars C entities E views V             after the set-up call
//   car I from X Y to X Y                       each car's place then and at the end
//   end state S hash H                          the race state, FNV-1a 64 of both car records
void run_practice(const gamea_first_race& race) {
  race_boot_state();
  D_8026FF18 = kPracticeKind;
  D_8026FF08 = 2;
  D_8028B940 = race.course;
  D_80270788 = 0;
  D_802707C8 = 0;
  for (s32 i = 0; i < 2; ++i) D_8031B760[i].kind = D_8031B760[i].kind_shown = 0;
  VxModeSet(VxRaceTick);
  front_frame(VxModeRun);
  front_note("setup cars %d entities %d views %d", D_8028B7F4, D_8028B7F0, D_8028AB0C);
  f32 from[2][2];
  for (s32 i = 0; i < 2; ++i) from[i][0] = D_8031B760[i].mat[12], from[i][1] = D_8031B760[i].mat[13];
  for (s32 t = 1; t < kTicks && VxModeIs(VxRaceTick); ++t) front_frame(VxModeRun);
  for (s32 i = 0; i < 2; ++i)
    front_note("car %d from %.4f %.4f to %.4f %.4f", i, double(from[i][0]), double(from[i][1]),
               double(D_8031B760[i].mat[12]), double(D_8031B760[i].mat[13]));
  front_note("end state %d hash %016llx", D_80315E78,
             static_cast<unsigned long long>(race_fnv(kRaceHashBasis, D_8031B760, sizeof(VxVehicle) * 2)));
}

// The n-th line (0-based) starting with word, "" when none.
std::string line_of(const std::string& out, const std::string& word, int n = 0) {
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(word + " ", 0) == 0 && n-- == 0) return line;
  return "";
}

}  // namespace

// Two cars, each on its own pad, stepped through the whole program for 300
// ticks: both leave their grid places and drive apart, and two races in one
// process and the same race in another leave identical car records.
TEST(VxTwoCars, PracticeForTwoRunsAlike) {
  const gamea_first_race race;
  hlv_romdata_image img;
  race.write(img);
  child_run runs[2];
  for (int i = 0; i < 2; ++i) {
    runs[i] = front_run(img, "0 A 40\np2 0 A -40\n", [&] {
      run_practice(race);
      if (i == 0) run_practice(race);
    });
    ASSERT_TRUE(runs[i].exited(0)) << runs[i].out;
  }
  const std::string& out = runs[0].out;
  EXPECT_EQ(line_of(out, "setup"), "setup cars 2 entities 2 views 2") << out;

  double at[2][4];
  for (int i = 0; i < 2; ++i) {
    int n = -1;
    ASSERT_EQ(sscanf(line_of(out, "car", i).c_str(), "car %d from %lf %lf to %lf %lf", &n, &at[i][0], &at[i][1],
                     &at[i][2], &at[i][3]),
              5)
        << out;
    EXPECT_EQ(n, i);
    for (double v : at[i]) EXPECT_TRUE(std::isfinite(v)) << out;
    EXPECT_GT(std::hypot(at[i][2] - at[i][0], at[i][3] - at[i][1]), 20.0) << "car " << i << " drove off\n" << out;
  }
  EXPECT_GT(std::hypot(at[0][0] - at[1][0], at[0][1] - at[1][1]), 1.0) << "two grid places";
  EXPECT_GT(std::hypot(at[0][2] - at[1][2], at[0][3] - at[1][3]), 20.0) << "steered apart, each on its own pad";

  unsigned long long hash[3] = {0, 0, 0};
  int state = -1;
  for (int r = 0; r < 3; ++r) {
    const std::string line = line_of(r < 2 ? out : runs[1].out, "end", r < 2 ? r : 0);
    ASSERT_EQ(sscanf(line.c_str(), "end state %d hash %llx", &state, &hash[r]), 2) << line;
    EXPECT_EQ(state, VX_ST_RACING) << "racing after the start lights";
  }
  EXPECT_EQ(hash[1], hash[0]) << "the second race of the process\n" << out;
  EXPECT_EQ(hash[2], hash[0]) << "the other process";
}

}  // namespace HLV_NS
