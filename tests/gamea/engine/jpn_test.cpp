// What only the PAL/Japan build has: the Japanese glyph cache filled while a
// frame is printed and loaded from the cartridge at its end, and 2D images of
// 4-bit texels drawn through a palette.
#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_image.h"
#include "gamea/engine/vx_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine_fixture.h"
#include "tests/fixtures/gamea_dl.h"

using namespace HLV_NS;

static_assert(HLV_JPN, "this suite is built for the PAL/Japan data");

namespace {

class VxJp : public Engine {
 protected:
  // The cartridge from the glyph offset table on: 209 big-endian words, then
  // the glyphs.
  std::vector<u8> file_ = std::vector<u8>(u32(VX_JP_ROM) - HLV_CART_BASE + 0x8000, 0);
  u8* mark_ = nullptr;

  void SetUp() override {
    Engine::SetUp();
    cartridge(file_);
    for (u32 g = 0; g < VX_FONT_EDGES; ++g) D_802A187C[g] = D_802A17A0[g] = s32(10 * g);
    VxTextAlignLeft();
    VxTextSetFont(20);
    VxJpGlyphReset();
    VxFrameBegin(0);
    mark_ = static_cast<u8*>(D_8028A858[0]);
  }
  void TearDown() override { hlv_romdata = hlv_romdata_end = nullptr; }
  cmds emitted() {
    cmds c = since(mark_);
    mark_ = static_cast<u8*>(D_8028A858[0]);
    return c;
  }
  // Offset word i of the table (negative: the glyph is stored unpacked).
  void offset(u32 i, s32 v) {
    u8* p = &file_[u32(VX_JP_ROM) - HLV_CART_BASE + 4 * i];
    hlv_put_be32(p, u32(v));
  }
  void glyph_bytes(u32 at, u32 n, u8 v) { memset(&file_[u32(VX_JP_ROM) - HLV_CART_BASE + at], v, n); }
  static u32 slot(u32 b) { return jpn_D_8028DF54 + VX_JP_SLOT * b; }
  static const u8* slot_px(u32 b) { return hlv_rdram + (slot(b) & 0x7FFFFF); }
  static std::vector<u32> glyph_images(const cmds& c) {
    std::vector<u32> out;
    for (const cmd& k : c)
      if (k.w0 == (0xFD680000u | 35)) out.push_back(k.w1);
    return out;
  }
};

bool all(const u8* p, u32 n, u8 v) {
  for (u32 i = 0; i < n; ++i)
    if (p[i] != v) return false;
  return true;
}

TEST_F(VxJp, GlyphsTakeSlotsInPrintOrderAndLoadAtTheFrameEnd) {
  constexpr u32 kTable = 4 * VX_JP_WORDS;
  offset(5, -s32(kTable)), offset(6, kTable + VX_JP_SLOT);  // glyph 5 unpacked, a whole slot
  glyph_bytes(kTable, VX_JP_SLOT, 0xAB);
  offset(7, kTable + VX_JP_SLOT + 2000);                     // glyph 6: longer than a slot
  offset(8, kTable);                                         // glyph 7: negative length
  offset(207, -s32(kTable)), offset(208, kTable + 8);        // glyph 207: the last with a pair
  glyph_bytes(kTable, 8, 0xAB);

  VxTextPrint("%j\x05\x06\x05\x07\xCF\xD0\xFF%e\x41", 20, 40);
  const cmds c = emitted();
  EXPECT_EQ(glyph_images(c), (std::vector<u32>{slot(1), slot(2), slot(1), slot(3), slot(4)}))
      << "bytes 208 and up draw nothing";
  EXPECT_EQ(VxTextWidth("%j\x05\xD0\xFF", 20), 3 * 14) << "but measure as Japanese glyphs";

  memset(hlv_rdram + (slot(2) & 0x7FFFFF), 0x55, VX_JP_SLOT);  // what the slot held before
  VxJpGlyphLoad();
  EXPECT_TRUE(all(slot_px(1), VX_JP_SLOT, 0xAB)) << "unpacked glyph read whole";
  EXPECT_TRUE(all(slot_px(2), VX_JP_SLOT, 0)) << "over-long glyph left blank";
  EXPECT_TRUE(all(slot_px(3), VX_JP_SLOT, 0)) << "negative length left blank";
  EXPECT_TRUE(all(slot_px(4), 8, 0xAB));
  EXPECT_EQ(slot_px(4)[8], 0);
  EXPECT_EQ(jpn_D_80351F50[1], 5);
  EXPECT_EQ(jpn_D_8028DF60, 1) << "the offset table is read once";
}

// A Japanese glyph measures 14 x s / 20 on the small sheet (drawn it advances
// (36 - 4) x s / 40) and 29 x s / 40 on the large one; after "%e" the Latin
// rules again (a glyph of 10 edge columns: 7 x s / 20 on the small sheet).
TEST_F(VxJp, JapaneseGlyphsMeasureByTheirSheet) {
  const struct {
    s32 size;
    const char* text;
    s32 width;
  } cases[] = {{20, "%j\x05\x06", 28}, {11, "%j\x05", 7},         {26, "%j\x05", 18},
               {20, "%j%%", 14},       {20, "%j\x05%eA", 14 + 7}, {20, "A %j\x05", 7 + 6 + 14}};
  for (const auto& c : cases) EXPECT_EQ(VxTextWidth(c.text, c.size), c.width) << c.text << " at " << c.size;
  VxTextPrint("%j\x05\x06", 0, 100);
  std::vector<u32> lefts;
  for (const cmd& k : emitted())
    if (k.w0 >> 24 == 0xE4) lefts.push_back((k.w1 >> 12 & 0xFFF) / 4);
  EXPECT_EQ(lefts, (std::vector<u32>{0, 16})) << "drawn, the first glyph advances 16";
}

TEST_F(VxJp, AFullCacheGivesTheBlankSlotAndLoadsNothingThere) {
  const u32 slots = u32(jpn_D_8028DF5C), blank = slots - 1;
  ASSERT_EQ(slots, (VX_JP_CACHE_END - VX_JP_CACHE) / VX_JP_SLOT);
  // Glyphs 1 and 150 are 64 unpacked bytes of 0x77; 150 comes too late for a
  // slot. (Byte 0 ends a string: it never takes a slot.)
  constexpr s32 kTable = 4 * VX_JP_WORDS;
  offset(1, -kTable), offset(2, kTable + 64);
  offset(150, -kTable), offset(151, kTable + 64);
  glyph_bytes(kTable, 64, 0x77);

  std::vector<u32> got;
  for (u32 b = 1; b <= 200; ++b) got.push_back(VxJpGlyphSlot(s32(b)));
  for (u32 b = 1; b < blank; ++b) EXPECT_EQ(got[b - 1], slot(b)) << b;
  for (u32 b = blank; b <= 200; ++b) EXPECT_EQ(got[b - 1], slot(blank)) << b;
  EXPECT_EQ(VxJpGlyphSlot(3), slot(3)) << "a byte keeps its slot within the frame";
  VxJpGlyphLoad();
  EXPECT_TRUE(all(slot_px(1), 64, 0x77)) << "glyph 1";
  EXPECT_TRUE(all(slot_px(blank), VX_JP_SLOT, 0)) << "the blank slot stays blank";
  EXPECT_LE(slot(slots), VX_JP_CACHE_END) << "every slot inside the cache";

  jpn_D_8028DF5C = 100000;  // a damaged slot count: nothing assigned or loaded
  const s32 before = jpn_D_8028DF50;
  VxJpGlyphSlot(250);
  EXPECT_EQ(jpn_D_8028DF50, before);
  memset(hlv_rdram + (slot(1) & 0x7FFFFF), 0x11, 64);
  VxJpGlyphLoad();
  EXPECT_TRUE(all(slot_px(1), 64, 0x11));
}

TEST_F(VxJp, FourBitImagesThroughAPalette) {
  VxImage* im = reinterpret_cast<VxImage*>(hlv_rdram + 0x200000);
  *im = VxImage{};
  im->pixels = 0x80300000, im->bits = 4, im->width = 16, im->height = 4, im->rows = 4;
  im->x = 100, im->y = 40, im->dw = 16, im->dh = 4;
  const u8* palette = hlv_rdram + 0x201000;
  VxImageDraw(im, palette);
  const cmds c = emitted();
  ASSERT_EQ(c.size(), 28u);
  EXPECT_EQ(c[5], (cmd{0xB900031D, 0x0F0A4000}));
  EXPECT_EQ(c[6], (cmd{0xFD500000, 0x80300000})) << "colour-indexed";
  EXPECT_EQ(c[11].w0 >> 21 & 7, 2u) << "the drawn tile is colour-indexed too";
  EXPECT_EQ(cmds(c.begin() + 13, c.begin() + 20), (cmds{
                                                       {0xFD100000, 0x80201000},
                                                       {0xE8000000, 0},
                                                       {0xF5000100, 0x07000000},
                                                       {0xE6000000, 0},
                                                       {0xF0000000, 0x0703C000},
                                                       {0xE7000000, 0},
                                                       {0xBA000E02, 0x00008000},
                                                   }));

  static u8 host_palette[32];  // not in the console image: drawn without one
  VxImageDraw(im, host_palette);
  const cmds d = emitted();
  ASSERT_GE(d.size(), 14u);
  EXPECT_EQ(d[6], (cmd{0xFD900000, 0x80300000})) << "intensity";
  EXPECT_EQ(d[13], (cmd{0xBA000E02, 0}));
}

}  // namespace
