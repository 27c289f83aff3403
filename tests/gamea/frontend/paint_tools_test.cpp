// The paint shop's canvas model and tools in this process, on the paint
// fixture's car copied into model slot 0: the texel layout, the masked plot,
// lines, the flood fill with its segment cap, rectangles and ovals, the
// cursor, the mixer, the typed text and its stamp, the character table, the
// descriptor checks and the load merge.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gamea/engine/vx_cardraw.h"
#include "gamea/engine/vx_fatal.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/frontend/vx_paint.h"
#include "tests/fixtures/gamea_model.h"
#include "tests/fixtures/gamea_paint.h"

namespace HLV_NS {
namespace {

using texel = std::pair<s32, s32>;

// Each test gets a fresh copy of the car and starts on slot 3 with colour 3 as the current one.
// slot() points the canvas at the decal inside that car, so the load merge test can merge into the
// descriptor's texels and read the result through VxPaintGet.
class VxPaintCanvas : public ::testing::Test {
 protected:
  hlv_romdata_image img = gamea_paint_image();
  // The 0xEE pattern marks a scratch buffer that has not been written, which is how the fill in
  // the current colour is shown to take no copy.
  std::vector<u8> undo = std::vector<u8>(VX_DECAL_BYTES), scratch = std::vector<u8>(VX_DECAL_BYTES, 0xEE);
  std::vector<u8> own;  // a canvas of the test's own
  VxPadState* pad = nullptr;

  // The car must be in memory and D_8028AB08 set before slot(3), because slot() looks the decal up
  // through them.
  void SetUp() override {
    img.install();
    hlv_addr_init();
    hlv_lift();
    const std::vector<u8> car = gamea_paint_car();
    std::memcpy(hlv_ptr32(CAR_SLOT0), car.data(), car.size());
    D_8028AB08 = CAR_SLOT0;
    D_8028DB80[0] = undo.data();
    D_8028DB84[0] = scratch.data();
    D_8028DBBC = 0;
    pad = hlv_pad_rec(0);
    std::memset(pad, 0, sizeof *pad);
    D_8028DAC0 = 0;
    D_8028DB58 = 3;
    slot(3);
  }
  // The ASSERT here returns from slot() alone. A failed lookup is reported, but the calling test
  // carries on with the old palette pointer.
  void slot(s32 s) {
    D_8028DB68 = u8(s);
    vx_paint_point_at(s);
    vx_decal d{};
    ASSERT_TRUE(vx_decal_get(D_8028AB08, s, &d));
    D_8028DB90[0] = d.palette;
  }
  // A w x h canvas of the test's own, exactly its size (ASan sees overruns).
  void own_canvas(s32 w, s32 h, const std::function<s32(s32, s32)>& colour) {
    // Two texels share a byte, so w must be even: a 64 x 64 canvas takes 2048 bytes. The null
    // pointer set below means that no texel is protected.
    own.assign(size_t(w / 2 * h), 0);
    D_8028DB78[0] = own.data();
    D_8028DB7C[0] = nullptr;
    D_8028DB88 = u8(w);
    D_8028DB8C = u8(h);
    // Four screen pixels per texel in each direction, the scale that sx() and sy() rely on.
    D_8028DB94 = {100, 40, 4 * w, 4 * h};
    for (s32 y = 0; y < h; ++y)
      for (s32 x = 0; x < w; ++x) VxPaintPlot(x, y, colour(x, y));
  }
  // A screen point inside texel (x, y).
  s32 sx(s32 x) const { return D_8028DB94.x + 4 * x + 1; }
  // Rows count upwards from the bottom of the rectangle while screen y grows downwards. On a
  // 16-row canvas with its top at 40, row 0 gives 40 + 64 - 1 = 103 and row 15 gives 43.
  s32 sy(s32 y) const { return D_8028DB94.y + D_8028DB94.h - 4 * y - 1; }
  s32 w() const { return D_8028DB88; }
  s32 h() const { return D_8028DB8C; }
  std::vector<u8> bytes() const {
    const u8* t = static_cast<const u8*>(D_8028DB78[0]);
    return std::vector<u8>(t, t + w() / 2 * h());
  }
  // The texels of colour c.
  std::set<texel> of(s32 c) const {
    std::set<texel> s;
    for (s32 y = 0; y < h(); ++y)
      for (s32 x = 0; x < w(); ++x)
        if (VxPaintGet(x, y) == c) s.insert({x, y});
    return s;
  }
  // This goes through VxPaintPlot, so protected texels keep their old colour. A test that needs
  // those changed too must write the bytes directly.
  void clear(s32 c) {
    for (s32 y = 0; y < h(); ++y)
      for (s32 x = 0; x < w(); ++x) VxPaintPlot(x, y, c);
  }
};

// The byte is y * (w / 2) + (x ^ 8 on odd rows) / 2. Slot 3 is 48 wide, so a row takes 24 bytes:
// (8, 1) becomes column 0 and lands in byte 24, while (0, 1) becomes column 8 and lands in byte
// 28.
TEST_F(VxPaintCanvas, TexelsInterleaveOddRowsByEightAndHoldTheEvenTexelHigh) {
  const struct {
    s32 x, y;
    u32 byte;
    bool high;
  } cases[] = {{8, 1, 24, true}, {0, 1, 28, true}, {8, 0, 4, true}, {9, 0, 4, false}, {1, 1, 28, false}};
  for (const auto& c : cases) {
    // Every case starts from zeroed texels, so the loop below also catches a write to a wrong byte
    // or to the other half of the right one.
    std::memset(D_8028DB78[0], 0, size_t(w() / 2 * h()));
    VxPaintPlot(c.x, c.y, 0xA);
    const std::vector<u8> b = bytes();
    for (u32 i = 0; i < b.size(); ++i)
      EXPECT_EQ(b[i], i == c.byte ? (c.high ? 0xA0 : 0x0A) : 0) << c.x << "," << c.y << " byte " << i;
    EXPECT_EQ(VxPaintGet(c.x, c.y), 0xA);
  }
}

TEST_F(VxPaintCanvas, PlotsOutsideTheDecalOrOnMaskedTexelsChangeNothing) {
  const std::vector<u8> before = bytes();
  // 48 and 32 are the first column and row outside. An unchecked (48, 0) would still fall within
  // the buffer, at byte 24 in row 1, so the byte comparison would show it.
  for (const texel& t : {texel{-1, 0}, texel{48, 0}, texel{0, 32}, texel{0, -1}, texel{300, 5}}) VxPaintPlot(t.first, t.second, 9);
  EXPECT_EQ(bytes(), before);
  slot(2);  // all 5s, columns 8..23 of rows 4..11 and (30, 20) protected
  // The first three lie on protected texels, two of them at corners of the block. The other four
  // are direct neighbours, so a mask read one column or row off would change the result.
  for (const texel& t : {texel{8, 4}, texel{23, 11}, texel{30, 20}, texel{7, 4}, texel{24, 11}, texel{31, 20}, texel{8, 12}})
    VxPaintPlot(t.first, t.second, 9);
  EXPECT_EQ(of(9), (std::set<texel>{{7, 4}, {24, 11}, {31, 20}, {8, 12}}));
}

// From (0, 0) to (4, 2) row y is the floor of x * 2 / 4, giving 0, 0, 1, 1, 2; rounding would
// already step up at x = 1. Swapping the ends must give the same texels, so the direction of the
// drag does not matter.
TEST_F(VxPaintCanvas, LinesStepTheMinorAxisByTheFloorOfTheSlope) {
  const struct {
    texel a, b;
    std::set<texel> want;
  } cases[] = {
      {{0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {{4, 2}, {0, 0}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {{0, 3}, {3, 0}, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},  // equal extents: the diagonal whichever end is lower
      {{3, 0}, {0, 3}, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
      {{1, 1}, {1, 4}, {{1, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {{5, 6}, {5, 6}, {{5, 6}}},  // one texel
  };
  for (const auto& c : cases) {
    clear(0);
    VxPaintLine(sx(c.a.first), sy(c.a.second), sx(c.b.first), sy(c.b.second));
    EXPECT_EQ(of(3), c.want) << c.a.first << "," << c.a.second << " to " << c.b.first << "," << c.b.second;
  }
}

TEST_F(VxPaintCanvas, AFillInTheCurrentColourTakesNoScratchCopy) {
  slot(2);
  D_8028DB58 = 5;
  const std::vector<u8> before = bytes();
  VxPaintFloodFill(sx(0), sy(0));
  EXPECT_EQ(bytes(), before);
  EXPECT_EQ(scratch, std::vector<u8>(VX_DECAL_BYTES, 0xEE));
  // Seeds outside the decal (the canvas rectangle's right and top edges) fill nothing.
  D_8028DB58 = 3;
  // The right edge is x + w, which is column w() at four pixels each, one past the last. The top
  // edge is the full height away from the bottom, so it counts as row h(), also one too many.
  VxPaintFloodFill(D_8028DB94.x + D_8028DB94.w, sy(0));
  VxPaintFloodFill(sx(0), D_8028DB94.y);
  EXPECT_EQ(bytes(), before);
}

TEST_F(VxPaintCanvas, AFillReachesPastMaskedTexelsAndLeavesThemTheirColour) {
  // Slot 5 (32 x 16) protects row 3: a fill below it reaches the rows above.
  slot(5);
  // Plotting could not reset row 3, and a different colour there would act as a wall. Once it
  // matches the seed's colour, the fill passes through it and only the writes to it are dropped.
  std::memset(D_8028DB78[0], 0, size_t(w() / 2 * h()));  // the protected row too
  VxPaintFloodFill(sx(4), sy(0));
  for (s32 y = 0; y < h(); ++y)
    for (s32 x = 0; x < w(); ++x) EXPECT_EQ(VxPaintGet(x, y), y == 3 ? 0 : 3) << x << "," << y;
  // A wall of another colour does stop it.
  clear(0);
  // Row 8 differs from the seed's colour 0, so the fill has to end at row 7 and rows 9 and up stay
  // 0.
  for (s32 x = 0; x < w(); ++x) VxPaintPlot(x, 8, 7);
  VxPaintFloodFill(sx(0), sy(0));
  for (s32 y = 9; y < h(); ++y) EXPECT_EQ(VxPaintGet(0, y), 0);
  EXPECT_EQ(VxPaintGet(0, 7), 3);
}

TEST_F(VxPaintCanvas, AnOpenFieldFillsWholeAndACombStopsAtFourHundredPendingSegments) {
  own_canvas(64, 64, [](s32, s32) { return 0; });
  VxPaintFloodFill(sx(10), sy(10));
  EXPECT_EQ(of(3).size(), size_t(64 * 64));
  // Pillars at the odd columns of the odd rows: every row splits into many runs.
  auto comb = [](s32 x, s32 y) { return x & y & 1; };
  // 16 x 16 has 8 open rows and 8 rows of 8 single-texel runs, 72 runs in all. 64 x 64 has 32 + 32
  // * 32 = 1056, enough to pass the cap of 400.
  own_canvas(16, 16, comb);
  VxPaintFloodFill(sx(0), sy(0));
  EXPECT_EQ(of(3).size(), size_t(16 * 16 - 64)) << "a small comb fills whole";
  own_canvas(64, 64, comb);
  VxPaintFloodFill(sx(0), sy(0));
  const size_t filled = of(3).size(), left = of(0).size();
  // More than 64 texels means that the fill got further than one row before it stopped. The sum
  // below shows that each texel outside the pillars is either filled or untouched, with no stray
  // colour: 4096 - 1024 = 3072.
  EXPECT_GT(filled, size_t(64));
  EXPECT_GT(left, size_t(0)) << "the fill stopped with the region partly filled";
  EXPECT_EQ(filled + left, size_t(64 * 64 - 32 * 32));
  EXPECT_EQ(of(1).size(), size_t(32 * 32)) << "the pillars stay";
}

TEST_F(VxPaintCanvas, RectanglesOvalsAndTheirBrushWidths) {
  // FillRect leaves out the row and column of the larger corner.
  clear(0);
  // The larger corner comes first here, so the corners must be sorted before filling. Columns 2 to
  // 4 and rows 2 to 3 remain, six texels.
  VxPaintFillRect(sx(5), sy(4), sx(2), sy(2));
  std::set<texel> want;
  for (s32 y = 2; y < 4; ++y)
    for (s32 x = 2; x < 5; ++x) want.insert({x, y});
  EXPECT_EQ(of(3), want);
  // FrameRect with brush width 0 or 1: the one-texel outline with both ends.
  want.clear();
  // Unlike FillRect, the frame includes the larger corner: columns 2 to 6 and rows 1 to 4, an
  // outline of 14 texels.
  for (s32 x = 2; x <= 6; ++x) want.insert({x, 1}), want.insert({x, 4});
  for (s32 y = 1; y <= 4; ++y) want.insert({2, y}), want.insert({6, y});
  for (s32 width : {0, 1}) {
    clear(0);
    D_8028D4A0[2] = width;  // size 0's preset
    VxPaintFrameRect(sx(2), sy(1), sx(6), sy(4));
    EXPECT_EQ(of(3), want) << "brush " << width;
  }
  // An oval of no height still spans a row either side of its centre.
  clear(0);
  // Both points have row 10, so the height is zero. The width still leaves out the larger end,
  // column 18, as FillRect does.
  VxPaintFillOval(sx(10), sy(10), sx(18), sy(10));
  const std::set<texel> oval = of(3);
  ASSERT_FALSE(oval.empty());
  std::set<s32> rows;
  for (const texel& t : oval) {
    rows.insert(t.second);
    EXPECT_GE(t.first, 10);
    EXPECT_LT(t.first, 18);
  }
  EXPECT_EQ(rows, (std::set<s32>{9, 10, 11}));
}

TEST_F(VxPaintCanvas, TheCursorStaysOnTheScreenAndTheDpadStepsOnePixelInsideTheDeadZone) {
  // With both thresholds at 0.3, the cases with 0.2 and 0.1 on the stick must not move the cursor
  // by it; just the pressed bits do. A full push of 1.0 moves y from 30 to 22, eight pixels up in
  // one call.
  D_802AB20C = 0.3f;
  D_802AB210 = 0.3f;
  const struct {
    s32 x0, y0;
    // These are stick positions and hide the fixture's sx() and sy() inside this struct. Positive
    // y on the stick moves the cursor up, towards smaller screen y.
    f32 sx, sy;
    u32 pressed;
    s32 x, y;
  } cases[] = {
      {605, 400, 1.0f, 0, 0, 609, 400},  {33, 30, -1.0f, 1.0f, 0, 31, 22}, {300, 455, 0, -1.0f, 0, 300, 458},
      {609, 458, 0.2f, 0, 0x201, 609, 458}, {300, 200, 0.2f, 0.1f, 0x001 | 0x402, 301, 201},
      {300, 200, 0, 0, 0x800 | 0x108, 299, 199},
  };
  for (const auto& c : cases) {
    D_8028D110.x = c.x0;
    D_8028D110.y = c.y0;
    pad->x = c.sx;
    pad->y = c.sy;
    pad->pressed = c.pressed;
    VxPaintStickMove();
    EXPECT_EQ(D_8028D110.x, c.x) << c.x0 << "," << c.y0;
    EXPECT_EQ(D_8028D110.y, c.y) << c.x0 << "," << c.y0;
  }
}

TEST_F(VxPaintCanvas, TheMixerDoublesColourOneIntoColourZeroAndBothBodyPalettesAndCancelRestores) {
  slot(2);
  u8* pal = static_cast<u8*>(D_8028DB90[0]);
  u8* body0 = vx_decal_body_palette(D_8028AB08, 0);
  u8* body1 = vx_decal_body_palette(D_8028AB08, 1);
  ASSERT_TRUE(body0 && body1);
  // The pointers refer to live palettes that the mixer rewrites, so the comparisons need copies
  // taken beforehand. A palette is 32 bytes, two for each of its 16 colours.
  const std::vector<u8> pal0(pal, pal + 32), b0(body0, body0 + 32), b1(body1, body1 + 32);
  VxPaintPaletteLoad();
  // The value is set before the mixer opens because a cancel returns to what colour 1 held at that
  // moment. From 120, three steps of 4 go to 124, then 128 held at 127, then 127 again.
  D_80369B98[1].r = 120;
  D_8028DB58 = 1;
  vx_paint_mixer_open();
  D_8028DCE0 = 0;
  for (s32 i = 0; i < 3; ++i) {
    pad->pressed = 0x01;  // right: +4
    VxPaintColourMix();
  }
  EXPECT_EQ(D_80369B98[1].r, 127) << "colour 1 stops at 127";
  EXPECT_EQ(D_80369B98[0].r, 255) << "colour 0 is colour 1 doubled";
  // Red sits in the top five bits of an entry's first byte: 255 >> 3 is 31 for colour 0 and 127 >>
  // 3 is 15 for colour 1.
  EXPECT_EQ(pal[0] >> 3, 31);
  EXPECT_EQ(pal[2] >> 3, 15);
  // The first body palette takes colours 0 and 1, four bytes, and the second takes colour 0 alone,
  // two bytes. The remaining entries of both must stay as they were.
  EXPECT_EQ(std::vector<u8>(body0, body0 + 4), std::vector<u8>(pal, pal + 4));
  EXPECT_EQ(std::vector<u8>(body0 + 4, body0 + 32), std::vector<u8>(b0.begin() + 4, b0.end()));
  EXPECT_EQ(std::vector<u8>(body1, body1 + 2), std::vector<u8>(pal, pal + 2));
  EXPECT_EQ(std::vector<u8>(body1 + 2, body1 + 32), std::vector<u8>(b1.begin() + 2, b1.end()));
  pad->pressed = 0x20;  // B: cancel
  VxPaintColourMix();
  EXPECT_EQ(D_8028DBD4, 0);
  EXPECT_EQ(D_80369B98[1].r, 120);
  // Colour 0 is worked out again from the restored colour 1, as 2 * 120 + 1 = 241; 127 gave 255 by
  // the same rule.
  EXPECT_EQ(D_80369B98[0].r, 241);
  EXPECT_EQ(pal[2] >> 3, 120 >> 3);
  EXPECT_EQ(pal[0] >> 3, 241 >> 3);
  EXPECT_EQ(std::vector<u8>(pal + 4, pal + 32), std::vector<u8>(pal0.begin() + 4, pal0.end()));
  EXPECT_EQ(std::vector<u8>(body0, body0 + 4), std::vector<u8>(pal, pal + 4));
}

class VxPaintText : public VxPaintCanvas {
 protected:
  static constexpr u32 kFont = 0x80500000;
  void SetUp() override {
    VxPaintCanvas::SetUp();
    const std::vector<u8> font = gamea_paint_font();  // the font's texels, as its load leaves them
    std::memcpy(hlv_ptr32(kFont), font.data(), font.size());
    D_8028D2C0.pixels = kFont;
    // The key positions must be set before type() runs, since it reads them to place the cursor.
    vx_paint_keys_place();
    vx_paint_text_clear();
  }
  // Types one key the way a player does: the cursor goes four pixels inside the key's corner, the
  // button bit is set, and the keyboard runs once.
  void type(s32 k) {
    const VxPaintKey& key = D_8028D540[k];
    D_8028D110.x = key.x + 4;
    D_8028D110.y = key.y + 4;
    pad->pressed = 0x10;
    VxPaintKeyboard();
  }
  std::string text() const { return std::string(D_80369EA8, strnlen(D_80369EA8, 16)); }
};

TEST_F(VxPaintText, DeletingGivesBackTheWidthsTypingGave) {
  slot(0);  // 64 texels wide
  const s32 keys[] = {3, 5, 0, 7, 1, 4};
  // widths[n] is the width after n characters, so the delete loop can walk the same list
  // backwards. A delete that forgot the insets or the kerning of a join would drift from it.
  std::vector<s32> widths = {0};
  for (s32 k : keys) {
    type(k);
    widths.push_back(D_8028DBAC);
  }
  EXPECT_EQ(text(), "DFAHBE");
  // D (3) then F (5): both insets 1 at the join, the kerning takes 1.
  EXPECT_EQ(widths[2], 3 + (3 + 5 % 3) + 2 - 1);
  for (s32 n = 5; n >= 0; --n) {
    type(VX_KEY_DELETE);
    EXPECT_EQ(D_8028DBAC, widths[size_t(n)]) << n << " characters";
  }
  EXPECT_EQ(text(), "");
  type(VX_KEY_DELETE);  // nothing left to delete
  EXPECT_EQ(D_8028DBA8, 0);
  EXPECT_EQ(D_8028DBAC, 0);
}

TEST_F(VxPaintText, ASixteenthCharacterAndOneWiderThanTheDecalAreRefused) {
  // Fifteen As need 3 + 14 * 5 = 73 texels, more than the 64 of the widest decal, so the width is
  // forced up to let the character limit refuse the sixteenth.
  D_8028DB88 = 200;  // wide enough for fifteen
  for (s32 i = 0; i < 16; ++i) type(0);
  EXPECT_EQ(D_8028DBA8, VX_PAINT_TEXT_MAX);
  EXPECT_EQ(text(), std::string(15, 'A'));
  // Switching slots brings the real width back. The three As take 13 texels and a fourth would
  // make 18, over the 16 available.
  slot(9);  // 16 wide: A, A, A (3 + 5 + 5) then no room for a fourth
  vx_paint_text_clear();
  for (s32 i = 0; i < 4; ++i) type(0);
  EXPECT_EQ(text(), "AAA");
  EXPECT_EQ(D_8028DBAC, 13);
}

TEST_F(VxPaintText, TheShadowPassDrawsBeneathTheTextOneTexelRightAndDown) {
  slot(3);
  type(2);  // C: width 5, its glyph an L (a column of 8 and the bottom row of 5)
  ASSERT_EQ(D_8028DBAC, 5);
  D_8028DB58 = 3;
  D_8028DB5C = 9;
  const s32 x = sx(20), y = sy(10) - 1;  // the stamp takes the point one pixel lower
  // Half of width 5 is 2, so the text starts at column 20 - 2 + 1 = 19. The L covers column 19 in
  // rows 10 to 17 and row 10 up to column 23.
  const s32 x0 = 20 - (5 >> 1) + 1, y0 = 10;
  std::set<texel> ink, shadow;
  for (s32 r = 0; r < 8; ++r) ink.insert({x0, y0 + r});
  for (s32 c = 0; c < 5; ++c) ink.insert({x0 + c, y0});
  // Down is y - 1 because rows count from the bottom. The shadow of (19, 11) would fall on (20,
  // 10), which is ink, so that texel keeps the text colour.
  for (const texel& t : ink)
    if (!ink.count({t.first + 1, t.second - 1})) shadow.insert({t.first + 1, t.second - 1});
  for (u8 with : {0, 1}) {
    clear(0);
    D_8028CF2C = with;
    VxPaintTextStamp(x, y);
    EXPECT_EQ(of(3), ink) << "shadow " << int(with);
    EXPECT_EQ(of(9), with ? shadow : std::set<texel>{}) << "shadow " << int(with);
  }
}

// Digits start at 16 and letters at 26, so 25 gives '9' and 51 gives 'Z'. Position 0 gives 0, the
// end of a string, while positions without a character give a space.
TEST(VxPaintCharset, PositionsMapToDigitsLettersPunctuationAndSpaces) {
  const struct {
    s32 pos, chr;
  } cases[] = {{-1, 32}, {0, 0}, {1, 32}, {15, 32}, {16, '0'}, {25, '9'}, {26, 'A'}, {51, 'Z'}, {52, 33}, {62, 58},
               {HLV_BY_BUILD(66, 149), 32}};
  for (const auto& c : cases) EXPECT_EQ(VxPaintCharset(c.pos), c.chr) << c.pos;
}

// ---- the descriptor ----

TEST_F(VxPaintCanvas, DamagedDescriptorsAreRefusedWithTheirReason) {
  auto at = [](u32 off) { return static_cast<u8*>(hlv_ptr32(CAR_SLOT0 + off)); };
  auto put32 = [&](u32 off, u32 v) { hlv_put_be32(at(off), v); };
  auto put16 = [&](u32 off, u16 v) { at(off)[0] = u8(v >> 8), at(off)[1] = u8(v); };
  // An entry is 36 bytes with its texel pointer at 0, palette pointer at 4, width at 12 and height
  // at 14. The pointer to the entry table is at offset 20 of the car and the one to the mask table
  // at 284. The end is the first address past memory.
  const u32 entry = kPaintEntries, end = 0x80000000u + HLV_RDRAM_SIZE;
  const struct {
    const char* what;
    std::function<void()> damage;
    const char* reason;
  } cases[] = {
      {"the table past memory", [&] { put32(20, end - 8); }, "decal entry outside memory"},
      {"a slot's entry index far out", [&] { at(272 + 4)[0] = 255, put32(20, end - 36 * 200); }, "decal entry outside memory"},
      {"a width of 40", [&] { put16(entry + 36 * 3 + 12, 40); }, "multiple of 16"},
      {"64 x 65 texels", [&] { put16(entry + 36 * 4 + 12, 64), put16(entry + 36 * 4 + 14, 65); }, "larger than 2048"},
      {"a 64 x 64 door (65 note rows)", [&] { put16(entry + 12, 64), put16(entry + 14, 64); }, "note part larger"},
      {"texels past memory", [&] { put32(entry + 36 * 4, end - 100); }, "decal texels outside memory"},
      {"a palette past memory", [&] { put32(entry + 36 * 5 + 4, end - 8); }, "decal palette outside memory"},
      {"a body texture's palette", [&] { put32(entry + 36 * 11 + 4, 0x90000000u); }, "decal palette outside memory"},
      {"a mask past memory", [&] { put32(kPaintMasks + 4 * 2, end - 4); }, "decal mask outside memory"},
      {"the mask table past memory", [&] { put32(284, end - 2); }, "mask table outside memory"},
      {"eight slots of 2048 bytes", [&] {
         // At 64 x 64 each slot takes exactly 2048 bytes and passes the limit for one decal. Only
         // the sum, 16384 bytes for these eight, is too large.
         for (u32 s = 2; s < 10; ++s) put16(entry + 36 * s + 12, 64), put16(entry + 36 * s + 14, 64);
       }, "larger than their note"},
  };
  const std::vector<u8> car = gamea_paint_car();
  // The undamaged car must pass first; otherwise a refusal below would prove nothing about the
  // damage.
  EXPECT_EQ(vx_decal_check(CAR_SLOT0), 1);
  EXPECT_EQ(vx_decal_check(end - 100), 0) << "a descriptor past memory";
  for (const auto& c : cases) {
    // Restoring the car each time keeps the damage of one case out of the next.
    std::memcpy(hlv_ptr32(CAR_SLOT0), car.data(), car.size());
    c.damage();
    // Replaces the message left by the case before, so a check that gives no reason cannot match
    // an old one.
    VxFatal("");
    EXPECT_EQ(vx_decal_check(CAR_SLOT0), 0) << c.what;
    ASSERT_TRUE(D_8028A88C[0]);
    EXPECT_NE(std::string(static_cast<const char*>(D_8028A88C[0])).find(c.reason), std::string::npos)
        << c.what << ": " << static_cast<const char*>(D_8028A88C[0]);
  }
}

TEST_F(VxPaintCanvas, TheLoadMergeKeepsMaskedTexels) {
  for (s32 s : {2, 5, 3}) {
    vx_decal d{};
    ASSERT_TRUE(vx_decal_get(D_8028AB08, s, &d));
    slot(s);
    const std::vector<u8> before = bytes();
    // 0xC6 holds 12 in its high half and 6 in its low half, so a copied texel reads 12 at an even
    // column and 6 at an odd one.
    const std::vector<u8> src(before.size(), 0xC6);
    vx_decal_merge(d.texels, src.data(), d.mask, d.w, vx_decal_rows(s, d.h));
    const std::vector<u8> mask = gamea_paint_mask(s);
    for (s32 y = 0; y < h(); ++y)
      for (s32 x = 0; x < w(); ++x) {
        // A byte is copied when either of its texels is unprotected.
        auto masked = [&](s32 c) { return !mask.empty() && (mask[size_t(y * ((w() + 7) / 8) + c / 8)] >> (7 - (c & 7)) & 1); };
        // The merge works on whole bytes, so a protected texel survives only if its partner x ^ 1
        // is protected too. In slot 2, (30, 20) is protected but (31, 20) is not, so both are
        // overwritten.
        const bool kept = masked(x) && masked(x ^ 1);
        const u8 b = before[size_t(y * (w() / 2) + ((x ^ ((y & 1) * 8)) / 2))];
        const s32 old = x & 1 ? b & 15 : b >> 4;
        EXPECT_EQ(VxPaintGet(x, y), kept ? old : (x & 1 ? 6 : 12)) << "slot " << s << " " << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace HLV_NS
