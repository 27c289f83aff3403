// Track-node drawing with the cars' ground shadows.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "gameb/platform/datalift.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/scene.h"
#include "tests/fixtures/gameb_track.h"
#include "tests/gameb/scene/vis_fixture.h"

using namespace VX_NS;

// Writes track nodes by hand into the track image, runs the drawing code over them and reads back
// the display list it produced. VxObjDlBuild is given the kept cars directly, while the frame test
// lets VxSceneDlBuild choose them first. Output grows from g_VxGfxPtr through s_main, and shadow
// sections sit in sub-lists that are reached by handle, so both memory blocks are registered
// before anything is drawn. Each car has its own fog value and therefore its own shadow alpha,
// which is how the tests tell whose shadow they found. The final test covers stepping the selected
// object and draws nothing.
VX_NS_BEGIN
void vx_prim_blocks(void);
VX_NS_END

namespace {

// Offsets into the track image. The node's fields end before 0x100, its list takes 40 bytes and
// its five vertices 160, so the three areas do not overlap.
constexpr uint32_t k_node = 0x200000, k_list = 0x200100, k_verts = 0x200400;

VxCar s_cars[3];
// Raw bytes used as a car model; the tests set just the shadow length at 32992 and the width at
// 32996.
uint8_t s_model[33008];
VxGbiCmd s_main[512];

// Moves the caller's offset on by 8 bytes, so successive calls lay down one continuous list.
void put_cmd(uint32_t& at, uint32_t w0, uint32_t w1) {
  memcpy(g_abVxTrkImage + at, &w0, 4);
  memcpy(g_abVxTrkImage + at + 4, &w1, 4);
  at += 8;
}

// One node: an identity matrix, a ground quad of four vertices over
// [0, 40] x [0, 40], a triangle far away and one that names vertex 9.
struct ObjDl : ::testing::Test {
  // Some tests call this again midway: it rewinds g_VxGfxPtr and rebuilds node, cars and model, so
  // the next build is judged alone.
  void SetUp() override {
    VxTrackFixture trk;
    trk.install();
    vx_dl_block_add(g_abVxTrkImage, sizeof g_abVxTrkImage);
    vx_dl_block_add(s_main, sizeof s_main);
    vx_prim_blocks();
    VxViewBuffersRebase();
    g_vxTrkHdr.inst = VxTrackFixture::handle(k_node);
    g_vxTrkHdr.nInst = 1;
    const float ident[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    memcpy(g_abVxTrkImage + k_node, ident, sizeof ident);
    const uint32_t lh = VxTrackFixture::handle(k_list);
    // The node keeps the handle of its display list at byte 68, after the 64-byte matrix.
    memcpy(g_abVxTrkImage + k_node + 68, &lh, 4);
    const float v[5][8] = {{0, 0, 0}, {40, 0, 0}, {40, 40, 0}, {0, 40, 0}, {5000, 5000, 0}};
    memcpy(g_abVxTrkImage + k_verts, v, sizeof v);
    uint32_t at = k_list;
    // Loads 5 vertices of 32 bytes; 0x9F is 5 x 32 - 1 = 159.
    put_cmd(at, 0x04000000u | 5u << 10 | 0x9F, VxTrackFixture::handle(k_verts));
    // Two triangles in one command, 0 1 2 and 0 2 3.
    put_cmd(at, 0xB1000102u, 0x00000203u);  // the quad
    put_cmd(at, 0xBF000000u, 0x00040404u);  // far away
    put_cmd(at, 0xBF000000u, 0x00000109u);  // vertex 9 was never loaded
    put_cmd(at, 0xB8000000u, 0);

    g_VxCtrlCfg.object_detail = 1;
    g_VxCarCount = 3;
    g_vxShadowK1 = g_vxShadowK2 = 512.0f, g_vxShadowK3 = 1.0f, g_vxShadowK4 = 1.0f;
    g_vxShadowStrengthK = 255.0f;
    g_vxClipSquareK = 1024.0f;
    g_vxShadowQuadOn = 0, g_vxNoScissorOn = 1;
    const float len = 20.0f, wid = 20.0f;
    memcpy(s_model + 32992, &len, 4);
    memcpy(s_model + 32996, &wid, 4);
    memset(s_cars, 0, sizeof s_cars);
    for (int k = 0; k < 3; ++k) {
      VxCar& c = s_cars[k];
      memcpy(c.mat, ident, sizeof ident);
      // Puts the cars at (20, 20), the middle of the ground quad, so each one's shadow square
      // meets it.
      c.mat[12] = c.mat[13] = 20.0f;
      c.index = k;
      // The alpha is the fog times the strength 255, cut to a whole number: 0.25 gives 63.75,
      // stored as 63.
      c.fog = 0.25f * float(k + 1);  // alpha 63, 127, 191 tells the cars apart
      c.modelSlot = reinterpret_cast<VxCarModel*>(s_model);
    }
    view.car = 1;
    g_VxGfxPtr = s_main;
    g_VxVisCarCount = 3;  // kept cars in index order unless a test says otherwise
    for (int l = 0; l < 3; ++l) g_VxVisCarIdx[l] = l;
  }
  // The kept-car count is global and would otherwise carry over into later tests.
  void TearDown() override { g_VxVisCarCount = 0; }

  // The shadow sub-list called from the main list; empty when none.
  std::vector<VxGbiCmd> sub() const {
    std::vector<VxGbiCmd> out;
    for (const VxGbiCmd* c = s_main; c < g_VxGfxPtr; ++c) {
      // The node's own list is called with the same command, so it is left out by its handle; what
      // remains are shadow lists.
      if (c->w0 != 0x06000000u || c->w1 == VxTrackFixture::handle(k_list)) continue;
      for (const VxGbiCmd* s = static_cast<const VxGbiCmd*>(vx_dl_at(c->w1, 8)); s; ++s) {
        out.push_back(*s);
        // The end command is kept in the result, and the break leaves only the inner walk.
        if (s->w0 >> 24 == 0xB8) break;
      }
    }
    return out;
  }
  // One alpha per 0xFB command, which appears once for each car's section, so the length is the
  // number of shadows drawn.
  static std::vector<uint32_t> alphas(const std::vector<VxGbiCmd>& s) {
    std::vector<uint32_t> a;
    for (const VxGbiCmd& c : s)
      if (c.w0 >> 24 == 0xFB) a.push_back(c.w0 & 0xFF);
    return a;
  }
  VxScreenView view{};
};

TEST_F(ObjDl, ShadowBitLIsTheLthNearestKeptCar) {
  g_VxVisCarCount = 4;
  const int32_t kept[4] = {2, 0, 1, 9};  // car 9 is not in the snapshot
  memcpy(g_VxVisCarIdx, kept, sizeof kept);
  // 0x0D has bits 0, 2 and 3 set. They pick cars 2, 1 and 9 from the kept list, and car 9 is
  // dropped because there are only three cars.
  VxObjDlBuild(&view, 0, 0x0D, 1, s_cars);  // kept 0, 2 and 3: cars 2 and 1, not car 0
  const std::vector<VxGbiCmd> s = sub();
  EXPECT_EQ(alphas(s), (std::vector<uint32_t>{191, 127}));
  // Each section keeps the quad and drops the far triangle and the one naming an unloaded vertex.
  int quads = 0, singles = 0;
  for (const VxGbiCmd& c : s) quads += c.w0 == 0xB1000102u, singles += c.w0 >> 24 == 0xBF;
  EXPECT_EQ(quads, 2);
  EXPECT_EQ(singles, 0);
  // The copied vertices carry the square's coordinates: the car's centre maps to (512, 512).
  const float* v = g_pVxVtxBufB;
  // Corners 0 and 2 lie opposite each other, (0, 0) and (40, 40), with the car halfway between.
  // Their coordinates therefore add up to twice 512.
  EXPECT_FLOAT_EQ(v[0 * 8 + 3] + v[2 * 8 + 3], 1024.0f);
}

TEST_F(ObjDl, PlainDrawsAndSkippedCars) {
  const struct {
    const char* what;
    uint32_t shadow;
    uint16_t flags;
    float length;  // car model's shadow length
    size_t sections;
  } cases[] = {
      {"no bits", 0x00, 0, 20.0f, 0},
      {"hidden bit only", 0x80, 0, 20.0f, 0},
      {"node without shadows", 0x07, 0x0200, 20.0f, 0},
      {"shadow length 0", 0x07, 0, 0.0f, 0},
      {"all three", 0x07, 0, 20.0f, 3},
  };
  for (const auto& c : cases) {
    SetUp();
    // The node's flag word is at byte 76; 0x0200 there turns shadows off for the node.
    memcpy(g_abVxTrkImage + k_node + 76, &c.flags, 2);
    memcpy(s_model + 32992, &c.length, 4);
    VxObjDlBuild(&view, 0, c.shadow, 1, s_cars);
    EXPECT_EQ(alphas(sub()).size(), c.sections) << c.what;
    // The node's own list must be called in every case, with or without shadows.
    bool called = false;
    for (const VxGbiCmd* p = s_main; p < g_VxGfxPtr; ++p)
      called |= p->w0 == 0x06000000u && p->w1 == VxTrackFixture::handle(k_list);
    EXPECT_TRUE(called) << c.what;
  }
}

TEST_F(ObjDl, FollowedCarCastsNoShadowInItsOwnViews) {
  // With the current camera at cam[2] the followed car 1 loses its shadow, so alpha 127 is absent;
  // with cam[1] below it returns.
  s_cars[1].camCur = s_cars[1].cam[2];
  VxObjDlBuild(&view, 0, 0x07, 1, s_cars);
  EXPECT_EQ(alphas(sub()), (std::vector<uint32_t>{63, 191}));
  SetUp();
  s_cars[1].camCur = s_cars[1].cam[1];
  VxObjDlBuild(&view, 0, 0x07, 1, s_cars);
  EXPECT_EQ(alphas(sub()).size(), 3u);
}

TEST_F(ObjDl, NodePassLeavesTheSceneSubListRoom) {
  const uint32_t cap = VX_SHADOW_CMD_LIMIT - VX_SCENE_SUBLIST_ROOM;
  for (int i = 0; i < 2000; ++i) {
    // Only the main list is rewound, as it holds 512 commands. Buffer A keeps filling over the
    // 2000 passes until its limit has to stop it.
    g_VxGfxPtr = s_main;
    VxObjDlBuild(&view, 0, 0x07, 1, s_cars);
  }
  EXPECT_LE(size_t(g_pVxVtxPtrA - g_pVxVtxBufA), size_t(cap));
  EXPECT_GE(VX_VTXBUF_A - (g_pVxVtxPtrA - g_pVxVtxBufA), int(VX_SCENE_SUBLIST_ROOM));
}

TEST_F(ObjDl, QuadModeFindsTheFourCorners) {
  g_vxShadowQuadOn = 1;
  VxObjDlBuild(&view, 0, 0x01, 0, s_cars);
  int32_t found[4];
  memcpy(found, reinterpret_cast<uint8_t*>(&s_cars[0]) + 11156, sizeof found);
  // Byte 11156 of the car record holds four words, one per shadow corner, which become nonzero
  // once that corner is found.
  EXPECT_EQ(found[0] && found[1] && found[2] && found[3], 1);
  for (const VxGbiCmd& c : sub()) EXPECT_NE(c.w0 >> 24, 0xB1u);
}

// A frame's scene build: the visible-instance preparation keeps three cars
// ahead of the camera, nearest first (car 1, car 2, car 0), and the node
// drawing lays each car's shadow on the nodes that car stands on, and only
// there.
TEST(ObjDlFrame, ThreeCarsShadowOnlyTheNodesUnderThem) {
  constexpr uint32_t k_lists = 0x350000, k_quad = 0x351000;
  vxt::VisTrack t;
  t.pos.assign(5, {330.0f, 330.0f});
  t.runs[vxt::cell(10, 10)] = {1, 2, 3, 4};
  t.install();
  vx_dl_block_add(g_abVxTrkImage, sizeof g_abVxTrkImage);
  vx_dl_block_add(s_main, sizeof s_main);
  vx_prim_blocks();
  VxViewBuffersRebase();
  // Every node: identity rotation, one ground quad wide enough for any car's square.
  const float v[4][8] = {{-5000, -5000, 0}, {5000, -5000, 0}, {5000, 5000, 0}, {-5000, 5000, 0}};
  memcpy(g_abVxTrkImage + k_quad, v, sizeof v);
  // Each list gets 64 bytes and uses 24 of them.
  auto list_of = [&](uint32_t i) { return VxTrackFixture::handle(k_lists + 64 * i); };
  for (uint32_t i = 1; i <= 4; ++i) {
    uint8_t* p = g_abVxTrkImage + vxt::VisTrack::kInst + 84 * i;
    // All four nodes lie at the same place, so position cannot separate them; only the cars'
    // ground lists decide which node gets which shadow.
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 330, 330, 0, 1};
    memcpy(p, m, sizeof m);
    const uint32_t lh = list_of(i);
    memcpy(p + 68, &lh, 4);
    uint32_t at = k_lists + 64 * i;
    put_cmd(at, 0x04000000u | 4u << 10 | 0x7F, VxTrackFixture::handle(k_quad));
    put_cmd(at, 0xB1000102u, 0x00000203u);
    put_cmd(at, 0xB8000000u, 0);
  }
  vxt::cover(10, 10, 10, 10);
  vxt::camera_at(330.0f, 330.0f);
  g_VxCamDist = 0.0f;
  g_vxRaceNDriver = 0;
  g_VxCtrlCfg.object_detail = 1;
  g_vxShadowQuadOn = 0, g_vxNoScissorOn = 1;
  g_vxShadowK1 = g_vxShadowK2 = 512.0f, g_vxShadowK3 = 1.0f, g_vxShadowK4 = 1.0f;
  g_vxShadowStrengthK = 255.0f;
  g_vxClipSquareK = 1024.0f;
  const float len = 20.0f, wid = 20.0f;
  memcpy(s_model + 32992, &len, 4);
  memcpy(s_model + 32996, &wid, 4);

  const float ahead[3] = {30.0f, 10.0f, 20.0f};
  // Car 0 stands on nodes 1 and 2, car 1 on 2 and 3, car 2 on 4. Node 2 is shared and tests the
  // order.
  const std::vector<uint16_t> under[3] = {{1, 2}, {2, 3}, {4}};
  g_VxCarCount = 3;
  for (int k = 0; k < 3; ++k) {
    VxCar& c = g_aVxRaceCar[k];
    c = VxCar{};
    c.mat[0] = c.mat[5] = c.mat[10] = c.mat[15] = 1.0f;
    c.mat[12] = 330.0f + ahead[k], c.mat[13] = 330.0f;
    c.index = k;
    c.control = vxt::control;
    c.fog = 0.25f * float(k + 1);  // alpha 63, 127, 191
    c.modelSlot = reinterpret_cast<VxCarModel*>(s_model);
    for (size_t j = 0; j < under[k].size(); ++j) c.groundList[j] = under[k][j];
    c.groundCount = int32_t(under[k].size());
    g_VxCarVisOpaque[k] = 1;
  }
  VxScreenView view{};
  // No car is followed, so none loses its shadow.
  view.car = -1;
  g_VxGfxPtr = s_main;
  VxSceneDlBuild(&view, 0, nullptr, g_aVxRaceCar);
  ASSERT_EQ(g_VxVisCarCount, 3);
  EXPECT_EQ(g_VxVisCarIdx[0], 1);

  // The shadow alphas of the sub-list each node calls after its own list.
  std::map<uint32_t, std::vector<uint32_t>> shadows;
  uint32_t node = 0;
  for (const VxGbiCmd* c = s_main; c < g_VxGfxPtr; ++c) {
    if (c->w0 != 0x06000000u) continue;
    uint32_t own = 0;
    for (uint32_t i = 1; i <= 4; ++i) own = c->w1 == list_of(i) ? i : own;
    if (own) {
      node = own;
      // Creates the entry even if no shadow follows, so a node drawn without one still shows up in
      // the comparison.
      shadows[node];
    } else if (node) {
      for (const VxGbiCmd* s = static_cast<const VxGbiCmd*>(vx_dl_at(c->w1, 8)); s && s->w0 >> 24 != 0xB8; ++s)
        if (s->w0 >> 24 == 0xFB) shadows[node].push_back(s->w0 & 0xFF);
      // Only the first other call after a node's list is credited to it; later sub-lists belong to
      // something else.
      node = 0;
    }
  }
  const std::map<uint32_t, std::vector<uint32_t>> want = {
      {1, {63}}, {2, {127, 63}}, {3, {127}}, {4, {191}}};  // nearest first on node 2
  EXPECT_EQ(shadows, want);

  for (int k = 0; k < 3; ++k) g_aVxRaceCar[k] = VxCar{}, g_VxCarVisOpaque[k] = 0;
  g_VxCarCount = 0, g_VxVisCarCount = 0;
}

TEST(ObjSel, StepsToAVisibleNodeAndWraps) {
  VxTrackFixture trk;
  trk.install();
  g_vxTrkHdr.nInst = 10;
  g_VxVisSpanCount = 2;
  g_VxVisSpans[0] = 3, g_VxVisSpans[1] = 8;
  g_vxObjSel = 4, g_vxObjSelStep = 1;
  // From 4 a step of 1 passes over 5, 6 and 7 to reach 8; the step is then used up and reads 0.
  VxObjSelCycle();
  EXPECT_EQ(g_vxObjSel, 8);
  EXPECT_EQ(g_vxObjSelStep, 0);
  g_vxObjSelStep = -1;
  VxObjSelCycle();
  EXPECT_EQ(g_vxObjSel, 3);
  g_vxObjSel = 0, g_vxObjSelStep = -1;
  g_VxVisSpans[1] = 9;
  VxObjSelCycle();
  EXPECT_EQ(g_vxObjSel, 9);  // below 0 wraps to the last node
}

}  // namespace
