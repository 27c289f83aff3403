// The autopilot on the tests' synthetic track path.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "app/vx_rig.h"
#include "gameb/platform/window.h"
#include "gameb/race/car.h"
#include "gameb/race/path.h"
#include "gameb/race/track.h"
#include "tests/fixtures/gameb_track.h"

using namespace VX_NS;

namespace {

// Centre points every 20 units round the square (100, 100) - (300, 300),
// counter-clockwise from the middle of the bottom side, in nodes of five
// segments: node 0 runs along y = 100 from x = 200 to 300, node 1 up x = 300
// from y = 100 to 200, node 2 on to 300, node 3 along the top.
std::vector<std::array<float, 3>> square() {
  std::vector<std::array<float, 3>> c;
  for (int i = 5; i < 10; ++i) c.push_back({100.0f + 20.0f * float(i), 100, 0});
  for (int i = 0; i < 10; ++i) c.push_back({300, 100.0f + 20.0f * float(i), 0});
  for (int i = 0; i < 10; ++i) c.push_back({300.0f - 20.0f * float(i), 300, 0});
  for (int i = 0; i < 10; ++i) c.push_back({100, 300.0f - 20.0f * float(i), 0});
  for (int i = 0; i < 5; ++i) c.push_back({100.0f + 20.0f * float(i), 100, 0});
  return c;
}

struct Autopilot : testing::Test {
  VxTrackFixture track;
  VxCar& car = g_aVxRaceCar[0];
  void SetUp() override {
    memset(&car, 0, sizeof car);
    memset(&g_aVxRaceDriver[0], 0, sizeof g_aVxRaceDriver[0]);
    g_vxAuto = VxAutoState{};
    track.loop_path(square(), 10, 5);
  }
  void install() {
    track.install();
    g_aVxRaceDriver[0].car = &car;
  }
  const VxPathNode* node(int k) const {
    return reinterpret_cast<const VxPathNode*>(g_abVxTrkImage + track.node_at[k]);
  }
  // The car at (x, y) heading along (fx, fy), on entry seg of node k, moving
  // at speed along its heading.
  void place(float x, float y, float fx, float fy, int k, int seg, float speed) {
    car.mat[0] = fx, car.mat[1] = fy;
    car.mat[4] = -fy, car.mat[5] = fx;  // the side axis, to the left
    car.mat[10] = 1;
    car.mat[12] = x, car.mat[13] = y;
    car.velCopy[0] = fx * speed, car.velCopy[1] = fy * speed;
    car.pathNode = node(k);
    car.pathSeg = seg;
  }
  VxAutoWant want() {
    VxAutoWant w;
    plat_script_autopilot_want(0, &w);
    return w;
  }
};

bool same(const VxAutoWant& a, const VxAutoWant& b) {
  return a.accel == b.accel && a.reverse == b.reverse && a.left == b.left && a.right == b.right;
}

TEST_F(Autopilot, SteersToTheSideOfThePointAhead) {
  install();
  const struct {
    float x, y, fx, fy, speed;
    VxAutoWant want;
  } cases[] = {
      {200, 95, 1, 0, 5, {1, 0, 1, 0}},     // right of the path: the point ahead is to the left
      {200, 105, 1, 0, 5, {1, 0, 0, 1}},    // left of it
      {200, 100, 1, 0, 5, {1, 0, 0, 0}},    // on it
      {200, 100, 0, 1, 20, {1, 0, 0, 1}},   // across it: hard right, slow enough to keep going
      {200, 100, 0, 1, 30, {0, 0, 0, 1}},   // the same above 25: off the accelerator
      {200, 100, 0, -1, 30, {0, 0, 1, 0}},  // the other way across
  };
  for (const auto& c : cases) {
    place(c.x, c.y, c.fx, c.fy, 0, 0, c.speed);
    EXPECT_TRUE(same(want(), c.want)) << c.x << " " << c.y << " " << c.fx << " " << c.fy << " " << c.speed;
  }
}

TEST_F(Autopilot, WithoutACarOrPathSegmentItOnlyAccelerates) {
  install();
  g_aVxRaceDriver[0].car = nullptr;
  EXPECT_TRUE(same(want(), {1, 0, 0, 0}));
  g_aVxRaceDriver[0].car = &car;
  place(200, 95, 1, 0, 0, 0, 0);
  car.pathNode = nullptr;
  for (int i = 0; i < 60; ++i) EXPECT_TRUE(same(want(), {1, 0, 0, 0})) << "no stuck count without a path";
}

TEST_F(Autopilot, LooksAheadAcrossNodesPastShortcutsAndStopsAtAnEnd) {
  // From the last entry of node 0 at 30 m/s the point ahead lies 30 on:
  // (300, 120 + 20) on node 1; facing up from (290, 110) it is ahead and to
  // the right, a soft turn.
  install();
  place(290, 110, 0, 1, 0, 5, 30);
  EXPECT_TRUE(same(want(), {1, 0, 0, 1}));
  // With node 1 a shortcut whose second link is node 3, the walk jumps to
  // node 3's first entry (300, 300): straight ahead.
  track.nodes[1].flags = VX_PATH_SHORTCUT;
  track.nodes[1].alt = 3;
  install();
  place(290, 110, 0, 1, 0, 5, 30);
  EXPECT_TRUE(same(want(), {1, 0, 0, 0}));
  // Without a next node the walk stays on node 0's last entry (300, 100),
  // sharply right and behind: off the accelerator.
  track.nodes[1].flags = 0;
  track.nodes[0].next = -1;
  install();
  place(290, 110, 0, 1, 0, 5, 30);
  EXPECT_TRUE(same(want(), {0, 0, 0, 1}));
}

TEST_F(Autopilot, StuckOnThe46thSlowCallThenReversesWithTheSteeringSwapped) {
  install();
  place(200, 95, 1, 0, 0, 0, 1.5f);  // wants left, slow
  for (int i = 1; i <= 45; ++i) ASSERT_TRUE(same(want(), {1, 0, 1, 0})) << i;
  EXPECT_EQ(g_vxAuto.stuck[0], 45);
  EXPECT_TRUE(same(want(), {0, 1, 0, 1}));
  EXPECT_EQ(g_vxAuto.reverse[0], 39);
  EXPECT_EQ(g_vxAuto.stuck[0], 0);
  place(200, 95, 1, 0, 0, 0, 10);  // moving again: the reverse still runs out
  for (int left = 38; left >= 0; --left) {
    ASSERT_TRUE(same(want(), {0, 1, 0, 1})) << left;
    EXPECT_EQ(g_vxAuto.reverse[0], left);
  }
  EXPECT_TRUE(same(want(), {1, 0, 1, 0}));
  // A fast call between slow ones restarts the count.
  place(200, 95, 1, 0, 0, 0, 0);
  for (int i = 0; i < 40; ++i) want();
  place(200, 95, 1, 0, 0, 0, 3);
  want();
  EXPECT_EQ(g_vxAuto.stuck[0], 0);
}

std::vector<VxOsMessage> s_msgs;
int64_t keep(VxOsWindow*, uint32_t, uint64_t, uint64_t) { return 0; }
std::vector<std::pair<uint32_t, uint64_t>> keys_sent() {
  static VxOsWindow* w = vx_os_window_open(keep, 0, 0, "auto");
  (void)w;
  std::vector<std::pair<uint32_t, uint64_t>> out;
  VxOsMessage m;
  while (vx_os_peek(&m) && m.message != WM_QUIT) {
    vx_os_get(&m);
    out.push_back({m.message, m.wparam});
  }
  return out;
}

TEST_F(Autopilot, KeysGoOnlyOnChange) {
  keys_sent();
  typedef std::vector<std::pair<uint32_t, uint64_t>> Keys;
  VxAutoWant w{1, 0, 0, 0};
  plat_script_autopilot_keys(&w);
  EXPECT_EQ(keys_sent(), (Keys{{WM_KEYDOWN, 38}}));
  plat_script_autopilot_keys(&w);
  EXPECT_EQ(keys_sent(), Keys{});
  w = VxAutoWant{1, 0, 1, 0};
  plat_script_autopilot_keys(&w);
  EXPECT_EQ(keys_sent(), (Keys{{WM_KEYDOWN, 37}}));
  w = VxAutoWant{0, 1, 0, 1};
  plat_script_autopilot_keys(&w);
  EXPECT_EQ(keys_sent(), (Keys{{WM_KEYUP, 38}, {WM_KEYDOWN, 40}, {WM_KEYUP, 37}, {WM_KEYDOWN, 39}}));
  plat_script_autopilot_off();
  EXPECT_EQ(keys_sent(), (Keys{{WM_KEYUP, 40}, {WM_KEYUP, 39}}));
}

}  // namespace
