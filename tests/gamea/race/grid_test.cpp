// The race start: grid places, the entities along the looped path with their
// gates, and the car model slots with their streamed loading.
#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fatal.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_grid.h"
#include "gamea/race/vx_path.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_reset.h"
#include "tests/fixtures/gamea_model.h"
#include "tests/fixtures/packed_file.h"
#include "tests/gamea/race/race_fixture.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace HLV_NS {
namespace {

// The loop: 0..1000 x 0..500 around (100, 100), nodes every 50 units, a lap
// of 2,000; gate 0 across node 0 and gate 1 across the first side at x 425.
void loop_track(gamea_track& t) {
  t.quad(0, 0, 1200, 700, 0.0f);
  t.sections.push_back(gamea_track::loop(100, 100, 700, 500, 50, 20));
  t.gates = {{100, 80, 100, 120}, {425, 80, 425, 120}};
  t.start_pose[0] = 160;
  t.start_pose[1] = 100;
  t.start_pose[2] = 0.5f;
}

class Grid : public Race {
 protected:
  void SetUp() override {
    Race::SetUp();
    track = gamea_track{};
    loop_track(track);
    track.install();
    VxTriCacheReset();
    D_8028B940 = 0;
    D_8028C800 = 0;
    D_80270788 = 0;
    for (u32 i = 0; i < 15; ++i) D_80271D1C[i] = 0;
  }
};

// Header +112 names one record read two ways: by the scene walk as the node
// root (bit 0 of +23: skip it and its subtree; its sibling at +4 is walked
// either way) and by the race as the main path record (bit 0: a branch, left
// at once for the record at +4); the start lights stand on its node 0.
TEST_F(Race, OneHeaderRecordIsTheSceneRootAndTheMainPath) {
  const u32 kBranch = TRACK_ADDR + 0x1000;
  const struct {
    u8 flags;
    u8 child_kind;  // the root's child's kind after the scene pass (2 is cleared when walked)
    u32 entered;
  } cases[] = {
      {0, 0, TRACK_ADDR + TRACK_ROOT},
      {1, 2, kBranch},
  };
  for (const auto& k : cases) {
    track_spec spec;
    spec.root_flags = k.flags;
    std::vector<u8> img = track_file(spec);
    img.resize(0x1000 + 144);
    u8* root = &img[TRACK_ROOT];
    hlv_put_be32(root + 4, kBranch);
    u8* branch = &img[0x1000];
    hlv_put_be16(branch + 20, 1);
    branch[17] = 2;
    hlv_put_be32(branch + 64 + 12, std::bit_cast<u32>(77.0f));
    std::memset(hlv_rdram + (TRACK_ADDR & 0x7FFFFF), 0, 0x2000);
    std::memcpy(hlv_rdram + (TRACK_ADDR & 0x7FFFFF), img.data(), img.size());

    D_8028B940 = 3;
    VxScenePassRun();
    const u8* live = hlv_rdram + (TRACK_ADDR & 0x7FFFFF);
    EXPECT_EQ(live[TRACK_NODE + 17], k.child_kind) << int(k.flags);
    EXPECT_EQ(live[0x1000 + 17], 0) << "the sibling at +4 walked either way";
    EXPECT_EQ(live[TRACK_ROOT + 22] & 0x80, 0) << "the marks cleared";

    const u32 main = VxPathMain();
    EXPECT_EQ(main, TRACK_ADDR + TRACK_ROOT);
    EXPECT_EQ(VxPathEnter(main), k.entered) << int(k.flags);
    VxPathRef p;
    ASSERT_TRUE(VxPathOpen(main, &p));
    EXPECT_EQ(p.count, 1);
    f32 centre[3], edge_b[3];
    VxPathCentre(p, 0, centre);
    VxPathEdgeB(p, 0, edge_b);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(centre[i], spec.a[i]) << "start light point A";
      EXPECT_EQ(edge_b[i], spec.b[i]) << "start light point B";
    }
    EXPECT_EQ(VxPathDist(p, 0), 1000.0f);
    VxPathRef q;
    ASSERT_TRUE(VxPathOpen(VxPathEnter(kBranch), &q));
    VxPathCentre(q, 0, centre);
    EXPECT_EQ(centre[0], 77.0f);
  }
}

TEST_F(Grid, CarsTakeTheirRowAndLaneBehindTheStartPoint) {
  struct {
    s32 mode, players, car;
    f32 back, side, progress;
  } cases[] = {
      {0, 1, 0, 8, 0, -4},      {0, 1, 3, 8, 0, -4},   {3, 1, 2, 8, 0, -4},  // all on one spot, 8 behind
      {1, 2, 0, 8, 1.5f, -4},   {1, 2, 1, 8, -1.5f, -4}, {1, 2, 2, 16, 1.5f, -12},
      {3, 2, 3, 16, -1.5f, -12},
  };
  gamea_car_model m;
  for (s32 s = 0; s < 4; ++s) m.install(s);
  for (auto k : cases) {
    D_8026FF18 = k.mode;
    D_8026FF08 = k.players;
    D_8028B7F0 = 20;
    VxVehicle* car = D_8031B760 + k.car;
    VxCarGridStart(car);
    EXPECT_NEAR(car->mat[12], 160.0f - k.back, 1e-4f) << k.mode << " " << k.car;
    EXPECT_NEAR(car->mat[13], 100.0f - k.side, 1e-4f) << k.mode << " " << k.car;
    EXPECT_FLOAT_EQ(car->mat[14], 0.6f);
    EXPECT_EQ(car->progress, k.progress);
    EXPECT_EQ(car->model, gamea_car_model::slot_addr(k.car));
    EXPECT_EQ(car->place, 19 - k.car);
  }
}

TEST_F(Grid, GridResetsTheRaceFieldsAndFacesTheRoad) {
  D_8026FF18 = 0;
  D_8026FF08 = 1;
  gamea_car_model m;
  m.install(1);
  VxVehicle* car = D_8031B760 + 1;
  car->cam_cut = 5;
  car->hud_speed = 9.0f;
  car->damage[3] = 7;
  car->ai_fwd_count = 77;
  VxCarGridStart(car);
  EXPECT_EQ(car->path, VxPathMain());
  EXPECT_EQ(car->node, 0);
  EXPECT_FLOAT_EQ(car->track_dir[0], 1.0f);
  EXPECT_EQ(car->gate, 0);  // a computer car in a season race
  EXPECT_EQ(car->lap_count, 0);
  EXPECT_EQ(car->cam_cut, 0);
  EXPECT_EQ(car->hud_speed, 0.0f);
  EXPECT_EQ(car->damage[3], 0);
  EXPECT_EQ(car->ai_fwd_count, -180);
  EXPECT_EQ(car->word3908, 1.0f);
  EXPECT_EQ(car->lane_weight[3], 0.45f);
  EXPECT_EQ(car->lane_pick[35], 2);
  u32 bits;
  memcpy(&bits, car->ring16[143] + 12, 4);
  EXPECT_EQ(bits, 0xFF000000u);
  EXPECT_EQ(VxCarCamActive(car), VX_CAM_EYE);
  VxCarGridStart(D_8031B760);  // the player's car waits for the start line
  EXPECT_EQ(D_8031B760[0].gate, -1);
  EXPECT_EQ(D_8031B760[0].lap_count, -1);
}

TEST_F(Grid, TwentyEntitiesSpreadAlongTheLoopCountingGatesAndLaps) {
  D_8026FF18 = 0;
  D_8026FF08 = 1;
  D_8028B7F4 = 2;
  D_8028B7F0 = 20;
  for (s32 e = 0; e < 20; ++e) VxCarEntInit(D_803239A0 + e);
  EXPECT_EQ(D_803239A0[0].car, hlv_addr32(D_8031B760));
  EXPECT_EQ(D_8031B760[0].entity, hlv_addr32(D_803239A0));
  EXPECT_EQ(D_803239A0[1].car, 0u);  // one player: car 1 is not linked in a season race
  EXPECT_EQ(D_803239A0[14].gate, 0);
  // Entity e < 14 at 550 e, the others at (e - 1) x 600 - 7,760; a lap is 2,000.
  const VxEntity& e1 = D_803239A0[1];
  EXPECT_EQ(e1.distance, 550.0f);
  EXPECT_NEAR(e1.pos[0], 650.0f, 1e-3f);
  EXPECT_NEAR(e1.pos[1], 100.0f, 1e-3f);
  EXPECT_EQ(e1.gate, 1);
  EXPECT_EQ(e1.ref_group, 0);
  EXPECT_EQ(e1.place, 18);
  const VxEntity& e2 = D_803239A0[2];  // 1,100: 600 along the bottom, 400 up, 100 back
  EXPECT_NEAR(e2.pos[0], 600.0f, 1e-3f);
  EXPECT_NEAR(e2.pos[1], 500.0f, 1e-3f);
  EXPECT_EQ(e2.gate, 1);
  EXPECT_EQ(e2.laps, 0);
  const VxEntity& e4 = D_803239A0[4];  // 2,200: a lap and 200
  EXPECT_NEAR(e4.pos[0], 300.0f, 1e-3f);
  EXPECT_NEAR(e4.pos[1], 100.0f, 1e-3f);
  EXPECT_EQ(e4.gate, 2);
  EXPECT_EQ(e4.laps, 1);
  EXPECT_EQ(e4.path, VxPathMain());
  EXPECT_EQ(e4.node, 3);  // the walk ends on the segment it fills
  const VxEntity& e14 = D_803239A0[14];  // P + 13 starts at 40
  EXPECT_EQ(e14.distance, 40.0f);
  EXPECT_NEAR(e14.pos[0], 140.0f, 1e-3f);
  EXPECT_EQ(e14.ref_group, 1);
}

TEST_F(Grid, AGateCountPastTheRecordsThatFitCountsNothing) {
  for (s32 count : {0, 11, -1 - 0x7FFFFFFF}) {
    track.gate_count = count;
    track.install();
    VxPathGates(VxPathMain(), 2200.0f);
    EXPECT_EQ(D_8028B82C, 0) << count;
    EXPECT_EQ(D_8028B830, 0) << count;
    EXPECT_NEAR(D_8031B750[0], 300.0f, 1e-3f);
  }
}

TEST_F(Grid, AWalkOverABrokenPathStops) {
  // A record whose next link is null: the walk stays at its last node.
  track.sections[0].next = -1;
  track.install();
  VxPathGates(VxPathMain(), 5000.0f);
  EXPECT_NEAR(D_8031B750[0], 100.0f, 1e-3f);
  EXPECT_NEAR(D_8031B750[1], 100.0f, 1e-3f);
  // A record that branches to itself: nothing is walked.
  track.sections[0].flags = 1;
  track.sections[0].branch = 0;
  track.install();
  VxPathGates(VxPathMain(), 100.0f);
  EXPECT_EQ(D_8028B824, 0u);
}

// ---- model slots ---------------------------------------------------------

u8* kind_rec(s32 k) { return hlv_ptr32_as<u8>(VX_KIND_TABLE + VX_KIND_REC * u32(k)); }
s32& kind_s32(s32 k, u32 off) { return *reinterpret_cast<s32*>(kind_rec(k) + off); }

class Slots : public Race {
 protected:
  std::vector<u8> file_ = std::vector<u8>(0x40000, 0);
  u32 next_ = 0x100;
  u8* saved_ = nullptr;
  u8* saved_end_ = nullptr;
  VxModelStream* stream = nullptr;
  void SetUp() override {
    Race::SetUp();
    saved_ = hlv_romdata;
    saved_end_ = hlv_romdata_end;
    hlv_romdata = file_.data();
    hlv_romdata_end = file_.data() + file_.size();
    hlv_mq_init(&D_80319F88, D_80319FA0, HLV_DMA_SLOTS);
    D_80272D40 = D_80272D44 = 0;
    D_80368AC0 = D_80368AC4 = nullptr;
    D_8028A88C[0] = nullptr;
    stream = hlv_ptr32_as<VxModelStream>(0x80310000);
    memset(stream, 0, sizeof *stream);
    memset(D_8031B238, 0xFF, 16);
  }
  void TearDown() override {
    hlv_romdata = saved_;
    hlv_romdata_end = saved_end_;
  }
  void kind_file(s32 k, const std::vector<u8>& bytes) {
    const u32 off = next_;
    memcpy(&file_[off], bytes.data(), bytes.size());
    next_ = (off + u32(bytes.size()) + 15) & ~15u;
    kind_s32(k, VX_KIND_ROM) = s32(HLV_CART_BASE + off);
    kind_s32(k, VX_KIND_PRESENT) = 1;
  }
  u8* slot(s32 s) { return hlv_ptr32_as<u8>(VX_CAR_SLOT0 + u32(s) * VX_CAR_SLOT); }
};

TEST_F(Slots, AStreamedModelIsInstalledWhenItsLastChunkIsIn) {
  std::vector<u8> model = car_model_file();
  model.resize(40000);  // three chunks
  kind_file(5, packed_file(model));
  VxCarModelStream(stream, 2, 5, 1);
  EXPECT_FALSE(VxEntIsFree(stream));
  EXPECT_EQ(stream->slot, 2);
  EXPECT_EQ(kind_s32(5, VX_KIND_SIZE), 40000);
  s32 calls = 0;
  while (VxEntLoadModel(stream) != 0) ++calls;
  EXPECT_EQ(calls, 2);  // the third call finishes
  EXPECT_TRUE(VxEntIsFree(stream));
  EXPECT_EQ(D_8031B238[2], 5);
  // Relocated into slot 2: the first group's list word moved by two slots.
  EXPECT_EQ(hlv_be32(slot(2) + VX_CM_LISTS), CAR_SLOT0 + CAR_LIST + 2 * VX_CAR_SLOT);
  EXPECT_EQ(VxEntLoadModel(stream), 0);  // idle
}

TEST_F(Slots, AModelTooBigForItsSlotIsRefusedBeforeAnyWrite) {
  kind_file(6, packed_file(std::vector<u8>(VX_CAR_SLOT + 1, 0xAB)));
  memset(slot(1), 0x11, 2 * VX_CAR_SLOT);
  VxCarModelStream(stream, 0, 6, 0);
  EXPECT_TRUE(VxEntIsFree(stream));
  for (s32 i = 0; i < 40; ++i) VxEntLoadModel(stream);
  EXPECT_EQ(slot(1)[0], 0x11);
  EXPECT_EQ(slot(1)[VX_CAR_SLOT - 1], 0x11);
  EXPECT_EQ(D_8031B238[0], -1);
  ASSERT_NE(D_8028A88C[0], nullptr);
  EXPECT_NE(strstr(static_cast<const char*>(D_8028A88C[0]), "too big"), nullptr);
}

TEST_F(Slots, AStreamThatFailsIsNotRecorded) {
  std::vector<u8> packed = packed_file(std::vector<u8>(30000, 1));
  packed[20] ^= 0xFF;  // the first chunk's data damaged
  packed[21] ^= 0xFF;
  kind_file(3, packed);
  VxCarModelStream(stream, 1, 3, 0);
  for (s32 i = 0; i < 10 && VxEntLoadModel(stream) != 0; ++i) {
  }
  EXPECT_TRUE(VxEntIsFree(stream));
  EXPECT_EQ(D_8031B238[1], -1);
  // A record damaged in memory ends the stream.
  kind_file(4, packed_file(std::vector<u8>(30000, 1)));
  VxCarModelStream(stream, 1, 4, 0);
  stream->slot = 9;
  EXPECT_EQ(VxEntLoadModel(stream), 0);
  EXPECT_TRUE(VxEntIsFree(stream));
  EXPECT_EQ(D_8031B238[1], -1);
}

TEST_F(Slots, BindingTakesTheSlotAndRefusesOthers) {
  VxVehicle* car = D_8031B760 + 2;
  gamea_car_model m;
  m.install(3);
  VxEntSetRecord(car, 3);
  EXPECT_EQ(car->model, gamea_car_model::slot_addr(3));
  EXPECT_GT(car->body.mass, 0.0f);
  VxEntSetRecord(car, 4);
  EXPECT_EQ(car->model, gamea_car_model::slot_addr(3));
}

}  // namespace
}  // namespace HLV_NS
