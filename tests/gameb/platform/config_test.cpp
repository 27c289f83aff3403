// The ini file, the command line and the cfg file.
#include "files_fixture.h"

#include "gameb/net/net.h"
#include "gameb/platform/config.h"
#include "gameb/race/race.h"

#include <sys/resource.h>
#include <csignal>
#include <cstring>

using namespace VX_NS;

// Checks how settings reach the global control record and the race globals from three sources, and
// how the record survives on disk. Every test starts from the fixture's SetUp, which gives the
// default bindings recognisable codes, sets up the global record and resolves the base folders.
// The first two tests feed FUN_10007f40 an ini file and a command line and then read the globals.
// The later ones mostly write a sample record with VxGlCfgSave, sometimes damage the file, and
// read it back with VxCtrlCfgReadFile.
class VxConfig : public VxFolders {
 protected:
  void SetUp() override {
    VxFolders::SetUp();
    // Each binding gets its own code, so a test can tell which table and action it came from:
    // table 2, action 0 gives 0x201, and table 0, action 27 gives 28. The added 1 keeps code 0
    // free to mean an entry that was not filled.
    for (int t = 0; t < 4; ++t)
      for (int a = 0; a < VX_CTRL_ACTIONS; ++a) g_VxCtrlDefaults[t][a] = {uint16_t(t * 256 + a + 1), 0, 0};
    VxCtrlCfgInitGlobal();
    VxBaseDirInit();
  }
};

TEST_F(VxConfig, IniKeysSetTheirGlobals) {
  put(cd / "VEXMOOR.INI", std::string("PlayMusic=2\n"
                                      "NetworkPlay=\n"
                                      "chosenTrack=3\r\n"
                                      "chosenTrack=7\n"
                                      "gameMode=  5x\n"
                                      "ReadJoystick=7\n"
                                      "TrackDir=d:\\tracks\\\n"
                                      "some other line\n"
                                      "SpeedSensitiveX=3\n"
                                      "D3DDrawCarShadow=0\n"
                                      "PlaySFX=1\n"
                                      "RunBenchmark=1\n"
                                      "CarDir=d:\\cars"));
  // Both globals start non-zero: the 0 read back below must then come from the empty NetworkPlay
  // value, and the 4 shows that none of these lines writes DAT_100b2e6c.
  g_vxRaceNet = 9;
  DAT_100b2e6c = 4;
  EXPECT_EQ(FUN_10007f40(nullptr), 1);
  EXPECT_EQ(DAT_1007b074, 2);          // the EAR channel
  EXPECT_EQ(g_vxRaceNet, 0);           // a key without digits gives 0
  EXPECT_EQ(g_Vx0B380C, 7);            // the last of a repeated key
  // Leading blanks are skipped and the number ends at the first character that is not a digit, so
  // "  5x" reads as 5.
  EXPECT_EQ(g_vxRaceRules[3], 5);
  EXPECT_EQ(g_VxCtrlCfg.device, 7);
  EXPECT_EQ(g_VxCtrlCfg.active, g_VxCtrlCfg.tables[0]);  // 7 selects the keyboard table
  EXPECT_STREQ(g_aVxCfgTrackDir, "d:\\tracks\\");
  EXPECT_STREQ(g_aVxCfgCarDir, "d:\\cars");  // the last line has no line feed to drop
  EXPECT_EQ(DAT_100b2e6c, 4);
  EXPECT_EQ(DAT_10396eb0, 1);
  EXPECT_EQ(vx_cfg_play_sfx(), 1);
  EXPECT_EQ(g_demoFlag, 1);
  EXPECT_STREQ(g_aVxCfgIniPath, "c:\\Vexmoor.ini");
}

TEST_F(VxConfig, CommandLineTakesEachKeysFirstOccurrence) {
  put(cd / "vexmoor.ini", std::string("chosenCar=1\nReadJoystick=1\n"));
  // The command line overrides the ini file's chosenCar=1 and ReadJoystick=1. Where the ini file
  // lets the last of a repeated key win, here the first one counts, so chosenCar is 4 and not 9.
  EXPECT_EQ(FUN_10007f40("chosenCar=4 szPlayerName=Bob chosenCar=9 ReadJoystick=2 cPlayers=2 btire=3"), 1);
  EXPECT_EQ(g_226e7c, 4);
  EXPECT_STREQ(g_VxCtrlCfg.net_name, "Bob");
  EXPECT_EQ(g_VxCtrlCfg.device, 2);
  EXPECT_EQ(g_VxCtrlCfg.active, g_VxCtrlCfg.tables[2]);
  EXPECT_EQ(g_vxCfgPlayers, 2);
  EXPECT_EQ(DAT_10226a40, 3);
  // The name stops at the line feed, so "more" is not part of it.
  FUN_10007f40("szPlayerName=Ann\nmore");
  EXPECT_STREQ(g_VxCtrlCfg.net_name, "Ann");
  EXPECT_EQ(g_VxCtrlCfg.device, 1);  // from the ini file, read again first
  EXPECT_EQ(FUN_10007f40(""), 1);
}

// Starts from the defaults and changes fields across the whole record. The device and active must
// agree, because the reader derives active from the device.
static VxCtrlCfg sample_record() {
  VxCtrlCfg r;
  VxCtrlCfgInit(&r);
  r.device = 3;
  r.active = r.tables[3];
  r.object_detail = 0;
  r.force_feedback = 5;
  strcpy(r.player_name, "Player");
  strcpy(r.net_name, "Net name");
  r.width = 800;
  r.height = 600;
  r.refresh = 75;
  r.reserved[3] = 9;
  for (int i = 0; i < 12; ++i) r.option[i] = 100 + i;
  strcpy(r.conn_a, "10.0.0.1");
  strcpy(r.conn_b, "47624");
  r.scene_detail = 0;
  r.tables[2][5] = {0x8100, 30, 31};
  return r;
}

// The bytes the file carries: everything but 676..687 and 2172..2175.
static void expect_same_carried(const VxCtrlCfg& a, const VxCtrlCfg& b) {
  const uint8_t* pa = reinterpret_cast<const uint8_t*>(&a);
  const uint8_t* pb = reinterpret_cast<const uint8_t*>(&b);
  // The comparison is bytewise, so the bytes behind a text's terminator count too; both records
  // have to grow from the same initial state.
  EXPECT_EQ(memcmp(pa, pb, 676), 0);
  EXPECT_EQ(memcmp(pa + 688, pb + 688, 2172 - 688), 0);
}

TEST_F(VxConfig, CfgFileRoundTrip) {
  VxCtrlCfg r = sample_record();
  ASSERT_EQ(VxGlCfgSave(&r, "c:\\Vexmoor.cfg"), 1);
  Bytes f = get(save / "vexmoor.cfg");
  ASSERT_EQ(f.size(), size_t(VX_CFG_FILE_SIZE));
  EXPECT_EQ(f[4], 2);  // version
  EXPECT_EQ(memcmp(&f[20], "Player", 6), 0);
  EXPECT_EQ(f[1492], 3);  // the device selector after the player texts
  VxCtrlCfg back;
  VxCtrlCfgInit(&back);
  EXPECT_EQ(VxCtrlCfgReadFile(&back, "c:\\Vexmoor.cfg"), 1);
  expect_same_carried(r, back);
  // The pointer is worked out again from the device, 3, and points into the record that was read,
  // not into the one that was saved.
  EXPECT_EQ(back.active, back.tables[3]);
}

TEST_F(VxConfig, DamagedCfgFilesGiveTheDefaultsAndAreKeptAside) {
  VxCtrlCfg r = sample_record();
  ASSERT_EQ(VxGlCfgSave(&r, "Vexmoor.cfg"), 1);
  Bytes good = get(save / "vexmoor.cfg");
  VxCtrlCfg defaults;
  VxCtrlCfgInit(&defaults);
  Bytes v1 = good;
  v1[4] = 1;
  Bytes magic = good;
  magic[0] ^= 1;
  Bytes cut(good.begin(), good.end() - 1);
  // Counts the files set aside: the first is named .bad, the next two .bad2 and .bad3.
  int kept = 0;  // a second damaged file does not replace the first one set aside
  for (const Bytes& bad : {v1, magic, cut}) {
    put(save / "vexmoor.cfg", bad);
    // Starts from the sample values, so finding the defaults afterwards proves that the failed
    // read wrote them.
    VxCtrlCfg back = sample_record();
    EXPECT_EQ(VxCtrlCfgReadFile(&back, "Vexmoor.cfg"), 0);
    expect_same_carried(back, defaults);
    EXPECT_EQ(back.active, back.tables[0]);
    EXPECT_FALSE(std::filesystem::exists(save / "vexmoor.cfg"));
    EXPECT_EQ(get(save / ("vexmoor.cfg.bad" + (++kept > 1 ? std::to_string(kept) : ""))), bad);
  }
  VxCtrlCfg untouched = sample_record();
  EXPECT_EQ(VxCtrlCfgReadFile(&untouched, "Vexmoor.cfg"), 0);  // missing: the record stays
  VxCtrlCfg expect = sample_record();
  expect_same_carried(untouched, expect);
}

TEST_F(VxConfig, CfgTextsFromTheFileEndInsideTheirFields) {
  VxCtrlCfg r = sample_record();
  // Fills the whole field and leaves no terminator; the reader has to put one in the last byte,
  // which costs the text one character.
  memset(r.player_name, 'x', sizeof r.player_name);
  memset(r.conn_b, 'y', sizeof r.conn_b);
  ASSERT_EQ(VxGlCfgSave(&r, "Vexmoor.cfg"), 1);
  VxCtrlCfg back;
  ASSERT_EQ(VxCtrlCfgReadFile(&back, "Vexmoor.cfg"), 1);
  EXPECT_EQ(strlen(back.player_name), sizeof back.player_name - 1);
  EXPECT_EQ(strlen(back.conn_b), sizeof back.conn_b - 1);
}

TEST_F(VxConfig, AFailedWriteKeepsThePreviousFile) {
  VxCtrlCfg r = sample_record();
  ASSERT_EQ(VxGlCfgSave(&r, "Vexmoor.cfg"), 1);
  Bytes before = get(save / "vexmoor.cfg");
  // The size limit and the ignored signal stay in the child process. With SIGXFSZ ignored, going
  // past the limit makes the write fail instead of killing the process, so VxGlCfgSave gets to
  // return 0.
  EXPECT_EXIT(
      {
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim;  // the new file cannot grow past 1000 bytes
        lim.rlim_cur = lim.rlim_max = 1000;
        setrlimit(RLIMIT_FSIZE, &lim);
        VxCtrlCfg other = sample_record();
        other.width = 1;
        _exit(VxGlCfgSave(&other, "Vexmoor.cfg") == 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(get(save / "vexmoor.cfg"), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(save), {}), 1) << "no temporary left";
}

TEST_F(VxConfig, DefaultTablesByDevice) {
  VxCtrlCfg r = sample_record();
  // Cleared tables show which one is filled: device 2 must leave table 0 at zero, and device 9
  // must fill table 0 and leave table 1 alone.
  memset(r.tables, 0, sizeof r.tables);
  VxCtrlCfgLoadDefaults(&r, 2);
  EXPECT_EQ(r.tables[2][0].code, 0x201);
  EXPECT_EQ(r.tables[0][0].code, 0);
  VxCtrlCfgLoadDefaults(&r, 9);  // anything else means the keyboard
  EXPECT_EQ(r.tables[0][27].code, 28);
  EXPECT_EQ(r.tables[1][0].code, 0);
}
