// One frame shaped like a race view (about 2,000 triangles in about 300
// render states, and 40 HUD rectangles) through the interpreter, the back
// end and the GPU layer on the machine's GL (llvmpipe here), at 640 x 480
// and 1280 x 960: the whole frame with its rasterisation, the CPU time of
// the walk, draws and commit, and the read-back of the picture. Run with
// LP_NUM_THREADS=2 for the 2-core figures. Beside each frame the plain fill
// of the same 4-sample target is timed; x_fill is the frame as a multiple
// of it.
#include "gamea/gpu/gpu.h"
#include "gamea/gpu/hlv_gfx.h"
#include "gamea/gpu/rdr_metal.h"
#include "platform/gpu/gpu.h"
#include "bench/fill/plain_fill.h"
#include "tests/fixtures/gamea_dl.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace HLV_NS;

namespace {

struct rig {
  race_list list{};
  gpu_command_queue* queue = nullptr;
  bool ok = false;
  rig() {
    if (!rdr_init()) return;
    queue = gpu_device_new_command_queue(gpu_device_default(), 0);
    list = race_frame_list({110, 4, 10, 6, 40, true});
    ok = true;
  }
  // Returns once every frame committed so far is drawn.
  void finish() const {
    gpu_command_buffer* cb = gpu_command_queue_command_buffer(queue);
    gpu_command_buffer_commit(cb);
    gpu_command_buffer_wait_until_completed(cb);
    gpu_release(cb);
  }
};

rig& the_rig() {
  static rig r;
  return r;
}

// A frame of 320 x 240 drawn at `scale` times that size.
bool start(benchmark::State& state, rig*& out) {
  rig& r = the_rig();
  if (!r.ok) {
    state.SkipWithError("no GPU device");
    return false;
  }
  setenv("HLV_SCALE", std::to_string(state.range(0)).c_str(), 1);
  hlv_rcp_task(r.list.addr);  // warms the texture cache, the targets and the rasteriser's shaders
  r.finish();
  out = &r;
  return true;
}

f64 cpu_ms(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return f64(t.tv_sec) * 1e3 + f64(t.tv_nsec) * 1e-6;
}

// Wall time per whole frame (walk, draws, commit and rasterisation), the
// median of the frames; the counters give the CPU time of the thread that
// runs the task (the interpreter, the back end and the GL calls) and of the
// whole process (with the rasteriser's threads) per frame, and the plain
// fill's median time and the ratio of the two medians.
void BM_RaceView(benchmark::State& state) {
  rig* r;
  if (!start(state, r)) return;
  const u32 scale = u32(state.range(0));
  plain_fill* fill = plain_fill_new(320 * scale, 240 * scale, 4);
  if (!fill) {
    state.SkipWithError("no plain fill");
    return;
  }
  const u32 draws0 = rdr_draws;
  f64 task_cpu = 0, proc_cpu = 0;
  std::vector<f64> frames, fills;
  for (auto _ : state) {
    const f64 p0 = bench_process_cpu_ms(), w0 = bench_wall_ms();
    const f64 t0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
    hlv_rcp_task(r->list.addr);
    task_cpu += cpu_ms(CLOCK_THREAD_CPUTIME_ID) - t0;
    r->finish();
    const f64 wall = bench_wall_ms() - w0;
    proc_cpu += bench_process_cpu_ms() - p0;
    state.SetIterationTime(wall / 1e3);
    frames.push_back(wall);
    fills.push_back(plain_fill_run(fill));
  }
  plain_fill_free(fill);
  const f64 n = f64(state.iterations());
  const f64 frame = bench_median(frames), plain = bench_median(fills);
  state.counters["frame_ms"] = frame;
  state.counters["task_cpu_ms"] = task_cpu / n;
  state.counters["process_cpu_ms"] = proc_cpu / n;
  state.counters["fill_ms"] = plain;
  state.counters["x_fill"] = plain > 0 ? frame / plain : 0;
  state.counters["draws"] = f64(rdr_draws - draws0) / n;
  state.counters["triangles"] = r->list.triangles;
}
BENCHMARK(BM_RaceView)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_RaceViewReadback(benchmark::State& state) {
  rig* r;
  if (!start(state, r)) return;
  u32 sum = 0;
  for (auto _ : state) {
    s32 w = 0, h = 0;
    const u8* px = rdr_frame_pixels(&w, &h);
    if (px) sum += px[1234];
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_RaceViewReadback)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
