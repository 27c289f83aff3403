// Car paint colours, the light-texture palettes, the recolouring of a car
// model slot and the rivals' coloured texture copies.
#include "gameb/scene/carpaint.h"

#include <cstdlib>
#include <cstring>

#include "gameb/platform/chkfile.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/fixup.h"
#include "gameb/platform/shell.h"
#include "gameb/race/car.h"
#include "gameb/render/render.h"
#include "gameb/render/tex.h"
#include "gameb/scene/dlprim.h"
#include "gameb/scene/livery.h"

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

// p .. p + n inside the model slot, else null.
uint8_t* in_slot(uint8_t* slot, const void* p, uint32_t n) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(slot);
  if (!p || a < b || a - b > VX_CAR_SLOT || n > VX_CAR_SLOT - (a - b)) return nullptr;
  return slot + (a - b);
}

// The 36-byte texture record of panel 0..11, or null.
uint8_t* panel_record(uint8_t* slot, int32_t panel) {
  const uint32_t n = vx_ld32(slot + VX_SLOT_TEX_COUNT), b = slot[VX_SLOT_PANELS + panel];
  if (b >= n) return nullptr;
  uint8_t* rec = static_cast<uint8_t*>(vx_ptr32(vx_ld32(slot + VX_SLOT_TEX)));
  return rec ? in_slot(slot, rec + size_t(b) * VX_TEX_REC, VX_TEX_REC) : nullptr;
}

// Panel 0..11's 16-entry palette; with paint only a paint panel's (kind 1).
uint8_t* panel_palette(uint8_t* slot, int32_t panel, bool paint) {
  uint8_t* rec = panel_record(slot, panel);
  if (!rec || (paint && (vx_ld32(rec + 32) >> 24 & 15) != 1)) return nullptr;
  return in_slot(slot, vx_ptr32(vx_ld32(rec + 4)), 32);
}

void paint_panels(uint8_t* slot, int32_t r5, int32_t g5, int32_t b5) {
  for (int32_t i = 0; i < VX_PAINT_PANELS; ++i)
    if (uint8_t* pal = panel_palette(slot, i, true)) vx_paint_entries_set(pal, 32, r5, g5, b5);
}

// The pending paint list: its count (0..30) and entries.
int32_t pend_count(const uint8_t* slot) {
  const int32_t n = int32_t(vx_ld32(slot + VX_SLOT_PEND));
  return n < 0 ? 0 : n > VX_PEND_MAX ? VX_PEND_MAX : n;
}
int32_t pend_at(const uint8_t* slot, int32_t i) { return int32_t(vx_ld32(slot + VX_SLOT_PEND + 4 + 4 * i)); }

// Light texture 0..3 of the slot, -1 when absent.
int32_t light_at(const uint8_t* slot, int32_t k) {
  const int32_t id = int32_t(vx_ld32(slot + VX_SLOT_LIGHTS + 4 * k));
  return id && vx_tex3d_rec(id) ? id : -1;
}

// The light palette when the light textures are in use (not in the menus).
uint8_t* lights_palette(uint8_t* slot) { return g_AC300 ? nullptr : panel_palette(slot, 11, false); }

uint8_t* car_slot(int32_t car) {
  if (car < 0 || car >= 16) return nullptr;
  return reinterpret_cast<uint8_t*>(g_aVxRaceCar[car].modelSlot);
}

// A rival's copies: the slot they were made from, count + 4 texel blocks
// and their records (-1: none). They stay until the rival's next set is
// made, which is after the re-upload queue was emptied by the race's end.
struct RivalTex {
  uint8_t* slot;
  int32_t count;  // pending copies; the light copies follow them
  uint8_t** aptex;
  int32_t id[VX_PEND_MAX + VX_PAINT_LIGHTS];
};
RivalTex s_aVxRivalTex[VX_RIVALS];

int32_t rival_index(const Driver_623E0* d) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(d), b = reinterpret_cast<uintptr_t>(g_aVxRaceDriver);
  if (!d || a < b || (a - b) % sizeof(Driver_623E0) || (a - b) / sizeof(Driver_623E0) >= VX_RIVALS) return -1;
  return int32_t((a - b) / sizeof(Driver_623E0));
}

void rival_free(RivalTex& t) {
  if (t.aptex)
    for (int32_t i = 0; i < t.count + VX_PAINT_LIGHTS; ++i) free(t.aptex[i]);
  free(t.aptex);
  t = RivalTex{};
}

// A copy of record id's current texels, at least the bytes its download
// reads; null when the record shows none.
uint8_t* copy_texels(int32_t id, const char* label) {
  int32_t n = 0;
  const uint8_t* p = VxTexSlotFetchPixels(id, &n);
  if (!p || n <= 0) return nullptr;
  const uint32_t need = vx_tex3d_bytes(id), size = uint32_t(n) > need ? uint32_t(n) : need;
  uint8_t* c = static_cast<uint8_t*>(VxChkAlloc(size, label));
  memset(c, 0, size);
  memcpy(c, p, size_t(n));
  return c;
}

const char* const kLightLabel[VX_PAINT_LIGHTS] = {
    "MakeEnemyCarColorPanels: penm->aptex[cptex+0]", "MakeEnemyCarColorPanels: penm->aptex[cptex+1]",
    "MakeEnemyCarColorPanels: penm->aptex[cptex+2]", "MakeEnemyCarColorPanels: penm->aptex[cptex+3]"};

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

void VxCarGfxSetColour(int32_t car, int32_t red5, int32_t green5, int32_t blue5) {
  uint8_t* slot = car_slot(car);
  if (!slot) return;
  paint_panels(slot, red5, green5, blue5);
  for (int32_t i = 0, n = pend_count(slot); i < n; ++i) {
    if (g_VxGfxSubmit)
      g_VxGfxSubmit(pend_at(slot, i));
    else
      VxTex3dReconvert(pend_at(slot, i));
  }
  uint8_t* pal = lights_palette(slot);
  if (!pal) return;
  for (int32_t k = 0; k < VX_PAINT_LIGHTS; ++k) {
    const int32_t id = light_at(slot, k);
    if (id < 0) continue;
    vx_light_palette_set(pal, 32, k, vx_weather_kind());
    VxTex3dReconvert(id);
  }
}

void VxCarGfxReadColour(int32_t car, uint8_t* model) {
  if (car < 0 || car >= 16 || !model) return;
  const uint8_t* pal = panel_palette(model, 2, false);
  uint8_t rgb[3];
  if (pal && vx_paint_entry_read(pal, 32, rgb)) VxRgbSinkSet(&g_aVxRaceCar[car], rgb[0], rgb[1], rgb[2]);
}

int32_t VxMakeEnemyCarColorPanels(Driver_623E0* rival) {
  const int32_t r = rival_index(rival);
  uint8_t* slot = r >= 0 && rival->car ? reinterpret_cast<uint8_t*>(rival->car->modelSlot) : nullptr;
  if (!slot) return 0;
  RivalTex& t = s_aVxRivalTex[r];
  rival_free(t);
  VxImgTintSetScale(rival->rgb[0], rival->rgb[1], rival->rgb[2]);
  paint_panels(slot, rival->rgb[0] >> 3, rival->rgb[1] >> 3, rival->rgb[2] >> 3);
  t.slot = slot;
  t.count = pend_count(slot);
  const size_t n = size_t(t.count + VX_PAINT_LIGHTS);
  t.aptex = static_cast<uint8_t**>(VxChkAlloc(n * sizeof(uint8_t*), "MakeEnemyCarColorPanels: penm->aptex"));
  for (size_t i = 0; i < n; ++i) t.aptex[i] = nullptr, t.id[i] = -1;
  for (int32_t i = 0; i < t.count; ++i) {
    t.id[i] = pend_at(slot, i);
    t.aptex[i] = copy_texels(t.id[i], "MakeEnemyCarColorPanels: penm->aptex[i]");
  }
  if (uint8_t* pal = lights_palette(slot))
    for (int32_t k = 0; k < VX_PAINT_LIGHTS; ++k) {
      const int32_t id = light_at(slot, k);
      if (id < 0) continue;
      vx_light_palette_set(pal, 32, k, vx_weather_kind());
      t.id[t.count + k] = id;
      t.aptex[t.count + k] = copy_texels(id, kLightLabel[k]);
    }
  return 1;
}

int32_t VxModelSlotApply(int32_t car, const Driver_623E0* rival) {
  const int32_t r = rival_index(rival);
  uint8_t* slot = car_slot(car);
  if (r < 0 || !slot || s_aVxRivalTex[r].slot != slot || !s_aVxRivalTex[r].aptex) return 0;
  const RivalTex& t = s_aVxRivalTex[r];
  const bool lights = lights_palette(slot) != nullptr;
  const int32_t n = t.count + (lights ? VX_PAINT_LIGHTS : 0);
  int32_t want = 0;
  for (int32_t i = 0; i < n; ++i) want += t.aptex[i] ? 1 : 0;
  // The ring keeps one entry free; a set that does not fit waits for a later draw.
  const int32_t used = (g_vx18A9878 - g_vx18AA098) & (VX_TEX_QUEUE - 1);
  if (want > VX_TEX_QUEUE - 1 - used) return 0;
  for (int32_t i = 0; i < n; ++i)
    if (t.aptex[i]) VxTexQueuePush(t.id[i], t.aptex[i]);
  return want;
}

int32_t VxDevRecMatch(const void* palette) {
  uint8_t* slot = car_slot(0);
  if (!slot || !palette) return 0;
  for (int32_t i = 0; i < VX_PAINT_PANELS; ++i)
    if (panel_palette(slot, i, true) == palette) return 1;
  return 0;
}

VX_NS_END
