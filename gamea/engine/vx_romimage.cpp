// Banded drawing of cartridge pictures.
#include "gamea/engine/vx_romimage.h"

#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_tex.h"

#include <cstdlib>

// Draws a picture as a stack of textured rectangles, since texture memory holds only a few rows at
// a time. The setup checks the picture, derives the rows per band and sends the colour mode once.
// The loop then loads and draws one band after another, moving up the screen from the bottom edge,
// and perspective correction is switched back on at the end.
HLV_BEGIN

void VxRomImageDraw(VxRomImage* image, s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a, s32 er, s32 eg,
                    s32 eb, s32 ea, s32 mode) {
  if (hlv_record_place(image, sizeof *image) != 1) return;
  const s32 width = image->width, height = image->height, siz = image->size;
  const u32 fmt = image->format & 7;
  if (width == 0 || height == 0 || siz > 2) return;
  // Row bytes and the rows a band holds; a row that does not fit draws nothing.
  const s32 R = siz == 2 ? ((width + 3) & ~3) * 2 : siz == 1 ? (width + 7) & ~7 : ((width + 15) & ~15) / 2;
  // A palette takes the upper half of texture memory, leaving 2,048 bytes. One row is held back
  // for the extra row loaded with a band: 320 16-bit texels take 640 bytes, so 4,096 / 640 - 1
  // gives 5 rows.
  const s32 n = (fmt == 2 ? 2048 : 4096) / R - 1;
  if (n < 1) return;
  if (!hlv_rdram_span(image->file.addr, u32(R) * u32(height))) return;
  s32 bw = 0, bh = 0, scale = 0;
  VxTexSizeBits(width, &scale, &bw);
  VxTexSizeBits(height, &scale, &bh);
  const u32 rgba = u32(r & 0xFF) << 24 | u32(g & 0xFF) << 16 | u32(b & 0xFF) << 8 | u32(a & 0xFF);
  const u32 env = u32(er & 0xFF) << 24 | u32(eg & 0xFF) << 16 | u32(eb & 0xFF) << 8 | u32(ea & 0xFF);
  VxEmitPipeSync();
  VxEmit(0xBA001402u, 0);
  VxEmit(0xBB000001u, 0xFFFFFFFFu);
  VxEmit(0xBA000C02u, D_8028A898);
  switch (mode) {
    case 1:
      VxEmit(0xFCFFFFFFu, 0xFFFDF2F9u);
      VxEmit(0xFA00FFFFu, rgba);
      VxEmit(0xB900031Du, 0x00504240u);
      break;
    case 2:  // logos: from one colour to the other by the texel, as mode 3
    case 3:
      VxEmit(0xFC50FEA1u, 0x33FDF2F9u);
      VxEmit(0xFA00FFFFu, rgba);
      VxEmit(0xFB000000u, env);
      VxEmit(0xB900031Du, 0x00504240u);
      break;
    case 4:
      VxEmit(0xFC5098A1u, 0x3331FEFFu);
      VxEmit(0xFA00FFFFu, rgba);
      VxEmit(0xFB000000u, env);
      VxEmit(0xB900031Du, 0x0F0A4000u);
      break;
    default:
      VxEmit(0xFCFFFFFFu, 0xFFFCF279u);
      VxEmit(0xB900031Du, 0x00504240u);
      break;
  }
  VxEmit(0xBA000E02u, fmt == 2 ? 0x00008000u : 0);
  VxEmit(0xBA001301u, 0);
  s32 aw = std::abs(w);
  if (D_8028A850 & 1) x *= 2, y *= 2, aw *= 2, h *= 2;
  // Texels per pixel with 10 fraction bits: 1,024 is one to one, and 240 rows over 480 lines give
  // 512. A zero size gives step 0 instead of a division by zero.
  const s32 dsdx = aw ? (width << 10) / aw : 0, dtdy = h ? (height << 10) / h : 0;
  const s32 wd = siz == 2 ? width / 4 : siz == 1 ? width / 8 : width / 16;
  // 2,048 over the 64-bit words of a row, rounded up: 80 words give 26.
  const u32 dxt = wd >= 1 ? u32(2048 + wd - 1) / u32(wd) : 2048;
  const u32 line = u32(siz == 2 ? (2 * width + 7) / 8 : siz == 1 ? (width + 7) / 8 : (width / 2 + 7) / 8);
  const u32 masks = 2u << 18 | u32(bh) << 14 | 2u << 8 | u32(bw) << 4;
  s32 bottom = y + h;
  for (s32 first = 0; first < height && !vx_gl.full; first += n) {
    const s32 rows = height - first < n ? height - first : n;
    const s32 top = dtdy ? bottom - (rows * 1024) / dtdy : bottom;
    const s64 texels = s64(width) * (rows + 1);
    // The load counts 16-bit units whatever the texel size, and one load takes at most 2,048 of
    // them.
    s64 lrs = siz == 2 ? texels - 1 : siz == 1 ? (texels + 1) / 2 - 1 : (texels + 3) / 4 - 1;
    if (lrs > 2047) lrs = 2047;
    VxEmit(0xFD100000u | fmt << 21, image->file.addr + u32(first) * u32(R));
    VxEmit(0xF5100000u | fmt << 21, 0x07000000u | masks);
    VxEmit(0xE6000000u, 0);
    VxEmit(0xF3000000u, 0x07000000u | u32(lrs) << 12 | (dxt & 0xFFF));
    VxEmitPipeSync();
    VxEmit(0xF5000000u | fmt << 21 | u32(siz) << 19 | (line & 0x1FF) << 9, masks);
    VxEmit(0xF2000000u, (u32(width - 1) * 4 & 0xFFF) << 12 | (u32(rows) * 4 & 0xFFF));
    // Rows are stored bottom-up, so the texture coordinate starts at the band's last row (32 units
    // a texel) and steps backwards.
    VxEmitTexRect(x * 4, top * 4, (x + aw) * 4, bottom * 4, 0, (rows - 1) * 32, dsdx, -dtdy);
    bottom = top;
  }
  VxEmitPipeSync();
  VxEmit(0xBA001301u, 0x00080000u);
}

HLV_END
