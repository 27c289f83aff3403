// The renderer's one shader source: the draw stages (vs, fs), which emulate
// the console's texture unit, two-cycle colour combiner, alpha compare and
// the fog and alpha parts of its blender, and the present blit (bvs, bfs).
// Entry fs_k is fs with the draw's modes as function constants (K_*), so
// that a draw pays only for the combiner inputs, textures, filter, alpha
// compare and blender parts it uses.
#include "gamea/gpu/rdr_metal.h"

// vs turns positions that already carry their w into clip space and hands on texel coordinates and
// shade. shade() first fills g_t0, g_t1, g_shade and g_lodf, from two LOD levels or from the plain
// textures, because the combiner loop reads them through inp(). Cycle 1 sees cycle 0's clamped
// result in g_comb. Alpha compare tests the last cycle's alpha before fog changes the colour or
// the blender setting replaces the alpha. The M_ macros let one body take its modes from constants
// or from the uniform block, so the two forms of inp() must keep giving equal values.
HLV_BEGIN

const char* const rdr_shader_source = R"(
struct Tile {
  vec4 org;    // s origin, t origin, shift scale s, shift scale t
  ivec4 size;  // width, height, mask size s, mask size t
  ivec4 wrap;  // clamp s, clamp t, mirror s, mirror t
  ivec4 cl;    // clamp width, clamp height
};

// One uniform block U at index 1, read by both draw stages.
#ifdef GPU_VERTEX
#define U_BLOCK vbuf1
#else
#define U_BLOCK fbuf1
#endif
layout(std140) uniform U_BLOCK {
  ivec4 cc[4];  // cycle-0 colour, cycle-0 alpha, cycle-1 colour, cycle-1 alpha: a, b, c, d
  vec4 prim;
  vec4 env;
  vec4 fog;
  vec4 blendc;
  float plod;
  float scale;  // render-target pixels per console pixel
  int cycle;
  int filt;     // 0 point, 1 three-point
  int fog_blend;
  int alpha_cmp;
  int ntex;
  int balpha;
  int lodn;
  int seed;
  int pad0;
  vec2 fb;      // console frame size
  Tile tile[10];
} u;

// The blit's rectangle and gamma flag.
layout(std140) uniform vbuf0 { vec4 rect; } bq;
layout(std140) uniform fbuf0 { int gamma; } bg;

#ifdef GPU_VERTEX
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec2 a_st;
layout(location = 2) in vec4 a_rgba;
#endif
GPU_VARYING vec2 v_st;
GPU_VARYING vec4 v_rgba;
GPU_VARYING vec2 v_uv;

vertex void vs() {
  float w = a_pos.w;
  gl_Position = vec4(a_pos.x / u.fb.x * 2.0 - w, w - a_pos.y / u.fb.y * 2.0, (a_pos.z + w) * 0.5, w);
  v_st = a_st;
  v_rgba = a_rgba;
}

vertex void bvs() {
  vec2 p = vec2((gl_VertexID & 1) != 0 ? 1.0 : 0.0, (gl_VertexID & 2) != 0 ? 1.0 : 0.0);
  gl_Position = vec4(bq.rect.x + p.x * bq.rect.z, bq.rect.y + p.y * bq.rect.w, 0.0, 1.0);
  v_uv = vec2(p.x, 1.0 - p.y);
}

#ifdef GPU_FRAGMENT
layout(location = 0) out vec4 o_color;
uniform sampler2D ftex0;
uniform sampler2D ftex1;
uniform sampler2D ftex2[8];

// The combiner's inputs of the fragment being shaded.
vec4 g_comb, g_t0, g_t1, g_shade;
float g_lodf;

// The console's per-pixel noise: the same console pixel gives the same
// value within a frame.
float noise8(ivec2 p, int seed) {
  uint h = uint(p.x) * 1973u + uint(p.y) * 9277u + uint(seed) * 26699u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 255u) / 255.0;
}

// A texel index after clamp, wrap and mirror. Remainders are taken of
// non-negative values only, and the result never leaves 0 .. n - 1 (0 when
// the size is 0).
int wrapi(int i, int n, int clampon, int mirror, int mask, int csize) {
  if (clampon != 0 && csize > 0) i = clamp(i, 0, csize - 1);
  if (mask > 0) {
    int a = i < 0 ? -i - 1 : i;
    int period = int(floor(float(a) / float(mask)));  // exact here: |i| stays below 2^21
    int r = a - period * mask;
    int k = i < 0 ? mask - 1 - r : r;
    if (mirror != 0 && (period & 1) != 0) k = mask - 1 - k;
    return clamp(k, 0, max(n - 1, 0));
  }
  return clamp(i, 0, max(n - 1, 0));
}

// A read that stays inside the bound texture (whose last texel is `last`),
// whatever the tile says.
vec4 fetch(sampler2D t, ivec2 last, int x, int y) { return texelFetch(t, clamp(ivec2(x, y), ivec2(0), last), 0); }

vec4 texel(sampler2D t, Tile tl, vec2 st, int filt) {
  float x = clamp(st.x * tl.org.z - tl.org.x, -1048576.0, 1048576.0);
  float y = clamp(st.y * tl.org.w - tl.org.y, -1048576.0, 1048576.0);
  int x0 = int(floor(x)), y0 = int(floor(y));
  int wx0 = wrapi(x0, tl.size.x, tl.wrap.x, tl.wrap.z, tl.size.z, tl.cl.x);
  int wy0 = wrapi(y0, tl.size.y, tl.wrap.y, tl.wrap.w, tl.size.w, tl.cl.y);
  ivec2 last = max(textureSize(t, 0) - 1, ivec2(0));
  if (filt == 0) return fetch(t, last, wx0, wy0);
  int wx1 = wrapi(x0 + 1, tl.size.x, tl.wrap.x, tl.wrap.z, tl.size.z, tl.cl.x);
  int wy1 = wrapi(y0 + 1, tl.size.y, tl.wrap.y, tl.wrap.w, tl.size.w, tl.cl.y);
  float fx = x - floor(x), fy = y - floor(y);
  vec4 p00 = fetch(t, last, wx0, wy0), p10 = fetch(t, last, wx1, wy0);
  vec4 p01 = fetch(t, last, wx0, wy1), p11 = fetch(t, last, wx1, wy1);
  if (fx + fy < 1.0) return p00 + fx * (p10 - p00) + fy * (p01 - p00);
  return p11 + (1.0 - fx) * (p01 - p11) + (1.0 - fy) * (p10 - p11);
}


#ifdef GPU_CONSTANTS
// The modes as constants: K_CC0 .. K_CC3 hold the four selections of cycle-0
// colour, cycle-0 alpha, cycle-1 colour and cycle-1 alpha, a byte each.
#define M_CYCLES K_CYCLES
#define M_FILT K_FILT
#define M_NTEX K_NTEX
#define M_ACMP K_ACMP
#define M_FOG K_FOG
#define M_BALPHA K_BALPHA
#define M_LOD (K_LOD != 0)
#define M_TWO (K_CYCLES == 2)
#define M_CMP (K_ACMP != 0)
ivec4 cc_of(int i) {
  int w = i == 0 ? K_CC0 : i == 1 ? K_CC1 : i == 2 ? K_CC2 : K_CC3;
  return ivec4(w & 255, (w >> 8) & 255, (w >> 16) & 255, (w >> 24) & 255);
}
// A constant code picks its input; the sum below gives the same values.
vec4 inp(int code) {
  if (code == 0) return g_comb;
  if (code == 1) return g_t0;
  if (code == 2) return g_t1;
  if (code == 3) return u.prim;
  if (code == 4) return g_shade;
  if (code == 5) return u.env;
  if (code == 6) return vec4(1.0);
  if (code == 8) return vec4(0.5);
  if (code == 11) return vec4(g_comb.a);
  if (code == 12) return vec4(g_t0.a);
  if (code == 13) return vec4(g_t1.a);
  if (code == 14) return vec4(u.prim.a);
  if (code == 15) return vec4(g_shade.a);
  if (code == 16) return vec4(u.env.a);
  if (code == 17) return vec4(g_lodf);
  if (code == 18) return vec4(u.plod);
  return vec4(0.0);
}
#else
#define M_CYCLES u.cycle
#define M_FILT u.filt
#define M_NTEX u.ntex
#define M_ACMP u.alpha_cmp
#define M_FOG u.fog_blend
#define M_BALPHA u.balpha
#define M_LOD true
#define M_TWO true
#define M_CMP true
ivec4 cc_of(int i) { return u.cc[i]; }
vec4 inp(int code) {
  // Selected by weights, not branches: a software rasteriser would run
  // every case of a switch.
  return g_comb * float(code == 0) + g_t0 * float(code == 1) + g_t1 * float(code == 2) +
         u.prim * float(code == 3) + g_shade * float(code == 4) + u.env * float(code == 5) +
         vec4(float(code == 6) + 0.5 * float(code == 8)) + vec4(g_comb.a) * float(code == 11) +
         vec4(g_t0.a) * float(code == 12) + vec4(g_t1.a) * float(code == 13) +
         vec4(u.prim.a) * float(code == 14) + vec4(g_shade.a) * float(code == 15) +
         vec4(u.env.a) * float(code == 16) + vec4(g_lodf) * float(code == 17) + vec4(u.plod) * float(code == 18);
}
#endif

// Level i of the LOD textures (sampler arrays take constant indices only).
vec4 lod_texel(int i, vec2 st) {
  Tile tl = u.tile[2 + i];
  if (i == 0) return texel(ftex2[0], tl, st, M_FILT);
  if (i == 1) return texel(ftex2[1], tl, st, M_FILT);
  if (i == 2) return texel(ftex2[2], tl, st, M_FILT);
  if (i == 3) return texel(ftex2[3], tl, st, M_FILT);
  if (i == 4) return texel(ftex2[4], tl, st, M_FILT);
  if (i == 5) return texel(ftex2[5], tl, st, M_FILT);
  if (i == 6) return texel(ftex2[6], tl, st, M_FILT);
  return texel(ftex2[7], tl, st, M_FILT);
}

// The draw stage. lod_on, two and cmp say whether the draw may use LOD
// levels, a second cycle and an alpha compare: fs may use all of them; the
// entries fs_v0 .. fs_v6 (variant v: bit 2 LOD, bit 1 second cycle, bit 0
// alpha compare) leave out what the draw does not use, since a software
// rasteriser pays for every branch of a shader, taken or not.
void shade(const bool lod_on, const bool two, const bool cmp) {
  g_t0 = vec4(0.0);
  g_t1 = vec4(0.0);
  g_comb = vec4(0.0);
  g_lodf = 0.0;
  g_shade = v_rgba;
  if (lod_on && u.lodn > 0) {
    vec2 dx = dFdx(v_st), dy = dFdy(v_st);
    float lod = max(max(abs(dx.x), abs(dx.y)), max(abs(dy.x), abs(dy.y))) * u.scale;
    int level = 0;
    if (lod >= 1.0) {
      level = min(int(floor(log2(lod))), 7);
      g_lodf = min(lod / exp2(float(level)) - 1.0, 1.0);
    }
    int a = min(level, u.lodn - 1), b = min(level + 1, u.lodn - 1);
    if (level >= u.lodn - 1) g_lodf = 1.0;
    g_t0 = lod_texel(a, v_st);
    g_t1 = lod_texel(b, v_st);
  } else {
    if ((M_NTEX & 1) != 0) g_t0 = texel(ftex0, u.tile[0], v_st, M_FILT);
    if ((M_NTEX & 2) != 0) g_t1 = texel(ftex1, u.tile[1], v_st, M_FILT);
  }
  for (int c = 0; c < M_CYCLES && c < (two ? 2 : 1); c++) {
    ivec4 sc = cc_of(2 * c), sa = cc_of(2 * c + 1);
    vec3 col = (inp(sc.x).rgb - inp(sc.y).rgb) * inp(sc.z).rgb + inp(sc.w).rgb;
    float al = (inp(sa.x).a - inp(sa.y).a) * inp(sa.z).a + inp(sa.w).a;
    g_comb = clamp(vec4(col, al), 0.0, 1.0);
  }
  float a = g_comb.a;
  if (cmp) {
    if (M_ACMP == 1 && a < u.blendc.a) discard;
    if (M_ACMP == 2 && a < noise8(ivec2(floor(gl_FragCoord.xy / u.scale)), u.seed)) discard;
    if (M_ACMP == 3 && a < 0.5) discard;
    if (M_ACMP == 4 && a < 1.0 / 255.0) discard;
  }
  vec4 outc = g_comb;
  if (M_FOG == 1) outc.rgb = outc.rgb + (u.fog.rgb - outc.rgb) * g_shade.a;
  if (M_BALPHA == 1) outc.a = u.fog.a;
  else if (M_BALPHA == 2) outc.a = g_shade.a;
  o_color = outc;
}
#endif

fragment void fs() { shade(true, true, true); }
fragment void fs_v0() { shade(false, false, false); }
fragment void fs_v1() { shade(false, false, true); }
fragment void fs_v2() { shade(false, true, false); }
fragment void fs_v3() { shade(false, true, true); }
fragment void fs_v4() { shade(true, false, false); }
fragment void fs_v5() { shade(true, false, true); }
fragment void fs_v6() { shade(true, true, false); }
fragment void fs_k() { shade(M_LOD, M_TWO, M_CMP); }

fragment void bfs() {
  vec4 c = texture(ftex0, v_uv);
  if (bg.gamma != 0) c.rgb = sqrt(c.rgb);
  o_color = c;
}
)";

// The uniform block in the source must match rdr_uniforms byte for byte. There, pad0 ends at 172
// and std140 aligns the vec2 fb to 176, which is why the C++ struct needs pad1, and pad2 carries
// tile to 192. A worked LOD case for shade(): a footprint of 3 gives level 1 and g_lodf 3 / 2 - 1
// = 0.5, so with four levels it loads levels 1 and 2 into g_t0 and g_t1. From the last level on,
// both hold that level and g_lodf is 1.
HLV_END
