// The debug text printer that writes straight into the frame buffer about to
// be shown, and the console's empty routines.
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

enum : u32 {
  VX_DBG_FONT = 0x8028E000,  // 5 x 7 glyphs: 35 halfwords each, characters 32 .. 95
  VX_DBG_GLYPHS = 64,
  VX_DBG_GLYPH_WORDS = 35,
  VX_DBG_OUTLINE = 0x0001,   // the dark edge around lit pixels
};

// The cursor and the style (host order).
#define D_8028DDD0 HLV_GLOBAL(HLV_NS::s32, 0x8028DDD0, 0x8028DDD0)  // column, pixels
#define D_8028DDD4 HLV_GLOBAL(HLV_NS::s32, 0x8028DDD4, 0x8028DDD4)  // row, pixels
// Font select: non-zero draws the alternative font. The object viewer calls
// the same word its background flag.
#define D_8028DDD8 HLV_GLOBAL(HLV_NS::s32, 0x8028DDD8, 0x8028DDD8)
#define D_8028DDDC HLV_GLOBAL(HLV_NS::u16, 0x8028DDDC, 0x8028DDDC)  // glyph colour (RGBA5551)
// The alternative font: per glyph the console address of its 35 big-endian
// halfwords.
#define D_8028F2A0 (&HLV_GLOBAL(HLV_NS::u32, 0x8028F2A0, 0x8028F2A0))

// Prints at the cursor into the frame buffer not on screen and leaves the
// cursor after the text; nothing is written past the frame buffer's edges.
void VxDebugPrint(const char* text);

void VxStub80254870();
void VxStub80254F2C();
void VxStub80217C8C();

HLV_END
