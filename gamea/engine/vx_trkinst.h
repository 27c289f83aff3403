// The loaded track's placed instances: 84-byte big-endian records named by
// the track header, each with its placement matrix, display list, group bits
// and flags.
#pragma once

#include "gamea/console/hlv_addr.h"
#include "gamea/engine/vx_fog.h"  // VX_INST_REC, VX_INST_DL, VX_INST_MAX

HLV_BEGIN

enum : u32 {
  VX_INST_GROUPS = 72,  // u16 group bits
  VX_INST_HIDES = 74,   // u16 groups hidden while the camera stands on it
  VX_INST_FLAGS_A = 76,
  VX_INST_FLAGS_B = 77,
  VX_INST_STATS = 78,   // three u16 statistics
};
enum : u8 { VX_INSTB_DEFER = 0x08, VX_INSTB_NOCULL = 0x04, VX_INSTB_SHADE = 0x10, VX_INSTB_NOFOG = 0x20,
            VX_INSTB_FLAT = 0x80 };
enum : u8 { VX_INSTA_RACE1 = 0x40, VX_INSTA_FORCED = 0x20, VX_INSTA_WET = 0x08, VX_INSTA_LIGHTS = 0x04,
            VX_INSTA_NOSHADOW = 0x02, VX_INSTA_HALFLIGHT = 0x01 };

// Instances of the loaded track (the header's count, at most 2048).
u32 VxTrackInstCount();
// The record of an instance: null past the count or when the record does not
// lie wholly in the console image.
const u8* VxTrackInstAt(u32 index);
// Flags B of an instance, 0 when there is none.
u8 VxTrackInstFlagsB(u32 index);

HLV_END
