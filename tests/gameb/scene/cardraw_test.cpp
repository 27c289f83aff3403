// Cars of a view: detail classes, missing wheels, the ghost's order and the
// environment alpha on covered nodes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameb/platform/datalift.h"
#include "gameb/platform/timing.h"
#include "gameb/render/glide_draw.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/snap.h"
#include "tests/gameb/scene/emitted.h"

using namespace VX_NS;

// Draws cars built in zeroed byte buffers and works out from the emitted commands what was drawn
// and in which order. Each body detail class and the wheel get a made-up display list address in
// the model, so a 0x06000000 command whose w1 matches one identifies the part. Most tests call
// VxCarDrawVehicle directly on one car; the last one fills a snapshot, runs the whole VxFrameDraw
// and reads the list back from the graphics task.
VX_NS_BEGIN
void vx_prim_blocks(void);
VX_NS_END

namespace {

uint8_t s_model[33056];
VxCar s_car;
VxRigidBody s_wheel;
VxGbiCmd s_main[2048];
float s_cam[17];
uint8_t s_node[84];

constexpr uint32_t kBody[3] = {0x100, 0x200, 0x300}, kWheel = 0x900;

// The car sits at the identity matrix and so does the camera, which makes mat[12] the distance
// between them. Index 3 must match the entry set in g_VxCarVisAny, and all child records must be
// non-null, or nothing is drawn.
struct CarDraw : ::testing::Test {
  void SetUp() override {
    vx_dl_block_add(s_main, sizeof s_main);
    vx_dl_block_add(s_node, sizeof s_node);
    vx_prim_blocks();
    g_vxMtxCount = g_vxPool16Count = g_vxPool32Count = 0;  // a fresh frame's pools
    memset(&s_car, 0, sizeof s_car);
    memset(s_model, 0, sizeof s_model);
    const float ident[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    memcpy(s_car.mat, ident, sizeof ident);
    for (auto& w : s_car.wheelMat) memcpy(w, ident, sizeof ident);
    for (auto& c : s_car.body.child) c = &s_wheel;
    s_car.control = [](VxCar*) {};
    s_car.index = 3;
    s_car.modelSlot = reinterpret_cast<VxCarModel*>(s_model);
    // The body list addresses lie 40 bytes apart in the model, one per detail class; the wheel's
    // has its own offset.
    for (int c = 0; c < 3; ++c) memcpy(s_model + 32804 + 40 * c, &kBody[c], 4);
    memcpy(s_model + 32956, &kWheel, 4);
    memcpy(s_cam, ident, sizeof ident);
    g_VxCamera = s_cam;
    g_pVx63Race = nullptr;
    g_VxCarVisAny[3] = 1;
    g_vxMode0AA8B4 = 2;
    g_vxCarBaseClass = 0;
    g_VxGfxPtr = s_main;
  }
  std::vector<VxGbiCmd> list() const { return emitted_commands(s_main); }
  // Gives the class of the first body call in the list, or -1 if no body was drawn.
  int body_class() const {
    for (const VxGbiCmd& c : list())
      for (int k = 0; k < 3; ++k)
        if (c.w0 == 0x06000000u && c.w1 == kBody[k]) return k;
    return -1;
  }
};

TEST_F(CarDraw, DetailClassByDistanceWithTwoViews) {
  const struct {
    float x;
    int32_t views, base, extra, cls;
  } cases[] = {{39.9f, 2, 0, 0, 0}, {79.9f, 2, 0, 0, 1}, {80.0f, 2, 0, 0, 2}, {200.0f, 1, 0, 0, 0},
               {10.0f, 2, 1, 0, 1}, {50.0f, 2, 0, 1, 2}, {90.0f, 2, 0, 1, 2}};
  // With two views the class steps up between 39.9 and 50 and again at exactly 80; with one view
  // even 200 stays at class 0. The base class is a lower limit here (10 gives 1), while extra is
  // added and capped at 2: 50 gives 1 + 1 = 2, and 90 stays at 2.
  for (const auto& c : cases) {
    g_VxGfxPtr = s_main;
    s_car.mat[12] = c.x;
    g_vxMode0AA8B4 = c.views;
    g_vxCarBaseClass = c.base;
    VxCarDrawVehicle(&s_car, c.extra);
    EXPECT_EQ(body_class(), c.cls) << c.x;
    EXPECT_EQ(g_VxDrawClass[3], c.cls);
  }
}

TEST_F(CarDraw, MissingWheelRecordOrInvisibleDrawsNothing) {
  // One missing wheel record out of the set is enough to drop the whole car, body included.
  s_car.body.child[2] = nullptr;
  VxCarDrawVehicle(&s_car, 0);
  EXPECT_TRUE(list().empty());
  s_car.body.child[2] = &s_wheel;
  g_VxCarVisAny[3] = 0;
  VxCarDrawVehicle(&s_car, 0);
  EXPECT_TRUE(list().empty());
}

TEST_F(CarDraw, GhostWheelsComeBeforeItsBodyOtherwiseAfter) {
  // Compares the first wheel call with the last body call, so a true result means the wheels began
  // before the body.
  auto order = [&] {
    int wheel = -1, body = -1, i = 0;
    for (const VxGbiCmd& c : list()) {
      if (c.w0 == 0x06000000u && c.w1 == kWheel && wheel < 0) wheel = i;
      if (c.w0 == 0x06000000u && c.w1 == kBody[0]) body = i;
      ++i;
    }
    return wheel < body;
  };
  s_car.mat[12] = 5.0f;
  VxCarDrawVehicle(&s_car, 0);
  EXPECT_FALSE(order());
  g_VxGfxPtr = s_main;
  s_car.ctlByte = 2;
  s_car.alpha = 0.5f;
  VxCarDrawVehicle(&s_car, 0);
  EXPECT_TRUE(order());
  EXPECT_EQ(list().front().w0, 0xF8000000u);
  // The list opens with the ghost's alpha in the low byte: 0.5 x 255 = 127.5, cut to 127.
  EXPECT_EQ(list().front().w1 & 0xFF, 127u);
}

TEST_F(CarDraw, CoveredNodeEnvironmentAlphaStaysInItsByte) {
  const uint16_t flags = 0x0010;
  // Bit 0x10 in the node's flag word at byte 76 is what marks the car as covered.
  memcpy(s_node + 76, &flags, 2);
  s_car.trackNodeRef = vx_addr32(s_node);
  g_aVxFogRgb[0] = 0x11, g_aVxFogRgb[1] = 0x22, g_aVxFogRgb[2] = 0x33;
  g_vxFogAmount = 0;  // (0 >> 3) - 33 is negative
  g_aVxEntRecs[30] = 1;  // weather kind 1
  s_car.mat[12] = 5.0f;
  VxCarDrawVehicle(&s_car, 0);
  EXPECT_EQ(s_car.covered, 1);
  bool seen = false;
  for (const VxGbiCmd& c : list())
    if (c.w0 == 0xFB000000u) {
      seen = true;
      // -33 & 0xFF is 0xDF, so the word is 0x112233DF. Unmasked, the sign bits would turn the
      // colour bytes into 0xFF.
      EXPECT_EQ(c.w1, 0x11223300u | uint32_t(-33 & 0xFF));
    }
  EXPECT_TRUE(seen);
  g_aVxEntRecs[30] = 0;
}

TEST_F(CarDraw, EachViewKeepsItsOwnLightRecord) {
  s_car.mat[12] = 5.0f;
  VxCarDrawVehicle(&s_car, 0);
  const std::vector<VxGbiCmd> first = list();
  // The pointer is not rewound, so both draws share one list as two views of a frame do. Lists are
  // executed after they are built; a reused record would give the first view the second view's
  // light.
  VxCarDrawVehicle(&s_car, 0);
  std::vector<uint32_t> recs;
  for (const VxGbiCmd& c : list())
    if (c.w0 == 0x03880010u) recs.push_back(c.w1);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_NE(recs[0], recs[1]);
}

// The frame draw of a snapshot whose first driver is a ghost: the other car's
// body is drawn before the ghost's, not in the drivers' order.
TEST(CarFrame, GhostCarsAreDrawnAfterTheOthers) {
  static uint8_t models[2][33056];
  static VxRigidBody wheel;
  const uint32_t body[2] = {0x1100, 0x2100};  // detail class 0 of each car
  VxSnapshot& s = g_aVxSnap[0];
  memset(&s, 0, sizeof s);
  const float ident[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int k = 0; k < 2; ++k) {
    memset(models[k], 0, sizeof models[k]);
    memcpy(models[k] + 32804, &body[k], 4);
    VxCar& c = s.cars[k];
    memcpy(c.mat, ident, sizeof ident);
    for (auto& w : c.wheelMat) memcpy(w, ident, sizeof ident);
    for (auto& b : c.body.child) b = &wheel;
    // Car 0 ends up 10 units in front of the camera at x = 990 and car 1 20 units, both inside the
    // view distance of 200 set below.
    c.mat[12] = 1000.0f + 10.0f * float(k), c.mat[13] = 1000.0f;
    c.control = [](VxCar*) {};
    c.index = k;
    c.modelSlot = reinterpret_cast<VxCarModel*>(models[k]);
  }
  // Car 0, the followed one, is the ghost; its chase view looks along +x.
  s.cars[0].ctlByte = 2, s.cars[0].alpha = 0.5f;
  VxCar& f = s.cars[0];
  float* cam = reinterpret_cast<float*>(f.cam[1]);
  memcpy(cam, ident, sizeof ident);
  cam[12] = 990.0f, cam[13] = 1000.0f, cam[14] = 3.0f, cam[16] = 1.0f;
  f.camCur = f.cam[1];
  s.drivers[0].car = &s.cars[0];
  s.drivers[1].car = &s.cars[1];
  s.view0.car = 0;
  g_VxCarCount = 2, g_vxRaceNDriver = 2;
  g_vxMode0AA8B4 = 1;
  const int32_t rw = VxGbiRectG_A7514, rh = VxGbiRectG_A7518;
  VxGbiRectG_A7514 = 640, VxGbiRectG_A7518 = 480;
  const float far = g_vxViewDistance;
  g_vxViewDistance = 200.0f;
  VxFrameDraw(0);
  // Restored before the ASSERT below, which can leave the test early.
  g_vxViewDistance = far, VxGbiRectG_A7514 = rw, VxGbiRectG_A7518 = rh;
  // Read after the draw, the finished task is in the entry opposite to the frame index's parity:
  // index 5 means entry 0. Word 12 holds the list's address and word 13 its size in bytes, 8 per
  // command.
  const VxGbiCmd* list = static_cast<const VxGbiCmd*>(vx_ptr32(g_aVxGfxTask[(g_vxFrameIndex & 1) ^ 1][12]));
  ASSERT_NE(list, nullptr);
  const uint32_t n = g_aVxGfxTask[(g_vxFrameIndex & 1) ^ 1][13] / 8;
  std::vector<int> order;
  for (uint32_t i = 0; i < n; ++i)
    for (int k = 0; k < 2; ++k)
      if (list[i].w0 == 0x06000000u && list[i].w1 == body[k]) order.push_back(k);
  EXPECT_EQ(order, (std::vector<int>{1, 0}));
  memset(&s, 0, sizeof s);
  g_VxCarCount = 0, g_vxRaceNDriver = 0;
}

}  // namespace
