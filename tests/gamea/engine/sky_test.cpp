// The sky: the plain background in the fog colour, or the sky model around
// the camera.
#include "gamea/console/hlv_sdk.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_fog.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_hud.h"
#include "gamea/engine/vx_sky.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"
#include "gamea/engine/vx_view.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine_fixture.h"
#include "tests/fixtures/gamea_dl.h"

using namespace HLV_NS;

namespace {

// Checks which background VxSkyDraw puts behind the track and the exact display-list commands it
// writes for it. The fixture sets up a camera, a track header naming a sky list, a fog colour and
// a view rectangle; each test then changes the globals that decide between no background, a plain
// fill and the sky model. Commands are compared whole and in order, so a changed or moved state
// command fails the test. Every comparison starts from the mark left by the previous one.
constexpr u32 kHdr = VX_TRACK_HDR & 0x7FFFFF;
// An offset into the memory image, unlike kSkyList, which is a console address as the track header
// stores it.
constexpr u32 kCam = 0x200000;
constexpr u32 kSkyList = 0x80250000;
// A clip ratio of 1: two sides take 1 and the opposite two -1, written as 0xFFFF. Every path
// through the draw begins with these four.
const cmds kClip = {{0xBC000404, 1}, {0xBC000C04, 1}, {0xBC001404, 0xFFFF}, {0xBC001C04, 0xFFFF}};

class VxSky : public Engine {
 protected:
  u8* mark_ = nullptr;
  void SetUp() override {
    Engine::SetUp();
    const f32 p[3] = {100, -200, 50};
    memcpy(hlv_rdram + kCam + VX_CAM_POS, p, sizeof p);
    D_8028AAF4[0] = hlv_rdram + kCam;
    put32(kHdr + VX_TRACK_SKY, kSkyList);
    // Fog red, green and blue, then an alpha of 200 that shows up only in the sky model's
    // environment colour.
    D_8028AB20 = 40, D_8028AB24 = 80, D_8028AB28 = 120, D_8028AB2C = 200;
    D_8028C818 = -1;
    D_8026FF08 = 1;
    D_8028AAEC = 1;
    // View 1 as left, top, width and height.
    const s32 view[4] = {8, 121, 224, 112};
    memcpy(D_8031B2C8 + 5, view, sizeof view);
    VxFrameBegin(0);
    D_8028A878[0] = D_8036AE50;  // the camera's matrix
    mark_ = static_cast<u8*>(D_8028A858[0]);
  }
  // The pointer is a global, so it is cleared to keep later tests from finding this camera.
  void TearDown() override { D_8028AAF4[0] = nullptr; }
  cmds emitted() {
    cmds c = since(mark_);
    mark_ = static_cast<u8*>(D_8028A858[0]);
    return c;
  }
};

TEST_F(VxSky, ClearEveryFrameEmitsOnlyTheClipRatio) {
  D_8028AA5C = 1;
  VxSkyDraw();
  EXPECT_EQ(emitted(), kClip);
}

TEST_F(VxSky, WhenThePlainBackgroundIsUsed) {
  // Each row changes one thing from the first: a weather kind of 2 or more, a second player or a
  // missing sky list is enough alone to give the plain background.
  const struct {
    const char* what;
    s32 kind, players;
    u32 sky;
    s32 plain;
  } cases[] = {
      {"clear weather, one player, a sky", 0, 1, kSkyList, 0},
      {"base weather keeps the sky", 1, 1, kSkyList, 0},
      {"storm", 2, 1, kSkyList, 1},
      {"snow", 3, 1, kSkyList, 1},
      {"night", 4, 1, kSkyList, 1},
      {"two players", 0, 2, kSkyList, 1},
      {"no sky model", 0, 1, 0, 1},
  };
  for (const auto& c : cases) {
    VxRaceSetKind(c.kind);
    D_8026FF08 = c.players;
    put32(kHdr + VX_TRACK_SKY, c.sky);
    EXPECT_EQ(VxRaceSplitScreen(), c.plain) << c.what;
  }
}

TEST_F(VxSky, PlainBackgroundInTheFogColourLitByLightning) {
  // Two players force the plain background, although the header still names a sky.
  D_8026FF08 = 2;
  const struct {
    s32 state;
    // Only state 3 of these brightens the fog colour, and the darkest channel gains most: 40 rises
    // by 50, 120 by 33.
    s32 r, g, b;
  } cases[] = {{-1, 40, 80, 120}, {2, 40, 80, 120}, {3, 90, 122, 153}};
  for (const auto& c : cases) {
    D_8028C818 = c.state;
    VxSkyDraw();
    cmds want = kClip;
    want.push_back({0xE7000000, 0});
    want.push_back({0xB900031D, 0x0F0A4000});
    // Fill mode is set for the rectangle alone; the last command returns to one-cycle mode, with a
    // pipe sync before each change.
    want.push_back({0xBA001402, 0x00300000});
    want.push_back({0xF7000000, VxFillColour(c.r, c.g, c.b)});
    // A fill includes its last column and row, so the corner is 8 + 224 - 1 = 231 and 121 + 112 -
    // 1 = 232.
    want.push_back({0xF6000000 | (231u * 4) << 12 | 232 * 4, (8u * 4) << 12 | 121 * 4});  // view 1
    want.push_back({0xE7000000, 0});
    want.push_back({0xBA001402, 0});
    EXPECT_EQ(emitted(), want) << "lightning state " << c.state;
  }
}

TEST_F(VxSky, SkyModelAroundTheCamera) {
  // Matrix commands take physical addresses, so the segment bits are masked off.
  const u32 proj = hlv_addr32(D_8028A878[0]) & 0x1FFFFFFF;
  const struct {
    s32 base, mirror_track, mirror_view;
  } cases[] = {{0, 0, 0}, {1, 1, 0}};
  for (const auto& c : cases) {
    D_8028AA78 = c.base;
    D_8028A8AC = c.mirror_track, D_8028A8A8 = c.mirror_view;
    D_8028C818 = 3;  // lightning does not touch the sky model
    VxSkyDraw();
    const cmds got = emitted();
    ASSERT_GE(got.size(), 7u);
    // Four clip commands and the projection come first, so index 5 is the model matrix. Its
    // address is read from the output rather than predicted; its contents are checked at the end.
    const u32 mtx = got[5].w1;
    cmds want = kClip;
    const cmds head = {{0x01030040, proj}, {0x01040040, mtx}, {0xE7000000, 0}, {0xBA001402, 0}};
    want.insert(want.end(), head.begin(), head.end());
    if (c.base) {
      want.push_back({0xFC167E2C, 0x55FEF379});
      // The fog colour 40, 80, 120 with alpha 200, in hexadecimal.
      want.push_back({0xFB000000, 0x285078C8});
    } else {
      want.push_back({0xFCFFFFFF, 0xFFFCF87C});
    }
    // The geometry bits cleared here include the depth test, so the sky does not take part in it;
    // the tail sets that bit again after the sky list.
    const cmds mid = {{0xB900031D, 0x0F0A4200}, {0xBA000C02, D_8028A898}, {0xB6000000, 0x000F0205}};
    want.insert(want.end(), mid.begin(), mid.end());
    // Mirroring reverses the winding of triangles. When both flags agree, back faces are culled;
    // when they differ, front faces are culled instead, or the visible side would vanish.
    if (c.mirror_track == c.mirror_view) {
      want.push_back({0xB7000000, 0x2000});
      want.push_back({0xB6000000, 0x1000});
    } else {
      want.push_back({0xB7000000, 0x1000});
      want.push_back({0xB6000000, 0x2000});
    }
    // The closing 0xBD pops the model matrix that 0x01040040 pushed, so the stack is as deep as
    // before the sky.
    const cmds tail = {{0xBA001001, 0},          {0xBB000001, 0xFFFFFFFF}, {0xB6000000, 0x000C0000},
                       {0xE8000000, 0},          {0xF5100000, 0x07000000}, {0xF50001F0, 0x06000000},
                       {0xF5000100, 0x05000000}, {0x06000000, kSkyList},   {0xE7000000, 0},
                       {0xBA001402, 0},          {0xB7000000, 0x00020205}, {0xBD000000, 0}};
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(got, want) << "base weather " << c.base;

    // The matrix follows the camera in x and y, and in z at 0.99 of its height.
    f32 m[4][4];
    // The command holds a physical address, so the top bit is put back before the fixed-point
    // matrix is converted to floats.
    guMtxL2F(m, static_cast<const sdk::mtx*>(hlv_ptr32(0x80000000u | mtx)));
    EXPECT_FLOAT_EQ(m[3][0], 100.0f);
    EXPECT_FLOAT_EQ(m[3][1], -200.0f);
    // 50 * 0.99 is 49.5, within one step of the matrix's 16 fraction bits.
    EXPECT_NEAR(m[3][2], 49.5f, 1.0f / 65536);
    EXPECT_FLOAT_EQ(m[0][0], 1.0f);
  }
}

}  // namespace
