// The paint shop's flood fill on a 64 x 64 decal (2,048 bytes, the largest a
// slot holds), in microseconds per fill: an open field filled whole, and a
// comb (pillars at the odd columns of the odd rows) whose fill runs until 400
// segments are pending.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gamea/frontend/vx_paint.h"

using namespace HLV_NS;

namespace {

constexpr s32 kW = 64, kH = 64;

std::vector<u8> s_canvas(VX_DECAL_BYTES), s_scratch(VX_DECAL_BYTES);

// The canvas as the pattern gives it, made current.
std::vector<u8> pattern(bool comb) {
  hlv_addr_init();
  D_8028DB78[0] = s_canvas.data();
  D_8028DB7C[0] = nullptr;
  D_8028DB84[0] = s_scratch.data();
  D_8028DB88 = kW;
  D_8028DB8C = kH;
  D_8028DB94 = {100, 40, 4 * kW, 4 * kH};
  D_8028DB58 = 3;
  std::memset(s_canvas.data(), 0, s_canvas.size());
  if (comb)
    for (s32 y = 1; y < kH; y += 2)
      for (s32 x = 1; x < kW; x += 2) VxPaintPlot(x, y, 1);
  return s_canvas;
}

void fill(benchmark::State& state, bool comb) {
  const std::vector<u8> start = pattern(comb);
  for (auto _ : state) {
    std::memcpy(s_canvas.data(), start.data(), start.size());
    VxPaintFloodFill(D_8028DB94.x + 1, D_8028DB94.y + D_8028DB94.h - 1);
    benchmark::DoNotOptimize(s_canvas.data());
  }
}

void BM_PaintFillOpenField(benchmark::State& state) { fill(state, false); }
void BM_PaintFillComb(benchmark::State& state) { fill(state, true); }

}  // namespace

BENCHMARK(BM_PaintFillOpenField)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintFillComb)->Unit(benchmark::kMicrosecond);
