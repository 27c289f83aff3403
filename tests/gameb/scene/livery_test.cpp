// BMP pictures, liveries with tint, shading and damage, and the image
// operations, over synthetic bitmaps in a temporary disc folder.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameb/platform/datalift.h"
#include "gameb/platform/window.h"
#include "gameb/scene/scene.h"
#include "tests/fixtures/gameb_bmp.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/files_fixture.h"

using namespace VX_NS;

namespace {

// Builds small BMP files in memory and checks what the picture code makes of them, either straight
// from the bytes through bmp_decode or by a C:\CARS path once put_bmp has written them to the
// temporary disc folder. Decoded pictures become images of four bytes a pixel, which the later
// tests copy, tint and multiply by masks, comparing whole pixels. The tests share the tint state
// g_VxImgTint and the livery table g_aVxLivery. TearDown calls FUN_1005a6a0 before it clears that
// table, so the call still sees the entries a test filled in.
class Livery : public VxFolders {
 protected:
  void SetUp() override {
    VxFolders::SetUp();
    dev_image_lift_once();
  }
  void TearDown() override {
    FUN_1005a6a0();
    memset(g_aVxLivery, 0, sizeof g_aVxLivery);
    VxFolders::TearDown();
  }
  void put_bmp(const char* name, const std::vector<uint8_t>& bytes) { put(cd / "CARS" / name, Bytes(bytes.begin(), bytes.end())); }
};

// The size counts pixels, not bytes. The result is a copy, so it does not depend on the image
// staying allocated.
std::vector<uint8_t> rgba(const uint8_t* img, size_t pixels) { return std::vector<uint8_t>(img, img + pixels * 4); }

TEST_F(Livery, ThreeByTwoPictureComesOutTopRowFirst) {
  vxbmp::Picture p{3, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}};
  const std::vector<uint8_t> f = vxbmp::file(p);
  // Three pixels of 3 bytes make 9, padded to 12; two such rows follow the 54 header bytes.
  ASSERT_EQ(f.size(), 54u + 24u);  // stride 12
  VxBmp rec{};
  ASSERT_EQ(bmp_decode(f.data(), f.size(), 24, &rec), 1);
  EXPECT_EQ(rec.stride, 12);
  uint8_t* img = VxBmpToRgba32(&rec);
  // The record is released before the image is read, so the image must hold its own pixels and not
  // point into rec.
  bmp_free(&rec);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(rgba(img, 6), (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255, 13, 14, 15,
                                                255, 16, 17, 18, 255}));
  // The conversion also leaves the picture's size in g_VxImgTint.
  EXPECT_EQ(g_VxImgTint.width, 3);
  EXPECT_EQ(g_VxImgTint.height, 2);
  vx_img_free(img);
}

TEST_F(Livery, HeadersAreCheckedBeforeAnyPixelIsRead) {
  // 12 bytes a row times 4 rows gives 48 bytes, exactly enough for the 4 x 4 picture the cases
  // start from.
  const std::vector<uint8_t> px(vxbmp::stride(4, 24) * 4, 0x55);
  struct Case {
    const char* what;
    void (*edit)(vxbmp::Header&);
    // Depth the caller asks for; 0 takes the depth the file names, though 7 is still refused.
    int32_t bits;
    int32_t ok;
  } cases[] = {
      {"good", [](vxbmp::Header&) {}, 24, 1},
      {"top-down", [](vxbmp::Header& h) { h.height = -4; }, 24, 1},
      {"any depth", [](vxbmp::Header&) {}, 0, 1},
      {"magic", [](vxbmp::Header& h) { h.magic[1] = 'A'; }, 24, 0},
      {"short DIB header", [](vxbmp::Header& h) { h.dib = 12; }, 24, 0},
      {"zero width", [](vxbmp::Header& h) { h.width = 0; }, 24, 0},
      {"negative width", [](vxbmp::Header& h) { h.width = -4; }, 24, 0},
      {"zero height", [](vxbmp::Header& h) { h.height = 0; }, 24, 0},
      {"huge width", [](vxbmp::Header& h) { h.width = 0x40000000; }, 24, 0},
      {"huge top-down height", [](vxbmp::Header& h) { h.height = INT32_MIN; }, 24, 0},
      {"width past the cap", [](vxbmp::Header& h) { h.width = 4097; }, 24, 0},
      {"two planes", [](vxbmp::Header& h) { h.planes = 2; }, 24, 0},
      {"8 bits where 24 are read", [](vxbmp::Header& h) { h.bits = 8; }, 24, 0},
      {"odd depth", [](vxbmp::Header& h) { h.bits = 7; }, 0, 0},
      {"compressed", [](vxbmp::Header& h) { h.compression = 1; }, 24, 0},
      {"offset inside the header", [](vxbmp::Header& h) { h.offset = 20; }, 24, 0},
      {"offset past the end", [](vxbmp::Header& h) { h.offset = 0x7FFFFFF0; }, 24, 0},
      {"pixels larger than the file", [](vxbmp::Header& h) { h.width = 4096, h.height = 4096; }, 24, 0},
  };
  for (const Case& c : cases) {
    vxbmp::Header h;
    h.width = 4, h.height = 4;
    // Each case starts again from a good 4 x 4 header, so a refusal comes from this edit alone.
    c.edit(h);
    const std::vector<uint8_t> f = vxbmp::file(h, px);
    VxBmp rec{};
    EXPECT_EQ(bmp_decode(f.data(), f.size(), c.bits, &rec), c.ok) << c.what;
    if (c.ok) {
      // The top-down file stores -4, but the record carries the height as a positive count.
      EXPECT_EQ(rec.height, 4) << c.what;
      EXPECT_EQ(rec.pixels[0], 0x55) << c.what;
    } else {
      // A refused file leaves no pixels in the record, and bmp_free below must cope with that
      // null.
      EXPECT_EQ(rec.pixels, nullptr) << c.what;
    }
    bmp_free(&rec);
    put_bmp("case.bmp", f);
    // The same bytes read from disc must get the same verdict. The record was freed just before,
    // because this call fills it again.
    EXPECT_EQ(bmp_read("C:\\CARS\\case.bmp", &rec, c.bits), c.ok) << c.what;
    bmp_free(&rec);
  }
}

TEST_F(Livery, TruncatedPixelsAreZeroAndNoted) {
  std::vector<uint8_t> f = vxbmp::file(vxbmp::solid(4, 4, 9, 9, 9));
  // Of the 48 pixel bytes 28 remain, so bytes 0 to 27 hold 9 and bytes 28 to 47 have to be filled
  // with 0.
  f.resize(f.size() - 20);
  put_bmp("short.bmp", f);
  // The short read is reported on stderr, so logging is switched on and the capture started before
  // the file is opened.
  g_plat_log = 1;
  testing::internal::CaptureStderr();
  VxBmp rec{};
  ASSERT_EQ(bmp_read("C:\\CARS\\short.bmp", &rec, 24), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("bmp: short read\n"), std::string::npos);
  const size_t n = size_t(rec.stride) * size_t(rec.height);
  // With n = 48 this is byte 27, the last one the file still had.
  EXPECT_EQ(rec.pixels[n - 21], 9);
  for (size_t i = n - 20; i < n; ++i) EXPECT_EQ(rec.pixels[i], 0) << i;
  bmp_free(&rec);
  EXPECT_EQ(bmp_read("C:\\CARS\\missing.bmp", &rec), 0);
  EXPECT_EQ(VxBmpLoadRgba("C:\\CARS\\missing.bmp"), nullptr);
}

TEST_F(Livery, CopyTintsColourKeyedPixelsAndFlips) {
  // Two rows of two pixels: keyed (0, 200, 200), not keyed (0, 200, 199).
  uint8_t* img = vx_img_new(2, 2);
  const uint8_t px[16] = {0, 200, 200, 77, 0, 200, 199, 5, 10, 20, 30, 40, 0, 0, 0, 9};
  memcpy(img, px, 16);
  // A keyed pixel's brightness is scaled by this colour: 200 with (255, 0, 0) gives (200, 0, 0).
  // It has to be set before the copy, which applies it.
  VxImgTintSetScale(255, 0, 0);
  std::vector<uint8_t> dst(4 * 4 * 4, 0xEE);
  // The ends are exclusive: columns 1 and 2, rows 1 and 2 of a 4 x 4 destination. The 0xEE fill
  // shows which pixels were left alone.
  ASSERT_EQ(FUN_1005a500(img, 1, 3, 1, 3, dst.data(), 4, 4), 1);
  auto at = [&](int x, int y) { return std::vector<uint8_t>(&dst[(y * 4 + x) * 4], &dst[(y * 4 + x) * 4 + 4]); };
  EXPECT_EQ(at(1, 2), (std::vector<uint8_t>{200, 0, 0, 77}));  // image row 0 lands on row 4 - 1 - 1
  EXPECT_EQ(at(2, 2), (std::vector<uint8_t>{0, 200, 199, 5}));
  EXPECT_EQ(at(1, 1), (std::vector<uint8_t>{10, 20, 30, 40}));
  EXPECT_EQ(at(2, 1), (std::vector<uint8_t>{0, 0, 0, 9}));  // keyed black stays black
  EXPECT_EQ(at(0, 0), (std::vector<uint8_t>{0xEE, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(VxImgRegionHasKey(img, 0, 2, 0, 2), 1);
  EXPECT_EQ(VxImgRegionHasKey(nullptr, 0, 2, 0, 2), 0);
  // A rectangle larger than the picture or outside the destination copies nothing.
  const std::vector<uint8_t> before = dst;
  EXPECT_EQ(FUN_1005a500(img, 0, 3, 0, 2, dst.data(), 4, 4), 0);
  EXPECT_EQ(FUN_1005a500(img, 3, 5, 0, 2, dst.data(), 4, 4), 0);
  EXPECT_EQ(FUN_1005a500(img, 0, 2, -1, 1, dst.data(), 4, 4), 0);
  // An empty rectangle, with both columns 1, also counts as nothing to copy.
  EXPECT_EQ(FUN_1005a500(img, 1, 1, 0, 2, dst.data(), 4, 4), 0);
  EXPECT_EQ(dst, before);
  vx_img_free(img);
}

TEST_F(Livery, MasksDarkenAndMismatchedMasksAreIgnored) {
  uint8_t* img = vx_img_new(2, 1);
  uint8_t* mask = vx_img_new(2, 1);
  // Only the first byte of a mask pixel is set, so the result shows that this byte scales all
  // three colours: 255 x 128 / 255 = 128. The picture's fourth byte, 7, is kept.
  const uint8_t p[8] = {255, 255, 255, 7, 100, 50, 10, 8}, m[8] = {128, 0, 0, 0, 255, 0, 0, 0};
  memcpy(img, p, 8), memcpy(mask, m, 8);
  VxImgMulByMask(img, 2, 1, mask);
  EXPECT_EQ(rgba(img, 2), (std::vector<uint8_t>{128, 128, 128, 7, 100, 50, 10, 8}));
  uint8_t* small = vx_img_new(1, 1);
  memcpy(small, m, 4);
  VxImgMulByMask(img, 2, 1, small);  // smaller than the picture
  // Had the 1 x 1 mask been applied, 128 would have been halved again to about 64.
  EXPECT_EQ(img[0], 128);
  vx_img_free(small), vx_img_free(mask);
  // Damage: a 64 x 64 mask whose left half is 0; a missing mask changes nothing.
  VxImgMulByTexture(1, img, 2, 1);
  EXPECT_EQ(img[0], 128);
  uint8_t* d = vx_img_new(64, 64);
  for (int i = 0; i < 64 * 64; ++i) d[i * 4] = (i % 64) < 32 ? 0 : 255;
  // Slot 0 serves damage variant 1. The two-pixel picture is spread over the 64 columns, so its
  // left pixel falls in the zero half and its right pixel in the 255 half.
  g_VxImgTint.damage[0] = d;
  VxImgMulByTexture(1, img, 2, 1);
  EXPECT_EQ(rgba(img, 2), (std::vector<uint8_t>{0, 0, 0, 7, 100, 50, 10, 8}));
  vx_img_free(img);
}

TEST_F(Livery, CarLiveriesLoadWithShadingAndDamage) {
  put_bmp("c1.bmp", vxbmp::file(vxbmp::solid(4, 2, 200, 100, 50)));
  put_bmp("d1.bmp", vxbmp::file(vxbmp::solid(4, 2, 128, 0, 0)));  // the shading mask
  put_bmp("c2.bmp", vxbmp::file(vxbmp::solid(2, 2, 10, 10, 10)));
  put_bmp("damage1.bmp", vxbmp::file(vxbmp::solid(64, 64, 0, 0, 0)));
  put_bmp("damage2.bmp", vxbmp::file(vxbmp::solid(64, 64, 255, 0, 0)));
  put_bmp("damage3.bmp", vxbmp::file(vxbmp::solid(32, 32, 0, 0, 0)));  // not 64 x 64: unused
  // The damage masks are loaded before the car's liveries, since the damaged variants are made by
  // multiplying with them.
  VxLiveryLoadDamage();
  EXPECT_NE(g_VxImgTint.damage[0], nullptr);
  EXPECT_NE(g_VxImgTint.damage[1], nullptr);
  EXPECT_EQ(g_VxImgTint.damage[2], nullptr);
  // The numbers after the braces are the handle 3 and the rectangle x 0 to 8, y 0 to 4, read back
  // below through VxBmpGetHandle and VxBmpRect4Get.
  g_aVxLivery[5][0] = {{}, 3, 0, 8, 0, 4, "c1.bmp"};
  g_aVxLivery[5][1] = {{}, -1, 0, 0, 0, 0, "c2.bmp"};  // no damage variants
  g_aVxLivery[5][2] = {{}, 0, 0, 0, 0, 0, "none.bmp"};
  FUN_1005a080(5, 1);
  uint8_t* v0 = FUN_10059fe0(5, 0, 0);
  ASSERT_NE(v0, nullptr);
  // The handle belongs to the entry fetched last, so it is checked before another fetch.
  EXPECT_EQ(VxBmpGetHandle(), 3);
  // The shading mask scales each colour by 128 / 255: 200, 100, 50 become 100, 50, 25.
  EXPECT_EQ((std::vector<uint8_t>(v0, v0 + 4)), (std::vector<uint8_t>{100, 50, 25, 255}));
  ASSERT_NE(FUN_10059fe0(5, 0, 1), nullptr);
  EXPECT_EQ(FUN_10059fe0(5, 0, 1)[0], 0);
  // Damage mask 2 is 255 throughout, so the shaded value 100 stays.
  EXPECT_EQ(FUN_10059fe0(5, 0, 2)[0], 100);
  ASSERT_NE(FUN_10059fe0(5, 0, 3), nullptr);  // the missing mask leaves it unmultiplied
  EXPECT_EQ(FUN_10059fe0(5, 0, 3)[0], 100);
  EXPECT_NE(FUN_10059fe0(5, 1, 0), nullptr);
  EXPECT_EQ(FUN_10059fe0(5, 1, 1), nullptr);
  // The entry's file does not exist, so it yields null while its neighbours still load.
  EXPECT_EQ(FUN_10059fe0(5, 2, 0), nullptr);
  int32_t x0, x1, y0, y1;
  EXPECT_EQ(VxBmpRect4Get(5, 0, &x0, &x1, &y0, &y1), 1);
  EXPECT_EQ(x1, 8);
  EXPECT_EQ(y1, 4);
  // Car, entry and variant numbers out of range (car bytes reach 255).
  EXPECT_EQ(FUN_10059fe0(255, 0, 0), nullptr);
  EXPECT_EQ(FUN_10059fe0(5, 30, 0), nullptr);
  EXPECT_EQ(FUN_10059fe0(5, 0, 4), nullptr);
  EXPECT_EQ(VxBmpRect4Get(16, 0, &x0, &x1, &y0, &y1), 0);
  FUN_1005a080(200, 1);
  FUN_1005a420();
  EXPECT_EQ(FUN_10059fe0(5, 0, 0), nullptr);
}

TEST_F(Livery, LightBytesAreClamped) {
  EXPECT_EQ(FUN_1002a490(0.5f), 63);
  // 63 and -64 are not mirror images: they fit 63.5 and -63.5 both rounded down, while cutting
  // toward zero would give -63.
  EXPECT_EQ(FUN_1002a490(-0.5f), -64);
  EXPECT_EQ(FUN_1002a490(1.0f), 127);  // above 126
  EXPECT_EQ(FUN_1002a490(-2.0f), -128);
}

TEST_F(Livery, LookAtLightBytesAreTheFirstTwoColumns) {
  struct Case {
    float eye[3];
    int8_t col0[3], col1[3];
  };
  // Looking at the origin with z up: column 0 is the right axis, column 1 up.
  const Case cases[] = {
      {{1, 0, 0}, {0, 127, 0}, {0, 0, 127}},
      {{-1, 0, 0}, {0, -127, 0}, {0, 0, 127}},
      {{0, -2, 0}, {127, 0, 0}, {0, 0, 127}},
  };
  const float target[3] = {0, 0, 0};
  for (const Case& c : cases) {
    float mat[16];
    // Distinct values make a write into the caller's matrix show up.
    for (int i = 0; i < 16; ++i) mat[i] = float(i);
    uint8_t rec[32];
    // The filler marks bytes that must not change; only 8 to 10 and 24 to 26 receive directions.
    memset(rec, 0xA5, sizeof rec);
    VxLightDirsFromLookAt(mat, rec, c.eye, target);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(int8_t(rec[8 + j]), c.col0[j]) << c.eye[0] << "," << c.eye[1] << " col 0 byte " << j;
      EXPECT_EQ(int8_t(rec[24 + j]), c.col1[j]) << c.eye[0] << "," << c.eye[1] << " col 1 byte " << j;
    }
    EXPECT_EQ(rec[0], 0xA5);
    EXPECT_EQ(rec[11], 0xA5);
    EXPECT_EQ(rec[27], 0xA5);
    EXPECT_EQ(mat[5], 5.0f) << "the caller's matrix stays as it was";
  }
}

}  // namespace
