// The race tick: the state script with its start lights and beeps, the
// count-down, the racing state's end, and the next mode after a race.
#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_os.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_model.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/race/vx_cam.h"
#include "gamea/race/vx_collresp.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_racetick.h"
#include "gamea/race/vx_results.h"
#include "tests/gamea/race/race_fixture.h"

#include <cstring>
#include <string>

#define D_8028AB10 HLV_GLOBAL(HLV_NS::s32, 0x8028AB10, 0x8028AB10)  // fixed-step clock

namespace HLV_NS {
namespace {

struct Tick {
  s32 state, beeps, lights, shown;
  bool held;
};

struct RaceTick : Race {
  void SetUp() override {
    Race::SetUp();
    D_8026FF18 = 3, D_8026FF08 = 1, D_8026FF1C = 0, D_8026FF10 = 0;
    D_8028B7F0 = 1, D_8028B7F4 = 1;
    D_802707C8 = 1, D_802707CC = 0, D_80270788 = 0, D_8027078C = 0, D_80270790 = 0;
    D_803239A0[0].car = hlv_addr32(&D_8031B760[0]);
    D_8031B760[0].entity = hlv_addr32(&D_803239A0[0]);
    VxFadeSet(1.0f);
    // The pads' serial-interface queue, as the boot leaves it.
    hlv_mq_init(&D_80272D48, &D_80272D60, 1);
    hlv_event_mq(HLV_EV_SI, &D_80272D48, 0);
    feed.start();
  }
  void TearDown() override { feed.stop(); }
  // Writes the script {state, seconds} and the four beep thresholds, then
  // starts entry 0.
  static void script(const std::initializer_list<std::pair<s32, f32>>& entries, const f32 (&beeps)[4]) {
    s32 i = 0;
    for (const auto& [st, sec] : entries) {
      auto* e = reinterpret_cast<s32*>(hlv_ptr32(VX_SCRIPT + 8u * u32(i++)));
      e[0] = st;
      memcpy(e + 1, &sec, 4);
    }
    memcpy(hlv_ptr32(VX_BEEPS), beeps, sizeof beeps);
    D_802F7EF8 = 0;
    D_80315E78 = entries.begin()->first;
    D_802F7EF0 = entries.begin()->second;
    D_802F7EF4 = 0;
  }
  static Tick tick() {
    D_8028AB10 = 1;
    VxRaceTick();
    return {D_80315E78, D_802F7EF4, D_8026FF58, D_8026FF5C, (D_803239A0[0].flags & VX_ENT_HELD) != 0};
  }
  RetraceFeed feed;
};

const f32 kBeeps[4] = {0.4f, 0.3f, 0.2f, 0.1f};

// Lights and holds by state; four beeps in state 2, at most one per tick for
// one human; racing never ends by time; state 5 and the finish start the
// next entry at once; state 7 fades out.
TEST_F(RaceTick, ScriptStatesLightsAndBeeps) {
  script({{0, 0.1f}, {1, 0.1f}, {2, 0.5f}, {3, 0.2f}, {4, 0.01f}, {5, 5.0f}, {6, 0.05f}, {7, 0.0f}}, kBeeps);
  std::string seen;
  s32 last = -1, beeps_in_two = 0;
  for (s32 n = 0; n < 60; ++n) {
    const s32 before = D_802F7EF4;
    const s32 st = D_80315E78;
    const Tick t = tick();
    if (st != last) seen += char('0' + st), last = st;
    EXPECT_LE(t.beeps - before, 1);
    if (st == 2) beeps_in_two = t.beeps;
    if (st == 0) {
      EXPECT_EQ(t.lights, -1);
    }
    if (st == 2 || st == 3) {
      EXPECT_EQ(t.lights, 1);
    }
    EXPECT_EQ(t.shown, st <= 3 ? 1 : 0) << st;
    if (st <= 2) {
      EXPECT_TRUE(t.held) << st;
    }
    if (st == 3) {
      EXPECT_FALSE(t.held);
    }
  }
  EXPECT_EQ(seen, "01234");
  EXPECT_EQ(beeps_in_two, 4);
  EXPECT_EQ(D_80315E78, 4);
  EXPECT_EQ(D_802707CC, 0);
  D_803239A0[0].flags |= VX_ENT_DONE;
  EXPECT_EQ(tick().state, 5);
  EXPECT_EQ(tick().state, 6);  // state 5 moves on at once, its seconds unused
  while (D_80315E78 == 6) tick();
  EXPECT_EQ(D_80315E78, 7);
  tick();
  EXPECT_EQ(D_802707CC, 1);
}

// Entries shorter than a tick still advance one per tick; a paused race
// does not count down; the index stops at the script's last entry.
TEST_F(RaceTick, OneEntryPerTickPauseAndLastEntry) {
  script({{6, 0.001f}, {6, 0.001f}, {6, 0.001f}, {6, 0.001f}, {6, 0.001f}, {6, 0.001f}, {6, 0.001f}, {6, 0.001f}},
         kBeeps);
  for (s32 n = 1; n <= 3; ++n) {
    tick();
    EXPECT_EQ(D_802F7EF8, n);
  }
  D_8026FF10 = 1;
  tick();
  EXPECT_EQ(D_802F7EF8, 3);
  D_8026FF10 = 0;
  for (s32 n = 0; n < 10; ++n) tick();
  EXPECT_EQ(D_802F7EF8, s32(VX_SCRIPT_LEN) - 1);
  EXPECT_EQ(D_80315E78, 6);
}

struct NextMode : Race {};

TEST_F(NextMode, Table) {
  struct Case {
    s32 kind, variant, season, saved, cut;
    VxModeFunc mode;
    s32 kind_after;
  } cases[] = {
      {5, 0, 2, 0, 0, VxLoadSaveScreen, 0},  // season end, a season to go on with
      {4, 2, 0, 0, 0, VxLoadSaveScreen, 0},
      {0, 0, 0, 1, 0, VxResultsRun, 0},
      {1, 0, 0, 1, 0, VxResultsRun, 1},
      {2, 0, 0, 1, 0, VxResultsRun, 2},
      {3, 0, 0, 1, 0, VxMainMenu, 3},  // practice keeps no results
      {1, 0, 0, 0, 0, VxMainMenu, 1},
      {4, 1, 0, 0, 0, VxOptionsScreen, 4},
      {4, 0, 0, 0, 0, VxIntroScreen, 4},
      {4, 0, 0, 0, 1, VxMainMenu, 4},
  };
  for (const Case& c : cases) {
    memset(D_80324300, 0, sizeof(VxPlayerRecord) * VX_PLAYERS);
    D_80324300[0].season = u8(c.season);
    D_8026FF18 = c.kind, D_8026FF1C = c.variant, D_80270790 = c.saved, D_80315E70 = c.cut;
    D_802724F4 = 0;
    VxModeSet(VxRaceTick);
    vx_race_next_mode();
    EXPECT_TRUE(VxModeIs(c.mode)) << c.kind << " " << c.variant;
    EXPECT_EQ(s32(D_8026FF18), c.kind_after) << c.kind << " " << c.variant;
    EXPECT_EQ(D_802724F4, c.mode == VxLoadSaveScreen ? 1 : 0) << c.kind << " " << c.variant;
  }
}

}  // namespace
}  // namespace HLV_NS
