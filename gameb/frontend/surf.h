// The front end's software drawing: 16-bit RGB565 surfaces made from 24-bit
// bitmaps, the colour-keyed rectangle blit every sprite and glyph uses, the
// menu surface and the front-end image table, the UI sprite table and the
// three glyph-rectangle sets of the sprite fonts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxBmp;
struct VxTextBox;

// Pixels top row first, width a row, no padding; key 0 after creation.
struct VxSurf {
  uint16_t* pixels;
  int32_t width;
  int32_t height;
  uint16_t key;
};
static_assert(offsetof(VxSurf, width) == 8 && offsetof(VxSurf, key) == 16, "VxSurf layout");

// Right and bottom exclusive.
struct VxRect {
  int32_t left, top, right, bottom;
};
static_assert(sizeof(VxRect) == 16, "VxRect");

// A UI sprite (lifted): image of the front-end image table, source
// rectangle, blit flags (bit 0: colour-keyed).
struct VxUiSprite {
  int16_t image;
  int16_t reserved;
  VxRect rect;
  int32_t flags;
};
static_assert(sizeof(VxUiSprite) == 24, "UI sprite entry");

enum : int32_t {
  VX_UI_IMAGES = 145,
  VX_UI_SPRITES = 160,
  VX_SPR_RECTS_A = 68,
  VX_SPR_RECTS_B = 20,
  VX_SPR_RECTS_C = 24,
  VX_MENU_ART_W = 640,
  VX_MENU_ART_H = 480,
};

// One loaded front-end image: its surface, then its file name (a heap
// buffer the boot gate fills; both live until the full teardown).
struct VxImgEntry {
  VxSurf* surf;
  char* name;
};
extern VxImgEntry g_img[VX_UI_IMAGES];
extern int32_t g_vxUiImgCount;  // images loaded into the table
// The menu surface the screens draw into and the present copies out.
extern VxSurf* DAT_10ac5d84;
extern VxUiSprite g_aVxUiSprite[VX_UI_SPRITES];  // lifted
extern VxRect g_aVxSprRectA[VX_SPR_RECTS_A];
extern VxRect g_aVxSprRectB[VX_SPR_RECTS_B];
extern VxRect g_aVxSprRectC[VX_SPR_RECTS_C];

VxSurf* VxSurfNew(int32_t w, int32_t h);
void VxSurfFree(VxSurf* surface);
// colour is 0x00BBGGRR.
void VxSurfSetColourKey(VxSurf* surface, uint32_t colour);
// A new surface of a 24-bit bitmap (bottom-up B, G, R rows); null for any
// other depth, a damaged record or when memory runs out.
VxSurf* VxSurfFromBitmap(const VxBmp* bitmap);
void VxSurfBlt24(uint16_t* dst, const uint8_t* rows, int32_t width, int32_t height, int32_t stride);
// Copies rectangle r of s to (x, y) of d, clipped to both surfaces; flags
// bit 0 skips the pixels that hold s's colour key. A rectangle starting left
// of or above d is not drawn.
void VxUiSprBlit(VxSurf* d, int32_t x, int32_t y, const VxSurf* s, const VxRect* r, int32_t flags);
void VxUiSprBlitKeyed(uint16_t* dst, int32_t dst_step, int32_t width, int32_t rows, const uint16_t* src,
                      int32_t src_step, uint16_t key);
void VxUiSprBlitRows(uint16_t* dst, int32_t dst_step, int32_t width, int32_t rows, const uint16_t* src,
                     int32_t src_step);
// The whole surface to the screen's top-left.
void VxGlideLfbWrite(const VxSurf* surface);

int32_t VxSprFontRectInit_1005F800(void);
// Glyph of set A in the image of the box's style; 1.
int32_t VxSprFontGlyphA_1005B730(VxTextBox* box, int32_t glyph, int32_t x, int32_t y);
// Glyph of set B from image 5; 1.
int32_t VxSprFontGlyphB_1005B7A0(int32_t glyph, int32_t x, int32_t y);
// UI sprite n at (x, y); 1.
int32_t VxUiSprDrawAt(int32_t n, int32_t x, int32_t y);

VX_NS_END
