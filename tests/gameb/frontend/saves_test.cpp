// Save slots: file names, the scan and count, the next name, the names file,
// beginning a season or a time attack from a slot and naming a save.
#include <cstring>
#include <string>

#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/namelist.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/phase.h"
#include "gameb/frontend/root.h"
#include "gameb/frontend/saves.h"
#include "gameb/platform/season.h"
#include "gameb/race/race.h"
#include "tests/gameb/frontend/handoff_double.h"
#include "tests/gameb/platform/files_fixture.h"

using namespace VX_NS;

namespace {

// Runs the save-slot code against real files in the fixture's save folder, from building a slot's
// file name to loading the slot and naming it. The fixture attaches two season blocks to the race
// cars and boots the menu root, whose two name lists hold the season names (0) and the time-attack
// names (1). Seasons are written from block 0 and car 0's tail into the file named by a global,
// then loaded back through the slot functions. Files with values out of range must end up renamed
// with .bad and leave no season begun.
class Saves : public VxFolders {
 protected:
  VxSeasonBlock block[2];

  void SetUp() override {
    VxFolders::SetUp();
    memset(block, 0, sizeof block);
    g_aVxRaceCar[0].season = &block[0];
    g_aVxRaceCar[1].season = &block[1];
    g_track = 0;
    // The boot creates the root phase that names() reads, so it must succeed before a test touches
    // a list.
    ASSERT_EQ(VxUiBootPreLoopGate(), 1);
    g_vxSeasonBegun = 0;
    g_AB94 = -1;
  }
  void TearDown() override {
    g_track = 0;
    VxPhaseShutdown_10048B20(0);
    // The blocks are members of the fixture and die with it, so the global car records must let go
    // of them here.
    g_aVxRaceCar[0].season = g_aVxRaceCar[1].season = nullptr;
    VxFolders::TearDown();
  }
  static VxNameList* names(int32_t kind) { return g_2908->names[kind]; }
  // A save file whose last 128 bytes are the trailer (zero filled).
  void put_save(const std::string& name, const std::string& trailer, size_t head = 40) {
    // With the default head the file is 40 + 128 = 168 bytes. A trailer of 128 characters or more
    // fills its area and leaves no terminating zero.
    Bytes b(head, 0x11);
    Bytes t(128, 0);
    memcpy(t.data(), trailer.data(), std::min<size_t>(trailer.size(), 128));
    b.insert(b.end(), t.begin(), t.end());
    put(save / name, b);
  }
  // A season file of slot n written by the season writer.
  void write_season(int32_t n, uint8_t stage, uint8_t cls, uint8_t round, const char* name) {
    uint8_t* b = reinterpret_cast<uint8_t*>(&block[0]);
    // Bytes 0, 4 and 5 of the block hold the stage, class and round, the same bytes that beginning
    // a season reads back.
    b[0] = stage, b[4] = cls, b[5] = round;
    memset(g_aVxRaceCar[0].tail, 0, 128);
    snprintf(reinterpret_cast<char*>(g_aVxRaceCar[0].tail), 128, "%s", name);
    // The writer takes no arguments, so the target name must be in g_szVxSeasonFile first. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(vx_season_slot_file(n, g_szVxSeasonFile, sizeof g_szVxSeasonFile), 1);
    ASSERT_EQ(VxMenuSub100709A0(), 1);
  }
};

// Slots 0 to 99 have file names; 100 and -1 are refused by both functions.
TEST_F(Saves, SlotFileNames) {
  const struct {
    int32_t n;
    const char* season;
    const char* ta;
  } cases[] = {{0, "VarnSeason0.vxf", "TimeAttack0.grf"},
               {12, "VarnSeason12.vxf", "TimeAttack12.grf"},
               {99, "VarnSeason99.vxf", "TimeAttack99.grf"},
               {100, "", ""},
               {-1, "", ""}};
  for (const auto& c : cases) {
    char s[64] = "", t[64] = "";
    EXPECT_EQ(vx_season_slot_file(c.n, s, sizeof s), c.season[0] != 0);
    EXPECT_EQ(vx_ta_slot_file(c.n, t, sizeof t), c.ta[0] != 0);
    if (c.season[0]) {
      EXPECT_STREQ(s, c.season);
      EXPECT_STREQ(t, c.ta);
    }
  }
  char tiny[8];
  // "VarnSeason1.vxf" needs 16 bytes with its terminator. A buffer of 8 gets a refusal, not a
  // shortened name that would point at another file.
  EXPECT_EQ(vx_season_slot_file(1, tiny, sizeof tiny), 0);
}

TEST_F(Saves, CountingMatchingFiles) {
  // The result is the number of matches minus one, the last slot in use: -1 for none, 2 for three
  // files, and at most 99 even when 150 match. The files are in lower case, so matching also has
  // to ignore case.
  EXPECT_EQ(VxFileCountMatching("VarnSeason*.vxf"), -1);
  for (int i = 0; i < 3; ++i) put_save("varnseason" + std::to_string(i) + ".vxf", "S");
  EXPECT_EQ(VxFileCountMatching("VarnSeason*.vxf"), 2);
  for (int i = 3; i < 150; ++i) put_save("varnseason" + std::to_string(i) + ".vxf", "S");
  EXPECT_EQ(VxFileCountMatching("VarnSeason*.vxf"), 99);
}

TEST_F(Saves, TheScanNamesValidSlotsOnly) {
  put_save("varnseason3.vxf", "Alice");
  put_save("varnseason150.vxf", "Out of range");
  put_save("varnseason-1.vxf", "Negative");
  put_save("varnseasonx.vxf", "No number");
  put(save / "varnseason4.vxf", std::string(100, 'S'));  // under 128 bytes: no name
  put_save("varnseason5.vxf", std::string(128, 'X'));    // an unterminated trailer
  put_save("varnseason07.vxf", "Leading zero");
  // The name is remembered because slot 4's file is too short to hold a trailer, and the scan must
  // then leave the entry as it was.
  const std::string before = names(0)->names[4];
  g_vxGate5BA0 = 1;
  EXPECT_EQ(names(0)->vtbl->ScanTrailers(names(0), "VarnSeason*.vxf"), 1);
  g_vxGate5BA0 = 0;
  EXPECT_STREQ(names(0)->names[3], "Alice");
  EXPECT_EQ(names(0)->names[4], before);
  // The unterminated trailer is cut to 127 characters to make room for the terminator.
  EXPECT_EQ(std::string(names(0)->names[5]), std::string(127, 'X'));
  EXPECT_STREQ(names(0)->names[7], "Leading zero");
  // The refused files must not show up under any slot, for instance through a number that was
  // wrapped or read as 0.
  for (const char* n : names(0)->names) {
    EXPECT_STRNE(n, "Out of range");
    EXPECT_STRNE(n, "Negative");
  }
  EXPECT_EQ(names(0)->vtbl->ScanTrailers(names(0), "Nothing*.vxf"), 0);
  // While the root shows time attack, a ghost's name goes to that list.
  VxSaveSlotNameSet_10055C50("TimeAttack7.grf", "Seven");
  EXPECT_STREQ(names(1)->names[7], "Seven");
  EXPECT_STRNE(names(0)->names[7], "Seven");
}

TEST_F(Saves, TheNextNameOfAPattern) {
  // The list comes from calloc, so no constructor runs and VxNameListInit has to set it up before
  // its vtbl is used.
  VxNameList* list = static_cast<VxNameList*>(calloc(1, sizeof(VxNameList)));
  VxNameListInit(list);
  char pattern[] = "VarnSeasonXX.vxf";
  char out[VX_NAME_LEN];
  ASSERT_EQ(list->vtbl->NextName(list, pattern, out), 1);
  EXPECT_STREQ(out, "VarnSeason0001.vxf");
  EXPECT_STREQ(pattern, "VarnSeason00.vxf");
  // NextName writes into the pattern, turning XX into 00, so the pattern is restored before each
  // further call.
  snprintf(pattern, sizeof pattern, "%s", "VarnSeasonXX.vxf");
  snprintf(list->names[2], VX_NAME_LEN, "%s", "VarnSeason0041.vxf");
  snprintf(list->names[9], VX_NAME_LEN, "%s", "VarnSeason0007.vxf");  // the last one after the pattern counts
  ASSERT_EQ(list->vtbl->NextName(list, pattern, out), 1);
  // Slot 9's 0007 decides the result, 0008, although slot 2 holds the higher number 0041.
  EXPECT_STREQ(out, "VarnSeason0008.vxf");
  // A name with a long extension: the extension is bounded.
  std::string longer = "VarnSeason0009." + std::string(240, 'e');
  snprintf(list->names[9], VX_NAME_LEN, "%s", longer.c_str());
  snprintf(pattern, sizeof pattern, "%s", "VarnSeasonXX.vxf");
  ASSERT_EQ(list->vtbl->NextName(list, pattern, out), 1);
  // The number is not kept to a fixed width: 0009 is followed by 00010, with five digits.
  EXPECT_EQ(std::string(out).rfind("VarnSeason00010.", 0), 0u) << out;
  EXPECT_LT(strlen(out), size_t(VX_NAME_LEN));
  // A number past 32 bits is read as its 32-bit value, without overflowing.
  snprintf(list->names[9], VX_NAME_LEN, "%s", "VarnSeason2147483647.vxf");
  snprintf(pattern, sizeof pattern, "%s", "VarnSeasonXX.vxf");
  // One more than 2147483647 does not fit a signed 32-bit integer. Only the prefix is checked,
  // which leaves the resulting number open.
  ASSERT_EQ(list->vtbl->NextName(list, pattern, out), 1);
  EXPECT_EQ(std::string(out).rfind("VarnSeason", 0), 0u) << out;
  snprintf(list->names[9], VX_NAME_LEN, "%s", "VarnSeason99999999999999999999999.vxf");
  snprintf(pattern, sizeof pattern, "%s", "VarnSeasonXX.vxf");
  ASSERT_EQ(list->vtbl->NextName(list, pattern, out), 1);
  EXPECT_LT(strlen(out), size_t(VX_NAME_LEN));
  list->vtbl->DeleteDtor(list, 1);
}

TEST_F(Saves, TheNamesFileAndReadingANameBack) {
  snprintf(names(0)->names[2], VX_NAME_LEN, "%s", "Short");
  memset(names(0)->names[3], 'L', 150);
  names(0)->names[3][150] = 0;
  ASSERT_EQ(VxSeasonNamesWrite(0), 1);
  const Bytes f = get(save / "varnnames.dat");
  // The file is 100 records of 100 bytes, so slot n starts at n * 100: slot 2 at 200 and slot 3 at
  // 300. A name of 150 characters keeps 99 and a zero at byte 399, and cannot run into slot 4.
  ASSERT_EQ(f.size(), size_t(100 * 100));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[200])), "Short");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[300]), 99), std::string(99, 'L'));
  EXPECT_EQ(f[399], 0);

  put_save("varnseason6.vxf", "mixed Case");
  EXPECT_EQ(VxSeasonNameRead(6), 1);
  // Reading a name back converts it to upper case.
  EXPECT_STREQ(names(0)->names[6], "MIXED CASE");
  const std::string kept = names(0)->names[8];
  put(save / "varnseason8.vxf", std::string(20, 'S'));  // a short read keeps the name
  EXPECT_EQ(VxSeasonNameRead(8), 1);
  EXPECT_EQ(names(0)->names[8], kept);
  // The function returns 1 here, for the short file and for slot 100 alike, so callers cannot use
  // the result to learn whether a name was read.
  EXPECT_EQ(VxSeasonNameRead(9), 1);  // no file
  EXPECT_EQ(VxSeasonNameRead(100), 1);
}

TEST_F(Saves, BeginningASeasonFromASlot) {
  for (int c = 0; c < VX_CLASSES; ++c)
    for (int i = 0; i < 4; ++i) g_aVxClassPoints[c][i] = uint16_t(10 * c + i), g_aVxClassStart[c][i] = uint8_t(c + i);
  write_season(3, 1, 2, 3, "My season");
  // Clearing the block after writing ensures that the values checked below come from the file.
  memset(block, 0, sizeof block);
  ASSERT_EQ(VxSaveBeginVarnSeason(nullptr, 3), 1);
  EXPECT_EQ(g_vxSeasonBegun, 1);
  EXPECT_EQ(g_vxSeasonLoaded, 1);
  EXPECT_EQ(DAT_10ac5c10, 2);   // class: byte 4
  EXPECT_EQ(g_vxIdx5BFC, 3);    // round: byte 5
  EXPECT_EQ(g_vxPhase5BF8, 1);  // stage: byte 0
  // The two texts count from 1: stage 1 is shown as "2" and round 3 as "4".
  EXPECT_STREQ(g_aVxAA2518, "2");
  EXPECT_STREQ(DAT_10ac46a0, "4");
  // The total is the sum of class 2's four points, 20 + 21 + 22 + 23 = 86.
  EXPECT_EQ(DAT_10ac5c1c, 20 + 21 + 22 + 23);
  // Class 2 starts as {2, 3, 4, 5}; adding one to the first three gives {3, 4, 5, 5}.
  const uint8_t want[4] = {3, 4, 5, 5};  // the class's start bytes, the first three stepped
  EXPECT_EQ(memcmp(g_vxVal5A40, want, 4), 0);
  EXPECT_EQ(g_aVxClassCur[3], 23);
  EXPECT_EQ(g_vxRaceRules[3], 0);
  EXPECT_EQ(VxSaveBeginVarnSeason(nullptr, 4), 0);  // no file
  EXPECT_EQ(VxSaveBeginVarnSeason(nullptr, 120), 0);
}

TEST_F(Saves, ASeasonOutOfRangeIsKeptAsideAndRefused) {
  const struct {
    uint8_t cls, round;
  } bad[] = {{6, 0}, {255, 1}, {1, 5}, {0, 200}};
  for (const auto& b : bad) {
    // The season writer produces the file, so it is well formed and only the class or round can be
    // the reason for refusing it.
    write_season(2, 0, b.cls, b.round, "Damaged");
    const Bytes file = get(save / "varnseason2.vxf");
    memset(block, 0x33, sizeof block);
    g_vxSeasonBegun = 0;
    EXPECT_EQ(VxSaveBeginVarnSeason(nullptr, 2), 0) << int(b.cls) << " " << int(b.round);
    EXPECT_EQ(g_vxSeasonBegun, 0);
    EXPECT_FALSE(std::filesystem::exists(save / "varnseason2.vxf"));
    // The file is renamed, not rewritten: the .bad copy must match the original byte for byte.
    EXPECT_EQ(get(save / "varnseason2.vxf.bad"), file);
    // Without this, the next case could pass on the copy left by the previous one.
    std::filesystem::remove(save / "varnseason2.vxf.bad");
  }
  // A wrong checksum: the loader keeps it aside.
  write_season(2, 0, 1, 1, "Bad sum");
  Bytes file = get(save / "varnseason2.vxf");
  // Class and round are both 1 here, so the flipped byte can only be caught by the checksum.
  file[100] ^= 0xFF;
  put(save / "varnseason2.vxf", file);
  EXPECT_EQ(VxSaveBeginVarnSeason(nullptr, 2), 0);
  EXPECT_TRUE(std::filesystem::exists(save / "varnseason2.vxf.bad"));
}

TEST_F(Saves, ATimeAttackRunFromASlot) {
  g_aVxRaceBeginRec[0] = 3;
  g_aVxRaceBeginRec[1] = 4;
  g_aVxRaceBeginRec[7] = 2;
  ASSERT_EQ(vx_ta_slot_file(5, g_szVxGhostFile, sizeof g_szVxGhostFile), 1);
  g_vxRaceSel.laps = 6;
  ASSERT_EQ(VxGhostSave(), 1);
  // The laps are zeroed after saving so that the 6 expected below has to come from the ghost file.
  g_vxRaceSel.laps = 0;
  // The ghost loader fills the race-begin record and car 0's settings from the file.
  ASSERT_EQ(VxSaveBeginTimeAttack(nullptr, 5), 1);
  EXPECT_EQ(g_vxTaLoaded, 1) << "the load screen's go row is enabled";
  EXPECT_EQ(g_vxRaceSel.track, 3);
  EXPECT_EQ(DAT_10ac5d58, 2);
  EXPECT_EQ(g_vxRaceSel.laps, 6);
  EXPECT_EQ(g_vxRaceRules[3], 2);
  EXPECT_EQ(VxSaveBeginTimeAttack(nullptr, 6), 0);  // no file
  // A failed load also drops the run loaded before it, so the go row cannot continue with old
  // data.
  EXPECT_EQ(g_vxTaLoaded, 0) << "nothing loaded: the go row is disabled again";
  g_aVxRaceBeginRec[0] = 255;  // saved without a run: no ghost, but not damaged
  // VxGhostSave writes to the file named by this global, so slot 5 is selected again after the
  // attempt on slot 6.
  ASSERT_EQ(vx_ta_slot_file(5, g_szVxGhostFile, sizeof g_szVxGhostFile), 1);
  ASSERT_EQ(VxGhostSave(), 1);
  EXPECT_EQ(VxSaveBeginTimeAttack(nullptr, 5), 0);
  EXPECT_TRUE(std::filesystem::exists(save / "timeattack5.grf"));
  // Each pair breaks one limit: 15 is too high for the track byte, and 32 is too high for the byte
  // after it.
  for (const auto& r : {std::pair<uint8_t, uint8_t>{15, 0}, {0, 32}}) {
    g_aVxRaceBeginRec[0] = r.first, g_aVxRaceBeginRec[1] = r.second;
    ASSERT_EQ(VxGhostSave(), 1);
    EXPECT_EQ(VxSaveBeginTimeAttack(nullptr, 5), 0);
    EXPECT_TRUE(std::filesystem::exists(save / "timeattack5.grf.bad"));
    std::filesystem::remove(save / "timeattack5.grf.bad");
  }
  // The record is global; 255 leaves it marked as holding no run.
  g_aVxRaceBeginRec[0] = 255;
}

TEST_F(Saves, NamingASave) {
  VxUiCtl* holder = vx_ctl_new();
  VxTextList* l = &holder->list;
  // Six rows are added so that row 4, the slot being named, exists in the list.
  for (int i = 0; i < 6; ++i) l->vtbl->Add(l, "", 0, 1, &g_aVxTextRect[10], 1);
  vx_text_set(&l->rows[4], "Bob");
  g_AB94 = 4;
  EXPECT_EQ(VxSaveNameCommitVarnSeason(l, 4), 0);  // nothing begun
  g_vxSeasonBegun = 1;
  uint8_t* b = reinterpret_cast<uint8_t*>(&block[0]);
  memset(b, 0x44, 512);
  // Class and round at 0 mark the season as not started, even though the stage byte is still 0x44.
  b[4] = b[5] = 0;  // a season not started: its results are cleared
  g_test_seasons_saved = 0;
  ASSERT_EQ(VxSaveNameCommitVarnSeason(l, 4), 1);
  EXPECT_EQ(g_vxSeasonSaved, 1);
  EXPECT_EQ(g_test_seasons_saved, 1);
  EXPECT_STREQ(names(0)->names[4], "Bob");
  const Bytes f = get(save / "varnseason4.vxf");
  ASSERT_EQ(f.size(), size_t(VX_SEASON_FILE_SIZE));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[f.size() - 128])), "Bob");
  // Block byte i lies at file offset 8 + i. Bytes 6 to 175 are cleared except 78 and 79, which
  // keep their 0x44.
  for (int i = 6; i < 176; ++i) ASSERT_EQ(f[8 + i], (i == 78 || i == 79) ? 0x44 : 0) << i;
  // A cancel gives the row the default name.
  snprintf(g_szVxDefaultName, sizeof g_szVxDefaultName, "%s", "NEW SAVE");
  // The cancel passes -1 as the row, so the row to reset comes from g_AB94, still 4. It returns 1,
  // as a commit does.
  EXPECT_EQ(VxSaveNameCommitVarnSeason(l, -1), 1);
  EXPECT_STREQ(l->rows[4].text, "NEW SAVE");
  // A time-attack name goes into the ghost file, a new run's too (nothing
  // was loaded: its result screen saves it).
  g_vxSeasonBegun = 0;
  vx_text_set(&l->rows[4], "Lap");
  ASSERT_EQ(VxSaveNameCommitTimeAttack(l, 4), 1);
  EXPECT_EQ(g_vxGhostSaved, 1);
  EXPECT_STREQ(names(1)->names[4], "Lap");
  EXPECT_TRUE(std::filesystem::exists(save / "timeattack4.grf"));
  g_szVxDefaultName[0] = 0;
  holder->vtbl->Delete(holder, 1);
}

}  // namespace
