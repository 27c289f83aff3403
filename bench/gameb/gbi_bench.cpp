// Game B's display lists on the CPU: commands per second through dispatch,
// vertices per second through the vertex handlers, and clipped triangles
// per second through the clipper (the draws go to a counting stub).
#include <benchmark/benchmark.h>

#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/render/render.h"
#include "tests/fixtures/gameb_dl.h"
#include "tests/gameb/platform/dev_image.h"

using namespace VX_NS;
using vxdl::DlBlock;

namespace {

// The triangle stub and the stub with an int32_t first argument each add one per call, whatever
// that argument is; the third stub counts nothing.
int64_t s_drawn;

void setup() {
  // This initialiser runs on the first call alone. The matrices and the vertex routine below are
  // set on every call, because BM_Vertices can leave the lit routine selected for the next
  // benchmark.
  static const bool once = [] {
    vx_data_lift_run(dev_image().data());
    vx_dl_clip_reset();
    g_vxDlDraw = {[](const VxGlideVertex*, const VxGlideVertex*, const VxGlideVertex*) { ++s_drawn; },
                  [](int32_t, const VxGlideVertex*) { ++s_drawn; }, [](uint32_t, uint32_t, uint32_t) {}};
    s_w = 640, s_h = 480, s_rw = 640, s_rh = 480;
    g_aVxGbiViewport[0] = 320, g_aVxGbiViewport[1] = 240, g_aVxGbiViewport[2] = 320, g_aVxGbiViewport[3] = 240;
    DAT_118ed1a4 = DAT_118ed1a8 = 1.0f;
    return true;
  }();
  (void)once;
  for (auto& m : g_aVxGbiMtx) memcpy(m, vxdl::kIdent, sizeof m);
  memcpy(g_aVxGbiProj, vxdl::kIdent, 64);
  memcpy(g_aVxGbiComb, vxdl::kIdent, 64);
  VxDlVtxRoutine(0, g_vxGbiGeom = 0x1 | 0x200);
}

void BM_Dispatch(benchmark::State& state) {
  setup();
  DlBlock b(0x20000, 0x20000);  // 16,001 commands of 8 bytes
  // Four commands a round make 16,000, and end() adds the last one.
  for (int i = 0; i < 4000; ++i) b.prim(uint32_t(i)).env(uint32_t(i)).cmd(0xE7000000u, 0).moveword(2, 0, 0x40);
  b.end();
  for (auto _ : state) VxGbiRun(b.list());
  state.SetItemsProcessed(state.iterations() * int64_t(b.commands()));
}
BENCHMARK(BM_Dispatch);

void BM_Vertices(benchmark::State& state) {
  setup();
  if (state.range(0)) VxDlVtxRoutine(0, g_vxGbiGeom = 0x1 | 0x200 | 0x20000);  // lit
  DAT_105ccfd0 = 2;
  DlBlock b(0x20000, 0x4000);
  std::vector<vxdl::Vtx> v(32);
  // An 8 by 4 grid, x from -0.4 to 0.3 and y from -0.2 to 0.1; the last three values (0, 0.6, 0.8)
  // form a unit vector.
  for (int i = 0; i < 32; ++i) v[i] = {float(i % 8) * 0.1f - 0.4f, float(i / 8) * 0.1f - 0.2f, 0.5f, 0, 0, 0, 0.6f, 0.8f};
  const uint32_t h = b.data(v.data(), uint32_t(v.size() * sizeof v[0]));
  // One copy of the vertex data serves all 500 loads, whose first slots cycle through 0, 32, 64
  // and 96.
  for (int i = 0; i < 500; ++i) b.vertices(uint32_t(i % 4) * 32, 32, h);
  b.end();
  for (auto _ : state) VxGbiRun(b.list());
  state.SetItemsProcessed(state.iterations() * 500 * 32);
}
BENCHMARK(BM_Vertices)->Arg(0)->Arg(1);

void BM_ClippedTriangles(benchmark::State& state) {
  setup();
  DlBlock b(0x10000, 0x8000);
  // Each triangle crosses the near plane and both side planes.
  b.vertices(0, 3, b.vtx({{-2, 0, 0, 0, 0, 255, 0, 0}, {2, 0.2f, 0, 8, 0, 0, 255, 0}, {0, 0.5f, -3, 0, 8, 0, 0, 255}}));
  for (int i = 0; i < 2000; ++i) b.tri1(0, 1, 2);
  b.end();
  // The library may call this function several times with growing iteration counts, so the total
  // must restart for the quotient below to hold.
  s_drawn = 0;
  for (auto _ : state) VxGbiRun(b.list());
  state.SetItemsProcessed(state.iterations() * 2000);
  state.counters["drawn_per_run"] = double(s_drawn) / double(state.iterations());
}
BENCHMARK(BM_ClippedTriangles);

}  // namespace
