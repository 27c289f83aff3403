// Season, auto-save, option-save and ghost files, and the race selection moves.
#include "files_fixture.h"

#include "app/lu_tick.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/platform/config.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/season.h"
#include "gameb/race/race.h"
#include "gameb/race/replay.h"

#include <sys/resource.h>
#include <zlib.h>

#include <csignal>
#include <cstring>

using namespace VX_NS;

// Saves race state to files, wipes or marks the memory, loads it back and compares. The functions
// under test find their data through globals, so the fixture hangs its own two blocks on the two
// cars, sets the season and ghost paths, and fills the first block, the selection words and the
// trailer bytes with recognisable values. The season tests first write a file with
// VxMenuSub100709A0 and then load or damage it. The selection tests keep this set-up but pass
// their state through the global block DAT_10ac5a48.
class VxSeason : public VxFolders {
 protected:
  VxSeasonBlock block[2];

  void SetUp() override {
    VxFolders::SetUp();
    memset(block, 0, sizeof block);
    g_aVxRaceCar[0].season = &block[0];
    g_aVxRaceCar[1].season = &block[1];
    snprintf(g_szVxSeasonFile, sizeof g_szVxSeasonFile, "%s", "C:\\VEXMOOR\\Save\\Season1.vxf");
    snprintf(g_szVxGhostFile, sizeof g_szVxGhostFile, "%s", "C:\\VEXMOOR\\Ghosts\\Track03.vxg");
    uint8_t* b = reinterpret_cast<uint8_t*>(&block[0]);
    // Neighbouring bytes differ by 7 and the pattern repeats after 256 bytes, so a copy shifted by
    // a few bytes fails the comparison. It also leaves the round non-zero, which later tests use
    // as proof that a load took place.
    for (int i = 0; i < 512; ++i) b[i] = uint8_t(i * 7 + 1);
    // Consecutive values let the file tests expect 11 + i for word i. The season file holds the
    // first five; the ghost file also holds the laps, 16.
    DAT_10ac5d60 = 11, g_vxRaceSel.tyre = 12, g_vxRaceSel.suspension = 13, g_vxRaceSel.car = 14;
    g_vxRaceSel.handling = 15, g_vxRaceSel.laps = 16;
    for (int i = 0; i < 128; ++i) g_aVxRaceCar[0].tail[i] = uint8_t(200 - i);
  }
  // The last folder and the file name of the Windows path become one lower-case name:
  // Save\Season1.vxf is save_season1.vxf.
  std::filesystem::path season_file() { return save / "save_season1.vxf"; }
  static uint32_t word(const Bytes& f, size_t at) {
    // Little-endian. The top byte is widened to unsigned before the shift, since 0x80 or more
    // shifted by 24 would not fit a signed int.
    return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24;
  }
};

// The layout is magic at 0, checksum at 4, the 512-byte block at 8, five words at 520 and 128
// trailer bytes at 540, which ends at 668. The size is asserted first because the later checks
// index into the data.
TEST_F(VxSeason, SeasonFileLayout) {
  ASSERT_EQ(VxMenuSub100709A0(), 1);
  Bytes f = get(season_file());
  ASSERT_EQ(f.size(), size_t(VX_SEASON_FILE_SIZE));
  EXPECT_EQ(memcmp(f.data(), "VXSN", 4), 0);
  // The sum starts from 1, Adler-32's usual initial value, and covers the block alone, not the
  // words or the trailer bytes behind it.
  EXPECT_EQ(word(f, 4), uint32_t(adler32(1, reinterpret_cast<const Bytef*>(&block[0]), 512)));
  EXPECT_EQ(memcmp(&f[8], &block[0], 512), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(word(f, 520 + 4 * i), uint32_t(11 + i));
  EXPECT_EQ(memcmp(&f[540], g_aVxRaceCar[0].tail, 128), 0);
}

TEST_F(VxSeason, LoadingGivesBothCarsTheFirst332BytesAndKeepsTheOtherPlayersOptions) {
  ASSERT_EQ(VxMenuSub100709A0(), 1);
  VxSeasonBlock saved = block[0];
  // The 0xEE fill marks the bytes a load leaves alone; zeros could be mistaken for loaded data.
  memset(block, 0xEE, sizeof block);
  EXPECT_EQ(VxSeasonLoad(7, 0), 1);
  EXPECT_EQ(memcmp(&block[0], &saved, VX_SEASON_APPLIED), 0);
  uint8_t* b0 = reinterpret_cast<uint8_t*>(&block[0]);
  // ASSERT ends the test at the first wrong byte instead of reporting up to 180 of them.
  for (int i = VX_SEASON_APPLIED; i < 512; ++i) ASSERT_EQ(b0[i], 0xEE) << "byte " << i;
  EXPECT_EQ(block[1].round, saved.round);
  EXPECT_EQ(block[1].car_option, int32_t(0xEEEEEEEE));  // the other player's five words stay
  EXPECT_EQ(block[1].device, int32_t(0xEEEEEEEE));
  EXPECT_EQ(memcmp(block[1].stage_result, saved.stage_result, sizeof saved.stage_result), 0);
}

TEST_F(VxSeason, AutoSaveResumeReadsTheTrailer) {
  ASSERT_EQ(VxMenuSub100709A0(), 1);
  VxSeasonBlock saved = block[0];
  uint8_t tail[128];
  memcpy(tail, g_aVxRaceCar[0].tail, sizeof tail);
  memset(block, 0, sizeof block);
  memset(g_aVxRaceCar[0].tail, 0, 128);
  memset(g_aVxRaceCar[0].settings, 0, sizeof g_aVxRaceCar[0].settings);
  // The second argument is also what a missing file returns, so the 1 proves little by itself; the
  // comparisons below show that the file was read.
  EXPECT_EQ(VxSaveLoad(4, 1), 1);
  EXPECT_EQ(memcmp(&block[0], &saved, VX_SEASON_APPLIED), 0);
  // This call gives the second car the whole applied range, where the load with 7 in the test
  // above left it five words of its own.
  EXPECT_EQ(memcmp(&block[1], &saved, VX_SEASON_APPLIED), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g_aVxRaceCar[0].settings[i], 11 + i);
  EXPECT_EQ(memcmp(g_aVxRaceCar[0].tail, tail, 128), 0);
  EXPECT_EQ(memcmp(g_aVxRaceCar[1].tail, tail, 128), 0);
}

TEST_F(VxSeason, ChangedBlocksAreRefusedAndKeptAsideChangedTrailersAccepted) {
  ASSERT_EQ(VxMenuSub100709A0(), 1);
  Bytes good = get(season_file());
  Bytes trailer = good;
  // Byte 600 lies in the trailer bytes, 540 to 667, which the checksum does not cover, so the load
  // still succeeds.
  trailer[600] ^= 0xFF;
  put(season_file(), trailer);
  memset(block, 0, sizeof block);
  EXPECT_EQ(VxSeasonLoad(1, 0), 1);
  EXPECT_NE(block[0].round, 0);

  struct Case {
    const char* what;
    // File offset of the byte to change. 108 and 408 are both inside the checksummed block,
    // although 408 is past the 332 bytes that get applied; 5 is in the stored checksum and 0 in
    // the magic.
    size_t at;
  } cases[] = {{"block byte", 8 + 100}, {"block byte past 332", 8 + 400}, {"checksum", 5}, {"magic", 0}};
  // Two loads are refused in each round, so the names checked below are .bad, .bad3, .bad5 and
  // .bad7.
  int kept = 0;  // each refused file is kept beside the earlier ones
  for (const Case& c : cases) {
    Bytes bad = good;
    bad[c.at] ^= 1;
    put(season_file(), bad);
    memset(block, 0, sizeof block);
    EXPECT_EQ(VxSeasonLoad(1, 0x100), 0) << c.what;  // the argument's low byte decides
    EXPECT_EQ(block[0].round, 0) << c.what;
    std::string aside = "save_season1.vxf.bad" + (++kept > 1 ? std::to_string(kept) : "");
    EXPECT_EQ(get(save / aside), bad) << c.what;
    // Written anew so that the second load meets the damaged file too, whatever the first refusal
    // left at this path. This time the refusal returns the default, 1.
    put(season_file(), bad);
    EXPECT_EQ(VxSeasonLoad(4, 1), 1) << c.what;
    ++kept;  // kept aside again
  }
  // 300 bytes keep the magic and the checksum but end inside the block, which runs to 520.
  put(season_file(), Bytes(good.begin(), good.begin() + 300));
  EXPECT_EQ(VxSeasonLoad(1, 0), 0);
  std::filesystem::remove(season_file());
  EXPECT_EQ(VxSaveLoad(0 + 4, 1), 1);  // missing: the caller's default
  EXPECT_EQ(VxSaveLoad(4, 0), 0);
}

TEST_F(VxSeason, KindZeroTakesTheGlobalBlock) {
  memset(&DAT_10ac5a48, 0, sizeof DAT_10ac5a48);
  DAT_10ac5a48.round = 3;
  DAT_10ac5a48.tire = 2;
  // A value unlike the global block's 2 shows that the round reaches both cars while the tire goes
  // to the first car alone.
  block[1].tire = 9;
  EXPECT_EQ(VxSaveLoad(0, 1), 1);
  EXPECT_EQ(block[0].round, 3);
  EXPECT_EQ(block[1].round, 3);
  EXPECT_EQ(block[0].tire, 2);
  EXPECT_EQ(block[1].tire, 9);
}

TEST_F(VxSeason, AFailedSeasonWriteKeepsThePreviousFile) {
  ASSERT_EQ(VxMenuSub100709A0(), 1);
  Bytes before = get(season_file());
  // The limit is set in the child process that EXPECT_EXIT starts, so the test program itself is
  // not bound by it. At 600 bytes the 668-byte file can be begun but not finished, and with
  // SIGXFSZ ignored the write fails instead of killing the child. The child exits with 0 when the
  // save reports failure.
  EXPECT_EXIT(
      {
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim;
        lim.rlim_cur = lim.rlim_max = 600;
        setrlimit(RLIMIT_FSIZE, &lim);
        block[0].round = 77;
        _exit(VxMenuSub100709A0() == 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(get(season_file()), before);
  g_aVxRaceCar[0].season = nullptr;
  EXPECT_EQ(VxMenuSub100709A0(), 0);
}

// At 30 ticks a second (the desktop program) the lifted 30-tick magic, at 60
// (the app) "RG60"; the rest of the layout is the same at both.
TEST_F(VxSeason, GhostFileLayoutFollowsTheReaderRules) {
  g_vxTime5C24 = 0x01020304;
  g_vxTime5C20 = 0x0A0B0C0D;
  for (int i = 0; i < 16; ++i) g_aVxRaceBeginRec[i] = uint8_t(i + 1);
  g_VxReplayCount[0] = 2;  // two 24-byte records in replay slot 0
  uint8_t* replay = VxReplayGetBuf();
  for (int i = 0; i < 48; ++i) replay[i] = uint8_t(0x80 + i);
  const uint32_t hz = s_tick_hz;
  const struct {
    uint32_t hz;
    const char* magic;
  } rates[] = {{60, "RG60"}, {30, "RG30"}};
  for (const auto& r : rates) {
    SCOPED_TRACE(r.magic);
    s_tick_hz = r.hz;
    ASSERT_EQ(VxGhostSave(), 1);
    Bytes f = get(save / "ghosts_track03.vxg");
    uint32_t L = word(f, 8);
    // 12 + 16 + 48 is 76, and the file is 164 bytes longer, 240. The replay ends at 88, the six
    // words take 88 to 111 and the trailer bytes 112 to 239.
    EXPECT_EQ(L, 12u + 16 + 48);
    ASSERT_EQ(f.size(), L + 164);
    EXPECT_EQ(memcmp(f.data(), r.magic, 4), 0);
    EXPECT_EQ(word(f, 4), 0u);  // the format word the reader accepts
    // The sum runs from byte 16 over the two times, the 16-byte record and the replay, 72 bytes
    // here; the six words and the trailer bytes are left out.
    uLong sum = adler32(1, &f[16], 8 + 16 + (L - 12 - 16));
    EXPECT_EQ(word(f, 12), uint32_t(sum));
    EXPECT_EQ(word(f, 16), g_vxTime5C24);
    EXPECT_EQ(word(f, 20), g_vxTime5C20);
    EXPECT_EQ(memcmp(&f[24], g_aVxRaceBeginRec, 16), 0);
    EXPECT_EQ(memcmp(&f[40], replay, 48), 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(word(f, f.size() - 152 + 4 * i), uint32_t(11 + i));
    EXPECT_EQ(memcmp(&f[f.size() - 128], g_aVxRaceCar[0].tail, 128), 0);
  }
  s_tick_hz = hz;
}

TEST_F(VxSeason, OptionSaves) {
  Bytes opts(256, 0);
  for (int i = 0; i < 3; ++i) put32(opts, 4 * i, uint32_t(21 + i));
  for (int i = 0; i < 5; ++i) put32(opts, 128 + 4 * i, uint32_t(31 + i));
  // The last of the 256 bytes, so finding it later shows that the whole file was read.
  opts[255] = 0x5A;
  put(cd / "VarnOpts.dat", opts);
  block[1].car_option = -1;
  EXPECT_EQ(VxSaveLoad(2, 0), 1);
  EXPECT_EQ(DAT_100ad760, 21);
  EXPECT_EQ(DAT_100ad768, 23);
  EXPECT_EQ(block[0].car_option, 31);
  EXPECT_EQ(block[0].device, 35);
  EXPECT_EQ(block[1].car_option, -1);
  EXPECT_EQ(VxSaveLoad(3, 0), 1);
  EXPECT_EQ(DAT_117a6188[255], 0x5A);
  // A file that is too short fails even with a default of 1, whereas a missing one returns the
  // default.
  put(cd / "VarnOpts.dat", Bytes(200, 0));
  EXPECT_EQ(VxSaveLoad(2, 1), 0);
  std::filesystem::remove(cd / "VarnOpts.dat");
  EXPECT_EQ(VxSaveLoad(3, 1), 1);
  EXPECT_EQ(VxSaveLoad(3, 0), 0);
  EXPECT_EQ(VxSaveLoad(9, 1), 0);
}

// Adds nothing to the fixture; it gives the selection tests a suite name of their own.
class VxRaceSelection : public VxSeason {};

TEST_F(VxRaceSelection, CommitAndRestoreThroughTheGlobalBlock) {
  memset(&DAT_10ac5a48, 0, sizeof DAT_10ac5a48);
  // Every table byte holds its own index, so the values read below are the offsets used: 16 + 72 +
  // 2 = 90, and 91 for the byte after it.
  for (int i = 0; i < int(sizeof g_aVx0B3820); ++i) g_aVx0B3820[i] = uint8_t(i);
  g_vxRaceRules[3] = 0;
  g_vxPhase5BF8 = 2, DAT_10ac5c10 = 3, g_vxIdx5BFC = 1;
  g_7b324 = 1, g_7b32c = 2, g_7b328 = 3;
  g_VxCtrlCfg.device = 3;
  DAT_10ac5a48.ghost_b = 0x11;
  DAT_10ac5a48.ghost_a = 0x22;
  g_vxUnlockedCars = 0x100;
  g_vxUnlockedTracks = 0;
  int marker;
  EXPECT_EQ(VxRaceSettingsCommit(&marker), &marker);
  EXPECT_EQ(DAT_10ac5a48.round, 2);
  EXPECT_EQ(DAT_10ac5a48.season, 3);
  EXPECT_EQ(DAT_10ac5a48.device, 3);
  EXPECT_EQ(g_Vx0B380C, 16 + 3 * 24 + 1 * 2);  // the course table's bytes
  EXPECT_EQ(g_226e80, 16 + 3 * 24 + 1 * 2 + 1);
  // The block's bits join those already set: 0x100 and 0x11 give 0x111.
  EXPECT_EQ(g_vxUnlockedCars, 0x111);
  EXPECT_EQ(g_vxUnlockedTracks, 0x22);

  // The first and last of season 3's four scores; the restore adds them up to 12.
  DAT_10ac5a48.score[3 * 4 + 0] = 5;
  DAT_10ac5a48.score[3 * 4 + 3] = 7;
  g_vxPhase5BF8 = g_vxIdx5BFC = DAT_10ac5c10 = 0;
  g_VxCtrlCfg.device = 0;
  VxExt_1005FBC0(1);
  EXPECT_EQ(g_vxPhase5BF8, 2);
  EXPECT_EQ(DAT_10ac5c10, 3);
  EXPECT_EQ(g_vxIdx5C04, 1);
  EXPECT_EQ(g_VxCtrlCfg.active, g_VxCtrlCfg.tables[3]);
  EXPECT_STREQ(g_aVxAA2518, "3");
  EXPECT_STREQ(DAT_10ac46a0, "2");
  EXPECT_EQ(DAT_10ac5c1c, 12);

  DAT_10ac5c10 = 200;  // from a file: no course or score outside the table
  g_Vx0B380C = -1;
  VxRaceSettingsCommit(nullptr);
  EXPECT_EQ(g_Vx0B380C, -1);
  // Season 200 would start at score 800, so the total is expected to be 0.
  DAT_10ac5a48.season = 200;
  VxExt_1005FBC0(1);
  EXPECT_EQ(DAT_10ac5c1c, 0);
}

TEST_F(VxRaceSelection, ConfigurationIntoTheFrontEndSelections) {
  VxCtrlCfgInit(&g_VxCtrlCfg);
  // The codes run 3, 2, 1, 0, so a code cannot be mistaken for its index: kind 1 picks 2.
  for (int i = 0; i < 4; ++i) g_vxOptCodes[VX_OPT_PROFILE + i] = 3 - i;
  g_vxKind5D64 = 1;
  g_VxCtrlCfg.car_detail = 0;
  strcpy(g_VxCtrlCfg.player_name, "Driver");
  for (int i = 0; i < 12; ++i) g_VxCtrlCfg.option[i] = i;
  g_VxCtrlCfg.option[6] = 1;
  g_VxCtrlCfg.option[8] = 0x30;
  g_vxFreeCars = 0x01;
  VxSub1003E3A0();
  EXPECT_EQ(g_VxCtrlCfg.device, 2);  // profile 1 of the option codes, picked by the kind before the update
  EXPECT_EQ(g_vxSel5D7C, 1);
  EXPECT_EQ(DAT_10ac5d78, 0);
  EXPECT_STREQ(vx_blockdata_10AC3E80, "Driver");
  EXPECT_EQ(g_vxKind5D64, 2);  // a stored control kind 1 comes back as 2
  EXPECT_EQ(DAT_10ac5d60, 2);
  EXPECT_EQ(g_vxRaceSel.laps, 7);
  EXPECT_EQ(g_vxFreeCars, 0x31);
  EXPECT_EQ(g_vxNetCarClass, 11);
}

TEST_F(VxRaceSelection, ApplyingARaceStartRecord) {
  auto set = [](int at, int32_t v) { memcpy(g_a220B20 + at, &v, 4); };
  VxInit220B20();
  EXPECT_EQ(g_a220B20[0], 8);
  for (int i = 1; i < VX_RACE_START; ++i) ASSERT_EQ(g_a220B20[i], 0);

  // Season 0 with no open seasons: a season race, season 0's stages cleared.
  memset(&DAT_10ac5a48, 0, sizeof DAT_10ac5a48);
  // Distinct values at distinct offsets show which field lands where: the 2 at offset 8 goes to
  // g_vxIdx5BFC, the 5 at 16 to g_Vx0B380C and the 3 at 20 to g_226e80. Offset 4, the season,
  // stays 0.
  memset(g_a220B20, 0, sizeof g_a220B20);
  set(8, 2), set(12, 1), set(16, 5), set(20, 3), set(36, 1234);
  g_aVxA9DBD8[4] = 0;
  // A season has four entries, so indexes 1, 2 and 3 belong to season 0 and must be cleared, while
  // 4 is the next season's first.
  block[0].stage_result[1] = 9, block[1].score[2] = 9, DAT_10ac5a48.value[3] = 9, block[0].value[4] = 9;
  g_vxRaceRules[3] = 2;
  EXPECT_EQ(VxSeasonApply(), 1);
  EXPECT_EQ(g_vxRaceRules[3], 0);
  EXPECT_EQ(DAT_10ac5c0c, 1);
  EXPECT_EQ(g_226e80, 3);
  EXPECT_EQ(g_Vx0B380C, 5);
  EXPECT_EQ(g_vxIdx5BFC, 2);
  EXPECT_EQ(g_vxTime5C20, 1234u);
  EXPECT_EQ(memcmp(DAT_10ac5928, g_a220B20, VX_RACE_START), 0);
  EXPECT_EQ(block[0].stage_result[1] + block[1].score[2] + DAT_10ac5a48.value[3], 0);
  EXPECT_EQ(block[0].value[4], 9);  // the next season's stages stay
  EXPECT_STREQ(g_aVxAA2518, "2");

  // A season beyond the open ones: the one-car mode, and the front end closes.
  set(4, 3);
  g_aVxA9DBD8[4] = 1;
  EXPECT_EQ(VxSeasonApply(), 0);
  EXPECT_EQ(g_vxRaceRules[3], 5);

  // A stage under way: applied, nothing else decided.
  DAT_10ac5a48.stage = 1;
  // The record still names season 3, which was refused just above; the stage under way is what
  // makes this call succeed and leave the mode at 0.
  g_vxRaceRules[3] = 0;
  EXPECT_EQ(VxSeasonApply(), 1);
  EXPECT_EQ(g_vxRaceRules[3], 0);
}
