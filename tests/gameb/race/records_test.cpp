// The race records: the car's per-race tables, its state copy, and the
// snapshot the race step hands the renderer.
#include <gtest/gtest.h>

#include <cstring>

#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/scene/scene.h"
#include "tests/fixtures/gameb_tuning.h"

using namespace VX_NS;

namespace {

TEST(CarRecord, InitTablesWritesOnlyItsTables) {
  static VxCar car;
  // The fill makes every untouched byte recognisable: a table entry must lose 0xAB, and a byte
  // outside the tables must keep it.
  memset(&car, 0xAB, sizeof car);
  VxCarInitTables(&car);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&car);
  // Reads go by raw byte offset, so they pin the record's layout and not just its field names;
  // memcpy avoids an aliasing cast.
  auto f = [&](size_t off) {
    float v;
    memcpy(&v, b + off, 4);
    return v;
  };
  auto i32 = [&](size_t off) {
    int32_t v;
    memcpy(&v, b + off, 4);
    return v;
  };
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(f(4684 + 4 * k), 0.0f);
    EXPECT_EQ(i32(4700 + 4 * k), 2);
  }
  EXPECT_FLOAT_EQ(f(4720), 0.15f);
  EXPECT_FLOAT_EQ(f(4728), 0.45f);
  for (int r = 0; r < 144; ++r) {
    const uint8_t* rec = b + 4800 + 32 * r;
    EXPECT_EQ(rec[0] | rec[1], 0) << r;
    EXPECT_EQ(rec[2], 0xAB) << r;  // the record's two pad bytes are left
    for (int i = 4; i < 32; ++i) ASSERT_EQ(rec[i], 0) << r << " " << i;
  }
  // 36 two-byte entries take 72 bytes, so the table covers 10272 to 10343, and 10271 and 10344 are
  // the neighbours checked below.
  for (int i = 0; i < 36; ++i) {
    uint16_t v;
    memcpy(&v, b + 10272 + 2 * i, 2);
    EXPECT_EQ(v, 2) << i;
  }
  // Neighbours of the tables keep their bytes.
  for (size_t off : {size_t(4683), size_t(4764), size_t(4799), size_t(10271), size_t(10344)}) EXPECT_EQ(b[off], 0xAB) << off;
}

TEST(CarRecord, PositionCopyGivesAQuaternionWithTheScalarFirst) {
  vx_test_tuning();
  static VxCar car;
  memset(&car, 0, sizeof car);
  const float ident[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  memcpy(car.mat, ident, sizeof ident);
  VxCarState s{};
  VxRacePosCopy(&s, &car);
  // The quaternion fills f[0] to f[3], and the position from matrix elements 12 to 14 follows in
  // f[4] to f[6].
  const float want[7] = {1, 0, 0, 0, 5, 6, 7};
  for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(s.f[i], want[i]) << i;
  // A quarter turn about z: forward along +y.
  const float turned[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  memcpy(car.mat, turned, sizeof turned);
  VxRacePosCopy(&s, &car);
  // A 90 degree turn has a half angle of 45 degrees, so the scalar and the z part are both 0.7071,
  // positive for this direction.
  EXPECT_NEAR(s.f[0], 0.70710678f, 1e-6f);
  EXPECT_NEAR(s.f[3], 0.70710678f, 1e-6f);
  EXPECT_NEAR(s.f[1], 0.0f, 1e-6f);
}

struct Snapshot : testing::Test {
  void SetUp() override {
    memset(g_aVxRaceCar, 0, sizeof g_aVxRaceCar);
    memset(g_aVxRaceDriver, 0, sizeof g_aVxRaceDriver);
    // Slot 2 is filled, not cleared, so that a record the snapshot skips can be told from a copied
    // one, whose unset fields are 0.
    memset(&g_aVxSnap[2], 0x5A, sizeof g_aVxSnap[2]);
  }
};

TEST_F(Snapshot, RebasesCarsViewsAndDriversIntoTheSlot) {
  g_VxCarCount = 2;
  g_vxRaceNDriver = 3;
  VxCar& c1 = g_aVxRaceCar[1];
  c1.index = 1;
  c1.camCur = c1.cam[2];                // +10608, one of its own views
  c1.camSecond = g_aVxRaceCar[0].cam[0];  // another car's view
  // From cam[2] to cam[4] is 10744 - 10608 = 136 bytes, or 68 a view; this pointer lies in the
  // car's own record but must still become null in the copy.
  g_aVxRaceCar[0].camCur = g_aVxRaceCar[0].cam[4];  // +10744 is not a view
  g_aVxRaceDriver[0].car = &g_aVxRaceCar[1];
  g_aVxRaceDriver[1].car = nullptr;  // path-only
  g_aVxRaceDriver[2].car = &g_aVxRaceCar[0];
  g_aVxView[0].car = 1;
  g_aVxViewSlot[0] = -1;
  VxRaceSnapshot(2);
  VxSnapshot& s = g_aVxSnap[2];
  EXPECT_EQ(s.cars[1].index, 1);
  // The copy has to point into its own slot: a pointer left at the live car would follow later
  // ticks.
  EXPECT_EQ(s.cars[1].camCur, static_cast<void*>(s.cars[1].cam[2]));
  EXPECT_EQ(s.cars[1].camSecond, nullptr);
  EXPECT_EQ(s.cars[0].camCur, nullptr);
  EXPECT_EQ(s.drivers[0].car, &s.cars[1]);
  EXPECT_EQ(s.drivers[1].car, nullptr);
  EXPECT_EQ(s.drivers[2].car, &s.cars[0]);
  EXPECT_EQ(s.view0.car, 1);
  EXPECT_EQ(int32_t(s.viewWord), -1);
  // Records past the counts keep what they held.
  EXPECT_EQ(s.cars[2].index, int32_t(0x5A5A5A5A));
  // With three drivers, index 3 is the first record past the count.
  EXPECT_EQ(s.drivers[3].index, int32_t(0x5A5A5A5A));
}

TEST_F(Snapshot, ARaceWithoutCarsStillCopiesOneCar) {
  g_VxCarCount = 0;
  g_vxRaceNDriver = 0;
  // 7 differs from both the cleared 0 and the 0x5A fill, so finding it in the slot proves car 0
  // was copied despite the zero count.
  g_aVxRaceCar[0].index = 7;
  VxRaceSnapshot(2);
  EXPECT_EQ(g_aVxSnap[2].cars[0].index, 7);
  EXPECT_EQ(g_aVxSnap[2].cars[1].index, int32_t(0x5A5A5A5A));
}

}  // namespace
