// Hostile bitmaps from the user's release: any bytes are decoded as a
// bitmap of any depth and of 24 bits, and a 24-bit one is widened into an
// RGBA image and copied, tinted, into a texture buffer by its own size.
// Nothing may be allocated past the file's size or read outside it.
#include <cstdint>
#include <vector>

#include "gameb/scene/scene.h"

using namespace VX_NS;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int32_t bits : {0, 24}) {
    VxBmp rec{};
    if (!bmp_decode(data, size, bits, &rec)) continue;
    if (uint8_t* img = VxBmpToRgba32(&rec)) {
      const int32_t w = rec.width, h = rec.height;
      std::vector<uint8_t> dst(size_t(w) * size_t(h) * 4);
      VxImgTintSetScale(255, 128, 0);
      FUN_1005a500(img, 0, w, 0, h, dst.data(), w, h);
      VxImgRegionHasKey(img, 0, w, 0, h);
      VxImgMulByMask(img, w, h, img);
      vx_img_free(img);
    }
    bmp_free(&rec);
  }
  return 0;
}
