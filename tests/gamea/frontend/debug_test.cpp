// The debug printer: glyphs with their dark outline written into the frame
// buffer not on screen, case folding, line feeds, and the clip at the frame
// buffer's edges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gamea/console/hlv_boot.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/frontend/vx_debug.h"
#include "tests/fixtures/gamea_romdata.h"

namespace HLV_NS {
namespace {

constexpr u32 kFb = 0x80100000, kShown = 0x80200000;
constexpr u16 kColour = 0xF801;

// Glyph 'A' (33) is a 5 x 7 frame; glyph 'B' a single centre pixel.
void add_glyph(hlv_romdata_image& img, s32 c, const char* rows) {
  for (s32 i = 0; i < 35; i++) img.be16(VX_DBG_FONT + 70 * (c - 32) + 2 * i, rows[i] == '#' ? 1 : 0);
}

class VxDebug : public ::testing::Test {
 protected:
  hlv_romdata_image img{false};
  void SetUp() override {
    add_glyph(img, 'A', "#####" "#...#" "#...#" "#...#" "#...#" "#...#" "#####");
    add_glyph(img, 'B', "....." "....." "....." "..#.." "....." "....." ".....");
    img.install();
    hlv_addr_init();
    hlv_lift();
    D_8028AAB0 = 320;
    D_8028AAB4 = 240;
    D_8028A850 = 0;
    D_8028A85C = 0;
    D_8031AA28[0] = kShown;
    D_8031AA28[1] = kFb;
    memset(hlv_ptr32(kFb), 0x77, 320 * 240 * 2 + 64);
    D_8028DDD0 = 16;
    D_8028DDD4 = 16;
    D_8028DDD8 = 0;
    D_8028DDDC = kColour;
  }
  u16 px(s32 x, s32 y) { return hlv_be16(static_cast<u8*>(hlv_ptr32(kFb)) + 2 * (320 * y + x)); }
  // The cell of a glyph at (x, y) as text: # colour, o outline, . untouched.
  std::string cell(s32 x, s32 y) {
    std::string s;
    for (s32 r = -1; r <= 7; r++) {
      for (s32 c = -1; c <= 5; c++) {
        const u16 v = px(x + c, y + r);
        s += v == kColour ? '#' : v == VX_DBG_OUTLINE ? 'o' : v == 0x7777 ? '.' : '?';
      }
      s += '\n';
    }
    return s;
  }
};

TEST_F(VxDebug, GlyphsWithOutlineLowerCaseAsUpperAndTheCursorAfter) {
  VxDebugPrint("A b");
  EXPECT_EQ(cell(16, 16), "ooooooo\no#####o\no#ooo#o\no#o.o#o\no#o.o#o\no#o.o#o\no#ooo#o\no#####o\nooooooo\n");
  EXPECT_EQ(cell(28, 16), ".......\n.......\n.......\n..ooo..\n..o#o..\n..ooo..\n.......\n.......\n.......\n");
  EXPECT_EQ(D_8028DDD0, 34);
  EXPECT_EQ(D_8028DDD4, 16);
  EXPECT_EQ(hlv_be16(static_cast<u8*>(hlv_ptr32(kShown))), 0) << "the frame on screen is left alone";
}

TEST_F(VxDebug, LineFeedsAndEmptyTexts) {
  D_8028DDD0 = 100;
  VxDebugPrint("");
  EXPECT_EQ(D_8028DDD0, 100);
  VxDebugPrint("A\n");
  EXPECT_EQ(D_8028DDD0, 16);
  EXPECT_EQ(D_8028DDD4, 24);
  D_8028A850 = 1;  // high resolution: wider cells, lower lines, column 64
  D_8028AAB0 = 320;
  VxDebugPrint("AB\n");
  EXPECT_EQ(D_8028DDD0, 64);
  EXPECT_EQ(D_8028DDD4, 33);
}

TEST_F(VxDebug, TextPastTheEdgesIsClipped) {
  u8* end = static_cast<u8*>(hlv_ptr32(kFb)) + 320 * 240 * 2;
  D_8028DDD0 = 316;
  D_8028DDD4 = 236;
  VxDebugPrint(std::string(200, 'A').c_str());
  EXPECT_EQ(px(319, 236), kColour) << "the part inside is drawn";
  EXPECT_EQ(px(0, 237), 0x7777) << "nothing wraps to the next line";
  for (s32 i = 0; i < 64; i++) ASSERT_EQ(end[i], 0x77) << "nothing past the frame buffer, byte " << i;
  D_8028DDD0 = -3;
  D_8028DDD4 = -5;
  VxDebugPrint("A");
  EXPECT_EQ(px(1, 1), kColour);
}

}  // namespace
}  // namespace HLV_NS
