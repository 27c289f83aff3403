// Least bodies for routines of this folder that are still to be built: the
// graphics task entry and its lock, frame placement and flush, frame
// interpolation and the PNG writer. Each body goes when its real one arrives.
// Until then no frame is recorded or interpolated: every draw goes straight
// to the back end.
#include "gamea/gpu/gpu.h"
#include "gamea/gpu/hlv_gfx.h"
#include "gamea/gpu/hlv_frame.h"
#include "gamea/gpu/hlv_tween.h"
#include "gamea/gpu/png.h"
#include "gamea/gpu/rdr.h"

HLV_BEGIN

void hlv_gfx_init() {}
void hlv_gfx_lock() {}
void hlv_gfx_unlock() {}
void hlv_gfx_task(u32) {}
u32 hlv_gfx_swap(u32 fb) { return fb; }
void hlv_gfx_present() {}

void frame_open() {
  if (s_frame_open) return;
  rdr_frame_begin(f32(s_fb_w), f32(s_fb_h));
  s_mirror_ok = 0;
  s_frame_open = 1;
}

void frame_end() {
  if (s_rec) {
    s_rec = 0;
    for (s32 id : s_freed) rdr_texture_free(id);
    s_recs.clear();
    s_rst.clear();
    s_rv.clear();
    s_freed.clear();
  }
  s_race = 0;
  s_kx = s_ky = 1;
  rdr_frame_end();
}

s32 hlv_tween_render_thread() { return 0; }
s32 hlv_tween_present() { return 0; }

s32 tween_on() {
  if (s_tween_on < 0) s_tween_on = 0;
  return s_tween_on;
}

void tw_quad(s32, f32*, f32*, f32*, f32*) {}

s32 vxr_png_write(const char*, const u8*, s32, s32, s32, s32) { return 0; }

HLV_END
