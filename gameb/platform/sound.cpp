// Sound buffers, the live list, the mixer and the audio output.
#include "gameb/platform/sound.h"

#include "gameb/platform/cdaudio.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/shell.h"
#include "host/host.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Keeps sound buffers as float samples and mixes the playing ones to stereo. Play puts a buffer on
// the live list; the output callback, or the per-frame log hook, runs the mixer, which adds each
// listed buffer, drops finished ones and then adds the CD music. Buffer state is shared between
// the callers and the mixer under one lock, while the gain controls are single atomics. Without an
// output nothing is mixed, and play positions are worked out from elapsed time instead.
VX_NS_BEGIN

namespace {
VxSndObject s_obj{0x44534E44};

// The live list and every buffer's play state are guarded by the sound lock.
VxSndBuffer* s_live[VX_SND_LIVE_MAX];
int32_t s_nlive;
int32_t s_mixing;  // the mixer runs; else positions come from elapsed time

// Single words written by the app layer and read by the mixer.
std::atomic<float> s_lu_fx{1.0f};
std::atomic<int32_t> s_lu_quiet{0};
std::atomic<float> s_lu_want{1.0f};
float s_lu_gain = 1.0f;  // audio thread only

std::atomic<int32_t> s_out{0};  // 0 not tried, 1 on, -1 off
std::once_flag s_out_once;
FILE* s_log;         // the audio log, when the output goes there
uint64_t s_log_frame;
// One log block: 44,100 / 30 = 1,470 frames of two channels.
float s_log_block[2 * 1470];

// Frames mixed since the last log line and the peak of this block.
int32_t s_count;

// The mutex is made on first use, and the language makes that first use thread-safe.
host_mutex snd_lock() {
  static const host_mutex m = plat_mutex_new("the sound lock");
  return m;
}

struct SoundLock : VxHostGuard {
  SoundLock() : VxHostGuard(snd_lock()) {}
};

// Fills the gap with the last entry, so order is not kept: removing A from A, B, C leaves C, B. A
// loop over the list must look at index i again. Needs the sound lock held.
void live_remove_at(int32_t i) {
  s_live[i]->live = 0;
  s_live[i] = s_live[--s_nlive];
}

void live_remove(VxSndBuffer* b) {
  if (!b->live) return;
  for (int32_t i = 0; i < s_nlive; ++i)
    if (s_live[i] == b) {
      live_remove_at(i);
      return;
    }
  b->live = 0;
}

// Never 0, since vx_snd_new replaces a zero rate with 22,050; the mixer's step therefore always
// moves forward.
uint32_t rate_of(const VxSndBuffer* b) { return b->frequency ? b->frequency : b->rate; }

// Byte position from the time since play began, without an output.
uint64_t elapsed_bytes(const VxSndBuffer* b) {
  uint64_t align = b->block_align;
  // The 32-bit difference stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10
  // is 32 ms.
  uint64_t ms = uint32_t(vx_os_ms() - b->start_ms);
  // Rounds down to whole frames: 500 ms at 22,050 Hz with 4-byte frames is 44,100 bytes, or 11,025
  // frames. For a looping buffer the result may exceed its size; vx_snd_stop wraps it.
  uint64_t frames = (align * ms * rate_of(b) / 1000 + b->remembered) / align;
  return align * frames;
}

// Amplitude, not power: -2,000 (-20 dB) gives 0.1.
float db_factor(int32_t centi_db) { return float(pow(10.0, double(centi_db) / 2000.0)); }

// One sample of a channel, neighbours outside the buffer wrapping round for
// a looping buffer and reading 0 otherwise.
inline float at(const VxSndBuffer* b, int64_t frame, uint32_t ch) {
  int64_t n = b->frames;
  if (frame < 0 || frame >= n) {
    if (!b->looping) return 0.0f;
    // The remainder keeps the sign of frame, so with 100 frames, -1 stays -1 and the addition
    // makes it 99. n must not be 0, which mix_live checks.
    frame %= n;
    if (frame < 0) frame += n;
  }
  return b->samples[uint64_t(frame) * b->channels + ch];
}

inline float interp(const VxSndBuffer* b, int64_t i, float t, uint32_t ch) {
  float sm, s0, s1, s2;
  // The fast path needs frames i-1 to i+2 all inside the buffer; near either end, at() supplies
  // the wrapped or silent neighbours.
  if (i >= 1 && i + 2 < int64_t(b->frames)) {
    const float* p = b->samples + uint64_t(i - 1) * b->channels + ch;
    sm = p[0];
    s0 = p[b->channels];
    s1 = p[2 * b->channels];
    s2 = p[3 * b->channels];
  } else {
    sm = at(b, i - 1, ch);
    s0 = at(b, i, ch);
    s1 = at(b, i + 1, ch);
    s2 = at(b, i + 2, ch);
  }
  // A cubic through the two middle points: t = 0 gives s0 and t = 1 gives s1, so successive
  // segments join without a step.
  return s0 + t * (0.5f * (s1 - sm) + t * (sm - 2.5f * s0 + 2.0f * s1 - 0.5f * s2 +
                                           t * (1.5f * (s0 - s1) + 0.5f * (s2 - sm))));
}

// Rewinds as well as stopping, so the next play starts at frame 0. Leaving the live list is up to
// mix_live.
void buffer_end(VxSndBuffer* b) {
  b->playing = 0;
  b->remembered = 0;
  b->pos = 0.0;
}

// Mixes one buffer into out; false when it stopped.
bool mix_buffer(VxSndBuffer* b, float* out, int32_t n) {
  float tl, tr;
  vx_snd_gains(b->volume, b->pan, &tl, &tr);
  const float pl = b->gain_l, pr = b->gain_r;
  // Gains move in a straight line from where the last block ended, which avoids clicks on volume
  // changes. A new buffer has zero gains, so its first block fades in.
  const float dl = (tl - pl) / float(n), dr = (tr - pr) / float(n);
  // Source frames per output frame: a 22,050 Hz sound steps by 0.5.
  const double step = double(rate_of(b)) / double(VX_MIX_RATE);
  const double frames = double(b->frames);
  const bool stereo = b->channels >= 2;
  double x = b->pos;
  bool going = true;
  // A seek into leftover bytes can start at the end: 10 bytes of 4-byte frames hold 2 frames, and
  // seeking to byte 9 sets pos to 2.
  if (x >= frames) {
    if (b->looping) x = fmod(x, frames);
    else going = false;
  }
  for (int32_t k = 1; going && k <= n; ++k) {
    // The last frame uses the target itself, so rounding in the ramp cannot build up from block to
    // block.
    float gl = k == n ? tl : pl + dl * float(k);
    float gr = k == n ? tr : pr + dr * float(k);
    int64_t i = int64_t(x);  // x is never negative
    float t = float(x - double(i));
    float* o = out + 2 * (k - 1);
    float v0 = interp(b, i, t, 0);
    if (stereo) {
      o[0] += v0 * gl;
      o[1] += interp(b, i, t, 1) * gr;
    } else {
      o[0] += v0 * gl;
      o[1] += v0 * gr;
    }
    x += step;
    if (x >= frames) {
      // fmod keeps the fraction, so the loop stays in pitch: 100.5 of 100 frames becomes 0.5.
      if (b->looping) x = fmod(x, frames);
      else going = false;
    }
  }
  b->gain_l = tl;
  b->gain_r = tr;
  if (!going) {
    buffer_end(b);
    return false;
  }
  b->pos = x;
  return true;
}

// Holds the lock for the whole pass, so no buffer can be unlisted and freed while its samples are
// being read.
void mix_live(float* out, int32_t n) {
  SoundLock g;
  for (int32_t i = 0; i < s_nlive;) {
    VxSndBuffer* b = s_live[i];
    if (!b->playing || !b->samples || !b->frames || !mix_buffer(b, out, n))
      live_remove_at(i);  // the last entry moves here and is mixed next
    else
      ++i;
  }
}

void render(float* out, int frames, void*) { mix(out, frames); }

FILE* open_log() {
  const char* name = getenv("VX_AUDIOLOG");
  if (!name || !*name || !plat_vclock()) return nullptr;
  return fopen(name, "w");
}

// With a log open, no device is started and plat_audio_frame alone drives the mixer. Otherwise a
// VX_SFX starting with 0, a virtual clock or a failed open leaves the output off for good.
void start_output() {
  snd_lock();  // before the device may call the mixer
  if ((s_log = open_log())) {
    s_out = 1;
    return;
  }
  const char* sfx = getenv("VX_SFX");
  bool want = (!sfx || sfx[0] != '0') && !plat_vclock();
  s_out = want && host_audio_open(VX_MIX_RATE, render, nullptr) ? 1 : -1;
}
}  // namespace

// Pan only lowers the opposite side: volume -2,000 with pan -2,000 gives left 0.1 and right 0.01.
// Values beyond 9,999 either way are exact silence.
void vx_snd_gains(int32_t volume, int32_t pan, float* left, float* right) {
  float g = volume < -9999 ? 0.0f : volume < 0 ? db_factor(volume) : 1.0f;
  float l = g, r = g;
  if (pan < 0) r = g * (pan < -9999 ? 0.0f : db_factor(pan));
  if (pan > 0) l = g * (pan > 9999 ? 0.0f : db_factor(-pan));
  *left = l;
  *right = r;
}

int32_t plat_audio_start(void) {
  std::call_once(s_out_once, start_output);
  return s_out.load() > 0;
}

void mix(float* out, int32_t n) {
  if (!out || n <= 0) return;
  memset(out, 0, sizeof(float) * 2 * size_t(n));
  // Quiet skips the buffers altogether, so their positions stand still while the CD music goes on.
  if (!s_lu_quiet.load(std::memory_order_relaxed)) {
    mix_live(out, n);
    float fx = s_lu_fx.load(std::memory_order_relaxed);
    if (fx != 1.0f)
      for (int32_t i = 0; i < 2 * n; ++i) out[i] *= fx;
  }
  // Added after the effects gain is applied, so that gain does not touch the music.
  int32_t track = plat_cd_mix(out, n, s_lu_want.load(std::memory_order_relaxed), &s_lu_gain);
  if (!g_plat_log) return;
  s_count += n;
  if (s_count < VX_MIX_RATE) return;
  float peak = 0.0f;
  for (int32_t i = 0; i < 2 * n; ++i) peak = fmaxf(peak, fabsf(out[i]));
  int32_t live;
  {
    SoundLock g;
    live = s_nlive;
  }
  fprintf(stderr, "audio: %d buffers, cd track %d, peak %.3f\n", live, track, double(peak));
  s_count = 0;
}

// Digests the block's raw float bytes by xor and multiply, so a change in a single sample bit
// shows. Each line is flushed at once, which keeps the log complete up to an abrupt end.
void plat_audio_frame(void) {
  if (!s_log) return;
  mix(s_log_block, 1470);
  uint64_t h = 0x14650FB0739D0383ull;
  const auto* p = reinterpret_cast<const uint8_t*>(s_log_block);
  for (size_t i = 0; i < sizeof s_log_block; ++i) {
    h ^= p[i];
    h *= 0x100000001B3ull;
  }
  fprintf(s_log, "%lu %016llx\n", (unsigned long)++s_log_frame, (unsigned long long)h);
  fflush(s_log);
}

VxSndObject* vx_snd_open(void) {
  // Set before the attempt, so a failed start is not repeated and s_mixing stays 0.
  static bool opened;
  if (!opened) {
    opened = true;
    if (plat_audio_start()) {
      SoundLock g;
      s_mixing = 1;
    }
  }
  return &s_obj;
}

VxSndBuffer* vx_snd_new(const VxWaveFormat* format, const void* data, uint32_t size) {
  if (!format || size == 0) return nullptr;
  uint32_t channels = format->channels ? format->channels : 1;
  uint32_t align = format->block_align ? format->block_align : channels * format->bits / 8;
  // Seek and the frame count divide by align, and 4-bit mono would give 1 * 4 / 8 = 0.
  if (align == 0) align = 1;
  bool pcm = format->tag == 1 && (format->bits == 8 || format->bits == 16);
  uint32_t bytes = format->bits / 8;
  // Only 8- and 16-bit PCM is converted. Other formats still get a buffer, without samples: it is
  // never mixed but keeps its size and timing.
  if (pcm && (align < uint64_t(channels) * bytes || size < align || !data)) {
    fprintf(stderr, "sound: a %u-channel %u-bit sound of %u bytes with %u-byte frames does not fit its data\n",
            channels, unsigned(format->bits), size, align);
    return nullptr;
  }
  auto* b = static_cast<VxSndBuffer*>(calloc(1, sizeof(VxSndBuffer)));
  if (!b) return nullptr;
  b->channels = channels;
  b->block_align = align;
  b->rate = format->rate ? format->rate : 22050;
  b->size = size;
  if (pcm) {
    b->frames = size / align;
    b->samples = static_cast<float*>(calloc(size_t(channels) * b->frames + 1, sizeof(float)));
    if (!b->samples) {
      free(b);
      return nullptr;
    }
    const auto* src = static_cast<const uint8_t*>(data);
    for (uint32_t f = 0; f < b->frames; ++f) {
      // Steps by align, so padding after the channels is skipped.
      const uint8_t* frame = src + size_t(f) * align;
      float* dst = b->samples + size_t(f) * channels;
      for (uint32_t c = 0; c < channels; ++c) {
        if (bytes == 1) {
          // 8-bit samples are unsigned around 128: 0 becomes -1 and 128 becomes 0. 16-bit ones are
          // signed, low byte first.
          dst[c] = (float(frame[c]) - 128.0f) / 128.0f;
        } else {
          int16_t v = int16_t(uint16_t(frame[2 * c] | frame[2 * c + 1] << 8));
          dst[c] = float(v) / 32768.0f;
        }
      }
    }
  }
  return b;
}

void vx_snd_free(VxSndBuffer* buffer) {
  if (!buffer) return;
  {
    // Unlisting under the lock waits for a running mix to end; after that the mixer cannot reach
    // the buffer and the memory can go.
    SoundLock g;
    live_remove(buffer);
  }
  free(buffer->samples);
  free(buffer);
}

void vx_snd_play(VxSndBuffer* buffer, int32_t looping) {
  if (!buffer) return;
  SoundLock g;
  // Playing again while already playing changes only the loop flag and does not restart the sound.
  if (!buffer->playing) {
    buffer->playing = 1;
    buffer->start_ms = vx_os_ms();
  }
  buffer->looping = looping != 0;
  // The live flag keeps a buffer from being listed, and so mixed, twice.
  if (buffer->samples && !buffer->live && s_nlive < VX_SND_LIVE_MAX) {
    buffer->live = 1;
    s_live[s_nlive++] = buffer;
  }
}

void vx_snd_stop(VxSndBuffer* buffer) {
  if (!buffer) return;
  SoundLock g;
  if (s_mixing) {
    uint64_t at = uint64_t(buffer->pos) * buffer->block_align;
    buffer->remembered = at < buffer->size ? uint32_t(at) : 0;
  } else if (buffer->playing) {
    uint64_t at = elapsed_bytes(buffer);
    // A looping sound of 1,000 bytes stopped after 2,300 remembers 300; a one-shot past its end
    // goes back to 0.
    buffer->remembered = at < buffer->size ? uint32_t(at) : buffer->looping ? uint32_t(at % buffer->size) : 0;
  }
  buffer->playing = 0;
  live_remove(buffer);
}

int32_t vx_snd_playing(VxSndBuffer* buffer) {
  if (!buffer) return 0;
  SoundLock g;
  // Without the mixer nothing else ends a one-shot sound, so this query does it once its time has
  // run out.
  if (!s_mixing && buffer->playing && !buffer->looping && elapsed_bytes(buffer) >= buffer->size) {
    buffer->playing = 0;
    buffer->remembered = 0;
  }
  return buffer->playing;
}

void vx_snd_seek(VxSndBuffer* buffer, uint32_t position) {
  if (!buffer) return;
  SoundLock g;
  uint32_t size = buffer->size < 2 ? 1 : buffer->size;
  // Wraps into the buffer, then rounds down to a whole frame: with size 1,000 and 4-byte frames,
  // 1,006 becomes 4 and pos 1.
  buffer->remembered = position % size / buffer->block_align * buffer->block_align;
  buffer->start_ms = vx_os_ms();
  buffer->pos = double(buffer->remembered / buffer->block_align);
}

void vx_snd_volume(VxSndBuffer* buffer, int32_t volume) {
  if (!buffer) return;
  SoundLock g;
  buffer->volume = volume < -10000 ? -10000 : volume > 0 ? 0 : volume;
}

void vx_snd_pan(VxSndBuffer* buffer, int32_t pan) {
  if (!buffer) return;
  SoundLock g;
  buffer->pan = pan < -10000 ? -10000 : pan > 10000 ? 10000 : pan;
}

void vx_snd_rate(VxSndBuffer* buffer, uint32_t hz) {
  if (!buffer) return;
  SoundLock g;
  // 0 passes through because it selects the buffer's own rate; other values are held to
  // 100..200,000 Hz.
  buffer->frequency = hz == 0 ? 0 : hz < 100 ? 100 : hz > 200000 ? 200000 : hz;
}

int32_t vx_snd_live(void) {
  SoundLock g;
  return s_nlive;
}

// The test is written so that NaN, like a negative gain, stores 0.
void vx_music_gain(float gain) { s_lu_want.store(gain > 0.0f ? gain : 0.0f, std::memory_order_relaxed); }

void vx_effects_gain(float gain) {
  s_lu_fx.store(gain > 1.0f ? 1.0f : gain > 0.0f ? gain : 0.0f, std::memory_order_relaxed);
}

void vx_effects_quiet(int32_t quiet) { s_lu_quiet.store(quiet, std::memory_order_relaxed); }

VX_NS_END
