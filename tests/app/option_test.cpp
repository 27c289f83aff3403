// The app's options and bindings in a temporary save folder: forced and
// clamped values from the file, the environment and the setter, what an
// option does to the builds, the files written whole, the bindings' file
// rules, labels and game B's exit prompt.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/lu_option.h"
#include "tests/app/fake_builds.h"
#include "tests/app/fake_phone.h"

namespace {

class Options : public testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    char t[] = "/tmp/lu_opt_XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    dir = t;
    g_phone.save_dir = dir.string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void put(const char* name, const std::string& text) { std::ofstream(dir / name) << text; }
  std::string get(const char* name) {
    std::ifstream in(dir / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

}  // namespace

struct OptionCase {
  const char* file;  // lustra.cfg
  const char* env;   // NAME=value or null
  unsigned index;
  int want;
};
class OptionLoad : public Options, public testing::WithParamInterface<OptionCase> {};

TEST_P(OptionLoad, ForcedOptionsKeepTheirDefaultAndValuesAreClamped) {
  put("lustra.cfg", GetParam().file);
  if (GetParam().env) putenv(const_cast<char*>(GetParam().env));
  lu_options_load();
  EXPECT_EQ(lu_option(GetParam().index), GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionLoad,
    testing::Values(OptionCase{"menus 2\n", nullptr, 3, 0}, OptionCase{"", "LU_OPT_MENUS=2", 3, 0},
                    OptionCase{"widescreen 0\n", nullptr, 0, 1}, OptionCase{"viewdist 0\n", nullptr, 4, 1},
                    OptionCase{"musicvol 15\n", nullptr, 6, 10}, OptionCase{"musicvol -3\n", nullptr, 6, 0},
                    OptionCase{"music 7\n", nullptr, 1, 1}, OptionCase{"fps 5\nfps 0\n", nullptr, 2, 0},
                    OptionCase{"units 0 trailing\n", nullptr, 8, 0}, OptionCase{"sfxvol\nsfxvol x\n", nullptr, 7, 10},
                    OptionCase{"musicvol 99999999999999999999\n", nullptr, 6, 10},
                    OptionCase{"music 0\n", "LU_OPT_MUSIC=2", 1, 2}, OptionCase{"", "LU_OPT_SFXVOL=junk", 7, 0},
                    OptionCase{"fps 1\n", nullptr, 9, 0}));

TEST_F(Options, SettingAnOptionAppliesItAndRewritesTheFileWhole) {
  lu_options_load();
  EXPECT_EQ(g_builds.flag[0][0], 1);
  EXPECT_EQ(g_builds.vx_flag[1], 1);
  EXPECT_EQ(g_phone.fullscreen, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "lustra.cfg"));  // a missing file is not created
  lu_option_set(3, 2);
  lu_option_set(0, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "lustra.cfg"));  // forced: nothing changed
  lu_option_set(6, 4);
  EXPECT_FLOAT_EQ(g_builds.vx_fx_gain, 1.0f);
  lu_option_set(7, 30);
  EXPECT_FLOAT_EQ(g_builds.vx_fx_gain, 1.0f);  // 30 is clamped to 10: no change
  lu_option_set(7, 3);
  EXPECT_FLOAT_EQ(g_builds.vx_fx_gain, 0.3f);
  lu_option_set(5, 0);
  EXPECT_EQ(g_phone.fullscreen, 0);
  EXPECT_EQ(get("lustra.cfg"), "music 1\nfps 0\nfullscreen 0\nmusicvol 4\nsfxvol 3\nunits 1\n");
  lu_option_set(99, 1);
  EXPECT_EQ(lu_option(99), 0);

  // A folder that cannot take the temporary file keeps the old file.
  std::filesystem::create_directory(dir / "lustra.cfg.tmp");
  testing::internal::CaptureStderr();
  lu_option_set(2, 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("lustra: could not save"), std::string::npos);
  EXPECT_EQ(get("lustra.cfg"), "music 1\nfps 0\nfullscreen 0\nmusicvol 4\nsfxvol 3\nunits 1\n");
  EXPECT_EQ(lu_option(2), 1);
}

TEST_F(Options, BindingAKeyTakesItFromThePlayersOtherAction) {
  EXPECT_EQ(lu_bind(0, 0, 0), 0x2C);
  EXPECT_EQ(lu_bind(1, 3, 1), 15);
  lu_bind_set(0, 1, 0, 0x2C);  // Z to brake
  EXPECT_EQ(lu_bind(0, 1, 0), 0x2C);
  EXPECT_EQ(lu_bind(0, 0, 0), 0);
  EXPECT_EQ(lu_bind(1, 0, 0), 0x1E);  // the other player keeps his
  lu_bind_set(0, 2, 1, 0);            // pad A to reverse
  EXPECT_EQ(lu_bind(0, 0, 1), -1);
  for (int bad : {300, -1, 256}) lu_bind_set(0, 3, 0, bad);
  for (int bad : {16, -2}) lu_bind_set(0, 3, 1, bad);
  lu_bind_set(0, 10, 0, 0x1C);  // start is not bindable
  lu_bind_set(2, 0, 0, 0x1C);
  EXPECT_EQ(lu_bind(0, 3, 0), 0xCB);
  EXPECT_EQ(lu_bind(0, 3, 1), 15);
  EXPECT_EQ(lu_bind(0, 10, 0), 0);
  EXPECT_EQ(lu_bind(5, 0, 1), -1);
  EXPECT_EQ(lu_bind(0, 16, 0), 0);
  const std::string file = get("controls.cfg");
  EXPECT_EQ(file.rfind("version 3\np1 accel key 0\np1 accel pad -1\np1 brake key 44\n", 0), 0u) << file;
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 65);
  lu_bind_reset(0);
  EXPECT_EQ(lu_bind(0, 0, 0), 0x2C);
  EXPECT_EQ(lu_bind(0, 0, 1), 0);
}

TEST_F(Options, AFileOfAnotherVersionIsReplacedByTheDefaults) {
  put("controls.cfg", "version 2\np1 accel key 5\n");
  lu_controls_load();
  EXPECT_EQ(lu_bind(0, 0, 0), 0x2C);
  EXPECT_EQ(get("controls.cfg").rfind("version 3\np1 accel key 44\n", 0), 0u);
}

TEST_F(Options, FileBindingsTakeTheirKeysFromTheDefaultsTheyMeet) {
  put("controls.cfg",
      "# bindings\nversion 3\np1 brake key 44\np1 start key 28\np2 left pad 0\np3 accel key 9\np1 view key 300\n"
      "p1 gearup pad 16\np1 reset nokind 4\np1 geardown key 7 extra\n");
  lu_controls_load();
  EXPECT_EQ(lu_bind(0, 1, 0), 0x2C);
  EXPECT_EQ(lu_bind(0, 0, 0), 0);  // accelerate's default Z went to brake
  EXPECT_EQ(lu_bind(0, 10, 0), 0);
  EXPECT_EQ(lu_bind(1, 3, 1), 0);
  EXPECT_EQ(lu_bind(1, 0, 1), -1);  // player 2's pad A went to left
  EXPECT_EQ(lu_bind(0, 7, 0), 0x17);
  EXPECT_EQ(lu_bind(0, 5, 1), 5);
  EXPECT_EQ(lu_bind(0, 6, 0), 7);  // words after the value are not read
  EXPECT_EQ(get("controls.cfg").rfind("# bindings", 0), 0u);  // a file with its version line is kept
}

struct LabelCase {
  int pad, value;
  const char* label;
};
class BindLabel : public testing::TestWithParam<LabelCase> {};
TEST_P(BindLabel, KeysAndPadButtonsHaveTheirNames) {
  char buf[32];
  EXPECT_STREQ(lu_bind_label(GetParam().pad, GetParam().value, buf, sizeof buf), GetParam().label);
}
INSTANTIATE_TEST_SUITE_P(
    Names, BindLabel,
    testing::Values(LabelCase{1, 0, "PAD A"}, LabelCase{1, 15, "PAD LEFT"}, LabelCase{1, 16, "-"},
                    LabelCase{1, -1, "-"}, LabelCase{0, 2, "1"}, LabelCase{0, 11, "0"}, LabelCase{0, 16, "Q"},
                    LabelCase{0, 38, "L"}, LabelCase{0, 50, "M"}, LabelCase{0, 59, "F1"}, LabelCase{0, 68, "F10"},
                    LabelCase{0, 0, "-"}, LabelCase{0, 1, "ESCAPE"}, LabelCase{0, 203, "LEFT ARROW"},
                    LabelCase{0, 41, "`"}, LabelCase{0, 43, "\\"}, LabelCase{0, 99, "KEY 99"},
                    LabelCase{2, 44, "Z"}, LabelCase{0, -7, "KEY -7"}));

struct PromptCase {
  const char* prompt;  // LU_PROMPT, or null
  const char* text;
};
class ExitPrompt : public Options, public testing::WithParamInterface<PromptCase> {};
// Start keeps no binding (it is not bindable): a prompt that names it says "-".
TEST_P(ExitPrompt, GameBsExitPromptNamesTheStartBinding) {
  if (GetParam().prompt) setenv("LU_PROMPT", GetParam().prompt, 1);
  EXPECT_STREQ(lu_vx_string(244), GetParam().text);
  EXPECT_EQ(lu_vx_string(243), nullptr);
}
INSTANTIATE_TEST_SUITE_P(Prompts, ExitPrompt,
                         testing::Values(PromptCase{nullptr, "%wwTap to exit"}, PromptCase{"touch", "%wwTap to exit"},
                                         PromptCase{"pad", "%wwPress - to exit"},
                                         PromptCase{"keys", "%wwPress - to exit"}));
