// Render passes: blending, depth, scissor, viewport, origin, multisampling.
#include <algorithm>

#include "tests/platform/gpu/gpu_test.h"

namespace {

using bf = gpu_blend_factor;

// Computes on the CPU the weight the hardware should apply to one channel: s and d are that
// channel's source and destination values, sa and da the two alphas. For the alpha channel the
// caller passes alpha as s and d too, so the colour factors then act as alpha factors.
float factor(bf f, float s, float sa, float d, float da) {
  switch (f) {
    case bf::zero: return 0;
    case bf::one: return 1;
    case bf::source_color: return s;
    case bf::one_minus_source_color: return 1 - s;
    case bf::source_alpha: return sa;
    case bf::one_minus_source_alpha: return 1 - sa;
    case bf::destination_color: return d;
    case bf::one_minus_destination_color: return 1 - d;
    case bf::destination_alpha: return da;
    case bf::one_minus_destination_alpha: return 1 - da;
  }
  return 0;
}

// Rounds to the nearest of the 256 levels an 8-bit channel can hold, so that 0.5 becomes 128/255.
// The int cast drops the fraction, which rounds properly only for values of zero or more.
float q8(float v) { return float(int(v * 255 + 0.5f)) / 255; }

TEST_F(gpu_test, BlendFactorsForColourAndAlpha) {
  const rgba src = {0.9f, 0.5f, 0.3f, 0.25f};
  // The expected values must start from what the target really holds after the clear, so the
  // destination is put on 8-bit steps before any sums are done with it.
  const rgba dst = {q8(0.2f), q8(0.4f), q8(0.6f), q8(0.8f)};
  struct blend {
    bf sc, dc, sa, da;
  };
  // Each factor once as source and once as destination factor.
  std::vector<blend> cases;
  // This relies on the enum running from zero without gaps up to one_minus_destination_alpha.
  // Stepping by 3 modulo n is a rotation, so each factor also turns up exactly once as
  // destination: f = 0 pairs with 3, f = n - 1 with 2.
  const int n = int(bf::one_minus_destination_alpha) + 1;
  for (int f = 0; f < n; f++) cases.push_back({bf(f), bf((f + 3) % n), bf(f), bf((f + 3) % n)});
  // Ordinary transparency for colour: red comes out as 0.9 * 0.25 + 0.2 * 0.75 = 0.375, while
  // alpha stays at the destination's 0.8.
  cases.push_back({bf::source_alpha, bf::one_minus_source_alpha, bf::zero, bf::one});  // alpha kept
  // Here red is 0.9 * 0.25 + 0.2 = 0.425 and alpha is replaced by the source's 0.25. Colour and
  // alpha use different pairs in both of these cases, so mixing up the two sets of fields would
  // show.
  cases.push_back({bf::source_alpha, bf::one, bf::one, bf::zero});                     // additive
  gpu_texture* t = target(4, 4);
  for (const blend& b : cases) {
    SCOPED_TRACE(testing::Message() << "factors " << int(b.sc) << " " << int(b.dc) << " " << int(b.sa) << " "
                                    << int(b.da));
    gpu_render_pipeline_desc d;
    d.color.blending = true;
    d.color.source_rgb = b.sc;
    d.color.destination_rgb = b.dc;
    d.color.source_alpha = b.sa;
    d.color.destination_alpha = b.da;
    gpu_render_pipeline* p = pipeline(d);
    pass(t, nullptr, dst, [&](gpu_render_encoder* e) {
      gpu_render_set_pipeline(e, p);
      full(e, src);
    });
    // Works out one channel of the blend equation, source times its factor plus destination times
    // its factor. The flag picks the alpha pair of factors instead of the colour pair; the clamp
    // matches a target that can only store 0 to 1.
    auto ch = [&](float s, float dd, bool alpha) {
      const bf fs = alpha ? b.sa : b.sc, fd = alpha ? b.da : b.dc;
      const float sa = src.a, da = dst.a;
      const float v = s * factor(fs, s, sa, dd, da) + dd * factor(fd, s, sa, dd, da);
      return std::clamp(v, 0.0f, 1.0f);
    };
    const rgba want = {ch(src.r, dst.r, false), ch(src.g, dst.g, false), ch(src.b, dst.b, false),
                       ch(src.a, dst.a, true)};
    EXPECT_TRUE(bgra_near(px_at(read(t), 4, 2, 1), want));
  }
}

// Every compare function with writes on and off, one pixel each: depth
// starts at 0.5; a red quad at z tests against it, then a green quad at the
// same z with compare equal shows whether the first one wrote its depth.
TEST_F(gpu_test, DepthCompareAndWriteStates) {
  // In front of, level with and behind the starting depth. All three are exact in binary floating
  // point, so the equal compares do not hang on rounding.
  const float zs[3] = {0.25f, 0.5f, 0.75f};
  // One column for each pair of compare function and write flag, 8 * 2 = 16, and one row for each
  // z.
  gpu_texture* color = target(16, 3);
  gpu_texture* depth = target(16, 3, gpu_pixel_format::depth32_float);
  gpu_render_pipeline_desc d;
  d.depth_format = gpu_pixel_format::depth32_float;
  gpu_render_pipeline* p = pipeline(d);
  std::vector<gpu_depth_stencil_state*> states;
  // Every state made here is also kept in the list, so that all of them can be released together
  // once the pass is over.
  auto state = [&](gpu_compare c, bool w) {
    gpu_depth_stencil_desc s;
    s.compare = c;
    s.depth_write = w;
    states.push_back(gpu_device_new_depth_stencil_state(dev, s));
    return states.back();
  };
  // The probe state must not write depth itself; it only reports what the red quad left behind.
  gpu_depth_stencil_state* equal = state(gpu_compare::equal, false);
  pass(color, depth, {0, 0, 0, 1}, [&](gpu_render_encoder* e) {
    gpu_render_set_pipeline(e, p);
    for (uint32_t f = 0; f < 8; f++)
      for (uint32_t w = 0; w < 2; w++) {
        // The compare function is made from its number, so the enum's order must match the order
        // of the passed table in the checks below.
        gpu_depth_stencil_state* s = state(gpu_compare(f), w != 0);
        for (uint32_t y = 0; y < 3; y++) {
          // The quads cover the whole target, so the scissor is what limits each test to its own
          // pixel. Compare number 1 with writes on, for example, lands in column 3.
          gpu_render_set_scissor(e, {f * 2 + w, y, 1, 1});
          gpu_render_set_depth_stencil_state(e, s);
          full(e, {1, 0, 0, 1}, zs[y]);
          gpu_render_set_depth_stencil_state(e, equal);
          full(e, {0, 1, 0, 1}, zs[y]);
        }
      }
  });
  const std::vector<uint8_t> px = read(color);
  for (uint32_t f = 0; f < 8; f++)
    for (uint32_t w = 0; w < 2; w++)
      for (uint32_t y = 0; y < 3; y++) {
        const float z = zs[y];
        // What each compare function should say for z against 0.5, indexed by the function's
        // number.
        const bool passed[8] = {false, z < 0.5f, z == 0.5f, z <= 0.5f, z > 0.5f, z != 0.5f, z >= 0.5f, true};
        // Green needs the stored depth to equal z, either because the red quad wrote it or because
        // it was 0.5 all along. With z 0.25 and less, writes on give green; writes off leave 0.5
        // stored, so the probe fails and red stays. At z 0.5 even never ends up green.
        const bool green = (passed[f] && w) || z == 0.5f;
        const rgba want = green ? rgba{0, 1, 0, 1} : passed[f] ? rgba{1, 0, 0, 1} : rgba{0, 0, 0, 1};
        EXPECT_TRUE(bgra_near(px_at(px, 16, f * 2 + w, y), want)) << "compare " << f << " write " << w << " z " << z;
      }
  for (gpu_depth_stencil_state* s : states) gpu_release(s);
}

// A perspective triangle drawn again with compare equal, in a later pass
// and through another pipeline, hits every pixel the first one wrote.
TEST_F(gpu_test, EqualDepthSecondPassHitsEveryPixel) {
  // Location 0 is an input in the vertex stage and an output in the fragment stage, hence the
  // #ifdef. The position goes through untouched, w included, so the vertex data alone decides the
  // perspective.
  static const char* src = R"(
#ifdef GPU_VERTEX
layout(location = 0) in vec4 pos;
#else
layout(location = 0) out vec4 o;
#endif
layout(std140) uniform fbuf0 { vec4 color; } c;
vertex void tri_vs() { gl_Position = pos; }
fragment void tri_fs() { o = c.color; }
)";
  gpu_library* lib = library(src);
  gpu_vertex_descriptor vd;
  vd.attributes[0] = {gpu_vertex_format::float4, 0, 0};
  // Four floats of 4 bytes for each vertex, packed without gaps.
  vd.strides[0] = 16;
  gpu_render_pipeline_desc d;
  d.vertex_descriptor = &vd;
  d.depth_format = gpu_pixel_format::depth32_float;
  gpu_render_pipeline* first = pipeline(d, "tri_vs", "tri_fs", lib);
  // Blending is the only difference between the two pipelines. The shaders stay the same, as equal
  // can match only if both passes compute the same depths bit for bit.
  d.color.blending = true;
  gpu_render_pipeline* second = pipeline(d, "tri_vs", "tri_fs", lib);
  gpu_depth_stencil_desc sd;
  sd.compare = gpu_compare::less;
  sd.depth_write = true;
  gpu_depth_stencil_state* less = gpu_device_new_depth_stencil_state(dev, sd);
  sd.compare = gpu_compare::equal;
  sd.depth_write = false;
  gpu_depth_stencil_state* equal = gpu_device_new_depth_stencil_state(dev, sd);
  // Each vertex has its own w, which makes the interpolation a perspective one. After the divide
  // the corners lie at (-0.9, -0.8), (0.8, -0.3) and (-0.2, 0.95), with depths of about 0.19, 0.61
  // and 0.37.
  const float tri[12] = {-0.9f * 0.7f, -0.8f * 0.7f, 0.13f, 0.7f, 0.8f * 2.3f, -0.3f * 2.3f, 0.61f * 2.3f, 2.3f,
                         -0.2f * 1.4f, 0.95f * 1.4f, 0.37f * 1.4f, 1.4f};
  gpu_texture* color = target(64, 64);
  gpu_texture* depth = target(64, 64, gpu_pixel_format::depth32_float);
  // Returns a callback for pass. The inner lambda captures by value because p, s and c are
  // parameters of this call and are gone by the time the callback runs.
  auto draw = [&](gpu_render_pipeline* p, gpu_depth_stencil_state* s, rgba c) {
    return [=](gpu_render_encoder* e) {
      gpu_render_set_pipeline(e, p);
      gpu_render_set_depth_stencil_state(e, s);
      gpu_render_set_vertex_bytes(e, tri, sizeof tri, 0);
      gpu_render_set_fragment_bytes(e, &c, sizeof c, 0);
      gpu_render_draw_primitives(e, gpu_primitive::triangle, 0, 3);
    };
  };
  pass(color, depth, {0, 0, 0, 1}, draw(first, less, {1, 0, 0, 1}));
  const std::vector<uint8_t> before = read(color);
  // Loading instead of clearing keeps the first pass's picture and depths; without them the equal
  // compare would have nothing to match.
  pass(color, depth, {0, 0, 0, 1}, draw(second, equal, {0, 1, 0, 1}), nullptr, gpu_load_action::load);
  const std::vector<uint8_t> after = read(color);
  int hit = 0, missed = 0;
  // Bytes are in BGRA order, so i + 2 is red and i + 1 green. Only pixels the first pass turned
  // red are judged, and each of them must have changed to green completely.
  for (size_t i = 0; i < before.size(); i += 4)
    if (before[i + 2] == 255) (after[i + 1] == 255 && after[i + 2] == 0) ? hit++ : missed++;
  // Guards against an empty picture, for which no pixel could be missed. The triangle covers about
  // a third of the 4096 pixels, so 300 leaves ample room.
  EXPECT_GT(hit, 300);
  EXPECT_EQ(missed, 0);
  gpu_release(less);
  gpu_release(equal);
}

// Draws one quad at z 1.5, beyond the far end of the 0 to 1 depth range, under both modes.
// Clipping must leave the black clear colour, clamping must show the white quad.
TEST_F(gpu_test, DepthClampKeepsWhatClippingDrops) {
  gpu_texture* color = target(4, 4);
  gpu_texture* depth = target(4, 4, gpu_pixel_format::depth32_float);
  gpu_render_pipeline_desc d;
  d.depth_format = gpu_pixel_format::depth32_float;
  gpu_render_pipeline* p = pipeline(d);
  for (gpu_depth_clip_mode mode : {gpu_depth_clip_mode::clip, gpu_depth_clip_mode::clamp}) {
    pass(color, depth, {0, 0, 0, 1}, [&](gpu_render_encoder* e) {
      gpu_render_set_pipeline(e, p);
      gpu_render_set_depth_clip_mode(e, mode);
      full(e, {1, 1, 1, 1}, 1.5f);
    });
    const rgba want = mode == gpu_depth_clip_mode::clamp ? rgba{1, 1, 1, 1} : rgba{0, 0, 0, 1};
    EXPECT_TRUE(bgra_near(px_at(read(color), 4, 1, 1), want)) << "clamp " << int(mode);
  }
}

// With no colour writes a draw still writes depth: a later quad behind it
// is hidden, one in front shows.
TEST_F(gpu_test, ColourWriteMaskNoneStillWritesDepth) {
  gpu_texture* color = target(4, 2);
  gpu_texture* depth = target(4, 2, gpu_pixel_format::depth32_float);
  gpu_render_pipeline_desc d;
  d.depth_format = gpu_pixel_format::depth32_float;
  gpu_render_pipeline* shown = pipeline(d);
  // The descriptor is reused with only the mask changed, after the visible pipeline was made from
  // it.
  d.color.write_mask = gpu_color_write_none;
  gpu_render_pipeline* hidden = pipeline(d);
  gpu_depth_stencil_desc sd;
  sd.compare = gpu_compare::less;
  sd.depth_write = true;
  gpu_depth_stencil_state* less = gpu_device_new_depth_stencil_state(dev, sd);
  pass(color, depth, {0, 0, 0, 1}, [&](gpu_render_encoder* e) {
    // Set once before the first pipeline; the same depth state has to serve all three draws across
    // the pipeline changes.
    gpu_render_set_depth_stencil_state(e, less);
    gpu_render_set_pipeline(e, hidden);
    // Leaves 0.25 in the depth texture without showing any red. The green quad at 0.4 would still
    // pass against the starting depth, so a black left half proves that this write took place.
    full(e, {1, 0, 0, 1}, 0.25f);
    gpu_render_set_pipeline(e, shown);
    quad(e, -1, -1, 0, 1, 0.4f, {0, 1, 0, 1});  // left half, behind
    quad(e, 0, -1, 1, 1, 0.1f, {0, 0, 1, 1});   // right half, in front
  });
  const std::vector<uint8_t> px = read(color);
  EXPECT_TRUE(bgra_near(px_at(px, 4, 0, 0), {0, 0, 0, 1}));
  EXPECT_TRUE(bgra_near(px_at(px, 4, 3, 1), {0, 0, 1, 1}));
  gpu_release(less);
}

// Scissor, viewport, clip-space y and fragment position all count from
// the top-left corner; an empty scissor draws nothing.
TEST_F(gpu_test, TopLeftOriginAndScissors) {
  const rgba red = {1, 0, 0, 1}, black = {0, 0, 0, 1};
  gpu_render_pipeline* solid = pipeline({});
  gpu_render_pipeline* where = pipeline({}, "quad_vs", "where_fs");
  gpu_texture* t = target(8, 8);
  // Pairs a draw with a rule saying which pixels it should colour, plus a name for the failure
  // message.
  struct shape {
    const char* what;
    std::function<void(gpu_render_encoder*)> draw;
    std::function<bool(uint32_t, uint32_t)> inside;
  };
  // The scissor past the edge asks for 9 by 9 pixels from (6, 7), of which only two lie on the
  // target. The viewport squeezes a full quad into 4 by 4 pixels, and clip-space y from 0 to 1
  // must land in rows 0 to 3.
  const shape shapes[] = {
      {"empty scissor", [&](gpu_render_encoder* e) { gpu_render_set_scissor(e, {2, 2, 0, 3}); full(e, red); },
       [](uint32_t, uint32_t) { return false; }},
      {"partial scissor", [&](gpu_render_encoder* e) { gpu_render_set_scissor(e, {1, 2, 3, 1}); full(e, red); },
       [](uint32_t x, uint32_t y) { return y == 2 && x >= 1 && x < 4; }},
      {"scissor past the edge", [&](gpu_render_encoder* e) { gpu_render_set_scissor(e, {6, 7, 9, 9}); full(e, red); },
       [](uint32_t x, uint32_t y) { return y == 7 && x >= 6; }},
      {"viewport", [&](gpu_render_encoder* e) { gpu_render_set_viewport(e, {2, 0, 4, 4, 0, 1}); full(e, red); },
       [](uint32_t x, uint32_t y) { return y < 4 && x >= 2 && x < 6; }},
      {"clip-space top", [&](gpu_render_encoder* e) { quad(e, -1, 0, 1, 1, 0.5f, red); },
       [](uint32_t, uint32_t y) { return y < 4; }},
  };
  // Each shape gets a pass of its own on a black background, so nothing is left over from the one
  // before. Every pixel is checked, which also catches drawing outside the shape.
  for (const shape& s : shapes) {
    pass(t, nullptr, black, [&](gpu_render_encoder* e) {
      gpu_render_set_pipeline(e, solid);
      s.draw(e);
    });
    const std::vector<uint8_t> px = read(t);
    for (uint32_t y = 0; y < 8; y++)
      for (uint32_t x = 0; x < 8; x++)
        ASSERT_TRUE(bgra_near(px_at(px, 8, x, y), s.inside(x, y) ? red : black)) << s.what << " at " << x << "," << y;
  }
  pass(t, nullptr, black, [&](gpu_render_encoder* e) {
    gpu_render_set_pipeline(e, where);
    full(e, red);
  });
  const std::vector<uint8_t> px = read(t);
  // Red must hold the column and green the row, with no tolerance: pixel (3, 5) has to read
  // exactly 3 and 5. Were y counted from the bottom, its green would be 2.
  for (uint32_t y = 0; y < 8; y++)
    for (uint32_t x = 0; x < 8; x++)
      ASSERT_TRUE(bgra_near(px_at(px, 8, x, y), {x / 255.0f, y / 255.0f, 0, 1}, 0)) << x << "," << y;
}

// On a 4-sample target a scissor keeps whole pixels: none of the samples of
// the pixels before its left and top edges are drawn; draws with the whole
// target as scissor, before and after, draw all of theirs.
TEST_F(gpu_test, MultisampleScissorKeepsWholePixels) {
  gpu_render_pipeline_desc d;
  d.sample_count = 4;
  gpu_render_pipeline* solid = pipeline(d);
  gpu_texture* ms = target(8, 8, gpu_pixel_format::bgra8_unorm, 4);
  gpu_texture* out = target(8, 8);
  const rgba red = {1, 0, 0, 1}, green = {0, 1, 0, 1}, blue = {0, 0, 1, 1}, black = {0, 0, 0, 1};
  pass(ms, nullptr, black, [&](gpu_render_encoder* e) {
    gpu_render_set_pipeline(e, solid);
    quad(e, -1, -1, 1, -0.5f, 0.5f, blue);  // rows 6 and 7
    // Columns 2 to 5 and rows 3 to 4. The scissor stays in force for later draws in the pass, so
    // it has to be widened again before the green quad.
    gpu_render_set_scissor(e, {2, 3, 4, 2});
    full(e, red);
    gpu_render_set_scissor(e, {0, 0, 8, 8});
    quad(e, 0.5f, -1, 1, 1, 0.5f, green);  // columns 6 and 7
    // A single pixel, drawn last, after a scissor of the whole target has been in use.
    gpu_render_set_scissor(e, {1, 1, 1, 1});
    full(e, red);
  }, out);
  const std::vector<uint8_t> px = read(out);
  for (uint32_t y = 0; y < 8; y++)
    for (uint32_t x = 0; x < 8; x++) {
      const bool r = (x >= 2 && x < 6 && y >= 3 && y < 5) || (x == 1 && y == 1);
      // Green is tested before blue because it was drawn later and covers the shared corner. A
      // single stray red sample would resolve to about 64 instead of 0 on a black pixel, so leaks
      // of less than a pixel show up as well.
      ASSERT_TRUE(bgra_near(px_at(px, 8, x, y), r ? red : x >= 6 ? green : y >= 6 ? blue : black)) << x << "," << y;
    }
}

// A 4-sample pass resolves with smooth edges and keeps its samples, so a
// second pass that loads them adds to the same picture.
TEST_F(gpu_test, MultisampleResolveAndContinuation) {
  // The corners come from the vertex number, so no vertex buffer is needed. The slanted edge runs
  // from the top-left corner to the middle of the bottom, moving half a column per row on an 8 by
  // 8 target, and so cuts through pixels.
  static const char* src = R"(
#ifdef GPU_FRAGMENT
layout(location = 0) out vec4 o;
#endif
layout(std140) uniform fbuf0 { vec4 color; } c;
vertex void diag_vs() {
  vec2 p[3] = vec2[3](vec2(-1.0, 1.0), vec2(-1.0, -1.0), vec2(0.0, -1.0));
  gl_Position = vec4(p[gl_VertexID], 0.5, 1.0);
}
fragment void diag_fs() { o = c.color; }
)";
  gpu_library* lib = library(src);
  gpu_render_pipeline_desc d;
  d.sample_count = 4;
  gpu_render_pipeline* diag = pipeline(d, "diag_vs", "diag_fs", lib);
  gpu_render_pipeline* solid = pipeline(d);
  gpu_texture* ms = target(8, 8, gpu_pixel_format::bgra8_unorm, 4);
  gpu_texture* out = target(8, 8);
  const rgba red = {1, 0, 0, 1};
  pass(ms, nullptr, {0, 0, 0, 1}, [&](gpu_render_encoder* e) {
    gpu_render_set_pipeline(e, diag);
    gpu_render_set_fragment_bytes(e, &red, sizeof red, 0);
    gpu_render_draw_primitives(e, gpu_primitive::triangle, 0, 3);
  }, out);
  const std::vector<uint8_t> first = read(out);
  EXPECT_TRUE(bgra_near(px_at(first, 8, 0, 7), red));
  EXPECT_TRUE(bgra_near(px_at(first, 8, 7, 0), {0, 0, 0, 1}));
  // Counts pixels whose red is neither nearly empty nor nearly full; with four samples the steps
  // between are about 64, 128 and 191. Columns 4 to 7 lie outside the triangle and need no look.
  int partial = 0;
  for (uint32_t y = 0; y < 8; y++)
    for (uint32_t x = 0; x < 4; x++) {
      const int r = px_at(first, 8, x, y)[2];
      partial += r > 20 && r < 235;
    }
  EXPECT_GE(partial, 3) << "edge pixels should be partly covered";
  // The quad touches only columns 4 to 7. The resolve rewrites the whole output from the samples,
  // so the left half can match the first picture exactly only if every sample was kept and loaded.
  pass(ms, nullptr, {0, 0, 0, 1}, [&](gpu_render_encoder* e) {
    gpu_render_set_pipeline(e, solid);
    quad(e, 0, -1, 1, 1, 0.5f, {0, 1, 0, 1});
  }, out, gpu_load_action::load);
  const std::vector<uint8_t> second = read(out);
  for (uint32_t y = 0; y < 8; y++)
    for (uint32_t x = 0; x < 8; x++)
      if (x < 4)
        ASSERT_EQ(px_at(second, 8, x, y), px_at(first, 8, x, y)) << x << "," << y;
      else
        ASSERT_TRUE(bgra_near(px_at(second, 8, x, y), {0, 1, 0, 1})) << x << "," << y;
}

// A pass whose store action is changed to a plain store before it ends
// leaves the resolve texture alone; the pass that goes on from its samples
// resolves both. A resolve asked of a pass without a resolve texture is
// refused and the pass stores as it was made to.
TEST_F(gpu_test, StoreActionSetBeforeTheEndDefersTheResolve) {
  gpu_render_pipeline_desc d;
  d.sample_count = 4;
  gpu_render_pipeline* solid = pipeline(d);
  gpu_texture* ms = target(8, 8, gpu_pixel_format::bgra8_unorm, 4);
  gpu_texture* out = target(8, 8);
  const rgba red = {1, 0, 0, 1}, green = {0, 1, 0, 1}, blue = {0, 0, 1, 1};
  // Nothing is drawn: the clear and the resolve alone turn the output blue, a colour that the next
  // two passes never use.
  pass(ms, nullptr, blue, [&](gpu_render_encoder* e) { gpu_render_set_pipeline(e, solid); }, out);
  pass(ms, nullptr, {0, 0, 0, 1}, [&](gpu_render_encoder* e) {
    gpu_render_set_pipeline(e, solid);
    quad(e, -1, -1, 0, 1, 0.5f, red);
    // Replaces the resolve the pass was set up with. The red half and the black clear stay in the
    // samples only, which is why the output must still read blue afterwards.
    gpu_render_set_color_store_action(e, gpu_store_action::store);
  }, out);
  std::vector<uint8_t> px = read(out);
  EXPECT_TRUE(bgra_near(px_at(px, 8, 1, 1), blue)) << "the first pass resolved";
  pass(ms, nullptr, {0, 0, 0, 1}, [&](gpu_render_encoder* e) {
    gpu_render_set_pipeline(e, solid);
    quad(e, 0, -1, 1, 1, 0.5f, green);
  }, out, gpu_load_action::load);
  px = read(out);
  // Red was drawn in the earlier pass and green in this one; seeing both shows that the postponed
  // resolve lost nothing.
  EXPECT_TRUE(bgra_near(px_at(px, 8, 1, 1), red));
  EXPECT_TRUE(bgra_near(px_at(px, 8, 6, 1), green));

  gpu_texture* plain = target(4, 4);
  // There is no draw here either, so the red clear colour reaching the texture is the proof that
  // the pass was still stored.
  pass(plain, nullptr, red, [&](gpu_render_encoder* e) {
    gpu_render_set_color_store_action(e, gpu_store_action::multisample_resolve);
  });
  EXPECT_TRUE(bgra_near(px_at(read(plain), 4, 2, 2), red));
}

// Alpha should decide how many of a pixel's four samples are drawn. A white quad over black then
// resolves to a brightness of about alpha * 255, for example 127.5 at 0.5.
TEST_F(gpu_test, AlphaToCoverage) {
  gpu_render_pipeline_desc d;
  d.sample_count = 4;
  d.alpha_to_coverage = true;
  gpu_render_pipeline* p = pipeline(d);
  gpu_texture* ms = target(8, 8, gpu_pixel_format::bgra8_unorm, 4);
  gpu_texture* out = target(8, 8);
  for (float alpha : {0.0f, 0.5f, 1.0f}) {
    pass(ms, nullptr, {0, 0, 0, 1}, [&](gpu_render_encoder* e) {
      gpu_render_set_pipeline(e, p);
      full(e, {1, 1, 1, alpha});
    }, out);
    const std::vector<uint8_t> px = read(out);
    // Averages one channel over all 64 pixels, since the choice of samples may differ from pixel
    // to pixel. The tolerance of 24 is well below the 64 or so that one sample too many or too few
    // in every pixel would make.
    double sum = 0;
    for (size_t i = 0; i < px.size(); i += 4) sum += px[i + 1];
    EXPECT_NEAR(sum / 64, alpha * 255, 24) << "alpha " << alpha;
  }
}

}  // namespace
