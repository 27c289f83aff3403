// Ranking by progress and the season race's car slot sharing.
#include "gamea/console/hlv_pad.h"
#include "gamea/race/vx_gates.h"
#include "gamea/race/vx_rank.h"
#include "tests/gamea/race/race_fixture.h"

#include <cstring>

namespace HLV_NS {
namespace {

struct Rank : Race {};

TEST_F(Rank, PlacesFollowProgressAndSkipTheFinished) {
  D_8028B7F0 = 4;
  VxEntity* e = D_803239A0;
  e[0].distance = 50.0f;
  e[1].car = hlv_addr32(&D_8031B760[1]);
  e[1].distance = 999.0f;  // a car's progress is its car's
  D_8031B760[1].progress = 10.0f;
  e[2].distance = 70.0f;
  e[3].flags = VX_ENT_DONE;
  e[3].place = 0;
  VxRankUpdate();
  EXPECT_EQ(e[2].place, 1);
  EXPECT_EQ(e[0].place, 2);
  EXPECT_EQ(D_8031B760[1].place, 3);
  EXPECT_EQ(e[1].place, 0);
  EXPECT_EQ(e[3].place, 0);
  // All finished: nothing changes.
  for (s32 i = 0; i < 4; ++i) e[i].flags = VX_ENT_DONE;
  e[0].distance = 500.0f;
  VxRankUpdate();
  EXPECT_EQ(e[0].place, 2);
}

TEST(RankKey, Compares) {
  const f32 a = 1.0f, b = 2.0f;
  EXPECT_EQ(VxRankCmpKey(&a, &b), -1);
  EXPECT_EQ(VxRankCmpKey(&b, &a), 1);
  EXPECT_EQ(VxRankCmpKey(&a, &a), 0);
}

// A season race: car 0 the player's at x 100 on a 600-unit lap; AI entities
// 1 .. 19 at x 100 + 10 j along y 0, groups alternating; cars 1 and 2 free.
struct SlotSwap : Race {
  VxVehicle* player = nullptr;
  void SetUp() override {
    Race::SetUp();
    track.sections.push_back(gamea_track::straight(64, 512, 64, 0, 40, 600));
    track.install();
    D_8026FF18 = 0;
    D_8026FF08 = 1;
    D_8028B7F0 = 20;
    D_8028B7F4 = 3;
    const f32 box[4] = {4.0f, 2.0f, 1.2f, 0.3f};
    for (s32 i = 0; i < 3; ++i) {
      const f32 pos[3] = {100.0f, 0.0f, 0.0f};
      VxVehicle* c = rig_car(i, pos, box);
      c->index = i;
      c->mat[12] = 100.0f;
      c->progress = 100.0f;
    }
    player = D_8031B760;
    for (s32 j = 0; j < 20; ++j) {
      VxEntity* e = D_803239A0 + j;
      e->index = j;
      e->ref_group = j % 2;
      e->pos[0] = e->distance = 100.0f + 10.0f * f32(j);
      e->rgb[0] = 0x80;
    }
    D_803239A0[0].car = hlv_addr32(player);
    player->entity = hlv_addr32(D_803239A0);
  }
  VxEntity* holder(s32 car) { return VxEntAt(D_8031B760[car].entity); }
};

TEST_F(SlotSwap, NearestOfEachGroupTakesAFreeCar) {
  // Entity 3 (group 1) a full lap ahead at the player's place counts as nearest.
  D_803239A0[3].pos[0] = D_803239A0[3].distance = 100.0f;
  D_803239A0[3].lap_count = 1;
  VxCarSlotSwap(player);
  ASSERT_EQ(holder(1), D_803239A0 + 2);
  ASSERT_EQ(holder(2), D_803239A0 + 3);
  EXPECT_EQ(D_803239A0[3].car, hlv_addr32(&D_8031B760[2]));
  EXPECT_EQ(D_803239A0[1].car, 0u);
  VxVehicle* c = &D_8031B760[1];
  EXPECT_EQ(c->lap_count, 0);
  EXPECT_FLOAT_EQ(c->progress, 120.0f);
  EXPECT_FLOAT_EQ(c->body.state.pos[0], 120.0f);
  EXPECT_FLOAT_EQ(c->body.state.pos[2], 0.1f);
  EXPECT_FLOAT_EQ(c->opacity, 1.0f);
  EXPECT_EQ(c->cam_cut, 1);
  EXPECT_EQ(c->rgb[0], 0x80);
  EXPECT_EQ(c->ai_fwd_count, -180);
  EXPECT_EQ(c->body.upright, 40);
  EXPECT_EQ(player->near_ents[0], hlv_addr32(D_803239A0));  // the player's own entity first
  // Moving on (not held): velocity along the path.
  EXPECT_FLOAT_EQ(c->body.state.vel[0], 50.0f);
}

TEST_F(SlotSwap, AFarCarIsHandedOnAfterItsHoldOff) {
  VxCarSlotSwap(player);
  VxVehicle* c = &D_8031B760[1];
  ASSERT_EQ(holder(1), D_803239A0 + 2);
  // Entity 2 falls 300 units behind: 300^2 passes the limit.
  c->mat[12] = 400.0f;
  c->progress = 400.0f;
  c->laps = 1;
  VxCarSlotSwap(player);
  EXPECT_EQ(D_803239A0[2].car, 0u);
  EXPECT_FLOAT_EQ(D_803239A0[2].pos[0], 400.0f);  // its race state kept in the entity
  EXPECT_EQ(D_803239A0[2].laps, 1);
  EXPECT_EQ(holder(1), D_803239A0 + 4);
  EXPECT_EQ(c->hold_off, VX_SLOT_HOLD);
  // The new holder keeps it while the hold-off counts, however far it falls.
  c->mat[12] = 400.0f;
  c->progress = 400.0f;
  VxCarSlotSwap(player);
  EXPECT_EQ(holder(1), D_803239A0 + 4);
  c->hold_off = 0;
  VxCarSlotSwap(player);
  EXPECT_NE(holder(1), D_803239A0 + 4);
}

TEST_F(SlotSwap, TwoHumansTakeOnlyTheCarsSetUp) {
  D_8026FF08 = 2;
  D_803239A0[1].car = hlv_addr32(&D_8031B760[1]);
  D_8031B760[1].entity = hlv_addr32(D_803239A0 + 1);
  memset(&D_8031B760[3], 0, sizeof(VxVehicle));
  VxCarSlotSwap(player);
  EXPECT_EQ(holder(2), D_803239A0 + 2);  // group 0: car 2
  EXPECT_EQ(D_8031B760[3].entity, 0u);   // group 1 would be car 3, not in this race
  for (s32 j = 0; j < 20; ++j) EXPECT_NE(D_803239A0[j].car, hlv_addr32(&D_8031B760[3])) << j;
}

}  // namespace
}  // namespace HLV_NS
