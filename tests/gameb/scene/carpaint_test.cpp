// Car colour bytes and the paint and light palette entries, checked as the
// big-endian words the texture converter reads; the recolouring of a car
// model slot and the rivals' copies through the re-upload queue.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameb/platform/datalift.h"
#include "gameb/platform/fixup.h"
#include "gameb/platform/shell.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/render/render.h"
#include "gameb/render/tex.h"
#include "gameb/scene/carpaint.h"
#include "gameb/scene/livery.h"
#include "tests/gameb/platform/dev_image.h"

using namespace VX_NS;

namespace {

uint16_t be(const uint8_t* pal, int i) { return uint16_t(pal[i * 2] << 8 | pal[i * 2 + 1]); }

TEST(CarPaint, PanelEntriesAreWrittenBigEndianAndKeepTheirAlphaBit) {
  uint8_t pal[32] = {};
  pal[1] = 1;  // entry 0 opaque, entry 1 not
  ASSERT_EQ(vx_paint_entries_set(pal, sizeof pal, 31, 31, 31), 1);
  EXPECT_EQ(be(pal, 0), 0xFFFF) << "white";
  EXPECT_EQ(be(pal, 1), 15 << 11 | 15 << 6 | 15 << 1) << "(15, 15, 15), alpha bit kept clear";
  EXPECT_EQ(vx_paint_entries_set(pal, 3, 1, 2, 3), 0) << "a palette short of two entries";
  EXPECT_EQ(be(pal, 0), 0xFFFF);
}

TEST(CarPaint, AColourComesBackAsItWentIn) {
  struct Case {
    int r5, g5, b5;
    uint8_t r, g, b;
  };
  const Case cases[] = {{31, 0, 0, 255, 0, 0}, {0, 3, 28, 0, 24, 231}, {16, 8, 1, 132, 66, 8}};
  for (const Case& c : cases) {
    uint8_t pal[4] = {};
    vx_paint_entries_set(pal, sizeof pal, c.r5, c.g5, c.b5);
    uint8_t rgb[3] = {};
    ASSERT_EQ(vx_paint_entry_read(pal, sizeof pal, rgb), 1);
    EXPECT_EQ(rgb[0], c.r) << c.r5 << "," << c.g5 << "," << c.b5;
    EXPECT_EQ(rgb[1], c.g) << c.r5 << "," << c.g5 << "," << c.b5;
    EXPECT_EQ(rgb[2], c.b) << c.r5 << "," << c.g5 << "," << c.b5;
  }
  uint8_t rgb[3];
  EXPECT_EQ(vx_paint_entry_read(nullptr, 4, rgb), 0);
  uint8_t one = 0;
  EXPECT_EQ(vx_paint_entry_read(&one, 1, rgb), 0);
}

TEST(CarPaint, ColourBytesGoToTheCar) {
  static VxCar car;
  VxRgbSinkSet(&car, 200, 100, 7);
  EXPECT_EQ(car.rgb[0], 200);
  EXPECT_EQ(car.rgb[1], 100);
  EXPECT_EQ(car.rgb[2], 7);
  VxRgbSinkSet(nullptr, 1, 2, 3);
}

TEST(CarPaint, LightPalettesFollowTheWeather) {
  uint8_t pal[32];
  for (int i = 0; i < 16; ++i) pal[i * 2] = 0x12, pal[i * 2 + 1] = uint8_t(i);
  // Day: (L, H) = (0x0190, 0x01A0); night kinds 2 and 4: (0x0070, 0x8290).
  ASSERT_EQ(vx_light_palette_set(pal, sizeof pal, 0, 0), 1);
  EXPECT_EQ(be(pal, 15), 0x0190);
  EXPECT_EQ(be(pal, 10), 0x01A0);
  EXPECT_EQ(be(pal, 12), 0x8179);
  EXPECT_EQ(be(pal, 5), 0x1205) << "entries the table leaves alone";
  for (int w : {2, 4}) {
    vx_light_palette_set(pal, sizeof pal, 0, w);
    EXPECT_EQ(be(pal, 15), 0x0070) << w;
    EXPECT_EQ(be(pal, 13), 0x0070) << w;
    EXPECT_EQ(be(pal, 8), 0x8290) << w;
  }
  // C copies entries 15 and 10 as they stand.
  vx_light_palette_set(pal, sizeof pal, 2, 0);
  EXPECT_EQ(be(pal, 13), 0x0070);
  EXPECT_EQ(be(pal, 8), 0x8290);
  EXPECT_EQ(be(pal, 6), 0xFEFF);
  vx_light_palette_set(pal, sizeof pal, 3, 0);
  EXPECT_EQ(be(pal, 9), 0x04F9);
  EXPECT_EQ(be(pal, 11), 0x38E7);
  EXPECT_EQ(vx_light_palette_set(pal, 30, 1, 0), 0) << "short of 16 entries";
  EXPECT_EQ(vx_light_palette_set(pal, sizeof pal, 4, 0), 0);
}

}  // namespace

// ---- a car model slot with paint panels, a pending paint record and light textures ----

namespace {

// Re-downloads as they reach texture memory: record and first two texels.
struct Download {
  int32_t id;
  uint16_t t0, t1;
};
std::vector<Download> g_downloads;
void record_download(int32_t id, void* texels) {
  uint16_t t[2];
  memcpy(t, texels, 4);
  g_downloads.push_back({id, t[0], t[1]});
  VxTex3dReDownload(id, texels);
}

enum : uint32_t { kRecs = 40000, kPals = 41000, kTexels = 43000, kLightTexels = 43100 };
enum : int32_t { kCar = 2, kOtherCar = 5, kRival = 4 };

class CarColour : public testing::Test {
 protected:
  alignas(8) static inline uint8_t slot[VX_CAR_SLOT];
  alignas(8) static inline uint8_t other[VX_CAR_SLOT];
  int32_t paint = -1, light[4] = {}, menus = 0;

  uint8_t* rec(int32_t i) { return slot + kRecs + VX_TEX_REC * i; }
  uint8_t* pal(int32_t i) { return slot + kPals + 32 * i; }

  void SetUp() override {
    dev_image_lift_once();
    g_vxTexSysMem = 0x8000000;
    g_vxTexLowThreshold = 0x200000;
    VxTexInit();
    memset(slot, 0, sizeof slot);
    // Twelve panels on records 0..11: 5 and 10 are not paint (kind 0), 11 the lights.
    vx_st32(slot + VX_SLOT_TEX_COUNT, 12);
    vx_st32(slot + VX_SLOT_TEX, vx_addr32(rec(0)));
    for (int32_t i = 0; i < 12; ++i) {
      slot[VX_SLOT_PANELS + i] = uint8_t(i);
      vx_st32(rec(i) + 4, vx_addr32(pal(i)));
      vx_st32(rec(i) + 32, i == 5 || i >= 10 ? 0 : 0x01000000u);
      for (int32_t e = 0; e < 16; ++e) pal(i)[2 * e] = 0x40, pal(i)[2 * e + 1] = uint8_t(e * 2 + 1);
    }
    // Panel 0's texture, every texel index 0, is the one pending paint record.
    paint = VxGbiBlit(slot + kTexels, pal(0), 16, 4, 0, 2, 0, 0, 0, 0, 0, 0);
    vx_st32(slot + VX_SLOT_PEND, 1);
    vx_st32(slot + VX_SLOT_PEND + 4, uint32_t(paint));
    // The light textures on panel 11's palette: texels alternate indexes 13 and 6.
    memset(slot + kLightTexels, 0xD6, 32);
    const int32_t base = VxGbiBlit(slot + kLightTexels, pal(11), 16, 4, 0, 2, 0, 0, 0, 0, 0, 0);
    for (int32_t k = 0; k < 4; ++k) {
      light[k] = FUN_100298c0(base);
      vx_st32(slot + VX_SLOT_LIGHTS + 4 * k, uint32_t(light[k]));
    }
    for (VxCar& c : g_aVxRaceCar) c.modelSlot = nullptr;
    g_aVxRaceCar[kCar].modelSlot = reinterpret_cast<VxCarModel*>(slot);
    g_aVxRaceCar[kRival].modelSlot = reinterpret_cast<VxCarModel*>(slot);
    g_aVxRaceCar[kOtherCar].modelSlot = reinterpret_cast<VxCarModel*>(other);
    g_aVxRaceDriver[kRival].car = &g_aVxRaceCar[kRival];
    menus = g_AC300;
    g_AC300 = 0;
    DAT_118ed1d0 = record_download;
    g_downloads.clear();
  }
  void TearDown() override {
    VxTex3dFreeAll();
    for (VxCar& c : g_aVxRaceCar) c.modelSlot = nullptr;
    g_aVxRaceDriver[kRival].car = nullptr;
    g_AC300 = menus;
    DAT_118ed1d0 = VxTex3dReDownload;
  }
  int32_t queued() const { return (g_vx18A9878 - g_vx18AA098) & (VX_TEX_QUEUE - 1); }
  void pop_all() {
    while (queued()) VxTexQueuePop();
  }
};

// ARGB1555 texels of the converter for the palette words below.
constexpr uint16_t kRed = 0xFC00, kGreen = 0x83E0;
uint16_t argb(uint16_t rgba5551) {
  return uint16_t((rgba5551 & 1) << 15 | (rgba5551 >> 11 & 31) << 10 | (rgba5551 >> 6 & 31) << 5 | (rgba5551 >> 1 & 31));
}

TEST_F(CarColour, SetColourRecoloursThePaintPanelsAndConvertsTheirTexturesAgain) {
  VxCarGfxSetColour(kCar, 31, 0, 0);
  for (int32_t i = 0; i < 12; ++i) {
    const bool painted = i != 5 && i < 10;
    EXPECT_EQ(be(pal(i), 0), painted ? 0xF801 : 0x4001) << "panel " << i << ", its alpha bit kept";
    EXPECT_EQ(be(pal(i), 1), painted ? 15 << 11 | 1 : 0x4003) << "panel " << i;
  }
  // The pending record first, then lights A..D, each after its own palette change.
  ASSERT_EQ(g_downloads.size(), 5u);
  EXPECT_EQ(g_downloads[0].id, paint);
  EXPECT_EQ(g_downloads[0].t0, kRed);
  const uint16_t index13[4] = {0x0190, 0x00C0, 0x0190, 0x00C0}, index6[4] = {0x31C6, 0x31C6, 0xFEFF, 0xFEFF};
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(g_downloads[1 + k].id, light[k]);
    EXPECT_EQ(g_downloads[1 + k].t0, argb(index13[k])) << "light " << k;
    EXPECT_EQ(g_downloads[1 + k].t1, argb(index6[k])) << "light " << k;
  }
  // The colour reads back as it was set.
  VxCarGfxReadColour(kOtherCar, slot);
  EXPECT_EQ(g_aVxRaceCar[kOtherCar].rgb[0], 255);
  EXPECT_EQ(g_aVxRaceCar[kOtherCar].rgb[1], 0);
  EXPECT_EQ(g_aVxRaceCar[kOtherCar].rgb[2], 0);
  // In the menus the light textures are left alone.
  g_AC300 = 1;
  g_downloads.clear();
  VxCarGfxSetColour(kCar, 0, 31, 0);
  ASSERT_EQ(g_downloads.size(), 1u);
  EXPECT_EQ(g_downloads[0].t0, kGreen);
}

TEST_F(CarColour, ARivalsCopiesAreQueuedForItsCarAndReachTextureMemory) {
  Driver_623E0& rival = g_aVxRaceDriver[kRival];
  rival.rgb[0] = 0, rival.rgb[1] = 255, rival.rgb[2] = 7;
  ASSERT_EQ(VxMakeEnemyCarColorPanels(&rival), 1);
  EXPECT_EQ(g_VxImgTint.green, 255) << "the tint follows the rival";
  EXPECT_EQ(be(pal(0), 0), 0 << 11 | 31 << 6 | 0 << 1 | 1) << "top five bits of each channel";
  // The player's own colour goes back into the shared model.
  VxCarGfxSetColour(kCar, 31, 0, 0);
  g_downloads.clear();
  EXPECT_EQ(VxModelSlotApply(kCar, &rival), 5);
  EXPECT_EQ(g_downloads.size(), 0u) << "queued, not downloaded yet";
  pop_all();
  ASSERT_EQ(g_downloads.size(), 5u);
  EXPECT_EQ(g_downloads[0].id, paint);
  EXPECT_EQ(g_downloads[0].t0, kGreen) << "the rival's copy, not the model's red";
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(g_downloads[1 + k].id, light[k]);
  EXPECT_EQ(g_downloads[1].t0, argb(0x0190));
  EXPECT_EQ(g_downloads[4].t1, argb(0xFEFF));
  // Copies of one model go to no car of another.
  EXPECT_EQ(VxModelSlotApply(kOtherCar, &rival), 0);
  EXPECT_EQ(queued(), 0);
  // A model without a light palette: one copy per pending record only.
  vx_st32(rec(11) + 4, 0);
  ASSERT_EQ(VxMakeEnemyCarColorPanels(&rival), 1);
  g_downloads.clear();
  EXPECT_EQ(VxModelSlotApply(kCar, &rival), 1);
  pop_all();
  ASSERT_EQ(g_downloads.size(), 1u);
  EXPECT_EQ(g_downloads[0].id, paint);
}

TEST_F(CarColour, ARivalsSetIsQueuedWholeOrNotAtAll) {
  Driver_623E0& rival = g_aVxRaceDriver[kRival];
  ASSERT_EQ(VxMakeEnemyCarColorPanels(&rival), 1);
  static uint8_t filler[512];
  while (queued() < VX_TEX_QUEUE - 1 - 4) VxTexQueuePush(paint, filler);  // room for 4 of the 5
  const int32_t w = g_vx18A9878, dropped = g_vxTexQueueDropped;
  EXPECT_EQ(VxModelSlotApply(kCar, &rival), 0);
  EXPECT_EQ(g_vx18A9878, w) << "nothing pushed";
  VxTexQueuePop();
  EXPECT_EQ(VxModelSlotApply(kCar, &rival), 5);
  EXPECT_EQ(queued(), VX_TEX_QUEUE - 1) << "full, not overflowed";
  EXPECT_EQ(g_vxTexQueueDropped, dropped);
  EXPECT_EQ(VxModelSlotApply(kCar, &rival), 0);
  EXPECT_EQ(g_vxTexQueueDropped, dropped);
}

TEST_F(CarColour, BadCarsRivalsAndPanelsAreRefused) {
  // Car numbers from network and ghost bytes reach 255.
  for (int32_t car : {-1, 16, 255}) {
    VxCarGfxSetColour(car, 31, 31, 31);
    VxCarGfxReadColour(car, slot);
    EXPECT_EQ(VxModelSlotApply(car, &g_aVxRaceDriver[kRival]), 0) << car;
  }
  EXPECT_EQ(be(pal(0), 0), 0x4001);
  EXPECT_TRUE(g_downloads.empty());
  // Drivers outside the table or without a car model.
  static Driver_623E0 stray;
  stray.car = &g_aVxRaceCar[kCar];
  EXPECT_EQ(VxMakeEnemyCarColorPanels(&stray), 0);
  EXPECT_EQ(VxMakeEnemyCarColorPanels(nullptr), 0);
  EXPECT_EQ(VxMakeEnemyCarColorPanels(&g_aVxRaceDriver[kRival + 1]), 0);
  EXPECT_EQ(VxModelSlotApply(kCar, &stray), 0);
  EXPECT_EQ(VxModelSlotApply(kCar, &g_aVxRaceDriver[kRival + 1]), 0) << "no copies made";
  // A hostile slot: a panel byte past the records, a palette outside the slot,
  // a pending count past the list.
  slot[VX_SLOT_PANELS + 1] = 200;
  static uint8_t outside[32];
  vx_st32(rec(2) + 4, vx_addr32(outside));
  vx_st32(slot + VX_SLOT_PEND, 1000);
  VxCarGfxSetColour(kCar, 31, 31, 31);
  EXPECT_EQ(be(pal(1), 0), 0x4001);
  EXPECT_EQ(be(outside, 0), 0);
  EXPECT_EQ(be(pal(3), 0), 0xFFFF);
  g_aVxRaceCar[kOtherCar].rgb[0] = 9;
  VxCarGfxReadColour(kOtherCar, slot);
  EXPECT_EQ(g_aVxRaceCar[kOtherCar].rgb[0], 9) << "panel 2's palette lies outside the slot";
  ASSERT_EQ(VxMakeEnemyCarColorPanels(&g_aVxRaceDriver[kRival]), 1);
  EXPECT_LE(VxModelSlotApply(kCar, &g_aVxRaceDriver[kRival]), 30 + 4);
}

}  // namespace
