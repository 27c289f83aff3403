// Car control on the test car: a human car driven by key events through the
// bindings, the mirrored race, the mode-5 autopilot and the trackside camera
// choice; computer cars on a ring: a lap, the stuck-and-reverse manoeuvre,
// passing, the corridor scan and tracks whose links or distances would not
// end a walk.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/lu_tick.h"
#include "gameb/platform/input.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/window.h"
#include "gameb/race/car.h"
#include "gameb/race/carphys.h"
#include "gameb/race/control.h"
#include "gameb/race/engine.h"
#include "gameb/race/input.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/path.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/race/replay.h"
#include "gameb/race/rigidbody.h"
#include "gameb/race/vx_ctrlcfg.h"
#include "gameb/net/carstate.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/frame.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/world.h"
#include "tests/fixtures/gameb_car_run.h"
#include "tests/fixtures/gameb_tuning.h"

using namespace VX_NS;

namespace {

enum : int32_t { kUp = 0xC8, kLeft = 0xCB, kRight = 0xCD, kDown = 0xD0 };

float heading(const VxCar& c) { return std::atan2(c.mat[1], c.mat[0]); }

struct Control : testing::Test {
  VxCarRun run;
  VxCar& car(int i = 0) { return run.car(i); }

  // The cars on the flat plane, with the racing path of a ring of radius
  // 300 round (1000, 1000) (64 points, 12 to each side, 16 nodes).
  void start(uint32_t hz, int n, bool ai) {
    run.setup(hz, n, 1000, 700, 1.2f, ai);
    vx_test_control_tuning();
    run.track.loop_path(VxTrackFixture::ring(1000, 1000, 300, 64), 12, 4);
    run.track.install();
    g_vxRaceRules[3] = 1;
    g_vxRaceBeginDifficulty = 0;
    g_VxX06909B4 = 0;
    g_vxRaceCtl[VX_RC_REPLAY] = 0;
    g_aVxView[0].car = 0;
    g_vxMode0AA8B4 = 1;
    g_VxCamHold = g_VxCamHold2 = g_vxCamAltToggle = 0;
    g_vxCarResetRequest = 0;
    for (int i = 0; i < n; ++i) locate(car(i));
  }
  // Car 0 takes its input from the keyboard: the pad record of car 0 and the
  // first control record, with the release's keyboard defaults for steering,
  // accelerate, brake and reverse.
  void keyboard() {
    memset(g_VxCtrlDefaults, 0, sizeof g_VxCtrlDefaults);
    g_VxCtrlDefaults[0][0].code = kLeft;
    g_VxCtrlDefaults[0][1].code = kRight;
    g_VxCtrlDefaults[0][2].code = kUp;
    g_VxCtrlDefaults[0][3].code = 0x39;
    g_VxCtrlDefaults[0][4].code = kDown;
    VxCtrlCfgInit(&g_VxCtrlCfg);
    if (!g_pVxDik18ABDD0) FUN_100703d0();
    memset(g_plat_dik, 0, sizeof g_plat_dik);
    memset(g_aVxEntRecs, 0, sizeof g_aVxEntRecs);
    memset(&g_aVxEnts[0], 0, sizeof g_aVxEnts[0]);
    g_aVxEnts[0].pad = reinterpret_cast<uint8_t*>(g_aVxEntRecs);
    car().ctl = &g_aVxEnts[0];
    g_vxRaceNEntrant = 1;
    VxGameStepSet(VxRaceStep);
  }
  static void locate(VxCar& c) { VxCarRun::locate(c); }
  // One race tick: the input, then every car's control function.
  void tick(int n = 1) {
    for (int k = 0; k < n; ++k) {
      VxPadTranslateAll();
      run.control_tick();
    }
  }
  int node_index(const VxCar& c) const {
    for (size_t k = 0; k < run.track.node_at.size(); ++k)
      if (reinterpret_cast<const uint8_t*>(c.pathNode) == g_abVxTrkImage + run.track.node_at[k]) return int(k);
    return -1;
  }
};

TEST_F(Control, KeysDriveTheCarThroughTheBindings) {
  start(30, 1, false);
  keyboard();
  tick(90);  // settle
  const float x0 = car().mat[12];
  EXPECT_LT(run.speed(), 0.1f);
  g_plat_dik[kUp] = 0x80;
  tick(60);
  EXPECT_GT(run.speed(), 5.0f) << "UP accelerates";
  EXPECT_GT(car().mat[12] - x0, 5.0f);
  EXPECT_NEAR(heading(car()), 0.0f, 0.01f);
  g_plat_dik[kLeft] = 0x80;
  tick(1);
  EXPECT_EQ(g_aVxEnts[0].throttleAxis, -1.0f) << "LEFT selects full left";
  tick(29);
  EXPECT_GT(car().steer, 0.0f);
  const float turned = heading(car());
  EXPECT_GT(turned, 0.02f) << "to the left of +x";
  g_plat_dik[kLeft] = 0;
  g_plat_dik[kUp] = 0;

  // The mirrored race turns the other way.
  start(30, 1, false);
  keyboard();
  g_vxRaceBeginDifficulty = 1;
  tick(90);
  g_plat_dik[kUp] = 0x80;
  tick(60);
  g_plat_dik[kLeft] = 0x80;
  tick(30);
  EXPECT_LT(car().steer, 0.0f);
  EXPECT_NEAR(heading(car()), -turned, 0.005f);
  g_plat_dik[kLeft] = 0;
  g_plat_dik[kUp] = 0;
}

TEST_F(Control, AutopilotFollowsThePathAt27AndStops) {
  for (uint32_t hz : {30u, 60u}) {
    SCOPED_TRACE(hz);
    start(hz, 1, false);
    keyboard();
    g_vxRaceRules[3] = 5;
    tick(int(hz));
    EXPECT_NEAR(run.speed(), 27.0f, 0.3f);
    float tan[3];
    VxVec3Copy(tan, car().pathTan);
    EXPECT_GT(VxVec3Dot(car().body.state.vel, tan) / run.speed(), 0.99f) << "along the path";
    EXPECT_NEAR(std::hypot(car().mat[12] - 1000, car().mat[13] - 1000), 300.0f, 2.0f) << "on it";
    // From the first mark the speed is the distance left to the end.
    g_vxAutoMark = 0.0f;
    g_vxAutoEnd = car().pathDist + 12.0f;
    tick(1);
    EXPECT_NEAR(run.speed(), 12.0f - 27.0f / float(hz), 0.3f) << "less the tick's distance";
    EXPECT_TRUE(g_aVxEnts[0].flags & 0x80000);
    // Past the third mark it brakes to a stop.
    g_vxAutoMark2 = g_vxAutoMark3 = 0.0f;
    tick(2);
    EXPECT_LT(run.speed(), 0.5f);
    EXPECT_TRUE(g_aVxEnts[0].flags & 0x40000);
    vx_test_control_tuning();
  }
}

TEST_F(Control, TracksideCameraOfAWatchedCar) {
  for (uint32_t hz : {30u, 60u}) {
    SCOPED_TRACE(hz);
    start(hz, 1, false);
    keyboard();
    const float* p = car().mat + 12;
    run.track.cameras = {{p[0] + 5, p[1], -20}, {p[0] + 12, p[1], 0}, {p[0] + 20, p[1], 0}};  // the first too low
    run.track.install();
    g_vxRaceRules[3] = 4;  // a movie
    VxCamView* side = reinterpret_cast<VxCamView*>(car().cam[3]);
    tick(1);
    EXPECT_EQ(car().camCur, side);
    EXPECT_FLOAT_EQ(side->m[12], run.track.cameras[1][0]);
    car().tickFlag = 0;
    tick(1);
    EXPECT_EQ(car().tickFlag, 0) << "the same camera";
    // Out of range: back to the car's view 1, held 60 ticks at 30 Hz.
    VxEntSetPos(&car(), 1500, 1500, 1.2f);
    tick(1);
    EXPECT_EQ(car().camCur, car().cam[1]);
    EXPECT_EQ(car().tickFlag, 1);
    EXPECT_EQ(g_VxCamHold2, int32_t(60 * hz / 30));
    EXPECT_EQ(g_vxCamAltToggle, 1);
    tick(1);
    EXPECT_EQ(g_VxCamHold2, int32_t(60 * hz / 30) - 1);
    // A camera key holds the player's choice.
    car().ctl->flags |= 0x1000000;
    VxCtlHuman(&car());
    EXPECT_EQ(g_VxCamHold2, int32_t(450 * hz / 30));
    EXPECT_EQ(car().camCur, car().cam[0]);
    // Racing, a watched car drops the hold.
    g_vxRaceRules[3] = 1;
    tick(1);
    EXPECT_EQ(g_VxCamHold2, 0);
  }
}

TEST_F(Control, ComputerCarLapsTheRing) {
  start(30, 1, true);
  int advanced = 0, last = node_index(car());
  ASSERT_EQ(last, 0);
  float worst = 0.0f;
  int t = 0;
  for (; t < 3000 && advanced < 16; ++t) {
    tick();
    const int k = node_index(car());
    if (k >= 0 && k != last) {
      EXPECT_EQ(k, (last + 1) % 16) << "tick " << t;
      last = k;
      ++advanced;
    }
    worst = std::fmax(worst, std::fabs(std::hypot(car().mat[12] - 1000, car().mat[13] - 1000) - 300));
  }
  EXPECT_EQ(advanced, 16) << "a whole lap";
  EXPECT_LT(worst, 12.0f) << "on the road";
  EXPECT_GT(run.speed(), 5.0f);
}

TEST_F(Control, StuckCarReversesAtFullOppositeLock) {
  for (uint32_t hz : {30u, 60u}) {
    SCOPED_TRACE(hz);
    start(hz, 1, true);
    const auto n = [hz](int32_t ticks) { return ticks * int32_t(hz) / 30; };
    VxCar& c = car();
    int32_t& fwd = c.respawnWords[0];
    int32_t& rev = c.respawnWords[1];
    int32_t& rticks = c.respawnWords[2];
    int32_t& stuck = c.respawnHold;
    // One computer step from the start point, turned 0.5 rad off the path,
    // with the given counters and speed (straight up: nothing along the car).
    const auto step = [&](int32_t f, int32_t r, int32_t rt, int32_t s, float speed) {
      const float a = 0.5f;
      const float m[16] = {std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0, 1000, 700, 1.2f, 1};
      VxEntSetMatrix(&c, m);
      VxEntSetPos(&c, 1000, 700, 1.2f);
      VxEntSetVel(&c, 0, 0, 0);
      locate(c);
      c.velCopy[2] = speed;
      fwd = f, rev = r, rticks = rt, stuck = s;
      VxCtlAi(&c);
      return c.ctl->throttleAxis;
    };
    const float forward = step(0, 0, 0, n(30), 0.0f);  // stuck: the reverse starts
    ASSERT_NE(forward, 0.0f);
    EXPECT_EQ(rev, n(60));
    EXPECT_EQ(rticks, 0);
    EXPECT_EQ(stuck, 0);
    EXPECT_FALSE(c.ctl->flags & VX_CTL_REVERSE);
    const float lock = forward > 0 ? -1.0f : 1.0f;
    EXPECT_EQ(step(0, n(60), 0, 0, 2.0f), lock) << "full opposite lock";
    EXPECT_EQ(c.ctl->flags & (VX_CTL_THROTTLE | VX_CTL_REVERSE), VX_CTL_THROTTLE | VX_CTL_REVERSE);
    EXPECT_EQ(rev, n(60) - 1);
    EXPECT_EQ(rticks, 1);
    EXPECT_EQ(step(0, 9, n(150), 0, 2.0f), lock);
    EXPECT_EQ(step(0, 9, n(150) + 1, 0, 2.0f), -lock) << "flipped past 150";
    EXPECT_EQ(step(0, 9, n(270), 0, 2.0f), -lock);
    EXPECT_EQ(step(0, 9, n(270) + 1, 0, 2.0f), lock) << "restarted at 30 past 270";
    EXPECT_EQ(rticks, n(30) + 1);
    // Still not moving after 30 reverse ticks: forward again for 60.
    step(0, 9, n(30), 5, 0.0f);
    EXPECT_EQ(fwd, n(60));
    EXPECT_EQ(rticks, 0);
    EXPECT_EQ(stuck, 0);
    // The reverse lasts its 60 ticks; a moving car is not stuck.
    EXPECT_EQ(step(0, 1, 0, 0, 2.0f), lock);
    EXPECT_EQ(rev, 0);
    EXPECT_NEAR(step(0, 0, 0, n(30), 2.0f), forward, 0.05f) << "driving on";
    EXPECT_EQ(stuck, n(30) + 1);
    EXPECT_EQ(rev, 0);
    // After a respawn the stuck ticks start at -180.
    step(0, 0, 0, -n(180), 0.0f);
    EXPECT_EQ(stuck, -n(180) + 1);
  }
}

TEST_F(Control, PassingShiftsTheOffsetUpToFive) {
  start(30, 2, true);
  VxCar& c = car();
  VxCar& other = car(1);
  const float lap = run.track.length;
  struct Case {
    float ahead, side, offset;
  };
  const Case cases[] = {
      {45, 0, 5},  {72, 0, 2},     {9, 0, 5},     {72, 4, 2},       {45, 4, 5},
      {100, 0, 77}, {-20, 0, 77},  {0, 0, 77},    {lap + 45, 0, 5},
  };
  for (const Case& k : cases) {
    VxEntSetPos(&c, 1000, 700, 1.2f);
    VxEntSetVel(&c, 0, 0, 0);
    locate(c);
    VxCarPathEval(&c);
    other.pathDist = c.pathDist + k.ahead;
    other.sideOffset = k.side;
    c.aiOffset = 77;
    VxCtlAi(&c);
    EXPECT_NEAR(c.aiOffset, k.offset, 0.05f) << k.ahead << " " << k.side;
  }
}

// A straight path along x from (100, 1000), one 20-unit segment per node,
// ten nodes; entry k of the scan is node k's first entry.
struct Corridor : Control {
  void build(float shift2) {
    start(30, 1, true);
    run.track.nodes.clear();
    for (int k = 0; k < 10; ++k) {
      VxTrackFixture::Node n;
      for (int e = 0; e < 2; ++e) {
        const float x = 100 + 20.0f * float(k + e), y = 1000 + (k + e == 2 ? shift2 : 0.0f);
        VxPathEntry p{};
        p.left[0] = p.centre[0] = p.right[0] = x;
        p.left[1] = y + 10, p.centre[1] = y, p.right[1] = y - 10;
        p.dist = 200 - 20.0f * float(k + e);
        n.entries.push_back(p);
      }
      n.next = k + 1 < 10 ? k + 1 : -1;
      run.track.nodes.push_back(n);
    }
    run.track.first = 0;
    run.track.length = 200;
  }
  const VxPathNode* node(int k) { return reinterpret_cast<const VxPathNode*>(g_abVxTrkImage + run.track.node_at[k]); }
};

TEST_F(Corridor, ScanFindsTheDeepestVisibleEntry) {
  build(0);
  run.track.install();
  VxEntSetPos(&car(), 100, 1000, 1.2f);
  EXPECT_EQ(VxAiScanCorridor(&car(), 0, 0, node(0)), 1);
  EXPECT_EQ(g_vxAiScanDepth, 8);
  EXPECT_FLOAT_EQ(g_vxAiScanAim[0], 260);
  EXPECT_FLOAT_EQ(g_vxAiScanAim2[0], 200) << "the centre at depth 5";
  EXPECT_FLOAT_EQ(g_aVxAiScanA[3][1], 1006) << "inset B of depth 3";
  EXPECT_FLOAT_EQ(g_aVxAiScanB[3][0], 160);
}

TEST_F(Corridor, BlockedGateStopsTheBestDepthButNotTheScan) {
  build(60);  // the gate at depth 2 lies far off the line of sight
  run.track.install();
  VxEntSetPos(&car(), 100, 1000, 1.2f);
  memset(g_aScanCentre, 0, sizeof g_aScanCentre);
  EXPECT_EQ(VxAiScanCorridor(&car(), 0, 0, node(0)), 1);
  // Depth 2 tests no gate; every deeper line misses depth 2's gate.
  EXPECT_EQ(g_vxAiScanDepth, 2);
  EXPECT_FLOAT_EQ(g_vxAiScanAim[0], 140);
  EXPECT_FLOAT_EQ(g_aScanCentre[8][0], 260) << "the scan went on to depth 8";
  EXPECT_FLOAT_EQ(g_aScanCentre[8][1], 1000);
}

TEST_F(Corridor, LinksAndDistancesThatNeverEndAWalkStillReturn) {
  struct Case {
    const char* what;
    void (*shape)(VxTrackFixture&);
  };
  const Case cases[] = {
      {"equal distances", [](VxTrackFixture& t) {
         for (auto& n : t.nodes)
           for (auto& e : n.entries) e.dist = 500;
       }},
      {"a sibling cycle at every node end", [](VxTrackFixture& t) {
         for (int k = 0; k + 1 < int(t.nodes.size()); ++k) t.nodes[k].alt = k + 1;
         t.nodes.back().alt = 0;
       }},
      {"a node that is its own sibling", [](VxTrackFixture& t) { t.nodes[1].alt = 1; }},
      {"a path that loops on itself", [](VxTrackFixture& t) { t.nodes[2].next = 1; }},
      {"a shortcut chain", [](VxTrackFixture& t) {
         for (int k = 1; k < int(t.nodes.size()); ++k) t.nodes[k].flags = VX_PATH_SHORTCUT, t.nodes[k].alt = k;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build(0);
    c.shape(run.track);
    run.track.install();
    VxEntSetPos(&car(), 105, 1000, 1.2f);
    VxEntSetVel(&car(), 20, 0, 0);
    car().pathNode = nullptr;
    car().pathDist = 0;
    locate(car());
    ASSERT_NE(car().pathNode, nullptr);
    VxCtlAi(&car());
    for (float a : car().aiAim) EXPECT_TRUE(std::isfinite(a));
    EXPECT_LE(g_vxAiScanDepth, 8);
  }
}

}  // namespace

namespace {

// FNV-1a 64 of slot 0's records.
uint64_t slot0_hash() {
  uint64_t h = 0xCBF29CE484222325ull;
  const uint8_t* p = VxReplayGetBuf();
  for (uint32_t i = 0; i < VxReplayGetSize(); ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

}  // namespace

// A time attack from race-go: the car step records car 0 every tick (UP, then
// UP and LEFT), the end of the tick counts the record; two runs record alike,
// and the newest record is where the car was.
TEST_F(Control, ATimeAttackRecordsAlikeTwice) {
  uint64_t hash[2] = {};
  for (uint64_t& h : hash) {
    start(30, 1, false);
    keyboard();
    tick(30);  // settle
    g_vxRaceRules[3] = 2;
    VxReplayReset();
    VxSet_1006AA90();  // what the start input does at race-go in a time attack
    g_plat_dik[kUp] = 0x80;
    float before[2] = {};
    for (int t = 0; t < 120; ++t) {
      if (t == 60) g_plat_dik[kLeft] = 0x80;
      before[0] = car().body.state.pos[0], before[1] = car().body.state.pos[1];
      tick();
      VxReplayAdvance();
    }
    g_plat_dik[kUp] = g_plat_dik[kLeft] = 0;
    ASSERT_EQ(g_VxReplayCount[0], 120);
    VxCarState last;
    VxFixDecodeRecord_10007AA0(&last, reinterpret_cast<const VxReplayRec*>(VxReplayGetBuf()) + 119);
    // Recorded as the car step began: where the last tick started.
    EXPECT_NEAR(last.f[4], before[0], 0.01f);
    EXPECT_NEAR(last.f[5], before[1], 0.01f);
    EXPECT_GT(car().body.state.pos[0] - before[0], 0.3f) << "the car was driving";
    h = slot0_hash();
  }
  EXPECT_EQ(hash[0], hash[1]);
  g_vxRaceRules[3] = 1;
  VxReplayReset();
}
