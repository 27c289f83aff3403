// Game B's clocks (game milliseconds and 30 Hz ticks, the race frame clock,
// the frame timer object), display modes and the render-mode hooks, and the
// small services that stand with them.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// Screen size in game pixels (lifted) and its second copy.
extern int32_t VxGbiRectG_A7514;
extern int32_t VxGbiRectG_A7518;
extern int32_t g_scrW4;
extern int32_t g_vxRaceCueBase;

// Lifted: the game clock's first-call word and the three steps of one group
// of three ticks; the race frame clock's frequency and step divisor; the
// random seed.
extern uint32_t g_vxGameClockFirst;
extern uint32_t g_aVxGameClockStep[3];
extern uint64_t g_vxFrameClockHz;
extern float g_vxFlyStepDiv;
extern uint32_t g_vxRandomSeed;

// Game time in ms and its 30 Hz tick count.
extern int32_t g_vxTimerTicks;

// The 64-bit tick clock, 46,875,000 units per second.
extern uint64_t g_18ABDE0_64;

// Race frame clock outputs: the frame delta in ms and the step in seconds.
extern int32_t vx_block_106B7AC0;
extern float g_vxRaceFlyStep;

// The frame timer object.
struct VxFrameTimer {
  int64_t period;      // counter units per frame
  int64_t at;          // counter at restart
  int64_t period_copy;
  uint32_t ms_period;  // without a counter
  uint32_t ms_at;
  uint32_t ms_copy;
};
extern VxFrameTimer g_vxFrameTimer;
extern int64_t g_vx86PerfFreq;
extern int32_t g_vx86Probed;
extern int32_t g_vx86HasPerf;

// Words read by the frame end.
extern int32_t g_vx106E8A1C;
extern int32_t g_vx106E8698;

int32_t VxSub10075020(void);
void VxTimeUpdate(void);
void VxSub10075150(void);
uint32_t VxGetTimerState(void);
int32_t VxTicks30FromMs(void);
void VxFrameClockStep(void);
void VxReset_1002E13B(void);

VxFrameTimer* VxX100751D0(VxFrameTimer* timer);
void vx86_timer_restart(VxFrameTimer* timer);
void VxS17Init(void);
void VxS17Release(void);
void VxS17RegisterAtExit(void);

int32_t VxGlideResOpen(void);
int32_t VxGlideResSet(int32_t width, int32_t height);
void VxRenderStateSet(int32_t mode);
void VxRenderModeStart(int32_t mode, int32_t width, int32_t height, int32_t depth, int32_t refresh);
void VxRenderModeRestart(int32_t mode);
extern int32_t g_vxRenderMode;

void VxScreenSizeApply(void);
void VxScreenSizeInit(void);
uint32_t VxRandom(void);
void VxRenderCountersReset(void);
void VxMutexCreateAA0A0(void);
void VxMutexCloseAA0A0(void);
int32_t VxTimerStart(void);
int32_t VxGetGlobal_94294(void);
int32_t VxSet_106E8A1C(int32_t value);
int32_t VxSet_106E8698(int32_t value);
void* VxScratchRingNull(void);
intptr_t VxNop_1002CB3F(intptr_t a);
intptr_t VxNop_1002CB44(intptr_t a);
intptr_t VxNop_1002E136(intptr_t a);
intptr_t VxNop_1002E2DE(intptr_t a);
intptr_t VxNop_1002E2E3(intptr_t a);
intptr_t VxNop_1002EBCC(intptr_t a);

VX_NS_END
