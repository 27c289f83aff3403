// The race suites' base: the physics' data-image values lifted into a
// cleared console image, the synthetic track (a flat quad and a banked quad)
// installed, the triangle cache emptied; and a car rigged as the car set-up
// leaves it, stepped in the car step's order.
#pragma once

#include "gamea/race/vx_coll.h"
#include "gamea/race/vx_collresp.h"
#include "gamea/race/vx_rb.h"
#include "gamea/race/vx_records.h"
#include "gamea/race/vx_tyre.h"
#include "tests/fixtures/gamea_track.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace HLV_NS {

// The flat quad: [96, 160]^2 at height 0, zone 3, codes 7 and 8; the bank:
// [200, 264] x [96, 160] rising 0.5 per unit of y from 0, zone 5, surface 4.
void default_track(gamea_track& t);

// Car i rigged on its own: box body 3.5 x 2 x 1.5 of mass 1000 at pos with
// identity orientation, spring rate 384,000, damper -3000, wheels at
// (+-1.5, +-1, -0.1), the force records linked, collision box as given.
VxVehicle* rig_car(s32 i, const f32* pos, const f32* box);
// One 1/30 s step of a rigged car's bodies (the car step, front wheels
// turned by the car's steering angle), with no drive or brake.
void step_car(VxVehicle* car);
// Sets the body's orientation (all three states and the matrix).
void orient(VxVehicle* car, const f32* q);

class Race : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  gamea_track track;
  static gamea_phys_data data;
  // Rewrites the data image with data and lifts it again.
  static void lift();
};

// The screen flush's retrace, task and rasteriser queues, fed by a thread of
// the test while frames run (check mode: nothing else answers them).
struct RetraceFeed {
  void start();
  void stop();
  std::atomic<s32> feeding{0};
  std::thread feeder;
};

}  // namespace HLV_NS
