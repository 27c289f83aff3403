/*
 * Implements the back end's functions without drawing: drawing and texture calls are appended to
 * g_calls with copies of their arguments, and queries are answered from globals that a test sets
 * beforehand. Texture ids come from s_live, lowest free id first. Everything is global, so
 * rdr_record_reset has to run between tests.
 */
#include "rdr_record.h"

#include <cstring>

namespace HLV_NS {

std::vector<rdr_call> g_calls;
std::atomic<s32> hlv_frames_shown{-1};
s32 g_covers;
s32 g_init_ok = 1;
s32 g_overlay_drew;
std::vector<u8> g_pixels;
s32 g_px_w, g_px_h;
static std::vector<bool> s_live;  // texture ids in use; [0] unused

void rdr_record_reset() {
  g_calls.clear();
  g_covers = 0;
  g_init_ok = 1;
  g_overlay_drew = 0;
  g_pixels.clear();
  g_px_w = g_px_h = 0;
  // Slot 0 counts as taken, so the first texture gets id 1.
  s_live.assign(1, true);
}

// The pointers lead into g_calls and go stale at the next recorded call or reset.
std::vector<const rdr_call*> calls(rec_op op) {
  std::vector<const rdr_call*> out;
  for (const rdr_call& c : g_calls)
    if (c.op == op) out.push_back(&c);
  return out;
}

// The reference holds only until the next add, which may move the vector's elements.
static rdr_call& add(rec_op op) {
  rdr_call& c = g_calls.emplace_back();
  c.op = op;
  memset(&c.st, 0, sizeof c.st);
  return c;
}

s32 rdr_init() {
  add(OP_INIT);
  return g_init_ok;
}
void rdr_window() {}
void rdr_frame_begin(f32 w, f32 h) {
  rdr_call& c = add(OP_FRAME_BEGIN);
  c.r[0] = w;
  c.r[1] = h;
}
void rdr_triangles(const rdr_state* st, const VIn* v, s32 count) {
  rdr_call& c = add(OP_TRIS);
  c.st = *st;
  c.v.assign(v, v + count);
}
void rdr_rect(const rdr_state* st, s32 type, const f32* col, f32 x0, f32 y0, f32 x1, f32 y1, f32 s,
              f32 t, f32 dsdx, f32 dtdy) {
  rdr_call& c = add(OP_RECT);
  c.st = *st;
  c.type = type;
  c.has_col = col != nullptr;
  if (col) memcpy(c.col, col, sizeof c.col);
  f32 r[8] = {x0, y0, x1, y1, s, t, dsdx, dtdy};
  memcpy(c.r, r, sizeof r);
}
void rdr_clear_depth() { add(OP_CLEAR_DEPTH); }
s32 rdr_texture(const u8* rgba, s32 w, s32 h) {
  if (s_live.empty()) s_live.assign(1, true);
  s32 id = 1;
  while (id < s32(s_live.size()) && s_live[size_t(id)]) ++id;
  // No gap was found: with ids 1 and 2 live the size is 3, the search stops at 3 and the list
  // grows.
  if (id == s32(s_live.size())) s_live.push_back(true);
  s_live[size_t(id)] = true;
  rdr_call& c = add(OP_TEXTURE);
  c.id = id;
  c.width = w;
  c.height = h;
  c.px.assign(rgba, rgba + size_t(w) * size_t(h) * 4);
  return id;
}
void rdr_texture_free(s32 id) {
  add(OP_TEXTURE_FREE).id = id;
  // Id 0 and ids out of range are recorded but release nothing.
  if (id > 0 && id < s32(s_live.size())) s_live[size_t(id)] = false;
}
void rdr_frame_end() { add(OP_FRAME_END); }
const u8* rdr_frame_pixels(s32* w, s32* h) {
  *w = g_px_w;
  *h = g_px_h;
  return g_pixels.empty() ? nullptr : g_pixels.data();
}
s32 rdr_overlay_present() {
  add(OP_OVERLAY);
  return g_overlay_drew;
}
void rdr_vi(u32) {}
s32 rdr_covers() { return g_covers; }
s32 rdr_any_thread() { return 1; }
s32 rdr_presents() { return 1; }

}  // namespace HLV_NS
