// Triangle set-up: off-view rejection, facing, per-frame counting, flat
// shading, the half-pixel cover polygon behind depth-tested opaque triangles,
// and submission to the back end or to the frame's records.
#include "gamea/console/hlv_os.h"
#include "gamea/gpu/hlv_frame.h"
#include "gamea/gpu/gpu.h"
#include "gamea/gpu/rdr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Takes three indices into s_vtx and carries the triangle through rejection, counting, state
// set-up and output. triangle() drops off-view and culled triangles before they are numbered,
// builds the render state, writes the optional dump and log, and then hands vertices to
// put_tris(). That either draws at once or appends to the frame's records, depending on s_rec. For
// depth-tested opaque surfaces, cover_like_rdp() supplies a slightly larger polygon that is
// submitted first and a little deeper, unless the back end does this itself.
HLV_BEGIN

s32 s_tri_count;
// Wider than the frame number so that -1 can never equal a real frame.
s64 s_tri_frame = -1;
u32 hlv_rcp_tri;
s64 s_cam_frame = -1;
f32 s_cam_proj[16];

namespace {

template <typename T>
void put(const T& v) {
  fwrite(&v, sizeof v, 1, s_wdump);
}

void dump_camera(u32 frame) {
  fputc('C', s_wdump);
  put(frame);
  put(s_proj);
  put(s_vp);
  s_cam_frame = frame;
  memcpy(s_cam_proj, s_proj, sizeof s_proj);
}

void dump_triangle(u32 frame, const rdr_state& st, const hlv_vtx* const* v) {
  // A camera record goes ahead of the first triangle of a frame and again whenever the projection
  // changes, so each triangle belongs to the last camera written before it.
  if (s64(frame) != s_cam_frame || memcmp(s_cam_proj, s_proj, sizeof s_proj)) dump_camera(frame);
  const rdr_tex& t = st.tex0;
  u32 head[3] = {frame, t.id != 0, u32(v[0]->mv != 0) | u32(v[1]->mv != 0) << 1 | u32(v[2]->mv != 0) << 2};
  // Laid out by kind, not by vertex: 0-11 eye positions, 12-23 colours, 24-29 texel coordinates.
  f32 f[30];
  for (int i = 0; i < 3; ++i) {
    memcpy(f + 4 * i, v[i]->eye, 16);
    memcpy(f + 12 + 4 * i, v[i]->v.rgba, 16);
    memcpy(f + 24 + 2 * i, v[i]->v.st, 8);
  }
  u32 src[3] = {v[0]->src, v[1]->src, v[2]->src};
  f32 org[4] = {t.s_org, t.t_org, t.shift_s, t.shift_t};
  u8 wrap[4] = {t.clamp_s, t.clamp_t, t.mirror_s, t.mirror_t};
  u16 size[4] = {t.mask_s, t.mask_t, t.clamp_w, t.clamp_h};
  fputc('T', s_wdump);
  // Pieces are written one by one, so no struct padding enters the stream; a reader needs this
  // exact order and these sizes, 181 bytes with the tag.
  put(head);
  put(tex_key_of(t.id));
  put(f);
  put(src);
  put(org);
  put(wrap);
  put(size);
}

void log_tile(const char* tag, s32 n, const hlv_tile& t) {
  fprintf(stderr, "    tile%d%s fmt %d siz %d line %d tmem %d pal %d uls %d ult %d lrs %d lrt %d mask %d/%d shift %d/%d",
          n, tag, t.fmt, t.siz, t.line, t.tmem, t.pal, t.uls, t.ult, t.lrs, t.lrt, t.masks, t.maskt,
          t.shifts, t.shiftt);
}

void log_triangle(const rdr_state& st, const hlv_vtx* const* v) {
  const VIn &a = v[0]->v, &b = v[1]->v, &c = v[2]->v;
  fprintf(stderr,
          "tri #%d geom %08X omh %08X oml %08X cc %06X %08X tex %d %dx%d tex1 %d y %.2f %.2f %.2f "
          "w %.1f x %.1f %.1f %.1f zw %.3f %.3f %.3f w %.2f %.2f %.2f\n",
          s_tri_count, s_geom, s_omh, s_oml, s_cc0, s_cc1, st.tex0.id, st.tex0.width, st.tex0.height,
          st.tex1.id, a.pos[1] / a.pos[3], b.pos[1] / b.pos[3], c.pos[1] / c.pos[3], a.pos[3],
          a.pos[0] / a.pos[3], b.pos[0] / b.pos[3], c.pos[0] / c.pos[3], a.pos[2] / a.pos[3],
          b.pos[2] / b.pos[3], c.pos[2] / c.pos[3], a.pos[3], b.pos[3], c.pos[3]);
  s32 n = s_tex.tile;
  log_tile("", n, s_tile[n]);
  fprintf(stderr, " s %.1f t %.1f timg %X\n", a.st[0], a.st[1], s_timg);
  log_tile("+1", n, s_tile[(n + 1) & 7]);
  fprintf(stderr, " tex1 %dx%d\n", st.tex1.width, st.tex1.height);
  fprintf(stderr, "    fog %.2f %.2f %.2f %.2f blend %.2f\n", s_fogc[0], s_fogc[1], s_fogc[2], s_fogc[3],
          s_blendc[3]);
  fprintf(stderr, "    shade %.2f %.2f %.2f %.2f | %.2f %.2f %.2f %.2f | %.2f %.2f %.2f %.2f\n",
          a.rgba[0], a.rgba[1], a.rgba[2], a.rgba[3], b.rgba[0], b.rgba[1], b.rgba[2], b.rgba[3],
          c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]);
  fprintf(stderr,
          "    prim %.2f %.2f %.2f %.2f env %.2f %.2f %.2f %.2f texscale %04X %04X st %.1f,%.1f "
          "%.1f,%.1f %.1f,%.1f lookat %d %d %d / %d %d %d\n",
          s_prim[0], s_prim[1], s_prim[2], s_prim[3], s_env[0], s_env[1], s_env[2], s_env[3],
          s_tex.scale_s, s_tex.scale_t, a.st[0], a.st[1], b.st[0], b.st[1], c.st[0], c.st[1],
          s_lookat[0], s_lookat[1], s_lookat[2], s_lookat[3], s_lookat[4], s_lookat[5]);
}

// Sutherland-Hodgman against one axis-aligned bound: keep axis >= lim (sign
// 1) or axis <= lim (sign -1).
s32 clip_plane(const f32 (*in)[2], s32 n, f32 (*out)[2], int axis, f32 lim, f32 sign) {
  // The in and out arrays must differ. Cutting a convex polygon adds at most one corner per bound,
  // so a triangle has at most 7 after four passes, and the limit of 8 matches the callers' arrays.
  s32 m = 0;
  for (s32 i = 0; i < n && m < 8; ++i) {
    const f32* p = in[i];
    const f32* q = in[(i + 1) % n];
    f32 dp = (p[axis] - lim) * sign, dq = (q[axis] - lim) * sign;
    if (dp >= 0) {
      out[m][0] = p[0];
      out[m][1] = p[1];
      ++m;
    }
    if ((dp >= 0) != (dq >= 0) && m < 8) {
      // One end is inside and the other outside, so dp - dq cannot be zero; distances 3 and -1 cut
      // at t = 0.75.
      f32 t = dp / (dp - dq);
      out[m][0] = p[0] + (q[0] - p[0]) * t;
      out[m][1] = p[1] + (q[1] - p[1]) * t;
      ++m;
    }
  }
  return m;
}

}  // namespace

// Grows the triangle by half a pixel on each side and writes the polygon to out, which needs room
// for 8 vertices. Returns the vertex count, or 0 when there is nothing usable; the caller then
// draws just the triangle.
s32 cover_like_rdp(const VIn* v, VIn* out) {
  f32 P[3][2], w[3];
  for (int i = 0; i < 3; ++i) {
    w[i] = v[i].pos[3];
    // The division by w needs every vertex clearly in front of the eye, so one that is not gives
    // up the whole cover.
    if (w[i] <= 0.001f) return 0;
    P[i][0] = v[i].pos[0] / w[i];
    P[i][1] = v[i].pos[1] / w[i];
  }
  f32 a2 = (P[1][0] - P[0][0]) * (P[2][1] - P[0][1]) - (P[1][1] - P[0][1]) * (P[2][0] - P[0][0]);
  // a2 is twice the signed area in pixels, so triangles smaller than one pixel get no cover. This
  // also keeps the edge lengths and the later divisions by a2 away from zero.
  if (std::fabs(a2) < 2) return 0;

  // Outward unit normal of edge i (from vertex i to i + 1).
  f32 nrm[3][2];
  for (int i = 0; i < 3; ++i) {
    const f32 *p = P[i], *q = P[(i + 1) % 3], *r = P[(i + 2) % 3];
    f32 ex = q[0] - p[0], ey = q[1] - p[1], len = std::sqrt(ex * ex + ey * ey);
    f32 nx = ey / len, ny = -ex / len;
    // Turns the normal away from the third vertex, so either winding works.
    if (nx * (r[0] - p[0]) + ny * (r[1] - p[1]) > 0) {
      nx = -nx;
      ny = -ny;
    }
    nrm[i][0] = nx;
    nrm[i][1] = ny;
  }
  f32 poly[8][2], tmp[8][2];
  for (int i = 0; i < 3; ++i) {
    const f32 *n1 = nrm[(i + 2) % 3], *n2 = nrm[i];
    // Moves each corner so that it lies half a pixel outside both of its edges. For normals (-1,
    // 0) and (0, -1), d is 1 and the corner moves by (-0.5, -0.5). The lower limit avoids a
    // division by zero at needle-sharp corners.
    f32 d = std::max(n1[0] * n2[0] + n1[1] * n2[1] + 1, 0.0001f);
    poly[i][0] = P[i][0] + 0.5f * (n1[0] + n2[0]) / d;
    poly[i][1] = P[i][1] + 0.5f * (n1[1] + n2[1]) / d;
  }
  f32 lo[2], hi[2];
  for (int k = 0; k < 2; ++k) {
    // Sharp corners would be pushed far out, so the polygon is cut to the triangle's box widened
    // by half a pixel.
    lo[k] = std::min({P[0][k], P[1][k], P[2][k]}) - 0.5f;
    hi[k] = std::max({P[0][k], P[1][k], P[2][k]}) + 0.5f;
  }
  s32 n = 3;
  // The passes swap buffers, and the fourth leaves its result in poly, where the loop below reads
  // it. Adding or removing a pass would change that.
  n = clip_plane(poly, n, tmp, 0, lo[0], 1);
  if (n) n = clip_plane(tmp, n, poly, 0, hi[0], -1);
  if (n) n = clip_plane(poly, n, tmp, 1, lo[1], 1);
  if (n) n = clip_plane(tmp, n, poly, 1, hi[1], -1);

  for (s32 k = 0; k < n; ++k) {
    f32 X = poly[k][0], Y = poly[k][1];
    f32 b[3];
    // Barycentric weights of the new corner. It may lie outside the triangle, where a weight goes
    // negative and the attributes are extrapolated. Dividing by the signed a2 cancels the winding.
    b[0] = ((P[1][0] - X) * (P[2][1] - Y) - (P[2][0] - X) * (P[1][1] - Y)) / a2;
    b[1] = ((P[2][0] - X) * (P[0][1] - Y) - (P[0][0] - X) * (P[2][1] - Y)) / a2;
    b[2] = 1 - b[0] - b[1];
    f32 q = b[0] / w[0] + b[1] / w[1] + b[2] / w[2];
    // Extrapolating 1/w can reach zero or below, where no usable w exists, so the whole cover is
    // dropped.
    if (q <= 0.000001f) return 0;
    f32 wk = 1 / q;
    VIn& o = out[k];
    o.pos[0] = X * wk;
    o.pos[1] = Y * wk;
    o.pos[3] = wk;
    // Attributes divided by w are linear on screen; they are summed that way and multiplied back
    // by wk, which keeps textures in perspective.
    auto interp = [&](auto field) {
      f32 s = 0;
      for (int i = 0; i < 3; ++i) s += b[i] * field(v[i]) / w[i];
      return wk * s;
    };
    o.pos[2] = interp([](const VIn& x) { return x.pos[2]; });
    for (int j = 0; j < 2; ++j) o.st[j] = interp([j](const VIn& x) { return x.st[j]; });
    for (int j = 0; j < 4; ++j) o.rgba[j] = interp([j](const VIn& x) { return x.rgba[j]; });
  }
  return n;
}

void put_tris(const rdr_state* st, const VIn* v, s32 count) {
  if (!s_rec) {
    rdr_triangles(st, v, count);
    return;
  }
  hlv_draw_rec* r = rec_new(REC_TRIS, st);
  r->proj = s_kind;
  // Records refer to vertices by index because growing s_rv can move them.
  r->first = s32(s_rv.size());
  r->count = count;
  size_t need = s_rv.size() + size_t(count > 0 ? count : 0);
  // Reserves more than twice the need, so that appending three vertices at a time seldom
  // reallocates.
  if (need > s_rv.capacity()) s_rv.reserve(2 * need + 1024);
  f32 b[4] = {1e30f, 1e30f, -1e30f, -1e30f};
  bool any = false;
  for (s32 i = 0; i < count; ++i) {
    s_rv.push_back(v[i]);
    f32 w = v[i].pos[3];
    // Written as a negation so that a NaN w is skipped too. The vertex is still recorded; it just
    // does not widen the bounds.
    if (!(w > 0.000001f)) continue;
    f32 x = v[i].pos[0] / w, y = v[i].pos[1] / w;
    b[0] = std::fmin(b[0], x);
    b[1] = std::fmin(b[1], y);
    b[2] = std::fmax(b[2], x);
    b[3] = std::fmax(b[3], y);
    any = true;
  }
  // With no usable vertex the record falls back to its clip rectangle as its bounds.
  memcpy(r->bounds, any ? b : r->clip, sizeof r->bounds);
  // Keeps the clip of the first such record; later ones leave it alone while s_mirror_ok stays
  // set.
  if (s_kind == 2 && !s_mirror_ok) {
    memcpy(s_mirror_clip, r->clip, sizeof s_mirror_clip);
    s_mirror_ok = 1;
  }
}

void triangle(s32 a, s32 b, s32 c) {
  if (a > 31 || b > 31 || c > 31) return;
  const hlv_vtx* v[3] = {&s_vtx[a], &s_vtx[b], &s_vtx[c]};
  // The triangle goes only if one of the low four clip bits is set in all three vertices, so one
  // that straddles the view stays.
  if (v[0]->clip & v[1]->clip & v[2]->clip & 15) {
    if (s_log) fprintf(stderr, "offscreen clip %d %d %d\n", v[0]->clip, v[1]->clip, v[2]->clip);
    return;
  }
  const f32 *p0 = v[0]->v.pos, *p1 = v[1]->v.pos, *p2 = v[2]->v.pos;
  // Determinant of the rows (x, y, w), which gives the facing without dividing by w. For w = 1 and
  // the points (0,0), (1,0), (0,1) it is 1, which counts as back facing here. A triangle with no
  // area is dropped by either cull bit.
  f32 d = p0[3] * (p1[0] * p2[1] - p1[1] * p2[0]) + p0[0] * (p1[1] * p2[3] - p2[1] * p1[3]) -
          p0[1] * (p1[0] * p2[3] - p2[0] * p1[3]);
  if (((s_geom & G_CULL_BACK) && d >= 0) || ((s_geom & G_CULL_FRONT) && !(d > 0))) {
    if (s_log) fprintf(stderr, "culled geom %08X det %g w %.2f %.2f %.2f\n", s_geom, d, p0[3], p1[3], p2[3]);
    return;
  }

  u32 frame = hlv_frame();
  if (s64(frame) != s_tri_frame) {
    s_tri_frame = frame;
    s_tri_count = 0;
    if (s_log) fprintf(stderr, "frame %u\n", frame);
  }
  s32 number = s_tri_count++;
  hlv_rcp_tri = u32(s_tri_count);
  // With s_only at 5, triangles 0 to 4 are drawn. Skipped ones are still counted, dumped and
  // logged, so numbers stay the same whatever the limits.
  bool skip = (s_only >= 0 && number >= s_only) || number < s_skip;

  frame_open();
  rdr_state st;
  state(&st, s_tex.tile);
  if (s_wdump) dump_triangle(frame, st, v);
  if (s_log) log_triangle(st, v);
  if (skip) return;

  VIn tri[3] = {v[0]->v, v[1]->v, v[2]->v};
  // Flat shading copies only red, green and blue from the first vertex; alpha stays per vertex,
  // and the shader uses it as the fog amount.
  if (!(s_geom & G_SHADING_SMOOTH))
    for (int i = 1; i < 3; ++i) memcpy(tri[i].rgba, tri[0].rgba, 3 * sizeof(f32));
  if (st.depth_cmp && !st.decal && (st.blend_mode == RDR_BLEND_OPAQUE || st.alpha_mode == RDR_AC_COVERAGE) &&
      !rdr_covers()) {
    VIn cv[8];
    s32 n = cover_like_rdp(tri, cv);
    // Adding a share of w moves the depth after division by a fixed 0.0002, at whatever distance,
    // so the cover lies behind its own triangle.
    for (s32 i = 0; i < n; ++i) cv[i].pos[2] += cv[i].pos[3] * 0.0002f;
    if (n >= 3) {
      // Eight vertices at most make six triangles, hence 18; a polygon of 5 gives three triangles
      // and 9 vertices.
      VIn fan[18];
      for (s32 i = 0; i < n - 2; ++i) {
        fan[3 * i] = cv[0];
        fan[3 * i + 1] = cv[i + 1];
        fan[3 * i + 2] = cv[i + 2];
      }
      // The cover needs its own submission ahead of the triangle, which is then drawn over it in
      // front.
      put_tris(&st, fan, 3 * (n - 2));
    }
  }
  put_tris(&st, tri, 3);
}

HLV_END
