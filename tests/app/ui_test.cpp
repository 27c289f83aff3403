// The app's software drawing: blended fills and frames on a pixel buffer, and
// game B's title picture turned into game A's title texture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/lu_ui.h"
#include "tests/app/fake_phone.h"
#include "tests/fixtures/gameb_bmp.h"

namespace {

struct canvas {
  std::vector<uint32_t> px;
  lu_ui_image img;
  canvas(int w, int h, uint32_t v) : px(size_t(w * h), v), img{px.data(), w, h} {}
  uint32_t at(int x, int y) const { return px[size_t(y * img.width + x)]; }
};

}  // namespace

TEST(Ui, FillsClipAndBlend) {
  canvas c(8, 4, 0xFF000000u);
  ui_fill(&c.img, -3, -2, 5, 4, 0xFF3020D0u);  // clipped to (0, 0) .. (2, 2)
  EXPECT_EQ(c.at(0, 0), 0xFF3020D0u);
  EXPECT_EQ(c.at(1, 1), 0xFF3020D0u);
  EXPECT_EQ(c.at(2, 0), 0xFF000000u);
  EXPECT_EQ(c.at(0, 2), 0xFF000000u);
  ui_fill(&c.img, 8, 0, 5, 5, 0xFFFFFFFFu);
  ui_fill(&c.img, 0, 4, 5, 5, 0xFFFFFFFFu);
  ui_fill(&c.img, 0, 0, 8, 4, 0x00FFFFFFu);  // alpha 0
  ui_fill(&c.img, 0x7FFFFFF0, 0, 0x7FFFFFF0, 4, 0xFFFFFFFFu);
  for (int y = 0; y < 4; y++)
    for (int x = 2; x < 8; x++) EXPECT_EQ(c.at(x, y), 0xFF000000u);

  // Half over black: a = 128 over opaque black.
  ui_fill(&c.img, 4, 0, 1, 1, 0x80FFFFFFu);
  EXPECT_EQ(c.at(4, 0), 0xFF808080u);
  // Half over half white: the channel would be 256; it saturates.
  canvas d(1, 1, 0x80FFFFFFu);
  ui_fill(&d.img, 0, 0, 1, 1, 0x80FFFFFFu);
  EXPECT_EQ(d.at(0, 0), 0xBFFFFFFFu);
  EXPECT_EQ(ui_blend(0x01FFFFFFu, 255, 255, 255, 1), 0x01FFFFFFu);
  EXPECT_EQ(ui_blend(0u, 10, 20, 30, 0), 0u);  // nothing over nothing
  ui_clear(&d.img, 0x12345678u);
  EXPECT_EQ(d.at(0, 0), 0x12345678u);
}

TEST(Ui, AFrameIsFourFillsInsideItsRectangle) {
  canvas c(6, 5, 0);
  ui_frame(&c.img, 0, 0, 6, 5, 1, 0xFF0000FFu);
  int set = 0;
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 6; x++) {
      const bool edge = x == 0 || y == 0 || x == 5 || y == 4;
      EXPECT_EQ(c.at(x, y), edge ? 0xFF0000FFu : 0u) << x << "," << y;
      set += c.at(x, y) != 0;
    }
  EXPECT_EQ(set, 18);  // corners drawn once: no blend of a fill over another
}

class Logo : public testing::Test {
 protected:
  std::filesystem::path dir;
  std::vector<uint8_t> out = std::vector<uint8_t>(4096, 0xEE);
  int w = -1, h = -1;
  void SetUp() override {
    char t[] = "/tmp/lu_logo_XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    dir = t;
    g_phone.save_dir = dir.string();  // the fake phone's disc folder too
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  int logo(const std::vector<uint8_t>& file, unsigned limit = 4096) {
    vxbmp::write((dir / "Title.BMP").string(), file);
    return lu_vx_logo(out.data(), limit, &w, &h);
  }
};

// An 8 x 10 picture: rows 0..2 bright, 3 dark, 4 bright, then dark to the end.
vxbmp::Picture banded() {
  vxbmp::Picture p = vxbmp::solid(8, 10, 0, 0, 0);
  for (int y : {0, 1, 2, 4})
    for (int x = 0; x < 8; x++) {
      uint8_t* px = &p.rgb[size_t(3 * (y * 8 + x))];
      px[0] = uint8_t(0x80 + y), px[1] = 0x44, px[2] = 0x0C;
    }
  return p;
}

TEST_F(Logo, TheTitleIsCutBelowItsLastBrightRowAndWrittenBottomRowFirst) {
  ASSERT_EQ(logo(vxbmp::file(banded())), 1);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 5);
  // Row 4 first: R 0x84, G 0x44, B 0x0C.
  EXPECT_EQ(out[0], uint8_t((0x84 & 0xF8) | (0x44 >> 5)));
  EXPECT_EQ(out[1], uint8_t((((0x44 >> 3) << 6) & 0xC0) | (0x0C >> 2) | 1));
  EXPECT_EQ(out[2 * 8], 0x00);  // row 3, dark
  EXPECT_EQ(out[2 * 8 + 1], 0x01);
  EXPECT_EQ(out[2 * 8 * 4], uint8_t(0x80 | (0x44 >> 5)));  // row 0 last
  EXPECT_EQ(out[2 * 8 * 5], 0xEE);  // nothing written past the picture
}

TEST_F(Logo, RowsStoredTopDownReadTheSame) {
  const vxbmp::Picture p = banded();
  std::vector<uint8_t> stored;
  for (int y = 0; y < p.height; y++) {
    for (int x = 0; x < p.width; x++)
      for (int k = 2; k >= 0; k--) stored.push_back(p.rgb[size_t(3 * (y * p.width + x) + k)]);
  }
  vxbmp::Header hd;
  hd.width = 8, hd.height = -10;
  ASSERT_EQ(logo(vxbmp::file(hd, stored)), 1);
  EXPECT_EQ(h, 5);
  EXPECT_EQ(out[0], uint8_t((0x84 & 0xF8) | (0x44 >> 5)));
}

TEST_F(Logo, BadPicturesAreRefused) {
  const std::vector<uint8_t> good = vxbmp::file(banded());
  EXPECT_EQ(logo(good, 2 * 8 * 5 - 1), 0);  // no room
  EXPECT_EQ(logo(vxbmp::file(vxbmp::solid(8, 6, 0, 0, 0))), 0);  // all dark
  vxbmp::Picture narrow = vxbmp::solid(3, 2, 200, 200, 200);
  EXPECT_EQ(logo(vxbmp::file(narrow)), 0);  // no whole group of four columns
  const std::vector<uint8_t> rows(size_t(vxbmp::stride(8, 24)) * 10, 0x90);
  for (auto edit : std::vector<void (*)(vxbmp::Header&)>{
           [](vxbmp::Header& x) { x.bits = 32; }, [](vxbmp::Header& x) { x.compression = 1; },
           [](vxbmp::Header& x) { x.magic[0] = 'X'; }, [](vxbmp::Header& x) { x.width = 0; },
           [](vxbmp::Header& x) { x.height = 0; }, [](vxbmp::Header& x) { x.height = INT32_MIN; },
           [](vxbmp::Header& x) { x.height = 11; }, [](vxbmp::Header& x) { x.width = 0x40000000; },
           [](vxbmp::Header& x) { x.offset = 0x20000; }}) {
    vxbmp::Header hd;
    hd.width = 8, hd.height = 10;
    edit(hd);
    EXPECT_EQ(logo(vxbmp::file(hd, rows)), 0);
  }
  vxbmp::Header ok;
  ok.width = 8, ok.height = 10;
  EXPECT_EQ(logo(vxbmp::file(ok, rows)), 1);
  EXPECT_EQ(logo(std::vector<uint8_t>(good.begin(), good.begin() + 53)), 0);  // shorter than a header
  std::filesystem::remove(dir / "Title.BMP");
  EXPECT_EQ(lu_vx_logo(out.data(), 4096, &w, &h), 0);
}
