// Car colour bytes and the paint and light palette entries, checked as the
// big-endian words the texture converter reads.
#include <gtest/gtest.h>

#include <cstring>

#include "gameb/race/car.h"
#include "gameb/scene/carpaint.h"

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
