// What a primitive carries to the renderer: the shader's vertex, the texture
// slot that tells the shader how to address a texture, and the render-state
// snapshot. Every snapshot is built from an all-zero record, so two snapshots
// compare byte for byte.
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

// The shader's vertex: screen x times w, screen y times w, clip z, clip w;
// texel s, t; shade r, g, b, a (0..1).
struct VIn {
  f32 pos[4];
  f32 st[2];
  f32 rgba[4];
};
static_assert(sizeof(VIn) == 40);

// One texture as the shader samples it; id 0 = none.
struct rdr_tex {
  s32 id;
  s32 width, height;
  f32 s_org, t_org;      // tile origin in texels
  f32 shift_s, shift_t;  // shift scale
  u8 clamp_s, clamp_t, mirror_s, mirror_t;
  u16 mask_s, mask_t;    // 2^mask, 0 without a mask
  u16 clamp_w, clamp_h;
};
static_assert(sizeof(rdr_tex) == 40);

// Unified combiner input codes, as the shader's inp() reads them.
enum : u8 {
  CC_COMBINED, CC_TEXEL0, CC_TEXEL1, CC_PRIM, CC_SHADE, CC_ENV, CC_ONE, CC_ZERO,
  CC_NOISE, CC_KEY_CENTER, CC_KEY_SCALE, CC_COMBINED_A, CC_TEXEL0_A, CC_TEXEL1_A,
  CC_PRIM_A, CC_SHADE_A, CC_ENV_A, CC_LOD_FRAC, CC_PRIM_LOD, CC_K4, CC_K5,
};

enum { RDR_BLEND_OPAQUE, RDR_BLEND_ALPHA, RDR_BLEND_ADD, RDR_BLEND_NOCOLOR };
enum { RDR_AC_NONE, RDR_AC_BLENDC, RDR_AC_NOISE, RDR_AC_HALF, RDR_AC_COVERAGE };
enum { RDR_RECT_TEX, RDR_RECT_FILL, RDR_RECT_CC };

struct rdr_state {
  s32 cycles;
  // cycle 0 colour a, b, c, d; cycle 1 colour; cycle 0 alpha; cycle 1 alpha
  u8 sel[16];
  f32 prim[4], env[4], fog[4], blend[4];
  f32 prim_lod;
  rdr_tex tex0, tex1;
  s32 lod_n;
  rdr_tex lod[8];
  s32 filter;       // 1 bilinear (three-point in the shader)
  s32 blend_mode;   // RDR_BLEND_*
  s32 blend_alpha;  // 0 combined alpha, 1 fog alpha, 2 shade alpha
  s32 fog_blend;
  s32 alpha_mode;   // RDR_AC_*
  s32 depth_cmp, depth_upd;
  s32 decal;
  s32 aa, force_blend, cvg_dst, cvg_x_alpha;
  s32 dither;
  f32 scissor[4];   // x0, y0, x1, y1
};
static_assert(sizeof(rdr_state) == 560);

HLV_END
