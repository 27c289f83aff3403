// The weather's look of a race view: the fog of each view (colour, near and
// far, and the commands that set it), the light and ambient colours of the
// cars with their four-step ramps, the fog fraction of a point, and the
// in-place rewrite of the loaded track's and cars' display lists for the
// weather kind.
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

// Fog and tint (words in host order; colours are 0-255 in the low byte).
#define D_8028AB20 HLV_GLOBAL(HLV_NS::s32, 0x8028AB20, 0x8028AB20)  // fog red
#define D_8028AB24 HLV_GLOBAL(HLV_NS::s32, 0x8028AB24, 0x8028AB24)  // fog green
#define D_8028AB28 HLV_GLOBAL(HLV_NS::s32, 0x8028AB28, 0x8028AB28)  // fog blue
#define D_8028AB2C HLV_GLOBAL(HLV_NS::s32, 0x8028AB2C, 0x8028AB2C)  // fog alpha of the tint
#define D_8028AB30 HLV_GLOBAL(HLV_NS::s32, 0x8028AB30, 0x8028AB30)  // fog near (0-1000)
#define D_8028AB34 HLV_GLOBAL(HLV_NS::s32, 0x8028AB34, 0x8028AB34)  // fog far
#define D_8028AB38 HLV_GLOBAL(HLV_NS::s32, 0x8028AB38, 0x8028AB38)  // fog offset
#define D_8028AB3C HLV_GLOBAL(HLV_NS::s32, 0x8028AB3C, 0x8028AB3C)  // fog multiplier
#define D_8028AB40 (&HLV_GLOBAL(HLV_NS::s32, 0x8028AB40, 0x8028AB40))  // light r, g, b
#define D_8028AB4C (&HLV_GLOBAL(HLV_NS::s32, 0x8028AB4C, 0x8028AB4C))  // ambient r, g, b
#define D_8028AB58 HLV_GLOBAL(HLV_NS::u32, 0x8028AB58, 0x8028AB58)  // light 0xRRGGBB00
#define D_8028AB5C HLV_GLOBAL(HLV_NS::u32, 0x8028AB5C, 0x8028AB5C)  // ambient 0xRRGGBB00
#define D_8031B350 (&HLV_GLOBAL(HLV_NS::u8, 0x8031B350, 0x8031B350))  // red ramp, 4 bytes
#define D_8031B354 (&HLV_GLOBAL(HLV_NS::u8, 0x8031B354, 0x8031B354))  // green ramp
#define D_8031B358 (&HLV_GLOBAL(HLV_NS::u8, 0x8031B358, 0x8031B358))  // blue ramp
#define D_8031B360 (&HLV_GLOBAL(HLV_NS::u32, 0x8031B360, 0x8031B360))  // ramp steps 0xRRGGBB00
#define D_8031B338 (&HLV_GLOBAL(HLV_NS::f32, 0x8031B338, 0x8031B338))  // light direction

// Patch tables of the data image (host order): six entries of eight words,
// the match pair then its replacement in columns 1, 2 and 3.
#define D_8028ABA8 (&HLV_GLOBAL(HLV_NS::u32, 0x8028ABA8, 0x8028ABA8))  // track and plain cars
#define D_8028AC68 (&HLV_GLOBAL(HLV_NS::u32, 0x8028AC68, 0x8028AC68))  // fading cars
#define D_8028AD28 (&HLV_GLOBAL(HLV_NS::u32, 0x8028AD28, 0x8028AD28))  // fading cars' extra lists
#define D_8028AB88 (&HLV_GLOBAL(HLV_NS::u32, 0x8028AB88, 0x8028AB88))  // combiner match, replacement
#define D_8028AB98 (&HLV_GLOBAL(HLV_NS::u32, 0x8028AB98, 0x8028AB98))  // combiners that arm the colour patch
#define D_8028ADE8 HLV_GLOBAL(HLV_NS::s32, 0x8028ADE8, 0x8028ADE8)      // colour patch allowed
enum : u32 {
  VX_PATCH_ENTRIES = 6,
  VX_PATCH_CAP = 0x10000,  // commands a patch walks at most
  VX_INST_REC = 84,        // track instance record
  VX_INST_DL = 68,         // console address of its display list (big-endian)
  VX_INST_FLAGS = 77,      // bit 2 no colour patch, bit 3 a render mode patched
  VX_INST_MAX = 2048,      // instances a track holds
};

// The weather's lightning (odd states light the fog) and its strike point.
#define D_8028C818 HLV_GLOBAL(HLV_NS::s32, 0x8028C818, 0x8028C818)
#define D_803634F8 (&HLV_GLOBAL(HLV_NS::f32, 0x803634F8, 0x803634F8))
void VxFogSetup();
f32 VxFogAmount(const f32* point);
void VxFrameTintSetup();
s32 VxDlRaceKindPatch(u32 list, const u32* table);
void VxRaceFlagsApply();

HLV_END
