// Car paint colours and the light-texture palettes.
#include "gameb/scene/carpaint.h"

#include "gameb/race/car.h"

VX_NS_BEGIN

namespace {

uint16_t get(const uint8_t* pal, int32_t i) { return uint16_t(pal[i * 2] << 8 | pal[i * 2 + 1]); }

void put(uint8_t* pal, int32_t i, uint16_t v) {
  pal[i * 2] = uint8_t(v >> 8);
  pal[i * 2 + 1] = uint8_t(v);
}

uint16_t rgba5551(int32_t r, int32_t g, int32_t b, uint16_t alpha) {
  return uint16_t((r & 31) << 11 | (g & 31) << 6 | (b & 31) << 1 | (alpha & 1));
}

// Light entries: {entry, value}; value kL / kH stand for the weather's pair,
// kFrom15 / kFrom10 for a copy of entry 15 / 10. Lists end at entry -1.
enum : int32_t { kL = -1, kH = -2, kFrom15 = -3, kFrom10 = -4 };
struct LightSet {
  int32_t entry, value;
};
const LightSet kLights[4][11] = {
    {{15, kL}, {10, kH}, {14, 0x0190}, {13, kL}, {9, 0x01A0}, {8, kH}, {11, 0x6BAD}, {12, 0x8179}, {6, 0x31C6},
     {7, 0x4192}, {-1, 0}},
    {{13, 0x00C0}, {14, 0x00C0}, {8, 0x04F9}, {9, 0x04F9}, {11, 0x6BAD}, {6, 0x31C6}, {-1, 0}},
    {{14, 0x0190}, {13, kFrom15}, {9, 0x01A0}, {8, kFrom10}, {11, 0x38E7}, {6, 0xFEFF}, {-1, 0}},
    {{11, 0x38E7}, {13, 0x00C0}, {14, 0x00C0}, {6, 0xFEFF}, {8, 0x04F9}, {9, 0x04F9}, {-1, 0}},
};

}  // namespace

void VxRgbSinkSet(VxCar* car, int32_t red, int32_t green, int32_t blue) {
  if (!car) return;
  car->rgb[0] = uint8_t(red);
  car->rgb[1] = uint8_t(green);
  car->rgb[2] = uint8_t(blue);
}

int32_t vx_paint_entries_set(uint8_t* pal, uint32_t room, int32_t r, int32_t g, int32_t b) {
  if (!pal || room < 4) return 0;
  put(pal, 0, rgba5551(r, g, b, get(pal, 0)));
  put(pal, 1, rgba5551((r & 31) / 2, (g & 31) / 2, (b & 31) / 2, get(pal, 1)));
  return 1;
}

int32_t vx_paint_entry_read(const uint8_t* pal, uint32_t room, uint8_t* rgb) {
  if (!pal || room < 2 || !rgb) return 0;
  const uint16_t v = get(pal, 0);
  for (int c = 0; c < 3; ++c) {
    const int32_t x = v >> (11 - 5 * c) & 31;
    rgb[c] = uint8_t(x << 3 | x >> 2);
  }
  return 1;
}

int32_t vx_light_palette_set(uint8_t* pal, uint32_t room, int32_t light, int32_t weather) {
  if (!pal || room < 32 || light < 0 || light > 3) return 0;
  const bool night = weather == 2 || weather == 4;
  const uint16_t L = night ? 0x0070 : 0x0190, H = night ? 0x8290 : 0x01A0;
  for (const LightSet* s = kLights[light]; s->entry >= 0; ++s) {
    uint16_t v = uint16_t(s->value);
    if (s->value == kL) v = L;
    if (s->value == kH) v = H;
    if (s->value == kFrom15) v = get(pal, 15);
    if (s->value == kFrom10) v = get(pal, 10);
    put(pal, s->entry, v);
  }
  return 1;
}

VX_NS_END
