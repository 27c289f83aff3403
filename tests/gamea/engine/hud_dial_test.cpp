// The tachometer: the dial block's face, palettes and gear overlays read into
// their buffers, and the needle or palette bar for the engine speed.
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_hud.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine_fixture.h"

using namespace HLV_NS;

namespace {

constexpr u32 kDial = 0x100, kFaceBuf = 0x80300000, kOverBuf = 0x80300100;
constexpr u32 kFaceW = 8, kFaceH = 4, kOverW = 4, kOverH = 2;

class VxDial : public Engine {
 protected:
  VxVehicle* car = D_8031B760;
  std::vector<u8> rom = std::vector<u8>(kDial + VX_DIAL_FACE + kFaceW * kFaceH + 8 * kOverW * kOverH);
  u8* kind = hlv_rdram + ((VX_KIND_TABLE + VX_KIND_REC) & 0x7FFFFF);

  void SetUp() override {
    Engine::SetUp();
    // Day palette: entry e = (e, alpha); night: (e ^ 0xFF, alpha).
    for (u32 e = 0; e < 256; ++e) {
      rom[kDial + 2 * e] = u8(e), rom[kDial + 2 * e + 1] = 1;
      rom[kDial + 512 + 2 * e] = u8(e ^ 0xFF), rom[kDial + 512 + 2 * e + 1] = 1;
    }
    std::memset(&rom[kDial + VX_DIAL_FACE], 0xF0, kFaceW * kFaceH);
    for (u32 f = 0; f < 8; ++f)
      std::memset(&rom[kDial + VX_DIAL_FACE + kFaceW * kFaceH + f * kOverW * kOverH], int(f), kOverW * kOverH);
    cartridge(rom);
    std::memset(car, 0, sizeof *car);
    car->kind = 1;
    D_8028AAF0[0] = car;
    D_8028AB0C = 1;
    D_8028AAEC = 0;
    D_8031B2C8[0] = 0, D_8031B2C8[1] = 0, D_8031B2C8[2] = 320, D_8031B2C8[3] = 240;
    const u32 dial = HLV_CART_BASE + kDial;
    std::memcpy(kind + VX_KIND_DIAL, &dial, 4);
    const u8 sizes[6] = {kFaceW, kFaceH, 2, 0xFE, kOverW, kOverH};  // overlay at (+2, -2)
    std::memcpy(kind + VX_KIND_FACE_W, sizes, 6);
    D_8028C7A8[0].file.addr = kFaceBuf;
    D_8028C7D0[0].file.addr = kOverBuf;
    D_8028C790[0] = D_8028C798[0] = -1;
    VxFrameBegin(0);
  }
  void TearDown() override {
    D_8028AAF0[0] = nullptr;
    hlv_romdata = hlv_romdata_end = nullptr;
  }
  const u8* at(u32 addr) { return hlv_rdram + (addr & 0x7FFFFF); }
  const u8* palette() { return at(D_80361530); }
  // Texture rectangles of one draw (the face and the overlay are one band each).
  s32 draw() {
    u8* mark = static_cast<u8*>(D_8028A858[0]);
    VxHudDialDraw();
    s32 rects = 0;
    for (const cmd& k : since(mark)) rects += (k.w0 >> 24) == 0xE4;
    return rects;
  }
};

TEST_F(VxDial, FaceOverlayAndPaletteFollowKindGearAndNight) {
  car->gear = 2;
  EXPECT_EQ(draw(), 2);
  EXPECT_EQ(at(kFaceBuf)[0], 0xF0);
  EXPECT_EQ(at(kFaceBuf)[kFaceW * kFaceH - 1], 0xF0);
  EXPECT_EQ(at(kOverBuf)[0], 3) << "gear g shows frame g + 1";
  EXPECT_EQ(palette()[2 * 7], 7);
  EXPECT_EQ(D_8028C7A8[0].width, kFaceW);
  EXPECT_EQ(D_8028C7D0[0].height, kOverH);
  car->drive_demand = -1.0f;  // reverse
  draw();
  EXPECT_EQ(at(kOverBuf)[kOverW * kOverH - 1], 0);
  D_8028AA80 = 1;  // night: the other palette
  draw();
  EXPECT_EQ(palette()[2 * 7], 7 ^ 0xFF);
  D_8028AA80 = 0;
  // A gear past the block's frames draws the face alone and reads nothing.
  car->drive_demand = 0.0f, car->gear = 40;
  std::memset(hlv_rdram + (kOverBuf & 0x7FFFFF), 0xAA, kOverW * kOverH);
  EXPECT_EQ(draw(), 1);
  EXPECT_EQ(at(kOverBuf)[0], 0xAA);
  // Buffers that the records do not place in the image are not written.
  D_8028C790[0] = -1;
  D_8028C7A8[0].file.addr = 0x807FFFF0;  // the face runs off the image's end
  D_8028C7D0[0].file.addr = 0x807FFFFE;
  car->gear = 1;
  draw();
  EXPECT_EQ(D_8028C798[0], -1);
}

TEST_F(VxDial, BarLightsEntriesForTheEngineSpeed) {
  kind[VX_KIND_NEEDLE] = 2, kind[VX_KIND_NEEDLE + 1] = 15;  // bar of entries 241..255, unlit transparent
  auto lit = [&] {
    draw();
    s32 n = 0;
    for (u32 e = 241; e < 256; ++e) n += palette()[2 * e + 1] & 1;
    EXPECT_EQ(palette()[2 * 240 + 1] & 1, 1) << "entries below the bar are left alone";
    return n;
  };
  struct {
    f32 rpm;
    s32 paused;
    s32 lit;
  } cases[] = {{-64, 1, 0}, {0 - 64, 1, 0}, {8000 - 64, 1, 15}, {20000, 1, 15}, {3936, 1, 7}};
  for (auto c : cases) {
    car->rpm = c.rpm, D_8026FF10 = c.paused;
    EXPECT_EQ(lit(), c.lit) << c.rpm;
  }
  // Racing adds a random 0..127: seed 1 gives 16807 & 127 = 39.
  D_8026FF10 = 0;
  VxRandSeed(1);
  car->rpm = 4500 - 39;  // 4500 / 8000 x 16 - 0.5 = 8.5
  EXPECT_EQ(lit(), 8);
}

TEST_F(VxDial, NeedlePointsAtTheEngineSpeed) {
  const f32 a8000 = 3.14159265f, a0 = 0.0f;
  std::memcpy(kind + VX_KIND_ANGLE8000, &a8000, 4);
  std::memcpy(kind + VX_KIND_ANGLE8000 + 4, &a0, 4);
  kind[VX_KIND_NEEDLE + 1] = 4, kind[VX_KIND_NEEDLE + 2] = 3;  // hub
  D_8026FF10 = 1;
  car->rpm = 4000 - 64;  // straight up
  u8* mark = static_cast<u8*>(D_8028A858[0]);
  VxHudDialDraw();
  u32 vtx = 0;
  for (const cmd& k : since(mark))
    if ((k.w0 >> 24) == 0x04) vtx = k.w1;
  ASSERT_EQ(vtx, D_80361B30 + 128 * u32(D_8028A85C & 1));
  const u8* v = at(vtx);
  auto s16at = [](const u8* p) { return s16(p[0] << 8 | p[1]); };
  const s32 x = 296 - s32(kFaceW), y = D_8031B2C8[1] + D_8031B2C8[3] - s32(kFaceH) - 4;
  const s32 hx = x + 4, hy = 240 - 3 - y;
  EXPECT_EQ(s16at(v), hx + s32(20 * std::cos(1.5708f - 0.05f)));
  EXPECT_EQ(s16at(v + 2), hy + s32(20 * std::sin(1.5708f - 0.05f)));
  EXPECT_EQ(s16at(v + 16 * 2 + 2), hy + s32(7 * std::sin(1.5708f + 0.3f)));
  EXPECT_EQ(v[13], 0xFF);
  EXPECT_EQ(v[12] | v[14], 0);
}

}  // namespace
