// The track specials read from a synthetic track's header: turning objects,
// the airplane's trigger and flight along its two paths, the waterfall sound
// sources; the caps and the checks on indices and paths. And the size of the
// rear-view mirror.
#include "gamea/console/hlv_addr.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_hud.h"
#include "gamea/engine/vx_sfx.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"
#include "gamea/race/vx_racetick.h"
#include "gamea/race/vx_specials.h"
#include "tests/gamea/race/race_fixture.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace HLV_NS {
namespace {

constexpr u32 kHdr = VX_TRACK_HDR;
constexpr u32 kPaths = kHdr + 0x140000;  // free bytes of the track buffer
constexpr u32 kCount = kHdr + u32(VX_SPECIAL_COUNT);

struct Rec {
  s32 a;
  u32 b;
  u8 kind;
};

u8* at(u32 addr) { return static_cast<u8*>(hlv_ptr32(addr)); }
void put32(u32 addr, u32 v) { hlv_put_be32(at(addr), v); }
f32 getf(u32 addr) { return hlv_bef32(at(addr)); }

// Row r, column k of an instance's stored matrix.
f32 inst_m(u32 index, s32 r, s32 k) { return getf(hlv_be32(at(kHdr + 0x60)) + index * 84 + 16 * r + 4 * k); }
u8 inst_flags(u32 index) { return *at(hlv_be32(at(kHdr + 0x60)) + index * 84 + 76); }

struct Specials : Race {
  void SetUp() override {
    Race::SetUp();
    D_8028B940 = 0, D_8028B304 = 3, D_8026FF08 = 1, D_8028AB0C = 1;
    D_8028AA80 = D_8028AA84 = D_8028AA8C = 0;
    D_8028AAD8 = 1.0f;
  }
  // Installs the track with n plain objects (index 0 is the list end the
  // builder keeps), object `plane` scaled by 2, and the special records.
  void install(s32 n, const std::vector<Rec>& recs, u32 count, s32 plane = -1) {
    for (s32 i = 1; i <= n; ++i) track.place(f32(10 * i), 20.0f, 1.0f, 0, 0x20);
    if (plane > 0) {
      auto& m = track.insts[size_t(plane)].m;
      m[0] = m[5] = m[10] = 2.0f;
      m[12] = m[13] = m[14] = 0.0f;
    }
    track.install();
    for (size_t i = 0; i < recs.size(); ++i) {
      const u32 r = kHdr + u32(VX_SPECIALS) + 12 * u32(i);
      put32(r, u32(recs[i].a));
      put32(r + 4, recs[i].b);
      *at(r + 8) = recs[i].kind;
    }
    put32(kCount, count);
  }
  // A path of points (x, y, z) at addr.
  static void path(u32 addr, const std::vector<std::array<f32, 3>>& pts) {
    for (size_t i = 0; i < pts.size(); ++i)
      for (s32 k = 0; k < 3; ++k) put32(addr + 12 * u32(i) + 4 * u32(k), std::bit_cast<u32>(pts[i][size_t(k)]));
  }
  // Left path at y 5, right at y -5, x 0, 100, ... at height 10.
  static void paths(u32 left, s32 nl, u32 right, s32 nr) {
    std::vector<std::array<f32, 3>> l, r;
    for (s32 i = 0; i < nl; ++i) l.push_back({100.0f * f32(i), 5.0f, 10.0f});
    for (s32 i = 0; i < nr; ++i) r.push_back({100.0f * f32(i), -5.0f, 10.0f});
    path(left, l);
    path(right, r);
  }
  // Car 0 on the trigger lap standing on zone z.
  static void on_zone(s32 lap, u16 z) {
    D_8031B760[0].laps = lap;
    D_8031B760[0].zones[0] = z;
    D_8031B760[0].found = 1;
  }
  static std::vector<Rec> airplane_recs(u32 left, u32 nl, u32 right, u32 nr) {
    return {{1, 0, VX_SP_AIRPLANE}, {s32(left), nl, VX_SP_PATH_LEFT}, {s32(right), nr, VX_SP_PATH_RIGHT},
            {9, 0, VX_SP_TRIGGER}};
  }
};

// The records set the airplane up with the scale of its matrix; waterfalls
// are listed; objects outside the instance count are refused.
TEST_F(Specials, SetupReadsTheRecordsAndRefusesBadIndices) {
  std::vector<Rec> recs = airplane_recs(kPaths, 4, kPaths + 0x1000, 4);
  recs.push_back({2, 0, VX_SP_WATERFALL});
  recs.push_back({99, 0, VX_SP_WATERFALL});  // past the instance count
  recs.push_back({-1, 0, VX_SP_WATERFALL});
  recs.push_back({3, 0, VX_SP_WATERFALL});
  install(3, recs, u32(recs.size()), 1);
  paths(kPaths, 4, kPaths + 0x1000, 4);
  vx_specials_setup();
  const VxAirplane& a = vx_airplane();
  EXPECT_EQ(a.object, 1u);
  EXPECT_EQ(a.flying, 0);
  EXPECT_EQ(a.zone, 9);
  EXPECT_EQ(a.lap, 2);
  EXPECT_EQ(a.points, 4);
  EXPECT_FLOAT_EQ(a.scale, 2.0f);
  ASSERT_EQ(D_802707C4, 2);
  EXPECT_EQ(D_80315DF8[0], 2);
  EXPECT_EQ(D_80315DF8[1], 3);

  // An airplane object past the count, a missing trigger or path: no airplane.
  for (s32 broken = 0; broken < 3; ++broken) {
    std::vector<Rec> r = airplane_recs(kPaths, 4, kPaths + 0x1000, 4);
    if (broken == 0) r[0].a = 4;
    if (broken == 1) r.pop_back();
    if (broken == 2) r[1].b = 0;
    track = gamea_track();
    install(3, r, u32(r.size()), 1);
    paths(kPaths, 4, kPaths + 0x1000, 4);
    vx_specials_setup();
    EXPECT_EQ(vx_airplane().object, 0u) << broken;
  }
}

// Turning specials advance by their angle once per tick whatever the tick
// time, about their own axis, and clear the object's moved bit; a turning
// special past the instance count touches nothing.
TEST_F(Specials, TurningObjectsStepByTheirAngle) {
  const u32 deg90 = std::bit_cast<u32>(90.0f);
  install(4, {{1, deg90, VX_SP_TURN_Z}, {2, deg90, VX_SP_TURN_X}, {3, deg90, VX_SP_TURN_Y}, {5, deg90, VX_SP_TURN_Z}},
          4);
  vx_specials_setup();
  D_8028AAD8 = 0.01f;
  vx_specials_step();
  D_8028AAD8 = 0.5f;
  vx_specials_step();
  const s32 axis[3] = {2, 0, 1};  // z, x, y
  for (u32 o = 1; o <= 3; ++o) {
    for (s32 r = 0; r < 3; ++r)
      EXPECT_NEAR(inst_m(o, r, r), r == axis[o - 1] ? 1.0f : -1.0f, 1e-5f) << o << " " << r;
    EXPECT_FLOAT_EQ(inst_m(o, 3, 0), 10.0f * f32(o));  // the position stays
    EXPECT_EQ(inst_flags(o) & VX_INST_FLAG_MOVED, 0) << o;
  }
  EXPECT_FLOAT_EQ(inst_m(4, 0, 0), 1.0f);
  EXPECT_EQ(inst_flags(4) & VX_INST_FLAG_MOVED, VX_INST_FLAG_MOVED);
}

// At most 16 records are read: a count of 40 does not read the header's
// count word and what follows as a seventeenth record.
TEST_F(Specials, CountIsCappedAtSixteen) {
  std::vector<Rec> recs;
  for (s32 i = 0; i < 16; ++i) recs.push_back({1 + i % 2, 0, VX_SP_WATERFALL});
  install(41, recs, 40);
  // Record 16 would be {a = the count (40), b = 90 degrees, kind 0}.
  put32(kCount + 4, std::bit_cast<u32>(90.0f));
  *at(kCount + 8) = VX_SP_TURN_Z;
  vx_specials_setup();
  EXPECT_EQ(D_802707C4, 16);
  vx_specials_step();
  EXPECT_FLOAT_EQ(inst_m(40, 0, 0), 1.0f);
}

// The trigger: a human car on the trigger lap on the trigger zone, and not
// on the wet courses 2 and 7 in weather.
TEST_F(Specials, TriggerConditions) {
  struct Case {
    s32 course, weather, lap;
    u16 zone;
    bool flies;
  } cases[] = {{0, 0, 2, 9, true}, {0, 0, 1, 9, false}, {0, 0, 2, 8, false},
               {2, 1, 2, 9, false}, {7, 1, 2, 9, false}, {2, 0, 2, 9, true}, {3, 1, 2, 9, true}};
  for (const Case& c : cases) {
    track = gamea_track();
    install(2, airplane_recs(kPaths, 4, kPaths + 0x1000, 4), 4, 1);
    paths(kPaths, 4, kPaths + 0x1000, 4);
    D_8028B940 = c.course;
    D_8028AA8C = c.weather;
    vx_specials_setup();
    on_zone(c.lap, c.zone);
    vx_specials_step();
    EXPECT_EQ(vx_airplane().flying, c.flies ? 1 : 0) << c.course << " " << c.weather << " " << c.lap;
  }
}

// The airplane flies along the midline at 50 units a second, its matrix
// built from the path directions and its scale, and is off for good after
// its last point.
TEST_F(Specials, AirplaneFliesOnceAlongTheMidline) {
  install(2, airplane_recs(kPaths, 4, kPaths + 0x1000, 4), 4, 1);
  paths(kPaths, 4, kPaths + 0x1000, 4);
  vx_specials_setup();
  on_zone(2, 9);
  const f32 xs[6] = {50, 100, 150, 200, 250, 300};
  for (s32 n = 0; n < 6; ++n) {
    vx_specials_step();
    ASSERT_EQ(vx_airplane().flying, 1) << n;
    EXPECT_FLOAT_EQ(inst_m(1, 3, 0), xs[n]) << n;
    EXPECT_FLOAT_EQ(inst_m(1, 3, 1), 0.0f);
    EXPECT_FLOAT_EQ(inst_m(1, 3, 2), 10.0f);
  }
  const f32 rows[3][3] = {{2, 0, 0}, {0, 0, 2}, {0, -2, 0}};  // forward, up, side x -scale
  for (s32 r = 0; r < 3; ++r)
    for (s32 k = 0; k < 3; ++k) EXPECT_NEAR(inst_m(1, r, k), rows[r][k], 1e-5f) << r << " " << k;
  EXPECT_FLOAT_EQ(inst_m(1, 3, 3), 1.0f);
  vx_specials_step();
  EXPECT_EQ(vx_airplane().flying, 0);
  EXPECT_EQ(vx_airplane().object, 0u);
  for (s32 n = 0; n < 3; ++n) vx_specials_step();
  EXPECT_EQ(vx_airplane().flying, 0);
  EXPECT_FLOAT_EQ(inst_m(1, 3, 0), 300.0f);
}

// The right path is checked with its own point count: a shorter right path
// that ends at the image's end is used for as many points as it holds; one
// whose count runs past the image is refused.
TEST_F(Specials, RightPathUsesItsOwnLength) {
  const u32 right = 0x80800000u - 3 * 12;
  install(2, airplane_recs(kPaths, 5, right, 3), 4, 1);
  paths(kPaths, 5, right, 3);
  vx_specials_setup();
  ASSERT_EQ(vx_airplane().object, 1u);
  EXPECT_EQ(vx_airplane().points, 3);
  on_zone(2, 9);
  for (s32 n = 0; n < 4; ++n) vx_specials_step();
  EXPECT_EQ(vx_airplane().flying, 1);
  EXPECT_FLOAT_EQ(inst_m(1, 3, 0), 200.0f);
  vx_specials_step();
  EXPECT_EQ(vx_airplane().flying, 0);

  track = gamea_track();
  install(2, airplane_recs(kPaths, 5, right, 4), 4, 1);
  vx_specials_setup();
  EXPECT_EQ(vx_airplane().object, 0u);
}

// The flying airplane is offered as a track source, the waterfalls as
// default sources, through the view car's camera.
TEST_F(Specials, SoundOffers) {
  auto recs = airplane_recs(kPaths, 4, kPaths + 0x1000, 4);
  recs.push_back({2, 0, VX_SP_WATERFALL});
  install(2, recs, u32(recs.size()), 1);
  paths(kPaths, 4, kPaths + 0x1000, 4);
  auto* views = static_cast<s32*>(hlv_ptr32(VX_VIEWS));
  views[4] = 0;
  VxVehicle& c = D_8031B760[0];
  c.cam = hlv_addr32(&c.cams[1]);
  c.cams[1].pos[0] = 20.0f, c.cams[1].pos[1] = 20.0f;  // on the waterfall
  struct Case {
    s32 course;
    bool flying;
    s32 id;
  } cases[] = {{4, false, 2}, {2, false, -1}, {2, true, 1}, {0, true, -1}};
  for (const Case& k : cases) {
    D_8028B940 = k.course;
    vx_specials_setup();
    if (k.flying) {
      on_zone(2, 9);
      vx_specials_step();
    }
    VxSndNearestReset();
    VxSndNearestInvalidate();
    vx_specials_sounds();
    EXPECT_EQ(D_8028B7A0.id, k.id) << k.course << " " << k.flying;
  }
  c.cam = 0;
  D_8028B940 = 4;
  VxSndNearestInvalidate();
  vx_specials_sounds();
  EXPECT_EQ(D_8028B7A0.id, -1);
}

// The mirror: a width by option, a quarter of it high, centred at the top
// of the view; only with one view and from the interior camera.
TEST_F(Specials, MirrorSizes) {
  auto* views = static_cast<s32*>(hlv_ptr32(VX_VIEWS));
  VxVehicle& c = D_8031B760[0];
  struct Case {
    s32 w, option, views, cam;
    s32 rect[4];  // {0} when not drawn
  } cases[] = {
      {304, 1, 1, 2, {122, 22, 76, 19}}, {304, 2, 1, 2, {112, 22, 95, 23}}, {304, 3, 1, 2, {102, 22, 116, 29}},
      {304, 9, 1, 2, {102, 22, 116, 29}}, {150, 1, 1, 2, {64, 22, 37, 9}},  {150, 2, 1, 2, {60, 22, 46, 11}},
      {150, 3, 1, 2, {54, 22, 58, 14}},   {304, 0, 1, 2, {0}},              {304, 1, 2, 2, {0}},
      {304, 1, 1, 1, {0}},                {304, 1, 1, 3, {0}},
  };
  for (const Case& k : cases) {
    views[0] = 8, views[1] = 8, views[2] = k.w, views[3] = 224, views[4] = 0;
    D_8028AB0C = k.views;
    D_8028AA54 = k.option;
    c.cam = hlv_addr32(&c.cams[k.cam]);
    s32 r[4] = {0, 0, 0, 0};
    const s32 drawn = vx_race_mirror(0, r);
    EXPECT_EQ(drawn, k.rect[2] != 0 ? 1 : 0) << k.w << " " << k.option << " " << k.views << " " << k.cam;
    if (!drawn) continue;
    for (s32 i = 0; i < 4; ++i) EXPECT_EQ(r[i], k.rect[i]) << k.w << " " << k.option << " " << i;
  }
}

}  // namespace
}  // namespace HLV_NS
