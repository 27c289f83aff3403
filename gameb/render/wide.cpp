// Wide-screen placement: the frame's decision, anchoring and grouping of 2D
// elements, the view scale, the menu width, pointer and tap mapping, and
// placed frame-buffer writes.
#include "gameb/render/wide.h"

#include <algorithm>
#include <cmath>

#include "gameb/platform/datalift.h"
#include "gameb/platform/window.h"
#include "gameb/render/glide_draw.h"
#include "gameb/render/vxr_present.h"
#include "gameb/scene/scene.h"

// Fits a game screen of s_w by s_h onto a target of s_rw by s_rh without distorting small 2D
// elements. plat_glide_wide sets s_wide for the frame; while it is set, xf_2d records each
// element's box and clip, and xf_group later joins neighbours and writes one transform per
// element. Both steps share s_el and s_nel, so grouping has to run after the last element is
// recorded. The pixel writes and the tap mapping use the same anchor rule, while the pointer
// mapping undoes only the centred, fitted picture.
VX_NS_BEGIN

VxHudElem s_el[VX_HUD_ELEMS];

namespace {

// Parent links of the element groups; a group's root is its own parent. Valid only for the
// elements xf_group has just set up.
int32_t s_parent[VX_HUD_ELEMS];
// The box around a whole group, kept at the index of its root.
float s_gbox[VX_HUD_ELEMS][4];

// Scale F and offset E of one axis: a box [b0, b1] inside the area [a0, a1]
// keeps the fitted scale s and one anchor point's stretched position, or
// stretches (scale k) when it spans 90 % of the area.
void anchor(float b0, float b1, float a0, float a1, float k, float s, float* f, float* e) {
  // Example: a 640 x 480 screen on 1920 x 1080 has k = 3 and s = 2.25 across. A box 500..600
  // starts beyond 371.2, so p = 640 and e = 480. It lands on 1605..1830, keeping its 40-pixel
  // right margin at 40 * 2.25 = 90.
  const float len = a1 - a0;
  if (b1 - b0 >= 0.9f * len) {
    *f = k;
    *e = 0.0f;
    return;
  }
  // A box that ends within the first 42 % holds to the near edge, one that starts past 58 % to the
  // far edge, and the rest hold to the middle.
  const float p = b1 <= a0 + 0.42f * len ? a0 : b0 >= a0 + 0.58f * len ? a1 : (a0 + a1) / 2.0f;
  *f = s;
  *e = (k - s) * p;
}

// Cross-multiplied in 64 bits, so no rounding of aspects and no 32-bit overflow. For 640 x 480 and
// a target height of 1080, the answer turns true at a width of 1455, not at 1454.
bool wider(void) {
  return int64_t(s_rh) * s_w * 101 / 100 < int64_t(s_rw) * s_h;
}

// The current clip cut to the screen. An empty cut gives the whole screen instead, so anchor does
// not get an area without length.
void clip_or_screen(float c[4]) {
  c[0] = float(std::max(s_st.clip_x0, 0));
  c[1] = float(std::max(s_st.clip_y0, 0));
  c[2] = float(std::min(s_st.clip_x1, s_w));
  c[3] = float(std::min(s_st.clip_y1, s_h));
  if (c[0] >= c[2] || c[1] >= c[3]) c[0] = c[1] = 0, c[2] = float(s_w), c[3] = float(s_h);
}

// Finds the root, then points each link on the way straight at it, so later look-ups in long
// chains stay short.
int32_t root(int32_t i) {
  int32_t r = i;
  while (s_parent[r] != r) r = s_parent[r];
  while (s_parent[i] != r) {
    const int32_t n = s_parent[i];
    s_parent[i] = r;
    i = n;
  }
  return r;
}

// Spans under 90 % of its clip on both axes. Larger elements stay out of grouping, since a
// backdrop would overlap and join everything on it.
bool small(const VxHudElem& e) {
  return e.x1 - e.x0 < 0.9f * (e.cx1 - e.cx0) && e.y1 - e.y0 < 0.9f * (e.cy1 - e.cy0);
}

// Exact comparison works here because the clips are whole pixel values converted by
// clip_or_screen.
bool same_clip(const VxHudElem& a, const VxHudElem& b) {
  return a.cx0 == b.cx0 && a.cy0 == b.cy0 && a.cx1 == b.cx1 && a.cy1 == b.cy1;
}

}  // namespace

int32_t plat_glide_wide(void) {
  // Any difference in aspect counts while g_vxMode0AA8B4 is at most 1; above that the target must
  // also pass wider().
  s_wide = plat_flag(0) && int64_t(s_rw) * s_h != int64_t(s_rh) * s_w && (g_vxMode0AA8B4 <= 1 || wider());
  return s_wide;
}

int32_t plat_split_side(void) { return plat_flag(0) && wider(); }

void plat_glide_view(int32_t kind) { s_view = kind; }

void plat_hud_view(int32_t on, int32_t x, int32_t y, int32_t width, int32_t height) {
  s_hud = {on, x, y, width, height};
}

void plat_view_scale(float* sx, float* sy) {
  float x = 1.0f, y = 1.0f;
  if (s_wide && s_w > 0 && s_h > 0 && s_rw > 0 && s_rh > 0) {
    const float t = float(s_rw) / float(s_rh), g = float(s_w) / float(s_h);
    // At most one of the two exceeds 1. A 4:3 screen on a 16:9 target gives x = 1.333 and y = 1.
    x = std::max(t / g, 1.0f);
    y = std::max(g / t, 1.0f);
  }
  if (sx) *sx = x;
  if (sy) *sy = y;
}

int32_t plat_menu_width(void) {
  if (!plat_flag(0) || s_rh <= 0) return s_w;
  const int64_t w = int64_t(s_h) * s_rw / s_rh;
  // Example: 480 * 1920 / 1080 is 853, and clearing the low bit makes it 852. The clamp limits the
  // width to twice the game screen.
  return int32_t(std::clamp<int64_t>(w, s_w, 2 * int64_t(s_w))) & ~1;
}

// Leaves the coordinates unchanged when a size is missing. A pointer in the side bars maps outside
// the game screen, so callers can get negative values.
void plat_pointer_to_game(int32_t* x, int32_t* y) {
  int32_t uw = 0, uh = 0;
  plat_pointer_units(&uw, &uh);
  if (!x || !y || uw <= 0 || uh <= 0 || s_w <= 0 || s_h <= 0 || s_rw <= 0 || s_rh <= 0) return;
  const double rw = s_rw, rh = s_rh, s = std::min(rw / s_w, rh / s_h);
  // With 640 x 480 on 1920 x 1080 the bars are 240 wide, so target x = 960 gives (960 - 240) /
  // 2.25 = 320. Rounding down keeps a spot just left of the picture at -1 rather than 0.
  const double gx = std::floor((*x * rw / uw - (rw - s * s_w) / 2) / s);
  const double gy = std::floor((*y * rh / uh - (rh - s * s_h) / 2) / s);
  *x = int32_t(std::clamp(gx, -1e9, 1e9));
  *y = int32_t(std::clamp(gy, -1e9, 1e9));
}

void plat_tap_to_game(const float box[4], float* x, float* y, float u, float v) {
  if (!box || !x || !y || s_w <= 0 || s_h <= 0 || s_rw <= 0 || s_rh <= 0) return;
  const float kx = float(s_rw) / float(s_w), ky = float(s_rh) / float(s_h), s = std::min(kx, ky);
  float fx = s, fy = s, ex = (float(s_rw) - s * float(s_w)) / 2.0f, ey = (float(s_rh) - s * float(s_h)) / 2.0f;
  // Reads s_was_wide, not the s_wide flag that plat_glide_wide sets. The box is anchored in the
  // full screen, so the result inverts xf_group only for the box that was anchored there, which
  // for a grouped element is the group's box.
  if (s_was_wide) {
    anchor(box[0], box[2], 0.0f, float(s_w), kx, s, &fx, &ex);
    anchor(box[1], box[3], 0.0f, float(s_h), ky, s, &fy, &ey);
  }
  *x = (u * float(s_rw) - ex) / fx;
  *y = (v * float(s_rh) - ey) / fy;
}

// Returns 4 outside wide frames or when the list is full, 2 for elements under the mirror's clip,
// and otherwise 5 plus the element's index, the s_xf slot that xf_group fills.
int32_t xf_2d(float x0, float y0, float x1, float y1) {
  if (!s_wide) return 4;
  float c[4];
  clip_or_screen(c);
  if (s_mirror_valid && c[0] == s_mirror_clip[0] && c[1] == s_mirror_clip[1] && c[2] == s_mirror_clip[2] &&
      c[3] == s_mirror_clip[3])
    return 2;
  if (s_nel >= VX_HUD_ELEMS) return 4;
  // The corners may come in any order; the box is stored sorted because anchor and the overlap
  // tests rely on it.
  s_el[s_nel] = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), c[0], c[1], c[2], c[3]};
  return 5 + s_nel++;
}

void xf_group(void) {
  const int32_t n = std::clamp(s_nel, 0, int32_t(VX_HUD_ELEMS));
  if (n == 0 || s_w <= 0 || s_h <= 0 || s_rw <= 0 || s_rh <= 0) return;
  for (int32_t i = 0; i < n; ++i) s_parent[i] = i;
  // Pairwise testing grows with the square of n: 3000 elements already make about 4.5 million
  // pairs. Beyond the limit every element is anchored on its own.
  if (n <= VX_GROUP_MAX)
    for (int32_t j = 0; j < n; ++j) {
      const VxHudElem& a = s_el[j];
      if (!small(a)) continue;
      for (int32_t k = j + 1; k < n; ++k) {
        const VxHudElem& b = s_el[k];
        if (!same_clip(a, b) || !small(b)) continue;
        // Boxes up to 6 pixels apart count as touching.
        const bool overlap = a.x0 - 6 <= b.x1 && a.x1 >= b.x0 - 6 && a.y0 - 6 <= b.y1 && b.y0 - 6 <= a.y1;
        // Boxes whose tops and bottoms agree to within 2 pixels form a row across gaps of up to 40
        // pixels, so spaced-out parts of one line move together.
        const bool row = std::fabs(a.y0 - b.y0) < 2 && std::fabs(a.y1 - b.y1) < 2 && a.x1 >= b.x0 - 40 &&
                         a.x0 - 40 <= b.x1;
        if (overlap || row) {
          const int32_t rj = root(j), rk = root(k);
          if (rj != rk) s_parent[rk] = rj;
        }
      }
    }
  // Inverted boxes, so that the first member's edges replace them in the min and max below.
  for (int32_t i = 0; i < n; ++i) s_gbox[i][0] = s_gbox[i][1] = 1e9f, s_gbox[i][2] = s_gbox[i][3] = -1e9f;
  for (int32_t i = 0; i < n; ++i) {
    float* g = s_gbox[root(i)];
    g[0] = std::min(g[0], s_el[i].x0), g[1] = std::min(g[1], s_el[i].y0);
    g[2] = std::max(g[2], s_el[i].x1), g[3] = std::max(g[3], s_el[i].y1);
  }
  const float rw = float(s_rw), rh = float(s_rh), kx = rw / float(s_w), ky = rh / float(s_h);
  const float s = std::min(kx, ky);
  for (int32_t i = 0; i < n; ++i) {
    const float* g = s_gbox[root(i)];
    const VxHudElem& e = s_el[i];
    float fx, ex, fy, ey;
    // Uses the group's box with the element's own clip. Only elements with equal clips are joined,
    // so all members get the same scale and offset and keep their spacing.
    anchor(g[0], g[2], e.cx0, e.cx1, kx, s, &fx, &ex);
    anchor(g[1], g[3], e.cy0, e.cy1, ky, s, &fy, &ey);
    // Turns target pixels into clip coordinates as x scale, x offset, y scale, y offset; y is
    // negated because target rows count downwards. In the example at anchor, x = 500 gives
    // 0.671875, which is target pixel 1605.
    s_xf[5 + i] = {2.0f * fx / rw, 2.0f * ex / rw - 1.0f, -2.0f * fy / rh, 1.0f - 2.0f * ey / rh};
  }
}

void vx_gfx_pixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t stride, const uint8_t* pixels) {
  gllog("pixels x %u y %u w %u h %u stride %d", uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height), stride);
  if (!pixels || width <= 0 || height <= 0 || s_w <= 0 || s_h <= 0 || s_rw <= 0 || s_rh <= 0) return;
  // A block wider than the screen is centred and its x ignored for placement: 800 pixels on 640
  // run from -80 to 720.
  const float lo_x = width > s_w ? float(s_w - width) / 2.0f : float(x), hi_x = lo_x + float(width);
  const float lo_y = float(y), hi_y = float(y) + float(height);  // target rows count from the top
  vx_gfx_black_pending();
  const float kx = float(s_rw) / float(s_w), ky = float(s_rh) / float(s_h), s = std::min(kx, ky);
  float fx = s, fy = s, ex = (float(s_rw) - s * float(s_w)) / 2.0f, ey = (float(s_rh) - s * float(s_h)) / 2.0f;
  if (s_wide) {
    float c[4];
    clip_or_screen(c);
    anchor(lo_x, hi_x, c[0], c[2], kx, s, &fx, &ex);
    anchor(lo_y, hi_y, c[1], c[3], ky, s, &fy, &ey);
  }
  // The clamp keeps the rounded value inside int32_t. Edges are rounded rather than sizes, so
  // blocks that share an edge and a placement meet without a gap.
  auto r = [](float v) { return int32_t(std::lround(std::clamp(v, -1e8f, 1e8f))); };
  vxr_lfb_write(x, y, width, height, pixels, stride,
                {r(ex + lo_x * fx), r(ey + lo_y * fy), r(ex + hi_x * fx), r(ey + hi_y * fy)});
}

VX_NS_END
