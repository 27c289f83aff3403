// The race cameras: placement behind the car, the chase target's lead, the
// trackside choice and zoom, the fly-by, the wall push and the chase step.
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_model.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_reset.h"
#include "tests/gamea/race/race_fixture.h"

#include <bit>
#include <cmath>

namespace HLV_NS {
namespace {

// Puts the first car at (128, 128, 1) with heading 0, which faces +x. Behind is therefore -x and a
// lead adds to x in the numbers below.
class Cam : public Race {
 protected:
  VxVehicle* car = nullptr;
  void SetUp() override {
    Race::SetUp();
    D_8026FF18 = 3;
    D_80270788 = 0;
    D_8028AB0C = 1;
    D_8028AAC0 = 0.5f;
    D_8028B7F8 = D_8028B7FC = 0;
    car = D_8031B760;
    VxCarResetFrames(car);
    VxCarSetPos(car, 128, 128, 1);
    VxCarSetHeading(car, 0.0f);
  }
  // The cache is emptied after each install so that ground and wall lookups do not answer with
  // triangles of the track before.
  void install() { track.install(); VxTriCacheReset(); }
};

TEST_F(Cam, WeightOnePlacesTheChaseCameraElevenBehindAndRaised) {
  for (f32 heading : {0.0f, 1.2f}) {
    VxCarSetHeading(car, heading);
    VxCamera& c = car->cams[VX_CAM_CHASE];
    VxVec3Copy(c.pos, car->mat + 12);
    // With weight 1 the old position must not matter. Heading 1.2 gives x = 128 - 11 x 0.362 =
    // 124.01 and y = 128 - 11 x 0.932 = 117.75.
    c.pos[0] += 5.0f;  // wherever it was
    VxCarCamPlaceBehind(car, &c, 1.0f);
    EXPECT_NEAR(c.pos[0], 128.0f - 11.0f * std::cos(heading), 1e-3f);
    EXPECT_NEAR(c.pos[1], 128.0f - 11.0f * std::sin(heading), 1e-3f);
    EXPECT_NEAR(c.pos[2], 1.0f + 2.4f, 1e-4f);
  }
  // Weight 0 keeps the direction and takes the layout's distance.
  VxCarSetHeading(car, 0.0f);
  VxCamera& c = car->cams[VX_CAM_CHASE];
  // The camera starts 10 units to the car's side, along +y. Its direction is kept and only the
  // distance is corrected, to y = 139 in layout 1 and 147.8 in layout 2.
  const f32 at[3] = {128.0f, 138.0f, 1.0f + 2.4f};
  for (auto [layout, len] : {std::pair{1, 11.0f}, std::pair{2, 19.8f}}) {
    D_8028AB0C = layout;
    VxVec3Copy(c.pos, at);
    VxCarCamPlaceBehind(car, &c, 0.0f);
    EXPECT_NEAR(c.pos[1], 128.0f + len, 1e-3f);
    EXPECT_NEAR(c.pos[2], 3.4f, 1e-4f);
  }
}

TEST_F(Cam, TargetLeadFollowsTheTurnRateAtATenthATick) {
  car->chase_lift = 2.0f;
  car->body.state.angvel[2] = 8.0f;  // spinning past 7 rad/s: lead 0
  // The wanted lead falls to 0 at 7 rad/s and goes no lower. The lift closes on it by 0.1 a tick,
  // so five ticks take 2.0 to 1.5.
  for (s32 i = 0; i < 5; ++i) VxCarCamTargetStep(car);
  EXPECT_NEAR(car->chase_lift, 1.5f, 1e-5f);
  EXPECT_NEAR(car->chase_target[0], 128.0f + 1.5f, 1e-4f);
  // The target floats 0.66 above the car's own height of 1, whatever the lead.
  EXPECT_NEAR(car->chase_target[2], 1.66f, 1e-5f);
  car->body.state.angvel[2] = 5.0f;  // wanted 4 - 0.5714286 x 5
  // The wanted lead is 4 - 2.857 = 1.143, reached from 1.5 in four ticks; the other 36 show that
  // the lift stays there and does not swing around it.
  for (s32 i = 0; i < 40; ++i) VxCarCamTargetStep(car);
  EXPECT_NEAR(car->chase_lift, 4.0f - 0.5714286f * 5.0f, 1e-5f);
  D_8026FF18 = 5;  // no lead in the season-end race
  VxCarCamTargetStep(car);
  EXPECT_FLOAT_EQ(car->chase_target[0], 128.0f);
}

TEST_F(Cam, TracksideZoomRunsFromWideCloseToNarrowFar) {
  VxCamera& c = car->cams[VX_CAM_TRACKSIDE];
  // The half angle is the same at 101 and at 300 units, so the zoom has reached its narrow end by
  // then and must not go on past it.
  struct {
    f32 dist, fov;
  } cases[] = {{0.5f, 0.5f * 1.0039123f}, {101.0f, 0.5f * 0.450423f}, {300.0f, 0.5f * 0.450423f}};
  for (auto k : cases) {
    // The aim point is 1 above the car, hence height 2 for a level view. From the -x side the
    // camera then looks straight along +x with z up.
    const f32 p[3] = {128.0f - k.dist, 128.0f, 2.0f};  // level with the aim point
    VxVec3Copy(c.pos, p);
    VxCamTracksideAim(car, &c);
    EXPECT_NEAR(c.half_fov, k.fov, 2e-5f) << k.dist;
    EXPECT_NEAR(c.fwd[0], 1.0f, 1e-5f);
    EXPECT_NEAR(c.up[2], 1.0f, 1e-5f);
  }
}

TEST_F(Cam, TracksidePickTakesTheNearestPointNotFarBelowAndTogglesOnLeaving) {
  // The car is at height 1, so the second point is 9.5 below it and still allowed. The third is
  // closer, 7 units against 12, but must lose for being too low.
  track.trackside = {{128, 200, 1}, {128, 140, -8.5f}, {128, 135, -9.5f}};  // 10.5 below is never taken
  install();
  VxCarCamActivate(car, VX_CAM_CHASE);
  VxCamTracksidePick(car);
  EXPECT_EQ(VxCarCamActive(car), VX_CAM_TRACKSIDE);
  EXPECT_EQ(car->cams[VX_CAM_TRACKSIDE].pos[1], 140.0f);
  EXPECT_EQ(car->cam_cut, 1);
  // Cleared by hand, because the pick only raises it; otherwise the old 1 would hide whether the
  // second pick cuts.
  car->cam_cut = 0;
  VxCamTracksidePick(car);  // the same point again: no cut
  EXPECT_EQ(car->cam_cut, 0);
  // 150 units or more from every point: left for the chase camera, then the
  // driver's-eye camera the next time.
  VxCarSetPos(car, 128, 400, 1);
  VxCamTracksidePick(car);
  EXPECT_EQ(VxCarCamActive(car), VX_CAM_CHASE);
  EXPECT_EQ(D_8028B7F8, 60);
  VxCamTracksidePick(car);  // not on the trackside camera: kept
  EXPECT_EQ(VxCarCamActive(car), VX_CAM_CHASE);
  // A second round in and out of range; having gone to the chase camera last time, the car now
  // gets the other one.
  VxCarSetPos(car, 128, 128, 1);
  VxCamTracksidePick(car);
  VxCarSetPos(car, 128, 400, 1);
  VxCamTracksidePick(car);
  EXPECT_EQ(VxCarCamActive(car), VX_CAM_EYE);
}

TEST_F(Cam, ABrokenTracksideListIsEmpty) {
  struct {
    std::vector<std::array<float, 3>> pts;
    int32_t count;
  } cases[] = {{{}, 5}, {{{128, 130, 1}}, 200000}, {{{128, 130, 1}}, -1 - 0x7FFFFFFF}};
  // The counts do not fit the points behind them: five of none, far too many, and the lowest
  // 32-bit value, written as a difference because its digits alone do not fit an int. The single
  // point is only 2 units from the car and would be picked if the count were believed, so the
  // camera staying on chase shows that the whole list is dropped.
  for (auto& k : cases) {
    track.trackside = k.pts;
    track.trackside_count = k.count;
    install();
    VxCarCamActivate(car, VX_CAM_CHASE);
    VxCamTracksidePick(car);
    EXPECT_EQ(VxCarCamActive(car), VX_CAM_CHASE) << k.count;
  }
}

TEST_F(Cam, FlyByPutsTheTracksideCameraAheadAndCuts) {
  VxCarCamPlaceChase(car);
  EXPECT_EQ(VxCarCamActive(car), VX_CAM_TRACKSIDE);
  const f32* p = car->cams[VX_CAM_TRACKSIDE].pos;
  // 6 ahead along the heading, 2 to the +y side and 1 above the car.
  EXPECT_FLOAT_EQ(p[0], 134.0f);
  EXPECT_NEAR(p[1], 130.0f, 1e-5f);
  EXPECT_FLOAT_EQ(p[2], 2.0f);
  // A cut of 2 tells the fly-by from the trackside pick, which sets 1.
  EXPECT_EQ(car->cam_cut, 2);
}

TEST_F(Cam, WallPushKeepsTheCameraInFrontOfAWall) {
  // A wall across x = 118 facing +x, from y 96 to 160 and z -10 to 20.
  const uint16_t a = track.vertex(118, 96, -10), b = track.vertex(118, 160, -10), c = track.vertex(118, 160, 20),
                 d = track.vertex(118, 96, 20);
  // The vertex order sets the side the wall faces: (b - a) x (c - a) points along +x, toward the
  // car. Reversed, the wall would face away from it.
  track.tri(a, b, c);
  track.tri(a, c, d);
  install();
  VxVec3Copy(car->chase_target, car->mat + 12);
  VxCamera& cam = car->cams[VX_CAM_CHASE];
  const f32 old[3] = {120.0f, 128.0f, 2.0f};
  const f32 behind[3] = {116.0f, 128.0f, 2.0f};  // moved through the wall
  VxVec3Copy(cam.pos, behind);
  // The move from x = 120 to 116 crosses the wall at 118, so the camera is put back 0.1 in front
  // of it.
  VxCarCamWallPush(car, &cam, old);
  EXPECT_EQ(D_8028B710, 1);
  EXPECT_NEAR(cam.pos[0], 118.1f, 1e-4f);
  EXPECT_NEAR(cam.pos[1], 128.0f, 1e-4f);
  // In front of the wall nothing moves.
  const f32 front[3] = {121.0f, 128.0f, 2.0f};
  VxVec3Copy(cam.pos, front);
  // From 120 to 121 the path never meets the wall, and the flag raised by the first push must drop
  // again.
  VxCarCamWallPush(car, &cam, old);
  EXPECT_EQ(D_8028B710, 0);
  EXPECT_EQ(cam.pos[0], 121.0f);
}

TEST_F(Cam, ChaseStepSettlesBehindAndSetsTheRidingCameras) {
  gamea_car_model m;
  m.install(0);
  car->model = gamea_car_model::slot_addr(0);
  uint8_t* slot = hlv_ptr32_as<uint8_t>(car->model);
  // The model slot is console memory, so floats are stored as big-endian words of their bits.
  hlv_put_be32(slot + VX_CM_EYE_FWD, std::bit_cast<u32>(0.5f));
  hlv_put_be32(slot + VX_CM_REAR_FWD, std::bit_cast<u32>(-1.0f));
  hlv_put_be32(slot + VX_CM_EYE_H, std::bit_cast<u32>(1.25f));
  VxCarCamInit(car);
  EXPECT_EQ(VxCarCamActive(car), VX_CAM_EYE);
  EXPECT_EQ(car->chase_lift, 2.0f);
  // The chase camera starts 1 behind and 4 above the car, far from its resting place, so the steps
  // below have a real way to go.
  EXPECT_FLOAT_EQ(car->cams[VX_CAM_CHASE].pos[0], 127.0f);
  EXPECT_FLOAT_EQ(car->cams[VX_CAM_CHASE].pos[2], 5.0f);
  // The camera eases toward its place, 11 behind and 2.4 up, so it is only checked to within 0.05
  // after 200 steps.
  for (s32 i = 0; i < 200; ++i) VxCamChaseStep(car);
  const VxCamera& ch = car->cams[VX_CAM_CHASE];
  EXPECT_NEAR(ch.pos[0], 128.0f - 11.0f, 0.05f);
  EXPECT_NEAR(ch.pos[2], 3.4f, 0.05f);
  EXPECT_GT(ch.fwd[0], 0.9f);
  const VxCamera& eye = car->cams[VX_CAM_EYE];
  // The riding cameras are set outright from the model: 128 + 0.5 along the heading and 1 + 1.25
  // in height.
  EXPECT_FLOAT_EQ(eye.pos[0], 128.5f);
  EXPECT_FLOAT_EQ(eye.pos[2], 2.25f);
  EXPECT_NEAR(eye.fwd[0], 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(car->cams[VX_CAM_BUMPER].pos[0], 129.0f);
  const VxCamera& rear = car->cams[VX_CAM_REAR];
  // One unit further back than the model's own -1.0, and looking backward.
  EXPECT_FLOAT_EQ(rear.pos[0], 126.0f);
  EXPECT_FLOAT_EQ(rear.fwd[0], -1.0f);
  EXPECT_EQ(rear.half_fov, 0.5f);
  EXPECT_EQ(car->cam_last, car->cam);
}

}  // namespace
}  // namespace HLV_NS
