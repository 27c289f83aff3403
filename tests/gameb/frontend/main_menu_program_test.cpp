// vexmoor64 on the synthetic menu disc under the virtual clock: the main
// menu drawn at a fixed frame matches the committed picture; the script
// steps to the quit row and confirms, which writes the configuration and
// ends the program with status 0; a second run draws the same picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/fixtures/gameb_menu_disc.h"
#include "tests/fixtures/png_read.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/run.h"

namespace {

// Frame 20 shows the main menu with its first row hovered; up wraps the
// focus to the quit row, whose screen asks with its yes row focused.
const char kQuit[] =
    "sleep 24\n"
    "press UP\n"
    "press RETURN\n"
    "sleep 10\n"
    "press RETURN\n"
    "sleep 30\n"
    "end\n";

struct MenuRun {
  std::string dir = make_temp_dir();
  RunResult result;
  PngImage shot;
  MenuRun() {
    vx_write_menu_disc(dir);
    const std::string script = dir + "/quit.vxs";
    write_file(script, kQuit, sizeof kQuit - 1);
    result = run_program(VEXMOOR64, {},
                         {"VX_CDROOT=" + dir, "VX_SAVEDIR=" + dir + "/save", "VX_VCLOCK=1", "VX_SCRIPT=" + script,
                          "VX_SHOTS=" + dir + "/shots", "VX_SHOT=20:" + dir + "/menu.png"},
                         60000);
    std::string why;
    EXPECT_TRUE(png_read(dir + "/menu.png", &shot, &why)) << why;
  }
  ~MenuRun() {
    if (!::testing::Test::HasFailure()) remove_tree(dir);
  }
};

TEST(MainMenuProgram, TheMenuMatchesItsPictureAndQuitSavesAndEnds) {
  MenuRun a;
  EXPECT_EQ(a.result.status, 0) << a.result.err;
  EXPECT_EQ(a.result.err.find("script: end at frame"), std::string::npos) << "the quit row ended the run\n"
                                                                          << a.result.err;
  EXPECT_TRUE(std::filesystem::exists(a.dir + "/save/vexmoor.cfg")) << a.result.err;
  ASSERT_EQ(a.shot.width, 640u);
  ASSERT_EQ(a.shot.height, 480u);
  // The backdrop, the hovered row's picture (image 6 at 80, 46) and the pointer at the centre.
  const struct {
    int x, y;
    uint32_t rgb;
    const char* what;
  } spots[] = {{600, 440, dev_menu_colour(0), "backdrop"},
               {100, 60, dev_menu_colour(6), "first row's picture"},
               {325, 245, dev_menu_colour(1), "pointer"}};
  // The menu surface holds 16-bit pixels: each channel within its 5 or 6 bits.
  for (const auto& s : spots) {
    const PngRgb c = png_rgb(a.shot, s.x, s.y);
    EXPECT_NEAR(int(c.r), int(s.rgb >> 16), 8) << s.what;
    EXPECT_NEAR(int(c.g), int(s.rgb >> 8 & 255), 4) << s.what;
    EXPECT_NEAR(int(c.b), int(s.rgb & 255), 8) << s.what;
  }
  PngImage want;
  std::string why;
  const std::string fixture = std::string(getenv("HV_FIXTURES")) + "/gameb_main_menu.png";
  ASSERT_TRUE(png_read(fixture, &want, &why)) << why << " (this run's picture is " << a.dir << "/menu.png)";
  ASSERT_EQ(want.width, a.shot.width);
  ASSERT_EQ(want.height, a.shot.height);
  int worst = 0;
  EXPECT_LE(png_channels_apart(a.shot, want, 4, &worst), 80u)
      << "worst " << worst << "; this run's picture is " << a.dir << "/menu.png";

  MenuRun b;
  EXPECT_EQ(b.result.status, 0) << b.result.err;
  ASSERT_EQ(b.shot.rgba.size(), a.shot.rgba.size());
  EXPECT_EQ(memcmp(b.shot.rgba.data(), a.shot.rgba.data(), a.shot.rgba.size()), 0) << "two runs drew the menu alike";
}

}  // namespace
