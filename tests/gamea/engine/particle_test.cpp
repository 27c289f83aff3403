// Smoke and spray particles, the pool's lists, skid trails and their drawing.
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_particle.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_view.h"
#include "gamea/race/vx_race.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "engine_fixture.h"

using namespace HLV_NS;

namespace {

u32 list_len(u16 head) {
  u32 n = 0;
  for (VxParticle* p = VxParticleAt(head); p && n < 1000; p = VxParticleAt(p->next)) ++n;
  return n;
}

class VxParticles : public Engine {
 protected:
  VxVehicle* car = D_8031B760;
  void SetUp() override {
    Engine::SetUp();
    std::memset(D_8031B760, 0, sizeof(VxVehicle) * VX_CARS);
    std::memset(D_803239A0, 0, sizeof(VxEntity));
    D_8028AA78 = D_8028AA80 = D_8028AA84 = D_8028AA8C = 0;
    D_8028B940 = 0;
    D_8028B7F0 = 1;
    D_8028B7F4 = 1;
    D_803239A0[0].car = hlv_addr32(car);
    D_8028AAD8 = 1.0f / 30.0f;
    D_803634D0[0] = D_803634D0[1] = D_803634D0[2] = 0.0f;
    D_8028C840 = 0;
    VxRandSeed(1);
    const f32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 500, 500, 10, 1};
    std::memcpy(car->mat, m, sizeof m);
    for (s32 j = 0; j < 4; ++j) {
      std::memcpy(car->wheel_mat[j], m, sizeof m);
      car->wheel_mat[j][12] += j < 2 ? 1.5f : -1.5f;
      car->wheel_mat[j][13] += (j == 0 || j == 3) ? 0.8f : -0.8f;
    }
  }
  // All wheels on the ground of one surface kind.
  void ground(u8 surface) {
    for (VxRbBody& w : car->wheel) {
      w.contact = 1;
      w.surface = surface;
    }
  }
  const s16* vel(s32 wheel, s32 v) {
    return reinterpret_cast<const s16*>(reinterpret_cast<const u8*>(car) + 6608 + 216 * wheel + 6 * v);
  }
  const u8* vtx(s32 wheel, s32 v) { return reinterpret_cast<const u8*>(car) + 4304 + 576 * wheel + 16 * v; }
};

TEST_F(VxParticles, FullPoolEmitsNothingUntilOneIsFreed) {
  D_8028AA84 = D_8028AA78 = 1;  // smoke weather
  VxParticleReset();
  D_8028AAD8 = 1.0f;  // every emit call takes a particle
  for (s32 i = 0; i < 300; ++i) VxCarSmokeEmit(car);
  EXPECT_EQ(list_len(D_8028C834), VX_PARTICLES);
  EXPECT_EQ(D_8028C830, 0);
  // Each particle is on the list once.
  std::set<u16> seen;
  for (VxParticle* p = VxParticleAt(D_8028C834); p; p = VxParticleAt(p->next)) seen.insert(u16(p - D_80366A80));
  EXPECT_EQ(seen.size(), VX_PARTICLES);

  // One fades below 1/32 (fade x opacity < 2,040) and returns to the free list.
  VxParticle* first = VxParticleAt(D_8028C834);
  first->size = 100.0f;
  D_8028AAD8 = 0.0f;
  VxParticleStep();
  EXPECT_EQ(list_len(D_8028C834), VX_PARTICLES - 1);
  EXPECT_EQ(list_len(D_8028C830), 1u);
  D_8028AAD8 = 1.0f;
  VxCarSmokeEmit(car);
  EXPECT_EQ(list_len(D_8028C834), VX_PARTICLES);
}

TEST_F(VxParticles, FadesSaturateAtFullOpacity) {
  VxParticleReset();
  D_8028AAD8 = 1.0f;
  car->rpm = -500.0f;  // 255 / (0.95 + 0) would wrap as a byte
  VxCarSmokeEmit(car);
  ASSERT_NE(D_8028C834, 0);
  EXPECT_EQ(VxParticleAt(D_8028C834)->fade, 255);
  // A tiny smoke puff: 5.7375 / size^2 is far above 255.
  VxParticleAt(D_8028C834)->size = 0.01f;
  D_8028AAD8 = 0.0f;
  VxParticleStep();
  EXPECT_EQ(VxParticleAt(D_8028C834)->fade, 255);
}

TEST_F(VxParticles, DamagedListsAreCutNotFollowed) {
  VxParticleReset();
  D_8028AAD8 = 1.0f;
  for (s32 i = 0; i < 3; ++i) VxCarSmokeEmit(car);
  // A link past the pool, then a loop.
  VxParticleAt(D_8028C834)->next = 400;
  D_8028AAD8 = 0.01f;
  VxParticleStep();
  EXPECT_EQ(list_len(D_8028C834), 1u);
  VxParticleAt(D_8028C834)->next = D_8028C834;
  VxParticleStep();  // must end
  EXPECT_LE(list_len(D_8028C834), VX_PARTICLES);
}

TEST_F(VxParticles, SprayOverManyTicksKeepsEveryParticleInOneList) {
  ground(2);
  car->wheel[VX_WHL_RA].surface = 3;
  car->body.rear_slide = 0x80;
  car->hud_speed = 60.0f;
  car->vel[0] = 60.0f;
  u32 most = 0;
  for (s32 t = 0; t < 300; ++t) {
    VxParticleFrame();
    const u32 a = list_len(D_8028C838), b = list_len(D_8028C83C), f = list_len(D_8028C830);
    ASSERT_EQ(a + b + f, VX_PARTICLES) << "tick " << t;
    most = std::max(most, a + b);
  }
  EXPECT_GT(list_len(D_8028C83C), 0u);  // the surface-3 wheel's own list
  EXPECT_GT(most, 10u);
  // Spray falls: a particle that falls faster than 30 per second leaves.
  for (VxParticle* p = VxParticleAt(D_8028C838); p; p = VxParticleAt(p->next)) EXPECT_GE(p->vel[2], -30.0f - 0.7f);
  // No spray without the slide byte, or at 40 or below.
  VxParticleReset();
  car->hud_speed = 40.0f;
  for (s32 t = 0; t < 30; ++t) VxParticleFrame();
  EXPECT_EQ(list_len(D_8028C838) + list_len(D_8028C83C), 0u);
}

TEST_F(VxParticles, WheelOffTheGroundMarksTwoMoreTicks) {
  ground(4);
  car->hud_speed = 20.0f;
  car->vel[0] = 20.0f;
  VxParticleReset();
  VxSkidStep(car);
  ASSERT_NE(vel(0, 33)[2], 0);  // the newest pair's second vertex is thrown upward
  for (VxRbBody& w : car->wheel) w.contact = 0;
  const bool marks[] = {true, true, false, false};
  for (bool m : marks) {
    VxSkidStep(car);
    EXPECT_EQ(vel(0, 33)[0] != 0 || vel(0, 33)[2] != 0, m);
  }
}

TEST_F(VxParticles, TrailRowsShiftWithFadeAndTextureRows) {
  ground(4);
  car->hud_speed = 20.0f;
  VxParticleReset();
  D_8028AAD8 = 0.25f;  // the accumulator passes 0.75 every fourth tick
  s32 shifts = 0;
  for (s32 t = 0; t < 40; ++t) {
    VxSkidStep(car);
    shifts += *reinterpret_cast<s32*>(reinterpret_cast<u8*>(car) + 4240) != 0;
    VxSkidAge();
  }
  EXPECT_GE(shifts, 8);
  const u8 alpha[8] = {0, 63, 127, 191, 255, 255, 255, 255};
  for (s32 r = 0; r < 8; ++r) {
    EXPECT_EQ(vtx(0, 4 * r)[15], alpha[r]) << r;
    EXPECT_EQ(hlv_be16(vtx(0, 4 * r) + 10), (64 - 8 * r) << 5) << r;
  }
  // Surface 4 on an ordinary track, dry: (48, 24, 8) and (128, 96, 64).
  EXPECT_EQ(vtx(0, 28)[12], 48);
  EXPECT_EQ(vtx(0, 28)[13], 24);
  EXPECT_EQ(vtx(0, 29)[12], 128);
  // The thrown vertex never sinks below its partner.
  for (s32 r = 0; r < 8; ++r) EXPECT_GE(s16(hlv_be16(vtx(1, 4 * r + 1) + 4)), s16(hlv_be16(vtx(1, 4 * r) + 4)));
  // The origin follows the car in 1/127 steps.
  EXPECT_NEAR(car->skid_pt[0], 500.0f, 1.0f / 127.0f);
}

TEST_F(VxParticles, SkidsInSnowOnlyOnTracksTwoAndSeven) {
  D_8028AA78 = D_8028AA84 = 1;
  ground(4);
  car->hud_speed = 20.0f;
  struct {
    s32 track;
    bool marks;
  } cases[] = {{0, false}, {2, true}, {7, true}};
  for (auto c : cases) {
    std::memset(reinterpret_cast<u8*>(car) + 6608, 0, 864);
    D_8028B940 = c.track;
    VxSkidStep(car);
    EXPECT_EQ(vel(0, 33)[2] != 0, c.marks) << c.track;
    VxFrameBegin(0);
    u8* mark = static_cast<u8*>(D_8028A858[0]);
    VxSkidDraw();
    EXPECT_EQ(since(mark).empty(), !c.marks) << c.track;
  }
}

TEST_F(VxParticles, SkidDrawSkipsSegmentsWithoutMarks) {
  ground(4);
  car->hud_speed = 20.0f;
  VxParticleReset();
  D_8028AAD8 = 1.0f;  // every tick emits
  for (s32 t = 0; t < 3; ++t) {
    VxSkidStep(car);
    VxSkidAge();
  }
  VxFrameBegin(0);
  u8* mark = static_cast<u8*>(D_8028A858[0]);
  VxSkidDraw();
  s32 tri2 = 0, vtx = 0;
  for (const cmd& c : since(mark)) {
    tri2 += (c.w0 >> 24) == 0xB1;
    vtx += c.w0 == 0x040081FF;
  }
  EXPECT_EQ(vtx, 4);
  // Three marked pairs per wheel (rows 5, 6, 7): the segments that touch them.
  EXPECT_EQ(tri2, 4 * 3);
}

TEST_F(VxParticles, SpritesSkipBehindAndOffScreen) {
  // A camera at the origin looking along +x; a perspective with near 1 and
  // far 100.
  struct camera {
    f32 fwd[4], side[4], up[4], pos[4];
  } cam = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  D_8028AAF4[0] = &cam;
  f32 proj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0f / 99, -1, 0, 0, -200.0f / 99, 0};
  std::memcpy(D_8031AA90, proj, sizeof proj);
  D_8031B2C8[0] = 0, D_8031B2C8[1] = 0, D_8031B2C8[2] = 320, D_8031B2C8[3] = 240;
  D_8028AAEC = 0;
  VxParticleReset();
  D_8028AAD8 = 1.0f;
  D_8028AA84 = 1;
  for (s32 i = 0; i < 3; ++i) VxCarSmokeEmit(car);
  VxParticle* p[3];
  u16 k = D_8028C834;
  for (s32 i = 0; i < 3; ++i, k = VxParticleAt(k)->next) p[i] = VxParticleAt(k);
  const f32 at[3][3] = {{10, 0, 0}, {-10, 0, 0}, {10, 50, 0}};  // ahead, behind, far off to the side
  for (s32 i = 0; i < 3; ++i) std::memcpy(p[i]->pos, at[i], sizeof at[i]);
  VxFrameBegin(0);
  u8* mark = static_cast<u8*>(D_8028A858[0]);
  VxParticleDraw();
  s32 rects = 0;
  for (const cmd& c : since(mark)) rects += (c.w0 >> 24) == 0xE4;
  EXPECT_EQ(rects, 1);
  D_8028AAF4[0] = nullptr;
}

}  // namespace
