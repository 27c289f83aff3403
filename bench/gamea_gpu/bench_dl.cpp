// Interpreter throughput on a list shaped like a race frame: a depth clear,
// 48 textured track sections and 8 lit cars of 60 triangles each, and a HUD
// of textured rectangles. The back end is never set up, so it drops the work.
#include "gamea/gpu/gpu.h"
#include "tests/fixtures/gamea_dl.h"

#include <benchmark/benchmark.h>

using namespace HLV_NS;

namespace {

void BM_RaceFrame(benchmark::State& state) {
  const race_list f = race_frame_list({48, 15, 8, 15, 24, false});
  u32 before = hlv_rcp_tri;
  run(f.addr);
  if (hlv_rcp_tri - before != f.triangles) state.SkipWithError("triangles were rejected or culled");
  for (auto _ : state) run(f.addr);
  state.counters["commands/s"] = benchmark::Counter(f.commands, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["triangles/s"] = benchmark::Counter(f.triangles, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["commands"] = f.commands;
  state.counters["triangles"] = f.triangles;
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
