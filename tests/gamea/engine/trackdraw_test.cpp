// The race view's track: visible cells, the draw list and its two passes,
// the near ring's shadows and their side list.
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_shadow.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"
#include "gamea/engine/vx_trackdraw.h"
#include "gamea/engine/vx_trkinst.h"
#include "gamea/engine/vx_view.h"
#include "gamea/engine/vx_weather.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "tests/fixtures/gamea_dl.h"
#include "tests/fixtures/gamea_track.h"

using namespace HLV_NS;

namespace {

constexpr u32 kModel = 0x80300000u;  // a car model: only the wheel offsets are read

class VxTrackDrawTest : public Engine {
 protected:
  gamea_track t;
  void SetUp() override {
    Engine::SetUp();
    std::memset(D_8031B760, 0, 4 * sizeof(VxVehicle));
    D_8028AA78 = D_8028AA80 = D_8028AA84 = D_8028AA8C = 0;
    D_8028AB0C = 1;
    D_8028B7F4 = 2;
    D_8028B7F0 = 0;
    D_8028AB00 = 0;
    D_8026FF64 = 0;
    D_8026FF18 = 1;
    D_8028AACC = 1000.0f;
    D_8028C758 = D_8028DDE0 = 0;
    // Rows 2..5 visible, columns 1..6 of each.
    D_8028BD94 = 2, D_8028BD9C = 5;
    for (s32 r = 0; r < 64; ++r) D_8034E5B0[r] = 1, D_8034E6B0[r] = 6;
    VxCamera& c = D_8031B760[0].cams[1];
    c.fwd[0] = 1, c.side[1] = 1, c.up[2] = 1;
    c.pos[0] = 112, c.pos[1] = 112, c.pos[2] = 5;  // cell (3, 3)
    D_8028AAF0[0] = &D_8031B760[0];
    D_8028AAF4[0] = &c;
    D_8031B760[0].cam = hlv_addr32(&c);
    const f32 id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(D_8031AA50, id, sizeof id);
    for (s32 i = 0; i < 4; ++i) {
      D_8031B760[i].index = i;
      D_8031B760[i].model = kModel;
    }
    hlv_put_be32(static_cast<u8*>(hlv_ptr32(kModel + 224)), 0x3FC00000u);  // 1.5
    hlv_put_be32(static_cast<u8*>(hlv_ptr32(kModel + 228)), 0x3F666666u);  // 0.9
    D_802AA004 = 64.0f, D_802AA008 = 64.0f;
    D_8028AA60 = 0;
  }
  void TearDown() override {
    D_8028AAF0[0] = nullptr;
    D_8028AAF4[0] = nullptr;
  }
  std::vector<u16> drawn() const { return std::vector<u16>(D_80352580, D_80352580 + D_8028C740); }
  // The G_DL targets emitted since a mark.
  static std::vector<u32> calls(const u8* mark) {
    std::vector<u32> out;
    for (const cmd& c : since(mark))
      if (c.w0 == 0x06000000u) out.push_back(c.w1);
    return out;
  }
  u8* begin() {
    VxFrameBegin(0);
    VxVtxPoolsReset();
    return static_cast<u8*>(D_8028A858[0]);
  }
};

TEST_F(VxTrackDrawTest, ListsVisibleCellsNearestFirstAndEachInstanceOnce) {
  const u16 near = t.place(112, 112, 0, t.dlist({{0xB8000000u, 0}}));  // camera cell
  const u16 far = t.place(200, 170, 0);                                // cell (6, 5)
  const u16 mid = t.place(150, 112, 0);                                // cell (4, 3)
  t.place(400, 112, 0);                                                // column 12: outside the spans
  const u16 odd = t.place(20, 20, 0);                                  // row 0: outside
  t.draw_cells[3 + 64 * 3].push_back(mid);  // listed in two cells
  // A cell whose list names an index past the instances, then one after 0.
  t.draw_cells[5 + 64 * 2] = {900, 0, odd};
  t.install();
  begin();
  VxTrackDraw(0);
  EXPECT_EQ(drawn(), (std::vector<u16>{near, mid, far}));
  EXPECT_EQ(D_8028C76C, 0);
  // Sorted keys, the list ended by 0xFF.
  const u8* cl = D_8035D1D0;
  s32 n = 0;
  for (s16 prev = -1; cl[4 * n] != 0xFF; ++n) {
    const s16 key = *reinterpret_cast<const s16*>(cl + 4 * n + 2);
    EXPECT_GE(key, prev);
    prev = key;
  }
  EXPECT_EQ(n, 4 * 6);
  // Near ring: keys up to 1, the camera cell and (4, 3).
  EXPECT_EQ(D_8028C788, 2);
}

TEST_F(VxTrackDrawTest, CameraCellClampOnlyAtExactly64AndTheCellCut) {
  D_8028BD94 = 0, D_8028BD9C = 63;
  for (s32 r = 0; r < 64; ++r) D_8034E5B0[r] = 0, D_8034E6B0[r] = 63;
  t.install();
  struct { f32 x; s16 key00; } cases[] = {{2048.0f, 63 * 63 + 3 * 3}, {2079.0f, 63 * 63 + 3 * 3}, {2080.0f, 65 * 65 + 3 * 3}};
  for (const auto& c : cases) {
    D_8031B760[0].cams[1].pos[0] = c.x;
    begin();
    VxTrackDrawSetup();
    EXPECT_EQ(D_8028C76C, 1) << c.x;
    // The cut keeps the first 192 cells in row order: rows 0..2; cell (0, 0)
    // has the largest key of them and sorts last.
    const u8* last = D_8035D1D0 + 4 * (VX_CELLS_MAX - 1);
    EXPECT_EQ(last[0], 0) << c.x;
    EXPECT_EQ(last[1], 0) << c.x;
    EXPECT_EQ(*reinterpret_cast<const s16*>(last + 2), c.key00) << c.x;
    EXPECT_EQ(D_8035D1D0[4 * VX_CELLS_MAX], 0xFF);
  }
}

TEST_F(VxTrackDrawTest, DeferredInstancesDrawAfterTheCarsFarToNear) {
  std::vector<u32> dl;
  for (int k = 0; k < 5; ++k) dl.push_back(t.dlist({{0xB8000000u, 0}}));
  const u32 a = dl[0], b = dl[1], c = dl[2], d = dl[3], e = dl[4];
  t.place(112, 112, 0, a);                       // cell (3, 3)
  t.place(150, 112, 0, b, 0, VX_INSTB_DEFER);    // (4, 3)
  t.place(130, 120, 0, d, VX_INSTA_RACE1);       // (4, 3): race kind 1 only
  t.place(200, 112, 0, c, 0, VX_INSTB_DEFER);    // (6, 3)
  const u16 hidden = t.place(120, 120, 0, e);    // (3, 3), hidden by the camera's piece
  t.insts[hidden].groups = 0x10;
  t.insts[1].hides = 0x10;
  t.install();
  D_8031B248[0] = 1;  // the camera's ground ray stands on instance 1
  D_8028AB00 = 1;
  auto only = [&](std::vector<u32> got) {
    got.erase(std::remove_if(got.begin(), got.end(), [&](u32 x) { return std::find(dl.begin(), dl.end(), x) == dl.end(); }),
              got.end());
    return got;
  };
  u8* mark = begin();
  VxTrackDraw(0);
  EXPECT_EQ(only(calls(mark)), (std::vector<u32>{a, d}));
  EXPECT_EQ(D_8028C748, 1);
  mark = static_cast<u8*>(D_8028A858[0]);
  VxTrackDraw(1);
  EXPECT_EQ(only(calls(mark)), (std::vector<u32>{c, b}));
  // Race kind 3 skips the race-kind-1 instance; with nothing deferred pass 1
  // still closes with its three commands.
  t.insts[2].flags_b = t.insts[4].flags_b = 0;
  t.install();
  D_8026FF18 = 3;
  mark = begin();
  VxTrackDraw(0);
  EXPECT_EQ(only(calls(mark)), (std::vector<u32>{a, b, c}));
  EXPECT_EQ(D_8028C748, -1);
  mark = static_cast<u8*>(D_8028A858[0]);
  VxTrackDraw(1);
  const cmds tail = since(mark);
  ASSERT_GE(tail.size(), 3u);
  EXPECT_EQ(tail[tail.size() - 3].w0, 0x01020040u);
  EXPECT_EQ(tail[tail.size() - 2], (cmd{0xB6000000u, 0x00010000u}));
  EXPECT_EQ(tail.back(), (cmd{0xE7000000u, 0}));
  EXPECT_TRUE(only(calls(mark)).empty());
}

TEST_F(VxTrackDrawTest, BoundsTheStartTableByTheTrackBuffer) {
  t.place(112, 112, 0);
  t.install();
  // The start table named past the track's buffer: no cell lists anything.
  hlv_put_be32(static_cast<u8*>(hlv_ptr32(VX_TRACK_HDR + 0x6C)), VX_TRACK_HDR + VX_TRACK_MAX - 2);
  begin();
  VxTrackDraw(0);
  EXPECT_EQ(D_8028C740, 0);
}

#if !HLV_JPN
TEST_F(VxTrackDrawTest, RescaleLogReadsNamesOnlyInsideTheTrackBuffer) {
  t.place(112, 112, 0);
  const u16 forced = t.place(150, 112, 0, 0, VX_INSTA_FORCED);  // draw-list position 1
  t.insts[forced].m[15] = 30000;  // w past the matrix range: rescaled
  const u32 name = t.blob({'g', 'a', 't', 'e', 0});
  const u32 end = VX_TRACK_HDR + VX_TRACK_MAX;
  const struct {
    const char* what;
    u32 table, entry;  // table 1: one word past the table's own spot
    const char* want;
  } cases[] = {
      {"no table", 0, 0, "???"},
      {"a name in the buffer", 1, name, "gate"},
      {"a name before the buffer", 1, 0x80000400u, "???"},
      {"a name past the buffer", 1, end, "???"},
      {"the table past the buffer", end - 4 * forced, 0, "???"},
      {"a name cut at the buffer's end", 1, end - 3, "xyz"},
  };
  for (const auto& k : cases) {
    t.install();
    u8* names = static_cast<u8*>(hlv_ptr32(name + 16));
    const u32 table = k.table == 1 ? name + 16 : k.table;
    hlv_put_be32(names + 4 * forced, k.entry);
    hlv_put_be32(static_cast<u8*>(hlv_ptr32(VX_TRACK_HDR + VX_TRACK_NAMES)), table);
    std::memcpy(hlv_ptr32(end - 3), "xyzw", 4);  // the string runs on past the buffer
    begin();
    setenv("HLV_LOG", "1", 1);
    testing::internal::CaptureStderr();
    VxTrackDraw(0);
    const std::string log = testing::internal::GetCapturedStderr();
    unsetenv("HLV_LOG");
    EXPECT_EQ(log.substr(0, log.find('\n')),
              "Bad Final Matrix: in=" + std::to_string(forced) + " (" + k.want + "), s=1.454368")
        << k.what;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1 + 3 * 5 + 1) << k.what;
  }
}
#endif

// A ground piece under the camera: one load of four vertices and triangles
// near the car and far from it, for the shadow walk.
struct ground {
  u32 dl, verts;
};
ground ground_piece(gamea_track& t, s16 far) {
  std::vector<u8> v(16 * 4);
  const s16 xy[4][2] = {{0, 0}, {4, 0}, {0, 4}, {far, far}};
  for (int i = 0; i < 4; ++i) {
    hlv_put_be16(&v[16 * i], u16(xy[i][0]));
    hlv_put_be16(&v[16 * i + 2], u16(xy[i][1]));
  }
  const u32 verts = t.blob(v);
  const u32 dl = t.dlist({{0x04000000u | 4 << 10 | 63, verts},
                          {0x04000000u | 4 << 10 | 63, verts},   // a second load, no triangle between
                          {0xBF000000u, 0x00000204u},            // near
                          {0xBF000000u, 0x00060606u},            // far vertex alone
                          {0xB1000204u, 0x00060606u},            // near + far: one G_TRI1
                          {0xDE000000u, 0},                       // left out
                          {0xB8000000u, 0}});
  return {dl, verts};
}

TEST_F(VxTrackDrawTest, NearInstancesGetTheCastersShadowList) {
  const ground g = ground_piece(t, 2000);
  const u16 i = t.place(120, 112, 0, g.dl);
  t.install();
  VxVehicle& car1 = D_8031B760[1];  // 8 units ahead of the camera
  car1.mat[0] = 1, car1.mat[5] = 1, car1.mat[10] = 1;
  car1.mat[12] = 120, car1.mat[13] = 112;
  car1.codes[0] = s16(i), car1.code_count = 1;
  D_80351C70[0] = 0, D_80351C70[1] = 1;
  begin();
  VxTrackDraw(0);
  EXPECT_EQ(D_80351D80[i], 2);
  const u8* side = static_cast<const u8*>(D_8028C760[0]);
  const cmds list = words(side, static_cast<const u8*>(D_8028C75C[0]));
  std::vector<u32> ops;
  for (const cmd& c : list) ops.push_back(c.w0 >> 24);
  // Pipe sync and env colour, the scissor, one load, the near triangle, the
  // G_TRI2 halved, the end.
  ASSERT_EQ(ops, (std::vector<u32>{0xE7, 0xFB, 0xE7, 0xED, 0x04, 0xBF, 0xBF, 0xB8}));
  EXPECT_EQ(list[6], (cmd{0xBF000000u, 0x00000204u}));
  // The vertices got texture coordinates around the texture's centre.
  const u8* v0 = static_cast<const u8*>(hlv_ptr32(list[4].w1));
  EXPECT_EQ(s16(hlv_be16(v0 + 8)), 512);
  EXPECT_EQ(s16(hlv_be16(v0 + 10)), 512);
  // The far vertex saturates instead of wrapping: it stays outside.
  EXPECT_EQ(s16(hlv_be16(v0 + 48 + 8)), 32767);
}

TEST_F(VxTrackDrawTest, ShadowSideListStaysInsideItsHalf) {
  const ground g = ground_piece(t, 2);
  t.place(120, 112, 0, g.dl);
  t.install();
  VxVehicle& car1 = D_8031B760[1];
  car1.mat[0] = 1, car1.mat[5] = 1, car1.mat[12] = 120, car1.mat[13] = 112;
  begin();
  u8* const half = static_cast<u8*>(D_8028C760[0]);
  u8* const end = half + VX_SHADOW_LIST;
  // Fill the side list close to its end call after call: every list closes,
  // and nothing is written past the half.
  std::memset(end, 0xAA, 64);
  for (s32 k = 0; k < 200; ++k) VxTrackShadowDraw(1, 0x2, 0);
  EXPECT_LE(static_cast<u8*>(D_8028C75C[0]), end);
  for (s32 b = 0; b < 64; ++b) EXPECT_EQ(end[b], 0xAA) << b;
  const cmds all = words(half, static_cast<u8*>(D_8028C75C[0]));
  ASSERT_GT(all.size(), 100u);
  EXPECT_EQ(all.back(), (cmd{0xB8000000u, 0}));
  // A car whose model has no wheel offset casts nothing.
  VxVtxPoolsReset();
  hlv_put_be32(static_cast<u8*>(hlv_ptr32(kModel + 224)), 0);
  VxTrackShadowDraw(1, 0x2, 0);
  EXPECT_EQ(words(half, static_cast<u8*>(D_8028C75C[0])), (cmds{{0xB8000000u, 0}}));
}

}  // namespace
