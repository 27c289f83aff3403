// The game clock's re-basing after a blocking stop.
#include "gamea/console/hlv_os.h"
#include "gamea/race/vx_handoff.h"
#include "gamea/race/vx_racetick.h"
#include "tests/gamea/race/race_fixture.h"

namespace HLV_NS {
namespace {

#define CLOCK HLV_GLOBAL(u64, 0x8028ADF8, 0x8028ADF8)  // game clock, counts
#define LAST HLV_GLOBAL(u32, 0x8028AE00, 0x8028AE00)   // last raw count
#define MS HLV_GLOBAL(s32, 0x8028AAD4, 0x8028AAD4)     // millisecond clock

struct Clock : Race {};

TEST_F(Clock, ResumeStartsAStoppedClockAndDropsTheTimeSpentBlocked) {
  // A stopped clock starts at the count, its milliseconds from it.
  VxRaceClockReset();
  MS = 99;
  LAST = 0xDEADBEEF;
  u64 before = hlv_clock();
  hlv_clock_resume();
  u64 after = hlv_clock();
  EXPECT_GE(CLOCK, before);
  EXPECT_LE(CLOCK, after);
  EXPECT_EQ(LAST, u32(CLOCK));
  EXPECT_EQ(MS, s32(CLOCK * 1000000 / hlv_clock_rate / 1000));

  // A running clock keeps its count and milliseconds; the last raw count
  // becomes now, so the next tick does not add the time spent blocked.
  CLOCK = 5000;
  MS = 7;
  LAST = 0xDEADBEEF;
  before = hlv_clock();
  hlv_clock_resume();
  after = hlv_clock();
  EXPECT_EQ(CLOCK, 5000u);
  EXPECT_EQ(MS, 7);
  EXPECT_GE(LAST, u32(before));
  EXPECT_LE(LAST, u32(after));
}

}  // namespace
}  // namespace HLV_NS
