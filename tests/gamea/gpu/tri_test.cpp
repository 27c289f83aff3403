// Triangle set-up: rejection, culling, counting, flat shading, covers and
// submission or recording.
#include "gpu_fixture.h"

#include <cmath>
#include <cstring>

using namespace HLV_NS;

namespace {

// Slot i at screen (x, y) with clip w, shade (r, g, b) and alpha a.
void slot(s32 i, f32 x, f32 y, f32 w = 1, u32 clip = 0, f32 r = 0.5f, f32 a = 1) {
  hlv_vtx& v = s_vtx[i];
  memset(&v, 0, sizeof v);
  // Positions are stored before the divide: x, y and z are multiplied by w, so dividing by w gives
  // back (x, y) and a depth of 0.5 whatever w a test picks.
  f32 pos[4] = {x * w, y * w, 0.5f * w, w}, rgba[4] = {r, r, r, a};
  memcpy(v.v.pos, pos, sizeof pos);
  memcpy(v.v.rgba, rgba, sizeof rgba);
  v.clip = clip;
}

// Triangles whose facing determinant is positive and negative.
void det_pos() { slot(0, 0, 0), slot(1, 20, 0), slot(2, 0, 20); }
// The same corners with the last two exchanged, which turns the determinant from 400 to -400.
void det_neg() { slot(0, 0, 0), slot(1, 0, 20), slot(2, 20, 0); }

const u32 kOpaqueZ = Z_CMP | Z_UPD;
const u32 kAlphaBlend = 0x00400000u | 0x4000u;  // input x alpha + memory x (1 - alpha), forced

}  // namespace

using Tri = Gpu;

// A triangle is dropped only when its three clip codes have a bit in common. 4 & 4 & 4 leaves 4,
// so the first is rejected; 1 & 18 & 18 leaves 0, so the second is drawn although each vertex lies
// outside, because it may still cross the view.
TEST_F(Tri, OffViewRejectionNeedsOneSharedSide) {
  det_pos();
  for (int i = 0; i < 3; ++i) s_vtx[i].clip = 4;  // all above the view
  triangle(0, 1, 2);
  EXPECT_TRUE(calls(OP_TRIS).empty());
  s_vtx[0].clip = 1;  // left of the view; the others right of it
  s_vtx[1].clip = s_vtx[2].clip = 2 | 16;
  triangle(0, 1, 2);
  EXPECT_EQ(calls(OP_TRIS).size(), 1u);
}

// Either cull flag also drops a triangle whose determinant is zero; with neither flag set even the
// collinear one is submitted.
TEST_F(Tri, CullingByFacing) {
  struct {
    u32 geom;
    bool pos_drawn, neg_drawn, flat_drawn;
  } cases[] = {
      {0, true, true, true},
      {G_CULL_BACK, false, true, false},
      {G_CULL_FRONT, true, false, false},
      {G_CULL_BACK | G_CULL_FRONT, false, false, false},
  };
  for (auto c : cases) {
    s_geom = c.geom;
    for (int k = 0; k < 3; ++k) {
      g_calls.clear();
      if (k == 0) det_pos();
      else if (k == 1) det_neg();
      else slot(0, 0, 0), slot(1, 10, 10), slot(2, 20, 20);  // collinear: d = 0
      triangle(0, 1, 2);
      bool want = k == 0 ? c.pos_drawn : k == 1 ? c.neg_drawn : c.flat_drawn;
      EXPECT_EQ(!calls(OP_TRIS).empty(), want) << std::hex << c.geom << " case " << k;
    }
  }
}

// The counter advances for triangles that are not drawn too, so indices stay the same whatever the
// switches hide.
TEST_F(Tri, OnlyAndSkipSwitchesCountPerFrame) {
  det_pos();
  s_only = 0;
  for (int i = 0; i < 4; ++i) triangle(0, 1, 2);
  EXPECT_TRUE(calls(OP_TRIS).empty());
  EXPECT_EQ(hlv_rcp_tri, 4u);

  s_only = -1;
  s_skip = 5;
  // Without the restart the counter would go on from 4 and end at 12. Starting afresh, the first 5
  // of 8 are skipped and 3 are drawn.
  s_tri_frame = 1234;  // a new console frame starts the count again
  for (int i = 0; i < 8; ++i) triangle(0, 1, 2);
  EXPECT_EQ(calls(OP_TRIS).size(), 3u);
  EXPECT_EQ(hlv_rcp_tri, 8u);
}

TEST_F(Tri, CoverPrecedesDepthTestedOpaqueTriangles) {
  struct {
    u32 oml, geom;
    s32 covers;   // what the back end says
    bool cover;
  } cases[] = {
      {kOpaqueZ, G_ZBUFFER, 0, true},
      {kOpaqueZ | 0x8 | 0x1000, G_ZBUFFER, 0, true},          // alpha to coverage
      {kOpaqueZ, 0, 0, false},                                 // depth buffer off
      {kOpaqueZ | 0xC00, G_ZBUFFER, 0, false},                 // decal
      {kOpaqueZ | kAlphaBlend, G_ZBUFFER, 0, false},           // blended
      {kOpaqueZ, G_ZBUFFER, 1, false},                         // the back end covers
  };
  for (auto c : cases) {
    g_calls.clear();
    g_covers = c.covers;
    s_oml = c.oml;
    // Smooth shading is set in each case so that flat shading plays no part here.
    s_geom = c.geom | G_SHADING_SMOOTH;
    det_pos();
    triangle(0, 1, 2);
    auto tris = calls(OP_TRIS);
    // The cover is a submission of its own and comes first; the triangle itself is last in both
    // outcomes, with its vertices unchanged.
    ASSERT_EQ(tris.size(), c.cover ? 2u : 1u) << std::hex << c.oml;
    const rdr_call& last = *tris.back();
    ASSERT_EQ(last.v.size(), 3u);
    EXPECT_FLOAT_EQ(last.v[1].pos[0], 20);
    if (!c.cover) continue;
    const rdr_call& cov = *tris[0];
    EXPECT_EQ(cov.v.size() % 3, 0u);
    EXPECT_GE(cov.v.size(), 3u);
    for (const VIn& v : cov.v) EXPECT_NEAR(v.pos[2] / v.pos[3], 0.5f + 0.0002f, 1e-5);  // a step behind
  }
}

TEST_F(Tri, CoverGrowsEachEdgeByHalfAPixel) {
  VIn v[3] = {};
  const f32 xy[3][2] = {{0, 0}, {20, 0}, {0, 20}}, w[3] = {1, 2, 4};
  for (int i = 0; i < 3; ++i) {
    v[i].pos[0] = xy[i][0] * w[i];
    v[i].pos[1] = xy[i][1] * w[i];
    v[i].pos[3] = w[i];
    // Both st[0] and pos[3] hold w at the corners, so they must still agree at new vertices,
    // including those outside the original triangle.
    v[i].st[0] = w[i];       // an attribute equal to w interpolates to w
    v[i].rgba[1] = 0.25f;    // a constant stays constant
  }
  VIn out[8];
  s32 n = cover_like_rdp(v, out);
  ASSERT_GE(n, 3);
  f32 minx = 1e9f, miny = 1e9f, diag = -1e9f;
  for (s32 k = 0; k < n; ++k) {
    f32 X = out[k].pos[0] / out[k].pos[3], Y = out[k].pos[1] / out[k].pos[3];
    minx = std::fmin(minx, X);
    miny = std::fmin(miny, Y);
    // Signed distance from the slanted edge x + y = 20, positive outside it.
    diag = std::fmax(diag, (X + Y - 20) / std::sqrt(2.0f));
    EXPECT_GE(X, -0.5f - 1e-4f);
    // The sharp corners are cut off. Moved out by half a pixel, the left and slanted edges would
    // meet at y = 20 + 0.707 + 0.5 = 21.207, well past this limit.
    EXPECT_LE(Y, 20.5f + 1e-4f);
    EXPECT_NEAR(out[k].st[0], out[k].pos[3], 1e-3f);
    EXPECT_NEAR(out[k].rgba[1], 0.25f, 1e-5f);
  }
  EXPECT_NEAR(minx, -0.5f, 1e-4f);
  EXPECT_NEAR(miny, -0.5f, 1e-4f);
  EXPECT_NEAR(diag, 0.5f, 1e-4f);
}

TEST_F(Tri, NoCoverForSliversOrVerticesNearTheEye) {
  VIn v[3] = {};
  const f32 xy[3][2] = {{0, 0}, {40, 0}, {40, 0.045f}};
  for (int i = 0; i < 3; ++i) {
    v[i].pos[0] = xy[i][0];
    v[i].pos[1] = xy[i][1];
    v[i].pos[3] = 1;
  }
  VIn out[8];
  EXPECT_EQ(cover_like_rdp(v, out), 0);  // |A2| = 1.8
  // Twice the area is now 40 x 20 = 800, so the refusal above came from the area alone.
  v[2].pos[1] = 20;
  EXPECT_GT(cover_like_rdp(v, out), 0);
  // Dividing by this w puts the vertex at x = 40000, so the triangle is far from a sliver and only
  // the small w can refuse it.
  v[1].pos[3] = 0.001f;
  EXPECT_EQ(cover_like_rdp(v, out), 0);
}

TEST_F(Tri, FlatShadingTakesTheFirstColourAndKeepsEachAlpha) {
  slot(0, 0, 0, 1, 0, 0.9f, 0.1f);
  slot(1, 20, 0, 1, 0, 0.2f, 0.5f);
  slot(2, 0, 20, 1, 0, 0.3f, 0.7f);
  // Leaving out G_SHADING_SMOOTH selects flat shading. Alpha has to stay per vertex because fog is
  // carried in it.
  s_geom = G_FOG;
  triangle(0, 1, 2);
  auto tris = calls(OP_TRIS);
  ASSERT_EQ(tris.size(), 1u);
  const f32 alpha[3] = {0.1f, 0.5f, 0.7f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(tris[0]->v[size_t(i)].rgba[0], 0.9f);
    EXPECT_FLOAT_EQ(tris[0]->v[size_t(i)].rgba[3], alpha[i]);
  }
}

TEST_F(Tri, RecordingKeepsVerticesBoundsAndTheMirrorScissor) {
  s_rec = s_frame_open = 1;  // a frame being recorded
  s_scissor[0] = -10;  // cut to the frame
  s_scissor[2] = 200;
  det_pos();
  triangle(0, 1, 2);
  triangle(0, 1, 2);
  EXPECT_TRUE(calls(OP_TRIS).empty());
  ASSERT_EQ(s_recs.size(), 2u);
  EXPECT_EQ(s_rst.size(), 1u);  // equal snapshots stored once
  const hlv_draw_rec& r = s_recs[1];
  EXPECT_EQ(r.kind, REC_TRIS);
  // An index into s_rv: the first triangle took vertices 0 to 2, so this one starts at 3.
  EXPECT_EQ(r.first, 3);
  EXPECT_EQ(r.count, 3);
  const f32 bounds[4] = {0, 0, 20, 20}, clip[4] = {0, 0, 200, 240};
  EXPECT_EQ(memcmp(r.bounds, bounds, sizeof bounds), 0);
  EXPECT_EQ(memcmp(r.clip, clip, sizeof clip), 0);
  ASSERT_EQ(s_rv.size(), 6u);
  EXPECT_FLOAT_EQ(s_rv[4].pos[0], 20);

  // Behind the eye: the scissor bounds; the first second-race-view record
  // gives the mirror scissor.
  s_kind = 2;
  // With a negative w the divided positions mean nothing on screen, so bounds cannot come from the
  // vertices.
  for (int i = 0; i < 3; ++i) s_vtx[i].v.pos[3] = -1;
  s_scissor[2] = 100;
  triangle(0, 1, 2);
  // A narrower scissor on the second such record, to show that the mirror scissor keeps its first
  // value of 100.
  s_scissor[2] = 50;
  triangle(0, 1, 2);
  const f32 behind[4] = {0, 0, 100, 240};
  EXPECT_EQ(memcmp(s_recs[2].bounds, behind, sizeof behind), 0);
  EXPECT_EQ(s_recs[2].proj, 2);
  EXPECT_EQ(s_mirror_ok, 1);
  EXPECT_EQ(memcmp(s_mirror_clip, behind, sizeof behind), 0);
}

TEST_F(Tri, GeometryDumpWritesACameraThenTriangles) {
  s_wdump = tmpfile();
  ASSERT_NE(s_wdump, nullptr);
  det_pos();
  s_vtx[1].src = 0x80123450u;
  triangle(0, 1, 2);
  triangle(0, 1, 2);
  s_proj[0] = 2;  // a new projection gets a new camera record
  triangle(0, 1, 2);
  // A camera record is 93 bytes and a triangle 181, tag byte included. The order C T T C T gives 2
  // x 93 + 3 x 181 = 729 bytes: the second triangle reuses the camera already written.
  const long kCam = 1 + 4 + 64 + 24, kTri = 1 + 12 + 8 + 120 + 12 + 16 + 4 + 8;
  EXPECT_EQ(ftell(s_wdump), 2 * kCam + 3 * kTri);
  // A stream opened for update needs a reposition between writing and reading.
  rewind(s_wdump);
  std::vector<u8> b(size_t(2 * kCam + 3 * kTri));
  ASSERT_EQ(fread(b.data(), 1, b.size(), s_wdump), b.size());
  fclose(s_wdump);
  // Cleared so that nothing later writes to the closed stream.
  s_wdump = nullptr;
  EXPECT_EQ(b[0], 'C');
  EXPECT_EQ(b[size_t(kCam)], 'T');
  EXPECT_EQ(b[size_t(kCam + kTri)], 'T');
  EXPECT_EQ(b[size_t(kCam + 2 * kTri)], 'C');
  u32 src1;
  // The 12-byte field holds one 4-byte source per vertex, so 4 bytes in is vertex 1. It is copied
  // out because the offset is not aligned for a u32.
  memcpy(&src1, &b[size_t(kCam + 1 + 12 + 8 + 120 + 4)], 4);
  EXPECT_EQ(src1, 0x80123450u);
}
