// 2D drawing in 640 x 480 units (halved when the frame is built at 320 x
// 240): image records drawn in horizontal strips as textured rectangles,
// filled rectangles, frames, points and bevelled panels.
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

// The 2D image record (48 bytes in the data image, words in host order after
// the lift). Texels are stored bottom row first.
struct VxImage {
  u32 pixels;  // console address of the unpacked pixels
  u32 rom;     // cartridge offset of the packed pixels
  u32 w8;
  u32 bits;    // bits per texel: 4, 8, 16 or 32 (not drawn)
  u32 width;
  u32 height;
  u32 rows;    // rows per strip
  s32 x;
  s32 y;
  s32 dw;      // drawn width, negative = mirrored left to right
  s32 dh;      // drawn height
  u8 tag;      // 'c': the other colour combination of 8-bit images
  u8 pad[3];
};
static_assert(sizeof(VxImage) == 48, "VxImage keeps the console layout");

// The paint shop's two button images.
#define D_8028D0B0 HLV_GLOBAL(HLV_NS::VxImage, 0x8028D0B0, 0x8028D0B0)
#define D_8028D0E0 HLV_GLOBAL(HLV_NS::VxImage, 0x8028D0E0, 0x8028D0E0)
// Backgrounds drawn their own way: 16-bit texels as intensity-alpha, and
// 4-bit texels without palette in their own colour combination.
#define D_8028CB70 HLV_GLOBAL(HLV_NS::VxImage, 0x8028CB70, 0x8028CB70)
#define D_8028CB40 HLV_GLOBAL(HLV_NS::VxImage, 0x8028CB40, 0x8028CB40)

// The strip's last argument: drawn height in the low 32 bits, the tint's
// red, green and blue in the next three bytes.
inline u64 VxStripArg(s32 dh, s32 r, s32 g, s32 b) {
  return u64(u32(dh)) | u64(r & 0xFF) << 32 | u64(g & 0xFF) << 40 | u64(b & 0xFF) << 48;
}

#if HLV_JPN
// At the record's position, untinted; palette: 16 colours in the console RAM
// image for 4-bit images, or null.
void VxImageDraw(VxImage* image, const void* palette);
void VxImageStrip(VxImage* image, u32 texels, const void* palette, s32 w, s32 h, s32 x, s32 y, s32 dw, u64 dh_tint);
#else
void VxImageDraw(VxImage* image);
void VxImageStrip(VxImage* image, u32 texels, s32 w, s32 h, s32 x, s32 y, s32 dw, u64 dh_tint);
#endif
// At (x, y); in the app builds a key-cap picture may stand in for it (its
// result is then returned and nothing more drawn).
s32 VxImageDrawAt(VxImage* image, s32 x, s32 y);
void VxImageDrawTinted(VxImage* image, s32 r, s32 g, s32 b);
void VxImageDrawRect(VxImage* image, s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b);
// A source rectangle of a 4-bit intensity image.
void VxImageDrawPart(VxImage* image, s32 sx, s32 sy, s32 sw, s32 sh, s32 x, s32 y, s32 dw, u64 dh_tint);

void VxFillRect(s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b);
void VxFillFrame(s32 x, s32 y, s32 w, s32 h, s32 thickness, s32 r, s32 g, s32 b);
void VxFillPoint(s32 x, s32 y, s32 grey);
// A panel with light edges top and left and dark ones bottom and right
// (swapped when sunken); the fill colour comes packed in two values: red
// in the low byte of the first, green and blue in the second's two low bytes.
void VxBevelPanel(s32 x, s32 y, s32 w, s32 h, s32 bevel, s32 no_fill, s32 sunken, s32 fill_r, s32 fill_gb);

HLV_END
