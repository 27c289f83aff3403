// The app's audio mixer: one 1024-frame pull with a slot at the device's
// 48 kHz and a game B slot resampled from 44.1 kHz (the budget is the
// 21.3 ms that 1024 frames last). "frame" is the time per output frame.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/mux.h"

namespace {

void tone(float* out, int frames, void* user) {
  float& phase = *static_cast<float*>(user);
  for (int i = 0; i < frames; i++, phase += 0.03f) out[2 * i] = out[2 * i + 1] = 0.2f * std::sin(phase);
}

void BM_Mix1024(benchmark::State& state) {
  static float a = 0.0f, b = 0.0f;
  mux_hlv_host_audio_open(48000, tone, &a);
  mux_music(0);  // game B's CD music under game A: both slots are heard
  mux_vx_host_audio_open(44100, tone, &b);
  static float out[2 * 1024];
  for (auto _ : state) {
    mix(out, 1024, nullptr);
    benchmark::DoNotOptimize(out);
  }
  state.counters["frame"] =
      benchmark::Counter(1024, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mix1024);

}  // namespace
