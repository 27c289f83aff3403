/*
 * Keeps up to 30 livery pictures for each of 16 cars, each as a plain image and up to three
 * damaged copies, with the pixel operations that build them and write them into a texture. The
 * damage masks in g_VxImgTint have to be loaded before FUN_1005a080 builds the damaged copies,
 * since they are multiplied at that moment and a missing mask leaves them plain. FUN_1005a500
 * copies a picture into a larger texture and tints its keyed pixels with the scales last given to
 * VxImgTintSetScale. Two helpers at the end turn look-at axes into light bytes.
 */
#include "gameb/scene/livery.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gameb/platform/chkfile.h"
#include "gameb/race/mathlib.h"
#include "gameb/scene/bmp.h"
#include "gameb/scene/scene.h"

VX_NS_BEGIN

VxImgTintState g_VxImgTint;
VxLivery g_aVxLivery[VX_LIVERY_CARS][VX_LIVERY_ENTRIES];
int32_t g_vxLiveryHandle;
char g_aVxLiveryPathFmt[64];
char g_aVxDamagePathFmt[64];
int32_t g_vxLiveryDamageOn;
float g_vxLightK0, g_vxLightK1;

namespace {
// An image's size stands in the 16 bytes before its pixels.
struct ImgHead {
  int32_t width, height, pad[2];
};
static_assert(sizeof(ImgHead) == 16);

const ImgHead* head(const uint8_t* image) { return reinterpret_cast<const ImgHead*>(image - sizeof(ImgHead)); }
size_t pixels(const uint8_t* image) { return image ? size_t(head(image)->width) * size_t(head(image)->height) : 0; }

bool valid(int32_t car, int32_t entry) {
  return car >= 0 && car < VX_LIVERY_CARS && entry >= 0 && entry < VX_LIVERY_ENTRIES;
}

// Keyed means no red and equal green and blue: (0, 90, 90) is tinted, (0, 90, 91) is copied. Black
// passes as well, but its tint is black again.
bool keyed(const uint8_t* p) { return p[0] == 0 && p[1] == p[2]; }
}  // namespace

// Returns the address of the pixels, 16 bytes into the block, so only vx_img_free may release it.
// The pixels are left unset.
uint8_t* vx_img_new(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > VX_BMP_MAX_SIDE || height > VX_BMP_MAX_SIDE) return nullptr;
  uint8_t* block = static_cast<uint8_t*>(malloc(sizeof(ImgHead) + size_t(width) * size_t(height) * 4));
  if (!block) return nullptr;
  ImgHead h{width, height, {0, 0}};
  memcpy(block, &h, sizeof h);
  return block + sizeof(ImgHead);
}

uint8_t* vx_img_copy(const uint8_t* image) {
  if (!image) return nullptr;
  uint8_t* c = vx_img_new(head(image)->width, head(image)->height);
  if (c) memcpy(c, image, pixels(image) * 4);
  return c;
}

void vx_img_free(uint8_t* image) {
  if (image) free(image - sizeof(ImgHead));
}

int32_t vx_img_width(const uint8_t* image) { return image ? head(image)->width : 0; }
int32_t vx_img_height(const uint8_t* image) { return image ? head(image)->height : 0; }

// Skips entries that already hold a plain picture, so a repeated call loads nothing twice. An
// entry loaded without damage therefore gets no damage variants until FUN_1005a420 has released
// it.
void FUN_1005a080(int32_t car, int32_t with_damage) {
  if (car < 0 || car >= VX_LIVERY_CARS) return;
  for (VxLivery& e : g_aVxLivery[car]) {
    if (!e.name || e.variant[0]) continue;
    char path[VX_DOS_PATH];
    const int n = snprintf(path, sizeof path, g_aVxLiveryPathFmt, e.name);
    // Index 8 is overwritten further down, so the path needs at least nine characters; a truncated
    // path is dropped too.
    if (n <= 8 || n >= int(sizeof path)) continue;
    if (!VxChkFileExists(path)) continue;
    e.variant[0] = VxBmpLoadRgba(path);
    if (!e.variant[0]) continue;
    path[8] = 'd';  // the shading mask beside it
    if (VxChkFileExists(path)) {
      uint8_t* mask = VxBmpLoadRgba(path);
      // Must come before the copies below, so that the damage variants carry the shading as well.
      // A null or too small mask leaves the picture as it is.
      VxImgMulByMask(e.variant[0], vx_img_width(e.variant[0]), vx_img_height(e.variant[0]), mask);
      vx_img_free(mask);
    }
    if (with_damage && e.handle >= 0 && g_vxLiveryDamageOn) {
      for (int32_t k = 1; k <= 3; ++k) {
        e.variant[k] = vx_img_copy(e.variant[0]);
        if (e.variant[k]) VxImgMulByTexture(k, e.variant[k], vx_img_width(e.variant[k]), vx_img_height(e.variant[k]));
      }
    }
  }
}

void VxLiveryLoadDamageBmps(void) {
  for (int32_t k = 1; k <= 3; ++k) {
    char path[VX_DOS_PATH];
    uint8_t*& m = g_VxImgTint.damage[k - 1];
    // The old mask goes first, so a reload does not leak, and a failed load leaves null, which
    // VxImgMulByTexture takes as nothing to do.
    vx_img_free(m);
    m = nullptr;
    const int n = snprintf(path, sizeof path, g_aVxDamagePathFmt, k);
    if (n <= 0 || n >= int(sizeof path)) continue;
    m = VxBmpLoadRgba(path);
    if (m && (vx_img_width(m) != VX_DAMAGE_SIDE || vx_img_height(m) != VX_DAMAGE_SIDE)) {
      vx_img_free(m);  // a mask of another size is not used
      m = nullptr;
    }
  }
}

void VxLiveryLoadDamage(void) { VxLiveryLoadDamageBmps(); }

uint8_t* FUN_10059fe0(int32_t car, int32_t entry, int32_t variant) {
  if (!valid(car, entry) || variant < 0 || variant >= VX_LIVERY_VARIANTS) return nullptr;
  // A side result for VxBmpGetHandle, valid until the next fetch. Indices out of range leave the
  // former handle in place.
  g_vxLiveryHandle = g_aVxLivery[car][entry].handle;
  return g_aVxLivery[car][entry].variant[variant];
}

int32_t VxBmpGetHandle(void) { return g_vxLiveryHandle; }

int32_t VxBmpRect4Get(int32_t car, int32_t entry, int32_t* x0, int32_t* x1, int32_t* y0, int32_t* y1) {
  if (!valid(car, entry)) {
    *x0 = *x1 = *y0 = *y1 = 0;
    return 0;
  }
  const VxLivery& e = g_aVxLivery[car][entry];
  *x0 = e.x0, *x1 = e.x1, *y0 = e.y0, *y1 = e.y1;
  return 1;
}

// Names, handles and rectangles stay, so FUN_1005a080 can load the pictures again. Pointers handed
// out by FUN_10059fe0 are dead after this.
void FUN_1005a420(void) {
  for (auto& car : g_aVxLivery)
    for (VxLivery& e : car)
      for (uint8_t*& v : e.variant) {
        vx_img_free(v);
        v = nullptr;
      }
}

void FUN_1005a6b0(void) {
  for (uint8_t*& m : g_VxImgTint.damage) {
    vx_img_free(m);
    m = nullptr;
  }
}

void FUN_1005a6a0(void) {
  FUN_1005a420();
  FUN_1005a6b0();
}

// Scales from 0 to 255 keep the tinted channels within a byte; 255 passes the key's level
// unchanged.
void VxImgTintSetScale(int32_t red, int32_t green, int32_t blue) {
  g_VxImgTint.red = red, g_VxImgTint.green = green, g_VxImgTint.blue = blue;
}

int32_t FUN_1005a500(const uint8_t* image, int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint8_t* dst, int32_t dst_w,
                     int32_t dst_h) {
  if (!image || !dst || x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0 || x1 > dst_w || y1 > dst_h) return 0;
  const int32_t w = x1 - x0, h = y1 - y0;
  // The picture has to be packed to the rectangle's width: rows are read w pixels apart, and only
  // the pixel totals are compared.
  if (size_t(w) * size_t(h) > pixels(image)) return 0;
  for (int32_t i = 0; i < h; ++i) {
    const uint8_t* s = image + size_t(i) * size_t(w) * 4;
    // Rows go in upside down: with dst_h 128 and y0 0, source row 0 lands in row 127 and row 63 in
    // row 64.
    uint8_t* d = dst + (size_t(dst_h - y0 - 1 - i) * size_t(dst_w) + size_t(x0)) * 4;
    for (int32_t x = 0; x < w; ++x, s += 4, d += 4) {
      if (keyed(s)) {
        // The key's green is its brightness: 128 under a red scale of 100 gives 128 * 100 / 255 =
        // 50.
        d[0] = uint8_t(s[1] * g_VxImgTint.red / 255);
        d[1] = uint8_t(s[1] * g_VxImgTint.green / 255);
        d[2] = uint8_t(s[1] * g_VxImgTint.blue / 255);
        d[3] = s[3];
      } else {
        memcpy(d, s, 4);
      }
    }
  }
  return 1;
}

int32_t VxImgRegionHasKey(const uint8_t* image, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  if (!image || x1 <= x0 || y1 <= y0) return 0;
  size_t n = size_t(x1 - x0) * size_t(y1 - y0);
  if (n > pixels(image)) n = pixels(image);
  for (size_t i = 0; i < n; ++i)
    if (keyed(image + i * 4)) return 1;
  return 0;
}

void VxImgMulByMask(uint8_t* image, int32_t width, int32_t height, const uint8_t* mask) {
  if (!image || !mask || width <= 0 || height <= 0) return;
  const size_t n = size_t(width) * size_t(height);
  if (n > pixels(image) || n > pixels(mask)) return;  // a mask must cover the picture
  // The mask's first channel scales all three colours, 200 under 128 becoming 100; alpha is kept.
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) image[i * 4 + c] = uint8_t(image[i * 4 + c] * mask[i * 4] / 255);
}

void VxImgMulByTexture(int32_t damage, uint8_t* image, int32_t width, int32_t height) {
  if (damage < 1 || damage > 3 || !image || width <= 0 || height <= 0) return;
  const uint8_t* m = g_VxImgTint.damage[damage - 1];
  if (!m || pixels(m) < size_t(VX_DAMAGE_SIDE * VX_DAMAGE_SIDE) || size_t(width) * size_t(height) > pixels(image)) return;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      // Nearest mask texel: in a picture 128 wide, x 127 gives 64 * 127 / 128 = 63, so the index
      // stays inside the mask at any picture size.
      const uint8_t r = m[(size_t(VX_DAMAGE_SIDE * y / height) * VX_DAMAGE_SIDE + size_t(VX_DAMAGE_SIDE * x / width)) * 4];
      uint8_t* p = image + (size_t(y) * size_t(width) + size_t(x)) * 4;
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] * r / 255);
    }
}

int8_t FUN_1002a490(float v) {
  const float f = floorf(g_vxLightK0 - g_vxLightK1 * v);
  // The negated test also catches NaN, which fails every comparison and must not reach the integer
  // cast.
  if (!(f >= -127.0f)) return -128;
  if (f > 126.0f) return 127;
  return int8_t(f);
}

// The look-at goes to scratch: callers pass the live draw matrix, which
// later commands of the same view still combine with.
void VxLightDirsFromLookAt(const float*, uint8_t* light, const float* eye, const float* target) {
  if (!light || !eye || !target) return;
  static const float up[3] = {0.0f, 0.0f, 1.0f};
  float m[16];
  VxMat4LookAt(m, eye, target, up);
  for (int j = 0; j < 3; ++j) {
    // Column 0 of the matrix goes to bytes 8 to 10 and column 1 to bytes 24 to 26, so the record
    // needs at least 27 bytes.
    light[8 + j] = uint8_t(FUN_1002a490(m[j * 4]));
    light[24 + j] = uint8_t(FUN_1002a490(m[j * 4 + 1]));
  }
}

VX_NS_END
