// Blob shadows of the cars on the track pieces next to the camera: the
// instance is drawn, then a side list made from its own vertex loads and
// triangles, re-textured to map the ground around each casting car onto the
// shadow texture and culled to the triangles that touch it.
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

enum : u32 {
  VX_SHADOW_LIST = 4000,  // bytes of the side list's half of its pool
  VX_SHADOW_WALK = 3872,  // the walk copies while the list holds at most this
  VX_SHADOW_SLOTS = 32,   // vertex slots of a load
  VX_SHADOW_STEPS = 4096, // commands of an instance's list a walk reads at most
};

#define D_8028AA60 HLV_GLOBAL(HLV_NS::s32, 0x8028AA60, 0x8028AA60)  // no culling, no scissoring
#define D_802AA004 HLV_GLOBAL(HLV_NS::f32, 0x802AA004, 0x802AA004)  // shadow scale numerators
#define D_802AA008 HLV_GLOBAL(HLV_NS::f32, 0x802AA008, 0x802AA008)
#define D_8035D1C0 (&HLV_GLOBAL(HLV_NS::f32, 0x8035D1C0, 0x8035D1C0))  // car direction

// Draws instance `index` and the shadows of the cars in `mask` (bit i car i).
void VxTrackShadowDraw(s32 index, u32 mask, s32 pass);
// Adds an instance's three statistics to the frame's counters n times.
void vx_inst_stats(const u8* inst, u32 n);

HLV_END
