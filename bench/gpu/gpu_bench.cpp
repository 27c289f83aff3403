// Draws per second for small inline batches (64 triangles, a fresh 832-byte
// uniform block each) into a 640 x 480 4-sample target, the time of a
// 640 x 480 read-back through a blit into a buffer, and how long a small
// commit waits while another thread presents to a window as fast as it can.
// Every figure is steady state: each benchmark warms up before it is timed.
// The window runs on SDL's video driver (offscreen unless SDL_VIDEODRIVER
// says otherwise; x11 under Xvfb makes the swap cost what it costs there).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu/gpu.h"

namespace {

const char* k_source = R"(
#ifdef GPU_VERTEX
layout(location = 0) in vec4 pos;
layout(location = 1) in vec2 st;
layout(location = 2) in vec4 rgba;
#else
layout(location = 0) out vec4 o;
#endif
layout(std140) uniform vbuf1 { ivec4 cc[4]; vec4 prim, env, fog, blendc; vec4 rest[48]; } u;
layout(std140) uniform fbuf1 { ivec4 cc[4]; vec4 prim, env, fog, blendc; vec4 rest[48]; } f;
GPU_VARYING vec4 v_rgba;
vertex void vs() {
  gl_Position = vec4(pos.x / 320.0 - pos.w, pos.w - pos.y / 240.0, (pos.z + pos.w) * 0.5, pos.w);
  v_rgba = rgba * u.prim;
}
fragment void fs() { o = v_rgba * f.env + f.rest[47]; }
)";

struct vin {
  float pos[4], st[2], rgba[4];
};

struct rig {
  gpu_device* dev = nullptr;
  gpu_command_queue* queue = nullptr;
  gpu_render_pipeline* pipe = nullptr;
  gpu_depth_stencil_state* depth_state = nullptr;
  gpu_texture *ms = nullptr, *depth = nullptr, *color = nullptr;
  gpu_buffer* readback = nullptr;
  bool ok = false;

  SDL_Window* window = nullptr;
  gpu_layer* layer = nullptr;

  rig() {
    // The window and its layer come first, as the programs open them.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
      window = SDL_CreateWindow("bench_gpu", 0, 0, 1280, 960, SDL_WINDOW_OPENGL);
    if (window) layer = static_cast<gpu_layer*>(gpu_layer_attach_window(window));
    dev = gpu_device_default();
    if (!dev) return;
    queue = gpu_device_new_command_queue(dev, 3);
    std::string err;
    gpu_library* lib = gpu_device_new_library(dev, k_source, &err);
    if (!lib) {
      fprintf(stderr, "bench_gpu: %s\n", err.c_str());
      return;
    }
    gpu_vertex_descriptor vd;
    vd.attributes[0] = {gpu_vertex_format::float4, 0, 0};
    vd.attributes[1] = {gpu_vertex_format::float2, 16, 0};
    vd.attributes[2] = {gpu_vertex_format::float4, 24, 0};
    vd.strides[0] = 40;
    gpu_render_pipeline_desc d;
    d.vertex_function = gpu_library_new_function(lib, "vs");
    d.fragment_function = gpu_library_new_function(lib, "fs");
    d.vertex_descriptor = &vd;
    d.depth_format = gpu_pixel_format::depth32_float;
    d.sample_count = 4;
    d.color.blending = true;
    d.color.source_rgb = gpu_blend_factor::source_alpha;
    d.color.destination_rgb = gpu_blend_factor::one_minus_source_alpha;
    d.color.source_alpha = gpu_blend_factor::zero;
    d.color.destination_alpha = gpu_blend_factor::one;
    pipe = gpu_device_new_render_pipeline(dev, d, &err);
    gpu_release(d.vertex_function);
    gpu_release(d.fragment_function);
    gpu_release(lib);
    if (!pipe) {
      fprintf(stderr, "bench_gpu: %s\n", err.c_str());
      return;
    }
    gpu_depth_stencil_desc ds;
    ds.compare = gpu_compare::less_equal;
    ds.depth_write = true;
    depth_state = gpu_device_new_depth_stencil_state(dev, ds);
    gpu_texture_desc td;
    td.width = 640;
    td.height = 480;
    td.usage = gpu_texture_usage_shader_read | gpu_texture_usage_render_target;
    color = gpu_device_new_texture(dev, td);
    td.type = gpu_texture_type::type_2d_multisample;
    td.sample_count = 4;
    ms = gpu_device_new_texture(dev, td);
    td.format = gpu_pixel_format::depth32_float;
    depth = gpu_device_new_texture(dev, td);
    readback = gpu_device_new_buffer(dev, 640 * 480 * 4, nullptr);
    ok = color && ms && depth && readback;
  }
};

rig& the_rig() {
  static rig r;
  return r;
}

// 64 small triangles on a grid over the 640 x 480 target.
std::vector<vin> grid_triangles() {
  std::vector<vin> tris(64 * 3);
  for (int t = 0; t < 64; t++)
    for (int k = 0; k < 3; k++) {
      const float x = float(t % 8) * 80 + (k == 1 ? 12.0f : 0.0f), y = float(t / 8) * 60 + (k == 2 ? 12.0f : 0.0f);
      tris[size_t(t * 3 + k)] = {{x, y, 0.1f, 1}, {0, 0}, {1, 0.5f, 0.25f, 0.75f}};
    }
  return tris;
}

// One frame of `draws` draws of the triangles, each with a fresh uniform
// block, into the cleared 4-sample target; committed and waited for.
void draw_frame(rig& r, const std::vector<vin>& tris, int draws) {
  float u[208];
  for (float& v : u) v = 0.5f;
  gpu_render_pass_desc p;
  p.color.texture = r.ms;
  p.color.resolve_texture = r.color;
  p.color.load = gpu_load_action::clear;
  p.color.store = gpu_store_action::store_and_multisample_resolve;
  p.depth.texture = r.depth;
  p.depth.load = gpu_load_action::clear;
  gpu_command_buffer* cb = gpu_command_queue_command_buffer(r.queue);
  gpu_render_encoder* e = gpu_command_buffer_render_encoder(cb, p);
  gpu_render_set_pipeline(e, r.pipe);
  gpu_render_set_depth_stencil_state(e, r.depth_state);
  for (int i = 0; i < draws; i++) {
    u[16] = float(i & 255) / 255;  // a fresh block per draw
    gpu_render_set_vertex_bytes(e, tris.data(), tris.size() * sizeof(vin), 0);
    gpu_render_set_vertex_bytes(e, u, sizeof u, 1);
    gpu_render_set_fragment_bytes(e, u, sizeof u, 1);
    gpu_render_draw_primitives(e, gpu_primitive::triangle, 0, 64 * 3);
  }
  gpu_render_end_encoding(e);
  gpu_command_buffer_commit(cb);
  gpu_command_buffer_wait_until_completed(cb);
  gpu_release(cb);
}

void BM_InlineDraws(benchmark::State& state) {
  rig& r = the_rig();
  if (!r.ok) {
    state.SkipWithError("no GPU device");
    return;
  }
  const int draws = static_cast<int>(state.range(0));
  const std::vector<vin> tris = grid_triangles();
  int frame = 0;
  for (auto _ : state) {
    draw_frame(r, tris, draws);
    frame++;
  }
  state.SetItemsProcessed(int64_t(frame) * draws);
  state.counters["draws/s"] = benchmark::Counter(double(frame) * draws, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InlineDraws)->Arg(100)->Arg(1000)->MinWarmUpTime(1.0)->MinTime(2.0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Readback640x480(benchmark::State& state) {
  rig& r = the_rig();
  if (!r.ok) {
    state.SkipWithError("no GPU device");
    return;
  }
  uint32_t sum = 0;
  for (auto _ : state) {
    gpu_command_buffer* cb = gpu_command_queue_command_buffer(r.queue);
    gpu_blit_encoder* b = gpu_command_buffer_blit_encoder(cb);
    gpu_blit_copy_texture_to_buffer(b, r.color, {0, 0, 640, 480}, r.readback, 0, 640 * 4);
    gpu_blit_end_encoding(b);
    gpu_command_buffer_commit(cb);
    gpu_command_buffer_wait_until_completed(cb);
    gpu_release(cb);
    sum += static_cast<const uint8_t*>(gpu_buffer_contents(r.readback))[1234];
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 4);
}
BENCHMARK(BM_Readback640x480)->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetBytes640x480(benchmark::State& state) {
  rig& r = the_rig();
  if (!r.ok) {
    state.SkipWithError("no GPU device");
    return;
  }
  std::vector<uint8_t> px(640 * 480 * 4);
  for (auto _ : state) {
    gpu_texture_get_bytes(r.color, px.data(), 640 * 4, {0, 0, 640, 480});
    benchmark::DoNotOptimize(px.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 4);
}
BENCHMARK(BM_GetBytes640x480)->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond)->UseRealTime();

// One present to the window: a cleared drawable, shown and swapped.
void present_once(rig& r, gpu_command_queue* q, float shade) {
  gpu_drawable* d = gpu_layer_next_drawable(r.layer);
  if (!d) return;
  gpu_render_pass_desc p;
  p.color.texture = gpu_drawable_texture(d);
  p.color.load = gpu_load_action::clear;
  p.color.clear_color = {shade, 0.25, 0.5, 1};
  gpu_command_buffer* cb = gpu_command_queue_command_buffer(q);
  gpu_render_encoder* e = gpu_command_buffer_render_encoder(cb, p);
  gpu_render_end_encoding(e);
  gpu_command_buffer_present_drawable(cb, d);
  gpu_command_buffer_commit(cb);
  gpu_release(cb);
  gpu_release(d);
}

// A small piece of GPU work (a one-draw frame into the 640 x 480 target)
// committed and waited for, timed one by one; with range(0) = 1
// another thread presents to the 1280 x 960 window meanwhile, back to back.
// If presenting held the GPU layer's lock through the swap, the worst waits
// here would grow by up to a whole swap.
void BM_CommitBesidePresents(benchmark::State& state) {
  rig& r = the_rig();
  if (!r.ok || !r.layer) {
    state.SkipWithError("no window layer");
    return;
  }
  std::atomic<bool> stop{false};
  std::atomic<long> presents{0};
  std::atomic<double> present_total{0}, present_worst{0};
  std::thread presenter;
  if (state.range(0)) {
    presenter = std::thread([&] {
      gpu_command_queue* q = gpu_device_new_command_queue(r.dev, 3);
      for (long i = 0; !stop.load(); i++) {
        const auto t0 = std::chrono::steady_clock::now();
        present_once(r, q, float(i & 1));
        const double dt = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        present_total = present_total + dt;
        present_worst = std::max(present_worst.load(), dt);
        presents++;
      }
      gpu_release(q);
    });
  }
  const std::vector<vin> tris = grid_triangles();
  std::vector<double> waits;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    draw_frame(r, tris, 1);
    waits.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  stop = true;
  if (presenter.joinable()) presenter.join();
  std::sort(waits.begin(), waits.end());
  if (!waits.empty()) {
    state.counters["p50_ms"] = waits[waits.size() / 2];
    state.counters["p99_ms"] = waits[waits.size() * 99 / 100];
    state.counters["max_ms"] = waits.back();
  }
  if (presents.load()) {
    state.counters["present_ms"] = present_total.load() / double(presents.load());
    state.counters["present_max_ms"] = present_worst.load();
  }
}
BENCHMARK(BM_CommitBesidePresents)->Arg(0)->Arg(1)->MinWarmUpTime(0.5)->MinTime(2.0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
