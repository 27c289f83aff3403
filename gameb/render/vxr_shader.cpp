// The renderer's shader source. Each entry point is compiled as a stage of
// its own; declarations that only some entries may see sit under their
// GPU_ENTRY_ guards. The renderer compiles "fs" again with a draw's modes
// and combine set-up as function constants (K_*), so that a draw pays only
// for the combine, texture, alpha test, fog, fade and depth parts it uses.
#include "gameb/render/vxr_shader.h"

// Supplies one GLSL text whose entry points form three pipelines: main drawing, clearing and
// blitting. In the main one, vs places a vertex with the transform texel picked by u.xf and turns
// the combine modes into flat coefficients. Multiplying the position by w keeps v_st
// perspective-correct, while the noperspective inputs stay linear on the screen. fs then runs the
// texture unit, the alpha unit, the colour unit, the alpha test, fog, fade and depth in that
// order. The alpha test therefore sees the combined alpha before any fade, and a discarded pixel
// writes neither colour nor depth.
VX_NS_BEGIN

const char vxr_shader_source[] = R"(
#if defined(GPU_ENTRY_vs) || defined(GPU_ENTRY_fs)
#define VXR_MAIN 1
#endif

struct Uni {
  int cc_fn, cc_factor, cc_local, cc_other, cc_invert;
  int ac_fn, ac_factor, ac_local, ac_other, ac_invert;
  int tc_rgb_fn, tc_rgb_factor, tc_alpha_fn, tc_alpha_factor, tc_rgb_invert, tc_alpha_invert;
  int has_tex, atest_fn, fog_mode, depth_mode;
  float atest_ref, vw, vh, xf;
  vec4 konst, fog_color;
  vec4 fog[16];
  int fade_mode;
  float fade_near, fade_far, spare;
};

#ifdef GPU_ENTRY_vs
layout(location = 0) in vec2 a_pos;
layout(location = 1) in float a_z;
layout(location = 2) in float a_oow;
layout(location = 3) in vec4 a_col;
layout(location = 4) in vec2 a_st;
layout(std140) uniform vbuf1 { Uni vu; };
#define u vu
uniform samplerBuffer vbuf2;
#endif
#ifdef GPU_ENTRY_fs
layout(std140) uniform fbuf0 { Uni fu; };
#define u fu
#ifdef GPU_CONSTANTS
#define M_TEX K_TEX
#define M_ATEST K_ATEST
#define M_FOG K_FOG
#define M_FADE K_FADE
#define M_WBUF K_WBUF
#else
#define M_TEX u.has_tex
#define M_ATEST u.atest_fn
#define M_FOG u.fog_mode
#define M_FADE u.fade_mode
#define M_WBUF int(u.depth_mode == 2 || u.depth_mode == 4)
#endif
#endif
#ifdef VXR_MAIN
noperspective GPU_VARYING vec4 v_col;
GPU_VARYING vec2 v_st;
noperspective GPU_VARYING float v_oow;
noperspective GPU_VARYING float v_z;
// The draw's combine set-up, worked out once by the vertex stage for the
// four units (0 texture colour, 1 texture alpha, 2 colour, 3 alpha):
// function coefficients, factor coefficients on (l, oa, la, ta) with their
// constants, inverts, and the source selections.
flat GPU_VARYING vec4 v_fn[4];
flat GPU_VARYING vec4 v_fk[4];
flat GPU_VARYING vec4 v_f0;
flat GPU_VARYING vec4 v_inv;
flat GPU_VARYING vec4 v_sel;   // colour local k, colour other tex, colour other k, alpha local k
flat GPU_VARYING vec2 v_sel2;  // alpha other tex, alpha other k
#endif

#if defined(GPU_ENTRY_cvs) || defined(GPU_ENTRY_bvs)
layout(location = 0) in vec4 a_quad;
#endif
#if defined(GPU_ENTRY_bvs) || defined(GPU_ENTRY_bfs) || defined(GPU_ENTRY_sfs)
GPU_VARYING vec2 v_uv;
#endif
#ifdef GPU_ENTRY_cfs
layout(std140) uniform fbuf0 { vec4 c_color; };
layout(std140) uniform fbuf1 { float c_depth; };
#endif

#ifdef GPU_FRAGMENT
layout(location = 0) out vec4 o_col;
uniform sampler2D ftex0;
#endif

// The card's combine function fn as coefficients: r = f (c.x ot - c.y l) +
// c.z l + c.w la. The set-up is worked out per vertex, so the pixel stage
// runs no branch on it (a software rasteriser runs every branch).
vec4 comb_coef(int fn) {
  if (fn == 0) return vec4(0.0);
  if (fn == 2) return vec4(0.0, 0.0, 0.0, 1.0);
  if (fn == 3) return vec4(1.0, 0.0, 0.0, 0.0);
  if (fn == 4) return vec4(1.0, 0.0, 1.0, 0.0);
  if (fn == 5) return vec4(1.0, 0.0, 0.0, 1.0);
  if (fn == 6) return vec4(1.0, 1.0, 0.0, 0.0);
  if (fn == 7) return vec4(1.0, 1.0, 1.0, 0.0);
  if (fn == 8) return vec4(1.0, 1.0, 0.0, 1.0);
  if (fn == 9) return vec4(0.0, 1.0, 1.0, 0.0);
  if (fn == 16) return vec4(0.0, 1.0, 0.0, 1.0);
  return vec4(0.0, 0.0, 1.0, 0.0);  // 1 and any other: l
}

// The card's combine factor k as coefficients on (l, oa, la, ta) plus a
// constant c0.
void fac_coef(int k, out vec4 c, out float c0) {
  c = vec4(0.0);
  c0 = 0.0;
  if (k == 1) c.x = 1.0;
  else if (k == 2) c.y = 1.0;
  else if (k == 3) c.z = 1.0;
  else if (k == 4) c.w = 1.0;
  else if (k == 8 || k == 13) c0 = 1.0;
  else if (k == 9) { c0 = 1.0; c.x = -1.0; }
  else if (k == 10) { c0 = 1.0; c.y = -1.0; }
  else if (k == 11) { c0 = 1.0; c.z = -1.0; }
  else if (k == 12) { c0 = 1.0; c.w = -1.0; }
}

// Compare functions 0..7 are the bits less (1), equal (2), greater (4);
// any other passes.
bool cmpf(int fn, float a, float b) {
  if (fn < 0 || fn > 7) return true;
  int bit = a < b ? 1 : (a == b ? 2 : 4);
  return (fn & bit) != 0;
}

// The 16-bit W-buffer word: 4-bit exponent, 12-bit mantissa of 1/w taken
// as a 32-bit fraction.
uint wq(float oow) {
  if (oow >= 1.0) return 0u;
  if (oow <= 0.0) return 0xFFFFu;
  float p = oow * 4294967296.0;
  if (p < 1.0) return 0xFFFFu;
  uint t = uint(min(p, 4294967040.0));
  int e = 158 - ((floatBitsToInt(p) >> 23) & 255);  // leading zero bits of t
  uint m = e <= 19 ? (~t) >> uint(19 - e) : (~t) << uint(e - 19);
  uint q = (uint(e) << 12) | (m & 0xFFFu);
  return q < 0xFFFFu ? q + 1u : q;
}

// Distance of fog table entry i: 2^(3 + i/4) / (8 - i mod 4).
float fog_w(int i) { return exp2(float(3 + i / 4)) / float(8 - (i & 3)); }

#ifdef VXR_MAIN
float fog_at(int i) { return u.fog[i >> 2][i & 3]; }

// The table between its entries. Entries 4k .. 4k + 3 lie at 2^k times 1,
// 8/7, 4/3 and 8/5, so the exponent and mantissa of d give the entry.
float fog_table(float d) {
  if (d <= 1.0) return fog_at(0);
  if (d >= 52428.8) return fog_at(63);
  int bits = floatBitsToInt(d);
  int k = ((bits >> 23) & 255) - 127;
  float m = intBitsToFloat((bits & 0x7FFFFF) | 0x3F800000);
  int j = m < 8.0 / 7.0 ? 0 : (m < 4.0 / 3.0 ? 1 : (m < 1.6 ? 2 : 3));
  float p = intBitsToFloat((k + 127) << 23);
  float w0 = p * (8.0 / float(8 - j));
  float w1 = j == 3 ? 2.0 * p : p * (8.0 / float(7 - j));
  int i = 4 * k + j;
  return mix(fog_at(i), fog_at(i + 1), (d - w0) / (w1 - w0));
}

#ifdef GPU_CONSTANTS
// The combine set-up from the constants (K_ and the uniform's name), as the
// vertex stage works it out from the uniforms.
vec4 fn_of(int unit) {
  return comb_coef(unit == 0 ? K_TC_RGB_FN : unit == 1 ? K_TC_ALPHA_FN : unit == 2 ? K_CC_FN : K_AC_FN);
}
vec4 fk_of(int unit) {
  vec4 c;
  float c0;
  fac_coef(unit == 0 ? K_TC_RGB_FACTOR : unit == 1 ? K_TC_ALPHA_FACTOR : unit == 2 ? K_CC_FACTOR : K_AC_FACTOR, c, c0);
  return c;
}
vec4 f0_of() {
  vec4 c, f0;
  fac_coef(K_TC_RGB_FACTOR, c, f0.x);
  fac_coef(K_TC_ALPHA_FACTOR, c, f0.y);
  fac_coef(K_CC_FACTOR, c, f0.z);
  fac_coef(K_AC_FACTOR, c, f0.w);
  return f0;
}
vec4 inv_of() {
  return vec4(K_TC_RGB_INVERT != 0, K_TC_ALPHA_INVERT != 0, K_CC_INVERT != 0, K_AC_INVERT != 0);
}
vec4 sel_of() { return vec4(K_CC_LOCAL == 1, K_CC_OTHER == 1, K_CC_OTHER == 2, K_AC_LOCAL == 1); }
vec2 sel2_of() { return vec2(K_AC_OTHER == 1, K_AC_OTHER == 2); }
#else
vec4 fn_of(int unit) { return v_fn[unit]; }
vec4 fk_of(int unit) { return v_fk[unit]; }
vec4 f0_of() { return v_f0; }
vec4 inv_of() { return v_inv; }
vec4 sel_of() { return v_sel; }
vec2 sel2_of() { return v_sel2; }
#endif

float comb_at(int unit, float f, float l, float la, float ot) {
  vec4 c = fn_of(unit);
  float r = clamp(f * (c.x * ot - c.y * l) + c.z * l + c.w * la, 0.0, 1.0);
  return mix(r, 1.0 - r, inv_of()[unit]);
}
vec3 comb3(int unit, vec3 f, vec3 l, float la, vec3 ot) {
  vec4 c = fn_of(unit);
  vec3 r = clamp(f * (c.x * ot - c.y * l) + c.z * l + c.w * la, 0.0, 1.0);
  return mix(r, 1.0 - r, inv_of()[unit]);
}
#endif

vertex void vs() {
  vec4 T = texelFetch(vbuf2, int(u.xf));
  float w = a_oow > 0.0 ? 1.0 / a_oow : 1.0;
  vec2 ndc = vec2(a_pos.x * T.x + T.y, a_pos.y * T.z + T.w);
  gl_Position = vec4(ndc * w, clamp(a_z, 0.0, 1.0) * w, w);
  v_col = clamp(a_col / 255.0, 0.0, 1.0);
  v_st = a_st;
  v_oow = a_oow;
  v_z = a_z;
  v_fn[0] = comb_coef(u.tc_rgb_fn);
  v_fn[1] = comb_coef(u.tc_alpha_fn);
  v_fn[2] = comb_coef(u.cc_fn);
  v_fn[3] = comb_coef(u.ac_fn);
  vec4 f0;
  fac_coef(u.tc_rgb_factor, v_fk[0], f0.x);
  fac_coef(u.tc_alpha_factor, v_fk[1], f0.y);
  fac_coef(u.cc_factor, v_fk[2], f0.z);
  fac_coef(u.ac_factor, v_fk[3], f0.w);
  v_f0 = f0;
  v_inv = vec4(u.tc_rgb_invert != 0, u.tc_alpha_invert != 0, u.cc_invert != 0, u.ac_invert != 0);
  v_sel = vec4(u.cc_local == 1, u.cc_other == 1, u.cc_other == 2, u.ac_local == 1);
  v_sel2 = vec2(u.ac_other == 1, u.ac_other == 2);
}

fragment void fs() {
  // The texture unit: its only inputs are the texel (other is 0).
  vec4 tx = vec4(0.0);
  if (M_TEX != 0) {
    vec4 t = texture(ftex0, v_st);
    vec3 f3 = f0_of().x + fk_of(0).x * t.rgb + (fk_of(0).z + fk_of(0).w) * t.a;
    tx.rgb = comb3(0, f3, t.rgb, t.a, vec3(0.0));
    float fa = f0_of().y + (fk_of(1).x + fk_of(1).z + fk_of(1).w) * t.a;
    tx.a = comb_at(1, fa, t.a, t.a, 0.0);
  }
  vec4 it = v_col, k = u.konst;
  vec4 sel = sel_of();
  vec2 sel2 = sel2_of();
  vec3 lc = mix(it.rgb, k.rgb, sel.x);
  vec4 oc = mix(mix(it, k, sel.z), tx, sel.y);
  float al = mix(it.a, k.a, sel.w);
  float ao = mix(mix(it.a, k.a, sel2.y), tx.a, sel2.x);
  float fa = f0_of().w + dot(fk_of(3), vec4(al, ao, al, tx.a));
  float a = comb_at(3, fa, al, al, ao);
  vec3 fc = f0_of().z + fk_of(2).x * lc + vec3(dot(fk_of(2).yzw, vec3(oc.a, al, tx.a)));
  vec3 c = comb3(2, fc, lc, al, oc.rgb);
  if (M_ATEST != 7 && !cmpf(M_ATEST, floor(a * 255.0 + 0.5), u.atest_ref)) discard;
  float d = v_oow > 0.0 ? 1.0 / v_oow : 65536.0;
  float f = 0.0;
  if (M_FOG == 1) f = it.a;
  else if (M_FOG == 2) f = fog_table(d);
  else if (M_FOG == 3) f = clamp(v_z, 0.0, 1.0);
  if (f > 0.0) c += (u.fog_color.rgb - c) * f;
  if (M_FADE != 0) {
    float kf = 1.0 - clamp((d - u.fade_near) / (u.fade_far - u.fade_near), 0.0, 1.0);
    if (M_FADE == 1) a = kf;
    else if (M_FADE == 2) a *= kf;
  }
  if (M_WBUF != 0)
    gl_FragDepth = float(wq(v_oow)) / 65536.0;
  else
    gl_FragDepth = floor(clamp(v_z * 65535.0, 0.0, 65535.0)) / 65536.0;
  o_col = vec4(c, a);
}

vertex void cvs() { gl_Position = a_quad; }

fragment void cfs() {
  o_col = c_color;
  gl_FragDepth = c_depth;
}

vertex void bvs() {
  gl_Position = vec4(a_quad.xy, 0.0, 1.0);
  v_uv = a_quad.zw;
}

fragment void bfs() { o_col = vec4(texture(ftex0, v_uv).rgb, 1.0); }

// Sharp scaling: each source texel stays a flat block; only a band one
// destination pixel wide at texel edges is blended.
fragment void sfs() {
  vec2 S = vec2(textureSize(ftex0, 0));
  vec2 p = v_uv * S - 0.5;
  vec2 i = floor(p);
  vec2 f = p - i;
  vec2 dd = max(fwidth(p), vec2(1e-5));
  f = clamp((f - 0.5) / dd + 0.5, 0.0, 1.0);
  o_col = vec4(texture(ftex0, (i + 0.5 + f) / S).rgb, 1.0);
}
)";

// Worked values for the numeric helpers above. wq(0.5): p is 2^31, so e = 0, the inverted mantissa
// is 0xFFF and the final step gives 0x1000; wq(0.25) gives 0x2000, so depth grows with distance.
// fog_table(3.0): k = 1 and m = 1.5 give j = 2, so entry 6 at 2.667 and entry 7 at 3.2 are blended
// with weight 0.625. The early returns in fog_table keep i + 1 within the 64 entries, as entry 63
// lies at 52428.8.
VX_NS_END
