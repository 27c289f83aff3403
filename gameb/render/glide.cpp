// The Glide-like render state: setters, open and shutdown, the default
// state, the linear fog table and the call log.
#include "gameb/render/glide.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/vx_hooks.h"
#include "gameb/render/glide_draw.h"
#include "gameb/render/vxr.h"
#include "host/host.h"

// Keeps the state record s_st that the draw calls hand to the renderer. Setters just store values,
// so a change shows at the next draw or clear, and those for texture combine, filter and clamp
// ignore units other than 0. vx_gfx_open has to come first, because it sets the screen height that
// vx_gfx_clip needs to flip y. FUN_1001dfb0 goes through the same setters to reach the default
// state.
VX_NS_BEGIN

VxGlideState s_st;
int32_t s_w, s_h, s_rw, s_rh;
uint32_t s_depth_mode;
int32_t g_vxTmuCount = 1;

namespace {

FILE* s_log;
bool s_log_tried;

}  // namespace

// ---- call log ----------------------------------------------------------------------
int32_t gllog_on(void) {
  if (!g_plat_tracing) return 0;
  if (!s_log_tried) {
    s_log_tried = true;
    // Unbuffered, so the last lines reach the file even if the program crashes.
    if (const char* path = getenv("VX_GLLOG"))
      if ((s_log = fopen(path, "w"))) setvbuf(s_log, nullptr, _IONBF, 0);
  }
  return s_log != nullptr;
}

void gllog(const char* fmt, ...) {
  if (!gllog_on()) return;
  va_list ap;
  va_start(ap, fmt);
  vfprintf(s_log, fmt, ap);
  va_end(ap);
  fputc('\n', s_log);
}

void gllog_vertex(const VxGlideVertex* v) {
  if (!gllog_on()) return;
  fprintf(s_log, "  v %.4g %.4g z%.4g w%.4g st %.4g %.4g rgba %.4g %.4g %.4g %.4g\n", v->x, v->y, v->ooz, v->oow,
          v->sow0, v->tow0, v->r, v->g, v->b, v->a);
}

// ---- setters ----------------------------------------------------------------------
void vx_gfx_color_combine(uint32_t fn, uint32_t factor, uint32_t local, uint32_t other, uint32_t invert) {
  gllog("color_combine %u %u %u %u %u", fn, factor, local, other, invert);
  s_st.cc_fn = fn;
  s_st.cc_factor = factor;
  s_st.cc_local = local;
  s_st.cc_other = other;
  s_st.cc_invert = invert;
}

void vx_gfx_alpha_combine(uint32_t fn, uint32_t factor, uint32_t local, uint32_t other, uint32_t invert) {
  gllog("alpha_combine %u %u %u %u %u", fn, factor, local, other, invert);
  s_st.ac_fn = fn;
  s_st.ac_factor = factor;
  s_st.ac_local = local;
  s_st.ac_other = other;
  s_st.ac_invert = invert;
}

void vx_gfx_tex_combine(uint32_t unit, uint32_t rgb_fn, uint32_t rgb_factor, uint32_t alpha_fn,
                        uint32_t alpha_factor, uint32_t rgb_invert, uint32_t alpha_invert) {
  gllog("tex_combine %u %u %u %u %u %u", rgb_fn, rgb_factor, alpha_fn, alpha_factor, rgb_invert, alpha_invert);
  if (unit != 0) return;
  s_st.tc_rgb_fn = rgb_fn;
  s_st.tc_rgb_factor = rgb_factor;
  s_st.tc_alpha_fn = alpha_fn;
  s_st.tc_alpha_factor = alpha_factor;
  s_st.tc_rgb_invert = rgb_invert;
  s_st.tc_alpha_invert = alpha_invert;
}

// Moves alpha from the low byte to the top: 0x11223344 becomes 0x44112233.
static uint32_t rgba_to_argb(uint32_t rgba) { return rgba >> 8 | rgba << 24; }

void vx_gfx_constant(uint32_t rgba) {
  gllog("constant %08X", rgba);
  s_st.konst = rgba_to_argb(rgba);
}

void vx_gfx_blend(uint32_t src, uint32_t dst, uint32_t asrc, uint32_t adst) {
  gllog("blend %u %u %u %u", src, dst, asrc, adst);
  s_st.blend_src = src;
  s_st.blend_dst = dst;
  s_st.blend_asrc = asrc;
  s_st.blend_adst = adst;
}

void vx_gfx_alpha_test(int32_t fn) {
  gllog("alpha_test %d", fn);
  s_st.atest_fn = fn;
}

void vx_gfx_alpha_ref(uint32_t ref) {
  gllog("alpha_ref %u", ref);
  s_st.atest_ref = uint8_t(ref);
}

void vx_gfx_depth_mode(uint32_t mode) {
  gllog("depth_mode %u", mode);
  s_st.depth_mode = mode;
  s_depth_mode = mode;
}

void vx_gfx_depth_func(int32_t fn) {
  gllog("depth_func %d", fn);
  s_st.depth_fn = fn;
}

void vx_gfx_depth_mask(int32_t on) {
  gllog("depth_mask %d", on);
  s_st.depth_mask = on;
}

void vx_gfx_cull(int32_t mode) {
  gllog("cull %d", mode);
  s_st.cull = mode;
}

void vx_gfx_fog_mode(int32_t mode) {
  gllog("fog_mode %d", mode);
  s_st.fog_mode = mode;
}

void vx_gfx_fog_color(uint32_t rgba) { s_st.fog_color = rgba_to_argb(rgba); }

void vx_gfx_fog_table(const uint8_t table[64]) {
  if (table) memcpy(s_st.fog, table, sizeof s_st.fog);
}

// Four entries span each doubling of distance. Entry 0 gives 8 / 8 = 1, entry 5 gives 16 / 7 =
// 2.29 and entry 63 gives 262144 / 5 = 52428.8.
float vx_gfx_fog_w(int32_t i) { return float(1 << (i / 4 + 3)) / float(8 - i % 4); }

void vx_gfx_fog_linear(uint8_t table[64], float near_d, float far_d) {
  if (!table) return;
  for (int32_t i = 0; i < 64; ++i) {
    const float f = (vx_gfx_fog_w(i) - near_d) / (far_d - near_d);
    // With near 1000 and far 2000, entry 41 lies at 1170.3, so f is 0.17 and the byte is 43. The
    // limits come before the cast because converting a float too large for uint8_t is undefined.
    table[i] = !(f >= 0.0f) ? 0 : f > 1.0f ? 255 : uint8_t(f * 255.0f);  // NaN (near = far): 0
  }
}

void vx_gfx_tex_filter(uint32_t unit, uint32_t min, uint32_t mag) {
  if (unit != 0) return;
  s_st.tex_min = min;
  s_st.tex_mag = mag;
}

void vx_gfx_tex_clamp(uint32_t unit, uint32_t s, uint32_t t) {
  if (unit != 0) return;
  s_st.clamp_s = s;
  s_st.clamp_t = t;
}

void vx_gfx_clip(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  gllog("clip %u %u %u %u", x0, y0, x1, y1);
  s_st.clip_x0 = int32_t(x0);
  // Counted from the bottom, y1 is the upper edge, so it becomes the top-down start. On a 480-line
  // screen y0 100 and y1 300 give 180 and 380.
  s_st.clip_y0 = s_h - int32_t(y1);
  s_st.clip_x1 = int32_t(x1);
  s_st.clip_y1 = s_h - int32_t(y0);
}

// ---- open, shutdown, default state ----------------------------------------------------
int32_t vx_gfx_open(int32_t width, int32_t height) {
  s_w = width;
  s_h = height;
  s_st.clip_x0 = s_st.clip_y0 = 0;
  s_st.clip_x1 = width;
  s_st.clip_y1 = height;
  // Source factor 4 and destination factor 0 make drawing opaque until a blend is set.
  s_st.blend_src = 4;
  s_st.blend_dst = 0;
  s_st.blend_asrc = 4;
  s_st.blend_adst = 0;
  s_st.atest_fn = 7;
  s_st.depth_fn = 1;
  s_st.depth_mask = 1;
  // The size and state above stay set even if this fails; the target size is read after success.
  if (!vxr_open(width, height)) return 0;
  vxr_target(&s_rw, &s_rh);
  return 1;
}

void vx_gfx_shutdown(void) { host_window_close(); }

void FUN_1001dfb0(void) {
  vx_gfx_clip(0, 0, uint32_t(s_w), uint32_t(s_h));
  vx_gfx_depth_mode(2);
  vx_gfx_depth_func(7);
  vx_gfx_depth_mask(1);
  // Comes after the clip and depth mode because the clear uses both: with depth mode 0 the depth
  // buffer would be left alone.
  vx_gfx_clear(0, 0, 0xFFFF);
  vx_gfx_cull(0);
  vx_gfx_alpha_combine(3, 8, 1, 1, 0);
  vx_gfx_alpha_test(7);
  vx_gfx_alpha_ref(128);
  vx_gfx_tex_filter(0, 0, 0);
  if (g_vxTmuCount > 1) vx_gfx_tex_filter(1, 0, 0);
  vx_gfx_constant(0xFFFFFFFFu);
  vx_gfx_color_combine(1, 0, 0, 2, 0);
  if (g_vxTmuCount > 1) {
    vx_gfx_tex_combine(1, 1, 0, 1, 0, 0, 0);
    vx_gfx_tex_combine(0, 3, 8, 3, 8, 0, 0);
  } else {
    vx_gfx_tex_combine(0, 1, 0, 1, 0, 0, 0);
  }
}

VX_NS_END
