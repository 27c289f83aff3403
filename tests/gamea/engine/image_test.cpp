// Image strips, fills and bevelled panels as emitted commands.
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_image.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"

using namespace HLV_NS;

namespace {

// Load commands carry this console address unchanged, so the expected addresses are kPixels plus a
// byte offset into the texels.
constexpr u32 kPixels = 0x80300000;

// Each test starts in a frame begun with VxFrameBegin(1) and one drawable image, then changes the
// fields it is about. Once a test sets D_8028A850 to 0, it expects positions and sizes to be
// halved.
class VxImg : public Engine {
 protected:
  u8* mark_ = nullptr;
  VxImage* im_ = reinterpret_cast<VxImage*>(hlv_rdram + 0x200000);

  void SetUp() override {
    Engine::SetUp();
    VxFrameBegin(1);
    // Taken after VxFrameBegin, so the frame's own opening commands are not counted.
    mark_ = static_cast<u8*>(D_8028A858[0]);
    *im_ = VxImage{};
    // A row is 8 texels of 2 bytes, so a strip of 2 rows is 32 bytes and the 6 rows make 3 strips,
    // 96 bytes.
    im_->pixels = kPixels, im_->bits = 16, im_->width = 8, im_->height = 6, im_->rows = 2;
    im_->x = 100, im_->y = 40, im_->dw = 16, im_->dh = 12;
  }
  // Reading consumes: the mark moves to the end of the list, so the next call returns only what
  // was emitted in between.
  cmds emitted() {
    cmds c = since(mark_);
    mark_ = static_cast<u8*>(D_8028A858[0]);
    return c;
  }
  // The texture rectangles among the commands: {E4, B4, B3} triples.
  static std::vector<cmds> rects(const cmds& c) {
    std::vector<cmds> out;
    for (size_t i = 0; i + 2 < c.size(); ++i)
      if (c[i].w0 >> 24 == 0xE4) out.push_back({c[i], c[i + 1], c[i + 2]});
    return out;
  }
  static std::vector<u32> timgs(const cmds& c) {
    std::vector<u32> out;
    for (const cmd& k : c)
      if (k.w0 >> 24 == 0xFD) out.push_back(k.w1);
    return out;
  }
};

// Packs a corner in quarter pixels, x above y: (100, 40) becomes 400 << 12 | 160 = 0x1900A0. Both
// must lie in 0 to 1023, or they spill into the neighbouring bits.
u32 xy4(s32 x, s32 y) { return u32(x * 4) << 12 | u32(y * 4); }

}  // namespace

TEST_F(VxImg, MirroredStripsAtHighResolution) {
  // A negative width mirrors the image: the rectangle still spans x = 100 to 116, and s starts at
  // the last column and steps backwards.
  im_->dw = -16;
  VxImageDraw(im_);
  const cmds c = emitted();
  // Strip 1 is drawn at the top from the last rows of the data.
  EXPECT_EQ(timgs(c), (std::vector<u32>{kPixels + 64, kPixels + 32, kPixels}));
  const std::vector<cmds> r = rects(c);
  ASSERT_EQ(r.size(), 3u);
  for (u32 i = 0; i < 3; ++i) {
    const s32 y = 40 + 4 * s32(i);
    EXPECT_EQ(r[i][0], (cmd{0xE4000000 | xy4(116, y + 4), xy4(100, y)})) << i;
    EXPECT_EQ(r[i][1], (cmd{0xB4000000, 224u << 16 | 32})) << "s at the last column, t at the last row";
    // Steps are texels per pixel times 1024: -7 * 1024 / 16 = -448 and -1 * 1024 / 4 = -256. The
    // u16 cast keeps the sign bits of the t step out of the s half.
    EXPECT_EQ(r[i][2], (cmd{0xB3000000, u32(u16(-448)) << 16 | u16(-256)}));
  }
  // One strip whole: state, load, tiles, colours, rectangle.
  const cmds first(c.begin(), c.begin() + 20);
  // The block load holds its texel count less one, 8 * 2 - 1 = 15. The tile size holds the last
  // column and row in quarter texels, 7 * 4 = 28 and 1 * 4 = 4.
  EXPECT_EQ(first, (cmds{
                       {0xE7000000, 0},
                       {0xBA001402, 0},
                       {0xBB000001, 0xFFFFFFFF},
                       {0xBA000C02, D_8028A898},
                       {0xFCFFFFFF, 0xFFFCF279},
                       {0xB900031D, 0x00504240},
                       {0xFD100000, kPixels + 64},
                       {0xF5100000, 0x07000000 | 1 << 14 | 3 << 4},
                       {0xE6000000, 0},
                       {0xF3000000, 0x07000000 | 15 << 12 | 1024},  // 2 words a row
                       {0xE7000000, 0},
                       {0xF5100000 | 2 << 9, 1 << 14 | 3 << 4},
                       {0xF2000000, 28u << 12 | 4},
                       {0xBA000E02, 0},
                       {0xBA001301, 0},
                       {0xFA00FFFF, 0xFFFFFFFF},
                       {0xFB000000, 0x000000FF},
                       r[0][0], r[0][1], r[0][2],
                   }));
  EXPECT_EQ(c[20], (cmd{0xE7000000, 0}));
  EXPECT_EQ(c[21], (cmd{0xBA001301, 0x00080000}));
  // Three strips of 22 commands: the 20 compared above and the two that follow them.
  EXPECT_EQ(c.size(), 66u);
}

TEST_F(VxImg, StripCountsAndLowResolutionHalving) {
  im_->height = 7;  // rows per strip do not divide it: whole strips only
  VxImageDrawTinted(im_, 10, 20, 30);
  cmds c = emitted();
  EXPECT_EQ(rects(c).size(), 3u);
  // Seven rows are 112 bytes; the first strip takes the last 32 of them, from byte 80.
  EXPECT_EQ(timgs(c).front(), kPixels + 112 - 32) << "from the end of the data";
  EXPECT_NE(std::find(c.begin(), c.end(), cmd{0xFA00FFFF, 0x0A141EFF}), c.end()) << "the tint";

  // Low resolution from here on, for the empty cases below as well.
  D_8028A850 = 0;
  im_->height = 6;
  VxImageDrawRect(im_, 200, 100, 40, 30, 255, 255, 255);
  const std::vector<cmds> r = rects(emitted());
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0][0], (cmd{0xE4000000 | xy4(120, 55), xy4(100, 50)})) << "halved: strips of 10 / 2 = 5";
  EXPECT_EQ(r[0][2], (cmd{0xB3000000, u32(7 * 1024 / 20) << 16 | u16(-1024 / 5)}));

  // Sizes are judged per strip and after halving: a height of 3 is 1 line a strip, which halves to
  // 0. Seven rows per strip leave 6 / 7 = 0 strips, and 0 rows per strip must be caught before
  // that division.
  const struct {
    const char* what;
    s32 width, height, rows, bits, dw, dh;
  } nothing[] = {
      {"drawn width halves to 0", 8, 6, 2, 16, 1, 12},
      {"strip height halves to 0", 8, 6, 2, 16, 16, 3},
      {"no rows per strip", 8, 6, 0, 16, 16, 12},
      {"more rows per strip than rows", 8, 6, 7, 16, 16, 12},
      {"no texels", 0, 6, 2, 16, 16, 12},
      {"32-bit texels", 8, 6, 2, 32, 16, 12},
  };
  for (const auto& k : nothing) {
    im_->width = u32(k.width), im_->height = u32(k.height), im_->rows = u32(k.rows), im_->bits = u32(k.bits);
    im_->dw = k.dw, im_->dh = k.dh;
    VxImageDraw(im_);
    EXPECT_TRUE(emitted().empty()) << k.what;
  }
  // The other fields are drawable again, so the address alone decides: 0x807FFFF0 leaves 16 bytes
  // before the end and the texels need 96.
  im_->width = 8, im_->rows = 2, im_->bits = 16, im_->dw = 16, im_->dh = 12;
  im_->pixels = 0x807FFFF0;  // data past the image's end
  VxImageDraw(im_);
  EXPECT_TRUE(emitted().empty());
}

// With 8 rows the first strip starts 6 rows into the data: 48 bytes at 8 bits, 24 at 4 bits, 96 at
// 16 bits.
TEST_F(VxImg, FormatsPickTheirCombinationAndLoad) {
  const struct {
    const char* what;
    // The image's address matters, not just its fields: the two 4-bit cases hold equal fields, yet
    // the global image gets another combination and render mode.
    VxImage* image;
    u32 bits;
    u8 tag;
    // Loads count 16-bit units whatever the texel size: an 8-bit strip of 16 bytes is 8 units,
    // stored as 7.
    cmd combine, render, load_timg, loadblock;
  } cases[] = {
      {"8-bit", im_, 8, 0, {0xFCFFFFFF, 0xFFFCF279}, {0xB900031D, 0x00504240}, {0xFD700000, kPixels + 48},
       {0xF3000000, 0x07000000 | 7 << 12 | 2048}},
      {"8-bit, other combination", im_, 8, 'c', {0xFC11FE23, 0xFFFFF3F9}, {0xB900031D, 0x00504240},
       {0xFD700000, kPixels + 48}, {0xF3000000, 0x07000000 | 7 << 12 | 2048}},
      {"4-bit", im_, 4, 0, {0xFCFFFFFF, 0xFFFDF2F9}, {0xB900031D, 0x00504240}, {0xFD900000, kPixels + 24},
       {0xF3000000, 0x07000000 | 3 << 12 | 2048}},
      {"4-bit background", &D_8028CB40, 4, 0, {0xFC309861, 0x5532FF7F}, {0xB900031D, 0x0F0A4000},
       {0xFD900000, kPixels + 24}, {0xF3000000, 0x07000000 | 3 << 12 | 2048}},
      {"16-bit background", &D_8028CB70, 16, 0, {0xFCFFFFFF, 0xFFFCF279}, {0xB900031D, 0x00504240},
       {0xFD700000, kPixels + 96}, {0xF3000000, 0x07000000 | 15 << 12 | 1024}},
  };
  for (const auto& k : cases) {
    VxImage* im = k.image;
    *im = *im_;
    // The tag is set for each case, or the 'c' of an earlier one would stay in im_ and be copied
    // along.
    im->width = 8, im->bits = k.bits, im->tag = k.tag, im->height = 8;
    VxImageDraw(im);
    const cmds c = emitted();
    ASSERT_GE(c.size(), 10u) << k.what;
    EXPECT_EQ(c[4], k.combine) << k.what;
    EXPECT_EQ(c[5], k.render) << k.what;
    EXPECT_EQ(c[6], k.load_timg) << k.what;
    EXPECT_EQ(c[9], k.loadblock) << k.what;
  }
}

TEST_F(VxImg, PartOfA4BitImage) {
  im_->bits = 4, im_->width = 64, im_->height = 32;
  // Takes 16 x 10 texels from (8, 4) and draws them 32 x 20 at (50, 60); VxStripArg carries the
  // drawn height and the tint.
  VxImageDrawPart(im_, 8, 4, 16, 10, 50, 60, 32, VxStripArg(20, 1, 2, 3));
  const cmds c = emitted();
  ASSERT_EQ(c.size(), 21u);
  // Loaded as 8-bit texels holding two 4-bit ones each: a row of 64 becomes 32, stored as 31.
  EXPECT_EQ(c[6], (cmd{0xFD880000 | 31, kPixels}));
  EXPECT_EQ(c[9], (cmd{0xF4000000 | 16u << 12 | 16, 0x07000000 | 48u << 12 | 56})) << "s halved";
  EXPECT_EQ(c[12], (cmd{0xF2000000 | 32u << 12 | 16, 96u << 12 | 56}));
  EXPECT_EQ(c[15], (cmd{0xFA00FFFF, 0x010203FF}));
  EXPECT_EQ(c[16], (cmd{0xE4000000 | xy4(82, 80), xy4(50, 60)}));
  // t starts at the part's last row, 4 + 10 - 1 = 13, in 1/32 texels, and steps back 9 rows over
  // 20 lines.
  EXPECT_EQ(c[17], (cmd{0xB4000000, 7u * 32 << 16 | 13 * 32}));
  EXPECT_EQ(c[18], (cmd{0xB3000000, u32(15 * 1024 / 32) << 16 | u16(-9 * 1024 / 20)}));
  D_8028A850 = 0;
  VxImageDrawPart(im_, 8, 4, 16, 10, 50, 60, 1, VxStripArg(20, 1, 2, 3));
  EXPECT_TRUE(emitted().empty()) << "a width that halves to 0";
}

TEST_F(VxImg, FillsCoverTheirEdgesExactly) {
  const cmds open = {{0xE7000000, 0}, {0xBA001402, 0x00300000}, {0xB900031D, 0x0F0A4000}};
  auto fills = [](const cmds& c) {
    cmds out;
    for (const cmd& k : c)
      if (k.w0 >> 24 == 0xF6) out.push_back(k);
    return out;
  };
  auto rect = [](s32 x0, s32 y0, s32 x1, s32 y1) { return cmd{0xF6000000 | xy4(x1, y1), xy4(x0, y0)}; };
  VxFillRect(10, 20, 0, 0, 255, 0, 0);  // one column, one row: lower-right inclusive for the interpreter
  cmds c = emitted();
  EXPECT_EQ(cmds(c.begin(), c.begin() + 3), open);
  // Five bits a channel and a low bit of 1, with the 16-bit colour repeated in both halves: red
  // 255 gives 31 << 11 | 1 = 0xF801.
  EXPECT_EQ(c[3], (cmd{0xF7000000, 0xF801F801}));
  EXPECT_EQ(c[4], rect(10, 20, 10, 20));
  EXPECT_EQ(cmds(c.begin() + 5, c.end()), (cmds{{0xE7000000, 0}, {0xBA001402, 0}}));
  D_8028A850 = 0;
  // Halved to 50 x 30 at (10, 20). Edges are inclusive, so the last column is 10 + 50 - 1 = 59 and
  // the last row 49.
  VxFillFrame(20, 40, 100, 60, 0, 0, 0, 0);
  EXPECT_EQ(fills(emitted()), (cmds{rect(10, 20, 59, 20), rect(10, 49, 59, 49), rect(10, 20, 10, 49),
                                    rect(59, 20, 59, 49)}));
  VxFillPoint(7, 9, 128);
  c = emitted();
  EXPECT_EQ(c[3], (cmd{0xF7000000, 0x84218421}));
  EXPECT_EQ(c[4], rect(3, 4, 3, 4));
}

TEST_F(VxImg, BevelPanel) {
  VxBevelPanel(100, 50, 40, 20, 0, 0, 0, 0x80, 0x8080);
  const u32 grey128 = 0x84218421, light = 0xE739E739, dark = 0x318D318D;
  auto rect = [](s32 x0, s32 y0, s32 x1, s32 y1) { return cmd{0xF6000000 | xy4(x1, y1), xy4(x0, y0)}; };
  // The bevel lies one pixel outside the 40 x 20 panel. Light and dark edges share the corners
  // (140, 49) and (99, 70); the dark ones are drawn later and win there.
  EXPECT_EQ(emitted(), (cmds{
                           {0xE7000000, 0},
                           {0xBA001402, 0x00300000},
                           {0xB900031D, 0x0F0A4000},
                           {0xF7000000, grey128},  // the two fill values: red 0x80, green and blue 0x80
                           rect(100, 50, 139, 69),
                           {0xE7000000, 0},
                           {0xF7000000, light},
                           rect(99, 49, 99, 70),  // left column
                           rect(99, 49, 140, 49), // top row
                           {0xE7000000, 0},
                           {0xF7000000, dark},
                           rect(140, 49, 140, 70),  // right column
                           rect(99, 70, 140, 70),   // bottom row
                           {0xE7000000, 0},
                           {0xBA001402, 0},
                       }));
  // Sunken and unfilled, two pixels of bevel: dark on the top and left.
  VxBevelPanel(100, 50, 40, 20, 2, 1, 1, 0x80, 0x8080);
  const cmds c = emitted();
  // Three commands to open, a colour and 4 rectangles for each shade, one between the shades and
  // two to close.
  ASSERT_EQ(c.size(), 16u);
  EXPECT_EQ(c[3], (cmd{0xF7000000, dark}));
  EXPECT_EQ(c[4], rect(99, 49, 99, 70));
  EXPECT_EQ(c[5], rect(98, 48, 98, 71));
  EXPECT_EQ(c[9], (cmd{0xF7000000, light}));
}
