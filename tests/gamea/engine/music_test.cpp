// The module player on hand-made modules: conversion (delta decoding, loop
// tails, skipped sample headers), refusals, row timing, orders, breaks,
// slides, portamento, arpeggio, the volume column, loops and one wake of the
// music thread.
#include "gamea/console/hlv_audio.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/engine/vx_music.h"
#include "tests/fixtures/xm_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace HLV_NS;

namespace {

// Builds modules, copies them to one fixed console address and drives the player on them by hand.
// load() only converts, so its tests inspect the sample headers and data it leaves; start() also
// sets the song going, and most of its tests then call VxModTick once per tick and read the global
// channel, row and player state. No mixer runs between those ticks, so a test moves the sample
// position itself where it needs to. Only the last test goes through the clock, VxMusicWake and
// the output ring.
constexpr u32 kModule = 0x80025C00;
// Pitch slides subtract from this value divided by the step, then divide back. C-4 gives 627, so a
// slide of 4 leaves 623 and a larger step, a higher pitch.
constexpr u64 kPeriod = 1024883421365ull;

void equal_tempered() {
  // The twelve rates of one octave must be in place before VxNoteRatesInit, which derives the step
  // table D_80379568 from them.
  for (u32 k = 0; k < 12; ++k) D_802A49D4[k] = f32(261.7 * std::pow(2.0, k / 12.0));
  VxNoteRatesInit();
}

s32 load(const xm_module& m) {
  // The mask turns the console address into an offset in hlv_rdram, here 0x25C00. A refused module
  // returns -1 and a converted one a positive value.
  const std::vector<uint8_t> b = xm_build(m);
  memcpy(hlv_rdram + (kModule & 0x7FFFFF), b.data(), b.size());
  return VxModLoad(kModule, VX_MUSIC_WORK);
}

void start(const xm_module& m) {
  const std::vector<uint8_t> b = xm_build(m);
  memcpy(hlv_rdram + (kModule & 0x7FFFFF), b.data(), b.size());
  VxMusicStart(kModule, VX_MUSIC_WORK);
}

xm_sample ramp(u32 n) {
  xm_sample s;
  // The values wrap as signed bytes: i = 19 gives 133, stored as -123. As 7 is odd, 256
  // neighbouring samples are all different, so data shifted by even one byte fails a comparison.
  for (u32 i = 0; i < n; ++i) s.pcm.push_back(s8(i * 7));
  return s;
}

// A module of one channel and one instrument whose pattern 0 holds the cells.
xm_module one_channel(std::vector<xm_cell> rows, u16 nrows = 64) {
  xm_module m;
  m.channels = 1;
  m.patterns[0].rows = nrows;
  // With one channel each row is a single cell. A cell reads note, instrument, volume column,
  // effect, parameter, and -1 marks a field left out. Notes count from 1, so 49 uses step index
  // 48.
  for (const xm_cell& c : rows) m.patterns[0].cells.push_back({c});
  m.instruments.push_back({{ramp(256)}});
  return m;
}

VxMusicChannel& ch(u32 c = 0) { return D_802A4798[c]; }
VxRowState& row(u32 c = 0) { return D_80378DD0[c]; }
VxModPlayer& player() { return D_80378FA0; }

class VxMusic : public ::testing::Test {
 protected:
  void SetUp() override {
    equal_tempered();
    // The player's state is global and outlives a test, so a song left running by the previous one
    // has to end here.
    VxMusicStop();
  }
};

}  // namespace

TEST_F(VxMusic, MiddleCPlaysAtTheStandardRate) {
  // C-4 is step index 48: 8,363 Hz at 21,998 Hz output.
  EXPECT_NEAR(f64(D_80379568[48]) / 4294967296.0, 8363.0 / 21998, 1e-6);
  // Twelve entries up is one octave, and the fixed-point step must double exactly, not just
  // nearly.
  EXPECT_EQ(D_80379568[60], 2 * D_80379568[48]);
}

TEST_F(VxMusic, ConversionDecodesDeltasAndSkipsEverySampleHeader) {
  xm_module m = one_channel({});
  xm_sample second = ramp(10);
  m.instruments[0].samples.push_back(second);  // a second sample of instrument 1
  xm_sample third;
  // Neighbours here differ by more than a signed byte holds, so the decoder's sum must wrap: from
  // 100 to -100 is -200, stored as 56, and 100 + 56 = 156 reads as -100 again.
  third.pcm = {1, -1, 100, -100, 127, -128};
  third.volume = 40;
  third.rel = -12;
  m.instruments.push_back({});  // no samples
  m.instruments.push_back({{third}});
  ASSERT_GT(load(m), 0);
  const u8* h1 = D_803787D0[0];
  ASSERT_NE(h1, nullptr);
  EXPECT_EQ(hlv_be32(h1), 256u) << "length rewritten big-endian";
  for (u32 i = 0; i < 256; ++i) ASSERT_EQ(s8(h1[40 + i]), s8(i * 7)) << i;
  // The PCM follows a 40-byte header, so the tail of 256 samples starts at 40 + 256 = 296.
  for (u32 i = 0; i < VX_MOD_TAIL; ++i) ASSERT_EQ(h1[296 + i], 0) << "a sample without a loop runs out in silence";
  // An instrument without samples still takes its slot, which keeps instrument 3 at index 2.
  EXPECT_EQ(D_803787D0[1], nullptr);
  const u8* h3 = D_803787D0[2];
  ASSERT_NE(h3, nullptr) << "found behind both sample headers and both samples of instrument 1";
  EXPECT_EQ(hlv_be32(h3), 6u);
  EXPECT_EQ(h3[12], 40);
  EXPECT_EQ(s8(h3[16]), -12);
  const s8 want[6] = {1, -1, 100, -100, 127, -128};
  EXPECT_EQ(memcmp(h3 + 40, want, 6), 0);
}

TEST_F(VxMusic, ForwardLoopTailRepeatsTheLoop) {
  xm_module m = one_channel({});
  xm_sample s = ramp(1000);
  s.type = 1;
  s.loop_start = 900;
  s.loop_len = 100;
  m.instruments[0].samples[0] = s;
  ASSERT_GT(load(m), 0);
  const u8* d = D_803787D0[0] + 40;
  // The tail lets reads run past the end before the position is wrapped: d[1000] repeats d[900],
  // the first byte of the loop.
  for (u32 i = 0; i < VX_MOD_TAIL; ++i) ASSERT_EQ(d[1000 + i], d[900 + i % 100]) << i;
}

TEST_F(VxMusic, DamagedModulesAreRefused) {
  struct {
    const char* what;
    void (*spoil)(xm_module&);
  } const cases[] = {
      {"17 channels", [](xm_module& m) { m.channels = 17; }},
      {"no channels", [](xm_module& m) { m.channels = 0; }},
      {"song length 0", [](xm_module& m) { m.song_length = 0; }},
      {"an order past the patterns", [](xm_module& m) { m.orders = {0, 1}; }},
      {"129 instruments", [](xm_module& m) { m.instruments.resize(129); }},
      {"a 257-row pattern", [](xm_module& m) { m.patterns[0].rows = 257; }},
      {"a pattern header shorter than 9", [](xm_module& m) { m.patterns[0].header_len = 5; }},
      {"a sample bigger than the work area", [](xm_module& m) { m.instruments[0].samples[0] = ramp(400000); }},
  };
  for (const auto& c : cases) {
    // Each case spoils a fresh copy of a module that would otherwise load, so a refusal can only
    // come from that one damage.
    xm_module m = one_channel({{49, 1}});
    c.spoil(m);
    EXPECT_EQ(load(m), -1) << c.what;
    start(m);
    EXPECT_EQ(D_80378F98, 0u) << c.what << ": nothing plays";
  }
  load(one_channel({{49, 1}}));
  // This address lies 64 bytes before the end of the 8 MiB that the 0x7FFFFF mask spans, too few
  // for a module header.
  EXPECT_EQ(VxModLoad(0x807FFFC0, VX_MUSIC_WORK), -1) << "a header across the image's end";
}

TEST_F(VxMusic, RowsComeEverySixTicksFromOrderZero) {
  start(one_channel({{49, 1}}));
  ASSERT_EQ(D_80378F98, 1u);
  // 255 stands one before order 0, so the first tick steps onto order 0 and reads its first row.
  EXPECT_EQ(player().order, 255);
  std::vector<int> reads;
  for (int t = 1; t <= 19; ++t) {
    // The row counter changes only when a row is read, so comparing it around each tick finds the
    // row ticks.
    const s16 before = player().rows;
    VxModTick();
    if (player().rows != before) reads.push_back(t);
  }
  EXPECT_EQ(reads, (std::vector<int>{1, 7, 13, 19})) << "speed 6: a row every 120 ms at 50 ticks a second";
  EXPECT_EQ(player().order, 0);
  EXPECT_EQ(ch().step, D_80379568[48]);
  EXPECT_EQ(ch().pos, hlv_addr32(D_803787D0[0]) + 40);
  EXPECT_EQ(ch().vol, 64) << "a packed note without a volume plays at 64";
}

TEST_F(VxMusic, SongContinuesAtTheRestartOrder) {
  xm_module m;
  m.channels = 1;
  m.orders = {0, 1, 2};
  m.restart = 1;
  m.speed = 1;
  m.patterns.assign(3, xm_pattern{});
  for (xm_pattern& p : m.patterns) p.rows = 2;
  m.instruments.push_back({{ramp(64)}});
  start(m);
  std::vector<int> orders;
  for (int t = 0; t < 12; ++t) {
    VxModTick();
    orders.push_back(player().order);
  }
  // At speed 1 every tick reads a row and each pattern has two, so an order lasts two ticks. After
  // order 2 the song goes back to order 1, not 0.
  EXPECT_EQ(orders, (std::vector<int>{0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1}));
}

TEST_F(VxMusic, PatternBreakAndEmptyAndLongPatterns) {
  xm_module m;
  m.channels = 1;
  m.speed = 1;
  m.orders = {0, 1, 2, 0};
  m.patterns.assign(3, xm_pattern{});
  m.patterns[0].rows = 64;
  m.patterns[0].cells.resize(3);
  m.patterns[0].cells[2] = {xm_cell{-1, -1, -1, 0xD, 0x10}};  // break on row 2; its row number is ignored
  m.patterns[1].rows = 0;                                      // an empty pattern reads no rows
  m.patterns[2].rows = 256;
  m.patterns[2].cells.resize(256);
  m.patterns[2].cells[255] = {xm_cell{61, 1}};
  m.instruments.push_back({{ramp(64)}});
  start(m);
  for (int t = 0; t < 3; ++t) VxModTick();
  EXPECT_EQ(player().order, 0);
  VxModTick();
  EXPECT_EQ(player().order, 2) << "the break moves on at the next row time, past the empty pattern";
  // The counter holds the rows still to read. Ticks 1 to 3 read rows 0 to 2 of pattern 0, and tick
  // 4 reads the first of 256 rows, leaving 255.
  EXPECT_EQ(player().rows, 255);
  for (int t = 0; t < 255; ++t) VxModTick();
  EXPECT_EQ(player().order, 2);
  EXPECT_EQ(ch().step, D_80379568[60]) << "the 256th row is read";
  VxModTick();
  EXPECT_EQ(player().order, 3);
}

TEST_F(VxMusic, SlidesAndPortamentoStopAtTheirTargets) {
  // Slide up by 4: each tick, step = K / (K / step - 4).
  start(one_channel({{49, 1, -1, 1, 4}}));
  VxModTick();
  u64 s = D_80379568[48];
  EXPECT_EQ(ch().step, kPeriod / (kPeriod / s - 4)) << "the row tick slides too";
  for (int t = 0; t < 3; ++t) {
    // s stays one slide behind the channel. The four ticks take the quotient from 627 through 623,
    // 619 and 615 to 611, and the check after the loop applies the fourth slide to s.
    s = kPeriod / (kPeriod / s - 4);
    VxModTick();
  }
  EXPECT_EQ(ch().step, kPeriod / (kPeriod / s - 4));

  // Tone portamento from C-4 up to D-4: the sample keeps its place and the
  // slide stops at the target; a later row without a parameter reuses it.
  xm_module m = one_channel({{49, 1}, {51, -1, -1, 3, 0x40}, {-1, -1, -1, 3}});
  // One tick per row, so the tick after the first note already reads the portamento row.
  m.speed = 1;
  start(m);
  VxModTick();
  ch().pos += 77;  // as the mixer moves it
  const u32 pos = ch().pos;
  VxModTick();
  EXPECT_EQ(row().target, D_80379568[50]);
  EXPECT_GT(ch().step, D_80379568[48]);
  EXPECT_EQ(ch().pos, pos) << "the note does not restart the sample";
  for (int t = 0; t < 20; ++t) VxModTick();
  EXPECT_EQ(ch().step, D_80379568[50]);
}

TEST_F(VxMusic, ArpeggioCyclesThreeNotes) {
  xm_module m = one_channel({{25, 1, -1, 0, 0x47}});
  m.instruments[0].samples[0].rel = 2;
  start(m);
  std::vector<u64> steps;
  for (int t = 0; t < 6; ++t) {
    VxModTick();
    steps.push_back(ch().step);
  }
  const u64* n = D_80379568;
  // Note 25 is index 24, and the sample's relative note 2 makes it 26. Parameter 0x47 adds 4 and
  // then 7 semitones, giving 30 and 33, and the fourth tick starts the cycle again within the same
  // six-tick row.
  EXPECT_EQ(steps, (std::vector<u64>{n[26], n[30], n[33], n[26], n[30], n[33]}));
}

TEST_F(VxMusic, VolumeColumnSpeedAndUnknownNotes) {
  xm_module m = one_channel({{49, 1, 0x50}, {49, 1, 20, 0xC, 99}, {-1, -1, -1, 0xF, 0}, {97, 1}, {49, 5}});
  m.speed = 2;
  m.instruments[0].samples[0].volume = 32;
  start(m);
  VxModTick();
  EXPECT_EQ(row().vol, 64) << "0x50 clamps to 64";
  // The row's volume is full, so the channel ends at the sample's own volume of 32.
  EXPECT_EQ(ch().vol, 32);
  VxModTick();
  VxModTick();
  EXPECT_EQ(row().vol, 64) << "effect C clamps too";
  VxModTick();
  VxModTick();
  EXPECT_EQ(player().speed, 2) << "speed 0 is no speed";
  const u32 pos = ch().pos;
  VxModTick();
  VxModTick();
  VxModTick();
  VxModTick();
  EXPECT_EQ(ch().pos, pos + 0) << "a key-off and a missing instrument trigger nothing";
  // At speed 2 these four ticks reach the key-off row and the row naming instrument 5. The module
  // has one instrument, so the channel keeps number 1.
  EXPECT_EQ(row().inst, 1);
}

TEST_F(VxMusic, LoopsWrapByTheirLengthAndBadLoopsStop) {
  // A loop needs type 1 and a length from 1 up to the sample's 256 bytes; the failing cases break
  // one of these each.
  struct {
    u8 type;
    u32 loop;
    bool loops;
  } const cases[] = {{1, 100, true}, {1, 0, false}, {1, 300, false}, {0, 100, false}};
  for (const auto& c : cases) {
    xm_module m = one_channel({{49, 1}});
    m.instruments[0].samples[0].type = c.type;
    m.instruments[0].samples[0].loop_len = c.loop;
    start(m);
    VxModTick();
    const u32 end = hlv_addr32(D_803787D0[0]) + 40 + 256;
    ch().pos = end + 1234;  // far past the end, as a high note gets between two checks
    VxMusicLoopSamples();
    if (c.loops) {
      // The wrap must drop whole loops, not just one: 1234 % 100 = 34, so the position lands 34
      // bytes into the last 100 of the sample.
      EXPECT_EQ(ch().pos, end - 100 + 1234 % 100) << c.loop;
      EXPECT_NE(ch().step, 0u);
    } else {
      EXPECT_EQ(ch().step, 0u) << "type " << int(c.type) << " loop " << c.loop;
    }
  }
}

TEST_F(VxMusic, WakesMixTheTuneIntoTheRing) {
  // Static, so that the clock lambda can read it without a capture and it stays valid after the
  // test returns.
  static u64 now = 1;
  hlv_audio_reset();
  hlv_ai_clock = [] { return now; };
  HLV_GLOBAL(u8, 0x802A49C4, 0x802A49C4) = 255;
  HLV_GLOBAL(u8, 0x802A49C8, 0x802A49C8) = 255;
  const std::vector<uint8_t> b = xm_build(xm_tune());
  memcpy(hlv_rdram + (kModule & 0x7FFFFF), b.data(), b.size());
  VxMusicPrime(kModule, VX_MUSIC_WORK);
  ASSERT_EQ(D_80378F98, 1u);
  for (int w = 0; w < 30; ++w) {
    now += HLV_COUNT_MS * 10;
    VxMusicWake();
  }
  u32 loud = 0;
  // Looks at the first big-endian 16-bit sample of every four ring bytes.
  for (u32 o = 0; o < VX_RING_BYTES; o += 4) loud += std::abs(s16(hlv_be16(D_803747D0 + o))) > 1000;
  EXPECT_GT(loud, 1000u) << "300 ms of a sine tune";
  EXPECT_EQ(D_802A4A14 % 8, 0u);
  VxMusicStop();
  hlv_audio_reset();
}
