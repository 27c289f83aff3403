// The performance meter: coloured time marks on three bars (0 the game's main
// work, 1 and 2 the graphics task's two halves), recorded every frame and
// drawn from the previous frame's marks when the debug level is 2 or more.
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

enum : u32 {
  VX_PERF_BARS = 3,
  VX_PERF_MARKS = 256,      // marks per bar and frame, inside the area
  VX_PERF_BAR_BYTES = 2048,
  VX_PERF_BUF_BYTES = 6144,
};

#define D_8028BDA0 HLV_GLOBAL(HLV_NS::s32, 0x8028BDA0, 0x8028BDA0)  // buffer being recorded
#define D_8028BDA8 HLV_GLOBAL(HLV_NS::u32, 0x8028BDA8, 0x8028BDA8)  // clock at its start
#define D_803519B0 (&HLV_GLOBAL(HLV_NS::u32, 0x803519B0, 0x803519B0))  // counts: per buffer, per bar
#define D_8034E9B0 (&HLV_GLOBAL(HLV_NS::u8, 0x8034E9B0, 0x8034E9B0))   // marks {ticks, colour}
#define D_803519C8 HLV_GLOBAL(HLV_NS::u32, 0x803519C8, 0x803519C8)  // meter scale
#define D_8028BDB0 HLV_GLOBAL(HLV_NS::s32, 0x8028BDB0, 0x8028BDB0)  // scale hold
#define D_8028AA98 HLV_GLOBAL(HLV_NS::s32, 0x8028AA98, 0x8028AA98)  // debug level

// The marks of one bar of one buffer: {clock ticks since the frame start,
// colour word} pairs.
u32* vx_perf_marks(s32 buf, s32 bar);

void VxPerfMark(s32 bar, s32 r, s32 g, s32 b, s32 a);
void VxPerfFrameStart();
void VxPerfMeterDraw();

HLV_END
