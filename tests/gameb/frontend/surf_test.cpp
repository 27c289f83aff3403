/*
 * Checks the 16-bit surfaces the menus draw with, from a decoded bitmap through the colour key to
 * the clipped copy, and also the glyph rectangles and the checked text format. Pixels hold 5 bits
 * of red, 6 of green and 5 of blue. A surface has its own pixels and is released with VxSurfFree,
 * while the decoded bitmap is released separately with bmp_free.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameb/frontend/surf.h"
#include "gameb/scene/bmp.h"
#include "gameb/scene/snap.h"
#include "tests/fixtures/gameb_bmp.h"

using namespace VX_NS;

namespace {

VxSurf* from_file(const std::vector<uint8_t>& file) {
  VxBmp rec{};
  if (!bmp_decode(file.data(), file.size(), 0, &rec)) return nullptr;
  VxSurf* s = VxSurfFromBitmap(&rec);
  bmp_free(&rec);
  return s;
}

VxSurf* filled(int32_t w, int32_t h, uint16_t v) {
  VxSurf* s = VxSurfNew(w, h);
  for (int32_t i = 0; i < w * h; ++i) s->pixels[i] = v;
  return s;
}

TEST(MenuSurface, ConvertsTwentyFourBitRowsTopDownAndRefusesOtherDepths) {
  vxbmp::Picture p{2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}};
  VxSurf* s = from_file(vxbmp::file(p));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->key, 0);
  EXPECT_EQ(s->pixels[0], 0xF800);  // top-left red
  EXPECT_EQ(s->pixels[1], 0x07E0);
  EXPECT_EQ(s->pixels[2], 0x001F);
  EXPECT_EQ(s->pixels[3], 0xFFFF);
  VxSurfFree(s);
  for (uint16_t bits : {16, 8}) {
    VxBmp rec{1, 1, 4, 1, bits, static_cast<uint8_t*>(calloc(4, 1))};
    EXPECT_EQ(VxSurfFromBitmap(&rec), nullptr) << bits;
    bmp_free(&rec);
  }
  // Four pixels of 3 bytes need 12 bytes a row; converting with a stride of 3 would read past the
  // allocation.
  VxBmp narrow{4, 1, 3, 1, 24, static_cast<uint8_t*>(calloc(3, 1))};  // stride shorter than a row
  EXPECT_EQ(VxSurfFromBitmap(&narrow), nullptr);
  bmp_free(&narrow);
}

TEST(MenuSurface, ColourKeyOfPureGreen) {
  VxSurf* s = VxSurfNew(1, 1);
  // Green 255 keeps 6 bits: 63 << 5 = 2016. Red sits in the low byte below, and its 5 bits become
  // 31 << 11 = 0xF800.
  VxSurfSetColourKey(s, 0x0000FF00u);
  EXPECT_EQ(s->key, 2016);
  VxSurfSetColourKey(s, 0x000000FFu);  // red in 0x00BBGGRR
  EXPECT_EQ(s->key, 0xF800);
  VxSurfFree(s);
}

// At (6, 6) only 2 x 2 pixels are left inside the destination. A negative destination draws
// nothing at all, even at y -1 where three rows would still be visible, whereas a negative source
// edge is cut to 0.
TEST(MenuSurface, BlitClipsToBothSurfacesAndSkipsTheKey) {
  struct Case {
    int32_t x, y;
    VxRect r;
    int32_t drawn;  // pixels of the destination that change
  } cases[] = {
      {0, 0, {0, 0, 4, 4}, 16},       {6, 6, {0, 0, 4, 4}, 4},      {8, 0, {0, 0, 4, 4}, 0},
      {-5, 0, {0, 0, 4, 4}, 0},       {0, -1, {0, 0, 4, 4}, 0},     {0, 0, {0, 0, 400, 400}, 16},
      {0, 0, {2, 2, 100, 3}, 2},      {0, 0, {3, 0, 1, 4}, 0},      {0, 0, {-2, 0, 2, 1}, 2},
  };
  VxSurf* src = filled(4, 4, 0x1234);
  for (const Case& c : cases) {
    VxSurf* dst = filled(8, 8, 0);
    VxUiSprBlit(dst, c.x, c.y, src, &c.r, 0);
    int32_t n = 0;
    for (int32_t i = 0; i < 64; ++i) n += dst->pixels[i] != 0;
    EXPECT_EQ(n, c.drawn) << c.x << "," << c.y << " " << c.r.right;
    VxSurfFree(dst);
  }
  // Pixel 5 of the 4-wide source is column 1 of row 1, which lands at 8 + 1 in the 8-wide
  // destination.
  src->pixels[5] = src->key = 0x07E0;
  VxSurf* dst = filled(8, 8, 0x0001);
  const VxRect all{0, 0, 4, 4};
  VxUiSprBlit(dst, 0, 0, src, &all, 1);
  EXPECT_EQ(dst->pixels[8 + 1], 0x0001);  // the key leaves the destination
  EXPECT_EQ(dst->pixels[0], 0x1234);
  VxUiSprBlit(dst, 0, 0, src, &all, 0);
  EXPECT_EQ(dst->pixels[8 + 1], 0x07E0);  // unkeyed copies it
  VxSurfFree(dst);
  VxSurfFree(src);
}

// Set A has 8 cells of 16 pixels in a row, so 66 = 8 * 8 + 2 starts at x 32 and y 128.
TEST(MenuSurface, GlyphRectangleSets) {
  VxSprFontRectInit_1005F800();
  const struct {
    const VxRect* r;
    VxRect want;
  } cases[] = {{&g_aVxSprRectA[9], {16, 16, 32, 32}},     {&g_aVxSprRectA[63], {112, 112, 128, 128}},
               {&g_aVxSprRectA[66], {32, 128, 48, 144}},  {&g_aVxSprRectB[7], {78, 44, 117, 88}},
               {&g_aVxSprRectB[19], {156, 132, 195, 176}}, {&g_aVxSprRectC[14], {512, 256, 640, 384}},
               {&g_aVxSprRectC[15], {0, 0, 128, 128}},    {&g_aVxSprRectC[23], {256, 256, 384, 384}}};
  for (const auto& c : cases)
    EXPECT_TRUE(c.r->left == c.want.left && c.r->top == c.want.top && c.r->right == c.want.right &&
                c.r->bottom == c.want.bottom)
        << c.want.left << "," << c.want.top;
}

TEST(CheckedFormat, ExpandsOnlyTheCallersConversions) {
  char out[16];
  EXPECT_EQ(vx_text_formatted(out, sizeof out, "Slot %02d", "d", 7), 1);
  EXPECT_STREQ(out, "Slot 07");
  EXPECT_EQ(vx_text_formatted(out, sizeof out, "Slot %s", "d", 7), 0);  // a text where the caller gives a number
  EXPECT_STREQ(out, "Slot %s");
  EXPECT_EQ(vx_text_formatted(out, sizeof out, "%100d", "d", 7), 0);
  EXPECT_EQ(vx_text_formatted(out, sizeof out, "%s said %s", "ss", "a", nullptr), 1);
  EXPECT_STREQ(out, "a said ");
  // Seven characters and the terminator fill the 8 bytes; a text that is cut still answers 1.
  EXPECT_EQ(vx_text_formatted(out, 8, "%s", "s", "a very long text"), 1);
  EXPECT_STREQ(out, "a very ");
}

}  // namespace
