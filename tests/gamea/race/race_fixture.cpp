/*
 * Builds the world a race test runs in. The data image is written and lifted once per suite, while
 * the car and entity records, the track and the triangle cache are renewed before each test. A
 * test then rigs a car into a cleared slot, may turn it, and steps it. The retrace feed stands
 * apart: a test that runs whole frames starts it and must stop it again.
 */
#include "tests/gamea/race/race_fixture.h"

#include "gamea/race/vx_car.h"
#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_os.h"

#include <chrono>

#include <cstring>

namespace HLV_NS {

gamea_phys_data Race::data;

void default_track(gamea_track& t) {
  t.quad(96, 96, 160, 160, 0.0f, 3, 0, {7, 8});
  t.bank(200, 96, 264, 160, 0.0f, 0.5f, 5, 4);
}

// Changes to data reach the console image only through this call. The static pointer keeps the
// last image alive until the next lift replaces it.
void Race::lift() {
  static hlv_romdata_image* img = nullptr;
  delete img;
  img = new hlv_romdata_image(false);
  data.write(*img);
  img->install();
  hlv_addr_init();
  hlv_lift();
}

void Race::SetUpTestSuite() {
  // data is shared by all suites, so it goes back to its defaults here, or one suite's changes
  // would carry into the next.
  data = gamea_phys_data();
  lift();
}

void Race::SetUp() {
  memset(D_8031B760, 0, sizeof(VxVehicle) * VX_CARS);
  memset(D_803239A0, 0, sizeof(VxEntity) * VX_ENTITIES);
  D_8028B7F0 = 0;
  D_8028B7F4 = 0;
  D_802A4A30 = 0;
  default_track(track);
  track.install();
  VxTriCacheReset();
}

void orient(VxVehicle* car, const f32* q) {
  VxRbBody& b = car->body;
  memcpy(b.state.q, q, 16);
  // The derivative depends on q, so it is recomputed before the state is copied to the other two.
  VxRbQuatDerivative(&b.state);
  b.state2 = b.state3 = b.state;
  VxQuatToMat(b.mat, &b.state);
}

VxVehicle* rig_car(s32 i, const f32* pos, const f32* box) {
  VxVehicle* car = D_8031B760 + i;
  VxRbBody& b = car->body;
  b.kind = VX_RB_BOX;
  b.size[0] = 3.5f;
  b.size[1] = 2.0f;
  b.size[2] = 1.5f;
  b.mass = 1000.0f;
  VxRbBodyInit(&b);
  VxVec3Copy(b.state.pos, pos);
  b.state.q[0] = 1.0f;
  b.state2 = b.state3 = b.state;
  VxQuatToMat(b.mat, &b.state);
  b.spring_rate = (1.0f * 4.0f + 20.0f) * 16000.0f;
  b.damper_rate = -3000.0f;
  memcpy(b.box, box, 16);
  // Body order rear A, rear B, front A, front B; car order rear A, front A, rear B, front B.
  const s32 car_slot[4] = {VX_WHL_RA, VX_WHL_RB, VX_WHL_FA, VX_WHL_FB};
  // These rows are in body order, and car_slot and spring translate k: k = 1 is rear B, at (-1.5,
  // 1), with spring record 2.
  const f32 at[4][2] = {{-1.5f, -1.0f}, {-1.5f, 1.0f}, {1.5f, -1.0f}, {1.5f, 1.0f}};
  VxWheelMount* mt = car->mount;
  // Springs in body order: 2928 rear A, 2992 rear B, 2960 front A, 3024 front B.
  const s32 spring[4] = {0, 2, 1, 3};
  for (s32 k = 0; k < 4; ++k) {
    VxRbBody& w = car->wheel[car_slot[k]];
    w.kind = VX_RB_WHEEL;
    VxRbBodyInit(&w);
    w.state.pos[0] = at[k][0];
    w.state.pos[1] = at[k][1];
    w.state.pos[2] = -0.1f;
    w.state.q[0] = 1.0f;
    VxQuatToMat(w.mat, &w.state);
    b.wheel[k] = hlv_addr32(&w);
    VxRbSetParams(&mt[VX_MNT_SPRING + spring[k]], 1, 0, 0, 0, at[k][0], at[k][1], 0);
    VxRbSetParams(&mt[VX_MNT_DAMPER + spring[k]], 1, 0, 0, 0, at[k][0], at[k][1], 0);
    VxRbSetParams(&mt[VX_MNT_TYRE + car_slot[k]], 1, 0, 0, 0, 0, 0, 0);
    // The two rear tyres share the second wheel-weight record and the two front ones the first.
    mt[VX_MNT_TYRE + car_slot[k]].next = hlv_addr32(&mt[VX_MNT_WWEIGHT + (k < 2 ? 1 : 0)]);
  }
  // Links the records in body order, 0, 2, 1, 3. The springs then end in the weight and the
  // dampers in the drag.
  for (s32 k = 0; k < 3; ++k) {
    mt[VX_MNT_SPRING + spring[k]].next = hlv_addr32(&mt[VX_MNT_SPRING + spring[k + 1]]);
    mt[VX_MNT_DAMPER + spring[k]].next = hlv_addr32(&mt[VX_MNT_DAMPER + spring[k + 1]]);
  }
  mt[VX_MNT_SPRING + 3].next = hlv_addr32(&mt[VX_MNT_WEIGHT]);
  mt[VX_MNT_DAMPER + 3].next = hlv_addr32(&mt[VX_MNT_DRAG]);
  VxRbSetParams(&mt[VX_MNT_WEIGHT], 0, 0, 0, -15450.75f, 0, 0, 0);
  VxRbSetParams(&mt[VX_MNT_WWEIGHT], 0, 0, 0, -103.005f, 0, 0, 0);
  VxRbSetParams(&mt[VX_MNT_WWEIGHT + 1], 0, 0, 0, -103.005f, 0, 0, 0);
  VxRbSetParams(&mt[VX_MNT_DRAG], 0, 0, 0, 0, 0, 0, 0);
  car->phys_fresh = 1;
  return car;
}

void step_car(VxVehicle* car) {
  // In car order the odd slots, 1 and 3, are the front wheels.
  for (s32 k = 0; k < 4; ++k) car->wheel[k].steer = (k & 1) ? car->steer : 0.0f;
  VxCarPhysStep(car);
}

void RetraceFeed::start() {
  // Eight 4-byte slots fill 32 bytes, so the three queues' storage lies end to end without
  // overlapping.
  auto slots = [](u32 i) { return static_cast<u32*>(hlv_rdram_span(0x807FF800 + 32 * i, 32)); };
  hlv_mq_init(&D_8031A320, slots(0), 8);
  hlv_mq_init(&D_8031A358, slots(1), 8);
  hlv_mq_init(&D_8031A390, slots(2), 8);
  hlv_event_mq(HLV_EV_SP, &D_8031A320, 0);
  hlv_event_mq(HLV_EV_DP, &D_8031A358, 0);
  // Set before the thread starts, or its loop could end at once.
  feeding = 1;
  feeder = std::thread([this] {
    while (feeding) {
      hlv_post_mesg(&D_8031A390, 0);
      hlv_post_mesg(&D_8031A320, 0);
      hlv_post_mesg(&D_8031A358, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
}

void RetraceFeed::stop() {
  // Cleared before the join, which would otherwise never return. The joinable test lets stop be
  // called twice or without a start.
  feeding = 0;
  if (feeder.joinable()) feeder.join();
}

}  // namespace HLV_NS
