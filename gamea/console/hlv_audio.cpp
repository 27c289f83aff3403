// The audio interface: the two-buffer queue paced by the console count, the
// host float ring, the windowed-sinc resampler with its drift trim, and the
// raw dump of what the interface played.
#include "gamea/console/hlv_audio.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_trace.h"
#include "host/host.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Nothing here runs on a timer: the calls that queue a buffer or ask about the queue first run
// ai_update, which works out from hlv_ai_clock how many bytes should have played by now and passes
// the new ones to hlv_audio_buffer. That converts them into the ring under s_mx, and hlv_audio_cb
// drains the ring through the filter. Until hlv_audio_init opens the host's output or
// hlv_audio_attach is called, the queue still keeps time but the ring gets nothing.
HLV_BEGIN

u64 (*hlv_ai_clock)() = hlv_count;

namespace {

struct hlv_ai_buf {
  u64 start;
  u32 length;
  // Borrowed, not copied: samples are read as the clock passes them, so they must stay in place
  // until the buffer leaves the queue.
  const u8* data;
};

// The interface (music thread only).
s32 s_queued;
u32 s_rate;
hlv_ai_buf s_q[2];
// Bytes of s_q[0] already handed on.
u32 s_fed;

// The output ring, guarded by s_mx.
host_mutex s_mx;
f32 s_ring[HLV_AI_RING][2];
// Both counts run freely and wrap; s_w - s_r is the fill in frames, and only the low 16 bits index
// the ring.
u32 s_w, s_r;
// Input frames per output frame, and the fraction of a frame by which reading is past s_r.
f64 s_step, s_pos;
u64 s_played;
f64 s_avg = -1, s_target = -1, s_trim = 1.0;
s32 s_open;

// The filter (built under s_mx once the ring is in use).
std::atomic<s32> s_cutoff;
s32 s_tab_cutoff = -1;
u32 s_tab_rate;
f64 s_tab_a;
f32 s_tab[HLV_AI_PHASES][HLV_AI_TAPS];

// HLV_WAVDUMP.
s32 s_dump_read;
FILE* s_dump;
u32 s_dump_from;

// Four bytes make a stereo frame: 3200 bytes at 32000 Hz are 800 frames, a fortieth of
// HLV_COUNT_HZ.
u64 duration(u32 len, u32 rate) { return u64(len) * HLV_COUNT_HZ / (4 * u64(rate ? rate : 1)); }

void ensure_mutex() {
  if (!s_mx) s_mx = host_mutex_new();
}

void dump(const s16* be, int n) {
  if (!s_dump_read) {
    s_dump_read = 1;
    const char* v = getenv("HLV_WAVDUMP");
    char path[512];
    u32 from = 0;
    // The value is a path, optionally followed by @ and the first frame to record.
    if (v && sscanf(v, "%511[^@]@%u", path, &from) >= 1) {
      s_dump = fopen(path, "wb");
      s_dump_from = from;
    }
  }
  if (!s_dump || n <= 0 || hlv_frame() < s_dump_from) return;
  s16 buf[512];
  const u8* src = reinterpret_cast<const u8*>(be);
  for (int i = 0; i < 2 * n;) {
    int k = 0;
    for (; k < 512 && i < 2 * n; ++k, ++i) buf[k] = s16(hlv_be16(src + 2 * i));
    fwrite(buf, 2, size_t(k), s_dump);
  }
}

}  // namespace

void hlv_audio_init() {
  ensure_mutex();
  s32 c = hlv_check_env("HLV_AUDIO_LOWPASS", 0);
  s_cutoff = c < 0 ? 0 : c;
  host_mutex_lock(s_mx);
  sinc_init(22000);
  host_mutex_unlock(s_mx);
  if (!g_hlv.headless && !getenv("HLV_NOSOUND")) s_open = host_audio_open(HLV_AI_OUT_RATE, hlv_audio_cb, nullptr) ? 1 : 0;
}

u32 hlv_audio_rate(u32 f) {
  // The rate must come from a whole divider, so the result can differ from the request: 22050
  // gives divider 2208 and a rate of 22047.
  const u32 dac = f ? u32(48681812.0 / f + 0.5) : 0;
  s_rate = dac ? 48681812u / dac : 0;
  return s_rate;
}

s32 hlv_audio_queue(const void* data, u32 len) {
  ai_update();
  if (s_queued >= 2) return -1;
  u64 start = hlv_ai_clock();
  if (s_queued > 0) {
    // A second buffer starts where the first ends, unless that moment has already passed.
    const hlv_ai_buf& b = s_q[s_queued - 1];
    const u64 end = b.start + duration(b.length, s_rate);
    if (end > start) start = end;
  }
  s_q[s_queued++] = {start, len, static_cast<const u8*>(data)};
  if (g_hlv.trace) {
    sha1_ctx c;
    sha1_init(&c);
    sha1_update(&c, data, len);
    char hex[17];
    sha1_hex16(&c, hex);
    hlv_trace("ai", "%s", hex);
  }
  return 0;
}

u32 hlv_audio_status() {
  ai_update();
  return s_queued >= 2 ? 0x80000000u : 0;
}

u32 hlv_audio_left() {
  ai_update();
  if (s_queued == 0 || s_rate == 0) return 0;
  const hlv_ai_buf& b = s_q[0];
  const u64 now = hlv_ai_clock();
  const u64 played = now > b.start ? u64((unsigned __int128)(now - b.start) * s_rate * 4 / HLV_COUNT_HZ) : 0;
  return played >= b.length ? 0 : u32(b.length - played) & ~7u;
}

void ai_update() {
  while (s_queued > 0 && s_rate != 0) {
    hlv_ai_buf& b = s_q[0];
    const u64 now = hlv_ai_clock();
    // The product is taken in 128 bits so that a long gap between calls cannot overflow it.
    u64 played = now > b.start ? u64((unsigned __int128)(now - b.start) * s_rate * 4 / HLV_COUNT_HZ) : 0;
    const u32 target = u32(played < b.length ? played : b.length) & ~3u;
    if (target > s_fed) {
      hlv_audio_buffer(reinterpret_cast<const s16*>(b.data + s_fed), int((target - s_fed) / 4), s_rate);
      s_fed = target;
    }
    if (target < b.length) return;
    // Taken before the shift below, because b refers to s_q[0] and would then name the next
    // buffer.
    const u64 next = b.start + duration(b.length, s_rate);
    s_q[0] = s_q[1];
    s_fed = 0;
    if (--s_queued == 0) return;
    s_q[0].start = next;
  }
}

void hlv_audio_buffer(const s16* be_frames, int n, u32 rate) {
  dump(be_frames, n);
  if (rate < 1 || !s_open) return;
  const u8* src = reinterpret_cast<const u8*>(be_frames);
  host_mutex_lock(s_mx);
  s_step = f64(rate) / 48000.0;
  // A nearly empty ring first gets 60 ms of silence as a cushion, 1322 frames at 22047 Hz.
  if (s_w - s_r <= 31) {
    const u32 pre = u32(u64(rate) * 60 / 1000);
    for (u32 i = 0; i < pre && s_w - s_r <= 65503; ++i, ++s_w) s_ring[s_w & 0xFFFF][0] = s_ring[s_w & 0xFFFF][1] = 0;
  }
  // The fill stops at 65504 frames, leaving 32 slots so that new data never overwrites the 15
  // frames before s_r that the filter still reads. Frames beyond that are dropped.
  for (int i = 0; i < n && s_w - s_r <= 65503; ++i, ++s_w) {
    s_ring[s_w & 0xFFFF][0] = f32(s16(hlv_be16(src + 4 * i))) * (1.0f / 32768);
    s_ring[s_w & 0xFFFF][1] = f32(s16(hlv_be16(src + 4 * i + 2))) * (1.0f / 32768);
  }
  host_mutex_unlock(s_mx);
}

s32 hlv_audio_buffered_ms() {
  if (!s_open) return -1;
  host_mutex_lock(s_mx);
  const u32 rate = s_step != 0 ? u32(s_step * 48000.0) : u32(HLV_AI_OUT_RATE);
  const s32 ms = rate ? s32(u64(s_w - s_r) * 1000 / rate) : 0;
  host_mutex_unlock(s_mx);
  return ms;
}

void sinc_init(u32 rate) {
  const s32 c = s_cutoff;
  if (c == s_tab_cutoff && rate == s_tab_rate) return;
  s_tab_cutoff = c;
  s_tab_rate = rate;
  f64 a = 0.9;
  if (rate > 0 && c > 0) {
    // A cutoff of 5500 Hz at rate 22000 gives 0.25, so a = 0.5 of the input's half rate.
    a = f64(c) / rate;
    a = a < 0.45 ? 2 * a : 0.9;
  }
  s_tab_a = a;
  for (u32 i = 0; i < HLV_AI_PHASES; ++i) {
    f64 tap[HLV_AI_TAPS], sum = 0;
    for (u32 j = 0; j < HLV_AI_TAPS; ++j) {
      const f64 x = (f64(j) - 15) - f64(i) / 256;
      const f64 window = 0.42 + 0.5 * cos(M_PI * x / 16) + 0.08 * cos(2 * M_PI * x / 16);
      const f64 ax = a * x;
      const f64 sinc = ax == 0 ? 1.0 : sin(M_PI * ax) / (M_PI * ax);
      tap[j] = window * a * sinc;
      sum += tap[j];
    }
    // Dividing by the sum gives each phase unit gain, so a constant signal keeps its level.
    for (u32 j = 0; j < HLV_AI_TAPS; ++j) s_tab[i][j] = f32(tap[j] / sum);
  }
}

void hlv_audio_cb(float* out, int frames, void*) {
  host_mutex_lock(s_mx);
  s_played += u64(frames > 0 ? frames : 0);
  sinc_init(u32(s_step * 48000.0 + 0.5));
  const f64 fill = f64(s_w - s_r);
  s_avg = s_avg < 0 ? fill : s_avg + (fill - s_avg) * 0.002;
  if (s_target >= 0) {
    // Reading speeds up when the ring is fuller than its target and slows when emptier, by at most
    // 0.2%: target 1000 and average 1500 give a trim of 1.001. The target is the average once
    // 240000 output frames have passed.
    f64 d = (s_avg - s_target) / (s_target > 1 ? s_target : 1);
    d = d < -1 ? -1 : d > 1 ? 1 : d;
    s_trim = 1 + 0.002 * d;
  } else if (s_played > 240000) {
    s_target = s_avg;
  }
  for (int f = 0; f < frames; ++f) {
    // Too few frames for the taps that look ahead of s_r: output silence and hold the position.
    if (s_w - s_r < 17) {
      out[2 * f] = out[2 * f + 1] = 0;
      continue;
    }
    // Rounding can reach 256 (s_pos 0.999 does), so the table needs a row for that phase too.
    u32 phase = u32(s_pos * 256 + 0.5);
    if (phase > 256) phase = 256;
    const f32* t = s_tab[phase];
    f32 l = 0, r = 0;
    for (u32 k = 0; k < HLV_AI_TAPS; ++k) {
      const f32* s = s_ring[(s_r - 15 + k) & 0xFFFF];
      l += s[0] * t[k];
      r += s[1] * t[k];
    }
    out[2 * f] = l;
    out[2 * f + 1] = r;
    s_pos += s_step * s_trim;
    while (s_pos >= 1 && s_r != s_w) {
      s_pos -= 1;
      ++s_r;
    }
  }
  host_mutex_unlock(s_mx);
}

void hlv_audio_attach() {
  ensure_mutex();
  s_open = 1;
}

void hlv_audio_dump_close() {
  if (s_dump) fclose(s_dump);
  s_dump = nullptr;
}

void hlv_audio_reset() {
  ensure_mutex();
  hlv_audio_dump_close();
  s_dump_read = 0;
  s_queued = 0;
  s_rate = 0;
  s_fed = 0;
  memset(s_q, 0, sizeof s_q);
  host_mutex_lock(s_mx);
  memset(s_ring, 0, sizeof s_ring);
  s_w = s_r = 0;
  s_step = s_pos = 0;
  s_played = 0;
  s_avg = s_target = -1;
  s_trim = 1.0;
  s_open = 0;
  s_cutoff = 0;
  // No stored cutoff is negative, so this forces sinc_init to rebuild the table.
  s_tab_cutoff = -1;
  sinc_init(22000);
  host_mutex_unlock(s_mx);
  hlv_ai_clock = hlv_count;
}

f64 hlv_audio_trim() { return s_trim; }
f64 hlv_audio_cutoff() { return s_tab_a; }
const f32* hlv_audio_table() { return &s_tab[0][0]; }

extern "C" void HLV_ENTRY(audio_lowpass)(int hz) { s_cutoff = hz < 0 ? 0 : hz; }

HLV_END
