// A time attack played from the title in check mode, driven by the input
// script alone: the intro, the main menu's third row, course select on the
// ring course of the first-race data, car select, three laps of the ring
// with accelerate and the stick held, the results and the main menu again.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_os.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_reset.h"
#include "tests/fixtures/gamea_time_attack.h"
#include "tests/gamea/console/child.h"
#include "tests/gamea/frontend/front_harness.h"

namespace HLV_NS {
namespace {

constexpr s32 kMaxFrames = 4000;

const char* mode_name() {
  if (VxModeIs(VxIntroScreen)) return "intro";
  if (VxModeIs(VxMainMenu)) return "main";
  if (VxModeIs(VxTrackSelectScreen)) return "course";
  if (VxModeIs(VxCarSelect)) return "cars";
  if (VxModeIs(VxRaceTick)) return "race";
  if (VxModeIs(VxResultsRun)) return "results";
  return "other";
}

// A press in the credits, two steps right to "Time Attack" and A, A on the
// course, START on car select (ready at once), then accelerate with the
// stick to the right through the race; A again on the results.
const char* const kScript =
    "10 A\n14 -\n"
    "200 DR\n204 -\n250 DR\n254 -\n300 A\n304 -\n"
    "360 A\n364 -\n"
    "420 START\n424 -\n"
    "480 A 40\n"
    "3300 -\n3320 A\n3324 -\n";

// Runs the modes from the intro until the main menu has drawn ten frames
// after the results, noting each mode as it starts ("mode NAME at RETRACE")
// and car 0 as the results begin.
void play() {
  VxModeSet(VxIntroScreen);
  std::string last;
  bool results = false;
  for (s32 f = 0, after = -1; f < kMaxFrames && after != 0; f++) {
    front_frame(VxModeRun);
    if (after > 0) after--;
    if (last == mode_name()) continue;
    last = mode_name();
    front_note("mode %s at %u", last.c_str(), hlv_frame());
    if (last == "results") {
      results = true;
      const VxVehicle& c = D_8031B760[0];
      front_note("car laps %d finished %d kind %d course %d", c.laps, (D_803239A0[0].flags & VX_ENT_DONE) != 0,
                 c.kind, D_8028B940);
    }
    if (results && last == "main") after = 10;
  }
}

std::string modes(const std::string& out) {
  std::istringstream in(out);
  std::string line, seq;
  char name[32];
  while (std::getline(in, line))
    if (sscanf(line.c_str(), "mode %31s at", name) == 1) seq += (seq.empty() ? "" : " ") + std::string(name);
  return seq;
}

// The first retrace at or after from whose trace line prints a text starting
// with text, -1 when none.
long printed(const std::string& trace, const std::string& text, long from) {
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    const size_t sp = line.find(' ');
    if (sp == std::string::npos || line.compare(sp, 6 + text.size(), " text " + text) != 0) continue;
    const long at = std::stol(line.substr(0, sp));
    if (at >= from) return at;
  }
  return -1;
}

TEST(VxTimeAttackRun, TitleToResultsByScriptTracesAlikeTwice) {
  const hlv_romdata_image img = gamea_time_attack_image();
  temp_folder dir;
  child_run runs[2];
  std::string traces[2];
  for (int i = 0; i < 2; ++i) {
    const std::string trace = dir.path + "/trace" + std::to_string(i) + ".txt";
    runs[i] = front_run(img, kScript, play, trace);
    ASSERT_TRUE(runs[i].exited(0)) << runs[i].out;
    traces[i] = file_text(trace);
  }
  const std::string& out = runs[0].out;
  EXPECT_EQ(modes(out), "intro main course cars race results main") << out;
  EXPECT_NE(out.find("car laps 3 finished 1 kind 0 course 2\n"), std::string::npos)
      << "three laps of the ring on the course chosen\n" << out;
  EXPECT_EQ(runs[1].out, out) << "the two runs changed modes apart";
  ASSERT_FALSE(traces[0].empty());
  EXPECT_TRUE(traces[0] == traces[1]) << "the two runs' traces differ";

  // The screens' texts in the order played, each on or after the one before.
  const std::vector<const char*> screens = {
      "%ryHALVANE",      "%ryTime Attack", "%ryTRACK SELECT",    "%ryRing",        "%ryCar Select",
      "%ryLET'S GO!",    "%ryRing/Clear",  "%ry1 Place",         "%wwLap 1 time: ", "%wwLap 2 time: ",
      "%wwLap 3 time: ", "%wwRace time: ", "%ryHALVANE"};
  long at = 0;
  for (const char* text : screens) {
    const long next = printed(traces[0], text, at);
    ASSERT_NE(next, -1) << "\"" << text << "\" after retrace " << at;
    at = next;
  }
  EXPECT_EQ(printed(traces[0], "%wwDid not finish", 0), -1);
  EXPECT_EQ(printed(traces[0], "%ryHALVANE", printed(traces[0], "%ryTRACK SELECT", 0)),
            printed(traces[0], "%ryHALVANE", printed(traces[0], "%wwRace time: ", 0)))
      << "the main menu shows again only after the results";
}

}  // namespace
}  // namespace HLV_NS
