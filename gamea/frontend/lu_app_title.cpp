// The USA build's title screen in the app: the title's models drawn in a
// group scaled to leave room for two more logos, the other build's logo
// from the app's LOGO block (an 8-bit colour-index image with its palette)
// and game B's title picture, each drawn in strips that fit texture memory.
#include <cstring>

#include "app/lu_ui.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_view.h"
#include "gamea/frontend/lu_app.h"
#include "platform/sdk/sdk.h"

HLV_BEGIN

namespace {

enum : s32 { LOGO_W_MAX = 1024, PALETTE = 512 };

struct logo {
  bool present;
  u16 width, height;
  u8 format, size;  // the console's texel format and pixel size
  u32 texels;       // console address
  s32 rows;         // rows per strip
  u32 verts;        // console address of the strips' vertices, 4 per strip
  s32 strips;
};
logo s_logo[2];  // 0 the other build's, 1 game B's
u32 s_palette;
s32 s_h = 39;

u32 align16(u32 a) { return (a + 15) & ~15u; }
s32 row_bytes(const logo& l) { return l.size == 2 ? ((l.width + 3) & ~3) * 2 : (l.width + 7) & ~7; }

// The strips' vertices of a logo drawn at x, y (its top) and height; the
// address after them, or 0 when they do not fit below the area's end.
u32 quads(logo& l, u32 addr, s32 x, s32 y, s32 height) {
  l.rows = (l.format == 2 ? 2048 : 4096) / row_bytes(l) - 1;
  if (l.rows < 1) return 0;
  l.strips = (l.height + l.rows - 1) / l.rows;
  const u32 bytes = 64 * u32(l.strips);
  u8* v = static_cast<u8*>(hlv_rdram_span(addr, bytes));
  if (!v || addr + bytes > LU_LOGO_END) return 0;
  l.verts = addr;
  // Row 0 of the texels is the logo's bottom row.
  for (s32 k = 0; k < l.strips; k++) {
    const s32 first = k * l.rows, n = l.height - first < l.rows ? l.height - first : l.rows;
    const s32 bottom = y + height - first * height / l.height, top = y + height - (first + n) * height / l.height;
    const s32 xs[4] = {x, x + 100, x + 100, x}, ys[4] = {bottom, bottom, top, top};
    const s32 ss[4] = {0, l.width, l.width, 0}, ts[4] = {0, 0, n, n};
    for (s32 i = 0; i < 4; i++) {
      u8* p = v + 64 * k + 16 * i;
      hlv_put_be16(p, u16((xs[i] - 160) * 16));
      hlv_put_be16(p + 2, u16((120 - ys[i]) * 16));
      hlv_put_be16(p + 4, u16(-100 * 16));
      hlv_put_be16(p + 6, 0);
      hlv_put_be16(p + 8, u16(ss[i] * 32));
      hlv_put_be16(p + 10, u16(ts[i] * 32));
      memset(p + 12, 255, 4);
    }
  }
  return align16(addr + bytes);
}

void draw(const logo& l) {
  s32 scale = 0, bw = 0, bh = 0;
  VxTexSizeBits(l.width, &scale, &bw);
  VxTexSizeBits(l.rows, &scale, &bh);
  const u32 fmt = l.format, siz = l.size, R = u32(row_bytes(l));
  const u32 masks = 2u << 18 | u32(bh) << 14 | 2u << 8 | u32(bw) << 4;
  const s32 wd = siz == 2 ? l.width / 4 : l.width / 8;
  const u32 dxt = wd >= 1 ? u32(2048 + wd - 1) / u32(wd) : 2048;
  const u32 line = siz == 2 ? (2 * u32(l.width) + 7) / 8 : (u32(l.width) + 7) / 8;
  VxEmit(0xBA000E02u, fmt == 2 ? 0x00008000u : 0);
  for (s32 k = 0; k < l.strips && !vx_gl.full; k++) {
    const s32 first = k * l.rows, n = l.height - first < l.rows ? l.height - first : l.rows;
    s64 lrs = siz == 2 ? s64(l.width) * (n + 1) - 1 : (s64(l.width) * (n + 1) + 1) / 2 - 1;
    if (lrs > 2047) lrs = 2047;
    VxEmit(0xFD100000u | fmt << 21, l.texels + u32(first) * R);
    VxEmit(0xF5100000u | fmt << 21, 0x07000000u | masks);
    VxEmit(0xE6000000u, 0);
    VxEmit(0xF3000000u, 0x07000000u | u32(lrs) << 12 | (dxt & 0xFFF));
    VxEmitPipeSync();
    VxEmit(0xF5000000u | fmt << 21 | siz << 19 | (line & 0x1FF) << 9, masks);
    VxEmit(0xF2000000u, (u32(l.width - 1) * 4 & 0xFFF) << 12 | (u32(n - 1) * 4 & 0xFFF));
    VxEmit(0x0400113Fu, (l.verts + 64 * u32(k)) & 0x1FFFFFFFu);
    VxEmit(0xB1000204u, 0x00000406u);
  }
}

void push(const f32 m[4][4]) {
  if (u8* p = static_cast<u8*>(VxMtxAlloc())) {
    sdk::guMtxF2L(m, reinterpret_cast<sdk::mtx*>(p));
    VxEmit(0x01040040u, hlv_addr32(p) & 0x1FFFFFFFu);
  }
}

}  // namespace

s32 lu_logo_ok(const u8* h) {
  if (memcmp(h, "LOGO", 4) != 0) return 0;
  const u32 w = hlv_be16(h + 4), ht = hlv_be16(h + 6);
  return w > 0 && w <= LOGO_W_MAX && ht > 0;
}

void lu_title_load() {
  s_logo[0] = logo{};
  s_logo[1] = logo{};
  s_palette = 0;
  u32 next = LU_LOGO;
  u8 h[16];
  VxRomRead(h, LU_LOGO_OFF, sizeof h);
  if (lu_logo_ok(h)) {
    const u32 w = hlv_be16(h + 4), ht = hlv_be16(h + 6);
    const u32 img = LU_TUNE_OFF + hlv_be32(h + 8), pal = LU_TUNE_OFF + hlv_be32(h + 12);
    const u32 at_pal = align16(LU_LOGO + w * ht);
    u8* dst = static_cast<u8*>(hlv_rdram_span(LU_LOGO, w * ht));
    u8* pdst = static_cast<u8*>(hlv_rdram_span(at_pal, PALETTE));
    // The image must be exactly w x h bytes and, with its palette, lie below
    // the key caps.
    if (dst && pdst && at_pal + PALETTE <= LU_LOGO_END && VxRomReadSize(img) == w * ht &&
        VxRomReadSize(pal) == PALETTE && VxRomUnpack(dst, img, nullptr) == w * ht &&
        VxRomUnpack(pdst, pal, nullptr) == PALETTE) {
      logo& l = s_logo[0];
      l.present = true;
      l.width = u16(w), l.height = u16(ht), l.format = 2, l.size = 1, l.texels = LU_LOGO;
      s_palette = at_pal;
      next = at_pal + 2 * PALETTE;
    }
  }
  s32 vw = 0, vh = 0;
  if (void* dst = hlv_rdram_span(next, LU_LOGO_END - next);
      dst && lu_vx_logo(dst, LU_LOGO_END - next, &vw, &vh) && vw > 0 && vw <= LOGO_W_MAX && vh > 0 &&
      u64(2) * u64(vw) * u64(vh) <= LU_LOGO_END - next) {
    logo& l = s_logo[1];
    l.present = true;
    l.width = u16(vw), l.height = u16(vh), l.format = 0, l.size = 2, l.texels = next;
    next = align16(next + 2 * u32(vw) * u32(vh));
  }
  s_h = s_logo[1].present ? 100 * s_logo[1].height / s_logo[1].width : 39;
  const s32 c = s_h * 290 / 72 / 2;
  const s32 xs[2] = {160 - c - 110, 160 + c + 10};
  for (s32 i = 0; i < 2; i++) {
    logo& l = s_logo[i];
    if (!l.present) continue;
    const s32 height = 100 * l.height / l.width;
    const u32 after = quads(l, next, xs[i], 112 - height / 2, height);
    if (!after) l.present = false;
    else next = after;
  }
}

void lu_title_group_begin() {
  const f32 s = f32(s_h) / 72;
  f32 m[4][4], t[4][4];
  sdk::guScaleF(m, s, s, s);
  sdk::guTranslateF(t, -2 * s, 8 - 4 * s, 0);
  sdk::guMtxCatF(m, t, m);
  push(m);
  VxScissorSet(s32(160 - 145 * s), s32(112 - 36 * s), s32(290 * s), s32(72 * s));
}

void lu_title_scissor(s32 x, s32 y, s32 w, s32 h) {
  const f32 s = f32(s_h) / 72;
  VxScissorSet(s32(160 + f32(x - 162) * s), s32(112 + f32(y - 116) * s), s32(f32(w) * s), s32(f32(h) * s));
}

void lu_title_group_end() {
  VxEmit(0xBD000000u, 0);
  VxScissorSet(0, 0, 320, 240);
}

void lu_title_logos(s32 show) {
  if (!show || (!s_logo[0].present && !s_logo[1].present)) return;
  f32 m[4][4];
  sdk::guScaleF(m, 1.0f / 16, 1.0f / 16, 1.0f / 16);
  push(m);
  VxEmitPipeSync();
  VxEmit(0xBA001402u, 0);
  VxEmit(0xBA000C02u, D_8028A898);
  VxEmit(0xB6000000u, 0xFFFFFFFFu);
  VxEmit(0xB7000000u, 0x00000004u);
  VxEmit(0xFCFFFFFFu, 0xFFFCF279u);
  VxEmit(0xB900031Du, 0x00504240u);
  VxEmit(0xBB000001u, 0xFFFFFFFFu);
  if (s_logo[0].present) {
    VxEmit(0xFD100000u, s_palette);
    VxEmit(0xE8000000u, 0);
    VxEmit(0xF5000100u, 0x07000000u);
    VxEmit(0xE6000000u, 0);
    VxEmit(0xF0000000u, 0x073FC000u);
    VxEmitPipeSync();
    draw(s_logo[0]);
  }
  if (s_logo[1].present) draw(s_logo[1]);
  VxEmitPipeSync();
  VxEmit(0xBA000E02u, 0);
  VxEmit(0xBD000000u, 0);
}

// What the title holds, for the tests: the logos present and their sizes,
// the game B logo's height for a width of 100.
s32 lu_title_logo(s32 which, s32* width, s32* height) {
  const logo& l = s_logo[which & 1];
  *width = l.width;
  *height = l.height;
  return l.present;
}
s32 lu_title_h() { return s_h; }

HLV_END
