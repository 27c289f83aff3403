// Car paint colours: the colour bytes of a car and the palette entries of
// paint panels and light textures. Palettes hold big-endian RGBA5551 words
// and are written and read back in that one order.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;

void VxRgbSinkSet(VxCar* car, int32_t red, int32_t green, int32_t blue);

// Entry 0 = the 5-bit colour, entry 1 = each channel halved; each entry keeps
// its own alpha bit. room: bytes readable at pal. 0 when the palette is short.
int32_t vx_paint_entries_set(uint8_t* pal, uint32_t room, int32_t red5, int32_t green5, int32_t blue5);
// Entry 0 as 8-bit red, green, blue (c << 3 | c >> 2). 0 when short.
int32_t vx_paint_entry_read(const uint8_t* pal, uint32_t room, uint8_t* rgb);
// The entries of light texture 0..3 (A..D) for a weather kind. 0 when the
// palette is short of 16 entries or the light is out of range.
int32_t vx_light_palette_set(uint8_t* pal, uint32_t room, int32_t light, int32_t weather);

VX_NS_END
