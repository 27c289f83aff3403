// Game clocks, the race frame clock, display modes and render-mode hooks.
#include "gameb/platform/timing.h"
#include "gameb/net/dplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/lu_tick.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/placeholder.h"
#include "gameb/race/input.h"
#include "gameb/render/render.h"
#include "gameb/scene/scene.h"
#include "tests/gameb/platform/fresh.h"
#include "tests/gameb/platform/placeholder_calls.h"

using namespace VX_NS;

namespace {

// Checks the clocks that pace the game, the choice of display size and the hooks that a
// render-mode change calls and replaces. Nearly all the state is global, so tests set the globals
// they depend on first, then call one service and read the globals back. Where the virtual clock
// or the installed hooks matter, the body runs in a fresh process. VX_VCLOCK there gives the
// milliseconds that one clock read adds, which makes the expected times exact.
std::vector<std::string> calls() { return placeholder_calls(); }

TEST(GameClock, TimeUpdateAndTickSteps) {
  // The first millisecond read of the virtual clock gives 1000 + 234.
  in_fresh_process({{"VX_VCLOCK", "234"}}, [] {
    plat_mark_main_thread();
    g_vxGameClockFirst = 0;
    g_aVxGameClockStep[0] = 34;
    g_aVxGameClockStep[1] = 33;
    g_aVxGameClockStep[2] = 33;
    VxTimeUpdate();
    EXPECT_EQ(VxGetTimerState(), 1234u);
    // 1234 ms at 30 ticks a second is 37.02, cut to 37.
    EXPECT_EQ(g_vxTimerTicks, 37);
    EXPECT_EQ(VxTicks30FromMs(), 37);
    std::vector<uint32_t> times;
    for (int i = 0; i < 3; ++i) {
      VxSub10075150();
      times.push_back(VxGetTimerState());
    }
    // The step is chosen by the tick count modulo 3. Ticks 37 and 38 use entries 1 and 2, 33 ms
    // each, and tick 39 uses entry 0, 34 ms. Three ticks therefore take exactly 100 ms.
    EXPECT_EQ(times, (std::vector<uint32_t>{1267, 1300, 1334}));
    EXPECT_EQ(g_vxTimerTicks, 40);
  });
}

TEST(GameClock, MillisecondsFromTheCounterStartAtZero) {
  in_fresh_process({{"VX_VCLOCK", "5"}}, [] {
    plat_mark_main_thread();
    g_vxGameClockFirst = 1;
    // The first of the two reads becomes the zero point and the second is 5 ms later. The next
    // call reads once more and gives 10.
    EXPECT_EQ(VxSub10075020(), 5);  // the first call reads the counter twice
    EXPECT_EQ(VxSub10075020(), 10);
    EXPECT_EQ(g_vxGameClockFirst, 0u);
  });
}

TEST(FrameClock, FixedStepsAndFreeRunning) {
  s_tick_hz = 30;  // the desktop program's fixed tick
  g_vxFrameClockHz = 46875000;
  g_vxFlyStepDiv = 1000.0f;
  g_18ABDE0_64 = 0;
  // With the limit on, a step is a fixed 1/30 s whatever the real time: 46875000 / 30 = 1562500
  // counts.
  g_vxRaceBeginLimitOn = 1;
  VxReset_1002E13B();
  std::vector<int32_t> deltas;
  for (int i = 0; i < 4; ++i) {
    VxFrameClockStep();
    deltas.push_back(vx_block_106B7AC0);
  }
  // The deltas are whole milliseconds, and the fraction is carried: the four add up to 133, the
  // whole part of 4 * 33.33.
  EXPECT_EQ(deltas, (std::vector<int32_t>{33, 33, 33, 34}));
  // The fly step is the last delta over the divisor, 34 / 1000.
  EXPECT_FLOAT_EQ(g_vxRaceFlyStep, 0.034f);
  EXPECT_EQ(g_18ABDE0_64, 4u * 1562500u);

  g_vxRaceBeginLimitOn = 0;
  VxReset_1002E13B();
  EXPECT_EQ(g_vxRaceFlyStep, 0.0f);
  deltas.clear();
  for (int i = 0; i < 3; ++i) {
    g_vxPadReady = 0;
    VxFrameClockStep();
    deltas.push_back(vx_block_106B7AC0);
    EXPECT_EQ(g_vxPadReady, 1) << "each step reads the pads";
  }
  // The first step starts the count at the tick clock's value.
  EXPECT_EQ(deltas, (std::vector<int32_t>{166, 34, 33}));
  g_vxRaceBeginLimitOn = 0;
}

TEST(Display, ResolutionChoice) {
  VxGbiRectG_A7514 = 640;
  VxGbiRectG_A7518 = 480;
  // A known mode opens the display, any mode applies the default state.
  s_st.depth_mode = 0;
  EXPECT_EQ(VxGlideResSet(856, 480), 1);
  EXPECT_EQ(s_w, 856);
  EXPECT_EQ(s_st.depth_mode, 2u);
  EXPECT_EQ(g_scrW4, 856);
  s_st.depth_mode = 0;
  // 700x500 is not a known mode, so the display stays 856 wide while the rectangle and cue globals
  // still take the new size.
  EXPECT_EQ(VxGlideResSet(700, 500), 1);
  EXPECT_EQ(s_w, 856);
  EXPECT_EQ(s_st.depth_mode, 2u);
  EXPECT_EQ(VxGbiRectG_A7514, 700);
  EXPECT_EQ(g_vxRaceCueBase, 500);
  s_st.depth_mode = 0;
  EXPECT_EQ(VxGlideResSet(700, 500), 1);  // unchanged: only the default state
  EXPECT_EQ(s_w, 856);
  EXPECT_EQ(s_st.depth_mode, 2u);
}

std::vector<std::string> g_hooks;
void stop_hook(int32_t mode, int32_t w, int32_t h, int32_t, int32_t) {
  g_hooks.push_back("stop " + std::to_string(mode) + " " + std::to_string(w) + "x" + std::to_string(h));
}
void tex_shutdown() { g_hooks.push_back("texture shutdown"); }

TEST(Display, RenderModeStartStopsTheActiveModeFirst) {
  in_fresh_process({}, [] {
    VxGbiRectG_A7514 = 640;
    VxGbiRectG_A7518 = 480;
    VxRenderModeRestart(3);
    DAT_10b7352c = stop_hook;
    // The recorders go in after the restart, since the restart puts VxTex3dFreeAll in this slot
    // itself.
    g_18ED1E8 = tex_shutdown;
    vx_placeholder_reset();
    uint8_t vertices[64];
    g_pVxVtxOutBase = vertices;
    // An advanced pointer and a nonzero count make the reset of the vertex output visible.
    g_pVxVtxOut = vertices + 40;
    g_vxVtxOutCount = 5;
    DAT_10b73530 = nullptr;
    VxRenderModeStart(3, 1024, 768, 16, 60);
    // The stop hook is handed the new mode and size and runs before the texture shutdown. Both run
    // before the set-up replaces the shutdown hook.
    EXPECT_EQ(g_hooks, (std::vector<std::string>{"stop 3 1024x768", "texture shutdown"}));
    EXPECT_EQ(g_18ED1E8, VxTex3dFreeAll) << "the texture set-up ran";
    EXPECT_EQ(DAT_10b73530, VxFramePresent) << "the render-mode start hook ran";
    EXPECT_EQ(g_pVxVtxOut, vertices) << "the vertex output starts again";
    EXPECT_EQ(g_vxVtxOutCount, 0);
    EXPECT_EQ(g_vxRenderMode, 3);
    EXPECT_EQ(VxGbiRectG_A7514, 1024);
    EXPECT_EQ(s_w, 1024);  // the display opened at the new size
  });
}

TEST(Display, RenderModeRestartInstallsTheDriverFirst) {
  in_fresh_process({}, [] {
    vx_placeholder_reset();
    VxGlFlipHook = nullptr;
    DAT_10b73530 = nullptr;
    g_18ED1E8 = nullptr;
    VxRenderModeRestart(3);
    EXPECT_EQ(g_18ED1E8, VxTex3dFreeAll) << "the texture set-up ran";
    EXPECT_EQ(VxGlFlipHook, VxGlideFlipWait) << "the driver was installed";
    EXPECT_EQ(DAT_10b73530, VxFramePresent) << "the render-mode start hook ran";
  });
}

TEST(Services, RandomAndSetters) {
  g_vxRandomSeed = 1;
  EXPECT_EQ(VxRandom(), 16807u);
  // 16807 * 16807 is 282475249; keeping the low 28 bits takes off 268435456 and leaves 14039793.
  EXPECT_EQ(VxRandom(), 14039793u);
  EXPECT_EQ(VxSet_106E8A1C(5), 5);
  EXPECT_EQ(g_vx106E8A1C, 5);
  EXPECT_EQ(VxSet_106E8698(6), 6);
  EXPECT_EQ(g_vx106E8698, 6);
  EXPECT_EQ(VxScratchRingNull(), nullptr);
  for (auto f : {VxNop_1002CB3F, VxNop_1002CB44, VxNop_1002E136, VxNop_1002E2DE, VxNop_1002E2E3, VxNop_1002EBCC})
    EXPECT_EQ(f(-7), -7);
}

TEST(Services, FrameTimerRestartsOnTheCounter) {
  in_fresh_process({{"VX_VCLOCK", "1"}}, [] {
    plat_mark_main_thread();
    VxFrameTimer t{};
    VxX100751D0(&t);
    // The period is in microseconds and cut to a whole number, 33333.
    EXPECT_EQ(t.period, 1000000 / 30);
    EXPECT_EQ(t.period_copy, t.period);
    int64_t first = t.at;
    vx86_timer_restart(&t);
    // The restart reads the clock once, and one read adds 1 ms, or 1000 microseconds.
    EXPECT_EQ(t.at - first, 1000);
  });
}

TEST(Services, TextureQueueMutexAndLobbyTimer) {
  in_fresh_process({}, [] {
    // A nonzero start value shows that creating the mutex also clears this global.
    g_vx18A9878 = 7;
    VxMutexCreateAA0A0();
    EXPECT_NE(g_vx18AA0A0, 0u);
    EXPECT_EQ(g_vx18A9878, 0);
    // A wait of 0 ms returns 0 when the mutex is taken at once, so it has to be released before it
    // is closed.
    EXPECT_EQ(vx_os_wait(g_vx18AA0A0, 0), 0u);  // created unowned
    vx_os_release(g_vx18AA0A0);
    VxMutexCloseAA0A0();
    EXPECT_EQ(g_vx18AA0A0, 0u);
    vx_placeholder_reset();
    EXPECT_EQ(VxTimerStart(), 1);
    EXPECT_EQ(g_guardA, 1);  // the lobby timer runs
    ASSERT_NE(g_pVxDPlayCur, nullptr);
    EXPECT_NE(g_pVxDPlayCur->iface, 0u);  // on a new interface
    EXPECT_EQ(g_vxNetIfaceCount, 1);
  });
}

}  // namespace
