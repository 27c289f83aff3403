// vexmoor64 walking the menus of the development disc under the virtual
// clock and a test script: a single race from the main menu through the race
// set-up and the car selection into the race, with option rows stepped by
// pointer clicks and a key on the way and the selections found in the saved
// configuration and the car selection in its picture afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fixtures/gameb_race_disc.h"
#include "tests/fixtures/png_read.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/run.h"

namespace {

// The race disc (the development disc with what a race loads) with the
// texts of the walk's screens.
struct WalkDisc {
  std::string dir = make_temp_dir();
  WalkDisc() {
    write_race_disc(dir, {{1, u"MAIN MENU"},   {2, u"SINGLE PLAYER"},  {3, u"NETWORK"},  {4, u"TIME ATTACK"},
                          {5, u"SINGLE RACE"}, {6, u"OPTIONS"},        {7, u"CREDITS"},  {8, u"QUIT"},
                          {12, u"BACK"},       {19, u"CAR SELECTION"}, {20, u"CAR"},     {21, u"TYRES"},
                          {22, u"SUSPENSION"}, {23, u"HANDLING"},      {24, u"GEARBOX"}, {25, u"START"},
                          {26, u"RACE SETUP"}, {27, u"TRACK"},         {28, u"WEATHER"}, {29, u"LAPS"},
                          {30, u"CONTINUE"}});
  }
  ~WalkDisc() {
    if (!::testing::Test::HasFailure()) remove_tree(dir);
  }
  RunResult run(const char* text) {
    const std::string script = dir + "/walk.txt";
    write_file(script, text, strlen(text));
    return run_program(VEXMOOR64, {"cPlayers1"},
                       {"VX_CDROOT=" + dir, "VX_SAVEDIR=" + dir, "VX_VCLOCK=1", "VX_LOG=1", "VX_SCRIPT=" + script,
                        "VX_SHOTS=" + dir + "/shots"},
                       60000);
  }
  // The saved configuration's bytes, found by name in any letter case.
  std::vector<uint8_t> config() const {
    namespace fs = std::filesystem;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      std::string n = e.path().filename().string();
      for (char& ch : n) ch = char(tolower(static_cast<unsigned char>(ch)));
      if (n.size() >= 11 && n.compare(n.size() - 11, 11, "vexmoor.cfg") == 0) {
        std::ifstream f(e.path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
      }
    }
    return {};
  }
};

// The option words of the saved configuration: after the magic, the version
// and the fields before the volumes, then the two volumes.
int32_t option(const std::vector<uint8_t>& cfg, int i) {
  const size_t at = 8 + 12 + 260 + 1024 + 16 + 16 + 8 + 4 * size_t(i);
  int32_t v = 0;
  if (cfg.size() >= at + 4) memcpy(&v, cfg.data() + at, 4);
  return v;
}

// Rows are 30 pixels apart on the development disc. The focus cursor keeps
// its index from screen to screen: the main menu's fourth row leaves it on
// the set-up's CONTINUE and the car selection's HANDLING. A left click steps
// the row under the pointer back (weather 0 to 4, tyres 1 to 0), and so does
// the left key on the focused row with the pointer off the rows (laps 3 to
// 2); the selection block's words are watched at their release addresses.
constexpr const char* kWalk =
    "waittext SINGLE\npress DOWN\nsleep 2\npress DOWN\nsleep 2\npress DOWN\nsleep 2\npress RETURN\n"
    "waittext SETUP\n"
    "mouse 200 158\nclick\nsleep 2\nwait 0x10AC5D58 == 4 20\n"
    "mouse 600 400\npress UP\nsleep 2\npress LEFT\nsleep 2\nwait 0x100ABDF8 == 2 20\n"
    "press DOWN\nsleep 2\npress RETURN\n"
    "waittext SELECTION\n"
    "mouse 200 180\nclick\nsleep 2\nwait 0x100ABDEC == 0 20\nshot car_select\n"
    "press DOWN\nsleep 2\npress DOWN\nsleep 2\npress RETURN\n"
    "sleep 60\nend\n";

TEST(Vexmoor64Walk, SingleRaceThroughSetupAndCarSelectionToTheStart) {
  WalkDisc d;
  const RunResult r = d.run(kWalk);
  // START leaves the menus for the race, which loads the selected track and
  // runs on until the script ends.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("fopen(track2.trk, rb)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("script: end"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("timed out"), std::string::npos) << r.err;

  const std::vector<uint8_t> cfg = d.config();
  ASSERT_GE(cfg.size(), 8u) << "no configuration saved";
  EXPECT_EQ(memcmp(cfg.data(), "VXCF", 4), 0);
  EXPECT_EQ(option(cfg, 1), 4) << "weather";
  EXPECT_EQ(option(cfg, 3), 0) << "tyres";
  EXPECT_EQ(option(cfg, 7), 2) << "laps";

  // The car selection as the development disc's pictures draw it: the car's
  // picture and captions, the rows, and the pointer left on TYRES.
  PngImage shot, want;
  std::string why;
  ASSERT_TRUE(png_read(d.dir + "/shots/car_select.png", &shot, &why)) << why;
  ASSERT_TRUE(png_read(std::string(HV_FIXTURES_DIR) + "/gameb_car_select.png", &want, &why)) << why;
  ASSERT_EQ(shot.width, want.width);
  ASSERT_EQ(shot.height, want.height);
  int worst = 0;
  EXPECT_LE(png_channels_apart(shot, want, 4, &worst), 80u) << "worst " << worst;

  // A second walk draws the car selection alike.
  WalkDisc again;
  EXPECT_EQ(again.run(kWalk).status, 0);
  PngImage shot2;
  ASSERT_TRUE(png_read(again.dir + "/shots/car_select.png", &shot2, &why)) << why;
  EXPECT_EQ(shot2.rgba, shot.rgba) << "two walks drew the car selection alike";
}

}  // namespace
