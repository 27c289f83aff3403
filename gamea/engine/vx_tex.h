// Texture records (36 bytes in the console RAM image, big-endian fields):
// the commands that load one into texture memory, the mask bits of a size,
// and the per-tick streaming of the loaded track's animated textures and
// weather-dependent palettes from the cartridge.
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

enum : u32 {
  VX_TEX_REC = 36,
  VX_TEX_ANIMATED = 0x10,  // byte 33: the record names an animation record
};

// Record fields (byte offsets).
enum : u32 {
  VX_TEX_TEXELS = 0,  // console address of the texels, 0 = unused record
  VX_TEX_PALETTE = 4, // console address of the palette, 0 = none
  VX_TEX_ANIM = 8,    // animated: console address of the animation record
  VX_TEX_PALROM = 10, // still: palette ROM offset / 32 in the low 12 bits
  VX_TEX_W = 12,
  VX_TEX_H = 14,
  VX_TEX_TILE = 16,   // upper-left t, s, lower-right t, s (16 bits each)
  VX_TEX_FORMAT = 32, // low nibble format; bits 4-7 clamp t, s, mirror t, s
  VX_TEX_FLAGS = 33,  // bit 4 animated; bits 0-1 top bits of the byte count
  VX_TEX_BYTES = 34,  // low 16 bits of the texel byte count
};

#define D_8028A880 HLV_GLOBAL(HLV_NS::u32, 0x8028A880, 0x8028A880)  // ROM offset of the track's texture bank
#define D_8028AA88 HLV_GLOBAL(HLV_NS::s32, 0x8028AA88, 0x8028AA88)  // weather-kind-3 flag at the last update, -1 after a load
#define D_8028AAD4 HLV_GLOBAL(HLV_NS::s32, 0x8028AAD4, 0x8028AAD4)  // game clock, milliseconds
#define D_8028B940 HLV_GLOBAL(HLV_NS::s32, 0x8028B940, 0x8028B940)  // current track

// Weather flags, set by the race kind: any weather, and kinds 2, 3 and 4.
#define D_8028AA78 HLV_GLOBAL(HLV_NS::s32, 0x8028AA78, 0x8028AA78)
#define D_8028AA8C HLV_GLOBAL(HLV_NS::s32, 0x8028AA8C, 0x8028AA8C)
#define D_8028AA84 HLV_GLOBAL(HLV_NS::s32, 0x8028AA84, 0x8028AA84)
#define D_8028AA80 HLV_GLOBAL(HLV_NS::s32, 0x8028AA80, 0x8028AA80)

// Mask bits of a size 1..1024 (the least n with 2^n >= size); scale becomes
// 0xFFFF. Other sizes record a message and leave bits as it was.
void VxTexSizeBits(s32 size, s32* scale, s32* bits);
// Emits the load of record index of a record table in the console RAM image
// and selects it on tile 0; a record outside the image emits nothing.
void VxTexLoad(s32 index, const void* table);
// Streams the current frames of the track's animated textures and the
// palettes that depend on the weather; once per race tick.
void VxTexAnimUpdate();

HLV_END
