// Sound effects: the WAV reader's chunk walk and its errors, the gain word's
// volume and pan, the device mapping, Doppler and pan, the engine step, the
// surface ramp, the bank loaded from the effects folder with its base-rate
// voices, the source update, and a ten-car race.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/lu_tick.h"
#include "gameb/frontend/model.h"
#include "gameb/platform/config.h"
#include "gameb/platform/sound.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/race/sound.h"
#include "gameb/race/sound_car.h"
#include "gameb/race/wav.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/frame.h"
#include "gameb/scene/scene.h"
#include "tests/fixtures/gameb_wav.h"
#include "tests/gameb/platform/files_fixture.h"

using namespace VX_NS;

namespace {

// Runs the parser over an in-memory file and hands back its return code. On success it copies out
// what the caller asked for and frees both buffers, so a test never owns parser memory; on an
// error fmt and n keep the values they had.
int32_t parse(const std::vector<uint8_t>& f, std::vector<uint8_t>* fmt = nullptr, uint32_t* n = nullptr) {
  uint8_t *pcm, *format;
  uint32_t size;
  const int32_t rc = vx_wav_parse(f.data(), uint32_t(f.size()), &pcm, &size, &format);
  if (rc == 0) {
    if (fmt) {
      // The count of extra bytes is little-endian at offset 16, so the copied block is 18 bytes
      // plus that count. The default file has a fmt body of only 16 bytes, since its data tag sits
      // at 12 + 8 + 16 = 36, yet the block handed back must still hold the two count bytes.
      const uint16_t extra = uint16_t(format[16] | format[17] << 8);
      fmt->assign(format, format + 18 + extra);
    }
    if (n) *n = size;
    free(pcm);
    free(format);
  } else {
    // Both pointers start uninitialised in this helper, so finding null here means the parser
    // itself wrote them on the error path.
    EXPECT_EQ(pcm, nullptr);
    EXPECT_EQ(format, nullptr);
  }
  return rc;
}

TEST(Wav, ChunksAndErrors) {
  // Each damaged file is a fresh default file with a few bytes changed. The offsets used below are
  // 0 for RIFF, 4 for its size, 8 for WAVE, 12 for the fmt tag, 16 for the fmt size and 36 for the
  // data tag.
  auto with = [](auto edit) {
    std::vector<uint8_t> b = vx_wav_file(VxWavSpec{});
    edit(b);
    return b;
  };
  VxWavSpec odd;
  odd.odd_chunk = true;
  VxWavSpec pcm_extra;
  pcm_extra.extra = 4;
  VxWavSpec adpcm;
  adpcm.tag = 2;
  adpcm.extra = 6;
  VxWavSpec cut;
  // The data chunk claims 1000 bytes while the file holds far fewer, so the claim runs past the
  // end.
  cut.data_claim = 1000;
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    int32_t rc;
    uint16_t extra;
  } cases[] = {
      {"plain PCM", vx_wav_file(VxWavSpec{}), 0, 0},
      {"fmt after an odd chunk", vx_wav_file(odd), 0, 0},
      {"PCM keeps no extra bytes", vx_wav_file(pcm_extra), 0, 0},
      {"tag 2 keeps its extra bytes", vx_wav_file(adpcm), 0, 6},
      {"seven bytes", std::vector<uint8_t>(7, 'R'), VX_WAV_NO_CHUNK, 0},
      {"not RIFF", with([](auto& b) { b[0] = 'X'; }), VX_WAV_BAD_FORM, 0},
      {"not WAVE", with([](auto& b) { b[8] = 'X'; }), VX_WAV_BAD_FORM, 0},
      {"a RIFF size below 12", with([](auto& b) { b[4] = 8, b[5] = b[6] = b[7] = 0; }), VX_WAV_NO_CHUNK, 0},
      {"no fmt chunk", with([](auto& b) { b[12] = 'x'; }), VX_WAV_NO_CHUNK, 0},
      {"a format of 14 bytes", with([](auto& b) { b[16] = 14; }), VX_WAV_BAD_FORM, 0},
      {"no data chunk", with([](auto& b) { b[36] = 'x'; }), VX_WAV_NO_CHUNK, 0},
      {"data past the file", vx_wav_file(cut), VX_WAV_SHORT_DATA, 0},
      {"a chunk size that wraps", with([](auto& b) { b[12] = 'x', b[16] = b[17] = b[18] = b[19] = 0xFF; }),
       VX_WAV_NO_CHUNK, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> fmt;
    uint32_t n = 0;
    EXPECT_EQ(parse(c.file, &fmt, &n), c.rc);
    // An error row has no format or size to look at, because parse fills them only on success.
    if (c.rc) continue;
    EXPECT_EQ(n, 128u);
    ASSERT_EQ(fmt.size(), 18u + c.extra);
    EXPECT_EQ(fmt[16] | fmt[17] << 8, c.extra);
    // The fixture numbers the extra bytes upward from 0xE0, so tag 2 with six of them must give
    // 0xE0 to 0xE5 in order; a copy from a wrong offset would break the run.
    for (uint16_t i = 0; i < c.extra; ++i) EXPECT_EQ(fmt[18 + i], 0xE0 + i);
  }
}

TEST(Wav, MissingFile) {
  uint8_t *pcm, *format;
  uint32_t size;
  EXPECT_EQ(VxWavLoad("D:\\NOPE\\missing.wav", &size, &format, &pcm), VX_WAV_NO_FILE);
}

// Effects on, the device open, an empty bank, and camera 0 of car 0 at the
// origin looking along +y with +x to its side.
struct Sound : VxFolders {
  void SetUp() override {
    VxFolders::SetUp();
    // The switch is at byte 1036, which is element 259 of this array of four-byte values. It must
    // be on before anything loads or plays.
    DAT_100b51e4[1036 / 4] = 1;
    // The bank and its tables are globals that outlast a test, so rows left by the test before are
    // dropped before the new set-up.
    VxSndBankFree();
    VxSndTableClear();
    memset(g_0B6540, 0, sizeof g_0B6540);
    memset(g_aVxSfxDesc, 0, sizeof g_aVxSfxDesc);
    memset(g_aVxSfxRaceFile, 0, sizeof g_aVxSfxRaceFile);
    memset(g_aVxSfxEngineFile, 0, sizeof g_aVxSfxEngineFile);
    memset(g_aVxSfxEngineSuffix, 0, sizeof g_aVxSfxEngineSuffix);
    VxSndG18290FC = 0;
    ASSERT_EQ(VxSndDevOpen(), 1);
    g_vxSfxLevel = 255;
    g_vxSfxLastUi = -1;
    snprintf(g_aVxCfgSfxDir, sizeof g_aVxCfgSfxDir, "%s", "D:\\SFX\\");
    for (int k = 0; k < 16; ++k) {
      // Clearing the whole car also clears its index, so the index is written afterwards.
      memset(&g_aVxRaceCar[k], 0, sizeof(VxCar));
      g_aVxRaceCar[k].index = k;
    }
    cam.m[0] = 1.0f, cam.m[5] = 1.0f, cam.m[10] = 1.0f, cam.m[15] = 1.0f;
    // The camera is a member of the fixture, so this pointer is good only for the length of one
    // test.
    g_aVxRaceCar[0].camCur = &cam;
    g_aVxView[0].car = 0;
    g_vxMode0AA8B4 = 1;
    g_VxX06909B4 = 0;
    VxSndNearestReset();
  }
  void TearDown() override {
    VxSndBankFree();
    VxFolders::TearDown();
  }
  VxCamView cam{};

  void wav(const char* name, const VxWavSpec& s) { put(cd / "SFX" / name, vx_wav_file(s)); }
};

TEST_F(Sound, GainWordsGiveVolumeAndPan) {
  // The comma expression writes the file first and then yields its path, so the file exists by the
  // time the loader runs.
  VxSndVoice* v = VxSndVoiceLoad((wav("a.wav", {}), "D:\\SFX\\a.wav"));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->rate, 22050u);
  // The word holds one side's gain in its high half and the other's in its low half, each capped
  // at 32. The larger half sets the volume, 32 giving 400, and their ratio sets the pan: 0x100020
  // has 16 against 32, so the pan goes half of the way from 400 to 800, which is 600. Two zero
  // halves stay centred.
  const struct {
    uint32_t gain;
    int32_t volume, pan;
  } cases[] = {{0x200020, 400, 400}, {0x000020, 400, 800}, {0x200000, 400, 0}, {0x100020, 400, 600},
               {0x200010, 400, 200}, {0x7F0040, 400, 400}, {0, 0, 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gain);
    VxSndVoiceSetLR(v, c.gain);
    EXPECT_EQ(v->volume, c.volume);
    EXPECT_EQ(v->pan, c.pan);
    // Pan and volume are mapped to device units by x * 10 - 4000, so a centred pan of 400 becomes
    // 0, and a volume of 400 at the full effects level becomes 0 as well.
    EXPECT_EQ(v->buf->pan, c.pan * 10 - 4000);
    EXPECT_EQ(v->buf->volume, c.volume * 10 - 4000);
  }
  EXPECT_EQ(vx_snd_device_volume(0, 400), -10000);
  // The effects level scales the volume before the mapping: 128 turns 400 into 200, which gives
  // -2000. Level 0 skips the mapping and gives -10000, lower than the -4000 that a zero gain word
  // gives at full level.
  EXPECT_EQ(vx_snd_device_volume(128, 400), 200 * 10 - 4000);
  g_vxSfxLevel = 0;
  VxSndVoiceSetLR(v, 0x200020);
  EXPECT_EQ(v->buf->volume, -10000);
}

TEST_F(Sound, AWavRateOfZeroIsTwentyTwoKilohertz) {
  VxWavSpec s;
  s.rate = 0;
  wav("z.wav", s);
  VxSndVoice* v = VxSndVoiceLoad("D:\\SFX\\z.wav");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->rate, 22050u);
  EXPECT_EQ(VxSndVoiceLoad("D:\\SFX\\none.wav"), nullptr);
}

TEST_F(Sound, TheBankLoadsRowsWithTheirBaseRateVoices) {
  VxWavSpec fast;
  fast.rate = 44100;
  wav("hit.wav", {});
  wav("fast.wav", fast);
  wav("eng_a.wav", {});
  wav("eng_b.wav", {});
  wav("eng_c.wav", {});
  snprintf(g_aVxSfxRaceFile[16], 32, "%s", "hit.wav");  // row 17
  snprintf(g_aVxSfxRaceFile[2], 32, "%s", "fast.wav");  // row 3
  // The table is indexed by row and source column, and a column left at zero gets no voice. The
  // base column asks for the extra voice whose rate the others are measured against.
  g_0B6540[17][0] = g_0B6540[17][VX_SFX_BASE_COL] = 1;
  g_0B6540[3][3] = g_0B6540[3][VX_SFX_BASE_COL] = 1;
  // An engine file name is the model's stem followed by a suffix, so eng and _a.wav name
  // eng_a.wav. The three suffixes serve the three engine rows 0, 24 and 25.
  snprintf(g_aVxSfxEngineFile[5], 32, "%s", "eng");
  snprintf(g_aVxSfxEngineSuffix[0], 16, "%s", "_a.wav");
  snprintf(g_aVxSfxEngineSuffix[1], 16, "%s", "_b.wav");
  snprintf(g_aVxSfxEngineSuffix[2], 16, "%s", "_c.wav");
  for (int row : {0, 24, 25}) g_0B6540[row][VX_SFX_BASE_COL] = 6;
  g_VxCarCount = 2;
  g_aVxRaceCar[0].modelIndex = 5;
  g_aVxRaceCar[1].modelIndex = 40;  // outside the engine table: no engine
  VxSfxRaceStart();
  EXPECT_EQ(g_vxSfxRows, 25);
  // Car k has its engine in column 2 * k. Car 0 takes the 6 from the base column, while car 1,
  // whose model has no engine, leaves column 2 at 0.
  EXPECT_EQ(g_0B6540[0][0], 6);
  EXPECT_EQ(g_0B6540[0][2], 0);
  for (int row : {0, 24, 25}) {
    EXPECT_NE(g_aVxSndRow[row][0], nullptr) << row;
    EXPECT_NE(g_aVxSndRow[row][VX_SFX_BASE_COL], nullptr) << row;
  }
  EXPECT_NE(g_aVxSndRow[17][0], nullptr);
  EXPECT_EQ(g_aVxSndRow[17][1], nullptr);
  // Car 0's engine started silently at its own rate: a step of 2^32.
  EXPECT_EQ(g_aVxSfxSource[0].step, uint64_t(1) << 32);
  EXPECT_EQ(g_aVxSfxSource[0].gain, 0u);
  EXPECT_TRUE(vx_snd_playing(g_aVxSndRow[0][0]->buf));
  EXPECT_EQ(g_aVxSfxSource[2].step, 0u) << "car 1 has no engine voice";
  // SetUp zeroed the descriptions, so the race start must have written each one's row number.
  for (int i = 0; i < VX_SFX_DESC; ++i) EXPECT_EQ(g_aVxSfxDesc[i].row, uint32_t(i));

  // A one-shot on its source-0 voice; a source at a 44.1 kHz voice over its
  // own base rate; a UI sound on source 3.
  VxSub10072AF0(17, 0x200020);
  EXPECT_TRUE(vx_snd_playing(g_aVxSndRow[17][0]->buf));
  // The loop flag is set before the call because the play takes it from the description and passes
  // it on to the buffer.
  g_aVxSfxDesc[3].loop = 1;
  VxSfxBankPlay(3);
  EXPECT_EQ(g_vxSfxLastUi, 3);
  EXPECT_EQ(g_aVxSfxSource[3].row, 3);
  // A step is a ratio with 32 fraction bits against the row's own base voice, so a 44.1 kHz file
  // played at its natural rate also has a step of 2^32.
  EXPECT_EQ(g_aVxSfxSource[3].step, uint64_t(1) << 32);
  EXPECT_TRUE(g_aVxSndRow[3][3]->buf->looping);
  // Without a base-rate voice the source stays silent.
  g_aVxSndRow[3][VX_SFX_BASE_COL] = nullptr;
  VxSfxSrcPlay(3, 3, 0);
  EXPECT_EQ(g_aVxSfxSource[3].step, 0u);
  // Effects off: nothing loads or plays.
  DAT_100b51e4[1036 / 4] = 0;
  // The last UI sound still holds 3 from the play above, so it is reset; finding -1 after the call
  // shows that the call returned without recording anything.
  g_vxSfxLastUi = -1;
  VxSfxBankPlay(3);
  EXPECT_EQ(g_vxSfxLastUi, -1);
}

// A joystick table active at the race start takes its force feedback and
// is selected again; the keyboard leaves the configuration alone.
TEST_F(Sound, TheRaceStartReselectsAJoystickTable) {
  for (int32_t device : {0, 1, 2, 3}) {
    SCOPED_TRACE(device);
    g_VxCtrlCfg.device = device;
    // The active table is emptied before each start, so a table found afterwards was selected by
    // VxSfxRaceStart. Only devices 1 and 2 do that; 0 and 3 leave it null.
    g_VxCtrlCfg.active = nullptr;
    VxSfxRaceStart();
    if (device == 1 || device == 2)
      EXPECT_EQ(g_VxCtrlCfg.active, g_VxCtrlCfg.tables[device]);
    else
      EXPECT_EQ(g_VxCtrlCfg.active, nullptr);
  }
  // The control configuration is global, so device 0 and its table are put back for the tests that
  // follow.
  g_VxCtrlCfg.device = 0;
  g_VxCtrlCfg.active = g_VxCtrlCfg.tables[0];
}

TEST_F(Sound, SourceUpdatePushesStepGainAndTheTunnelRow) {
  wav("e0.wav", {});
  wav("e25.wav", {});
  g_aVxSndRow[0][0] = VxSndVoiceLoad("D:\\SFX\\e0.wav");
  // The source's own voice has its rate changed by each update, so the unchanged rate has to come
  // from a second voice of the same file in the base column.
  g_aVxSndRow[0][VX_SFX_BASE_COL] = VxSndVoiceLoad("D:\\SFX\\e0.wav");
  g_aVxSndRow[25][0] = VxSndVoiceLoad("D:\\SFX\\e25.wav");
  g_aVxSndRow[25][VX_SFX_BASE_COL] = VxSndVoiceLoad("D:\\SFX\\e25.wav");
  ASSERT_EQ(VxSfxSrcPlaySilent(0, 0, 1), 1);
  VxSndVoice* v = g_aVxSndRow[0][0];
  g_aVxSfxSource[0].step = uint64_t(1) << 31;  // half the base rate
  g_aVxSfxSource[0].gain = 0x000020;
  VxSndSourceUpdate();
  // The new rate is 22050 * 2^31 / 2^32 = 11025, and the pan of 800 follows from a gain word with
  // only its low half set.
  EXPECT_EQ(v->rate, 11025u);
  EXPECT_EQ(v->pan, 800);
  // A tunnel value of 11000 moves the engine source from row 0 to row 25 at the next update: the
  // old voice stops, the new one starts and the channel points to it. Setting the value back to 0
  // reverses the move.
  g_vxSndTunnel = 11000;
  VxSndSourceUpdate();
  EXPECT_EQ(g_aVxSfxSource[0].row, 25);
  EXPECT_EQ(g_apVxSfxChanVoice[0], g_aVxSndRow[25][0]);
  EXPECT_FALSE(vx_snd_playing(v->buf));
  EXPECT_TRUE(vx_snd_playing(g_aVxSndRow[25][0]->buf));
  g_vxSndTunnel = 0;
  VxSndSourceUpdate();
  EXPECT_EQ(g_aVxSfxSource[0].row, 0);
  // A voice that has stopped clears its source.
  vx_snd_stop(v->buf);
  VxSndSourceUpdate();
  EXPECT_EQ(g_aVxSfxSource[0].step, 0u);
  VxSndBankMute();
  EXPECT_EQ(v->buf->volume, -10000);
}

TEST(SoundMath, DopplerPanAndSteps) {
  const float a[3] = {10, 0, 0}, o[3] = {0, 0, 0};
  // The arguments are the source's present and previous positions, then the listener's. With
  // nothing moving the ratio is exactly 1.
  EXPECT_EQ(VxSndDoppler(a, a, o, o), 1.0f);
  EXPECT_EQ(VxSndDoppler(o, o, o, o), 1.0f) << "no distance";
  const float dt = lu_tick_dt();
  // A source coming closer at 34.3 units per second sounds 10% higher.
  const float nearer[3] = {10.0f - 34.3f * dt, 0, 0};
  // Moving 34.3 units per second against a sound speed of 343 is a tenth, so the ratio is 1 / (1 -
  // 0.1), about 1.111.
  EXPECT_NEAR(VxSndDoppler(nearer, a, o, o), 1.0f / (1.0f - 0.1f), 1e-3f);
  // A pitch of 11000 is the unit that gives a step of 2^32. Negative and NaN pitches must give 0,
  // since converting them straight to an unsigned integer is undefined in C++.
  EXPECT_EQ(vx_snd_step(11000.0f), uint64_t(1) << 32);
  EXPECT_EQ(vx_snd_step(-5.0f), 0u);
  EXPECT_EQ(vx_snd_step(NAN), 0u);

  VxCamView cam{};
  cam.m[0] = 1.0f;
  float first, second;
  int32_t dg;
  const float ahead[3] = {0, 64, 0};
  VxSndPan(ahead, &cam, &first, &second, &dg, 0);
  EXPECT_FLOAT_EQ(first, 0.8f);
  EXPECT_FLOAT_EQ(second, 0.8f);
  // The distance gain is 1024 / distance, so 64 units give 16. The sound at 20 units is treated as
  // if at 32, which caps the gain at 1024 / 32 = 32.
  EXPECT_EQ(dg, 16);
  const float right[3] = {20, 0, 0};
  VxSndPan(right, &cam, &first, &second, &dg, 0);
  EXPECT_FLOAT_EQ(first, 1.0f);
  EXPECT_FLOAT_EQ(second, 0.0f);
  EXPECT_EQ(dg, 32) << "nearer than 32 counts as 32";
  VxSndPan(right, &cam, &first, &second, &dg, 1);
  // With the last argument at 1 a sound fully to one side is still heard on the other: 0.88 and
  // 0.48 in place of 1 and 0.
  EXPECT_NEAR(first, 0.7f + 0.3f * 0.6f, 1e-6f);
  EXPECT_NEAR(second, 0.3f * 1.6f, 1e-6f);
  // Each side is 32 times its factor: 32 is 0x20 in the high half and 16 is 0x10 in the low half.
  EXPECT_EQ(vx_snd_gain_word(32, 1.0f, 0.5f), 0x200010u);
}

TEST(SoundMath, SurfaceRampClimbsToSeventeenThenAlternates) {
  VxSndCarState s{};
  std::vector<int32_t> ramp;
  for (int i = 0; i < 20; ++i) vx_snd_surface_follow(&s, 0, 48, 0), ramp.push_back(s.ramp);
  // The ramp gains one per call, so the fifteenth call, at index 14, gives 15. Once it reaches 17
  // it swings between 16 and 17.
  EXPECT_EQ(std::vector<int32_t>(ramp.begin() + 14, ramp.end()), (std::vector<int32_t>{15, 16, 17, 16, 17, 16}));
  EXPECT_EQ(s.state, 7);
  EXPECT_EQ(s.hold, 40);
  // The level is half of the 48 passed in, scaled by the ramp's last value: 24 * 16 / 12 = 32.
  EXPECT_EQ(s.volume, 24 * 16 / 12);
  const struct {
    int32_t v, cond3, state, level;
  } cases[] = {{1, 0, 5, 24}, {2, 0, 4, 24}, {4, 0, 12, 24}, {255, 0, 9, 24}, {2, 1, 7, 24}, {4, 1, 7, 0}, {9, 1, 9, 48}};
  for (const auto& c : cases) {
    VxSndCarState t{};
    // Starting from state 9 shows the write in the five rows that expect another state. The
    // returned level is the full 48, half of it, or 0.
    t.state = 9;
    EXPECT_EQ(vx_snd_surface_follow(&t, c.v, 48, c.cond3), c.level) << c.v << " " << c.cond3;
    EXPECT_EQ(t.state, c.state) << c.v << " " << c.cond3;
  }
  VxSndCarState idle{};
  vx_snd_surface_idle(&idle, 1, 100.0f, 0);
  EXPECT_EQ(idle.state, 8);
  EXPECT_EQ(idle.volume, 64);
  // The same record goes through both calls, so the second has to bring the state from 8 to 0 and
  // the volume from 64 to 23.
  vx_snd_surface_idle(&idle, 7, 10.0f, 0);
  EXPECT_EQ(idle.state, 0);
  EXPECT_EQ(idle.volume, 23);
}

TEST_F(Sound, EngineStepAndImpactsOfTenCars) {
  wav("hit.wav", {});
  snprintf(g_aVxSfxRaceFile[16], 32, "%s", "hit.wav");
  g_0B6540[17][0] = 1;
  g_VxCarCount = 10;
  VxSfxRaceStart();
  // Ten cars are more than have sources, so the number of sounding cars is cut to VX_SND_CARS.
  EXPECT_EQ(g_vxSndCars, VX_SND_CARS);
  VxCar& car = g_aVxRaceCar[0];
  car.mat[12] = 0, car.mat[13] = 64, car.mat[14] = 0;
  // An equal previous position means no motion and so a Doppler ratio of 1, which leaves the step
  // to depend on the rpm alone.
  memcpy(car.prevPos, car.mat + 12, 12);
  // The pitch is the size of rpm * 0.5 * 15.714286, here 11000, so the step comes to 2^32; the
  // negative sign must not silence it. The tolerance of 4096 is about one part in a million, for
  // float rounding.
  car.rpm = -11000.0f / (0.5f * 15.714286f);
  car.carHitByte = 0x80 | 20;  // level 148: below 171, row 17
  VxSndCarStep(&car);
  EXPECT_NEAR(double(g_aVxSfxSource[0].step), double(uint64_t(1) << 32), 4096.0);
  EXPECT_EQ(g_aVxSfxSource[0].gain, vx_snd_gain_word(16, 0.8f, 0.8f));
  EXPECT_EQ(car.carHitByte, 0) << "the event is used";
  EXPECT_TRUE(vx_snd_playing(g_aVxSndRow[17][0]->buf));
  // Every car steps; cars 7..9 have no sources and change none.
  VxSfxSource before[VX_SFX_SOURCES];
  memcpy(before, g_aVxSfxSource, sizeof before);
  for (int k = 7; k < 10; ++k) {
    g_aVxRaceCar[k].rpm = 5000.0f;
    g_aVxRaceCar[k].camCur = &cam;
    VxSndCarStep(&g_aVxRaceCar[k]);
  }
  EXPECT_EQ(memcmp(before, g_aVxSfxSource, sizeof before), 0);
  // Cars 1 to 6 own source 2 * k and still sound with no camera of their own, since only car 0 and
  // cars 7 to 9 were given one.
  for (int k = 1; k < 7; ++k) {
    g_aVxRaceCar[k].rpm = 5000.0f;
    g_aVxRaceCar[k].mat[13] = 100.0f;
    VxSndCarStep(&g_aVxRaceCar[k]);
    EXPECT_NE(g_aVxSfxSource[2 * k].step, 0u) << k;
  }
  VxSndNearestInvalidate();
  const float plane[3] = {0, 200, 0};
  g_Vx0B380C = 4;
  VxSndNearestOfferTrack(plane, &cam);
  // The first commit only takes note of a new key and the second starts its sound, so two are made
  // before the update.
  VxSndNearestCommit();
  VxSndNearestCommit();
  VxSndSourceUpdate();
  // Paused: the engine is silenced.
  g_VxX06909B4 = 1;
  VxSndCarStep(&car);
  EXPECT_EQ(g_aVxSfxSource[0].step, 0u);
  EXPECT_EQ(g_aVxSfxSource[0].gain, 0u);
}

TEST_F(Sound, TheNearestAmbientSoundFadesInOnSourceThree) {
  g_vxSndCars = 1;
  g_Vx0B380C = 2;
  const float far[3] = {0, 512, 0}, nearer[3] = {0, 256, 0};
  VxSndNearestInvalidate();
  VxSndNearestOfferTrack(far, &cam);
  VxSndNearestOffer(7, 5, 255, nearer, &cam, 11000.0f);
  VxSndNearestOffer(8, 6, 255, far, &cam, 11000.0f);
  // Key 7 is at 256 units and the other two offers are at 512, so it wins although it is neither
  // the first nor the last.
  EXPECT_EQ(g_VxSndNearest.key, 7);
  VxSndNearestCommit();  // a new key: nothing sounds yet
  EXPECT_EQ(g_aVxSfxSource[3].step, 0u);
  VxSndNearestInvalidate();
  VxSndNearestOffer(7, 5, 255, nearer, &cam, 11000.0f);
  VxSndNearestCommit();  // the same key: its first frame, at half volume
  EXPECT_EQ(g_aVxSfxSource[3].step, uint64_t(1) << 32);
  // At 256 units the gain is 1024 / 256 = 4. In integers 4 * 255 / 256 is 3, and half of that is
  // 1; the next commit uses the full 3.
  EXPECT_EQ(g_aVxSfxSource[3].gain, vx_snd_gain_word(4 * 255 / 256 / 2, 0.8f, 0.8f));
  VxSndNearestCommit();
  EXPECT_EQ(g_aVxSfxSource[3].gain, vx_snd_gain_word(4 * 255 / 256, 0.8f, 0.8f));
  VxSndNearestInvalidate();
  VxSndNearestOffer(9, 5, 255, nearer, &cam, 11000.0f);
  const uint32_t g = g_aVxSfxSource[3].gain;
  VxSndNearestCommit();  // another key fades out
  // One shift halves both sides at once. The mask clears the bit that falls from the high half
  // into the low one: 0x00030003 shifted is 0x00018001, and masked it is 0x00010001.
  EXPECT_EQ(g_aVxSfxSource[3].gain, (g >> 1) & 0x7FFF7FFFu);
  VxSndNearestInvalidate();
  VxSndNearestCommit();
  EXPECT_EQ(g_aVxSfxSource[3].gain, 0u);
}

// The race's offers: each view's followed car listens when it has a camera;
// the track's emitters are offered by their index.
TEST_F(Sound, EachViewWithACameraHearsTheNearestEmitter) {
  g_Vx0B380C = 4;
  const float near_fx[3] = {0, 100, 0}, far_fx[3] = {0, 900, 0};
  g_aVxRaceBeginFx[0] = far_fx;
  g_aVxRaceBeginFx[1] = near_fx;
  g_vxRaceBeginFxCount = 2;
  g_vxMode0AA8B4 = 2;
  // The views follow cars 3 and 4, so the camera that SetUp gave car 0 must not count as a
  // listener.
  g_aVxView[0].car = 3;
  g_aVxView[1].car = 4;
  g_aVxRaceCar[3].camCur = nullptr;
  g_aVxRaceCar[4].camCur = nullptr;
  VxSndNearestInvalidate();
  VxSndNearestOfferViews();
  EXPECT_EQ(g_VxSndNearest.key, -1) << "no view has a listener";
  g_aVxRaceCar[4].camCur = &cam;
  VxSndNearestOfferViews();
  EXPECT_EQ(g_VxSndNearest.key, 1);
  EXPECT_EQ(g_VxSndNearest.row, 15);
  EXPECT_EQ(g_VxSndNearest.listener, &cam);
  g_vxRaceBeginFxCount = 99;  // a count past the table offers only the table
  VxSndNearestInvalidate();
  VxSndNearestOfferViews();
  EXPECT_EQ(g_VxSndNearest.key, 1);
  // The emitter table still points to arrays local to this test, so the count goes back to 0 to
  // keep later code from reading them.
  g_vxRaceBeginFxCount = 0;
  g_vxMode0AA8B4 = 1;
}

}  // namespace
