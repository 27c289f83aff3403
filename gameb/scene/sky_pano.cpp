// The sky panorama: list walk, ring and cap detection, panels and their
// seams, the image's size, cap rows, rasterising, the Poisson fill and the
// vertices' re-addressing.
#include "gameb/scene/sky_pano.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/race/track.h"
#include "gameb/render/gbi.h"
#include "gameb/render/glide_draw.h"
#include "gameb/render/glide_tex.h"
#include "gameb/render/tex.h"

// Paints one panorama image from the track's sky list and points the sky's wall vertices at it.
// walk collects textured triangles, and build sorts them into walls and caps, groups the walls
// into panels, gives each wall vertex a turn fraction u and a height v, and rasterises. fill_plane
// then solves for an image that keeps the panels' gradients but not the steps between them. The
// stages must run in this order, as each reads what the last left in s_tri. A re-addressed vertex
// keeps its list coordinates in nx and ny, marked by nz, so that a later walk can restore them.
VX_NS_BEGIN

int32_t g_luSkyOn = 1;

namespace lusky {

Tex s_tex[kTexMax];
int32_t s_ntex;
Tri s_tri[kTriMax];
int32_t s_ntri;
VxExpVertex* s_vtx[kVtxMax];
// The first wall triangle that used the vertex at the same index of s_vtx; find_panels joins later
// users to it.
int32_t s_vtx_tri[kVtxMax];
int32_t s_nvtx;
// The vertex slots as the list loads them; null is an empty slot, and a triangle that uses one is
// dropped.
VxExpVertex* s_slot[kSlots];
// The image's memory is released with free, so a replacement must return memory that free accepts.
void* (*s_alloc)(size_t bytes) = malloc;
// Takes over the pixels: build gives up its pointer after the call, whatever the result.
int32_t (*s_install)(uint8_t* pixels, int32_t width, int32_t height) = vx_gfx_sky;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Below this a triangle has practically no area in u and v, and the divisions by its determinant
// are skipped.
constexpr double kDetMin = 1e-12;

// ---- list walk ---------------------------------------------------------------------------
void tex_free(void) {
  for (int32_t i = 0; i < s_ntex; ++i) {
    free(s_tex[i].rgba);
    s_tex[i].rgba = nullptr;
  }
  s_ntex = 0;
}

// A vertex addressed by an earlier build gets its list coordinates back.
void restore(VxExpVertex* v) {
  // The mark is cleared once the coordinates are back, so a vertex shared by several triangles is
  // restored once.
  if (!v || v->nz != kMark) return;
  v->s = v->nx;
  v->t = v->ny;
  v->nz = 0.0f;
}

// Count n at slot f; slots whose vertices lie outside list memory are emptied.
void load(uint32_t w0, uint32_t w1) {
  // The word 0x0400107F loads 4 vertices from slot 0. A count that would run past the last slot is
  // cut short.
  const uint32_t n = (w0 >> 10) & 63, f = (w0 >> 16) & 255;
  const uint32_t m = std::min(n, uint32_t(kSlots) - f);
  auto* p = static_cast<VxExpVertex*>(vx_ptr32(w1));
  const bool ok = p && (reinterpret_cast<uintptr_t>(p) & 3) == 0 && vx_dl_room(p, m * 32u);
  // A bad address empties the slots instead of leaving them, or later triangles would pick up
  // vertices of an earlier load.
  for (uint32_t i = 0; i < m; ++i) s_slot[f + i] = ok ? p + i : nullptr;
}

// Returns the texture's pixel copy, made at its first use and shared after that. On null the
// triangles that follow are dropped until another texture is selected.
Tex* select(uint32_t key) {
  for (int32_t i = 0; i < s_ntex; ++i)
    if (s_tex[i].key == key) return &s_tex[i];
  if (s_ntex >= kTexMax) return nullptr;
  const VxTex3dRec* r = vx_tex3d_rec(int32_t(key));
  if (!r || r->slot < 0 || r->slot >= VX_TEX_SLOTS || !g_aVxTexSlot[r->slot].in_use) return nullptr;
  const VxTexSlot& sl = g_aVxTexSlot[r->slot];
  int32_t w = 0, h = 0;
  uint8_t* px = vx_gfx_tex_rgba(sl.address, &sl.info, &w, &h);
  if (!px) return nullptr;
  Tex& t = s_tex[s_ntex++];
  // The record's scales are adjusted by the longer side over 256: a 128x64 texture halves both.
  const float side = float(std::max(w, h)) / 256.0f;
  t = Tex{key, px, w, h, sl.clamp_s, sl.clamp_t, r->s_scale * side, r->t_scale * side};
  return &t;
}

void triangle(Tex* cur, uint32_t w) {
  VxExpVertex* v[3] = {s_slot[(w >> 16) & 255], s_slot[(w >> 8) & 255], s_slot[w & 255]};
  // Restoring comes before the tests, so vertices get their list coordinates back even when the
  // triangle is not kept.
  for (VxExpVertex* p : v) restore(p);
  if (s_ntri >= kTriMax || !cur || !v[0] || !v[1] || !v[2]) return;
  s_tri[s_ntri++] = Tri{{v[0], v[1], v[2]}, cur, kUnclassed, {}, {}};
}

void walk(uint32_t handle) {
  const auto* cmd = static_cast<const uint8_t*>(vx_ptr32(handle));
  Tex* cur = nullptr;
  for (int32_t n = 0; n < kCmdMax && cmd && vx_dl_room(cmd, 8); ++n) {
    const uint32_t w0 = vx_ld32(cmd), w1 = vx_ld32(cmd + 4);
    uint64_t step = 1;
    switch (w0 >> 24) {
      case 0xB8: return;
      case 0x04: load(w0, w1); break;
      case 0xDC:
        cur = select(w0 & 0xFFFFFF);
        // A count of 2 or more moves on by that many commands, this one included; 0 and 1 go on to
        // the next command.
        if (w1 >= 2) step = w1;
        break;
      case 0xBF: triangle(cur, w1); break;
      case 0xB1:
        triangle(cur, w0);
        triangle(cur, w1);
        break;
      default: break;
    }
    // The next command must lie in the same block as this one.
    if (step * 8 + 8 > 0xFFFFFFFFu || !vx_dl_room(cmd, uint32_t(step * 8 + 8))) return;
    cmd += step * 8;
  }
}

// ---- geometry -----------------------------------------------------------------------------
double radius(const VxExpVertex* v) { return std::hypot(double(v->x), double(v->y)); }
double turn(const VxExpVertex* v) { return std::atan2(double(v->y), double(v->x)) / (2.0 * kPi); }
// The angle as a fraction of a turn in [0, 1).
double angle(const VxExpVertex* v) {
  double a = turn(v);
  if (a < 0.0) a += 1.0;
  // Adding 1 to a tiny negative angle can round to exactly 1.0, which is outside the range and
  // becomes 0.
  return a < 1.0 ? a : 0.0;
}
double wrap01(double x) { return x - std::floor(x); }
// The shortest signed way round, from -0.5 up to but not including 0.5: 0.75 becomes -0.25.
double wrap_half(double x) { return x - std::floor(x + 0.5); }

// Hostile vertices (infinities, NaNs) take part in neither walls nor caps.
bool finite(const Tri& t) {
  for (const VxExpVertex* v : t.vtx)
    if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z) || !std::isfinite(v->s) ||
        !std::isfinite(v->t))
      return false;
  return true;
}

double rmax_of(const Tri& t) { return std::max({radius(t.vtx[0]), radius(t.vtx[1]), radius(t.vtx[2])}); }

// Wall triangles (class 0) and the wall's height range.
void find_walls(float* z0, float* z1) {
  *z0 = 1e30f, *z1 = -1e30f;
  // The height range starts inverted; if no wall is found it stays so, which build takes as no
  // ring.
  for (int32_t i = 0; i < s_ntri; ++i) {
    Tri& t = s_tri[i];
    if (!finite(t)) continue;
    double r[3], zmin = 1e30, zmax = -1e30, e = 0.0, turn_max = 0.0;
    for (int32_t k = 0; k < 3; ++k) {
      r[k] = radius(t.vtx[k]);
      zmin = std::min(zmin, double(t.vtx[k]->z));
      zmax = std::max(zmax, double(t.vtx[k]->z));
    }
    // A vertex much nearer the axis than the others belongs to a fan that closes the sky, not to a
    // wall.
    if (std::min({r[0], r[1], r[2]}) < std::max({r[0], r[1], r[2]}) / 4.0) continue;
    for (int32_t k = 0; k < 3; ++k) {
      const VxExpVertex *a = t.vtx[k], *b = t.vtx[(k + 1) % 3];
      e = std::max(e, std::hypot(double(a->x) - b->x, double(a->y) - b->y));
      double d = std::fabs(std::atan2(double(a->y), double(a->x)) - std::atan2(double(b->y), double(b->x)));
      // Angles on either side of the half-turn jump are close: 3.1 and -3.1 differ by 6.2, which
      // becomes about 0.08.
      if (d > kPi) d = 2.0 * kPi - d;
      turn_max = std::max(turn_max, d);
    }
    // Rejects triangles that are nearly level, rising less than a twentieth of their longest
    // horizontal edge, and those spanning more than a quarter turn.
    if (zmax - zmin < 0.05 * e || turn_max > kPi / 2.0) continue;
    t.cls = 0;
    *z0 = std::min({*z0, t.vtx[0]->z, t.vtx[1]->z, t.vtx[2]->z});
    *z1 = std::max({*z1, t.vtx[0]->z, t.vtx[1]->z, t.vtx[2]->z});
  }
}

void find_caps(float z0, float z1) {
  for (int32_t i = 0; i < s_ntri; ++i) {
    Tri& t = s_tri[i];
    if (t.cls != kUnclassed || !finite(t)) continue;
    const float h[3] = {t.vtx[0]->z, t.vtx[1]->z, t.vtx[2]->z};
    // Exact comparison works because z0 and z1 are copies of vertex heights. A level triangle is a
    // cap at the wall's bottom or top; at another height it stays unclassed.
    if (h[0] == h[1] && h[1] == h[2]) {
      if (h[0] == z0 || h[0] == z1) t.cls = kCap;
      continue;
    }
    const double q = rmax_of(t) / 4.0;
    int32_t outer[3], n = 0;
    for (int32_t k = 0; k < 3; ++k)
      if (radius(t.vtx[k]) >= q) outer[n++] = k;
    // A sloping cap triangle has its outer edge on the wall's rim and its third vertex near the
    // axis.
    if (n == 2 && h[outer[0]] == h[outer[1]] && (h[outer[0]] == z0 || h[outer[0]] == z1)) t.cls = kCap;
  }
}

// Links of the panel grouping: following them from a triangle leads to its panel's root, which
// links to itself.
int32_t s_parent[kTriMax];

int32_t root(int32_t i) {
  while (s_parent[i] != i) i = s_parent[i] = s_parent[s_parent[i]];
  return i;
}

// Wall triangles sharing a vertex form a panel; panels numbered by their
// lowest triangle. Returns the panel count.
int32_t find_panels(void) {
  s_nvtx = 0;
  for (int32_t i = 0; i < s_ntri; ++i) s_parent[i] = i;
  for (int32_t i = 0; i < s_ntri; ++i) {
    if (s_tri[i].cls < 0) continue;
    for (VxExpVertex* v : s_tri[i].vtx) {
      // Vertices are matched by address, so two at the same place but stored apart do not join
      // panels. Once the table is full, new vertices are not recorded and join nothing.
      int32_t k = 0;
      while (k < s_nvtx && s_vtx[k] != v) ++k;
      if (k < s_nvtx) {
        const int32_t a = root(i), b = root(s_vtx_tri[k]);
        // The lower root always wins, so a panel's root is its lowest triangle and the numbering
        // below follows list order.
        if (a != b) s_parent[std::max(a, b)] = std::min(a, b);
      } else if (s_nvtx < kVtxMax) {
        s_vtx[s_nvtx] = v;
        s_vtx_tri[s_nvtx++] = i;
      }
    }
  }
  static int32_t number[kTriMax];
  std::fill(number, number + s_ntri, -1);
  int32_t panels = 0;
  for (int32_t i = 0; i < s_ntri; ++i) {
    if (s_tri[i].cls < 0) continue;
    const int32_t r = root(i);
    if (number[r] < 0) number[r] = panels++;
    // The wall class 0 gives way to the panel number. Later stages treat any class of 0 or more as
    // a wall.
    s_tri[i].cls = number[r];
  }
  return panels;
}

// Each panel starts just after the largest gap between its vertices' angles,
// so it never wraps inside itself.
void place_panels(int32_t panels, float z0, float z1) {
  static double a[kVtxMax];
  for (int32_t p = 0; p < panels; ++p) {
    int32_t n = 0;
    for (int32_t i = 0; i < s_ntri; ++i)
      for (int32_t k = 0; k < 3 && s_tri[i].cls == p; ++k)
        if (n < kVtxMax) a[n++] = angle(s_tri[i].vtx[k]);
    std::sort(a, a + n);
    double start = 0.0, gap = -1.0;
    for (int32_t i = 0; i < n; ++i) {
      // The last vertex is compared with the first one a turn later. For 0.05, 0.9 and 0.95 the
      // gaps are 0.85, 0.05 and 0.1, so the panel starts at 0.9.
      const double g = (i + 1 < n ? a[i + 1] : a[0] + 1.0) - a[i];
      if (g > gap) gap = g, start = a[(i + 1) % n];
    }
    for (int32_t i = 0; i < s_ntri; ++i) {
      Tri& t = s_tri[i];
      if (t.cls != p) continue;
      for (int32_t k = 0; k < 3; ++k) {
        // u may pass 1: with a start of 0.9, the angle 0.05 becomes 1.05. That keeps a panel's
        // triangles in one piece, and rasterise wraps the columns.
        t.u[k] = float(start + wrap01(angle(t.vtx[k]) - start));
        t.v[k] = float((double(t.vtx[k]->z) - z0) / (double(z1) - z0));
      }
    }
  }
}

// Twice the triangle's signed area in u and v; the sign is kept because callers divide by it.
double det_of(const Tri& t) {
  return (double(t.u[1]) - t.u[0]) * (double(t.v[2]) - t.v[0]) - (double(t.u[2]) - t.u[0]) * (double(t.v[1]) - t.v[0]);
}

// The largest texel densities of the walls across and up.
void densities(double* du, double* dv) {
  *du = *dv = 0.0;
  for (int32_t i = 0; i < s_ntri; ++i) {
    const Tri& t = s_tri[i];
    const double det = det_of(t);
    if (t.cls < 0 || std::fabs(det) < kDetMin) continue;
    const double u1 = double(t.u[1]) - t.u[0], u2 = double(t.u[2]) - t.u[0];
    const double v1 = double(t.v[1]) - t.v[0], v2 = double(t.v[2]) - t.v[0];
    double d_du[2], d_dv[2];
    for (int32_t c = 0; c < 2; ++c) {
      const float sc = c ? t.tex->t_scale : t.tex->s_scale;
      auto val = [&](int32_t k) { return double(c ? t.vtx[k]->t : t.vtx[k]->s) * sc; };
      const double a1 = val(1) - val(0), a2 = val(2) - val(0);
      // Solves the two edge equations for the texel change per unit of u, and below per unit of v.
      // A quarter turn showing 256 texels gives 1024 for the whole turn, the width that keeps the
      // source's detail.
      d_du[c] = (a1 * v2 - a2 * v1) / det;
      d_dv[c] = (u1 * a2 - u2 * a1) / det;
    }
    *du = std::max(*du, std::hypot(d_du[0], d_du[1]));
    *dv = std::max(*dv, std::hypot(d_dv[0], d_dv[1]));
  }
}

// ---- the image ----------------------------------------------------------------------------
struct Image {
  int32_t w, h;
  float* plane[3];
  // The panel that painted each pixel, -1 where none did; guide uses it to find seams and holes.
  int32_t* owner;
  uint8_t* rgba;
  float* cap[2];  // bottom, top: w entries of r, g, b, weight
  // Work planes of fill_plane, the real and imaginary parts, used again for each colour.
  double *re, *im;
  int32_t cap_on[2];
};

void image_free(Image* im) {
  for (float* p : im->plane) free(p);
  for (float* p : im->cap) free(p);
  free(im->owner);
  free(im->rgba);
  free(im->re);
  free(im->im);
  *im = Image{};
}

bool image_alloc(Image* im, int32_t w, int32_t h) {
  *im = Image{};
  im->w = w, im->h = h;
  const size_t n = size_t(w) * size_t(h);
  for (float*& p : im->plane) p = static_cast<float*>(s_alloc(n * sizeof(float)));
  for (float*& p : im->cap) p = static_cast<float*>(s_alloc(size_t(w) * 4 * sizeof(float)));
  im->owner = static_cast<int32_t*>(s_alloc(n * sizeof(int32_t)));
  im->rgba = static_cast<uint8_t*>(s_alloc(n * 4));
  im->re = static_cast<double*>(s_alloc(n * sizeof(double)));
  im->im = static_cast<double*>(s_alloc(n * sizeof(double)));
  // All blocks are requested before this one test; image_free accepts the null ones, so a partial
  // failure releases the rest.
  if (!im->plane[0] || !im->plane[1] || !im->plane[2] || !im->cap[0] || !im->cap[1] || !im->owner || !im->rgba ||
      !im->re || !im->im) {
    image_free(im);
    return false;
  }
  for (int32_t c = 0; c < 3; ++c) std::fill(im->plane[c], im->plane[c] + n, 0.0f);
  for (float* p : im->cap) std::fill(p, p + size_t(w) * 4, 0.0f);
  std::fill(im->owner, im->owner + n, -1);
  return true;
}

void cap_add(float* row, int32_t x, const float* c, float weight) {
  for (int32_t k = 0; k < 3; ++k) row[x * 4 + k] += c[k] * weight;
  row[x * 4 + 3] += weight;
}

void cap_rows(Image* im, float z1) {
  const int32_t w = im->w;
  for (int32_t i = 0; i < s_ntri; ++i) {
    const Tri& t = s_tri[i];
    if (t.cls != kCap) continue;
    const double q = rmax_of(t) / 4.0;
    int32_t outer[3], n = 0;
    for (int32_t k = 0; k < 3; ++k)
      if (radius(t.vtx[k]) >= q) outer[n++] = k;
    if (n < 2) continue;
    // The outer vertices' height tells which row the cap feeds.
    float* row = im->cap[t.vtx[outer[0]]->z == z1 ? 1 : 0];
    float c[3];
    if (n == 3 && t.vtx[0]->z == t.vtx[1]->z && t.vtx[1]->z == t.vtx[2]->z) {
      sample(&t, c, (t.vtx[0]->s + t.vtx[1]->s + t.vtx[2]->s) / 3.0f, (t.vtx[0]->t + t.vtx[1]->t + t.vtx[2]->t) / 3.0f);
      // A level triangle without a vertex near the axis gives its middle colour to the whole row
      // at a tiny weight. It fills columns nothing else reaches: against one edge colour of 200, a
      // level one of 100 yields 199.9.
      for (int32_t x = 0; x < w; ++x) cap_add(row, x, c, 0.001f);
      continue;
    }
    const VxExpVertex *p = t.vtx[outer[0]], *e = t.vtx[outer[1]];
    // The edge is followed the short way round: from 0.45 to -0.45 the step is 0.1, not -0.9.
    // Columns outside its span get f below 0 or above 1.
    const double ap = turn(p), du = wrap_half(turn(e) - ap);
    if (du == 0.0) continue;
    for (int32_t x = 0; x < w; ++x) {
      const double f = wrap_half((x + 0.5) / w - ap) / du;
      if (f < 0.0 || f > 1.0) continue;
      sample(&t, c, float(p->s + (e->s - p->s) * f), float(p->t + (e->t - p->t) * f));
      cap_add(row, x, c, 1.0f);
    }
  }
  // A row counts when every column has weight; a partly covered row drops both.
  bool partial = false;
  for (int32_t r = 0; r < 2; ++r) {
    float* row = im->cap[r];
    int32_t covered = 0;
    for (int32_t x = 0; x < w; ++x) {
      const float wt = row[x * 4 + 3];
      if (wt <= 0.0f) continue;
      ++covered;
      for (int32_t k = 0; k < 3; ++k) row[x * 4 + k] /= wt;
    }
    im->cap_on[r] = covered == w;
    if (covered > 0 && covered < w) partial = true;
  }
  if (partial) im->cap_on[0] = im->cap_on[1] = 0;
}

// Paints the walls; the first triangle to cover a pixel keeps it. Row 0 is
// the bottom of the wall.
int64_t rasterise(Image* im) {
  const int32_t w = im->w, h = im->h;
  int64_t owned = 0;
  for (int32_t i = 0; i < s_ntri; ++i) {
    const Tri& t = s_tri[i];
    const double det = det_of(t);
    if (t.cls < 0 || std::fabs(det) < kDetMin) continue;
    const double umin = std::min({t.u[0], t.u[1], t.u[2]}), umax = std::max({t.u[0], t.u[1], t.u[2]});
    const double vmin = std::min({t.v[0], t.v[1], t.v[2]}), vmax = std::max({t.v[0], t.v[1], t.v[2]});
    // Pixel centres lie at half steps, hence the 0.5. Rows are cut to the image, while columns are
    // left to run past its edges.
    const int32_t y0 = std::max(0, int32_t(std::floor(vmin * h - 0.5)));
    const int32_t y1 = std::min(h - 1, int32_t(std::ceil(vmax * h - 0.5)));
    const int32_t x0 = int32_t(std::floor(umin * w - 0.5)), x1 = int32_t(std::ceil(umax * w - 0.5));
    for (int32_t y = y0; y <= y1; ++y) {
      for (int32_t x = x0; x <= x1; ++x) {
        const double pu = (x + 0.5) / w - t.u[0], pv = (y + 0.5) / h - t.v[0];
        const double l1 = (pu * (double(t.v[2]) - t.v[0]) - (double(t.u[2]) - t.u[0]) * pv) / det;
        const double l2 = ((double(t.u[1]) - t.u[0]) * pv - pu * (double(t.v[1]) - t.v[0])) / det;
        const double l0 = 1.0 - l1 - l2;
        // The small tolerance lets neighbours overlap along their shared edge, so rounding leaves
        // no unpainted line between them.
        if (l0 < -1e-5 || l1 < -1e-5 || l2 < -1e-5) continue;
        // Wraps the column into the image: with a width of 1024, column 1030 becomes 6 and -1
        // becomes 1023.
        const size_t p = size_t(y) * w + size_t(((x % w) + w) % w);
        if (im->owner[p] != -1) continue;
        float c[3];
        sample(&t, c, float(l0 * t.vtx[0]->s + l1 * t.vtx[1]->s + l2 * t.vtx[2]->s),
               float(l0 * t.vtx[0]->t + l1 * t.vtx[1]->t + l2 * t.vtx[2]->t));
        for (int32_t k = 0; k < 3; ++k) im->plane[k][p] = c[k];
        im->owner[p] = t.cls;
        ++owned;
      }
    }
  }
  return owned;
}

// The guidance across the pair (p, n); before is the pixel ahead of p, after
// the one past n along the same direction (-1 none).
double guide(const Image* im, const float* f, size_t p, size_t n, int64_t before, int64_t after) {
  const int32_t op = im->owner[p], on = im->owner[n];
  // Next to an unpainted pixel the wanted difference is 0, so holes are filled smoothly from their
  // surroundings.
  if (op < 0 || on < 0) return 0.0;
  if (op == on) return double(f[n]) - f[p];
  double sum = 0.0;
  int32_t k = 0;
  if (before >= 0 && im->owner[before] == op) sum += double(f[p]) - f[before], ++k;
  if (after >= 0 && im->owner[after] == on) sum += double(f[after]) - f[n], ++k;
  // Across a seam the step between the panels is replaced by the mean slope on both sides. For 10,
  // 12 in one panel and 50, 54 in the next, the slopes 2 and 4 give 3 in place of 38.
  return k ? sum / k : 0.0;
}

void fill_plane(Image* im, int32_t c) {
  // One entry a row: the height must not exceed 1024, which image_size ensures.
  static double cp[1024], dr[1024], di[1024];
  const int32_t w = im->w, h = im->h;
  const size_t n = size_t(w) * h;
  const float* f = im->plane[c];
  double *re = im->re, *imag = im->im;
  std::fill(re, re + n, 0.0);
  std::fill(imag, imag + n, 0.0);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const size_t p = size_t(y) * w + x;
      const size_t right = size_t(y) * w + (x + 1) % w;
      double g = guide(im, f, p, right, int64_t(y) * w + (x + w - 1) % w, int64_t(y) * w + (x + 2) % w);
      // Builds the right-hand side of the least-squares equations: each pair's wanted difference
      // counts against one pixel and for the other. Columns wrap round the turn; rows do not.
      re[p] -= g, re[right] += g;
      if (y + 1 < h) {
        const size_t up = p + w;
        g = guide(im, f, p, up, y > 0 ? int64_t(p) - w : -1, y + 2 < h ? int64_t(p) + 2 * w : -1);
        re[p] -= g, re[up] += g;
      }
    }
  }
  for (int32_t x = 0; x < w; ++x) {
    // An active cap acts as one more row of known colour beyond the wall, so it adds its colour
    // here and 1 to the diagonal below.
    if (im->cap_on[0]) re[x] += im->cap[0][x * 4 + c];
    if (im->cap_on[1]) re[size_t(h - 1) * w + x] += im->cap[1][x * 4 + c];
  }
  // Transforming the rows separates the equations: each frequency k leaves its own tridiagonal
  // system up the columns, solved by one sweep up and one down.
  for (int32_t y = 0; y < h; ++y) fft(re + size_t(y) * w, imag + size_t(y) * w, w, 0);
  const bool capped = im->cap_on[0] || im->cap_on[1];
  for (int32_t k = 0; k < w; ++k) {
    // Without caps the equations fix differences but no overall level, so the system for k 0 has
    // no single solution; the tiny term makes it solvable and the offset below sets the level.
    const double lam = 2.0 - 2.0 * std::cos(2.0 * kPi * k / w) + (k == 0 && !capped ? 1e-9 : 0.0);
    for (int32_t y = 0; y < h; ++y) {
      double diag = lam + (y == 0 || y == h - 1 ? 1.0 : 2.0);
      if (y == 0 && im->cap_on[0]) diag += 1.0;
      if (y == h - 1 && im->cap_on[1]) diag += 1.0;
      const size_t p = size_t(y) * w + k;
      const double m = y ? diag + cp[y - 1] : diag;  // off-diagonals -1
      cp[y] = -1.0 / m;
      dr[y] = (re[p] + (y ? dr[y - 1] : 0.0)) / m;
      di[y] = (imag[p] + (y ? di[y - 1] : 0.0)) / m;
    }
    for (int32_t y = h - 1; y >= 0; --y) {
      const size_t p = size_t(y) * w + k;
      re[p] = dr[y] - (y + 1 < h ? cp[y] * re[p + w] : 0.0);
      imag[p] = di[y] - (y + 1 < h ? cp[y] * imag[p + w] : 0.0);
    }
  }
  for (int32_t y = 0; y < h; ++y) fft(re + size_t(y) * w, imag + size_t(y) * w, w, 1);
  // fft does not scale in either direction, so the round trip has multiplied the values by w.
  for (size_t p = 0; p < n; ++p) re[p] /= w;
  double offset = 0.0;
  if (!capped) {
    double sum = 0.0;
    int64_t count = 0;
    for (size_t p = 0; p < n; ++p)
      if (im->owner[p] >= 0) sum += double(f[p]) - re[p], ++count;
    if (count) offset = sum / double(count);
  }
  for (size_t p = 0; p < n; ++p)
    im->rgba[p * 4 + c] = uint8_t(std::clamp(re[p] + offset + 0.5, 0.0, 255.0));
}

void dump(const Image* im, const char* path) {
  FILE* f = fopen(path, "wb");
  if (!f) {
    fprintf(stderr, "lu_sky: cannot write %s\n", path);
    return;
  }
  const size_t n = size_t(im->w) * im->h;
  bool ok = fwrite(&im->w, 4, 1, f) == 1 && fwrite(&im->h, 4, 1, f) == 1;
  for (int32_t c = 0; c < 3 && ok; ++c) ok = fwrite(im->plane[c], sizeof(float), n, f) == n;
  ok = ok && fwrite(im->owner, sizeof(int32_t), n, f) == n && fwrite(im->rgba, 4, n, f) == n;
  // fclose comes first in the test so that the file is closed even after a failed write, and its
  // own failure is reported too.
  if (fclose(f) != 0 || !ok) fprintf(stderr, "lu_sky: cannot write %s\n", path);
}

void rewrite_walls(void) {
  for (int32_t i = 0; i < s_ntri; ++i) {
    const Tri& t = s_tri[i];
    if (t.cls < 0) continue;
    for (int32_t k = 0; k < 3; ++k) {
      VxExpVertex* v = t.vtx[k];
      // Shared vertices are written once. A second pass would save the new coordinates over the
      // list's own, and restore could not bring those back.
      if (v->nz == kMark) continue;
      v->nx = v->s, v->ny = v->t;
      // One turn is 4096 units, so a u of 1.05 gives 4300.8, past the image's right edge.
      v->s = t.u[k] * 4096.0f;
      v->t = t.v[k] * 4096.0f;
      v->nz = kMark;
    }
  }
}

void build(const char* log) {
  float z0, z1;
  find_walls(&z0, &z1);
  // Also keeps place_panels from dividing by a zero height range.
  if (z1 <= z0) {
    if (log) fprintf(stderr, "lu_sky: %d triangles, no ring\n", s_ntri);
    return;
  }
  find_caps(z0, z1);
  const int32_t panels = find_panels();
  place_panels(panels, z0, z1);
  double du, dv;
  densities(&du, &dv);
  Image im;
  image_size(du, dv, &im.w, &im.h);
  if (!image_alloc(&im, im.w, im.h)) {
    if (log) fprintf(stderr, "lu_sky: no memory for %dx%d\n", im.w, im.h);
    return;
  }
  cap_rows(&im, z1);
  const int64_t owned = rasterise(&im);
  // Needs the finished cap rows and all walls painted, since it reads owners and colours on both
  // sides of each pixel pair.
  for (int32_t c = 0; c < 3; ++c) fill_plane(&im, c);
  const size_t n = size_t(im.w) * im.h;
  // fill_plane writes the three colour bytes and leaves the fourth, so it is set here.
  for (size_t p = 0; p < n; ++p) im.rgba[p * 4 + 3] = 255;
  if (log) {
    fprintf(stderr,
            "lu_sky: %d triangles, %d panels placed, %dx%d (%.0f x %.0f texels), covered %.1f%%, caps %d %d, z %g..%g\n",
            s_ntri, panels, im.w, im.h, du, dv, 100.0 * double(owned) / double(n), im.cap_on[0], im.cap_on[1],
            double(z0), double(z1));
    // An empty value or 1 asks for messages alone; any other value is the path of the dump. It is
    // written before s_install takes the pixels.
    if (*log && strcmp(log, "1") != 0) dump(&im, log);
  }
  // The vertices are re-addressed only once the image is installed: without
  // its texture the sky keeps drawing from its own textures.
  const int32_t installed = s_install(im.rgba, im.w, im.h);
  // The pixels now belong to the installer, so image_free must not release them, even after a
  // failure.
  im.rgba = nullptr;
  if (installed)
    rewrite_walls();
  else if (log)
    fputs("lu_sky: no panorama texture\n", stderr);
  image_free(&im);
}

}  // namespace

// Blends the four texels around the scaled coordinates. A missing texture or a coordinate that is
// not finite gives black.
void sample(const Tri* tri, float* out, float s, float t) {
  const Tex* x = tri ? tri->tex : nullptr;
  out[0] = out[1] = out[2] = 0.0f;
  if (!x || !x->rgba || x->width < 1 || x->height < 1) return;
  double fx = double(s) * x->s_scale - 0.5, fy = double(t) * x->t_scale - 0.5;
  if (!std::isfinite(fx) || !std::isfinite(fy)) return;
  // The limit keeps the conversion to integers in range for huge coordinates.
  fx = std::clamp(fx, -1e9, 1e9), fy = std::clamp(fy, -1e9, 1e9);
  const int64_t x0 = int64_t(std::floor(fx)), y0 = int64_t(std::floor(fy));
  const double ax = fx - double(x0), ay = fy - double(y0);
  auto index = [](int64_t i, int32_t n, int32_t mode) {
    // Mode 0 repeats and the others hold the edge: for 64 texels, index -1 becomes 63 or 0.
    return mode == 0 ? ((i % n) + n) % n : std::clamp<int64_t>(i, 0, n - 1);
  };
  const int64_t xs[2] = {index(x0, x->width, x->mode_s), index(x0 + 1, x->width, x->mode_s)};
  const int64_t ys[2] = {index(y0, x->height, x->mode_t), index(y0 + 1, x->height, x->mode_t)};
  for (int32_t c = 0; c < 3; ++c) {
    auto at = [&](int32_t i, int32_t j) { return double(x->rgba[(ys[j] * x->width + xs[i]) * 4 + c]); };
    const double top = at(0, 0) + (at(1, 0) - at(0, 0)) * ax;
    const double bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * ax;
    out[c] = float(top + (bottom - top) * ay);
  }
}

// Transforms in place, radix 2; a length that is not a power of two is left as it was. image_size
// gives widths that are.
void fft(double* re, double* im, int32_t n, int32_t inverse) {
  if (n < 2 || (n & (n - 1))) return;
  // Puts the input in bit-reversed order: for n 8, entries 1 and 4 change places, as do 3 and 6.
  // The i < j test swaps each pair once.
  for (int32_t i = 1, j = 0; i < n; ++i) {
    int32_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(re[i], re[j]), std::swap(im[i], im[j]);
  }
  for (int32_t len = 2; len <= n; len <<= 1) {
    const double a = (inverse ? 2.0 : -2.0) * kPi / len;
    const double wr = std::cos(a), wi = std::sin(a);
    for (int32_t i = 0; i < n; i += len) {
      double cr = 1.0, ci = 0.0;
      for (int32_t k = 0; k < len / 2; ++k) {
        const int32_t top = i + k, bot = i + k + len / 2;
        const double tr = re[bot] * cr - im[bot] * ci, ti = re[bot] * ci + im[bot] * cr;
        re[bot] = re[top] - tr, im[bot] = im[top] - ti;
        re[top] += tr, im[top] += ti;
        // Turns the factor by one step instead of calling cos and sin for each k.
        const double nr = cr * wr - ci * wi;
        ci = cr * wi + ci * wr;
        cr = nr;
      }
    }
  }
}

// The width is rounded up to a power of two for fft, from 256 to 4096: 700 texels give 1024. The
// height is rounded up to a whole number: 300.2 gives 301.
void image_size(double du, double dv, int32_t* width, int32_t* height) {
  *width = du <= 256.0 ? 256 : du <= 512.0 ? 512 : du <= 1024.0 ? 1024 : du <= 2048.0 ? 2048 : 4096;
  const double h = std::ceil(dv);
  *height = !(h >= 8.0) ? 8 : h >= 1024.0 ? 1024 : int32_t(h);
}

}  // namespace lusky

void lu_sky_track(void) {
  using namespace lusky;
  if (!g_luSkyOn) return;
  vx_gfx_sky(nullptr, 0, 0);
  const char* log = getenv("LU_SKY_LOG");
  // Without this, a triangle could use vertices loaded by the list of an earlier call.
  std::fill(s_slot, s_slot + kSlots, nullptr);
  s_nvtx = 0;
  s_ntri = 0;
  tex_free();
  if (!g_vxTrkHdr.sky) {
    if (log) fputs("lu_sky: no sky list\n", stderr);
    return;
  }
  walk(g_vxTrkHdr.sky);
  build(log);
  // The pixel copies are needed until the walls and caps are painted; build has returned, so they
  // can go.
  tex_free();
}

VX_NS_END
