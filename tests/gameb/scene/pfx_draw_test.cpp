// Particle sprites from a latched snapshot state (depth limits, rectangle
// words, the bit-17 corner rule), the dust and exhaust passes, and the
// weather layer (rain and snow, a covered eye, the streak texture).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gameb/platform/datalift.h"
#include "gameb/platform/timing.h"
#include "gameb/platform/trackload.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/scene.h"
#include "tests/gameb/platform/dev_image.h"

using namespace VX_NS;

namespace {

VxGbiCmd g_list[4096];
VxScreenView g_views[2] = {{16, 8, 320, 240, 0, {}}, {16, 260, 320, 200, 1, {}}};
// Camera at the origin: forward x, right y, up z.
float g_eye[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
uint8_t g_state[VX_PFX_STATE];

using List = std::vector<VxGbiCmd>;

class PfxDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_image_lift_once();
    vx_dl_block_add(g_list, sizeof g_list);
    memset(g_aVxEntRecs, 0, sizeof g_aVxEntRecs);
    memset(g_state, 0, sizeof g_state);
    g_VxCamera = g_eye;
    g_VxEnvSection = 0, g_vxMode0AA8B4 = 1, g_Vx0B380C = 0;
    g_vxRaceBeginDifficulty = 0, VxG_6C1174 = 0, g_VxEnvFlagCount = 0;
    // x' = X / w, y' = Y / w, z = 0.5 / w, w = the distance ahead.
    static const float proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0, 0, 0.5f, 0};
    memcpy(g_VxProjMat, proj, sizeof proj);
  }
  void TearDown() override { g_VxCamera = nullptr, g_VxEnvFlagCount = 0; }
  static void weather(int kind) {
    memset(g_aVxEntRecs, 0, sizeof g_aVxEntRecs);
    if (kind) g_aVxEntRecs[30] = 1;
    if (kind >= 2) g_aVxEntRecs[35 - kind] = 1;
  }
  // Record i at (ahead, right, up) with size and fades, pushed on list h
  // (1 exhaust, 2 dust, 3 surface-3 dust) of the state.
  static void rec(int i, float ahead, float right, float up, float size, int h, uint8_t a = 200, uint8_t b = 128) {
    VxPfxRec r = {};
    r.pos[0] = ahead, r.pos[1] = right, r.pos[2] = up, r.size = size, r.a = a, r.b = b;
    memcpy(&r.next, g_state + 2 * h, 2);
    memcpy(g_state + 8 + 32 * i, &r, sizeof r);
    const uint16_t head = uint16_t(i);
    memcpy(g_state + 2 * h, &head, 2);
  }
  template <typename F>
  static List run(F draw) {
    g_VxGfxPtr = g_list;
    VxRecHdrLatch_10010F80(g_state);
    draw();
    return List(g_list, g_VxGfxPtr);
  }
  // The emitter alone, with the billboard matrix a dust pass in weather 4 (which draws nothing) set.
  static List sprites(VxScreenView* views, uint16_t head) {
    weather(4);
    g_VxGfxPtr = g_list;
    FUN_10011650(views);
    weather(0);
    g_VxGfxPtr = g_list;
    VxPaceNoteEmit_10011300(views, head, 10, 20, 30);
    return List(g_list, g_VxGfxPtr);
  }
  static List op(const List& l, uint32_t top) {
    List out;
    for (const VxGbiCmd& c : l)
      if (c.w0 >> 24 == top) out.push_back(c);
    return out;
  }
  static bool has(const List& l, uint32_t w0, uint32_t w1) {
    for (const VxGbiCmd& c : l)
      if (c.w0 == w0 && c.w1 == w1) return true;
    return false;
  }
  static float f(uint32_t u) {
    float v;
    memcpy(&v, &u, 4);
    return v;
  }
};

TEST_F(PfxDraw, SpriteWordsAndDepthLimits) {
  // 4 ahead: q = (0.5, -0.25, 0.5, 4), t = 0.25, x' = 0.125, y' = -0.0625,
  // s = 0.5; B = 240, E = 320 quarter pixels around (784, 482).
  rec(5, 4.0f, -0.5f, 0.25f, 2.0f, 2);
  VxRecHdrLatch_10010F80(g_state);
  const List l = sprites(g_views, g_vxPfxDrawAC);
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0].w0, 0xE7000000u);
  EXPECT_EQ(l[1].w0, 0xFA00FFFFu);
  EXPECT_EQ(l[1].w1, 0x0A141E64u) << "alpha 200 x 128 >> 8";
  EXPECT_EQ(l[2].w0, 0xB6000000u);
  EXPECT_EQ(l[2].w1, 0x3000u);
  EXPECT_EQ(l[3].w0, 0xDE000000u);
  EXPECT_FLOAT_EQ(f(l[3].w1), 0.25f);
  EXPECT_EQ(l[4].w0, 0xDF000000u);
  EXPECT_FLOAT_EQ(f(l[4].w1), 0.125f);
  EXPECT_EQ(l[5].w0, 0xE3000000u | 256u << 12 | 200u);
  EXPECT_EQ(l[5].w1, 136u << 12 | 40u);

  // Passed over: too near (w 0.25 below k1), behind, z' at or past k3 or
  // k4 (the depth row of the projection 8 or -8), off the side by more
  // than the size; drawn just beyond k1.
  struct Case {
    float ahead, right, size, depth;
    bool drawn;
  } cases[] = {{4, -0.5f, 2, 0.5f, true}, {0.25f, 0, 2, 0.5f, false}, {-3, 0, 2, 0.5f, false}, {4, 0, 2, 4.0f, false},
               {4, 0, 2, -4.0f, false}, {0.55f, 0, 0.1f, 0.5f, true}, {4, 10, 2, 0.5f, false}};
  for (const Case& c : cases) {
    memset(g_state, 0, sizeof g_state);
    rec(9, c.ahead, c.right, 0.0f, c.size, 2);
    g_VxProjMat[14] = c.depth;
    VxRecHdrLatch_10010F80(g_state);
    const List d = sprites(g_views, g_vxPfxDrawAC);
    EXPECT_EQ(op(d, 0xE3).size(), c.drawn ? 1u : 0u) << c.ahead << " " << c.right << " " << c.depth;
  }
}

TEST_F(PfxDraw, CornersWithBit17BecomeZeroAndBadListsEnd) {
  // x' = -1 in a view at the left edge: cx = 0, B = 960, cy = 480, E = 1280.
  g_views[0].x = 0, g_views[0].y = 0;
  rec(3, 4.0f, 4.0f, 0.0f, 8.0f, 3);
  VxRecHdrLatch_10010F80(g_state);
  const List l = op(sprites(g_views, g_vxPfxDrawB4), 0xE3);
  g_views[0].x = 16, g_views[0].y = 8;
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].w0, 0xE3000000u | 240u << 12 | 440u);
  EXPECT_EQ(l[0].w1, 0u) << "both negative corners";

  // A list that loops is drawn at most 255 times; a head past the pool not at all.
  memset(g_state, 0, sizeof g_state);
  rec(7, 4.0f, 0, 0, 1.0f, 2);
  const uint16_t self = 7;
  memcpy(g_state + 8 + 32 * 7 + 28, &self, 2);
  VxRecHdrLatch_10010F80(g_state);
  EXPECT_EQ(op(sprites(g_views, g_vxPfxDrawAC), 0xE3).size(), 255u);
  EXPECT_TRUE(sprites(g_views, 300).empty());
  EXPECT_TRUE(sprites(nullptr, g_vxPfxDrawAC).empty());
}

TEST_F(PfxDraw, DustColoursPerTrackAndNoneInWeatherFour) {
  rec(2, 4.0f, 0, 0, 1.0f, 2);  // dust
  rec(4, 5.0f, 0, 0, 1.0f, 3);  // surface-3 dust
  rec(6, 6.0f, 0, 0, 1.0f, 1);  // exhaust: never in the dust pass
  struct Case {
    int kind, track;
    uint32_t dust, s3;
  } cases[] = {{0, 1, 0x605438, 0x605C50}, {1, 7, 0x605438, 0x605C50}, {0, 4, 0x705838, 0x706858},
               {0, 10, 0x705838, 0x706858}, {0, 0, 0xA08860, 0x706858},  {3, 2, 0xA08860, 0x706858},
               {4, 1, 0, 0}};
  for (const Case& c : cases) {
    weather(c.kind);
    g_Vx0B380C = c.track;
    const List l = run([] { FUN_10011650(g_views); });
    ASSERT_GE(l.size(), 8u);
    EXPECT_EQ(l[0].w0, 0xB900031Du);
    EXPECT_EQ(l[0].w1, 0x00504240u);
    EXPECT_TRUE(l[1].w0 == 0xFCFF97FFu && l[1].w1 == 0xFF2DFEFFu);
    EXPECT_TRUE(l[2].w0 == (0xDC000000u | 40u) && l[2].w1 == 1u);
    const List prim = op(l, 0xFA);
    if (c.kind == 4) {
      EXPECT_TRUE(prim.empty());
    } else {
      ASSERT_EQ(prim.size(), 2u) << c.track;
      EXPECT_EQ(prim[0].w1 >> 8, c.dust) << c.track;
      EXPECT_EQ(prim[1].w1 >> 8, c.s3) << c.track;
    }
    const uint32_t tail[5][2] = {{0xBA001301u, 0x00080000u}, {0xB9000201u, 4}, {0xBA000602u, uint32_t(g_vxRenderModeWord)},
                                 {0xBA000402u, 0}, {0xB9000002u, 1}};
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(l[l.size() - 5 + k].w0, tail[k][0]) << k;
      EXPECT_EQ(l[l.size() - 5 + k].w1, tail[k][1]) << k;
    }
  }
}

TEST_F(PfxDraw, ExhaustOnlyInSnowWithItsOwnState) {
  rec(2, 4.0f, 0, 0, 1.0f, 2);
  rec(6, 6.0f, 0, 0, 1.0f, 1, 255, 255);
  for (int kind : {0, 2, 3}) {
    weather(kind);
    const List l = run([] { FUN_100119c0(g_views, g_aVxRaceDriver); });
    EXPECT_TRUE(has(l, 0xDC000000u | 41u, 1)) << kind;
    EXPECT_TRUE(has(l, 0xF2000000u, 0x0007C07Cu)) << kind;
    EXPECT_EQ(has(l, 0xB900031Du, 0x00504B50u), kind == 3) << kind;
    const List prim = op(l, 0xFA);
    ASSERT_EQ(prim.size(), kind == 3 ? 1u : 0u) << kind;
    if (kind == 3) {
      EXPECT_EQ(prim[0].w1, 0xE0E0FFFEu) << "255 x 255 >> 8";
    }
    // The normal state is restored before the wheel trails, which follow it.
    size_t r = l.size();
    for (size_t i = 0; i < l.size(); ++i)
      if (l[i].w0 == 0xB9000002u && l[i].w1 == 1u) r = i;
    ASSERT_LT(r, l.size()) << kind;
    if (r + 2 < l.size()) {
      EXPECT_EQ(l[r + 1].w0, 0xE7000000u) << kind;
      EXPECT_EQ(l[r + 2].w0, 0xBA001402u) << kind;
      EXPECT_EQ(l[r + 2].w1, 0x00100000u) << kind;
    }
  }
}

// One weather particle 1 ahead (s16 x = -16384), a quarter right and an
// eighth up; all others behind the eye.
void weather_box(int index) {
  for (auto& view : g_aVxWxPart)
    for (auto& p : view) p[0] = 16384, p[1] = 0, p[2] = 0;
  for (auto& view : g_aVxWxPart) view[index][0] = -16384, view[index][1] = 4096, view[index][2] = -2048;
}

TEST_F(PfxDraw, RainAndSnowRectanglesAroundTheScreenCentre) {
  weather_box(3);
  struct Case {
    int kind, mirrored;
    uint32_t prim, tex;
    int size_x, size_y, x;
  } cases[] = {{2, 0, 0x788088FFu, 43, 128, 128, 1600}, {3, 0, 0xE0E0FFFFu, 42, 96, 144, 1600},
               {2, 1, 0x788088FFu, 43, 128, 128, 960}};
  for (const Case& c : cases) {
    weather(c.kind);
    VxG_6C1174 = c.mirrored;
    const List l = run([] { VxEnvEmit(); });
    VxG_6C1174 = 0;
    ASSERT_GE(l.size(), 6u);
    EXPECT_EQ(l[0].w0, 0xE7000000u);
    EXPECT_TRUE(has(l, 0xBA000C02u, g_VxEnvOthermode));
    EXPECT_TRUE(has(l, 0xDC000000u | c.tex, 1)) << c.kind;
    EXPECT_EQ(has(l, 0xDD000000u | 43u, vx_addr32(g_aVxStreakTex[0])), c.kind == 2);
    EXPECT_TRUE(has(l, 0xF2002002u, 0x000FE0FEu));
    EXPECT_TRUE(has(l, 0xFA00FFFFu, c.prim));
    EXPECT_TRUE(l.back().w0 == 0xBA001301u && l.back().w1 == 0x00080000u);
    const List r = op(l, 0xE3);
    ASSERT_EQ(r.size(), 1u) << c.kind;
    // x' = 0.25 (mirrored -0.25), y' = -0.125 at w = 1 on 640 x 480: the
    // upper-left corner at quarter pixels (x, 840); the box scale leaves the
    // last bit of a size to rounding.
    const int ulx = int(r[0].w1 >> 12 & 0xFFF), uly = int(r[0].w1 & 0xFFF);
    const int lrx = int(r[0].w0 >> 12 & 0xFFF), lry = int(r[0].w0 & 0xFFF);
    EXPECT_NEAR(ulx, c.x / 4, 1) << c.kind;
    EXPECT_NEAR(uly, 840 / 4, 1) << c.kind;
    EXPECT_NEAR(lrx, (c.x + c.size_x) / 4, 1) << c.kind;
    EXPECT_NEAR(lry, (840 + c.size_y) / 4, 1) << c.kind;
  }
  // With two views each view draws its first 256 particles only.
  weather_box(300);
  weather(3);
  EXPECT_EQ(op(run([] { VxEnvEmit(); }), 0xE3).size(), 1u);
  g_vxMode0AA8B4 = 2;
  EXPECT_TRUE(op(run([] { VxEnvEmit(); }), 0xE3).empty());
  // Nothing outside rain and snow.
  for (int kind : {0, 1, 4}) {
    weather(kind);
    EXPECT_TRUE(run([] { VxEnvEmit(); }).empty()) << kind;
  }
}

TEST_F(PfxDraw, RainAndSnowFallDownTheScreenOverTicks) {
  // A still eye: only the fall, the wind and the jitter move the box.
  VxCamView cam = {};
  memcpy(cam.m, g_eye, sizeof g_eye);
  g_aVxRaceCar[0].camCur = &cam;
  g_vxRaceFlyStep = 1.0f / 30.0f;
  for (int kind : {2, 3}) {
    weather(kind);
    VxWeatherStepParticles();  // the first step of a process randomises the box
    weather_box(3);
    int y[2];
    for (int k = 0; k < 2; ++k) {
      if (k) for (int t = 0; t < 30; ++t) VxWeatherStepParticles();
      const List r = op(run([] { VxEnvEmit(); }), 0xE3);
      ASSERT_EQ(r.size(), 1u) << kind;
      y[k] = int(r[0].w1 & 0xFFF);
    }
    EXPECT_GT(y[1], y[0] + 2) << kind << ": a second's fall is a few pixels down";
  }
  g_aVxRaceCar[0].camCur = nullptr;
}

TEST_F(PfxDraw, NoWeatherOverACoveredNode) {
  weather_box(3);
  weather(2);
  // Two track instances of 84 bytes; instance 1 is covered (flag 0x0010 at +74).
  memset(&g_vxTrkHdr, 0, sizeof g_vxTrkHdr);
  vx_addr32_window(g_abVxTrkImage);
  memset(g_abVxTrkImage, 0, 2 * VX_TRK_INST);
  g_vxTrkHdr.inst = vx_addr32(g_abVxTrkImage), g_vxTrkHdr.nInst = 2;
  const uint16_t open = 0x0101, covered = 0x0011;
  memcpy(g_abVxTrkImage + 74, &open, 2);
  memcpy(g_abVxTrkImage + VX_TRK_INST + 74, &covered, 2);
  struct Case {
    std::vector<uint16_t> cells;
    bool drawn;
  } cases[] = {{{0}, true}, {{0, 1}, false}, {{1}, false}, {{0, 2, 60000}, true}};
  for (const Case& c : cases) {
    memcpy(g_VxEnvFlagIndices, c.cells.data(), c.cells.size() * 2);
    g_VxEnvFlagCount = int32_t(c.cells.size());
    EXPECT_EQ(op(run([] { VxEnvEmit(); }), 0xE3).size(), c.drawn ? 1u : 0u) << c.cells.size();
  }
  memset(&g_vxTrkHdr, 0, sizeof g_vxTrkHdr);
}

TEST_F(PfxDraw, StreakDabsAlongTheWind) {
  // Along +x from (32, 32) in steps of 1.5: dab 15 ends at x 54.
  vx_streak_redraw(1, 1.0f, 0.0f);
  const uint8_t* t = g_aVxStreakTex[1];
  auto at = [&](int x, int y) { return int(t[y * 64 + x]); };
  EXPECT_EQ(at(32, 32), 17) << "dab 1 covers the start (dab 0 is 0)";
  EXPECT_EQ(at(54, 32), 255);
  EXPECT_EQ(at(56, 32), 255) << "the disc's middle rows reach 2 across";
  EXPECT_EQ(at(56, 30), 0) << "its top row only 1";
  EXPECT_EQ(at(55, 30), 255);
  EXPECT_EQ(at(57, 32), 0);
  int lit = 0;
  for (int i = 0; i < 64 * 64; ++i) lit += t[i] != 0;
  EXPECT_GT(lit, 60);
  // Redrawn from clear; in steps of 3 dab 10 reaches y 2 and x 62, and
  // only texels 2..61 are written.
  g_aVxStreakTex[1][0] = 9;
  g_vxStreakStep = 3.0f;
  vx_streak_redraw(1, 0.0f, -1.0f);
  for (int x = 0; x < 64; ++x)
    for (int y : {0, 1}) EXPECT_EQ(at(x, y), 0) << x << " " << y;
  EXPECT_EQ(at(32, 2), 170);
  EXPECT_EQ(at(32, 40), 0);
  vx_streak_redraw(1, 1.0f, 0.0f);
  for (int y = 0; y < 64; ++y)
    for (int x : {62, 63}) EXPECT_EQ(at(x, y), 0) << x << " " << y;
  EXPECT_EQ(at(61, 32), 170);
  g_vxStreakStep = 1.5f;

  // Rain redraws the view's texture from the wind in camera space.
  weather_box(3);
  weather(2);
  g_aVxWxWind[0][0] = 0, g_aVxWxWind[0][1] = 1, g_aVxWxWind[0][2] = 0;  // to the right
  memset(g_aVxStreakTex[0], 7, sizeof g_aVxStreakTex[0]);
  run([] { VxEnvEmit(); });
  EXPECT_EQ(int(g_aVxStreakTex[0][32 * 64 + 54]), 255);
  EXPECT_EQ(int(g_aVxStreakTex[0][0]), 0);
}

}  // namespace
