// Draws per second for small inline batches (64 triangles, a fresh 832-byte
// uniform block each) into a 640 x 480 4-sample target, and the time of a
// 640 x 480 read-back through a blit into a buffer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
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

  rig() {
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

void BM_InlineDraws(benchmark::State& state) {
  rig& r = the_rig();
  if (!r.ok) {
    state.SkipWithError("no GPU device");
    return;
  }
  const int draws = static_cast<int>(state.range(0));
  std::vector<vin> tris(64 * 3);
  for (int t = 0; t < 64; t++)
    for (int k = 0; k < 3; k++) {
      const float x = float(t % 8) * 80 + (k == 1 ? 12.0f : 0.0f), y = float(t / 8) * 60 + (k == 2 ? 12.0f : 0.0f);
      tris[size_t(t * 3 + k)] = {{x, y, 0.1f, 1}, {0, 0}, {1, 0.5f, 0.25f, 0.75f}};
    }
  float u[208] = {};
  for (float& v : u) v = 0.5f;
  int frame = 0;
  for (auto _ : state) {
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
    frame++;
  }
  state.SetItemsProcessed(int64_t(frame) * draws);
  state.counters["draws/s"] = benchmark::Counter(double(frame) * draws, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InlineDraws)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
BENCHMARK(BM_Readback640x480)->Unit(benchmark::kMillisecond)->UseRealTime();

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
BENCHMARK(BM_GetBytes640x480)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
