// The race cars of a view: wheel placement, per-view visibility and shadow
// casting, and the drawing of a car as a fixed run of passes over its
// model's display lists (body, underside, close-up detail, highlight,
// environment map, wheels) with its light palettes rewritten per draw, and
// the light beams drawn after the track's second pass.
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

struct VxVehicle;

// Car model fields read here (byte offsets, big-endian).
enum : u32 {
  VX_CM_STATS = 0,         // u32 added to the frame's statistics
  VX_CM_LOD = 32,          // three level-of-detail records of 40 bytes
  VX_CM_LOD_CLOSE = 4,     // in a record: close-up detail list
  VX_CM_LOD_ENV = 8,       // environment pass
  VX_CM_LOD_BEAMS = 12,    // light beams (record 0 only)
  VX_CM_LOD_UNDER = 16,    // underside
  VX_CM_LOD_BODY = 24,     // body
  VX_CM_LOD_HILITE = 28,   // highlight parts
  VX_CM_WHEEL_DL = 188,
  VX_CM_WHEEL_DL_SNOW = 196,
  VX_CM_WHEEL_OFS = 224,   // four f32 x, y, z
  VX_CM_HEADLIGHT_TEX = 282,  // u8 texture record of the head-light palette
  VX_CM_REARLIGHT_TEX = 283,  // u8 texture record of the rear-light palette
  VX_CM_READ = 284,        // bytes of the model header read here
};

// Per car index.
#define D_80351C90 (&HLV_GLOBAL(HLV_NS::s32, 0x80351C90, 0x80351C90))  // level of detail drawn
#define D_80351CA0 (&HLV_GLOBAL(HLV_NS::u32, 0x80351CA0, 0x80351CA0))  // model matrix (s15.16)
#define D_80351CB0 (&HLV_GLOBAL(HLV_NS::u32, 0x80351CB0, 0x80351CB0))  // forced model-view-projection
#define D_80351C10 (&HLV_GLOBAL(HLV_NS::u8, 0x80351C10, 0x80351C10))   // 24-byte light sets
// Scratch.
#define D_80351CC0 reinterpret_cast<HLV_NS::f32(*)[4]>(&HLV_GLOBAL(HLV_NS::f32, 0x80351CC0, 0x80351CC0))
#define D_80351D08 (&HLV_GLOBAL(HLV_NS::f32, 0x80351D08, 0x80351D08))  // light direction
#define D_80351D18 (&HLV_GLOBAL(HLV_NS::f32, 0x80351D18, 0x80351D18))  // highlight direction
#define D_80351D00 HLV_GLOBAL(HLV_NS::s32, 0x80351D00, 0x80351D00)     // fade alpha 0..255
#define D_8028C300 HLV_GLOBAL(HLV_NS::u32, 0x8028C300, 0x8028C300)     // render mode halves
#define D_8028C304 HLV_GLOBAL(HLV_NS::u32, 0x8028C304, 0x8028C304)
#define D_8028AB08 HLV_GLOBAL(HLV_NS::u32, 0x8028AB08, 0x8028AB08)     // model last placed or drawn
// Settings and data of the image.
#define D_8028AA9C HLV_GLOBAL(HLV_NS::s32, 0x8028AA9C, 0x8028AA9C)     // level-of-detail base
#define D_802A9ED4 HLV_GLOBAL(HLV_NS::f32, 0x802A9ED4, 0x802A9ED4)     // model scale
#define D_802A9ED8 HLV_GLOBAL(HLV_NS::f32, 0x802A9ED8, 0x802A9ED8)     // highlight target offset
#define D_802A9EDC HLV_GLOBAL(HLV_NS::f32, 0x802A9EDC, 0x802A9EDC)     // reflection eye x when level
#define D_802A9EE0 HLV_GLOBAL(HLV_NS::f32, 0x802A9EE0, 0x802A9EE0)     // environment scroll scale
#define D_8028C340 0x8028C340u  // shared 16-colour palette
#define D_8028A9C8 0x8028A9C8u  // far car set-up list (the near one is D_8028A900)
#define D_802A1968 0x802A1968u  // highlight texture
#define D_802A2170 0x802A2170u  // highlight texture under weather kind 4
#define D_8028C308 (&HLV_GLOBAL(HLV_NS::u32, 0x8028C308, 0x8028C308))  // four environment textures
#define D_8028C318 (&HLV_GLOBAL(HLV_NS::u32, 0x8028C318, 0x8028C318))  // their palettes
#define D_8028C32C (&HLV_GLOBAL(HLV_NS::u8, 0x8028C32C, 0x8028C32C))   // environment choice by (set x 2 + shade)
#define D_8028C328 HLV_GLOBAL(HLV_NS::s32, 0x8028C328, 0x8028C328)     // environment set: 2 kind 4, else 1
#define D_8028AA70 HLV_GLOBAL(HLV_NS::s32, 0x8028AA70, 0x8028AA70)     // own car drawn in its inside views
#define D_8028DDC8 HLV_GLOBAL(HLV_NS::s32, 0x8028DDC8, 0x8028DDC8)     // no body and highlight passes
#define D_8028DDCC HLV_GLOBAL(HLV_NS::s32, 0x8028DDCC, 0x8028DDCC)     // linear texture generation
#define D_8028C334 HLV_GLOBAL(HLV_NS::s32, 0x8028C334, 0x8028C334)     // paint-shop view

enum : u32 { VX_ENV_TEXTURES = 4, VX_ENV_CHOICES = 8 };

void VxCarPlaceWheels(s32 index);
void VxCarVisibility(VxVehicle* car);
void VxCarDraw(VxVehicle* car, s32 bias);
void VxCarDrawWheels(VxVehicle* car);
void VxCarDrawBody(VxVehicle* car);

HLV_END
