// The sound levels and their steps, and the PAL/Japan EEPROM options block:
// a round trip, a damaged block and the keeping of saved season progress.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_pak.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_options.h"
#include "host/host.h"
#include "tests/gamea/console/child.h"

using namespace HLV_NS;

namespace {

typedef std::vector<u8> bytes;

static_assert(HLV_JPN, "this suite is built for the PAL/Japan data");

bytes read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(f), {});
}
void write_file(const std::string& path, const bytes& b) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
s32 word(const bytes& b, size_t at) {
  s32 v;
  std::memcpy(&v, &b[at], 4);
  return v;
}
void set_word(bytes& b, size_t at, s32 v) { std::memcpy(&b[at], &v, 4); }
// The check word as the block defines it: seed plus the byte sum of 4..335.
void seal(bytes& b) {
  u32 sum = VX_EEP_SEED;
  for (size_t i = 4; i < 336; i++) sum += b[i];
  std::memcpy(&b[0], &sum, 4);
}
bool sealed(const bytes& b) {
  bytes c = b;
  seal(c);
  return c == b;
}

// Master volumes 100 + level (music) and 200 + level (effects); three rows
// in each car-setting list.
void tables() {
  for (s32 i = 0; i <= 10; i++) {
    D_80272488[i] = 100 + i;
    D_802724B4[i] = 200 + i;
  }
  D_802720C4 = D_802720FC = D_8027214C = D_8027219C = 3;
}

TEST(Volumes, StepsStayWithinTheLevelsAndApplyTheirVolume) {
  tables();
  struct Case {
    s32 from;
    void (*step)();
    bool music;
    s32 level;
  } cases[] = {
      {10, VxMusicVolumeUp, true, 10}, {0, VxMusicVolumeDown, true, 0},  {4, VxMusicVolumeUp, true, 5},
      {4, VxSfxVolumeDown, false, 3},  {10, VxSfxVolumeUp, false, 10},   {0, VxSfxVolumeDown, false, 0},
      {200, VxMusicVolumeUp, true, 10}, {-7, VxSfxVolumeDown, false, 0}, {200, VxSfxVolumeDown, false, 9},
  };
  for (const Case& c : cases) {
    (c.music ? D_802723D0 : D_802723D4) = c.from;
    c.step();
    const s32 level = c.music ? D_802723D0 : D_802723D4;
    EXPECT_EQ(level, c.level) << c.from;
    EXPECT_EQ(c.music ? D_802A49C4 : D_802A49CC, (c.music ? 100 : 200) + c.level) << c.from;
  }
  D_802723D0 = 200;
  D_802723D4 = -1;
  VxVolumesApply();
  EXPECT_EQ(D_802723D0, 10);
  EXPECT_EQ(D_802723D4, 0);
  EXPECT_EQ(D_802A49C4, 110);
  EXPECT_EQ(D_802A49CC, 200);
}

// Each case runs on a console thread in check mode (the EEPROM waits in
// console time), in a process of its own with its own save folder.
int (*s_case)(const std::string&);
std::string s_dir;
int s_result = -1;
u8 s_thread[8];

[[noreturn]] void case_thread(void*) {
  s_result = s_case(s_dir);
  static hlv_mq never;
  static u32 msg[1];
  hlv_mq_init(&never, msg, 1);
  for (;;) hlv_mq_recv(&never, nullptr, 1);
}
void case_boot() {
  hlv_os_init();
  hlv_thread_new(s_thread, 1, case_thread, nullptr, nullptr, 10);
  hlv_thread_start(s_thread);
}
// The cases run one after another on one save folder.
void expect_cases(std::initializer_list<int (*)(const std::string&)> cases) {
  temp_folder dir;
  for (int (*c)(const std::string&) : cases) {
    const child_run r = run_child([&] {
      setenv("VX_SAVEDIR", dir.path.c_str(), 1);
      host_init(0, nullptr);
      g_hlv = {};
      g_hlv.frames = 1000;  // a whole block read or write is 42 waits of 12 ms
      s_dir = dir.path;
      s_case = c;
      setenv("HLV_CHECK", "1", 1);
      hlv_os_start(case_boot);
      hlv_os_wait();
      std::printf("result %d\n", s_result);
    });
    EXPECT_TRUE(r.exited(0)) << r.out;
    EXPECT_NE(r.out.find("result 0\n"), std::string::npos) << r.out;
  }
}

VxPlayerRecord* const p1 = &D_80324300[0];
VxPlayerRecord* const p2 = &D_80324300[1];

void players() {
  tables();
  std::memset(D_80324300, 0, 2 * sizeof(VxPlayerRecord));
  D_8031B760[0].player = hlv_addr32(p1);
  D_8031B760[1].player = hlv_addr32(p2);
  p1->year = 3;
  p1->season = 2;
  p1->round = 1;
  p1->points[2] = 17;
  p1->car_unlock = 0x0123;
  p1->best_lap[5] = 61.5f;
  p1->steer_setting = 1;
  p1->tyres = 2;
  p1->control_layout = 4;
  p2->auto_box = 2;
  p2->suspension = 1;
  p2->control_layout = 3;
  D_802723D0 = 7;
  D_802723D4 = 2;
  D_802723D8 = 1;
}

// A blank EEPROM loads nothing; a save writes a whole valid block that loads
// back, with player 2's settings and player 1's progress for both; one
// changed byte makes the next load fail and change nothing.
int round_trip_case(const std::string& dir) {
  players();
  const VxPlayerRecord want1 = *p1;
  if (VxOptionsEepromLoad() != 0) return 1;
  if (std::memcmp(p1, &want1, sizeof want1) != 0 || D_802723D0 != 7) return 2;
  if (VxOptionsEepromSave() != 0 || D_802A4BE8 != 1) return 3;
  const bytes f = read_file(dir + "/eeprom.bin");
  if (f.size() != 512 || !sealed(bytes(f.begin(), f.begin() + 336))) return 4;
  if (std::memcmp(&f[4], &want1, 296) != 0 || word(f, 300 + 4) != 2 || word(f, 320) != 7 || word(f, 328) != 1)
    return 5;
  std::memset(D_80324300, 0, 2 * sizeof(VxPlayerRecord));
  D_802723D0 = D_802723D4 = D_802723D8 = 0;
  if (VxOptionsEepromLoad() != 1) return 6;
  if (std::memcmp(p1, &want1, sizeof want1) != 0) return 7;
  if (p2->season != 2 || p2->points[2] != 17 || p2->best_lap[5] != 61.5f) return 8;
  if (p2->auto_box != 2 || p2->suspension != 1 || p2->control_layout != 3 || p2->tyres != 0) return 9;
  if (D_802723D0 != 7 || D_802723D4 != 2 || D_802723D8 != 1) return 10;
  // One byte of the unused tail changed in the file: the block fails.
  bytes g = f;
  g[333] ^= 1;
  write_file(dir + "/eeprom.bin", g);
  return 0;
}

// The damaged block is read in a fresh process (the EEPROM loads its file on
// first use).
int changed_byte_case(const std::string& dir) {
  players();
  if (VxOptionsEepromSave() != 0) return 1;
  bytes f = read_file(dir + "/eeprom.bin");
  f[4 + 100] ^= 0x40;
  write_file(dir + "/eeprom.bin", f);
  return 0;
}
int changed_byte_load_case(const std::string&) {
  players();
  const VxPlayerRecord want = *p1;
  if (VxOptionsEepromLoad() != 0) return 1;
  if (std::memcmp(p1, &want, sizeof want) != 0 || D_802723D0 != 7) return 2;
  return 0;
}

// A block with a valid check word but fields past their ranges: levels 200
// and -3, units 5, a season and round past the table, settings past their
// lists and a layout past the five: all loaded within range.
int damaged_case(const std::string& dir) {
  bytes b(512, 0xFF);
  std::memset(&b[0], 0, 336);
  set_word(b, 4 + 0, 9);
  b[4 + 4] = 40;  // season
  b[4 + 5] = 9;   // round
  set_word(b, 4 + 212, 3);
  set_word(b, 4 + 216, -1);
  set_word(b, 4 + 220, 2);
  set_word(b, 4 + 228, 7);
  set_word(b, 300, 1000);
  set_word(b, 300 + 16, -2);
  set_word(b, 320, 200);
  set_word(b, 324, -3);
  set_word(b, 328, 5);
  bytes blk(b.begin(), b.begin() + 336);
  seal(blk);
  std::copy(blk.begin(), blk.end(), b.begin());
  write_file(dir + "/eeprom.bin", b);
  players();
  if (VxOptionsEepromLoad() != 1) return 1;
  if (D_802723D0 != 10 || D_802723D4 != 0 || D_802723D8 != 1) return 2;
  if (p1->year != 9 || p1->season != 0 || p1->round != 0) return 3;
  if (p1->steer_setting != 0 || p1->auto_box != 0 || p1->tyres != 2 || p1->control_layout != 0) return 4;
  if (p2->steer_setting != 0 || p2->control_layout != 0) return 5;
  VxVolumesApply();
  if (D_802A49C4 != 110 || D_802A49CC != 200) return 6;
  return 0;
}

// Saving options on a valid block keeps the season progress saved in it and
// takes only the settings, levels and units.
int keeps_progress_case(const std::string& dir) {
  players();
  if (VxOptionsEepromSave() != 0) return 1;
  p1->season = 5;
  p1->points[2] = 99;
  p1->tyres = 1;
  p2->steer_setting = 2;
  D_802723D4 = 9;
  if (VxOptionsEepromSave() != 0) return 2;
  const bytes f = read_file(dir + "/eeprom.bin");
  if (!sealed(bytes(f.begin(), f.begin() + 336))) return 3;
  if (f[4 + 4] != 2 || f[4 + 30 + 4] != 17) return 4;
  if (word(f, 4 + 220) != 1 || word(f, 300) != 2 || word(f, 324) != 9) return 5;
  return 0;
}

// The round trip leaves a block with one unused byte changed; a record byte
// changed after a save fails the same way.
TEST(EepromOptions, RoundTripAndAChangedByte) {
  expect_cases({round_trip_case, changed_byte_load_case});
  expect_cases({changed_byte_case, changed_byte_load_case});
}
TEST(EepromOptions, ADamagedBlockLoadsWithinRange) { expect_cases({damaged_case}); }
TEST(EepromOptions, SavingOptionsKeepsSavedProgress) { expect_cases({keeps_progress_case}); }

}  // namespace
