// Wide-screen placement of a recorded 4:3 frame: where each 2D piece of a
// race frame belongs (pinned to a side, centred or stretched, in groups that
// move together), and how a menu frame's backgrounds and panels fill the
// wider frame.
#include "gamea/gpu/hlv_frame.h"

#include "gamea/gpu/gpu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Works out a scale and an offset per axis for each record, which rec_flush applies when it draws.
// Race placement first opens some scissors, then joins nearby pieces by union-find and places each
// piece by the bounds of its whole group. Menu placement judges each record alone by its size,
// kind and texture. Both need s_kx and s_ky set beforehand, and the race path also changes the
// clips that rec_flush reads later.
HLV_BEGIN

namespace {

struct box {
  f32 x0, y0, x1, y1;
};

std::vector<s32> s_par;  // place_frame.par: union-find parents
std::vector<box> s_gb;   // place_frame.gb: group bounds

box box_of(const f32* b) { return {b[0], b[1], b[2], b[3]}; }

bool same_clip(const hlv_draw_rec& a, const hlv_draw_rec& b) { return !memcmp(a.clip, b.clip, sizeof a.clip); }

bool is_whole(const hlv_draw_rec& r, f32 W, f32 H) {
  return r.clip[0] <= 0 && r.clip[1] <= 0 && r.clip[2] >= W && r.clip[3] >= H;
}

bool is_mirror(const hlv_draw_rec& r) { return s_mirror_ok && !memcmp(r.clip, s_mirror_clip, sizeof r.clip); }

// A 2D piece that may join a group: no depth clear, a plain projection, and
// narrower and lower than 90 % of its scissor.
bool groupable(const hlv_draw_rec& r) {
  // Both axes must be under the limit, so a strip across the full width of its scissor stays
  // alone.
  if (r.kind == REC_CLEAR_DEPTH || r.proj != 0) return false;
  const f32 cw = r.clip[2] - r.clip[0], ch = r.clip[3] - r.clip[1];
  return r.bounds[2] - r.bounds[0] < 0.9f * cw && r.bounds[3] - r.bounds[1] < 0.9f * ch;
}

bool joins(const hlv_draw_rec& j, const hlv_draw_rec& k) {
  if (!same_clip(j, k)) return false;
  const f32 *a = j.bounds, *b = k.bounds;
  if (b[2] >= a[0] - 6 && a[2] >= b[0] - 6 && b[3] >= a[1] - 6 && a[3] >= b[1] - 6) return true;
  // Pieces of one row may lie further apart: with equal tops and bottoms, one ending at x 100
  // joins another starting at 130, though the gap exceeds 6.
  return std::abs(a[1] - b[1]) < 2 && std::abs(a[3] - b[3]) < 2 && b[2] >= a[0] - 40 && a[2] >= b[0] - 40;
}

s32 root(s32 i) {
  s32 r = i;
  while (s_par[size_t(r)] != r) r = s_par[size_t(r)];
  // Points each entry on the path straight at the root, which keeps later lookups short.
  while (s_par[size_t(i)] != r) {
    const s32 next = s_par[size_t(i)];
    s_par[size_t(i)] = r;
    i = next;
  }
  return r;
}

// One axis of the race placement: stretched when the group spans 90 % of
// the scissor, else pinned to the near side or centred.
void axis(f64 g0, f64 g1, f64 s0, f64 s1, f64 k, f64* scale, f64* offset) {
  const f64 sw = s1 - s0;
  if (g1 - g0 >= 0.9 * sw) {
    *scale = k;
    *offset = 0;
    return;
  }
  *scale = 1;
  // With a scissor of 0 to 320 and k 1.5, a piece at 20 to 100 stays put, one at 250 to 300 moves
  // by 160 and keeps its 20 pixels to the right edge, and one at 140 to 180 moves by 80 to the new
  // centre.
  if (g1 <= s0 + 0.42 * sw) *offset = s0 * k - s0;
  else if (g0 >= s0 + 0.58 * sw) *offset = s1 * k - s1;
  else *offset = (s0 + s1) / 2 * (k - 1);
}

}  // namespace

void place_frame(std::vector<hlv_place>& map) {
  const f32 W = f32(s_fb_w), H = f32(s_fb_h);
  const f64 kx = s_kx, ky = s_ky;
  const size_t n = s_recs.size();
  map.resize(n);
  // Must come before the grouping, which compares clips. A plain piece that fills its own smaller
  // scissor gets the whole frame as its clip and is placed against that.
  for (hlv_draw_rec& r : s_recs) {
    if (r.kind == REC_CLEAR_DEPTH || r.proj != 0 || is_whole(r, W, H) || is_mirror(r)) continue;
    const f32 cw = r.clip[2] - r.clip[0], ch = r.clip[3] - r.clip[1];
    if (r.bounds[2] - r.bounds[0] >= 0.9f * cw && r.bounds[3] - r.bounds[1] >= 0.9f * ch) {
      const f32 whole[4] = {0, 0, W, H};
      memcpy(r.clip, whole, sizeof whole);
    }
  }
  s_par.resize(n);
  s_gb.assign(n, {1e9f, 1e9f, -1e9f, -1e9f});
  for (size_t i = 0; i < n; ++i) s_par[i] = s32(i);
  // The pair test grows with the square of the count, about 18 million pairs at the limit. Beyond
  // it each record remains its own group.
  if (n <= HLV_PLACE_RECORDS) {
    for (size_t k = 0; k < n; ++k) {
      if (!groupable(s_recs[k])) continue;
      for (size_t j = 0; j < k; ++j)
        if (groupable(s_recs[j]) && joins(s_recs[j], s_recs[k])) {
          const s32 rj = root(s32(j)), rk = root(s32(k));
          if (rj != rk) s_par[size_t(rk)] = rj;
        }
    }
  }
  for (size_t i = 0; i < n; ++i) {
    box& g = s_gb[size_t(root(s32(i)))];
    const f32* b = s_recs[i].bounds;
    g = {std::min(g.x0, b[0]), std::min(g.y0, b[1]), std::max(g.x1, b[2]), std::max(g.y1, b[3])};
  }
  for (size_t i = 0; i < n; ++i) {
    const hlv_draw_rec& r = s_recs[i];
    hlv_place& m = map[i];
    if (r.kind == REC_CLEAR_DEPTH || r.proj == 1) {
      m = {kx, 0, ky, 0};
      continue;
    }
    // The same shift that rec_flush gives the scissor of these records, so picture and scissor
    // stay aligned.
    if (r.proj == 2 || is_mirror(r)) {
      m = {1, (kx * W - W) / 2, 1, 0};
      continue;
    }
    // Members of a group share both bounds and clip, so they get the same placement and move as
    // one.
    const box g = s_gb[size_t(root(s32(i)))], s = box_of(r.clip);
    axis(g.x0, g.x1, s.x0, s.x1, kx, &m.sx, &m.ox);
    axis(g.y0, g.y1, s.y0, s.y1, ky, &m.sy, &m.oy);
    const bool wide = g.x1 - g.x0 >= 0.9f * (s.x1 - s.x0), tall = g.y1 - g.y0 >= 0.9f * (s.y1 - s.y0);
    // A tall, narrow group keeps its width, and its outer edge goes where stretching would put it:
    // at kx 1.5, 260 to 280 becomes 400 to 420, as 280 times 1.5 is 420.
    if (!wide && tall) m.ox = (kx - 1) * (g.x0 + g.x1 < s.x0 + s.x1 ? g.x0 : g.x1);
    if (wide && !tall) m.oy = (ky - 1) * (g.y0 + g.y1 < s.y0 + s.y1 ? g.y0 : g.y1);
  }
}

void place_menu(std::vector<hlv_place>& map) {
  const f32 W = f32(s_fb_w), H = f32(s_fb_h);
  const f64 kx = s_kx, ky = s_ky, d = kx > ky ? kx : ky;
  // Scaling by the larger factor d covers the frame and crops the other axis evenly: for kx 1.5
  // and ky 1 at height 240, ty is -60.
  const f64 cx = (kx - 1) * W / 2, cy = (ky - 1) * H / 2, tx = (kx - d) * W / 2, ty = (ky - d) * H / 2;
  map.resize(s_recs.size());
  for (size_t i = 0; i < s_recs.size(); ++i) {
    const hlv_draw_rec& r = s_recs[i];
    hlv_place& m = map[i];
    const bool rect = r.kind == REC_RECT;
    const bool one_side = r.clip[1] <= 0 && r.clip[3] >= H && ((r.clip[0] <= 0) != (r.clip[2] >= W));
    // A rectangle under a scissor on one side only is judged by its own corners, so one from 0 to
    // 320 cut to the left half still counts as wide.
    const f32* b = rect && one_side ? r.xy : r.bounds;
    const bool wide = b[2] - b[0] >= 0.9f * W, tall = b[3] - b[1] >= 0.9f * H;
    bool textured = r.kind == REC_CLEAR_DEPTH || (rect && r.rtype == RDR_RECT_TEX);
    if (r.kind == REC_TRIS && r.state >= 0 && size_t(r.state) < s_rst.size())
      textured = s_rst[size_t(r.state)].tex0.id != 0;
    const bool touches = r.bounds[0] <= 0 || r.bounds[2] >= W;
    // The order matters: an untextured full-height panel at a side is stretched here before the
    // later test for narrow pieces would centre it.
    if (rect && r.rtype != RDR_RECT_TEX && tall && touches) m = {kx, 0, ky, 0};
    else if (r.kind == REC_TRIS && r.proj == 3) m = {kx, 0, ky, 0};
    else if (r.kind == REC_TRIS && (textured || !(wide && tall))) m = {1, cx, 1, cy};
    else if (!wide) m = {1, cx, 1, cy};
    else if (textured) m = {d, tx, d, ty};
    else m = tall ? hlv_place{kx, 0, ky, 0} : hlv_place{kx, 0, 1, cy};
  }
}

HLV_END
