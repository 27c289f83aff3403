// The effects' WAV reader.
#include "gameb/race/wav.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gameb/platform/dospath.h"

// Reads a WAV file whole into memory, walks its RIFF chunks and hands back separate copies of the
// format block and the sample data. VxWavLoad does the file work and frees the image after
// vx_wav_parse has copied from it. The outputs are cleared first and set only after the last
// check, so a failure leaves them null and zero.
VX_NS_BEGIN

namespace {
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Walks the chunks from byte 12 to the first with the identifier; returns
// the offset of its header, or -1 when the walk passes the bound.
int64_t find_chunk(const uint8_t* file, uint32_t bound, const char* id) {
  uint64_t off = 12;
  for (;;) {
    // The offset is 64 bits wide, so a huge chunk size runs past the bound instead of wrapping
    // round to an earlier chunk.
    if (off + 8 > bound) return -1;
    if (memcmp(file + off, id, 4) == 0) return int64_t(off);
    const uint32_t size = le32(file + off + 4);
    // RIFF pads chunks to an even length: a size of 5 advances 8 + 5 + 1 = 14 bytes.
    off += 8 + uint64_t(size) + (size & 1);
  }
}
}  // namespace

int32_t vx_wav_parse(const uint8_t* file, uint32_t n, uint8_t** pcm, uint32_t* size, uint8_t** format) {
  *pcm = nullptr;
  *format = nullptr;
  *size = 0;
  if (n < 8) return VX_WAV_NO_CHUNK;
  if (n < 12 || memcmp(file, "RIFF", 4) != 0 || memcmp(file + 8, "WAVE", 4) != 0) return VX_WAV_BAD_FORM;
  const uint64_t riff = uint64_t(le32(file + 4)) + 8;
  // The smaller of the size the header claims and the bytes really present limits every later
  // read.
  const uint32_t bound = riff < n ? uint32_t(riff) : n;
  if (bound < 20) return VX_WAV_NO_CHUNK;

  const int64_t fmt = find_chunk(file, bound, "fmt ");
  if (fmt < 0) return VX_WAV_NO_CHUNK;
  const uint32_t fmt_size = le32(file + fmt + 4);
  const uint64_t fmt_data = uint64_t(fmt) + 8;
  const uint64_t fmt_end = fmt_data + fmt_size < bound ? fmt_data + fmt_size : bound;
  if (fmt_size < 16 || fmt_data + 16 > fmt_end) return VX_WAV_BAD_FORM;
  uint16_t extra = 0;
  // Format tag 1 is plain PCM, which has no extra size field; bytes after its first 16 are
  // ignored.
  if (le16(file + fmt_data) != 1) {
    if (fmt_data + 18 > fmt_end) return VX_WAV_BAD_FORM;
    extra = le16(file + fmt_data + 16);
    if (fmt_data + 18 + extra > fmt_end) return VX_WAV_BAD_FORM;
  }
  uint8_t* f = static_cast<uint8_t*>(malloc(18u + extra));
  if (!f) return VX_WAV_NO_MEMORY;
  memcpy(f, file + fmt_data, 16);
  f[16] = uint8_t(extra);
  f[17] = uint8_t(extra >> 8);
  if (extra) memcpy(f + 18, file + fmt_data + 18, extra);

  // The walk starts again at byte 12, so a data chunk ahead of the format chunk is found too.
  const int64_t data = find_chunk(file, bound, "data");
  if (data < 0) {
    free(f);
    return VX_WAV_NO_CHUNK;
  }
  const uint32_t data_size = le32(file + data + 4);
  if (uint64_t(data) + 8 + data_size > bound) {
    free(f);
    return VX_WAV_SHORT_DATA;
  }
  // malloc(0) may return null, which would pass for a lack of memory when the data chunk is empty.
  uint8_t* p = static_cast<uint8_t*>(malloc(data_size ? data_size : 1));
  if (!p) {
    free(f);
    return VX_WAV_NO_MEMORY;
  }
  memcpy(p, file + data + 8, data_size);
  *pcm = p;
  *size = data_size;
  *format = f;
  return 0;
}

int32_t VxWavLoad(const char* path, uint32_t* size, uint8_t** format, uint8_t** pcm) {
  *pcm = nullptr;
  *format = nullptr;
  *size = 0;
  FILE* fp = path ? vx_fopen(path, "rb") : nullptr;
  if (!fp) return VX_WAV_NO_FILE;
  // Stays the result when a seek or the read fails or comes up short.
  int32_t rc = VX_WAV_NO_FILE;
  long n = -1;
  if (fseek(fp, 0, SEEK_END) == 0) n = ftell(fp);
  if (n >= 0 && n <= 0x7FFFFFFF && fseek(fp, 0, SEEK_SET) == 0) {
    uint8_t* file = static_cast<uint8_t*>(malloc(size_t(n) + 1));
    if (!file) {
      rc = VX_WAV_NO_MEMORY;
    } else {
      if (fread(file, 1, size_t(n), fp) == size_t(n)) rc = vx_wav_parse(file, uint32_t(n), pcm, size, format);
      free(file);
    }
  }
  fclose(fp);
  return rc;
}

VX_NS_END
