// Game clocks, the race frame clock, the frame timer object, display modes,
// the render-mode hooks and the small services beside them.
#include "gameb/platform/timing.h"

#include "gameb/frontend/frontend.h"
#include "gameb/net/net.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/runtime.h"
#include "gameb/platform/shell.h"
#include "gameb/race/race.h"
#include "gameb/render/render.h"
#include "gameb/scene/scene.h"

#include <cstring>

// Keeps the game's clocks and applies render modes. Game time is either sampled from the OS
// counter by VxTimeUpdate or stepped from a table by VxSub10075150, and both write the same
// millisecond and tick values. The race clock adds up tick-clock units on its own and turns each
// step into a millisecond delta and a fly step. Mode changes go through VxRenderStateSet, which
// fills the hook pointers that VxRenderModeStart and VxRenderModeRestart run afterwards.
VX_NS_BEGIN

int32_t VxGbiRectG_A7514;
int32_t VxGbiRectG_A7518;
int32_t g_scrW4;
int32_t g_vxRaceCueBase;
uint32_t g_vxGameClockFirst;
uint32_t g_aVxGameClockStep[3];
uint64_t g_vxFrameClockHz;
float g_vxFlyStepDiv;
uint32_t g_vxRandomSeed;
int32_t g_vxTimerTicks;
uint64_t g_18ABDE0_64;
int32_t vx_block_106B7AC0;
float g_vxRaceFlyStep;
VxFrameTimer g_vxFrameTimer;
int64_t g_vx86PerfFreq;
int32_t g_vx86Probed;
int32_t g_vx86HasPerf;
int32_t g_vx106E8A1C;
int32_t g_vx106E8698;
int32_t g_vxRenderMode;

namespace {
// Game millisecond clock.
int64_t s_clock_start;
// Stays 0 until the first-call branch of VxSub10075020 finds a usable counter; s_clock_hz may be
// divided by only when this is set.
int32_t s_clock_has;
int64_t s_clock_hz;

// Game time and the phase within its group of three ticks.
uint32_t s_game_ms;
// Index into g_aVxGameClockStep, kept within 0..2.
int32_t s_phase;

// Race frame clock.
uint64_t s_fc_acc;
uint32_t s_fc_ms;
uint32_t s_fc_prev;

// Render-mode hooks installed for mode 3.
VxGlHookFn s_hook_install;
void (*s_hook_texinit)(void);
void (*s_hook_start)(void);

struct Mode {
  int32_t w, h;
};
const Mode k_modes[] = {{320, 200}, {320, 240}, {400, 256},  {512, 384},   {640, 200},   {640, 350},
                        {640, 400}, {640, 480}, {800, 600},  {960, 720},   {856, 480},   {512, 256},
                        {1024, 768}, {1280, 1024}, {1600, 1200}, {400, 300}};

bool known_mode(int32_t w, int32_t h) {
  for (const Mode& m : k_modes)
    if (m.w == w && m.h == h) return true;
  return false;
}

void set_size(int32_t w, int32_t h) {
  VxGbiRectG_A7514 = g_scrW4 = w;
  VxGbiRectG_A7518 = g_vxRaceCueBase = h;
}

// Three ticks per full 100 ms plus one per whole 33 ms of the rest: 250 ms gives 6 + 1 = 7. Both
// 99 ms and 100 ms give 3, so the count does not step back where the two parts meet.
int32_t ticks30(uint32_t ms) { return int32_t(ms / 100 * 3 + (ms % 100) / 33); }

int32_t empty_timer_dtor() { return 0; }
}  // namespace

int32_t VxSub10075020(void) {
  // The start is stored in ms, not counter units, and only with a positive frequency, which keeps
  // the division from meeting zero.
  if (g_vxGameClockFirst) {
    s_clock_has = vx_os_perf_hz(&s_clock_hz) && s_clock_hz > 0;
    int64_t c = 0;
    vx_os_perf(&c);
    if (s_clock_has) s_clock_start = (c * 1000 + 500) / s_clock_hz;
    g_vxGameClockFirst = 0;
  }
  if (!s_clock_has) return int32_t(vx_os_ms());
  int64_t c = 0;
  vx_os_perf(&c);
  // At 1,000,000 units per second, a start count of 5,000,000 is 5000 ms; a later count of
  // 5,250,000 gives 5250 - 5000 = 250.
  return int32_t(uint32_t((c * 1000 + 500) / s_clock_hz - s_clock_start));
}

void VxTimeUpdate(void) {
  uint32_t t = uint32_t(VxSub10075020());
  // Starting from phase 0, the next calls of VxSub10075150 add table steps 1, 2 and then 0.
  s_phase = 0;
  s_game_ms = t;
  g_vxTimerTicks = ticks30(t);
}

void VxSub10075150(void) {
  s_phase = s_phase >= 2 ? 0 : s_phase + 1;
  s_game_ms += g_aVxGameClockStep[s_phase];
  g_vxTimerTicks += 1;
}

uint32_t VxGetTimerState(void) { return s_game_ms; }

int32_t VxTicks30FromMs(void) { return ticks30(s_game_ms - uint32_t(g_vxNetClockOffset)); }

void VxFrameClockStep(void) {
  if (g_vxRaceBeginLimitOn) {
    // A limited step is worth a fixed 33.333333 ms whatever time really passed. At 46,875,000
    // units per second it adds 1,562,499 units.
    s_fc_acc += g_vxFrameClockHz * 33333333u / 1000000000u;
    VxTickAdd_10078C10();
  } else {
    // The count takes the clock's advance of this step only: the frame end
    // advances the same clock for its frame span, and a race step that drew
    // frames is still one tick of race time.
    const uint64_t before = g_18ABDE0_64;
    const uint64_t c = VxTickAdd_10078C10();
    if (s_fc_acc == 0) {
      s_fc_acc = c;
    } else {
      // The difference of the low 32 bits stays right when those bits wrap between the two
      // readings.
      s_fc_acc += uint32_t(uint32_t(c) - uint32_t(before));
    }
  }
  s_fc_prev = s_fc_ms;
  // The delta is taken between two truncated totals, so fractions carry over: totals of 16.6 and
  // 33.2 ms give deltas of 16 and 17. A zero frequency yields 0 ms instead of a division by zero.
  s_fc_ms = g_vxFrameClockHz ? uint32_t(s_fc_acc * 1000000u / g_vxFrameClockHz) / 1000 : 0;
  VxPadTranslateAll();
  int32_t delta = int32_t(s_fc_ms - s_fc_prev);
  g_vxRaceFlyStep = float(delta) / g_vxFlyStepDiv;
  vx_block_106B7AC0 = delta;
}

// Leaves the shared tick clock alone; the zero accumulator makes the next unlimited step take the
// clock's returned value whole.
void VxReset_1002E13B(void) {
  s_fc_acc = 0;
  s_fc_ms = 0;
  s_fc_prev = 0;
  vx_block_106B7AC0 = 0;
  g_vxRaceFlyStep = 0;
}

VxFrameTimer* VxX100751D0(VxFrameTimer* timer) {
  if (!g_vx86Probed) {
    g_vx86HasPerf = vx_os_perf_hz(&g_vx86PerfFreq) && g_vx86PerfFreq > 0;
    g_vx86Probed = 1;
  }
  // Only the period of the chosen time source is written. A counter of 3,000,000 units per second
  // gives 100,000 units per frame. The restart must follow, since it copies the period.
  if (g_vx86HasPerf)
    timer->period = g_vx86PerfFreq / 30;
  else
    timer->ms_period = 33;
  vx86_timer_restart(timer);
  return timer;
}

// Relies on the probe in VxX100751D0: before it has run, the flag is 0 and the millisecond fields
// are used.
void vx86_timer_restart(VxFrameTimer* timer) {
  if (g_vx86HasPerf) {
    vx_os_perf(&timer->at);
    timer->period_copy = timer->period;
  } else {
    timer->ms_at = uint32_t(VxSub10075020());
    timer->ms_copy = timer->ms_period;
  }
}

void VxS17Init(void) {
  VxX100751D0(&g_vxFrameTimer);
  VxS17RegisterAtExit();
}

// Sets the timer up afresh; it owns nothing that needs freeing.
void VxS17Release(void) { VxX100751D0(&g_vxFrameTimer); }

void VxS17RegisterAtExit(void) { vx_onexit(empty_timer_dtor); }

int32_t VxGlideResOpen(void) {
  // Returns 0 only when a listed size fails to open. A size not in k_modes skips vx_gfx_open and
  // still returns 1.
  if (known_mode(VxGbiRectG_A7514, VxGbiRectG_A7518) && !vx_gfx_open(VxGbiRectG_A7514, VxGbiRectG_A7518))
    return 0;
  FUN_1001dfb0();
  return 1;
}

int32_t VxGlideResSet(int32_t width, int32_t height) {
  bool same = width == VxGbiRectG_A7514 && height == VxGbiRectG_A7518;
  // The size is stored before opening because VxGlideResOpen reads it from the globals. A failed
  // open is retried once at 640x480, which then stays as the current size.
  set_size(width, height);
  if (same) {
    FUN_1001dfb0();
    return 1;
  }
  if (VxGlideResOpen()) return 1;
  set_size(640, 480);
  return VxGlideResOpen();
}

void VxRenderStateSet(int32_t mode) {
  g_vxRenderMode = mode;
  // Other modes leave the hook pointers as they were, so hooks set by an earlier mode 3 still run.
  if (mode == 3) {
    s_hook_install = VxGlInstall;
    s_hook_texinit = VxTexInit;
    s_hook_start = vx_dl_clip_reset;
  }
}

void VxRenderModeStart(int32_t mode, int32_t width, int32_t height, int32_t depth, int32_t refresh) {
  // Runs only when a mode was already active, and must precede VxRenderStateSet, which overwrites
  // g_vxRenderMode.
  if (g_vxRenderMode) {
    if (DAT_10b7352c) DAT_10b7352c(mode, width, height, depth, refresh);
    if (g_18ED1E8) g_18ED1E8();
  }
  VxRenderStateSet(mode);
  VxGlideResSet(width, height);
  if (s_hook_texinit) s_hook_texinit();
  if (s_hook_start) s_hook_start();
  VxFlagInit_1002B950();
}

// Unlike VxRenderModeStart, this runs the install hook and keeps the screen size.
void VxRenderModeRestart(int32_t mode) {
  VxRenderStateSet(mode);
  if (s_hook_install) s_hook_install();
  if (s_hook_texinit) s_hook_texinit();
  if (s_hook_start) s_hook_start();
  VxFlagInit_1002B950();
}

void VxScreenSizeApply(void) {
  g_scrW4 = VxGbiRectG_A7514;
  g_vxRaceCueBase = VxGbiRectG_A7518;
}

void VxScreenSizeInit(void) { VxScreenSizeApply(); }

// Keeps the low 27 bits, so results lie in 0..134,217,727: seed 1 gives 16807, then 14039793. A
// seed of 0 stays 0 for good.
uint32_t VxRandom(void) {
  g_vxRandomSeed = (g_vxRandomSeed * 16807u) & 0x7FFFFFFu;
  return g_vxRandomSeed;
}

uint32_t g_aVxFrameCounters[8];

void VxRenderCountersReset(void) { memset(g_aVxFrameCounters, 0, sizeof g_aVxFrameCounters); }

void VxMutexCreateAA0A0(void) {
  g_vx18AA0A0 = vx_os_mutex(0);
  g_vx18A9878 = g_vx18AA098 = 0;
}

void VxMutexCloseAA0A0(void) {
  vx_os_close(g_vx18AA0A0);
  g_vx18AA0A0 = 0;
  g_vx18A9878 = g_vx18AA098 = 0;
}

int32_t VxTimerStart(void) {
  VxNetConnectionOpen();
  vx_os_timer(g_vxOwner5BC72C, 1, 1000);
  g_guardA = 1;
  if (g_5CAC) VxNetEnumSessionsStart(g_5CAC);
  return 1;
}

int32_t VxGetGlobal_94294(void) { return g_id; }

int32_t VxSet_106E8A1C(int32_t value) { return g_vx106E8A1C = value; }
int32_t VxSet_106E8698(int32_t value) { return g_vx106E8698 = value; }

void* VxScratchRingNull(void) { return nullptr; }
intptr_t VxNop_1002CB3F(intptr_t a) { return a; }
intptr_t VxNop_1002CB44(intptr_t a) { return a; }
intptr_t VxNop_1002E136(intptr_t a) { return a; }
intptr_t VxNop_1002E2DE(intptr_t a) { return a; }
intptr_t VxNop_1002E2E3(intptr_t a) { return a; }
intptr_t VxNop_1002EBCC(intptr_t a) { return a; }

VX_NS_END
