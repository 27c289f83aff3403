// Helpers of the GPU layer's suites: the device, small targets, a quad
// drawn by vertex id, read-back and per-channel comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu/gl_internal.h"

// A quad from clip-space corners at depth z, in a flat colour; and a shader
// that shows each pixel's own position.
inline const char* k_quad_source = R"(
layout(std140) uniform vbuf0 { vec4 rect; float z; } q;
layout(std140) uniform fbuf0 { vec4 color; } c;
#ifdef GPU_FRAGMENT
layout(location = 0) out vec4 o;
#endif
vertex void quad_vs() {
  vec2 p = vec2((gl_VertexID & 1) != 0 ? q.rect.z : q.rect.x, (gl_VertexID & 2) != 0 ? q.rect.w : q.rect.y);
  gl_Position = vec4(p, q.z, 1.0);
}
fragment void solid_fs() { o = c.color; }
fragment void where_fs() { o = vec4(floor(gl_FragCoord.xy) / 255.0, 0.0, 1.0); }
)";

// Four packed floats in r, g, b, a order, matching a std140 vec4; quad() and some tests hand its
// 16 bytes straight to a uniform block.
struct rgba {
  float r, g, b, a;
};

// Fixture that owns what its helpers make: library(), target() and pipeline() record each object,
// and TearDown releases them, so tests must not release those themselves. The device comes from
// gpu_device_default() and is not released here.
struct gpu_test : testing::Test {
  gpu_device* dev = nullptr;
  gpu_command_queue* queue = nullptr;
  gpu_library* quad_lib = nullptr;
  std::vector<gpu_library*> libraries;
  std::vector<gpu_texture*> textures;
  std::vector<gpu_render_pipeline*> pipelines;

  void SetUp() override {
    dev = gpu_device_default();
    ASSERT_NE(dev, nullptr) << "the GPU layer found no OpenGL 3.3 core context (EGL surfaceless, Mesa)";
    queue = gpu_device_new_command_queue(dev, 0);
  }
  void TearDown() override {
    // Counted before the releases, so a GL error raised during the test fails it even when its
    // pixels were right.
    EXPECT_EQ(gpu_gl_error_count(), 0) << "the layer made GL errors (see the log)";
    for (gpu_texture* t : textures) gpu_release(t);
    for (gpu_render_pipeline* p : pipelines) gpu_release(p);
    // quad_lib was recorded by library() too, so it needs no release of its own.
    for (gpu_library* l : libraries) gpu_release(l);
    // The queue stays null when SetUp stopped at a missing device.
    if (queue) gpu_release(queue);
  }

  // A compile failure is reported with its log and gives null back; the test goes on, so callers
  // get no early exit.
  gpu_library* library(const char* src) {
    std::string err;
    gpu_library* lib = gpu_device_new_library(dev, src, &err);
    EXPECT_NE(lib, nullptr) << err;
    if (lib) libraries.push_back(lib);
    return lib;
  }

  gpu_texture* target(uint32_t w, uint32_t h, gpu_pixel_format f = gpu_pixel_format::bgra8_unorm,
                      uint32_t samples = 1) {
    gpu_texture_desc d;
    d.type = samples > 1 ? gpu_texture_type::type_2d_multisample : gpu_texture_type::type_2d;
    d.format = f;
    d.width = w;
    d.height = h;
    d.sample_count = samples;
    // Both usages are set because tests draw on a target and may then bind it as a texture for a
    // later draw.
    d.usage = gpu_texture_usage_shader_read | gpu_texture_usage_render_target;
    gpu_texture* t = gpu_device_new_texture(dev, d);
    EXPECT_NE(t, nullptr);
    textures.push_back(t);
    return t;
  }

  // A pipeline of the quad library (made on first use) or of `lib`.
  gpu_render_pipeline* pipeline(gpu_render_pipeline_desc d, const char* vs = "quad_vs", const char* fs = "solid_fs",
                                gpu_library* lib = nullptr) {
    if (!lib) {
      if (!quad_lib) quad_lib = library(k_quad_source);
      lib = quad_lib;
    }
    gpu_function* v = gpu_library_new_function(lib, vs);
    gpu_function* f = fs ? gpu_library_new_function(lib, fs) : nullptr;
    // The description was passed by value, so filling in the functions leaves the caller's copy
    // alone. Both functions are released once the pipeline has been built.
    d.vertex_function = v;
    d.fragment_function = f;
    std::string err;
    gpu_render_pipeline* p = gpu_device_new_render_pipeline(dev, d, &err);
    EXPECT_NE(p, nullptr) << err;
    gpu_release(v);
    if (f) gpu_release(f);
    pipelines.push_back(p);
    return p;
  }

  // Static, so a test without this fixture can call it too. It overwrites vertex and fragment
  // index 0, and the bound pipeline should read vbuf0 and fbuf0 there.
  static void quad(gpu_render_encoder* e, float x0, float y0, float x1, float y1, float z, rgba c) {
    // vbuf0 is a vec4 and a float, 20 bytes, which std140 rounds up to 32; the three zeros fill
    // the rest.
    const float v[8] = {x0, y0, x1, y1, z, 0, 0, 0};
    gpu_render_set_vertex_bytes(e, v, sizeof v, 0);
    gpu_render_set_fragment_bytes(e, &c, sizeof c, 0);
    gpu_render_draw_primitives(e, gpu_primitive::triangle_strip, 0, 4);
  }
  static void full(gpu_render_encoder* e, rgba c, float z = 0.5f) { quad(e, -1, -1, 1, 1, z, c); }

  // One pass on `color` (and `depth`), cleared, then what `draw` encodes;
  // committed and waited for.
  void pass(gpu_texture* color, gpu_texture* depth, rgba clear, const std::function<void(gpu_render_encoder*)>& draw,
            gpu_texture* resolve = nullptr, gpu_load_action load = gpu_load_action::clear) {
    gpu_render_pass_desc p;
    p.color.texture = color;
    p.color.resolve_texture = resolve;
    p.color.load = load;
    p.color.store = resolve ? gpu_store_action::store_and_multisample_resolve : gpu_store_action::store;
    p.color.clear_color = {clear.r, clear.g, clear.b, clear.a};
    p.depth.texture = depth;
    p.depth.load = load;
    p.depth.store = gpu_store_action::store;
    // The same value as full()'s default z, so a depth test can place quads on either side of it.
    p.depth.clear_depth = 0.5;
    gpu_command_buffer* cb = gpu_command_queue_command_buffer(queue);
    gpu_render_encoder* e = gpu_command_buffer_render_encoder(cb, p);
    // Leaves only pass(), not the calling test, which goes on to its checks.
    ASSERT_NE(e, nullptr);
    draw(e);
    gpu_render_end_encoding(e);
    gpu_command_buffer_commit(cb);
    // Waiting here lets callers read the target at once and keeps whatever `draw` captured by
    // reference alive until the work is done.
    gpu_command_buffer_wait_until_completed(cb);
    gpu_release(cb);
  }

  // Returns tightly packed rows in the texture's own byte order. It assumes 4 bytes a pixel, so
  // rgba16_float targets must be fetched another way.
  static std::vector<uint8_t> read(gpu_texture* t) {
    const uint32_t w = gpu_texture_width(t), h = gpu_texture_height(t);
    std::vector<uint8_t> px(size_t{w} * h * 4);
    gpu_texture_get_bytes(t, px.data(), w * 4, {0, 0, w, h});
    return px;
  }
};

// Bytes of pixel (x, y) of a read-back of width w, in memory order.
inline std::vector<int> px_at(const std::vector<uint8_t>& px, uint32_t w, uint32_t x, uint32_t y) {
  // For width 8, pixel (2, 4) starts at byte (4 × 8 + 2) × 4 = 136. Nothing checks the range, so x
  // and y must lie inside the image.
  const uint8_t* p = &px[(size_t{y} * w + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// A BGRA8 pixel against a colour, each channel within tol of 255 × value.
inline testing::AssertionResult bgra_near(const std::vector<int>& got, rgba want, int tol = 2) {
  // Reordered to B, G, R, A and rounded to the nearest byte: 0.625 gives 159. Nothing is clamped,
  // so `want` should stay within 0 to 1.
  const int w[4] = {int(want.b * 255 + 0.5f), int(want.g * 255 + 0.5f), int(want.r * 255 + 0.5f),
                    int(want.a * 255 + 0.5f)};
  for (int i = 0; i < 4; i++)
    if (std::abs(got[size_t(i)] - w[i]) > tol)
      return testing::AssertionFailure() << "B,G,R,A " << got[0] << "," << got[1] << "," << got[2] << "," << got[3]
                                         << " want " << w[0] << "," << w[1] << "," << w[2] << "," << w[3];
  return testing::AssertionSuccess();
}
