// Game B's texture manager: console texels through conversion, records and
// their sharing, the pre-scan of hand-built lists, the re-upload queue,
// animation, the start-up image, the run-length codec and the texture lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gameb/platform/datalift.h"
#include "gameb/platform/runtime.h"
#include "gameb/platform/shell.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/render/render.h"
#include "gameb/scene/livery.h"
#include "tests/fixtures/gameb_dl.h"
#include "tests/fixtures/gameb_tex.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/run.h"
#include "tests/gameb/render/glide_double.h"

using namespace VX_NS;
using namespace vxtex;
using vxdl::DlBlock;

namespace {

class Tex3d : public testing::Test {
 protected:
  void SetUp() override {
    dev_image_lift_once();
    vxt::glide_double_install();
    g_vxTexSysMem = 0x8000000;
    g_vxTexLowThreshold = 0x200000;
    g_vxKeyCount = 0;
    memset(g_aVxNoteText, 0, sizeof g_aVxNoteText);
    g_226e80 = 0;
    VxTexInit();
  }
  void TearDown() override {
    VxTex3dFreeAll();
    vxt::glide_double_remove();
  }

  // A description of one tile for the converter.
  static VxTex3dDesc desc(const std::vector<uint8_t>& texels, int32_t siz, int32_t fmt, int32_t ms, int32_t mt,
                          int32_t format) {
    VxTex3dDesc d{};
    d.texels = texels.data();
    d.texel_room = uint32_t(texels.size());
    d.format = format;
    d.tile_end = 1;
    VxTexTile& t = d.tiles[0];
    t.siz = siz, t.fmt = fmt, t.mask_s = ms, t.mask_t = mt;
    t.line = int32_t(((1u << ms) * (siz == 0 ? 4 : siz == 1 ? 8 : 16) + 63) / 64 * 8);
    return d;
  }
  static std::vector<uint16_t> words(const uint8_t* p, size_t n) {
    std::vector<uint16_t> v(n);
    memcpy(v.data(), p, n * 2);
    return v;
  }
  // The 16-bit texels at the start of a record's slot in texture memory.
  static std::vector<uint16_t> slot_words(int32_t id, size_t n) {
    const VxTex3dRec* r = vx_tex3d_rec(id);
    EXPECT_NE(r, nullptr);
    return r ? words(s_tmem + g_aVxTexSlot[r->slot].address, n) : std::vector<uint16_t>();
  }
};

// ---- conversion -----------------------------------------------------------------------
TEST_F(Tex3d, EveryFormatConvertsWithKnownVectors) {
  const std::vector<uint8_t> pal = be16({rgba5551(31, 0, 0, 1), rgba5551(0, 31, 0, 0), rgba5551(0, 0, 31, 1)});
  struct Case {
    const char* name;
    std::vector<uint8_t> texels;
    int32_t siz, fmt, special, format;
    std::vector<uint8_t> want;  // output bytes in texture memory order
  } cases[] = {
      {"RGBA16", be16({0xF801, 0x07C0}), 2, 0, 0, 11, {0x00, 0xFC, 0xE0, 0x03}},
      {"I8", {0x00, 0x7F}, 1, 4, 0, 2, {0x00, 0x7F}},
      {"IA8", {0x5A, 0xF0}, 1, 3, 0, 4, {0xA5, 0x0F}},
      {"I4", {0x3C}, 0, 4, 0, 2, {0x33, 0xCC}},
      {"CI8", {0x02, 0x00}, 1, 2, 0, 11, {0x1F, 0x80, 0x00, 0xFC}},
      {"CI4", {0x12}, 0, 2, 0, 11, {0xE0, 0x03, 0x1F, 0x80}},
      // Special combine: prim (0, 0, 0, 0), env (255, 128, 64, 255).
      {"IA8 special", {0xF7}, 1, 3, 1, 12, {0x84, 0x7F}},
      {"I4 special", {0xF0}, 0, 4, 1, 11, {0x08, 0xFE, 0x00, 0x00}},
      {"IA4 writes nothing", {0xFF}, 0, 3, 0, 11, {0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    const int32_t texels = int32_t(c.want.size()) / (c.format >= 2 && c.format <= 4 ? 1 : 2);
    VxTex3dDesc d = desc(c.texels, c.siz, c.fmt, texels == 2 ? 1 : 0, 0, c.format);
    d.palette = pal.data();
    d.pal_room = uint32_t(pal.size());
    d.special = c.special;
    const uint8_t env[4] = {255, 128, 64, 255};
    memcpy(d.env, env, 4);
    std::vector<uint8_t> out(c.want.size(), 0xEE);
    VxTex3dExpand(out.data(), int32_t(out.size()), &d);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

TEST_F(Tex3d, MirrorsInterleaveAndTheByteCountBoundTheOutput) {
  std::vector<uint8_t> t(32);
  for (int i = 0; i < 32; ++i) t[i] = uint8_t(i);  // 8 x 4 intensity texels, rows 8 bytes apart
  VxTex3dDesc d = desc(t, 1, 4, 3, 2, 2);
  d.mirror_s = 1;
  std::vector<uint8_t> out(64, 0xEE);
  EXPECT_EQ(VxTex3dExpand(out.data(), 64, &d), 64);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 16),
            (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0}));
  d.mirror_s = 0, d.mirror_t = 1;
  VxTex3dExpand(out.data(), 64, &d);
  EXPECT_EQ(out[56], 0) << "row 7 repeats row 0";
  EXPECT_EQ(out[24], 24) << "row 3 is the last source row";
  EXPECT_EQ(out[32], 24) << "and is written again first";
  // Odd rows of display-list textures have their 4-byte halves exchanged.
  d.mirror_t = 0, d.conv_switch = 1;
  VxTex3dExpand(out.data(), 32, &d);
  EXPECT_EQ(out[8], 12);
  EXPECT_EQ(out[12], 8);
  EXPECT_EQ(out[0], 0);
  // Writing stops at the byte count.
  std::vector<uint8_t> small(20, 0xEE);
  EXPECT_EQ(VxTex3dExpand(small.data(), 10, &d), 10);
  EXPECT_EQ(small[10], 0xEE);
}

TEST_F(Tex3d, SourceReadsStopAtTheEndOfTheirBlock) {
  // A 256 x 256 16-bit tile whose texels are the last 16 bytes of a list block.
  DlBlock b(0x1000, 0x800);
  const uint8_t* src = b.mem() + b.size() - 16;
  memset(b.mem() + b.size() - 16, 0xFF, 16);
  VxTex3dDesc d{};
  d.texels = src;
  d.texel_room = vx_tex_room(src, 0);
  EXPECT_EQ(d.texel_room, 16u);
  d.format = 11, d.tile_end = 1;
  d.tiles[0] = {0, 2, 512, 0, 0, 0, 0, 0, 8, 8, 0, 0, 0, 0, 0, 0};
  static uint8_t out[256 * 256 * 2];
  EXPECT_EQ(VxTex3dExpand(out, sizeof out, &d), int32_t(sizeof out));
  EXPECT_EQ(words(out, 9)[7], 0xFFFF);
  EXPECT_EQ(words(out, 9)[8], 0x0000) << "texels past the block read as 0";
}

TEST_F(Tex3d, ResamplingAndLevelChains) {
  // 2 x 2 ARGB1555 down to 1 x 1: the average, rounded to nearest.
  const uint16_t src[4] = {0x7C00, 0x0000, 0x0000, 0x7C00};  // red, black, black, red
  uint16_t dst[1];
  VxTexResample(reinterpret_cast<uint8_t*>(dst), 1, 1, reinterpret_cast<const uint8_t*>(src), 2, 2, 11);
  EXPECT_EQ(dst[0] >> 10 & 31, 16);  // 15.5 rounds up
  const uint16_t s4[4] = {0xF000, 0xF000, 0xF000, 0xF000};
  VxTexResample(reinterpret_cast<uint8_t*>(dst), 1, 1, reinterpret_cast<const uint8_t*>(s4), 2, 2, 12);
  EXPECT_EQ(dst[0], 0xF000);
  // A 16 x 16 image doubled to 32 x 32 keeps its corners.
  std::vector<uint8_t> i8(256), out(1024);
  for (int i = 0; i < 256; ++i) i8[i] = uint8_t(i);
  VxTexResample(out.data(), 32, 32, i8.data(), 16, 16, 2);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1023], 255);
  // RGBA bytes to ARGB1555.
  const uint8_t rgba[8] = {255, 0, 8, 0x80, 0, 255, 0, 0x7F};
  uint16_t o[2];
  EXPECT_EQ(VxTexRgbaToArgb1555(reinterpret_cast<uint8_t*>(o), rgba, 8), 4);
  EXPECT_EQ(o[0], 0xFC01);
  EXPECT_EQ(o[1], 0x03E0);
}

// ---- records ---------------------------------------------------------------------------
TEST_F(Tex3d, CreatedTexturesDownloadConvertedTexelsAndShareBySource) {
  const std::vector<uint8_t> t = be16(std::vector<uint16_t>(16, rgba5551(31, 0, 0, 1)));
  const int32_t a = VxGbiBlit(t.data(), nullptr, 4, 4, 2, 0, 0, 0, 1, 1, 0, 0);
  ASSERT_GE(a, 0);
  EXPECT_NE(a, DAT_10697a4c);
  EXPECT_EQ(slot_words(a, 16), std::vector<uint16_t>(16, 0xFC00));
  const VxTex3dRec* r = vx_tex3d_rec(a);
  EXPECT_FLOAT_EQ(r->s_scale, 2.0f) << "8 / used size";
  // The same texels at another size share the first record: sharing goes by texels and palette.
  EXPECT_EQ(VxGbiBlit(t.data(), nullptr, 2, 2, 2, 0, 0, 0, 1, 1, 0, 0), a);
  // A copy without sharing gets its own record and slot.
  const int32_t c = FUN_100298c0(a);
  EXPECT_NE(c, a);
  EXPECT_NE(vx_tex3d_rec(c)->slot, r->slot);
  // Making a record show another's texels, then binding it.
  VxTex3dRecCopyHead(c, DAT_10697a4c);
  VxTex3dMakeCurrent(c);
  EXPECT_EQ(s_g5E1808, c);
  EXPECT_EQ(vx_tex3d_rec(c)->slot, vx_tex3d_rec(DAT_10697a4c)->slot);
  // An index at or above the record count binds the fallback texture.
  VxTex3dMakeCurrent(0xFFFFFF);
  EXPECT_EQ(s_g5E1808, DAT_10697a4c);
}

TEST_F(Tex3d, MemoryRegionsAndTheFallbackWhenSlotsRunOut) {
  // 256 x 256 16-bit textures take 128 KiB: 15 fit below 0x200000 after the fallback.
  static std::vector<uint8_t> big(256 * 256 * 2 + 16);
  std::vector<int32_t> ids;
  for (int i = 0; i < 16; ++i) ids.push_back(VxGbiBlit(big.data() + i, nullptr, 256, 256, 2, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_LT(g_aVxTexSlot[vx_tex3d_rec(ids[14])->slot].address, 0x200000u);
  EXPECT_GE(g_aVxTexSlot[vx_tex3d_rec(ids[15])->slot].address, 0x200000u) << "the low region is full";
  const std::vector<uint8_t> small(16);
  const int32_t s = VxGbiBlit(small.data(), nullptr, 4, 4, 1, 4, 0, 0, 0, 0, 0, 0);
  EXPECT_LT(g_aVxTexSlot[vx_tex3d_rec(s)->slot].address, 0x200000u) << "a small texture still fits low";
  // Up to 1,024 slots; the next request gets the fallback and one note.
  static uint8_t many[1100];
  int32_t last = -1;
  while (DAT_105d17ec < VX_TEX_SLOTS) last = VxGbiBlit(many + DAT_105d17ec, nullptr, 1, 1, 1, 4, 0, 0, 0, 0, 0, 0);
  EXPECT_NE(last, DAT_10697a4c);
  EXPECT_EQ(VxGbiBlit(many + 1090, nullptr, 1, 1, 1, 4, 0, 0, 0, 0, 0, 0), DAT_10697a4c);
  EXPECT_EQ(VxGbiBlit(many + 1091, nullptr, 1, 1, 1, 4, 0, 0, 0, 0, 0, 0), DAT_10697a4c);
  EXPECT_STREQ(g_aVxNoteText, "Out of texture memory\n") << "noted once";
  EXPECT_EQ(slot_words(DAT_10697a4c, 2), (std::vector<uint16_t>{0xDB6A, 0x575A})) << "the fixed pattern";
}

// ---- pre-scan ----------------------------------------------------------------------------
TEST_F(Tex3d, PreScanTurnsLoadRunsIntoTextureRecordCommands) {
  DlBlock b;
  const std::vector<uint8_t> red = be16(std::vector<uint16_t>(64, rgba5551(31, 0, 0, 1)));
  const std::vector<uint8_t> ci = nibbles(std::vector<uint8_t>(64, 1));
  const std::vector<uint8_t> pal = be16({0, rgba5551(0, 0, 31, 1)});
  Load l;
  l.texels = b.data(red.data(), uint32_t(red.size()));
  load(b, l);  // commands 0..5
  b.prim(0x11223344u);
  b.vertices(0, 3, 0).tri1(0, 1, 2);  // command 7 ends the run
  Load p;
  p.texels = b.data(ci.data(), uint32_t(ci.size()));
  p.palette = b.data(pal.data(), uint32_t(pal.size()));
  p.siz = 0, p.fmt = 2;
  load(b, p);  // commands 9..16: the palette after the block
  b.tri1(0, 1, 2);
  // A run without a block load is never registered.
  b.cmd(0xFD100000u, l.texels).cmd(0xE8000000u, 0).tri1(0, 1, 2);
  b.end();
  VxGbiTexScanRun(b.list());
  const VxGbiCmd* c = b.list();
  ASSERT_EQ(c[0].w0 >> 24, 0xDCu);
  EXPECT_EQ(c[0].w1, 7u) << "the run up to the vertex command";
  ASSERT_EQ(c[9].w0 >> 24, 0xDCu);
  EXPECT_EQ(c[9].w1, 8u);
  EXPECT_EQ(c[18].w0, 0xFD100000u) << "left unchanged";
  const int32_t first = int32_t(c[0].w0 & 0xFFFFFF), second = int32_t(c[9].w0 & 0xFFFFFF);
  EXPECT_EQ(vx_tex3d_rec(first)->d.width, 8);
  EXPECT_EQ(vx_tex3d_rec(first)->d.prim[0], 0x11) << "the colour set inside the run";
  EXPECT_EQ(slot_words(first, 1)[0], 0xFC00);
  EXPECT_EQ(vx_tex3d_rec(second)->d.palette, reinterpret_cast<const uint8_t*>(vx_ptr32(p.palette)));
  EXPECT_EQ(slot_words(second, 1)[0], 0x801F) << "palette entry 1, blue";
  // The same texels in another list share the record; the interpreter binds it.
  DlBlock b2;
  l.texels = b2.data(red.data(), uint32_t(red.size()));
  Load same = l;
  same.texels = b.handle(uint32_t(vx_tex3d_rec(first)->d.texels - b.mem()));
  load(b2, same);
  b2.tri1(0, 1, 2).end();
  VxGbiTexScanRun(b2.list());
  EXPECT_EQ(int32_t(b2.list()[0].w0 & 0xFFFFFF), first);
  VxGbiRun(b2.list());
  EXPECT_EQ(s_g5E1808, first);
}

TEST_F(Tex3d, PreScanSizesClampsSpecialCombineAndRefusals) {
  DlBlock b;
  std::vector<uint8_t> t(4096);
  const uint32_t h = b.data(t.data(), uint32_t(t.size()));
  struct Case {
    const char* name;
    Load l;
    uint32_t combine;  // 1: the special combine pair before the run
    int32_t width, clamp_s, format;
    bool fallback;
  } cases[] = {
      {"tile of 64 over 32 texels repeats", {h, 0, 2, 0, 5, 3, 0, 0, 1, 1, 64, 0}, 0, 32, 0, 11, false},
      {"tile of 48 keeps the clamp", {h + 0x100, 0, 2, 0, 5, 3, 0, 0, 1, 1, 48, 0}, 0, 32, 1, 11, false},
      {"mirrored S doubles the width", {h + 0x200, 0, 1, 4, 4, 4, 1, 0, 0, 0, 32, 0}, 0, 32, 0, 2, false},
      {"IA8 with the special combine", {h + 8, 0, 1, 3, 3, 3}, 1, 8, 0, 12, false},
      {"a mask of 9 is refused", {h + 16, 0, 1, 4, 9, 3}, 0, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    DlBlock l;
    if (c.combine) l.combine(0xFC50FE04u, 0x3FFDF3F8u);
    load(l, c.l);
    l.tri1(0, 1, 2).end();
    VxGbiTexScanRun(l.list());
    const VxGbiCmd& cmd = l.list()[c.combine ? 1 : 0];
    ASSERT_EQ(cmd.w0 >> 24, 0xDCu) << c.name;
    const int32_t id = int32_t(cmd.w0 & 0xFFFFFF);
    if (c.fallback) {
      EXPECT_EQ(id, DAT_10697a4c) << c.name;
      continue;
    }
    const VxTex3dRec* r = vx_tex3d_rec(id);
    EXPECT_EQ(r->d.width, c.width) << c.name;
    EXPECT_EQ(r->d.clamp_s, c.clamp_s) << c.name;
    EXPECT_EQ(r->d.format, c.format) << c.name;
  }
}

TEST_F(Tex3d, PreScanOfAListWithoutAnEndStopsAtItsBlock) {
  DlBlock b(0x200, 0x100);
  Load l;
  l.texels = b.handle(0x100);
  while (b.commands() + 8 <= 0x100 / 8) load(b, l);
  VxGbiTexScanRun(b.list());  // no end command: the scan must not leave the block
  EXPECT_EQ(b.list()[0].w0 >> 24, 0xFDu) << "no triangle, nothing registered";
}

TEST_F(Tex3d, DetailLevelTwoMakesRegisteredTexturesSingleLevel) {
  DlBlock b;
  std::vector<uint8_t> t(4096);
  Load l;
  l.texels = b.data(t.data(), uint32_t(t.size()));
  l.siz = 1, l.fmt = 4, l.mask_s = 5, l.mask_t = 5;
  auto scan = [&](int32_t lv) {
    s_level = lv;
    DlBlock d;
    Load m = l;
    m.texels = b.handle(uint32_t(lv) * 8 + 0x4000);
    load(d, m);
    vxtex::level(d, 1, m, 4, 4, 0x80);
    vxtex::level(d, 2, m, 3, 3, 0xA0);
    d.tri1(0, 1, 2).end();
    VxGbiTexScanRun(d.list());
    return vx_tex3d_rec(int32_t(d.list()[0].w0 & 0xFFFFFF));
  };
  const VxTex3dRec* full = scan(0);
  EXPECT_EQ(full->d.large_lod, 3);
  EXPECT_EQ(full->d.small_lod, 5) << "three levels: 32, 16, 8";
  EXPECT_EQ(full->d.tile_end, 3);
  const VxTex3dRec* low = scan(2);
  EXPECT_EQ(low->d.small_lod, low->d.large_lod);
  EXPECT_EQ(low->d.tile_end, 1);
}

// ---- queue, image, codec -----------------------------------------------------------------
TEST_F(Tex3d, QueueRunsOneRequestPerPopAndKeepsPendingOnesWhenFull) {
  static const std::vector<uint8_t> t(16);
  const int32_t a = VxGbiBlit(t.data(), nullptr, 4, 4, 1, 4, 0, 0, 0, 0, 0, 0);
  static uint8_t v[3][16];
  for (int i = 0; i < 3; ++i) memset(v[i], 0x10 * (i + 1), 16);
  for (int i = 0; i < 3; ++i) VxTexQueuePush(a, v[i]);
  VxTexQueuePop();
  const uint32_t at = g_aVxTexSlot[vx_tex3d_rec(a)->slot].address;
  EXPECT_EQ(s_tmem[at], 0x10);
  VxTexQueuePop();
  EXPECT_EQ(s_tmem[at], 0x20) << "in push order";
  VxTexQueuePop();
  VxTexQueuePop();  // empty: nothing
  EXPECT_EQ(s_tmem[at], 0x30);
  // 255 pending requests fill the ring; the 256th is dropped and the rest survive.
  for (int i = 0; i < 255; ++i) VxTexQueuePush(a, v[0]);
  const int32_t dropped = g_vxTexQueueDropped;
  VxTexQueuePush(a, v[1]);
  EXPECT_EQ(g_vxTexQueueDropped, dropped + 1);
  int pops = 0;
  for (; pops < 300 && g_vx18AA098 != g_vx18A9878; ++pops) VxTexQueuePop();
  EXPECT_EQ(pops, 255);
  EXPECT_EQ(s_tmem[at], 0x10) << "the dropped request never ran";
  // Each race opens and closes the queue: its lock is made once, not per race.
  const uint32_t lock = g_vx18AA0A0;
  VxTexQueuePush(a, v[2]);
  VxTex3dFreeAll();
  VxTexInit();
  EXPECT_EQ(g_vx18AA0A0, lock);
  EXPECT_EQ(g_vx18AA098, g_vx18A9878) << "closing emptied the ring";
}

TEST_F(Tex3d, StartUpImageIsShownCentredAndReadBack) {
  DevDisc disc;
  auto write = [&](uint32_t w, uint32_t h) {
    FILE* f = fopen((disc.dir + "/splash.img").c_str(), "wb");
    const uint32_t head[3] = {w, h, 0};
    fwrite(head, 4, 3, f);
    std::vector<uint16_t> px(size_t(w) * h);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint16_t(0x8000 | (i % w == 0 ? 0x7C00 : 0x001F));
    fwrite(px.data(), 2, px.size(), f);
    fclose(f);
    return std::string("splash.img");
  };
  const std::string ok = write(256, 256);
  vxt::glide_calls().clear();
  VxImgShowFullScreen(ok.c_str(), 0);
  auto& calls = vxt::glide_calls();
  ASSERT_EQ(calls.size(), 8u) << "twice: clear, two triangles, flip";
  EXPECT_EQ(calls[0].kind, vxt::GlideCall::Clear);
  EXPECT_EQ(calls[1].v[0].x, 192.0f) << "(640 - 256) / 2";
  EXPECT_EQ(calls[1].v[0].y, 480.0f - 112.0f) << "(480 - 256) / 2 from the top";
  EXPECT_EQ(calls[1].v[1].sow0, 255.0f);
  EXPECT_EQ(calls[3].kind, vxt::GlideCall::Flip);
  VxTexInfo info{0, 0, 3, 11, nullptr};
  int32_t w = 0, h = 0;
  uint8_t* rgba = vx_gfx_tex_rgba(vx_gfx_tex_lo(), &info, &w, &h);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(rgba[0], 255);  // red first column
  EXPECT_EQ(rgba[4 + 2], 255);  // then blue
  free(rgba);
  EXPECT_EQ(DAT_105d17ec, 0) << "the slots are reset afterwards";
  // An image larger than its 256 x 256 slot is refused before any pixel is read.
  calls.clear();
  VxImgShowFullScreen(write(320, 240).c_str(), 0);
  EXPECT_TRUE(calls.empty());
}

TEST_F(Tex3d, RunLengthPlanesDecodeBoundedAndRoundTrip) {
  const uint8_t rep[] = {2, 0, 0, 0, 0x01, 0x41};
  const uint8_t lit[] = {3, 0, 0, 0, 0xFE, 0x10, 0x20};
  uint8_t out[8] = {};
  EXPECT_EQ(FUN_1002e5b9(out, 8, rep, sizeof rep, 1), 4);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(4, 0x41));
  EXPECT_EQ(FUN_1002e5b9(out, 8, lit, sizeof lit, 1), 2);
  EXPECT_EQ(out[1], 0x20);
  // A run larger than the destination and a length word past the source stop there.
  const uint8_t big[] = {2, 0, 0, 0, 0x7F, 0x55};
  uint8_t two[3] = {0, 0, 0xEE};
  EXPECT_EQ(FUN_1002e5b9(two, 2, big, sizeof big, 1), 2);
  EXPECT_EQ(two[2], 0xEE);
  const uint8_t lying[] = {0xFF, 0xFF, 0, 0, 0x80};
  EXPECT_LE(FUN_1002e5b9(out, 8, lying, sizeof lying, 1), 1);
  // Encoding 16-bit values in two planes and decoding them again.
  std::vector<uint8_t> src(600);
  for (size_t i = 0; i < src.size(); ++i) src[i] = i < 400 ? uint8_t(i & 1 ? 7 : i / 50) : uint8_t(i * 31);
  std::vector<uint8_t> enc(2000), dec(600);
  const int32_t n = VxRleEncode(enc.data(), int32_t(enc.size()), src.data(), int32_t(src.size()), 2);
  ASSERT_GT(n, 0);
  EXPECT_EQ(FUN_1002e5b9(dec.data(), uint32_t(dec.size()), enc.data(), uint32_t(n), 2), 300);
  EXPECT_EQ(dec, src);
  EXPECT_EQ(VxRleEncode(enc.data(), 10, src.data(), int32_t(src.size()), 2), -1);
}

// ---- animation and texture lists -------------------------------------------------------------
TEST_F(Tex3d, AnimatedEntriesGetFrameRecordsAndStepThroughThem) {
  memset(&g_vxTrkHdr, 0, sizeof g_vxTrkHdr);
  g_vxTrkHdr.blob = 0x1000;
  for (int i = 0; i < 4; ++i) memcpy(g_abVxTrkImage + 0x1000 + i * 0x100, be16(std::vector<uint16_t>(16, uint16_t(0x0800 * (i + 1) | 1))).data(), 32);
  const uint32_t base = trk_handle(0x1000);
  const int32_t rec = VxGbiBlit(g_abVxTrkImage + 0x1000, nullptr, 4, 4, 2, 0, 0, 0, 0, 0, 0, 0);
  const std::vector<uint32_t> frames = anim_table(
      0x100, {{base, 0x100001, {{0, 0x100, 0}, {100, 0x200, 0}, {200, 0xFFFFFFFFu, 0}, {300, 0x300, 0}}},
              {trk_handle(0x5000), 0x100001, {{0, 0x100, 0}, {10, 0x200, 0}}}});
  VxTexInstallRecords(static_cast<uint8_t*>(vx_ptr32(g_vxTrkHdr.tex)), g_vxTrkHdr.nTex);
  auto word = [&](uint32_t at, int j) {
    uint32_t w;
    memcpy(&w, g_abVxTrkImage + at + j * 12 + 4, 4);
    return w;
  };
  EXPECT_EQ(word(frames[0], 0) >> 16, uint32_t(rec));
  const int32_t f1 = int32_t(word(frames[0], 1) & 0xFFFF);
  EXPECT_EQ(slot_words(f1, 1)[0], 0x8C00) << "frame 1's texels from the blob";
  EXPECT_EQ(word(frames[0], 2), 0xFFFFFFFFu) << "none stays none";
  EXPECT_EQ(word(frames[1], 0), 0xFFFFFFFFu) << "an entry without a record gets no frames";
  EXPECT_EQ(word(frames[1], 1), 0xFFFFFFFFu);
  const int32_t f0 = int32_t(word(frames[0], 0) & 0xFFFF);
  g_vxRaceCtl[8] = 0, g_VxX06909B4 = 0, g_aVxEntRecs[32] = 0;
  DAT_106ec768 = 150;
  VxTexAnimStep();
  EXPECT_EQ(vx_tex3d_rec(rec)->slot, vx_tex3d_rec(f1)->slot) << "clock 150 shows frame 1";
  DAT_106ec768 = 250;
  VxTexAnimStep();
  EXPECT_EQ(vx_tex3d_rec(rec)->slot, vx_tex3d_rec(f1)->slot) << "frame 2 is none: skipped";
  DAT_106ec768 = 300;
  VxTexAnimStep();
  EXPECT_EQ(vx_tex3d_rec(rec)->slot, vx_tex3d_rec(f0)->slot) << "300 modulo 300 shows frame 0";
  // A table larger than the track image is not read.
  g_vxTrkHdr.nTex = 0x7FFFFFFF;
  VxTexAnimStep();
  VxTexInstallRecords(g_abVxTrkImage + 0x100, 0x7FFFFFFF);
}

TEST_F(Tex3d, TextureListsSetTheThresholdKeysAndDetailLevel) {
  DevDisc disc;
  FUN_10031030("none.lst");
  EXPECT_EQ(g_vxTexLowThreshold, 0x200000u);
  EXPECT_EQ(s_level, 0) << "4,063,232 bytes and 128 MB";
  auto list = [&](const std::string& text) {
    FILE* f = fopen((disc.dir + "/t.lst").c_str(), "w");
    fputs(text.c_str(), f);
    fclose(f);
    FUN_10031030("t.lst");
  };
  std::string text = "4063232\n1 80030000 16 16\n2 80030000 8 32\n";
  for (int i = 0; i < 260; ++i) text += std::to_string(i) + " 1 4 4\n";
  list(text);
  EXPECT_EQ(s_level, 2);
  EXPECT_EQ(g_vxKeyCount, 256) << "the 257th key line is not read";
  g_vxKeyBias = 0x80030000u - vx_addr32(g_abVxTrkImage);
  int32_t w = 0, h = 0;
  ASSERT_EQ(VxKeyTableFind(g_abVxTrkImage, &w, &h), 1);
  EXPECT_EQ(w, 8) << "the later entry wins";
  EXPECT_EQ(h, 32);
  list("100\n");
  EXPECT_EQ(s_level, 0);
  g_vxTexSysMem = 0x2000000;
  VxTexChooseLevel();
  EXPECT_EQ(s_level, 1);
}

}  // namespace

namespace {
// A livery picture of w x h: the top half colour-keyed grey 200, the bottom half red.
uint8_t* livery_picture(int32_t w, int32_t h, bool black) {
  uint8_t* img = vx_img_new(w, h);
  for (int32_t i = 0; i < w * h; ++i) {
    uint8_t* p = img + i * 4;
    const bool top = i < w * h / 2;
    p[0] = black ? 0 : top ? 0 : 255, p[1] = black ? 1 : top ? 200 : 0, p[2] = black ? 0 : top ? 200 : 0, p[3] = 255;
  }
  return img;
}
uint16_t texel(const uint8_t* t, int32_t i) {
  uint16_t v;
  memcpy(&v, t + i * 2, 2);
  return v;
}
}  // namespace

TEST_F(Tex3d, LiveryModeSubstitutesTheCarsPictureWithItsDamageVariants) {
  VxImgTintSetScale(255, 0, 0);
  g_VxImgTint.car = 3, g_VxImgTint.entry = 0;
  g_aVxLivery[3][1] = {{livery_picture(8, 8, false), livery_picture(8, 8, true), nullptr, nullptr}, 0, 0, 0, 0, 0, "c"};
  int32_t pending[31] = {};
  g_vxP6EECCC = pending;
  const std::vector<uint8_t> texels(32, 0x11), other(32, 0x22);
  vx_blockdata_118ED1A0 = 2;
  const int32_t id = VxTex3dCreate(texels.data(), nullptr, 4, 4, 8, 2, 0, 0, 0, 0, 0, 0, 0);
  const int32_t plain_entry = VxTex3dCreate(other.data(), nullptr, 4, 4, 8, 2, 0, 0, 0, 0, 0, 0, 0);
  vx_blockdata_118ED1A0 = 0;
  const VxTex3dRec* r = vx_tex3d_rec(id);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->d.livery, 1);
  EXPECT_EQ(r->d.width, 8);
  EXPECT_EQ(r->d.height, 8);
  EXPECT_EQ(r->d.livery_entry, 1);
  EXPECT_EQ(r->d.livery_key, 1);
  EXPECT_EQ(r->d.variant_bytes, 8 * 8 * 2);
  ASSERT_NE(r->d.variants[0], nullptr);
  ASSERT_NE(r->d.variants[1], nullptr);
  EXPECT_EQ(r->d.variants[2], nullptr);
  // The picture is flipped: its bottom (red) half comes first, its keyed top
  // half last, tinted red from its grey level.
  EXPECT_EQ(texel(r->d.variants[0], 0), 0xFC00);
  EXPECT_EQ(texel(r->d.variants[0], 63), 0x8000 | 25 << 10);
  int32_t n = 0;
  const uint8_t* back = VxTexSlotFetchPixels(id, &n);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(n, 128);
  EXPECT_EQ(memcmp(back, r->d.variants[0], 128), 0);
  VxTex3dRecSet278(id, 1);
  VxTex3dDesc d = vx_tex3d_rec(id)->d;
  EXPECT_EQ(texel(FUN_10027b60(&d), 0), 0x8000);
  VxTex3dRecSet278(id, 2);  // no picture for level 2: variant 0
  d = vx_tex3d_rec(id)->d;
  EXPECT_EQ(texel(FUN_10027b60(&d), 0), 0xFC00);
  // The next entry has no picture; a plain copy takes none again.
  EXPECT_EQ(vx_tex3d_rec(plain_entry)->d.livery, 0);
  const int32_t copy = FUN_100298c0(id);
  EXPECT_EQ(vx_tex3d_rec(copy)->d.livery, 0);
  EXPECT_EQ(vx_tex3d_rec(copy)->d.width, 4);
  EXPECT_EQ(g_VxImgTint.entry, 2);
  // Hand-over: the keyed livery joins the pending paint list; handle 0 is remembered.
  VxTexRegisterHandOver(id);
  VxTexRegisterHandOver(plain_entry);
  EXPECT_EQ(pending[0], 1);
  EXPECT_EQ(pending[1], id);
  EXPECT_EQ(g_VxX1829850[0], id);
  g_vxP6EECCC = nullptr;
  FUN_1005a420();
  memset(g_aVxLivery, 0, sizeof g_aVxLivery);
}

namespace {

std::vector<int32_t> g_submitted;
void record_submit(int32_t id) { g_submitted.push_back(id); }

// A panel's damage variant goes up by one for the panel or a neighbour whose
// level is at most 2, wrapping between panels 7 and 0.
TEST(TexDamage, BumpRaisesThePanelOrAWrappedNeighbour) {
  void (*saved)(int32_t) = g_VxGfxSubmit;
  g_VxGfxSubmit = record_submit;
  struct Case {
    int32_t panel, open;  // the one panel below level 3 (-1: none)
  } cases[] = {{2, 2}, {0, 7}, {7, 0}, {3, 4}, {5, -1}, {8, -1}, {-1, -1}};
  for (const Case& c : cases) {
    int32_t records[8] = {10, 11, 12, 13, 14, 15, 16, 17}, levels[8] = {3, 3, 3, 3, 3, 3, 3, 3};
    if (c.open >= 0) levels[c.open] = 1;
    g_submitted.clear();
    VxTexDetailBumpNeighbour(c.panel, records, levels);
    for (int32_t p = 0; p < 8; ++p) EXPECT_EQ(levels[p], p == c.open ? 2 : 3) << c.panel << " " << p;
    EXPECT_EQ(g_submitted, c.open >= 0 ? std::vector<int32_t>{records[c.open]} : std::vector<int32_t>{}) << c.panel;
  }
  // Three candidates: exactly one of them is raised, whatever the random number.
  for (uint32_t seed : {1u, 2u, 77u, 12345u}) {
    vx_srand(seed);
    int32_t records[8] = {0}, levels[8] = {3, 0, 1, 2, 3, 3, 3, 3};
    VxTexDetailBumpNeighbour(2, records, levels);
    EXPECT_EQ(levels[1] + levels[2] + levels[3], 4) << seed;
    EXPECT_EQ(levels[0] + levels[4], 6) << seed;
  }
  // A level outside 0..3 is never raised.
  int32_t records[8] = {0}, levels[8] = {3, 3, 3, -5, 3, 3, 3, 3};
  VxTexDetailBumpNeighbour(3, records, levels);
  EXPECT_EQ(levels[3], -5);
  g_VxGfxSubmit = saved;
}

}  // namespace
