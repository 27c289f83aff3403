// The chase camera's tick: the same motion per second at 30 and 60 ticks a
// second, and the pull-in in front of a wall hiding the car.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "app/lu_tick.h"
#include "gameb/race/car.h"
#include "gameb/race/collide.h"
#include "gameb/race/race.h"
#include "gameb/scene/scene.h"

using namespace VX_NS;

namespace {

// Camera tuning by byte offset: smoothing 0.2 per tick, a swing from the
// velocity, an orbit of radius 8, a zoom toward 3 units ahead.
void set_tuning(void) {
  memset(g_aVxCamK, 0, sizeof g_aVxCamK);
  const struct {
    int off;
    float v;
  } k[] = {{0x04, 0.1f}, {0x08, 1.0f},  {0x18, 8.0f},  {0x1C, 8.0f},  {0x24, 0.5f}, {0x28, 1.0f},
           {0x2C, 3.0f}, {0x30, 10.0f}, {0x34, 0.1f},  {0x38, 4.0f},  {0x3C, 0.1f}, {0x40, 0.01f},
           {0x44, 5.0f}, {0x48, 10.0f}, {0x4C, 0.2f},  {0x50, 0.8f},  {0x58, 1.0f}, {0x5C, 1.0f},
           {0x60, 0.01f}, {0x64, 1.0f}, {0x68, 0.3f},  {0x78, 0.01f}, {0x7C, 50.0f}};
  for (const auto& c : k) g_aVxCamK[c.off / 4] = c.v;
  g_VxCamScale = 1.0f;
}

struct Rig {
  std::unique_ptr<VxCar> car = std::make_unique<VxCar>();
  VxCamView* view(int i) { return reinterpret_cast<VxCamView*>(car->cam[i]); }
  // A car at p facing forward f (z up), moving at 20 units a second.
  void place(float x, float y, float fx, float fy) {
    memset(car.get(), 0, sizeof *car);
    float* m = car->mat;
    m[0] = fx, m[1] = fy;
    m[4] = fy, m[5] = -fx;
    m[10] = 1.0f;
    m[12] = x, m[13] = y, m[15] = 1.0f;
    car->body.state.vel[0] = 20.0f;
  }
  void turn(float fx, float fy) {
    float* m = car->mat;
    m[0] = fx, m[1] = fy, m[4] = fy, m[5] = -fx;
  }
};

class Chase : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_hz_ = s_tick_hz;
    set_tuning();
    memset(g_vxRaceCtl, 0, sizeof g_vxRaceCtl);
    g_vxRaceRules[3] = 0;
    g_vxMode0AA8B4 = 1;
    g_VxCamHold = g_VxCamHold2 = 0;
    VxCollRespReset();
  }
  void TearDown() override { s_tick_hz = saved_hz_; }
  uint32_t saved_hz_;
};

// The chase position relative to the car, after a turn of 90 degrees, at
// the given tick rate and seconds.
void track_turn(uint32_t hz, float seconds, float out[3], float* zoom) {
  s_tick_hz = hz;
  Rig r;
  r.place(100.0f, 100.0f, 0.0f, 1.0f);
  VxCamFrameInitB(r.car.get());
  for (int i = 0; i < 20; ++i) VxCamChaseStep(r.car.get());
  r.turn(1.0f, 0.0f);
  const int ticks = int(seconds * float(hz) + 0.5f);
  for (int i = 0; i < ticks; ++i) VxCamChaseStep(r.car.get());
  for (int i = 0; i < 3; ++i) out[i] = r.view(1)->m[12 + i] - r.car->mat[12 + i];
  *zoom = reinterpret_cast<float*>(r.car->chase)[2];
}

}  // namespace

TEST_F(Chase, SixtyTicksASecondMoveAsThirtyDo) {
  for (float seconds : {0.2f, 0.5f, 1.0f}) {
    float a[3], b[3], za, zb;
    track_turn(30, seconds, a, &za);
    track_turn(60, seconds, b, &zb);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 0.15f) << "axis " << i << " at " << seconds << " s";
    EXPECT_NEAR(za, zb, 0.06f) << seconds;
  }
  // The orbit has swung behind the turned car by then.
  float a[3], za;
  track_turn(60, 3.0f, a, &za);
  EXPECT_LT(a[0], -6.0f);
  EXPECT_NEAR(a[1], 0.0f, 0.5f);
  EXPECT_FLOAT_EQ(za, 3.0f);
}

TEST_F(Chase, RowsLookFromThePositionToTheLookAtPoint) {
  s_tick_hz = 30;
  Rig r;
  r.place(100.0f, 100.0f, 0.0f, 1.0f);
  VxCamFrameInitB(r.car.get());
  VxCamChaseStep(r.car.get());
  const float* m = r.view(1)->m;
  const float* at = reinterpret_cast<const float*>(r.car->chase) + 3;
  float d[3] = {at[0] - m[12], at[1] - m[13], at[2] - m[14]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[i], d[i] / len, 1e-5f);
  EXPECT_NEAR(m[4 + 2], 0.0f, 1e-6f);  // right stays level
  EXPECT_NEAR(m[0] * m[8] + m[1] * m[9] + m[2] * m[10], 0.0f, 1e-5f);
  EXPECT_EQ(r.car->camSecond, r.car->camCur);
  // Mirror: looking back from above the car.
  const float* mir = r.view(5)->m;
  EXPECT_FLOAT_EQ(mir[1], -1.0f);
  EXPECT_FLOAT_EQ(r.view(5)->fov, 1.0f);
}

TEST_F(Chase, AWallBetweenCarAndCameraPullsTheCameraIn) {
  s_tick_hz = 30;
  g_vxRaceCtl[8] = 1;  // race flag: the camera sits ahead, the bonnet view is held after a hit
  Rig r;
  r.place(48.0f, 48.0f, 0.0f, 1.0f);
  r.car->body.state.vel[0] = 0.0f;
  VxCamFrameInitB(r.car.get());
  r.car->camCur = r.view(1);
  // The camera starts on the car's side of a wall across y = 52 that faces
  // the car, and its orbit step takes it through.
  float* chase = reinterpret_cast<float*>(r.car->chase);
  const float start[3] = {48.0f, 50.0f, 4.0f};
  memcpy(r.view(1)->m + 12, start, sizeof start);
  memcpy(chase + 6, start, sizeof start);
  static const float v[3][3] = {{30.0f, 52.0f, -20.0f}, {70.0f, 52.0f, -20.0f}, {48.0f, 52.0f, 40.0f}};
  const int32_t slot = VxCollGridCellAcquire(48.0f, 48.0f);
  VxCollTri& t = g_aVxCollCell[slot][0];
  t.n[0] = 0, t.n[1] = -1, t.n[2] = 0, t.d = 52.0f;
  for (int k = 0; k < 3; ++k) t.v[k] = v[k];
  g_aVxCollCellCount[slot] = 1;

  VxCamChaseStep(r.car.get());
  EXPECT_EQ(g_VxCamDemo, 1);
  EXPECT_NEAR(r.view(1)->m[13], 51.7f, 1e-4f);
  EXPECT_FLOAT_EQ(chase[9], 0.05f);  // pull-in
  EXPECT_EQ(r.car->camCur, r.view(0));
  EXPECT_EQ(r.car->camSwitch, 2);
  EXPECT_EQ(g_VxCamHold, 30);
  EXPECT_EQ(g_VxCamHold2, 60);

  // Without the wall the hold counts down and the pull-in eases off.
  g_aVxCollCellCount[slot] = 0;
  VxCamChaseStep(r.car.get());
  EXPECT_EQ(g_VxCamDemo, 0);
  EXPECT_EQ(g_VxCamHold, 29);
  EXPECT_FLOAT_EQ(chase[9], 0.04f);
}
