// The scene list of one view: the two passes over the visible instances.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameb/platform/datalift.h"
#include "gameb/race/car.h"
#include "gameb/race/ground.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/scenedl.h"
#include "tests/gameb/scene/vis_fixture.h"

using namespace VX_NS;
using namespace vxt;

VX_NS_BEGIN
void vx_prim_blocks(void);
VX_NS_END

namespace {

constexpr uint32_t k_lists = 0x350000;  // one end command per instance
VxGbiCmd s_main[2048];
uint8_t s_model[33008];

// Instances 1..10 in five cells east of the camera's cell (10, 10): distances
// 0, 1, 4, 9 and 16 give the mid band at span 3, the near band at 7 and the
// far band at 9. Instances 2, 4, 6 and 10 are drawn in the second pass.
struct SceneDl : ::testing::Test {
  VisTrack t;
  void SetUp() override {
    t.pos.assign(11, {0.0f, 0.0f});
    t.runs[cell(10, 10)] = {1, 2};
    t.runs[cell(11, 10)] = {3};
    t.runs[cell(12, 10)] = {4, 5, 6, 7};
    t.runs[cell(13, 10)] = {8, 10};
    t.runs[cell(14, 10)] = {9};
    t.install();
    for (uint32_t i = 0; i < 11; ++i) {
      uint8_t* p = g_abVxTrkImage + VisTrack::kInst + 84 * i;
      const uint32_t list = VxTrackFixture::handle(k_lists + 8 * i);
      const uint16_t flags = i == 2 || i == 4 || i == 6 || i == 10 ? 0x0008 : 0;
      const uint16_t stats[3] = {uint16_t(i), uint16_t(100 * i), 1};
      memcpy(p + 68, &list, 4);
      memcpy(p + 76, &flags, 2);
      memcpy(p + 78, stats, sizeof stats);
      const uint32_t end = 0xB8000000u;
      memcpy(g_abVxTrkImage + k_lists + 8 * i, &end, 4);
    }
    vx_dl_block_add(s_main, sizeof s_main);
    vx_prim_blocks();
    VxViewBuffersRebase();
    cover(10, 10, 10, 14);
    camera_at(330.0f, 330.0f);
    g_VxCamDist = 0.0f;  // far band past 3 x 3
    g_vxRaceNDriver = 0, g_VxCarCount = 0;
    g_VxCtrlCfg.object_detail = 1;
    g_vxShadowQuadOn = 0, g_vxObjSel = 0, g_vxObjSelStep = 0, g_vxObjSelHide = 0;
    memset(g_aVxFrameCounters, 0, sizeof g_aVxFrameCounters);
    view = VxScreenView{};
    view.car = -1;
    g_VxGfxPtr = s_main;
  }
  void TearDown() override {
    for (int k = 30; k < 34; ++k) g_aVxEntRecs[k] = 0;
    g_vxNodeMask = 0, g_vxRaceRules[3] = 0, g_Vx0B380C = 0, g_vxRaceBeginDifficulty = 0, VxG_6C1174 = 0;
    g_vxSmoothShadeOn = 0;
    for (int i = 0; i < 8; ++i) g_aVxRaceCar[i] = VxCar{}, g_VxCarVisOpaque[i] = 0;
    g_VxCarCount = 0;
  }

  // One car ahead of the camera standing on every instance: the shadow work
  // then shows which instances went through the node drawing.
  void car_on_all() {
    VxCar& c = g_aVxRaceCar[0];
    c.mat[0] = c.mat[5] = c.mat[10] = c.mat[15] = 1.0f;
    c.mat[12] = 340.0f, c.mat[13] = 330.0f;
    c.control = control;
    c.modelSlot = reinterpret_cast<VxCarModel*>(s_model);  // shadow length 0: no section
    for (uint16_t i = 1; i <= 10; ++i) c.groundList[i - 1] = i;
    c.groundCount = 10;
    g_VxCarVisOpaque[0] = 1;
    g_VxCarCount = 1;
  }

  struct Drawn {
    uint32_t node;
    bool plain;  // called plainly, without the node drawing's shadow set-up
  };
  // The instances whose lists the commands from `from` call, in order.
  std::vector<Drawn> drawn(const VxGbiCmd* from) const {
    std::vector<Drawn> out;
    for (const VxGbiCmd* c = from; c < g_VxGfxPtr; ++c) {
      if (c->w0 != 0x06000000u || c == s_main) continue;
      const uint32_t at = c->w1 - VxTrackFixture::handle(k_lists);
      if (at % 8 || at / 8 > 10) continue;
      out.push_back({at / 8, c[-1].w0 == 0xE8000000u});
    }
    return out;
  }
  VxScreenView view{};

  static uint8_t* inst(int i) { return g_abVxTrkImage + VisTrack::kInst + 84 * i; }
  static void set16(int i, int off, uint16_t v) { memcpy(inst(i) + off, &v, 2); }
  static void weather(int kind) {
    for (int k = 30; k < 34; ++k) g_aVxEntRecs[k] = 0;
    g_aVxEntRecs[30] = kind != 0;
    if (kind >= 2) g_aVxEntRecs[kind == 4 ? 31 : kind == 3 ? 32 : 33] = 1;
  }
  // The commands from instance i's matrix load up to the next instance's.
  static std::vector<VxGbiCmd> around(int i) {
    std::vector<VxGbiCmd> out;
    const VxGbiCmd* c = s_main;
    for (; c < g_VxGfxPtr; ++c)
      if (c->w0 == 0x01020040u) {
        const float* m = static_cast<const float*>(vx_dl_at(c->w1, 64));
        if (m && m[12] == float(i)) break;
      }
    for (; c < g_VxGfxPtr; ++c) {
      if (!out.empty() && c->w0 == 0x01020040u) break;
      out.push_back(*c);
    }
    return out;
  }
};

bool has(const std::vector<VxGbiCmd>& v, uint32_t w0, uint32_t w1) {
  for (const VxGbiCmd& c : v)
    if (c.w0 == w0 && c.w1 == w1) return true;
  return false;
}

TEST_F(SceneDl, SetAsideInstancesDrawnInPassOneLastFirst) {
  car_on_all();
  VxSceneDlBuild(&view, 0, nullptr, g_aVxRaceCar);
  ASSERT_EQ(g_VxVisSpanCount, 10);
  ASSERT_EQ(g_VxVisFirstMid, 3);
  ASSERT_EQ(g_VxVisFirstNear, 7);
  ASSERT_EQ(g_VxVisFirstFar, 9);
  const std::vector<Drawn> p0 = drawn(s_main);
  const VxGbiCmd* mid = g_VxGfxPtr;
  VxSceneDlBuild(&view, 1, nullptr, g_aVxRaceCar);
  const std::vector<Drawn> p1 = drawn(mid);

  // Pass 0: the span after the mid start is called plainly until the first
  // set-aside instance beyond it (6); those after go through the node drawing.
  const struct {
    const std::vector<Drawn>& got;
    std::vector<Drawn> want;
  } passes[] = {
      {p0, {{1, false}, {3, false}, {5, true}, {7, false}, {8, false}, {9, false}}},
      // Pass 1: 10 was set aside after 6, so it alone lies in the plain range.
      {p1, {{10, true}, {6, false}, {4, false}, {2, false}}},
  };
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(passes[k].got.size(), passes[k].want.size()) << "pass " << k;
    for (size_t i = 0; i < passes[k].want.size(); ++i) {
      EXPECT_EQ(passes[k].got[i].node, passes[k].want[i].node) << "pass " << k << " #" << i;
      EXPECT_EQ(passes[k].got[i].plain, passes[k].want[i].plain) << "pass " << k << " #" << i;
    }
  }
}

TEST_F(SceneDl, NoSetAsideBeyondTheMidStartLeavesPassOneToTheNodeDrawing) {
  const uint16_t none = 0;
  memcpy(g_abVxTrkImage + VisTrack::kInst + 84 * 6 + 76, &none, 2);
  memcpy(g_abVxTrkImage + VisTrack::kInst + 84 * 10 + 76, &none, 2);
  car_on_all();
  VxSceneDlBuild(&view, 0, nullptr, g_aVxRaceCar);
  std::vector<Drawn> p0 = drawn(s_main);
  ASSERT_EQ(p0.size(), 8u);
  for (const Drawn& d : p0) EXPECT_EQ(d.plain, d.node >= 5) << d.node;  // every span after the mid start
  const VxGbiCmd* mid = g_VxGfxPtr;
  VxSceneDlBuild(&view, 1, nullptr, g_aVxRaceCar);
  const std::vector<Drawn> p1 = drawn(mid);
  ASSERT_EQ(p1.size(), 2u);
  EXPECT_EQ(p1[0].node, 4u);
  EXPECT_EQ(p1[1].node, 2u);
  for (const Drawn& d : p1) EXPECT_FALSE(d.plain) << d.node;
}

TEST_F(SceneDl, CountersTakeEachDrawnInstanceOnce) {
  VxSceneDlBuild(&view, 0, nullptr, g_aVxRaceCar);
  // Pass 0 draws 1, 3, 5, 7, 8, 9.
  EXPECT_EQ(g_aVxFrameCounters[0], 33u);
  EXPECT_EQ(g_aVxFrameCounters[1], 3300u);
  EXPECT_EQ(g_aVxFrameCounters[2], 6u);
  VxSceneDlBuild(&view, 1, nullptr, g_aVxRaceCar);
  EXPECT_EQ(g_aVxFrameCounters[0], 55u);
  EXPECT_EQ(g_aVxFrameCounters[2], 10u);
}

TEST_F(SceneDl, ClipRatioAtTheNearAndFarStartsAndAMatrixPerInstance) {
  const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 7, 8, 9, 1};
  memcpy(g_abVxTrkImage + VisTrack::kInst + 84 * 8, m, sizeof m);
  for (int32_t views : {1, 2}) {
    SetUp();
    memcpy(g_abVxTrkImage + VisTrack::kInst + 84 * 8, m, sizeof m);
    g_vxMode0AA8B4 = views == 2 ? 2 : 0;
    VxSceneDlBuild(&view, 0, nullptr, g_aVxRaceCar);
    std::vector<size_t> ratio_at, far_at;  // drawn instances before each
    size_t seen = 0;
    bool eight_loaded = false;
    for (const VxGbiCmd* c = s_main; c < g_VxGfxPtr; ++c) {
      if (c->w0 == 0xBC000404u) {
        ratio_at.push_back(seen);
        EXPECT_EQ(c->w1, views == 2 ? 6u : 1u);
        EXPECT_EQ(c[2].w0, 0xBC001404u);
        EXPECT_EQ(c[2].w1, views == 2 ? 0xFFFAu : 0xFFFFu);
      }
      if (c->w0 == 0xB7000000u && c->w1 == 0x00800000u) far_at.push_back(seen);
      if (c->w0 == 0x01020040u && c[1].w0 == 0xBB001001u) {
        const float* got = static_cast<const float*>(vx_dl_at(c->w1, 64));
        ASSERT_NE(got, nullptr);
        eight_loaded |= memcmp(got, m, sizeof m) == 0 && seen == 4;  // 8 is the fifth drawn
      }
      seen += c->w0 == 0x06000000u && c != s_main;
    }
    // The scene state, then spans 7 (instance 8) and 9 (instance 9) start
    // the near and far bands.
    EXPECT_EQ(ratio_at, (std::vector<size_t>{0, 4, 5})) << views;
    EXPECT_EQ(far_at, (std::vector<size_t>{5})) << views;
    EXPECT_TRUE(eight_loaded) << views;
  }
  g_vxMode0AA8B4 = 0;
}

TEST_F(SceneDl, SceneStateFollowsWeatherMirrorAndShading) {
  const struct {
    int kind, track_mirror, view_mirror, smooth;
    uint32_t geom, render;
  } cases[] = {
      {0, 0, 0, 1, 0xA2205u, 0x0C192038u},
      {2, 1, 0, 0, 0xB1005u, 0xC8112038u},
      {1, 1, 1, 1, 0xB2205u, 0xC8112038u},
  };
  for (const auto& k : cases) {
    SetUp();
    weather(k.kind);
    g_vxRaceBeginDifficulty = k.track_mirror, VxG_6C1174 = k.view_mirror, g_vxSmoothShadeOn = k.smooth;
    for (int32_t pass : {0, 1}) {
      const VxGbiCmd* from = g_VxGfxPtr;
      VxSceneDlBuild(&view, pass, nullptr, g_aVxRaceCar);
      ASSERT_EQ(from->w0, 0x01030040u) << k.kind << " pass " << pass;
      EXPECT_EQ(from[1].w0, 0x01060040u);
      EXPECT_EQ(from[1].w1, vx_addr32(g_aVxBaseMtx));
      std::vector<VxGbiCmd> head(from, from + 40);
      EXPECT_TRUE(has(head, 0xB7000000u, k.geom)) << k.kind << " pass " << pass;
      EXPECT_TRUE(has(head, 0xB900031Du, k.render)) << k.kind;
      EXPECT_TRUE(has(head, 0xBC00000Au, g_vxLightDWord));
      EXPECT_TRUE(has(head, 0xF5000100u, 0x05000000u));
      const VxGbiCmd* end = g_VxGfxPtr - 3;
      EXPECT_EQ(end[0].w0, 0x01020040u);
      EXPECT_EQ(end[0].w1, vx_addr32(g_aVxBaseMtx));
      EXPECT_EQ(end[1].w0, 0xB6000000u);
      EXPECT_EQ(end[1].w1, 0x00010000u);
      EXPECT_EQ(end[2].w0, 0xE7000000u);
    }
  }
}

TEST_F(SceneDl, MasksAndTheNodeSelectorLeaveInstancesOut) {
  // Instance 3 with the given mask bits and flags, in a weather, race mode and track.
  const struct {
    const char* what;
    uint16_t mask_bits, node_mask, flags;
    int kind, mode, track;
    bool hide;
    bool drawn;
  } cases[] = {
      {"plain", 0, 0, 0, 0, 1, 0, false, true},
      {"instance mask", 0x0010, 0x0030, 0, 0, 1, 0, false, false},
      {"other mask bits", 0x0010, 0x0020, 0, 0, 1, 0, false, true},
      {"selector hides it", 0, 0, 0, 0, 1, 0, true, false},
      {"0x0800 by day", 0, 0, 0x0800, 0, 1, 0, false, false},
      {"0x0800 in rain", 0, 0, 0x0800, 2, 1, 0, false, true},
      {"0x4000 outside modes 1 and 6", 0, 0, 0x4000, 0, 3, 0, false, false},
      {"0x4000 in mode 6", 0, 0, 0x4000, 0, 6, 0, false, true},
      {"0x0020 at night", 0, 0, 0x0020, 4, 1, 0, false, false},
      {"0x0020 at night on track 8", 0, 0, 0x0020, 4, 1, 8, false, true},
  };
  for (const auto& k : cases) {
    SetUp();
    set16(3, 72, k.mask_bits), set16(3, 76, k.flags);
    g_vxNodeMask = k.node_mask, g_vxRaceRules[3] = k.mode, g_Vx0B380C = k.track;
    weather(k.kind);
    g_vxObjSel = 3, g_vxObjSelHide = k.hide;
    VxSceneDlBuild(&view, 0, nullptr, g_aVxRaceCar);
    bool seen = false;
    for (const Drawn& d : drawn(s_main)) seen |= d.node == 3;
    EXPECT_EQ(seen, k.drawn) << k.what;
    EXPECT_EQ(drawn(s_main).size(), k.drawn ? 6u : 5u) << k.what;
  }
}

TEST_F(SceneDl, InstanceFlagsChangeAndRestoreTheirState) {
  g_vxLightDWord = 0x80604000u, g_vxLightAWord = 0x10101000u, g_aVxLightRampWord[2] = 0x20202000u;
  g_vxSmoothShadeOn = 1;
  const struct {
    int kind;
    int mirror;
    uint32_t diffuse;
    bool nofog;
  } cases[] = {{4, 0, 0x40302000u, false}, {1, 1, 0, true}};
  for (const auto& k : cases) {
    SetUp();
    for (int i = 1; i <= 10; ++i) {  // a matrix that names the instance
      const float x = float(i);
      memcpy(inst(i) + 48, &x, 4);
    }
    set16(1, 76, 0x04A4 | 0x0100 | 2);
    g_Vx0B380C = 2;  // keeps 0x0020 instances at night
    weather(k.kind);
    g_vxRaceBeginDifficulty = k.mirror;
    VxSceneDlBuild(&view, 0, nullptr, g_aVxRaceCar);
    const std::vector<VxGbiCmd> got = around(1);
    ASSERT_FALSE(got.empty()) << k.kind;
    size_t call = 0;
    while (call < got.size() && got[call].w0 != 0x06000000u) ++call;
    ASSERT_LT(call, got.size());
    const std::vector<VxGbiCmd> before(got.begin(), got.begin() + call), after(got.begin() + call, got.end());
    EXPECT_TRUE(has(before, 0xBC00000Au, k.diffuse)) << k.kind;
    EXPECT_TRUE(has(before, 0xBC00240Au, 0x20202000u)) << k.kind;
    EXPECT_TRUE(has(before, 0xB6000000u, 0x3000u));
    EXPECT_TRUE(has(before, 0xB6000000u, 0x200u));
    EXPECT_EQ(has(before, 0xB6000000u, 0x10000u), k.nofog) << k.kind;
    EXPECT_TRUE(has(after, 0xB7000000u, 0x200u));
    EXPECT_TRUE(has(after, 0xBC00000Au, 0x80604000u));
    EXPECT_TRUE(has(after, 0xBC00240Au, 0x10101000u));
    EXPECT_TRUE(has(after, 0xB7000000u, k.mirror ? 0x1000u : 0x2000u)) << k.kind;
    EXPECT_EQ(has(after, 0xB7000000u, 0x10000u), k.nofog) << k.kind;
    // An instance without these flags changes nothing.
    const std::vector<VxGbiCmd> plain = around(3);
    EXPECT_FALSE(has(plain, 0xB6000000u, 0x3000u));
    EXPECT_FALSE(has(plain, 0xB7000000u, 0x200u));
  }
}

TEST_F(SceneDl, ScaledInstancesLoadTheirCombinedMatrixInFourParts) {
  // Instances 8 and 9 (drawn fifth and sixth) are scaled; the current matrix
  // doubles and moves by (10, 0, 0).
  const float cur[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 0, 0, 1};
  const struct {
    float pos[4];
    float want_t[4];  // translation row of the loaded matrix
    float f;          // factor on the whole matrix
  } cases[] = {
      {{1, 2, 3, 1}, {12, 4, 6, 1}, 1.0f},
      {{99995, 0, 0, 1}, {32000, 0, 0, 32000.0f / 200000}, 32000.0f / 200000},
      {{0, -100000, 0, 1}, {10 * 0.16f, -32000, 0, 0.16f}, -32000.0f / -200000},
  };
  for (const auto& k : cases) {
    SetUp();
    memcpy(g_VxCurMat, cur, sizeof cur);
    g_vxSceneK1 = g_vxSceneK3 = 32000.0f, g_vxSceneK2 = g_vxSceneK4 = -32000.0f;
    for (int i : {8, 9}) {
      const float s = 3.0f;
      memcpy(inst(i), &s, 4);
      memcpy(inst(i) + 48, k.pos, sizeof k.pos);
      set16(i, 76, 0x2000);
    }
    VxSceneDlBuild(&view, 0, nullptr, g_aVxRaceCar);
    int base_loads = 0, four = 0;
    for (const VxGbiCmd* c = s_main; c < g_VxGfxPtr - 3; ++c) {
      if (c->w0 == 0x01020040u && c->w1 == vx_addr32(g_aVxBaseMtx)) ++base_loads;
      if (c->w0 != 0x039E0010u) continue;
      ++four;
      EXPECT_EQ(c[1].w0, 0x03980010u);
      EXPECT_EQ(c[3].w0, 0x039C0010u);
      EXPECT_EQ(c[3].w1, c->w1 + 48);
      const float* m = static_cast<const float*>(vx_dl_at(c->w1, 64));
      ASSERT_NE(m, nullptr);
      EXPECT_FLOAT_EQ(m[0], 6.0f * k.f);
      EXPECT_FLOAT_EQ(m[5], 6.0f * k.f);
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(m[12 + j], k.want_t[j], 1e-3f) << j;
    }
    EXPECT_EQ(four, 2);
    EXPECT_EQ(base_loads, 1);  // once for the two scaled in a row (the end's load lies past the loop)
  }
}

// Pass 1's sub-list: shadow quads and tyre marks. Cars stand 100 apart in y,
// each wheel 10 apart in x, every wheel on marking ground.
struct Marks : SceneDl {
  void SetUp() override {
    SceneDl::SetUp();
    VxSceneDlBuild(&view, 0, nullptr, g_aVxRaceCar);  // leaves pass 1 its set-aside instances
    VxClearTables_1000F620();
    memset(g_aVxTyreMarks, 0, sizeof g_aVxTyreMarks);
    memset(g_VxSpanPending, 0, sizeof g_VxSpanPending);
    g_VxCtrlCfg.scene_detail = 1;
    g_vxMarkHalfW = 2.0f, g_vxMarkDrop = 0.5f, g_vxMarkMergeSq = 1.0f, g_vxShadowLift = 0.25f;
    g_vxMarkTex = 7, g_vxShadowTex = 5;
    const int32_t wheel[4] = {0, 2, 1, 3};
    memcpy(g_aVxMarkWheel, wheel, sizeof wheel);
    g_226e80 = 0;
  }
  void TearDown() override {
    g_VxCtrlCfg.scene_detail = 0, g_vxShadowQuadOn = 0;
    for (int i = 8; i < 16; ++i) g_aVxRaceCar[i] = VxCar{};
    SceneDl::TearDown();
  }
  static void cars(int n) {
    for (int c = 0; c < n; ++c) {
      VxCar& car = g_aVxRaceCar[c];
      for (int k = 0; k < 4; ++k) {
        car.body.child[k] = &car.wheel[k];
        car.wheel[k].contact = 1, car.wheel[k].surface = 3;
        car.wheelMat[k][5] = 3.0f;  // row 1 along y, normalised
        car.wheelMat[k][13] = 100.0f * float(c), car.wheelMat[k][14] = 5.0f;
      }
      reinterpret_cast<uint8_t*>(&car)[917] = 1;
      car.groundList[0] = uint16_t(c + 1);
    }
    g_VxCarCount = n;
  }
  static void move(int n, float x) {
    for (int c = 0; c < n; ++c)
      for (int k = 0; k < 4; ++k) g_aVxRaceCar[c].wheelMat[k][12] = x + 10.0f * float(k);
  }
  // One pass-1 build; returns its sub-list (empty when none was called).
  std::vector<VxGbiCmd> build() {
    g_VxGfxPtr = s_main;
    VxViewBuffersRebase();
    const VxGbiCmd* sub = reinterpret_cast<const VxGbiCmd*>(g_pVxVtxPtrA);
    VxSceneDlBuild(&view, 1, nullptr, g_aVxRaceCar);
    std::vector<VxGbiCmd> out;
    bool called = false;
    for (const VxGbiCmd* c = s_main; c < g_VxGfxPtr; ++c) called |= c->w0 == 0x06000000u && c->w1 == vx_addr32(sub);
    if (!called) return out;
    for (const VxGbiCmd* c = sub; reinterpret_cast<const uint8_t*>(c) < g_pVxVtxPtrA; ++c) out.push_back(*c);
    return out;
  }
  static std::vector<const float*> loads(const std::vector<VxGbiCmd>& sub) {
    std::vector<const float*> out;
    for (const VxGbiCmd& c : sub)
      if (c.w0 == 0x0400107Fu) out.push_back(static_cast<const float*>(vx_dl_at(c.w1, 128)));
    return out;
  }
};

TEST_F(Marks, SixteenCarsFillTheEightRingsAndDrawAQuadPerWheel) {
  cars(16);
  for (float x : {0.0f, 100.0f, 200.0f}) move(16, x), build();
  for (int c = 0; c < 8; ++c)
    for (int w = 0; w < 4; ++w) {
      EXPECT_EQ(g_aVxTyreMarkW[c][w], 3) << c << " " << w;
      EXPECT_EQ(g_aVxTyreMarkO[c][w], 0);
    }
  // Slot 1 takes wheel 2 (the table) through car +384 (wheel pointer 2).
  const VxTyreMark& m = g_aVxTyreMarks[3][1][2];
  const float at[3] = {220.0f, 300.0f, 5.0f};
  const float z = 5.0f - VxGroundProbeZ(at) - 0.5f;
  EXPECT_EQ(m.bits, VX_MARK_VALID | 4u);
  EXPECT_FLOAT_EQ(m.a[0], 220.0f);
  EXPECT_FLOAT_EQ(m.a[1], 302.0f);
  EXPECT_FLOAT_EQ(m.b[1], 298.0f);
  EXPECT_FLOAT_EQ(m.a[2], z);

  // Three entries: one quad between the newest two, the oldest closes the strip.
  const std::vector<VxGbiCmd> sub = build();  // a fourth entry: two quads each
  ASSERT_FALSE(sub.empty());
  EXPECT_EQ(sub.front().w0, 0x01060040u);
  EXPECT_EQ(sub[sub.size() - 2].w0, 0xBD000000u);
  EXPECT_EQ(sub.back().w0, 0xB8000000u);
  EXPECT_TRUE(has(sub, 0xDC000007u, 1));
  const std::vector<const float*> q = loads(sub);
  ASSERT_EQ(q.size(), 8u * 4 * 2);
  // The first sweep's first quad: car 0 slot 0, entries 2 (p) and 3 (e) at
  // x 200: p's second end (0, 0), e's second end (1024, 0), p's first end, e's first end.
  ASSERT_NE(q[0], nullptr);
  const float want[4][5] = {{200, -2, z, 0, 0}, {200, -2, z, 1024, 0}, {200, 2, z, 0, 1024}, {200, 2, z, 1024, 1024}};
  for (int v = 0; v < 4; ++v)
    for (int f = 0; f < 5; ++f) EXPECT_FLOAT_EQ(q[0][8 * v + f], want[v][f]) << v << " " << f;
}

TEST_F(Marks, AStripMergesEndsAndWraps) {
  cars(1);
  // A new mark within the merge distance of the one before the last replaces the last.
  for (float x : {0.0f, 100.0f, 200.0f, 100.5f}) move(1, x), build();
  EXPECT_EQ(g_aVxTyreMarkW[0][0], 3);
  EXPECT_FLOAT_EQ(g_aVxTyreMarks[0][0][2].a[0], 100.5f);
  move(1, 150.0f), build();
  EXPECT_EQ(g_aVxTyreMarkW[0][0], 4);

  // A wheel off the ground ends its strip once: an invalid entry at the write
  // index. The standing wheels add one entry, then merge into it.
  g_aVxRaceCar[0].wheel[0].contact = 0;
  build(), build();
  EXPECT_EQ(g_aVxTyreMarkW[0][0], 5);
  EXPECT_FALSE(g_aVxTyreMarks[0][0][4].bits & VX_MARK_VALID);
  EXPECT_EQ(g_aVxTyreMarkW[0][1], 5);
  g_aVxRaceCar[0].wheel[0].contact = 1;
  for (float x : {300.0f, 400.0f, 400.0f}) move(1, x), build();
  // Slot 0 holds 0..3 and 5..7 around the break: the walk from 7 draws 7-6
  // and 6-5, passes over 4, draws 3-2 and 2-1 and stops at the oldest (0).
  // The other slots hold 0..7 unbroken: six quads each.
  int quads = 0;
  for (const VxGbiCmd& c : build()) quads += c.w0 == 0x0400107Fu;
  EXPECT_EQ(quads, 4 + 3 * 6);
  // The ring keeps 499 entries: the entry written at 499 pushes the oldest on.
  for (int w = 0; w < 4; ++w) g_aVxTyreMarkW[0][w] = 499, g_aVxTyreMarkO[0][w] = 0;
  move(1, 1000.0f), build();
  EXPECT_EQ(g_aVxTyreMarkW[0][0], 0);
  EXPECT_EQ(g_aVxTyreMarkO[0][0], 1);
  move(1, 1100.0f), build();
  EXPECT_EQ(g_aVxTyreMarkW[0][0], 1);
  EXPECT_EQ(g_aVxTyreMarkO[0][0], 2);
  EXPECT_FLOAT_EQ(g_aVxTyreMarks[0][0][0].a[0], 1100.0f);
}

TEST_F(Marks, MarksNeedGroundSurfaceOrTheWetCodeAndADrawnInstance) {
  const struct {
    const char* what;
    uint8_t surface, b917;
    int32_t code;
    uint8_t pending;
    bool recorded, drawn;
  } cases[] = {
      {"marking ground", 3, 1, 0, 0, true, true},
      {"other surface", 2, 1, 0, 0, false, false},
      {"byte 917 clear", 3, 0, 0, 0, false, false},
      {"any ground in code 2", 1, 0, 3, 0, true, true},
      {"its instance is not drawn", 3, 1, 0, 0x80, true, false},
  };
  for (const auto& k : cases) {
    SetUp();
    cars(1);
    for (VxRigidBody& w : g_aVxRaceCar[0].wheel) w.surface = k.surface;
    reinterpret_cast<uint8_t*>(&g_aVxRaceCar[0])[917] = k.b917;
    g_226e80 = k.code;
    g_VxSpanPending[1] = k.pending;
    std::vector<VxGbiCmd> sub;
    for (float x : {0.0f, 100.0f, 200.0f}) move(1, x), sub = build();
    EXPECT_EQ(g_aVxTyreMarkW[0][0], k.recorded ? 3 : 0) << k.what;
    EXPECT_EQ(loads(sub).size(), k.drawn ? 4u : 0u) << k.what;
    TearDown();
  }
}

TEST_F(Marks, ShadowQuadsForCarsWithAllFourCornersAndRoomForTheEnd) {
  g_VxCtrlCfg.scene_detail = 0;
  g_vxShadowQuadOn = 1;
  g_VxCarCount = 2;
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 4; ++k) {
      g_aVxRaceCar[c].shadowFound[k] = c == 0 || k < 3;  // car 1 lacks corner 3
      const float corner[5] = {float(k), float(c), 4.0f, 10.0f * float(k), 0.0f};
      memcpy(g_aVxRaceCar[c].shadowCorner[k], corner, sizeof corner);
    }
  const std::vector<VxGbiCmd> sub = build();
  const std::vector<const float*> q = loads(sub);
  ASSERT_EQ(q.size(), 1u);
  ASSERT_NE(q[0], nullptr);
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(q[0][8 * k], float(k));
    EXPECT_FLOAT_EQ(q[0][8 * k + 2], 3.75f);
    EXPECT_FLOAT_EQ(q[0][8 * k + 3], 10.0f * float(k));
  }
  EXPECT_TRUE(has(sub, 0xB1000103u, 0x00000302u));

  // With buffer A nearly used up the quads give way to the closing commands,
  // and without room for its head and end there is no sub-list.
  for (int room : {12, 16, 18}) {
    g_VxGfxPtr = s_main;
    VxViewBuffersRebase();
    g_pVxVtxPtrA = g_pVxVtxBufA + VX_VTXBUF_A - 8 * room;
    const VxGbiCmd* start = reinterpret_cast<const VxGbiCmd*>(g_pVxVtxPtrA);
    VxSceneDlBuild(&view, 1, nullptr, g_aVxRaceCar);
    const VxGbiCmd* end = reinterpret_cast<const VxGbiCmd*>(g_pVxVtxPtrA);
    if (room == 12) {
      EXPECT_EQ(end, start);
      continue;
    }
    ASSERT_LE(g_pVxVtxPtrA, g_pVxVtxBufA + VX_VTXBUF_A) << room;
    ASSERT_GT(end, start) << room;
    EXPECT_EQ(end[-1].w0, 0xB8000000u) << room;
    EXPECT_EQ(end[-2].w0, 0xBD000000u) << room;
    int n = 0;
    for (const VxGbiCmd* c = start; c < end; ++c) n += c->w0 == 0x0400107Fu;
    EXPECT_EQ(n, room == 18 ? 1 : 0) << room;
  }
}

}  // namespace
