// Triangle routing, batches, clears and present of the Glide-like layer.
#include "gameb/render/glide_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/vx_hooks.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/window.h"
#include "gameb/render/glide_tex.h"
#include "gameb/render/render.h"
#include "gameb/render/vxr_present.h"
#include "gameb/scene/scene.h"

// Takes game triangles and fans, drops culled ones, converts the rest to renderer vertices and
// draws them with s_st. route chooses a transform index and scissor, then draw adds the sky
// replacement and the distance fade. s_view is a one-shot mark for the next primitive (0 3D, 1
// flat, 2 mirror) and goes back to 1 once used. Draws carry the transform as an index; the table
// behind it is built and sent in vx_gfx_present, which also resets the per-frame flags.
VX_NS_BEGIN

int32_t s_wide, s_was_wide, s_black;
int32_t s_view = 1, s_draw_view = 1;
VxHudBox s_hud;
float s_mirror_clip[4];
int32_t s_mirror_valid;
int32_t s_nel;
VxrTransform s_xf[VXR_MAX_TRANSFORMS];
float g_vxViewDistance;

namespace {

// Has to stay a multiple of 3, because vx_gfx_polygon adds whole triangles and flushes when the
// count equals it exactly.
enum : int32_t { kBatch = 192 };  // 64 triangles
constexpr float kSkyMarker = -4242.0f;

int32_t s_sky_w, s_sky_h;
uint32_t s_sky_id;

struct Clip {
  int32_t x0, y0, x1, y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Clip clip_clamped(void) {
  return {std::max(s_st.clip_x0, 0), std::max(s_st.clip_y0, 0), std::min(s_st.clip_x1, s_w),
          std::min(s_st.clip_y1, s_h)};
}

bool clip_whole(const Clip& c) { return c.x0 <= 0 && c.y0 <= 0 && c.x1 >= s_w && c.y1 >= s_h; }

void clip_set(const Clip& c) {
  s_st.clip_x0 = c.x0;
  s_st.clip_y0 = c.y0;
  s_st.clip_x1 = c.x1;
  s_st.clip_y1 = c.y1;
}

// The next frame's first full-target clear to opaque black after a wide frame.
void black_clear(void) {
  if (!s_black) return;
  s_black = 0;
  VxGlideState c = s_st;
  c.clip_x0 = c.clip_y0 = 0;
  c.clip_x1 = s_w;
  c.clip_y1 = s_h;
  c.sc_x0 = c.sc_y0 = 0;
  c.sc_x1 = s_rw;
  c.sc_y1 = s_rh;
  vxr_clear(0xFF000000u, 1, 0, &c, 0.0f);
}

// Sizes the texture's long side spans 256 units of.
void tex_aspect(float* ws, float* hs) {
  const uint32_t wt = s_st.tex_w, ht = s_st.tex_h, m = std::max(wt, ht);
  *ws = m ? float(wt) * 256.0f / float(m) : 256.0f;
  *hs = m ? float(ht) * 256.0f / float(m) : 256.0f;
}

bool culled(const VxGlideVertex& a, const VxGlideVertex& b, const VxGlideVertex& c) {
  // Twice the signed area, taken while y still counts from the bottom; once convert has flipped y
  // the sign would be reversed. Triangles with no area are dropped in every cull mode.
  const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  return area == 0.0f || (area < 0.0f && s_st.cull == 1) || (area > 0.0f && s_st.cull == 2);
}

void convert(const VxGlideVertex& g, VxrVertex* o) {
  o->x = g.x;
  o->y = float(s_h) - g.y;
  if (s_st.depth_mode == 2)
    o->z = g.oow > 0.0f ? 1.0f - g.oow : 1.0f;
  else
    o->z = g.ooz / 65535.0f;
  o->oow = g.oow;
  o->r = g.r;
  o->g = g.g;
  o->b = g.b;
  o->a = g.a;
  // Multiplying by q undoes the perspective division and leaves plain texture coordinates. For a
  // 64 by 32 texture ws is 256 and hs 128, so 128 across and 64 down both become 0.5.
  const float q = g.oow != 0.0f ? 1.0f / g.oow : 1.0f;
  float ws, hs;
  tex_aspect(&ws, &hs);
  o->s = g.sow0 * q / ws;
  o->t = g.tow0 * q / hs;
}

// Target pixels of the clip under transform index, stored with the index.
void scissor(uint32_t index) {
  s_st.xf = index;
  const Clip c = clip_clamped();
  s_st.sc_x0 = s_st.sc_y0 = s_st.sc_x1 = s_st.sc_y1 = 0;
  if (c.empty() || s_w <= 0 || s_h <= 0) return;
  if (s_wide && clip_whole({s_st.clip_x0, s_st.clip_y0, s_st.clip_x1, s_st.clip_y1})) {
    s_st.sc_x1 = s_rw;
    s_st.sc_y1 = s_rh;
    return;
  }
  const float kx = float(s_rw) / float(s_w), ky = float(s_rh) / float(s_h);
  float sx = kx, sy = ky, ox = 0.0f, oy = 0.0f;
  // Has to agree with the transforms vx_gfx_present builds: 0 and 4 fit and centre, 2 fits and
  // sits at the top. A 640 by 480 game on a 1920 by 1080 target scales by 2.25 with a 240 pixel
  // margin, so clip x 320 maps to 960.
  if (index == 0 || index == 2 || index == 4) {
    sx = sy = std::min(kx, ky);
    ox = index == 2 ? float(s_rw) / 2.0f - sx * float(s_w) / 2.0f : (float(s_rw) - sx * float(s_w)) / 2.0f;
    oy = index == 2 ? 0.0f : (float(s_rh) - sy * float(s_h)) / 2.0f;
  }
  auto map = [](float o, float s, int32_t v, int32_t hi) {
    return std::clamp(int32_t(std::lround(o + float(v) * s)), 0, hi);
  };
  const int32_t x0 = map(ox, sx, c.x0, s_rw), x1 = map(ox, sx, c.x1, s_rw);
  const int32_t y0 = map(oy, sy, c.y0, s_rh), y1 = map(oy, sy, c.y1, s_rh);
  if (x0 >= x1 || y0 >= y1) return;
  s_st.sc_x0 = x0;
  s_st.sc_y0 = y0;
  s_st.sc_x1 = x1;
  s_st.sc_y1 = y1;
}

// Picks the primitive's transform and scissor.
void route(VxrVertex* v, int32_t n) {
  s_draw_view = s_view;
  s_view = 1;
  black_clear();
  const bool flat = s_draw_view == 1;
  if (s_hud.on && flat && s_w > 0) {
    // Shrinks the screen by d and pins the primitive to the box's top or bottom, depending on
    // which half its middle is in. For a 320 by 480 box at y 0 on a 640 by 480 screen, d is 0.5
    // and lower-half items start from 240, so y 480 stays 480.
    const float d = float(s_hud.w) / float(s_w);
    float lo = v[0].y, hi = v[0].y;
    for (int32_t i = 1; i < n; ++i) lo = std::min(lo, v[i].y), hi = std::max(hi, v[i].y);
    const float y0 = (lo + hi) / 2.0f < float(s_h) / 2.0f ? float(s_hud.y)
                                                          : float(s_hud.y + s_hud.h) - d * float(s_h);
    for (int32_t i = 0; i < n; ++i) {
      v[i].x = float(s_hud.x) + v[i].x * d;
      v[i].y = y0 + v[i].y * d;
    }
  }
  uint32_t index;
  if (!s_wide) {
    index = flat ? 4 : 0;
  } else if (s_draw_view == 0) {
    index = 1;
  } else if (s_draw_view == 2) {
    index = 2;
    Clip c = clip_clamped();
    if (c.empty()) c = {0, 0, s_w, s_h};
    s_mirror_clip[0] = float(c.x0), s_mirror_clip[1] = float(c.y0);
    s_mirror_clip[2] = float(c.x1), s_mirror_clip[3] = float(c.y1);
    s_mirror_valid = 1;
  } else {
    float bx0 = v[0].x, by0 = v[0].y, bx1 = v[0].x, by1 = v[0].y;
    for (int32_t i = 1; i < n; ++i) {
      bx0 = std::min(bx0, v[i].x), bx1 = std::max(bx1, v[i].x);
      by0 = std::min(by0, v[i].y), by1 = std::max(by1, v[i].y);
    }
    Clip c = clip_clamped();
    if (c.empty()) c = {0, 0, s_w, s_h};
    const float cw = float(c.x1 - c.x0), ch = float(c.y1 - c.y0);
    // A primitive covering at least 90 percent of a partial clip both ways counts as filling it.
    // Its visible part picks the transform, and the clip is widened for the call to scissor, which
    // then opens the whole target; saved puts it back.
    if (!clip_whole(c) && bx1 - bx0 >= 0.9f * cw && by1 - by0 >= 0.9f * ch) {
      const Clip saved = {s_st.clip_x0, s_st.clip_y0, s_st.clip_x1, s_st.clip_y1};
      clip_set({0, 0, s_w, s_h});
      index = uint32_t(xf_2d(std::max(bx0, float(c.x0)), std::max(by0, float(c.y0)), std::min(bx1, float(c.x1)),
                             std::min(by1, float(c.y1))));
      scissor(index);
      clip_set(saved);
      return;
    }
    index = uint32_t(xf_2d(bx0, by0, bx1, by1));
  }
  scissor(index);
}

// The distance fade, for 3D and mirror primitives while the view limit is
// lifted.
void fade_rule(const VxrVertex* v, int32_t n) {
  if (!plat_flag(1) || (s_draw_view != 0 && s_draw_view != 2)) return;
  const float f = g_vxViewDistance * (s_draw_view == 2 ? 0.3f : g_vxMode0AA8B4 > 1 ? 0.65f : 1.0f);
  if (!(f > 0.0f)) return;  // no lifted distance: nothing to fade from
  bool beyond = false;
  for (int32_t i = 0; i < n; ++i) {
    const float d = v[i].oow > 0.0f ? 1.0f / v[i].oow : 65536.0f;
    // Vertices with the fixed 1/w of 1/65535 come out near 65535, so this test leaves them
    // unfaded, as it does points whose 1/w is not positive.
    if (d > 4096.0f) return;
    beyond = beyond || d > f;
  }
  if (!beyond) return;
  // Opaque drawing has its alpha replaced, source-alpha blending has it multiplied, and other
  // blends are left alone. A view distance of 1000 fades from 1000 to 4000 at factor 1, and from
  // 300 to 1200 in the mirror.
  if (s_st.blend_src == 4 && s_st.blend_dst == 0)
    s_st.fade_mode = 1;
  else if (s_st.blend_src == 1)
    s_st.fade_mode = 2;
  else
    return;
  s_st.fade_near = f;
  s_st.fade_far = 4.0f * f;
}

bool sky_marked(const VxrVertex* v, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (v[i].b != kSkyMarker) return false;
  return true;
}

void draw(VxrVertex* v, int32_t n) {
  if (s_sky_id && sky_marked(v, n)) {
    if (DAT_118ed1a4 != 0.0f && DAT_118ed1a8 != 0.0f) {
      float ws, hs;
      tex_aspect(&ws, &hs);
      // Multiplying by ws and hs undoes the division in convert, so they have to be read before
      // the sky's size goes into s_st. The sky then repeats every 4096 units of s, and white
      // replaces the marker colour.
      for (int32_t i = 0; i < n; ++i) {
        v[i].s = v[i].s * ws / (DAT_118ed1a4 * 4096.0f);
        v[i].t = v[i].t * hs / (DAT_118ed1a8 * 4096.0f);
        v[i].r = v[i].g = v[i].b = 255.0f;
      }
      const VxGlideState saved = s_st;
      s_st.tex_id = s_sky_id;
      s_st.tex_w = uint32_t(s_sky_w);
      s_st.tex_h = uint32_t(s_sky_h);
      s_st.tex_min = s_st.tex_mag = 1;
      s_st.clamp_s = 0;
      s_st.clamp_t = 1;
      s_st.fade_mode = 0;
      fade_rule(v, n);
      vxr_draw(&s_st, v, n);
      s_st = saved;
      return;
    }
  }
  s_st.fade_mode = 0;
  fade_rule(v, n);
  vxr_draw(&s_st, v, n);
}

}  // namespace

void vx_gfx_triangle(const VxGlideVertex* a, const VxGlideVertex* b, const VxGlideVertex* c) {
  gllog("triangle");
  if (!a || !b || !c) return;
  gllog_vertex(a);
  gllog_vertex(b);
  gllog_vertex(c);
  if (culled(*a, *b, *c)) {
    // route normally resets s_view; a culled triangle does not get there, so the mark is used up
    // here.
    s_view = 1;
    return;
  }
  VxrVertex v[3];
  convert(*a, &v[0]);
  convert(*b, &v[1]);
  convert(*c, &v[2]);
  if (tex_dirty()) tex_resolve();
  route(v, 3);
  draw(v, 3);
}

void vx_gfx_polygon(int32_t n, const VxGlideVertex* v) {
  gllog("polygon %d", n);
  for (int32_t i = 0; v && i < std::min(n, 16); ++i) gllog_vertex(&v[i]);
  if (tex_dirty()) tex_resolve();
  VxrVertex batch[kBatch];
  int32_t m = 0;
  bool routed = false;
  auto flush = [&] {
    // Routed once, from the first batch; later ones reuse the transform index and scissor held in
    // s_st. A fan of 66 vertices with nothing culled fills exactly one batch.
    if (!routed) route(batch, m);
    routed = true;
    draw(batch, m);
    m = 0;
  };
  for (int32_t i = 1; v && i + 1 < n; ++i) {
    if (culled(v[0], v[i], v[i + 1])) continue;
    convert(v[0], &batch[m]);
    convert(v[i], &batch[m + 1]);
    convert(v[i + 1], &batch[m + 2]);
    m += 3;
    if (m == kBatch) flush();
  }
  if (m > 0) flush();
  s_view = 1;
}

void vx_gfx_clear(uint32_t colour, uint32_t alpha, uint32_t depth) {
  gllog("clear %08X %u %u", colour, alpha, depth);
  black_clear();
  const uint32_t argb = alpha << 24 | colour >> 8;
  const Clip c = clip_clamped();
  // A partial clear in a wide frame is drawn as a quad, so that it goes through route like other
  // primitives. The state is changed for an opaque fill with konst that passes the depth test
  // everywhere, then restored.
  if (s_wide && !clip_whole(c) && depth == 0xFFFF) {
    const VxGlideState saved = s_st;
    s_st.cc_fn = s_st.ac_fn = 1;
    s_st.cc_local = s_st.ac_local = 1;
    s_st.cc_invert = s_st.ac_invert = 0;
    s_st.konst = argb;
    s_st.tex_id = 0;
    s_st.blend_src = 4;
    s_st.blend_dst = 0;
    s_st.atest_fn = 7;
    s_st.depth_fn = 7;
    s_st.depth_mask = 1;
    s_st.fog_mode = 0;
    s_st.fade_mode = 0;
    clip_set({0, 0, s_w, s_h});
    s_view = g_vxMode0AA8B4 < 2 ? 1 : 0;
    const float x0 = float(c.x0), y0 = float(c.y0), x1 = float(c.x1), y1 = float(c.y1);
    VxrVertex q[6] = {{x0, y0, 1, 0, 0, 0, 0, 0, 0, 0}, {x1, y0, 1, 0, 0, 0, 0, 0, 0, 0},
                      {x0, y1, 1, 0, 0, 0, 0, 0, 0, 0}, {x1, y0, 1, 0, 0, 0, 0, 0, 0, 0},
                      {x1, y1, 1, 0, 0, 0, 0, 0, 0, 0}, {x0, y1, 1, 0, 0, 0, 0, 0, 0, 0}};
    route(q, 6);
    vxr_draw(&s_st, q, 6);
    s_st = saved;
    return;
  }
  scissor(s_wide ? 3 : 4);
  vxr_clear(argb, 1, s_st.depth_mode != 0, &s_st, float(depth) / 65536.0f);
}

int32_t vx_gfx_present(void) {
  gllog("present");
  plat_text_swap();
  black_clear();
  if (s_w > 0 && s_h > 0 && s_rw > 0 && s_rh > 0) {
    const float rw = float(s_rw), rh = float(s_rh), w = float(s_w), h = float(s_h);
    const float s = std::min(rw / w, rh / h);
    // Scale and offset for x, then for y, with y negated to point up. For 640 by 480 on 1920 by
    // 1080, s is 2.25 and x 0 to 640 maps to -0.75 to 0.75.
    const VxrTransform fit = {2.0f * s / rw, (rw - s * w) / rw - 1.0f, -2.0f * s / rh, 1.0f - (rh - s * h) / rh};
    const VxrTransform stretch = {2.0f * (rw / w) / rw, -1.0f, -2.0f * (rh / h) / rh, 1.0f};
    s_xf[0] = s_xf[4] = fit;
    s_xf[1] = s_xf[3] = stretch;
    s_xf[2] = {2.0f * s / rw, (rw / 2.0f - s * w / 2.0f) * 2.0f / rw - 1.0f, -2.0f * s / rh, 1.0f};
    xf_group();
  }
  vxr_xf(s_xf, 5 + s_nel);
  vxr_present();
  // Read after presenting, so this frame's scissors and transforms share one size and a change
  // applies from the next frame.
  vxr_target(&s_rw, &s_rh);
  s_black = s_wide;
  s_was_wide = s_wide;
  s_wide = 0;
  s_nel = 0;
  s_mirror_valid = 0;
  plat_pump(0);
  return 1;
}

void vx_gfx_black_pending(void) { black_clear(); }

// Takes ownership of pixels and releases it with free, even when the upload fails, so it has to
// come from malloc. Null removes the sky and counts as success; a failed upload returns 0 and
// leaves no sky.
int32_t vx_gfx_sky(uint8_t* pixels, int32_t width, int32_t height) {
  vxr_texture_free(s_sky_id);
  s_sky_id = 0;
  s_sky_w = s_sky_h = 0;
  if (!pixels) return 1;
  s_sky_id = vxr_texture(0, pixels, width, height);
  free(pixels);
  if (!s_sky_id) return 0;
  s_sky_w = width;
  s_sky_h = height;
  return 1;
}

VX_NS_END
