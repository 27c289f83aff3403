/*
 * Puts the emulated memory, the graphics registers, the texture cache, the frame and tween lists
 * and the call recorder back to fixed starting values. All of it is global, so a test would
 * otherwise inherit what the one before it drew or loaded; a new global of this kind needs a line
 * here.
 */
#include "gpu_fixture.h"

#include <cstring>

namespace HLV_NS {

void gpu_reset() {
  memset(hlv_rdram, 0, HLV_RDRAM_SIZE);
  memset(s_seg, 0, sizeof s_seg);
  memset(s_mv, 0, sizeof s_mv);
  s_mvn = 0;
  memset(s_proj, 0, sizeof s_proj);
  s_kind = s_race = 0;
  s_kx = s_ky = 1;
  memset(s_mvp, 0, sizeof s_mvp);
  memset(s_mvp_fx, 0, sizeof s_mvp_fx);
  s_mvp_forced = 0;
  memset(s_vp, 0, sizeof s_vp);
  memset(s_lookat, 0, sizeof s_lookat);
  memset(s_light, 0, sizeof s_light);
  s_nlights = 1;
  s_geom = s_omh = s_oml = 0;
  s_tex = {};
  s_fog_mul = s_fog_ofs = 0;
  memset(s_tile, 0, sizeof s_tile);
  s_fill = 0;
  for (f32* c : {s_fogc, s_blendc, s_prim, s_env}) memset(c, 0, 4 * sizeof(f32));
  s_prim_lod = 0;
  s_cc0 = s_cc1 = 0;
  s_timg = 0;
  s_timg_siz = s_timg_w = 0;
  s_zimg = s_cimg = 0;
  s_fb_w = 320;
  s_fb_h = 240;
  // Left, top, right, bottom: the same 320 x 240 as the frame size above, so a test that sets no
  // scissor can draw anywhere in the frame.
  s32 sc[4] = {0, 0, 320, 240};
  memcpy(s_scissor, sc, sizeof sc);
  memset(s_vtx, 0, sizeof s_vtx);
  memset(s_tmem, 0, sizeof s_tmem);
  s_log = 0;
  s_only = -1;
  s_skip = 0;
  s_texdump = nullptr;
  s_wdump = nullptr;
  s_tri_count = 0;
  s_tri_frame = -1;
  hlv_rcp_tri = 0;
  s_cam_frame = -1;
  memset(s_cache, 0, sizeof s_cache);
  s_cache_clock = 0;
  s_tmem_dirty = 1;
  s_cur_key = 0;
  s_recs.clear();
  s_rst.clear();
  s_rv.clear();
  s_freed.clear();
  s_frame_open = s_rec = s_mirror_ok = 0;
  for (hlv_tween_slot& t : s_tw) {
    t.mtx.clear();
    t.rect.clear();
    t.scis.clear();
    t.complete = 0;
  }
  s_tw_new = s_tw_imtx = s_tw_irect = s_tw_iscis = 0;
  s_tw_k = 1;
  s_replay = 0;
  s_tween_on = -1;
  hlv_render_thread = 0;
  s_hold_presents = 0;
  rdr_record_reset();
}

}  // namespace HLV_NS
