// Race text: the commands a string emits, colour codes, alignment,
// measuring against drawing, the last glyph cell and bytes past the tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameb/platform/datalift.h"
#include "gameb/race/race.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/dlprim.h"
#include "gameb/scene/text.h"
#include "tests/gameb/platform/dev_image.h"

using namespace VX_NS;

namespace {

VxGbiCmd g_list[8192];

class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_image_lift_once();
    vx_dl_block_add(g_list, sizeof g_list);
    g_VxGfxPtr = g_list;
    memset(g_aVxEntRecs, 0, sizeof g_aVxEntRecs);
    g_vxTextAlign = 0, g_4B0360 = 0, g_vx4B0358 = 0;
    VxTextColorsClear();
    VxSetGlobal_ABB30(20);
  }
  static std::vector<VxGbiCmd> seen() { return {g_list, g_VxGfxPtr}; }
  static std::vector<VxGbiCmd> op(uint32_t top) {
    std::vector<VxGbiCmd> out;
    for (const VxGbiCmd& c : seen())
      if (c.w0 >> 24 == top) out.push_back(c);
    return out;
  }
  // Texture rectangles as left, top, right, bottom.
  struct Rect {
    uint32_t l, t, r, b;
  };
  static std::vector<Rect> rects() {
    std::vector<Rect> out;
    for (const VxGbiCmd& c : op(0xE3)) out.push_back({c.w1 >> 12 & 0xFFF, c.w1 & 0xFFF, c.w0 >> 12 & 0xFFF, c.w0 & 0xFFF});
    return out;
  }
  // Where the pen ends: the last glyph's left plus its advance.
  static int32_t drawn_width(const char* s, int32_t x0) {
    g_VxGfxPtr = g_list;
    VxTextDraw(s, x0, 100);
    const std::vector<Rect> r = rects();
    return r.empty() ? 0 : int32_t(r.back().l) + (int32_t(r.back().r) - int32_t(r.back().l)) * 10 / 11 - x0;
  }
};

TEST_F(Text, SmallFaceGlyphsAndSpace) {
  // Size 20: small face (divisor 20), glyphs 10 texels wide advance 10.
  VxTextDraw("A B", 40, 100);
  const std::vector<Rect> r = rects();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].l, 40u);
  EXPECT_EQ(r[0].r, 40u + 11u);
  EXPECT_EQ(r[0].t, 100u - 15u);
  EXPECT_EQ(r[0].b, 100u - 15u + 20u);
  EXPECT_EQ(r[1].l, 40u + 10u + 8u);  // the space adds 14 x 20 / 40 + 1
  // The page download names the cell of 'A' in the small block.
  const std::vector<VxGbiCmd> dd = op(0xDD);
  ASSERT_EQ(dd.size(), 2u);
  EXPECT_EQ(vx_ptr32(dd[0].w1), g_aVxFontBlockSmall + ('A' - 33) * VX_FONT_CELL_SMALL);
  const std::vector<VxGbiCmd> tile = op(0xF2);
  EXPECT_EQ(tile.back().w1, uint32_t(10 * 4 + 2) << 12 | 78u);
}

TEST_F(Text, LargeFaceFromSize25AndDoubledInHighResolution) {
  VxSetGlobal_ABB30(25);
  VxTextDraw("A", 0, 100);
  EXPECT_EQ(vx_ptr32(op(0xDD)[0].w1), g_aVxFontBlockLarge + ('A' - 33) * VX_FONT_CELL_LARGE);
  g_VxGfxPtr = g_list;
  g_aVxEntRecs[17] = 1;
  VxSetGlobal_ABB30(13);  // 26 doubled: the large face
  VxTextDraw("A", 10, 100);
  const Rect r = rects()[0];
  EXPECT_EQ(r.l, 20u);
  EXPECT_EQ(r.t, uint32_t(100 - 13 * 30 / 40) * 2);
  EXPECT_EQ(r.r, 20u + 21u * 26u / 40u);
  EXPECT_EQ(vx_ptr32(op(0xDD)[0].w1), g_aVxFontBlockLarge + ('A' - 33) * VX_FONT_CELL_LARGE);
  EXPECT_EQ(VxFontMeasure("AB", 13), 2 * (20 * 26 / 40) / 2);
}

TEST_F(Text, ColourCodes) {
  const struct {
    const char* text;
    uint32_t prim, env;
    size_t glyphs;
  } cases[] = {
      {"%ryGO", 0xBE0000FFu, 0xD2BE00FFu, 2},
      {"%x00FF80A", 0x00FF80FFu, 0x80FFFFFFu, 1},
      {"%Y?A", 0xFFFA80FFu, 0xC80000FFu, 1},  // an unlisted second letter keeps the default environment
      {"%%", 0xE6E600FFu, 0xC80000FFu, 1},
      {"%iA%n", 0xE6E600FFu, 0xC80000FFu, 1},
      {"AB%", 0xE6E600FFu, 0xC80000FFu, 3},  // a trailing '%' draws one
      {"A%r", 0xE6E600FFu, 0xC80000FFu, 1},  // an unfinished code ends the string
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    g_VxGfxPtr = g_list;
    VxTextDraw(c.text, 0, 100);
    EXPECT_EQ(op(0xFA).back().w1, c.prim);
    EXPECT_EQ(op(0xFB).back().w1, c.env);
    EXPECT_EQ(rects().size(), c.glyphs);
    EXPECT_EQ(seen().back().w0, 0xBA001402u);  // the closing ran
  }
}

TEST_F(Text, DefaultAndCustomColours) {
  g_vx4B0358 = 1;
  VxTextDraw("A", 0, 100);
  EXPECT_EQ(op(0xFB)[0].w1, 0xFF7F00FFu);
  EXPECT_EQ(op(0xFA)[0].w1, 0xFFFF7FFFu);
  g_VxGfxPtr = g_list;
  VxTextSetColors(255, 240, 125, 255, 120, 0);
  VxTextDraw("A", 0, 100);
  EXPECT_EQ(op(0xFB)[0].w1, 0xFFF07DFFu);
  EXPECT_EQ(op(0xFA)[0].w1, 0xFF7800FFu);
  g_VxGfxPtr = g_list;
  VxTextColorsClear();
  VxTextDraw("A", 0, 100);
  EXPECT_EQ(op(0xFB)[0].w1, 0xFF7F00FFu);
}

TEST_F(Text, AlignmentUsesTheMeasuredWidth) {
  ASSERT_EQ(VxFontMeasure("ABCDE", 20), 50);
  VxSub_10019290();
  VxTextDraw("ABCDE", 300, 100);
  EXPECT_EQ(rects()[0].l, 250u);
  g_VxGfxPtr = g_list;
  VxSet_10019270();
  VxTextDraw("ABCDE", 300, 100);
  EXPECT_EQ(rects()[0].l, 275u);
}

TEST_F(Text, MeasuredWidthEqualsDrawnWidth) {
  for (const char* s : {"ABC", "%ryGO", "%%5", "%iX", "Q%"}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(VxFontMeasure(s, 20), drawn_width(s, 40));
  }
}

// Where the measure and the drawing part: spaces measure without the pixel
// that drawing adds, and a %x colour code counts as a two-letter code, so its
// last five digits measure as glyphs though none is drawn.
TEST_F(Text, MeasureOfSpacesAndColourCodes) {
  const struct {
    const char* text;
    int32_t size, width;
  } cases[] = {
      {"A B", 20, 10 + 7 + 10},     {"%x00FF80A", 20, 6 * 10}, {"%x00FF80A", 40, 6 * 20},
      {"%x00FF80", 20, 5 * 10},     {"%ry%x00FF80", 20, 5 * 10}, {"%x0", 20, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(VxFontMeasure(c.text, c.size), c.width) << c.text << " " << c.size;
  EXPECT_EQ(drawn_width("%x00FF80A", 40), 10) << "only the A is drawn";
}

TEST_F(Text, NegativeCoordinatesClipToZero) {
  VxTextDraw("A", -3, 5);
  const Rect r = rects()[0];
  EXPECT_EQ(r.l, 0u);
  EXPECT_EQ(r.t, 0u);  // 5 - 15 is above the screen
  EXPECT_EQ(r.r, uint32_t(-3 + 11));
}

TEST_F(Text, LastCellDownloadStaysInsideItsBlock) {
  // Code 33 + 53 = 'V' takes cell 53; a whole page read from it fits the block.
  for (int32_t size : {20, 40}) {
    g_VxGfxPtr = g_list;
    VxSetGlobal_ABB30(size);
    VxTextDraw("V", 0, 100);
    const uint8_t* at = static_cast<const uint8_t*>(vx_ptr32(op(0xDD)[0].w1));
    const int32_t page = size >= 25 ? VX_FONT_PAGE_LARGE : VX_FONT_PAGE_SMALL;
    EXPECT_EQ(at, (size >= 25 ? g_aVxFontBlockLarge : g_aVxFontBlockSmall) + 53 * (size >= 25 ? VX_FONT_CELL_LARGE : VX_FONT_CELL_SMALL));
    EXPECT_TRUE(vx_dl_room(at, uint32_t(page)));
  }
}

TEST_F(Text, BytesPastTheTablesDrawNothing) {
  const char s[] = {'A', char(0x80), char(0xFF), 'B', 0};
  VxTextDraw(s, 0, 100);
  EXPECT_EQ(rects().size(), 2u);
  EXPECT_EQ(VxFontMeasure(s, 20), 20);
}

TEST_F(Text, TimeEntry) {
  VxHudDrawTimeEntry("Best", "T ", 600, 40, 83.456f);
  ASSERT_EQ(rects().size(), strlen("T1:23.45") + strlen("Best"));
  EXPECT_EQ(rects()[0].t, uint32_t(40 + 15 - 15));  // the time on the lower line
  EXPECT_EQ(rects().back().t, uint32_t(40 - 15));
}

}  // namespace
