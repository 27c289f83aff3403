// The race frame on the CPU: slot 5 built and blended from two snapshots
// of a full grid, and the frame list's begin and end, per frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/platform/timing.h"
#include "gameb/race/race.h"
#include "gameb/render/render.h"
#include "gameb/scene/scene.h"
#include "tests/gameb/platform/dev_image.h"

using namespace VX_NS;

namespace {

void setup() {
  static const bool once = [] {
    vx_data_lift_run(dev_image().data());
    return true;
  }();
  (void)once;
  g_scrW4 = VxGbiRectG_A7514 = 640;
  g_vxRaceCueBase = VxGbiRectG_A7518 = 480;
  s_w = 640, s_h = 480, s_rw = 640, s_rh = 480, s_wide = 0;
  g_vxMode0AA8B4 = 1;
  g_vxFadePos = 0, g_vxFadePos2 = 640, g_vxFadeB4 = 0, g_vxFadeA4 = 480;
  DAT_10b73530 = [](VxGbiCmd*) {};
}

// Sixteen cars and drivers in slots 0 and 1, each following its chase view.
void fill_ring() {
  g_VxCarCount = 16;
  g_vxRaceNDriver = 16;
  for (int s = 0; s < 2; ++s)
    for (int k = 0; k < 16; ++k) {
      VxCar& c = g_aVxSnap[s].cars[k];
      for (int i = 0; i < 16; ++i) c.mat[i] = float(i + k + s);
      VxCamView* v = reinterpret_cast<VxCamView*>(c.cam[1]);
      for (int i = 0; i < 16; ++i) v->m[i] = float(i * s + k);
      v->fov = 1.0f;
      c.camCur = v;
      g_aVxSnap[s].drivers[k].car = &c;
    }
}

void BM_SnapBlend(benchmark::State& state) {
  setup();
  fill_ring();
  float t = 0.0f;
  for (auto _ : state) {
    vx_snap_blend(0, 1, t);
    t = t >= 1.0f ? 0.0f : t + 0.125f;
    benchmark::DoNotOptimize(g_aVxSnap[5].cars[15].mat[12]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnapBlend);

void BM_FrameListBeginEnd(benchmark::State& state) {
  setup();
  for (auto _ : state) {
    VxFrameBeginRec(g_aVxView);
    VxFrameEnd();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameListBeginEnd);

}  // namespace
