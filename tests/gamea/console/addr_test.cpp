// The console address model and the data-segment lift, on synthetic tables.
#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace HLV_NS;

namespace {

void* g_arr[6];
void fn_a() {}
void fn_b() {}

// Resets the image and installs tables built from rows.
void use_rows(std::vector<hlv_manifest_row> rows) {
  memset(hlv_rdram, 0, sizeof hlv_rdram);
  memset(hlv_natpage, 0, sizeof hlv_natpage);
  hlv_tables_install(hlv_tables_from_rows(rows.data(), u32(rows.size())));
  hlv_addr_init();
}

const u32 kArr = HLV_DATA_START + 0x100;  // console footprint of g_arr

std::vector<hlv_manifest_row> array_rows() {
  return {{'N', kArr, 6, 0, 0, g_arr}};
}

void put_be32(u8* p, u32 v) {
  p[0] = u8(v >> 24); p[1] = u8(v >> 16); p[2] = u8(v >> 8); p[3] = u8(v);
}

}  // namespace

TEST(HlvAddr, MirrorsAndPhysicalRangeMeetInOneByte) {
  use_rows({});
  for (u32 x : {0u, 0x1234u, 0x7FFFFFu}) {
    u8* p = static_cast<u8*>(hlv_ptr32(0x80000000u + x));
    EXPECT_EQ(p, hlv_rdram + x);
    EXPECT_EQ(hlv_ptr32(0xA0000000u + x), p);
    if (x) {
      EXPECT_EQ(hlv_ptr32(x), p);
    }
    EXPECT_EQ(hlv_addr32(p), 0x80000000u + x);
  }
  EXPECT_EQ(hlv_ptr32(0), nullptr);
  EXPECT_EQ(hlv_addr32(nullptr), 0u);
}

TEST(HlvAddr, ConvertedArrayGivesHostSlotsBothWays) {
  use_rows(array_rows());
  EXPECT_EQ(hlv_ptr32(kArr), &g_arr[0]);
  EXPECT_EQ(hlv_ptr32(kArr + 20), &g_arr[5]);
  EXPECT_EQ(hlv_addr32(&g_arr[3]), kArr + 12);
  // Past the last entry, or off the 4-byte grid: the image itself.
  EXPECT_EQ(hlv_ptr32(kArr + 24), hlv_rdram + ((kArr + 24) & 0x7FFFFF));
  EXPECT_EQ(hlv_ptr32(kArr + 2), hlv_rdram + ((kArr + 2) & 0x7FFFFF));
  // Another address on a flagged page still resolves into the image.
  EXPECT_EQ(hlv_ptr32(kArr - 4), hlv_rdram + ((kArr - 4) & 0x7FFFFF));
}

TEST(HlvAddr, HostPointersGoOutThroughWindows) {
  use_rows({});
  auto block = std::make_unique<u8[]>(64);
  u32 a = hlv_addr32(block.get());
  EXPECT_GE(a, 0x20000000u);
  EXPECT_LT(a, 0x80000000u);
  EXPECT_EQ(hlv_ptr32(a), block.get());
  u32 b = hlv_addr32(block.get() + 40);
  EXPECT_EQ(b >> 24, a >> 24) << "same 16 MB region, same window";
  EXPECT_EQ(hlv_ptr32(b), block.get() + 40);
  // A host function outside the table goes out the same way.
  u32 f = hlv_fnaddr(&fn_b);
  EXPECT_EQ(hlv_fn(f), &fn_b);
}

TEST(HlvAddr, FunctionTableBisection) {
  const hlv_fn_entry rows[] = {{0x80200400u, &fn_b}, {0x80200100u, &fn_a}};
  hlv_fns_add(rows, 2);
  use_rows({});
  EXPECT_EQ(hlv_fn(0x80200100u), &fn_a);
  EXPECT_EQ(hlv_fn(0x80200400u), &fn_b);
  EXPECT_EQ(hlv_fnaddr(&fn_b), 0x80200400u);
  EXPECT_EQ(hlv_fn(0), nullptr);
  EXPECT_EQ(hlv_fnaddr(nullptr), 0u);
}

TEST(HlvAddrDeathTest, UnknownAddressesStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  use_rows({});
  EXPECT_DEATH(hlv_fn(0x80200200u), "hlv: no function at 80200200");
  EXPECT_DEATH(hlv_fn(0x10000000u), "hlv: no function at 10000000");
  EXPECT_DEATH(hlv_ptr32(0x90000000u), "hlv: no memory at 90000000");
  EXPECT_DEATH(hlv_ptr32(0x7E000010u), "hlv: no memory at 7E000010");  // unclaimed window
}

TEST(HlvAddr, SpanStaysInsideTheImage) {
  use_rows({});
  EXPECT_EQ(hlv_rdram_span(0x807FFFF0u, 16), hlv_rdram + 0x7FFFF0);
  EXPECT_EQ(hlv_rdram_span(0x807FFFF0u, 17), nullptr);
  EXPECT_EQ(hlv_rdram_span(0xA07FFFFFu, 2), nullptr);
  EXPECT_EQ(hlv_rdram_span(0x00000010u, 4), hlv_rdram + 0x10);
  EXPECT_EQ(hlv_rdram_span(0x90000000u, 1), nullptr);
  EXPECT_EQ(hlv_rdram_span(0x80000000u, 0xFFFFFFFFu), nullptr);
}

TEST(HlvLift, SegmentRunsAndPointerArrays) {
  // Data file: the segment, then some more bytes. Object 1 at +0x00: a u32,
  // a u16 described twice, then text. Array of 6 at +0x100; the object an
  // entry points to at +0x200 has one u32 run.
  std::vector<u8> file(HLV_DATA_SIZE + 64, 0);
  put_be32(&file[0x00], 0x11223344);
  file[0x04] = 0xAB; file[0x05] = 0xCD;
  memcpy(&file[0x08], "TEXT", 4);
  put_be32(&file[0x100], 0);                       // null stays null
  put_be32(&file[0x104], 7);                       // small integer stays a value
  put_be32(&file[0x108], HLV_DATA_START + 0x200);  // pointer into the segment
  put_be32(&file[0x10C], 0x80200100u);             // code address: a function
  put_be32(&file[0x110], HLV_DATA_START + 0x200);  // the same object again: swapped once
  put_be32(&file[0x114], 0x80000040u);             // outside the segment: no runs applied
  put_be32(&file[0x200], 0xCAFEBABE);
  hlv_romdata = file.data();
  hlv_romdata_end = file.data() + file.size();

  const hlv_fn_entry fns[] = {{0x80200100u, &fn_a}};
  hlv_fns_add(fns, 1);
  use_rows({
      {'S', HLV_DATA_START, 16, 0, 0, nullptr},
      {'R', 0, 4, 1, 0, nullptr},
      {'R', 4, 2, 1, 0, nullptr},
      {'R', 4, 2, 1, 0, nullptr},  // the same field again
      {'R', 8, 1, 4, 1, nullptr},  // byte fields: only marked
      {'N', kArr, 6, 1, 0, g_arr},
      {'R', 0, 4, 1, 0, nullptr},
  });
  hlv_lift();

  u8* seg = hlv_rdram + (HLV_DATA_START & 0x7FFFFF);
  u32 w;
  memcpy(&w, seg, 4);
  EXPECT_EQ(w, 0x11223344u);
  u16 h;
  memcpy(&h, seg + 4, 2);
  EXPECT_EQ(h, 0xABCD);
  EXPECT_EQ(memcmp(seg + 8, "TEXT", 4), 0);
  EXPECT_EQ(g_arr[0], nullptr);
  EXPECT_EQ(g_arr[1], reinterpret_cast<void*>(7));
  EXPECT_EQ(g_arr[2], seg + 0x200);
  EXPECT_EQ(g_arr[3], reinterpret_cast<void*>(&fn_a));
  EXPECT_EQ(g_arr[5], hlv_rdram + 0x40);
  memcpy(&w, seg + 0x200, 4);
  EXPECT_EQ(w, 0xCAFEBABEu);
  hlv_romdata = hlv_romdata_end = nullptr;
}

TEST(HlvLift, ShortDataFileLiftsWhatIsThere) {
  std::vector<u8> file(64, 0xEE);
  hlv_romdata = file.data();
  hlv_romdata_end = file.data() + file.size();
  use_rows({{'S', HLV_DATA_START, 128, 0, 0, nullptr}, {'R', 96, 4, 1, 0, nullptr}});
  hlv_lift();
  u8* seg = hlv_rdram + (HLV_DATA_START & 0x7FFFFF);
  EXPECT_EQ(seg[63], 0xEE);
  EXPECT_EQ(seg[64], 0);
  hlv_romdata = hlv_romdata_end = nullptr;
}

TEST(HlvLiftDeathTest, PointerArrayPastTheFileStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<u8> file(0x104, 0);
  hlv_romdata = file.data();
  hlv_romdata_end = file.data() + file.size();
  use_rows(array_rows());
  const_cast<hlv_native&>(hlv_tab->natives[0]).lift = 1;
  EXPECT_DEATH(hlv_lift(), "hlv: pointer array");
  hlv_romdata = hlv_romdata_end = nullptr;
}

TEST(HlvLift, DmaFixupSwapsRunsThenPlainWords) {
  // A block of 16 bytes holding, at +8, an object of two u16 fields; the rest
  // is plain 32-bit words.
  use_rows({{'B', 0x80100008u, 4, 0, 0, nullptr}, {'R', 0, 2, 2, 2, nullptr}});
  u8* p = hlv_rdram + 0x100000;
  const u8 raw[16] = {1, 2, 3, 4, 5, 6, 7, 8, 0xA1, 0xA2, 0xB1, 0xB2, 9, 10, 11, 12};
  memcpy(p, raw, 16);
  hlv_be_to_native(0x80100000u, 16);
  const u8 want[16] = {4, 3, 2, 1, 8, 7, 6, 5, 0xA2, 0xA1, 0xB2, 0xB1, 12, 11, 10, 9};
  EXPECT_EQ(memcmp(p, want, 16), 0);
  // An unaligned block gets its described fields only; a field that sticks
  // out of the block is left alone.
  memcpy(p, raw, 16);
  hlv_be_to_native(0x80100001u, 10);
  const u8 want2[16] = {1, 2, 3, 4, 5, 6, 7, 8, 0xA2, 0xA1, 0xB1, 0xB2, 9, 10, 11, 12};
  EXPECT_EQ(memcmp(p, want2, 16), 0);
}
