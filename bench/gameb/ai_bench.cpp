// The computer car step: one call in the worst corridor (one-segment nodes,
// each node end leading to the next node and a sibling, so the scan branches
// at every depth down to 8), and one race tick of 19 computer cars on a ring.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "gameb/race/car.h"
#include "gameb/race/control.h"
#include "gameb/race/race.h"
#include "gameb/race/rigidbody.h"
#include "tests/fixtures/gameb_car_run.h"
#include "tests/fixtures/gameb_tuning.h"

using namespace VX_NS;

namespace {

// A straight road along x from (100, 1000): node k (one 20-unit segment)
// leads to node k + 1, whose sibling is a copy 2 units aside.
void worst_corridor(VxTrackFixture& t) {
  constexpr int kMain = 40;
  t.nodes.clear();
  for (int copy = 0; copy < 2; ++copy)
    for (int k = 0; k < kMain; ++k) {
      VxTrackFixture::Node n;
      for (int e = 0; e < 2; ++e) {
        const float x = 100 + 20.0f * float(k + e), y = 1000 + 2.0f * float(copy);
        VxPathEntry p{};
        p.left[0] = p.centre[0] = p.right[0] = x;
        p.left[1] = y + 12, p.centre[1] = y, p.right[1] = y - 12;
        p.dist = 20.0f * float(kMain - k - e);
        n.entries.push_back(p);
      }
      n.next = k + 1 < kMain ? k + 1 : -1;
      n.alt = copy == 0 ? kMain + k : -1;
      n.grid_search = copy == 0;
      t.nodes.push_back(n);
    }
  t.first = 0;
  t.length = 20.0f * kMain;
}

void BM_AiStepWorstCorridor(benchmark::State& state) {
  VxCarRun run;
  run.setup(30, 1, 110, 1000, 1.2f, true);
  vx_test_control_tuning();
  worst_corridor(run.track);
  run.track.install();
  VxCar& c = run.car();
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 110, 1000, 1.2f, 1};
  for (auto _ : state) {
    VxEntSetMatrix(&c, m);
    VxEntSetPos(&c, 110, 1000, 1.2f);
    VxEntSetVel(&c, 15, 0, 0);
    VxCarRun::locate(c);
    VxCtlAi(&c);
    benchmark::DoNotOptimize(c.aiAim[0]);
  }
  if (g_vxAiScanDepth != 8) state.SkipWithError("the scan did not reach depth 8");
  state.SetLabel("us per computer step, scan to depth 8 with siblings at every node end");
}
BENCHMARK(BM_AiStepWorstCorridor)->Unit(benchmark::kMicrosecond);

void BM_AiTick19Cars(benchmark::State& state) {
  constexpr int kCars = 19;
  VxCarRun run;
  run.setup(30, kCars, 1000, 700, 1.2f, true);
  vx_test_control_tuning();
  const auto centres = VxTrackFixture::ring(1000, 1000, 300, 76);
  run.track.loop_path(centres, 12, 4);
  run.track.install();
  // Every fourth ring point, facing along the ring.
  for (int i = 0; i < kCars; ++i) {
    const auto& p = centres[size_t(4 * i)];
    const auto& q = centres[size_t(4 * i + 1)];
    const float a = std::atan2(q[1] - p[1], q[0] - p[0]);
    const float m[16] = {std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0, p[0], p[1], 1.2f, 1};
    VxEntSetMatrix(&run.car(i), m);
    VxEntSetPos(&run.car(i), p[0], p[1], 1.2f);
    VxCarRun::locate(run.car(i));
  }
  for (auto _ : state) run.control_tick();
  state.SetLabel("us per race tick of 19 computer cars");
}
BENCHMARK(BM_AiTick19Cars)->Unit(benchmark::kMicrosecond);

}  // namespace
