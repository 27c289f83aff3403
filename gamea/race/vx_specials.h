// The track's scripted specials: scene objects turned every tick, the
// airplane that flies along its two paths once it is triggered, and the
// waterfall objects offered as ambient sound sources.
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

enum : u32 {
  VX_SPECIALS = 0x164,        // track header: special records {i32 a, i32 b, u8 kind, 3 pad}
  VX_SPECIAL_REC = 12,
  VX_SPECIALS_MAX = 16,
  VX_SPECIAL_COUNT = 0x224,   // track header: u32 count of special records
  VX_WATERFALLS_MAX = 16,
  VX_PATH_POINT = 12,         // three big-endian floats
  VX_INST_FLAG_MOVED = 0x20,  // flags byte +76: cleared when the matrix changes
};
enum : s32 {
  VX_SP_TURN_Z = 0, VX_SP_TURN_X = 1, VX_SP_TURN_Y = 2, VX_SP_AIRPLANE = 3,
  VX_SP_PATH_LEFT = 4, VX_SP_PATH_RIGHT = 5, VX_SP_TRIGGER = 6, VX_SP_WATERFALL = 7,
};

#define D_80315DF8 (&HLV_GLOBAL(HLV_NS::s32, 0x80315DF8, 0x80315DF8))  // waterfall objects
#define D_802707C4 HLV_GLOBAL(HLV_NS::s32, 0x802707C4, 0x802707C4)     // waterfalls listed

// The airplane: its object (0 none), whether it flies, what triggers it and
// where it is along its paths.
struct VxAirplane {
  u32 object;
  s32 flying;
  s32 zone;        // trigger zone
  s32 lap;         // trigger lap: laps done by a human car
  u32 left, right; // console addresses of the two paths
  s32 points;      // points both paths hold
  s32 seg;         // current segment: from point seg - 1 to seg
  f32 dist, len;   // distance along the segment and its length
  f32 scale;
  f32 prev[3], cur[3], next[3];  // unit directions of the segments around
};
const VxAirplane& vx_airplane();

// Set-up: clears the specials' state and reads the loaded track's list.
void vx_specials_setup();
// One tick, not paused: the airplane trigger, then each special in order.
void vx_specials_step();
// Per view: the flying airplane and the waterfalls offered as sound sources,
// then the view camera's own step.
void vx_specials_sounds();
void vx_specials_airplane_off();

// Copies a 16-word matrix between the native and the big-endian stored form.
void vx_mat4_to(void* dst, const f32* src);

HLV_END
