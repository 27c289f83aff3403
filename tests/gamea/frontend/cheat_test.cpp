// Cheats: the ring of action changes, sequences matched newest first from the
// cartridge's table, handlers run through the function table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/frontend/vx_cheat.h"
#include "gamea/race/vx_records.h"
#include "tests/fixtures/gamea_romdata.h"

namespace HLV_NS {
namespace {

constexpr u32 kSeqs = 0x802A0000;  // sequences in the data segment

class VxCheat : public ::testing::Test {
 protected:
  hlv_romdata_image img{false};
  u32 next_seq = kSeqs;
  s32 pairs = 0;
  VxPadState* pad = hlv_pad_rec(0);
  void SetUp() override { hlv_addr_init(); }

  // A table pair: a handler and its sequence in the order entered (stored
  // newest first, ended by 0xFFFF).
  void add(void (*fn)(), const std::vector<u16>& entered) {
    img.be32(VX_CHEAT_TABLE + 8 * pairs, hlv_fnaddr_of(fn));
    img.be32(VX_CHEAT_TABLE + 8 * pairs + 4, next_seq);
    for (size_t i = 0; i < entered.size(); i++) img.be16(next_seq + 2 * u32(i), entered[entered.size() - 1 - i]);
    img.be16(next_seq + 2 * u32(entered.size()), 0xFFFF);
    next_seq += 2 * u32(entered.size() + 1);
    pairs++;
  }
  void lift() {
    img.install();
    hlv_addr_init();
    hlv_lift();
    memset(pad, 0, sizeof *pad);
    D_8031B760[0].player = hlv_addr32(&D_80324300[0]);
    D_80324300[0].car_unlock = 0x0102;
    D_80324300[0].course_unlock = 0x0004;
    D_8026FF20 = 0;
    D_8028AA68 = 0;
  }
  void press(const std::vector<u16>& words) {
    for (u16 w : words) {
      pad->pressed = w;
      VxCheatInput(pad);
    }
  }
};

TEST_F(VxCheat, ConsecutiveChangesFireOnceAndBrokenSequencesDoNot) {
  add(VxCheatUnlockCars, {0x10, 0, 0x20, 0, 0x10});
  add(VxCheatToggleFF20, {0x08, 0x04});
  lift();
  press({0x10, 0x10, 0, 0, 0x20, 0x20, 0, 0x10});  // held frames add no entries
  EXPECT_EQ(D_80324300[0].car_unlock, 0x01FF | 0x0102);
  EXPECT_EQ(pad->ring[pad->ring_index], 0x10);
  EXPECT_EQ(pad->ring[(pad->ring_index + 1) % 128], 0);

  D_80324300[0].car_unlock = 0;
  press({0, 0x10, 0, 0x20, 0x02, 0, 0x10});  // another press in between breaks it
  EXPECT_EQ(D_80324300[0].car_unlock, 0);

  press({0x08, 0x04});
  EXPECT_EQ(D_8026FF20, 1);
  press({0, 0x08, 0x04});
  EXPECT_EQ(D_8026FF20, 0) << "entered twice, a toggle is back where it was";
}

TEST_F(VxCheat, TheRingWrapsAndAnOverlongSequenceNeverMatches) {
  std::vector<u16> longest;
  for (s32 i = 0; i < 129; i++) longest.push_back(u16(1 + i % 2));  // alternating changes
  add(VxCheatUnlockCE1F, longest);
  std::vector<u16> wraps(longest.begin() + 1, longest.end());  // 128 entries: fits the ring exactly
  add(VxCheatUnlockCE3E0, wraps);
  lift();
  press(longest);
  press(longest);
  EXPECT_EQ(D_80324300[0].course_unlock, 0x0004 | 0x03E0) << "128 entries match, 129 never do";
}

TEST_F(VxCheat, EmptySequencesUnknownHandlersAndMissingRecords) {
  add(VxCheatToggleAA68, {});
  lift();
  img.be32(VX_CHEAT_TABLE + 8, 0x80246810);  // a routine the function table does not hold
  img.be32(VX_CHEAT_TABLE + 12, kSeqs);
  hlv_lift();
  D_8028AA68 = 0;
  press({0x10});
  EXPECT_EQ(D_8028AA68, 1) << "a sequence of only its end runs on every change";
  press({0x10});
  EXPECT_EQ(D_8028AA68, 1) << "no change, no run";
  D_8031B760[0].player = 0x12345678;  // player 1's record is not in the image
  press({0});
  EXPECT_EQ(D_8028AA68, 0);
}

}  // namespace
}  // namespace HLV_NS
