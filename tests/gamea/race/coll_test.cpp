// Collision grid, triangle cache, triangle tests and the ground ray over the
// synthetic track.
#include "tests/gamea/race/race_fixture.h"

#include <cmath>
#include <cstring>
#include <string>

namespace HLV_NS {
namespace {

struct ray_out {
  f32 height[3] = {0, 0, -99};
  f32 normal[3] = {9, 9, 9};
  u16 zones[32] = {};
  s16 codes[32] = {};
  s32 found = 0, ncodes = -1, face = -1;
  f32 clearance = -99;
  s32 below = -1;
};

ray_out ray(f32 x, f32 y, f32 z) {
  ray_out r;
  const f32 o[3] = {x, y, z};
  r.below = VxGroundRay(r.height, r.normal, o, r.zones, &r.found, r.codes, &r.ncodes, &r.clearance, &r.face);
  return r;
}

using Coll = Race;

TEST_F(Coll, RecordsFoundOnlyAtTheirStarts) {
  EXPECT_EQ(VxCarAt(hlv_addr32(D_8031B760 + 3)), D_8031B760 + 3);
  EXPECT_EQ(VxCarAt(hlv_addr32(D_8031B760) + 4), nullptr);
  EXPECT_EQ(VxCarAt(hlv_addr32(D_8031B760 + 4)), nullptr);
  EXPECT_EQ(VxEntAt(hlv_addr32(D_803239A0 + 19)), D_803239A0 + 19);
  EXPECT_EQ(VxEntAt(0), nullptr);
  EXPECT_EQ(VxRbAt(0), nullptr);
  EXPECT_EQ(VxRbAt(0x807FFFF0), nullptr);  // runs past the image
  EXPECT_EQ(VxCarIndexOf(D_8031B760 + 2), 2);
}

TEST_F(Coll, GroundRayOnTheFlatQuadAndTheBank) {
  ray_out r = ray(120, 130, 2.0f);
  EXPECT_EQ(r.below, 1);
  EXPECT_EQ(r.found, 1);
  EXPECT_FLOAT_EQ(r.height[2], 0.0f);
  EXPECT_FLOAT_EQ(r.clearance, 2.0f);
  EXPECT_FLOAT_EQ(r.normal[2], 1.0f);
  EXPECT_EQ(r.zones[0], 4);  // zone + 1
  ASSERT_EQ(r.ncodes, 2);
  EXPECT_EQ(r.codes[0], 8);  // each new code goes to the front
  EXPECT_EQ(r.codes[1], 7);
  EXPECT_GT(r.face, 0);

  r = ray(230, 120, 30.0f);  // the bank at y 120: height 12
  EXPECT_EQ(r.below, 1);
  EXPECT_NEAR(r.height[2], 12.0f, 1e-4f);
  EXPECT_NEAR(r.normal[1], -0.5f / std::sqrt(1.25f), 1e-6f);
  EXPECT_EQ(r.zones[0], 6);
  EXPECT_EQ(r.ncodes, 0);  // 18 below the origin: codes only within 5
}

TEST_F(Coll, MissesWriteTheAboveDefaults) {
  data.normal_above[0] = 0.25f;  // told apart from the below default
  lift();
  struct row {
    f32 x, y;
  } rows[] = {{50, 50}, {-40, 100}, {2048, 100}, {100, 2048}, {-0.5f, 120}};
  for (const row& p : rows) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    ray_out r = ray(p.x, p.y, 3.0f);
    EXPECT_EQ(r.below, 0);
    EXPECT_EQ(r.found, 1);
    EXPECT_FLOAT_EQ(r.height[2], 3.0f);
    EXPECT_FLOAT_EQ(r.normal[0], 0.25f);
    EXPECT_EQ(r.face, 0);
  }
  data = gamea_phys_data();
  lift();
  // A face above the origin gives its zone; the height stays the origin's.
  ray_out r = ray(120, 130, -2.0f);
  EXPECT_EQ(r.below, 0);
  EXPECT_FLOAT_EQ(r.height[2], -2.0f);
  EXPECT_EQ(r.zones[0], 4);
  // Null result pointers are left alone.
  const f32 o[3] = {120, 130, 1};
  u16 z[32];
  s16 c[32];
  s32 found, n;
  EXPECT_EQ(VxGroundRay(nullptr, nullptr, o, z, &found, c, &n, nullptr, nullptr), 1);
}

TEST_F(Coll, FaceExactlyOneAndAHalfAboveCountsAsBelow) {
  ray_out r = ray(120, 130, -1.5f);
  EXPECT_EQ(r.below, 1);
  EXPECT_FLOAT_EQ(r.clearance, -1.5f);
}

TEST_F(Coll, ZoneAndCodeListsStopAt32) {
  gamea_track t;
  std::vector<u16> codes;
  for (u16 k = 1; k <= 20; ++k) codes.push_back(k);
  for (s32 i = 0; i < 40; ++i) t.quad(96, 96, 160, 160, f32(i) * 0.1f, u16(i), 0, codes);
  t.install();
  ray_out r = ray(120, 130, 4.0f);
  EXPECT_EQ(r.below, 40);  // the point lies in one face of each quad
  EXPECT_EQ(r.ncodes, 32);
  EXPECT_EQ(r.zones[0], 40);  // the nearest (highest) face first
}

TEST_F(Coll, CacheEvictsTheLeastRecentlyUsedSlot) {
  const f32 cell[5][2] = {{100, 100}, {140, 100}, {100, 140}, {140, 140}, {210, 100}};
  s32 slot[5];
  for (s32 i = 0; i < 4; ++i) slot[i] = VxCollGridCellAcquire(cell[i][0], cell[i][1]);
  EXPECT_EQ(slot[0], 0);
  EXPECT_EQ(slot[3], 3);
  // Asking again for a cached cell returns its slot without rebuilding it.
  VxTriSlot(slot[1])[0].k = 42.0f;
  EXPECT_EQ(VxCollGridCellAcquire(cell[1][0], cell[1][1]), slot[1]);
  EXPECT_EQ(VxTriSlot(slot[1])[0].k, 42.0f);
  EXPECT_EQ(VxCollGridCellAcquire(cell[0][0], cell[0][1]), 0);
  // Slot 2 is now the oldest.
  EXPECT_EQ(VxCollGridCellAcquire(cell[4][0], cell[4][1]), 2);
  EXPECT_EQ(D_8037EA80[2], 64 * 3 + 6);
  EXPECT_EQ(VxTriSlotCount(2), 2);
  EXPECT_EQ(VxCollGridCellAcquire(cell[2][0], cell[2][1]), 3);
}

TEST_F(Coll, CellZeroHasGroundAfterTheReset) {
  gamea_track t;
  t.quad(4, 4, 28, 28, 0.0f);
  t.install();
  VxTriCacheReset();
  EXPECT_EQ(ray(10, 20, 1.0f).below, 1);
}

TEST_F(Coll, OutsidePositionsShareOneKeyAndNeverHideACell) {
  gamea_track t;
  t.quad(2020, 68, 2040, 90, 0.0f);  // cell (63, 2)
  t.quad(4, 68, 28, 90, 0.0f);       // cell (0, 2)
  t.install();
  for (f32 x : {-40.0f, -0.5f, 2050.0f}) EXPECT_EQ(ray(x, 70, 1.0f).below, 0);
  EXPECT_EQ(ray(2030, 70, 1.0f).below, 1);
  EXPECT_EQ(ray(10, 70, 1.0f).below, 1);
  // Every outside request lands on the one outside slot.
  const s32 s = VxCollGridCellAcquire(-40, 70);
  EXPECT_EQ(D_8037EA80[s], VX_TRI_KEY_OUTSIDE);
  EXPECT_EQ(VxCollGridCellAcquire(5000, -7), s);
  EXPECT_EQ(VxTriSlotCount(s), 0);
}

TEST_F(Coll, OverfullCellKeepsTheCacheIntact) {
  gamea_track t;
  for (s32 i = 0; i < 80; ++i) t.quad(96, 96, 120, 120, f32(i), 0);  // 160 faces in cell (3, 3)
  t.install();
  setenv("HLV_LOG", "1", 1);
  testing::internal::CaptureStderr();
  const s32 s = VxCollGridCellAcquire(100, 100);
  VxTriCacheReset();
  VxCollGridCellAcquire(100, 100);
  const std::string log = testing::internal::GetCapturedStderr();
  unsetenv("HLV_LOG");
  EXPECT_EQ(s, 0);
  EXPECT_EQ(D_8037EA88[0], 150);
  EXPECT_EQ(D_8037EA80[0], 64 * 3 + 3);
  for (s32 k = 1; k < 4; ++k) EXPECT_EQ(D_8037EA80[k], VX_TRI_KEY_EMPTY);  // the other slots' keys intact
  EXPECT_EQ(VxTriSlot(0)[149].face, 150);
  EXPECT_EQ(log.find("more than 150"), log.rfind("more than 150"));  // logged once
}

TEST_F(Coll, DamagedTablesGiveEmptyCellsAndSkippedFaces) {
  std::vector<u8> b = track.build();
  auto install = [&] {
    memcpy(hlv_rdram + 0x25C00, b.data(), b.size());
    VxTriCacheReset();
  };
  // A descending start table is an empty cell.
  const s32 k = 3 + 64 * 3;
  hlv_put_be16(&b[track.start_at + 2 * (k + 1)], 0);
  install();
  EXPECT_EQ(VxGridCellRangeAt(100, 100), 0u);
  EXPECT_EQ(ray(100, 100, 1).below, 0);
  // A face whose vertex index runs outside the track image is skipped.
  b = track.build();
  hlv_put_be16(&b[track.faces_at + 8 * 1], 0xFFFF);
  hlv_put_be32(&b[0x14], 0x80025C00 + 1512448 - 100);  // vertices near the end
  install();
  EXPECT_LT(VxTriSlotCount(VxCollGridCellAcquire(100, 100)), 2);
  // A cell list beyond the image ends at once.
  b = track.build();
  hlv_put_be32(&b[0x20], 0x807FFFFE);
  install();
  EXPECT_EQ(VxTriSlotCount(VxCollGridCellAcquire(100, 100)), 0);
  // Face 0 ends a list.
  u32 cursor = VxGridCellRangeAt(130, 130);
  b = track.build();
  hlv_put_be16(&b[track.lists_at + 2 * (cursor & 0xFFFF)], 0);
  install();
  EXPECT_EQ(VxTriSlotCount(VxCollGridCellAcquire(130, 130)), 0);
}

TEST_F(Coll, StartTablePairsGiveTheirRangeOrAnEmptyCell) {
  const struct {
    const char* what;
    u16 first, end;
    u32 range;
  } cases[] = {
      {"ascending", 3, 5, 2u << 16 | 3},
      {"equal: no faces", 5, 5, 0},
      {"descending by one", 5, 4, 0},
      {"descending to 0", 0xFFFF, 0, 0},
      {"descending across the sign bit", 0x8001, 0x7FFF, 0},
  };
  const s32 k = 3 + 64 * 3;  // the flat quad's cell (3, 3)
  for (const auto& c : cases) {
    std::vector<u8> b = track.build();
    hlv_put_be16(&b[track.start_at + 2 * k], c.first);
    hlv_put_be16(&b[track.start_at + 2 * (k + 1)], c.end);
    memcpy(hlv_rdram + 0x25C00, b.data(), b.size());
    VxTriCacheReset();
    EXPECT_EQ(VxGridCellRange(3, 3), c.range) << c.what;
    if (!c.range) {
      EXPECT_EQ(VxTriSlotCount(VxCollGridCellAcquire(100, 100)), 0) << c.what;
    }
  }
}

TEST_F(Coll, QueuePopCarriesIntoTheCount) {
  u32 c = 0x0002FFFF;  // next 0xFFFF: its step carries into the count
  VxU16QueuePop(&c);
  EXPECT_EQ(c, 0x00020000u);
  u32 empty = 0;
  EXPECT_EQ(VxU16QueuePop(&empty), 0);
  EXPECT_EQ(empty, 0u);
}

TEST_F(Coll, PointInTriangleOnEdgesAndProjections) {
  gamea_track t;
  const u16 a = t.vertex(0, 0, 0), b = t.vertex(4, 0, 0), c = t.vertex(0, 4, 0);
  const u16 d = t.vertex(0, 0, 0), e = t.vertex(0, 4, 0), f = t.vertex(0, 0, 4);  // a wall: drop x
  t.tri(a, b, c);
  t.tri(d, e, f);
  t.install();
  VxTriRec r{};
  r.n[2] = 1;
  r.v[0] = 0x80025C00 + t.verts_at + 12 * a;
  r.v[1] = r.v[0] + 12;
  r.v[2] = r.v[0] + 24;
  const f32 in[][3] = {{1, 1, 0}, {2, 2, 0}, {0, 0, 0}, {4, 0, 5}};
  const f32 out[][3] = {{2.1f, 2, 0}, {-0.1f, 1, 0}, {1, -0.01f, 0}};
  for (auto& p : in) EXPECT_EQ(VxCrTriContainsPoint(&r, p), 1) << p[0] << " " << p[1];
  for (auto& p : out) EXPECT_EQ(VxCrTriContainsPoint(&r, p), 0) << p[0] << " " << p[1];
  VxTriRec w = r;
  w.n[0] = 1;
  w.n[2] = 0;
  w.v[0] = 0x80025C00 + t.verts_at + 12 * d;
  w.v[1] = w.v[0] + 12;
  w.v[2] = w.v[0] + 24;
  const f32 wp[3] = {9, 1, 1}, wq[3] = {9, 3, 3};
  EXPECT_EQ(VxCrTriContainsPoint(&w, wp), 1);
  EXPECT_EQ(VxCrTriContainsPoint(&w, wq), 0);
  const f32 p[3] = {0, 0, 2};
  EXPECT_FLOAT_EQ(VxCrPlaneDist(&r, p, 0.5f), 2.5f);
}

TEST(CubeTest, TriangleAgainstTheUnitCube) {
  struct row {
    f32 v[9];
    s32 trivial, full;
  } rows[] = {
      {{0, 0, 0, 3, 0, 0, 0, 3, 0}, 1, 1},                  // a vertex inside
      {{0.6f, 0, 0, 3, 0, 0, 0.6f, 3, 0}, 0, 0},            // all beyond x = 0.5
      {{0.8f, 0.8f, 0, 2, 0.8f, 0, 0.8f, 2, 0}, 0, 0},      // beyond the x + y bevel
      {{-2, -2, 0.2f, 2, -2, 0.2f, 0, 3, 0.2f}, -1, 1},     // big, through the middle
      {{-2, 0.7f, 0, 2, 0.7f, 0, 0, 0.7f, 3}, 0, 0},        // beside the cube
      {{-3, -3, 0.49f, 3, -3, 0.49f, 0, 5, 0.49f}, -1, 1},  // just inside the top face
      {{-3, -3, 0.51f, 3, -3, 0.51f, 0, 5, 0.51f}, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.v[0] << " " << r.v[1] << " " << r.v[2]);
    f32 e1[3], e2[3], n[3];
    VxVec3Sub(e1, r.v + 3, r.v);
    VxVec3Sub(e2, r.v + 6, r.v);
    VxVec3Cross(n, e1, e2);
    EXPECT_EQ(VxTriCubeTrivial(r.v), r.trivial);
    EXPECT_EQ(VxTriCubeTest(r.v, n) != 0, r.full != 0);
  }
  const f32 p[3] = {-2, 0, 0}, q[3] = {2, 0.1f, 0}, s[3] = {2, 3, 0};
  EXPECT_EQ(VxSegIntersectsCube(p, q), 1);
  EXPECT_EQ(VxSegIntersectsCube(p, s), 0);
}

}  // namespace
}  // namespace HLV_NS
