// Texel decoding from TMEM and the texture cache.
#include "gpu_fixture.h"

#include <cstring>

using namespace HLV_NS;

namespace {

// Tile 0 as a width x height texture of the format at TMEM word 0, line 1.
void tile0(s32 fmt, s32 siz, s32 w, s32 h, s32 pal = 0) {
  hlv_tile& t = s_tile[0];
  memset(&t, 0, sizeof t);
  t.fmt = fmt;
  t.siz = siz;
  t.line = 1;
  t.pal = pal;
  t.lrs = (w - 1) << 2;
  t.lrt = (h - 1) << 2;
}

// Decodes tile 0 and returns the uploaded texels.
std::vector<u8> decode0() {
  s_tmem_dirty = 1;
  size_t before = g_calls.size();
  rdr_tex slot;
  fill_tile(&slot, 0);
  EXPECT_EQ(g_calls.size(), before + 1);
  EXPECT_EQ(g_calls.back().op, OP_TEXTURE);
  return g_calls.back().px;
}

std::vector<u8> rgba(std::initializer_list<u32> px) {
  std::vector<u8> out;
  for (u32 p : px)
    for (int i = 0; i < 4; ++i) out.push_back(u8(p >> (24 - 8 * i)));
  return out;
}

void palette_entry(u32 index, u8 h, u8 l) {
  s_tmem[0x800 + 8 * index] = h;
  s_tmem[0x801 + 8 * index] = l;
}

}  // namespace

using Tex = Gpu;

TEST_F(Tex, DirectColourFormats) {
  // RGBA 16-bit, 2 x 2: row 1 is one word on with its halves exchanged.
  tile0(0, 2, 2, 2);
  const u8 t16[] = {0xF8, 0x01, 0x07, 0xC0};
  memcpy(s_tmem, t16, 4);
  memcpy(s_tmem + 12, t16, 4);
  EXPECT_EQ(decode0(), rgba({0xFF0000FF, 0x00FF0000, 0xFF0000FF, 0x00FF0000}));

  // RGBA 32-bit: red and green in the low half, blue and alpha in the high
  // half; odd rows exchange 8 bytes (row 1 of line 2 starts at 16, read at 24).
  tile0(0, 3, 2, 2);
  s_tile[0].line = 2;
  const u8 rg[] = {0x11, 0x22, 0x33, 0x44};
  memcpy(s_tmem, rg, 4);
  s_tmem[0x800] = 0x55, s_tmem[0x801] = 0x66, s_tmem[0x802] = 0x77, s_tmem[0x803] = 0x88;
  s_tmem[24] = 0x99, s_tmem[25] = 0xAA;
  s_tmem[0x818] = 0xBB, s_tmem[0x819] = 0xCC;
  EXPECT_EQ(decode0(), rgba({0x11225566, 0x33447788, 0x99AABBCC, 0x00000000}));

  // Intensity and intensity-alpha of each size, and the formats read raw.
  struct {
    s32 fmt, siz;
    u8 b0, b1;
    u32 want;
  } cases[] = {
      {3, 0, 0xB0, 0, 0xB6B6B6FF},   // IA 4-bit 101|1
      {3, 0, 0x40, 0, 0x48484800},   // IA 4-bit 010|0
      {3, 1, 0xA5, 0, 0xAAAAAA55},
      {3, 2, 0x12, 0x34, 0x12121234},
      {4, 0, 0x90, 0, 0x99999999},
      {4, 1, 0x7B, 0, 0x7B7B7B7B},   // I 8-bit: raw
      {1, 2, 0x12, 0x34, 0x34343434},  // YUV: the low byte
  };
  for (auto c : cases) {
    memset(s_tmem, 0, sizeof s_tmem);
    tile0(c.fmt, c.siz, 1, 1);
    s_tmem[0] = c.b0;
    s_tmem[1] = c.b1;
    EXPECT_EQ(decode0(), rgba({c.want})) << c.fmt << "/" << c.siz;
  }
}

TEST_F(Tex, PaletteFormats) {
  palette_entry(53, 0xF8, 0x01);  // red
  palette_entry(5, 0x07, 0xC1);   // green
  palette_entry(200, 0x00, 0x3F);  // blue
  // CI 4-bit, texel 5 with palette 3: entry 53; the low nibble is texel 1.
  tile0(2, 0, 2, 1, 3);
  s_tmem[0] = 0x55;
  EXPECT_EQ(decode0(), rgba({0xFF0000FF, 0xFF0000FF}));
  // CI 8-bit ignores the palette number; RGBA 4-bit is a palette format too.
  tile0(2, 1, 1, 1, 3);
  s_tmem[0] = 200;
  EXPECT_EQ(decode0(), rgba({0x0000FFFF}));
  tile0(0, 0, 1, 1);
  s_tmem[0] = 0x50;
  EXPECT_EQ(decode0(), rgba({0x00FF00FF}));
  // IA16 palette type: grey from the high byte, alpha from the low byte.
  s_omh = 3u << 14;
  tile0(2, 1, 1, 1);
  s_tmem[0] = 53;
  EXPECT_EQ(decode0(), rgba({0xF8F8F801}));
}

TEST_F(Tex, OddRowsOf4BitTexelsReadTheOtherHalf) {
  tile0(4, 0, 2, 2);
  s_tmem[0] = 0x12;
  s_tmem[8] = 0xEE;
  s_tmem[12] = 0x34;
  EXPECT_EQ(decode0(), rgba({0x11111111, 0x22222222, 0x33333333, 0x44444444}));
}

TEST_F(Tex, SizeMaskClampMirrorAndOrigin) {
  rdr_tex t;
  hlv_tile& tl = s_tile[1];
  tl = {};
  tl.siz = 2;
  tl.lrs = 63 << 2;
  tl.lrt = 7 << 2;
  tl.masks = 5;
  tl.cms = 1;
  tl.shifts = 15;
  tl.shiftt = 2;
  fill_tile(&t, 1);
  EXPECT_EQ(t.width, 32);
  EXPECT_EQ(t.height, 8);
  EXPECT_EQ(t.mask_s, 32);
  EXPECT_EQ(t.mask_t, 0);
  EXPECT_EQ(t.clamp_w, 64);
  EXPECT_EQ(t.clamp_h, 8);
  EXPECT_EQ(t.mirror_s, 1);
  EXPECT_EQ(t.clamp_s, 0);
  EXPECT_EQ(t.clamp_t, 1);  // no mask
  EXPECT_FLOAT_EQ(t.shift_s, 2);
  EXPECT_FLOAT_EQ(t.shift_t, 0.25f);

  tl.uls = 4092;
  tl.lrs = 124;
  tl.ult = 8;
  tl.lrt = 40;
  tl.cms = 2;
  fill_tile(&t, 1);
  EXPECT_FLOAT_EQ(t.s_org, -1.0f);
  EXPECT_FLOAT_EQ(t.t_org, 2.0f);
  EXPECT_EQ(t.clamp_s, 1);
  EXPECT_EQ(t.mirror_s, 0);
}

TEST_F(Tex, CacheKeysFollowTheContentOfTmem) {
  const u32 kTex = 0x200000, kDL = 0x100000;
  for (u32 i = 0; i < 32; ++i) put8(kTex + i, u8(i));
  dlist(kDL).timg(2, 1, kTex).tile(7, 0, 2, 0, 0).loadblock(7, 0, 0, 15, 0)
      .tile(0, 0, 2, 1, 0).tilesize(0, 0, 0, 12, 12).tile(1, 0, 2, 1, 2).tilesize(1, 0, 0, 4, 4).end();
  run(kDL);
  rdr_tex a, b;
  fill_tile(&a, 0);
  fill_tile(&b, 0);
  EXPECT_EQ(a.id, b.id);
  fill_tile(&b, 1);
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(calls(OP_TEXTURE).size(), 2u);

  run(kDL);  // the same bytes again: same keys
  fill_tile(&a, 0);
  fill_tile(&b, 1);
  EXPECT_EQ(calls(OP_TEXTURE).size(), 2u);

  put8(kTex + 31, 0xFF);  // one byte differs: every tile gets a new key
  run(kDL);
  fill_tile(&a, 0);
  fill_tile(&b, 1);
  EXPECT_EQ(calls(OP_TEXTURE).size(), 4u);
}

TEST_F(Tex, LeastRecentlyUsedEvictionAndDeferredFree) {
  tile0(0, 2, 1, 1);
  rdr_tex t;
  std::vector<s32> ids;
  for (s32 i = 0; i < HLV_TEX_CACHE; ++i) {
    s_tile[0].line = i;  // a distinct descriptor each time
    ids.push_back(fill_tile(&t, 0)->id);
  }
  EXPECT_EQ(calls(OP_TEXTURE).size(), 512u);
  EXPECT_TRUE(calls(OP_TEXTURE_FREE).empty());
  s_tile[0].line = 0;
  EXPECT_EQ(fill_tile(&t, 0)->id, ids[0]);  // a hit, now the most recent

  s_tile[0].line = 1000;
  fill_tile(&t, 0);  // the 513th: evicts the one with line 1 at once
  auto freed = calls(OP_TEXTURE_FREE);
  ASSERT_EQ(freed.size(), 1u);
  EXPECT_EQ(freed[0]->id, ids[1]);
  EXPECT_EQ(t.id, ids[1]);  // the freed id is taken again

  s_rec = 1;
  s_tile[0].line = 1001;
  fill_tile(&t, 0);  // evicts line 2, freed only after the frame is drawn
  EXPECT_EQ(calls(OP_TEXTURE_FREE).size(), 1u);
  EXPECT_EQ(s_freed, std::vector<s32>{ids[2]});
  EXPECT_NE(t.id, ids[2]);
  s_tile[0].line = 2;
  fill_tile(&t, 0);
  EXPECT_EQ(calls(OP_TEXTURE).size(), 515u);  // gone from the cache
}
