// Render-mode words and combine pairs to Glide-like state, the blend latch,
// the decal swap, fill rectangles and the weather fog set-up.
#include <algorithm>

#include "gameb/race/race.h"
#include "gameb/render/gbi.h"
#include "gameb/render/render.h"

// Turns render-mode words and combine pairs into vx_gfx_ state calls. VxGlBlendLatch links the
// modes: once a latching mode has set it, later modes leave the alpha combine and blend alone
// until mode 3 clears it. A combine pair also decides g_vxGbiDecal, which selects the lit vertex
// handler and the colours of texture rectangles. Fill rectangles set state of their own and put
// back only part of it.
VX_NS_BEGIN

uint8_t g_aVxFogTable[64];

namespace {

void alpha_blend(uint32_t blend_dst) {
  if (VxGlBlendLatch) return;
  vx_gfx_alpha_combine(3, 8, 1, 1, 0);
  vx_gfx_blend(1, blend_dst, 4, 0);
}

// Constant alpha times texture alpha, blended over the frame without depth
// writes; latches the blend.
void latched_blend(uint32_t blend_dst) {
  vx_gfx_alpha_combine(3, 4, 1, 2, 0);
  vx_gfx_blend(1, blend_dst, 4, 0);
  vx_gfx_depth_mask(0);
  // The latch guards only combine and blend; later modes still change the depth mask and alpha
  // test.
  VxGlBlendLatch = 1;
}

// The race's weather flags: base, kind 4, kind 3, kind 2.
int32_t weather(int32_t word) { return g_aVxEntRecs[30 + word]; }

}  // namespace

void VxGlGbiCall(uint32_t m) {
  // Depth writes come back on with every call, so a mode that must not write switches them off
  // after this. Mode 3 relies on it to end a latched blend fully.
  vx_gfx_depth_mask(1);
  // Whole words are matched before the bit tests. 0x0D1849D8 has 0x0800 set and 0x10000 clear, so
  // by its bits alone it would blend without latching.
  switch (m) {
    case 0: vx_gfx_depth_func(1); return;
    case 1:
      vx_gfx_depth_func(3);
      vx_gfx_depth_mask(0);
      return;
    case 2: latched_blend(4); return;
    case 3: VxGlBlendLatch = 0; return;
    case 4:
      vx_gfx_alpha_ref(8);
      vx_gfx_alpha_test(6);
      alpha_blend(4);
      vx_gfx_depth_func(2);
      return;
    case 0x504240:
    case 0x504F50:
      vx_gfx_alpha_ref(8);
      vx_gfx_alpha_test(6);
      alpha_blend(5);
      // 0x504240 keeps the depth function of the mode before it.
      if (m == 0x504F50) vx_gfx_depth_func(2);
      return;
    case 0x0D1849D8: latched_blend(5); return;
    case 0x0C184240:
      vx_gfx_alpha_ref(128);
      vx_gfx_alpha_test(6);
      return;
    default: break;
  }
  // For other words, 0x1800 and 0x10000 decide: 0x0800 blends without depth writes, 0x10800 takes
  // the alpha-tested branch, and 0x10000 alone counts as opaque.
  if (!(m & 0x1800)) {
    if (!VxGlBlendLatch) {
      vx_gfx_alpha_combine(3, 8, 1, 1, 0);
      vx_gfx_blend(4, 0, 4, 0);
    }
    vx_gfx_alpha_test(7);
  } else if (!(m & 0x10000)) {
    vx_gfx_alpha_ref(1);
    vx_gfx_alpha_test(6);
    alpha_blend(5);
    vx_gfx_depth_mask(0);
  } else {
    // Combine and blend stay as the previous mode left them.
    vx_gfx_alpha_ref(128);
    vx_gfx_alpha_test(6);
  }
}

void VxGlSetCombine(uint32_t w0, uint32_t w1) {
  g_vxGbiDecal = 0;
  const uint32_t k = 0xFCFFFFFFu;
  if (w0 == k && w1 == 0xFFFCF87Cu) {
    vx_gfx_color_combine(3, 8, 1, 1, 0);
  } else if (w0 == k && w1 == 0xFFFE793Cu) {
    vx_gfx_color_combine(1, 0, 0, 2, 0);
  } else if (w0 == 0xFC567EACu && w1 == 0xFFFFF3F9u) {
    vx_gfx_constant(0x000000FFu);
    vx_gfx_color_combine(3, 8, 1, 2, 0);
  } else if ((w0 == 0xFCFF97FFu && w1 == 0xFF2DFEFFu) || (w0 == k && w1 == 0xFFFDF2F9u)) {
    vx_gfx_color_combine(3, 8, 1, 2, 0);
  } else if (w0 == k && w1 == 0xFFFF73B9u) {
    vx_gfx_constant(0xFFFFFFFFu);
    vx_gfx_color_combine(3, 8, 1, 2, 0);
  } else if (w0 == 0xFC127E08u && w1 == 0xF3FFF2F8u) {
    // With neither flag set, the colour combine of the previous pair stays.
    if (weather(3) || weather(1)) vx_gfx_color_combine(7, 4, 1, 1, 0);
  } else if (w0 == 0xFC317E02u) {
    vx_gfx_color_combine(3, 1, 0, 1, 0);
    // This w0 matches with any w1, and the combine equals the fallback's; w1 only decides the
    // decal flag.
    g_vxGbiDecal = w1 == 0x5FFEF3FAu || w1 == 0x51FEF3FAu;
  } else if (w0 == 0xFC127FFFu && w1 == 0xFFFFF838u) {
    vx_gfx_constant(0);
    vx_gfx_color_combine(3, 8, 1, 2, 0);
  } else {
    vx_gfx_color_combine(3, 1, 0, 1, 0);
  }
  // A reference, so the swap writes into the handler table. Only the two lit handlers are
  // exchanged; any other vertex handler in the slot stays.
  VxGbiHandler& vtx = g_vxGbi0A79F0[0x04];
  if (g_vxGbiDecal && vtx == VxDlVtxLit) vtx = VxDlVtxLitDecal;
  if (!g_vxGbiDecal && vtx == VxDlVtxLitDecal) vtx = VxDlVtxLit;
}

void VxGlRectFill(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  uint8_t c[4];
  if (VxGlCombineW0 == 0xFCFFFFFFu && VxGlCombineW1 == 0xFFFDF6FBu)
    for (int i = 0; i < 4; ++i) c[i] = uint8_t(std::clamp(g_aVxGbiPrim[i], 0.0f, 255.0f));
  else
    for (int i = 0; i < 4; ++i) c[i] = g_aVxGbiFill[i];
  // The clip window set below replaces the list's scissor, so the rectangle is first cut to that
  // scissor.
  x0 = std::max(x0, VxGlClipMinX);
  y0 = std::max(y0, VxGlClipMinY);
  x1 = std::min(x1, VxGlClipMaxX);
  y1 = std::min(y1, VxGlClipMaxY);
  auto scissor_back = [] {
    vx_gfx_clip(uint32_t(VxGlClipMinX), uint32_t(VxGlClipMinY), uint32_t(VxGlClipMaxX), uint32_t(VxGlClipMaxY));
  };
  if (VxGlRectMode != 0x504340u) {
    vx_gfx_clip(uint32_t(x0), uint32_t(y0), uint32_t(x1), uint32_t(y1));
    g_vxDlDraw.clear(uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3], 0, 0xFFFF);
    scissor_back();
    return;
  }
  // This mode blends with what is already drawn, which a clear cannot do, so the rectangle becomes
  // two triangles sharing the a-b diagonal.
  vx_gfx_blend(1, 5, 4, 0);
  vx_gfx_alpha_test(7);
  vx_gfx_alpha_combine(1, 0, 0, 2, 0);
  vx_gfx_color_combine(1, 0, 0, 2, 0);
  vx_gfx_depth_func(7);
  vx_gfx_depth_mask(0);
  vx_gfx_clip(uint32_t(x0), uint32_t(y0), uint32_t(x1), uint32_t(y1));
  vx_gfx_cull(0);
  auto v = [&](int32_t x, int32_t y) {
    VxGlideVertex g{};
    g.x = float(x), g.y = float(y);
    g.r = c[0], g.g = c[1], g.b = c[2], g.a = c[3];
    g.oow = g.oow0 = g.oow1 = 1.0f;
    return g;
  };
  const VxGlideVertex a = v(x0, y0), b = v(x1, y1), d = v(x0, y1), e = v(x1, y0);
  g_vxDlDraw.triangle(&a, &b, &d);
  g_vxDlDraw.triangle(&a, &e, &b);
  scissor_back();
  vx_gfx_cull(0);
  // Blend, alpha test, colour combine, depth function and depth mask keep the fill's values; the
  // next mode and combine must set them.
  vx_gfx_alpha_combine(3, 8, 1, 1, 0);
}

void FUN_10023aa0(void) {
  if (weather(0)) {
    // Flags 3 and 2 win over flag 1. Without the base flag the table is sent on as it stands.
    if (weather(3) || weather(2))
      vx_gfx_fog_linear(g_aVxFogTable, -100.0f, 300.0f);
    else if (weather(1))
      vx_gfx_fog_linear(g_aVxFogTable, 60.0f, 200.0f);
    else
      vx_gfx_fog_linear(g_aVxFogTable, -40.0f, 220.0f);
  }
  vx_gfx_fog_table(g_aVxFogTable);
}

VX_NS_END
