// Screen wipes (covered and revealed from the left edge, moving the clip
// bounds every scissor keeps to), the music and effect volume fades, the
// full-screen dim and the white flash of other cars' lights.
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

#define D_8028B75C HLV_GLOBAL(HLV_NS::f32, 0x8028B75C, 0x8028B75C)  // screen level: 0 covered .. 1 visible
#define D_8028B754 HLV_GLOBAL(HLV_NS::f32, 0x8028B754, 0x8028B754)  // screen target
#define D_8028B758 HLV_GLOBAL(HLV_NS::f32, 0x8028B758, 0x8028B758)  // screen rate per second
#define D_8028B778 HLV_GLOBAL(HLV_NS::s32, 0x8028B778, 0x8028B778)  // screen fade started this frame
#define D_8028B784 HLV_GLOBAL(HLV_NS::s32, 0x8028B784, 0x8028B784)  // cover queued behind a reveal
#define D_8031B410 (&HLV_GLOBAL(HLV_NS::s32, 0x8031B410, 0x8031B410))  // left bound before each frame's step
#define D_8028B788 HLV_GLOBAL(HLV_NS::s32, 0x8028B788, 0x8028B788)  // bar countdown (desktop)
#define D_8028B774 HLV_GLOBAL(HLV_NS::f32, 0x8028B774, 0x8028B774)  // effect level
#define D_8028B76C HLV_GLOBAL(HLV_NS::f32, 0x8028B76C, 0x8028B76C)  // effect target
#define D_8028B770 HLV_GLOBAL(HLV_NS::f32, 0x8028B770, 0x8028B770)  // effect rate
#define D_8028B780 HLV_GLOBAL(HLV_NS::s32, 0x8028B780, 0x8028B780)  // effect fade started
#define D_8028B768 HLV_GLOBAL(HLV_NS::f32, 0x8028B768, 0x8028B768)  // music level
#define D_8028B760 HLV_GLOBAL(HLV_NS::f32, 0x8028B760, 0x8028B760)  // music target
#define D_8028B764 HLV_GLOBAL(HLV_NS::f32, 0x8028B764, 0x8028B764)  // music rate
#define D_8028B77C HLV_GLOBAL(HLV_NS::s32, 0x8028B77C, 0x8028B77C)  // music fade started
#define D_802A49D0 HLV_GLOBAL(HLV_NS::u8, 0x802A49D0, 0x802A49D0)   // effect master volume
#define D_802A49C8 HLV_GLOBAL(HLV_NS::u8, 0x802A49C8, 0x802A49C8)   // music master volume
#define D_8028AAD8 HLV_GLOBAL(HLV_NS::f32, 0x8028AAD8, 0x8028AAD8)  // seconds since the last step
#define D_8028B750 HLV_GLOBAL(HLV_NS::f32, 0x8028B750, 0x8028B750)  // flash level
#define D_802A9620 HLV_GLOBAL(HLV_NS::f32, 0x802A9620, 0x802A9620)  // flash threshold
#define D_802A9624 HLV_GLOBAL(HLV_NS::f32, 0x802A9624, 0x802A9624)  // flash maximum
#define D_8028AAEC HLV_GLOBAL(HLV_NS::s32, 0x8028AAEC, 0x8028AAEC)  // current player's view

void VxFadeTo(f32 target, f32 seconds);
void VxFadeSet(f32 level);
s32 VxFadeIsIn();
s32 VxFadeIsOut();
s32 VxFadeAtTarget();
s32 VxFadeOutDone();
s32 VxFadeInDone();
void VxSfxFadeTo(f32 target, f32 seconds);
void VxMusicFadeTo(f32 target, f32 seconds);
s32 VxSfxFadeDone();
void VxSfxFadeSet(f32 level);
void VxFadeStep();
void VxFadeBarsDraw();
void VxScreenDim(f32 x);
void VxScreenFlashClear();
void VxScreenFlashDraw();
void VxStub80223A68();

HLV_END
