// The audio mixer on fake builds and a fake phone: which build is heard at
// which gain, the soft clip, the chunks, the resampler's pull and line, the
// gain's glide, and what closing does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/mux.h"
#include "tests/app/fake_builds.h"
#include "tests/app/fake_phone.h"

namespace {

// A build's callback: every sample holds the slot's value.
float s_value[3];
std::vector<int> s_pulls[3];
void constant(float* out, int frames, void* user) {
  const int slot = int(reinterpret_cast<intptr_t>(user));
  s_pulls[slot].push_back(frames);
  for (int i = 0; i < 2 * frames; i++) out[i] = s_value[slot];
}
void* user(int slot) { return reinterpret_cast<void*>(intptr_t(slot)); }

// The next source frame's index, both channels.
double s_next = 2.0;
void ramp(float* out, int frames, void*) {
  for (int i = 0; i < frames; i++, s_next += 1.0) out[2 * i] = out[2 * i + 1] = float(s_next * 1e-6);
}

float mixed(int frames = 256) {
  std::vector<float> out(size_t(2 * frames));
  mix(out.data(), frames, nullptr);
  return out[size_t(2 * frames - 2)];
}

}  // namespace

struct Targets {
  int front, soundtrack, pause;
  int hlv_mute;
  float vx_gain;
  int vx_quiet;
  bool hlv_heard, vx_heard;
};
class MixTargets : public testing::TestWithParam<Targets> {};

TEST_P(MixTargets, TheFrontAndTheSoundtrackChooseWhatIsHeard) {
  const Targets& t = GetParam();
  s_value[0] = 0.1f, s_value[1] = 0.01f;
  ASSERT_EQ(mux_hlv_host_audio_open(48000, constant, user(0)), 1);
  ASSERT_EQ(mux_vx_host_audio_open(48000, constant, user(1)), 1);
  EXPECT_EQ(g_phone.audio_opens, 1);
  EXPECT_EQ(g_phone.audio_rate, 48000);
  mux_volumes(5, 4);
  EXPECT_FLOAT_EQ(g_builds.vx_fx_gain, 0.4f);
  mux_music(t.soundtrack);
  mux_pause_quiet(t.pause);
  mux_front(t.front);
  EXPECT_EQ(g_builds.mute[0], t.hlv_mute);
  EXPECT_EQ(g_builds.mute[1], t.hlv_mute);
  EXPECT_FLOAT_EQ(g_builds.vx_gain, t.vx_gain);
  EXPECT_EQ(g_builds.vx_quiet, t.vx_quiet);
  const float want = (t.hlv_heard ? 0.1f * 5.7f : 0.0f) + (t.vx_heard ? 0.01f : 0.0f);
  EXPECT_NEAR(mixed(), want, 1e-5f);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, MixTargets,
    testing::Values(Targets{0, 1, 0, 0, 0.0f, 1, true, false},    // A front, A's music
                    Targets{0, 0, 0, 1, 0.5f, 1, true, true},     // A front, B's CD music under A
                    Targets{1, 0, 0, 0, 0.5f, 0, false, true},    // B front, B's music: A silent
                    Targets{1, 0, 1, 0, 0.5f, 1, false, true},    // paused: B's effects quiet
                    Targets{1, 2, 0, 0, 0.0f, 0, true, true}));  // B front, A's music

TEST(Mix, TheSumIsSoftClippedJustBelowOne) {
  mux_front(1);
  s_value[1] = 1.5f;
  ASSERT_EQ(mux_vx_host_audio_open(44100, constant, user(1)), 1);
  EXPECT_FLOAT_EQ(mixed(), 0.9f + 0.1f * std::tanh(6.0f));
  EXPECT_LT(mixed(), 1.0f);
  s_value[1] = -0.95f;
  EXPECT_FLOAT_EQ(mixed(), -(0.9f + 0.1f * std::tanh(0.5f)));
  s_value[1] = 0.9f;
  EXPECT_FLOAT_EQ(mixed(), 0.9f);
}

TEST(Mix, LongRequestsArePulledInChunksOf1024) {
  ASSERT_EQ(mux_hlv_host_audio_open(48000, constant, user(0)), 1);
  std::vector<float> out(2 * 2500);
  mix(out.data(), 2500, nullptr);
  EXPECT_EQ(s_pulls[0], (std::vector<int>{1024, 1024, 452}));
  mix(out.data(), 0, nullptr);
  EXPECT_EQ(s_pulls[0].size(), 3u);
}

TEST(Mix, ASlowerSourcePullsWhatTheRatioDemands) {
  ASSERT_EQ(mux_hlv_host_audio_open(48000, constant, user(0)), 1);
  mux_music(0);
  ASSERT_EQ(mux_vx_host_audio_open(44100, constant, user(1)), 1);
  std::vector<float> out(2 * 1024);
  mix(out.data(), 1024, nullptr);
  ASSERT_EQ(s_pulls[1].size(), 1u);
  EXPECT_EQ(s_pulls[1][0], 940);
  long total = 940;
  for (int i = 0; i < 99; i++) {
    mix(out.data(), 1024, nullptr);
    total += s_pulls[1].back();
  }
  EXPECT_EQ(total, long(100 * 1024 * 441 / 480));  // every source frame once
}

// A frame-index source comes out as a straight line, either way round:
// source frame m holds m / 10^6 (the first two frames, before anything was
// pulled, are silent), so output frame k at source position p holds p / 10^6.
struct Rates {
  int device, source;
};
class MixLine : public testing::TestWithParam<Rates> {};

TEST_P(MixLine, AFrameIndexSourceComesOutStraight) {
  mux_front(1);
  s_value[0] = 0.0f;
  ASSERT_EQ(mux_hlv_host_audio_open(GetParam().device, constant, user(0)), 1);
  ASSERT_EQ(mux_vx_host_audio_open(GetParam().source, ramp, nullptr), 1);
  const double ratio = double(GetParam().source) / GetParam().device;
  std::vector<float> out(2 * 1024);
  double p = 0.0, worst = 0.0;
  for (int chunk = 0; chunk < 200; chunk++) {
    mix(out.data(), 1024, nullptr);
    for (int k = 0; k < 1024; k++, p += ratio) {
      if (p < 2.0) continue;
      worst = std::max(worst, std::fabs(double(out[size_t(2 * k)]) * 1e6 - p));
      ASSERT_EQ(out[size_t(2 * k)], out[size_t(2 * k + 1)]);
    }
  }
  EXPECT_LT(worst, 0.1) << "source frames off the line";
  EXPECT_EQ(s_next - 2.0, std::floor(200.0 * 1024.0 * ratio));  // pulled exactly as the ratio demands
}
INSTANTIATE_TEST_SUITE_P(Ways, MixLine, testing::Values(Rates{48000, 44100}, Rates{44100, 48000}));

TEST(Mix, GameAGlidesToTheCdVolumeInHalfASecond) {
  s_value[0] = 0.1f;
  ASSERT_EQ(mux_hlv_host_audio_open(48000, constant, user(0)), 1);
  mux_music(2);
  g_builds.vx_volume = 1.0f;
  mux_front(1);
  EXPECT_NEAR(mixed(64), 0.57f, 1e-5f);
  g_builds.vx_volume = 0.5f;  // the game's own music fade
  std::vector<float> out(2 * 12000);
  mix(out.data(), 12000, nullptr);
  EXPECT_NEAR(out[2 * 11999], 0.1f * (5.7f - 2.85f * 12000.0f / 24000.0f), 1e-3f);
  mix(out.data(), 12000, nullptr);
  EXPECT_NEAR(mixed(64), 0.285f, 1e-5f);
}

TEST(Mix, TheUsaBuildClosesTheDeviceThePalJapanBuildOnlyItself) {
  s_value[0] = 0.1f, s_value[1] = 0.01f, s_value[2] = 0.05f;
  ASSERT_EQ(mux_hlv_host_audio_open(48000, constant, user(0)), 1);
  ASSERT_EQ(mux_vx_host_audio_open(48000, constant, user(1)), 1);
  ASSERT_EQ(mux_hlvp_host_audio_open(48000, constant, user(2)), 1);
  mux_music(0);
  mux_hlv_active(2);
  EXPECT_NEAR(mixed(), 0.05f * 5.7f + 0.01f, 1e-5f);
  mux_hlvp_host_audio_close();
  EXPECT_NEAR(mixed(), 0.01f, 1e-6f);
  EXPECT_EQ(g_phone.audio_closes, 0);
  mux_hlv_active(0);
  mux_hlv_host_audio_close();
  EXPECT_EQ(g_phone.audio_closes, 1);  // game B is silent too
  // Reopening opens the device again, at that build's rate.
  ASSERT_EQ(mux_vx_host_audio_open(44100, constant, user(1)), 1);
  EXPECT_EQ(g_phone.audio_opens, 2);
  EXPECT_EQ(g_phone.audio_rate, 44100);
  g_phone.audio_ok = 0;
  mux_hlv_host_audio_close();
  EXPECT_EQ(mux_hlv_host_audio_open(48000, constant, user(0)), 0);
  EXPECT_EQ(mixed(), 0.0f);
}
