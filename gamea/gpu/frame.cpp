// The frame's record lists, the making of a record, and the frame statistics.
#include "gamea/gpu/hlv_frame.h"

#include "gamea/gpu/gpu.h"

#include <algorithm>
#include <cstring>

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

hlv_draw_rec* rec_new(s32 kind, const rdr_state* st) {
  if (s_recs.size() == s_recs.capacity()) s_recs.reserve(2 * s_recs.size() + 1026);
  hlv_draw_rec& r = s_recs.emplace_back();
  memset(&r, 0, sizeof r);
  r.kind = kind;
  if (!st) return &r;
  if (s_rst.empty() || memcmp(&s_rst.back(), st, sizeof *st)) s_rst.push_back(*st);
  r.state = s32(s_rst.size()) - 1;
  f32 fw = f32(s_fb_w), fh = f32(s_fb_h);
  f32 c[4] = {std::max(st->scissor[0], 0.0f), std::max(st->scissor[1], 0.0f),
              std::min(st->scissor[2], fw), std::min(st->scissor[3], fh)};
  f32 whole[4] = {0, 0, fw, fh};
  memcpy(r.clip, c[0] < c[2] && c[1] < c[3] ? c : whole, sizeof r.clip);
  return &r;
}

HLV_END
