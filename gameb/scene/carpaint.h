// Car paint colours: the colour bytes of a car, the palette entries of
// paint panels and light textures, the recolouring of a car model slot and
// the rivals' coloured texture copies with their re-upload. Palettes hold
// big-endian RGBA5551 words and are written and read back in that one order.
// A model slot is outside input: its records, palettes and lists are used
// only where they lie inside the slot.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;
struct Driver_623E0;

// Fields of a car model slot record (byte offsets).
enum : uint32_t {
  VX_SLOT_PEND = 4,           // pending paint list: count word, then 30 record indices
  VX_SLOT_LIGHTS = 132,       // light texture records A..D (0: none)
  VX_SLOT_TEX_COUNT = 32784,  // texture record count
  VX_SLOT_TEX = 32788,        // handle of the 36-byte texture records
  VX_SLOT_PANELS = 33040,     // twelve panel bytes: texture record of panel 0..11
};
// Counts of a slot's paint records.
enum : int32_t {
  VX_PAINT_PANELS = 12,
  VX_PAINT_LIGHTS = 4,
  VX_PEND_MAX = 30,
  VX_RIVALS = 20,  // one copy set per driver record
};

void VxRgbSinkSet(VxCar* car, int32_t red, int32_t green, int32_t blue);

// Entry 0 = the 5-bit colour, entry 1 = each channel halved; each entry keeps
// its own alpha bit. room: bytes readable at pal. 0 when the palette is short.
int32_t vx_paint_entries_set(uint8_t* pal, uint32_t room, int32_t red5, int32_t green5, int32_t blue5);
// Entry 0 as 8-bit red, green, blue (c << 3 | c >> 2). 0 when short.
int32_t vx_paint_entry_read(const uint8_t* pal, uint32_t room, uint8_t* rgb);
// The entries of light texture 0..3 (A..D) for a weather kind. 0 when the
// palette is short of 16 entries or the light is out of range.
int32_t vx_light_palette_set(uint8_t* pal, uint32_t room, int32_t light, int32_t weather);

// Recolours car 0..15's model slot: its paint panels (5-bit channels), its
// pending paint records converted again, its light textures by weather.
void VxCarGfxSetColour(int32_t car, int32_t red5, int32_t green5, int32_t blue5);
// Car 0..15's colour bytes from entry 0 of panel 2 of model.
void VxCarGfxReadColour(int32_t car, uint8_t* model);
// A rival's coloured copies of its car model's pending paint records and
// light textures, kept with its driver record (previous copies freed).
// 0 when the driver is not one of g_aVxRaceDriver or has no car model.
int32_t VxMakeEnemyCarColorPanels(Driver_623E0* rival);
// Queues the rival's copies for car 0..15, whose model must be the one the
// copies were made from: all of them or, when the re-upload queue has no
// room for all, none. The requests queued.
int32_t VxModelSlotApply(int32_t car, const Driver_623E0* rival);
// 1 when the address is the palette of one of car 0's twelve paint panels
// of kind 1 (the texture registration's livery test).
int32_t VxDevRecMatch(const void* palette);
VX_NS_END
