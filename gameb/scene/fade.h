// Fades of the race screen: the wipe that opens and closes it, the two
// published fade levels A and B, and the white flash over a view.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxScreenView;

// Screen fade: level, target, rate per second, bounce and skip flags.
extern float g_vxCursor575518, g_vxCursor575510, DAT_104b16bc;
extern int32_t g_vxFadeBounce, g_vxFadeKick;
// The visible rectangle of the wipe, and the left and right edges per frame index.
extern int32_t g_vxFadePos, g_vxFadePos2, g_vxFadeB4, g_vxFadeA4;
extern int32_t g_vxFadePosHist[2], g_vxFadePos2Hist[2];
extern int32_t DAT_100a7510;  // frames of full-rectangle bars left
// Fades A and B and their outputs 0..255.
extern float g_vxFadeCurA, g_vxFadeTgtA, DAT_104b16c8;
extern float g_vxFadeCurB, g_vxFadeTgtB, vx_blockdata_104B16C4;
extern int32_t g_vxFadeKickA, g_vxFadeKickB, g_vxFadeOutA, g_vxFadeOutB;
// Lifted: closed level, open level, bounce threshold, closing numerator.
extern float g_vxFadeK0, g_vxFadeK1, g_vxFadeK2, g_vxFadeK3;
// Use count and its release hook.
extern int32_t DAT_104b1688;
extern void (*DAT_104b161c)(void);

void VxFadeSetTarget(float target, float seconds);
void VxFadeSetTargetA(float target, float seconds);
void VxFadeSetTargetB(float target, float seconds);
int32_t VxFadeIsClosing(void);
int32_t VxFadeIsSettled(void);
int32_t VxFadeIsShut(void);
void VxFadeTick(void);
void VxFadeDrawBars(void);
void VxFadeDrawSprite(VxScreenView* views, float strength);
void VxFadeLatch(void);
int32_t VxFadeRelease(void);

VX_NS_END
