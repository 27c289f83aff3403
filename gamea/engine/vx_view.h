// Where a view lands on the screen and how the world is projected into it:
// the scissor (clipped to the bounds the screen wipes move), the ring of
// console viewport records, the borders around race views, the race, menu
// and 2D-screen cameras, the frustum corners of the view grid, camera shake
// and the fitting of a float matrix into the fixed-point range.
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

enum : u32 { VX_VP_RING = 32 };

#define D_8028B740 HLV_GLOBAL(HLV_NS::s32, 0x8028B740, 0x8028B740)  // clip bounds: left x
#define D_8028B744 HLV_GLOBAL(HLV_NS::s32, 0x8028B744, 0x8028B744)  // right x (exclusive)
#define D_8028B748 HLV_GLOBAL(HLV_NS::s32, 0x8028B748, 0x8028B748)  // top y
#define D_8028B74C HLV_GLOBAL(HLV_NS::s32, 0x8028B74C, 0x8028B74C)  // bottom y (exclusive)
#define D_80318CD0 (&HLV_GLOBAL(HLV_NS::u8, 0x80318CD0, 0x80318CD0))  // ring of 32 viewports, 16 bytes each
#define D_8028AB60 HLV_GLOBAL(HLV_NS::s32, 0x8028AB60, 0x8028AB60)  // ring entry last written
#define D_8028A8AC HLV_GLOBAL(HLV_NS::s32, 0x8028A8AC, 0x8028A8AC)  // mirrored track
#define D_8028A8A8 HLV_GLOBAL(HLV_NS::s32, 0x8028A8A8, 0x8028A8A8)  // viewport last set is mirrored
#define D_8028AB64 HLV_GLOBAL(HLV_NS::s32, 0x8028AB64, 0x8028AB64)  // depth scale of the last viewport
#define D_8028AB68 HLV_GLOBAL(HLV_NS::s32, 0x8028AB68, 0x8028AB68)  // depth offset of the last viewport
#define D_8031AAD0 reinterpret_cast<HLV_NS::f32(*)[4]>(&HLV_GLOBAL(HLV_NS::f32, 0x8031AAD0, 0x8031AAD0))  // view
#define D_8031AA90 reinterpret_cast<HLV_NS::f32(*)[4]>(&HLV_GLOBAL(HLV_NS::f32, 0x8031AA90, 0x8031AA90))  // projection
#define D_8031AB50 reinterpret_cast<HLV_NS::f32(*)[4]>(&HLV_GLOBAL(HLV_NS::f32, 0x8031AB50, 0x8031AB50))  // menu projection
#define D_8031AA50 reinterpret_cast<HLV_NS::f32(*)[4]>(&HLV_GLOBAL(HLV_NS::f32, 0x8031AA50, 0x8031AA50))  // view x projection
#define D_8028A86C HLV_GLOBAL(HLV_NS::f32, 0x8028A86C, 0x8028A86C)  // near plane
#define D_8028A870 HLV_GLOBAL(HLV_NS::f32, 0x8028A870, 0x8028A870)  // far plane
#define D_8028A874 HLV_GLOBAL(HLV_NS::u16, 0x8028A874, 0x8028A874)  // perspective normalisation
#define D_8028A868 HLV_GLOBAL(HLV_NS::s32, 0x8028A868, 0x8028A868)  // keep the planes once
#define D_8031B1F0 (&HLV_GLOBAL(HLV_NS::f32, 0x8031B1F0, 0x8031B1F0))  // frustum: six points
#define D_8028AACC HLV_GLOBAL(HLV_NS::f32, 0x8028AACC, 0x8028AACC)  // frustum distance
#define D_8028AAC4 HLV_GLOBAL(HLV_NS::f32, 0x8028AAC4, 0x8028AAC4)  // frustum angle
#define D_8031B1D8 (&HLV_GLOBAL(HLV_NS::f32, 0x8031B1D8, 0x8031B1D8))  // camera shake of players 1 and 2
// Native pointer to the fixed-point matrix of the last camera.
extern void* D_8028A878[1];

// Camera record offsets (floats): forward, side, up, position.
enum : u32 { VX_CAM_FWD = 0, VX_CAM_SIDE = 16, VX_CAM_UP = 32, VX_CAM_POS = 48 };

void VxScissorSet(s32 x, s32 y, s32 w, s32 h);
void VxViewportSet(s32 x, s32 y, s32 w, s32 h, s32 scissor);
void VxViewportFull(s32 x, s32 y, s32 w, s32 h, s32 scissor);
void VxViewportApply();
void VxViewOutline(s32 x, s32 y, s32 w, s32 h);
void VxViewFrame(s32 x, s32 y, s32 w, s32 h);
// Race camera; angle in radians, w and h the view's size.
void VxCameraSet(const void* camera, f32 angle, f32 far, f32 w, f32 h);
void VxMenuCameraSet();
// Camera of full-screen 3D scenes in screen units, centred on a w x h screen.
void VxScreenCameraSet(s32 w = 320, s32 h = 240);
void VxFrustumSet(const void* camera, f32 angle, f32 distance, f32 w, f32 h);
void VxCamShakeAdd(s32 player, f32 amount);
f32 VxMat4MaxAbs(const f32* m);
void VxMat4FitRange(f32* m);

HLV_END
