// Cars of a view: detail classes, missing wheels, the ghost's order and the
// environment alpha on covered nodes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameb/platform/datalift.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/scene.h"

using namespace VX_NS;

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
  std::vector<VxGbiCmd> list() const { return {s_main, g_VxGfxPtr}; }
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
  s_car.body.child[2] = nullptr;
  VxCarDrawVehicle(&s_car, 0);
  EXPECT_TRUE(list().empty());
  s_car.body.child[2] = &s_wheel;
  g_VxCarVisAny[3] = 0;
  VxCarDrawVehicle(&s_car, 0);
  EXPECT_TRUE(list().empty());
}

TEST_F(CarDraw, GhostWheelsComeBeforeItsBodyOtherwiseAfter) {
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
  EXPECT_EQ(list().front().w1 & 0xFF, 127u);
}

TEST_F(CarDraw, CoveredNodeEnvironmentAlphaStaysInItsByte) {
  const uint16_t flags = 0x0010;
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
      EXPECT_EQ(c.w1, 0x11223300u | uint32_t(-33 & 0xFF));
    }
  EXPECT_TRUE(seen);
  g_aVxEntRecs[30] = 0;
}

TEST_F(CarDraw, EachViewKeepsItsOwnLightRecord) {
  s_car.mat[12] = 5.0f;
  VxCarDrawVehicle(&s_car, 0);
  const std::vector<VxGbiCmd> first = list();
  VxCarDrawVehicle(&s_car, 0);
  std::vector<uint32_t> recs;
  for (const VxGbiCmd& c : list())
    if (c.w0 == 0x03880010u) recs.push_back(c.w1);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_NE(recs[0], recs[1]);
}

}  // namespace
