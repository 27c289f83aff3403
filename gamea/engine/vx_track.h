// The loaded track's header: the track file unpacked at a fixed console
// address, its words big-endian. The fields the drawing code reads, the
// track table and the loader.
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

enum : u32 {
  VX_TRACK_HDR = 0x80025C00,   // console address of the header
  VX_TRACK_TEX_COUNT = 0x18,   // s32 number of texture records
  VX_TRACK_TEX_TABLE = 0x1C,   // console address of the texture record table
  VX_TRACK_Z_LO = 0x38,        // f32 height range, low and high: the fog heights,
  VX_TRACK_Z_HI = 0x3C,        // the weather floor, the ground ray's search span
  VX_TRACK_SKY = 0x50,         // console address of the sky model's display list
  VX_TRACK_NAMES = 0x5C,       // console address of the instances' name pointers (0: none)
  VX_TRACK_INST_TABLE = 0x60,  // console address of the instance table
  VX_TRACK_INST_COUNT = 0x64,  // s32 number of instances
  VX_TRACK_FOG_RGB = 0x80,     // three bytes: fog colour
  VX_TRACK_HDR_BYTES = 0x84,   // bytes of the header the fields above span
  VX_TRACK_HDR_SIZE = 4,       // u32 header size, 560
  VX_TRACK_ROOT = 0x70,        // console address of the main path record / scene-node root
  VX_TRACK_HEADER = 560,
  VX_TRACK_MAX = 1512448,      // bytes of the track's buffer
  VX_TRACK_INST = 84,          // bytes of an instance
  VX_TRACK_INST_MAX = 2048,
  VX_TRACK_INFO = 380,         // bytes of a track table entry
  VX_TRACK_INFO_MAX = 14,    // entries that fit before the course list
  VX_TRACK_EXTRA = 2048,       // room of each extra block's body
};

// Track table entry fields (host order after the lift).
enum : u32 { VX_TI_ROM = 20, VX_TI_PRESENT = 24, VX_TI_BLOCK1 = 28, VX_TI_BLOCK2 = 36 };

#define D_80270854 (&HLV_GLOBAL(HLV_NS::u8, 0x80270854, 0x80270854))  // track table
#define D_8028AE04 HLV_GLOBAL(HLV_NS::s32, 0x8028AE04, 0x8028AE04)  // tracks in it
#define D_8028A87C HLV_GLOBAL(HLV_NS::u32, 0x8028A87C, 0x8028A87C)  // ROM offset of the track file
#define D_8028AA7C HLV_GLOBAL(HLV_NS::s32, 0x8028AA7C, 0x8028AA7C)  // texture cache, -1 after a load
// The two extra blocks: 32-byte heads and their unpacked bodies.
#define D_80373EB0 (&HLV_GLOBAL(HLV_NS::u8, 0x80373EB0, 0x80373EB0))
#define D_803736B0 (&HLV_GLOBAL(HLV_NS::u8, 0x803736B0, 0x803736B0))
#define D_803746D0 (&HLV_GLOBAL(HLV_NS::u8, 0x803746D0, 0x803746D0))
#define D_80373ED0 (&HLV_GLOBAL(HLV_NS::u8, 0x80373ED0, 0x80373ED0))

// Loads track t: unpacks it, its two extra blocks, marks the uniformly
// scaled instances and walks its scene nodes. A file that is too big or
// damaged is refused with a fatal message.
void VxTrackLoad(s32 track);
s32 VxTrackIsPresent(s32 track);

HLV_END
