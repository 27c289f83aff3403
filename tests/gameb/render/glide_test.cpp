// The Glide-like state record: setters, the fog table and the call log.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/vx_hooks.h"
#include "tests/gameb/render/render_fixture.h"

using namespace VX_NS;
using namespace vxt;

namespace {

TEST(GlideState, SettersStoreTheCardsLayout) {
  plain_state();
  vx_gfx_constant(0x01020304);  // R 1, G 2, B 3, A 4
  EXPECT_EQ(s_st.konst, 0x04010203u);
  // The argument is packed RGBA and the record holds ARGB, so the low alpha byte 40 moves to the
  // top.
  vx_gfx_fog_color(0xFF800040);
  EXPECT_EQ(s_st.fog_color, 0x40FF8000u);
  // Only the low eight bits are kept: 300 - 256 = 44.
  vx_gfx_alpha_ref(300);
  EXPECT_EQ(s_st.atest_ref, 44);
  // Reading the raw byte pins the field's offset in the record at 88, which a check by field name
  // would not catch.
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&s_st);
  EXPECT_EQ(raw[88], 44);
  vx_gfx_clip(10, 20, 100, 200);  // bottom-up rows of the 48-pixel screen
  // The rows swap as they flip: the top is 48 - 200 = -152 and the bottom 48 - 20 = 28. The
  // negative row is stored without clamping.
  EXPECT_EQ((std::vector<int32_t>{s_st.clip_x0, s_st.clip_y0, s_st.clip_x1, s_st.clip_y1}),
            (std::vector<int32_t>{10, kH - 200, 100, kH - 20}));
  const VxGlideState before = s_st;
  vx_gfx_tex_combine(1, 3, 8, 3, 8, 1, 1);
  vx_gfx_tex_filter(1, 1, 1);
  vx_gfx_tex_clamp(1, 1, 1);
  EXPECT_EQ(memcmp(&before, &s_st, sizeof s_st), 0) << "unit 1 left the state alone";
  vx_gfx_tex_combine(0, 3, 8, 3, 8, 1, 0);
  EXPECT_EQ((std::vector<uint32_t>{s_st.tc_rgb_fn, s_st.tc_rgb_factor, s_st.tc_alpha_fn, s_st.tc_alpha_factor,
                                   s_st.tc_rgb_invert, s_st.tc_alpha_invert}),
            (std::vector<uint32_t>{3, 8, 3, 8, 1, 0}));
  vx_gfx_depth_mode(1);
  EXPECT_EQ(s_depth_mode, 1u);
}

TEST(GlideState, OpenAndDefaultState) {
  // Spoils the state first, so the checks below prove that opening resets it.
  vx_gfx_blend(1, 5, 1, 5);
  vx_gfx_alpha_test(3);
  vx_gfx_clip(1, 1, 2, 2);
  ASSERT_EQ(vx_gfx_open(kW, kH), 1);
  EXPECT_EQ((std::vector<uint32_t>{s_st.blend_src, s_st.blend_dst, s_st.blend_asrc, s_st.blend_adst}),
            (std::vector<uint32_t>{4, 0, 4, 0}));
  EXPECT_EQ(s_st.atest_fn, 7);
  EXPECT_EQ(s_st.clip_x1, kW);
  EXPECT_EQ(s_rw, kW);
  EXPECT_EQ(s_rh, kH);
  EXPECT_EQ(vx_gfx_open(0, kH), 0);
  // Opens again after the refused zero width, so that the rest of the suite has a working screen.
  ASSERT_EQ(vx_gfx_open(kW, kH), 1);
  FUN_1001dfb0();
  EXPECT_EQ(s_st.depth_mode, 2u);
  EXPECT_EQ(s_st.depth_fn, 7);
  EXPECT_EQ(s_st.ac_fn, 3u);
  EXPECT_EQ(s_st.ac_factor, 8u);
  EXPECT_EQ(s_st.atest_ref, 128);
  EXPECT_EQ(s_st.konst, 0xFFFFFFFFu);
  EXPECT_EQ(s_st.cc_other, 2u);
  EXPECT_EQ(s_st.tc_rgb_fn, 1u);
}

TEST(GlideFog, LinearTableEnds) {
  uint8_t t[64];
  vx_gfx_fog_linear(t, 60, 200);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(t[i], 0) << i;  // distances below 60
  // (64 - 60) / (200 - 60) * 255 = 7.3, stored as 7.
  EXPECT_EQ(t[24], 7);                                   // distance 64
  EXPECT_EQ(t[63], 255);
  // A negative near distance fogs even the closest entry: at distance 1, (1 + 40) / 260 * 255 =
  // 40.2. Entry 3, at distance 1.6, gives 40.8 and still stores 40, so the value is truncated, not
  // rounded.
  vx_gfx_fog_linear(t, -40, 220);
  EXPECT_EQ(t[0], 40);
  EXPECT_EQ(t[3], 40);
  EXPECT_EQ(t[4], 41);
  EXPECT_EQ(t[63], 255);
  vx_gfx_fog_linear(t, 100, 100);  // no range: nothing fogged, no undefined conversion
  EXPECT_EQ(t[0], 0);
  EXPECT_FLOAT_EQ(vx_gfx_fog_w(63), 52428.8f);
  const VxGlideState before = s_st;
  // Building a table fills only the caller's array; the state changes when vx_gfx_fog_table loads
  // it.
  vx_gfx_fog_linear(t, 1, 2);
  EXPECT_EQ(memcmp(&before, &s_st, sizeof s_st), 0);
  vx_gfx_fog_table(t);
  EXPECT_EQ(memcmp(s_st.fog, t, 64), 0);
}

// A file that can't be opened reads as an empty string, so the comparison with the expected log
// fails with a readable message.
std::string read_all(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(GlideLog, TracedCallsOnly) {
  const std::string path = getenv("VX_GLLOG");
  plain_state();
  vx_gfx_constant(0x01020304);  // not traced
  g_plat_tracing = 1;
  vx_gfx_constant(0x01020304);
  // Logged although unit 1 leaves the state alone; the log line drops the unit number and keeps
  // the other six arguments.
  vx_gfx_tex_combine(1, 1, 0, 1, 0, 0, 0);
  const VxGlideVertex a = gv(0, 0), b = gv(10, 0), c = gv(0, 10);
  vx_gfx_triangle(&a, &b, &c);
  vx_gfx_clear(0x11223344, 255, 0xFFFF);
  g_plat_tracing = 0;
  vx_gfx_cull(0);  // not traced
  const std::string log = read_all(path);
  // The whole file is compared, so a traced call left over from another test would fail this one.
  // Rows appear flipped by gv: y 0 is logged as 48 and y 10 as 38.
  EXPECT_EQ(log,
            "constant 01020304\n"
            "tex_combine 1 0 1 0 0 0\n"
            "triangle\n"
            "  v 0 48 z0 w1 st 0 0 rgba 255 255 255 255\n"
            "  v 10 48 z0 w1 st 0 0 rgba 255 255 255 255\n"
            "  v 0 38 z0 w1 st 0 0 rgba 255 255 255 255\n"
            "clear 11223344 255 65535\n");
  frame();
}

}  // namespace
