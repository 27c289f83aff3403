// Track loading from a synthetic track file on the disc.
#include <gtest/gtest.h>

#include <cstring>

#include "gameb/platform/config.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/fixup.h"
#include "gameb/platform/trackload.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/race/tyre.h"
#include "gameb/race/tuning.h"
#include "gameb/render/tex.h"
#include "gameb/scene/scene.h"
#include "tests/fixtures/gameb_files.h"
#include "tests/fixtures/gameb_track.h"
#include "tests/gameb/platform/files_fixture.h"

using namespace VX_NS;

namespace {
float ldf(const void* p) {
  float v;
  memcpy(&v, p, 4);
  return v;
}
uint16_t ld16(const void* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}

class TrackLoad : public VxFolders {
 protected:
  void SetUp() override {
    VxFolders::SetUp();
    g_aVxCfgTrackDir[0] = 0;
    strcpy(g_aVxTrackFile[0], "track0.trk");
    memset(g_aVxTrackFile[1], 'n', VX_TRK_NAME);  // no terminator: cut at 32 bytes
    // Name block k: files rk.pal and rk.tex; tracks 0 and 1 name blocks 0 and 1.
    for (int k = 0; k < 4; ++k) {
      snprintf(g_aVxReflNames[k].file[0], VX_TRK_NAME, "r%d.pal", k);
      snprintf(g_aVxReflNames[k].file[1], VX_TRK_NAME, "r%d.tex", k);
      put(cd / g_aVxReflNames[k].file[0], Bytes(48, uint8_t(0x10 + k)));
      put(cd / g_aVxReflNames[k].file[1], Bytes(2048, uint8_t(0x20 + k)));
    }
    for (int t = 0; t < 2; ++t) g_aVxRaceDiff[t].refl_a = &g_aVxReflNames[0], g_aVxRaceDiff[t].refl_b = &g_aVxReflNames[1];
    DAT_10077524 = DAT_10077528 = 1.0f;
    DAT_100773a0 = 1.0f / 128;
    g_pVxVtxOut = g_pVxVtxOutBase;
    g_vxVtxOutCount = 0;
    g_Vx0B380C = 3;
  }
  void put_track(const std::string& name, const vxfile::TrackFile& t) { put(cd / name, Bytes(t.file)); }
};
using TrackLoadDeath = TrackLoad;
}  // namespace

TEST_F(TrackLoad, ConvertsTheFileOnceWithSharedListsAndVertices) {
  vxfile::TrackFile t = vxfile::track_file(3);
  put_track("track0.trk", t);
  VxTrackLoad(0);
  EXPECT_EQ(g_vxTrkHdr.size, 560u);
  EXPECT_EQ(g_vxTrkHdr.nInst, 3);
  EXPECT_EQ(g_vxTrkHdr.nTri, 3) << "largest cell value 2, plus one";
  EXPECT_EQ(g_vxPtrListCount, 1) << "three instances share one list";
  EXPECT_EQ(g_vxVtxCacheCount, 1);
  EXPECT_EQ(g_vxVtxOutCount, 2);
  const uint8_t* inst = g_abVxTrkImage + t.inst;
  for (int i = 0; i < 3; ++i) {
    const uint8_t* r = inst + 84 * i;
    EXPECT_FLOAT_EQ(ldf(r), 2.0f) << "matrix in host order";
    EXPECT_FLOAT_EQ(ldf(r + 64), 0.5f) << "inverse scale";
    EXPECT_TRUE(ld16(r + 76) & 0x2000) << "uniform scale without rotation";
    EXPECT_EQ(vx_ptr32(vx_ld32(r + 68)), g_abVxTrkImage + t.list);
  }
  // Vector array A, the commands, the grids and the segment are in host order.
  const float* va = vx_trk_at<float>(g_vxTrkHdr.vert, 6);
  ASSERT_NE(va, nullptr);
  EXPECT_FLOAT_EQ(va[0], 1.0f);
  const uint8_t* h = reinterpret_cast<const uint8_t*>(&g_vxTrkHdr);
  EXPECT_EQ(vx_ld32(h + 548), 2u);
  EXPECT_FLOAT_EQ(ldf(vx_ptr32(vx_ld32(h + 356))), 1.0f);
  EXPECT_FLOAT_EQ(ldf(vx_ptr32(vx_ld32(h + 368))), 2.0f) << "type 5 takes the last type 4's count";
  const uint16_t* g = vx_trk_at<uint16_t>(g_vxTrkHdr.grid, 4097);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g[4096], 3);
  EXPECT_EQ(vx_trk_at<uint16_t>(g_vxTrkHdr.cellList2)[0], 5);
  // Node pass: kind 2 cleared on tracks 3 and 9; every mark cleared again.
  const uint8_t* n = g_abVxTrkImage + t.nodes;
  EXPECT_EQ(n[24 + 17], 0);
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(n[24 * k + 22] & 0x80) << k;
  // Reflection textures, whole texel file and the first 32 palette bytes.
  EXPECT_EQ(DAT_118eda10[2047], 0x20);
  EXPECT_EQ(DAT_118ed210[0], 0x21);
  EXPECT_EQ(vx_blockdata_118ED1F0[31], 0x10);
  EXPECT_EQ(g_pVxCarPhysGrip, g_aVxCarPhysGripA);
}

// The reflection files are the ones the track's race-table entry names; a
// texture without a name block is left blank.
TEST_F(TrackLoad, ReflectionFilesComeThroughTheTracksRaceEntry) {
  put_track("track0.trk", vxfile::track_file(1));
  const struct {
    int a, b;  // name blocks of the entry, -1 none
    int pal_a, tex_a, pal_b, tex_b;
  } cases[] = {{0, 1, 0x10, 0x20, 0x11, 0x21}, {3, 2, 0x13, 0x23, 0x12, 0x22}, {2, -1, 0x12, 0x22, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
    g_aVxRaceDiff[0].refl_a = &g_aVxReflNames[c.a];
    g_aVxRaceDiff[0].refl_b = c.b >= 0 ? &g_aVxReflNames[c.b] : nullptr;
    memset(DAT_118ed210, 0x77, 2048);
    memset(DAT_118ee210, 0x77, 32);
    VxTrackLoad(0);
    EXPECT_EQ(vx_blockdata_118ED1F0[31], c.pal_a);
    EXPECT_EQ(DAT_118eda10[2047], c.tex_a);
    EXPECT_EQ(DAT_118ee210[0], c.pal_b);
    EXPECT_EQ(DAT_118ed210[2047], c.tex_b);
  }
}

// The ring track's file loads into what the in-memory fixture installs: the
// racing path node by node, the gates, the start and the collision mesh.
TEST_F(TrackLoad, ARingTrackFileReadsBackAsTheFixtureInstallsIt) {
  VxTrackFixture fx = VxTrackFixture::race_ring();
  put(cd / "track0.trk", Bytes(vxfile::track_file(fx)));
  g_Vx0B380C = 2;
  VxTrackLoad(0);
  const VxTrackRace got = g_vxTrkRace;
  EXPECT_FLOAT_EQ(got.path.length, fx.length);
  EXPECT_EQ(got.nGate, 4);
  EXPECT_EQ(memcmp(got.gate, fx.gates.data(), 4 * sizeof(VxGateLine)), 0);
  EXPECT_EQ(memcmp(got.start, fx.start.data(), 12), 0);
  EXPECT_EQ(got.heading, fx.heading);
  EXPECT_EQ(got.lowest, fx.lowest);
  ASSERT_EQ(g_vxTrkHdr.nTri, 3) << "two triangles after the unused one";
  const float* v = vx_trk_vertex(vx_trk_tri(2)->v[1]);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v[0], 2048.0f);
  EXPECT_EQ(v[1], 2048.0f);

  // Around the ring from the first node back to it, entry by entry.
  const VxPathNode* n = VxPathNodeAt(got.path.first);
  ASSERT_EQ(fx.nodes.size(), 8u);
  for (size_t k = 0; k < fx.nodes.size(); ++k) {
    ASSERT_NE(n, nullptr) << k;
    ASSERT_EQ(n->nSeg, 4) << k;
    EXPECT_EQ(memcmp(n->bounds, fx.bounds_of(fx.nodes[k]).data(), 4), 0) << k;
    EXPECT_EQ(memcmp(n->entry, fx.nodes[k].entries.data(), 5 * sizeof(VxPathEntry)), 0) << k;
    n = VxPathNext(n);
  }
  EXPECT_EQ(n, VxPathNodeAt(got.path.first)) << "the path closes";
  EXPECT_EQ(g_vxTrkHdr.nNode, 8);
}

TEST_F(TrackLoad, PhysicsTablesByTrack) {
  for (int32_t track : {0, 4, 5, 6, 11, 12, 13, 15}) {
    VxTrackSurfaceSet(track);
    const bool b = track == 5 || track == 11 || track > 12;
    EXPECT_EQ(g_pVxCarPhysGrip, b ? g_aVxCarPhysGripB : g_aVxCarPhysGripA) << track;
  }
}

TEST_F(TrackLoad, AFileFillingTheImageLoads) {
  put_track("track0.trk", vxfile::track_file(1, VX_TRK_IMAGE_SIZE));
  VxTrackLoad(0);
  EXPECT_EQ(g_vxTrkHdr.nInst, 1);
  put_track(std::string(32, 'n'), vxfile::track_file(2));
  VxTrackLoad(1);
  EXPECT_EQ(g_vxTrkHdr.nInst, 2) << "a name without terminator is cut at 32 bytes";
}

TEST_F(TrackLoadDeath, DamagedFilesAreRefusedBeforeConversion) {
  struct Case {
    const char* what;
    uint32_t word, value;  // header byte offset and big-endian value; 0xFFFFFFFF: no change
    uint32_t pad;
    const char* message;
  } cases[] = {
      {"one byte past the image", 0xFFFFFFFFu, 0, VX_TRK_IMAGE_SIZE + 1, "more than"},
      {"header size", 4, 556, 0, "header size 556"},
      {"2049 instances", 100, 2049, 0, "2049"},
      {"17 commands", 548, 17, 0, "17 header commands"},
      {"instances outside", 96, 0x80025C00u + 0x300000u, 0, "outside the track image"},
  };
  for (const Case& c : cases) {
    vxfile::TrackFile t = vxfile::track_file(2, c.pad);
    if (c.word != 0xFFFFFFFFu)
      for (int i = 0; i < 4; ++i) t.file[c.word + i] = uint8_t(c.value >> (24 - 8 * i));
    put_track("track0.trk", t);
    EXPECT_EXIT(
        {
          vx_child();
          dup2(2, 1);  // the messages go to standard output
          VxTrackLoad(0);
          // Nothing of the body was read or converted.
          if (g_vxPtrListCount) _exit(3);
        },
        testing::ExitedWithCode(1), c.message)
        << c.what;
  }
  EXPECT_EXIT(
      {
        vx_child();
        VxTrackLoad(VX_TRACKS);
      },
      testing::ExitedWithCode(1), "not in the track tables");
}
