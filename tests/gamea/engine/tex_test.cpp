// Texture records: size bits, the load commands by format, and the streaming
// of animated textures and weather palettes from the cartridge.
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine_fixture.h"
#include "tests/fixtures/gamea_dl.h"

using namespace HLV_NS;

namespace {

constexpr u32 kTable = 0x200000;  // image offset of the record table
constexpr u32 kBank = 0x1000;     // file offset of the texture bank

// A texture record, big-endian as the track file has it.
struct tex_rec {
  u32 texels = 0x80300000, palette = 0, anim = 0;
  u16 palrom = 0, w = 64, h = 32;
  u16 tile[4] = {0, 0, 31, 63};
  u8 fmt = 0, flags = 0;
  u16 bytes = 0;
  void put(u32 off) const {
    put32(off, texels);
    put32(off + 4, palette);
    if (flags & VX_TEX_ANIMATED) put32(off + 8, anim);
    else put16(off + 10, palrom);
    put16(off + 12, w);
    put16(off + 14, h);
    for (u32 i = 0; i < 4; ++i) put16(off + 16 + 2 * i, tile[i]);
    put8(off + 32, fmt);
    put8(off + 33, flags);
    put16(off + 34, bytes);
  }
};

class VxTex : public Engine {
 protected:
  std::vector<u8> file_ = std::vector<u8>(0x10000, 0);
  u8* mark_ = nullptr;

  void SetUp() override {
    Engine::SetUp();
    cartridge(file_);
    D_8028A880 = HLV_CART_BASE + kBank;
    D_8028AA88 = -1;
    D_8028AA84 = 0;
    D_8026FF10 = 0;
    D_8028B940 = 0;
    VxFrameBegin(0);
    mark_ = static_cast<u8*>(D_8028A858[0]);
  }
  void TearDown() override { hlv_romdata = hlv_romdata_end = nullptr; }

  cmds emitted() {
    cmds c = since(mark_);
    mark_ = static_cast<u8*>(D_8028A858[0]);
    return c;
  }
  // The track header naming n records at the table.
  void track(s32 n, u32 table = 0x80000000 | kTable) {
    put32((VX_TRACK_HDR + VX_TRACK_TEX_COUNT) & 0x7FFFFF, u32(n));
    put32((VX_TRACK_HDR + VX_TRACK_TEX_TABLE) & 0x7FFFFF, table);
  }
  // A bank offset filled with a byte pattern.
  void bank(u32 off, u32 n, u8 v) { std::memset(&file_[kBank + off], v, n); }
  u8 at(u32 addr) { return hlv_rdram[addr & 0x7FFFFF]; }
};

}  // namespace

TEST_F(VxTex, SizeBits) {
  const struct {
    s32 size, bits;
  } cases[] = {{1, 0}, {2, 1}, {3, 2}, {32, 5}, {64, 6}, {65, 7}, {1024, 10}};
  for (const auto& c : cases) {
    s32 scale = 0, bits = -5;
    VxTexSizeBits(c.size, &scale, &bits);
    EXPECT_EQ(bits, c.bits) << c.size;
    EXPECT_EQ(scale, 0xFFFF);
  }
  EXPECT_EQ(last_fatal(), "");
  for (s32 bad : {2000, 0}) {
    s32 scale = 0, bits = -5;
    VxTexSizeBits(bad, &scale, &bits);
    EXPECT_EQ(bits, -5) << "left as it was";
    EXPECT_EQ(last_fatal(), "ERROR: unhandled texture size: " + std::to_string(bad - 1));
  }
}

TEST_F(VxTex, PaletteTextureLoad) {
  tex_rec r;
  r.w = 64, r.h = 64, r.fmt = 0x01 | 0x10 | 0x80, r.palette = 0x80301000;  // clamp t, mirror s
  r.tile[0] = 1, r.tile[1] = 2, r.tile[2] = 62, r.tile[3] = 63;
  r.put(kTable + 36);
  VxTexLoad(1, hlv_rdram + kTable);
  const u32 masks = 6 << 14 | 6 << 4;
  EXPECT_EQ(emitted(), (cmds{
                           {0xE8000000, 0},
                           {0xFD100000, 0x80300000},
                           {0xF5100000, 0x07000000 | masks},
                           {0xE6000000, 0},
                           {0xF3000000, 0x07000000 | 1023 << 12},
                           {0xE6000000, 0},
                           {0xFD100000, 0x80301000},
                           {0xE8000000, 0},
                           {0xF50001F0, 0x07000000},
                           {0xE6000000, 0},
                           {0xF0000000, 0x0703C000},
                           {0xE7000000, 0},
                           {0xBA000E02, 0x00008000},
                           // CI 4-bit, 4 words a row, palette 15, clamp t, mirror s
                           {0xF5400000 | 4 << 9, 15 << 20 | 2 << 18 | 1 << 8 | masks},
                           {0xF2000000 | 10 << 12 | 6, 254u << 12 | 250},
                           {0xBB000001, 0xFFFFFFFF},
                       }));
}

TEST_F(VxTex, OtherFormatsAndBadRecords) {
  tex_rec r;  // 64 x 64 16-bit: capped at 2047
  r.w = 64, r.h = 64;
  r.put(kTable);
  VxTexLoad(0, hlv_rdram + kTable);
  cmds c = emitted();
  ASSERT_EQ(c.size(), 9u);
  EXPECT_EQ(c[4], (cmd{0xF3000000, 0x07000000 | 2047 << 12}));
  EXPECT_EQ(c[5], (cmd{0xBA000E02, 0}));
  EXPECT_EQ(c[6].w0, 0xF5100000 | 16 << 9) << "RGBA 16-bit, 16 words a row";
  r.w = 20, r.h = 10, r.fmt = 0x04 | 0x20 | 0x40;  // 8-bit intensity, clamp s, mirror t
  r.put(kTable);
  VxTexLoad(0, hlv_rdram + kTable);
  c = emitted();
  ASSERT_EQ(c.size(), 9u);
  EXPECT_EQ(c[4], (cmd{0xF3000000, 0x07000000 | 99 << 12}));
  EXPECT_EQ(c[6], (cmd{0xF5880000 | 3 << 9, 1 << 18 | 2 << 8 | 4 << 14 | 5 << 4}));
  // The largest sizes a record holds load the capped block in every format.
  for (u8 fmt : {0x00, 0x01, 0x04}) {
    r.w = r.h = 0xFFFF, r.fmt = fmt;
    r.put(kTable);
    VxTexLoad(0, hlv_rdram + kTable);
    c = emitted();
    ASSERT_GT(c.size(), 4u);
    EXPECT_EQ(c[4], (cmd{0xF3000000, 0x07000000 | 2047 << 12})) << int(fmt);
  }
  // A record past the image's end, or a table outside it, emits nothing.
  VxTexLoad(0x7FFFFFF, hlv_rdram + kTable);
  VxTexLoad(-1, hlv_rdram + kTable);
  u8 host[36] = {};
  VxTexLoad(0, host);
  EXPECT_TRUE(emitted().empty());
}

TEST_F(VxTex, TimedAnimationStepsAndHoldsWhilePaused) {
  const u32 anim = 0x210000;
  tex_rec r;
  r.flags = VX_TEX_ANIMATED, r.anim = 0x80000000 | anim, r.bytes = 16, r.palette = 0x80301000;
  r.put(kTable);
  put16(anim + 2, 3);
  const u32 times[3] = {0, 100, 200};
  for (u32 i = 0; i < 3; ++i) {
    put32(anim + 8 + 12 * i, times[i]);
    put32(anim + 12 + 12 * i, 0x100 * (i + 1));
    put32(anim + 16 + 12 * i, i == 2 ? 0xFFFFFFFF : 0x800 + 0x200 * i);
    bank(0x100 * (i + 1), 16, u8(0xA0 + i));
    bank(0x800 + 0x200 * i, 512, u8(0xC0 + i));
  }
  track(1);
  const struct {
    s32 clock, paused;
    u8 texel, pal;
  } steps[] = {
      {50, 0, 0xA0, 0xC0},   // frame 0
      {150, 0, 0xA1, 0xC1},  // frame 1
      {260, 0, 0xA0, 0xC0},  // 260 mod 200 = 60: frame 0
      {350, 1, 0xA0, 0xC0},  // paused: held
      {199, 0, 0xA1, 0xC1},
  };
  for (const auto& s : steps) {
    D_8028AAD4 = s.clock, D_8026FF10 = s.paused;
    VxTexAnimUpdate();
    VxRomWaitAll();
    EXPECT_EQ(at(0x80300000), s.texel) << s.clock;
    EXPECT_EQ(at(0x80300000 + 15), s.texel) << s.clock;
    EXPECT_EQ(at(0x80300010), 0) << "only the record's byte count";
    EXPECT_EQ(at(0x80301000 + 511), s.pal) << "a 16-bit texture's palette is 512 bytes";
  }
  // Equal first and last times: the clock is not reduced and no frame's time
  // exceeds it, so the last frame shows; its palette is none: texels only.
  put32(anim + 8 + 12 * 1, 0), put32(anim + 8 + 12 * 2, 0);
  D_8028AAD4 = 149;
  VxTexAnimUpdate();
  VxRomWaitAll();
  EXPECT_EQ(at(0x80300000), 0xA2);
  EXPECT_EQ(at(0x80301000), 0xC1);
}

TEST_F(VxTex, WeatherSwitchAndStillPalettesFollowKindChanges) {
  const u32 anim = 0x210000;
  tex_rec sw;  // frame 0 the kind-3 look, frame 1 every other kind
  sw.flags = VX_TEX_ANIMATED, sw.anim = 0x80000000 | anim, sw.bytes = 8, sw.palette = 0x80301000, sw.fmt = 1;
  sw.put(kTable);
  put16(anim + 2, 2);
  put32(anim + 8, 0xFFFFFFFF);
  put32(anim + 12, 0x100), put32(anim + 16, 0x200);
  put32(anim + 24, 0x300), put32(anim + 28, 0x400);
  bank(0x100, 8, 0x11), bank(0x200, 32, 0x22), bank(0x300, 8, 0x33), bank(0x400, 32, 0x44);
  tex_rec still;  // palette at bank + 0x30 x 32 (the top bits are not the offset's)
  still.texels = 0x80302000, still.palette = 0x80303000, still.palrom = 0xF030;
  still.put(kTable + 36);
  bank(0x600, 512, 0x55);
  tex_rec unused;
  unused.texels = 0, unused.palette = 0x80304000, unused.palrom = 0x50;
  unused.put(kTable + 72);
  bank(0xA00, 512, 0x66);
  track(3);

  VxTexAnimUpdate();  // first after a load: everything, kind not 3
  VxRomWaitAll();
  EXPECT_EQ(at(0x80300000), 0) << "the other kinds' frame loads its palette only";
  EXPECT_EQ(at(0x80301000), 0x44);
  EXPECT_EQ(at(0x80301000 + 32), 0) << "a 4-bit palette is 32 bytes";
  EXPECT_EQ(at(0x80303000 + 511), 0x55);
  EXPECT_EQ(at(0x80304000), 0) << "a record without texels is unused";
  EXPECT_EQ(D_8028AA88, 0);

  std::memset(hlv_rdram + 0x300000, 0, 0x4000);
  VxTexAnimUpdate();  // same weather: nothing reloads
  VxRomWaitAll();
  EXPECT_EQ(at(0x80301000), 0);
  EXPECT_EQ(at(0x80303000), 0);

  D_8028AA84 = 1;
  VxTexAnimUpdate();
  VxRomWaitAll();
  EXPECT_EQ(at(0x80300000 + 7), 0x11);
  EXPECT_EQ(at(0x80301000), 0x22);
  EXPECT_EQ(at(0x80303000), 0x55);
  EXPECT_EQ(D_8028AA88, 1);
}

TEST_F(VxTex, BadCountsAndDestinationsAreSkipped) {
  const u32 anim = 0x210000;
  tex_rec r;
  r.flags = VX_TEX_ANIMATED, r.anim = 0x80000000 | anim, r.bytes = 0xFFFF, r.palette = 0x807FFF00;
  r.texels = 0x807FFF00;  // 64 KiB from here runs past the image
  r.put(kTable);
  put16(anim + 2, 1);
  put32(anim + 8, 0), put32(anim + 12, 0), put32(anim + 16, 0);
  bank(0, 512, 0x77);
  track(1);
  VxTexAnimUpdate();
  VxRomWaitAll();
  EXPECT_EQ(at(0x807FFF00), 0) << "texels and a 512-byte palette would pass the image's end";

  r.texels = 0x80300000, r.bytes = 16, r.palette = 0;
  r.put(kTable);
  put16(anim + 2, 0);  // no frames: nothing selected
  VxTexAnimUpdate();
  put16(anim + 2, 0xFFFF);  // frames past the image's end
  r.anim = 0x807F0000;
  put16(0x7F0002, 0xFFFF);
  r.put(kTable);
  VxTexAnimUpdate();
  track(0x7FFFFFFF);  // more records than the image holds
  VxTexAnimUpdate();
  track(-3);
  VxTexAnimUpdate();
  VxRomWaitAll();
  EXPECT_EQ(at(0x80300000), 0);
}
