// The app's software drawing: blended fills and frames on a pixel buffer, and
// game B's title picture turned into game A's title texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/lu_ui.h"
#include "tests/app/fake_builds.h"
#include "tests/app/fake_phone.h"
#include "tests/fixtures/app_font.h"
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
           [](vxbmp::Header& x) { x.offset = 0x20000; },
           [](vxbmp::Header& x) { x.width = 0x7F00FD7E, x.height = 0x7F00F600; }}) {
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

namespace {

// Hands the fonts to the fake game A build (fetched once per process, so a
// test edits them in place).
void use_fonts(app_font& small, app_font& large) {
  int k = 0;
  for (app_font* f : {&small, &large}) {
    g_builds.fonts[k++] = {f->texels.data(), f->stride, f->height, f->gap, f->starts.data(), f->charmap.data(),
                           f->shade.data()};
  }
}

// The first and last columns that hold ink on a row, -1 when none.
std::pair<int, int> inked(const canvas& c, int y, uint32_t background) {
  int first = -1, last = -1;
  for (int x = 0; x < c.img.width; x++)
    if (c.at(x, y) != background) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

}  // namespace

TEST(UiText, SizesUpTo24UseTheSmallFontAndSpacesAdvanceByTheSize) {
  app_font small(0), large(1);
  use_fonts(small, large);
  // 'A': small glyph 6 wide, gap 4: (24 + 24 x 2) / 20 = 3; large 13 wide,
  // gap 7: (25 + 25 x 6) / 40 = 4.
  EXPECT_EQ(ui_text_width(24, "AAAA"), 12);
  EXPECT_EQ(ui_text_width(25, "AAAA"), 16);
  EXPECT_EQ(ui_text_width(20, " "), 7);
  EXPECT_EQ(ui_text_width(20, "\x7F\x80"), 3 + 7);  // DEL has a glyph, 0x80 advances as a space
  EXPECT_EQ(ui_text_width(20, ""), 0);
  EXPECT_EQ(ui_text_width(0, "A"), 0);
}

TEST(UiText, FullTexelsTakeTheInkOfTheirShadeExactly) {
  app_font small(0), large(1);
  use_fonts(small, large);
  canvas c(40, 30, 0xFF000000u);
  // Size 20 draws the small font 1 : 1: 'A' is glyph 32, columns 192 .. 198
  // (7 wide), box rows 0 .. 19 for baseline 15.
  EXPECT_EQ(ui_text(&c.img, 3, 15, 20, UI_LEFT, UI_INK_MENU, "A"), (20 + 20 * 2) / 20);
  EXPECT_EQ(c.at(3, 0), 0xFF0000BEu);  // shade 1: R1 G1 B1 = be 00 00
  EXPECT_EQ(c.at(9, 19), 0xFF0000BEu);
  EXPECT_EQ(c.at(2, 0), 0xFF000000u);
  EXPECT_EQ(c.at(10, 0), 0xFF000000u);
  EXPECT_EQ(c.at(3, 20), 0xFF000000u);
  std::fill(small.shade.begin(), small.shade.end(), 0);
  ui_clear(&c.img, 0xFF000000u);
  ui_text(&c.img, 3, 15, 20, UI_LEFT, UI_INK_MENU, "A");
  EXPECT_EQ(c.at(5, 5), 0xFF00BED2u);  // shade 0: d2 be 00
  // Centred and right aligned: the text's width is 3.
  ui_clear(&c.img, 0xFF000000u);
  ui_text(&c.img, 20, 15, 20, UI_CENTRE, UI_INK_WHITE, "A");
  EXPECT_EQ(inked(c, 5, 0xFF000000u), (std::pair<int, int>{19, 25}));
  ui_clear(&c.img, 0xFF000000u);
  ui_text(&c.img, 20, 15, 20, UI_RIGHT, UI_INK_WHITE, "A");
  EXPECT_EQ(inked(c, 5, 0xFF000000u).first, 17);
  // Off the image: nothing drawn, nothing outside touched (ASan watches).
  ui_text(&c.img, -100, -100, 40, UI_LEFT, UI_INK_WHITE, "AAAA");
  ui_text(&c.img, 38, 29, 40, UI_LEFT, UI_INK_WHITE, "AAAA");
}

TEST(UiText, GlyphsOutsideTheirTablesDrawAndAdvanceNothing) {
  app_font small(0), large(1);
  use_fonts(small, large);
  canvas c(40, 30, 0xFF000000u);
  const int good = ui_text_width(20, "B");
  small.charmap['A' - 33] = 54;  // the last edge: no glyph after it
  EXPECT_EQ(ui_text_width(20, "AB"), good);
  small.charmap['A' - 33] = 200;
  EXPECT_EQ(ui_text(&c.img, 0, 15, 20, UI_LEFT, UI_INK_WHITE, "A"), 0);
  small.charmap['A' - 33] = 5;
  for (auto edit : std::vector<std::pair<int32_t, int32_t>>{{-3, 10}, {10, 5}, {380, 392}, {380, 100000}}) {
    small.starts[5] = edit.first, small.starts[6] = edit.second;
    EXPECT_EQ(ui_text(&c.img, 0, 15, 20, UI_LEFT, UI_INK_WHITE, "A"), 0) << edit.first << ".." << edit.second;
  }
  for (int y = 0; y < 30; y++) EXPECT_EQ(inked(c, y, 0xFF000000u).first, -1);
  small.starts[5] = 380, small.starts[6] = 391;  // the strip's last column still counts
  EXPECT_GT(ui_text(&c.img, 0, 15, 20, UI_LEFT, UI_INK_WHITE, "A"), 0);
}

TEST(UiText, WithoutFontsTextsHaveOnlyTheirSpaces) {
  canvas c(8, 8, 0);
  EXPECT_EQ(ui_text_width(20, "A A"), 7);
  EXPECT_EQ(ui_text(&c.img, 0, 6, 20, UI_LEFT, UI_INK_WHITE, "AB"), 0);
}
