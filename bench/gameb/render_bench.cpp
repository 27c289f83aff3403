// Game B's renderer: the CPU cost of a 64-triangle draw and of a committed
// frame of 100 such draws (on a small target, so that rasterising costs
// next to nothing), a texture bind that scans 2,048 bindings, and a
// 640 x 480 frame of 3,000 textured, fogged, depth-tested triangles in 100
// batches, end to end until the GPU has finished it, beside the plain fill
// of the same 640 x 480 target (x_fill: the frame as a multiple of it).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gameb/render/render.h"
#include "gameb/render/vxr_internal.h"
#include "bench/fill/plain_fill.h"

using namespace VX_NS;

namespace {

constexpr int kW = 640, kH = 480;

// Opens (or reopens) the renderer for a 640 x 480 game on a target of the size.
bool open_at(int rw, int rh) {
  char size[32];
  snprintf(size, sizeof size, "%dx%d", rw, rh);
  setenv("VX_SIZE", size, 1);
  static bool quiet = [] { return freopen("/dev/null", "w", stderr) != nullptr; }();
  (void)quiet;
  return vx_gfx_open(kW, kH) == 1;
}

VxGlideVertex gv(float x, float y, float oow, float s, float t) {
  VxGlideVertex v{};
  v.x = x;
  v.y = float(kH) - y;
  v.oow = v.oow0 = oow;
  v.r = v.g = v.b = v.a = 255;
  v.sow0 = s * oow;
  v.tow0 = t * oow;
  return v;
}

// A fan of n triangles around (cx, cy) with radius r.
std::vector<VxGlideVertex> fan(float cx, float cy, float r, int n, float oow) {
  std::vector<VxGlideVertex> v{gv(cx, cy, oow, 128, 128)};
  for (int i = 0; i <= n; ++i) {
    const double a = 2 * M_PI * i / n;
    const float c = float(cos(a)), s = float(sin(a));
    v.push_back(gv(cx + r * c, cy + r * s, oow * (1.0f + 0.5f * c), 128 + 128 * c, 128 + 128 * s));
  }
  return v;
}

// The drawing state of a race frame: a bilinear 64 x 64 texture modulated
// by the vertex colour, W-buffer, table fog.
void race_state() {
  FUN_1001dfb0();
  vx_gfx_depth_func(1);
  static std::vector<uint16_t> texels = [] {
    std::vector<uint16_t> t(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) t[size_t(i)] = uint16_t(0x8000 | (i * 37));
    return t;
  }();
  const VxTexInfo info = {2, 2, 3, 11, texels.data()};
  vx_gfx_tex_upload(0, 0x10000, &info);
  vx_gfx_tex_bind(0, 0x10000, &info);
  vx_gfx_tex_filter(0, 1, 1);
  vx_gfx_color_combine(3, 1, 0, 1, 0);
  uint8_t fog[64];
  vx_gfx_fog_linear(fog, 2, 60);
  vx_gfx_fog_table(fog);
  vx_gfx_fog_color(0x80808000);
  vx_gfx_fog_mode(2);
}

// Waits until the GPU has finished everything committed so far.
void finish() {
  gpu_command_buffer* cb = gpu_command_queue_command_buffer(s_vxr.queue);
  gpu_command_buffer_commit(cb);
  gpu_command_buffer_wait_until_completed(cb);
  gpu_release(cb);
}

void BM_Draw64(benchmark::State& state) {
  if (!open_at(64, 48)) return state.SkipWithError("no renderer");
  race_state();
  const std::vector<VxGlideVertex> v = fan(320, 240, 200, 64, 0.1f);
  int n = 0;
  for (auto _ : state) {
    vx_gfx_polygon(int32_t(v.size()), v.data());
    if (++n == 512) {
      state.PauseTiming();
      vx_gfx_present();
      n = 0;
      state.ResumeTiming();
    }
  }
  vx_gfx_present();
  finish();
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_Draw64);

void BM_Frame100x64(benchmark::State& state) {
  if (!open_at(64, 48)) return state.SkipWithError("no renderer");
  race_state();
  const std::vector<VxGlideVertex> v = fan(320, 240, 200, 64, 0.1f);
  for (auto _ : state) {
    vx_gfx_clear(0, 255, 0xFFFF);
    for (int i = 0; i < 100; ++i) vx_gfx_polygon(int32_t(v.size()), v.data());
    vx_gfx_present();
  }
  finish();
}
BENCHMARK(BM_Frame100x64)->Unit(benchmark::kMicrosecond);

void BM_TexBind2048(benchmark::State& state) {
  if (!open_at(64, 48)) return state.SkipWithError("no renderer");
  // 2,048 bindings of one 8 x 8 texture at as many addresses; the bind looks
  // up the one found last.
  std::vector<uint8_t> texels(64, 7);
  VxTexInfo info = {5, 5, 3, 3, texels.data()};
  for (uint32_t i = 0; i < VX_TEX_BINDINGS; ++i) {
    vx_gfx_tex_upload(0, 0x100000 + i * 64, &info);
    vx_gfx_tex_bind(0, 0x100000 + i * 64, &info);
  }
  const uint32_t last = s_tex[s_ntex - 1].start;
  for (auto _ : state) {
    vx_gfx_tex_bind(0, last, &info);
    benchmark::DoNotOptimize(s_st.tex_id);
  }
}
BENCHMARK(BM_TexBind2048);

void BM_Frame640x480(benchmark::State& state) {
  if (!open_at(kW, kH)) return state.SkipWithError("no renderer");
  plain_fill* fill = plain_fill_new(kW, kH, 1);
  if (!fill) return state.SkipWithError("no plain fill");
  race_state();
  // 100 batches of 30 triangles, fans of 96 x 72 pixels on a 10 x 10 grid
  // (the screen covered about twice), nearer rows in front.
  std::vector<std::vector<VxGlideVertex>> batches;
  for (int gy = 0; gy < 10; ++gy)
    for (int gx = 0; gx < 10; ++gx)
      batches.push_back(fan(32.0f + 64 * gx, 24.0f + 48 * gy, 48, 30, 0.02f + 0.01f * gy));
  auto one_frame = [&] {
    vx_gfx_clear(0x20406000, 255, 0xFFFF);
    for (const auto& b : batches) vx_gfx_polygon(int32_t(b.size()), b.data());
    vx_gfx_present();
    finish();
  };
  one_frame();  // makes the shaders and the rasteriser's variants
  double cpu = 0;
  std::vector<double> frames, fills;
  for (auto _ : state) {
    const double p0 = bench_process_cpu_ms(), w0 = bench_wall_ms();
    one_frame();
    const double wall = bench_wall_ms() - w0;
    cpu += bench_process_cpu_ms() - p0;
    state.SetIterationTime(wall / 1e3);
    frames.push_back(wall);
    fills.push_back(plain_fill_run(fill));
  }
  plain_fill_free(fill);
  state.SetItemsProcessed(state.iterations() * 3000);
  const double frame = bench_median(frames), plain = bench_median(fills);
  state.counters["frame_ms"] = frame;
  // All threads' CPU time per frame: what two cores have to share.
  state.counters["process_cpu_ms"] = cpu / double(state.iterations());
  state.counters["fill_ms"] = plain;
  state.counters["x_fill"] = plain > 0 ? frame / plain : 0;
}
BENCHMARK(BM_Frame640x480)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
