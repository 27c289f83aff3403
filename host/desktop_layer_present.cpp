// Software present on a window the GPU layer draws into: the picture becomes
// a texture drawn over the whole drawable, nearest-neighbour.
#include "host/desktop.h"
#include "platform/gpu/gpu.h"

#include <cstdio>
#include <string>

// The vertex stage needs no vertex buffer: gl_VertexID 0, 1 and 2 give p = (0,0), (2,0) and (0,2),
// so the corners land at (-1,1), (3,1) and (-1,-3). That one triangle covers the whole target, uv
// runs 0 to 1 over the visible part, and the flipped y puts the first pixel row at the top. Alpha
// is forced to 1 because the fourth byte of a pixel carries nothing.
static const char kSource[] = R"(
GPU_VARYING vec2 uv;
vertex void vs() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  uv = p;
  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
#ifdef GPU_FRAGMENT
uniform sampler2D ftex0;
layout(location = 0) out vec4 color;
#endif
fragment void fs() { color = vec4(texture(ftex0, uv).rgb, 1.0); }
)";

// Made on first use and kept between presents; one that could not be made stays null and is tried
// again at the next present.
static gpu_command_queue* queue;
static gpu_render_pipeline* pipeline;
static gpu_sampler* sampler;
static gpu_texture* picture;

static bool make_pipeline(gpu_device* dev) {
  std::string err;
  gpu_library* lib = gpu_device_new_library(dev, kSource, &err);
  if (!lib) {
    fprintf(stderr, "host: software present: %s\n", err.c_str());
    return false;
  }
  gpu_render_pipeline_desc d;
  d.vertex_function = gpu_library_new_function(lib, "vs");
  d.fragment_function = gpu_library_new_function(lib, "fs");
  pipeline = gpu_device_new_render_pipeline(dev, d, &err);
  // Released whether or not the pipeline was made; only the pipeline is kept.
  gpu_release(d.vertex_function);
  gpu_release(d.fragment_function);
  gpu_release(lib);
  if (!pipeline) fprintf(stderr, "host: software present: %s\n", err.c_str());
  return pipeline != nullptr;
}

// Returns 1 once the frame is committed, else 0 with nothing drawn. host_present ignores the
// result and has already refused null pixels and sizes below 1.
int desk_layer_present(void* layer, const void* pixels, int w, int h) {
  gpu_device* dev = gpu_device_default();
  if (!dev) return 0;
  if (!pipeline && !make_pipeline(dev)) return 0;
  if (!queue) queue = gpu_device_new_command_queue(dev, 2);
  if (!sampler) sampler = gpu_device_new_sampler(dev, gpu_sampler_desc{});
  // The upload below fills the texture exactly, so a new picture size needs a new texture.
  if (!picture || gpu_texture_width(picture) != uint32_t(w) || gpu_texture_height(picture) != uint32_t(h)) {
    if (picture) gpu_release(picture);
    gpu_texture_desc td;
    td.width = uint32_t(w);
    td.height = uint32_t(h);
    picture = gpu_device_new_texture(dev, td);
  }
  gpu_drawable* d = gpu_layer_next_drawable(static_cast<gpu_layer*>(layer));
  if (!queue || !sampler || !picture || !d) {
    // The drawable may have been obtained although another object is missing, so it is given back
    // here.
    if (d) gpu_release(d);
    return 0;
  }
  // Rows are tightly packed at 4 bytes a pixel: a width of 640 gives a stride of 2560.
  gpu_texture_replace_region(picture, gpu_region{0, 0, uint32_t(w), uint32_t(h)}, pixels, size_t(w) * 4);
  gpu_command_buffer* cb = gpu_command_queue_command_buffer(queue);
  gpu_render_pass_desc pass;
  pass.color.texture = gpu_drawable_texture(d);
  gpu_render_encoder* e = gpu_command_buffer_render_encoder(cb, pass);
  gpu_render_set_pipeline(e, pipeline);
  gpu_render_set_fragment_texture(e, picture, 0);
  gpu_render_set_fragment_sampler(e, sampler, 0);
  gpu_render_draw_primitives(e, gpu_primitive::triangle, 0, 3);
  gpu_render_end_encoding(e);
  gpu_command_buffer_present_drawable(cb, d);
  gpu_command_buffer_commit(cb);
  gpu_release(cb);
  gpu_release(d);
  return 1;
}
