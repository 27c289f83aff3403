// The text printer: escapes and colours, measuring, alignment,
// the two sheets and glyphs the tables do not hold.
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_text.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"

using namespace HLV_NS;

namespace {

class VxText : public Engine {
 protected:
  u8* mark_ = nullptr;
  void SetUp() override {
    Engine::SetUp();
    // Glyph g spans columns 10 g .. 10 g + 10 on both sheets (11 wide); 'A' is
    // glyph 30 (first band), '%' glyph 5 (second band), '1' and '2' glyphs 40
    // and 41, 'Z' a glyph past the edge table.
    for (u32 g = 0; g < VX_FONT_EDGES; ++g) D_802A187C[g] = D_802A17A0[g] = s32(10 * g);
    D_802A1740['A' - 33] = 30;
    D_802A1740['%' - 33] = 5;
    D_802A1740['1' - 33] = 40;
    D_802A1740['2' - 33] = 41;
    D_802A1740['Z' - 33] = 200;
    D_8028BDCC = 0, D_8028BDC0[0] = 0, D_8028BDC8 = 0;
    VxTextAlignLeft();
    VxTextSetFont(11);
    VxFrameBegin(0);
    mark_ = static_cast<u8*>(D_8028A858[0]);
  }
  cmds emitted() {
    cmds c = since(mark_);
    mark_ = static_cast<u8*>(D_8028A858[0]);
    return c;
  }
  static std::vector<cmd> of(const cmds& c, u32 op) {
    std::vector<cmd> out;
    for (const cmd& k : c)
      if (k.w0 >> 24 == op) out.push_back(k);
    return out;
  }
  // Left and right edges of the texture rectangles, in pixels.
  static std::vector<std::pair<u32, u32>> spans(const cmds& c) {
    std::vector<std::pair<u32, u32>> out;
    for (const cmd& k : of(c, 0xE4)) out.push_back({(k.w1 >> 12 & 0xFFF) / 4, (k.w0 >> 12 & 0xFFF) / 4});
    return out;
  }
};

}  // namespace

TEST_F(VxText, ColourEscapesAndTheDefaultColours) {
  VxTextPrint("%ry12", 20, 30);
  const cmds c = emitted();
  EXPECT_EQ(of(c, 0xFB).front(), (cmd{0xFB000000, 0xC80000FF})) << "the default environment colour";
  EXPECT_EQ(of(c, 0xFA).front(), (cmd{0xFA000000, 0xE6E600FF}));
  EXPECT_EQ(of(c, 0xFA).back(), (cmd{0xFA000000, 0xBE0000FF})) << "r: primitive (190, 0, 0)";
  EXPECT_EQ(of(c, 0xFB).back(), (cmd{0xFB000000, 0xD2BE00FF})) << "y: environment (210, 190, 0)";
  EXPECT_EQ(spans(c).size(), 2u) << "only the text's two glyphs";

  VxTextSetColours(1, 2, 3, 4, 5, 6);
  VxTextPrint("%zq1", 20, 30);  // letters missing from the table change nothing
  const cmds d = emitted();
  EXPECT_EQ(of(d, 0xFB), (std::vector<cmd>{{0xFB000000, 0x010203FF}, {0xFB000000, 0x010203FF}}));
  EXPECT_EQ(of(d, 0xFA), (std::vector<cmd>{{0xFA000000, 0x040506FF}, {0xFA000000, 0x040506FF}}));
  EXPECT_EQ(spans(d).size(), 1u);

  VxTextPrint("%i%n1%", 20, 30);  // markers draw nothing; a trailing per cent is a glyph
  const cmds e = emitted();
  ASSERT_EQ(of(e, 0xF4).size(), 2u);
  EXPECT_EQ(of(e, 0xF4)[1], (cmd{0xF4000000 | 200u << 12 | 80, 0x07000000 | 244u << 12 | 160}))
      << "per cent: glyph 5, second band";
  VxTextPrint("1%A", 20, 30);  // per cent and one letter at the end: both characters
  EXPECT_EQ(spans(emitted()).size(), 3u);
#if !HLV_JPN
  // USA data: "%j" is a colour escape whose first letter is missing.
  VxTextPrint("%j1A", 20, 30);
  const cmds f = emitted();
  EXPECT_EQ(of(f, 0xFB).back(), (cmd{0xFB000000, 0xFFFFFFFF})) << "environment by '1'";
  EXPECT_EQ(spans(f).size(), 1u);
#endif
}

// Every glyph here spans 10 edge columns: it measures s x (10 - 6 + 3) / 20 on
// the small sheet and s x (10 - 6) / 40 on the large one (s the scaled size);
// a space and a byte below '!' as a signed byte measure s x 12 / 40.
TEST_F(VxText, WidthByTheMeasuresOwnRules) {
  struct c {
    s32 size, res;
    const char* text;
    s32 width;
  } cases[] = {
      {11, 0, "A A", 3 + 3 + 3},         {11, 0, "A\x01" "A", 3 + 3 + 3}, {11, 0, "A\x90" "A", 3 + 3 + 3},
      {11, 1, "A1 2", (7 + 7 + 6 + 7) / 2}, {26, 0, "%ww12 A", 2 + 2 + 7 + 2}, {13, 1, "Z1Z", 2 / 2},
      {30, 1, "%%1\x90" "A", (6 + 6 + 18 + 6) / 2}, {11, 0, "%zq1%i%n", 3}, {11, 0, "1%A", 3 + 3 + 3},
      {11, 0, "", 0},                      {11, 0, "Z", 0},  // a glyph past the edge table has no width
  };
  for (const auto& k : cases) {
    D_8028A850 = k.res;
    EXPECT_EQ(VxTextWidth(k.text, k.size), k.width) << k.text << " at " << k.size << " shift " << k.res;
  }
  D_8028A850 = 0;
  // The printer advances a space one pixel more and skips the other bytes:
  // the last glyph of "A A" starts at 3 + 4, of "A\x01A" at 3.
  for (const char* t : {"A A", "A\x01" "A"}) {
    emitted();
    VxTextPrint(t, 0, 100);
    EXPECT_EQ(spans(emitted()).back().first, t[1] == ' ' ? 7u : 3u) << t;
  }
}

TEST_F(VxText, AlignmentSheetsAndClipping) {
  VxTextSetFont(26);
  VxTextAlignRight();
  VxTextPrint("AA", 200, 100);
  const s32 w = VxTextWidth("AA", 26);
  EXPECT_EQ(D_803519D0[0], 200 - w) << "the measured end at x";
  cmds c = emitted();
  EXPECT_EQ(of(c, 0xFD)[0], (cmd{0xFD100000, VX_FONT_LARGE_PAL}));
  EXPECT_EQ(of(c, 0xFD)[1], (cmd{0xFD680000 | 703, VX_FONT_LARGE_TEXELS}));
  VxTextAlignCentre();
  VxTextPrint("AA", 200, 100);
  EXPECT_EQ(D_803519D0[0], 200 - (w >> 1));
  emitted();
  VxTextAlignRight();
  VxTextPrint("AA", INT32_MIN + 1, 100);  // a position from damaged data
  EXPECT_EQ(D_803519D0[0], INT32_MAX - w + 2) << "wrapped as the console's subtract";
  emitted();
  VxTextAlignLeft();
  VxTextSetFont(11);
  VxTextAltBlendOn();
  VxTextPrint("A", -3, 5);  // clipped on the left and the top
  c = emitted();
  VxTextAltBlendOff();
  EXPECT_EQ(of(c, 0xFC)[0], (cmd{0xFC317E02, 0x51FEF3FA}));
  EXPECT_EQ(of(c, 0xFD)[0], (cmd{0xFD100000, VX_FONT_SMALL_PAL_ALT}));
  EXPECT_EQ(of(c, 0xFD)[1], (cmd{0xFD680000 | 391, VX_FONT_SMALL_TEXELS}));
  const cmd r = of(c, 0xE4)[0];
  EXPECT_EQ(r.w1, 0u) << "clamped at 0, 0";
  EXPECT_EQ(r.w0 & 0xFFFFFF, u32(3 * 4) << 12 | 8 * 4) << "from (-3, -3), 6 x 11";
  const cmd half1 = of(c, 0xB4)[0], half2 = of(c, 0xB3)[0];
  const s32 dsdx = s16(half2.w1 >> 16), dtdy = s16(half2.w1);
  EXPECT_EQ(dsdx, (11 << 10) / 6);
  EXPECT_EQ(s16(half1.w1 >> 16), 16 + ((3 * dsdx) >> 5)) << "s moved by the clipped width";
  EXPECT_EQ(s16(half1.w1), 20 * 32 - 16 + ((3 * dtdy) >> 5)) << "t moved by the clipped height";
}

TEST_F(VxText, GlyphsOfNoWidthAfterScalingDrawNothing) {
  const struct {
    const char* what;
    s32 size, edge31;  // 'A' spans edges 30 .. 31
    size_t rects;      // of "A1"
  } cases[] = {
      {"11 texels at size 1 scale to 0", 1, 310, 0},
      {"edges one apart backwards: width 0", 11, 299, 1},
      {"edges reversed: a negative width", 11, 100, 1},
  };
  for (const auto& k : cases) {
    D_802A187C[31] = D_802A17A0[31] = k.edge31;
    VxTextSetFont(k.size);
    VxTextPrint("A1", 20, 30);
    EXPECT_EQ(spans(emitted()).size(), k.rects) << k.what;
    D_802A187C[31] = D_802A17A0[31] = 310;
  }
}
