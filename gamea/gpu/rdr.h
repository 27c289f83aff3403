// The renderer back end that game A's graphics emulation draws through.
// Textures are small integer ids; triangles and rectangles come with a
// render-state snapshot. Every call is made under the graphics lock.
#pragma once

#include "gamea/gpu/rdr_state.h"

#include <atomic>

HLV_BEGIN

s32 rdr_init();  // 1 ok, 0 failed (retried at the next task)
void rdr_window();  // takes the window's layer; once, after the window opened
void rdr_frame_begin(f32 width, f32 height);
void rdr_triangles(const rdr_state* st, const VIn* v, s32 count);
// type RDR_RECT_*; colour (4 floats) only for fill rectangles, else null.
void rdr_rect(const rdr_state* st, s32 type, const f32* colour, f32 x0, f32 y0, f32 x1, f32 y1,
              f32 s, f32 t, f32 dsdx, f32 dtdy);
void rdr_clear_depth();
s32 rdr_texture(const u8* rgba, s32 width, s32 height);  // id >= 1
void rdr_texture_free(s32 id);
void rdr_frame_end();
const u8* rdr_frame_pixels(s32* width, s32* height);  // BGRA8, or null
s32 rdr_overlay_present();
void rdr_vi(u32 ctrl);
s32 rdr_covers();      // 1 when the back end makes triangle covers itself
s32 rdr_any_thread();  // 1 when any thread may present
s32 rdr_presents();    // 1 when the back end presents by itself

// Presents that reached the screen, or -1 while nobody counts them.
extern std::atomic<s32> hlv_frames_shown;

HLV_END
