// The Glide-like interface's render state: the one state record every call
// edits, its setters, the open and shutdown calls, the default state, the
// linear fog table and the call log. Enumerations are the card's own
// (compare 0 never .. 7 always; blend factors 0 zero, 1 source alpha, 4 one,
// 5 one minus source alpha; depth modes 0 off, 1 Z-buffer, 2 W-buffer; cull
// 0 off, 1 negative, 2 positive; fog 0 off, 1 iterated alpha, 2 table,
// 3 iterated z).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// The render state handed whole to the renderer with every draw and clear;
// its field order is an interface with the renderer.
struct VxGlideState {
  uint32_t cc_fn, cc_factor, cc_local, cc_other, cc_invert;  // colour combine
  uint32_t ac_fn, ac_factor, ac_local, ac_other, ac_invert;  // alpha combine
  uint32_t tc_rgb_fn, tc_rgb_factor, tc_alpha_fn, tc_alpha_factor, tc_rgb_invert, tc_alpha_invert;
  uint32_t konst;  // ARGB
  uint32_t blend_src, blend_dst, blend_asrc, blend_adst;
  int32_t atest_fn;
  uint8_t atest_ref;  // the other three bytes are never written
  uint8_t atest_pad[3];
  uint32_t depth_mode;
  int32_t depth_fn;
  int32_t depth_mask;
  int32_t cull;
  int32_t fog_mode;
  uint32_t fog_color;  // ARGB
  uint8_t fog[64];
  uint32_t tex_id;  // renderer texture, 0 none
  uint32_t tex_w, tex_h;
  uint32_t tex_min, tex_mag;   // 0 point, else bilinear
  uint32_t clamp_s, clamp_t;   // 0 wrap, else clamp
  int32_t clip_x0, clip_y0, clip_x1, clip_y1;  // top-down game pixels, half-open
  uint32_t xf;                                 // 2D transform index
  int32_t sc_x0, sc_y0, sc_x1, sc_y1;          // scissor in target pixels
  int32_t fade_mode;                           // 0 off, 1 replace alpha, 2 multiply alpha
  float fade_near, fade_far;
};
static_assert(sizeof(VxGlideState) == 256);
static_assert(offsetof(VxGlideState, konst) == 64 && offsetof(VxGlideState, atest_ref) == 88 &&
              offsetof(VxGlideState, fog) == 116 && offsetof(VxGlideState, tex_id) == 180 &&
              offsetof(VxGlideState, clip_x0) == 208 && offsetof(VxGlideState, sc_x0) == 228 &&
              offsetof(VxGlideState, fade_far) == 252);

// A vertex as the game hands it over: game pixels with y counted from the
// bottom, colour 0..255, then s/w, t/w, 1/w per texture unit.
struct VxGlideVertex {
  float x, y, z, r, g, b, ooz, a, oow;
  float sow0, tow0, oow0, sow1, tow1, oow1;
};
static_assert(sizeof(VxGlideVertex) == 60);

extern VxGlideState s_st;
extern int32_t s_w, s_h;    // game screen, set by open
extern int32_t s_rw, s_rh;  // render target, read back after open and every present
extern uint32_t s_depth_mode;
// Texture units the driver reports (the driver install sets 1).
extern int32_t g_vxTmuCount;

int32_t vx_gfx_open(int32_t width, int32_t height);
void vx_gfx_shutdown(void);
void FUN_1001dfb0(void);  // default render state

void vx_gfx_color_combine(uint32_t fn, uint32_t factor, uint32_t local, uint32_t other, uint32_t invert);
void vx_gfx_alpha_combine(uint32_t fn, uint32_t factor, uint32_t local, uint32_t other, uint32_t invert);
void vx_gfx_tex_combine(uint32_t unit, uint32_t rgb_fn, uint32_t rgb_factor, uint32_t alpha_fn,
                        uint32_t alpha_factor, uint32_t rgb_invert, uint32_t alpha_invert);
void vx_gfx_constant(uint32_t rgba);
void vx_gfx_blend(uint32_t src, uint32_t dst, uint32_t asrc, uint32_t adst);
void vx_gfx_alpha_test(int32_t fn);
void vx_gfx_alpha_ref(uint32_t ref);
void vx_gfx_depth_mode(uint32_t mode);
void vx_gfx_depth_func(int32_t fn);
void vx_gfx_depth_mask(int32_t on);
void vx_gfx_cull(int32_t mode);
void vx_gfx_fog_mode(int32_t mode);
void vx_gfx_fog_color(uint32_t rgba);
void vx_gfx_fog_table(const uint8_t table[64]);
void vx_gfx_fog_linear(uint8_t table[64], float near_d, float far_d);
void vx_gfx_tex_filter(uint32_t unit, uint32_t min, uint32_t mag);
void vx_gfx_tex_clamp(uint32_t unit, uint32_t s, uint32_t t);
// Glide bottom-up pixels; stored top-down.
void vx_gfx_clip(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);

// Distance of fog table entry i: 2^(i/4 + 3) / (8 - i mod 4).
float vx_gfx_fog_w(int32_t i);

// The call log (VX_GLLOG, only while the test rig traces): one formatted
// line each; 0 when nothing is logged.
int32_t gllog_on(void);
void gllog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The vertex lines of the triangle and polygon calls.
void gllog_vertex(const VxGlideVertex* v);

VX_NS_END
