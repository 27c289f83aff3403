// The overlay's renderer on the GPU layer (llvmpipe when headless): the
// blurred, dimmed background, its capture once per opening, the panel's
// upload, sampling and blend, and the pause shots.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/lu_overlay.h"
#include "platform/gpu/gl_internal.h"
#include "platform/gpu/gpu.h"
#include "tests/fixtures/png_read.h"

namespace {

constexpr uint32_t kFw = 640, kFh = 448;

struct OverlayGpu : testing::Test {
  gpu_device* dev = nullptr;
  gpu_command_queue* queue = nullptr;
  gpu_texture* frame = nullptr;
  std::vector<gpu_texture*> textures;
  std::vector<uint32_t> panel_a, panel_b;

  void SetUp() override {
    dev = gpu_device_default();
    ASSERT_NE(dev, nullptr) << "no OpenGL 3.3 core context (EGL surfaceless, Mesa)";
    queue = gpu_device_new_command_queue(dev, 0);
    frame = texture(kFw, kFh, gpu_pixel_format::bgra8_unorm);
    lu_overlay_hide();
  }
  void TearDown() override {
    lu_overlay_hide();
    EXPECT_EQ(gpu_gl_error_count(), 0) << "the layer made GL errors (see the log)";
    for (gpu_texture* t : textures) gpu_release(t);
    if (queue) gpu_release(queue);
  }

  gpu_texture* texture(uint32_t w, uint32_t h, gpu_pixel_format f,
                       gpu_storage_mode storage = gpu_storage_mode::shared) {
    gpu_texture_desc d;
    d.format = f;
    d.width = w;
    d.height = h;
    d.usage = gpu_texture_usage_shader_read | gpu_texture_usage_render_target;
    d.storage = storage;
    gpu_texture* t = gpu_device_new_texture(dev, d);
    EXPECT_NE(t, nullptr);
    textures.push_back(t);
    return t;
  }

  // The frame: grey g everywhere, white in columns [x0, x1) of rows [0, y1).
  void paint_frame(uint8_t g, uint32_t x0 = 0, uint32_t x1 = 0, uint32_t y1 = kFh) {
    std::vector<uint8_t> px(size_t{kFw} * kFh * 4);
    for (uint32_t y = 0; y < kFh; y++)
      for (uint32_t x = 0; x < kFw; x++) {
        uint8_t* p = &px[(size_t{y} * kFw + x) * 4];
        const uint8_t v = x >= x0 && x < x1 && y < y1 ? 255 : g;
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
      }
    gpu_texture_replace_region(frame, {0, 0, kFw, kFh}, px.data(), kFw * 4);
  }

  // One overlay frame into dest over viewport (x, y, w, h); its result.
  int32_t draw(gpu_texture* dest, int32_t x, int32_t y, int32_t w, int32_t h, int32_t gamma = 0) {
    gpu_command_buffer* cb = gpu_command_queue_command_buffer(queue);
    const int32_t drawn = lu_ov_metal_draw(dev, cb, dest, frame, kFw, kFh, gamma, x, y, w, h);
    gpu_command_buffer_commit(cb);
    gpu_command_buffer_wait_until_completed(cb);
    gpu_release(cb);
    return drawn;
  }

  static std::vector<uint8_t> read(gpu_texture* t) {
    const uint32_t w = gpu_texture_width(t), h = gpu_texture_height(t);
    std::vector<uint8_t> px(size_t{w} * h * 4);
    gpu_texture_get_bytes(t, px.data(), w * 4, {0, 0, w, h});
    return px;
  }
};

// Byte k of pixel (x, y) of a read-back w wide.
int at(const std::vector<uint8_t>& px, uint32_t w, uint32_t x, uint32_t y, int k) {
  return px[(size_t{y} * w + x) * 4 + size_t(k)];
}

// A 640 x 480 panel of one colour (red in the low byte).
std::vector<uint32_t> flat_panel(uint32_t rgba) { return std::vector<uint32_t>(640 * 480, rgba); }

TEST_F(OverlayGpu, AWhiteBarGrowsBlurredAndDimmedOverTheViewport) {
  paint_frame(0, 288, 352);  // 64 columns wide, centred
  lu_overlay_show(nullptr, 0, 0);
  gpu_texture* dest = texture(1280, 960, gpu_pixel_format::bgra8_unorm);
  ASSERT_EQ(draw(dest, 0, 32, 1280, 896), 1);  // scale 2, 32 rows above and below
  const std::vector<uint8_t> px = read(dest);
  EXPECT_EQ(at(px, 1280, 640, 10, 0), 0) << "outside the viewport: the clear";
  EXPECT_EQ(at(px, 1280, 640, 950, 0), 0);
  const uint32_t row = 32 + 448;
  for (int k = 0; k < 3; k++) EXPECT_NEAR(at(px, 1280, 640, row, k), 140, 3) << "channel " << k;
  EXPECT_EQ(at(px, 1280, 640, row, 3), 255);
  EXPECT_NEAR(at(px, 1280, 100, row, 2), 0, 1) << "far from the bar";
  // The edge at frame column 288 (target 576) is blurred by a deviation of
  // 6 frame pixels: half way at the edge, nearly all 3 deviations inside,
  // nearly nothing 3 outside.
  EXPECT_NEAR(at(px, 1280, 576, row, 2), 70, 10);
  EXPECT_GT(at(px, 1280, 576 + 36, row, 2), 130);
  EXPECT_LT(at(px, 1280, 576 - 36, row, 2), 8);
  EXPECT_GT(at(px, 1280, 576 - 12, row, 2), 15) << "one deviation outside still shows the bar";
}

TEST_F(OverlayGpu, GammaTakesTheSquareRootBeforeShrinking) {
  gpu_texture* dest = texture(640, 448, gpu_pixel_format::rgba8_unorm);
  paint_frame(64);
  struct Case {
    int32_t gamma;
    double want;
  } cases[] = {{0, 64 * 0.55}, {1, std::sqrt(64.0 / 255) * 255 * 0.55}};
  for (const Case& c : cases) {
    lu_overlay_show(nullptr, 0, 0);  // a new opening captures again
    ASSERT_EQ(draw(dest, 0, 0, 640, 448, c.gamma), 1);
    EXPECT_NEAR(at(read(dest), 640, 320, 224, 0), c.want, 2) << "gamma " << c.gamma;
    lu_overlay_hide();
  }
}

TEST_F(OverlayGpu, EachOpeningCapturesOnceAndAPanelChangeOnlyUploads) {
  gpu_texture* dest = texture(1280, 960, gpu_pixel_format::bgra8_unorm);
  panel_a = flat_panel(0xC8FF0000u);  // blue, alpha 200
  panel_b = flat_panel(0xC80000FFu);  // red, alpha 200
  paint_frame(255);
  lu_overlay_show(panel_a.data(), 640, 480);
  ASSERT_EQ(draw(dest, 0, 32, 1280, 896), 1);
  std::vector<uint8_t> px = read(dest);
  EXPECT_NEAR(at(px, 1280, 100, 100, 1), 140, 3) << "the white frame, dimmed";
  // The panel at scale 1 from (320, 240), blended over the background:
  // 255 x 200 / 255 + 140 x 55 / 255.
  EXPECT_NEAR(at(px, 1280, 640, 480, 0), 230, 3);
  EXPECT_NEAR(at(px, 1280, 640, 480, 2), 30, 3);

  paint_frame(0);  // the game frame changes under the open menu
  lu_overlay_show(panel_b.data(), 640, 480);
  ASSERT_EQ(draw(dest, 0, 32, 1280, 896), 1);
  px = read(dest);
  EXPECT_NEAR(at(px, 1280, 100, 100, 1), 140, 3) << "the background is not captured again";
  EXPECT_NEAR(at(px, 1280, 640, 480, 0), 30, 3) << "the new panel was uploaded";
  EXPECT_NEAR(at(px, 1280, 640, 480, 2), 230, 3);

  lu_overlay_hide();
  lu_overlay_show(panel_b.data(), 640, 480);  // the second opening
  ASSERT_EQ(draw(dest, 0, 32, 1280, 896), 1);
  px = read(dest);
  EXPECT_NEAR(at(px, 1280, 100, 100, 1), 0, 1) << "captured again: the black frame";
  EXPECT_NEAR(at(px, 1280, 640, 480, 2), 200, 3);
}

TEST_F(OverlayGpu, WholeScalesSampleThePanelSharpOthersSmooth) {
  paint_frame(0, 0, kFw, 112);  // the top quarter white
  // Columns alternately white and black, opaque; red only in the top half.
  panel_a.assign(640 * 480, 0);
  for (uint32_t i = 0; i < panel_a.size(); i++)
    panel_a[i] = (i % 2 ? 0xFF000000u : 0xFFFFFF00u) | (i < 640 * 240 ? 0xFFu : 0);
  lu_overlay_show(panel_a.data(), 640, 480);
  gpu_texture* big = texture(1500, 1100, gpu_pixel_format::bgra8_unorm);
  ASSERT_EQ(draw(big, 0, 0, 1500, 1100), 1);
  std::vector<uint8_t> px = read(big);
  // Both keep their top at the top.
  EXPECT_NEAR(at(px, 1500, 5, 20, 1), 140, 3);
  EXPECT_NEAR(at(px, 1500, 5, 1080, 1), 0, 1);
  EXPECT_EQ(at(px, 1500, 111, 70 + 2 * 100, 2), 255);
  EXPECT_EQ(at(px, 1500, 111, 70 + 2 * 400, 2), 0);
  // Scale 2 from (110, 70): each panel texel covers 2 x 2 target pixels.
  for (uint32_t u : {0u, 1u, 2u, 3u, 321u, 639u})
    for (uint32_t dx : {0u, 1u}) {
      const int want = u % 2 ? 0 : 255;
      EXPECT_EQ(at(px, 1500, 110 + 2 * u + dx, 70 + 2 * 100 + 1, 1), want) << "texel " << u << " + " << dx;
    }
  EXPECT_EQ(at(px, 1500, 109, 1000, 1), 0) << "left of the panel";

  gpu_texture* small = texture(600, 400, gpu_pixel_format::bgra8_unorm);
  ASSERT_EQ(draw(small, 0, 0, 600, 400), 1);
  px = read(small);
  int between = 0;  // a scale of 368 / 480 mixes neighbouring columns
  for (uint32_t x = 60; x < 540; x++) {
    const int v = at(px, 600, x, 200, 1);
    between += v > 20 && v < 235;
  }
  EXPECT_GT(between, 100);
}

TEST_F(OverlayGpu, ShotsSwapRedAndBlueOnlyForBgra) {
  char dir[] = "/tmp/lu_ov_shot_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  auto files = [&] {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir)) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') out.push_back(std::string(dir) + "/" + e->d_name);
      closedir(d);
    }
    return out;
  };
  paint_frame(0);
  panel_a = flat_panel(0xFF2080F0u);  // R 240, G 128, B 32, opaque
  for (gpu_pixel_format f : {gpu_pixel_format::bgra8_unorm, gpu_pixel_format::rgba8_unorm}) {
    SCOPED_TRACE(f == gpu_pixel_format::bgra8_unorm ? "BGRA8" : "RGBA8");
    lu_overlay_show(panel_a.data(), 640, 480);
    gpu_texture* dest = texture(1280, 960, f);
    ASSERT_EQ(draw(dest, 0, 32, 1280, 896), 1);
    for (const std::string& p : files()) unlink(p.c_str());
    ASSERT_EQ(lu_ov_metal_shot(dev, dest, dir), 1);
    const std::vector<std::string> written = files();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_NE(written[0].find("/pause_"), std::string::npos);
    PngImage img;
    std::string why;
    ASSERT_TRUE(png_read(written[0], &img, &why)) << why;
    EXPECT_EQ(img.width, 1280u);
    const PngRgb c = png_rgb(img, 640, 480);
    EXPECT_NEAR(c.r, 240, 1);
    EXPECT_NEAR(c.g, 128, 1);
    EXPECT_NEAR(c.b, 32, 1);
    EXPECT_EQ(lu_ov_metal_shot(dev, dest, dir), 0) << "the panel did not change";
    EXPECT_EQ(files().size(), 1u);
  }
  // Refused: a private texture, a missing folder (the panel stays due).
  lu_overlay_show(panel_a.data(), 640, 480);
  gpu_texture* dest = texture(640, 480, gpu_pixel_format::bgra8_unorm);
  ASSERT_EQ(draw(dest, 0, 0, 640, 480), 1);
  EXPECT_EQ(lu_ov_metal_shot(dev, texture(64, 64, gpu_pixel_format::bgra8_unorm, gpu_storage_mode::private_), dir),
            0);
  EXPECT_EQ(lu_ov_metal_shot(dev, dest, "/nonexistent/lu_ov"), 0);
  EXPECT_EQ(lu_ov_metal_shot(dev, dest, dir), 1);
  for (const std::string& p : files()) unlink(p.c_str());
  rmdir(dir);
}

TEST_F(OverlayGpu, NothingIsDrawnWhenOffOrIntoAnotherFormat) {
  paint_frame(255);
  gpu_texture* dest = texture(64, 64, gpu_pixel_format::bgra8_unorm);
  const std::vector<uint8_t> before(64 * 64 * 4, 0x11);
  gpu_texture_replace_region(dest, {0, 0, 64, 64}, before.data(), 64 * 4);
  EXPECT_EQ(draw(dest, 0, 0, 64, 64), 0) << "the overlay is off";
  EXPECT_EQ(read(dest), before) << "and the target was not drawn";
  panel_a = flat_panel(0xFFFFFFFFu);
  lu_overlay_show(panel_a.data(), 640, 480);
  EXPECT_EQ(draw(texture(64, 64, gpu_pixel_format::rgba16_float), 0, 0, 64, 64), 0);
  gpu_command_buffer* cb = gpu_command_queue_command_buffer(queue);
  EXPECT_EQ(lu_ov_metal_draw(nullptr, cb, dest, frame, kFw, kFh, 0, 0, 0, 64, 64), 0);
  gpu_command_buffer_commit(cb);
  gpu_release(cb);
  // Each refusal let go of the overlay's lock.
  ASSERT_NE(lu_overlay_begin(), nullptr);
  lu_overlay_done();
  EXPECT_EQ(draw(dest, 0, 0, 64, 64), 1);
}

}  // namespace
