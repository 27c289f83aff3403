// The app's rows inside game A's menus on a stand-in app layer: the widened
// icon and the course cut on synthetic models (in this process), then in a
// child process in check mode the OPTIONS rows (their list and mapping,
// Music and its tune, the Menus cycle and leaving), the CONTROLS capture,
// the main menu's Saves row and the SAVES screen. Built once per data
// build; the expectations that differ say so.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_input.h"
#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_track.h"
#include "gamea/frontend/lu_app.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/frontend/vx_options.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_grid.h"
#include "gamea/race/vx_records.h"
#include "gamea/race/vx_reset.h"
#include "tests/fixtures/gamea_app_blocks.h"
#include "tests/fixtures/xm_module.h"
#include "tests/gamea/frontend/app_standin.h"
#include "tests/gamea/frontend/front_harness.h"

namespace HLV_NS {
namespace {

constexpr bool kJpn = HLV_JPN;

child_run app_run(const hlv_romdata_image& img, const std::function<void()>& body, const std::string& script = "") {
  return front_run(img, script, [&body] {
    hlv_app = 1;
    body();
  });
}

// ---- the models' walks ----

using cmd = std::array<u8, 8>;

// A generic model of parts, each with an x offset and a display list (raw
// 8-byte commands; a vertex load's second word is patched to the vertices'
// offset when it is 0), and 16-byte vertices of the given x (y 7) after the
// part records.
struct part {
  f32 xoff;
  std::vector<cmd> list;
  u32 list_at = 0;  // 0: the list follows the vertices
};
std::vector<u8> model(std::vector<part> parts, const std::vector<s16>& xs, u32* vtx = nullptr, u32* lists = nullptr) {
  const u32 v = 8 + 20 * u32(parts.size());
  u32 at = v + 16 * u32(xs.size());
  std::vector<u8> m(at);
  hlv_put_be32(m.data(), u32(parts.size()));
  for (size_t i = 0; i < xs.size(); i++) {
    hlv_put_be16(&m[v + 16 * i], u16(xs[i]));
    hlv_put_be16(&m[v + 16 * i + 2], 7);
  }
  if (lists) *lists = at;
  for (size_t j = 0; j < parts.size(); j++) {
    u8* e = &m[8 + 20 * j];
    u32 xw;
    memcpy(&xw, &parts[j].xoff, 4);
    hlv_put_be32(e + 8, xw);
    hlv_put_be32(e, parts[j].list_at ? parts[j].list_at : at);
    if (parts[j].list_at) continue;
    for (cmd c : parts[j].list) {
      if (c[0] == 0x04 && !c[4] && !c[5] && !c[6] && !c[7]) hlv_put_be32(&c[4], v);
      m.insert(m.end(), c.begin(), c.end());
      at += 8;
    }
    e = &m[8 + 20 * j];
  }
  if (vtx) *vtx = v;
  return m;
}

std::string hex(const u8* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; i++) {
    snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}

TEST(LuModels, TheWidenedCopyScalesEachVertexXTowardsZero) {
  u32 v;
  std::vector<u8> m = model({{0, {{0x04, 0x00, 0x0C, 0x2F}, {0xB8}}}}, {300, -301, 30000}, &v);
  lu_model_widen(m.data(), u32(m.size()), 4.0f / 3);
  EXPECT_EQ(s16(hlv_be16(&m[v])), 400);
  EXPECT_EQ(s16(hlv_be16(&m[v + 16])), -401);
  EXPECT_EQ(s16(hlv_be16(&m[v + 32])), 32767);  // held at the format's limit
  EXPECT_EQ(hlv_be16(&m[v + 2]), 7);
}

TEST(LuModels, TheCourseCutDropsTrianglesBehindTheViewAndStaysInsideTheModel) {
  // Part 0 at x -300: slots 0, 1, 2, 5 at -300 .. -280, slot 3 at -400 and
  // slot 4 at -500 (cut). Part 1 starts afresh (a load outside the model is
  // skipped) and its list runs to the model's end; part 2's list lies
  // outside the model.
  const std::vector<cmd> p0 = {
      {0x04, 0x00, 0x18, 0x5F},
      {0xB1, 0, 2, 4, 0, 0, 2, 10},  // both kept
      {0xB1, 0, 2, 6, 0, 0, 4, 10},  // the second kept
      {0xB1, 0, 2, 4, 0, 6, 8, 10},  // the first kept
      {0xB1, 6, 8, 0, 0, 8, 2, 4},   // neither
      {0xBF, 0, 0, 0, 0, 0, 2, 8},   // cut
      {0xBF, 0, 0, 0, 0, 10, 2, 4},  // kept
      {0xB8},
      {0xB1, 6, 8, 0, 0, 6, 8, 0},   // past the end: untouched
  };
  const std::vector<cmd> p1 = {{0x04, 0x00, 0x18, 0x5F, 0x00, 0xFF, 0xFF, 0x00}, {0xB1, 6, 8, 0, 0, 6, 8, 0}};
  u32 lists;
  std::vector<u8> m = model({{-300, p0}, {0, p1}, {-900, {}, 0x00FFFF00}}, {0, 10, 20, -100, -200, 5}, nullptr, &lists);
  lu_model_cut(m.data(), u32(m.size()));
  const char* const want[] = {
      "0400185f", "b1000204000002 0a", "bf000000000004 0a", "bf000000000002 04", "0000000000000000",
      "0000000000000000", "bf00000000 0a0204", "b800000000000000", "b1060800000608 00",
  };
  for (size_t i = 0; i < 9; i++) {
    std::string w = want[i];
    w.erase(std::remove(w.begin(), w.end(), ' '), w.end());
    EXPECT_EQ(hex(&m[lists + 8 * i], i ? 8 : 4), w) << "part 0 command " << i;
  }
  EXPECT_EQ(hex(&m[lists + 80], 8), "b106080000060800") << "part 1 starts with its own table";
}

// ---- OPTIONS rows ----

xm_module other_tune() {
  xm_module t = xm_tune();
  t.tempo = 99;
  return t;
}

hlv_romdata_image options_image(bool big_tune = false) {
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
  img.packed(HLV_MENU_TUNE, xm_build(xm_tune()));  // the build's own tune
  app_blocks_tune(img, big_tune ? std::vector<u8>(VX_TRACK_MAX + 16, 0) : xm_build(other_tune()));
  return img;
}

const u32* options_items() { return lu_options_items(&HLV_GLOBAL(u32, VX_OPTIONS_LIST, VX_OPTIONS_LIST)); }

std::string row_name(s32 row) {
  char name[VX_MENU_NAME];
  return vx_item_name(options_items(), row, name);
}

// Which tune the track area holds: "own", "other" or "kept" (the fill).
const char* tune_in_track() {
  const std::vector<u8> own = xm_build(xm_tune()), other = xm_build(other_tune());
  const u8* t = static_cast<const u8*>(hlv_rdram_span(VX_TRACK_HDR, own.size()));
  if (!memcmp(t, own.data(), own.size())) return "own";
  if (!memcmp(t, other.data(), other.size())) return "other";
  return t[0] == 0xEE ? "kept" : "?";
}
void fill_track() { memset(hlv_rdram_span(VX_TRACK_HDR, 4096), 0xEE, 4096); }

TEST(LuOptionsRows, TheListItsNamesAndTheRowsTheScreenActsOn) {
  child_run r = app_run(options_image(), [] {
    const u32* items = options_items();
    std::string names;
    for (s32 i = 0; items[i]; i++) names += row_name(i) + "|";
    front_note("%s", names.c_str());
    const struct {
      s32 result, row;
    } cases[] = {{1, 0}, {3, 2}, {0, 3}, {2, 3}, {2, 6}, {1, 8}, {2, 9}, {4, 10}, {3, 5}};
    std::string map;
    for (const auto& c : cases) map += " " + std::to_string(lu_options_row(c.result, c.row));
    front_note("map%s log [%s] fps %s ours %d%d%d", map.c_str(), g_app.log.c_str(), row_name(5).c_str(),
               lu_options_ours(2), lu_options_ours(3), lu_options_ours(8));
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  const std::string own = kJpn ? "HLV PAL/Japan" : "HLV (USA)", usa = kJpn ? "HLV USA" : "HLV (USA)";
  const std::string rest = kJpn ? "Demo|" : "Save Options|Load Options|Demo|";
  EXPECT_EQ(r.out, "BGM|SFX|Units|Widescreen: On|Music: " + usa +
                       "|Show FPS: Off|View Distance: Unlimited|Menus: " + own + "|Controls|" + rest +
                       "\nmap 0 2 -1 0 0 3 4 5 -1 log [option 2 1\n] fps Show FPS: On ours 010\n");
}

TEST(LuOptionsRows, MusicStepsRestartTheTuneOnlyBetweenGameATunes) {
  child_run r = app_run(options_image(), [] {
    options_items();
    const struct {
      s32 from, result;
    } steps[] = {{2, 1}, {1, 1}, {2, 4}, {0, 4}, {1, 4}};
    for (const auto& s : steps) {
      g_app.options[1] = s.from;
      fill_track();
      lu_options_row(s.result, 4);
      front_note("%d %s -> %d %s [%s] turn %.2f", s.from, s.result == 4 ? "back" : "on", g_app.options[1],
                 tune_in_track(), row_name(4).c_str(), lu_options_turn(options_items(), 4));
    }
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  // The USA build's own tune is Music 1's, the PAL/Japan build's Music 2's.
  const char* t12 = kJpn ? "own" : "other";
  const char* t21 = kJpn ? "other" : "own";
  const std::string m = kJpn ? "HLV " : "HLV (", e = kJpn ? "" : ")";
  EXPECT_EQ(r.out, "2 on -> 0 kept [Music: Vexmoor] turn -6.28\n1 on -> 2 " + std::string(t12) + " [Music: " + m +
                       "PAL/Japan" + e + "] turn -6.28\n2 back -> 1 " + t21 + " [Music: " + m + "USA" + e +
                       "] turn 6.28\n0 back -> 2 kept [Music: " + m + "PAL/Japan" + e +
                       "] turn 6.28\n1 back -> 0 kept [Music: Vexmoor] turn 6.28\n");
}

TEST(LuOptionsRows, ATuneLargerThanTheTrackAreaIsNotLoaded) {
  child_run r = app_run(options_image(true), [] {
    options_items();
    // To the build's other tune: USA 1 -> 2, PAL/Japan 2 -> 1.
    g_app.options[1] = kJpn ? 2 : 1;
    fill_track();
    lu_options_row(kJpn ? 4 : 1, 4);
    front_note("music %d track %s", g_app.options[1], tune_in_track());
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out, kJpn ? "music 1 track kept\n" : "music 2 track kept\n");
}

TEST(LuOptionsRows, MenusCyclesThePendingChoiceAndLeavingHandsItOver) {
  child_run r = app_run(options_image(), [] {
    options_items();
    std::string cycle;
    for (s32 k = 0; k < 3; k++) {
      lu_options_row(3, 7);
      cycle += " [" + row_name(7) + "]";
    }
    front_note("on%s", cycle.c_str());
    const s32 own = lu_options_row(2, 7);
    front_note("leave own: %d log [%s]", own, g_app.log.c_str());
    lu_options_row(4, 7);
    front_note("back [%s]", row_name(7).c_str());
    const s32 left = lu_options_row(2, 3);
    front_note("leave: %d log [%s] now [%s]", left, g_app.log.c_str(), row_name(7).c_str());
    // The turn runs half a second on the tick time, from the frame after
    // the change (the row's own frame call is its first).
    const u32* items = options_items();
    lu_options_row(1, 7);
    D_8028AAD8 = 0.125f;
    std::string turn;
    for (s32 f = 0; f < 5; f++) {
      lu_options_frame();
      char t[16];
      snprintf(t, sizeof t, " %.2f", lu_options_turn(items, 7));
      turn += t;
    }
    front_note("turn%s other row %.2f", turn.c_str(), lu_options_turn(items, 6));
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  if (kJpn)
    EXPECT_EQ(r.out,
              "on [Menus: Vexmoor] [Menus: HLV USA] [Menus: HLV PAL/Japan]\nleave own: 0 log []\n"
              "back [Menus: HLV USA]\nleave: 0 log [option 3 0\n] now [Menus: HLV PAL/Japan]\n"
              "turn -4.71 -3.14 -1.57 0.00 0.00 other row 0.00\n");
  else
    EXPECT_EQ(r.out,
              "on [Menus: HLV (PAL/Japan)] [Menus: Vexmoor] [Menus: HLV (USA)]\nleave own: 0 log []\n"
              "back [Menus: Vexmoor]\nleave: 0 log [option 3 1\n] now [Menus: HLV (USA)]\n"
              "turn -4.71 -3.14 -1.57 0.00 0.00 other row 0.00\n");
}

// ---- CONTROLS ----

// Frames of the current mode until a condition holds (at most n).
void frames_until(const std::function<bool()>& done, s32 n = 300) {
  for (s32 f = 0; f < n && !done(); f++) front_frame(VxModeRun);
}

TEST(LuControls, CapturesTakeOnlyNewKeysEscapeKeepsAndPadButtonsBind) {
  std::string script;
  for (s32 at : {30, 150, 270}) script += std::to_string(at) + " A\n" + std::to_string(at + 4) + " -\n";
  child_run r = app_run(
      options_image(),
      [] {
        D_8026FF08 = 1;
        D_80271FA0 = 0;
        VxModeSet(lu_controls_screen);
        front_frame(VxModeRun);
        D_80271FD0 = 3;  // the third action's row
        hlv_input_scan(42, 1);  // held before the capture starts
        frames_until([] { return lu_controls_waiting() >= 0; });
        front_note("capture %d player %d", lu_controls_waiting(), lu_controls_player());
        for (s32 f = 0; f < 5; f++) front_frame(VxModeRun);
        front_note("held: capture %d log [%s]", lu_controls_waiting(), g_app.log.c_str());
        hlv_input_scan(42, 0);
        front_frame(VxModeRun);
        hlv_input_scan(42, 1);
        front_frame(VxModeRun);
        hlv_input_scan(42, 0);
        front_note("again: capture %d log [%s]", lu_controls_waiting(), g_app.log.c_str());
        g_app.log.clear();
        frames_until([] { return lu_controls_waiting() >= 0; });
        hlv_input_scan(1, 1);
        front_frame(VxModeRun);
        hlv_input_scan(1, 0);
        front_note("escape: capture %d log [%s]", lu_controls_waiting(), g_app.log.c_str());
        frames_until([] { return lu_controls_waiting() >= 0; });
        const u8 none[256] = {};
        lu_controls_capture(none, 0x0008);
        front_note("pad: capture %d log [%s]", lu_controls_waiting(), g_app.log.c_str());
      },
      script);
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out,
            "capture 2 player 0\nheld: capture 2 log []\nagain: capture -1 log [bind 0 2 key 42\n]\n"
            "escape: capture -1 log []\npad: capture -1 log [bind 0 2 pad 3\n]\n");
}

// ---- main menu and SAVES ----

TEST(LuMainMenu, TheSixthRowBecomesSavesAndLaterRowsGo) {
  child_run r = app_run(front_image(), [] {
    u32 seven[8], four[5];
    const u32* main = &HLV_GLOBAL(u32, VX_MAIN_LIST, VX_MAIN_LIST);
    for (s32 i = 0; i < 7; i++) seven[i] = main[0];
    seven[7] = 0;
    for (s32 i = 0; i < 4; i++) four[i] = main[0];
    four[4] = 0;
    char name[VX_MENU_NAME], first[VX_MENU_NAME];
    vx_item_name(main, 0, first);
    const u32* a = lu_mainmenu_items(seven);
    s32 n = 0;
    while (a[n]) n++;
    front_note("seven -> %d [%s] [%s] same flags %d", n, vx_item_name(a, 5, name), first,
               vx_item_word(a, 5, VX_ITEM_FLAGS) == vx_item_word(main, 0, VX_ITEM_FLAGS));
    const u32* b = lu_mainmenu_items(four);
    n = 0;
    while (b[n]) n++;
    front_note("four -> %d two players %d", n, lu_two_players());
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_NE(r.out.find("seven -> 6 [Saves] ["), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("same flags 1\nfour -> 4 two players 0\n"), std::string::npos) << r.out;
}

// Ten courses whose fifth words name them (100 + course), and a season
// table whose entries hold two races on courses 3 and 4.
hlv_romdata_image saves_image() {
  hlv_romdata_image img = front_image();
  u32 next = kFrontRows + 0x4000;
  std::vector<front_row> rows;
  for (s32 c = 0; c < 10; c++) rows.push_back({"Course " + std::to_string(c), 0});
  front_list(img, VX_COURSE_LIST, rows, &next);
  return img;
}

void courses_setup() {
  for (s32 c = 0; c < 10; c++) vx_item_set_word(D_80271D1C, c, 4, u32(100 + c));
  for (s32 s = 0; s < 6; s++) {
    u8* e = D_8028B944 + VX_SEASON_SIZE * s;
    const u32 races = 2;
    memcpy(e + 8, &races, 4);
    e[20] = 3;
    e[22] = 4;
  }
}

// Frames of the current mode until the retrace count reaches a number.
void until(u32 retrace) {
  for (s32 f = 0; f < 1000 && hlv_frame() < retrace; f++) front_frame(VxModeRun);
}

TEST(LuSavesScreen, EmptySlotsSaveAtOnceOthersAskWithNoChosenFirst) {
  // Slot 1 empty, slot 2 valid (year 1: the course five on, race 1), slot 3
  // unreadable, slot 4 valid with a season and race out of range.
  const struct {
    s32 row;
    const char* key;
  } steps[] = {{0, "A"}, {1, "A"}, {1, "A"}, {1, "A"}, {1, "A"}, {1, "DR"},
               {1, "A"}, {1, "DL"}, {1, "A"}, {2, "A"}, {2, "B"}};
  std::string script;
  for (u32 k = 0; k < 11; k++)
    script += std::to_string(40 + 40 * k) + " " + steps[k].key + "\n" + std::to_string(44 + 40 * k) + " -\n";
  child_run r = app_run(
      saves_image(),
      [&steps] {
        courses_setup();
        g_app.slot_state[1] = 1, g_app.slot_year[1] = 1, g_app.slot_season[1] = 0, g_app.slot_race[1] = 1;
        g_app.slot_state[2] = 2;
        g_app.slot_state[3] = 1, g_app.slot_year[3] = 2, g_app.slot_season[3] = 40, g_app.slot_race[3] = 7;
        D_8026FF08 = 1;
        VxModeSet(lu_saves_screen);
        front_frame(VxModeRun);
        const u32* items = lu_saves_items();
        front_note("rows %u %u %u %u", vx_item_word(items, 0, 4), vx_item_word(items, 1, 4), vx_item_word(items, 2, 4),
                   vx_item_word(items, 3, 4));
        g_app.log.clear();
        for (u32 k = 0; k < 11; k++) {
          if (k == 8) g_app.save_ok = true;
          D_80271FD0 = steps[k].row;
          until(40 + 40 * k);
          until(70 + 40 * k);
          std::string log = g_app.log;
          for (char& c : log)
            if (c == '\n') c = ' ';
          front_note("%s: stage %d [%s] log [%s]", steps[k].key, lu_saves_stage(), lu_saves_message(), log.c_str());
          g_app.log.clear();
        }
        until(600);
        front_note("message after 2.5 s [%s]", lu_saves_message());
      },
      script);
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out,
            "rows 0 109 0 103\n"
            "A: stage 0 [%wwSLOT 1 COULD NOT BE SAVED] log [save 0 scan ]\n"
            "A: stage 1 [%wwSLOT 1 COULD NOT BE SAVED] log []\n"
            "A: stage 2 [] log []\n"
            "A: stage 0 [] log []\n"
            "A: stage 1 [] log []\n"
            "DR: stage 1 [] log []\n"
            "A: stage 2 [] log []\n"
            "DL: stage 2 [] log []\n"
            "A: stage 0 [%wwSAVED IN SLOT 2] log [save 1 scan ]\n"
            "A: stage 1 [%wwSAVED IN SLOT 2] log []\n"
            "B: stage 0 [] log []\n"
            "message after 2.5 s []\n");
}

}  // namespace
}  // namespace HLV_NS
