// Game B's display lists, hand-built in a bounded block and run through the
// interpreter into the recording double of the Glide-layer draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/vx_rig.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/placeholder.h"
#include "gameb/platform/timing.h"
#include "gameb/race/race.h"
#include "gameb/render/render.h"
#include "gameb/scene/scene.h"
#include "tests/fixtures/gameb_dl.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/render/glide_double.h"

using namespace VX_NS;
using namespace vxt;
using vxdl::DlBlock;
using vxdl::kIdent;

namespace {

// Geometry-mode bits. Together they choose the vertex and triangle handlers, as the table in
// HandlersFollowTheGeometryMode spells out; kCullFront instead sets the cull state and turns the
// winding of texture rectangles.
constexpr uint32_t kDepth = 0x1, kSmooth = 0x200, kCullFront = 0x1000, kLight = 0x20000, kGen = 0x40000,
                   kLinear = 0x80000;

// The interpreter keeps its state in globals that outlive a run, so SetUp puts the ones it lists
// back to known values. Within a test the state carries over from one list to the next, and many
// tests depend on that: a second list sees the matrices, modes and lights left by the first.
class Gbi : public testing::Test {
 protected:
  void SetUp() override {
    dev_image_lift_once();
    s_w = 640, s_h = 480, s_rw = 640, s_rh = 480;
    s_wide = 0;
    glide_double_install();
    vx_dl_clip_reset();
    // With identity matrices a vertex's object coordinates are also its clip coordinates with w =
    // 1. Tests can therefore write positions straight in clip space, where the view volume runs
    // from -1 to 1 on each axis.
    for (auto& m : g_aVxGbiMtx) memcpy(m, kIdent, sizeof m);
    memcpy(g_aVxGbiProj, kIdent, sizeof g_aVxGbiProj);
    memcpy(g_aVxGbiComb, kIdent, sizeof g_aVxGbiComb);
    g_vxGbiGeom = g_vxGbiGeomPrev = 0;
    g_vxGbiDecal = 0;
    // The mode is assigned inside the argument so that the global and the installed handlers
    // agree. Setting g_vxGbiGeom alone would leave the handlers of the previous mode in the table.
    VxDlVtxRoutine(0, g_vxGbiGeom = kDepth | kSmooth);
    // A full-screen viewport: scale (320, 240), centre (320, 240).
    g_aVxGbiViewport[0] = 320, g_aVxGbiViewport[1] = 240, g_aVxGbiViewport[2] = 320, g_aVxGbiViewport[3] = 240;
    DAT_118ed1a4 = DAT_118ed1a8 = 1.0f;
    DAT_105ccfd0 = 0;
    memset(g_aVxEntRecs, 0, sizeof g_aVxEntRecs);
    g_vxRaceBeginDifficulty = 0;
    g_vxMode0AA8B4 = 1;
    VxGlClipMinX = VxGlClipMinY = 0, VxGlClipMaxX = 640, VxGlClipMaxY = 480;
    VxGlRectMode = 0;
    VxGlCombineW0 = VxGlCombineW1 = 0;
  }
  void TearDown() override { glide_double_remove(); }

  static void run(DlBlock& b) { VxGbiRun(b.list()); }
  static std::vector<GlideCall>& calls() { return glide_calls(); }
};

// ---- matrices, calls and command lengths -------------------------------------------------
TEST_F(Gbi, MatrixStackWrapsAndAPopKeepsTheCombinedMatrix) {
  DlBlock b;
  float m[16];
  memcpy(m, kIdent, sizeof m);
  m[12] = 5;  // translate x by 5
  const uint32_t h = b.mtx(m);
  for (int i = 0; i < 9; ++i) b.matrix(h, 0x02 | 0x04);  // load + push: index 1 -> 10
  b.end();
  run(b);
  // The index names the slot after the top of a ten-entry stack. At 10 the top is entry 9, so the
  // next push wraps to entry 0 and leaves the index at 1.
  EXPECT_EQ(DAT_100a9a50, 10);
  DlBlock c;
  float two[16];
  memcpy(two, kIdent, sizeof two);
  two[12] = 7;
  c.matrix(c.mtx(two), 0x02 | 0x04).end();  // a push at 10 writes entry 0
  run(c);
  EXPECT_EQ(DAT_100a9a50, 1);
  EXPECT_EQ(g_aVxGbiMtx[0][12], 7.0f);
  EXPECT_EQ(g_aVxGbiComb[12], 7.0f);
  DlBlock d;
  // A vertex at the origin shows which matrix was applied. The entry uncovered by the pop
  // translates by 5, while the combined matrix from the last push still translates by 7, so cx
  // tells them apart.
  d.pop().vertices(0, 1, d.vtx({{0, 0, 0, 0, 0, 1, 2, 3}})).end();
  run(d);
  EXPECT_EQ(DAT_100a9a50, 10) << "a pop at 1 goes to 10";
  EXPECT_EQ(g_aVxDlVtxPool[0].cx, 7.0f) << "vertices after a pop still use the old combined matrix";
  // Projection: multiplied in front without load, and C = top x P.
  DlBlock p;
  float s2[16];
  memcpy(s2, kIdent, sizeof s2);
  s2[0] = 2;
  // The first command loads an x scale of 2 and the second multiplies it by 2 again, giving 4.
  // Unlike the pop, a projection command rebuilds the combined matrix, now from entry 9, the top
  // after the wrap.
  p.matrix(p.mtx(s2), 0x01 | 0x02).matrix(p.mtx(s2), 0x01).end();
  run(p);
  EXPECT_EQ(g_aVxGbiProj[0], 4.0f);
  EXPECT_EQ(g_aVxGbiComb[12], 5.0f * 4.0f) << "entry 9 (translate 5) times the projection";
}

TEST_F(Gbi, CallsNestNineDeepAndTheTenthEndsTheList) {
  DlBlock b(0x10000, 0x8000);
  // Ten sub-lists, each calling the next; the last sets a primitive colour.
  const uint32_t kSub = 0x100;
  for (int i = 0; i < 10; ++i) {
    // at_cmd counts commands while handle counts bytes, hence the factor of 8, the size of one
    // command. Sub-list i starts at command 0x100 * (i + 1), so the last one here starts at
    // command 0xA00, byte 0x5000.
    VxGbiCmd* at = b.at_cmd(kSub * (i + 1));
    if (i < 9)
      *at = {0x06000000u, b.handle((kSub * (i + 2)) * 8)};
    else
      *at = {0xFA000000u, 0x11223344u};
    at[1] = {0xB8000000u, 0};
  }
  b.call(b.handle(kSub * 8)).prim(0x55667788u).end();  // depth 10: the innermost call is the tenth
  testing::internal::CaptureStderr();
  run(b);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("nested more than 9 deep"), std::string::npos) << err;
  EXPECT_NE(g_aVxGbiPrim[0], float(0x11)) << "the list ended at the tenth call";
  // 0x55 would mean the outer list had carried on after the refused call. The refusal ends the
  // whole run, not just the innermost sub-list.
  EXPECT_NE(g_aVxGbiPrim[0], float(0x55));
  EXPECT_EQ(DAT_105ccfe8, 0);

  // Nine deep runs through and returns to the caller.
  DlBlock c(0x10000, 0x8000);
  for (int i = 0; i < 9; ++i) {
    VxGbiCmd* at = c.at_cmd(kSub * (i + 1));
    *at = i < 8 ? VxGbiCmd{0x06000000u, c.handle((kSub * (i + 2)) * 8)} : VxGbiCmd{0xFA000000u, 0x11223344u};
    at[1] = {0xB8000000u, 0};
  }
  c.call(c.handle(kSub * 8)).env(0xFF000000u).end();
  run(c);
  EXPECT_EQ(g_aVxGbiPrim[0], float(0x11));
  // This colour is set after the call, so it proves that control came back up through all nine
  // levels. The environment colour is held as 0 to 1, the primitive colour as 0 to 255: byte 0xFF
  // reads back as 1.0, byte 0x11 as 17.
  EXPECT_EQ(g_aVxGbiEnv[0], 1.0f);
}

TEST_F(Gbi, CommandLengthsAndSkips) {
  DlBlock b;
  // The skip count includes the 0xDC command itself, so a count of 3 lands on the environment
  // colour.
  b.texture(7, 3).prim(0x01000000u).prim(0x02000000u).env(0x80000000u);  // 0xDC skips the next two
  b.tex_rect_q(0, 0, 4, 4).prim(0x03000000u);                          // 0xE4 takes 24 bytes
  b.cmd(0xE7000000u, 0).cmd(0xBA001402u, 0).tile_size(0, 0, 0xFFF, 0x10).end();
  // This has to come before the run: the list binds a record that does not exist, and the fallback
  // texture it gets instead must already be set up.
  VxTexInit();
  run(b);
  EXPECT_EQ(s_g5E1808, DAT_10697a4c) << "record 7 does not exist: the fallback texture is bound";
  EXPECT_EQ(g_aVxGbiPrim[0], 3.0f);
  EXPECT_NEAR(g_aVxGbiEnv[0], 128.0f / 255.0f, 1e-6);
  EXPECT_EQ(g_aVxGbiTile[2], -1) << "a tile field of 0xFFF is -1";
  EXPECT_EQ(g_aVxGbiTile[3], 16);
  // Tile corners are inclusive and in quarter texels, so a size is (last - first + 4) >> 2. The
  // height is (16 + 4) >> 2 = 5, and the corner of -1 gives a width of 3 >> 2 = 0.
  EXPECT_EQ(g_vxGbiTileW, (-1 - 0 + 4) >> 2);
  EXPECT_EQ(g_vxGbiTileH, 5);
}

TEST_F(Gbi, MoveWordLightCountAndColour) {
  // The count word holds 32 bytes per light: 0x40 / 32 = 2 and 0x1E0 / 32 = 15. The top bit of the
  // first case must not leak into the count.
  struct {
    uint32_t w1;
    int32_t count;
  } cases[] = {{0x80000040u, 2}, {0, 0}, {0x1E0u, 15}};
  for (const auto& c : cases) {
    DlBlock b;
    b.moveword(2, 0, c.w1).end();
    run(b);
    EXPECT_EQ(DAT_105ccfd0, c.count) << std::hex << c.w1;
  }
  DlBlock b;
  // 1 marks the lights clean, so the 0 checked below can only come from the colour commands.
  DAT_105d17d0 = 1;
  // Lights lie 0x20 bytes apart. Offset 0x20 is the first colour of light 1 and offset 0x24 its
  // second copy; red, green and blue are the top three bytes of the word.
  b.moveword(10, 0x20, 0x10203000u).moveword(10, 0x24, 0x40506000u).end();
  run(b);
  EXPECT_EQ(g_aVxGbiLights[1].rgb[0], 0x10);
  EXPECT_EQ(g_aVxGbiLights[1].rgb[2], 0x30);
  EXPECT_EQ(g_aVxGbiLights[1].rgb2[1], 0x50);
  EXPECT_EQ(DAT_105d17d0, 0) << "a light colour marks the lights dirty";
}

// ---- outside input ------------------------------------------------------------------
TEST_F(Gbi, BadListsEndOrSkipWithAMessage) {
  // One capture spans all the cases below, and their messages are looked for together at the end.
  // Each case uses its own block, and the primitive colour shows how far its list got.
  testing::internal::CaptureStderr();
  {
    DlBlock b(0x1000, 0x800);  // an address outside every block: the command is skipped
    static float outside[16];
    // The colour command after the bad matrix must still run: a bad data address costs one
    // command, whereas a bad branch further down ends the list.
    b.matrix(vx_addr32(outside), 0x02).prim(0x09000000u).end();
    memset(g_aVxGbiMtx[0], 0, 64);
    run(b);
    EXPECT_EQ(g_aVxGbiMtx[0][0], 0.0f);
    EXPECT_EQ(g_aVxGbiPrim[0], 9.0f);
  }
  {
    DlBlock b(64, 64);  // eight commands and no end: the run stops at the block's end
    for (int i = 0; i < 8; ++i) b.prim(uint32_t(i) << 24);
    run(b);
    EXPECT_EQ(g_aVxGbiPrim[0], 7.0f);
  }
  {
    DlBlock b;  // 0xDC skipping past the block
    b.texture(1, 0x10000000u).end();
    run(b);
    DlBlock z;  // 0xDC with a count of 0 moves on by one
    z.texture(1, 0).prim(0x0A000000u).end();
    run(z);
    EXPECT_EQ(g_aVxGbiPrim[0], 10.0f);
  }
  {
    DlBlock b;  // a branch to a misaligned address ends the list
    b.branch(b.handle(0) + 2).prim(0x0C000000u).end();
    run(b);
    EXPECT_NE(g_aVxGbiPrim[0], 12.0f);
  }
  {
    DlBlock b;  // a branch to itself ends at the run's budget
    b.branch(b.handle(0));
    run(b);
  }
  {
    DlBlock b;  // an empty handler ends the list
    // The top byte of a command indexes the handler table directly. The table is global, so the
    // slot is put back right after the run; otherwise later lists could meet the gap.
    const VxGbiHandler keep = g_vxGbi0A79F0[0x42];
    g_vxGbi0A79F0[0x42] = nullptr;
    b.cmd(0x42000000u, 0).prim(0x0B000000u).end();
    run(b);
    g_vxGbi0A79F0[0x42] = keep;
    EXPECT_NE(g_aVxGbiPrim[0], 11.0f);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  // Only fragments are matched, so a message may be reworded around them, but changing one of
  // these phrases in the interpreter breaks the test.
  for (const char* m : {"outside display-list memory", "runs outside", "skips past", "budget", "no handler", "misaligned"})
    EXPECT_NE(err.find(m), std::string::npos) << m << " in\n" << err;
}

TEST_F(Gbi, VertexLoadsAreCutAtThePoolAndOutsideIndicesSkipped) {
  DlBlock b;
  std::vector<vxdl::Vtx> v(8, vxdl::Vtx{0.1f, 0.1f, 0, 0, 0, 9, 9, 9});
  const uint32_t h = b.data(v.data(), uint32_t(v.size() * sizeof v[0]));
  g_aVxDlVtxPool[127].pr = 0;
  // Loading 8 vertices at 124 would reach entry 131, and the pool ends at 127, so four of them are
  // stored. The vertices share one position, so the first triangle has no area, yet it still
  // counts as a draw: it is not dropped before it reaches the layer.
  b.vertices(124, 8, h).tri1(125, 126, 127).tri1(126, 127, 200).end();
  run(b);
  EXPECT_EQ(g_aVxDlVtxPool[127].pr, 9.0f) << "the load is cut at entry 127, not dropped";
  EXPECT_EQ(calls().size(), 1u) << "the triangle naming entry 200 is skipped";
}

// ---- vertex pipeline ------------------------------------------------------------------
TEST_F(Gbi, HandlersFollowTheGeometryMode) {
  // Slots 0x04, 0xBF and 0xB1 hold the current vertex, one-triangle and two-triangle handlers. The
  // rows fix which bit wins: with depth on, kGen beats kLight, and the decal flag matters only for
  // a lit handler. Without depth, kGen has no effect on the choice in the seventh row.
  struct {
    uint32_t mode;
    int32_t decal;
    VxGbiHandler vtx, tri1, tri2;
  } cases[] = {
      {kDepth | kSmooth, 0, VxDlCmdVtx, VxDlCmdTri1, VxDlCmdTri2},
      {kDepth, 0, VxDlCmdVtx, VxDlCmdTri1FlatZ, VxDlCmdTri2FlatZ},
      {kDepth | kLight, 0, VxDlVtxLit, VxDlCmdTri1FlatZ, VxDlCmdTri2FlatZ},
      {kDepth | kLight, 1, VxDlVtxLitDecal, VxDlCmdTri1FlatZ, VxDlCmdTri2FlatZ},
      {kDepth | kLight | kGen, 0, VxDlVtxGen, VxDlCmdTri1FlatZ, VxDlCmdTri2FlatZ},
      {kDepth | kGen | kLinear, 0, VxDlVtxGenLin, VxDlCmdTri1FlatZ, VxDlCmdTri2FlatZ},
      {kLight | kGen | kSmooth, 0, VxDlVtxNoZLit, VxDlCmdTri1NoZ, VxDlCmdTri2NoZ},
      {0, 0, VxDlVtxNoZ, VxDlCmdTri1Flat, VxDlCmdTri2Flat},
  };
  for (const auto& c : cases) {
    g_vxGbiDecal = c.decal;
    DlBlock b;
    // Setting bits adds to the mode, so everything is cleared first; otherwise a row would inherit
    // the bits of the one before it.
    b.geom_clear(0xFFFFFFFFu).geom_set(c.mode).end();
    run(b);
    EXPECT_EQ(g_vxGbi0A79F0[0x04], c.vtx) << std::hex << c.mode;
    EXPECT_EQ(g_vxGbi0A79F0[0xBF], c.tri1) << std::hex << c.mode;
    EXPECT_EQ(g_vxGbi0A79F0[0xB1], c.tri2) << std::hex << c.mode;
  }
  // Changed bits only: fog, cull and depth.
  DlBlock b;
  b.geom_clear(0xFFFFFFFFu).geom_set(0x10000 | kCullFront | kDepth).end();
  run(b);
  EXPECT_EQ(s_st.fog_mode, 2);
  EXPECT_EQ(s_st.cull, 2);
  EXPECT_EQ(s_st.depth_fn, 1);
  DlBlock c;
  // Only the named bits are cleared, so the fog bit from the first list stays on. In Glide's
  // numbering comparison 1 is less and 7 is always, so dropping the depth bit lets every pixel
  // pass the depth test.
  c.geom_clear(kCullFront | kDepth).geom_set(0x2000).end();
  run(c);
  EXPECT_EQ(s_st.cull, 1);
  EXPECT_EQ(s_st.depth_fn, 7);
}

TEST_F(Gbi, ScreenPositionsSnapToQuarterPixelsTiesToEven) {
  // x = 320 + 256 v.x, exact in binary: 320.125 and 320.375 are ties.
  g_aVxGbiViewport[0] = 256;
  // In quarter pixels the ties are 1280.5, which goes down to the even 1280 (320.0), and 1281.5,
  // which goes up to the even 1282 (320.5). The third case, 1281.2, is an ordinary rounding to
  // 1281 (320.25).
  struct {
    float in, want;
  } cases[] = {{0.125f / 256.0f, 320.0f}, {0.375f / 256.0f, 320.5f}, {0.3f / 256.0f, 320.25f}};
  for (const auto& c : cases) {
    DlBlock b;
    b.vertices(0, 1, b.vtx({{c.in, 0, 0, 0, 0, 1, 1, 1}})).end();
    run(b);
    EXPECT_FLOAT_EQ(g_aVxDlVtxPool[0].g.x, c.want) << c.in;
    EXPECT_EQ(std::fmod(g_aVxDlVtxPool[0].g.y * 4.0f, 1.0f), 0.0f);
  }
  // Lit handlers (literal 4) snap the same way.
  VxDlVtxRoutine(0, g_vxGbiGeom = kDepth | kLight);
  DlBlock b;
  b.vertices(1, 1, b.vtx({{0.375f / 256.0f, 0, 0, 0, 0, 0, 0, 1}})).end();
  run(b);
  EXPECT_FLOAT_EQ(g_aVxDlVtxPool[1].g.x, 320.5f);
  // w < 0: clip bit 0, screen fields untouched.
  g_aVxDlVtxPool[2].g.x = 123;
  float flip[16];
  memcpy(flip, kIdent, sizeof flip);
  // Only w changes sign, so the vertex lands at (0, 0, 0, -1), behind the eye. The 123 stored
  // above is a marker that would be overwritten if the handler went on to project the vertex.
  flip[15] = -1;
  DlBlock c;
  c.matrix(c.mtx(flip), 0x02).vertices(2, 1, c.vtx({{0, 0, 0, 0, 0, 0, 0, 1}})).end();
  run(c);
  EXPECT_TRUE(g_aVxDlVtxPool[2].clip & 1);
  EXPECT_EQ(g_aVxDlVtxPool[2].g.x, 123.0f);
}

TEST_F(Gbi, LightingAmbientSaturationAndPrimitiveColour) {
  VxDlVtxRoutine(0, g_vxGbiGeom = kDepth | kLight);
  // The light count includes the ambient entry, which comes last: the count word 0x40 below means
  // two entries, one directional light and then the ambient colour.
  g_aVxGbiLights[0] = {{200, 100, 50, 0}, {}, {0, 0, 127, 0}, {}};  // light along +z
  g_aVxGbiLights[1] = {{10, 20, 30, 0}, {}, {}, {}};
  // The last three vertex bytes serve as a colour in unlit modes and as a signed normal in lit
  // ones, so -1, 1 and 4 here are the z of a normal.
  DlBlock b;
  b.moveword(2, 0, 0x40).vertices(0, 3, b.vtx({{0, 0, 0, 0, 0, 0, 0, -1},  // faces away: ambient
                                                {0, 0, 0, 0, 0, 0, 0, 1},   // d = 1
                                                {0, 0, 0, 0, 0, 0, 0, 4}})) // d = 4: saturates
      .end();
  // The lights were written straight into the array, without a light colour command to mark them
  // dirty, so the mark is set by hand for the run to pick them up.
  DAT_105d17d0 = 0;
  run(b);
  // The colour is ambient + d x light, each channel capped at 255. With d = 1 red is 10 + 200 =
  // 210 and green 20 + 100 = 120. With d = 4 red would be 810 and is cut to 255, while blue, 30 +
  // 4 x 50 = 230, still fits.
  const VxDlVertex* p = g_aVxDlVtxPool;
  EXPECT_EQ(p[0].g.r, 10.0f);
  EXPECT_EQ(p[0].g.b, 30.0f);
  EXPECT_FLOAT_EQ(p[1].g.r, 210.0f);
  EXPECT_FLOAT_EQ(p[1].g.g, 120.0f);
  EXPECT_EQ(p[2].g.r, 255.0f);
  EXPECT_EQ(p[2].g.b, 230.0f);
  // Decal: times the environment colour.
  VxDlVtxRoutine(0, g_vxGbiGeom);
  DlBlock d;
  // The combine must precede the vertex load, because it swaps the handler that the load will use.
  // The environment red is 0x80, a factor of 128 / 255; green is 0xFF, a factor of 1, so green
  // stays at 120.
  d.env(0x80FF0000u).combine(0xFC317E02u, 0x5FFEF3FAu).vertices(3, 1, d.vtx({{0, 0, 0, 0, 0, 0, 0, 1}})).end();
  run(d);
  EXPECT_EQ(g_vxGbi0A79F0[0x04], VxDlVtxLitDecal);
  EXPECT_NEAR(p[3].g.r, 210.0f * 128.0f / 255.0f, 1e-3);
  EXPECT_FLOAT_EQ(p[3].g.g, 120.0f);
  // Count 0 with dirty lights: the primitive colour, lights marked clean.
  DlBlock z;
  // The combine pair here takes the lit handler back out of its decal form, so the environment
  // colour left by the previous list plays no part.
  z.combine(0xFCFFFFFFu, 0xFFFCF87Cu).moveword(2, 0, 0).prim(0x0A141E00u).vertices(4, 1, z.vtx({{0, 0, 0, 0, 0, 0, 0, 1}})).end();
  DAT_105d17d0 = 0;
  run(z);
  EXPECT_EQ(p[4].g.r, 10.0f);
  EXPECT_EQ(p[4].g.b, 30.0f);
  EXPECT_EQ(DAT_105d17d0, 1);
}

TEST_F(Gbi, TextureGenerationUsesTheEyeNormal) {
  VxDlVtxRoutine(0, g_vxGbiGeom = kDepth | kLight | kGen);
  DlBlock b;
  // A look vector has the layout of a light, with the direction in bytes 8 to 10. One points along
  // x and drives s, the other along y and drives t.
  const int8_t look_s[12] = {0, 0, 0, 0, 0, 0, 0, 0, 127, 0, 0, 0}, look_t[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 127, 0, 0};
  const uint32_t ls = b.data(look_s, 12), lt = b.data(look_t, 12);
  b.tile_size(0, 0, 124, 124);  // 32 x 32 texels
  b.movemem(0x84, 12, ls).movemem(0x82, 12, lt);
  b.vertices(0, 2, b.vtx({{0, 0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}})).end();
  run(b);
  // A direction byte of 127 counts as 127 / 128, and the dot product with the normal is scaled by
  // the tile size: 0.992 x 32 = 31.75.
  EXPECT_NEAR(g_aVxDlVtxPool[0].s, 127.0f / 128.0f * 32.0f, 1e-4);
  EXPECT_NEAR(g_aVxDlVtxPool[0].t, 0.0f, 1e-6);
  EXPECT_NEAR(g_aVxDlVtxPool[1].s, 0.0f, 1e-6) << "a zero normal becomes (0, 0, 1)";
  VxDlVtxRoutine(0, g_vxGbiGeom = kDepth | kGen | kLinear);
  DlBlock c;
  c.vertices(2, 1, c.vtx({{0, 0, 0, 0, 0, 0, 1, 0}})).end();
  run(c);
  // The linear mode uses the angle instead of the dot product: asin(0.992) is about 1.446, divided
  // by pi about 0.460, times 32 texels about 14.73.
  EXPECT_NEAR(g_aVxDlVtxPool[2].t, std::asin(127.0f / 128.0f) / 3.14159265f * 32.0f, 1e-3);
}

// ---- triangles and clipping --------------------------------------------------------
struct P3 {
  float x, y, z;
};

// Draws one smooth triangle of clip-space points (w = 1) and returns the
// vertex count that reached the layer (0 when nothing did).
size_t clipped(const P3& a, const P3& b, const P3& c) {
  // Earlier draws are dropped so that only this triangle is counted. The list loads no matrix, so
  // the points go through g_aVxGbiComb as the test left it.
  glide_calls().clear();
  DlBlock d;
  d.vertices(0, 3, d.vtx({{a.x, a.y, a.z, 0, 0, 1, 2, 3}, {b.x, b.y, b.z, 0, 0, 1, 2, 3}, {c.x, c.y, c.z, 0, 0, 1, 2, 3}}))
      .tri1(0, 1, 2)
      .end();
  VxGbiRun(d.list());
  size_t n = 0;
  for (const GlideCall& k : glide_calls()) {
    EXPECT_TRUE(k.kind == GlideCall::Triangle || k.kind == GlideCall::Polygon);
    // A clipped shape should arrive as a single polygon. Since the sizes are summed, a quad sent
    // as two triangles would count as 6 and fail the check for 4.
    EXPECT_TRUE(k.kind != GlideCall::Polygon || k.v.size() > 3);
    n += k.v.size();
  }
  return n;
}

TEST_F(Gbi, ClipVertexCounts) {
  EXPECT_EQ(clipped({0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}), 3u);
  EXPECT_EQ(clipped({0, 0, 0}, {2, 0, 0}, {0, 0.5f, 0}), 4u) << "one corner past x = w";
  // Two corners are outside, each beyond a different plane. Cutting off one corner replaces it
  // with two new ones, so the count goes 3, 4, 5.
  EXPECT_EQ(clipped({0, 0, 0}, {1.5f, 0, 0}, {0, 0.2f, -1.5f}), 5u) << "through the near plane and one side";
  // The hexagon where the plane x + y + z = 0 cuts the view cube, with three
  // alternate corners cut off by the triangle's edges: 6 + 3 vertices.
  auto line_x = [](float ax, float ay, float bx, float by, float c1, float c2) {  // solve a.p = c1, b.p = c2
    const float det = ax * by - ay * bx;
    return P3{(c1 * by - ay * c2) / det, (ax * c2 - c1 * bx) / det, 0};
  };
  // Lines a.p <= 0.9 cutting the corners (1, 0), (0, -1), (-1, 1): a rotated by (x, y) -> (y, -x - y).
  const float a1[2] = {1, 0.5f}, a2[2] = {-0.5f, -1}, a3[2] = {-0.5f, 0.5f};
  // The corners come out as (1.8, -1.8), (-1.8, 0) and (0, 1.8); for the first, det is -0.75 and x
  // is -1.35 / -0.75. Each of the six clip planes can add at most one vertex to a convex shape, so
  // 3 + 6 = 9 is the largest result a triangle can give.
  P3 t[3] = {line_x(a1[0], a1[1], a2[0], a2[1], 0.9f, 0.9f), line_x(a2[0], a2[1], a3[0], a3[1], 0.9f, 0.9f),
             line_x(a3[0], a3[1], a1[0], a1[1], 0.9f, 0.9f)};
  for (P3& p : t) p.z = -p.x - p.y;
  EXPECT_EQ(clipped(t[0], t[1], t[2]), 9u);
  // Behind the eye: nothing at all.
  float flip[16];
  memcpy(flip, kIdent, sizeof flip);
  flip[15] = -1;
  // The combined matrix is overwritten directly, which makes w = -1 for all three points. The
  // triangle that gave 3 vertices above must now draw nothing.
  memcpy(g_aVxGbiComb, flip, sizeof flip);
  EXPECT_EQ(clipped({0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}), 0u);
  // Every node went back to the pool.
  int free_nodes = 0;
  // The walk has an upper bound, so a free list that had become circular fails the count instead
  // of hanging the test.
  for (VxClipNode* n = g_pClipFree; n && free_nodes <= VX_CLIP_NODES; n = n->next) ++free_nodes;
  EXPECT_EQ(free_nodes, VX_CLIP_NODES);
}

TEST_F(Gbi, FlatTrianglesTakeTheFirstColourAndRestoreTheOthers) {
  VxDlVtxRoutine(0, g_vxGbiGeom = kDepth);
  DlBlock b;
  b.vertices(0, 3, b.vtx({{0, 0, 0, 0, 0, 10, 0, 0}, {0.5f, 0, 0, 0, 0, 20, 0, 0}, {0, 0.5f, 0, 0, 0, 30, 0, 0}}))
      .tri1(0, 1, 2, 1)
      .end();
  run(b);
  ASSERT_EQ(calls().size(), 1u);
  const GlideCall& c = calls()[0];
  EXPECT_EQ(c.v[0].x, g_aVxDlVtxPool[1].g.x) << "selector 1 draws (p1, p2, p0)";
  // Selector 1 makes vertex 1 the first, so its red of 20 fills the triangle.
  for (const VxGlideVertex& v : c.v) EXPECT_EQ(v.r, 20.0f);
  // The shared colour is written into the pool only for the draw. Later triangles may reuse these
  // vertices, so their own colours have to be back afterwards.
  EXPECT_EQ(g_aVxDlVtxPool[2].g.r, 30.0f);
  EXPECT_EQ(g_aVxDlVtxPool[0].g.r, 10.0f);
  EXPECT_EQ(c.view, 1) << "no perspective: a 2D view";
  // Depth-less clipping: 1/w of 1/65535 everywhere, s and t scaled by it.
  VxDlVtxRoutine(0, g_vxGbiGeom = kSmooth);
  calls().clear();
  DlBlock d;
  // The corner at x = 2 forces a clip, so the check also covers vertices made by the clipper.
  d.vertices(0, 3, d.vtx({{0, 0, 0, 8, 8, 1, 1, 1}, {2, 0, 0, 8, 8, 1, 1, 1}, {0, 0.5f, 0, 8, 8, 1, 1, 1}}))
      .tri1(0, 1, 2)
      .end();
  run(d);
  ASSERT_EQ(calls().size(), 1u);
  for (const VxGlideVertex& v : calls()[0].v) {
    EXPECT_FLOAT_EQ(v.oow, 1.0f / 65535.0f);
    EXPECT_FLOAT_EQ(v.sow0, 8.0f / 65535.0f);
  }
}

TEST_F(Gbi, TextureRectanglesKeepADrawableWinding) {
  DlBlock b;
  b.rect_w(1.0f).rect_z(0.5f).tile_size(0, 0, 60, 28).tex_rect(100, 100, 200, 150).end();
  run(b);
  ASSERT_EQ(calls().size(), 2u);
  // Twice the signed area of the first triangle; only its sign, the winding, matters here.
  auto area = [](const GlideCall& c) {
    const VxGlideVertex &a = c.v[0], &b2 = c.v[1], &d = c.v[2];
    return (b2.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b2.y - a.y);
  };
  const float plain = area(calls()[0]);
  // The top edge (y 100: Glide row 380) carries t = lrt x 8, the bottom ult x 8.
  for (const VxGlideVertex& v : calls()[0].v) {
    // Glide rows count from the bottom: 480 - 100 = 380 and 480 - 150 = 330. The coordinates are
    // stored divided by w, so dividing tow0 by oow0 recovers the plain value, 28 x 8 = 224 on the
    // top edge.
    if (v.y == 380.0f) {
      EXPECT_FLOAT_EQ(v.tow0 / v.oow0, 28.0f * 8.0f);
    } else {
      EXPECT_EQ(v.y, 330.0f);
      EXPECT_FLOAT_EQ(v.tow0 / v.oow0, 0.0f);
    }
    EXPECT_EQ(v.r, 255.0f);
  }
  calls().clear();
  // The mode is changed without reinstalling handlers, and the same list runs again: the rectangle
  // code looks at the bit when it draws. A negative product below means the two areas have
  // opposite signs.
  g_vxGbiGeom |= kCullFront;
  run(b);
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_LT(area(calls()[0]) * plain, 0.0f) << "cull front reverses the winding";
}

// ---- render modes, combine, fills, fog ------------------------------------------------
TEST_F(Gbi, BlendLatchAndDecalSwap) {
  DlBlock b;
  // Both this list and the next end with the same word, 0x504240, so the difference between their
  // blends must come from the small value before it. In Glide's numbering, factor 4 is one, 1 is
  // source alpha and 5 is one minus source alpha.
  b.render_mode(2).render_mode(0x504240).end();
  run(b);
  EXPECT_EQ(s_st.blend_dst, 4u) << "latched: the additive blend stays";
  EXPECT_EQ(s_st.atest_ref, 8);
  EXPECT_EQ(s_st.atest_fn, 6);
  DlBlock c;
  c.render_mode(3).render_mode(0x504240).end();
  run(c);
  EXPECT_EQ(s_st.blend_src, 1u);
  EXPECT_EQ(s_st.blend_dst, 5u);
  // Fall-through words by their bits.
  DlBlock d;
  d.render_mode(0x0F0A4000u).end();  // bits 11..12 clear
  run(d);
  EXPECT_EQ(s_st.atest_fn, 7);
  EXPECT_EQ(s_st.blend_src, 4u);
  // The decal pair swaps only the lit handler.
  VxDlVtxRoutine(0, g_vxGbiGeom = kDepth | kLight);
  DlBlock e;
  e.combine(0xFC317E02u, 0x5FFEF3FAu).end();
  run(e);
  EXPECT_EQ(g_vxGbi0A79F0[0x04], VxDlVtxLitDecal);
  DlBlock f;
  f.combine(0xFCFFFFFFu, 0xFFFCF87Cu).end();
  run(f);
  EXPECT_EQ(g_vxGbi0A79F0[0x04], VxDlVtxLit);
  VxDlVtxRoutine(0, g_vxGbiGeom = kDepth | kLight | kGen);
  // The decal pair is run again with texture generation on: the generating handler must stay in
  // place.
  run(e);
  EXPECT_EQ(g_vxGbi0A79F0[0x04], VxDlVtxGen);
  // The weather pair leaves the colour combine alone in clear weather.
  vx_gfx_color_combine(9, 9, 9, 9, 0);
  DlBlock g;
  g.combine(0xFC127E08u, 0xF3FFF2F8u).end();
  run(g);
  // The 9 was put into the state just before this list, so finding it unchanged means the combine
  // command did not touch the colour combine.
  EXPECT_EQ(s_st.cc_fn, 9u);
  g_aVxEntRecs[33] = 1;  // kind 2
  run(g);
  EXPECT_EQ(s_st.cc_fn, 7u);
}

TEST_F(Gbi, FillsClampToTheScissor) {
  DlBlock b;
  // The fill colour has five bits per channel and one bit of alpha. 0xF801 is red 31, widened to
  // 255, with alpha on, which gives 0xFF0000FF.
  b.scissor(100, 100, 300, 200).fill_colour(0xF801).fill(50, 150, 199, 400).end();
  run(b);
  ASSERT_EQ(calls().size(), 1u);
  const GlideCall& c = calls()[0];
  EXPECT_EQ(c.kind, GlideCall::Clear);
  EXPECT_EQ(c.colour, 0xFF0000FFu);
  EXPECT_EQ(c.depth, 0xFFFFu);
  // Columns 100..199, rows 150..199 (the scissor's bottom).
  EXPECT_EQ(c.st.clip_x0, 100);
  EXPECT_EQ(c.st.clip_x1, 200);
  EXPECT_EQ(c.st.clip_y0, 150);
  EXPECT_EQ(c.st.clip_y1, 200);
  EXPECT_EQ(s_st.clip_x0, 100) << "the clip returns to the scissor";
  EXPECT_EQ(s_st.clip_y1, 200);
  // Outside the scissor: an empty clip.
  calls().clear();
  DlBlock e;
  e.fill(400, 10, 500, 20).end();
  run(e);
  // The clear is still sent for a fill that misses the scissor; it changes nothing because its
  // clip is empty on at least one axis.
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_TRUE(calls()[0].st.clip_x0 >= calls()[0].st.clip_x1 || calls()[0].st.clip_y0 >= calls()[0].st.clip_y1);
  // The blended fill draws two triangles in the primitive colour.
  calls().clear();
  DlBlock f;
  f.render_mode(0x504340).combine(0xFCFFFFFFu, 0xFFFDF6FBu).prim(0x10203040u).fill(120, 120, 129, 129).end();
  run(f);
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[0].kind, GlideCall::Triangle);
  EXPECT_EQ(calls()[0].v[0].r, 16.0f);
  EXPECT_EQ(calls()[0].v[0].a, 64.0f);
  EXPECT_EQ(calls()[0].st.blend_dst, 5u);
}

TEST_F(Gbi, FogFollowsTheWeather) {
  struct {
    int kind_word;  // -1 clear weather
    uint8_t first;
  } cases[] = {{-1, 40}, {33, 64}, {32, 64}, {31, 0}};
  for (const auto& c : cases) {
    memset(g_aVxEntRecs, 0, sizeof g_aVxEntRecs);
    // Entry 30 is the base flag: without it the fog routine leaves the table as it was. The later
    // entries choose the kind of weather.
    g_aVxEntRecs[30] = 1;
    if (c.kind_word >= 0) g_aVxEntRecs[c.kind_word] = 1;
    FUN_10023aa0();
    EXPECT_EQ(s_st.fog[0], c.first) << c.kind_word;
    EXPECT_EQ(s_st.fog[63], 255);
  }
  memset(g_aVxEntRecs, 0, sizeof g_aVxEntRecs);
  g_aVxEntRecs[30] = 1;
  FUN_10023aa0();
  EXPECT_EQ(s_st.fog[4], 41);
  // Entry 31 would set the first value to 0, as in the last case above. It stays at 40 because the
  // base flag is now off.
  g_aVxEntRecs[30] = 0;
  g_aVxEntRecs[31] = 1;
  FUN_10023aa0();
  EXPECT_EQ(s_st.fog[0], 40) << "without the base flag the table keeps its contents";
}

// ---- present, builders --------------------------------------------------------------
TEST_F(Gbi, FramePresentDrawsTheNotesSwapsAndTimes) {
  DlBlock b;
  b.end();
  vx_placeholder_reset();
  g_VxFpsGateB = -1;
  VxTexInit();
  static uint8_t texels[16];
  VxTexQueuePush(DAT_10697a4c, texels);
  g_vxTextNow.count = 0;
  VxFramePresent(b.list());
  EXPECT_EQ(g_vxTextNow.count, 1) << "the notes were drawn";
  EXPECT_EQ(g_vx18AA098, 1) << "the present ran the queued re-upload";
  // An assert, not an expect: back() on an empty list would be undefined.
  ASSERT_FALSE(calls().empty());
  // The swap must be the last call, or the notes drawn in the same frame would miss it.
  EXPECT_EQ(calls().back().kind, GlideCall::Flip);
  EXPECT_EQ(g_VxFpsGateB, 0) << "refilled, then advanced past the count";
  VxFramePresent(b.list());
  EXPECT_EQ(g_VxFpsGateB, 1);
  // A list outside every block runs within what its builder wrote.
  static VxGbiCmd own[4];
  own[0] = {0xF7000000u, 0x0800u};  // fill red 1 (the notes set no fill colour)
  own[1] = {0xB8000000u, 0};
  own[2] = {0xF7000000u, 0x1000u};
  // The write pointer bounds a list that lies outside the blocks. The third command sits past both
  // this limit and the end command; had it run, red 2 would have left 16 in the fill colour
  // instead of 8.
  g_VxGfxPtr = own + 2;
  VxFramePresent(own);
  EXPECT_EQ(g_aVxGbiFill[0], 8);
}

TEST_F(Gbi, ViewportBuildersAndTheBorder) {
  DlBlock b;
  // The builders append at this pointer and move it on, so it must point at a list with room
  // before any of them is called.
  g_VxGfxPtr = b.list();
  g_vxVpRingIndex = 0;
  VxDlRectCmdEmit(0, 0, 320, 240, 0);
  const int16_t* r = DAT_106e8818[1];
  // A record holds a scale and then a centre, in quarter pixels: half the width is 160 x 4 = 640
  // and half the height 120 x 4 = 480. The ring index advances before the write, so the first
  // record used is number 1.
  EXPECT_EQ((std::vector<int16_t>(r, r + 8)), (std::vector<int16_t>{640, 480, 511, 0, 640, 480, 511, 0}));
  EXPECT_EQ(b.list()[0].w0, 0x03800010u);
  // Run it: a 320 x 240 view centred at (160, 120).
  *g_VxGfxPtr = {0xB8000000u, 0};
  run(b);
  EXPECT_EQ(g_aVxGbiViewport[0], 160.0f);
  EXPECT_EQ(g_aVxGbiViewport[2], 160.0f);
  // The centre is flipped because Glide rows count from the bottom.
  EXPECT_EQ(g_aVxGbiViewport[3], 480.0f - 120.0f);
  const uint32_t first = b.list()[0].w1;
  // With the viewport above these make 32, one for each record in the ring. A command stores only
  // the address of its record, so emitting further viewports before a list has run would change
  // what its earlier commands see.
  for (int i = 0; i < 31; ++i) VxDlRectCmdFlush(), VxDlRectCmdEmit(1, 1, 2, 2, 0);
  VxDlRectCmdEmit(0, 0, 10, 10, 0);
  EXPECT_EQ(g_VxGfxPtr[-1].w1, first) << "the 33rd viewport reuses the first record";
  g_vxRaceBeginDifficulty = 1;
  VxDlRectCmdEmit(0, 0, -320, 240, 0);
  EXPECT_EQ(DAT_106e8818[g_vxVpRingIndex][0], 640) << "two mirrorings cancel";
  EXPECT_EQ(VxG_6C1174, 1);
  VxDlScreenRectEmit(0, 0, 640, 480, 0);
  // The centre x of a 640-wide view, 320, in quarter pixels.
  EXPECT_EQ(DAT_106e8818[g_vxVpRingIndex][4], 1280);
  EXPECT_EQ(VxG_6C1174, 0);

  DlBlock c;
  g_VxGfxPtr = c.list();
  VxDlBorderEmit(100, 100, 200, 100);
  EXPECT_EQ(g_VxGfxPtr - c.list(), 21);
  // A full list ends itself instead of running over.
  DlBlock full(32, 32);
  g_VxGfxPtr = full.list();
  testing::internal::CaptureStderr();
  VxDlBorderEmit(100, 100, 200, 100);
  testing::internal::GetCapturedStderr();
  // The 32-byte block holds four commands. Three go to the border and the fourth is kept for the
  // end command, on which the pointer stays.
  EXPECT_EQ(g_VxGfxPtr - full.list(), 3);
  EXPECT_EQ(full.list()[3].w0, 0xB8000000u);
}

TEST_F(Gbi, RebaseMovesVertexAndImageAddressesInRange) {
  DlBlock b;
  // The range is half open: 0x1000 and 0x1FFF move by 0x8000, and 0x2000 stays. Only the vertex
  // (0x04) and image (0xFD) commands are changed, so the matrix command (0x01) keeps its address
  // although that lies in range.
  b.cmd(0x04000000u, 0x1000).cmd(0xFD000000u, 0x1FFF).cmd(0x01000000u, 0x1000).cmd(0x04000000u, 0x2000).end();
  b.cmd(0x04000000u, 0x1000);  // after the end: untouched
  VxDlRebase(b.list(), 0x1000, 0x2000, 0x9000);
  EXPECT_EQ(b.list()[0].w1, 0x9000u);
  EXPECT_EQ(b.list()[1].w1, 0x9FFFu);
  EXPECT_EQ(b.list()[2].w1, 0x1000u);
  EXPECT_EQ(b.list()[3].w1, 0x2000u);
  EXPECT_EQ(b.list()[5].w1, 0x1000u);
  // A null list must be accepted; the test passes by not crashing.
  VxDlRebase(nullptr, 0, 1, 2);
}

// ---- wide-screen placement -------------------------------------------------------------
TEST_F(Gbi, WideDecisionScaleAndMenuWidth) {
  vx_flag_set(0, 1);
  // The menu width is 480 x the aspect ratio, lowered to an even number: 1920 x 1080 gives 853.3,
  // hence 852. The 4:1 window would give 1920 and is held at 1280. The last two rows sit at the
  // limit of the wide decision: 6464 / 4800 is exactly 1.01 times 4:3 and is not wide, one pixel
  // more is.
  struct {
    int32_t rw, rh, views, wide, menu;
  } cases[] = {{1920, 1080, 1, 1, 852}, {640, 480, 1, 0, 640},   {2400, 1080, 2, 1, 1066},
               {4000, 1000, 1, 1, 1280}, {6464, 4800, 2, 0, 646}, {6465, 4800, 2, 1, 646}};
  for (const auto& c : cases) {
    s_rw = c.rw, s_rh = c.rh;
    g_vxMode0AA8B4 = c.views;
    EXPECT_EQ(plat_glide_wide(), c.wide) << c.rw << "x" << c.rh;
    EXPECT_EQ(plat_menu_width(), c.menu) << c.rw << "x" << c.rh;
  }
  s_rw = 1920, s_rh = 1080;
  // The result is dropped: the call is there to bring the wide decision up to date with the new
  // size before plat_view_scale is asked.
  plat_glide_wide();
  float sx, sy;
  plat_view_scale(&sx, &sy);
  EXPECT_FLOAT_EQ(sx, (1920.0f / 1080.0f) / (640.0f / 480.0f));
  EXPECT_EQ(sy, 1.0f);
  s_rw = 800, s_rh = 600;
  plat_glide_wide();
  plat_view_scale(&sx, &sy);
  EXPECT_EQ(sx, 1.0f);
  EXPECT_EQ(sy, 1.0f);
  s_wide = 0;
}

TEST_F(Gbi, ElementsAnchorAndGroup) {
  vx_flag_set(0, 1);
  s_rw = 1920, s_rh = 1080;
  s_nel = 0;
  plat_glide_wide();
  s_st.clip_x0 = s_st.clip_y0 = 0, s_st.clip_x1 = 640, s_st.clip_y1 = 480;
  const int32_t left = xf_2d(20, 20, 200, 60);       // ends below 0.42 x 640: left edge
  const int32_t right = xf_2d(400, 20, 600, 60);     // starts past 0.58 x 640: right edge
  const int32_t banner = xf_2d(0, 300, 620, 320);    // 90 % wide: stretched
  const int32_t a = xf_2d(250, 400, 290, 420), b2 = xf_2d(320, 400, 360, 420);  // 30 apart: one group
  const int32_t c = xf_2d(200, 440, 260, 460), d = xf_2d(310, 440, 350, 460);   // 50 apart: two
  const int32_t p = xf_2d(240, 100, 260, 120);
  // An element keeps the clip that was current when it was added, so the clip is changed between
  // the calls and not afterwards.
  s_st.clip_y1 = 240;
  const int32_t q = xf_2d(290, 100, 310, 120);  // 30 from p, but in another clip: never grouped
  s_st.clip_x0 = 300, s_st.clip_y1 = 480;
  const int32_t other = xf_2d(300, 20, 340, 60);
  // Grouping needs to see the elements together, so it runs after the last one is added and before
  // any offset is read.
  xf_group();
  // Turns an element's scale and offset, which give -1 to 1, into a window column. Elements are
  // drawn at 1080 / 480 = 2.25, while the full width stretches by 1920 / 640 = 3. Pinning game
  // column A therefore adds (3 - 2.25) x A: 0 for the left edge, 240 for the centre at 320 and 480
  // for the right edge at 640.
  auto target_x = [](int32_t i, float gx) { return (s_xf[i].xs * gx + s_xf[i].xo + 1.0f) * 1920.0f / 2.0f; };
  EXPECT_NEAR(target_x(left, 100), 2.25f * 100, 1e-2);
  EXPECT_NEAR(target_x(right, 500), 480 + 2.25f * 500, 1e-2);
  EXPECT_NEAR(target_x(banner, 100), 300, 1e-2);
  // The group [250, 360] sits in the middle: anchored at the centre, one offset for both.
  EXPECT_EQ(s_xf[a].xo, s_xf[b2].xo);
  EXPECT_NEAR(target_x(a, 250), 0.75f * 320 + 2.25f * 250, 1e-2);
  // Alone, [200, 260] keeps the left edge and [310, 350] the centre.
  EXPECT_NEAR(target_x(c, 200), 2.25f * 200, 1e-2);
  EXPECT_NEAR(target_x(d, 310), 0.75f * 320 + 2.25f * 310, 1e-2);
  EXPECT_NEAR(target_x(p, 250), 2.25f * 250, 1e-2);
  EXPECT_NEAR(target_x(q, 300), 0.75f * 320 + 2.25f * 300, 1e-2);
  EXPECT_NEAR(target_x(other, 300), 0.75f * 300 + 2.25f * 300, 1e-2) << "left edge of its own clip [300, 640]";
  // Taps map back through the same anchoring after a wide frame.
  s_was_wide = 1;
  const float box[4] = {400, 20, 600, 60};
  float gx, gy;
  // The tap is at column 480 + 2.25 x 500 = 1605, which the right-edge anchoring of the box maps
  // back to 500.
  plat_tap_to_game(box, &gx, &gy, (480 + 2.25f * 500) / 1920.0f, 0.5f);
  EXPECT_NEAR(gx, 500, 1e-2);
  s_was_wide = 0;
  // s_was_wide decides, not the size of the current window: the middle now maps plainly to (320,
  // 240), where the box's anchoring would have given (960 - 480) / 2.25 = 213.
  plat_tap_to_game(box, &gx, &gy, 0.5f, 0.5f);
  EXPECT_NEAR(gx, 320, 1e-2);
  EXPECT_NEAR(gy, 240, 1e-2);
  s_nel = 0;
  s_wide = 0;
}

}  // namespace
