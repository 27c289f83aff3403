// The desktop programs' KEYS AND PAD screen, run in a child process in check
// mode without an input script, as the programs run at a desk: keys pressed
// through the keyboard path drive pad 0, captures bind, keys.cfg in the save
// folder is rewritten. Under a script the row is not offered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_input.h"
#include "gamea/console/hlv_keys.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/frontend/vx_options.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"
#include "host/host.h"
#include "tests/gamea/frontend/front_harness.h"

namespace HLV_NS {
namespace {

enum : s32 { ENTER = 13, KEY_Z = 90, ESCAPE = 27, KEY_Q = 81, KEY_M = 77 };

hlv_romdata_image keys_image() {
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
  return img;
}

void frames(s32 n) {
  for (s32 f = 0; f < n; f++) front_frame(VxModeRun);
}

// A key pressed for a few frames, then released.
void tap(s32 vk) {
  hlv_input_key(vk, 1);
  frames(4);
  hlv_input_key(vk, 0);
  frames(4);
}

void enter_options() {
  for (s32 p = 0; p < 2; p++) {
    D_80324300[p] = VxPlayerRecord{};
    D_8031B760[p].player = hlv_addr32(&D_80324300[p]);
  }
  D_8026FF08 = 1;
  D_802724E0 = 0;
  VxModeSet(VxOptionsScreen);
  frames(30);
}

const char* mode() {
  if (VxModeIs(hlv_keys_screen)) return "keys";
  if (VxModeIs(VxOptionsScreen)) return "options";
  if (VxModeIs(VxMainMenu)) return "main";
  return "other";
}

std::string cfg_line(const std::string& cfg, const char* start) {
  const size_t at = cfg.find(start);
  return at == std::string::npos ? "" : cfg.substr(at, cfg.find('\n', at) - at);
}

// keys.cfg in a save folder of its own, then the options screen and the
// Keys and Pad row chosen; what reads the file.
std::function<std::string()> open_keys(const std::string& folder) {
  setenv("VX_SAVEDIR", folder.c_str(), 1);
  host_init(0, nullptr);
  enter_options();
  D_80271FD0 = 4;  // the menu's row request: the Keys and Pad row
  frames(10);
  tap(ENTER);
  frames(40);
  return [cfg = folder + "/keys.cfg"] {
    const std::vector<u8> b = front_bytes(cfg);
    return std::string(b.begin(), b.end());
  };
}

TEST(HlvKeysScreen, RowsOfTheOptionsListAndTheirMapping) {
  child_run r = front_run_unscripted(keys_image(), [] {
    char name[VX_MENU_NAME];
    const u32* base = &HLV_GLOBAL(u32, VX_OPTIONS_LIST, VX_OPTIONS_LIST);
    const u32* items = hlv_keys_items(base);
    std::string names;
    for (s32 i = 0; items[i]; i++) names += std::string(vx_item_name(items, i, name)) + "|";
    front_note("%s", names.c_str());
    // A long list keeps 22 rows and its end.
    std::vector<u32> many(30, base[0]);
    many.push_back(0);
    const u32* ext = hlv_keys_items(many.data());
    s32 n = 0;
    while (ext[n]) n++;
    front_note("30 rows -> %d", n);
    const struct {
      s32 result, row;
    } cases[] = {{1, 2}, {3, 3}, {0, 4}, {3, 4}, {4, 4}, {2, 4}, {1, 5}, {2, 6}};
    std::string map;
    for (const auto& c : cases) map += " " + std::to_string(hlv_keys_row(c.result, c.row));
    front_note("map%s mode %s", map.c_str(), mode());
    const s32 chosen = hlv_keys_row(1, 4);
    front_note("chosen %d mode %s state %d", chosen, mode(), D_802724E0);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  const std::string rest = HLV_JPN ? "Demo|" : "Save Options|Load Options|Demo|";
  EXPECT_EQ(r.out, "BGM|SFX|Units|Controls|Keys and Pad|" + rest +
                       "\n30 rows -> 22\nmap 2 3 -1 -1 -1 3 4 5 mode other\nchosen -1 mode keys state -1\n");
}

TEST(HlvKeysScreen, UnderAScriptTheListAndItsNumberingStayTheGames) {
  child_run r = front_run(keys_image(), "", [] {
    const u32* base = &HLV_GLOBAL(u32, VX_OPTIONS_LIST, VX_OPTIONS_LIST);
    front_note("same %d rows 4 %d 5 %d", hlv_keys_items(base) == base, hlv_keys_row(1, 4), hlv_keys_row(2, 5));
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out, "same 1 rows 4 4 5 5\n");
}

TEST(HlvKeysScreen, CapturesBindEscapeKeepsResetRestoresAndBackReturnsToTheRow) {
  temp_folder dir;
  const std::string path = dir.path;
  child_run r = front_run_unscripted(keys_image(), [path] {
    const auto text = open_keys(path);
    front_note("opened %s", mode());
    // Row 0 (A): capture, and Enter held from the choice is not taken.
    tap(ENTER);
    front_note("capturing %d", hlv_keys_capturing());
    tap(ENTER);  // pressed again during the capture: bound, no second capture
    front_note("bound: capturing %d [%s]", hlv_keys_capturing(), cfg_line(text(), "a key").c_str());
    // Row 4 (L): Escape keeps Q.
    D_80271FD0 = 4;
    frames(10);
    tap(ENTER);
    const std::string before = text();
    tap(ESCAPE);
    front_note("escape: capturing %d same file %d [%s]", hlv_keys_capturing(), text() == before,
               cfg_line(text(), "l key").c_str());
    // Row 4 again, M bound; then Reset.
    tap(ENTER);
    tap(KEY_M);
    front_note("m: [%s]", cfg_line(text(), "l key").c_str());
    D_80271FD0 = HLV_KEY_ROWS;
    frames(10);
    tap(ENTER);
    front_note("reset: [%s] [%s]", cfg_line(text(), "a key").c_str(), cfg_line(text(), "l key").c_str());
    tap(KEY_Z);
    frames(40);
    front_note("back %s row %d", mode(), D_803163AC);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out,
            "opened keys\ncapturing 0\nbound: capturing -1 [a key 13 0]\n"
            "escape: capturing -1 same file 1 [l key 81 0]\nm: [l key 77 0]\n"
            "reset: [a key 88 13] [l key 81 0]\nback options row 4\n");
}

// Every action's row binds the key pressed after choosing it, in keys.cfg at
// at once; once A is rebound its new key chooses. Reset then writes every
// default back.
TEST(HlvKeysScreen, EachActionRebindsThroughItsRowAndResetRestoresAll) {
  temp_folder dir;
  const std::string path = dir.path;
  child_run r = front_run_unscripted(keys_image(), [path] {
    const auto text = open_keys(path);
    s32 choose = ENTER;
    std::string wrong;
    for (s32 row = 0; row < HLV_KEY_ROWS; row++) {
      const s32 vk = 'A' + row;  // A .. R: none is Escape or the keys that choose
      D_80271FD0 = row;
      frames(10);
      tap(choose);
      if (hlv_keys_capturing() != row) wrong += " capture " + std::to_string(row);
      tap(vk);
      const std::string want = std::string(k_in[row].name) + " key " +
                               std::to_string(vk) + " 0";
      if (cfg_line(text(), (std::string(k_in[row].name) + " key").c_str()) != want) wrong += " [" + want + "]";
      if (hlv_keys_key(row, 0) != vk) wrong += " map " + std::to_string(row);
      if (row == 0) choose = vk;
    }
    front_note("rebound:%s mode %s", wrong.empty() ? " all" : wrong.c_str(), mode());
    D_80271FD0 = HLV_KEY_ROWS;
    frames(10);
    tap(choose);
    std::string off;
    for (s32 row = 0; row < HLV_KEY_ROWS; row++) {
      const std::string want = std::string(k_in[row].name) + " key " + std::to_string(k_in[row].keys[0]) + " " +
                               std::to_string(k_in[row].keys[1]);
      if (cfg_line(text(), (std::string(k_in[row].name) + " key").c_str()) != want) off += " " + want;
    }
    front_note("reset:%s", off.empty() ? " all defaults" : off.c_str());
    tap(KEY_Z);  // B is Z again
    frames(40);
    front_note("back %s row %d", mode(), D_803163AC);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out, "rebound: all mode keys\nreset: all defaults\nback options row 4\n");
}

}  // namespace
}  // namespace HLV_NS
