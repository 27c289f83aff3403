// The render-state snapshot: combiner codes as the shader reads them, the
// textures loaded, blender and coverage modes, depth and the rest.
#include "gpu_fixture.h"

#include <cstring>

using namespace HLV_NS;

namespace {

// Combiner words with one field set, the others zero. Positions are the
// snapshot's selector order.
cc_words one_field(int pos, u32 value) {
  u32 f[16] = {};
  f[pos] = value;
  return cc_encode({f[0], f[1], f[2], f[3], f[8], f[9], f[10], f[11]},
                   {f[4], f[5], f[6], f[7], f[12], f[13], f[14], f[15]});
}

void use(cc_words w, u32 omh = CYC_1) {
  s_cc0 = w.w0 & 0xFFFFFF;
  s_cc1 = w.w1;
  s_omh = omh;
}

// Tiles of distinct sizes, so a loaded texture tells which tile it came from.
void sized_tiles() {
  for (s32 t = 0; t < 8; ++t) {
    s_tile[t].fmt = 0;
    s_tile[t].siz = 2;
    s_tile[t].lrs = (t + 1) << 2;  // width t + 2
  }
}

// Combiners: texel 0 x shade, shade only.
const cc_words kTexShade = cc_encode({1, 8, 4, 7, 1, 7, 4, 7}, {1, 8, 4, 7, 1, 7, 4, 7});
const cc_words kShadeOnly = cc_encode({15, 15, 31, 4, 7, 7, 7, 4}, {15, 15, 31, 4, 7, 7, 7, 4});

}  // namespace

using State = Gpu;

TEST_F(State, SelectorFieldsBecomeShaderInputCodes) {
  struct {
    int pos;
    u32 value;
    u8 code;
  } cases[] = {
      {0, 1, CC_TEXEL0},      {0, 6, CC_ONE},        {0, 7, CC_NOISE},      {0, 8, CC_ZERO},
      {0, 15, CC_ZERO},       {1, 6, CC_KEY_CENTER}, {1, 7, CC_K4},         {1, 9, CC_ZERO},
      {2, 6, CC_KEY_SCALE},   {2, 7, CC_COMBINED_A}, {2, 8, CC_TEXEL0_A},   {2, 12, CC_ENV_A},
      {2, 13, CC_LOD_FRAC},   {2, 14, CC_PRIM_LOD},  {2, 15, CC_K5},        {2, 16, CC_ZERO},
      {2, 31, CC_ZERO},       {3, 5, CC_ENV},        {3, 6, CC_ONE},        {3, 7, CC_ZERO},
      {8, 3, CC_PRIM},        {8, 6, CC_ONE},        {9, 7, CC_ZERO},       {10, 0, CC_LOD_FRAC},
      {10, 1, CC_TEXEL0},     {10, 6, CC_PRIM_LOD},  {10, 7, CC_ZERO},      {11, 4, CC_SHADE},
      {4, 3, CC_PRIM},        {5, 6, CC_KEY_CENTER}, {6, 15, CC_K5},        {7, 4, CC_SHADE},
      {12, 5, CC_ENV},        {13, 6, CC_ONE},       {14, 0, CC_LOD_FRAC},  {15, 3, CC_PRIM},
  };
  rdr_state st;
  for (auto c : cases) {
    use(one_field(c.pos, c.value));
    state(&st, 0);
    EXPECT_EQ(st.sel[c.pos], c.code) << "selector " << c.pos << " field " << c.value;
    EXPECT_EQ(st.cycles, 1);
  }
}

TEST_F(State, TwoCycleModeExchangesTexelsInTheSecondCycle) {
  struct {
    int pos;
    u32 value;
    u8 code;
  } cases[] = {
      {4, 1, CC_TEXEL1},   {4, 2, CC_TEXEL0},   {5, 2, CC_TEXEL0},   {6, 1, CC_TEXEL1},
      {6, 8, CC_TEXEL1_A}, {6, 9, CC_TEXEL0_A}, {6, 10, CC_PRIM_A},  {7, 1, CC_TEXEL1},
      {12, 2, CC_TEXEL0},  {13, 1, CC_TEXEL1},  {14, 1, CC_TEXEL1},  {14, 6, CC_PRIM_LOD},
      {15, 2, CC_TEXEL0},  {0, 1, CC_TEXEL0},   {8, 2, CC_TEXEL1},   {2, 8, CC_TEXEL0_A},
  };
  rdr_state st;
  for (auto c : cases) {
    use(one_field(c.pos, c.value), CYC_2);
    state(&st, 0);
    EXPECT_EQ(st.sel[c.pos], c.code) << "selector " << c.pos << " field " << c.value;
    EXPECT_EQ(st.cycles, 2);
  }
}

TEST_F(State, OnlyTheTexturesTheCombinerReadsAreLoaded) {
  sized_tiles();
  rdr_state st;
  use(kTexShade);
  state(&st, 3);
  EXPECT_EQ(st.tex0.width, 5);
  EXPECT_EQ(st.tex1.id, 0);

  use(kShadeOnly);
  state(&st, 3);
  EXPECT_EQ(st.tex0.id, 0);

  // The second cycle names texel 1: after the exchange it reads texel 0.
  use(one_field(4, 2), CYC_2);
  state(&st, 3);
  EXPECT_EQ(st.sel[4], CC_TEXEL0);
  EXPECT_EQ(st.tex0.width, 5);
  EXPECT_EQ(st.tex1.id, 0);

  // Texel 1 in the first cycle: the next tile, or the same one for LOD with
  // no levels.
  use(one_field(0, 2), CYC_2);
  state(&st, 7);
  EXPECT_EQ(st.tex0.id, 0);
  EXPECT_EQ(st.tex1.width, 2);  // tile 0
  use(one_field(0, 2), CYC_2 | 1u << 16);
  state(&st, 7);
  EXPECT_EQ(st.tex1.width, 9);

  // The one-cycle mode never reads the second cycle's texels.
  use(one_field(4, 1));
  state(&st, 3);
  EXPECT_EQ(st.tex0.id, 0);
}

TEST_F(State, LevelsOfDetailLoadFromConsecutiveTiles) {
  sized_tiles();
  rdr_state st;
  s_tex.levels = 2;
  use(kTexShade, CYC_2 | 1u << 16);
  state(&st, 7);
  ASSERT_EQ(st.lod_n, 3);
  EXPECT_EQ(st.lod[0].width, 9);
  EXPECT_EQ(st.lod[1].width, 2);
  EXPECT_EQ(st.lod[2].width, 3);
  s_tex.levels = 7;
  state(&st, 0);
  EXPECT_EQ(st.lod_n, 8);
  use(kShadeOnly, CYC_2 | 1u << 16);
  state(&st, 0);
  EXPECT_EQ(st.lod_n, 0);
}

TEST_F(State, BlenderAndCoverageModes) {
  struct {
    u32 omh, oml;
    s32 blend, balpha, fog, alpha;
  } cases[] = {
      {CYC_1, 0, RDR_BLEND_OPAQUE, 0, 0, RDR_AC_NONE},
      {CYC_1, 0x00404000, RDR_BLEND_ALPHA, 0, 0, RDR_AC_NONE},
      {CYC_1, 0x08404000, RDR_BLEND_ALPHA, 2, 0, RDR_AC_NONE},      // by shade alpha
      {CYC_1, 0x00400000, RDR_BLEND_OPAQUE, 0, 0, RDR_AC_NONE},     // not forced
      {CYC_1, 0x0C480000, RDR_BLEND_ADD, 0, 0, RDR_AC_NONE},        // A = 0 (3) becomes combined
      {CYC_1, 0x04480000, RDR_BLEND_ADD, 1, 0, RDR_AC_NONE},
      {CYC_1, 0x40400000, RDR_BLEND_NOCOLOR, 0, 0, RDR_AC_NONE},
      {CYC_1, 0xC8000000, RDR_BLEND_OPAQUE, 0, 1, RDR_AC_NONE},     // fog colour by shade alpha
      {CYC_2, 0xC8104000, RDR_BLEND_ALPHA, 0, 1, RDR_AC_NONE},      // second cycle's fields
      {CYC_2, 0x00404000, RDR_BLEND_OPAQUE, 0, 0, RDR_AC_NONE},
      {CYC_1, 1, RDR_BLEND_OPAQUE, 0, 0, RDR_AC_BLENDC},
      {CYC_1, 2, RDR_BLEND_OPAQUE, 0, 0, RDR_AC_NONE},
      {CYC_1, 3, RDR_BLEND_OPAQUE, 0, 0, RDR_AC_NOISE},
      {CYC_1, 0x1008, RDR_BLEND_ALPHA, 0, 0, RDR_AC_COVERAGE},     // anti-alias, coverage x alpha
      {CYC_1, 0x00405008, RDR_BLEND_ALPHA, 0, 0, RDR_AC_HALF},
      {CYC_1, 0x00405009, RDR_BLEND_ALPHA, 0, 0, RDR_AC_BLENDC},
      {CYC_1, 0x1000, RDR_BLEND_OPAQUE, 0, 0, RDR_AC_HALF},
      {CYC_1, 0x1003, RDR_BLEND_OPAQUE, 0, 0, RDR_AC_NOISE},
  };
  rdr_state st;
  for (auto c : cases) {
    s_omh = c.omh;
    s_oml = c.oml;
    state(&st, 0);
    EXPECT_EQ(st.blend_mode, c.blend) << std::hex << c.omh << " " << c.oml;
    EXPECT_EQ(st.blend_alpha, c.balpha) << std::hex << c.omh << " " << c.oml;
    EXPECT_EQ(st.fog_blend, c.fog) << std::hex << c.omh << " " << c.oml;
    EXPECT_EQ(st.alpha_mode, c.alpha) << std::hex << c.omh << " " << c.oml;
  }
}

TEST_F(State, DepthFilterAndTheRestOfTheModes) {
  rdr_state st;
  s_oml = Z_CMP | Z_UPD | 0x40400000;  // memory over memory still writes depth
  s_geom = G_ZBUFFER;
  state(&st, 0);
  EXPECT_EQ(st.blend_mode, RDR_BLEND_NOCOLOR);
  EXPECT_EQ(st.depth_cmp, 1);
  EXPECT_EQ(st.depth_upd, 1);
  s_geom = 0;
  state(&st, 0);
  EXPECT_EQ(st.depth_cmp + st.depth_upd, 0);

  s_oml = 0xC00 | 0x4000 | 0x300 | 0x1000 | 0x8;
  s_omh = 2u << 12 | 2u << 6;
  s_prim[1] = 0.5f;
  s_fogc[3] = 0.25f;
  s_prim_lod = 0.75f;
  s_scissor[2] = 100;
  state(&st, 0);
  EXPECT_EQ(st.decal, 1);
  EXPECT_EQ(st.force_blend, 1);
  EXPECT_EQ(st.cvg_dst, 3);
  EXPECT_EQ(st.cvg_x_alpha, 1);
  EXPECT_EQ(st.aa, 1);
  EXPECT_EQ(st.filter, 1);
  EXPECT_EQ(st.dither, 2);
  EXPECT_EQ(st.prim[1], 0.5f);
  EXPECT_EQ(st.fog[3], 0.25f);
  EXPECT_EQ(st.prim_lod, 0.75f);
  EXPECT_EQ(st.scissor[2], 100.0f);
  s_omh = 3u << 12;  // average filtering samples points
  state(&st, 0);
  EXPECT_EQ(st.filter, 0);

  rdr_state again;
  memset(&again, 0xAB, sizeof again);
  state(&again, 0);
  EXPECT_EQ(memcmp(&st, &again, sizeof st), 0);  // built from zero: comparable byte for byte
}
