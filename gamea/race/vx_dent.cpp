// Car body dents.
#include "gamea/race/vx_dent.h"

#include "gamea/console/hlv_mix.h"
#include "gamea/engine/vx_math.h"

#include <cmath>
#include <cstring>

// Dents a car model in place by rewriting the vertex coordinates that its display lists load. An
// impact becomes one of eight sectors, a push along each axis and a small offset; the lists are
// then walked and the vertices within the sector's bounds are shifted. A damage count per sector,
// kept in the car, stops further dents once it exceeds 255.
HLV_BEGIN

namespace {

constexpr s32 kFar = 16383;

// Bounds of the coordinates a sector dents (exclusive): x low, x high, y low, y high.
constexpr s32 kSector[8][4] = {
    {255, kFar, -kFar, kFar},  {128, kFar, 64, kFar},     {-kFar, kFar, 64, kFar},  {-kFar, -128, 64, kFar},
    {-kFar, -255, -kFar, kFar}, {-kFar, -128, -kFar, -64}, {-kFar, kFar, -kFar, -64}, {128, kFar, -kFar, -64}};

s32 sector_of(s32 deg) {
  if (deg < 20 || deg >= 340) return 0;
  if (deg < 50) return 1;
  if (deg < 130) return 2;
  if (deg < 160) return 3;
  if (deg < 200) return 4;
  if (deg < 230) return 5;
  if (deg < 310) return 6;
  return 7;
}

// Runs from -12 to 3 or from 4 to -11, so it is mostly negative and moves x and y against the
// push. pattern_g is nearly balanced around zero and ripples z.
s32 pattern_f(s32 k) { return (k & 0x80) ? 4 - (k & 15) : (k & 15) - 12; }
s32 pattern_g(s32 k) { return (k & 0x80) ? 8 - (k & 15) : (k & 15) - 8; }

struct push {
  f32 x, y, z;
};

// The span [addr, addr + n) of the slot, or null when it leaves the slot.
u8* in_slot(u32 slot, u32 addr, u32 n) {
  if (addr < slot || u64(addr) + n > u64(slot) + VX_MODEL_SLOT_SIZE) return nullptr;
  return static_cast<u8*>(hlv_rdram_span(addr, n));
}

void dent_vertex(u8* v, const s32* box, s32 o, const push& p) {
  const s16 x = s16(hlv_be16(v)), y = s16(hlv_be16(v + 2)), z = s16(hlv_be16(v + 4));
  const s16 X = s16(x + o), Y = s16(y + o);
  if (!(X > box[0] && X < box[1] && Y > box[2] && Y < box[3])) return;
  // The unsigned wrap checks both ends at once: z + o passes from -47 to 223, while -48 turns into
  // 65535.
  if (u16(z + o + 47) > 270) return;
  // The offset o shifts the test and the pattern, not the coordinate written back. With p.x = 200
  // and Y = 64 the factor is -12 and x drops by 75.
  const s32 nx = x + s32(std::floor(p.x * f32(pattern_f(Y)) / 32.0f));
  const s32 ny = y + s32(std::floor(p.y * f32(pattern_f(X)) / 32.0f));
  const s32 nz = z + s32(std::floor(p.z * f32(pattern_g(X + Y)) / 64.0f));
  hlv_put_be16(v, u16(nx));
  hlv_put_be16(v + 2, u16(ny));
  hlv_put_be16(v + 4, u16(nz));
}

void dent_list(u32 slot, u32 dl, const s32* box, s32 o, const push& p) {
  for (u8* c; (c = in_slot(slot, dl, 8)) != nullptr && c[0] != 0xB8; dl += 8) {
    if (c[0] != 0x04) continue;
    const u32 n = c[2] >> 2, at = hlv_be32(c + 4);
    for (u32 i = 0; i < n; ++i)
      if (u8* v = in_slot(slot, at + 16 * i, 16)) dent_vertex(v, box, o, p);
  }
}

}  // namespace

void VxHudArrowDraw(VxVehicle* car, const f32* pt, u8 a) {
  const f32 x = pt[0], y = pt[1], z = pt[2];
  const s32 deg = VxFloatToInt(VxAtan2(x, y) * 180.0f / 3.1415927f);
  const s32 sec = sector_of(deg);
  // Tested before the addition, so a count of 255 can still grow by 4 x 255 to 1275, which fits
  // s16.
  if (car->damage[sec] > 255) return;
  const s32 p4 = 4 * a;
  car->damage[sec] = s16(car->damage[sec] + p4);
  const u16 m = u16(car->jitter + 5);
  car->jitter = s16((m & 7) - 4);
  // From a cleared jitter, successive hits get the offsets 1, 2, 3, -3, -2, -1, 0, 0 and then the
  // same again.
  const s32 o = (m & 7) - 4 + ((m & 4) ? 0 : 1);
  const f32 p = f32(p4);
  push d;
  d.x = x > 1.25f ? p : x > 0.0f ? p / 2.0f : -p;
  d.y = y > 1.0f ? p : y > 0.0f ? p / 2.0f : y >= -1.0f ? -p / 2.0f : -p;
  d.z = z > 1.0f ? p / 4.0f : z > 0.0f ? p / 8.0f : z >= -1.0f ? -p / 8.0f : -p / 4.0f;
  if (x < -1.25f) d.z = d.z * 2.0f;
  // Only the car's own model slot is dented, and only vertices inside it.
  if (car->model < VX_MODEL_SLOTS_ADDR) return;
  const u32 s = (car->model - VX_MODEL_SLOTS_ADDR) / VX_MODEL_SLOT_SIZE;
  if (s >= u32(VX_CARS)) return;
  const u32 slot = VX_MODEL_SLOTS_ADDR + s * VX_MODEL_SLOT_SIZE;
  for (u32 i = 0; i < 3; ++i)
    for (u32 j = 0; j < 9; ++j) {
      // A zero list address lies below the slot, so dent_list ends at once for it.
      const u8* w = in_slot(slot, car->model + 24 + 40 * i + 4 * j, 4);
      if (w) dent_list(slot, hlv_be32(w), kSector[sec], o, d);
    }
}

void VxAiInputClear(VxVehicle* car) {
  memset(car->damage, 0, sizeof car->damage);
  car->jitter = 0;
}

HLV_END
