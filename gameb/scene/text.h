// Race text: the proportional font of two faces, its colour codes, string
// emission into the display list, measuring and the time entries.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

enum : int32_t {
  VX_FONT_CELLS = 54,
  VX_FONT_CELL_LARGE = 64 * 40,  // bytes per cell
  VX_FONT_CELL_SMALL = 32 * 20,
  VX_FONT_PAGE_LARGE = 64 * 64,  // bytes a page download reads
  VX_FONT_PAGE_SMALL = 32 * 32,
  VX_FONT_CLASSES = 95,  // character codes 33..127
  VX_FONT_RAMP = 640,    // bytes per colour ramp
};

// Font blocks; each keeps room past its last cell for a whole page download.
extern uint8_t g_aVxFontBlockLarge[VX_FONT_CELLS * VX_FONT_CELL_LARGE + VX_FONT_PAGE_LARGE - VX_FONT_CELL_LARGE];
extern uint8_t g_aVxFontBlockSmall[VX_FONT_CELLS * VX_FONT_CELL_SMALL + VX_FONT_PAGE_SMALL - VX_FONT_CELL_SMALL];
// Lifted: the glyph cell of each code from '!', the glyph extents of each
// face, the colour ramps.
extern uint8_t g_aVxFontClass[96];
extern int32_t g_aVxFontOffLarge[56];
extern int32_t g_aVxFontOffSmall[56];
extern uint8_t g_aVxFontRampLargeA[VX_FONT_RAMP];
extern uint8_t g_aVxFontRampLargeB[VX_FONT_RAMP];
extern uint8_t g_aVxFontRampSmallA[VX_FONT_RAMP];
extern uint8_t g_aVxFontRampSmallB[VX_FONT_RAMP];

// Text state: pen, custom colours (environment, then primitive).
extern int32_t DAT_104abb28, DAT_104abb2c;
extern int32_t DAT_104abb4c;
extern int32_t DAT_104abb50, DAT_104abb54, DAT_104abb58;
extern int32_t DAT_100a6c68, DAT_100a6c6c, DAT_100a6c70;
// Texture records of the large and small font pages.
extern int32_t DAT_1184c47c, DAT_1184c46c;

void VxTextDraw(const char* text, int32_t x, int32_t y);
void VxTextEmitString(const char* text);
int32_t VxFontMeasure(const char* text, int32_t size);
void VxTextSetColors(int32_t er, int32_t eg, int32_t eb, int32_t pr, int32_t pg, int32_t pb);
void VxHudDrawTimeEntry(const char* label, const char* prefix, int32_t x, int32_t y, float seconds);
// Registers the font blocks with the display-list memory.
void vx_font_blocks(void);

VX_NS_END
