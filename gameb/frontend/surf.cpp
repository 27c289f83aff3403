/*
 * Turns 24-bit bitmaps into 16-bit surfaces, copies clipped rectangles between surfaces and sends
 * a finished one to the screen. Glyph and sprite calls check their number, look up a rectangle,
 * image and flags in the tables here and pass them to VxSprFontDraw. The glyph rectangles start
 * out all zero, so VxSprFontRectInit_1005F800 has to run before the first glyph is drawn.
 */
#include "gameb/frontend/surf.h"

#include <cstdlib>
#include <cstring>

#include "gameb/frontend/textbox.h"
#include "gameb/render/wide.h"
#include "gameb/scene/bmp.h"
#include "gameb/scene/sprfont.h"

VX_NS_BEGIN

VxImgEntry g_img[VX_UI_IMAGES];
int32_t g_vxUiImgCount;
VxSurf* DAT_10ac5d84;
VxUiSprite g_aVxUiSprite[VX_UI_SPRITES];
VxRect g_aVxSprRectA[VX_SPR_RECTS_A];
VxRect g_aVxSprRectB[VX_SPR_RECTS_B];
VxRect g_aVxSprRectC[VX_SPR_RECTS_C];

namespace {
// Keeps the top 5, 6 and 5 bits: (255, 128, 8) gives 0xF800 | 0x400 | 1 = 0xFC01.
uint16_t rgb565(uint8_t r, uint8_t g, uint8_t b) { return uint16_t((r >> 3) << 11 | ((g << 3) & 0x7E0) | b >> 3); }

// Column and row to pixels: cell(1, 2, 39, 44) is {39, 88, 78, 132}.
VxRect cell(int32_t col, int32_t row, int32_t w, int32_t h) { return {col * w, row * h, col * w + w, row * h + h}; }
}  // namespace

// Returns a zeroed surface that the caller releases with VxSurfFree, or null with nothing left
// allocated. A width or height of 0 is accepted and still gets one pixel of storage, so pixels is
// never null in a returned surface.
VxSurf* VxSurfNew(int32_t w, int32_t h) {
  if (w < 0 || h < 0) return nullptr;
  VxSurf* s = static_cast<VxSurf*>(calloc(1, sizeof(VxSurf)));
  if (!s) return nullptr;
  const size_t n = size_t(w) * size_t(h);
  s->pixels = static_cast<uint16_t*>(calloc(n ? n : 1, 2));
  if (!s->pixels) {
    free(s);
    return nullptr;
  }
  s->width = w;
  s->height = h;
  return s;
}

void VxSurfFree(VxSurf* surface) {
  if (!surface) return;
  free(surface->pixels);
  free(surface);
}

// Drops the same low bits as rgb565, so the key equals a converted pixel of that colour:
// 0x00FF00FF becomes 0xF81F.
void VxSurfSetColourKey(VxSurf* surface, uint32_t colour) {
  if (surface)
    surface->key = uint16_t(((colour & 0xF8) << 8) | ((colour >> 5) & 0x7E0) | ((colour >> 19) & 0x1F));
}

// Flips the image: with height 3 the source rows are read 2, 1, 0. The output is written without
// gaps, so dst must be exactly width pixels wide.
void VxSurfBlt24(uint16_t* dst, const uint8_t* rows, int32_t width, int32_t height, int32_t stride) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* p = rows + size_t(height - 1 - y) * size_t(stride);
    for (int32_t x = 0; x < width; ++x, p += 3) *dst++ = rgb565(p[2], p[1], p[0]);
  }
}

VxSurf* VxSurfFromBitmap(const VxBmp* bitmap) {
  // The stride test is done in 64 bits so that width * 3 cannot overflow; a shorter stride would
  // make rows run into each other.
  if (!bitmap || bitmap->bits != 24 || !bitmap->pixels || bitmap->width <= 0 || bitmap->height <= 0 ||
      int64_t(bitmap->stride) < int64_t(bitmap->width) * 3)
    return nullptr;
  VxSurf* s = VxSurfNew(bitmap->width, bitmap->height);
  if (s) VxSurfBlt24(s->pixels, bitmap->pixels, bitmap->width, bitmap->height, bitmap->stride);
  return s;
}

// Steps count pixels, not bytes, and run from row start to row start.
void VxUiSprBlitKeyed(uint16_t* dst, int32_t dst_step, int32_t width, int32_t rows, const uint16_t* src,
                      int32_t src_step, uint16_t key) {
  for (int32_t y = 0; y < rows; ++y, dst += dst_step, src += src_step)
    for (int32_t x = 0; x < width; ++x)
      if (src[x] != key) dst[x] = src[x];
}

void VxUiSprBlitRows(uint16_t* dst, int32_t dst_step, int32_t width, int32_t rows, const uint16_t* src,
                     int32_t src_step) {
  // memcpy needs source and destination rows that do not overlap.
  for (int32_t y = 0; y < rows; ++y, dst += dst_step, src += src_step) memcpy(dst, src, size_t(width) * 2);
}

void VxUiSprBlit(VxSurf* d, int32_t x, int32_t y, const VxSurf* s, const VxRect* r, int32_t flags) {
  if (!d || !s || !r || !d->pixels || !s->pixels || x < 0 || y < 0) return;
  // The rectangle within the source, then within the destination.
  int32_t left = r->left, top = r->top;
  int64_t right = r->right < s->width ? r->right : s->width;
  int64_t bottom = r->bottom < s->height ? r->bottom : s->height;
  // Cutting off the missing part moves the target by the same amount: left = -4 with x = 10 gives
  // left 0 and x 14.
  if (left < 0) x -= left, left = 0;
  if (top < 0) y -= top, top = 0;
  int64_t w = right - left, h = bottom - top;
  // Leaves before any pointer is formed from an empty or outside rectangle. Sizes are 64-bit so
  // that x + w below cannot overflow.
  if (w <= 0 || h <= 0 || x >= d->width || y >= d->height) return;
  // With a destination 640 wide and x = 630, a width of 16 is cut to 10.
  if (x + w > d->width) w = d->width - x;
  if (y + h > d->height) h = d->height - y;
  uint16_t* to = d->pixels + size_t(y) * size_t(d->width) + size_t(x);
  const uint16_t* from = s->pixels + size_t(top) * size_t(s->width) + size_t(left);
  if (flags & 1)
    VxUiSprBlitKeyed(to, d->width, int32_t(w), int32_t(h), from, s->width, s->key);
  else
    VxUiSprBlitRows(to, d->width, int32_t(w), int32_t(h), from, s->width);
}

void VxGlideLfbWrite(const VxSurf* surface) {
  if (!surface || !surface->pixels) return;
  vx_gfx_pixels(0, 0, surface->width, surface->height, 2 * surface->width,
                reinterpret_cast<const uint8_t*>(surface->pixels));
}

// Each grid counts left to right, then down: glyph 10 of set A is column 2, row 1, or {32, 16, 48,
// 32}. Set A adds four cells in a ninth row at y = 128. Set C joins two grids, 15 cells five
// across and 9 cells three across, each measured from its own image's corner.
int32_t VxSprFontRectInit_1005F800(void) {
  for (int32_t n = 0; n < 64; ++n) g_aVxSprRectA[n] = cell(n % 8, n / 8, 16, 16);
  for (int32_t n = 0; n < 4; ++n) g_aVxSprRectA[64 + n] = {16 * n, 128, 16 * n + 16, 144};
  for (int32_t n = 0; n < VX_SPR_RECTS_B; ++n) g_aVxSprRectB[n] = cell(n % 5, n / 5, 39, 44);
  for (int32_t n = 0; n < 15; ++n) g_aVxSprRectC[n] = cell(n % 5, n / 5, 128, 128);
  for (int32_t n = 0; n < 9; ++n) g_aVxSprRectC[15 + n] = cell(n % 3, n / 3, 128, 128);
  return 1;
}

// A null box counts as style 0, image 2, and styles from 5 up use image 0. The image number also
// picks the sprite entry that supplies the flags.
int32_t VxSprFontGlyphA_1005B730(VxTextBox* box, int32_t glyph, int32_t x, int32_t y) {
  static const int32_t k_style_image[5] = {2, 3, 4, 0, 52};
  const int32_t style = box ? box->style : 0;
  const int32_t image = style < 5 ? k_style_image[style] : 0;
  if (glyph >= 0 && glyph < VX_SPR_RECTS_A)
    VxSprFontDraw(x, y, image, &g_aVxSprRectA[glyph], g_aVxUiSprite[image].flags);
  return 1;
}

int32_t VxSprFontGlyphB_1005B7A0(int32_t glyph, int32_t x, int32_t y) {
  if (glyph >= 0 && glyph < VX_SPR_RECTS_B) VxSprFontDraw(x, y, 5, &g_aVxSprRectB[glyph], g_aVxUiSprite[5].flags);
  return 1;
}

// A number outside the table draws nothing and still returns 1.
int32_t VxUiSprDrawAt(int32_t n, int32_t x, int32_t y) {
  if (n >= 0 && n < VX_UI_SPRITES) {
    const VxUiSprite& s = g_aVxUiSprite[n];
    VxSprFontDraw(x, y, s.image, &s.rect, s.flags);
  }
  return 1;
}

VX_NS_END
