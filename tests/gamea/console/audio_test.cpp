// The audio interface on virtual time: rates, the queue, the pre-roll, the
// resampler against a sine, the filter's cut-off and the drift trim.
#include "gamea/console/hlv_audio.h"
#include "gamea/console/hlv_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace HLV_NS;

namespace {

u64 g_now;
u64 now() { return g_now; }
void advance_ms(f64 ms) { g_now += u64(ms * f64(HLV_COUNT_MS)); }

class HlvAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    hlv_audio_reset();
    hlv_ai_clock = now;
    g_now = 1000;
  }
  void TearDown() override { hlv_audio_reset(); }
};

// n big-endian stereo frames of a sine (amplitude a of full scale) at hz.
std::vector<u8> sine(u32 n, f64 hz, f64 a, u32 first = 0) {
  std::vector<u8> v(4 * n);
  for (u32 i = 0; i < n; ++i) {
    const s16 s = s16(std::lround(a * 32767 * std::sin(2 * M_PI * hz * (first + i) / 21998.0)));
    hlv_put_be16(&v[4 * i], u16(s));
    hlv_put_be16(&v[4 * i + 2], u16(s));
  }
  return v;
}

}  // namespace

TEST_F(HlvAudio, RatesRoundToTheDivider) {
  EXPECT_EQ(hlv_audio_rate(21998), 21998u);
  EXPECT_EQ(hlv_audio_rate(22000), 21998u);
  EXPECT_EQ(hlv_audio_rate(0), 0u);
}

TEST_F(HlvAudio, QueueHoldsTwoBuffersAndPlaysThemBackToBack) {
  hlv_audio_rate(21998);
  std::vector<u8> a(16384), b(16384), c(16384);
  EXPECT_EQ(hlv_audio_queue(a.data(), 16384), 0);
  EXPECT_EQ(hlv_audio_status(), 0u);
  EXPECT_EQ(hlv_audio_queue(b.data(), 16384), 0);
  EXPECT_EQ(hlv_audio_status(), 0x80000000u);
  EXPECT_EQ(hlv_audio_queue(c.data(), 16384), -1) << "a third buffer is refused";
  // 4,096 frames at 21,998 Hz last 186.2 ms; the left bytes fall about
  // 87.7 a millisecond and stay multiples of 8.
  u32 prev = hlv_audio_left();
  EXPECT_EQ(prev, 16384u);
  for (int ms = 1; ms <= 180; ++ms) {
    advance_ms(1);
    const u32 left = hlv_audio_left();
    EXPECT_EQ(left % 8, 0u);
    EXPECT_NEAR(f64(prev) - left, 87.7, 8.1) << ms;
    prev = left;
  }
  advance_ms(10);
  EXPECT_EQ(hlv_audio_status(), 0u) << "the first buffer has played out";
  EXPECT_GT(hlv_audio_left(), 16000u) << "the second follows at once";
}

TEST_F(HlvAudio, RingRunsDryThenStartsWithPreRoll) {
  hlv_audio_attach();
  hlv_audio_rate(21998);
  std::vector<u8> s = sine(4096, 1000, 0.5);
  hlv_audio_queue(s.data(), 16384);
  advance_ms(100);
  hlv_audio_status();
  std::vector<f32> out(2 * 4000);
  hlv_audio_cb(out.data(), 4000, nullptr);
  int first = -1;
  for (int i = 0; i < 4000 && first < 0; ++i)
    if (std::fabs(out[2 * i]) > 1e-3) first = i;
  // 60 ms of silence, 1,319 frames at 21,998 Hz, come out as about 2,878
  // output frames; the filter reaches 16 frames ahead.
  EXPECT_NEAR(first, 2878, 40);
  EXPECT_GE(hlv_audio_buffered_ms(), 0);
}

TEST_F(HlvAudio, SineKeepsItsFrequencyAcrossBufferJoins) {
  hlv_audio_attach();
  hlv_audio_rate(21998);
  const f64 hz = 1000;
  std::vector<u8> a = sine(4096, hz, 0.5), b = sine(4096, hz, 0.5, 4096);
  std::vector<f32> got;
  std::vector<f32> out(2 * 480);
  hlv_audio_queue(a.data(), 16384);
  hlv_audio_queue(b.data(), 16384);
  for (int k = 0; k < 36; ++k) {  // 360 ms: both buffers and their join
    advance_ms(10);
    hlv_audio_status();
    hlv_audio_cb(out.data(), 480, nullptr);
    got.insert(got.end(), out.begin(), out.end());
  }
  // Skip the pre-roll and the filter's run-in; measure crossings and steps.
  size_t from = 2 * 3000, to = 0;
  for (size_t i = got.size(); i-- > from;)
    if (std::fabs(got[i]) > 0.1) {
      to = i - 2 * 64;
      break;
    }
  ASSERT_GT(to, from + 2 * 9000) << "about 8,192 source frames come out as 17,874 output frames";
  int crossings = 0;
  f32 step = 0;
  for (size_t i = from + 2; i < to; i += 2) {
    if ((got[i - 2] < 0) != (got[i] < 0)) ++crossings;
    step = std::max(step, std::fabs(got[i] - got[i - 2]));
    EXPECT_FLOAT_EQ(got[i], got[i + 1]);
  }
  const f64 seconds = f64((to - from) / 2) / 48000;
  EXPECT_NEAR(crossings / (2 * seconds), hz, 10);
  // A 1 kHz sine of amplitude 0.5 moves at most 0.065 a frame at 48 kHz.
  EXPECT_LT(step, 0.075f) << "no click";
}

TEST_F(HlvAudio, CutOffFactorFollowsTheSetting) {
  struct {
    int hz;
    f64 a;
  } const cases[] = {{0, 0.9}, {8000, 2 * 8000.0 / 21998}, {12000, 0.9}, {-5, 0.9}};
  for (const auto& c : cases) {
    HLV_ENTRY(audio_lowpass)(c.hz);
    sinc_init(21998);
    EXPECT_NEAR(hlv_audio_cutoff(), c.a, 1e-12) << c.hz;
    const f32* t = hlv_audio_table();
    for (u32 ph : {0u, 128u, 256u}) {
      f64 sum = 0;
      for (u32 k = 0; k < HLV_AI_TAPS; ++k) sum += t[ph * HLV_AI_TAPS + k];
      EXPECT_NEAR(sum, 1.0, 1e-5) << "unity gain at phase " << ph;
    }
  }
}

TEST_F(HlvAudio, TrimStaysWithinItsLimits) {
  hlv_audio_attach();
  std::vector<u8> zeros(4 * 8000, 0);
  std::vector<f32> big(2 * 240001);
  // The target is learnt after 5 s of output: 4,000 frames here.
  hlv_audio_buffer(reinterpret_cast<const s16*>(zeros.data()), 4000 - 1319, 21998);
  hlv_audio_cb(big.data(), 240001, nullptr);
  hlv_audio_buffer(reinterpret_cast<const s16*>(zeros.data()), 4000 - 16 - 1319, 21998);
  hlv_audio_cb(big.data(), 0, nullptr);
  EXPECT_EQ(hlv_audio_trim(), 1.0) << "steady at the target";
  hlv_audio_buffer(reinterpret_cast<const s16*>(zeros.data()), 8000, 21998);
  for (int i = 0; i < 5000; ++i) hlv_audio_cb(big.data(), 0, nullptr);
  EXPECT_EQ(hlv_audio_trim(), 1.002) << "three times the target clamps";
  hlv_audio_cb(big.data(), 240001, nullptr);
  for (int i = 0; i < 5000; ++i) hlv_audio_cb(big.data(), 0, nullptr);
  EXPECT_GE(hlv_audio_trim(), 0.998);
  EXPECT_NEAR(hlv_audio_trim(), 0.998, 1e-5) << "a dry ring slows to the lower limit";
}
