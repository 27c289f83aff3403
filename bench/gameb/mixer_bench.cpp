// Game B's mixer: one 512-frame block with 8, 64 and 512 live buffers, as a
// fraction of real time (the "rt" counter: seconds of work per second of
// sound), and the allocations made inside the mixer (must be 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gameb/platform/sound.h"

using namespace VX_NS;

// Every allocation of the program passes here; only those made while
// g_counting is set are counted.
static std::atomic<bool> g_counting{false};
static std::atomic<long> g_allocs{0};

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t m) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, m);
}
void* realloc(void* p, size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}

// One second of a sound: mono or stereo, 11,025, 22,050 or 44,100 Hz,
// looping, with its own volume and pan, so that every path of the mixer runs.
static VxSndBuffer* make_buffer(int i) {
  const uint16_t channels = uint16_t(1 + i % 2);
  const uint32_t rate = 11025u << (i % 3);
  std::vector<int16_t> pcm(size_t(rate) * channels);
  for (size_t k = 0; k < pcm.size(); ++k) pcm[k] = int16_t((k * 2654435761u) >> 16);
  VxWaveFormat f{1, channels, rate, rate * channels * 2, uint16_t(channels * 2), 16};
  VxSndBuffer* b = vx_snd_new(&f, pcm.data(), uint32_t(pcm.size() * 2));
  vx_snd_volume(b, -(i * 37 % 3000));
  vx_snd_pan(b, (i * 911 % 8000) - 4000);
  if (i % 5 == 0) vx_snd_rate(b, rate + 1000);
  vx_snd_play(b, 1);
  return b;
}

static void BM_Mix512(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<VxSndBuffer*> buffers;
  for (int i = 0; i < n; ++i) buffers.push_back(make_buffer(i));
  std::vector<float> out(2 * 512);
  mix(out.data(), 512);  // the first block takes the sound lock
  g_allocs = 0;
  g_counting = true;
  for (auto _ : state) {
    mix(out.data(), 512);
    benchmark::DoNotOptimize(out.data());
  }
  g_counting = false;
  const long allocs = g_allocs.load();
  state.counters["live"] = double(vx_snd_live());
  state.counters["allocs"] = double(allocs);
  state.counters["rt"] = benchmark::Counter(double(state.iterations()) * 512.0 / double(VX_MIX_RATE),
                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (VxSndBuffer* b : buffers) vx_snd_free(b);
  if (allocs) state.SkipWithError("the mixer allocated memory");
}
BENCHMARK(BM_Mix512)->Arg(8)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);
