// Drawing of the sprite particles (dust and exhaust puffs of the latched
// snapshot) and of the weather layer (rain streaks and snow flakes).
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxScreenView;

// Lifted: the sprite constants k1..k7 (depth limits, the depth numerator
// and the lower depth bound, the size scale, the edge margin and the
// across factor); the weather's near limit, its projection numerator and
// the kept screen range; the streak's start point (texels) and dab step;
// the textures (dust, smoke, snow flake, each view's streak) and the
// smoke's tile size word.
extern float g_aVxSpriteK[7];
extern float g_vxWxNear, g_vxWxQ, g_aVxWxScreen[2];
extern float g_aVxStreakStart[2], g_vxStreakStep;
extern int32_t g_vxPfxTexDust, g_vxPfxTexSmoke, g_vxWxTexFlake, g_aVxWxTexStreak[2];
extern uint32_t g_vxPfxSmokeTile;

// Each view's 64 x 64 streak texture, one intensity byte per texel.
enum : int32_t { VX_STREAK_SIDE = 64 };
extern uint8_t g_aVxStreakTex[2][VX_STREAK_SIDE * VX_STREAK_SIDE];

// The latched particle state: record base and the three drawn list heads.
extern const uint8_t* g_pVxPfxDrawRecs;
extern uint16_t g_vxPfxDrawB0, g_vxPfxDrawAC, g_vxPfxDrawB4;

// Draws the list at head of the latched records as sprites in r, g, b.
void VxPaceNoteEmit_10011300(VxScreenView* views, uint16_t head, int32_t r, int32_t g, int32_t b);
// Redraws view v's streak texture along the camera-space direction (dx, dy).
void vx_streak_redraw(int32_t v, float dx, float dy);

VX_NS_END
