// The generated lift of a small synthetic manifest, and the generator's
// refusal of bad manifests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/gameb/platform/lift_case.h"
#include "tests/gameb/platform/run.h"

// The natives defined here are the targets of a generated lift, which copies plain values out of a
// 32-bit image and sets pointers to native addresses. The first test runs the lift over a
// hand-filled image and the second walks the maps from image addresses to natives. The last runs
// the generator program on bad manifests and looks for its message. Image addresses become buffer
// offsets by taking away VX_IMG_BASE.
VX_NS_BEGIN
namespace liftcase {
int32_t lc_word;
uint8_t lc_bytes[6];
float lc_float;
int32_t lc_float_word;
uint8_t lc_zero[16];
int32_t (*lc_table[3])(void);
const char* lc_textp[1];
char lc_text[8] = "abcdefg";
LcRec lc_rec;
LcLink lc_recs[3];
int32_t lc_fn_a(void) { return 1; }
int32_t lc_fn_b(void) { return 2; }
}  // namespace liftcase
VX_NS_END

using VX_NS::VX_IMG_BASE;
using VX_NS::VX_IMG_SIZE;
using VX_NS::VxFnAddr;
using namespace VX_NS::liftcase;

namespace {

void put32(std::vector<uint8_t>& img, uint32_t addr, uint32_t v) { memcpy(&img[addr - VX_IMG_BASE], &v, 4); }

TEST(LiftCase, GeneratedLiftCopiesAndWidens) {
  // The pointer words are never written, so they stay 0xEEEEEEEE. The pointers checked below must
  // therefore come from the manifest and not from the image.
  std::vector<uint8_t> img(VX_IMG_SIZE, 0xEE);
  put32(img, 0x10077000, 0x11223344);
  for (int i = 0; i < 6; ++i) img[4 + i] = uint8_t(0xA0 + i);
  float f = 2.5f;
  memcpy(&img[0x3000], &f, 4);
  put32(img, 0x10077200, 77);
  // The low half is stored first, so flags reads 0xAAAA and both pad bytes read 0xBB.
  put32(img, 0x1007720C, 0xBBBBAAAA);  // flags, then the pad bytes
  // A record takes 8 bytes in the image, a 4-byte id and a 4-byte pointer, whatever the native
  // size of LcLink is.
  for (int i = 0; i < 3; ++i) put32(img, 0x10077300 + 8 * i, uint32_t(100 + i));
  memset(lc_zero, 0x5A, sizeof lc_zero);

  vx_data_lift_run(img.data());

  EXPECT_EQ(lc_word, 0x11223344);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lc_bytes[i], 0xA0 + i);
  EXPECT_EQ(lc_float, 2.5f);
  EXPECT_EQ(lc_zero[0], 0x5A);  // zero-initialised variables are not touched
  EXPECT_EQ(lc_table[0], &lc_fn_a);
  EXPECT_EQ(lc_table[1], &lc_fn_b);
  EXPECT_EQ(lc_table[2], nullptr);
  EXPECT_EQ(lc_textp[0], lc_text + 2);
  EXPECT_EQ(lc_rec.count, 77);
  EXPECT_EQ(lc_rec.text, lc_text);
  EXPECT_EQ(lc_rec.handler, &lc_fn_b);
  EXPECT_EQ(lc_rec.flags, 0xAAAA);
  EXPECT_EQ(lc_rec.pad[0], 0xBB);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lc_recs[i].id, 100 + i);
  EXPECT_EQ(lc_recs[0].next, &lc_word);
  EXPECT_EQ(lc_recs[1].next, nullptr);
  EXPECT_EQ(lc_recs[2].next, &lc_float_word);
}

TEST(LiftCase, MapsAreSortedAndEndWithAZeroEntry) {
  struct Want {
    uint32_t addr;
    const void* native;
    uint32_t size;
  };
  // Sizes count image bytes with 4-byte pointers, not native ones: lc_table is 3 * 4 = 12, lc_rec
  // is 4 + 4 + 4 + 2 + 2 = 16 and lc_recs is 3 * 8 = 24.
  const Want dump[] = {{0x10077000, &lc_word, 4},    {0x10077004, lc_bytes, 6}, {0x10077100, lc_table, 12},
                       {0x10077110, lc_textp, 4},    {0x10077200, &lc_rec, 16}, {0x10077300, lc_recs, 24},
                       {0x1007A000, &lc_float, 4},   {0x11000000, lc_zero, 16}};
  size_t n = 0;
  for (; g_vxDumpMap[n].native; ++n) {
    // Stops before dump is read past its end if the map has more entries than expected.
    ASSERT_LT(n, std::size(dump));
    EXPECT_EQ(g_vxDumpMap[n].addr, dump[n].addr) << n;
    EXPECT_EQ(g_vxDumpMap[n].native, dump[n].native) << n;
    EXPECT_EQ(g_vxDumpMap[n].size, dump[n].size) << n;
  }
  EXPECT_EQ(n, std::size(dump));
  EXPECT_EQ(g_vxDumpMap[n].addr, 0u);

  // Each pointer slot has an entry, also those that the lift leaves null, such as lc_table[2] and
  // lc_recs[1].next. The size is not used in this list.
  const Want ptrs[] = {{0x10077100, &lc_table[0], 0}, {0x10077104, &lc_table[1], 0}, {0x10077108, &lc_table[2], 0},
                       {0x10077110, &lc_textp[0], 0}, {0x10077204, &lc_rec.text, 0}, {0x10077208, &lc_rec.handler, 0},
                       {0x10077304, &lc_recs[0].next, 0}, {0x1007730C, &lc_recs[1].next, 0},
                       {0x10077314, &lc_recs[2].next, 0}};
  for (n = 0; g_vxPtrMap[n].native; ++n) {
    ASSERT_LT(n, std::size(ptrs));
    EXPECT_EQ(g_vxPtrMap[n].addr, ptrs[n].addr) << n;
    EXPECT_EQ(g_vxPtrMap[n].native, ptrs[n].native) << n;
  }
  EXPECT_EQ(n, std::size(ptrs));

  // The order follows the address, so lc_fn_b at 0x10000800 comes before the entry at 0x10001000.
  ASSERT_EQ(g_vxFnMap[0].addr, 0x10000800u);
  EXPECT_EQ(g_vxFnMap[0].fn, reinterpret_cast<VxFnAddr>(&lc_fn_b));
  EXPECT_EQ(g_vxFnMap[1].addr, 0x10001000u);
  EXPECT_EQ(g_vxFnMap[2].fn, nullptr);
}

TEST(LiftGenerator, RefusesBadManifestsWithTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"data 0x10000000 4 below", ":1: below does not lie inside the data image"},
      {"# fine\ndata 0x100BCDFE 4 past_end", ":2: past_end does not lie inside the data image"},
      {"frob 1 2", ":1: unknown line kind: frob"},
      {"data 0x10077000 4 1name", ":1: not a name: 1name"},
      {"data 0x10077000 four x", ":1: not a 32-bit number: four"},
      {"data 0x10077000 4", ":1: data: too few words"},
      {"records 0x10077000 3 r a=x|y", ":1: field a needs 1 or 3 targets"},
      {"ptrs 0x10077000 t a;b", ":1: not a pointer target: a;b"},
      {"data 0x10077000 4 a\ndata 0x10077010 4 a", ":2: a is listed twice"},
  };
  std::string dir = make_temp_dir();
  for (const Case& c : cases) {
    std::string manifest = dir + "/bad.manifest";
    // Each case overwrites the same manifest, and strlen keeps the terminating null out of the
    // file.
    write_file(manifest, c.text, strlen(c.text));
    RunResult r = run_program(VX_LIFTGEN, {manifest, dir + "/out.cpp"}, {}, 20000);
    EXPECT_EQ(r.status, 1) << c.text;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.text << " gave: " << r.err;
  }
  remove_tree(dir);
}

}  // namespace
