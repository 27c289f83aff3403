// Smoke, spray and skid trails. Every list link, count and car pointer taken
// from console memory is checked before use: a link past the pool ends its
// list, and a walk never visits more particles than the pool holds.
#include "gamea/engine/vx_particle.h"

#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_sdk.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_trkinst.h"
#include "gamea/engine/vx_view.h"
#include "gamea/race/vx_race.h"

#include <cmath>
#include <cstring>

// Emits, moves, ages and draws the sprites that cars throw up and the ribbons behind their wheels.
// Sprites share one pool linked by 16-bit indices: VxParticleFrame steps the live lists, then
// emits for each car, and particles pass between a live list and the free list. Ribbons live
// inside the car record: VxSkidStep rewrites the newest row, then VxSkidAge reads the flags it
// left, commits that row, shifts the rows against the car's movement and throws them.
// sprite_matrix must fill D_80368A80 before VxParticleListDraw projects with it.
HLV_BEGIN

namespace {

// Wheel order of these effects: front B, front A, rear A, rear B, matching
// the wheel matrices.
constexpr s32 kWheelBody[4] = {VX_WHL_FB, VX_WHL_FA, VX_WHL_RA, VX_WHL_RB};

// Byte offset into the car record with no range or type check, so the offset and T must agree with
// the table below.
template <typename T>
T& fld(VxVehicle* c, u32 off) {
  return *reinterpret_cast<T*>(reinterpret_cast<u8*>(c) + off);
}
f32* vec(VxVehicle* c, u32 off) { return &fld<f32>(c, off); }

// Fields of the car that 5.120's record keeps in its work areas.
enum : u32 {
  // The areas are packed: four-wheel arrays take 16 bytes per scalar and 48 per vector, so
  // C_SPRAY_PREV at 4144 ends where C_COUNTDOWN starts at 4192. Widening one field moves those
  // after it.
  C_SMOKE_ACC = 4112,
  C_SMOKE_PREV = 4116,
  C_SPRAY_ACC = 4128,
  C_SPRAY_PREV = 4144,
  C_COUNTDOWN = 4192,
  C_KIND = 4208,
  C_MARK_ACC = 4224,
  C_EMITTING = 4240,
  C_MARK_PREV = 4256,
  C_SKID_VTX = 4304,
  C_SKID_VEL = 6608,
  C_SKID_KIND = 7472,
  C_SPRAY = 844,       // the body's rear-slide byte
  C_EXHAUST = 240,     // position row of the third wheel matrix
};

// Both ends are reachable: low bits 0 give 0.0 and 0xFFFF gives exactly 1.0.
f32 rand01() { return f32(VxRandStep() & 0xFFFF) / 65535.0f; }

// The negated test also catches NaN, which becomes 0, so the integer cast sees only values it can
// hold.
u8 sat_byte(f32 v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return u8(s32(v));
}

s16 sat_s16(f32 v) {
  if (!(v == v)) return 0;
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return s16(s32(v));
}

// Index 0 doubles as the end of the list, so an empty pool and a head outside the pool both return
// 0 and leave the head as it was.
u16 pop_free() {
  const u16 i = D_8028C830;
  VxParticle* p = VxParticleAt(i);
  if (!p) return 0;
  D_8028C830 = p->next;
  return i;
}

// Links the new particle at the front of the list; nullptr means the pool is empty and the list is
// unchanged. The caller must fill in the other fields, which still hold the previous user's
// values.
VxParticle* take(u16* head) {
  const u16 i = pop_free();
  if (!i) return nullptr;
  VxParticle* p = VxParticleAt(i);
  p->next = *head;
  *head = i;
  return p;
}

VxVehicle* car_of(s32 i) { return i >= 0 && i < s32(VX_CARS) ? D_8031B760 + i : nullptr; }
s32 car_count() {
  const s32 n = D_8028B7F4;
  return n < 0 ? 0 : n > s32(VX_CARS) ? s32(VX_CARS) : n;
}

// Steps every particle of a list with fn (which returns 0 to free it).
template <typename F>
void walk(u16* head, F fn) {
  // link points at the index that led here, either the head or the previous particle's next, so
  // unlinking needs no special case for the first particle.
  u16* link = head;
  for (u32 guard = 0; guard < VX_PARTICLES; ++guard) {
    const u16 i = *link;
    VxParticle* p = VxParticleAt(i);
    if (!p) {
      *link = 0;
      return;
    }
    if (fn(*p)) {
      link = &p->next;
    } else {
      *link = p->next;
      // The list was relinked past p before this overwrites p->next; the other way round, the walk
      // would run on into the free list. link stays put because it already holds the following
      // index.
      p->next = D_8028C830;
      D_8028C830 = i;
    }
  }
  *link = 0;  // a list longer than the pool loops: cut it
}

// One move of a particle: wind, its velocity by its opacity, the rise.
void drift(VxParticle& p, f32 r, f32 dt) {
  // The wind is added whole on each call, while velocity and the 0.8 rise are scaled by dt. r
  // scales the velocity alone, so a fading particle loses its own motion but still drifts and
  // rises.
  const f32* w = D_803634D0;
  p.pos[0] += w[0] + p.vel[0] * r * dt;
  p.pos[1] += w[1] + p.vel[1] * r * dt;
  p.pos[2] += w[2] + dt * (r * p.vel[2] + 0.8f);
}

bool weather2() { return D_8028AA8C != 0; }
bool weather3() { return D_8028AA84 != 0; }
bool weather4() { return D_8028AA80 != 0; }
bool snow_skids() { return D_8028B940 == 2 || D_8028B940 == 7; }

// Per wheel and row: the surface kind, with kSkidMarked when the row holds a mark.
constexpr u16 kSkidMarked = 0x8000;
// Each wheel has 18 bytes of kinds, 576 of vertices and 216 of velocities: nine rows of one 2-byte
// kind, four 16-byte vertices and four 6-byte velocities.
u16& kind_row(VxVehicle* c, s32 j, s32 row) { return fld<u16>(c, C_SKID_KIND + 18 * j + 2 * row); }
u8* skid_vtx(VxVehicle* c, s32 j, s32 v) { return reinterpret_cast<u8*>(c) + C_SKID_VTX + 576 * j + 16 * v; }
s16* skid_vel(VxVehicle* c, s32 j, s32 v) { return &fld<s16>(c, C_SKID_VEL + 216 * j + 6 * v); }

// Vertex fields are stored big-endian byte by byte, whereas velocities and kinds are accessed as
// native 16-bit values, so the two must not share accessors.
s16 get16(const u8* p) { return s16(hlv_be16(p)); }
void put16(u8* p, s32 v) {
  p[0] = u8(u32(v) >> 8);
  p[1] = u8(v);
}

void sheltered_check(VxVehicle* c, bool* sheltered) {
  *sheltered = c->found != 0 && (VxTrackInstFlagsB(c->zones[0]) & VX_INSTB_SHADE) != 0;
}

// Colours of a new pair by surface; false for a surface that leaves no mark.
bool skid_colours(s32 kind, u8 v0[3], u8 v1[3]) {
  // The first three values colour the pair's first vertex and the last three its second, the one
  // that is thrown.
  auto set = [&](s32 a, s32 b, s32 c, s32 d, s32 e, s32 f) {
    v0[0] = u8(a), v0[1] = u8(b), v0[2] = u8(c), v1[0] = u8(d), v1[1] = u8(e), v1[2] = u8(f);
  };
  const s32 track = D_8028B940;
  if (kind == 0) {
    set(48, 32, 16, 48, 32, 16);
    return true;
  }
  if (kind == 3 && weather2()) {
    set(100, 104, 108, 160, 168, 176);
    return true;
  }
  if (kind != 4) return false;
  const bool t27 = track == 2 || track == 7, t38 = track == 3 || track == 8;
  if (weather2() || weather4()) {
    // Per-track values (A, B, C, D, E, o).
    s32 A, B, C, D, E, o;
    if (t27 && weather3()) A = 117, B = 50, C = 35, D = 107, E = 97, o = 50;
    else if (t27) A = 120, B = 47, C = 25, D = 105, E = 95, o = 50;
    else if (t38) A = 32, B = 0, C = 8, D = 32, E = 8, o = 8;
    else A = 48, B = 4, C = 24, D = 64, E = 32, o = 12;
    // weather2 lightens every component by 32. On a track outside both groups the first vertex
    // goes from 24, 12, 4 to 56, 44, 36.
    const s32 k = weather2() ? 32 : 0;
    set(C + k, o + k, B + k, D + k, A + k, E + k);
  } else if (t27 && weather3()) {
    set(70, 100, 100, 215, 235, 195);
  } else if (t27) {
    set(50, 100, 95, 210, 240, 190);
  } else if (t38) {
    set(16, 16, 0, 64, 64, 16);
  } else {
    set(48, 24, 8, 128, 96, 64);
  }
  return true;
}

u32 phys(u32 addr) { return addr & 0x7FFFFFFFu; }

// The state every sprite list is drawn with.
void sprite_state() {
  VxEmitPipeSync();
  VxEmit(0xBA001402u, 0);
  VxEmit(0xBB000001u, 0xFFFFFFFFu);
  VxEmit(0xBA000C02u, D_8028A898);
  VxEmit(0xFCFF97FFu, 0xFF2DFEFFu);
  VxSpriteLoad(D_802A3790);
  VxEmit(0xB9000201u, 0x00000004u);
  VxEmit(0xBA000602u, 0x000000C0u);
}

void sprite_close() {
  VxEmitPipeSync();
  VxEmit(0xBA001301u, 0x00080000u);
  VxEmit(0xB9000201u, 0);
  VxEmit(0xBA000602u, D_8028A8A0);
  VxEmit(0xBA000402u, D_8028A89C);
  VxEmit(0xB9000002u, 0x00000001u);
}

// D_80368A80 = inverse(camera) x axes x projection.
void sprite_matrix() {
  // Without a camera m stays the identity. The fourth column is not copied either, so the inverse
  // works on a plain affine matrix.
  const f32* cam = static_cast<const f32*>(D_8028AAF4[0]);
  f32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  if (cam) {
    for (s32 r = 0; r < 4; ++r)
      for (s32 k = 0; k < 3; ++k) m[4 * r + k] = cam[4 * r + k];
  }
  f32 inv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  VxMat4Inverse(inv, m);
  // For row vectors this sends x to -z, y to -x and z to -y, turning the camera's axes into those
  // the projection expects.
  const f32 axes[16] = {0, 0, -1, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1};
  f32 t[16];
  VxMat4Mul(t, inv, axes);
  VxMat4Mul(D_80368A80, t, &D_8031AA90[0][0]);
}

}  // namespace

void VxSpriteLoad(u32 texels) {
  VxEmit(0xFD900000u, texels);
  VxEmit(0xF5900000u, 0x07018060u);
  VxEmit(0xE6000000u, 0);
  VxEmit(0xF3000000u, 0x077FF100u);
  VxEmitPipeSync();
  VxEmit(0xF5881000u, 0x00018060u);
  VxEmit(0xF2000000u, 0x000FC0FCu);
  VxEmit(0xBA000E02u, 0);
  VxEmit(0xBA001301u, 0);
}

// Valid indices run from 1 to VX_PARTICLES inclusive; 0 ends a list, so slot 0 is not handed out.
VxParticle* VxParticleAt(u32 index) {
  return index >= 1 && index <= VX_PARTICLES ? D_80366A80 + index : nullptr;
}

void VxParticleReset() {
  // Chains the whole pool as 1, 2, 3 and so on, with the last entry linking to 0. The live heads
  // are zeroed with it, since a particle left on a live list would also be on the free list.
  for (u32 i = 1; i <= VX_PARTICLES; ++i) D_80366A80[i].next = u16(i < VX_PARTICLES ? i + 1 : 0);
  D_8028C830 = 1;
  D_8028C834 = D_8028C838 = D_8028C83C = 0;
  for (s32 i = 0; i < car_count(); ++i) {
    fld<f32>(car_of(i), C_SMOKE_ACC) = 0.0f;
    fld<f32>(car_of(i), C_SPRAY_ACC) = 0.0f;
  }
  D_8028C840 = 1;
}

void VxParticleFrame() {
  if (!D_8028C840) VxParticleReset();
  const s32 n = VxRaceEntities();
  // Stepping comes before emission, so a new particle is first moved on the next frame, after it
  // has been seen where it was born.
  if (weather3()) VxParticleStep();
  else if (!weather2() && !weather4()) VxParticleFallStep();
  for (s32 i = 0; i < n; ++i) {
    VxVehicle* car = VxCarAt(D_803239A0[i].car);
    if (!car) continue;
    if (weather3()) VxCarSmokeEmit(car);
    else if (!weather2() && !weather4()) VxWheelSprayEmit(car);
    VxSkidStep(car);
  }
}

void VxCarSmokeEmit(VxVehicle* car) {
  const f32 dt = D_8028AAD8;
  const f32 e = car->rpm * 0.001f;
  f32& acc = fld<f32>(car, C_SMOKE_ACC);
  // The rate rises with engine speed: at rpm 3000, e is 3 and the accumulator gains 4 to 4.125 a
  // second, about one puff every sixteenth of a second. It is cleared before the pool is asked, so
  // an empty pool drops the puff rather than delaying it.
  acc += dt * (f32(VxRandStep() & 0x1FFF) / 65536.0f + e + 1.0f);
  if (acc < 0.25f) return;
  acc = 0.0f;
  VxParticle* p = take(&D_8028C834);
  if (!p) return;
  const f32* fwd = car->mat;
  const f32* side = car->mat + 4;
  const f32* up = car->mat + 8;
  for (s32 k = 0; k < 3; ++k) p->vel[k] = fwd[k] * (-1.5f - e);
  f32 point[3];
  for (s32 k = 0; k < 3; ++k) point[k] = vec(car, C_EXHAUST)[k] - fwd[k] + 0.2f * up[k] + 0.2f * side[k];
  f32* prev = vec(car, C_SMOKE_PREV);
  const f32 r = rand01();
  // Places the puff between this frame's point and the last one to hide gaps at speed. Squaring r
  // crowds the puffs toward the current point; prev then takes the unscattered point.
  for (s32 k = 0; k < 3; ++k) p->pos[k] = point[k] + (prev[k] - point[k]) * (r * r);
  VxVec3Copy(prev, point);
  p->size = (1.0f + 0.1f * e) * 0.15f;
  p->fade = sat_byte(255.0f / ((1.0f + 0.1f * e) + VxVec3Length(car->vel)));
  p->opacity = 255;
}

void VxParticleStep() {
  const f32 dt = D_8028AAD8;
  walk(&D_8028C834, [dt](VxParticle& p) {
    p.size += dt * 0.3f;
    drift(p, VxParticleAlpha(p), dt);
    // Fade falls with the sprite's area: size 0.15 gives 255 and size 0.3 gives 63. The move above
    // used the alpha from before this update, while the test below uses the new one.
    p.fade = sat_byte(5.7375f / (p.size * p.size));
    return VxParticleAlpha(p) >= 1.0f / 32.0f;
  });
}

void VxWheelSprayEmit(VxVehicle* car) {
  const u8 spray = fld<u8>(car, C_SPRAY);
  const f32 speed = car->hud_speed;
  if (!spray || !(speed > 40.0f)) return;
  const f32 dt = D_8028AAD8;
  const f32* fwd = car->mat;
  const f32* side = car->mat + 4;
  const f32* up = car->mat + 8;
  // Climbs toward 1 with speed: 0.5 at 50. It scales both the launch velocity and the opacity,
  // which is 99 at that speed.
  const f32 f = 1.0f - 50.0f / (speed + 50.0f);
  for (s32 j = 0; j < 4; ++j) {
    f32& acc = fld<f32>(car, C_SPRAY_ACC + 4 * j);
    // With spray 100, speed 60 and dt 1/30 this adds about 0.169 a frame, so the wheel fires on
    // every fifth frame. The reset precedes the contact and surface tests, so a wheel in the air
    // forfeits its turn.
    acc += (speed * 6.60066e-4f + dt * 0.5f) * f32(spray) * 0.03f;
    if (!(acc > 0.75f)) continue;
    acc = 0.0f;
    const VxRbBody& w = car->wheel[kWheelBody[j]];
    if (!w.contact || w.surface < 1 || w.surface > 3) continue;
    VxParticle* p = take(w.surface == 3 ? &D_8028C83C : &D_8028C838);
    if (!p) continue;
    const f32 lift = j < 2 ? 0.25f : 2.0f;
    const f32 lean = j == 0 ? 0.5f : j == 1 ? -0.5f : 0.0f;
    for (s32 k = 0; k < 3; ++k) p->vel[k] = (car->vel[k] * 0.2f + up[k] * lift + side[k] * lean - fwd[k]) * f;
    f32 point[3];
    for (s32 k = 0; k < 3; ++k) point[k] = car->wheel_mat[j][12 + k] - fwd[k];
    point[2] += car->height * 0.5f;
    f32* prev = vec(car, C_SPRAY_PREV + 12 * j);
    // A jump of 16 units or more, as after a car is repositioned, would smear spray across the
    // gap, so the particle then starts at the wheel itself.
    if (VxVec3Dist(point, prev) < 16.0f) {
      const f32 r = rand01();
      for (s32 k = 0; k < 3; ++k) p->pos[k] = point[k] + (prev[k] - point[k]) * (r * r);
    } else {
      VxVec3Copy(p->pos, point);
    }
    VxVec3Copy(prev, point);
    p->size = 0.4f;
    p->fade = 25;
    p->opacity = sat_byte(f * 239.0f * 0.7f + 16.0f);
  }
}

void VxParticleFallStep() {
  const f32 dt = D_8028AAD8;
  auto step = [dt](VxParticle& p) {
    // The speed is read before gravity is applied, so a particle that passes -30 in this step is
    // freed on the next one.
    const f32 vz = p.vel[2];
    drift(p, VxParticleAlpha(p), dt);
    p.vel[2] -= dt * 19.62f;
    p.size += dt * 0.7f;
    // 102 is 255 times the starting size of 0.4, so fade drops in inverse proportion as the sprite
    // grows: 127 at size 0.8.
    p.fade = sat_byte(102.0f / p.size);
    return VxParticleAlpha(p) >= 1.0f / 32.0f && !(vz < -30.0f);
  };
  walk(&D_8028C838, step);
  walk(&D_8028C83C, step);
}

void VxSkidStep(VxVehicle* car) {
  if (weather3() && !snow_skids()) return;
  const f32 dt = D_8028AAD8;
  const f32* fwd = car->mat;
  const f32* side = car->mat + 4;
  const f32* up = car->mat + 8;
  const f32* vel = car->vel;
  const f32 speed = car->hud_speed;
  const f32 k1 = (1.0f - 50.0f / (speed + 50.0f)) * 3.0f;
  const f32 k2 = (1.0f - 25.0f / (std::fabs(VxVec3Dot(fwd, vel)) * 2.24f + 25.0f)) * 3.0f;
  bool sheltered;
  sheltered_check(car, &sheltered);
  const f32 side_vel = VxVec3Dot(side, vel);
  for (s32 j = 0; j < 4; ++j) {
    f32& acc = fld<f32>(car, C_MARK_ACC + 4 * j);
    acc += dt * 4.0f;
    const bool emitting = acc > 0.75f;
    // At dt 1/30 a wheel gains 0.133 a frame and emits on every sixth. A value of 1.7 or more
    // loses just 1, which lets a stored surplus emit on successive frames.
    if (acc >= 1.7f) acc -= 1.0f;
    else if (acc > 0.75f) acc = 0.0f;

    const VxRbBody& w = car->wheel[kWheelBody[j]];
    f32& countdown = fld<f32>(car, C_COUNTDOWN + 4 * j);
    s32& last = fld<s32>(car, C_KIND + 4 * j);
    if (w.contact) {
      countdown = 3.0f;
      last = w.surface;
    } else {
      // Contact reloads 3 and each airborne call takes 1 off, so the last surface holds for two
      // calls off the ground and becomes 0 on the third, bridging short bounces.
      countdown = countdown - 1.0f < 0.0f ? 0.0f : countdown - 1.0f;
    }
    const s32 kind = countdown > 0.0f ? last : 0;

    f32 v[3] = {0, 0, 0};
    bool mark = false;
    const bool wet3 = kind == 3 && weather2();
    if (kind == 4) {
      // The two sides get opposite signs, so the left and right wheels throw in opposite
      // directions along the car's side axis.
      const f32 lean = (j == 0 || j == 3) ? 2.5f : -2.5f;
      for (s32 k = 0; k < 3; ++k)
        v[k] = (up[k] * 2.5f + side[k] * lean) * k1 + vel[k] * 0.3f + side[k] * side_vel * 0.5f;
      mark = true;
    } else if (wet3 && !sheltered) {
      // Stores a surplus so that this surface emits a row on every frame; after the wheel leaves
      // it, rows continue for nine more frames at dt 1/30.
      acc = 7.75f;
      for (s32 k = 0; k < 3; ++k) v[k] = up[k] * 1.5f * k2 + (k2 != 0.0f ? side[k] * side_vel * 0.3f : 0.0f);
      if (j >= 2) v[2] *= 2.0f;
      mark = true;
    }

    f32 point[3];
    const f32 off = (j >= 2 && kind == 3) ? 0.0f : (j == 0 || j == 3) ? 0.15f : -0.15f;
    for (s32 k = 0; k < 3; ++k) point[k] = car->wheel_mat[j][12 + k] - up[k] * 0.25f + side[k] * off;
    f32* prev = vec(car, C_MARK_PREV + 12 * j);
    if (emitting && VxVec3Dist(point, prev) < 16.0f) {
      const f32 r = rand01();
      for (s32 k = 0; k < 3; ++k) point[k] += (prev[k] - point[k]) * (r * r);
    }
    // Unlike the sprite emitters, this keeps the scattered point, so the next row is blended from
    // where this one was really placed.
    VxVec3Copy(prev, point);
    fld<s32>(car, C_EMITTING + 4 * j) = emitting ? 1 : 0;

    // The newest pair: the last row of the wheel's record.
    const s32 v0 = 4 * (VX_SKID_ROWS - 1);
    for (s32 k = 0; k < 3; ++k) {
      const s16 at = sat_s16((point[k] - car->skid_pt[k]) * 127.0f);
      put16(skid_vtx(car, j, v0) + 2 * k, at);
      put16(skid_vtx(car, j, v0 + 1) + 2 * k, at);
    }
    // The first vertex has no vertical speed and normally moves sideways at half the second's
    // rate; on the wet surface both move at the same rate, so the ribbon stands upright.
    const f32 half = wet3 ? 1.0f : 0.5f;
    s16* a = skid_vel(car, j, v0);
    s16* b = skid_vel(car, j, v0 + 1);
    for (s32 k = 0; k < 3; ++k) b[k] = mark ? sat_s16(v[k] * 127.0f) : 0;
    a[0] = mark ? sat_s16(v[0] * 127.0f * half) : 0;
    a[1] = mark ? sat_s16(v[1] * 127.0f * half) : 0;
    a[2] = 0;
    kind_row(car, j, VX_SKID_ROWS - 1) = u16((kind & 0xFF) | (mark ? kSkidMarked : 0));
  }
}

// Call it once after each VxSkidStep: it reads the emitting flags without clearing them, so a
// second call would push the newest row down again.
void VxSkidAge() {
  const f32 dt = D_8028AAD8;
  for (s32 i = 0; i < car_count(); ++i) {
    VxVehicle* car = car_of(i);
    s32 step[3];
    for (s32 k = 0; k < 3; ++k) {
      // The origin moves by whole 1/127 units and every vertex moves back by the same amount, so
      // marks stay fixed in the world. A move of 0.5 gives step 63, and the remainder stays in the
      // difference for the next frame.
      step[k] = sat_s16((car->mat[12 + k] - car->skid_pt[k]) * 127.0f);
      car->skid_pt[k] += f32(step[k]) / 127.0f;
    }
    for (s32 j = 0; j < 4; ++j)
      for (s32 v = 0; v < 4 * s32(VX_SKID_ROWS); ++v)
        for (s32 k = 0; k < 3; ++k) {
          u8* p = skid_vtx(car, j, v) + 2 * k;
          put16(p, sat_s16(f32(get16(p)) - f32(step[k])));
        }
    sdk::mtx t, s;
    guTranslate(&t, car->skid_pt[0], car->skid_pt[1], car->skid_pt[2]);
    guScale(&s, 1.0f / 127.0f, 1.0f / 127.0f, 1.0f / 127.0f);
    // Scale comes first, then translation: a vertex is divided by 127 and then offset by skid_pt.
    guMtxCatL(&s, &t, reinterpret_cast<sdk::mtx*>(car->fixed_ident));

    for (s32 j = 0; j < 4; ++j) {
      const bool emitted = fld<s32>(car, C_EMITTING + 4 * j) != 0;
      const s32 newest = 4 * (VX_SKID_ROWS - 1);
      if (emitted) {
        u8 c0[3], c1[3];
        // A surface without colours of its own repeats those of the row before the newest. This
        // has to happen before the shift below, while that row is still in its old place.
        if (!skid_colours(kind_row(car, j, VX_SKID_ROWS - 1) & 0xFF, c0, c1)) {
          memcpy(c0, skid_vtx(car, j, newest - 4) + 12, 3);
          memcpy(c1, skid_vtx(car, j, newest - 3) + 12, 3);
        }
        memcpy(skid_vtx(car, j, newest) + 12, c0, 3);
        memcpy(skid_vtx(car, j, newest + 1) + 12, c1, 3);
        // Drops the oldest row and moves the rest down one. The ranges overlap, hence memmove;
        // vertices, velocities and kinds must shift together or a row would take another's motion.
        memmove(skid_vtx(car, j, 0), skid_vtx(car, j, 4), 16 * 4 * VX_SKID_DRAWN);
        memmove(skid_vel(car, j, 0), skid_vel(car, j, 4), 6 * 4 * VX_SKID_DRAWN);
        for (s32 r = 0; r < s32(VX_SKID_DRAWN); ++r) kind_row(car, j, r) = kind_row(car, j, r + 1);
      }
      // Older pairs are thrown: the second vertex falls and stops at its
      // partner's height.
      const s32 rows = emitted ? s32(VX_SKID_DRAWN) - 1 : s32(VX_SKID_DRAWN);
      for (s32 r = 0; r < rows; ++r) {
        if (!(kind_row(car, j, r) & kSkidMarked)) continue;
        for (s32 h = 0; h < 2; ++h) {
          u8* p = skid_vtx(car, j, 4 * r + h);
          s16* vv = skid_vel(car, j, 4 * r + h);
          for (s32 k = 0; k < 3; ++k) put16(p + 2 * k, sat_s16(f32(get16(p + 2 * k)) + f32(vv[k]) * dt));
        }
        s16* vb = skid_vel(car, j, 4 * r + 1);
        // Gravity in the vertices' 1/127 units: at dt 1/30 each step takes about 41.5 from the
        // vertical speed.
        vb[2] = sat_s16(f32(vb[2]) - 9.81f * 127.0f * dt);
        u8* a = skid_vtx(car, j, 4 * r);
        u8* b = skid_vtx(car, j, 4 * r + 1);
        if (get16(b + 4) < get16(a + 4)) put16(b + 4, get16(a + 4));
      }
      static const u8 kAlpha[VX_SKID_DRAWN] = {0, 63, 127, 191, 255, 255, 255, 255};
      for (s32 r = 0; r < s32(VX_SKID_DRAWN); ++r)
        for (s32 h = 0; h < 2; ++h) {
          u8* p = skid_vtx(car, j, 4 * r + h);
          // Texture coordinates and alpha depend on the row's place rather than its age, so they
          // are rewritten after every shift. Coordinates carry five fraction bits, and the alpha
          // table fades the ribbon to nothing at the oldest row.
          put16(p + 8, h ? 32 << 5 : 0);
          put16(p + 10, (64 - 8 * r) << 5);
          p[15] = kAlpha[r];
        }
    }
  }
}

void VxParticleListDraw(u16 head, s32 r, s32 g, s32 b) {
  // Five words describe a view. The unsigned compare sends negative indices, as well as those
  // above 1, to view 0.
  const s32* view = D_8031B2C8 + 5 * (u32(D_8028AAEC) < 2 ? D_8028AAEC : 0);
  const s32 vx = view[0], vy = view[1], vw = view[2], vh = view[3];
  const bool flip = D_8028A8A8 != D_8028A8AC;
  u16 i = head;
  for (u32 guard = 0; guard < VX_PARTICLES; ++guard) {
    const VxParticle* p = VxParticleAt(i);
    if (!p) return;
    i = p->next;
    f32 o[4];
    VxMat4TransformPoint4(o, p->pos, D_80368A80);
    const f32 W = o[3];
    // Rejects points too close to the camera plane before the divisions; the negated form drops
    // NaN too.
    if (!(std::fabs(W) > 0.001f)) continue;
    const f32 X = o[0] / W, Y = o[1] / W, Z = o[2] / W;
    if (!(Z < 1.0f) || !(Z > -0.3f)) continue;
    const f32 B = 4.0f * p->size / W;
    if (!(std::fabs(X) < 1.0f + B) || !(std::fabs(Y) < 1.0f + B)) continue;
    // Both half extents are in quarter pixels and come from the view width, so a sprite is taller
    // than wide by 4 to 3. The lower clamp also keeps the divisions below from dividing by zero.
    s32 eh = VxFloatToInt(1.5f * f32(vw) * B), ev = VxFloatToInt(2.0f * f32(vw) * B);
    if (eh < 1 || eh > 0x3FFF) eh = eh < 1 ? 1 : 0x3FFF;
    if (ev < 1 || ev > 0x3FFF) ev = ev < 1 ? 1 : 0x3FFF;
    const s32 cx = 4 * vx + 2 * vw + VxFloatToInt((flip ? -2.0f : 2.0f) * f32(vw) * X);
    const s32 cy = 4 * vy + 2 * vh + VxFloatToInt(2.0f * f32(vh) * Y);
    // Spreads 63 texels over the rectangle, with ten fraction bits per pixel. An eh of 64 is 32
    // pixels wide and gives 2016, or 1.97 texels a pixel. The vertical step is negative because t
    // starts at the far edge.
    const s32 dsdx = 0x1F800 / eh, dtdy = -0x1F800 / ev;
    s32 ulx = cx - eh, uly = cy - ev, s = 0, t = 63 << 5;
    // Cutting off the left must advance s by the hidden part or the picture would slide: with ulx
    // -16 and dsdx 2016, s becomes 252, which is 7.875 texels for 4 pixels.
    if (ulx < 0) s += -ulx * dsdx / 128, ulx = 0;
    if (uly < 0) t += -uly * dtdy / 128, uly = 0;
    const s32 lrx = cx + eh < 0 ? 0 : cx + eh, lry = cy + ev < 0 ? 0 : cy + ev;
    VxEmitPipeSync();
    VxEmit(0xFA000000u, u32(r & 0xFF) << 24 | u32(g & 0xFF) << 16 | u32(b & 0xFF) << 8 |
                            (u32(p->opacity) * p->fade >> 8));
    // The limits on Z above keep this between about 11446 and 32704, so it fits the 16-bit field
    // without wrapping.
    const s32 z = VxFloatToInt(Z * 16352.0f) + 0x3FE0;
    VxEmit(0xEE000000u, u32(z & 0xFFFF) << 16);
    VxEmitTexRect(ulx, uly, lrx, lry, s, t, dsdx, dtdy);
  }
}

void VxParticleFallDraw() {
  sprite_matrix();
  sprite_state();
  if (!weather4()) {
    VxEmit(0xBA000402u, 0x000000C0u);
    VxEmit(0xB900031Du, 0x0F0A0233u);
    VxEmit(0xF9000000u, 0);
    const s32 t = D_8028B940;
    if (t == 1 || t == 6) {
      VxParticleListDraw(D_8028C83C, 96, 84, 56);
      VxParticleListDraw(D_8028C838, 96, 92, 80);
    } else if (t == 4 || t == 9) {
      VxParticleListDraw(D_8028C83C, 112, 88, 56);
      VxParticleListDraw(D_8028C838, 112, 104, 88);
    } else {
      VxParticleListDraw(D_8028C83C, 160, 136, 96);
      VxParticleListDraw(D_8028C838, 112, 104, 88);
    }
  }
  sprite_close();
}

void VxParticleDraw() {
  sprite_matrix();
  sprite_state();
  if (weather3()) {
    VxEmit(0xBA000402u, 0x00000080u);
    VxEmit(0xB900031Du, 0x00504B50u);
    VxParticleListDraw(D_8028C834, 224, 224, 255);
  }
  // The closing state goes out whether or not a list was drawn, since sprite_state has already
  // changed the pipeline, and the skid pass sets up its own state after it.
  sprite_close();
  VxSkidDraw();
}

void VxSkidDraw() {
  if (weather3() && !snow_skids()) return;
  VxEmitPipeSync();
  VxEmit(0xBA001402u, 0x00100000u);
  VxEmit(0xFCFF99FFu, 0xFFFE7E38u);
  VxEmit(0xB900031Du, 0x0C184A50u);
  VxEmit(0xB7000000u, 0x00000004u);
  VxEmit(0xB6000000u, 0x00023000u);
  VxEmit(0x01030040u, D_8028A878[0] ? phys(hlv_addr32(D_8028A878[0])) : 0);
  VxEmit(0xFD900000u, D_802A2978);
  VxEmit(0xF5900000u, 0x07000000u);
  VxEmit(0xE6000000u, 0);
  VxEmit(0xF3000000u, 0x071FF400u);
  VxEmitPipeSync();
  VxEmit(0xF5800400u, 0x00018050u);
  VxEmit(0xF2000000u, 0x0007C0FCu);
  VxEmit(0xBB000001u, 0xFFFFFFFFu);
  for (s32 i = 0; i < car_count(); ++i) {
    VxVehicle* car = car_of(i);
    VxEmit(0x01060040u, hlv_addr32(car->fixed_ident));
    for (s32 j = 0; j < 4; ++j) {
      VxEmit(0x040081FFu, hlv_addr32(skid_vtx(car, j, 0)));
      for (s32 k = 0; k + 1 < s32(VX_SKID_DRAWN); ++k) {
        const s16* a = skid_vel(car, j, 4 * k + 1);
        const s16* b = skid_vel(car, j, 4 * k + 5);
        // Unmarked rows carry zero velocity, so a strip between two of them is skipped; one marked
        // end is enough to draw it, which lets a ribbon taper into its neighbour.
        if (!(a[0] | a[1] | a[2] | b[0] | b[1] | b[2])) continue;
        const u32 p0 = 4 * k, p1 = p0 + 1, q0 = p0 + 4, q1 = p0 + 5;
        // Splits the strip into triangles p0, p1, q1 and p0, q1, q0, which share the diagonal. The
        // command takes vertex indices doubled.
        VxEmit(0xB1000000u | (p0 * 2) << 16 | (p1 * 2) << 8 | (q1 * 2), (p0 * 2) << 16 | (q1 * 2) << 8 | (q0 * 2));
      }
    }
    VxEmit(0xBD000000u, 0);
  }
  VxEmit(0xB7000000u, 0x00002000u);
}

HLV_END
