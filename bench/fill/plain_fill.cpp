/*
 * Times a full-target fill with a constant colour and depth writes, at one or four samples per
 * pixel. Creation builds the pipeline, the depth state and the targets, then does one untimed run
 * to warm up. Each later run encodes one pass, waits for the GPU and returns the elapsed wall
 * time. The median and clock helpers serve the measuring code.
 */
#include "bench/fill/plain_fill.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/gpu/gpu.h"

namespace {

// No vertex buffer is needed: ids 0 to 3 give the corners (-1,-1), (1,-1), (-1,1) and (1,1), which
// as a strip cover the whole target.
const char* k_source = R"(
#ifdef GPU_FRAGMENT
layout(location = 0) out vec4 o;
#endif
vertex void vs() {
  vec2 p = vec2((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? 1.0 : -1.0);
  gl_Position = vec4(p, 0.5, 1.0);
}
fragment void fs() { o = vec4(0.25, 0.5, 0.75, 1.0); }
)";

double clock_ms(clockid_t c) {
  // Whole seconds and nanoseconds are joined as milliseconds: 2 s and 500000 ns give 2000.5.
  timespec t;
  clock_gettime(c, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

}  // namespace

// Owns all its GPU objects. They start as null so that a half-built one can be freed; ms stays
// null with one sample.
struct plain_fill {
  gpu_command_queue* queue = nullptr;
  gpu_render_pipeline* pipe = nullptr;
  gpu_depth_stencil_state* depth_state = nullptr;
  gpu_texture *color = nullptr, *ms = nullptr, *depth = nullptr;
};

void plain_fill_free(plain_fill* f) {
  if (!f) return;
  if (f->queue) gpu_release(f->queue);
  if (f->pipe) gpu_release(f->pipe);
  if (f->depth_state) gpu_release(f->depth_state);
  for (gpu_texture* t : {f->color, f->ms, f->depth})
    if (t) gpu_release(t);
  delete f;
}

plain_fill* plain_fill_new(uint32_t width, uint32_t height, uint32_t samples) {
  gpu_device* dev = gpu_device_default();
  if (!dev || (samples != 1 && samples != 4)) return nullptr;
  auto* f = new plain_fill;
  f->queue = gpu_device_new_command_queue(dev, 0);
  std::string err;
  gpu_library* lib = gpu_device_new_library(dev, k_source, &err);
  if (lib) {
    gpu_render_pipeline_desc d;
    d.vertex_function = gpu_library_new_function(lib, "vs");
    d.fragment_function = gpu_library_new_function(lib, "fs");
    d.depth_format = gpu_pixel_format::depth32_float;
    d.sample_count = samples;
    f->pipe = gpu_device_new_render_pipeline(dev, d, &err);
    // The functions and the library are needed only to build the pipeline, so they are released
    // here whether or not that worked.
    gpu_release(d.vertex_function);
    gpu_release(d.fragment_function);
    gpu_release(lib);
  }
  if (!f->pipe) fprintf(stderr, "plain fill: %s\n", err.c_str());
  gpu_depth_stencil_desc ds;
  ds.compare = gpu_compare::less_equal;
  ds.depth_write = true;
  f->depth_state = gpu_device_new_depth_stencil_state(dev, ds);
  gpu_texture_desc td;
  td.width = width;
  td.height = height;
  td.usage = gpu_texture_usage_shader_read | gpu_texture_usage_render_target;
  f->color = gpu_device_new_texture(dev, td);
  // With four samples the pass draws into ms, and color becomes the single-sample target it is
  // resolved to.
  if (samples == 4) {
    td.type = gpu_texture_type::type_2d_multisample;
    td.sample_count = 4;
    td.usage = gpu_texture_usage_render_target;
    f->ms = gpu_device_new_texture(dev, td);
  }
  // td is reused, so the depth texture takes the sample count and type set above; it has to match
  // the colour target it is drawn with.
  td.format = gpu_pixel_format::depth32_float;
  td.usage = gpu_texture_usage_render_target;
  f->depth = gpu_device_new_texture(dev, td);
  // One check covers the failures above, as a missing library also leaves pipe null.
  if (!f->pipe || !f->color || !f->depth || (samples == 4 && !f->ms)) {
    plain_fill_free(f);
    return nullptr;
  }
  // It must come after the check, since the run uses the pipeline and the targets; its time is
  // dropped.
  plain_fill_run(f);  // the rasteriser's shader variant is compiled here
  return f;
}

double plain_fill_run(plain_fill* f) {
  // The clock starts before encoding and stops after the wait, so the result holds CPU encoding,
  // submission and GPU work together.
  const double t0 = bench_wall_ms();
  gpu_render_pass_desc p;
  p.color.texture = f->ms ? f->ms : f->color;
  p.color.resolve_texture = f->ms ? f->color : nullptr;
  p.color.load = gpu_load_action::clear;
  p.color.store = f->ms ? gpu_store_action::store_and_multisample_resolve : gpu_store_action::store;
  p.depth.texture = f->depth;
  p.depth.load = gpu_load_action::clear;
  gpu_command_buffer* cb = gpu_command_queue_command_buffer(f->queue);
  gpu_render_encoder* e = gpu_command_buffer_render_encoder(cb, p);
  gpu_render_set_pipeline(e, f->pipe);
  gpu_render_set_depth_stencil_state(e, f->depth_state);
  gpu_render_draw_primitives(e, gpu_primitive::triangle_strip, 0, 4);
  gpu_render_end_encoding(e);
  gpu_command_buffer_commit(cb);
  gpu_command_buffer_wait_until_completed(cb);
  gpu_release(cb);
  return bench_wall_ms() - t0;
}

// Takes its own copy, so sorting leaves the caller's order alone. An even count averages the
// middle two: 4, 1, 3, 2 gives 2.5. An empty list gives 0.
double bench_median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double bench_wall_ms(void) { return clock_ms(CLOCK_MONOTONIC); }
// Adds up the CPU time of all the process's threads, so it can exceed the wall time of the same
// span.
double bench_process_cpu_ms(void) { return clock_ms(CLOCK_PROCESS_CPUTIME_ID); }
