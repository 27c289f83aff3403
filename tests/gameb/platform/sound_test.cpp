// Sound buffers and the mixer: PCM conversion, refused layouts, gains and
// pans, resampling and gain ramps, looping, seeking, the live list's limit,
// the quiet word, elapsed-time ends without an output, the audio log.
#include "gameb/platform/sound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gameb/platform/kernel.h"
#include "tests/gameb/platform/fresh.h"
#include "tests/gameb/platform/run.h"

using namespace VX_NS;

namespace {

// Checks the sound buffers and the mixer against values worked out by hand. The usual path is to
// build a buffer, start it with vx_snd_play, pull frames through mixed, then look at the floats
// and the buffer's position fields. The live list, the quiet word and the effects gain are shared
// by the whole process, so tests that run in this process free their buffers before they end.
// Where the virtual clock or the audio log matters, the body runs in a fresh process with its own
// environment.
VxWaveFormat pcm(uint16_t channels, uint16_t bits, uint32_t rate, uint16_t align = 0) {
  // An align of 0 takes the natural frame size, so 2 channels of 16 bits give 4 bytes. A nonzero
  // align overrides it, which is how the refusal cases get a frame that is too small.
  return VxWaveFormat{1, channels, rate, 0, align ? align : uint16_t(channels * bits / 8), bits};
}

// A 16-bit buffer holding the given samples.
VxSndBuffer* buffer16(const std::vector<int16_t>& s, uint16_t channels = 1, uint32_t rate = VX_MIX_RATE) {
  VxWaveFormat f = pcm(channels, 16, rate);
  // The size is in bytes. With 2 channels the samples are interleaved, so {-8192, 24576} is one
  // frame.
  return vx_snd_new(&f, s.data(), uint32_t(s.size() * 2));
}

// Mixes n stereo frames: frame k has its left value at 2k and its right at 2k + 1. The 99.0 fill
// makes a value that mix leaves unwritten, or adds to, stand out from real output.
std::vector<float> mixed(int32_t n) {
  std::vector<float> out(2 * size_t(n), 99.0f);
  mix(out.data(), n);
  return out;
}

TEST(Sound, PcmConversion) {
  const uint8_t eight[] = {0x80, 0x00, 0xFF, 0xC0};
  VxWaveFormat f8 = pcm(1, 8, 0);
  VxSndBuffer* b = vx_snd_new(&f8, eight, sizeof eight);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->rate, 22050u) << "rate 0 means 22,050";
  ASSERT_EQ(b->frames, 4u);
  // 8-bit samples are unsigned around 0x80, so each is (v - 128) / 128: 0xC0 is 64 / 128 = 0.5.
  const float want8[] = {0.0f, -1.0f, 127.0f / 128.0f, 0.5f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(b->samples[i], want8[i]) << i;
  vx_snd_free(b);

  // Samples are little-endian and signed: 00 80 is -32768, or -1.0. Nine bytes at 4 per frame give
  // two frames.
  const uint8_t sixteen[] = {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x40, 0xFF, 0xFF, 0x12};  // odd byte: no frame
  VxWaveFormat f16 = pcm(2, 16, 11025);
  b = vx_snd_new(&f16, sixteen, sizeof sixteen);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->block_align, 4u);
  ASSERT_EQ(b->frames, 2u);
  const float want16[] = {-1.0f, 32767.0f / 32768.0f, 0.5f, -1.0f / 32768.0f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(b->samples[i], want16[i]) << i;
  vx_snd_free(b);
}

TEST(Sound, LayoutsThatDoNotFitAreRefused) {
  const uint8_t data[64] = {};
  // The frame size has to hold one sample for each channel. Two 16-bit channels need 4 bytes, so
  // an align of 2 would let the last frame read past the data.
  struct Case {
    const char* what;
    VxWaveFormat f;
    uint32_t size;
  } cases[] = {
      {"frame smaller than its channels", pcm(2, 16, 22050, 2), 64},
      {"frame smaller than one sample", pcm(1, 16, 22050, 1), 64},
      {"many channels in a small frame", pcm(200, 8, 22050, 8), 64},
      {"no whole frame", pcm(2, 16, 22050), 3},
      {"size 0", pcm(1, 8, 22050), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(vx_snd_new(&c.f, data, c.size), nullptr) << c.what;
  EXPECT_EQ(vx_snd_new(nullptr, data, 64), nullptr);
  // Formats other than 8- and 16-bit PCM make a buffer that never sounds.
  VxWaveFormat adpcm{2, 1, 22050, 0, 36, 4};
  VxSndBuffer* b = vx_snd_new(&adpcm, data, 64);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->samples, nullptr);
  // Playing and being on the live list are separate states: without samples the buffer reports
  // that it plays but takes no place on the list.
  vx_snd_play(b, 0);
  EXPECT_EQ(vx_snd_live(), 0);
  EXPECT_EQ(vx_snd_playing(b), 1);
  vx_snd_free(b);
}

// Volume and pan are in hundredths of a decibel, so a side's gain is 10^(v / 2000): -600 gives
// 10^-0.3 = 0.501187. Pan lowers the side it moves away from and leaves the other alone. With
// volume -2000 and pan 2000 the right side is 0.1 and the left 0.1 * 0.1 = 0.01.
TEST(Sound, GainAndPanTable) {
  const struct {
    int32_t volume, pan;
    float left, right;
  } cases[] = {
      {0, 0, 1.0f, 1.0f},
      {-10000, 0, 0.0f, 0.0f},
      {-600, 0, 0.501187f, 0.501187f},
      {0, 10000, 0.0f, 1.0f},
      {0, -10000, 1.0f, 0.0f},
      {0, -1, 1.0f, 0.998849f},
      {-2000, 2000, 0.01f, 0.1f},
  };
  for (const auto& c : cases) {
    float l, r;
    vx_snd_gains(c.volume, c.pan, &l, &r);
    EXPECT_NEAR(l, c.left, 1e-5) << c.volume << " " << c.pan;
    EXPECT_NEAR(r, c.right, 1e-5) << c.volume << " " << c.pan;
  }
  VxSndBuffer* b = buffer16({0, 0});
  vx_snd_volume(b, 5);
  EXPECT_EQ(b->volume, 0);
  vx_snd_volume(b, -20000);
  EXPECT_EQ(b->volume, -10000);
  vx_snd_pan(b, 12000);
  EXPECT_EQ(b->pan, 10000);
  vx_snd_pan(b, -12000);
  EXPECT_EQ(b->pan, -10000);
  // Rates are held to 100 through 200,000, but 0 passes through unchanged instead of being raised
  // to 100.
  const struct {
    uint32_t in, out;
  } rates[] = {{50, 100}, {0, 0}, {300000, 200000}, {22050, 22050}};
  for (const auto& c : rates) {
    vx_snd_rate(b, c.in);
    EXPECT_EQ(b->frequency, c.out) << c.in;
  }
  vx_snd_free(b);
}

TEST(Sound, FirstBlockRampsUpAndTheBufferEnds) {
  std::vector<int16_t> s;
  for (int i = 0; i < 300; ++i) s.push_back(int16_t(i * 100));
  VxSndBuffer* b = buffer16(s);
  vx_snd_play(b, 0);
  std::vector<float> out = mixed(256);
  // A new buffer starts at gain 0 and climbs in equal steps over the block, so frame 128 plays at
  // half its value and frame 256 at full.
  for (int k = 1; k <= 256; ++k) {
    float g = float(k) / 256.0f;
    ASSERT_NEAR(out[2 * (k - 1)], s[k - 1] / 32768.0f * g, 1e-5) << k;
    ASSERT_FLOAT_EQ(out[2 * (k - 1)], out[2 * (k - 1) + 1]) << "mono goes to both sides";
  }
  // Full gain now: the next 44 frames are the samples, then silence.
  out = mixed(256);
  for (int k = 0; k < 44; ++k) ASSERT_NEAR(out[2 * k], s[256 + k] / 32768.0f, 1e-5) << k;
  for (int k = 44; k < 256; ++k) ASSERT_EQ(out[2 * k], 0.0f) << k;
  EXPECT_EQ(vx_snd_playing(b), 0);
  EXPECT_EQ(vx_snd_live(), 0);
  // Reaching the end rewinds the buffer, so a later play starts from the first frame.
  EXPECT_EQ(b->remembered, 0u);
  vx_snd_free(b);
}

TEST(Sound, HalfRateInterpolatesAndStereoKeepsItsSides) {
  // A straight line stays straight under the four-point interpolation.
  std::vector<int16_t> s;
  for (int i = 0; i < 200; ++i) {
    s.push_back(int16_t(i * 100));
    s.push_back(int16_t(-i * 50));
  }
  // At half the mixer's rate each output frame moves 0.5 source frames, so 64 of them go from 10
  // to 42. Output frame 3 falls on 11.5, which is 1150 / 32768 on the left and -575 / 32768 on the
  // right.
  VxSndBuffer* b = buffer16(s, 2, VX_MIX_RATE / 2);
  b->gain_l = b->gain_r = 1.0f;  // as after an earlier block
  b->pos = 10.0;
  vx_snd_play(b, 0);
  std::vector<float> out = mixed(64);
  for (int k = 0; k < 64; ++k) {
    double x = 10.0 + 0.5 * k;
    ASSERT_NEAR(out[2 * k], x * 100 / 32768.0, 1e-5) << k;
    ASSERT_NEAR(out[2 * k + 1], -x * 50 / 32768.0, 1e-5) << k;
  }
  EXPECT_DOUBLE_EQ(b->pos, 42.0);
  vx_snd_stop(b);
  vx_snd_free(b);
}

TEST(Sound, VolumeChangeRampsOverOneBlock) {
  // One looping sample of 16384 is a constant 0.5, so the output shows the gain alone.
  VxSndBuffer* b = buffer16({16384}, 1);
  vx_snd_play(b, 1);
  mixed(100);
  // The earlier block used up the ramp from 0. This one falls from 1 to 0 over its 100 frames:
  // 0.99 on the first, 0.5 on the 50th and exactly 0 on the last.
  vx_snd_volume(b, -10000);
  std::vector<float> out = mixed(100);
  EXPECT_NEAR(out[0], 0.5f * 0.99f, 1e-5);
  EXPECT_NEAR(out[2 * 49], 0.5f * 0.5f, 1e-5);
  EXPECT_EQ(out[2 * 99], 0.0f);
  vx_snd_free(b);
}

TEST(Sound, LoopingOneFrameBufferIsConstant) {
  // With a single frame, the interpolation's neighbours all have to wrap back to that frame. A
  // neighbour read as 0 would disturb the constant level.
  VxSndBuffer* b = buffer16({-8192, 24576}, 2, 22050);
  vx_snd_play(b, 1);
  mixed(64);  // the ramp up
  std::vector<float> out = mixed(512);
  for (int k = 0; k < 512; ++k) {
    ASSERT_FLOAT_EQ(out[2 * k], -0.25f) << k;
    ASSERT_FLOAT_EQ(out[2 * k + 1], 0.75f) << k;
  }
  EXPECT_EQ(vx_snd_playing(b), 1);
  vx_snd_free(b);
  EXPECT_EQ(vx_snd_live(), 0) << "freeing takes it off the list";
}

TEST(Sound, SeekWrapsAndAligns) {
  VxWaveFormat f = pcm(2, 16, 22050);
  std::vector<uint8_t> data(40);
  VxSndBuffer* b = vx_snd_new(&f, data.data(), 40);
  // A seek takes the byte offset modulo the 40-byte size, then rounds down to a 4-byte frame: 45
  // becomes 5, then 4, and 0xFFFFFFFF becomes 15, then 12. The pos field counts frames, hence the
  // division by 4.
  const struct {
    uint32_t in, remembered;
  } cases[] = {{0, 0}, {7, 4}, {39, 36}, {40, 0}, {45, 4}, {123, 0}, {0xFFFFFFFFu, 12}};
  for (const auto& c : cases) {
    vx_snd_seek(b, c.in);
    EXPECT_EQ(b->remembered, c.remembered) << c.in;
    EXPECT_DOUBLE_EQ(b->pos, c.remembered / 4.0) << c.in;
  }
  vx_snd_free(b);
  VxWaveFormat f8 = pcm(1, 8, 22050);
  b = vx_snd_new(&f8, data.data(), 1);
  vx_snd_seek(b, 5);
  EXPECT_EQ(b->remembered, 0u) << "a one-byte buffer has one position";
  vx_snd_free(b);
}

TEST(Sound, MoreThan512PlayingAreNotAllMixed) {
  std::vector<VxSndBuffer*> all;
  for (int i = 0; i < 600; ++i) {
    all.push_back(buffer16({1000, 1000}));
    vx_snd_play(all.back(), 1);
  }
  // The 88 buffers beyond the limit still report that they play. Neither a mix nor a freed place
  // brings one of them in; it takes another vx_snd_play.
  EXPECT_EQ(vx_snd_live(), 512);
  for (VxSndBuffer* b : all) ASSERT_EQ(vx_snd_playing(b), 1);
  mixed(32);
  EXPECT_EQ(vx_snd_live(), 512);
  vx_snd_stop(all[3]);
  EXPECT_EQ(vx_snd_live(), 511);
  vx_snd_play(all[599], 1);  // already playing: now there is room for it
  EXPECT_EQ(vx_snd_live(), 512);
  for (VxSndBuffer* b : all) vx_snd_free(b);
  EXPECT_EQ(vx_snd_live(), 0);
}

TEST(Sound, QuietKeepsPositionsAndGainScales) {
  VxSndBuffer* b = buffer16(std::vector<int16_t>(1000, 16384));
  vx_snd_play(b, 0);
  mixed(100);
  double at = b->pos;
  vx_effects_quiet(1);
  std::vector<float> out = mixed(100);
  for (float v : out) ASSERT_EQ(v, 0.0f);
  EXPECT_DOUBLE_EQ(b->pos, at);
  vx_effects_quiet(0);
  vx_effects_gain(0.5f);
  out = mixed(100);
  // The effects gain acts at once, with no ramp: the first frame is already 0.5 * 0.5 = 0.25.
  EXPECT_NEAR(out[0], 0.25f, 1e-6);
  vx_effects_gain(7.0f);
  out = mixed(100);
  EXPECT_NEAR(out[0], 0.5f, 1e-6) << "the gain is at most 1";
  // Two audible blocks of 100 frames moved the position; the quiet one did not.
  EXPECT_DOUBLE_EQ(b->pos, at + 200);
  vx_snd_free(b);
}

// 100 ms of 8-bit mono at 22,050 Hz.
VxSndBuffer* tenth_second() {
  static const std::vector<uint8_t> data(2205, 0x80);
  VxWaveFormat f = pcm(1, 8, 22050);
  return vx_snd_new(&f, data.data(), uint32_t(data.size()));
}

TEST(Sound, WithoutOutputBuffersEndByElapsedTime) {
  // The clock's own step is tiny here, so the explicit advances, in microseconds, decide the
  // elapsed time. The buffer lasts 100 ms: it still plays after 60 and has ended after 101.
  in_fresh_process({{"VX_VCLOCK", "0.001"}, {"VX_AUDIOLOG", nullptr}}, [] {
    plat_mark_main_thread();
    vx_snd_open();
    EXPECT_EQ(plat_audio_start(), 0) << "the virtual clock has no device";
    VxSndBuffer* b = tenth_second();
    vx_snd_play(b, 0);
    plat_vclock_advance(60000);
    EXPECT_EQ(vx_snd_playing(b), 1);
    plat_vclock_advance(41000);
    EXPECT_EQ(vx_snd_playing(b), 0);
    EXPECT_EQ(b->remembered, 0u);
    // Stop keeps the position reached; play goes on from there.
    vx_snd_play(b, 0);
    plat_vclock_advance(30000);
    vx_snd_stop(b);
    // 30 ms at 22,050 bytes a second is 661.5 bytes; the tolerance covers rounding and clock
    // steps. About 70 ms remain, so the buffer outlasts the next 60 ms but not 72.
    EXPECT_NEAR(double(b->remembered), 661.0, 2.0);
    vx_snd_play(b, 0);
    plat_vclock_advance(60000);
    EXPECT_EQ(vx_snd_playing(b), 1);
    plat_vclock_advance(12000);
    EXPECT_EQ(vx_snd_playing(b), 0);
    // A looping buffer wraps its position when stopped.
    vx_snd_play(b, 1);
    plat_vclock_advance(250000);
    EXPECT_EQ(vx_snd_playing(b), 1);
    vx_snd_stop(b);
    // 250 ms is 5512.5 bytes; less two full passes of 2205 that leaves 1102.5.
    EXPECT_NEAR(double(b->remembered), 1102.0, 2.0);
    vx_snd_free(b);
  });
}

uint64_t digest_of_silence() {
  uint64_t h = 0x14650FB0739D0383ull;
  // Xoring a zero byte into the hash changes nothing, so only the multiplication remains, wrapping
  // at 64 bits.
  for (int i = 0; i < 11760; ++i) h *= 0x100000001B3ull;  // every byte is 0
  return h;
}

TEST(Sound, AudioLogWritesOneDigestPerFrame) {
  // The fresh process runs this body again, so the folder is its own.
  std::string dir = make_temp_dir();
  std::string log = dir + "/audio.log";
  in_fresh_process({{"VX_VCLOCK", "33"}, {"VX_AUDIOLOG", log.c_str()}}, [&] {
    vx_snd_open();
    // Naming a log makes the start succeed on the virtual clock, where it returned 0 without one.
    EXPECT_EQ(plat_audio_start(), 1);
    plat_audio_frame();
    VxSndBuffer* b = buffer16(std::vector<int16_t>(4000, 1000));
    vx_snd_play(b, 0);
    plat_audio_frame();
    plat_audio_frame();
    // The log is read while the process that writes it still runs, so each line has to reach the
    // file within its frame.
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u);
    char silence[40];
    snprintf(silence, sizeof silence, "1 %016llx", (unsigned long long)digest_of_silence());
    EXPECT_EQ(lines[0], silence);
    EXPECT_EQ(lines[1].substr(0, 2), "2 ");
    EXPECT_EQ(lines[2].substr(0, 2), "3 ");
    EXPECT_NE(lines[1].substr(2), lines[0].substr(2));
    // The samples are constant, but the second frame contains the ramp up from gain 0, so its
    // digest differs from the third's.
    EXPECT_NE(lines[2].substr(2), lines[1].substr(2));
    remove_tree(dir);
  });
  remove_tree(dir);
}

TEST(Sound, BuffersChangeWhileTheMixerRuns) {
  std::atomic<bool> stop{false};
  std::thread mixer([&] {
    std::vector<float> out(2 * 256);
    while (!stop) mix(out.data(), 256);
  });
  std::vector<int16_t> s(500, 3000);
  for (int round = 0; round < 300; ++round) {
    std::vector<VxSndBuffer*> bs;
    for (int i = 0; i < 20; ++i) {
      bs.push_back(buffer16(s, uint16_t(1 + i % 2), 11025u * uint32_t(1 + i % 4)));
      vx_snd_play(bs.back(), i % 3 == 0);
      vx_snd_volume(bs.back(), -100 * i);
      vx_snd_pan(bs.back(), 500 * (i - 10));
    }
    for (int i = 0; i < 20; i += 2) vx_snd_stop(bs[size_t(i)]);
    for (int i = 0; i < 20; i += 3) vx_snd_seek(bs[size_t(i)], uint32_t(i * 37));
    // Some of these buffers still play while the mixer thread runs, so a free has to take the
    // buffer away from the mixer before its memory goes.
    for (VxSndBuffer* b : bs) vx_snd_free(b);
  }
  // The mixer loops until it sees this flag, so it has to be set before the join.
  stop = true;
  mixer.join();
  EXPECT_EQ(vx_snd_live(), 0);
}

}  // namespace
