// Textures, samplers, buffers, vertex input and uniform layouts.
#include <cmath>
#include <cstring>

#include "tests/platform/gpu/gpu_test.h"

namespace {

// Checks the GPU layer from the outside: known bytes go in as textures, buffers, vertices or
// uniform blocks, a small draw or blit moves them, and the bytes read back are compared with
// values worked out by hand. The tests lean on the gpu_test fixture, whose pass() encodes, commits
// and waits, so read() can follow directly. Textures, libraries and pipelines made through the
// fixture's helpers are released in its TearDown; buffers, samplers and hand-made command buffers
// are released by the test that made them. In the shaders, the number in a name such as fbuf0 or
// ftex0 is the index the matching set call must use.
const char* k_tex_source = R"(
#ifdef GPU_FRAGMENT
layout(location = 0) out vec4 o;
#endif
layout(std140) uniform fbuf0 { vec4 uv; } u;
uniform sampler2D ftex0;
vertex void full_vs() {
  gl_Position = vec4((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? -1.0 : 1.0, 0.5, 1.0);
}
fragment void fetch_fs() { o = texelFetch(ftex0, ivec2(gl_FragCoord.xy), 0); }
fragment void sample_fs() { o = texture(ftex0, u.uv.xy); }
)";

struct tex_test : gpu_test {
  gpu_library* lib = nullptr;
  void SetUp() override {
    gpu_test::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so this line can run with
    // a null dev; the check keeps library() from being called then.
    if (dev) lib = library(k_tex_source);
  }
  // Uploads w × h pixels from tightly packed rows. The pitch of w * 4 limits it to formats of 4
  // bytes a pixel, and the texture is recorded for TearDown, so callers must not release it.
  gpu_texture* texture(uint32_t w, uint32_t h, gpu_pixel_format f, const void* bytes) {
    gpu_texture_desc d;
    d.format = f;
    d.width = w;
    d.height = h;
    gpu_texture* t = gpu_device_new_texture(dev, d);
    textures.push_back(t);
    gpu_texture_replace_region(t, {0, 0, w, h}, bytes, w * 4);
    return t;
  }
  // Draws `t` onto a target of its size through fetch_fs, or samples it at
  // uv onto one pixel through sample_fs.
  std::vector<uint8_t> show(gpu_texture* t, gpu_sampler* s = nullptr, rgba uv = {0, 0, 0, 0}) {
    // The sampler decides both shader and target size. With one, every pixel would sample the same
    // uv, so a single pixel is enough; without one, the target must match the texture because
    // fetch_fs uses the pixel position as the texel position.
    gpu_render_pipeline* p = pipeline({}, "full_vs", s ? "sample_fs" : "fetch_fs", lib);
    gpu_texture* out = s ? target(1, 1) : target(gpu_texture_width(t), gpu_texture_height(t));
    pass(out, nullptr, {0, 0, 0, 1}, [&](gpu_render_encoder* e) {
      gpu_render_set_pipeline(e, p);
      gpu_render_set_fragment_texture(e, t, 0);
      gpu_render_set_fragment_sampler(e, s, 0);
      gpu_render_set_fragment_bytes(e, &uv, sizeof uv, 0);
      // No vertex data is bound: full_vs derives the corners from the vertex id. Ids 0 to 3 give
      // (-1, 1), (1, 1), (-1, -1) and (1, -1), a strip over the whole target.
      gpu_render_draw_primitives(e, gpu_primitive::triangle_strip, 0, 4);
    });
    return read(out);
  }
};

// Each format keeps its own byte order on upload and read-back; drawn into
// a BGRA8 target both show the same colours, top row first.
TEST_F(tex_test, FormatsByteOrderAndRowOrder) {
  // The four pixels all differ, so a flipped row or swapped column shows up. The last has four
  // different channels: 10, 20, 30, 40 must become 30, 20, 10, 40 in BGRA order.
  const uint8_t rgba_px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 40};
  uint8_t bgra_px[16];
  for (int i = 0; i < 16; i += 4) {
    bgra_px[i] = rgba_px[i + 2];
    bgra_px[i + 1] = rgba_px[i + 1];
    bgra_px[i + 2] = rgba_px[i];
    bgra_px[i + 3] = rgba_px[i + 3];
  }
  gpu_texture* a = texture(2, 2, gpu_pixel_format::rgba8_unorm, rgba_px);
  gpu_texture* b = texture(2, 2, gpu_pixel_format::bgra8_unorm, bgra_px);
  EXPECT_EQ(read(a), std::vector<uint8_t>(rgba_px, rgba_px + 16));
  EXPECT_EQ(read(b), std::vector<uint8_t>(bgra_px, bgra_px + 16));
  // The target has its default format, bgra8_unorm, so both textures are expected as bgra_px. The
  // last pixel must keep alpha 40 over a target cleared to alpha 1, which means the draw replaces
  // and does not blend.
  EXPECT_EQ(show(a), std::vector<uint8_t>(bgra_px, bgra_px + 16));
  EXPECT_EQ(show(b), std::vector<uint8_t>(bgra_px, bgra_px + 16));

  // A region replaced from rows with padding; the rest stays.
  const uint8_t rows[2][12] = {{1, 2, 3, 4, 9, 9, 9, 9, 9, 9, 9, 9}, {5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9}};
  // Column 1 over both rows. Each source row holds one pixel and 8 bytes of padding, so the second
  // pixel is found at byte 12 only if the pitch is honoured; with a pitch of 4 it would be all
  // nines.
  gpu_texture_replace_region(a, {1, 0, 1, 2}, rows, 12);
  const std::vector<uint8_t> got = read(a);
  // In a 2 × 2 image with 8 bytes a row, pixel (1, 0) is bytes 4 to 7 and pixel (1, 1) is bytes 12
  // to 15. Byte 0 belongs to the untouched column.
  EXPECT_EQ(std::vector<int>(got.begin() + 4, got.begin() + 8), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(std::vector<int>(got.begin() + 12, got.end()), (std::vector<int>{5, 6, 7, 8}));
  EXPECT_EQ(got[0], 255);
}

TEST_F(tex_test, SamplerFilterAndAddressModes) {
  const uint8_t px[8] = {0, 0, 0, 255, 255, 255, 255, 255};  // black, white
  gpu_texture* t = texture(2, 1, gpu_pixel_format::rgba8_unorm, px);
  struct sample_case {
    gpu_filter filter;
    gpu_address_mode address;
    float u;
    float want;
  };
  // The two texel centres lie at u 0.25 and 0.75. Nearest at 0.6 falls in the white half, and
  // linear at 0.5 is midway between the centres. At 1.25, repeat wraps to 0.25 and gives black,
  // while clamp stays on white. Linear at 0.0 lies midway between the first texel and its left
  // neighbour: under repeat that is the white texel, giving 0.5, and under clamp it is black
  // again.
  const sample_case cases[] = {
      {gpu_filter::nearest, gpu_address_mode::clamp_to_edge, 0.6f, 1.0f},
      {gpu_filter::linear, gpu_address_mode::clamp_to_edge, 0.5f, 0.5f},
      {gpu_filter::nearest, gpu_address_mode::repeat, 1.25f, 0.0f},
      {gpu_filter::nearest, gpu_address_mode::clamp_to_edge, 1.25f, 1.0f},
      {gpu_filter::linear, gpu_address_mode::repeat, 0.0f, 0.5f},
      {gpu_filter::linear, gpu_address_mode::clamp_to_edge, 0.0f, 0.0f},
  };
  for (const sample_case& c : cases) {
    gpu_sampler_desc d;
    // Both filters get the same value, so the result does not depend on whether GL treats the
    // one-pixel draw as minifying or magnifying.
    d.min_filter = d.mag_filter = c.filter;
    d.s_address = d.t_address = c.address;
    gpu_sampler* s = gpu_device_new_sampler(dev, d);
    EXPECT_TRUE(bgra_near(px_at(show(t, s, {c.u, 0.5f, 0, 0}), 1, 0, 0), {c.want, c.want, c.want, 1}))
        << "filter " << int(c.filter) << " address " << int(c.address) << " u " << c.u;
    // The fixture does not track samplers. Releasing here comes after show() has waited for the
    // draw that used it.
    gpu_release(s);
  }
}

// Decodes a finite half float: 1 sign bit, 5 exponent bits with bias 15, 10 mantissa bits. Normal
// values are (1024 + m) × 2^(e - 25), the mantissa being taken as an integer; exponent 0 has no
// implied leading bit and covers zero and the subnormals. For 0x4100, e is 16 and m is 256, so
// 1280 × 2^-9 = 2.5.
float half_to_float(uint16_t h) {
  const int e = (h >> 10) & 31, m = h & 1023;
  const float v = e == 0 ? std::ldexp(float(m), -24) : std::ldexp(float(m + 1024), e - 25);
  return (h & 0x8000) ? -v : v;
}

// A half-float target keeps values above 1; an array of textures takes
// consecutive indices.
TEST_F(gpu_test, HalfFloatTargetAndTextureArray) {
  static const char* src = R"(
#ifdef GPU_FRAGMENT
layout(location = 0) out vec4 o;
#endif
layout(std140) uniform fbuf0 { vec4 color; } c;
uniform sampler2D ftex2[3];
vertex void a_vs() {
  gl_Position = vec4((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? -1.0 : 1.0, 0.5, 1.0);
}
fragment void a_fs() { o = c.color; }
fragment void pick_fs() { o = texelFetch(ftex2[1], ivec2(0), 0) * 0.25 + texelFetch(ftex2[2], ivec2(0), 0); }
)";
  gpu_library* lib = library(src);
  gpu_render_pipeline_desc d;
  d.color.format = gpu_pixel_format::rgba16_float;
  gpu_render_pipeline* fill = pipeline(d, "a_vs", "a_fs", lib);
  gpu_render_pipeline* pick = pipeline({}, "a_vs", "pick_fs", lib);
  gpu_texture* half = target(2, 2, gpu_pixel_format::rgba16_float);
  pass(half, nullptr, {0, 0, 0, 1}, [&](gpu_render_encoder* e) {
    gpu_render_set_pipeline(e, fill);
    // a_vs takes its corners from the vertex id, so only the colour that full() binds at fragment
    // index 0 matters here.
    full(e, {2.5f, 0.3f, -1, 1});
  });
  uint16_t got[16];
  // read() assumes 4 bytes a pixel, so this target is fetched directly: 2 pixels of 8 bytes make a
  // row of 16. Element 12 is then the red of pixel (1, 1). 2.5 and -1 are exact in half precision,
  // but 0.3 is not and needs a tolerance.
  gpu_texture_get_bytes(half, got, 16, {0, 0, 2, 2});
  EXPECT_EQ(half_to_float(got[12]), 2.5f);
  EXPECT_NEAR(half_to_float(got[13]), 0.3f, 0.001f);
  EXPECT_EQ(half_to_float(got[14]), -1.0f);
  gpu_texture* black = target(1, 1);
  pass(black, nullptr, {0, 0, 0, 0}, [](gpu_render_encoder*) {});
  gpu_texture* out = target(1, 1);
  pass(out, nullptr, {0, 0, 0, 1}, [&](gpu_render_encoder* e) {
    gpu_render_set_pipeline(e, pick);
    // ftex2[3] takes indices 2, 3 and 4, so the half-float texture is element 1. The black one has
    // alpha 0 as well, so adding element 2 changes no channel.
    gpu_render_set_fragment_texture(e, black, 2);
    gpu_render_set_fragment_texture(e, half, 3);
    gpu_render_set_fragment_texture(e, black, 4);
    gpu_render_draw_primitives(e, gpu_primitive::triangle_strip, 0, 4);
  });
  // The factor 0.25 brings 2.5 down to 0.625, a value that a source clamped at 1 could not give.
  // 0.3 becomes 0.075, -1 becomes -0.25 and is clamped to 0 by the unorm target, and alpha becomes
  // 0.25.
  EXPECT_TRUE(bgra_near(px_at(read(out), 1, 0, 0), {0.625f, 0.075f, 0, 0.25f}));
}

// Vertex layout of 40 bytes: position float4 at 0, st float2 at 16, colour
// float4 at 24; from inline bytes and from a buffer at an offset, as a
// triangle list and as a strip.
TEST_F(gpu_test, VertexDescriptorFromBytesAndBuffer) {
  static const char* src = R"(
#ifdef GPU_VERTEX
layout(location = 0) in vec4 pos;
layout(location = 1) in vec2 st;
layout(location = 2) in vec4 rgba;
#else
layout(location = 0) out vec4 o;
#endif
GPU_VARYING vec4 v_rgba;
vertex void v_vs() { gl_Position = pos; v_rgba = vec4(rgba.rgb, st.x); }
fragment void v_fs() { o = v_rgba; }
)";
  gpu_library* lib = library(src);
  gpu_vertex_descriptor vd;
  // Each entry gives format, byte offset and buffer index. The index 1 must agree with strides[1]
  // and with the index used when the vertices are bound below.
  vd.attributes[0] = {gpu_vertex_format::float4, 0, 1};
  vd.attributes[1] = {gpu_vertex_format::float2, 16, 1};
  vd.attributes[2] = {gpu_vertex_format::float4, 24, 1};
  vd.strides[1] = 40;
  gpu_render_pipeline_desc d;
  d.vertex_descriptor = &vd;
  gpu_render_pipeline* p = pipeline(d, "v_vs", "v_fs", lib);
  struct vtx {
    float pos[4], st[2], rgba[4];
  };
  static_assert(sizeof(vtx) == 40);
  // x and y are doubled and w is 2, so the perspective divide brings the corners back to ±1. The
  // vertex alpha is 1, but v_vs puts st.x in its place, so the expected alpha of 0.5 shows that
  // the second attribute was read.
  auto corner = [](float x, float y) { return vtx{{x * 2, y * 2, 0.5f, 2}, {0.5f, 0}, {0.2f, 0.4f, 0.6f, 1}}; };
  const vtx list[6] = {corner(-1, 1), corner(1, 1), corner(-1, -1), corner(1, 1), corner(1, -1), corner(-1, -1)};
  const vtx strip[4] = {corner(-1, 1), corner(1, 1), corner(-1, -1), corner(1, -1)};
  // The list starts at byte 80, two vertices in. The buffer draw reaches it in two parts: a
  // binding offset of 40 plus a first vertex of 1 × 40 bytes.
  gpu_buffer* buf = gpu_device_new_buffer(dev, 80 + sizeof list, nullptr);
  memcpy(static_cast<uint8_t*>(gpu_buffer_contents(buf)) + 80, list, sizeof list);
  const rgba want = {0.2f, 0.4f, 0.6f, 0.5f};
  gpu_texture* t = target(4, 4);
  const std::function<void(gpu_render_encoder*)> ways[] = {
      [&](gpu_render_encoder* e) {
        gpu_render_set_vertex_bytes(e, list, sizeof list, 1);
        gpu_render_draw_primitives(e, gpu_primitive::triangle, 0, 6);
      },
      [&](gpu_render_encoder* e) {
        gpu_render_set_vertex_bytes(e, strip, sizeof strip, 1);
        gpu_render_draw_primitives(e, gpu_primitive::triangle_strip, 0, 4);
      },
      [&](gpu_render_encoder* e) {
        gpu_render_set_vertex_buffer(e, buf, 40, 1);  // one vertex of padding before the list
        gpu_render_draw_primitives(e, gpu_primitive::triangle, 1, 6);
      },
  };
  for (const auto& way : ways) {
    // Every way draws on the same target, so the clear to black is needed; otherwise the picture
    // of an earlier way could satisfy the check.
    pass(t, nullptr, {0, 0, 0, 1}, [&](gpu_render_encoder* e) {
      gpu_render_set_pipeline(e, p);
      way(e);
    });
    const std::vector<uint8_t> px = read(t);
    for (uint32_t i = 0; i < 16; i++) ASSERT_TRUE(bgra_near(px_at(px, 4, i % 4, i / 4), want)) << i;
  }
  gpu_release(buf);
}

// A buffer written after the draw was encoded but before commit is what the
// draw reads; a texture released before commit still draws.
TEST_F(tex_test, LateBufferWritesAndEarlyReleases) {
  static const char* src = R"(
#ifdef GPU_FRAGMENT
layout(location = 0) out vec4 o;
#endif
layout(std140) uniform fbuf3 { vec4 color; } c;
vertex void l_vs() {
  gl_Position = vec4((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? -1.0 : 1.0, 0.5, 1.0);
}
fragment void l_fs() { o = c.color; }
)";
  gpu_library* late = library(src);
  gpu_render_pipeline* p = pipeline({}, "l_vs", "l_fs", late);
  const rgba before = {1, 0, 0, 1}, after = {0, 0.5f, 1, 1};
  gpu_buffer* buf = gpu_device_new_buffer(dev, sizeof before, &before);
  gpu_texture* out = target(2, 2);
  gpu_render_pass_desc pd;
  pd.color.texture = out;
  pd.color.load = gpu_load_action::clear;
  // Encoded by hand because pass() commits at once, leaving no moment between encoding and commit
  // for the write and the release.
  gpu_command_buffer* cb = gpu_command_queue_command_buffer(queue);
  gpu_render_encoder* e = gpu_command_buffer_render_encoder(cb, pd);
  gpu_render_set_pipeline(e, p);
  gpu_render_set_fragment_buffer(e, buf, 0, 3);
  gpu_render_draw_primitives(e, gpu_primitive::triangle_strip, 0, 4);
  gpu_render_end_encoding(e);
  // The draw is already encoded with `before` in the buffer. Reading red at the end would mean the
  // contents were captured at encoding time. The test then gives up its own reference ahead of the
  // commit, so the draw relies on what the command buffer holds.
  memcpy(gpu_buffer_contents(buf), &after, sizeof after);
  gpu_release(buf);
  gpu_command_buffer_commit(cb);
  gpu_command_buffer_wait_until_completed(cb);
  gpu_release(cb);
  EXPECT_TRUE(bgra_near(px_at(read(out), 2, 1, 1), after));

  const uint8_t green[4] = {0, 255, 0, 255};
  gpu_texture_desc td;
  td.format = gpu_pixel_format::rgba8_unorm;
  // Made directly and not through texture(), which would record it for TearDown and lead to a
  // second release.
  gpu_texture* t = gpu_device_new_texture(dev, td);
  gpu_texture_replace_region(t, {0, 0, 1, 1}, green, 4);
  // This local hides the fixture's show() for the rest of the test.
  gpu_render_pipeline* show = pipeline({}, "full_vs", "fetch_fs", lib);
  gpu_texture* one = target(1, 1);
  // The pass description is reused with its clear action; only the target changes.
  pd.color.texture = one;
  cb = gpu_command_queue_command_buffer(queue);
  e = gpu_command_buffer_render_encoder(cb, pd);
  gpu_render_set_pipeline(e, show);
  gpu_render_set_fragment_texture(e, t, 0);
  gpu_render_draw_primitives(e, gpu_primitive::triangle_strip, 0, 4);
  gpu_render_end_encoding(e);
  gpu_release(t);
  gpu_command_buffer_commit(cb);
  gpu_command_buffer_wait_until_completed(cb);
  gpu_release(cb);
  EXPECT_TRUE(bgra_near(px_at(read(one), 1, 0, 0), {0, 1, 0, 1}));
}

// std140 blocks written the way the renderers lay out their uniform
// blocks reproduce those byte offsets, and a draw reads values there.
TEST_F(gpu_test, UniformBlockLayouts) {
  static const char* src = R"(
struct Tile { vec4 org; ivec4 size; ivec4 wrap; ivec4 cl; };
layout(std140) uniform fbuf1 {
  ivec4 cc[4]; vec4 prim, env, fog, blendc; float plod, scale; int cycle, filter_, fog_blend, alpha_cmp, ntex,
  balpha, lodn, seed, pad0; vec2 fb; Tile tile[10];
} a;
layout(std140) uniform fbuf2 {
  int cc_fn, cc_factor, cc_local, cc_other, cc_invert, ac_fn, ac_factor, ac_local, ac_other, ac_invert;
  int tc_rgb_fn, tc_rgb_factor, tc_alpha_fn, tc_alpha_factor, tc_rgb_invert, tc_alpha_invert;
  int has_tex, atest_fn, fog_mode, depth_mode; float atest_ref, vw, vh, xf; vec4 konst, fog_color;
  vec4 fog[16]; int fade_mode; float fade_near, fade_far, spare;
} b;
layout(std140) uniform fbuf3 { vec2 step; vec2 w01; vec4 w25; vec2 w67; } c;
#ifdef GPU_FRAGMENT
layout(location = 0) out vec4 o;
#endif
vertex void u_vs() {
  gl_Position = vec4((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? -1.0 : 1.0, 0.5, 1.0);
}
fragment void u_fs() {
  o = vec4(float(a.tile[9].cl.y) + a.fb.y, b.fog[15].w + b.fade_far, c.w67.y + float(a.seed), 255.0) / 255.0;
}
)";
  gpu_library* lib = library(src);
  gpu_render_pipeline* p = pipeline({}, "u_vs", "u_fs", lib);
  const gpu_stage fs = gpu_stage::fragment;
  struct member {
    uint32_t index;
    const char* name;
    int offset;
  };
  // Expected std140 offsets. In block 1, pad0 ends at 172 and fb, a vec2, moves up to 176; it ends
  // at 184 and the array of structs starts at the next multiple of 16, 192. A Tile takes 64 bytes,
  // so tile[9].cl is 192 + 9 × 64 + 48 = 816.
  const member members[] = {
      {1, "cc", 0},       {1, "cc[3]", 48},       {1, "prim", 64},         {1, "blendc", 112},     {1, "plod", 128},
      {1, "scale", 132},  {1, "cycle", 136},      {1, "seed", 164},        {1, "pad0", 168},       {1, "fb", 176},
      {1, "tile[0].org", 192}, {1, "tile[9].cl", 816}, {2, "atest_fn", 68}, {2, "atest_ref", 80}, {2, "xf", 92},
      {2, "konst", 96},   {2, "fog_color", 112},  {2, "fog[0]", 128},      {2, "fog[15]", 368},    {2, "fade_mode", 384},
      {2, "fade_far", 392}, {2, "spare", 396},    {3, "step", 0},          {3, "w01", 8},          {3, "w25", 16},
      {3, "w67", 32},
  };
  for (const member& m : members)
    EXPECT_EQ(gpu_render_pipeline_member_offset(p, fs, m.index, m.name), m.offset) << m.name;
  EXPECT_EQ(gpu_render_pipeline_buffer_size(p, fs, 1), 832);
  EXPECT_EQ(gpu_render_pipeline_buffer_size(p, fs, 2), 400);
  // No block uses index 0 and no member is called "nothing"; both lookups must answer -1.
  EXPECT_EQ(gpu_render_pipeline_buffer_size(p, fs, 0), -1);
  EXPECT_EQ(gpu_render_pipeline_member_offset(p, fs, 2, "nothing"), -1);

  // Zero filled, so only the members written below add to the colour. Block 3 has data up to byte
  // 40, and std140 rounds its size up to 48.
  uint8_t ua[832] = {}, ub[400] = {}, uc[48] = {};
  const int32_t cl_y = 40, seed = 20;
  const float fb_y = 2, fog_w = 60, fade_far = 3, w7 = 80;
  memcpy(ua + 816 + 4, &cl_y, 4);
  memcpy(ua + 176 + 4, &fb_y, 4);
  memcpy(ua + 164, &seed, 4);
  memcpy(ub + 368 + 12, &fog_w, 4);
  memcpy(ub + 392, &fade_far, 4);
  memcpy(uc + 36, &w7, 4);
  gpu_texture* t = target(1, 1);
  pass(t, nullptr, {0, 0, 0, 1}, [&](gpu_render_encoder* e) {
    gpu_render_set_pipeline(e, p);
    gpu_render_set_fragment_bytes(e, ua, sizeof ua, 1);
    gpu_render_set_fragment_bytes(e, ub, sizeof ub, 2);
    gpu_render_set_fragment_bytes(e, uc, sizeof uc, 3);
    gpu_render_draw_primitives(e, gpu_primitive::triangle_strip, 0, 4);
  });
  // Each of the first three channels adds two members: 40 + 2, 60 + 3 and 80 + 20. The sums are
  // whole 255ths, which an 8-bit target stores exactly, so the tolerance can be 0.
  EXPECT_TRUE(bgra_near(px_at(read(t), 1, 0, 0), {42 / 255.0f, 63 / 255.0f, 100 / 255.0f, 1}, 0));
}

// A table of 8192 float4 in a buffer, read per vertex by index.
TEST_F(gpu_test, LargeTableReadPerVertex) {
  static const char* src = R"(
#ifdef GPU_VERTEX
layout(location = 0) in vec2 corner;
layout(location = 1) in float index;
#else
layout(location = 0) out vec4 o;
#endif
uniform samplerBuffer vbuf2;
flat GPU_VARYING vec4 v_color;
vertex void t_vs() {
  vec4 t = texelFetch(vbuf2, int(index));
  gl_Position = vec4(corner * t.x + vec2(t.y, 0.0), 0.5, 1.0);
  v_color = vec4(t.zw, 0.0, 1.0);
}
fragment void t_fs() { o = v_color; }
)";
  gpu_library* lib = library(src);
  gpu_vertex_descriptor vd;
  vd.attributes[0] = {gpu_vertex_format::float2, 0, 0};
  vd.attributes[1] = {gpu_vertex_format::float1, 8, 0};
  vd.strides[0] = 12;
  gpu_render_pipeline_desc d;
  d.vertex_descriptor = &vd;
  gpu_render_pipeline* p = pipeline(d, "t_vs", "t_fs", lib);
  // 131072 bytes, eight times the 16384 that GL guarantees for a uniform block, which is why the
  // shader reads the table through a samplerBuffer.
  gpu_buffer* table = gpu_device_new_buffer(dev, 8192 * 16, nullptr);
  auto* f = static_cast<float*>(gpu_buffer_contents(table));
  // Entry k: scale 0.5, x offset, colour (k / 8191, 1 - k / 8191).
  const int used[2] = {1, 8191};
  const float offsets[2] = {-0.5f, 0.5f};
  std::vector<float> verts;
  for (int q = 0; q < 2; q++) {
    const int k = used[q];
    f[k * 4 + 0] = 0.5f;
    f[k * 4 + 1] = offsets[q];
    f[k * 4 + 2] = float(k) / 8191;
    f[k * 4 + 3] = 1 - float(k) / 8191;
    const float c[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, -1}};
    // All six vertices of a quad carry the same k, and a float holds it exactly, so int(index) in
    // the shader gets it back unchanged.
    for (const auto& v : c) verts.insert(verts.end(), {v[0], v[1], float(k)});
  }
  gpu_texture* t = target(8, 8);
  pass(t, nullptr, {0, 0, 0, 1}, [&](gpu_render_encoder* e) {
    gpu_render_set_pipeline(e, p);
    gpu_render_set_vertex_buffer(e, table, 0, 2);
    gpu_render_set_vertex_bytes(e, verts.data(), verts.size() * 4, 0);
    gpu_render_draw_primitives(e, gpu_primitive::triangle, 0, 12);
  });
  const std::vector<uint8_t> px = read(t);
  // Entry 1 covers x -1 to 0 and y -0.5 to 0.5, which is columns 0 to 3 and rows 2 to 5 of the 8 ×
  // 8 target; entry 8191 covers columns 4 to 7 of the same rows. Pixel (0, 0) lies outside both
  // and keeps the clear colour.
  EXPECT_TRUE(bgra_near(px_at(px, 8, 2, 4), {1 / 8191.0f, 8190 / 8191.0f, 0, 1}));
  EXPECT_TRUE(bgra_near(px_at(px, 8, 5, 3), {1, 0, 0, 1}));
  EXPECT_TRUE(bgra_near(px_at(px, 8, 0, 0), {0, 0, 0, 1}));
  gpu_release(table);
}

// A blit copies a drawn picture into a buffer: B, G, R, A, top row first,
// rows at the given pitch.
TEST_F(gpu_test, BlitTextureToBuffer) {
  // where_fs writes the pixel's column to red and its row to green as whole 255ths, so every
  // copied byte tells where it came from.
  gpu_render_pipeline* p = pipeline({}, "quad_vs", "where_fs");
  gpu_texture* t = target(5, 3);
  pass(t, nullptr, {0, 0, 0, 1}, [&](gpu_render_encoder* e) {
    gpu_render_set_pipeline(e, p);
    full(e, {0, 0, 0, 0});
  });
  gpu_buffer* buf = gpu_device_new_buffer(dev, 8 + 3 * 32, nullptr);
  gpu_command_buffer* cb = gpu_command_queue_command_buffer(queue);
  gpu_blit_encoder* b = gpu_command_buffer_blit_encoder(cb);
  // The region starts at (1, 1) and reaches the right and bottom edges of the 5 × 3 picture. Its
  // 16-byte rows go to bytes 8 and 40 of the buffer.
  gpu_blit_copy_texture_to_buffer(b, t, {1, 1, 4, 2}, buf, 8, 32);
  gpu_blit_end_encoding(b);
  gpu_command_buffer_commit(cb);
  // The buffer contents may be read only after this wait, since the copy runs on commit.
  gpu_command_buffer_wait_until_completed(cb);
  gpu_release(cb);
  const auto* got = static_cast<const uint8_t*>(gpu_buffer_contents(buf)) + 8;
  for (uint32_t y = 0; y < 2; y++)
    for (uint32_t x = 0; x < 4; x++) {
      const uint8_t* q = got + y * 32 + x * 4;
      // The region's origin adds 1 to both coordinates: the first copied pixel is 0, 1, 1, 255.
      EXPECT_EQ((std::vector<int>{q[0], q[1], q[2], q[3]}), (std::vector<int>{0, int(y + 1), int(x + 1), 255}))
          << x << "," << y;
    }
  gpu_release(buf);
}

}  // namespace
