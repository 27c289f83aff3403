// Both data builds of game A link into one program with their names apart.
#include <gtest/gtest.h>

#include <cstdint>

namespace hlv_usa {
extern uint8_t hlv_rdram[0x800000];
uint32_t hlv_addr32_slow(const void* p);
}
namespace hlv_jpn {
extern uint8_t hlv_rdram[0x800000];
uint32_t hlv_addr32_slow(const void* p);
}

TEST(GameABuilds, EachBuildHasItsOwnImage) {
  EXPECT_NE(hlv_usa::hlv_rdram, hlv_jpn::hlv_rdram);
  hlv_usa::hlv_rdram[100] = 1;
  hlv_jpn::hlv_rdram[100] = 2;
  EXPECT_EQ(hlv_usa::hlv_rdram[100], 1);
  // Each build's window table is its own: both hand out their first window.
  static int probe;
  EXPECT_EQ(hlv_usa::hlv_addr32_slow(&probe) >> 24, hlv_jpn::hlv_addr32_slow(&probe) >> 24);
}
