// PNG files from 32-bit pixels.
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

// order 1: B, G, R, A pixels; 0: R, G, B, A. Returns 1 when written.
s32 vxr_png_write(const char* path, const u8* px, s32 width, s32 height, s32 stride, s32 order);

HLV_END
