// A back end that accepts every call and draws nothing: what the programs
// link until the one on the GPU layer is built.
#include "gamea/gpu/rdr.h"

HLV_BEGIN

static s32 s_next_id;
std::atomic<s32> hlv_frames_shown{-1};

s32 rdr_init() { return 1; }
void rdr_window() {}
void rdr_frame_begin(f32, f32) {}
void rdr_triangles(const rdr_state*, const VIn*, s32) {}
void rdr_rect(const rdr_state*, s32, const f32*, f32, f32, f32, f32, f32, f32, f32, f32) {}
void rdr_clear_depth() {}
s32 rdr_texture(const u8*, s32, s32) { return ++s_next_id; }
void rdr_texture_free(s32) {}
void rdr_frame_end() {}
const u8* rdr_frame_pixels(s32* width, s32* height) {
  *width = *height = 0;
  return nullptr;
}
s32 rdr_overlay_present() { return 0; }
void rdr_vi(u32) {}
s32 rdr_covers() { return 0; }
s32 rdr_any_thread() { return 1; }
s32 rdr_presents() { return 1; }

HLV_END
