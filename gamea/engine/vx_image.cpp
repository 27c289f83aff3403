// Image strips, fills and bevelled panels.
#include "gamea/engine/vx_image.h"

#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/frontend/vx_front.h"

#include <cstdlib>

HLV_BEGIN

namespace {

s32 shift() { return D_8028A850 & 1; }
s32 lowres(s32 v) { return shift() ? v : v >> 1; }
// 10.2 fixed point and a 5.10 step, wrapping as the console's words do.
s32 fx(s32 v) { return s32(u32(v) << 2); }
s32 step(s64 num, s64 den) { return den ? s32(num / den) : 0; }

void one_cycle() { VxEmit(0xBA001402u, 0); }
void perspective(bool on) { VxEmit(0xBA001301u, on ? 0x00080000u : 0); }
u32 rgba(s32 r, s32 g, s32 b) { return u32(r & 0xFF) << 24 | u32(g & 0xFF) << 16 | u32(b & 0xFF) << 8 | 0xFF; }

// The image's texels, when the record lies in the image and names a span of
// it; null otherwise (and for 0 texels).
const u8* image_data(const VxImage* im, u32* total) {
  if (hlv_record_place(im, sizeof *im) != 1) return nullptr;
  const u64 t = u64(im->width) * im->height * (im->bits == 4 ? 4 : im->bits) / 8;
  if (!t || t > HLV_RDRAM_SIZE) return nullptr;
  *total = u32(t);
  return static_cast<const u8*>(hlv_rdram_span(im->pixels, u32(t)));
}

// A palette: 16 colours in the image, or null.
u32 palette_addr(const void* palette) {
  return palette && hlv_record_place(palette, 32) == 1 ? hlv_addr32(palette) : 0;
}

void strips(VxImage* im, const void* palette, s32 x, s32 y, s32 dw, s32 dh, s32 r, s32 g, s32 b) {
  u32 total = 0;
  if (!image_data(im, &total) || im->bits > 16) return;
  const u32 rows = im->rows;
  const s32 count = rows ? s32(im->height / rows) : 0;
  if (count <= 0) return;
  const u32 strip = u32(u64(im->width) * rows * im->bits / 8);
  const s32 sh = dh / count;
  for (s32 i = 1; i <= count && !vx_gl.full; ++i) {
    const u32 texels = im->pixels + total - u32(i) * strip;
    const s32 at = s32(u32(y) + u32(i - 1) * u32(sh));
#if HLV_JPN
    VxImageStrip(im, texels, palette, s32(im->width), s32(rows), x, at, dw, VxStripArg(sh, r, g, b));
#else
    (void)palette;
    VxImageStrip(im, texels, s32(im->width), s32(rows), x, at, dw, VxStripArg(sh, r, g, b));
#endif
  }
}

// Fill mode in a colour; the rectangles' lower-right corners are exclusive
// (the interpreter's fill covers its lower-right pixel, hence the one less).
void fill_open(s32 r, s32 g, s32 b) {
  VxEmitPipeSync();
  VxEmit(0xBA001402u, 0x00300000u);
  VxEmit(0xB900031Du, 0x0F0A4000u);
  VxEmit(0xF7000000u, VxFillColour(r, g, b));
}
void fill(s32 x0, s32 y0, s32 x1, s32 y1) { VxEmitFillRect(x0, y0, x1 - 1, y1 - 1); }
void fill_close() {
  VxEmitPipeSync();
  one_cycle();
}

}  // namespace

#if HLV_JPN
void VxImageDraw(VxImage* image, const void* palette) {
  strips(image, palette, image->x, image->y, image->dw, image->dh, 255, 255, 255);
}
#else
void VxImageDraw(VxImage* image) { strips(image, nullptr, image->x, image->y, image->dw, image->dh, 255, 255, 255); }
#endif

s32 VxImageDrawAt(VxImage* image, s32 x, s32 y) {
  if (hlv_app) {
    lu_paint_drawn(image, x, y);
    if (const s32 k = lu_keycap_image(image, x, y)) return k;
  }
  strips(image, nullptr, x, y, image->dw, image->dh, 255, 255, 255);
  return 0;
}

void VxImageDrawTinted(VxImage* image, s32 r, s32 g, s32 b) {
  strips(image, nullptr, image->x, image->y, image->dw, image->dh, r, g, b);
}

void VxImageDrawRect(VxImage* image, s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b) {
  strips(image, nullptr, x, y, w, h, r, g, b);
}

#if HLV_JPN
void VxImageStrip(VxImage* image, u32 texels, const void* palette, s32 w, s32 h, s32 x, s32 y, s32 dw, u64 dh_tint) {
  const u32 pal = palette_addr(palette);
#else
void VxImageStrip(VxImage* image, u32 texels, s32 w, s32 h, s32 x, s32 y, s32 dw, u64 dh_tint) {
  const u32 pal = 0;
  (void)palette_addr;
#endif
  s32 dh = s32(u32(dh_tint));
  const s32 r = s32(dh_tint >> 32 & 0xFF), g = s32(dh_tint >> 40 & 0xFF), b = s32(dh_tint >> 48 & 0xFF);
  const u32 bits = image->bits;
  if (w <= 0 || h <= 0 || (bits != 4 && bits != 8 && bits != 16)) return;
  s32 adw = std::abs(dw);
  if (!shift()) x >>= 1, y >>= 1, adw >>= 1, dh >>= 1;
  if (adw == 0 || dh == 0) return;
  s32 bw = 0, bh = 0, scale = 0;
  VxTexSizeBits(w, &scale, &bw);
  VxTexSizeBits(h, &scale, &bh);
  VxEmitPipeSync();
  one_cycle();
  VxEmit(0xBB000001u, u32(scale) << 16 | u32(scale));
  VxEmit(0xBA000C02u, D_8028A898);
  // Combination, render mode, the formats loaded and drawn, the last index.
  u32 cc0 = 0xFCFFFFFFu, cc1 = 0xFFFCF279u, rm = 0x00504240u, fmt, siz;
  const s64 n = s64(w) * h;
  s64 last;
  if (bits == 16) {
    fmt = image == &D_8028CB70 ? 3 : 0, siz = 2;
    last = n - 1 < 2047 ? n - 1 : 2047;
  } else if (bits == 8) {
    if (image->tag == 'c') cc0 = 0xFC11FE23u, cc1 = 0xFFFFF3F9u;
    fmt = 3, siz = 1;
    last = ((n + 1) / 2 < 2048 ? (n + 1) / 2 : 2048) - 1;
  } else {
    siz = 0;
    if (pal) fmt = 2, rm = 0x0F0A4000u;
    else if (image == &D_8028CB40) fmt = 4, cc0 = 0xFC309861u, cc1 = 0x5532FF7Fu, rm = 0x0F0A4000u;
    else fmt = 4, cc1 = 0xFFFDF2F9u;
    last = ((n + 3) / 4 < 2048 ? (n + 3) / 4 : 2048) - 1;
  }
  VxEmit(cc0, cc1);
  VxEmit(0xB900031Du, rm);
  const u32 row = (u32(w) * bits + 7) / 8, words = row / 8;
  const u32 dxt = words ? (2048 + words - 1) / words : 2048;
  const u32 masks = u32(bh) << 14 | u32(bw) << 4;
  VxEmit(0xFD000000u | fmt << 21 | 2 << 19, texels);
  VxEmit(0xF5000000u | fmt << 21 | 2 << 19, 0x07000000u | masks);
  VxEmit(0xE6000000u, 0);
  VxEmit(0xF3000000u, 0x07000000u | u32(last) << 12 | (dxt & 0xFFF));
  VxEmitPipeSync();
  VxEmit(0xF5000000u | fmt << 21 | siz << 19 | ((row + 7) / 8 & 0x1FF) << 9, masks);
  VxEmit(0xF2000000u, u32((w - 1) * 4 & 0xFFF) << 12 | u32((h - 1) * 4 & 0xFFF));
  if (pal && bits == 4) {
    VxEmit(0xFD100000u, pal);
    VxEmit(0xE8000000u, 0);
    VxEmit(0xF5000100u, 0x07000000u);
    VxEmit(0xE6000000u, 0);
    VxEmit(0xF0000000u, 0x0703C000u);
    VxEmitPipeSync();
    VxEmit(0xBA000E02u, 0x00008000u);
  } else {
    VxEmit(0xBA000E02u, 0);
  }
  perspective(false);
  VxEmit(0xFA00FFFFu, rgba(r, g, b));
  VxEmit(0xFB000000u, 0x000000FFu);
  const s32 s0 = dw < 0 ? s32(u32(w - 1) * 32) : 0;
  const s32 dsdx = step(s64(w - 1) * 1024, adw) * (dw < 0 ? -1 : 1);
  const s32 dtdy = step(-s64(h - 1) * 1024, dh);
  VxEmitTexRect(fx(x), fx(y), fx(s32(u32(x) + u32(adw))), fx(s32(u32(y) + u32(dh))), s0, s32(u32(h - 1) * 32), dsdx, dtdy);
  VxEmitPipeSync();
  perspective(true);
}

void VxImageDrawPart(VxImage* image, s32 sx, s32 sy, s32 sw, s32 sh, s32 x, s32 y, s32 dw, u64 dh_tint) {
  u32 total = 0;
  if (!image_data(image, &total)) return;
  s32 dh = s32(u32(dh_tint));
  const s32 r = s32(dh_tint >> 32 & 0xFF), g = s32(dh_tint >> 40 & 0xFF), b = s32(dh_tint >> 48 & 0xFF);
  if (!shift()) x >>= 1, y >>= 1, dw >>= 1, dh >>= 1;
  if (dw == 0 || dh == 0) return;
  const u32 w = image->width, line = ((w / 2 + 7) / 8) & 0x1FF;
  VxEmitPipeSync();
  one_cycle();
  VxEmit(0xBA001001u, 0);
  VxEmit(0xBA000C02u, D_8028A898);
  VxEmit(0xFCFFFFFFu, 0xFFFDF2F9u);
  VxEmit(0xB900031Du, 0x00504240u);
  VxEmit(0xFD880000u | ((w / 2 - 1) & 0xFFF), image->pixels);
  VxEmit(0xF5880000u | line << 9, 0x07000000u);
  VxEmit(0xE6000000u, 0);
  VxEmit(0xF4000000u | (u32(sx / 2) * 4 & 0xFFF) << 12 | (u32(sy) * 4 & 0xFFF),
         0x07000000u | (u32((sx + sw) / 2) * 4 & 0xFFF) << 12 | (u32(sy + sh) * 4 & 0xFFF));
  VxEmitPipeSync();
  VxEmit(0xF5800000u | line << 9, 0);
  VxEmit(0xF2000000u | (u32(sx) * 4 & 0xFFF) << 12 | (u32(sy) * 4 & 0xFFF),
         (u32(sx + sw) * 4 & 0xFFF) << 12 | (u32(sy + sh) * 4 & 0xFFF));
  VxEmit(0xBA000E02u, 0);
  perspective(false);
  VxEmit(0xFA00FFFFu, rgba(r, g, b));
  VxEmitTexRect(fx(x), fx(y), fx(x + dw), fx(y + dh), (sx - 1) * 32, (sy + sh - 1) * 32,
                step(s64(sw - 1) * 1024, dw), step(-s64(sh - 1) * 1024, dh));
  VxEmitPipeSync();
  perspective(true);
}

void VxFillRect(s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b) {
  x = lowres(x), y = lowres(y), w = lowres(w), h = lowres(h);
  fill_open(r, g, b);
  fill(x, y, x + (w > 1 ? w : 1), y + (h > 1 ? h : 1));
  fill_close();
}

void VxFillFrame(s32 x, s32 y, s32 w, s32 h, s32 thickness, s32 r, s32 g, s32 b) {
  x = lowres(x), y = lowres(y), w = lowres(w), h = lowres(h), thickness = lowres(thickness);
  const s32 t = thickness > 1 ? thickness : 1;
  fill_open(r, g, b);
  fill(x, y, x + w, y + t);
  fill(x, y + h - t, x + w, y + h);
  fill(x, y, x + t, y + h);
  fill(x + w - t, y, x + w, y + h);
  fill_close();
}

void VxFillPoint(s32 x, s32 y, s32 grey) {
  x = lowres(x), y = lowres(y);
  fill_open(grey, grey, grey);
  fill(x, y, x + 1, y + 1);
  fill_close();
}

void VxBevelPanel(s32 x, s32 y, s32 w, s32 h, s32 bevel, s32 no_fill, s32 sunken, s32 fill_r, s32 fill_gb) {
  u8 light = 224, dark = 48;
  if (sunken == 1) VxSwapBytes(&light, &dark);
  x = lowres(x), y = lowres(y), w = lowres(w), h = lowres(h), bevel = lowres(bevel);
  VxEmitPipeSync();
  VxEmit(0xBA001402u, 0x00300000u);
  VxEmit(0xB900031Du, 0x0F0A4000u);
  if (!no_fill) {
    VxEmit(0xF7000000u, VxFillColour(fill_r & 0xFF, fill_gb >> 8 & 0xFF, fill_gb & 0xFF));
    fill(x, y, x + w, y + h);
    VxEmitPipeSync();
  }
  const s32 n = bevel > 1 ? bevel : 1;
  VxEmit(0xF7000000u, VxFillColour(light, light, light));
  for (s32 i = 1; i <= n && !vx_gl.full; ++i) fill(x - i, y - i, x - i + 1, y + h + i);
  for (s32 j = 0; j < n && !vx_gl.full; ++j) fill(x - 1 - j, y - 1 - j, x + w + 1 + j, y - j);
  VxEmitPipeSync();
  VxEmit(0xF7000000u, VxFillColour(dark, dark, dark));
  for (s32 k = 0; k < n && !vx_gl.full; ++k) fill(x + w + k, y - 1 - k, x + w + k + 1, y + h + 1 + k);
  for (s32 l = 0; l < n && !vx_gl.full; ++l) fill(x - 1 - l, y + h + l, x + w + 1 + l, y + h + l + 1);
  fill_close();
}

HLV_END
