// Weather: the random-walk wind, lightning with its thunder distance and
// bolt, and the rain and snow particles kept in 16-bit coordinates around a
// point just ahead of each view's camera, drawn as small camera-facing
// rectangles (rain with a per-view streak texture drawn every frame).
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

enum : u32 {
  VX_WX_PARTICLES = 512,   // per view with one view; 256 each with two
  VX_WX_VIEW_BYTES = 3132, // apart per view
  VX_WX_STREAK = 4096,     // 64 x 64 8-bit rain streak texture per view
  VX_BOLT_POINTS = 33,
  VX_ZONE_LIST = 32,       // room of the camera's ground zone list
};

#define D_8028C804 HLV_GLOBAL(HLV_NS::s32, 0x8028C804, 0x8028C804)  // weather particles per view
#define D_8028C808 HLV_GLOBAL(HLV_NS::f32, 0x8028C808, 0x8028C808)  // wind direction, radians
#define D_8028C80C HLV_GLOBAL(HLV_NS::f32, 0x8028C80C, 0x8028C80C)  // wind strength
#define D_8028C814 HLV_GLOBAL(HLV_NS::f32, 0x8028C814, 0x8028C814)  // speed compression of the last view
#define D_8028C818 HLV_GLOBAL(HLV_NS::s32, 0x8028C818, 0x8028C818)  // lightning: -1 idle, 3 .. 0 after a strike
#define D_8028C81C HLV_GLOBAL(HLV_NS::s32, 0x8028C81C, 0x8028C81C)  // bolt subdivision depth
#define D_8028C820 HLV_GLOBAL(HLV_NS::f32, 0x8028C820, 0x8028C820)  // thunder distance travelled
#define D_8028C824 HLV_GLOBAL(HLV_NS::s32, 0x8028C824, 0x8028C824)  // weather particles initialised
#define D_80361C40 (&HLV_GLOBAL(HLV_NS::u8, 0x80361C40, 0x80361C40))   // particles: s16 x, y, z
#define D_803634B8 (&HLV_GLOBAL(HLV_NS::f32, 0x803634B8, 0x803634B8))  // per view: last reference point
#define D_803634E0 (&HLV_GLOBAL(HLV_NS::f32, 0x803634E0, 0x803634E0))  // per view: rain direction
#define D_803634F8 (&HLV_GLOBAL(HLV_NS::f32, 0x803634F8, 0x803634F8))  // bolt points, the strike first
#define D_80364A80 (&HLV_GLOBAL(HLV_NS::u8, 0x80364A80, 0x80364A80))   // per view: streak texture
#define D_8031B248 (&HLV_GLOBAL(HLV_NS::u16, 0x8031B248, 0x8031B248))  // camera's ground zone list
#define D_8028AB00 HLV_GLOBAL(HLV_NS::s32, 0x8028AB00, 0x8028AB00)    // entries of that list

// The particles of a view (x, y, z of each).
inline s16* VxWeatherParticles(s32 view) {
  return reinterpret_cast<s16*>(D_80361C40 + VX_WX_VIEW_BYTES * u32(view & 1));
}

void VxWindUpdate();
void VxLightningStep();
void VxParticlesInit();
void VxBoltSplit(s32 index, s32 half);
void VxWeatherStep();
void VxWeatherDraw();
// 1 when an instance of the camera's ground zone list is sheltered.
s32 VxCameraSheltered();

HLV_END
