// The first picture: a frame built by hand through the Glide-like calls
// (a textured, fogged floor in perspective, an alpha-tested fence, a
// translucent triangle and a partial clear), captured by VX_SHOT at frame 1
// and compared with the committed picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "gameb/render/render.h"
#include "tests/fixtures/png_read.h"
#include "tests/gameb/platform/fresh.h"

using namespace VX_NS;

namespace {

constexpr int kW = 320, kH = 240;

VxGlideVertex v(float x, float y, float oow, uint32_t rgb, float a, float s, float t) {
  VxGlideVertex g{};
  g.x = x;
  g.y = float(kH) - y;
  g.oow = g.oow0 = oow;
  g.r = float(rgb >> 16 & 255), g.g = float(rgb >> 8 & 255), g.b = float(rgb & 255), g.a = a;
  g.sow0 = s * oow;
  g.tow0 = t * oow;
  return g;
}

void quad(const VxGlideVertex& a, const VxGlideVertex& b, const VxGlideVertex& c, const VxGlideVertex& d) {
  const VxGlideVertex p[4] = {a, b, c, d};
  vx_gfx_polygon(4, p);
}

// 16 x 16 texels of ARGB 1-5-5-5 from a function of (x, y).
template <typename F>
void texture(uint32_t at, F texel) {
  std::vector<uint16_t> t(256);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) t[size_t(y * 16 + x)] = texel(x, y);
  const VxTexInfo info = {4, 4, 3, 11, t.data()};
  vx_gfx_tex_upload(0, at, &info);
  vx_gfx_tex_bind(0, at, &info);
}

void draw_frame() {
  FUN_1001dfb0();
  vx_gfx_clear(0x4080C000, 255, 0xFFFF);  // sky blue
  vx_gfx_depth_func(1);                    // W-buffer, less
  vx_gfx_tex_filter(0, 0, 0);
  // The floor: a checkerboard in perspective, modulated by the vertex colour
  // and fading into grey table fog.
  texture(0x1000, [](int x, int y) { return uint16_t(((x / 4 + y / 4) & 1) ? 0xFFE0 : 0xFC1F); });
  vx_gfx_color_combine(3, 1, 0, 1, 0);
  vx_gfx_alpha_combine(1, 0, 0, 0, 0);
  uint8_t fog[64];
  vx_gfx_fog_linear(fog, 2.0f, 24.0f);
  vx_gfx_fog_table(fog);
  vx_gfx_fog_color(0xA0A0A000);
  vx_gfx_fog_mode(2);
  quad(v(0, 240, 1.0f, 0xFFFFFF, 255, 0, 0), v(320, 240, 1.0f, 0xFFFFFF, 255, 256, 0),
       v(200, 120, 1.0f / 30, 0xFFFFFF, 255, 256, 256 * 8), v(120, 120, 1.0f / 30, 0xFFFFFF, 255, 0, 256 * 8));
  vx_gfx_fog_mode(0);
  // An alpha-tested fence: opaque bars, transparent gaps.
  texture(0x2000, [](int x, int) { return uint16_t((x & 7) < 3 ? 0x8000 | 0x4210 : 0x7C00); });
  vx_gfx_color_combine(3, 8, 1, 1, 0);  // texture colour
  vx_gfx_alpha_combine(3, 8, 1, 1, 0);  // texture alpha
  vx_gfx_alpha_test(6);
  vx_gfx_alpha_ref(128);
  quad(v(20, 60, 0.5f, 0xFFFFFF, 255, 0, 0), v(180, 60, 0.5f, 0xFFFFFF, 255, 512, 0),
       v(180, 180, 0.5f, 0xFFFFFF, 255, 512, 256), v(20, 180, 0.5f, 0xFFFFFF, 255, 0, 256));
  vx_gfx_alpha_test(7);
  // A translucent triangle without a texture, nearer than the fence.
  vx_gfx_tex_bind(0, VX_TMEM_SIZE, nullptr);
  vx_gfx_color_combine(1, 0, 0, 2, 0);  // vertex colour
  vx_gfx_alpha_combine(1, 0, 0, 0, 0);  // vertex alpha
  vx_gfx_blend(1, 5, 4, 0);
  const VxGlideVertex a = v(140, 40, 0.9f, 0xFF2020, 160, 0, 0), b = v(300, 100, 0.9f, 0x20FF20, 160, 0, 0),
                      c = v(160, 200, 0.9f, 0x2020FF, 160, 0, 0);
  vx_gfx_triangle(&a, &b, &c);
  vx_gfx_blend(4, 0, 4, 0);
  // A partial clear: a panel in the top right corner (bottom-up clip rows).
  vx_gfx_clip(240, 200, 310, 230);
  vx_gfx_clear(0x30303000, 255, 0xFFFF);
  vx_gfx_clip(0, 0, kW, kH);
}

// The capture runs in a child process that leaves with _exit: after the
// renderer waits on the GL driver's fence, the leak checker's exit-time scan
// trips over the driver's thread-local storage.
TEST(FirstPicture, TheShotAtFrameOneMatchesTheCommittedPicture) {
  in_fresh_process({}, [] {
    char dir[] = "/tmp/hv_vxr_shot_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string shot = std::string(dir) + "/shot.png";
    setenv("VX_SHOT", ("1:" + shot).c_str(), 1);
    unsetenv("VX_SIZE");
    ASSERT_EQ(vx_gfx_open(kW, kH), 1);
    draw_frame();
    vx_gfx_present();
    PngImage got, want;
    std::string why;
    ASSERT_TRUE(png_read(shot, &got, &why)) << why;
    ASSERT_EQ(got.width, uint32_t(kW));
    ASSERT_EQ(got.height, uint32_t(kH));
    // What the frame must show, whatever the driver.
    const PngRgb panel = png_rgb(got, 275, 25), sky = png_rgb(got, 5, 5), bar = png_rgb(got, 22, 100),
                 gap = png_rgb(got, 45, 70);
    EXPECT_EQ((std::vector<int>{panel.r, panel.g, panel.b}), (std::vector<int>{0x30, 0x30, 0x30}));
    EXPECT_EQ((std::vector<int>{sky.r, sky.g, sky.b}), (std::vector<int>{0x40, 0x80, 0xC0}));
    EXPECT_NEAR(bar.r, 132, 2) << "an opaque fence bar";
    EXPECT_EQ((std::vector<int>{gap.r, gap.g, gap.b}), (std::vector<int>{0x40, 0x80, 0xC0})) << "a fence gap";
    const PngRgb far_floor = png_rgb(got, 125, 120);
    EXPECT_NEAR(far_floor.r, 0xA0, 12) << "the far floor is fogged";
    EXPECT_NEAR(far_floor.g, 0xA0, 12);
    const std::string fixture = std::string(getenv("HV_FIXTURES")) + "/gameb_first_picture.png";
    ASSERT_TRUE(png_read(fixture, &want, &why)) << why << " (this run's picture is " << shot << ")";
    ASSERT_EQ(want.width, got.width);
    ASSERT_EQ(want.height, got.height);
    int worst = 0;
    const size_t off = png_channels_apart(got, want, 4, &worst);
    EXPECT_LE(off, 40u) << "channels more than 4 apart (worst " << worst << "); this run's picture is " << shot;
    if (!::testing::Test::HasFailure()) {
      remove(shot.c_str());
      rmdir(dir);
    }
  });
}

}  // namespace
