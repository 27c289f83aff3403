// Cartridge files and unpacking (the routines that the start-up calls).
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

struct VxRomStream;

// The unpacked size of the packed file at a cartridge offset.
u32 VxRomReadSize(u32 off);
// Unpacks the packed file at off into dst (whole, or one step of a stream);
// the unpacked size.
u32 VxRomUnpack(void* dst, u32 off, VxRomStream* stream);

HLV_END
