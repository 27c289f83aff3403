// A back end that records every call, for the graphics tests.
#pragma once

#include "gamea/gpu/rdr.h"

#include <vector>

namespace HLV_NS {

enum rec_op { OP_FRAME_BEGIN, OP_TRIS, OP_RECT, OP_CLEAR_DEPTH, OP_TEXTURE, OP_TEXTURE_FREE, OP_FRAME_END };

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

void rdr_record_reset();
// The calls of one kind, in order.
std::vector<const rdr_call*> calls(rec_op op);

}  // namespace HLV_NS
