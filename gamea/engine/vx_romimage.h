// Pictures loaded from cartridge files, drawn in horizontal bands that fit
// texture memory, bottom band first (their rows are stored bottom-up).
#pragma once

#include "gamea/console/hlv_rom.h"

HLV_BEGIN

// A picture's descriptor (console RAM, host byte order).
struct VxRomImage {
  VxRomFile file;  // +8: console address of the loaded texels
  u16 width;
  u16 height;
  u8 format;  // the console's texel format (2 = palette)
  u8 size;    // 0 4-bit, 1 8-bit, 2 16-bit
  u8 pad[2];
};
static_assert(sizeof(VxRomImage) == 20);

// Draws the picture into (x, y, |w|, h) of the 320 x 240 screen; mode 1
// tints by colour (r, g, b, a), modes 2 and 3 blend from it to colour
// (er, eg, eb, ea) by the texel, mode 4 as 3 with the alpha shaded, any other
// draws the texels as they are. A palette picture's palette is the caller's.
void VxRomImageDraw(VxRomImage* image, s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a, s32 er, s32 eg,
                    s32 eb, s32 ea, s32 mode);

HLV_END
