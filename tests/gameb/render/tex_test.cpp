// Texture memory, mip chain sizes, texel formats and the two texture caches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/gameb/render/render_fixture.h"

using namespace VX_NS;
using namespace vxt;

namespace {

VxTexInfo info(int32_t large, int32_t aspect, int32_t format, const void* data = nullptr, int32_t small = -1) {
  return {small < 0 ? large : small, large, aspect, format, data};
}

TEST(GlideTex, ChainSizesAndShapes) {
  EXPECT_EQ(vx_gfx_tex_bytes(8, 0, 3, 10), 174768u);  // 256 x 256 down to 1 x 1, 16-bit
  EXPECT_EQ(vx_gfx_tex_bytes(0, 1, 3, 10), 0u);       // small below large
  EXPECT_EQ(vx_gfx_tex_bytes(8, 8, 3, 3), 8u);        // one 8-bit texel, rounded up
  EXPECT_EQ(vx_gfx_tex_bytes(-1, -1, 3, 3), 0u);
  EXPECT_EQ(vx_gfx_tex_bytes(1000000000, 0, 3, 3), 87384u + 999999992u);  // 1 x 1 levels past the last
  struct Case {
    int32_t large, aspect;
    uint32_t w, h;
  } cases[] = {{0, 6, 32, 256}, {0, 0, 256, 32}, {0, 3, 256, 256}, {5, 2, 8, 4}, {8, 6, 1, 1}, {2, 99, 1, 64}};
  for (const Case& c : cases) {
    uint32_t w = 0, h = 0;
    const VxTexInfo i = info(c.large, c.aspect, 10);
    vx_gfx_tex_size(&i, &w, &h);
    EXPECT_EQ(w, c.w) << c.large << " " << c.aspect;
    EXPECT_EQ(h, c.h) << c.large << " " << c.aspect;
  }
  EXPECT_EQ(vx_gfx_tex_lo(), 0u);
  EXPECT_EQ(vx_gfx_tex_hi(), 0x3E0000u);
}

TEST(GlideTex, TexelFormatsDecode) {
  struct Case {
    int32_t format;
    uint16_t texel;
    uint8_t r, g, b, a;
  } cases[] = {
      {11, 0x8000, 0, 0, 0, 255},     {11, 0x7FFF, 255, 255, 255, 0}, {11, 0xFC00, 255, 0, 0, 255},
      {10, 0xF800, 255, 0, 0, 255},   {10, 0x07E0, 0, 255, 0, 255},   {10, 0x0010, 0, 0, 131, 255},
      {12, 0x4F80, 255, 136, 0, 68},  {13, 0x80C0, 192, 192, 192, 128}, {8, 0x7FE3, 255, 0, 255, 127},
      {0, 0xE0, 255, 0, 0, 255},      {0, 0x1C, 0, 255, 0, 255},      {0, 0x4A, 72, 72, 170, 255},
      {2, 0x40, 255, 255, 255, 64},   {3, 0x40, 64, 64, 64, 255},     {4, 0x3C, 204, 204, 204, 51},
      {1, 0x00, 255, 255, 255, 255},  {14, 0x0000, 255, 255, 255, 255},
  };
  const uint32_t start = 0x100000;
  for (const Case& c : cases) {
    const uint8_t bytes[8] = {uint8_t(c.texel), uint8_t(c.texel >> 8)};
    const VxTexInfo i = info(8, 3, c.format, bytes);
    vx_gfx_tex_upload(0, start, &i);
    int32_t w = 0, h = 0;
    uint8_t* px = vx_gfx_tex_rgba(start, &i, &w, &h);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 1);
    EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3]}), (std::vector<int>{c.r, c.g, c.b, c.a}))
        << "format " << c.format << " texel " << std::hex << c.texel;
    free(px);
  }
}

TEST(GlideTex, DownloadsStayInsideTextureMemory) {
  std::vector<uint8_t> chain(64, 0xAB);
  memset(s_tmem + VX_TMEM_SIZE - 32, 0, 32);
  const VxTexInfo i = info(5, 3, 3, chain.data(), 6);  // 8 x 8 and 4 x 4 bytes: 80 in all
  vx_gfx_tex_upload(0, VX_TMEM_SIZE - 16, &i);
  EXPECT_EQ(s_tmem[VX_TMEM_SIZE - 17], 0);
  EXPECT_EQ(s_tmem[VX_TMEM_SIZE - 16], 0xAB);
  EXPECT_EQ(s_tmem[VX_TMEM_SIZE - 1], 0xAB);
  vx_gfx_tex_upload(0, VX_TMEM_SIZE, &i);  // at the end: nothing
  vx_gfx_tex_upload(1, 0, &i);             // other units: nothing
  // A level that does not fit below the end gives no picture and no texture.
  EXPECT_EQ(vx_gfx_tex_rgba(VX_TMEM_SIZE - 16, &i, nullptr, nullptr), nullptr);
  EXPECT_EQ(vx_gfx_tex_rgba(VX_TMEM_SIZE, &i, nullptr, nullptr), nullptr);
  vx_gfx_tex_bind(0, VX_TMEM_SIZE - 16, &i);
  EXPECT_EQ(s_st.tex_id, 0u);
  EXPECT_EQ(s_st.tex_w, 8u);
}

// An 8 x 8 intensity texture of one value at start.
void put_texture(uint32_t start, uint8_t value, VxTexInfo* i, int32_t small = 5) {
  std::vector<uint8_t> t(vx_gfx_tex_bytes(small, 5, 3, 3), value);
  *i = info(5, 3, 3, nullptr, small);
  i->data = t.data();
  vx_gfx_tex_upload(0, start, i);
  i->data = nullptr;
}

TEST(GlideTex, IdenticalTexelsShareOneTexture) {
  VxTexInfo i;
  put_texture(0x200000, 77, &i, 6);  // 8 x 8 and 4 x 4 levels
  vx_gfx_tex_bind(0, 0x200000, &i);
  const uint32_t id = s_st.tex_id;
  ASSERT_NE(id, 0u);
  const int32_t bindings = s_ntex;
  vx_gfx_tex_bind(0, 0x200000, &i);  // by address
  EXPECT_EQ(s_st.tex_id, id);
  EXPECT_EQ(s_ntex, bindings);
  // Overwriting the second level drops the binding even though the top is
  // unchanged; the next bind finds the texture by content.
  const uint8_t level2[16] = {};
  VxTexInfo l2 = {6, 6, 3, 3, level2};
  vx_gfx_tex_upload(0, 0x200000 + 64, &l2);
  EXPECT_EQ(s_ntex, bindings - 1);
  EXPECT_EQ(s_st.tex_id, id) << "the draws resolve the selection again";
  EXPECT_TRUE(tex_dirty());
  tex_resolve();
  EXPECT_EQ(s_st.tex_id, id);
  EXPECT_EQ(s_ntex, bindings);
  // The same texels at another address: a new binding, the same texture.
  put_texture(0x280000, 77, &i, 6);
  vx_gfx_tex_bind(0, 0x280000, &i);
  EXPECT_EQ(s_st.tex_id, id);
  EXPECT_EQ(s_ntex, bindings + 1);
  put_texture(0x280000, 78, &i, 6);
  vx_gfx_tex_bind(0, 0x280000, &i);
  EXPECT_NE(s_st.tex_id, id);
}

TEST(GlideTex, TheKeptTableEvictsTheLeastRecentlyUsed) {
  // Fill every kept entry with distinct 8 x 8 textures at one address.
  std::vector<uint32_t> ids;
  VxTexInfo i;
  const uint32_t at = 0x300000;
  for (uint32_t k = 0; k < VX_TEX_KEPT; ++k) {
    std::vector<uint8_t> t(64, 0);
    memcpy(t.data(), &k, sizeof k);
    i = info(5, 3, 3, t.data());
    vx_gfx_tex_upload(0, at, &i);
    vx_gfx_tex_bind(0, at, &i);
    ids.push_back(s_st.tex_id);
  }
  int32_t used = 0;
  for (const VxTexCacheEntry& e : s_kept) used += e.tex_id != 0;
  ASSERT_EQ(used, int32_t(VX_TEX_KEPT));
  // Touch the oldest of this test's textures (by content), so that the
  // second oldest becomes the least recently used.
  auto show = [&](uint32_t k) {
    std::vector<uint8_t> t(64, 0);
    memcpy(t.data(), &k, sizeof k);
    i = info(5, 3, 3, t.data());
    vx_gfx_tex_upload(0, at, &i);
    vx_gfx_tex_bind(0, at, &i);
    return s_st.tex_id;
  };
  EXPECT_EQ(show(0), ids[0]);
  const uint32_t fresh = show(VX_TEX_KEPT);
  EXPECT_EQ(fresh, ids[1]) << "the 1,537th texture took the renderer id of the evicted one";
  EXPECT_EQ(show(0), ids[0]);
  EXPECT_NE(show(1), ids[1]) << "the evicted texture is made again";
}

}  // namespace
