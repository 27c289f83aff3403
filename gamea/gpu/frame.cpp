// The console frame: opened at the first draw, recorded as draw records when
// it is to be widened or interpolated, and closed by placing, drawing and
// presenting it; the frame statistics the clock reads.
#include "gamea/gpu/hlv_frame.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_touch.h"
#include "gamea/console/hlv_vi.h"
#include "gamea/console/hlv_view.h"
#include "gamea/gpu/gpu.h"
#include "gamea/gpu/hlv_tween.h"
#include "gamea/gpu/rdr.h"
#include "host/host.h"

#include <algorithm>
#include <cstring>

// Collects the draws of one console frame and closes it. The first draw decides whether the frame
// is recorded or goes straight to the renderer. Each record refers by index to the shared snapshot
// and vertex lists, so all the lists are cleared together. Closing builds a placement map where
// one is needed, replays the records in their order, then frees the held textures and presents.
// frame_end leaves s_frame_open set; its caller clears it.
HLV_BEGIN

std::vector<hlv_draw_rec> s_recs;
std::vector<rdr_state> s_rst;
std::vector<VIn> s_rv;
std::vector<s32> s_freed;
s32 s_frame_open;
s32 s_rec;
s32 s_mirror_ok;
f32 s_mirror_clip[4];
std::atomic<u32> hlv_rcp_frames;
std::atomic<u64> hlv_rcp_end_ns;
std::atomic<u64> hlv_rcp_end_max_ns;

namespace {

std::vector<hlv_place> s_map;  // rec_flush.map
std::vector<VIn> s_tv;         // rec_flush.tv

bool wider(f32 kx, f32 ky) { return kx > 1 || ky > 1; }

void lists_clear() {
  s_recs.clear();
  s_rst.clear();
  s_rv.clear();
  s_freed.clear();
}

}  // namespace

hlv_draw_rec* rec_new(s32 kind, const rdr_state* st) {
  if (s_recs.size() == s_recs.capacity()) s_recs.reserve(2 * s_recs.size() + 1026);
  hlv_draw_rec& r = s_recs.emplace_back();
  memset(&r, 0, sizeof r);
  r.kind = kind;
  if (!st) return &r;
  // Only the latest snapshot is compared, so a run of equal states shares one entry, while a state
  // that comes back after another is stored again.
  if (s_rst.empty() || memcmp(&s_rst.back(), st, sizeof *st)) s_rst.push_back(*st);
  r.state = s32(s_rst.size()) - 1;
  f32 fw = f32(s_fb_w), fh = f32(s_fb_h);
  f32 c[4] = {std::max(st->scissor[0], 0.0f), std::max(st->scissor[1], 0.0f),
              std::min(st->scissor[2], fw), std::min(st->scissor[3], fh)};
  f32 whole[4] = {0, 0, fw, fh};
  // An empty intersection falls back to the whole frame, so the 90 % tests of the placement have a
  // real width and height to work with. In a 320-wide frame a scissor of 300 to 400 is cut to 300
  // to 320.
  memcpy(r.clip, c[0] < c[2] && c[1] < c[3] ? c : whole, sizeof r.clip);
  return &r;
}

void frame_open() {
  if (s_frame_open) return;
  s_rec = 0;
  if (hlv_app) {  // the desktop programs never record
    f32 kx = 1, ky = 1;
    hlv_view_scale(&kx, &ky);
    s_rec = wider(kx, ky) || (tween_on() && !s_replay);
  }
  // A recorded frame begins in frame_end instead, where the size of the widened picture is known.
  if (!s_rec) rdr_frame_begin(f32(s_fb_w), f32(s_fb_h));
  s_mirror_ok = 0;
  s_frame_open = 1;
}

void rec_flush(const std::vector<hlv_place>* map, s32 race) {
  const f32 W = f32(s_fb_w), H = f32(s_fb_h), kx = s_kx, ky = s_ky;
  for (size_t i = 0; i < s_recs.size(); ++i) {
    const hlv_draw_rec& r = s_recs[i];
    if (r.kind == REC_CLEAR_DEPTH) {
      rdr_clear_depth();
      continue;
    }
    if (r.state < 0 || size_t(r.state) >= s_rst.size()) continue;
    // A copy, since several records can share this snapshot and the scissor is changed below.
    rdr_state st = s_rst[size_t(r.state)];
    hlv_place m = {1, 0, 1, 0};
    if (map) {
      m = (*map)[i];
      f32* sc = st.scissor;
      const bool whole = r.clip[0] <= 0 && r.clip[1] <= 0 && r.clip[2] >= W && r.clip[3] >= H;
      const bool mirror = s_mirror_ok && !memcmp(r.clip, s_mirror_clip, sizeof r.clip);
      const bool side = r.clip[1] <= 0 && r.clip[3] >= H && (r.clip[0] <= 0 || r.clip[2] >= W);
      f32 scale_x = 1, scale_y = 1, move_x = 0, move_y = 0;
      if (whole) {
        const f32 all[4] = {0, 0, kx * W, ky * H};
        memcpy(sc, all, sizeof all);
      } else if (!race) {
        // With W 320 and kx 1.5, a full-height left half of 0 to 160 becomes 0 to 240, while an
        // inner scissor of 100 to 200 moves by 80 to 180 to 280.
        if (side) scale_x = kx, scale_y = ky;
        else move_x = (kx - 1) * W / 2, move_y = (ky - 1) * H / 2;
      } else if (r.proj == 2 || mirror) {
        move_x = (kx - 1) * W / 2;
      } else {
        scale_x = kx, scale_y = ky;
      }
      if (!whole) {
        sc[0] = sc[0] * scale_x + move_x, sc[2] = sc[2] * scale_x + move_x;
        sc[1] = sc[1] * scale_y + move_y, sc[3] = sc[3] * scale_y + move_y;
      }
    }
    const f32 sx = f32(m.sx), ox = f32(m.ox), sy = f32(m.sy), oy = f32(m.oy);
    if (r.kind == REC_RECT) {
      // The texture steps are divided by the scale, so a rectangle drawn twice as wide still
      // covers the same texels.
      rdr_rect(&st, r.rtype, r.rtype == RDR_RECT_FILL ? r.col : nullptr, ox + sx * r.xy[0], oy + sy * r.xy[1],
               ox + sx * r.xy[2], oy + sy * r.xy[3], r.st[0], r.st[1], r.st[2] / sx, r.st[3] / sy);
      continue;
    }
    if (r.first < 0 || r.count <= 0 || size_t(r.first) + size_t(r.count) > s_rv.size()) continue;
    s_tv.assign(s_rv.begin() + r.first, s_rv.begin() + r.first + r.count);
    if (map)
      for (VIn& v : s_tv) {
        // The offset is multiplied by w because the position is still to be divided by it: x 200
        // with w 2 and offset 80 gives 360, which is pixel 180.
        v.pos[0] = sx * v.pos[0] + ox * v.pos[3];
        v.pos[1] = sy * v.pos[1] + oy * v.pos[3];
      }
    rdr_triangles(&st, s_tv.data(), r.count);
  }
}

void frame_end() {
  const u64 t0 = host_ticks_ns();
  if (!s_replay && hlv_app) hlv_touch_shown(s_race && s_rec, f32(s_fb_w), f32(s_fb_h), s_kx, s_ky);
  const bool interpolating = tween_on() && !s_replay;
  if (s_rec) {
    s_rec = 0;
    const f32 W = f32(s_fb_w), H = f32(s_fb_h);
    if (!interpolating) {  // else the replay draws the frame
      s_map.resize(s_recs.size());
      if (s_race) {
        place_frame(s_map);
        rdr_frame_begin(s_kx * W, s_ky * H);
        rec_flush(&s_map, 1);
      } else {
        hlv_view_scale(&s_kx, &s_ky);
        if (wider(s_kx, s_ky)) {
          place_menu(s_map);
          rdr_frame_begin(s_kx * W, s_ky * H);
          rec_flush(&s_map, 0);
        } else {
          rdr_frame_begin(W, H);
          rec_flush(nullptr, 0);
        }
      }
    }
    // Textures evicted while recording are freed whether the records were
    // drawn or dropped.
    for (s32 id : s_freed) rdr_texture_free(id);
    lists_clear();
    s_mirror_ok = 0;
  }
  s_race = 0;
  s_kx = s_ky = 1;
  if (!s_replay) hud_state_dump();
  // An interpolated frame is neither presented nor counted here; the replay comes through with
  // s_replay set and does both.
  if (interpolating) return;
  rdr_vi(hlv_vi_ctrl());
  rdr_frame_end();
  ++hlv_rcp_frames;
  const u64 dt = host_ticks_ns() - t0;
  hlv_rcp_end_ns += dt;
  u64 max = hlv_rcp_end_max_ns.load();
  // A failed exchange reloads max, so the loop ends once the stored maximum is at least dt.
  while (dt > max && !hlv_rcp_end_max_ns.compare_exchange_weak(max, dt)) {
  }
}

HLV_END
