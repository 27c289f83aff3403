// Stored-block PNG writer with its own CRC-32 and Adler-32.
#include "platform/png/png.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct CrcTable {
  uint32_t v[256];
};

// Each entry is the remainder of one byte value after eight steps of the bit-reversed CRC-32
// polynomial, low bit first. For 128, seven shifts bring the set bit down to 1 and the eighth step
// yields 0xEDB88320.
constexpr CrcTable crc_build() {
  CrcTable t{};
  for (uint32_t n = 0; n < 256; n++) {
    uint32_t c = n;
    for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t.v[n] = c;
  }
  return t;
}

// Built at compile time, so writers on several threads share it safely.
constexpr CrcTable s_crc_table = crc_build();

// Running CRC-32 (pre- and post-conditioned by the caller).
uint32_t crc(uint32_t c, const uint8_t* p, size_t n) {
  // The running value carries over between calls, which lets chunk feed the type and the data
  // separately.
  for (size_t i = 0; i < n; i++) c = s_crc_table.v[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c;
}

void put_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// One chunk: length, type, data, CRC-32 over type and data.
bool chunk(FILE* f, const char* type, const uint8_t* data, size_t n) {
  uint8_t head[8];
  // The length field counts the data alone, without the type or the CRC.
  put_be32(head, uint32_t(n));
  memcpy(head + 4, type, 4);
  uint32_t c = crc(0xFFFFFFFFu, head + 4, 4);
  if (n) c = crc(c, data, n);
  uint8_t tail[4];
  put_be32(tail, c ^ 0xFFFFFFFFu);
  // IEND passes null data with length 0, so the data write is skipped then. A short write ends the
  // chain and returns false.
  return fwrite(head, 1, 8, f) == 8 && (n == 0 || fwrite(data, 1, n, f) == n) &&
         fwrite(tail, 1, 4, f) == 4;
}

}  // namespace

int32_t vxr_png_write(const char* path, const uint8_t* px, int32_t width, int32_t height,
                      int32_t stride, int32_t order) {
  // A chunk length is 31 bits; stay well inside it.
  if (!path || !px || width <= 0 || height <= 0 || width > 32768 || height > 32768) return 0;
  if (int64_t(stride) < int64_t(width) * 4) return 0;
  // Each row is a filter byte, 0 for unfiltered, followed by three bytes per pixel.
  const size_t row = size_t(width) * 3 + 1;
  const size_t raw_n = row * size_t(height);
  // A stored deflate block holds at most 65535 bytes, so this rounds up: 70000 bytes take two
  // blocks, of 65535 and 4465.
  const size_t blocks = raw_n / 65535 + (raw_n % 65535 != 0);
  // Two bytes of zlib header, five bytes of header per block and four of Adler-32. A 100 by 100
  // image has 301 * 100 = 30100 raw bytes in one block, 30111 in total.
  const size_t z_n = 2 + raw_n + 5 * blocks + 4;
  uint8_t* raw = static_cast<uint8_t*>(malloc(raw_n));
  uint8_t* z = static_cast<uint8_t*>(malloc(z_n));
  int32_t ok = 0;
  if (raw && z) {
    const int ri = order == 1 ? 2 : 0, bi = order == 1 ? 0 : 2;
    for (int32_t y = 0; y < height; y++) {
      const uint8_t* s = px + size_t(y) * size_t(stride);
      uint8_t* d = raw + size_t(y) * row;
      *d++ = 0;
      for (int32_t x = 0; x < width; x++, s += 4) {
        *d++ = s[ri];
        *d++ = s[1];
        *d++ = s[bi];
      }
    }
    uint8_t* o = z;
    *o++ = 0x78;
    *o++ = 0x01;
    uint32_t a = 1, b = 0;
    for (size_t at = 0; at < raw_n;) {
      // The block header is a last-block flag, then the length and its complement, both low byte
      // first.
      const size_t n = raw_n - at < 65535 ? raw_n - at : 65535;
      *o++ = at + n == raw_n ? 1 : 0;
      *o++ = uint8_t(n);
      *o++ = uint8_t(n >> 8);
      *o++ = uint8_t(~n);
      *o++ = uint8_t(~n >> 8);
      memcpy(o, raw + at, n);
      o += n;
      for (size_t i = 0; i < n; i++) {
        a = (a + raw[at + i]) % 65521;
        b = (b + a) % 65521;
      }
      at += n;
    }
    // Adler-32 covers the raw bytes, not the block headers, and is stored high byte first, unlike
    // the block lengths.
    put_be32(o, (b << 16) | a);
    if (FILE* f = fopen(path, "wb")) {
      static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
      uint8_t ihdr[13] = {};
      put_be32(ihdr, uint32_t(width));
      put_be32(ihdr + 4, uint32_t(height));
      // Bit depth 8 and colour type 2, RGB; the three zero bytes left are the standard compression
      // and filter methods and no interlacing.
      ihdr[8] = 8;
      ihdr[9] = 2;
      bool good = fwrite(sig, 1, 8, f) == 8 && chunk(f, "IHDR", ihdr, 13) &&
                  chunk(f, "IDAT", z, z_n) && chunk(f, "IEND", nullptr, 0);
      // The close comes first in the expression so that it runs even after a failed write, and
      // because buffered data may fail only when it is flushed here.
      good = (fclose(f) == 0) && good;
      ok = good ? 1 : 0;
    }
  }
  free(raw);
  free(z);
  return ok;
}
