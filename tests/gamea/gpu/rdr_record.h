// A back end that records every call, for the graphics tests.
#pragma once

#include "gamea/gpu/rdr.h"

#include <vector>

namespace HLV_NS {

enum rec_op { OP_FRAME_BEGIN, OP_TRIS, OP_RECT, OP_CLEAR_DEPTH, OP_TEXTURE, OP_TEXTURE_FREE, OP_FRAME_END, OP_INIT, OP_OVERLAY };

struct rdr_call {
  rec_op op;
  rdr_state st;            // triangles, rectangles
  std::vector<VIn> v;      // triangles
  s32 type;                // rectangles
  bool has_col;
  f32 col[4];
  f32 r[8];                // rectangles: x0, y0, x1, y1, s, t, dsdx, dtdy; frame begin: w, h
  s32 id, width, height;   // textures
  std::vector<u8> px;      // texture upload
};

extern std::vector<rdr_call> g_calls;
extern s32 g_covers;  // what rdr_covers answers
extern s32 g_init_ok;  // what rdr_init answers
extern s32 g_overlay_drew;  // what rdr_overlay_present answers
extern std::vector<u8> g_pixels;  // what rdr_frame_pixels gives (empty: none)
extern s32 g_px_w, g_px_h;

void rdr_record_reset();
// The calls of one kind, in order.
std::vector<const rdr_call*> calls(rec_op op);

}  // namespace HLV_NS
