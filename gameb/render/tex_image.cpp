// The full-screen image shown at start-up: a file of width, height, an
// unused word and width x height ARGB1555 pixels, drawn centred from one
// 256 x 256 texture slot.
#include <cstdio>
#include <cstring>

#include "gameb/platform/chkfile.h"
#include "gameb/platform/pod.h"
#include "gameb/platform/timing.h"
#include "gameb/render/render.h"
#include "gameb/render/tex.h"

VX_NS_BEGIN

uint16_t DAT_1184c488[VX_IMG_SIDE * VX_IMG_SIDE];

void VxImgShowFullScreen(const char* path, uint32_t expected_sum) {
  VxChkFile* f = VxChkFReadOpen(path);
  uint32_t head[3];
  VxChkFRead(head, 4, 3, f);
  const uint32_t w = head[0], h = head[1];
  // The size is checked against the slot before any pixel is read.
  if (w == 0 || h == 0 || w > VX_IMG_SIDE || h > VX_IMG_SIDE) {
    fprintf(stderr, "vx: %s: image of %u x %u does not fit its %u x %u texture; not shown\n", path, w, h,
            VX_IMG_SIDE, VX_IMG_SIDE);
    VxChkFClose(f);
    return;
  }
  static uint16_t packed[VX_IMG_SIDE * VX_IMG_SIDE];
  VxChkFRead(packed, 2, w * h, f);
  VxChkFClose(f);
  if (expected_sum && VxAdler32(1, packed, w * h * 2) != expected_sum) VxFatalExit(1);
  // Rows keep the texture's 256-texel stride so narrower images stay upright.
  memset(DAT_1184c488, 0, sizeof DAT_1184c488);
  for (uint32_t y = 0; y < h; ++y) memcpy(DAT_1184c488 + y * VX_IMG_SIDE, packed + y * w, w * 2);

  FUN_100281c0();
  VxTexSlot& s = g_aVxTexSlot[0];
  s = {};
  s.in_use = 1;
  s.width = s.height = int32_t(VX_IMG_SIDE);
  s.aspect = 3;
  s.format = 11;
  s.address = vx_gfx_tex_lo();
  s.info = {0, 0, 3, 11, DAT_1184c488};
  s.texels = DAT_1184c488;
  DAT_105d17ec = 1;
  vx_gfx_tex_upload(0, s.address, &s.info);
  vx_gfx_tex_bind(0, s.address, &s.info);
  vx_gfx_tex_clamp(0, 0, 0);
  vx_gfx_tex_filter(0, 0, 0);
  vx_gfx_tex_combine(0, 1, 0, 1, 0, 0, 0);
  vx_gfx_color_combine(3, 8, 1, 1, 0);
  s_g5E1808 = -1;  // the texture state no longer shows any record

  const int32_t sw = VxGbiRectG_A7514, sh = VxGbiRectG_A7518;
  int32_t x0 = (sw - int32_t(VX_IMG_SIDE)) / 2, y0 = (sh - int32_t(VX_IMG_SIDE)) / 2;
  if (sw - int32_t(VX_IMG_SIDE) < -1) x0 = 0;
  if (sh - int32_t(VX_IMG_SIDE) < -1) y0 = 0;
  // The Glide layer counts y from the bottom.
  const float l = float(x0), t = float(sh - y0), r = float(x0 + int32_t(w) - 1), b = float(sh - (y0 + int32_t(h) - 1));
  const float sr = float(w - 1), tb = float(h - 1);
  auto vert = [](float x, float y, float s, float tt) {
    VxGlideVertex v{};
    v.x = x, v.y = y, v.r = v.g = v.b = v.a = 255.0f, v.oow = 1.0f;
    v.sow0 = s, v.tow0 = tt, v.oow0 = 1.0f;
    return v;
  };
  const VxGlideVertex q[4] = {vert(l, t, 0, 0), vert(r, t, sr, 0), vert(r, b, sr, tb), vert(l, b, 0, tb)};
  for (int32_t pass = 0; pass < 2; ++pass) {
    vx_gfx_clip(0, 0, uint32_t(sw), uint32_t(sh));
    if (g_vxDlDraw.clear) g_vxDlDraw.clear(0, 0, 0xFFFF);
    if (g_vxDlDraw.triangle) {
      g_vxDlDraw.triangle(&q[0], &q[1], &q[2]);
      g_vxDlDraw.triangle(&q[0], &q[2], &q[3]);
    }
    if (VxGlFlipHook) VxGlFlipHook();
  }
  FUN_100281c0();
}

VX_NS_END
