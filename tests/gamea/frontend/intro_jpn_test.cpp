// The PAL/Japan build's intro timeline: two logo segments, the texts at
// 10.5 s, the automatic demo past 16.8 s, the menu 2 s after the texts.
#include <gtest/gtest.h>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/race/vx_race.h"
#include "tests/gamea/frontend/front_harness.h"

namespace HLV_NS {
namespace {

TEST(VxFrontIntroJpn, TheDemoAndTheMenuComeAtThisBuildsTimes) {
  const struct {
    const char* script;
    const char* want;
  } cases[] = {
      {"", "out at 16.875 demo 1 kind 4 menu 0\n"},            // the first frame past 16.8 s
      {"40 A\n44 -\n", "out at 12.625 demo 0 kind 0 menu 1\n"},  // jumped to the texts at 10.5 s, 2 s after
  };
  for (const auto& c : cases) {
    child_run r = front_intro_run(c.script);
    ASSERT_TRUE(r.exited(0)) << r.out;
    EXPECT_NE(r.out.find(c.want), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace HLV_NS
