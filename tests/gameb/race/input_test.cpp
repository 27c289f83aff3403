// The input poll over the emulated keyboard, joystick and mouse: binding
// codes on their devices, edges, the action word and car 0's pad record,
// analog steering and throttle, the pad translation, pause and race-go
// requests, the function keys, the cheat ring and the benchmark's end.
#include "gameb/net/session.h"
#include "gameb/race/input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gameb/frontend/nav.h"
#include "gameb/net/net.h"
#include "gameb/platform/input.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/placeholder.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/window.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/race/replay.h"
#include "gameb/race/vx_ctrlcfg.h"
#include "gameb/scene/frame.h"
#include "gameb/scene/hud.h"
#include "gameb/scene/scene.h"
#include "tests/gameb/platform/fresh.h"

using namespace VX_NS;

namespace {

// Joystick positions for VX_PADFAKE over the poll's -128..128 range.
std::string stick(int32_t x, int32_t y, uint32_t buttons = 0) {
  char s[64];
  snprintf(s, sizeof s, "%.7f,%.7f,0,%x", x / 128.0, y / 128.0, buttons);
  return s;
}

struct Poll : testing::Test {
  void SetUp() override {
    memset(&g_VxCtrlCfg, 0, sizeof g_VxCtrlCfg);
    g_VxCtrlCfg.force_feedback = 1;
    use(0);
    if (!g_pVxDik18ABDD0) FUN_100703d0();
    if (!g_pVxAA2E80) Ctl71FC0_fn();
    memset(g_plat_dik, 0, sizeof g_plat_dik);
    memset(g_vxMouseDivTable, 0, sizeof g_vxMouseDivTable);
    VxSub100770C0();
    g_vxRaceRules[3] = 1;
    g_VxX06909B4 = 0;
    g_vxRaceCtl[VX_RC_REPLAY] = 0;
    g_demoFlag = 0;
    g_vxRaceNet = 0;
    g_vxRaceTick = 0;
    g_vxPauseRequest = g_vxRaceStartRequest = 0;
    unsetenv("VX_PADFAKE");
    vx_placeholder_reset();
  }
  void TearDown() override { unsetenv("VX_PADFAKE"); }
  // Makes table `device` active; a joystick table opens the joystick.
  static void use(int32_t device) {
    g_VxCtrlCfg.device = device;
    g_VxCtrlCfg.active = g_VxCtrlCfg.tables[device];
    if (device == 1 || device == 2) {
      ASSERT_EQ(VxFfbInit(), device);
    }
  }
  static void bind(int32_t action, uint16_t code) { g_VxCtrlCfg.active[action].code = code; }
  static void key(int32_t scan, bool down) { g_plat_dik[scan] = down ? 0x80 : 0; }
  static uint32_t poll(int32_t* steer = nullptr, int32_t* throttle = nullptr) {
    return uint32_t(VxInputPoll(steer, throttle));
  }
};

TEST_F(Poll, BindingCodesFireOnTheirOwnDevice) {
  struct Case {
    int32_t device;
    uint16_t code;
    int32_t x, y;      // joystick stick (read with tables 1 and 2)
    uint32_t buttons;  // joystick buttons
    int32_t mouse_dx;  // mouse movement, divisor 100
    int32_t mouse_button;
    int32_t scan;      // key held
    bool fires;
  };
  const Case cases[] = {
      {1, 0x8000, -51, 0, 0, 0, 0, 0, true},   // X below -50
      {1, 0x8000, -50, 0, 0, 0, 0, 0, false},
      {1, 0x8100, 50, 0, 0, 0, 0, 0, false},   // X above +50
      {1, 0x8100, 51, 0, 0, 0, 0, 0, true},
      {1, 0x8300, 0, 64, 0, 0, 0, 0, true},    // Y above
      {1, 0x8200, 0, 64, 0, 0, 0, 0, false},
      {0, 0x8000, -128, 0, 0, 0, 0, 0, false},  // the keyboard table reads no joystick
      {1, 0x0105, 0, 0, 1u << 5, 0, 0, 0, true},
      {1, 0x0104, 0, 0, 1u << 5, 0, 0, 0, false},
      {1, 0x01FF, 0, 0, 0xFFFF, 0, 0, 0, false},  // past the 128 buttons
      {2, 0x1E, 0, 0, 0, 0, 0, 0x1E, true},       // a key in a joystick table
      {3, 0x8700, 0, 0, 0, 60, 0, 0, true},       // scaled mouse X 76
      {3, 0x8600, 0, 0, 0, 60, 0, 0, false},
      {3, 0x8600, 0, 0, 0, -60, 0, 0, true},
      {3, 0x0300, 0, 0, 0, 0, 1, 0, true},
      {3, 0x0304, 0, 0, 0, 0, 1, 0, false},       // past the four mouse buttons
      {3, 0x03FF, 0, 0, 0, 0, 1, 0, false},
      {0, 0x1E, 0, 0, 0, 0, 0, 0x1E, true},
      {0, 0x1E, 0, 0, 0, 0, 0, 0x1F, false},
      {0, 0x0000, 0, 0, 0, 0, 0, 0x00, false},    // unbound; scan code 0 reads up
      {0, 0x0200, 0, 0, 0, 0, 1, 0x00, false},    // no device
      {0, 0x9000, 0, 0, 0, 0, 1, 0x00, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "device " << c.device << " code 0x" << std::hex << c.code);
    memset(&g_VxCtrlCfg.tables, 0, sizeof g_VxCtrlCfg.tables);
    use(c.device);
    bind(5, c.code);  // action 5 sets 0x20 while down
    setenv("VX_PADFAKE", stick(c.x, c.y, c.buttons).c_str(), 1);
    g_vxMouseDivTable[0] = 100;
    VxSub100770C0();
    memset(g_plat_dik, 0, sizeof g_plat_dik);
    if (c.scan) key(c.scan, true);
    g_plat_dik[0] = 0x80;
    poll();
    if (c.mouse_dx) plat_mouse_move(c.mouse_dx, 0);
    if (c.mouse_button) plat_mouse_button(1);
    EXPECT_EQ((poll() & 0x20) != 0, c.fires);
    plat_mouse_button(0);
    poll();
  }
}

TEST_F(Poll, JustPressedOnTheFirstOfTwoPollsAndAlternateKeys) {
  bind(8, 0x1E);  // action 8: 0x100 when just pressed
  g_VxCtrlCfg.active[8].alt[0] = 0x1F;
  g_VxCtrlCfg.active[8].alt[1] = 0x1E1;  // above 255: none
  EXPECT_EQ(poll() & 0x100, 0u);
  key(0x1E, true);
  EXPECT_EQ(poll() & 0x100, 0x100u);
  EXPECT_EQ(poll() & 0x100, 0u) << "still held";
  key(0x1E, false);
  EXPECT_EQ(poll() & 0x100, 0u);
  key(0x1F, true);
  EXPECT_EQ(poll() & 0x100, 0x100u) << "the alternate key";
  EXPECT_EQ(poll() & 0x100, 0u);
  key(0x1F, false);
  key(0xE1, true);
  EXPECT_EQ(poll() & 0x100, 0u);
  // Mouse button edges are per source too.
  use(3);
  bind(8, 0x0300);
  poll();
  plat_mouse_button(1);
  EXPECT_EQ(poll() & 0x100, 0x100u);
  EXPECT_EQ(poll() & 0x100, 0u);
  plat_mouse_button(0);
}

TEST_F(Poll, PadRecordOfAccelerateReverseSteerAndButtons) {
  bind(0, 0xCB);  // left
  bind(1, 0xCD);  // right
  bind(2, 0xC8);  // accelerate
  bind(3, 0x39);  // brake
  bind(4, 0xD0);  // reverse
  bind(5, 0x13);
  bind(14, 0x1C);
  struct Case {
    std::vector<int32_t> keys;
    uint8_t hi, lo;
    int8_t y;
  };
  const Case cases[] = {
      {{0xC8}, 0x88, 0, 80},
      {{0xD0}, 0x84, 0, -80},
      {{0xC8, 0xD0}, 0x8C, 0, -80},
      {{0xCB}, 0x02, 0, 0},
      {{0xCD, 0x39}, 0x41, 0, 0},
      {{0x13}, 0x00, 0x10, 0},
      {{0x1C}, 0x10, 0, 0},  // action 14 just pressed: Start
  };
  for (const Case& c : cases) {
    memset(g_plat_dik, 0, sizeof g_plat_dik);
    poll();
    for (int32_t k : c.keys) key(k, true);
    VxPadRec pad{};
    VxPadPackButtons(&pad);
    EXPECT_EQ(pad.buttons[1], c.hi) << c.keys[0];
    EXPECT_EQ(pad.buttons[0], c.lo) << c.keys[0];
    EXPECT_EQ(pad.y, c.y) << c.keys[0];
    EXPECT_EQ(pad.x, 0);
  }
  g_vxRaceRules[3] = 5;  // the demo modes drop the steering
  memset(g_plat_dik, 0, sizeof g_plat_dik);
  key(0xCB, true);
  EXPECT_EQ(poll() & 3, 0u);
}

TEST_F(Poll, AnalogSteeringAndThrottleTowardZero) {
  use(1);
  struct Case {
    uint16_t left, right, accel;
    int32_t x, y;
    int32_t steer, throttle;
  };
  const Case cases[] = {
      {0x8000, 0, 0, -100, 0, -62, 0},       // even code, negative value: v * 80 / 128
      {0x8000, 0, 0, 100, 0, 0, 0},
      {0, 0x8100, 0, 100, 0, 62, 0},
      {0, 0x8000, 0, -100, 0, 62, 0},        // action 1 steers positive
      {0x8000, 0x8100, 0, 100, 0, 62, 0},    // action 1 overrides
      {0, 0, 0x8300, 0, 100, 0, 62},         // odd code: v * 80 / 128
      {0, 0, 0x8200, 0, -100, 0, 62},        // even code: v * -80 / 128
      {0, 0, 0x8200, 0, -1, 0, 0},           // truncated toward zero
      {0, 0, 0x8300, 0, -100, 0, 0},
  };
  for (const Case& c : cases) {
    bind(0, c.left);
    bind(1, c.right);
    bind(2, c.accel);
    setenv("VX_PADFAKE", stick(c.x, c.y).c_str(), 1);
    int32_t steer = 99, throttle = 99;
    poll(&steer, &throttle);
    EXPECT_EQ(steer, c.steer) << c.x << " " << c.y;
    EXPECT_EQ(throttle, c.throttle) << c.x << " " << c.y;
  }
}

TEST_F(Poll, MouseDivisorZeroScalesToNothing) {
  use(3);
  bind(5, 0x8700);
  g_vxMouseDivTable[0] = 0;
  poll();
  plat_mouse_move(100000, 0);
  EXPECT_EQ(poll() & 0x20, 0u);
  EXPECT_EQ(g_aVxMouseRec[g_vxMouseCur & 1].scaled[0], 0);
  // A divisor of 10: the scaled value saturates and the sum is held at it.
  g_vxMouseDivTable[0] = 10;
  VxSub100770C0();
  poll();
  plat_mouse_move(25, -4);
  EXPECT_EQ(poll() & 0x20, 0x20u);
  const VxMouseRec& m = g_aVxMouseRec[g_vxMouseCur & 1];
  EXPECT_EQ(m.scaled[0], 128);
  EXPECT_EQ(m.acc[0], 10);
  EXPECT_EQ(m.scaled[1], -51);
  EXPECT_EQ(m.acc[1], -4);
}

TEST_F(Poll, PadTranslation) {
  VxPadRec pad{};
  VxCarCtl ctl{};
  ctl.pad = reinterpret_cast<uint8_t*>(&pad);
  g_vxPadScale = 1.0f / 80.0f;
  // No pad: the record is cleared and the flag set.
  pad = {{0x00, 0x80}, 40, -70, 8, 0};
  VxPadTranslate(&ctl);
  EXPECT_EQ(ctl.padKind, 1u);
  EXPECT_EQ(ctl.flags, 0u);
  EXPECT_EQ(pad.x, 0);
  EXPECT_EQ(ctl.steer, 0.0f);
  // A and a stick pulled back; B; the D-pad's left alone steers -80.
  pad = {{VX_PAD_L | VX_PAD_CUP, (VX_PAD_A | VX_PAD_B | VX_PAD_LEFT) >> 8}, 40, -70, 0, 0};
  VxGameStepFn old = VxGameStepSet([] { return 1; });
  VxPadTranslate(&ctl);
  EXPECT_EQ(ctl.padKind, 0u);
  EXPECT_EQ(ctl.flags, 0x4u | 0x10 | 0x20 | 0x100 | 0x1000 | 0x10000 | 0x20000 | 0x80000 | 0x1000000);
  EXPECT_EQ(ctl.steerValue, -80);
  EXPECT_FLOAT_EQ(ctl.steer, 0.5f);
  EXPECT_FLOAT_EQ(ctl.axis2, -70.0f / 80.0f);
  EXPECT_FLOAT_EQ(ctl.throttleAxis, -1.0f);
  // L and R add their race bits only in the race step.
  VxGameStepSet(VxRaceStep);
  pad = {{VX_PAD_L | VX_PAD_R, 0}, 0, 0, 0, 0};
  VxPadTranslate(&ctl);
  EXPECT_EQ(ctl.flags, 0x1000u | 0x2000 | 0x200000 | 0x100000);
  // An axis binding of the steering takes the stick.
  g_VxCtrlCfg.active[1].code = 0x8100;
  pad = {{0, VX_PAD_LEFT >> 8}, 33, 0, 0, 0};
  VxPadTranslate(&ctl);
  EXPECT_EQ(ctl.steerValue, 33);
  VxGameStepSet(old);
}

TEST_F(Poll, PauseInANetworkRaceArmsTheBeacon) {
  bind(15, 0x01);
  g_vxRaceNet = 1;
  g_vxRaceTick = 1;
  g_CBE8 = 3;  // car 0 has laps left
  g_vx22AAF4 = 0;
  poll();
  key(0x01, true);
  EXPECT_NE(poll(), 0x4000u);
  EXPECT_EQ(g_vxPauseRequest, 0);
  EXPECT_EQ(g_vx22AAF4, 1);  // the finish beacon armed
  key(0x01, false);
  poll();
  g_vxRaceNet = 0;  // a local race pauses
  key(0x01, true);
  EXPECT_EQ(poll(), 0x4000u);
  EXPECT_EQ(g_vxPauseRequest, 1);
  EXPECT_EQ(g_VxX18ABAD0, 0x4000u);
  EXPECT_EQ(g_vx22AAF4, 1);
}

TEST_F(Poll, RaceGoRequests) {
  bind(16, 0x39);
  struct Case {
    int32_t mode, net, paused;
    int32_t request, tick, recording, send_ready;
  };
  const Case cases[] = {
      {1, 0, 0, 1, 1, 0, 0},
      {2, 0, 0, 1, 1, 1, 0},  // time attack switches recording on
      {4, 0, 0, 0, 0, 0, 0},
      {5, 0, 0, 0, 0, 0, 0},
      {2, 0, 1, 0, 0, 0, 0},
      {1, 1, 0, 1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    g_vxRaceRules[3] = c.mode;
    g_vxRaceNet = c.net;
    g_VxX06909B4 = c.paused;
    g_vxRaceTick = 0;
    g_vxRaceStartRequest = 0;
    g_VxReplayOn = 0;
    g_vxNetSendReady = 0;
    key(0x39, false);
    poll();
    key(0x39, true);
    poll();
    EXPECT_EQ(g_vxRaceStartRequest, c.request) << c.mode;
    EXPECT_EQ(g_vxRaceTick, c.tick) << c.mode;
    EXPECT_EQ(g_VxReplayOn, c.recording) << c.mode;
    EXPECT_EQ(g_vxNetSendReady, c.send_ready) << c.mode;
  }
}

TEST_F(Poll, FunctionKeysFlipTheirSwitches) {
  int32_t* const sw[6] = {&g_vx0BCBF4, &g_vx100BCBF0, &DAT_100bcbf8, &DAT_100bcbfc, &g_vx100BCC00, &DAT_100bcc04};
  for (int32_t i = 0; i < 6; ++i) {
    const int32_t before = *sw[i];
    key(VX_DIK_F5 + i, true);
    poll();
    poll();  // held: one flip
    EXPECT_EQ(*sw[i], !before) << "F" << 5 + i;
    key(VX_DIK_F5 + i, false);
    poll();
  }
}

TEST_F(Poll, PausedRaceWord) {
  bind(12, 0x10);
  bind(14, 0x11);
  bind(2, 0xC8);
  g_VxX06909B4 = 1;
  poll();
  key(0x10, true);
  key(0x11, true);
  key(0xC8, true);
  EXPECT_EQ(poll(), 0x9004u);
  EXPECT_EQ(poll(), 0u) << "only presses count while paused";
}

TEST(Cheats, ACodeTypedAcrossTheRingsWrapMatches) {
  static std::vector<int32_t> hits;
  hits.clear();
  memset(g_aVxCheatTable, 0, sizeof g_aVxCheatTable);
  g_aVxCheatTable[0] = {[](int32_t n) { hits.push_back(n); }, "GHOST"};
  g_aVxCheatTable[1] = {[](int32_t n) { hits.push_back(100 + n); }, "HOST"};
  g_aVxCheatTable[2] = {[](int32_t n) { hits.push_back(200 + n); }, "XGHOST"};
  memset(g_aVxKeyRing, 0, sizeof g_aVxKeyRing);
  const char* typed = "GHOST";
  g_vxKeyRingPos = 30;
  for (const char* p = typed; *p; ++p) g_aVxKeyRing[g_vxKeyRingPos++ & 31] = uint8_t(*p);
  EXPECT_EQ(g_vxKeyRingPos, 35);
  VxCheatCodeScan();
  EXPECT_EQ(hits, (std::vector<int32_t>{5, 104}));
  hits.clear();
  g_vxKeyRingPos = 3;  // the same position below 32
  VxCheatCodeScan();
  EXPECT_EQ(hits, (std::vector<int32_t>{5, 104}));
  // An empty text calls its handler at every scan.
  g_aVxCheatTable[3] = {[](int32_t n) { hits.push_back(300 + n); }, ""};
  hits.clear();
  g_aVxKeyRing[2] = 'X';
  VxCheatCodeScan();
  EXPECT_EQ(hits, (std::vector<int32_t>{300}));
}

TEST(Benchmark, The441stPollPrintsTheRateAndExits) {
  // The clock does not move for an unmarked thread: no time, no division.
  expect_exit_status(
      {{"VX_VCLOCK", "10"}},
      [] {
        FUN_100703d0();
        g_demoFlag = 1;
        g_vxPollCount = 0;
        for (int i = 1; i <= 440; ++i) {
          const uint32_t w = uint32_t(VxInputPoll(nullptr, nullptr));
          if (i == 1 && w != 0x400) _exit(2);
          if (i == 59 && w != 0) _exit(3);
          if (i == 60 && w != 4) _exit(4);
        }
        if (!g_VxFpsGuard) _exit(5);
        VxInputPoll(nullptr, nullptr);
        _exit(0);
      },
      1, "fps = 0\\.00\n");
  expect_exit_status(
      {{"VX_VCLOCK", "10"}},
      [] {
        plat_mark_main_thread();
        FUN_100703d0();
        g_demoFlag = 1;
        g_vxPollCount = 0;
        for (int i = 1; i <= 441; ++i) {
          VxInputPoll(nullptr, nullptr);
          ++g_vxAppFrames;
        }
        _exit(0);
      },
      1, "fps = [1-9][0-9]*\\.[0-9][0-9]\n");
}

}  // namespace
