// The front end's sprite fonts: image blits into the menu surface, the text
// boxes' string drawing glyph by glyph in fonts A and B, and the release of
// the front end's images.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxRect;
struct VxTextBox;

// A glyph of a sprite font (lifted, one per character code below 128):
// advance (the measured width), height, sprite index (-1: not drawn).
struct VxSprGlyph {
  int16_t advance;
  int16_t height;
  int16_t sprite;
  int16_t reserved[3];
};
static_assert(sizeof(VxSprGlyph) == 12, "sprite glyph record");
enum : int32_t { VX_SPR_GLYPHS = 128 };
extern VxSprGlyph g_aVxSprGlyphA[VX_SPR_GLYPHS];  // lifted
extern VxSprGlyph g_aVxSprGlyphB[VX_SPR_GLYPHS];  // lifted
extern float g_077674;  // lifted: a space moves the pen by minus it

// Rectangle r of front-end image n into the menu surface at (x + the
// menu-art offset, y); the pointer cursor (image 1) not while it is hidden.
void VxSprFontDraw(int32_t x, int32_t y, int32_t image, const VxRect* r, int32_t flags);
// The box's text from (x, y), font A.
int32_t VxSprFontDrawAt_100541B0(VxTextBox* box, int32_t x, int32_t y);
// The box's text at its position: font A (slot 4), font B (slot 11).
int32_t VxSprFontDraw_1005B2B0(VxTextBox* box);
int32_t VxSprFontDrawB_10054280(VxTextBox* box);
struct Text540D0 {
  static int32_t Draw(VxTextBox* box);
};
struct Text54280 {
  static int32_t Draw(VxTextBox* box);
};
// Frees the front end's images and the menu surface; entries are nulled.
void VxFontTexFreeAll(void);

VX_NS_END
