// The race HUD for a synthetic followed car: the speed readout, split lines
// of the stored laps, and the gap to the leader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gameb/platform/datalift.h"
#include "gameb/platform/season.h"
#include "gameb/platform/timing.h"
#include "gameb/race/race.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/text.h"
#include "tests/gameb/platform/dev_image.h"

using namespace VX_NS;

namespace {

// Static storage, because SetUp registers this address as a display-list block and then points the
// list pointer at it. The tests call the HUD functions directly, without a frame begin, and read
// back from the start of the array to the pointer.
VxGbiCmd g_list[16384];
VxCar g_cars[16];
VxScreenView g_views[4];

class Hud : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_image_lift_once();
    vx_dl_block_add(g_list, sizeof g_list);
    g_VxGfxPtr = g_list;
    memset(g_cars, 0, sizeof g_cars);
    memset(g_views, 0, sizeof g_views);
    g_views[0] = {0, 0, 640, 480, 0, {}};
    g_scrW4 = 640, g_vxRaceCueBase = 480;
    g_VxEnvSection = 0, g_vxMode0AA8B4 = 1, g_state = 0, g_CBE8 = 3;
    g_vxRaceBegin226A4C = 0, DAT_100ad768 = 0;
    g_pVx63Race = &g_cars[0];
  }
  // Returns a top for each 0xE3 rectangle, so a line of several glyphs repeats its value.
  static std::vector<uint32_t> rect_tops() {
    std::vector<uint32_t> out;
    for (const VxGbiCmd* c = g_list; c < g_VxGfxPtr; c++)
      if (c->w0 >> 24 == 0xE3) out.push_back(c->w1 & 0xFFF);
    return out;
  }
  // The commands drawing text emits, for comparison with the HUD's.
  static std::vector<uint64_t> draw(const char* s, int32_t size, int32_t align, int32_t x, int32_t y) {
    g_VxGfxPtr = g_list;
    g_vxTextAlign = align;
    VxSetGlobal_ABB30(size);
    VxTextDraw(s, x, y);
    return cmds(g_list);
  }
  static std::vector<uint64_t> cmds(const VxGbiCmd* from) {
    std::vector<uint64_t> out;
    for (const VxGbiCmd* c = from; c < g_VxGfxPtr; c++) out.push_back(uint64_t(c->w0) << 32 | c->w1);
    return out;
  }
  static bool contains(const std::vector<uint64_t>& all, const std::vector<uint64_t>& part) {
    // std::search finds an empty sequence at once, so an empty expectation is rejected here rather
    // than passing unnoticed.
    return !part.empty() && std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
  }
};

// 100 shows as 62 in miles, and a negative speed shows as 0. The expected commands are drawn
// first, then searched for as one unbroken run in the HUD's output.
TEST_F(Hud, SpeedReadoutInKmhAndMiles) {
  struct Case {
    float speed;
    int32_t miles;
    const char* shown;
    int32_t x;
  } cases[] = {{100, 0, "%yw100", 591}, {100, 1, "%yw62", 594}, {-5, 0, "%yw0", 591}};
  for (const Case& k : cases) {
    g_cars[0].speed = k.speed;
    DAT_100ad768 = k.miles;
    const std::vector<uint64_t> want = draw(k.shown, 20, 1, k.x, 480 - 7);
    g_VxGfxPtr = g_list;
    VxHudDraw(g_views);
    EXPECT_TRUE(contains(cmds(g_list), want)) << k.shown;
    g_vxRaceBegin226A4C = 1;
    g_VxGfxPtr = g_list;
    VxHudDraw(g_views);
    EXPECT_FALSE(contains(cmds(g_list), want)) << "race start hides " << k.shown;
    g_vxRaceBegin226A4C = 0;
  }
}

TEST_F(Hud, SplitLinesStopAtTheStoredLaps) {
  for (int32_t i = 0; i < 12; i++) g_cars[0].lapData[i] = 60.0f + float(i);
  for (int32_t laps : {2, 12, 15}) {
    g_cars[0].lapsDone = laps;
    g_VxGfxPtr = g_list;
    VxHudDrawSplitTimes(g_views);
    std::vector<uint32_t> tops = rect_tops();
    std::sort(tops.begin(), tops.end());
    // Glyphs of one line share a top, so the distinct tops count the lines. With 15 laps done the
    // count stays at 12, the number of stored times.
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
    EXPECT_EQ(tops.size(), size_t(laps < 12 ? laps : 12)) << laps;
  }
  // The first line is lap 1's time at its place.
  g_cars[0].lapsDone = 1;
  g_VxGfxPtr = g_list;
  VxHudDrawSplitTimes(g_views);
  // Copied before draw reuses the list. A lap of 60 seconds reads 1:00.00.
  const std::vector<uint64_t> got = cmds(g_list);
  EXPECT_TRUE(contains(got, draw("1. 1:00.00", 15, 1, 624, 87)));
}

TEST_F(Hud, GapToTheLeader) {
  g_cars[0].control = g_cars[1].control = [](VxCar*) {};
  g_cars[0].rank = 1, g_cars[1].rank = 0;
  g_cars[1].pathDist = 150, g_cars[0].pathDist = 100;
  g_cars[0].speed = 20;
  // The cars are 50 apart and the follower's speed is 20, yet the expected gap is 2.0, not the
  // plain quotient 2.5.
  EXPECT_FLOAT_EQ(VxHudGapSeconds(g_cars, &g_cars[0]), 2.0f);
  EXPECT_STREQ(VxHudFormatGapString(g_cars, &g_cars[0]), "+0:02.00");
  g_cars[0].speed = 0;
  // A standing car gives 1000 instead of a division by zero.
  EXPECT_FLOAT_EQ(VxHudGapSeconds(g_cars, &g_cars[0]), 1000.0f);
  g_cars[1].speed = 20;
  EXPECT_STREQ(VxHudFormatGapString(g_cars, &g_cars[1]), "");
}

TEST_F(Hud, CueLinesInsideTheBand) {
  g_aVxRaceCue[0] = {-80, 15, {}, "A"};
  g_aVxRaceCue[1] = {-79, 15, {}, "B"};
  g_aVxRaceCue[2] = {520, 15, {}, "C"};
  g_aVxRaceCue[3] = {};
  g_VxGfxPtr = g_list;
  // Each cue is a single character, so one rectangle means one cue was drawn; -80 and 520 lie just
  // outside the band.
  VxHudTextListDraw(&g_views[0]);
  EXPECT_EQ(rect_tops().size(), 1u);
  // Emptying the first record keeps these cues out of later tests.
  g_aVxRaceCue[0] = {};
}

}  // namespace
