// The back end and its shader on the GPU layer: pixels drawn through it
// against the shader's formulas computed here, targets, scissors, the
// letterboxed present with gamma, and texture ids.
#include "gamea/gpu/rdr_metal.h"
#include "platform/gpu/gl_internal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace HLV_NS;

namespace {

// Channels run from 0 to 1 in R, G, B, A order. Pixels read back from a frame are bytes in B, G,
// R, A order, so compare the two through near().
struct rgba {
  f32 r, g, b, a;
};

// ---- the shader's formulas, on the CPU -----------------------------------------------
s32 wrapi_ref(s32 i, s32 n, s32 clamp, s32 mirror, s32 mask, s32 csize) {
  // Clamping comes before the mask, so a clamped coordinate can still wrap: with csize 10 and mask
  // 8, i = 15 becomes 9 and then reads texel 1.
  if (clamp && csize > 0) i = std::min(std::max(i, 0), csize - 1);
  if (mask > 0) {
    // C++'s % keeps the sign of i, so the mask is added and the remainder taken again: i = -3 with
    // mask 8 gives -3, then 5.
    s32 k = ((i % mask) + mask) % mask;
    // Odd repeats run backwards: i = 5 with mask 4 gives k = 1 in repeat 1, which turns into 4 - 1
    // - 1 = 2.
    if (mirror && ((i < 0 ? -i - 1 : i) / mask) % 2) k = mask - 1 - k;
    // The mask may be larger than the tile: with mask 8 and 6 texels, k = 7 reads the last texel,
    // 5. The caller must pass n of at least 1, as n = 0 would give -1.
    return std::min(k, n - 1);
  }
  return std::min(std::max(i, 0), n - 1);
}

// Has to agree with the shader's hash bit for bit, since tests recognise a frame by its noise
// pattern. The unsigned products wrap modulo 2^32, which the hash relies on. The result is one of
// 256 steps from 0 to 1.
f32 noise8_ref(s32 x, s32 y, u32 seed) {
  u32 h = u32(x) * 1973u + u32(y) * 9277u + seed * 26699u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return f32((h ^ (h >> 16)) & 255u) / 255.0f;
}

// ---- snapshots and draws --------------------------------------------------------------------
// One cycle with colour and alpha (a - b) * c + d.
rdr_state snap(u8 a, u8 b, u8 c, u8 d, f32 fw, f32 fh) {
  rdr_state st;
  // Zero bytes turn off what the caller doesn't set: no texture, fog, depth test, alpha compare or
  // blending. Tests then change only the fields they are about.
  memset(&st, 0, sizeof st);
  st.cycles = 1;
  const u8 sel[4] = {a, b, c, d};
  // The selectors are four groups of four: colour of cycle one at 0, colour of cycle two at 4,
  // alpha of cycle one at 8 and alpha of cycle two at 12. With one cycle only the groups at 0 and
  // 8 are filled.
  memcpy(st.sel, sel, 4);
  memcpy(st.sel + 8, sel, 4);
  // The scissor has to be opened to the whole frame, in frame units and not target pixels; a box
  // left at zero would be empty and hide every draw.
  const f32 sc[4] = {0, 0, fw, fh};
  memcpy(st.scissor, sc, sizeof sc);
  return st;
}

void set4(f32* out, rgba c) {
  out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

// A texture slot of a w x h texture with the given addressing.
rdr_tex tex_slot(s32 id, s32 w, s32 h) {
  rdr_tex t;
  memset(&t, 0, sizeof t);
  t.id = id;
  t.width = w;
  t.height = h;
  // A shift of 1 leaves the coordinates unscaled, so one unit of s or t is one texel.
  t.shift_s = t.shift_t = 1;
  // Clamped to its own size, with the masks left at 0 so that nothing repeats. Tests of wrapping
  // have to switch the clamp off or set a mask themselves.
  t.clamp_s = t.clamp_t = 1;
  t.clamp_w = u16(w);
  t.clamp_h = u16(h);
  return t;
}

// Two triangles over (x0, y0) - (x1, y1) in one shade.
void shaded(const rdr_state& st, f32 x0, f32 y0, f32 x1, f32 y1, rgba c) {
  // The two triangles share the diagonal from top right to bottom left. Clip z is 0 and w is 1,
  // which puts the quad at depth 0.5, and the texel coordinates are all 0, so this helper suits
  // untextured states.
  const f32 xy[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
  VIn v[6];
  for (int i = 0; i < 6; ++i) v[i] = VIn{{xy[i][0], xy[i][1], 0, 1}, {0, 0}, {c.r, c.g, c.b, c.a}};
  rdr_triangles(&st, v, 6);
}

void fill(f32 fw, f32 fh, rgba c) {
  // A fill rectangle takes its colour from col, so the combiner can stay at zero. Since it spans
  // the whole target, the back end does it as a clear, and it doesn't add to rdr_draws.
  rdr_state st = snap(CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO, fw, fh);
  const f32 col[4] = {c.r, c.g, c.b, c.a};
  rdr_rect(&st, RDR_RECT_FILL, col, 0, 0, fw, fh, 0, 0, 0, 0);
}

// Stays without pixels when the frame gave none. at() checks no bounds, so tests assert the width
// before they read a pixel.
struct picture {
  s32 w = 0, h = 0;
  std::vector<u8> px;  // B, G, R, A
  const u8* at(s32 x, s32 y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
};

// One frame of fw x fh: a black background, then what `draw` adds.
picture frame(f32 fw, f32 fh, const std::function<void()>& draw) {
  // The order is fixed: draws count only between begin and end, and the pixels are fetched after
  // the end. The background has alpha 0, so a pixel that nothing covered can be told by its alpha
  // as well as by its colour.
  rdr_frame_begin(fw, fh);
  fill(fw, fh, {0, 0, 0, 0});
  draw();
  rdr_frame_end();
  picture p;
  const u8* px = rdr_frame_pixels(&p.w, &p.h);
  // Copied out, so that a test can keep one frame's pixels and compare them with those of a later
  // frame.
  if (px) p.px.assign(px, px + size_t(p.w) * size_t(p.h) * 4);
  return p;
}

// Compares one pixel with a wanted colour, allowing `tol` steps of 255 per channel for the
// rounding of interpolation and of the 8-bit target. The wanted value must already be clamped to 0
// .. 1, as nothing here limits it.
testing::AssertionResult near(const u8* bgra, rgba want, int tol = 2) {
  // Reordered to match the bytes: a wanted {1, 0.5, 0, 1} becomes B 0, G 128, R 255, A 255, where
  // 127.5 rounds up to 128.
  const int w[4] = {int(std::lround(want.b * 255)), int(std::lround(want.g * 255)), int(std::lround(want.r * 255)),
                    int(std::lround(want.a * 255))};
  for (int i = 0; i < 4; ++i)
    if (std::abs(int(bgra[i]) - w[i]) > tol)
      return testing::AssertionFailure() << "B,G,R,A " << int(bgra[0]) << "," << int(bgra[1]) << "," << int(bgra[2])
                                         << "," << int(bgra[3]) << " want " << w[0] << "," << w[1] << "," << w[2]
                                         << "," << w[3];
  return testing::AssertionSuccess();
}

// Uploads row by row in R, G, B, A order, unlike the order pixels come back in. The list must hold
// w x h texels, because only the pointer and the size are passed on. The caller frees the id.
s32 texture(s32 w, s32 h, const std::vector<rgba>& texels) {
  std::vector<u8> px;
  for (const rgba& c : texels)
    for (f32 v : {c.r, c.g, c.b, c.a}) px.push_back(u8(std::lround(v * 255)));
  return rdr_texture(px.data(), w, h);
}

// The picture an off-screen layer was presented last.
std::vector<u8> drawable_pixels(gpu_layer* l, u32* w, u32* h) {
  // The texture is held until gpu_release below, after the bytes are copied. When nothing was
  // presented, w and h stay as the caller set them, so callers start them at 0.
  gpu_texture* t = gpu_layer_last_picture(l);
  if (!t) return {};
  *w = gpu_texture_width(t);
  *h = gpu_texture_height(t);
  std::vector<u8> px(size_t(*w) * *h * 4);
  gpu_texture_get_bytes(t, px.data(), *w * 4, {0, 0, *w, *h});
  gpu_release(t);
  return px;
}

// Each test starts with an initialised back end that has no layer, no scale override and gamma
// off. Tests change these and the environment lasts for the whole process, so they are put back
// here and not in the tests. The tear-down makes any graphics error raised during a test fail that
// test, even when its pixels were right.
class Rdr : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes the framework skip the test body, so no test draws without a
    // back end.
    ASSERT_EQ(rdr_init(), 1);
    rdr_layer_set(nullptr);
    unsetenv("HLV_SCALE");
    rdr_vi(0);
  }
  void TearDown() override { EXPECT_EQ(gpu_gl_error_count(), 0); }
};

}  // namespace

// The host copies rdr_uniforms to the shader as raw bytes, so the two declarations must agree in
// size and offsets. A field added on one side alone would silently shift everything after it; this
// compiles the shader and asks the built pipeline for its layout. It needs no back end, hence no
// fixture.
TEST(RdrShader, UniformBlockLayoutMatchesTheHostRecord) {
  gpu_device* dev = gpu_device_default();
  ASSERT_NE(dev, nullptr);
  std::string err;
  gpu_library* lib = gpu_device_new_library(dev, rdr_shader_source, &err);
  ASSERT_NE(lib, nullptr) << err;
  gpu_vertex_descriptor vd;
  rdr_vertex_layout(&vd);
  gpu_render_pipeline_desc d;
  d.vertex_function = gpu_library_new_function(lib, "vs");
  d.fragment_function = gpu_library_new_function(lib, "fs");
  d.vertex_descriptor = &vd;
  d.depth_format = gpu_pixel_format::depth32_float;
  d.sample_count = 4;
  gpu_render_pipeline* p = gpu_device_new_render_pipeline(dev, d, &err);
  ASSERT_NE(p, nullptr) << err;
  // Equal sizes catch a member that is missing or padded at the end; the offsets below catch
  // members that moved inside the block. Both stages read the block at index 1.
  EXPECT_EQ(gpu_render_pipeline_buffer_size(p, gpu_stage::fragment, 1), int(sizeof(rdr_uniforms)));
  EXPECT_EQ(gpu_render_pipeline_buffer_size(p, gpu_stage::vertex, 1), int(sizeof(rdr_uniforms)));
  // Array entries 0, 3 and 9 are taken so that a wrong element size shows: an error in the stride
  // grows with the index. The names are the shader's, which differ from the host's in one place,
  // filt for filter.
  const struct {
    const char* name;
    size_t off;
  } members[] = {
      {"cc", offsetof(rdr_uniforms, cc)},         {"prim", offsetof(rdr_uniforms, prim)},
      {"blendc", offsetof(rdr_uniforms, blendc)}, {"plod", offsetof(rdr_uniforms, plod)},
      {"scale", offsetof(rdr_uniforms, scale)},   {"filt", offsetof(rdr_uniforms, filter)},
      {"balpha", offsetof(rdr_uniforms, balpha)}, {"seed", offsetof(rdr_uniforms, seed)},
      {"fb", offsetof(rdr_uniforms, fb)},         {"tile[0].org", offsetof(rdr_uniforms, tile[0].org)},
      {"tile[3].wrap", offsetof(rdr_uniforms, tile[3].wrap)}, {"tile[9].cl", offsetof(rdr_uniforms, tile[9].cl)},
  };
  for (const auto& m : members)
    EXPECT_EQ(gpu_render_pipeline_member_offset(p, gpu_stage::fragment, 1, m.name), int(m.off)) << m.name;
  // The functions, the pipeline and the library were made here and are released here; the default
  // device is shared and is left alone.
  gpu_release(d.vertex_function);
  gpu_release(d.fragment_function);
  gpu_release(p);
  gpu_release(lib);
}

TEST_F(Rdr, CombinerAndBlenderOutputs) {
  // The channels differ within each colour and between colours, so that a swapped channel or a
  // wrong input gives a visibly different result.
  const rgba prim = {0.8f, 0.4f, 0.2f, 0.6f}, env = {0.1f, 0.3f, 0.5f, 0.25f}, shade = {0.5f, 0.75f, 1.0f, 0.5f};
  const rgba fog = {1.0f, 0.0f, 0.5f, 0.7f}, tex = {0.6f, 0.2f, 1.0f, 0.4f};
  const s32 white = texture(1, 1, {{1, 1, 1, 1}}), coloured = texture(1, 1, {tex});
  auto mix = [](f32 a, f32 b, f32 k) { return a + (b - a) * k; };
  auto cl = [](f32 v) { return std::min(std::max(v, 0.0f), 1.0f); };
  // `set` edits a snapshot that already has the constant colours in place, and `want` is the
  // expected pixel worked out by hand from the same inputs.
  struct combiner_case {
    const char* what;
    std::function<void(rdr_state&)> set;
    rgba want;
  };
  const combiner_case cases[] = {
      {"(texel0 - 0) x shade + 0 over white gives the shade",
       [&](rdr_state& st) {
         const u8 s[4] = {CC_TEXEL0, CC_ZERO, CC_SHADE, CC_ZERO};
         memcpy(st.sel, s, 4), memcpy(st.sel + 8, s, 4);
         st.tex0 = tex_slot(white, 1, 1);
       },
       shade},
      {"(prim - env) x shade alpha + env",
       [&](rdr_state& st) {
         const u8 s[4] = {CC_PRIM, CC_ENV, CC_SHADE_A, CC_ENV};
         memcpy(st.sel, s, 4), memcpy(st.sel + 8, s, 4);
       },
       {mix(env.r, prim.r, 0.5f), mix(env.g, prim.g, 0.5f), mix(env.b, prim.b, 0.5f), mix(env.a, prim.a, 0.5f)}},
      {"two cycles: texel0 x prim, then (combined - env) x 1 + 0, clamped at 0",
       [&](rdr_state& st) {
         // Cycle two reads the result of cycle one as CC_COMBINED. Red is 0.6 x 0.8 - 0.1 = 0.38;
         // green is 0.2 x 0.4 - 0.3 = -0.22, which must come out as 0 and not wrap around.
         st.cycles = 2;
         const u8 c0[4] = {CC_TEXEL0, CC_ZERO, CC_PRIM, CC_ZERO}, c1[4] = {CC_COMBINED, CC_ENV, CC_ONE, CC_ZERO};
         memcpy(st.sel, c0, 4), memcpy(st.sel + 8, c0, 4);
         memcpy(st.sel + 4, c1, 4), memcpy(st.sel + 12, c1, 4);
         st.tex0 = tex_slot(coloured, 1, 1);
       },
       {cl(tex.r * prim.r - env.r), cl(tex.g * prim.g - env.g), cl(tex.b * prim.b - env.b),
        cl(tex.a * prim.a - env.a)}},
      {"one + one clamps at 1; noise is 0.5; unknown codes read 0",
       [&](rdr_state& st) {
         // Colour is (1 - 0) x 1 + 1 = 2, cut to 1. Alpha is (0.5 - 0) x 1 + 0, which holds only
         // if the noise input is a constant and the other two codes read as 0.
         const u8 c[4] = {CC_ONE, CC_ZERO, CC_ONE, CC_ONE}, a[4] = {CC_NOISE, CC_K4, CC_ONE, CC_KEY_CENTER};
         memcpy(st.sel, c, 4), memcpy(st.sel + 8, a, 4);
       },
       {1, 1, 1, 0.5f}},
      {"texel alpha and primitive LOD fraction inputs",
       [&](rdr_state& st) {
         // The colour takes the texel's alpha in all three channels: 0.4 x 0.5 = 0.2. Its own
         // alpha comes from another input, which shows that the two halves select separately.
         const u8 c[4] = {CC_TEXEL0_A, CC_ZERO, CC_PRIM_LOD, CC_ZERO}, a[4] = {CC_ENV, CC_ZERO, CC_ONE, CC_ZERO};
         memcpy(st.sel, c, 4), memcpy(st.sel + 8, a, 4);
         st.tex0 = tex_slot(coloured, 1, 1);
         st.prim_lod = 0.5f;
       },
       {tex.a * 0.5f, tex.a * 0.5f, tex.a * 0.5f, env.a}},
      {"fog blend by the shade alpha, output alpha from the fog",
       [&](rdr_state& st) {
         const u8 s[4] = {CC_ZERO, CC_ZERO, CC_ZERO, CC_PRIM};
         memcpy(st.sel, s, 4), memcpy(st.sel + 8, s, 4);
         // The combiner gives the primitive colour, and the shade alpha of 0.5 then moves it
         // halfway to the fog: red 0.8 to 0.9, green 0.4 to 0.2. A blend_alpha of 1 writes the
         // fog's alpha, 2 the shade's, and 0 keeps the combiner's.
         st.fog_blend = 1;
         st.blend_alpha = 1;
       },
       {mix(prim.r, fog.r, shade.a), mix(prim.g, fog.g, shade.a), mix(prim.b, fog.b, shade.a), fog.a}},
      {"output alpha from the shade",
       [&](rdr_state& st) {
         const u8 s[4] = {CC_ZERO, CC_ZERO, CC_ZERO, CC_PRIM};
         memcpy(st.sel, s, 4), memcpy(st.sel + 8, s, 4);
         st.blend_alpha = 2;
       },
       {prim.r, prim.g, prim.b, shade.a}},
  };
  for (const combiner_case& c : cases) {
    picture p = frame(8, 8, [&] {
      rdr_state st = snap(CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO, 8, 8);
      set4(st.prim, prim), set4(st.env, env), set4(st.fog, fog);
      c.set(st);
      shaded(st, 0, 0, 8, 8, shade);
    });
    ASSERT_EQ(p.w, 8);
    // The middle of the frame is read, well away from the quad's edges.
    EXPECT_TRUE(near(p.at(4, 4), c.want)) << c.what;
  }
  // Freed so that later tests find the same ids available.
  for (s32 id : {white, coloured}) rdr_texture_free(id);
}

TEST_F(Rdr, WrapClampAndMirrorIndexTheTextureAsTheFormulaSays) {
  std::vector<rgba> texels;
  // Red rises and green falls by 17 of 255 per texel, well above the tolerance of 2, so a pixel
  // that read a neighbouring texel fails.
  for (int i = 0; i < 16; ++i) texels.push_back({f32(i) / 15, f32(15 - i) / 15, 0.5f, 1});
  struct wrap_case {
    const char* what;
    s32 width;      // of the tile (the texture is 16 wide)
    s32 clamp, mirror, mask, csize;
  };
  const wrap_case cases[] = {
      {"mirrored mask 4", 4, 0, 1, 4, 0},
      {"wrapped mask 4", 4, 0, 0, 4, 0},
      {"clamp 10 then mask 8", 16, 1, 0, 8, 10},
      {"clamped to the texture, no mask", 6, 1, 0, 0, 6},
      {"mask 8 of a 6-texel tile", 6, 0, 1, 8, 0},
  };
  const s32 id = texture(16, 1, texels);
  for (const wrap_case& c : cases) {
    // The 24 pixels cover coordinates -8 to 15, so each case meets negative values, the tile
    // itself and at least one repeat or clamp beyond it. For the mirrored mask 4, pixel 13 is
    // coordinate 5 and reads texel 2.
    picture p = frame(24, 2, [&] {
      rdr_state st = snap(CC_ZERO, CC_ZERO, CC_ZERO, CC_TEXEL0, 24, 2);
      st.tex0 = tex_slot(id, c.width, 1);
      // These replace the slot's defaults. The height stays clamped to the single row, so only s
      // is under test.
      st.tex0.clamp_s = u8(c.clamp);
      st.tex0.mirror_s = u8(c.mirror);
      st.tex0.mask_s = u16(c.mask);
      st.tex0.clamp_w = u16(c.csize);
      rdr_rect(&st, RDR_RECT_TEX, nullptr, 0, 0, 24, 2, -8, 0, 1, 0);  // pixel x reads x - 8
    });
    ASSERT_EQ(p.w, 24);
    for (s32 x = 0; x < 24; ++x) {
      const s32 k = wrapi_ref(x - 8, c.width, c.clamp, c.mirror, c.mask, c.csize);
      EXPECT_TRUE(near(p.at(x, 0), texels[size_t(k)])) << c.what << ", x = " << x - 8 << " reads " << k;
    }
  }
  // A tile of size 0 (an empty slot) reads texel 0, never outside the texture.
  picture p = frame(8, 2, [&] {
    rdr_state st = snap(CC_ZERO, CC_ZERO, CC_ZERO, CC_TEXEL0, 8, 2);
    // Width, clamp size and mask are all 0 here, so the last valid index would work out as -1.
    // wrapi_ref can't serve for this case, and texel 0 is expected directly.
    st.tex0 = tex_slot(id, 0, 0);
    st.tex0.clamp_s = 0;
    rdr_rect(&st, RDR_RECT_TEX, nullptr, 0, 0, 8, 2, -4, 0, 1, 0);
  });
  for (s32 x = 0; x < 8; ++x) EXPECT_TRUE(near(p.at(x, 1), texels[0])) << x;
  rdr_texture_free(id);
}

TEST_F(Rdr, ThreePointFilterAndUnloadedTextures) {
  // Red, green and blue at top left, top right and bottom left, and a transparent white at bottom
  // right: each corner's share can be read from its own channel, and alpha shows the fourth.
  const std::vector<rgba> texels = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0}};
  const s32 id = texture(2, 2, texels);
  picture p = frame(8, 8, [&] {
    rdr_state st = snap(CC_ZERO, CC_ZERO, CC_ZERO, CC_TEXEL0, 8, 8);
    st.tex0 = tex_slot(id, 2, 2);
    st.filter = 1;
    // An eighth of a texel per pixel spreads the 8 x 8 frame over the square between the four
    // texels. Pixel centres run from 0.0625 to 0.9375 in both directions.
    rdr_rect(&st, RDR_RECT_TEX, nullptr, 0, 0, 8, 8, 0, 0, 0.125f, 0.125f);
  });
  ASSERT_EQ(p.w, 8);
  for (s32 y = 0; y < 8; ++y)
    for (s32 x = 0; x < 8; ++x) {
      const f32 fx = (x + 0.5f) * 0.125f, fy = (y + 0.5f) * 0.125f;
      const rgba &p00 = texels[0], &p10 = texels[1], &p01 = texels[2], &p11 = texels[3];
      auto ch = [&](f32 a00, f32 a10, f32 a01, f32 a11) {
        // Three texels take part, chosen by the side of the diagonal. At pixel (0, 0) both
        // fractions are 0.0625, so red is 1 - 0.125 = 0.875 and green and blue are 0.0625 each. On
        // the diagonal itself both formulas agree, so which side it falls on makes no difference.
        return fx + fy < 1 ? a00 + fx * (a10 - a00) + fy * (a01 - a00)
                           : a11 + (1 - fx) * (a01 - a11) + (1 - fy) * (a10 - a11);
      };
      const rgba want = {ch(p00.r, p10.r, p01.r, p11.r), ch(p00.g, p10.g, p01.g, p11.g),
                         ch(p00.b, p10.b, p01.b, p11.b), ch(p00.a, p10.a, p01.a, p11.a)};
      EXPECT_TRUE(near(p.at(x, y), want, 3)) << x << "," << y;
    }
  // Freed, never-made and out-of-range ids sample the transparent black dummy.
  rdr_texture_free(id);
  // The id just freed, one beyond the list and a negative one: a draw may still name any of these,
  // and it must not read outside the list of textures.
  for (s32 bad : {id, 999, -3}) {
    picture q = frame(4, 4, [&] {
      rdr_state st = snap(CC_ZERO, CC_ZERO, CC_ZERO, CC_TEXEL0, 4, 4);
      st.tex0 = tex_slot(bad, 2, 2);
      rdr_rect(&st, RDR_RECT_TEX, nullptr, 0, 0, 4, 4, 0, 0, 1, 1);
    });
    EXPECT_TRUE(near(q.at(2, 2), {0, 0, 0, 0})) << bad;
  }
}

TEST_F(Rdr, LevelOfDetailPicksLevelsAndFraction) {
  // One flat colour per level, so the pixel shows directly which two levels were mixed and in what
  // share. Alpha is 1 in each level and so stays 1 in any mix.
  const rgba level[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
  s32 ids[4];
  for (int i = 0; i < 4; ++i) ids[i] = texture(1, 1, {level[i]});
  struct lod_case {
    f32 lod;
    s32 levels;
    s32 a, b;
    f32 frac;
  };
  // The level is the power of two at or below the lod, and the fraction is how far the lod has
  // gone towards the next one. A lod of 6 lies between 4 and 8: level 2, fraction 6 / 4 - 1 = 0.5,
  // which mixes blue and yellow into even grey. The level number stops at the last one available.
  const lod_case cases[] = {
      {3, 2, 1, 1, 1},       // two levels, lod 3: the last level twice, fraction 1
      {1.5f, 3, 0, 1, 0.5f},
      {0.5f, 3, 0, 1, 0},    // below 1: level 0
      {6, 4, 2, 3, 0.5f},
  };
  for (const lod_case& c : cases) {
    picture p = frame(8, 8, [&] {
      // The combiner is (texel1 - texel0) x fraction + texel0, a plain mix of the two chosen
      // levels.
      rdr_state st = snap(CC_TEXEL1, CC_TEXEL0, CC_LOD_FRAC, CC_TEXEL0, 8, 8);
      st.lod_n = c.levels;
      for (s32 i = 0; i < c.levels; ++i) st.lod[i] = tex_slot(ids[i], 1, 1);
      // The step in s per pixel is the lod itself, since t does not change. The 1 x 1 clamped
      // levels make the coordinates themselves irrelevant.
      rdr_rect(&st, RDR_RECT_TEX, nullptr, 0, 0, 8, 8, 0, 0, c.lod, 0);
    });
    const rgba &a = level[c.a], &b = level[c.b];
    const rgba want = {a.r + (b.r - a.r) * c.frac, a.g + (b.g - a.g) * c.frac, a.b + (b.b - a.b) * c.frac, 1};
    EXPECT_TRUE(near(p.at(4, 4), want, 3)) << "lod " << c.lod << " of " << c.levels << " levels";
  }
  for (s32 id : ids) rdr_texture_free(id);
}

TEST_F(Rdr, AlphaCompareModes) {
  struct alpha_case {
    const char* what;
    s32 mode;
    f32 alpha, blend_alpha;
    bool kept;
  };
  // Each mode gets a value on either side of its limit. The case with alpha exactly 0.5 fixes that
  // the half mode keeps an alpha equal to its limit.
  const alpha_case cases[] = {
      {"below the blend alpha", RDR_AC_BLENDC, 0.4f, 0.5f, false},
      {"at the blend alpha", RDR_AC_BLENDC, 0.6f, 0.5f, true},
      {"below one half", RDR_AC_HALF, 0.45f, 0, false},
      {"one half", RDR_AC_HALF, 0.5f, 0, true},
      {"coverage: below 1/255", RDR_AC_COVERAGE, 0.5f / 255, 0, false},
      {"coverage: opaque", RDR_AC_COVERAGE, 1, 0, true},
  };
  for (const alpha_case& c : cases) {
    picture p = frame(8, 8, [&] {
      rdr_state st = snap(CC_ZERO, CC_ZERO, CC_ZERO, CC_PRIM, 8, 8);
      set4(st.prim, {1, 1, 1, c.alpha});
      st.blend[3] = c.blend_alpha;
      st.alpha_mode = c.mode;
      // Coverage mode is tested together with antialiasing and coverage times alpha, the flags
      // that go with it in a snapshot.
      if (c.mode == RDR_AC_COVERAGE) st.aa = st.cvg_x_alpha = 1;
      shaded(st, 0, 0, 8, 8, {0, 0, 0, 1});
    });
    // White over a black background: any one colour channel tells whether the fragment was kept,
    // with no value in between.
    EXPECT_EQ(p.at(4, 4)[0], c.kept ? 255 : 0) << c.what;
  }
  // Noise: a fragment is kept when its alpha reaches the console pixel's
  // value; the seed is the frame count, so the next frame draws another
  // pattern.
  auto noise_frame = [] {
    return frame(16, 16, [] {
      rdr_state st = snap(CC_ZERO, CC_ZERO, CC_ZERO, CC_PRIM, 16, 16);
      set4(st.prim, {1, 1, 1, 0.5f});
      st.alpha_mode = RDR_AC_NOISE;
      shaded(st, 0, 0, 16, 16, {0, 0, 0, 1});
    });
  };
  auto matches = [](const picture& p, u32 seed) {
    for (s32 y = 0; y < 16; ++y)
      for (s32 x = 0; x < 16; ++x)
        if ((p.at(x, y)[0] == 255) != (0.5f >= noise8_ref(x, y, seed))) return false;
    return true;
  };
  // Declarators are initialised from left to right, so `first` is drawn before `second` and the
  // seeds are consecutive. No frame may be drawn between them.
  picture first = noise_frame(), second = noise_frame();
  // The frame count depends on how many frames earlier tests drew, so the seed is searched for
  // instead of assumed. With 256 pixels that are each kept or dropped, a chance match is out of
  // the question.
  u32 seed = 0;
  while (seed < 100000 && !matches(first, seed)) ++seed;
  ASSERT_LT(seed, 100000u) << "no seed gives the first frame's pattern";
  EXPECT_TRUE(matches(second, seed + 1));
  EXPECT_NE(first.px, second.px);
}

TEST_F(Rdr, ScissorsRoundToTargetPixelsAndAnEmptyOneDrawsNothing) {
  // At scale 2 a frame unit is two target pixels, so scissor edges can fall between pixels. The
  // next test's SetUp removes the setting.
  setenv("HLV_SCALE", "2", 1);
  picture p = frame(16, 16, [] {
    rdr_state st = snap(CC_ZERO, CC_ZERO, CC_ZERO, CC_SHADE, 16, 16);
    const f32 empty[4] = {4, 4, 4.2f, 12};  // 8 .. 8.9 target pixels: rounds to nothing
    memcpy(st.scissor, empty, sizeof empty);
    // Red must appear nowhere. The loop below accepts only green inside the second box and the
    // background outside it.
    shaded(st, 0, 0, 16, 16, {1, 0, 0, 1});
    const f32 box[4] = {2.25f, 3, 6, 20};  // 4.5 .. 12, 6 .. 40 -> 5 .. 12, 6 .. 32
    memcpy(st.scissor, box, sizeof box);
    shaded(st, 0, 0, 16, 16, {0, 1, 0, 1});
  });
  ASSERT_EQ(p.w, 32);
  for (s32 y = 0; y < 32; ++y)
    for (s32 x = 0; x < 32; ++x) {
      // Halves round up, so the left edge at 4.5 starts at pixel 5. The bottom edge at 40 is cut
      // to the target's 32 rows, which is why y has no upper check.
      const bool in = x >= 5 && x < 12 && y >= 6;
      EXPECT_TRUE(near(p.at(x, y), in ? rgba{0, 1, 0, 1} : rgba{0, 0, 0, 0})) << x << "," << y;
    }
}

TEST_F(Rdr, TargetSizeFromTheDrawableOrTheScale) {
  struct size_case {
    const char* what;
    u32 dw, dh;      // off-screen drawable; 0 x 0: none
    const char* scale;
    f32 fw, fh;
    s32 tw, th;
  };
  // The scale is the smaller of the two ratios of drawable to frame: 40 x 40 gives 0.125 and
  // 0.167, and 0.125 is raised to 0.25, hence 80 x 60. The scale stays within 0.25 .. 16, and a
  // target within a pixel of the drawable takes the drawable's size, so that the present need not
  // resample.
  const size_case cases[] = {
      {"the drawable twice the frame", 640, 480, nullptr, 320, 240, 640, 480},
      {"a drawable 1 pixel taller snaps", 640, 481, nullptr, 320, 240, 640, 481},
      {"a drawable 3 pixels taller keeps the scaled size", 640, 483, nullptr, 320, 240, 640, 480},
      {"a small drawable scales by at least 0.25", 40, 40, nullptr, 320, 240, 80, 60},
      {"HLV_SCALE 2 without a drawable", 0, 0, "2", 320, 240, 640, 480},
      {"HLV_SCALE below 0.25", 0, 0, "0.1", 32, 24, 8, 6},
      {"HLV_SCALE above 16", 0, 0, "100", 16, 12, 256, 192},
  };
  for (const size_case& c : cases) {
    gpu_layer* l = c.dw ? gpu_layer_new_offscreen(c.dw, c.dh) : nullptr;
    rdr_layer_set(l);
    if (c.scale) setenv("HLV_SCALE", c.scale, 1);
    else unsetenv("HLV_SCALE");
    picture p = frame(c.fw, c.fh, [] {});
    EXPECT_EQ(p.w, c.tw) << c.what;
    EXPECT_EQ(p.h, c.th) << c.what;
    // Taken away from the back end before it is released, so that the next frame can't present to
    // a layer that is gone.
    rdr_layer_set(nullptr);
    if (l) gpu_release(l);
  }
  // A frame of size 0 opens nothing, draws nothing and divides by nothing.
  rdr_frame_begin(0, 240);
  // With no frame open this draw has to be dropped. There are no pixels to check; the test passes
  // if nothing crashes and the tear-down counts no graphics errors.
  shaded(snap(CC_ZERO, CC_ZERO, CC_ZERO, CC_SHADE, 320, 240), 0, 0, 320, 240, {1, 1, 1, 1});
  rdr_frame_end();
  rdr_frame_begin(320, 0);
  rdr_frame_end();
}

TEST_F(Rdr, PresentLetterboxesWithTheConsoleGamma) {
  struct present_case {
    const char* what;
    u32 dw, dh;
    bool gamma;
  };
  // One drawable wider than 4:3, one taller, and one of exactly that shape, which has no bars and
  // so tests the gamma alone.
  const present_case cases[] = {
      {"2:1 drawable: pillarboxed", 200, 100, false},
      {"1:2 drawable: letterboxed", 100, 200, false},
      {"gamma on", 64, 48, true},
  };
  for (const present_case& c : cases) {
    gpu_layer* l = gpu_layer_new_offscreen(c.dw, c.dh);
    rdr_layer_set(l);
    // The value 8 switches the gamma on and 0 switches it off. It has to be set before the frame
    // ends, because the end presents.
    rdr_vi(c.gamma ? 8 : 0);
    rdr_frame_begin(32, 24);
    fill(32, 24, {0.25f, 0.25f, 0.25f, 1});
    rdr_frame_end();
    u32 w = 0, h = 0;
    std::vector<u8> px = drawable_pixels(l, &w, &h);
    ASSERT_EQ(w, c.dw) << c.what;
    ASSERT_EQ(h, c.dh) << c.what;
    f32 box[4];
    rdr_letterbox(w, h, 4 * 32, 4 * 24, box);  // the target is the frame scaled to fit: 4:3
    // The box is x, y, width and height in clip space, from -1 to 1 with y upwards; this turns it
    // into pixels counted from the top left. For 200 x 100 the box is 1.333 wide from -0.667,
    // which gives x from 33.3 to 166.7.
    const f32 x0 = (box[0] + 1) / 2 * f32(w), x1 = (box[0] + box[2] + 1) / 2 * f32(w);
    const f32 y0 = (1 - (box[1] + box[3])) / 2 * f32(h), y1 = (1 - box[1]) / 2 * f32(h);
    // The picture is as large as fits at 4:3: in 200 x 100 it is 133.3 wide and 100 high, in 100 x
    // 200 it is 100 wide and 75 high.
    EXPECT_NEAR(x1 - x0, std::min(f32(w), f32(h) * 4 / 3), 1) << c.what;
    EXPECT_NEAR(y1 - y0, std::min(f32(h), f32(w) * 3 / 4), 1) << c.what;
    // The gamma works like a square root here: 0.25 is shown as 0.5. The value was chosen because
    // its root is exact.
    const f32 grey = c.gamma ? 0.5f : 0.25f;
    auto at = [&](f32 x, f32 y) { return &px[(size_t(y) * w + size_t(x)) * 4]; };
    EXPECT_TRUE(near(at(f32(w) / 2, f32(h) / 2), {grey, grey, grey, 1}, 3)) << c.what;
    // A bar is sampled at pixel 1 only when it is at least two pixels wide, so the sample lies
    // wholly inside it. Bars are opaque black, whatever the frame's alpha.
    if (x0 >= 2) {
      EXPECT_TRUE(near(at(1, f32(h) / 2), {0, 0, 0, 1})) << c.what << ": bar";
    }
    if (y0 >= 2) {
      EXPECT_TRUE(near(at(f32(w) / 2, 1), {0, 0, 0, 1})) << c.what << ": bar";
    }
    rdr_layer_set(nullptr);
    gpu_release(l);
  }
}

TEST_F(Rdr, TextureIdsReuseTheLowestFreed) {
  const u8 px[4] = {1, 2, 3, 4};
  const s32 a = rdr_texture(px, 1, 1), b = rdr_texture(px, 1, 1), c = rdr_texture(px, 1, 1);
  // Id 0 is never given out, since it means no texture. The next two ids must follow on directly,
  // which depends on earlier tests having freed theirs.
  EXPECT_GE(a, 1);
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(c, a + 2);
  // None of these names a live texture. If one of them changed the list, the ids expected below
  // would come out differently.
  rdr_texture_free(0);
  rdr_texture_free(-1);
  rdr_texture_free(c + 100);
  rdr_texture_free(c);
  rdr_texture_free(b);
  EXPECT_EQ(rdr_texture(px, 1, 1), b);
  EXPECT_EQ(rdr_texture(px, 1, 1), c);
  // A texture that cannot be made still takes an id (and samples the dummy).
  const s32 d = rdr_texture(px, 0, 5);
  EXPECT_EQ(d, c + 1);
  for (s32 id : {a, b, c, d}) rdr_texture_free(id);
  // All four are free again. The lowest, a, must come back although it was freed first; handing
  // out the latest freed would give d.
  EXPECT_EQ(rdr_texture(px, 1, 1), a);
  rdr_texture_free(a);
}

TEST_F(Rdr, DepthStatesAndDepthClears) {
  const rgba red = {1, 0, 0, 1}, green = {0, 1, 0, 1};
  // A quad over the whole 8 x 8 frame at clip z (depth (z + 1) / 2).
  auto quad = [](rdr_state st, s32 cmp, s32 upd, s32 decal, f32 z, rgba c) {
    // The snapshot is taken by value, so these settings last for this one quad and the same base
    // state can serve the next.
    st.depth_cmp = cmp, st.depth_upd = upd, st.decal = decal;
    const f32 xy[6][2] = {{0, 0}, {8, 0}, {0, 8}, {8, 0}, {8, 8}, {0, 8}};
    VIn v[6];
    for (int i = 0; i < 6; ++i) v[i] = VIn{{xy[i][0], xy[i][1], z, 1}, {0, 0}, {c.r, c.g, c.b, c.a}};
    rdr_triangles(&st, v, 6);
  };
  struct depth_case {
    const char* what;
    std::function<void(const rdr_state&)> draw;
    rgba want;
  };
  // Each case draws red first and then green, and the colour left over tells what the depth test
  // decided. Clip z of 0 is depth 0.5, 0.6 is depth 0.8, and -0.9 is depth 0.05. The cases come in
  // pairs that differ in one setting, so a setting that is ignored makes one of a pair fail.
  const depth_case cases[] = {
      {"tested, equal depth: less rejects",
       [&](const rdr_state& st) { quad(st, 1, 1, 0, 0, red), quad(st, 1, 1, 0, 0, green); }, red},
      {"tested, equal depth, decal: less-or-equal passes",
       [&](const rdr_state& st) { quad(st, 1, 1, 0, 0, red), quad(st, 1, 0, 1, 0, green); }, green},
      {"tested: a farther quad is hidden",
       [&](const rdr_state& st) { quad(st, 1, 1, 0, 0, red), quad(st, 1, 1, 0, 0.6f, green); }, red},
      {"untested: a farther quad draws over",
       [&](const rdr_state& st) { quad(st, 1, 1, 0, 0, red), quad(st, 0, 1, 0, 0.6f, green); }, green},
      {"no update: the near quad leaves the depth as it was",
       [&](const rdr_state& st) { quad(st, 1, 0, 0, 0, red), quad(st, 1, 1, 0, 0.6f, green); }, green},
      {"a depth clear lets a farther quad through",
       [&](const rdr_state& st) { quad(st, 1, 1, 0, 0, red), rdr_clear_depth(), quad(st, 1, 1, 0, 0.6f, green); },
       green},
      {"rectangles neither test nor write depth",
       [&](const rdr_state& st) {
         // The red quad is put almost at the near plane, so a rectangle that tested depth would
         // very likely fail against it.
         quad(st, 1, 1, 0, -0.9f, red);
         const f32 col[4] = {0, 1, 0, 1};
         rdr_rect(&st, RDR_RECT_FILL, col, 0, 0, 8, 8, 0, 0, 0, 0);
       },
       green},
  };
  for (const depth_case& c : cases) {
    picture p = frame(8, 8, [&] { c.draw(snap(CC_ZERO, CC_ZERO, CC_ZERO, CC_SHADE, 8, 8)); });
    ASSERT_EQ(p.w, 8);
    EXPECT_TRUE(near(p.at(4, 4), c.want)) << c.what;
  }
}

TEST_F(Rdr, DrawsOfOneStateMergeBeyondTheInlineVertices) {
  // Twenty columns, two triangles each, in two calls of 60 vertices: one
  // draw of 120 vertices, which goes through a buffer.
  auto column = [](s32 i) { return rgba{f32(i) / 19, 1 - f32(i) / 19, 0.5f, 1}; };
  // The counter runs on for the whole process, so only the difference is meaningful.
  const u32 draws0 = rdr_draws;
  picture p = frame(20, 4, [&] {
    const rdr_state st = snap(CC_ZERO, CC_ZERO, CC_ZERO, CC_SHADE, 20, 4);
    for (s32 half = 0; half < 2; ++half) {
      // This vector is gone before the merged draw is issued, so the test also relies on
      // rdr_triangles keeping its own copy of the vertices.
      std::vector<VIn> v;
      for (s32 i = 10 * half; i < 10 * half + 10; ++i) {
        const f32 x0 = f32(i), x1 = f32(i + 1);
        const f32 xy[6][2] = {{x0, 0}, {x1, 0}, {x0, 4}, {x1, 0}, {x1, 4}, {x0, 4}};
        const rgba c = column(i);
        for (const auto& q : xy) v.push_back(VIn{{q[0], q[1], 0, 1}, {0, 0}, {c.r, c.g, c.b, c.a}});
      }
      rdr_triangles(&st, v.data(), s32(v.size()));
    }
  });
  ASSERT_EQ(p.w, 20);
  EXPECT_EQ(rdr_draws - draws0, 1u) << "both calls as one draw (the background is a clear)";
  for (s32 x = 0; x < 20; ++x) EXPECT_TRUE(near(p.at(x, 2), column(x))) << x;
}

// A fill rectangle over the whole target clears it to the fill colour
// (clamped, alpha included) and keeps the depth; one that leaves part out,
// or that blends, compares alpha or takes another alpha, is drawn.
TEST_F(Rdr, WholeTargetFillsClearAndKeepTheDepth) {
  struct fill_case {
    const char* what;
    f32 x1;  // right edge of the fill (the frame is 8 wide)
    s32 blend_alpha, alpha_mode;
    bool clears;  // draws nothing
  };
  // The first case is the one that may become a clear; each of the others breaks one condition for
  // it. In the last, the fill's alpha of 0.75 passes the compare, so its pixels match the first
  // case and only the draw count tells them apart.
  const fill_case cases[] = {
      {"the whole target", 8, 0, RDR_AC_NONE, true},
      {"all but the last column", 7, 0, RDR_AC_NONE, false},
      {"alpha from the fog", 8, 1, RDR_AC_NONE, false},
      {"an alpha compare", 8, 0, RDR_AC_HALF, false},
  };
  for (const fill_case& c : cases) {
    u32 draws = 0;
    picture p = frame(8, 8, [&] {
      rdr_state st = snap(CC_ZERO, CC_ZERO, CC_ZERO, CC_SHADE, 8, 8);
      st.depth_cmp = st.depth_upd = 1;
      shaded(st, 0, 0, 4, 8, {0, 0, 1, 1});  // depth 0.5 on the left half
      rdr_specialise(1);                     // flushes the gathered draw
      // A fresh snapshot drops the depth flags, so the fill itself neither tests nor writes depth.
      st = snap(CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO, 8, 8);
      st.blend_alpha = c.blend_alpha;
      st.alpha_mode = c.alpha_mode;
      set4(st.fog, {0, 0, 0, 0.25f});
      // Red and blue are out of range on purpose: both the clear and the draw must bring them to 1
      // and 0.
      const f32 col[4] = {1.5f, 0.5f, -0.25f, 0.75f};
      // Read after the flush above, so the blue quad isn't counted. The second flush issues the
      // fill, if it is a draw, before the counter is read again.
      const u32 before = rdr_draws;
      rdr_rect(&st, RDR_RECT_FILL, col, 0, 0, c.x1, 8, 0, 0, 0, 0);
      rdr_specialise(1);
      draws = rdr_draws - before;
      // Depth 0.75: behind the kept depth on the left, in front of the
      // cleared far depth on the right.
      st = snap(CC_ZERO, CC_ZERO, CC_ZERO, CC_SHADE, 8, 8);
      st.depth_cmp = st.depth_upd = 1;
      const f32 xy[6][2] = {{4, 0}, {8, 0}, {4, 8}, {8, 0}, {8, 8}, {4, 8}};
      VIn v[12];
      for (int i = 0; i < 6; ++i) {
        v[i] = VIn{{xy[i][0], xy[i][1], 0.5f, 1}, {0, 0}, {0, 1, 0, 1}};
        // The same quad moved four pixels to the left, so that one call covers both halves of the
        // frame at the same depth.
        v[6 + i] = VIn{{xy[i][0] - 4, xy[i][1], 0.5f, 1}, {0, 0}, {0, 1, 0, 1}};
      }
      rdr_triangles(&st, v, 12);
    });
    ASSERT_EQ(p.w, 8);
    EXPECT_EQ(draws, c.clears ? 0u : 1u) << c.what;
    // On the left the last quad, at depth 0.75, must fail against the 0.5 kept from before the
    // fill, which leaves the fill in view. Had the clear reset the depth, this pixel would be
    // green.
    EXPECT_TRUE(near(p.at(1, 4), {1, 0.5f, 0, c.blend_alpha == 1 ? 0.25f : 0.75f})) << c.what << ": the fill";
    EXPECT_TRUE(near(p.at(5, 4), {0, 1, 0, 1})) << c.what << ": the depth was kept";
  }
}

// Each draw takes the shader specialised by its modes; on cases that
// select each part of the general shader (every combiner input in both
// cycles, one and two textures with point and three-point filtering and
// wrapping, LOD levels, every alpha compare, fog, the blender's alpha
// sources, the blend pipelines) it draws the general shader's pixels.
TEST_F(Rdr, SpecialisedShadersDrawTheGeneralShadersPixels) {
  std::vector<rgba> texels;
  for (int i = 0; i < 16; ++i) texels.push_back({f32(i) / 15, f32(15 - i) / 15, f32(i % 4) / 3, f32(i % 3) / 2});
  const s32 a = texture(4, 4, texels), b = texture(2, 2, {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0}, {1, 1, 1, 1}});
  // Part 0 is the colour of cycle one, 1 the colour of cycle two, 2 the alpha of cycle one and 3
  // the alpha of cycle two. Each list must have four codes, as four bytes are copied whatever its
  // length.
  auto sel = [](rdr_state& st, int part, std::initializer_list<u8> codes) { memcpy(st.sel + 4 * part, codes.begin(), 4); };
  auto textured = [&](rdr_state& st) {
    st.tex0 = tex_slot(a, 4, 4);
    st.tex0.mask_s = st.tex0.mask_t = 4;
    st.tex0.clamp_s = 0, st.tex0.mirror_t = 1;
    st.tex1 = tex_slot(b, 2, 2);
  };
  struct spec_case {
    const char* what;
    std::function<void(rdr_state&)> set;
  };
  const spec_case cases[] = {
      {"one texture times the shade, point sampled, no compare",
       [&](rdr_state& st) {
         sel(st, 0, {CC_TEXEL0, CC_ZERO, CC_SHADE, CC_ZERO}), sel(st, 2, {CC_TEXEL0, CC_ZERO, CC_SHADE, CC_ZERO});
         textured(st);
         // Removes the second texture that `textured` adds, for a shader variant with a single
         // one.
         st.tex1 = {};
       }},
      {"two textures, three-point filter, fog blend, alpha from the shade, blend-colour compare",
       [&](rdr_state& st) {
         sel(st, 0, {CC_TEXEL0, CC_TEXEL1, CC_SHADE_A, CC_TEXEL1}), sel(st, 2, {CC_TEXEL0_A, CC_TEXEL1_A, CC_ENV_A, CC_PRIM_A});
         textured(st);
         st.filter = 1, st.fog_blend = 1, st.blend_alpha = 2, st.blend_mode = RDR_BLEND_ALPHA;
         st.alpha_mode = RDR_AC_BLENDC;
       }},
      {"two cycles with every other input, additive, compare at one half",
       [&](rdr_state& st) {
         st.cycles = 2;
         sel(st, 0, {CC_PRIM, CC_ENV, CC_NOISE, CC_K4}), sel(st, 2, {CC_KEY_CENTER, CC_KEY_SCALE, CC_K5, CC_ONE});
         sel(st, 1, {CC_COMBINED, CC_SHADE, CC_COMBINED_A, CC_PRIM_LOD}), sel(st, 3, {CC_COMBINED, CC_ZERO, CC_LOD_FRAC, CC_SHADE});
         textured(st);
         st.prim_lod = 0.3f, st.blend_alpha = 1, st.blend_mode = RDR_BLEND_ADD, st.alpha_mode = RDR_AC_HALF;
       }},
      {"LOD levels, filtered, in two cycles, alpha to coverage",
       [&](rdr_state& st) {
         st.cycles = 2;
         sel(st, 0, {CC_TEXEL1, CC_TEXEL0, CC_LOD_FRAC, CC_TEXEL0}), sel(st, 2, {CC_ZERO, CC_ZERO, CC_ZERO, CC_SHADE});
         sel(st, 1, {CC_COMBINED, CC_ZERO, CC_SHADE, CC_ZERO}), sel(st, 3, {CC_COMBINED, CC_ZERO, CC_ONE, CC_ZERO});
         st.lod_n = 3, st.filter = 1;
         // Tile sizes go down 4, 2, 1. The middle level uses the 2 x 2 texture, and the last sees
         // only the first texel of the 4 x 4 one.
         for (s32 i = 0; i < 3; ++i) st.lod[i] = tex_slot(i == 1 ? b : a, 4 >> i, 4 >> i);
         st.alpha_mode = RDR_AC_COVERAGE, st.aa = st.cvg_x_alpha = 1;
       }},
      {"noise compare (the frame count seeds it: drawn twice in one frame)",
       [&](rdr_state& st) {
         sel(st, 0, {CC_ZERO, CC_ZERO, CC_ZERO, CC_SHADE}), sel(st, 2, {CC_ZERO, CC_ZERO, CC_ZERO, CC_SHADE});
         st.alpha_mode = RDR_AC_NOISE;
       }},
  };
  // Triangles across the frame: shade, texel coordinates and depth change
  // from vertex to vertex, and the LOD grows along x.
  std::vector<VIn> v;
  // Values change linearly inside a triangle, so a growing LOD needs several strips: s climbs by
  // 1.5 texels per pixel in the first strip and by 8.5 in the last, which passes through all three
  // levels.
  for (s32 i = 0; i < 8; ++i) {
    const f32 x0 = f32(2 * i), x1 = f32(2 * i + 2);
    const f32 xy[6][2] = {{x0, 0}, {x1, 0}, {x0, 16}, {x1, 0}, {x1, 16}, {x0, 16}};
    for (const auto& q : xy)
      v.push_back(VIn{{q[0], q[1], 0, 1}, {q[0] * (1 + q[0] * 0.25f) - 3, q[1] * 0.7f + 1},
                      {q[0] / 16, 1 - q[1] / 16, 0.5f, (q[0] + q[1]) / 32}});
  }
  auto draw = [&](const rdr_state& st, bool on, u32* specialised) {
    return frame(16, 16, [&] {
      // Set inside the frame, after the background, so that it applies to this draw alone. Turning
      // it on again afterwards also leaves the back end in its normal mode for the next frame.
      rdr_specialise(on);
      const u32 before = rdr_specialised_draws;
      rdr_triangles(&st, v.data(), s32(v.size()));
      rdr_specialise(1);  // flushes the draw
      *specialised = rdr_specialised_draws - before;
    });
  };
  for (const spec_case& c : cases) {
    rdr_state st = snap(CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO, 16, 16);
    set4(st.prim, {0.8f, 0.4f, 0.2f, 0.6f}), set4(st.env, {0.1f, 0.3f, 0.5f, 0.25f});
    set4(st.fog, {1, 0, 0.5f, 0.7f}), set4(st.blend, {0, 0, 0, 0.45f});
    // Run last, so that a case can override any of the constants set above.
    c.set(st);
    u32 on = 0, off = 0;
    // The specialised frame is drawn first. The noise case depends on this order, since it expects
    // the second frame to have the next seed.
    const picture p = draw(st, true, &on), q = draw(st, false, &off);
    ASSERT_EQ(p.w, 16);
    ASSERT_EQ(q.w, 16);
    EXPECT_EQ(on, 1u) << c.what << ": not drawn by a specialised shader";
    EXPECT_EQ(off, 0u) << c.what;
    if (st.alpha_mode != RDR_AC_NOISE) {
      // Compared byte for byte, with no tolerance: both shaders must compute the same values, not
      // merely similar ones.
      EXPECT_EQ(p.px, q.px) << c.what;
      // Two blank pictures would be equal too, so each case must also show more than 16 different
      // colours.
      std::set<u32> colours;
      for (s32 i = 0; i < 16 * 16; ++i) {
        u32 px;
        memcpy(&px, p.at(i % 16, i / 16), 4);
        colours.insert(px);
      }
      EXPECT_GT(colours.size(), 16u) << c.what << ": too plain a picture to tell the shaders apart";
      continue;
    }
    // The noise takes the frame count as its seed: the two frames show the
    // patterns of consecutive seeds.
    auto matches = [&](const picture& pic, u32 seed) {
      for (s32 y = 0; y < 16; ++y)
        for (s32 x = 0; x < 16; ++x) {
          const f32 alpha = (f32(x) + 0.5f + f32(y) + 0.5f) / 32;  // the shade alpha, nearly
          const f32 n = noise8_ref(x, y, seed);
          // The expected alpha is only approximate, so pixels where it lies within 0.04 of the
          // noise may go either way and are left out. The others must be kept or dropped as the
          // formula says; a dropped pixel shows the background's alpha of 0. Pixel (3, 4) has
          // alpha (3.5 + 4.5) / 32 = 0.25.
          if (std::abs(alpha - n) > 0.04f && (pic.at(x, y)[3] != 0) != (alpha >= n)) return false;
        }
      return true;
    };
    u32 seed = 0;
    while (seed < 100000 && !matches(p, seed)) ++seed;
    ASSERT_LT(seed, 100000u) << "no seed gives the specialised frame's pattern";
    // The general shader drew the following frame, so it must show the pattern of the next seed
    // under the same rule.
    EXPECT_TRUE(matches(q, seed + 1));
  }
  rdr_texture_free(a);
  rdr_texture_free(b);
}
