// Windows bitmaps from the user's release: the header checks, the decoded
// record, the widening of 24-bit pixels into RGBA images and 16-bit
// front-end surfaces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// A decoded bitmap: the pixel block (heap) holds stride x height bytes,
// bottom-up rows as stored.
struct VxSurf;

struct VxBmp {
  int32_t width, height, stride, planes, bits;
  uint8_t* pixels;
};

enum : int32_t { VX_BMP_MAX_SIDE = 4096, VX_BMP_HEADER = 54 };

// Checks a 54-byte header against a file of file_size bytes; bits is the
// depth the caller needs (0: any of 1, 4, 8, 16, 24, 32). Fills the record's
// sizes and gives the pixel offset; 0 for a header that is refused.
int32_t bmp_header_check(const uint8_t* header, uint64_t file_size, int32_t bits, VxBmp* rec, uint32_t* offset);
// Decodes a bitmap held in memory; pixels past the end are zero and noted
// with "bmp: short read". 1, or 0 with nothing allocated.
int32_t bmp_decode(const uint8_t* data, size_t size, int32_t bits, VxBmp* rec);
// Reads a bitmap file by DOS path; 0 when it cannot be opened or is refused.
int32_t bmp_read(const char* path, VxBmp* rec, int32_t bits = 0);
void bmp_free(VxBmp* rec);

// RGBA images (4 bytes a pixel, top row first); the loaders record the size
// in the tint state.
uint8_t* VxBmpLoadRgba(const char* path);
uint8_t* VxBmpToRgba32(const VxBmp* rec);
void VxBmpWiden24ToRgba(uint8_t* dst, const uint8_t* pixels, int32_t width, int32_t rows, int32_t stride);
// A 16-bit front-end surface with the colour key 0x07E0; null on failure.
VxSurf* VxBmpLoadSurface(const char* path);

VX_NS_END
