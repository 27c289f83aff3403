// Drawing through the Glide-like calls into the renderer, read back from
// its colour target: blending, depth, alpha test, fog, textures, culling,
// batches, clears, the distance fade and the frame's placement.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/lu_overlay.h"
#include "gameb/platform/datalift.h"
#include "gameb/render/vxr_internal.h"
#include "gameb/render/vxr_shader.h"
#include "tests/fixtures/png_read.h"
#include "tests/gameb/render/render_fixture.h"

using namespace VX_NS;
using namespace vxt;

namespace {

TEST(VxrBlend, FactorTable) {
  // Source (204, 102, 51) with alpha 0.4 over destination (51, 153, 255).
  const float S[3] = {0.8f, 0.4f, 0.2f}, D[3] = {0.2f, 0.6f, 1.0f}, a = 0.4f;
  enum F { Zero, One, Sa, InvSa, Sc, InvSc, Dc, InvDc };
  // Each row pairs the raw factor codes with the factors they should select. Codes 2 and 6 use the
  // colour of the other side: as a source factor 2 is the destination colour, as a destination
  // factor it is the source colour.
  struct Case {
    uint32_t s, d;
    F fs, fd;
    bool blends;
  } cases[] = {
      {4, 0, One, Zero, false}, {1, 5, Sa, InvSa, true},  {3, 7, One, Zero, true},  {4, 4, One, One, true},
      {0, 2, Zero, Sc, true},   {2, 0, Dc, Zero, true},   {6, 6, InvDc, InvSc, true}, {5, 1, InvSa, Sa, true},
      {1, 3, Sa, One, true},    {9, 15, One, Zero, true}, {15, 8, Zero, One, true},
  };
  auto factor = [&](F f, int c) {
    switch (f) {
      case Zero: return 0.0f;
      case One: return 1.0f;
      case Sa: return a;
      case InvSa: return 1 - a;
      case Sc: return S[c];
      case InvSc: return 1 - S[c];
      case Dc: return D[c];
      case InvDc: return 1 - D[c];
    }
    return 0.0f;
  };
  for (const Case& c : cases) {
    plain_state();
    // The opaque background supplies the destination colour D for the blend that follows, so it
    // has to be drawn before the blend mode changes.
    rect(0, 0, kW, kH, {51, 153, 255, 255});
    vx_gfx_blend(c.s, c.d, 4, 0);
    // Alpha 102 is 0.4 * 255. For codes 1 and 5 the red channel becomes 0.8 * 0.4 + 0.2 * 0.6 =
    // 0.44, which is 112 of 255.
    rect(8, 8, 24, 24, {204, 102, 51, 102});
    const std::vector<uint8_t> px = frame();
    int want[3];
    for (int k = 0; k < 3; ++k)
      want[k] = int(std::lround(std::clamp(S[k] * factor(c.fs, k) + D[k] * factor(c.fd, k), 0.0f, 1.0f) * 255));
    EXPECT_TRUE(near(at(px, 16, 16), want[0], want[1], want[2])) << "blend " << c.s << " " << c.d;
    EXPECT_EQ(at(px, 16, 16).a, 255) << "destination alpha is never written";
  }
}

TEST(VxrDepth, AnEqualSecondPassHitsEveryPixelOfTheFirst) {
  plain_state();
  vx_gfx_depth_mode(2);
  // The first pass keeps nearer pixels and writes depth; the second accepts only equal depth and
  // writes none. The three corners have different 1/w, so every pixel's depth is interpolated and
  // both passes must arrive at the same number.
  vx_gfx_depth_func(1);
  vx_gfx_depth_mask(1);
  const VxGlideVertex a = gv(2, 2, 0.9f, {255, 0, 0, 255}), b = gv(60, 6, 0.02f, {255, 0, 0, 255}),
                      c = gv(10, 44, 0.3f, {255, 0, 0, 255});
  vx_gfx_triangle(&a, &b, &c);
  vx_gfx_depth_func(2);
  vx_gfx_depth_mask(0);
  // The copies change colour only. Positions and 1/w stay bit for bit the same, which the equal
  // test depends on.
  VxGlideVertex a2 = a, b2 = b, c2 = c;
  for (VxGlideVertex* v : {&a2, &b2, &c2}) v->r = 0, v->b = 255;
  vx_gfx_triangle(&a2, &b2, &c2);
  const std::vector<uint8_t> px = frame();
  int red = 0, blue = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Px p = at(px, x, y);
      red += p.r > 128;
      blue += p.b > 128;
    }
  // The triangle covers about 1200 pixels, so this lower bound proves that something was drawn; an
  // empty picture would also have no red.
  EXPECT_GT(blue, 500);
  EXPECT_EQ(red, 0);
}

// Runs the shader's W-buffer routine for one 1/w on a 1 x 1 target.
uint32_t shader_wq(float oow) {
  // The pipeline is built on the first call and kept for later ones. Its source is the renderer's
  // own shader with two probe functions added, so the routine measured is the one that draws use.
  static gpu_render_pipeline* pipe = [] {
    const std::string src = std::string(vxr_shader_source) + R"(
#ifdef GPU_ENTRY_probe_fs
layout(std140) uniform fbuf0 { vec4 probe; };
#endif
vertex void probe_vs() {
  gl_Position = vec4((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? 1.0 : -1.0, 0.0, 1.0);
}
fragment void probe_fs() {
  uint q = wq(probe.x);
  o_col = vec4(float(q & 255u), float(q >> 8), 0.0, 255.0) / 255.0;
}
)";
    std::string err;
    gpu_library* lib = gpu_device_new_library(s_vxr.dev, src.c_str(), &err);
    EXPECT_NE(lib, nullptr) << err;
    gpu_render_pipeline_desc d;
    d.vertex_function = gpu_library_new_function(lib, "probe_vs");
    d.fragment_function = gpu_library_new_function(lib, "probe_fs");
    d.color.format = gpu_pixel_format::bgra8_unorm;
    gpu_render_pipeline* p = gpu_device_new_render_pipeline(s_vxr.dev, d, &err);
    EXPECT_NE(p, nullptr) << err;
    // The functions and the library are let go once the pipeline has been built; the pipeline
    // itself stays in the static.
    gpu_release(d.vertex_function);
    gpu_release(d.fragment_function);
    gpu_release(lib);
    return p;
  }();
  gpu_texture_desc td;
  td.usage = gpu_texture_usage_shader_read | gpu_texture_usage_render_target;
  gpu_texture* t = gpu_device_new_texture(s_vxr.dev, td);
  gpu_render_pass_desc pass;
  pass.color.texture = t;
  pass.color.load = gpu_load_action::clear;
  gpu_command_buffer* cb = gpu_command_queue_command_buffer(s_vxr.queue);
  gpu_render_encoder* e = gpu_command_buffer_render_encoder(cb, pass);
  const float v[4] = {oow, 0, 0, 0};
  gpu_render_set_pipeline(e, pipe);
  gpu_render_set_fragment_bytes(e, v, sizeof v, 0);
  // The four corners come from the vertex number inside the probe shader, so no vertex buffer is
  // bound.
  gpu_render_draw_primitives(e, gpu_primitive::triangle_strip, 0, 4);
  gpu_render_end_encoding(e);
  gpu_command_buffer_commit(cb);
  // The read below is valid only after the GPU has finished, so the call waits for the command
  // buffer.
  gpu_command_buffer_wait_until_completed(cb);
  gpu_release(cb);
  uint8_t px[4] = {};
  gpu_texture_get_bytes(t, px, 4, {0, 0, 1, 1});
  gpu_release(t);
  // The probe puts the low byte of the result in red and the high byte in green. In the BGRA
  // target red is byte 2 and green is byte 1.
  return uint32_t(px[2]) | uint32_t(px[1]) << 8;
}

TEST(VxrDepth, WBufferQuantiser) {
  // Each halving of 1/w adds 0x1000, and within a halving the value runs linearly in 1/w. For 0.1,
  // three halvings reach 0.125, and 0.1 lies 0.4 of the way on to 0.0625; 0.4 * 4096 is 1638.4,
  // which gives 0x3667. A 1/w of 1 or more gives 0, and zero, negative or tiny values give the far
  // end, 0xFFFF.
  struct Case {
    float oow;
    uint32_t q;
  } cases[] = {{1.0f, 0}, {2.0f, 0}, {0.5f, 0x1000}, {0.25f, 0x2000}, {0.1f, 0x3667},
               {1.0f / 65535.0f, 0xFFFF}, {0.0f, 0xFFFF}, {-1.0f, 0xFFFF}, {1e-12f, 0xFFFF}};
  for (const Case& c : cases) EXPECT_EQ(shader_wq(c.oow), c.q) << c.oow;
}

TEST(VxrPixel, AlphaTestAtTheReference) {
  plain_state();
  vx_gfx_alpha_test(6);  // greater or equal
  vx_gfx_alpha_ref(128);
  // The left half has exactly the reference alpha and must pass, while the right half is one below
  // it and must leave the background black.
  rect(0, 0, 32, kH, {255, 255, 255, 128});
  rect(32, 0, kW, kH, {255, 255, 255, 127});
  const std::vector<uint8_t> px = frame();
  EXPECT_TRUE(near(at(px, 16, 24), 255, 255, 255));
  EXPECT_TRUE(near(at(px, 48, 24), 0, 0, 0));
}

TEST(VxrPixel, TableFogAtItsEnds) {
  plain_state();
  uint8_t table[64];
  // The table runs from full fog at the near end down to none at the far end, so red marks the
  // near strip and white the far ones. The formula would leave 3 in the last entry, so that one is
  // set to 0.
  for (int i = 0; i < 64; ++i) table[i] = uint8_t(255 - i * 4);
  table[63] = 0;
  vx_gfx_fog_table(table);
  vx_gfx_fog_color(0xFF000000);  // red
  vx_gfx_fog_mode(2);
  rect(0, 0, 20, kH, {255, 255, 255, 255}, 1.0f);               // distance 1: fog[0]
  rect(20, 0, 40, kH, {255, 255, 255, 255}, 1.0f / 60000.0f);  // past the last entry: fog[63]
  rect(40, 0, kW, kH, {255, 255, 255, 255}, 0.0f);             // no 1/w: the far end
  const std::vector<uint8_t> px = frame();
  EXPECT_TRUE(near(at(px, 10, 24), 255, 0, 0));
  EXPECT_TRUE(near(at(px, 30, 24), 255, 255, 255));
  EXPECT_TRUE(near(at(px, 50, 24), 255, 255, 255));
}

TEST(VxrPixel, TexturesSampledNormalisedOrWhite) {
  plain_state();
  // 8 x 4 texels, RGB 5-6-5: the left half red, the right half green.
  uint16_t texels[32];
  // The texture is eight texels wide, so i % 8 is the column; columns 0 to 3 are red and 4 to 7
  // green.
  for (int i = 0; i < 32; ++i) texels[i] = (i % 8) < 4 ? 0xF800 : 0x07E0;
  // The 5 makes the long side 256 >> 5 = 8 texels, the 2 makes the texture twice as wide as it is
  // tall, and the 10 selects RGB 5-6-5.
  VxTexInfo ti = {5, 5, 2, 10, texels};
  vx_gfx_tex_upload(0, 0x10000, &ti);
  vx_gfx_tex_bind(0, 0x10000, &ti);
  ASSERT_NE(s_st.tex_id, 0u);
  EXPECT_EQ(s_st.tex_w, 8u);
  EXPECT_EQ(s_st.tex_h, 4u);
  vx_gfx_color_combine(3, 8, 1, 1, 0);  // the texture colour
  // The long side spans 256 units: s 0..256 and t 0..128 cover the texture.
  const Rgba black = {0, 0, 0, 255};
  const VxGlideVertex a = gv(0, 0, 1, black, 0, 0), b = gv(32, 0, 1, black, 256, 0),
                      c = gv(32, 16, 1, black, 256, 128), d = gv(0, 16, 1, black, 0, 128);
  vx_gfx_triangle(&a, &b, &c);
  vx_gfx_triangle(&a, &c, &d);
  // The texture number is set directly in the renderer's state. Each draw uses the state at its
  // own call, so the quad above keeps its texture although the picture is read only at the end.
  s_st.tex_id = 5000;  // outside the table: white
  rect(40, 0, 56, 16, black);
  s_st.tex_id = 0;  // none: the texture colour is 0
  rect(40, 24, 56, 40, {255, 255, 255, 255});
  // Combine 7 with factor texture alpha: the texture where a texel is
  // opaque, the constant where it is transparent.
  const uint16_t argb[4] = {0xFC00, 0x03E0};  // the chain is rounded up to 8 bytes
  VxTexInfo t2 = {7, 7, 4, 11, argb};  // 1 x 2 texels, ARGB 1-5-5-5
  vx_gfx_tex_upload(0, 0x20000, &t2);
  vx_gfx_tex_bind(0, 0x20000, &t2);
  vx_gfx_constant(0x0000FFFF);  // blue
  vx_gfx_color_combine(7, 4, 1, 1, 0);
  // The long side is now vertical, so t from 0 to 256 covers both texels. 0xFC00 has its alpha bit
  // set and is red; 0x03E0 is green with the alpha bit clear, so the constant blue must show there
  // and green nowhere.
  const VxGlideVertex e = gv(0, 24, 1, black, 0, 0), f = gv(32, 24, 1, black, 256, 0),
                      g = gv(32, 40, 1, black, 256, 256), h = gv(0, 40, 1, black, 0, 256);
  vx_gfx_triangle(&e, &f, &g);
  vx_gfx_triangle(&e, &g, &h);
  const std::vector<uint8_t> px = frame();
  EXPECT_TRUE(near(at(px, 4, 8), 255, 0, 0));
  EXPECT_TRUE(near(at(px, 12, 8), 255, 0, 0));
  EXPECT_TRUE(near(at(px, 20, 8), 0, 255, 0));
  EXPECT_TRUE(near(at(px, 28, 8), 0, 255, 0));
  EXPECT_TRUE(near(at(px, 48, 8), 255, 255, 255));
  EXPECT_TRUE(near(at(px, 48, 32), 0, 0, 0));
  EXPECT_TRUE(near(at(px, 16, 27), 255, 0, 0));
  EXPECT_TRUE(near(at(px, 16, 37), 0, 0, 255));
}

// Each draw takes the shader specialised by its modes and combine set-up;
// on cases that select each part of the general shader (the combine
// functions, factors, sources and inverts of the three units, the alpha
// tests, the three fogs, both fades, Z- and W-buffer) it draws the general
// shader's pixels.
TEST(VxrPixel, SpecialisedShadersDrawTheGeneralShadersPixels) {
  uint16_t texels[64];
  for (int i = 0; i < 64; ++i) texels[i] = uint16_t(0x8000 | (i * 1237));  // ARGB 1-5-5-5, mostly opaque
  // 0x1234 has its top bit clear, so these two texels are transparent and the factors that use
  // texture alpha see both of its values.
  texels[9] = texels[30] = 0x1234;
  VxTexInfo ti = {5, 5, 3, 11, texels};  // 8 x 8
  // The set-up is a plain function pointer, which works because the lambdas capture nothing and
  // act only on the renderer's global state.
  struct Case {
    const char* what;
    void (*set)();
  };
  const Case cases[] = {
      {"texture times colour, bilinear, table fog, W-buffer, alpha test",
       [] {
         vx_gfx_tex_filter(0, 1, 1);
         vx_gfx_color_combine(3, 1, 0, 1, 0);
         uint8_t fog[64];
         vx_gfx_fog_linear(fog, 2, 60);
         vx_gfx_fog_table(fog);
         vx_gfx_fog_color(0x80408000);
         vx_gfx_fog_mode(2);
         vx_gfx_depth_mode(2);
         vx_gfx_depth_func(1);
         vx_gfx_alpha_test(6);
         vx_gfx_alpha_ref(40);
       }},
      {"blended by the local alpha with inverts, alpha fog, fade by distance, Z-buffer",
       [] {
         vx_gfx_color_combine(8, 3, 1, 2, 1);
         vx_gfx_alpha_combine(6, 11, 0, 1, 1);
         vx_gfx_constant(0x6020C0E0);
         vx_gfx_blend(1, 5, 4, 0);
         vx_gfx_fog_color(0x00FF0000);
         vx_gfx_fog_mode(1);
         vx_gfx_depth_mode(1);
         vx_gfx_depth_func(7);
         s_st.fade_mode = 2, s_st.fade_near = 2, s_st.fade_far = 40;
       }},
      {"texture unit functions and factors, Z fog, fade replacing alpha",
       [] {
         vx_gfx_tex_combine(0, 7, 4, 9, 10, 1, 0);
         vx_gfx_color_combine(16, 2, 0, 1, 0);
         vx_gfx_alpha_combine(4, 12, 1, 1, 0);
         vx_gfx_fog_color(0x0000FF00);
         vx_gfx_fog_mode(3);
         vx_gfx_alpha_test(4);
         vx_gfx_alpha_ref(30);
         s_st.fade_mode = 1, s_st.fade_near = 1, s_st.fade_far = 30;
       }},
      {"factors one minus texture alpha and other alpha, other from the constant, less-or-equal test",
       [] {
         vx_gfx_color_combine(9, 12, 0, 2, 0);
         vx_gfx_alpha_combine(5, 10, 1, 2, 1);
         vx_gfx_constant(0x9040A020);
         vx_gfx_alpha_test(3);
         vx_gfx_alpha_ref(220);
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> pictures[2];
    uint64_t specialised[2];
    // The same scene is drawn twice from the same starting state, first with the specialised
    // shaders and then with the general one.
    for (int on = 1; on >= 0; --on) {
      plain_state();
      rect(0, 0, kW, kH, {40, 60, 80, 255});
      vx_gfx_tex_upload(0, 0x30000, &ti);
      vx_gfx_tex_bind(0, 0x30000, &ti);
      c.set();
      vxr_specialise(on != 0);
      // The counter is read after the background is drawn, so the difference covers only the 32
      // triangles of the grid.
      const uint64_t before = vxr_specialised_draws;
      // A grid of triangles whose colour, alpha, 1/w and texture
      // coordinates change from vertex to vertex.
      for (int gy = 0; gy < 4; ++gy)
        for (int gx = 0; gx < 4; ++gx) {
          // Grid corners are 16 by 12 pixels apart, so four cells each way fill the 64 x 48
          // target. Alpha grows by 25 per column and 50 per row, from 0 to 300, which takes it
          // through the references of the alpha tests.
          auto v = [&](int dx, int dy) {
            const float x = float(16 * (gx + dx)), y = float(12 * (gy + dy));
            const Rgba col = {x * 4, y * 5, 255 - x * 3, float((gx + dx + 2 * (gy + dy)) * 25)};
            return gv(x, y, 1.0f / (1.5f + x * 0.5f + y * 0.25f), col, x * 6, y * 7);
          };
          const VxGlideVertex a = v(0, 0), b = v(1, 0), d = v(0, 1), e = v(1, 1);
          vx_gfx_triangle(&a, &b, &e);
          vx_gfx_triangle(&a, &e, &d);
        }
      specialised[on] = vxr_specialised_draws - before;
      // Specialising goes back on before the picture is read, so neither the next pass nor a later
      // test inherits the switched-off setting.
      vxr_specialise(true);
      pictures[on] = frame();
      // Some cases write the fade mode straight into the state, so it is cleared here by hand.
      s_st.fade_mode = 0;
    }
    // Without this count a draw that fell back to the general shader would be compared with itself
    // and the pictures would match for nothing.
    EXPECT_GT(specialised[1], 0u) << c.what << ": not drawn by a specialised shader";
    EXPECT_EQ(specialised[0], 0u) << c.what;
    ASSERT_EQ(pictures[0].size(), size_t(kW) * kH * 4);
    int unlike = 0, differ = 0;  // differ: from the background, so the case draws something
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        unlike += memcmp(&pictures[1][size_t(y * kW + x) * 4], &pictures[0][size_t(y * kW + x) * 4], 4) != 0;
        // Every fourth pixel in each direction is sampled, 192 in all, and more than 40 of them
        // must stand out from the background by more than the tolerance of 8.
        differ += x % 4 == 0 && y % 4 == 0 && !near(at(pictures[1], x, y), 40, 60, 80, 8);
      }
    EXPECT_EQ(unlike, 0) << c.what << ": pixels unlike the general shader's";
    EXPECT_GT(differ, 40) << c.what;
  }
}

TEST(VxrRoute, CullingByWindingAndDegenerateTriangles) {
  // Top-down (0,0), (10,0), (0,10) is negative in the card's bottom-up pixels.
  const VxGlideVertex a = gv(0, 0), b = gv(10, 0), c = gv(0, 10);
  // Mode 0 draws both windings, mode 1 drops negative triangles and mode 2 keeps them.
  struct Case {
    int32_t cull;
    bool drawn;
  } cases[] = {{0, true}, {1, false}, {2, true}};
  for (const Case& k : cases) {
    plain_state();
    vx_gfx_cull(k.cull);
    s_view = 0;
    vx_gfx_triangle(&a, &b, &c);
    // The three corners share one default 1/w, and drawing them moves the view from 0 to 1, the
    // value that the distance fade treats as 2D.
    EXPECT_EQ(s_view, 1);
    EXPECT_EQ(at(frame(), 2, 2).r > 128, k.drawn) << "cull " << k.cull;
  }
  plain_state();
  vx_gfx_cull(1);
  vx_gfx_triangle(&a, &c, &b);  // reversed: positive, kept
  const VxGlideVertex d = gv(20, 20);
  // All three corners are the same point, so the area is zero and pixel (20, 20) must stay black.
  vx_gfx_triangle(&d, &d, &d);
  std::vector<uint8_t> px = frame();
  EXPECT_GT(at(px, 2, 2).r, 128);
  EXPECT_EQ(at(px, 20, 20).r, 0);
}

TEST(VxrRoute, APolygonLargerThanABatchIsSplit) {
  plain_state();
  std::vector<VxGlideVertex> fan;
  for (int i = 0; i < 100; ++i) {  // 98 triangles: a batch of 64 and one of 34
    const double t = 2 * M_PI * i / 100;
    fan.push_back(gv(float(32 + 20 * cos(t)), float(24 + 20 * sin(t)), 1, {255, 255, 255, 255}));
  }
  vx_gfx_polygon(int32_t(fan.size()), fan.data());
  vx_gfx_polygon(2, fan.data());  // too few vertices: nothing
  vx_gfx_polygon(5, nullptr);
  const std::vector<uint8_t> px = frame();
  // The samples sit at radius 17, inside the rim at 20 and midway between neighbouring vertices. A
  // triangle lost where the polygon is split would leave a dark gap near the rim.
  for (int i = 0; i < 100; ++i) {
    const double t = 2 * M_PI * (i + 0.5) / 100;
    const int x = int(32 + 17 * cos(t)), y = int(24 + 17 * sin(t));
    EXPECT_GT(at(px, x, y).r, 128) << "angle step " << i;
  }
  EXPECT_EQ(at(px, 1, 1).r, 0);
}

TEST(VxrRoute, PartialClearAndScissorOnALargerTarget) {
  setenv("VX_SIZE", "128x96", 1);
  // The size setting is read when the renderer opens, so it is set first and the renderer opened
  // again. The game still draws in 64 x 48, and each of its pixels covers 2 x 2 here.
  ASSERT_EQ(vx_gfx_open(kW, kH), 1);
  EXPECT_EQ(s_rw, 128);
  EXPECT_EQ(s_rh, 96);
  plain_state();
  rect(0, 0, 8, 8, {255, 255, 255, 255});
  // Game columns 16 to 32 and top-down rows 24 to 40 become target columns 32 to 64 and rows 48 to
  // 80. The checks below take pixels just inside and just outside each edge.
  vx_gfx_clip(16, 8, 32, 24);  // bottom-up: top-down rows 24..40
  vx_gfx_clear(0x00FF0000, 255, 0xFFFF);
  const std::vector<uint8_t> px = frame();
  unsetenv("VX_SIZE");
  // Opening again without the setting brings back the 64 x 48 target that the other tests expect.
  // The picture was read before this, while the larger target was in use.
  ASSERT_EQ(vx_gfx_open(kW, kH), 1);
  EXPECT_EQ(s_rw, kW);
  const int w = 128;
  EXPECT_TRUE(near(at(px, 15, 15, w), 255, 255, 255));  // game (7, 7) at twice the size
  EXPECT_TRUE(near(at(px, 17, 17, w), 0, 0, 0));
  EXPECT_TRUE(near(at(px, 32, 48, w), 0, 255, 0));
  EXPECT_TRUE(near(at(px, 63, 79, w), 0, 255, 0));
  EXPECT_TRUE(near(at(px, 31, 60, w), 0, 0, 0));
  EXPECT_TRUE(near(at(px, 64, 60, w), 0, 0, 0));
  EXPECT_TRUE(near(at(px, 40, 47, w), 0, 0, 0));
  EXPECT_TRUE(near(at(px, 40, 80, w), 0, 0, 0));
}

// A clear of the whole target sets every pixel's colour and depth, whether
// it comes before anything else in the frame or after a draw; a later
// depth-tested draw shows where its depth stands against the cleared one.
TEST(VxrRoute, WholeTargetClearsBeforeAndAfterDraws) {
  for (int after_draw = 0; after_draw < 2; ++after_draw) {
    plain_state();
    // Reading a picture here ends the frame in progress, so in the first round the clear below is
    // the first thing in a new frame.
    frame();
    if (after_draw) rect(0, 0, kW, kH, {255, 255, 255, 255});
    vx_gfx_depth_mode(1);
    vx_gfx_depth_func(1);  // less
    vx_gfx_clear(0x2040C000, 255, 0x8000);  // (32, 64, 192), depth one half
    // Depth writes have to be on for the red rectangle to record its depth. Otherwise the blue
    // strip, which is farther than red but nearer than the clear, would cover it at (10, 4).
    vx_gfx_depth_mask(1);
    rect(0, 0, 32, kH, {255, 0, 0, 255}, 0.75f);  // ooz 0.25 x 65535: nearer
    rect(32, 0, kW, kH, {0, 255, 0, 255}, 0.25f);  // ooz 0.75 x 65535: farther
    // Its depth is 0.375 * 65535, about 24576. That beats the cleared 32768 but not the 16384 left
    // by red, so blue shows only on the right, where green failed the test.
    rect(0, 0, kW, 8, {0, 0, 255, 255}, 0.625f);   // between: only where the clear's depth is
    const std::vector<uint8_t> px = frame();
    ASSERT_EQ(px.size(), size_t(kW) * kH * 4);
    EXPECT_TRUE(near(at(px, 10, 20), 255, 0, 0)) << after_draw;
    EXPECT_TRUE(near(at(px, 50, 20), 32, 64, 192)) << after_draw;
    EXPECT_TRUE(near(at(px, 10, 4), 255, 0, 0)) << after_draw;
    EXPECT_TRUE(near(at(px, 50, 4), 0, 0, 255)) << after_draw;
  }
}

TEST(VxrRoute, DistanceFadeBeyondTheViewDistance) {
  vx_flag_set(1, 1);
  g_vxViewDistance = 100;
  struct Case {
    int32_t view;
    uint32_t src, dst;
    float far_oow;
    int32_t mode;
  } cases[] = {
      {0, 4, 0, 1.0f / 300, 1},    // opaque 3D: replace alpha
      {0, 1, 5, 1.0f / 300, 2},    // alpha-blended: multiply alpha
      {0, 4, 4, 1.0f / 300, 0},    // additive: none
      {0, 4, 0, 1.0f / 5000, 0},   // a vertex past 4096: none
      {0, 4, 0, 1.0f / 90, 0},     // nothing past the view distance
      {1, 4, 0, 1.0f / 300, 0},    // 2D: none
      {2, 4, 0, 1.0f / 300, 1},    // mirror: from 0.3 of the distance
  };
  for (const Case& c : cases) {
    plain_state();
    vx_gfx_blend(c.src, c.dst, 4, 0);
    // Two corners lie at distance 20, inside the view distance of 100, so the far corner alone
    // decides whether the triangle fades.
    const VxGlideVertex a = gv(0, 0, 1.0f / 20), b = gv(60, 0, c.far_oow), d = gv(0, 40, 1.0f / 20);
    s_view = c.view;
    vx_gfx_triangle(&a, &b, &d);
    EXPECT_EQ(s_st.fade_mode, c.mode) << c.view << " " << c.src << " " << c.dst << " " << 1 / c.far_oow;
    if (c.mode) {
      // The fade starts at the view distance, or at 0.3 of it in the mirror, and ends at four
      // times its start: 100 to 400, or 30 to 120.
      EXPECT_FLOAT_EQ(s_st.fade_near, c.view == 2 ? 30 : 100);
      EXPECT_FLOAT_EQ(s_st.fade_far, 4 * s_st.fade_near);
    }
  }
  // The picture: full alpha up to the near distance, fading toward the far one.
  plain_state();
  const VxGlideVertex a = gv(0, 0, 1.0f / 20), b = gv(60, 0, 1.0f / 300), d = gv(0, 40, 1.0f / 20);
  s_view = 0;
  vx_gfx_triangle(&a, &b, &d);
  vx_flag_set(1, 0);
  s_view = 0;
  vx_gfx_triangle(&a, &b, &d);  // the flag off: nothing fades
  EXPECT_EQ(s_st.fade_mode, 0);
  // The flag goes back on below but the distance is 0, so this last draw must cover the earlier
  // faded ones at full strength. Leaving the distance at 0 also keeps later tests free of the
  // fade.
  g_vxViewDistance = 0;
  plain_state();
  s_view = 0;
  vx_flag_set(1, 1);
  vx_gfx_triangle(&a, &b, &d);
  const std::vector<uint8_t> px = frame();
  EXPECT_EQ(s_st.fade_mode, 0) << "no lifted distance, no fade";
  EXPECT_GT(at(px, 50, 1).r, 200);
}

TEST(VxrRoute, SkyMarkedGeometryDrawsThePanorama) {
  plain_state();
  vx_gfx_color_combine(3, 8, 1, 1, 0);  // the texture colour
  // The pixels are copied to a malloc block, which is handed to vx_gfx_sky and not freed here.
  auto* sky = static_cast<uint8_t*>(malloc(16));
  const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  memcpy(sky, texels, sizeof texels);
  vx_gfx_sky(sky, 4, 1);  // red, green, blue, white
  DAT_118ed1a4 = DAT_118ed1a8 = 1.0f;
  // The panorama spans display-list s 0..4096 (times the record's scale).
  auto marked = [](float x, float y, float s) {
    VxGlideVertex v = gv(x, y, 1, {0, 0, 0, 255}, s, 0);
    // A blue value of -4242 marks a vertex as sky; an ordinary colour would not be negative.
    v.b = -4242;
    return v;
  };
  // The four texels are stretched over 64 columns, 16 for each, so the samples at x = 8, 24, 40
  // and 56 are their centres.
  const VxGlideVertex a = marked(0, 0, 0), b = marked(kW, 0, 4096), c = marked(kW, 24, 4096), d = marked(0, 24, 0);
  vx_gfx_triangle(&a, &b, &c);
  vx_gfx_triangle(&a, &c, &d);
  EXPECT_EQ(s_st.tex_id, 0u) << "the state comes back after the sky";
  DAT_118ed1a4 = 0;  // no texture scale: drawn as it is, with no texture
  // This quad fills the lower half, below the panorama, so both results can be read from one
  // picture.
  const VxGlideVertex e = marked(0, 24, 0), f = marked(kW, 24, 4096), g = marked(kW, kH, 4096), h = marked(0, kH, 0);
  vx_gfx_triangle(&e, &f, &g);
  vx_gfx_triangle(&e, &g, &h);
  // The texture scale and the panorama are globals, so both are removed before the next test
  // draws.
  DAT_118ed1a8 = 0;
  vx_gfx_sky(nullptr, 0, 0);
  const std::vector<uint8_t> px = frame();
  const Px red = at(px, 8, 12), green = at(px, 24, 12), blue = at(px, 40, 12), white = at(px, 56, 12);
  EXPECT_TRUE(red.r > 200 && red.g < 60 && red.b < 60) << red.r << "," << red.g << "," << red.b;
  EXPECT_TRUE(green.g > 200 && green.r < 60 && green.b < 60) << green.r << "," << green.g << "," << green.b;
  EXPECT_TRUE(blue.b > 200 && blue.r < 60 && blue.g < 60) << blue.r << "," << blue.g << "," << blue.b;
  EXPECT_TRUE(near(white, 255, 255, 255, 40));
  // The combine takes the texture colour alone, and with no texture bound that is 0, so the lower
  // half is black.
  EXPECT_TRUE(near(at(px, 24, 36), 0, 0, 0));
}

TEST(VxrRoute, ASkyTextureThatCannotBeMadeInstallsNoPanorama) {
  plain_state();
  DAT_118ed1a4 = DAT_118ed1a8 = 1.0f;
  auto* good = static_cast<uint8_t*>(calloc(16, 1));
  // A panorama is installed first, so the failed call after it has something to take away.
  EXPECT_EQ(vx_gfx_sky(good, 4, 1), 1);
  auto* wide = static_cast<uint8_t*>(calloc(16385 * 4, 1));  // past the largest texture
  EXPECT_EQ(vx_gfx_sky(wide, 16385, 1), 0);
  // Marked geometry now draws as it is: its own colour, the state untouched.
  auto marked = [](float x, float y) {
    VxGlideVertex v = gv(x, y, 1, {200, 120, 0, 255});
    v.b = -4242;
    return v;
  };
  const VxGlideVertex a = marked(0, 0), b = marked(kW, 0), c = marked(kW, kH), d = marked(0, kH);
  vx_gfx_triangle(&a, &b, &c);
  vx_gfx_triangle(&a, &c, &d);
  EXPECT_EQ(s_st.tex_id, 0u);
  DAT_118ed1a4 = DAT_118ed1a8 = 0;
  EXPECT_EQ(vx_gfx_sky(nullptr, 0, 0), 1);
  const std::vector<uint8_t> px = frame();
  // The first panorama was all zero bytes, so black here would mean that it was still in use. The
  // blue marker value of -4242 has to come out as 0.
  EXPECT_TRUE(near(at(px, 32, 24), 200, 120, 0)) << at(px, 32, 24).r << "," << at(px, 32, 24).g;
}

TEST(VxrPresent, AWideFrameIsFollowedByOneBlackClear) {
  plain_state();
  rect(0, 0, kW, kH, {255, 255, 255, 255});
  s_wide = 1;  // as the wide-screen decision would set it
  // Presenting hands the wide mark on: s_wide drops to 0 and s_was_wide remembers it for the next
  // frame.
  vx_gfx_present();
  EXPECT_EQ(s_wide, 0);
  EXPECT_EQ(s_was_wide, 1);
  // Only a corner of the next frame is drawn, so a black pixel at (30, 30) shows that the white of
  // the frame before was cleared away.
  rect(0, 0, 4, 4, {255, 0, 0, 255});
  const std::vector<uint8_t> px = frame();
  EXPECT_TRUE(near(at(px, 2, 2), 255, 0, 0));
  EXPECT_TRUE(near(at(px, 30, 30), 0, 0, 0));
  rect(0, 0, kW, kH, {255, 255, 255, 255});
  EXPECT_TRUE(near(at(frame(), 30, 30), 255, 255, 255)) << "only once";
}

TEST(VxrPresent, FittedOnAWiderDrawable) {
  plain_state();
  rect(0, 0, kW, kH, {255, 255, 255, 255});
  frame();
  gpu_texture_desc td;
  td.width = 2400;
  td.height = 1080;
  td.usage = gpu_texture_usage_shader_read | gpu_texture_usage_render_target;
  gpu_texture* dest = gpu_device_new_texture(s_vxr.dev, td);
  ASSERT_NE(dest, nullptr);
  // The fitted draw needs an open frame around it, and the present closes that frame before the
  // texture is read back.
  vxr_frame_begin();
  vxr_draw_fitted(dest);
  vxr_present();
  std::vector<uint8_t> row(2400 * 4);
  gpu_texture_get_bytes(dest, row.data(), row.size(), {0, 540, 2400, 1});
  gpu_release(dest);
  // A 64 x 48 picture at full height is 1080 * 64 / 48 = 1440 wide. The remaining 960 columns are
  // split evenly, so the picture covers columns 480 to 1919.
  EXPECT_TRUE(near(at(row, 479, 0, 2400), 0, 0, 0));
  EXPECT_TRUE(near(at(row, 480, 0, 2400), 255, 255, 255));
  EXPECT_TRUE(near(at(row, 1200, 0, 2400), 255, 255, 255));
  EXPECT_TRUE(near(at(row, 1919, 0, 2400), 255, 255, 255));
  EXPECT_TRUE(near(at(row, 1920, 0, 2400), 0, 0, 0));
}

TEST(VxrPresent, FrameBufferWrites) {
  plain_state();
  // 4 x 2 RGB 5-6-5 pixels, rows 10 bytes apart: red, green, blue, white.
  uint8_t px565[20] = {};
  const uint16_t row[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  // Four pixels take 8 bytes, so each row of 10 ends with 2 bytes of padding that must not appear
  // in the picture.
  for (int y = 0; y < 2; ++y) memcpy(px565 + 10 * y, row, sizeof row);
  vxr_lfb_write(0, 0, 4, 2, px565, 10, {8, 8, 12, 10});    // exact: plain
  vxr_lfb_write(0, 0, 4, 2, px565, 10, {20, 20, 28, 24});  // twice the size: sharp
  // A row pitch of 6 is less than the 8 bytes that four pixels need, so nothing may be drawn.
  vxr_lfb_write(0, 0, 4, 2, px565, 6, {40, 40, 44, 42});   // rows overlap: refused
  vxr_lfb_write(0, 0, 4, 2, px565, 10, {40, 40, 40, 42});  // empty rectangle
  const std::vector<uint8_t> px = frame();
  EXPECT_TRUE(near(at(px, 8, 8), 255, 0, 0, 0));
  EXPECT_TRUE(near(at(px, 9, 9), 0, 255, 0, 0));
  EXPECT_TRUE(near(at(px, 10, 8), 0, 0, 255, 0));
  EXPECT_TRUE(near(at(px, 11, 9), 255, 255, 255, 0));
  EXPECT_TRUE(near(at(px, 12, 8), 0, 0, 0, 0));
  for (int k = 0; k < 4; ++k)
    for (int d = 0; d < 2; ++d) {
      // At twice the size source pixel k fills columns 20 + 2k and 21 + 2k. Both are checked for
      // the pure colour, so any smoothing between neighbours would show.
      const Px p = at(px, 20 + 2 * k + d, 21 + d);
      EXPECT_TRUE(near(p, k == 0 || k == 3 ? 255 : 0, k == 1 || k == 3 ? 255 : 0, k >= 2 ? 255 : 0))
          << "block " << k;
    }
  EXPECT_TRUE(near(at(px, 41, 41), 0, 0, 0, 0));
}

TEST(VxrPresent, ShotsOnDemandAndFrameCount) {
  plain_state();
  rect(0, 0, kW, kH / 2, {255, 0, 0, 255});
  rect(0, kH / 2, kW, kH, {0, 0, 255, 255});
  // Earlier tests have presented frames too, so the count is compared with its value here and not
  // with a fixed number.
  const int64_t frames = vxr_frames();
  vx_gfx_present();
  EXPECT_EQ(vxr_frames(), frames + 1);
  const std::string path = temp_path("now.png");
  ASSERT_EQ(vxr_shot(path.c_str()), 1);
  PngImage img;
  std::string why;
  ASSERT_TRUE(png_read(path, &img, &why)) << why;
  ASSERT_EQ(img.width, uint32_t(kW));
  ASSERT_EQ(img.height, uint32_t(kH));
  // The first pixel in the file must come from the red top half and the last from the blue bottom
  // half, so the rows are stored from the top down.
  EXPECT_EQ((std::vector<int>(img.rgba.begin(), img.rgba.begin() + 4)), (std::vector<int>{255, 0, 0, 255}));
  const size_t last = img.rgba.size() - 4;
  EXPECT_EQ((std::vector<int>(img.rgba.begin() + long(last), img.rgba.end())), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_EQ(vxr_shot(temp_path("no/such/folder.png").c_str()), 0);
  vx_gfx_present();  // an empty frame still counts
  EXPECT_EQ(vxr_frames(), frames + 2);
}

TEST(VxrPresent, OverlayGoesToTheAppOffScreenAndIsShot) {
  plain_state();
  rect(0, 0, kW, kH, {255, 255, 255, 255});
  vx_gfx_present();
  EXPECT_EQ(vxr_overlay_present(), 0) << "the overlay is off";
  // A panel opaque blue on its left half, clear on its right, placed at
  // 58.88 x 44.16 from (2, 1) over the dimmed frame.
  std::vector<uint32_t> panel(640 * 480);
  // The low byte of each word is red and the high byte is alpha, so 0xFFFF0000 is opaque blue and
  // 0 is clear.
  for (size_t i = 0; i < panel.size(); ++i) panel[i] = i % 640 < 320 ? 0xFFFF0000u : 0;
  const std::string dir = temp_path("pause");
  // The folder may remain from an earlier run, so finding that it already exists counts as
  // success.
  ASSERT_EQ(mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST, true);
  setenv("LU_PAUSE_SHOTS", dir.c_str(), 1);
  lu_overlay_show(panel.data(), 640, 480);
  EXPECT_EQ(vxr_overlay_present(), 1);
  EXPECT_EQ(vxr_overlay_present(), 1);  // the same panel: no second shot
  lu_overlay_hide();
  unsetenv("LU_PAUSE_SHOTS");
  PngImage img, none;
  std::string why;
  EXPECT_FALSE(png_read(dir + "/pause_001.png", &none, &why));
  ASSERT_TRUE(png_read(dir + "/pause_000.png", &img, &why)) << why;
  ASSERT_EQ(img.width, uint32_t(kW));
  // The panel spans columns 2 to about 61 and its blue half ends near 31. Column 0 is outside it
  // and 48 lies under its clear half, so both show white dimmed to about 140.
  for (int x : {0, 48}) {
    const PngRgb c = png_rgb(img, x, kH / 2);
    EXPECT_NEAR(c.r, 140, 3) << x;
    EXPECT_NEAR(c.b, 140, 3) << x;
  }
  const PngRgb c = png_rgb(img, 16, kH / 2);
  EXPECT_EQ(c.r, 0);
  EXPECT_EQ(c.b, 255);
}

TEST(VxrOpen, SizeAndShotSettings) {
  int32_t w, h;
  EXPECT_TRUE(vxr_parse_size("800x600", 640, 480, &w, &h));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  // A height of 0 is accepted and replaced by the default of 480, whereas a width of 0 is refused
  // below.
  EXPECT_TRUE(vxr_parse_size("800x0", 640, 480, &w, &h));
  EXPECT_EQ(h, 480);
  for (const char* bad : {"0x600", "x600", "wide", "99999x600", "", "-5x5"}) {
    EXPECT_FALSE(vxr_parse_size(bad, 640, 480, &w, &h)) << bad;
    // A refused size still fills both outputs with the defaults, so a caller can use them without
    // looking at the result.
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
  }
  int64_t frame;
  char path[1024];
  EXPECT_TRUE(vxr_parse_shot("12:/tmp/a.png", &frame, path, sizeof path));
  EXPECT_EQ(frame, 12);
  EXPECT_STREQ(path, "/tmp/a.png");
  // These lack, in turn, a colon, a number, a number again, everything, and a path after the
  // colon. In every case the frame becomes -1.
  for (const char* bad : {"12", "a:/tmp/a.png", ":x", "", "12:"}) {
    EXPECT_FALSE(vxr_parse_shot(bad, &frame, path, sizeof path)) << bad;
    EXPECT_EQ(frame, -1);
  }
}

}  // namespace
