// The display-list interpreter, on lists built in the console RAM image and
// checked through the recording back end.
#include "gpu_fixture.h"

#include <cmath>
#include <cstring>

using namespace HLV_NS;

namespace {

const u32 kDL = 0x100000, kData = 0x200000;
const u32 kProj = kData, kMv = kData + 0x40, kVp = kData + 0x80, kVerts = kData + 0x100;

// Projection 1/64 on x, y, z; identity modelview; a 320 x 240 viewport.
void scene(dlist& d) {
  f32 p[16] = {1.0f / 64, 0, 0, 0, 0, 1.0f / 64, 0, 0, 0, 0, 1.0f / 64, 0, 0, 0, 0, 1};
  put_mtx(kProj, p);
  put_mtx(kMv, kIdent);
  put_viewport(kVp, 160, 120, 511, 160, 120, 511);
  d.mtx(kProj, 3).mtx(kMv, 2).movemem(0x80, kVp);
}

// Three vertices well inside the view, counter-clockwise on screen.
void three_vertices(dlist& d) {
  put_vtx(kVerts, -32, -32, 0);
  put_vtx(kVerts + 16, 32, -32, 0);
  put_vtx(kVerts + 32, 0, 32, 0);
  d.vtx(kVerts, 3, 0);
}

// A combiner that outputs the shade colour.
const cc_words kShade = cc_encode({15, 15, 31, 4, 7, 7, 7, 4}, {15, 15, 31, 4, 7, 7, 7, 4});

f32 rgba5551_channel(u16 v, int c) {
  static const int sh[3] = {11, 6, 1};
  return c < 3 ? f32((v >> sh[c]) & 31) : f32(v & 1);
}

}  // namespace

using Dl = Gpu;

TEST_F(Dl, ListStartingWithEndDrawsNothing) {
  dlist(kDL).end();
  run(0x80000000u | kDL);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(Dl, TexturedLitFoggedTriangleThroughTheWholeTransform) {
  // c = (2x, 2y, 2z - 50, 2z): modelview 2I, projection putting z into w.
  f32 p[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -50, 0};
  f32 mv[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  put_mtx(kProj, p);
  put_mtx(kMv, mv);
  put_viewport(kVp, 160, 120, 511, 160, 120, 511);
  const u32 kLight0 = kData + 0x90, kAmb = kData + 0xA0, kTex = kData + 0x1000;
  put8(kLight0, 200), put8(kLight0 + 1, 100), put8(kLight0 + 2, 50), put8(kLight0 + 10, 127);
  put8(kAmb, 10), put8(kAmb + 1, 20), put8(kAmb + 2, 30);
  put_vtx(kVerts, 10, 20, 50, 32 * 16, 32 * 8, 0, 0, 127, 9);
  put_vtx(kVerts + 16, -10, 20, 50, 0, 0, 0, 127, 0, 9);
  put_vtx(kVerts + 32, 0, -20, 100, 0, 0, 0, 0, u8(-127), 9);
  u16 texels[16];
  for (int i = 0; i < 16; ++i) {
    texels[i] = u16(i << 11 | (31 - i) << 6 | (i * 2 % 32) << 1 | (i & 1));
    put16(kTex + 2 * i, texels[i]);
  }
  cc_words tex_shade = cc_encode({1, 8, 4, 7, 1, 7, 4, 7}, {1, 8, 4, 7, 1, 7, 4, 7});

  dlist d(kDL);
  d.mtx(kProj, 3).mtx(kMv, 2).movemem(0x80, kVp).movemem(0x86, kLight0).movemem(0x88, kAmb);
  d.moveword(2, 0, 0x80000000u + 2 * 32).moveword(8, 0, 512u << 16 | u16(-128));
  d.geom_set(G_LIGHTING | G_FOG | G_SHADING_SMOOTH);
  d.othermode(CYC_1, 0).combine(tex_shade.w0, tex_shade.w1).texture(0x8000, 0x8000, 0);
  d.timg(2, 1, kTex).tile(7, 0, 2, 0, 0).loadblock(7, 0, 0, 15, 2048);
  d.tile(0, 0, 2, 1, 0).tilesize(0, 0, 0, 3 << 2, 3 << 2);
  d.vtx(kVerts, 3, 0).tri1(0, 1, 2).end();
  run(kDL);

  auto begin = calls(OP_FRAME_BEGIN);
  ASSERT_EQ(begin.size(), 1u);
  EXPECT_EQ(begin[0]->r[0], 320);
  EXPECT_EQ(begin[0]->r[1], 240);
  auto tex = calls(OP_TEXTURE);
  ASSERT_EQ(tex.size(), 1u);
  ASSERT_EQ(tex[0]->width, 4);
  ASSERT_EQ(tex[0]->height, 4);
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 4; ++c) {
      u32 v = u32(rgba5551_channel(texels[i], c));
      EXPECT_EQ(tex[0]->px[4 * i + c], c < 3 ? u8((v * 2156535u) >> 18) : u8(v * 255))
          << "texel " << i << " channel " << c;
    }

  auto tris = calls(OP_TRIS);
  ASSERT_EQ(tris.size(), 1u);
  const rdr_state& st = tris[0]->st;
  EXPECT_EQ(st.tex0.id, tex[0]->id);
  EXPECT_EQ(st.tex0.width, 4);
  const u8 sel[8] = {CC_TEXEL0, CC_ZERO, CC_SHADE, CC_ZERO};
  EXPECT_EQ(memcmp(st.sel, sel, 4), 0);
  const std::vector<VIn>& v = tris[0]->v;
  ASSERT_EQ(v.size(), 3u);
  // Screen times w, clip z and w.
  const f32 pos[3][4] = {{19200, 7200, 50, 100}, {12800, 7200, 50, 100}, {32000, 28800, 150, 200}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(v[size_t(i)].pos[k], pos[i][k]) << i << "," << k;
  // Lit colours: ambient plus the light where the normal faces it.
  const f32 rgb[3][3] = {{210, 120, 80}, {10, 20, 30}, {10, 20, 30}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(v[size_t(i)].rgba[k], rgb[i][k] / 255) << i << "," << k;
  // Fog: z / w x 512 - 128, over 255, clamped.
  EXPECT_NEAR(v[0].rgba[3], 128.0f / 255, 1e-5);
  EXPECT_NEAR(v[1].rgba[3], 128.0f / 255, 1e-5);
  EXPECT_FLOAT_EQ(v[2].rgba[3], 1.0f);
  EXPECT_FLOAT_EQ(v[0].st[0], 8);
  EXPECT_FLOAT_EQ(v[0].st[1], 4);
  // Eye position from the modelview.
  EXPECT_EQ(s_vtx[0].mv, 1);
  EXPECT_FLOAT_EQ(s_vtx[0].eye[2], 100);
  EXPECT_EQ(s_vtx[2].src, 0x80000000u | (kVerts + 32));
}

TEST_F(Dl, TextureGenerationFromNormalsAndLookAt) {
  const u32 kLookX = kData + 0x90, kLookY = kData + 0xA0;
  put8(kLookX + 8, 127);
  put8(kLookY + 9, 127);
  put_vtx(kVerts, 0, 0, 0, 999, 999, 127, 0, 0);
  for (u32 linear : {0u, 1u}) {
    dlist d(kDL);
    scene(d);
    d.movemem(0x84, kLookX).movemem(0x82, kLookY).texture(0x1000, 0x1000, 0);
    d.geom_clear(~0u).geom_set(G_LIGHTING | G_TEXTURE_GEN | (linear ? u32(G_TEXTURE_GEN_LINEAR) : 0u));
    d.vtx(kVerts, 1, 0).end();
    run(kDL);
    // n . X = 1 and n . Y = 0; scale 4096 gives 0.25 x 4096 / 32 = 32 per unit.
    f32 s = linear ? f32(M_PI) : 2, t = linear ? f32(M_PI / 2) : 1;
    EXPECT_NEAR(s_vtx[0].v.st[0], s * 32, 1e-3) << linear;
    EXPECT_NEAR(s_vtx[0].v.st[1], t * 32, 1e-3) << linear;
  }
}

TEST_F(Dl, SegmentedAndDirectAddressesResolveAlike) {
  const u32 kSeg = 0x300000;
  dlist d(kDL);
  scene(d);
  d.moveword(6, 6 * 4, kSeg);
  d.vtx(0x06000100u, 1, 0);      // through segment 6
  d.vtx(0x80000000u | kVerts, 1, 1);  // KSEG0 through segment 0
  d.call(0x06000200u).end();
  put_vtx(kSeg + 0x100, 5, 6, 7);
  put_vtx(kVerts, 8, 9, 10);
  dlist(kSeg + 0x200).vtx(0x06000100u, 1, 2).end();
  run(0x80000000u | kDL);
  EXPECT_EQ(s_seg[6], kSeg);
  EXPECT_EQ(s_vtx[0].src, 0x80000000u | (kSeg + 0x100));
  EXPECT_FLOAT_EQ(s_vtx[0].eye[0], 5);
  EXPECT_FLOAT_EQ(s_vtx[1].eye[0], 8);
  EXPECT_EQ(s_vtx[2].src, 0x80000000u | (kSeg + 0x100));  // the called list ran
}

TEST_F(Dl, ModelviewStackStopsAtItsLimits) {
  f32 t[16];
  memcpy(t, kIdent, sizeof t);
  dlist d(kDL);
  put_mtx(kProj, kIdent);
  d.mtx(kProj, 3).mtx(kProj, 2);
  for (int i = 1; i <= 10; ++i) {
    t[12] = f32(i);
    put_mtx(kData + 0x100 + 64 * u32(i), t);
    d.mtx(kData + 0x100 + 64 * u32(i), 2 | 4);  // push and load
  }
  d.end();
  run(kDL);
  EXPECT_EQ(s_mvn, 9);
  EXPECT_FLOAT_EQ(s_mv[9][12], 10);  // the tenth push loaded into index 9
  EXPECT_FLOAT_EQ(s_mv[8][12], 8);
  EXPECT_FLOAT_EQ(s_mvp[12], 10);

  dlist p(kDL);
  for (int i = 0; i < 12; ++i) p.cmd(0xBD000000u, 0);
  p.end();
  run(kDL);
  EXPECT_EQ(s_mvn, 0);
  EXPECT_FLOAT_EQ(s_mv[0][12], 0);
  EXPECT_FLOAT_EQ(s_mvp[12], 0);
}

TEST_F(Dl, MultiplyPutsTheNewMatrixFirst) {
  f32 tr[16], sc[16];
  memcpy(tr, kIdent, sizeof tr);
  tr[12] = 1;
  memcpy(sc, kIdent, sizeof sc);
  sc[0] = sc[5] = sc[10] = 2;
  put_mtx(kProj, kIdent);
  put_mtx(kMv, tr);
  put_mtx(kMv + 64, sc);
  dlist d(kDL);
  d.mtx(kProj, 3).mtx(kMv, 2).mtx(kMv + 64, 0).end();
  run(kDL);
  EXPECT_FLOAT_EQ(s_mv[0][0], 2);
  EXPECT_FLOAT_EQ(s_mv[0][12], 1);  // S x T keeps T's translation
}

TEST_F(Dl, CombinedFixedPointMatrixFloorsAndSaturates) {
  f32 big2[16] = {200, 0, 0, 0, 0, 128, 0, 0, 0, 0, -200, 0, 0, 0, 0, 1};
  f32 half[16] = {200, 0, 0, 0, 0, -1.0f / 256, 0, 0, 0, 0, 200, 0, 0, 0, 0, 1};
  put_mtx(kProj, half);
  put_mtx(kMv, big2);
  dlist(kDL).mtx(kProj, 3).mtx(kMv, 2).end();
  run(kDL);
  EXPECT_EQ(s_mvp_fx[0], INT32_MAX);
  EXPECT_EQ(s_mvp_fx[10], INT32_MIN);
  EXPECT_EQ(s_mvp_fx[5], -32768);
  EXPECT_EQ(s_mvp_fx[15], 65536);
}

TEST_F(Dl, ForcedMatrixReplacesTheCombinedOneUntilTheNextLoad) {
  dlist d(kDL);
  scene(d);
  // 2I as s15.16: integer halves 2 on the diagonal, fractions 0.
  const u32 q[4] = {kData + 0x400, kData + 0x410, kData + 0x420, kData + 0x430};
  put16(q[0] + 0, 2), put16(q[0] + 10, 2), put16(q[1] + 4, 2), put16(q[1] + 14, 1);
  d.movemem(0x9E, q[0]).movemem(0x98, q[1]).movemem(0x9A, q[2]).movemem(0x9C, q[3]);
  put_vtx(kVerts, 3, 4, 5);
  d.vtx(kVerts, 1, 0).end();
  run(kDL);
  EXPECT_EQ(s_mvp_forced, 1);
  EXPECT_EQ(s_vtx[0].mv, 0);
  EXPECT_FLOAT_EQ(s_vtx[0].eye[0], 6);  // the clip position
  EXPECT_FLOAT_EQ(s_vtx[0].v.pos[3], 1);
  dlist(kDL).mtx(kMv, 2).end();
  run(kDL);
  EXPECT_EQ(s_mvp_forced, 0);
  EXPECT_FLOAT_EQ(s_mvp[0], 1.0f / 64);
}

TEST_F(Dl, EndlessListsStopAtTheCommandCap) {
  s_only = 0;  // count triangles without drawing them
  for (u32 op : {0x06000000u, 0x06010000u}) {  // a list calling itself, a list jumping to itself
    gpu_reset();
    s_only = 0;
    dlist(kDL).tri1(0, 1, 2).cmd(op, kDL);
    run(kDL);
    EXPECT_EQ(hlv_rcp_tri, u32(HLV_DL_CAP / 2)) << std::hex << op;
  }
  EXPECT_TRUE(calls(OP_TRIS).empty());
}

TEST_F(Dl, LoopingListsStopAtTheirWorkBound) {
  // Each round does one costly command (after a few cheap ones), a triangle,
  // and jumps back: the walk ends on the costly command that reaches the
  // bound, long before the command cap.
  struct loop {
    const char* what;
    void (*body)(dlist&);
    u32 work;  // work of one costly command
    u32 bound;
  };
  const loop loops[] = {
      {"a texture load of 1,024 rows of 256 words",
       [](dlist& d) { d.timg(2, 1024, kData).tile(0, 0, 2, 256, 0).loadtile(0, 0, 0, 1023, 1023); }, 1024 * 256,
       HLV_DL_TMEM_WORDS},
      {"32 vertices", [](dlist& d) { d.vtx(kVerts, 32, 0); }, 32, HLV_DL_VERTICES},
      {"a two-colour fill of 320 columns",
       [](dlist& d) { d.othermode(CYC_FILL, 0).cimg(320, 0x400000).zimg(0x500000).fill(0x00010002).fillrect(0, 0, 319, 0); },
       320, HLV_DL_COLUMNS},
  };
  for (const loop& l : loops) {
    SCOPED_TRACE(l.what);
    gpu_reset();
    s_only = 0;  // count triangles without drawing them
    dlist d(kDL);
    l.body(d);
    d.tri1(0, 1, 2).jump(kDL);
    run(kDL);
    const u32 rounds = (l.bound + l.work - 1) / l.work;
    EXPECT_EQ(hlv_rcp_tri, rounds - 1);
    g_calls.clear();
  }
}

TEST_F(Dl, NineteenthNestedCallBecomesAJump) {
  // List i calls list i + 1, then marks geometry bit i and ends.
  for (u32 i = 0; i < 19; ++i) dlist(kDL + 0x100 * i).call(kDL + 0x100 * (i + 1)).geom_set(1u << i).end();
  dlist(kDL + 0x100 * 19).end();
  run(kDL);
  // Lists 0..17 pushed their return; list 18's call was a jump, so its
  // continuation never ran and list 19's end returned to list 17.
  EXPECT_EQ(s_geom, (1u << 18) - 1);
}

TEST_F(Dl, LightCountAndLightColourWords) {
  struct {
    u32 w1;
    s32 n;
  } cases[] = {{0x80000000u + 32 * 3, 2}, {0x80000000u + 32 * 9, 7}, {0x80000000u, 0}};
  for (auto c : cases) {
    dlist(kDL).moveword(2, 0, c.w1).end();
    run(kDL);
    EXPECT_EQ(s_nlights, c.n) << std::hex << c.w1;
  }
  dlist(kDL).moveword(10, 32, 0x11223300).moveword(10, 4, 0x44556600).moveword(10, 0x120, 0x77777700).end();
  run(kDL);
  EXPECT_EQ(s_light[1].col[0], 0x11);
  EXPECT_EQ(s_light[1].col[2], 0x33);
  EXPECT_EQ(s_light[0].col[0], 0);  // offset 4 is the colour's copy: ignored
  EXPECT_EQ(s_light[1].col[1], 0x22);
}

TEST_F(Dl, TriangleSlotsAbove31DrawNothing) {
  dlist d(kDL);
  scene(d);
  three_vertices(d);
  d.combine(kShade.w0, kShade.w1);
  d.cmd(0xBF000000u, 0x40 << 16 | 2 << 8 | 4).tri2(0, 1, 2, 0, 1, 2).end();
  run(kDL);
  EXPECT_EQ(calls(OP_TRIS).size(), 2u);  // only the two of TRI2
}

TEST_F(Dl, FillRectangles) {
  dlist d(kDL);
  d.othermode(CYC_FILL, 0).scissor(0, 0, 320, 240);
  d.cimg(320, 0x400000).zimg(0x500000);
  d.fill(0xF801F801).fillrect(10, 20, 30, 40);  // one colour: red, opaque
  d.fill(0xF8010000 | 0x07C0).fillrect(4, 0, 6, 9);  // two colours: columns 4, 5, 6
  d.cimg(320, 0x500000).fillrect(0, 0, 319, 239);  // colour image = depth image: depth clear
  d.end();
  run(kDL);
  auto rects = calls(OP_RECT);
  ASSERT_EQ(rects.size(), 4u);
  const f32 one[4] = {10, 20, 31, 41};
  EXPECT_EQ(rects[0]->type, RDR_RECT_FILL);
  EXPECT_EQ(memcmp(rects[0]->r, one, sizeof one), 0);
  const f32 red[4] = {1, 0, 0, 1};
  EXPECT_EQ(memcmp(rects[0]->col, red, sizeof red), 0);
  const f32 green[4] = {0, 1, 0, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(rects[size_t(1 + i)]->r[0], f32(4 + i));
    EXPECT_FLOAT_EQ(rects[size_t(1 + i)]->r[2], f32(5 + i));
    EXPECT_FLOAT_EQ(rects[size_t(1 + i)]->r[3], 10);
    EXPECT_EQ(memcmp(rects[size_t(1 + i)]->col, i % 2 ? green : red, sizeof red), 0) << i;
  }
  EXPECT_EQ(rects[1]->st.scissor[2], 320);
  EXPECT_EQ(rects[1]->st.cycles, 0);  // a fresh snapshot: only the scissor
  EXPECT_EQ(calls(OP_CLEAR_DEPTH).size(), 1u);
}

TEST_F(Dl, CombinerRectangleHasNoTexturesAndExclusiveEdges) {
  cc_words tex = cc_encode({1, 8, 4, 7, 1, 7, 4, 7}, {1, 8, 4, 7, 1, 7, 4, 7});
  dlist(kDL).othermode(CYC_1, 0).combine(tex.w0, tex.w1).tilesize(0, 0, 0, 4, 4).fillrect(1, 2, 3, 4).end();
  run(kDL);
  auto rects = calls(OP_RECT);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0]->type, RDR_RECT_CC);
  EXPECT_FALSE(rects[0]->has_col);
  EXPECT_EQ(rects[0]->st.tex0.id, 0);
  const f32 r[4] = {1, 2, 3, 4};
  EXPECT_EQ(memcmp(rects[0]->r, r, sizeof r), 0);
}

TEST_F(Dl, TexturedRectanglesAndTheirFlippedForm) {
  cc_words sh = cc_encode({15, 15, 31, 4, 7, 7, 7, 4}, {15, 15, 31, 4, 7, 7, 7, 4});
  for (u32 op : {0xE4u, 0xE5u}) {
    gpu_reset();
    dlist d(kDL);
    d.othermode(CYC_1, 0x30).geom_set(G_ZBUFFER).combine(sh.w0, sh.w1).tile(2, 0, 2, 1, 0).tilesize(2, 0, 0, 12, 12);
    d.texrect(op, 2, 40, 80, 120, 160, 32 * 3, -32, 1 << 10, 2 << 10).prim(0x01020304).end();
    run(kDL);
    auto rects = calls(OP_RECT);
    ASSERT_EQ(rects.size(), 1u);
    const f32 want[8] = {10, 20, 30, 40, 3, -1, 1, 2};
    EXPECT_EQ(memcmp(rects[0]->r, want, sizeof want), 0) << op;
    EXPECT_EQ(rects[0]->type, RDR_RECT_TEX);
    EXPECT_NE(rects[0]->st.tex0.id, 0);  // loaded although the combiner reads no texel
    EXPECT_EQ(rects[0]->st.depth_cmp, 0);
    EXPECT_EQ(rects[0]->st.depth_upd, 1);
    EXPECT_FLOAT_EQ(s_prim[3], 4.0f / 255);  // the walk went on after the 24 bytes
  }
}

TEST_F(Dl, CopyModeRectangleTakesTexelsStraight) {
  dlist d(kDL);
  d.othermode(CYC_COPY | 2u << 12, 0x30 | 0x4000 | 0x400000 | 1).geom_set(G_ZBUFFER).tile(0, 0, 2, 1, 0).tilesize(0, 0, 0, 12, 12);
  d.texrect(0xE4, 0, 0, 0, 40, 40, 0, 0, 4 << 10, 1 << 10).end();
  run(kDL);
  auto rects = calls(OP_RECT);
  ASSERT_EQ(rects.size(), 1u);
  const rdr_call& r = *rects[0];
  const f32 want[8] = {0, 0, 11, 11, 0, 0, 1, 1};  // inclusive edges, dsdx / 4
  EXPECT_EQ(memcmp(r.r, want, sizeof want), 0);
  EXPECT_EQ(r.st.cycles, 1);
  const u8 sel[16] = {CC_ZERO, CC_ZERO, CC_ZERO, CC_TEXEL0, 0, 0, 0, 0, CC_ZERO, CC_ZERO, CC_ZERO, CC_TEXEL0};
  EXPECT_EQ(memcmp(r.st.sel, sel, sizeof sel), 0);
  EXPECT_NE(r.st.tex0.id, 0);
  EXPECT_EQ(r.st.alpha_mode, RDR_AC_BLENDC);
  EXPECT_EQ(r.st.filter, 0);
  EXPECT_EQ(r.st.blend_mode, RDR_BLEND_OPAQUE);
  EXPECT_EQ(r.st.depth_cmp + r.st.depth_upd, 0);
}

TEST_F(Dl, WiderColourImageEndsTheOpenFrameFirst) {
  dlist d(kDL);
  d.othermode(CYC_FILL, 0).cimg(320, 0x400000).fill(0x00010001).fillrect(0, 0, 10, 10);
  d.cimg(640, 0x400000).fillrect(0, 0, 10, 10).end();
  run(kDL);
  std::vector<rec_op> ops;
  for (const rdr_call& c : g_calls) ops.push_back(c.op);
  EXPECT_EQ(ops, (std::vector<rec_op>{OP_FRAME_BEGIN, OP_RECT, OP_FRAME_END, OP_FRAME_BEGIN, OP_RECT}));
  auto begin = calls(OP_FRAME_BEGIN);
  EXPECT_EQ(begin[1]->r[0], 640);
  EXPECT_EQ(begin[1]->r[1], 480);
  EXPECT_EQ(s_fb_h, 480);
}

TEST_F(Dl, TextureMemoryLoads) {
  const u32 kTex = kData + 0x1000;
  for (u32 i = 0; i < 64; ++i) put8(kTex + i, u8(i + 1));
  dlist d(kDL);
  // Block of 32 16-bit texels (8 words), dxt 1024: halves exchanged on words 2, 3, 6, 7.
  d.timg(2, 1, kTex).tile(7, 0, 2, 0, 0).loadblock(7, 0, 0, 31, 1024);
  // Rows of 4 16-bit texels from a 4-texel-wide image: 2 rows to TMEM word 100, line 2.
  d.timg(2, 4, kTex).tile(6, 0, 2, 2, 100).loadtile(6, 0, 1, 3, 2);
  // Palette of 3 entries at TMEM word 300.
  d.timg(2, 1, kTex).tile(5, 0, 2, 0, 300).loadtlut(5, 3).end();
  run(kDL);
  for (u32 w = 0; w < 8; ++w) {
    bool swap = w & 2;
    for (u32 b = 0; b < 8; ++b)
      EXPECT_EQ(s_tmem[8 * w + b], u8(8 * w + (swap ? b ^ 4 : b) + 1)) << w << "," << b;
  }
  // Row 1 of the image (bytes 8..15) at word 100, row 2 (16..23) at word 102 with halves exchanged.
  for (u32 b = 0; b < 8; ++b) {
    EXPECT_EQ(s_tmem[800 + b], u8(8 + b + 1));
    EXPECT_EQ(s_tmem[816 + b], u8(16 + (b ^ 4) + 1));
  }
  EXPECT_EQ(s_tmem[808], 0);  // the row stride left word 101 alone
  for (u32 i = 0; i < 3; ++i)
    for (u32 k = 0; k < 4; ++k) {
      EXPECT_EQ(s_tmem[2400 + 8 * i + 2 * k], u8(2 * i + 1));
      EXPECT_EQ(s_tmem[2400 + 8 * i + 2 * k + 1], u8(2 * i + 2));
    }
}

TEST_F(Dl, ReadsNearTheImageEndNeverPassIt) {
  const u32 kEnd = HLV_RDRAM_SIZE;
  memset(hlv_rdram + kEnd - 64, 0x7F, 64);
  dlist d(kDL);
  scene(d);
  d.mtx(kEnd - 32, 2);                              // a matrix half past the end: ignored
  d.vtx(kEnd - 24, 2, 0);                            // the first vertex fits, the second does not
  d.timg(2, 1, kEnd - 16).tile(7, 0, 2, 0, 0).loadblock(7, 0, 0, 15, 0);  // 32 bytes from 16 before the end
  d.timg(3, 64, kEnd - 8).loadtlut(7, 8);            // 16 bytes from 8 before the end
  d.jump(kEnd - 8);                                  // a list whose next command lies past the end
  dlist(kEnd - 8).geom_set(G_FOG);
  run(kDL);
  EXPECT_FLOAT_EQ(s_mv[0][0], 1);
  EXPECT_EQ(s_vtx[0].src, 0x80000000u | (kEnd - 24));
  EXPECT_EQ(s_vtx[1].src, 0u);
  for (u8 b : s_tmem) ASSERT_EQ(b, 0);
  EXPECT_EQ(s_geom, G_FOG);  // the last command ran, then the list ended
  // A textured rectangle's 24 bytes must lie in the image too.
  dlist(kEnd - 16).cmd(0xE4000000u | 8 << 12 | 8, 0).cmd(0xB4000000u, 0);
  run(kEnd - 16);
  EXPECT_TRUE(calls(OP_RECT).empty());
}

TEST_F(Dl, OtherModeFieldsByShiftAndLength) {
  dlist d(kDL);
  d.othermode(0xFFFFFF, 0xFFFFFFFF);
  d.cmd(0xB9000000u | 3 << 8 | 2, 1u << 3);   // bits 4..3 of the low word become 01
  d.cmd(0xBA000000u | 20 << 8 | 2, 0);       // cycle type cleared
  d.end();
  run(kDL);
  EXPECT_EQ(s_oml, 0xFFFFFFEFu);
  EXPECT_EQ(s_omh, 0xCFFFFFu);
  dlist(kDL).cmd(0xB9000000u | 0 << 8 | 32, 0x12345678).end();
  run(kDL);
  EXPECT_EQ(s_oml, 0x12345678u);  // length 32: the whole word
}

TEST_F(Dl, InterpolationRecordsAndBlendsMatrices) {
  s_tween_on = 1;
  f32 a[16];
  memcpy(a, kIdent, sizeof a);
  put_mtx(kProj, a);
  dlist(kDL).mtx(kProj, 3).mtx(kProj, 2).end();
  run(kDL);
  ASSERT_EQ(s_tw[1].mtx.size(), 2u);  // the slot other than the newest records
  EXPECT_FLOAT_EQ(s_tw[1].mtx[0].m[0], 1);

  // Replay with the older frame (slot 1) at scale 1 and the list now at 3.
  s_tw[1].complete = 1;
  s_tw[0].mtx = s_tw[1].mtx;
  s_tw[0].complete = 1;
  a[0] = 3;
  put_mtx(kProj, a);
  s_replay = 1;
  s_tw_k = 0.25f;
  s_tw_imtx = 0;
  run(kDL);
  EXPECT_FLOAT_EQ(s_proj[0], 1.5f);
  EXPECT_EQ(s_tw[1].mtx.size(), 2u);  // a replay appends nothing

  // Different counts: no blending.
  s_tw[0].mtx.pop_back();
  s_tw_imtx = 0;
  run(kDL);
  EXPECT_FLOAT_EQ(s_proj[0], 3);
}
