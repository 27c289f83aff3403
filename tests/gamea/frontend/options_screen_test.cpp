// The OPTIONS screen and the controller screen run frame by frame in check
// mode on a synthetic options list: the level and units rows, the controls
// row per player, the demo row, leaving with and without a change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/frontend/vx_options.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"
#include "tests/gamea/frontend/front_harness.h"

namespace HLV_NS {
namespace {

hlv_romdata_image options_image() {
  hlv_romdata_image img = front_image();
  u32 next = kFrontRows + 0x4000;
  std::vector<front_row> rows = {{"BGM", VX_ITEM_VALUE}, {"SFX", VX_ITEM_VALUE}, {"Units", VX_ITEM_VALUE},
                                 {"Controls", 0}};
#if !HLV_JPN
  rows.push_back({"Save Options", 0});
  rows.push_back({"Load Options", 0});
#endif
  rows.push_back({"Demo", 0});
  front_list(img, VX_OPTIONS_LIST, rows, &next);
  front_list(img, VX_LAYOUT_LIST, {{"Type A", 0}, {"Type B", 0}, {"Type C", 0}, {"Type D", 0}, {"Type E", 0}},
             &next);
  for (u32 i = 0; i < 11; i++) {
    img.be32(0x80272488 + 4 * i, 10 * i + 1);
    img.be32(0x802724B4 + 4 * i, 10 * i + 2);
  }
  return img;
}

const char* mode_name() {
  if (VxModeIs(VxOptionsScreen)) return "options";
  if (VxModeIs(VxCtrlConfigScreen)) return "controller";
  if (VxModeIs(VxMainMenu)) return "main";
  if (VxModeIs(VxRaceTick)) return "race";
  return "other";
}

// Two players' records with the layouts given; the options entered afresh.
void setup(s32 music, s32 sfx, s32 units, s32 layout1, s32 layout2) {
  for (s32 p = 0; p < 2; p++) {
    D_80324300[p] = VxPlayerRecord{};
    D_80324300[p].control_layout = p ? layout2 : layout1;
    D_8031B760[p].player = hlv_addr32(&D_80324300[p]);
  }
  D_8026FF08 = 2;
  D_802723D0 = music;
  D_802723D4 = sfx;
  D_802723D8 = units;
  D_802724E0 = 0;
  VxOptionsChanged = 0;
  VxModeSet(VxOptionsScreen);
}

// Frames of the modes; then one line of what the screens left.
void run_and_note(s32 frames) {
  char name[VX_MENU_NAME];
  const u32* items = &HLV_GLOBAL(u32, VX_OPTIONS_LIST, VX_OPTIONS_LIST);
  for (s32 f = 0; f < frames && !VxModeIs(VxRaceTick); f++) front_frame(VxModeRun);
  std::string names;
  for (s32 r = 0; r < 3; r++) names += std::string(vx_item_name(items, r, name)) + "|";
  front_note("%s row %d music %d/%d sfx %d/%d units %d changed %d layouts %d %d %s", mode_name(), D_803163AC,
             D_802723D0, D_802A49C4, D_802723D4, D_802A49CC, D_802723D8, VxOptionsChanged,
             D_80324300[0].control_layout, D_80324300[1].control_layout, names.c_str());
}

TEST(VxOptionsScreenRun, LevelAndUnitsRowsStepWithinTheirRangesAndNameTheSetting) {
  const struct {
    const char* script;
    s32 music, sfx, units;
    const char* want;
  } cases[] = {
      // Up at the top level stays at 10 and applies its volume again; still a change.
      {"30 DU\n34 -\n", 10, 4, 0,
       "options row 0 music 10/101 sfx 4/0 units 0 changed 1 layouts 0 0 BGM Volume: 10|SFX Volume: 4|Units: kph|"},
      {"30 DD\n34 -\n70 DD\n74 -\n", 1, 4, 0,
       "options row 0 music 0/1 sfx 4/0 units 0 changed 1 layouts 0 0 BGM Volume: 0|SFX Volume: 4|Units: kph|"},
      // Next row, then the effects level up.
      {"30 DR\n34 -\n70 DU\n74 -\n", 3, 4, 0,
       "options row 1 music 3/0 sfx 5/52 units 0 changed 1 layouts 0 0 BGM Volume: 3|SFX Volume: 5|Units: kph|"},
      // Units by choosing and by a step.
      {"30 DR\n34 -\n70 DR\n74 -\n110 A\n114 -\n", 3, 4, 0,
       "options row 2 music 3/0 sfx 4/0 units 1 changed 1 layouts 0 0 BGM Volume: 3|SFX Volume: 4|Units: mph|"},
      {"30 DR\n34 -\n70 DR\n74 -\n110 DD\n114 -\n", 3, 4, 1,
       "options row 2 music 3/0 sfx 4/0 units 0 changed 1 layouts 0 0 BGM Volume: 3|SFX Volume: 4|Units: kph|"},
      // Levels from a damaged save are shown and stepped within the range.
      {"30 DD\n34 -\n", 200, -7, 5,
       "options row 0 music 9/91 sfx 0/0 units 1 changed 1 layouts 0 0 BGM Volume: 9|SFX Volume: 0|Units: mph|"},
  };
  for (const auto& c : cases) {
    const s32 m = c.music, s = c.sfx, u = c.units;
    child_run r = front_run(options_image(), c.script, [m, s, u] {
      setup(m, s, u, 0, 0);
      run_and_note(160);
    });
    ASSERT_TRUE(r.exited(0)) << r.out;
#if HLV_JPN
    // The PAL/Japan units texts.
    std::string want = c.want;
    for (auto [from, to] : {std::pair{"kph", "KM/H"}, std::pair{"mph", "MILE/H"}})
      if (size_t at = want.find(from); at != std::string::npos) want.replace(at, 3, to);
    EXPECT_EQ(r.out, want + "\n") << c.script;
#else
    EXPECT_EQ(r.out, std::string(c.want) + "\n") << c.script;
#endif
  }
}

TEST(VxOptionsScreenRun, TheControlsRowEditsTheChoosingPlayersLayoutAndReturnsToItsRow) {
  // Three rows on to controls; the chooser's pad opens the controller screen
  // on its own layout, one row on and chosen; back on the options' row 3.
  // Player 2's layout 9 from a damaged save opens on the first layout.
  const char* const to_controls = "30 DR\n34 -\n70 DR\n74 -\n110 DR\n114 -\n";
  const struct {
    const char* script;
    s32 layout2;
    const char* want;
  } cases[] = {
      {"150 A\n154 -\n250 DR\n254 -\n290 A\n294 -\n", 2,
       "options row 3 music 3/0 sfx 4/0 units 0 changed 1 layouts 2 2"},
      {"p2 150 A\np2 154 -\n250 DR\n254 -\np2 250 DR\np2 254 -\np2 290 A\np2 294 -\n", 2,
       "options row 3 music 3/0 sfx 4/0 units 0 changed 1 layouts 1 3"},
      {"p2 150 A\np2 154 -\np2 250 A\np2 254 -\n", 9, "options row 3 music 3/0 sfx 4/0 units 0 changed 1 layouts 1 0"},
      // Back from the controller screen: nothing changes.
      {"150 A\n154 -\n250 B\n254 -\n", 2, "options row 3 music 3/0 sfx 4/0 units 0 changed 0 layouts 1 2"},
  };
  for (const auto& c : cases) {
    const s32 l2 = c.layout2;
    child_run r = front_run(options_image(), std::string(to_controls) + c.script, [l2] {
      setup(3, 4, 0, 1, l2);
      bool opened = false;
      s32 filter = -2, first_row = -1;
      for (s32 f = 0; f < 400 && !(opened && VxModeIs(VxOptionsScreen)); f++) {
        front_frame(VxModeRun);
        if (!opened && VxModeIs(VxCtrlConfigScreen)) {
          opened = true;
          filter = D_80271FA0;
          front_frame(VxModeRun);
          first_row = D_80316444;
        }
      }
      front_note("controller %d filter %d first row %d", opened, filter, first_row);
      run_and_note(40);
    });
    ASSERT_TRUE(r.exited(0)) << r.out;
    const bool p2 = std::string(c.script).rfind("p2 150", 0) == 0;
    const std::string first = "controller 1 filter " + std::to_string(p2 ? 1 : 0) + " first row " +
                              std::to_string(p2 ? (l2 < 5 ? l2 : 0) : 1) + "\n";
    EXPECT_EQ(r.out.substr(0, first.size()), first) << r.out;
    EXPECT_NE(r.out.find(c.want), std::string::npos) << r.out;
  }
}

TEST(VxOptionsScreenRun, TheDemoRowStartsTheDemoAndBackLeavesToTheMainMenu) {
  std::string demo;
  for (s32 k = 0; k < VX_OPT_DEMO; k++) demo += std::to_string(30 + 40 * k) + " DR\n" + std::to_string(34 + 40 * k) + " -\n";
  demo += std::to_string(30 + 40 * VX_OPT_DEMO) + " A\n" + std::to_string(34 + 40 * VX_OPT_DEMO) + " -\n";
  const struct {
    std::string script;
    const char* want;
  } cases[] = {
      {demo, nullptr},
      {"30 B\n34 -\n", "main row 0 music 3/0 sfx 4/0 units 0 changed 0"},
      {"30 DU\n34 -\n70 B\n74 -\n", "main row 0 music 4/41 sfx 4/0 units 0 changed 1"},
  };
  for (const auto& c : cases) {
    child_run r = front_run(options_image(), c.script, [] {
      setup(3, 4, 0, 0, 0);
      run_and_note(400);
      front_note("kind %d state %d", D_8026FF18, D_802724E0);
    });
    ASSERT_TRUE(r.exited(0)) << r.out;
    if (c.want) {
      EXPECT_NE(r.out.find(c.want), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("state 0"), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out.rfind("race row " + std::to_string(VX_OPT_DEMO), 0), 0u) << r.out;
      EXPECT_NE(r.out.find("kind 4 state -1"), std::string::npos) << r.out;
    }
  }
}

}  // namespace
}  // namespace HLV_NS
