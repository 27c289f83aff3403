// The render-state snapshot: combiner selectors in the shader's input codes,
// the constant colours, the textures the combiner reads, and the blender and
// coverage settings reduced to the modes the back end offers.
#include "gamea/gpu/gpu.h"

#include <cstring>
#include <initializer_list>

// Turns the current mode words, combiner words, colours and tile settings, all held in globals,
// into one rdr_state. state() decodes the sixteen combiner selectors through tables, exchanges the
// texels of the second cycle, and only then asks which texels are read, since that decides which
// tiles fill_tile has to find or upload. blender() then reduces the low mode word to a blend mode,
// an alpha source and an alpha test, where the coverage bits may override the first choice.
// Building a snapshot is therefore not free of side effects: it can change the texture cache.
HLV_BEGIN

namespace {

// Each table is indexed by the raw field value and gives the shader's code, so the same number can
// mean different inputs in different slots: 7 is noise here, K4 in CC_B and combined alpha in
// CC_C. Codes that inp() does not list, such as the key and K4 and K5 ones, read as zero there,
// and noise reads as a constant 0.5.
const u8 CC_A[16] = {CC_COMBINED, CC_TEXEL0, CC_TEXEL1, CC_PRIM, CC_SHADE, CC_ENV, CC_ONE, CC_NOISE,
                     CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO};
const u8 CC_B[16] = {CC_COMBINED, CC_TEXEL0, CC_TEXEL1, CC_PRIM, CC_SHADE, CC_ENV, CC_KEY_CENTER, CC_K4,
                     CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO};
const u8 CC_C[32] = {CC_COMBINED, CC_TEXEL0, CC_TEXEL1, CC_PRIM, CC_SHADE, CC_ENV, CC_KEY_SCALE,
                     CC_COMBINED_A, CC_TEXEL0_A, CC_TEXEL1_A, CC_PRIM_A, CC_SHADE_A, CC_ENV_A,
                     CC_LOD_FRAC, CC_PRIM_LOD, CC_K5, CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO,
                     CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO, CC_ZERO,
                     CC_ZERO, CC_ZERO};
// Also serves as the table of the colour d selector, whose field is three bits wide like the alpha
// ones.
const u8 AC_ABD[8] = {CC_COMBINED, CC_TEXEL0, CC_TEXEL1, CC_PRIM, CC_SHADE, CC_ENV, CC_ONE, CC_ZERO};
// Unlike AC_ABD, value 0 is the LOD fraction and 6 the primitive LOD, so the combined alpha cannot
// be chosen as the multiplier.
const u8 AC_C[8] = {CC_LOD_FRAC, CC_TEXEL0, CC_TEXEL1, CC_PRIM, CC_SHADE, CC_ENV, CC_PRIM_LOD, CC_ZERO};

// One selector field: its table, the combiner word and its bit range.
struct cc_field {
  const u8* table;
  u8 word, hi, lo;
};

// In snapshot order: cycle 0 colour a, b, c, d; cycle 1 colour; cycle 0
// alpha; cycle 1 alpha.
const cc_field kFields[16] = {
    {CC_A, 0, 23, 20}, {CC_B, 1, 31, 28}, {CC_C, 0, 19, 15}, {AC_ABD, 1, 17, 15},
    {CC_A, 0, 8, 5},   {CC_B, 1, 27, 24}, {CC_C, 0, 4, 0},   {AC_ABD, 1, 8, 6},
    {AC_ABD, 0, 14, 12}, {AC_ABD, 1, 14, 12}, {AC_C, 0, 11, 9}, {AC_ABD, 1, 11, 9},
    {AC_ABD, 1, 23, 21}, {AC_ABD, 1, 5, 3},   {AC_C, 1, 20, 18}, {AC_ABD, 1, 2, 0},
};

// For hi 23 and lo 20 the mask is (1 << 4) - 1 = 15. The widest field in kFields has five bits,
// which matches the 32 entries of CC_C, so a field value never indexes past its table.
u32 field(const cc_field& f) {
  u32 w = f.word ? s_cc1 : s_cc0;
  return (w >> f.lo) & ((1u << (f.hi - f.lo + 1)) - 1);
}

// The second cycle reads the texels the other way round.
u8 sw(u8 code) {
  switch (code) {
    case CC_TEXEL0: return CC_TEXEL1;
    case CC_TEXEL1: return CC_TEXEL0;
    case CC_TEXEL0_A: return CC_TEXEL1_A;
    case CC_TEXEL1_A: return CC_TEXEL0_A;
  }
  return code;
}

// Works on entries 4-7 (cycle 1 colour) and 12-15 (cycle 1 alpha) of sel, while f holds the raw
// field values. The guarded values stand for inputs such as K4, primitive alpha or LOD fraction,
// which sw would hand back unchanged.
void exchange_cycle1(rdr_state* st, const u32* f) {
  for (int i : {4, 7, 12, 13, 15}) st->sel[i] = sw(st->sel[i]);
  if (f[5] != 7) st->sel[5] = sw(st->sel[5]);
  if (f[6] < 10) st->sel[6] = sw(st->sel[6]);
  if (f[14] != 0 && f[14] != 6) st->sel[14] = sw(st->sel[14]);
}

// Whether the selectors of a cycle read a texel: colour code c or its alpha,
// or alpha code c.
bool reads(const rdr_state* st, int cycle, u8 c, u8 ca) {
  // For cycle 1 this visits colour entries 4-7 and alpha entries 12-15. The alpha selectors are
  // not compared with ca because the alpha tables contain no separate alpha codes.
  for (int i = 0; i < 4; ++i) {
    u8 col = st->sel[4 * cycle + i], alp = st->sel[8 + 4 * cycle + i];
    if (col == c || col == ca || alp == c) return true;
  }
  return false;
}

void blender(rdr_state* st, bool two) {
  u32 l = s_oml;
  // A two-cycle draw is judged by its second blender cycle, whose fields sit two bits below those
  // of the first.
  u32 p = two ? (l >> 28) & 3 : (l >> 30) & 3, a = two ? (l >> 24) & 3 : (l >> 26) & 3;
  u32 m = two ? (l >> 20) & 3 : (l >> 22) & 3, b = two ? (l >> 16) & 3 : (l >> 18) & 3;
  // Fog is looked for in the first blender cycle in both modes. In one-cycle mode these are the
  // same bits as p and a, so p is 3 and the blend mode below starts as opaque.
  st->fog_blend = ((l >> 30) & 3) == 3 && ((l >> 26) & 3) == 2;
  bool force = l & 0x4000;
  // Here a is 0, 1 or 2, which are exactly the codes of blend_alpha; 3 has no such code and is
  // kept out.
  if (p == 0 && m == 1 && force && a != 3 && b == 0) {
    st->blend_mode = RDR_BLEND_ALPHA;
    st->blend_alpha = s32(a);
  } else if (p == 0 && m == 1 && b == 2) {
    st->blend_mode = RDR_BLEND_ADD;
    st->blend_alpha = a == 3 ? 0 : s32(a);
  } else if (p == 1 && m == 1) {
    st->blend_mode = RDR_BLEND_NOCOLOR;
  } else {
    st->blend_mode = RDR_BLEND_OPAQUE;
  }

  u32 cmp = l & 3;
  // The value 2 is treated like 0 and gives no alpha test.
  st->alpha_mode = cmp == 1 ? RDR_AC_BLENDC : cmp == 3 ? RDR_AC_NOISE : RDR_AC_NONE;
  bool aa = l & 0x8, cvg_x_alpha = l & 0x1000;
  // Runs after the blend and alpha modes are chosen because it revises both. An opaque surface
  // becomes alpha blended by its combined alpha, and its test is replaced by the coverage one,
  // which discards only alpha below 1/255. A surface that already blends keeps its mode and gets
  // the half test only if it had none. Triangle set-up still counts the coverage mode as opaque
  // when it decides on a cover polygon.
  if (aa && cvg_x_alpha) {
    if (st->blend_mode == RDR_BLEND_OPAQUE) {
      st->blend_mode = RDR_BLEND_ALPHA;
      st->blend_alpha = 0;
      st->alpha_mode = RDR_AC_COVERAGE;
    } else if (st->alpha_mode == RDR_AC_NONE) {
      st->alpha_mode = RDR_AC_HALF;
    }
  } else if (cvg_x_alpha && st->alpha_mode == RDR_AC_NONE) {
    st->alpha_mode = RDR_AC_HALF;
  }
}

}  // namespace

void state(rdr_state* st, s32 tile) {
  // Clears padding and unused slots too, which comparing snapshots byte for byte depends on.
  memset(st, 0, sizeof *st);
  // Any cycle type other than 1 is handled as a single cycle.
  bool two = ((s_omh >> 20) & 3) == 1;
  st->cycles = two ? 2 : 1;
  u32 f[16];
  for (int i = 0; i < 16; ++i) {
    f[i] = field(kFields[i]);
    st->sel[i] = kFields[i].table[f[i]];
  }
  // Must come before the reads() calls below, or a second cycle would fetch the wrong texel's
  // tile.
  if (two) exchange_cycle1(st, f);

  memcpy(st->prim, s_prim, sizeof st->prim);
  memcpy(st->env, s_env, sizeof st->env);
  memcpy(st->fog, s_fogc, sizeof st->fog);
  memcpy(st->blend, s_blendc, sizeof st->blend);
  st->prim_lod = s_prim_lod;

  int ncyc = two ? 2 : 1;
  bool t0 = false, t1 = false;
  for (int c = 0; c < ncyc; ++c) {
    t0 = t0 || reads(st, c, CC_TEXEL0, CC_TEXEL0_A);
    t1 = t1 || reads(st, c, CC_TEXEL1, CC_TEXEL1_A);
  }
  bool lod = (s_omh >> 16) & 1;
  if (t0) fill_tile(&st->tex0, tile);
  // The second texture normally comes from the next tile, with tile 7 followed by 0. With LOD on
  // but no extra levels, both texels share the one tile.
  if (two && t1) fill_tile(&st->tex1, lod && s_tex.levels == 0 ? tile : (tile + 1) & 7);
  if (lod && s_tex.levels >= 1 && (t0 || t1)) {
    // levels counts the tiles beyond the first, so 3 gives four textures; the cap of 7 keeps the
    // count within the eight slots of lod. The shader then uses these instead of tex0 and tex1.
    st->lod_n = (s_tex.levels < 7 ? s_tex.levels : 7) + 1;
    for (s32 i = 0; i < st->lod_n; ++i) fill_tile(&st->lod[i], (tile + i) & 7);
  }

  st->filter = ((s_omh >> 12) & 3) == 2;
  blender(st, two);
  bool z = s_geom & G_ZBUFFER;
  // The depth bits of the mode word count only while the geometry mode has the Z buffer on.
  st->depth_cmp = z && (s_oml & 0x10);
  st->depth_upd = z && (s_oml & 0x20);
  st->decal = ((s_oml >> 10) & 3) == 3;
  st->aa = (s_oml >> 3) & 1;
  st->force_blend = (s_oml >> 14) & 1;
  st->cvg_dst = s32((s_oml >> 8) & 3);
  st->cvg_x_alpha = (s_oml >> 12) & 1;
  st->dither = s32((s_omh >> 6) & 3);
  for (int i = 0; i < 4; ++i) st->scissor[i] = f32(s_scissor[i]);
}

HLV_END
