// Text printing: one proportional font from two sheets (small and large)
// drawn as two-colour textured rectangles, escapes for colours (and, in the
// PAL/Japan build, for Japanese glyphs), the style globals of the next print,
// and the PAL/Japan build's cache of Japanese glyph bitmaps.
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

// The text style: D_8028BDC0 .. D_8028BDE4 (40 bytes) and the font size.
#define D_8028BDC0 (&HLV_GLOBAL(HLV_NS::u8, 0x8028BDC0, 0x8028BDC0))  // highlight on (byte)
#define D_8028BDC4 HLV_GLOBAL(HLV_NS::u8, 0x8028BDC4, 0x8028BDC4)     // 0 left, 1 right, 2 centre
#define D_8028BDC8 HLV_GLOBAL(HLV_NS::u8, 0x8028BDC8, 0x8028BDC8)     // alternative blend
#define D_8028BDCC HLV_GLOBAL(HLV_NS::s32, 0x8028BDCC, 0x8028BDCC)    // custom colours on
#define D_8028BDD0 (&HLV_GLOBAL(HLV_NS::s32, 0x8028BDD0, 0x8028BDD0))  // colour 1 (environment) r, g, b
#define D_8028BDDC (&HLV_GLOBAL(HLV_NS::s32, 0x8028BDDC, 0x8028BDDC))  // colour 2 (primitive) r, g, b
#define D_803519D8 HLV_GLOBAL(HLV_NS::s32, 0x803519D8, 0x803519D8)    // font size
#define D_803519D0 (&HLV_GLOBAL(HLV_NS::s32, 0x803519D0, 0x803519D0))  // x and baseline y of the next string
enum : u32 { VX_TEXT_STYLE_BYTES = 40 };

// Font data of the data image: sheets of 8-bit intensity-alpha texels,
// their palettes, the glyph left edges (32-bit) and the byte-to-glyph table.
enum : u32 {
  VX_FONT_SMALL_TEXELS = 0x8029DA00,
  VX_FONT_LARGE_TEXELS = 0x8028FE00,
  VX_FONT_SMALL_PAL = 0x8028C070,
  VX_FONT_SMALL_PAL_ALT = 0x8028C1B0,
  VX_FONT_LARGE_PAL = 0x8028BDF0,
  VX_FONT_LARGE_PAL_ALT = 0x8028BF30,
  VX_FONT_EDGES = 55,  // edges per table: 54 glyphs
};
#define D_802A187C (&HLV_GLOBAL(HLV_NS::s32, 0x802A187C, 0x802A187C))  // small sheet's edges
#define D_802A17A0 (&HLV_GLOBAL(HLV_NS::s32, 0x802A17A0, 0x802A17A0))  // large sheet's edges
#define D_802A1740 (&HLV_GLOBAL(HLV_NS::u8, 0x802A1740, 0x802A1740))   // glyph of bytes 0x21-0x7F

void VxTextHighlightOn();
void VxTextHighlightOff();
void VxTextAltBlendOn();
void VxTextAltBlendOff();
void VxTextAlignLeft();
void VxTextAlignRight();
void VxTextAlignCentre();
void VxTextSetFont(s32 size);
void VxTextSetColours(s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2);
void VxTextSetColoursRGB(const u8* colour1, const u8* colour2);
// Prints at x (aligned) and baseline y.
void VxTextPrint(const char* text, s32 x, s32 y);
// Prints at a position given in the console's 1/1000-ish screen units.
void VxTextPrintAt(const char* text, f32 fx, f32 fy);
// Width in pixels of the 320 x 240 screen, by which prints align: a space and
// each byte the printer skips count size x 12 / 40 (a drawn space is one pixel
// wider), a small Japanese glyph 14/20 of the size.
s32 VxTextWidth(const char* text, s32 size);
// Emits the glyphs at D_803519D0.
void VxTextEmitString(const char* text);

#if HLV_JPN
enum : u32 {
  VX_JP_SLOT = 1440,           // 36 x 40 texels of 8-bit intensity-alpha
  VX_JP_CACHE = 0x803837A0,    // rounded up to 8 bytes
  VX_JP_CACHE_END = 0x803B1000,
  VX_JP_ROM = 905024,          // offset table, then the glyphs
  VX_JP_WORDS = 209,           // offset table words: glyph bytes 0 .. 207
};
#define jpn_D_80352058 (&HLV_GLOBAL(HLV_NS::u8, 0x80352058, 0x80352058))  // slot of each byte value this frame
#define jpn_D_80351F50 (&HLV_GLOBAL(HLV_NS::u8, 0x80351F50, 0x80351F50))  // byte value each slot holds
#define jpn_D_8028DF50 HLV_GLOBAL(HLV_NS::s32, 0x8028DF50, 0x8028DF50)    // next free slot
#define jpn_D_8028DF54 HLV_GLOBAL(HLV_NS::u32, 0x8028DF54, 0x8028DF54)    // slot base (slot b at + 1440 b)
#define jpn_D_8028DF58 HLV_GLOBAL(HLV_NS::u32, 0x8028DF58, 0x8028DF58)    // end of the cache
#define jpn_D_8028DF5C HLV_GLOBAL(HLV_NS::s32, 0x8028DF5C, 0x8028DF5C)    // slots
#define jpn_D_8028DF60 HLV_GLOBAL(HLV_NS::s32, 0x8028DF60, 0x8028DF60)    // offset table loaded
#define jpn_D_80352258 (&HLV_GLOBAL(HLV_NS::u8, 0x80352258, 0x80352258))  // offset table (836 bytes)
#define jpn_D_803525A0 (&HLV_GLOBAL(HLV_NS::u8, 0x803525A0, 0x803525A0))  // scratch for a packed glyph

void VxJpGlyphReset();
// Console address of the bitmap of a glyph byte this frame.
u32 VxJpGlyphSlot(s32 b);
void VxJpGlyphLoad();
#endif

HLV_END
