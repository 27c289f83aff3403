// The cars of a race view: wheel placement, visibility, the passes of a car
// in their order, the light palettes and the light beams.
#include "gamea/engine/vx_cardraw.h"

#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_fog.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_trackdraw.h"
#include "gamea/engine/vx_view.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine_fixture.h"

using namespace HLV_NS;

namespace {

constexpr u32 kModel = 0x80300000u;
constexpr u32 kTable = 0x80301000u;  // texture records
constexpr u32 kPalettes = 0x80302000u;  // one 32-byte palette per record
constexpr u32 kMaterials = 8;
// Display lists the model names: their addresses identify the passes.
enum : u32 { kBody = 0x80310000u, kUnder = 0x80310100u, kClose = 0x80310200u, kEnv = 0x80310300u,
             kHilite = 0x80310400u, kBeams = 0x80310500u, kWheel = 0x80310600u };

u8* at(u32 addr) { return static_cast<u8*>(hlv_ptr32(addr)); }

class VxCarDrawTest : public Engine {
 protected:
  VxVehicle* car0 = D_8031B760;
  VxVehicle* car1 = D_8031B760 + 1;
  VxPadState* pads = nullptr;  // in the image
  void SetUp() override {
    Engine::SetUp();
    std::memset(D_8031B760, 0, 4 * sizeof(VxVehicle));
    D_8028AA78 = D_8028AA80 = D_8028AA84 = D_8028AA8C = 0;
    D_8028AB0C = 1;
    D_8028AA9C = 0;
    D_8028AA70 = D_8028DDC8 = D_8028DDCC = D_8028C334 = 0;
    D_8028A8A8 = D_8028A8AC = 0;
    D_8028C328 = 1;
    D_802A9ED4 = 1.0f;
    D_8028B750 = 0;
    // Big-endian car model: level-of-detail record 0 names every pass.
    u8* m = at(kModel);
    std::memset(m, 0, 512);
    hlv_put_be32(m + VX_CM_STATS, 7);
    hlv_put_be32(m + VX_CM_MATERIALS, kMaterials);
    hlv_put_be32(m + VX_CM_MAT_TABLE, kTable);
    const std::pair<u32, u32> lists[] = {{VX_CM_LOD_CLOSE, kClose}, {VX_CM_LOD_ENV, kEnv}, {VX_CM_LOD_BEAMS, kBeams},
                                         {VX_CM_LOD_UNDER, kUnder}, {VX_CM_LOD_BODY, kBody}, {VX_CM_LOD_HILITE, kHilite}};
    for (auto [off, dl] : lists) hlv_put_be32(m + VX_CM_LOD + off, dl);
    hlv_put_be32(m + VX_CM_WHEEL_DL, kWheel);
    for (u32 i = 0; i < 4; ++i) hlv_put_be32(m + VX_CM_WHEEL_OFS + 12 * i, std::bit_cast<u32>(f32(i + 1)));
    m[VX_CM_HEADLIGHT_TEX] = 1;
    m[VX_CM_REARLIGHT_TEX] = 2;
    for (u32 r = 0; r < kMaterials; ++r) {
      u8* rec = at(kTable + VX_TEX_REC * r);
      std::memset(rec, 0, VX_TEX_REC);
      hlv_put_be32(rec + VX_TEX_PALETTE, kPalettes + 32 * r);
      std::memset(at(kPalettes + 32 * r), 0x55, 32);
    }
    pads = reinterpret_cast<VxPadState*>(at(0x80303000u));
    std::memset(pads, 0, 2 * sizeof(VxPadState));
    for (s32 i = 0; i < 2; ++i) {
      VxVehicle& c = D_8031B760[i];
      c.index = i;
      c.model = kModel;
      c.pad = hlv_addr32(&pads[i]);
      c.mat[0] = c.mat[5] = c.mat[10] = c.mat[15] = 1;  // facing +x, up +z
      c.mat[12] = 100.0f + 20 * i, c.mat[13] = 100.0f;
    }
    // The camera: car 0's chase camera, 10 units behind car 1 and looking at it.
    VxCamera& cam = car0->cams[1];
    cam.fwd[0] = 1, cam.side[1] = 1, cam.up[2] = 1;
    cam.pos[0] = 110, cam.pos[1] = 100, cam.pos[2] = 1;
    car0->cam = hlv_addr32(&cam);
    D_8028AAF0[0] = car0;
    D_8028AAF4[0] = &cam;
    const f32 id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(D_8031AA50, id, sizeof id);
    // Every car in view.
    D_8028BD94 = 0, D_8028BD9C = 63;
    for (s32 r = 0; r < 64; ++r) D_8034E5B0[r] = 0, D_8034E6B0[r] = 63;
  }
  void TearDown() override {
    D_8028AAF0[0] = nullptr;
    D_8028AAF4[0] = nullptr;
  }
  u8* begin() {
    VxFrameBegin(0);
    return static_cast<u8*>(D_8028A858[0]);
  }
  // The lists called since a mark, in order.
  static std::vector<u32> calls(const u8* mark) {
    std::vector<u32> out;
    for (const cmd& c : since(mark))
      if (c.w0 == 0x06000000u && c.w1 >= kBody) out.push_back(c.w1);
    return out;
  }
  static u16 entry(u32 record, u32 e) { return hlv_be16(at(kPalettes + 32 * record + 2 * e)); }
};

TEST_F(VxCarDrawTest, PlacesWheelsFromTheModelOffsetsAndLeavesThemWithoutWheelList) {
  car1->mat[0] = 0, car1->mat[1] = 1, car1->mat[4] = -1, car1->mat[5] = 0;  // turned to +y
  VxCarPlaceWheels(1);
  EXPECT_EQ(D_8028AB08, kModel);
  for (s32 i = 0; i < 4; ++i) {
    EXPECT_EQ(std::memcmp(car1->wheel_mat[i], car1->mat, 12 * sizeof(f32)), 0);
    EXPECT_FLOAT_EQ(car1->wheel_mat[i][12], 120.0f);  // offset (i + 1, 0, 0) along +y
    EXPECT_FLOAT_EQ(car1->wheel_mat[i][13], 100.0f + f32(i + 1));
    EXPECT_FLOAT_EQ(car1->wheel_mat[i][15], 1.0f);
  }
  hlv_put_be32(at(kModel + VX_CM_WHEEL_DL), 0);
  car1->mat[12] = 500;
  VxCarPlaceWheels(1);
  EXPECT_FLOAT_EQ(car1->wheel_mat[0][12], 120.0f);
  // A car index from the record past the four cars is not used.
  VxCarPlaceWheels(4);
  VxCarPlaceWheels(-1);
}

TEST_F(VxCarDrawTest, VisibilityFollowsTheSpansTheInsideViewsAndFading) {
  VxCarVisibility(car1);
  EXPECT_EQ(D_80351C70[1], 1);
  EXPECT_EQ(D_80351C80[1], 1);
  car1->fade = 2;
  VxCarVisibility(car1);
  EXPECT_EQ(D_80351C70[1], 0);  // a fading car casts no shadow
  EXPECT_EQ(D_80351C80[1], 1);
  // Out of the spans, then in them only 6 units ahead under weather kind 2.
  car1->fade = 0;
  for (s32 r = 0; r < 64; ++r) D_8034E5B0[r] = 4, D_8034E6B0[r] = 4;  // x from 128 to 160
  car1->mat[12] = 125.0f;
  VxCarVisibility(car1);
  EXPECT_EQ(D_80351C80[1], 0);
  D_8028AA8C = 1;
  VxCarVisibility(car1);
  EXPECT_EQ(D_80351C80[1], 1);
  // The own car in its driver's-eye camera is visible but casts nothing.
  car0->cam = hlv_addr32(&car0->cams[0]);
  D_8028AAF4[0] = &car0->cams[0];
  car0->mat[12] = 130.0f;
  VxCarVisibility(car0);
  EXPECT_EQ(D_80351C70[0], 0);
  EXPECT_EQ(D_80351C80[0], 1);
  D_8028AA70 = 1;
  VxCarVisibility(car0);
  EXPECT_EQ(D_80351C70[0], 1);
}

TEST_F(VxCarDrawTest, PassesInOrderWithWheelsAfterTheEnvironmentOrBeforeTheBodyWhenFading) {
  VxCarPlaceWheels(1);
  VxCarVisibility(car1);
  u8* mark = begin();
  VxCarDraw(car1, 0);
  // Camera behind and above the car's floor: no underside; near: close-up and highlight.
  const std::vector<u32> solid = {kBody, kClose, kHilite, kEnv, kWheel, kWheel, kWheel, kWheel};
  EXPECT_EQ(calls(mark), solid);
  EXPECT_EQ(D_80351C90[1], 0);
  EXPECT_EQ(D_8028AA3C, 7u);
  EXPECT_NE(D_80351CA0[1], 0u);
  const cmds all = since(mark);
  EXPECT_EQ(std::count(all.begin(), all.end(), cmd{0xBD000000u, 0}), 5);  // the car's and the wheels' pops

  car1->fade = 2;
  car1->opacity = 0.5f;
  D_8028AB20 = 0x10, D_8028AB24 = 0x20, D_8028AB28 = 0x30;
  mark = begin();
  VxCarDraw(car1, 0);
  const cmds faded = since(mark);
  ASSERT_FALSE(faded.empty());
  EXPECT_EQ(faded[0], (cmd{0xF8000000u, 0x1020307Fu}));
  EXPECT_EQ(calls(mark), (std::vector<u32>{kWheel, kWheel, kWheel, kWheel, kBody, kHilite, kEnv}));
  EXPECT_NE(std::find(faded.begin(), faded.end(), cmd{0xB900031Du, 0x0C080000u | 0x00104A50u}), faded.end());
  // Opacity past 1 saturates the fade alpha.
  car1->opacity = 3.0f;
  begin();
  VxCarDraw(car1, 0);
  EXPECT_EQ(D_80351D00, 255);
}

TEST_F(VxCarDrawTest, LevelBiasSwitchesAndTheUndersideSeenFromBelow) {
  VxCarVisibility(car1);
  struct {
    s32 bias;
    f32 cam_z;
    std::vector<u32> lists;
  } cases[] = {
      {1, 1.0f, {kBody, kHilite, kEnv, kWheel, kWheel, kWheel, kWheel}},           // no close-up
      {0, -3.0f, {kBody, kUnder, kClose, kHilite, kEnv, kWheel, kWheel, kWheel, kWheel}},
  };
  for (const auto& c : cases) {
    car0->cams[1].pos[2] = c.cam_z;
    hlv_put_be32(at(kModel + VX_CM_LOD + 40 + VX_CM_LOD_BODY), kBody);  // level 1 draws the same body
    hlv_put_be32(at(kModel + VX_CM_LOD + 40 + VX_CM_LOD_ENV), kEnv);
    hlv_put_be32(at(kModel + VX_CM_LOD + 40 + VX_CM_LOD_HILITE), kHilite);
    u8* mark = begin();
    VxCarDraw(car1, c.bias);
    EXPECT_EQ(calls(mark), c.lists) << "bias " << c.bias;
    EXPECT_EQ(D_80351C90[1], c.bias);
  }
}

TEST_F(VxCarDrawTest, OwnCarInItsDriversEyeEmitsNothingButKeepsItsMatrices) {
  car0->cam = hlv_addr32(&car0->cams[0]);
  D_8028AAF4[0] = &car0->cams[0];
  car0->cams[0] = car0->cams[1];
  VxCarVisibility(car0);
  D_80351CA0[0] = D_80351CB0[0] = 0;
  u8* mark = begin();
  VxCarDraw(car0, 0);
  EXPECT_TRUE(since(mark).empty());
  EXPECT_NE(D_80351CA0[0], 0u);
  EXPECT_NE(D_80351CB0[0], 0u);
}

TEST_F(VxCarDrawTest, LightPalettesFollowWeatherBrakesAndDriveAndSkipRecordsPastTheMaterials) {
  VxCarVisibility(car1);
  begin();
  VxCarDraw(car1, 0);
  for (u32 e = 12; e < 16; ++e) EXPECT_EQ(entry(1, e), 0x5555u) << e;  // alpha bit already set
  const u16 plain[16] = {0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0xC631, 0x9241,
                         0xA001, 0xA001, 0xA001, 0xAD6B, 0x7981, 0x9001, 0x9001, 0x9001};
  for (u32 e = 0; e < 16; ++e) EXPECT_EQ(entry(2, e), plain[e]) << e;

  D_8028AA8C = 1;  // weather kind 2: head lights on, rear lights lit
  pads[1].pressed = 0x40000u;
  car1->drive_demand = -1.0f;
  begin();
  VxCarDraw(car1, 0);
  for (u32 e = 12; e < 16; ++e) EXPECT_EQ(entry(1, e), 0x5554u) << e;
  const u16 lit[16] = {0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0x5555, 0xFFFE, 0x9241,
                       0xF904, 0xF904, 0x9082, 0xB5AC, 0x7981, 0xC000, 0xC000, 0x7000};
  for (u32 e = 0; e < 16; ++e) EXPECT_EQ(entry(2, e), lit[e]) << e;

  // Record indices at or past the material count name no palette: the
  // palette that lies after the table's end stays as it was.
  at(kModel)[VX_CM_HEADLIGHT_TEX] = kMaterials;
  at(kModel)[VX_CM_REARLIGHT_TEX] = 255;
  hlv_put_be32(at(kTable + VX_TEX_REC * kMaterials + VX_TEX_PALETTE), kPalettes + 32 * kMaterials);
  std::memset(at(kPalettes + 32 * kMaterials), 0x33, 32);
  begin();
  VxCarDraw(car1, 0);
  for (u32 e = 0; e < 16; ++e) EXPECT_EQ(entry(kMaterials, e), 0x3333u) << e;
}

TEST_F(VxCarDrawTest, CameraExactlyAtTheCarOrItsFrontStaysFinite) {
  D_8028AA80 = 1;  // weather kind 4: glare and light beams
  VxCamera& cam = car0->cams[1];
  cam.fwd[0] = -1;  // looking back at car 1's lights
  // At the car's front (position + forward row), then at its position.
  const f32 spots[2] = {121.0f, 120.0f};
  for (f32 x : spots) {
    cam.pos[0] = x, cam.pos[1] = 100, cam.pos[2] = 0;
    VxCarVisibility(car1);
    u8* mark = begin();
    VxCarDraw(car1, 0);
    VxCarDrawBody(car1);
    EXPECT_TRUE(std::isfinite(D_8028B750)) << x;
    for (s32 k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(D_80351D18[k])) << x;
    EXPECT_EQ(calls(mark).back(), kBeams) << x;
  }
  EXPECT_EQ(D_8028B750, 0.0f);
  // Two units ahead, facing the lights: glare grows.
  cam.pos[0] = 123.0f;
  begin();
  VxCarDrawBody(car1);
  EXPECT_GT(D_8028B750, 0.0f);
}

}  // namespace
