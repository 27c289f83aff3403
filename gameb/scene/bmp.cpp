/*
 * Turns uncompressed Windows bitmaps, from memory or from a file, into a VxBmp record and on into
 * RGBA images or front-end surfaces. Both readers pass the header through bmp_header_check before
 * they allocate, then copy the bytes that exist into a zeroed block. The record owns that block
 * until bmp_free; the two path loaders free it themselves and hand only the finished image or
 * surface to the caller.
 */
#include "gameb/scene/bmp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gameb/frontend/surf.h"
#include "gameb/platform/dospath.h"
#include "gameb/platform/window.h"
#include "gameb/scene/livery.h"

VX_NS_BEGIN

namespace {
// Built byte by byte, so neither the alignment of p nor the host's byte order matters.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool depth_ok(int32_t have, int32_t need) {
  if (need) return have == need;
  return have == 1 || have == 4 || have == 8 || have == 16 || have == 24 || have == 32;
}

// The pixel block keeps its zero fill past the bytes the file holds.
void note_short(size_t want, size_t got) {
  if (got < want) vx_os_debug("bmp: short read\n");
}
}  // namespace

// Reads up to byte 33, so h must hold a full header. A refused header leaves rec and offset
// untouched.
int32_t bmp_header_check(const uint8_t* h, uint64_t file_size, int32_t bits, VxBmp* rec, uint32_t* offset) {
  if (h[0] != 'B' || h[1] != 'M') return 0;
  const uint32_t off = le32(h + 10), dib = le32(h + 14);
  const int32_t w = int32_t(le32(h + 18));
  int32_t hgt = int32_t(le32(h + 22));
  const int32_t planes = le16(h + 26), bpp = le16(h + 28);
  const uint32_t compression = le32(h + 30);
  // The range test comes before the sign change below, so the most negative height is refused
  // rather than negated.
  if (dib < 40 || w <= 0 || hgt == 0 || w > VX_BMP_MAX_SIDE || hgt < -VX_BMP_MAX_SIDE || hgt > VX_BMP_MAX_SIDE)
    return 0;
  if (planes != 1 || !depth_ok(bpp, bits) || compression != 0) return 0;
  if (hgt < 0) hgt = -hgt;  // rows are still taken as bottom-up
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which gives 16 bytes. With sides
  // up to 4096 and 32 bits a pixel, the total stays at 64 MiB, within int32_t.
  const uint64_t stride = (uint64_t(w) * uint64_t(bpp) + 31) / 32 * 4;
  const uint64_t total = stride * uint64_t(hgt);
  // The pixel bytes are compared with the whole file, not with what follows off, so a block that
  // runs past the end can still pass; the readers leave its tail zero. off below file_size leaves
  // at least one byte to read.
  if (off < VX_BMP_HEADER || off >= file_size || total > file_size) return 0;
  rec->width = w, rec->height = hgt, rec->stride = int32_t(stride), rec->planes = planes, rec->bits = bpp;
  rec->pixels = nullptr;
  *offset = off;
  return 1;
}

int32_t bmp_decode(const uint8_t* data, size_t size, int32_t bits, VxBmp* rec) {
  uint32_t off = 0;
  if (size < VX_BMP_HEADER || !bmp_header_check(data, size, bits, rec, &off)) return 0;
  const size_t want = size_t(rec->stride) * size_t(rec->height);
  rec->pixels = static_cast<uint8_t*>(calloc(want ? want : 1, 1));
  if (!rec->pixels) return 0;
  // The subtraction cannot wrap, since the header check has refused any offset at or past the end.
  const size_t got = size - off < want ? size - off : want;
  memcpy(rec->pixels, data + off, got);
  note_short(want, got);
  return 1;
}

int32_t bmp_read(const char* path, VxBmp* rec, int32_t bits) {
  FILE* f = vx_fopen(path, "rb");
  if (!f) return 0;
  uint8_t h[VX_BMP_HEADER];
  int32_t ok = 0;
  uint32_t off = 0;
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  // The tests run left to right and stop at the first failure, so the header is parsed only once
  // all 54 bytes are in.
  if (size >= VX_BMP_HEADER && fseek(f, 0, SEEK_SET) == 0 && fread(h, 1, sizeof h, f) == sizeof h &&
      bmp_header_check(h, uint64_t(size), bits, rec, &off) && fseek(f, long(off), SEEK_SET) == 0) {
    const size_t want = size_t(rec->stride) * size_t(rec->height);
    rec->pixels = static_cast<uint8_t*>(calloc(want ? want : 1, 1));
    if (rec->pixels) {
      // A short read is noted but still counts as success, with the unread bytes zero.
      note_short(want, fread(rec->pixels, 1, want, f));
      ok = 1;
    }
  }
  fclose(f);
  return ok;
}

void bmp_free(VxBmp* rec) {
  free(rec->pixels);
  // Clearing the pointer makes a second call harmless.
  rec->pixels = nullptr;
}

void VxBmpWiden24ToRgba(uint8_t* dst, const uint8_t* pixels, int32_t width, int32_t rows, int32_t stride) {
  for (int32_t y = 0; y < rows; ++y) {
    // The last stored row is the top one: with 3 rows, y = 0 reads stored row 2. The padding is
    // skipped because each row starts from the stride.
    const uint8_t* s = pixels + size_t(rows - 1 - y) * size_t(stride);
    // Stored order is blue, green, red; the output is red, green, blue and a full alpha.
    for (int32_t x = 0; x < width; ++x, s += 3, dst += 4) dst[0] = s[2], dst[1] = s[1], dst[2] = s[0], dst[3] = 255;
  }
}

uint8_t* VxBmpToRgba32(const VxBmp* rec) {
  if (!rec || !rec->pixels || rec->bits != 24) return nullptr;
  uint8_t* img = vx_img_new(rec->width, rec->height);
  if (!img) return nullptr;
  VxBmpWiden24ToRgba(img, rec->pixels, rec->width, rec->height, rec->stride);
  g_VxImgTint.width = rec->width;
  g_VxImgTint.height = rec->height;
  return img;
}

uint8_t* VxBmpLoadRgba(const char* path) {
  VxBmp rec{};
  if (!bmp_read(path, &rec, 24)) return nullptr;
  uint8_t* img = VxBmpToRgba32(&rec);
  bmp_free(&rec);
  return img;
}

VxSurf* VxBmpLoadSurface(const char* path) {
  VxBmp rec{};
  if (!bmp_read(path, &rec)) return nullptr;
  VxSurf* s = VxSurfFromBitmap(&rec);
  // In 5-6-5 pixels this value is full green without red or blue.
  if (s) s->key = 0x07E0;
  bmp_free(&rec);
  return s;
}

VX_NS_END
