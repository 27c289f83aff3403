// The PNG writer's files, read back by an independent decoder: chunk CRCs
// through zlib's crc32, the image through zlib's inflate.
#include "platform/png/png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// What read_png takes from one file: w and h from IHDR, idat the compressed bytes, raw the
// inflated rows, each a filter byte and then three bytes per pixel. block_lens and block_final
// hold one entry per stored block, in file order.
struct Png {
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> idat, raw;
  std::vector<size_t> block_lens;
  std::vector<int> block_final;
};

// The cast keeps the shift by 24 unsigned; as an int, a byte of 0x80 or more would reach the sign
// bit.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The process id keeps test processes that run at once apart. Within one process the same name
// gives the same path again.
std::string tmp_path(const char* name) {
  const char* d = getenv("TMPDIR");
  return std::string(d ? d : "/tmp") + "/hv_png_" + std::to_string(getpid()) + "_" + name;
}

// Reads the file, checks signature, chunk order and every CRC, inflates the
// image and walks the stored blocks.
Png read_png(const std::string& path) {
  Png out;
  FILE* f = fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  std::vector<uint8_t> b;
  if (f) {
    // An int, so that a 0xFF byte stays distinct from EOF.
    int c;
    while ((c = fgetc(f)) != EOF) b.push_back(uint8_t(c));
    fclose(f);
  }
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  EXPECT_GE(b.size(), 8u);
  EXPECT_EQ(memcmp(b.data(), sig, 8), 0);
  std::vector<std::string> types;
  // Each chunk is a 4-byte length, a 4-byte type, n data bytes and a 4-byte CRC, hence 12 bytes
  // beyond the data.
  for (size_t at = 8; at + 12 <= b.size();) {
    const uint32_t n = be32(&b[at]);
    EXPECT_LE(at + 12 + n, b.size());
    const std::string type(reinterpret_cast<const char*>(&b[at + 4]), 4);
    // The CRC covers the type and the data but not the length field, so it runs over 4 + n bytes
    // from the type on.
    const uint32_t want = uint32_t(crc32(0, &b[at + 4], 4 + n));
    EXPECT_EQ(be32(&b[at + 8 + n]), want) << type;
    if (type == "IHDR") {
      out.w = be32(&b[at + 8]);
      out.h = be32(&b[at + 12]);
      EXPECT_EQ(b[at + 16], 8);
      EXPECT_EQ(b[at + 17], 2);
    }
    if (type == "IDAT") out.idat.assign(&b[at + 8], &b[at + 8] + n);
    types.push_back(type);
    at += 12 + n;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  const size_t raw_n = (size_t(out.w) * 3 + 1) * out.h;
  // One byte more than the header calls for, so an image one byte too long still inflates and
  // shows up in the size of raw.
  out.raw.resize(raw_n + 1);
  uLongf got = out.raw.size();
  EXPECT_EQ(uncompress(out.raw.data(), &got, out.idat.data(), out.idat.size()), Z_OK);
  out.raw.resize(got);
  // Starts past the 2-byte zlib header and stops before the 4-byte Adler-32. A stored block has 5
  // bytes in front of its data: the flag byte, the length and its complement, both low byte first.
  for (size_t at = 2; at + 5 <= out.idat.size() - 4;) {
    const size_t n = out.idat[at + 1] | out.idat[at + 2] << 8;
    // The second length field is the ones' complement of the first: a length of 1 is paired with
    // 0xFFFE.
    EXPECT_EQ(uint16_t(n ^ 0xFFFF), uint16_t(out.idat[at + 3] | out.idat[at + 4] << 8));
    out.block_final.push_back(out.idat[at] & 1);
    out.block_lens.push_back(n);
    at += 5 + n;
  }
  remove(path.c_str());
  return out;
}

TEST(Png, OnePixelInBothOrders) {
  const uint8_t px[4] = {0x11, 0x22, 0x33, 0xFF};
  for (int order : {0, 1}) {
    const std::string p = tmp_path("one.png");
    ASSERT_EQ(vxr_png_write(p.c_str(), px, 1, 1, 4, order), 1);
    const Png g = read_png(p);
    EXPECT_EQ(g.w, 1u);
    EXPECT_EQ(g.h, 1u);
    // The leading 0 is the row's filter byte. The source's fourth byte, 0xFF, is dropped in both
    // orders.
    const std::vector<uint8_t> want =
        order ? std::vector<uint8_t>{0, 0x33, 0x22, 0x11} : std::vector<uint8_t>{0, 0x11, 0x22, 0x33};
    EXPECT_EQ(g.raw, want);
  }
}

TEST(Png, StoredBlocksSplitAt65535Bytes) {
  struct Case {
    int w, h;
    std::vector<size_t> lens;
  };
  // (3w + 1) * h raw bytes: 85 * 771 = 65,535 and 4 * 16,384 = 65,536.
  const Case cases[] = {{28, 771, {65535}}, {1, 16384, {65535, 1}}, {85, 256, {65535, 1}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> px(size_t(c.w) * c.h * 4 + 8);
    // i * 7 alone repeats every 256 bytes; the shifted term changes the pattern every 512, so
    // distant rows differ.
    for (size_t i = 0; i < px.size(); i++) px[i] = uint8_t(i * 7 + (i >> 9));
    const int stride = c.w * 4;
    const std::string p = tmp_path("split.png");
    ASSERT_EQ(vxr_png_write(p.c_str(), px.data(), c.w, c.h, stride, 0), 1);
    const Png g = read_png(p);
    EXPECT_EQ(g.block_lens, c.lens) << c.w << "x" << c.h;
    // Must stop the test on a mismatch, since back() needs at least one block.
    ASSERT_EQ(g.block_final.size(), c.lens.size());
    EXPECT_EQ(g.block_final.back(), 1);
    if (g.block_final.size() > 1) {
      EXPECT_EQ(g.block_final[0], 0);
    }
    const size_t raw_n = size_t(c.w * 3 + 1) * c.h;
    // Zlib header, rows, 5 bytes per block and Adler-32: for 1 x 16384 that is 2 + 65,536 + 10 + 4
    // = 65,552.
    EXPECT_EQ(g.idat.size(), 2 + raw_n + 5 * c.lens.size() + 4);
    ASSERT_EQ(g.raw.size(), raw_n);
    // Spot-check the last pixel of the last row against the source.
    const uint8_t* s = &px[(size_t(c.h - 1) * stride) + size_t(c.w - 1) * 4];
    EXPECT_EQ(g.raw[raw_n - 3], s[0]);
    EXPECT_EQ(g.raw[raw_n - 1], s[2]);
  }
}

TEST(Png, RowStrideAndRefusals) {
  // 2 x 2 with 4 bytes of padding per row; order 1 swaps red and blue.
  const uint8_t px[24] = {1, 2, 3, 0, 4, 5, 6, 0, 9, 9, 9, 9, 7, 8, 9, 0, 10, 11, 12, 0, 9, 9, 9, 9};
  const std::string p = tmp_path("stride.png");
  ASSERT_EQ(vxr_png_write(p.c_str(), px, 2, 2, 12, 1), 1);
  // Each row begins with a filter 0, and the padding 9s after each source row are skipped.
  EXPECT_EQ(read_png(p).raw, (std::vector<uint8_t>{0, 3, 2, 1, 6, 5, 4, 0, 9, 8, 7, 12, 11, 10}));
  EXPECT_EQ(vxr_png_write(p.c_str(), px, 0, 2, 12, 1), 0);
  // Two pixels of 4 bytes need a stride of at least 8.
  EXPECT_EQ(vxr_png_write(p.c_str(), px, 2, 2, 4, 1), 0);
  EXPECT_EQ(vxr_png_write("/nonexistent-folder/x.png", px, 2, 2, 12, 1), 0);
  EXPECT_EQ(vxr_png_write(p.c_str(), nullptr, 2, 2, 12, 1), 0);
}

#ifdef __linux__
TEST(Png, FullDiskIsAFailure) {
  const uint8_t px[4] = {};
  if (FILE* f = fopen("/dev/full", "wb")) {
    fclose(f);
    // The device opens normally but refuses the data with a disk-full error, so the result must
    // reflect the writing and not just the opening.
    EXPECT_EQ(vxr_png_write("/dev/full", px, 1, 1, 4, 0), 0);
  }
}
#endif

}  // namespace
