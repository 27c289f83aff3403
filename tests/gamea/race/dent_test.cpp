// Body dents of the car's model slot.
#include "gamea/race/vx_dent.h"
#include "tests/fixtures/gamea_car_run.h"

#include <gtest/gtest.h>

#include <cstring>

namespace HLV_NS {
namespace {

using v3 = std::array<int16_t, 3>;

struct Dent : ::testing::Test {
  gamea_car_run run;
  void SetUp() override {
    run.model.verts = {{300, 0, 0}, {200, 0, 0}, {300, 0, -48}, {300, 0, -47}, {0, 100, 0}};
    run.start(10.0f);
    run.car->model = gamea_car_model::slot_addr(0);
  }
  VxVehicle* car() { return run.car; }
};

TEST_F(Dent, FrontImpactDentsTheFrontOnly) {
  const f32 pt[3] = {2.0f, 0.0f, 0.0f};
  VxHudArrowDraw(car(), pt, 10);  // jitter 0: m = 5, offset 1
  EXPECT_EQ(car()->damage[0], 40);
  EXPECT_EQ(car()->jitter, 1);
  // p = 40: pushes x 40, y -20, z -5; X = 301, Y = 1: f(Y) = -11, f(X) = 1, g(X + Y) = 6.
  EXPECT_EQ(gamea_car_model::vertex(0, 0), (v3{286, -1, -1}));
  EXPECT_EQ(gamea_car_model::vertex(0, 1), (v3{200, 0, 0}));  // x not above 255
  EXPECT_EQ(gamea_car_model::vertex(0, 4), (v3{0, 100, 0}));  // another sector
}

TEST_F(Dent, LowVerticesAreNeverMoved) {
  car()->jitter = -1;  // m = 4: offset 0
  const f32 pt[3] = {2.0f, 0.0f, 0.0f};
  VxHudArrowDraw(car(), pt, 10);
  EXPECT_EQ(gamea_car_model::vertex(0, 2), (v3{300, 0, -48}));
  EXPECT_NE(gamea_car_model::vertex(0, 3), (v3{300, 0, -47}));
}

TEST_F(Dent, AFullSectorStopsWhileOthersStillDent) {
  car()->damage[0] = 256;
  const f32 front[3] = {2.0f, 0.0f, 0.0f}, left[3] = {0.0f, 2.0f, 0.0f};
  VxHudArrowDraw(car(), front, 10);
  EXPECT_EQ(car()->damage[0], 256);
  EXPECT_EQ(car()->jitter, 0);
  EXPECT_EQ(gamea_car_model::vertex(0, 0), (v3{300, 0, 0}));
  VxHudArrowDraw(car(), left, 10);
  EXPECT_EQ(car()->damage[2], 40);
  EXPECT_NE(gamea_car_model::vertex(0, 4), (v3{0, 100, 0}));
  VxAiInputClear(car());
  EXPECT_EQ(car()->damage[2], 0);
}

TEST_F(Dent, StaysInsideTheCarsSlot) {
  // The vertex command names vertices in slot 1; the list pointer of group 1
  // points past the end of slot 0.
  u8* slot0 = hlv_rdram + (gamea_car_model::slot_addr(0) & 0x7FFFFF);
  u8* slot1 = hlv_rdram + (gamea_car_model::slot_addr(1) & 0x7FFFFF);
  hlv_put_be32(slot0 + gamea_car_model::kList + 4, gamea_car_model::slot_addr(1));
  hlv_put_be32(slot0 + 64, gamea_car_model::slot_addr(0) + VX_MODEL_SLOT_SIZE - 4);
  hlv_put_be16(slot1, 300);
  std::vector<u8> before(slot1, slot1 + 64);
  const f32 pt[3] = {2.0f, 0.0f, 0.0f};
  VxHudArrowDraw(car(), pt, 10);
  EXPECT_EQ(memcmp(before.data(), slot1, 64), 0);
  // A model address outside the slots dents nothing.
  car()->model = 0x80100000;
  VxHudArrowDraw(car(), pt, 10);
  EXPECT_EQ(car()->damage[0], 80);
}

}  // namespace
}  // namespace HLV_NS
