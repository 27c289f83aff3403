// A race view of about 200 visible track instances and four cars: the CPU
// time to emit its display lists (frame begin, the view's clear, camera,
// both track passes and the cars), and the whole frame through the frame end,
// the interpreter, the back end and the GPU layer on the machine's GL
// (llvmpipe here) at 640 x 480. The counters give the instances listed, the
// matrices the frame took from the 257-slot pool and the frame's list size.
// Run with LP_NUM_THREADS=2 for the 2-core figures.
#include "gamea/console/hlv_boot.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_trackdraw.h"
#include "gamea/engine/vx_view.h"
#include "gamea/gpu/hlv_gfx.h"
#include "gamea/gpu/rdr_metal.h"
#include "platform/gpu/gpu.h"
#include "tests/fixtures/gamea_race_view.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

using namespace HLV_NS;

namespace {

void scene() {
  static bool done = false;
  if (done) return;
  done = true;
  D_8028AAB0 = 320;
  D_8028AAB4 = 240;
  D_8028B740 = 0, D_8028B744 = 320, D_8028B748 = 0, D_8028B74C = 240;
  D_8028A848[0] = D_80272D68;
  D_8031AA28[0] = HLV_FB0;
  D_8031AA28[1] = HLV_FB1;
  for (u32 i = 0; i < 6; ++i) memcpy(hlv_rdram + 0x28A900 + 40 * i, "\xB8\0\0\0\0\0\0\0", 8);
  gamea_race_scene(gamea_race_shape{40, 11, 4, true});
}

f64 cpu_ms(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return f64(t.tv_sec) * 1e3 + f64(t.tv_nsec) * 1e-6;
}

void counters(benchmark::State& state) {
  state.counters["instances"] = D_8028C744;
  state.counters["matrices"] = D_8028DFB0;
}

// The emitters alone: the list is left open (no frame end, no task).
void BM_RaceViewEmit(benchmark::State& state) {
  scene();
  for (auto _ : state) {
    VxFrameBegin(0);
    gamea_race_view_draw();
    benchmark::ClobberMemory();
  }
  counters(state);
  state.counters["list_bytes"] = f64(static_cast<u8*>(D_8028A858[0]) - static_cast<u8*>(D_8028A848[0]));
}
BENCHMARK(BM_RaceViewEmit)->Unit(benchmark::kMicrosecond);

// The whole frame, waited for on the GPU: wall time per frame, and the CPU
// time of the thread that emits and runs the task and of the whole process
// (with the rasteriser's threads).
void BM_RaceViewWholeFrame(benchmark::State& state) {
  scene();
  if (!rdr_init()) {
    state.SkipWithError("no GPU device");
    return;
  }
  gpu_command_queue* queue = gpu_device_new_command_queue(gpu_device_default(), 0);
  setenv("HLV_SCALE", "2", 1);
  auto finish = [&] {
    gpu_command_buffer* cb = gpu_command_queue_command_buffer(queue);
    gpu_command_buffer_commit(cb);
    gpu_command_buffer_wait_until_completed(cb);
    gpu_release(cb);
  };
  D_8028AB80 = 0;  // each frame end skips the retrace waits
  gamea_race_view();  // warms the caches and the shaders
  finish();
  const u32 draws0 = rdr_draws;
  f64 thread_cpu = 0;
  const f64 proc0 = cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
  for (auto _ : state) {
    D_8028AB80 = 0;
    const f64 t0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
    gamea_race_view();
    thread_cpu += cpu_ms(CLOCK_THREAD_CPUTIME_ID) - t0;
    finish();
  }
  const f64 n = f64(state.iterations());
  counters(state);
  state.counters["thread_cpu_ms"] = thread_cpu / n;
  state.counters["process_cpu_ms"] = (cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - proc0) / n;
  state.counters["draws"] = f64(rdr_draws - draws0) / n;
  gpu_release(queue);
}
BENCHMARK(BM_RaceViewWholeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
