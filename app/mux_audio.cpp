// The audio mixer: one device for the three builds' pull callbacks, with
// resampling of a build whose rate differs, game A's gain ramp, the music
// and effects targets, and a soft clip of the sum.
#include <atomic>
#include <cmath>
#include <cstring>

#include "app/lu_builds.h"
#include "app/mux.h"

namespace {

// One build's audio: its callback, published last, and its resampling state:
// the position past the older of the two source frames kept, in units of
// 1 / device rate of a source frame (whole numbers, so nothing drifts).
struct mux_slot {
  std::atomic<host_audio_fn> callback{nullptr};
  void* user = nullptr;
  int32_t rate = 0;
  int64_t frac = 0;
  float hist[2][2] = {};
};

constexpr int kChunk = 1024;
constexpr int kPullMax = 4095;
constexpr float kHlvGain = 5.7f;

mux_slot s_a[3];
std::atomic<int32_t> s_rate{0};
std::atomic<int32_t> s_music{1};
std::atomic<float> s_music_vol{1.0f};
std::atomic<int32_t> s_pause_quiet{0};
std::atomic<float> s_hlv_want{kHlvGain};
std::atomic<float> s_hlv_gain{kHlvGain};
float s_hlv_to = -1.0f;
float s_hlv_step = 0.0f;
float s_tmp[kChunk * 2];
float s_scratch[(kPullMax + 3) * 2];

bool b_front() { return mux_front_game() == MUX_VX; }

int audio_open(int slot, int rate, host_audio_fn fn, void* user) {
  mux_slot& s = s_a[slot];
  s.callback.store(nullptr);
  s.user = user;
  s.rate = rate;
  s.frac = 0;
  std::memset(s.hist, 0, sizeof s.hist);
  s.callback.store(fn);
  if (s_rate.load() != 0) return 1;
  s_rate.store(rate);
  if (host_audio_open(rate, mix, nullptr)) return 1;
  s_rate.store(0);
  s.callback.store(nullptr);
  return 0;
}

// Pulls n output frames' worth of one slot and adds them into out.
void add_game(int slot, float* out, int n) {
  mux_slot& s = s_a[slot];
  const host_audio_fn fn = s.callback.load();
  const int32_t device = s_rate.load();
  if (!fn || n < 1 || n > kChunk || device <= 0) return;
  if (s.rate == device) {
    fn(s_scratch, n, s.user);
    for (int i = 0; i < 2 * n; i++) out[i] += s_scratch[i];
    return;
  }
  // Source frames: the two kept ones, then the pulled ones, each used once
  // in order; the chunk ends at source position frac + n x ratio, whose
  // frame and the next one are kept for the next chunk.
  if (s.rate <= 0) return;
  const int64_t end = s.frac + int64_t(n) * s.rate;
  const int64_t keep = end / device;
  if (keep > kPullMax) return;
  std::memcpy(s_scratch, s.hist, sizeof s.hist);
  if (keep > 0) fn(s_scratch + 4, int(keep), s.user);
  const float unit = 1.0f / float(device);
  for (int k = 0; k < n; k++) {
    const int64_t p = s.frac + int64_t(k) * s.rate;
    const int64_t i = p / device;
    const float t = float(p - i * device) * unit;
    const float* a = s_scratch + 2 * i;
    out[2 * k] += a[0] * (1.0f - t) + a[2] * t;
    out[2 * k + 1] += a[1] * (1.0f - t) + a[3] * t;
  }
  s.frac = end - keep * device;
  std::memcpy(s.hist, s_scratch + 2 * keep, sizeof s.hist);
}

float soft_clip(float x) {
  const float m = std::fabs(x);
  if (m <= 0.9f) return x;
  const float y = 0.9f + 0.1f * std::tanh((m - 0.9f) / 0.1f);
  return x < 0 ? -y : y;
}

float hlv_target() { return s_hlv_want.load() * (b_front() ? vx_music_volume() : 1.0f); }

}  // namespace

extern "C" {
int mux_hlv_host_audio_open(int rate, host_audio_fn fn, void* user) { return audio_open(MUX_HLV, rate, fn, user); }
int mux_vx_host_audio_open(int rate, host_audio_fn fn, void* user) { return audio_open(MUX_VX, rate, fn, user); }
int mux_hlvp_host_audio_open(int rate, host_audio_fn fn, void* user) { return audio_open(MUX_HLVP, rate, fn, user); }

void mux_hlv_host_audio_close(void) {
  host_audio_close();
  s_rate.store(0);
  s_a[MUX_HLV].callback.store(nullptr);
}
void mux_hlvp_host_audio_close(void) { s_a[MUX_HLVP].callback.store(nullptr); }
}

void music_targets(int jump) {
  const bool b = b_front();
  const bool b_music = s_music.load() == 0;
  hlv_music_mute(!b && b_music);
  hlvp_music_mute(!b && b_music);
  vx_music_gain(b_music ? s_music_vol.load() : 0.0f);
  vx_effects_quiet(!b || s_pause_quiet.load());
  s_hlv_want.store(b && b_music ? 0.0f : kHlvGain);
  if (jump) s_hlv_gain.store(hlv_target());
}

void mux_music(int soundtrack) {
  s_music.store(soundtrack);
  music_targets(0);
}

void mux_volumes(int music, int effects) {
  s_music_vol.store(float(music) / 10.0f);
  vx_effects_gain(float(effects) / 10.0f);
  music_targets(0);
}

void mux_pause_quiet(int quiet) {
  s_pause_quiet.store(quiet);
  music_targets(0);
}

void mix(float* out, int frames, void*) {
  if (!out || frames < 1) return;
  std::memset(out, 0, sizeof(float) * 2 * size_t(frames));
  const int32_t device = s_rate.load();
  for (int done = 0; done < frames;) {
    const int n = frames - done < kChunk ? frames - done : kChunk;
    float* o = out + 2 * done;
    for (int slot = 0; slot < 3; slot++) {
      if (!s_a[slot].callback.load()) continue;
      if (slot == MUX_VX) {
        if (b_front() || s_music.load() == 0) add_game(slot, o, n);
        continue;
      }
      if (slot != mux_hlv_active_game()) continue;
      const float target = hlv_target();
      float gain = s_hlv_gain.load();
      if (target != s_hlv_to) {
        s_hlv_to = target;
        s_hlv_step = device > 0 ? std::fabs(target - gain) / (float(device) * 0.5f) : std::fabs(target - gain);
      }
      std::memset(s_tmp, 0, sizeof(float) * 2 * size_t(n));
      add_game(slot, s_tmp, n);
      for (int k = 0; k < n; k++) {
        if (gain < target) gain = gain + s_hlv_step < target ? gain + s_hlv_step : target;
        else if (gain > target) gain = gain - s_hlv_step > target ? gain - s_hlv_step : target;
        o[2 * k] += s_tmp[2 * k] * gain;
        o[2 * k + 1] += s_tmp[2 * k + 1] * gain;
      }
      s_hlv_gain.store(gain);
    }
    done += n;
  }
  for (int i = 0; i < 2 * frames; i++) out[i] = soft_clip(out[i]);
}
