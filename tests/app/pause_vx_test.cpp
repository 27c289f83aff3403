// Game B's "Lustra Options" page: presses step its rows and options, the
// page draws its rows with game B's text routines (texts, prefixes, dimmed
// names, layout) and taps hit game B's pause rows and the page's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/vx_hooks.h"
#include "app/vx_rig.h"
#include "gameb/platform/placeholder.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/dlprim.h"
#include "gameb/scene/snap.h"
#include "gameb/scene/text.h"
#include "tests/gameb/platform/dev_image.h"

// The app's options, as the page reads and sets them.
std::map<unsigned, int> g_options;
std::vector<std::pair<unsigned, int>> g_sets;
int lu_option(unsigned index) { return g_options[index]; }
void lu_option_set(unsigned index, int value) {
  g_sets.push_back({index, value});
  g_options[index] = value;
}

using namespace VX_NS;

namespace {

VxGbiCmd g_list[8192];
constexpr int32_t kCx = 320, kH = 480, kY0 = kH * 5 / 11;

class PauseVx : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_image_lift_once();
    vx_dl_block_add(g_list, sizeof g_list);
    g_VxGfxPtr = g_list;
    VxTextColorsClear();
    g_options = {{0, 1}, {1, 2}, {2, 0}, {4, 0}};
    g_sets.clear();
    g_VxX06909B4 = 1;
    g_vxPauseRow = 4;
    g_vxNetRaceOn = 0;
    lu_pause_open();
    lu_pause_take();
    vx_placeholder_reset();
  }
  void TearDown() override {
    g_VxX06909B4 = 0;
    lu_pause_active();
  }
  static std::vector<std::string> drawn() {
    g_vxTextNow.count = 0;
    g_VxGfxPtr = g_list;
    lu_pause_draw(kCx, kH);
    std::vector<std::string> out;
    for (int32_t i = 0; i < g_vxTextNow.count; i++) out.push_back(g_vxTextNow.text[i]);
    return out;
  }
  static int32_t w(const char* s) { return VxFontMeasure(s, 20); }
};

TEST_F(PauseVx, PressesMoveTheRowsAndStepTheOptions) {
  struct Case {
    std::vector<uint32_t> presses;
    std::vector<std::pair<unsigned, int>> sets;
  } cases[] = {
      {{0x0002}, {{0, 0}}},                       // Widescreen On -> Off
      {{0x8000}, {{0, 0}}},                       // accept moves forward too
      {{0x2000, 0x0002}, {{1, 0}}},               // Music: HLV PAL/Japan wraps to Vexmoor
      {{0x2000, 0x0001}, {{1, 1}}},               // and back to HLV USA
      {{0x1000, 0x1000, 0x1000, 0x0002}, {{2, 1}}},  // up wraps over Back to Show FPS: Off -> On
      {{0x1000, 0x0002}, {}},                     // right on Back does nothing
      {{0x2000, 0x2000, 0x2000, 0x0001}, {{4, 1}}},  // View Distance Original -> Unlimited (wrapping left)
  };
  for (const Case& c : cases) {
    SetUp();
    for (uint32_t p : c.presses) lu_pause_step(p);
    EXPECT_EQ(g_sets, c.sets) << c.presses.size() << " presses, first " << c.presses[0];
    EXPECT_TRUE(lu_pause_active());
  }
  // A value outside the row's list counts as its first name.
  SetUp();
  g_options[0] = 7;
  lu_pause_step(0x0002);
  EXPECT_EQ(g_sets, (std::vector<std::pair<unsigned, int>>{{0, 0}}));
}

TEST_F(PauseVx, BackOrAcceptOnBackLeavesToTheLustraOptionsRow) {
  g_vxPauseRow = 0;
  g_vxRaceFinishBeacon = 1;
  lu_pause_step(0x4000);
  EXPECT_FALSE(lu_pause_active());
  EXPECT_EQ(g_vxPauseRow, 4);
  EXPECT_EQ(g_vxRaceFinishBeacon, 0);

  lu_pause_open();
  g_vxPauseRow = 0;
  lu_pause_step(0x1000);
  lu_pause_step(0x8000);
  EXPECT_FALSE(lu_pause_active());
  EXPECT_EQ(g_vxPauseRow, 4);
  EXPECT_TRUE(g_sets.empty());

  // The page closes itself once game B leaves its pause menu.
  lu_pause_open();
  g_VxX06909B4 = 2;
  EXPECT_FALSE(lu_pause_active());
  g_VxX06909B4 = 1;
  EXPECT_FALSE(lu_pause_active());
}

TEST_F(PauseVx, NotedPressesAddUpUntilTaken) {
  lu_pause_note(0x1000);
  lu_pause_note(0x4000);
  EXPECT_EQ(lu_pause_take(), 0x5000u);
  EXPECT_EQ(lu_pause_take(), 0u);
  EXPECT_EQ(lu_pause_rows(), 6);
}

TEST_F(PauseVx, DrawsRowsWithTheSelectedPrefixAndDimmedOtherNames) {
  lu_pause_step(0x2000);  // Music selected
  const std::vector<std::string> t = drawn();
  const std::vector<std::string> want = {
      "%ryLustra Options", "%ryWidescreen", "%ryOn",    "Off",           "%y1Music",    "Vexmoor",
      "HLV USA",           "%y1HLV PAL/Japan", "%ryShow FPS", "On",    "%ryOff",      "%ryView Distance",
      "%ryOriginal",       "Unlimited",        "%ryBack"};
  EXPECT_EQ(t, want);
  // The colours set for the dimmed names do not outlive them.
  EXPECT_EQ(DAT_104abb4c, 0);
}

TEST_F(PauseVx, TheFirstDrawLogsItsLayout) {
  setenv("LU_PAUSELOG", "1", 1);
  testing::internal::CaptureStderr();
  drawn();
  drawn();
  const std::string log = testing::internal::GetCapturedStderr();
  unsetenv("LU_PAUSELOG");
  const int32_t row = w("Widescreen") + 18 + w("On") + 18 + w("Off"), x = kCx - row / 2;
  char first[128];
  snprintf(first, sizeof first, "pause: row 0 y %d label %d+%d On %d+%d Off %d+%d\n", kY0, x, w("Widescreen"),
           x + w("Widescreen") + 18, w("On"), x + w("Widescreen") + 18 + w("On") + 18, w("Off"));
  EXPECT_EQ(log.substr(0, strlen(first)), first);
  char back[64];
  snprintf(back, sizeof back, "pause: back y %d %d+%d\n", kY0 + 80, kCx - w("Back") / 2, w("Back"));
  EXPECT_NE(log.find(back), std::string::npos) << log;
  EXPECT_EQ(log.find("pause: row 0", 1), std::string::npos) << "only the first draw of an opening logs";
}

// Without a screen mapping taps arrive in game pixels.
TEST_F(PauseVx, TapsHitGameBsRowsThenThePagesRows) {
  lu_pause_step(0x4000);  // page closed
  struct Case {
    float x, y;
    int32_t net, hit, row, activate;
  } cases[] = {
      {kCx, kY0 + 4, 0, 1, 0, 1},                             // Continue, inside its band
      {kCx, kY0 + 5, 0, 1, 1, 1},                             // the next band is Restart Race
      {kCx, kY0 + 5, 1, 1, 4, 0},                             // not in a network race
      {kCx, kY0 + 44, 0, 1, 2, 0},                            // a volume row selects only
      {kCx + w("Continue") / 2.0f + 5.5f, kY0, 0, 1, 0, 1},   // within 6 pixels of the label
      {kCx + w("Continue") / 2.0f + 7, kY0, 0, 0, 4, 0},      // beyond them
  };
  for (const Case& c : cases) {
    g_vxPauseRow = 4;
    g_vxNetRaceOn = c.net;
    int32_t activate = 0;
    EXPECT_EQ(lu_pause_tap(kCx, kH, &activate, c.x, c.y), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(g_vxPauseRow, c.row) << c.x << "," << c.y;
    EXPECT_EQ(activate, c.activate) << c.x << "," << c.y;
  }
  g_vxNetRaceOn = 0;

  // On the page: the value names under the tap, the last taking the rest.
  lu_pause_open();
  const int32_t row = w("Music") + 18 + w("Vexmoor") + 18 + w("HLV USA") + 18 + w("HLV PAL/Japan");
  const float x = kCx - row / 2, vexmoor = x + w("Music") + 18, usa = vexmoor + w("Vexmoor") + 18;
  int32_t activate = 0;
  EXPECT_EQ(lu_pause_tap(kCx, kH, &activate, vexmoor + 2, kY0 + 20), 1);
  EXPECT_EQ(lu_pause_tap(kCx, kH, &activate, usa + 2, kY0 + 20), 1);
  EXPECT_EQ(lu_pause_tap(kCx, kH, &activate, kCx + row / 2.0f + 5, kY0 + 20), 1);
  EXPECT_EQ(lu_pause_tap(kCx, kH, &activate, x + 2, kY0 + 20), 1) << "the label sets nothing";
  EXPECT_EQ(g_sets, (std::vector<std::pair<unsigned, int>>{{1, 0}, {1, 1}, {1, 2}}));
  EXPECT_EQ(lu_pause_tap(kCx, kH, &activate, kCx, kY0 + 80), 1);  // Back
  EXPECT_FALSE(lu_pause_active());
  EXPECT_EQ(g_vxPauseRow, 4);
  // Outside game B's pause menu nothing is hit.
  g_VxX06909B4 = 2;
  EXPECT_EQ(lu_pause_tap(kCx, kH, &activate, kCx, kY0), 0);
}

}  // namespace
