// Sound work against its budgets: one music-thread wake (row tick, about 880
// bytes of music, pairs, effects; 10 ms budget), mixing per frame with 16
// channels, the resampler per 512 output frames, converting a 300 KB module.
#include "gamea/console/hlv_audio.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/engine/vx_music.h"
#include "tests/fixtures/xm_module.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

using namespace HLV_NS;

namespace {

constexpr u32 kModule = 0x80025C00;
// The clock the audio code reads once prime installs it. It moves only when a benchmark adds to
// it, so music time does not depend on how fast the host runs.
u64 g_now = 1;

// Sixteen channels, a note on every channel every row, eight instruments
// of samples_each bytes.
xm_module busy(u32 samples_each) {
  xm_module m;
  m.channels = 16;
  m.speed = 3;
  m.patterns[0].cells.resize(64);
  // Notes run from 37 to 60 and shift by one each row; channels 0 and 8 share instrument 1, as do
  // the other pairs eight apart.
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 16; ++c) m.patterns[0].cells[r].push_back(xm_cell{37 + (r + c) % 24, 1 + c % 8, 48, 0, 0x37});
  for (int i = 0; i < 8; ++i) {
    xm_sample s = xm_sine(64);
    s.pcm.resize(samples_each, 3);
    s.loop_len = 64;
    m.instruments.push_back({{s}});
  }
  return m;
}

void load(const xm_module& m) {
  const std::vector<uint8_t> b = xm_build(m);
  // The mask turns the console address into an offset in the memory image: 0x80025C00 becomes
  // 0x25C00.
  memcpy(hlv_rdram + (kModule & 0x7FFFFF), b.data(), b.size());
}

void prime(const xm_module& m) {
  load(m);
  hlv_audio_reset();
  hlv_ai_clock = [] { return g_now; };
  // Equal temperament, one octave: k = 0 gives 261.7 Hz and k = 9 about 440.1 Hz.
  for (u32 k = 0; k < 12; ++k) D_802A49D4[k] = f32(261.7 * std::pow(2.0, k / 12.0));
  VxMusicPrime(kModule, VX_MUSIC_WORK);
}

void BM_MusicWake(benchmark::State& st) {
  prime(busy(4096));
  for (u32 v = 0; v < 5; ++v) D_802A4920[v] = {0x80100000, 0, 1ull << 31, 0x00100010, 0x00100010};
  for (auto _ : st) {
    g_now += HLV_COUNT_HZ / 100;
    VxMusicWake();
  }
  // Inverted rate, so it reads as time spent over 10 ms per wake: a 50 us wake shows 0.005.
  st.counters["budget_share"] = benchmark::Counter(f64(st.iterations()) * 0.01, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MusicWake);

void BM_MixPerFrame16(benchmark::State& st) {
  prime(busy(4096));
  for (int t = 0; t < 2; ++t) VxModTick();
  for (auto _ : st) {
    const u16 wo = D_802A4790;
    VxMixMusic(D_803747D0, 880);
    for (u32 c = 6; c < 16; c += 2) {
      // Each of the five voice calls starts at the offset VxMixMusic started from.
      D_802A4790 = wo;
      VxMixMusicVoice(D_803747D0, 880, hlv_addr32(&D_802A4798[c]));
    }
    VxMusicLoopSamples();
  }
  // 880 bytes at 4 bytes per stereo frame.
  st.SetItemsProcessed(st.iterations() * 220);  // frames
}
BENCHMARK(BM_MixPerFrame16);

void BM_Resample512(benchmark::State& st) {
  hlv_audio_reset();
  hlv_audio_attach();
  std::vector<u8> src(4 * 4096);
  for (u32 i = 0; i < 4096; ++i) hlv_put_be16(&src[4 * i], u16(s16(10000 * std::sin(i * 0.1))));
  float out[1024];
  for (auto _ : st) {
    // 512 frames at 48,000 Hz use about 234.7 at 21,998 Hz, so 235 per callback keeps the
    // resampler fed.
    hlv_audio_buffer(reinterpret_cast<const s16*>(src.data()), 235, 21998);
    hlv_audio_cb(out, 512, nullptr);
    benchmark::DoNotOptimize(out[0]);
  }
  st.SetItemsProcessed(st.iterations() * 512);
}
BENCHMARK(BM_Resample512);

void BM_Convert300K(benchmark::State& st) {
  // Eight samples of 36,000 bytes make 288,000; the patterns and headers come on top.
  const xm_module m = busy(36000);
  load(m);
  for (auto _ : st) benchmark::DoNotOptimize(VxModLoad(kModule, VX_MUSIC_WORK));
  st.SetBytesProcessed(st.iterations() * s64(xm_build(m).size()));
}
BENCHMARK(BM_Convert300K);

}  // namespace
