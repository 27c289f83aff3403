// The interface memory arena, the paint-shop images, the clear list, the
// quicksort's order of equal elements and the random generator.
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_mem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "tests/fixtures/packed_file.h"

using namespace HLV_NS;

namespace {

// Exercises the interface arena, the code that carves image buffers from it, the clear list, the
// sort and the random generator. The fixture stands a zeroed 64 KiB buffer in for the cartridge:
// place() packs bytes into it and returns the cartridge address that image descriptors then carry.
// Base set-up runs first, then the data pointers and transfer queue, and last the arena reset, so
// a test starts at the arena's base. Sort and random tests need none of this and run without the
// fixture.
class VxMem : public Engine {
 protected:
  std::vector<u8> file_ = std::vector<u8>(0x10000, 0);

  void SetUp() override {
    Engine::SetUp();
    hlv_romdata = file_.data();
    hlv_romdata_end = file_.data() + file_.size();
    hlv_mq_init(&D_80319F88, D_80319FA0, HLV_DMA_SLOTS);  // the scheduler's own array
    D_80272D40 = D_80272D44 = 0;
    VxIfaceMemReset();
  }
  // The pointers lead into file_, which dies with the fixture, so they are cleared before they can
  // dangle.
  void TearDown() override { hlv_romdata = hlv_romdata_end = nullptr; }

  // A packed file of data at a cartridge offset.
  u32 place(u32 at, const std::vector<u8>& data) {
    // The caller picks offsets so that the packed bytes end inside file_ and do not overlap an
    // earlier file.
    const std::vector<u8> p = packed_file(data);
    std::memcpy(&file_[at], p.data(), p.size());
    return HLV_CART_BASE + at;
  }
};

}  // namespace

TEST_F(VxMem, AllocationsAlignMarkAndRelease) {
  // A request of 3 takes 8 bytes, so the next block starts at 0x80096408. Releasing to a mark
  // makes the following request reuse the same address.
  EXPECT_EQ(VxIfaceMemAlloc(3), 0x80096400u);
  EXPECT_EQ(VxIfaceMemAlloc(5), 0x80096408u);
  const u32 mark = VxIfaceMemMark();
  const u32 a = VxIfaceMemAlloc(100);
  VxIfaceMemRelease(mark);
  EXPECT_EQ(VxIfaceMemAlloc(100), a);
}

TEST_F(VxMem, OverflowAndWrapAreRefusedWithAMessage) {
  // Leaves the next free address at 0x800D3FF8 with the limit at 0x800D4000: 16 bytes do not fit,
  // 8 do.
  ASSERT_NE(VxIfaceMemAlloc(VX_IFACE_LIMIT - VX_IFACE_BASE - 8), 0u) << "up to 8 bytes before the limit";
  const u32 at = VxIfaceMemMark();
  EXPECT_EQ(VxIfaceMemAlloc(16), 0u);
  EXPECT_EQ(last_fatal(), "Insufficient interface memory (need 16, have 8)");
  EXPECT_EQ(VxIfaceMemMark(), at) << "a refused request takes nothing";
  EXPECT_EQ(VxIfaceMemAlloc(8), 0x800D3FF8u) << "exactly to the limit fits";

  VxIfaceMemReset();
  // Added to the base this gives 0x800963F8, which is below the limit, so comparing the end
  // address alone would accept it.
  EXPECT_EQ(VxIfaceMemAlloc(0xFFFFFFF8u), 0u) << "a size that would wrap 32 bits";
  EXPECT_EQ(VxIfaceMemMark(), VX_IFACE_BASE);

  VxIfaceMemRelease(0x80000000u);  // a mark outside the arena
  EXPECT_EQ(VxIfaceMemAlloc(8), 0u);
}

TEST_F(VxMem, PaintShopImagesUnpackIntoTheArenaOrAreSkipped) {
  // Width x height x 2 bytes a pixel is 16. The values run from 0x40 to 0x4F, so a single unpacked
  // byte shows up against zeroed memory.
  std::vector<u8> px(4 * 2 * 2);
  for (size_t i = 0; i < px.size(); ++i) px[i] = u8(0x40 + i);
  D_8028D0B0 = VxImage{};
  D_8028D0B0.rom = place(0x100, px);
  D_8028D0B0.bits = 16;
  D_8028D0B0.width = 4;
  D_8028D0B0.height = 2;
  D_8028D0E0 = D_8028D0B0;
  D_8028D0E0.width = 8;  // 32 bytes asked, 16 packed: a mismatch

  VxPaintShopMemInit();
  EXPECT_EQ(D_8028D0B0.pixels, VX_IFACE_BASE);
  EXPECT_EQ(std::memcmp(hlv_ptr32(D_8028D0B0.pixels), px.data(), px.size()), 0);
  // The mismatched image still takes the 32 bytes its descriptor asks for, which puts the work
  // buffer at 16 + 32 = 48.
  EXPECT_EQ(D_8028D0E0.pixels, VX_IFACE_BASE + 16);
  EXPECT_EQ(last_fatal(), "Paint shop image size mismatch (16 vs. 32)");
  const u8* second = static_cast<const u8*>(hlv_ptr32(D_8028D0E0.pixels));
  EXPECT_TRUE(std::all_of(second, second + 32, [](u8 b) { return b == 0; })) << "not unpacked";
  EXPECT_EQ(D_80272500[0], hlv_ptr32(VX_IFACE_BASE + 48));
  EXPECT_EQ(VxIfaceMemMark(), VX_IFACE_BASE + 48 + VX_PAINT_WORK);

  VxIfaceMemReset();
  VxDecalMemInit();
  EXPECT_EQ(D_8028DB80[0], hlv_ptr32(VX_IFACE_BASE));
  // The decal buffer is taken first here, so the image lands behind it instead of at the base.
  EXPECT_EQ(D_8028D0B0.pixels, VX_IFACE_BASE + VX_DECAL_BUF);
}

TEST_F(VxMem, ClearListZeroesItsRangesInsideTheImage) {
  u8* a = hlv_rdram + 0x100000;
  std::memset(a, 0xEE, 64);
  // Pairs of address and length. The fourth range would end at 0x80800008, 8 bytes beyond the
  // image, and is dropped whole rather than clipped, which the 0x11 bytes below show.
  const u32 list[] = {
      0x80100000u, 8,            // cleared
      0x80100010u, 0,            // nothing
      0x80100020u, 0xFFFFFFF0u,  // a negative length: nothing
      0x807FFFF8u, 16,           // passes the image's end: skipped
      0x80100030u, 4,            // cleared
      0,           0,            // the end
      0x80100038u, 4,            // after the end: left alone
  };
  std::memcpy(D_8028B834, list, sizeof list);
  std::memset(hlv_rdram + 0x7FFFF8, 0x11, 8);
  VxClearList();
  EXPECT_TRUE(std::all_of(a, a + 8, [](u8 b) { return b == 0; }));
  EXPECT_EQ(a[8], 0xEE);
  EXPECT_EQ(a[0x20], 0xEE);
  EXPECT_TRUE(a[0x30] == 0 && a[0x33] == 0 && a[0x34] == 0xEE);
  EXPECT_EQ(a[0x38], 0xEE);
  EXPECT_EQ(hlv_rdram[0x7FFFF8], 0x11);
}

namespace {

// Only key is compared; tag tells equal elements apart, so their final order can be read.
struct tagged {
  u16 key;
  char tag;
  char pad;
};
s32 by_key(const void* a, const void* b) {
  // Both keys are widened to 32 bits first, so the difference cannot overflow.
  return s32(static_cast<const tagged*>(a)->key) - s32(static_cast<const tagged*>(b)->key);
}
template <size_t N>
struct rec {
  u8 key;
  u8 rest[N - 1];
};
template <size_t N>
s32 by_first(const void* a, const void* b) {
  return s32(static_cast<const rec<N>*>(a)->key) - s32(static_cast<const rec<N>*>(b)->key);
}

template <size_t N>
void sort_records(u32 count) {
  // The fixed seed repeats the same keys on every run. The rest of a record is derived from its
  // key (0x10 gives 0x11, 0x12, 0x13 and so on), so bytes left behind by a swap are noticed.
  std::mt19937 rng(7);
  std::vector<rec<N>> v(count);
  for (rec<N>& r : v) {
    r.key = u8(rng());
    for (size_t i = 1; i < N; ++i) r.rest[i - 1] = u8(r.key ^ i);
  }
  VxQsort(v.data(), count, N, by_first<N>);
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) {
      ASSERT_LE(v[i - 1].key, v[i].key) << "size " << N << " at " << i;
    }
    for (size_t k = 1; k < N; ++k) ASSERT_EQ(v[i].rest[k - 1], u8(v[i].key ^ k)) << "records move whole";
  }
}

std::string tags(const std::vector<tagged>& v) {
  std::string s;
  for (const tagged& t : v) s += t.tag;
  return s;
}

}  // namespace

TEST(VxQsort, EqualElementsTakeTheOrderOfItsWork) {
  std::vector<tagged> v;
  for (char c = 'A'; c <= 'H'; ++c) v.push_back({7, c, 0});
  VxQsort(v.data(), u32(v.size()), sizeof(tagged), by_key);
  // The first element ends up last although the keys are equal: the sort is not stable, and this
  // exact order is pinned.
  EXPECT_EQ(tags(v), "BCDEFGHA");

  // Twelve elements are partitioned first (the middle one is the pivot),
  // then each part is selection-sorted: equal keys end as that work leaves them.
  std::vector<tagged> w;
  const u16 keys[12] = {3, 1, 2, 1, 3, 2, 1, 3, 2, 2, 1, 3};
  for (int i = 0; i < 12; ++i) w.push_back({keys[i], char('a' + i), 0});
  VxQsort(w.data(), 12, sizeof(tagged), by_key);
  for (int i = 1; i < 12; ++i) ASSERT_LE(w[i - 1].key, w[i].key);
  EXPECT_EQ(tags(w), "gbdkficjaehl");
}

TEST(VxQsort, SortsAnySizeByWordsHalvesOrBytes) {
  sort_records<8>(1000);
  sort_records<6>(500);
  sort_records<5>(300);
  sort_records<1>(50);
  tagged one = {1, 'x', 0};
  VxQsort(&one, 1, sizeof one, by_key);  // nothing to do
  EXPECT_EQ(one.tag, 'x');
}

TEST(VxRand, TwentySevenBitStateAndRecordHalf) {
  VxRandSeed(1);
  EXPECT_EQ(VxRandStep(), 16807u);
  // 16807 x 16807 is 282475249; its low 27 bits are 14039793.
  EXPECT_EQ(VxRandStep(), 14039793u);
  const u16 rec[2] = {0xFFFF, 0xBEEF};
  EXPECT_EQ(VxRecHalf1(rec), 0xBEEFu);
  EXPECT_EQ(VxRecHalf1Dup(rec), 0xBEEFu);
}
