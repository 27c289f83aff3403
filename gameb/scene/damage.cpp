// Car damage zones and model dents.
#include "gameb/scene/damage.h"

#include <cmath>
#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/platform/fixup.h"
#include "gameb/race/car.h"
#include "gameb/render/tex.h"
#include "gameb/scene/livery.h"

// Turns an impact direction and strength into damage on a car record and its model. The direction
// picks one of eight zones, which selects a level counter and a model-space box. While the level
// is below the cap, a hit raises it, steps a jitter counter and walks the display lists in the
// model slot, moving vertices inside the box. Vertices change in place, so dents add up from hit
// to hit.
VX_NS_BEGIN

int16_t g_vxDamageCap;

namespace {

// A zone's model-space box, bounds exclusive.
struct Box {
  int32_t x0, x1, y0, y1;
};
constexpr int32_t M = 16383;
constexpr Box kBox[8] = {
    {255, M, -M, M},  {128, M, 64, M},  {-M, M, 64, M},   {-M, -128, 64, M},
    {-M, -255, -M, M}, {-M, -128, -M, -64}, {-M, M, -M, -64}, {128, M, -M, -64},
};

// The model's lists: three detail levels of ten, the first nine dented.
constexpr uint32_t kLists = 32792, kLevelStride = 40;
constexpr int kLevels = 3, kDented = 9;

uint8_t* at(VxCar* car, int32_t off) { return reinterpret_cast<uint8_t*>(car) + off; }

// Bit 7 picks a falling or a rising ramp over the low four bits, so nearby positions move by
// different amounts: wave(5, 4, 12) is -7, wave(0x85, 4, 12) is -1.
int32_t wave(int32_t v, int32_t low, int32_t high) { return v & 0x80 ? low - (v & 15) : (v & 15) - high; }

void dent_block(float* v, int32_t count, const Box& b, int32_t o, int32_t dx, int32_t dy, int32_t dz) {
  for (int32_t i = 0; i < count; ++i, v += 8) {
    // X, Y and Z are sampled before v changes, so moving x cannot alter the y and z offsets. o
    // shifts the sampling and the box test, not the vertex itself.
    const int32_t X = int16_t(int32_t(v[0] + float(o)));
    const int32_t Y = int16_t(int32_t(v[1] + float(o)));
    const int32_t Z = int16_t(int32_t(v[2] + float(o)));
    if (!(X > b.x0 && X < b.x1 && Y > b.y0 && Y < b.y1 && Z >= -47 && Z <= 223)) continue;
    v[0] += float(wave(Y, 4, 12) * dx >> 5);
    v[1] += float(wave(X, 4, 12) * dy >> 5);
    v[2] += float(wave(X + Y, 8, 8) * dz >> 6);
  }
}

// Dents every vertex load of one list; the list must lie in the model slot
// and each vertex block in the expanded-vertex pool.
void dent_list(const uint8_t* slot, uint32_t h, const Box& b, int32_t o, int32_t dx, int32_t dy, int32_t dz) {
  const uintptr_t lo = uintptr_t(slot), list = uintptr_t(vx_ptr32(h)), pool = uintptr_t(g_afVxVtxOut);
  if (list < lo || list >= lo + VX_CAR_SLOT) return;
  for (uintptr_t c = list; c + 8 <= lo + VX_CAR_SLOT; c += 8) {
    uint32_t w0, w1;
    memcpy(&w0, reinterpret_cast<const void*>(c), 4);
    memcpy(&w1, reinterpret_cast<const void*>(c + 4), 4);
    if (w0 >> 24 == 0xB8) return;
    if (w0 >> 24 != 0x04) continue;
    const int32_t count = int32_t(w0 >> 10 & 0x3F);
    const uintptr_t blk = uintptr_t(vx_ptr32(w1));
    if (blk < pool || blk + 32u * uint32_t(count) > pool + VX_VTX_OUT_BYTES || (blk - pool) % 4) continue;
    dent_block(reinterpret_cast<float*>(blk), count, b, o, dx, dy, dz);
  }
}

}  // namespace

int32_t vx_damage_zone(const float* d) {
  int32_t a = int32_t(std::atan2(d[1], d[0]) * 57.29578f);
  // atan2 gives negative angles for negative y, which are wrapped here: -90 becomes 270, zone 6.
  a = (a % 360 + 360) % 360;
  if (a < 20 || a > 339) return 0;
  if (a < 50) return 1;
  if (a < 130) return 2;
  if (a < 160) return 3;
  if (a < 200) return 4;
  if (a < 230) return 5;
  if (a < 310) return 6;
  return 7;
}

int16_t* vx_damage_levels(VxCar* car) { return reinterpret_cast<int16_t*>(at(car, 11136)); }
int16_t* vx_damage_jitter(VxCar* car) { return reinterpret_cast<int16_t*>(at(car, 11152)); }

void Rip0C4E0::Apply(VxCar* car, const float* d, int16_t amount) {
  if (!car || !d) return;
  const int32_t zone = vx_damage_zone(d);
  // These two calls come before the cap test, so they also run for a zone that takes no more
  // damage.
  VxImgTintSetScale(car->rgb[0], car->rgb[1], car->rgb[2]);
  VxTexDetailBumpNeighbour(zone, reinterpret_cast<int32_t*>(at(car, 11304)), reinterpret_cast<int32_t*>(at(car, 11336)));
  int16_t& level = vx_damage_levels(car)[zone];
  // Tested before the addition, so a level can pass the cap: with cap 100, level 99 and amount 10
  // it ends at 139.
  if (level >= g_vxDamageCap) return;
  level = int16_t(level + 4 * amount);
  int16_t& counter = *vx_damage_jitter(car);
  // u advances by one per dent and wraps after 7, which keeps the counter in -4..3 and o in -3..3.
  // Counter 0 gives u 5, counter 1 and o 1.
  const int32_t u = (counter + 5) & 7;
  counter = int16_t(u - 4);
  const int32_t o = u < 4 ? u - 3 : u - 4;

  const int32_t A = amount;
  // Example: amount 10 and direction (2, 0.5, -0.5) give dy 20, dz -5 and dx 40.
  const int32_t dy = d[1] > 1.0f ? 4 * A : d[1] > 0.0f ? 2 * A : d[1] >= -1.0f ? -2 * A : -4 * A;
  int32_t dz = d[2] > 1.0f ? A : d[2] > 0.0f ? A / 2 : d[2] >= -1.0f ? -(A / 2) : -A;
  const int32_t dx = d[0] > 1.25f ? 4 * A : d[0] > 0.0f ? 2 * A : -4 * A;
  if (d[0] < -1.25f) dz *= 2;

  const uint8_t* slot = reinterpret_cast<const uint8_t*>(car->modelSlot);
  if (!slot) return;
  for (int lv = 0; lv < kLevels; ++lv)
    for (int i = 0; i < kDented; ++i) {
      uint32_t h;
      memcpy(&h, slot + kLists + kLevelStride * lv + 4 * i, 4);
      dent_list(slot, h, kBox[zone], o, dx, dy, dz);
    }
}

void VxRippleApply_1000C4E0(VxCar* car, const float* point, uint8_t level) {
  Rip0C4E0::Apply(car, point, int16_t(level));
}

VX_NS_END
