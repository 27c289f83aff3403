// Rumble pulses: the knock starts, and the 10 ms tick stepped on a test
// clock with a recorder for the pad calls; one run through the phone host
// to a virtual controller.
#include "app/lu_rumble.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/sdl.h"
#include "tests/gameb/platform/fresh.h"
#include "tests/host/fake_pad.h"

namespace {

using namespace VX_NS;

// Steps the rumble tick by hand on a scripted clock with two scripted pads, and checks which
// switch calls come out on which tick. Rig supplies the callbacks and records sleeps and calls,
// while the Rumble fixture carries the thread state and the grid time from one tick to the next. A
// start fills g_vxRumblePulse, race sets the conditions, and ticks plays the train out. Rig and
// the pulse table are shared between tests, so SetUp resets them. The last two tests do without
// Rig and check the log line and a virtual controller.
struct Call {
  uint32_t tick;
  int pad, on;
  bool operator==(const Call& o) const { return tick == o.tick && pad == o.pad && on == o.on; }
};
// googletest prints both sides of a failed comparison through this operator, so it must stay in
// the namespace of Call to be found.
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{" << c.tick << ", pad " << c.pad << ", " << (c.on ? "on" : "off") << "}";
}

// The test clock and pads: sleeps advance the clock; a switch fails while
// the pad's fail count is above 0.
struct Rig {
  static uint64_t now;
  static std::vector<uint32_t> sleeps;
  static std::vector<Call> calls;
  static int haptics[2], fails[2];
  static uint32_t tick;
  static uint64_t clock() { return now; }
  static void sleep(uint32_t ms) {
    sleeps.push_back(ms);
    // Widened before multiplying: in 32 bits the nanoseconds would wrap from 4295 ms on.
    now += uint64_t(ms) * 1000000;
  }
  static int can(int pad) { return haptics[pad]; }
  static int rumble(int pad, int on) {
    calls.push_back({tick, pad, on});
    // The call is recorded above even when it fails, so a failed attempt still shows up in calls.
    if (fails[pad] > 0) return --fails[pad], 0;
    return 1;
  }
};
uint64_t Rig::now;
std::vector<uint32_t> Rig::sleeps;
std::vector<Call> Rig::calls;
int Rig::haptics[2], Rig::fails[2];
uint32_t Rig::tick;

// The callbacks are passed without an object, which is why all of the rig's state is static.
const LuRumbleIo kIo{Rig::clock, Rig::sleep, Rig::can, Rig::rumble};

class Rumble : public testing::Test {
 protected:
  LuRumbleThread st{};
  uint64_t t = 0;
  // Also called by hand between the cases of one test. It leaves st.on alone, so a repeated run
  // relies on the previous train having ended switched off.
  void SetUp() override {
    Rig::now = t = 1000000000;
    Rig::sleeps.clear();
    Rig::calls.clear();
    Rig::haptics[0] = Rig::haptics[1] = 1;
    Rig::fails[0] = Rig::fails[1] = 0;
    Rig::tick = 0;
    memset(g_vxRumblePulse, 0, sizeof g_vxRumblePulse);
    race(1, 0, 1, 1);
    // The thread has seen the pads once (as on any tick outside a race).
    st.pak[0] = st.pak[1] = 1;
  }
  static void race(int32_t on, int32_t paused, int32_t live0, int32_t live1) {
    const int32_t live[2] = {live0, live1};
    lu_rumble_state(on, paused, live);
  }
  // The tick number goes up before the call, so recorded ticks count from 1. The returned time
  // must be fed into the next call to stay on the grid.
  void ticks(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      ++Rig::tick;
      t = lu_rumble_tick(t, kIo, st);
    }
  }
  // Holds the lock for the start alone and releases it before any tick runs.
  static void start(int pad, int on, int off, int remaining) {
    lu_rumble_lock();
    lu_rumble_start(pad, on, off, remaining);
    lu_rumble_unlock();
  }
};

TEST_F(Rumble, KnockStartsByLevelAndPriority) {
  struct Case {
    uint8_t knock[3];
    int32_t level, priority;
    int pulse;  // knock pulse started last, 0 none
  } cases[] = {
      {{200, 250, 100}, 0, 0, 2},  // knock 2 replaces 1 (200 < 250); knock 3 is below 250 and 90 outranks it
      {{200, 100, 0}, 0, 0, 1},    // knock 2 below the level knock 1 set
      {{0, 0, 0}, 0, 0, 0},
      {{0, 0, 50}, 60, 90, 0},
      {{0, 0, 50}, 60, 79, 3},  // set, and the priority at most 79
      {{10, 0, 0}, 20, 99, 1},
      {{10, 0, 0}, 20, 100, 0},
      {{0, 30, 0}, 20, 100, 2},  // above the level whatever the priority
  };
  for (const Case& c : cases) {
    memset(g_vxRumblePulse, 0, sizeof g_vxRumblePulse);
    lu_rumble_knock_pulses(1, c.knock, c.level, c.priority);
    const VxRumblePulse& p = g_vxRumblePulse[1];
    SCOPED_TRACE(testing::Message() << int(c.knock[0]) << "/" << int(c.knock[1]) << "/" << int(c.knock[2]) << " level "
                                    << c.level << " priority " << c.priority);
    // A knock for pad 1 must leave pad 0 alone.
    EXPECT_EQ(g_vxRumblePulse[0].active, 0);
    if (!c.pulse) {
      EXPECT_EQ(p.active, 0);
      continue;
    }
    const int16_t* want = g_aLuKnockPulse[c.pulse - 1];
    EXPECT_EQ(p.active, 1);
    EXPECT_EQ(p.on, want[0]);
    EXPECT_EQ(p.off, want[1]);
    EXPECT_EQ(p.remaining, want[2]);
    // A new train starts at the beginning of its on phase, with nothing counted yet.
    EXPECT_EQ(p.phase + p.counter, 0);
  }
  EXPECT_EQ(g_aLuKnockPulse[0][0], 5);
  EXPECT_EQ(g_aLuKnockPulse[1][0], 100);
  EXPECT_EQ(g_aLuKnockPulse[2][2], 20);
  memset(g_vxRumblePulse, 0, sizeof g_vxRumblePulse);
  lu_rumble_start(2, 5, 1, 30);
  lu_rumble_start(-1, 5, 1, 30);
  EXPECT_EQ(g_vxRumblePulse[0].active + g_vxRumblePulse[1].active, 0) << "only pads 0 and 1";
}

// A phase lasts one tick longer than its number. Knock 3 is 3, 2, 20: on for 4 ticks and off for
// 3, so it switches on at 1, 8 and 15 and off at 5, 12 and 19, and is over after tick 21. Knock
// 2's on phase of 100 outlasts its train, so the end of the train at 31 switches it off.
TEST_F(Rumble, KnockTrainsSwitchOnTheirTicks) {
  struct Case {
    int knock;
    std::vector<uint32_t> on, off;
    uint32_t end;  // the tick after which the train is over
  } cases[] = {
      {1, {1, 9, 17, 25}, {7, 15, 23, 31}, 31},
      {2, {1}, {31}, 31},
      {3, {1, 8, 15}, {5, 12, 19}, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "knock " << c.knock);
    SetUp();
    const int16_t* k = g_aLuKnockPulse[c.knock - 1];
    start(1, k[0], k[1], k[2]);
    std::vector<Call> want;
    // Walks the ticks in order because the recorded calls are compared as a sequence.
    for (uint32_t i = 1; i <= 40; ++i) {
      for (uint32_t on : c.on)
        if (on == i) want.push_back({i, 1, 1});
      for (uint32_t off : c.off)
        if (off == i) want.push_back({i, 1, 0});
    }
    ticks(c.end - 1);
    EXPECT_EQ(g_vxRumblePulse[1].active, 1);
    ticks(1);
    EXPECT_EQ(g_vxRumblePulse[1].active, 0);
    // The rest of the 40 ticks must add no calls after the end of the train.
    ticks(40 - c.end);
    EXPECT_EQ(Rig::calls, want);
  }
}

TEST_F(Rumble, TheGridIsTenMillisecondsAndALateClockReBasesIt) {
  Rig::now += 3500000;  // woke 3.5 ms into the tick
  t = lu_rumble_tick(t, kIo, st);
  EXPECT_EQ(t, 1010000000u);
  // 6.5 ms are left until 1010 ms, and the sleep takes whole milliseconds, so it rounds up to 7;
  // rounding down would wake before the grid time.
  EXPECT_EQ(Rig::sleeps, std::vector<uint32_t>{7});
  Rig::sleeps.clear();
  Rig::now = t + 10000000 + 60000000;  // 60 ms late: the grid holds
  t = lu_rumble_tick(t, kIo, st);
  EXPECT_EQ(t, 1020000000u);
  EXPECT_TRUE(Rig::sleeps.empty());
  // The next grid time is 10 ms after t, so the clock is 500 ms past it; at 60 ms late the grid
  // was still kept.
  Rig::now = t + 510000000;  // a 500 ms jump: runs at once, re-based at the clock
  const uint64_t jumped = Rig::now;
  t = lu_rumble_tick(t, kIo, st);
  EXPECT_EQ(t, jumped);
  EXPECT_TRUE(Rig::sleeps.empty());
  t = lu_rumble_tick(t, kIo, st);
  EXPECT_EQ(Rig::sleeps, std::vector<uint32_t>{10});
  EXPECT_EQ(t, jumped + 10000000);
}

TEST_F(Rumble, PausingSwitchesOffAtOnceAndCancelsTheTrain) {
  start(1, 100, 1, 30);
  ticks(3);
  ASSERT_EQ(Rig::calls, (std::vector<Call>{{1, 1, 1}}));
  race(1, 1, 1, 1);
  ticks(1);
  // With an on phase of 100 the train alone would not switch off at tick 4, so this call comes
  // from the pause.
  EXPECT_EQ(Rig::calls.back(), (Call{4, 1, 0}));
  EXPECT_EQ(g_vxRumblePulse[1].active, 0);
  race(1, 0, 1, 1);
  ticks(40);
  EXPECT_EQ(Rig::calls.size(), 2u) << "not resumed";

  // Out of the race: the same.
  start(0, 5, 1, 30);
  ticks(1);
  race(0, 0, 0, 0);
  ticks(1);
  // 3 + 1 + 40 ticks have run before this part; the pad goes on at 45 and off at 46.
  EXPECT_EQ(Rig::calls.back(), (Call{46, 0, 0}));
  EXPECT_EQ(g_vxRumblePulse[0].active, 0);
}

// The train is frozen, not run out: after 40 ticks all 30 remain, where a live pad would have
// finished at 31.
TEST_F(Rumble, APadThatIsNotLiveKeepsItsTrain) {
  race(1, 0, 1, 0);
  start(1, 5, 1, 30);
  ticks(40);
  EXPECT_TRUE(Rig::calls.empty());
  EXPECT_EQ(g_vxRumblePulse[1].active, 1);
  EXPECT_EQ(g_vxRumblePulse[1].remaining, 30);
}

TEST_F(Rumble, APadWithoutHapticsRunsItsTrainOutSilently) {
  Rig::haptics[0] = 0;
  st.pak[0] = 0;
  start(0, 5, 1, 30);
  ticks(31);
  EXPECT_TRUE(Rig::calls.empty());
  EXPECT_EQ(g_vxRumblePulse[0].active, 0) << "a no-pulse check holds again";
}

TEST_F(Rumble, AControllerConnectedDuringTheRaceIsFoundAtTheSixtyFourthTick) {
  Rig::haptics[1] = 0;
  st.pak[1] = 0;
  start(1, 5, 1, 200);  // on at 1 + 8k, off at 7 + 8k
  ticks(10);
  Rig::haptics[1] = 1;
  // Tick 64 falls between the off at 63 and the on at 65, so finding the pad there makes no call
  // yet.
  ticks(54);
  EXPECT_TRUE(Rig::calls.empty());
  EXPECT_EQ(st.pak[1], 1);
  ticks(1);
  EXPECT_EQ(Rig::calls, (std::vector<Call>{{65, 1, 1}}));
  // And one that goes away is marked off at the next refresh.
  Rig::haptics[1] = 0;
  // 65 + 63 = 128, the second refresh.
  ticks(63);
  EXPECT_EQ(st.pak[1], 0);
  EXPECT_EQ(st.on[1], 0);
}

// The failed on at 1 leaves the pad marked off, so the off at 7 is skipped; the on at 9 is a new
// attempt and the off at 15 follows it.
TEST_F(Rumble, AFailedSwitchIsTriedAgainAtTheNextChange) {
  Rig::fails[1] = 1;
  start(1, 5, 1, 30);
  ticks(16);
  EXPECT_EQ(Rig::calls, (std::vector<Call>{{1, 1, 1}, {9, 1, 1}, {15, 1, 0}}))
      << "no off at 7: the pad was never on";
}

TEST(RumbleLog, AStartLogsPadTicksAndTheHostTime) {
  in_fresh_process({{"VX_RUMBLE_LOG", "1"}}, [] {
    const uint8_t knock3[3] = {0, 0, 100};
    testing::internal::CaptureStderr();
    lu_rumble_knock_pulses(1, knock3, 0, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // The fields are the pad, the three numbers of knock 3 and a time with one decimal.
    EXPECT_TRUE(testing::internal::RE::FullMatch(err, "RUMBLE 1 start 3 2 20 [0-9]+\\.[0-9]\n")) << err;
  });
  in_fresh_process({{"VX_RUMBLE_LOG", nullptr}}, [] {
    testing::internal::CaptureStderr();
    lu_rumble_start(0, 3, 2, 20);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  });
}

TEST(RumblePhone, AKnockDrivesAVirtualController) {
  // The test has no focused window, and without this hint SDL drops joystick events in the
  // background.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  ASSERT_TRUE(sdl_start(SDL_INIT_GAMECONTROLLER));
  FakePad pad;
  pad.attach("Buzz", true, true);
  const LuRumbleIo io{host_ticks_ns, host_sleep_ms, host_pad_can_rumble, host_pad_rumble};
  LuRumbleThread st{};
  const int32_t live[2] = {1, 1};
  lu_rumble_state(0, 0, live);
  uint64_t t = lu_rumble_tick(host_ticks_ns(), io, st);  // outside the race: the pads are looked at
  EXPECT_EQ(st.pak[0], 0) << "the touch pad";
  EXPECT_EQ(st.pak[1], 1);
  lu_rumble_state(1, 0, live);
  const uint8_t knock[3] = {0, 200, 0};
  lu_rumble_lock();
  lu_rumble_knock_pulses(1, knock, 0, 0);
  lu_rumble_unlock();
  t = lu_rumble_tick(t, io, st);
  EXPECT_EQ(pad.low, 0xFFFF);
  EXPECT_EQ(pad.high, 0xFFFF);
  // With the tick above this makes 31, the tick on which knock 2 ends. These ticks sleep on the
  // host clock, about 0.3 s in all.
  for (int i = 0; i < 30; ++i) t = lu_rumble_tick(t, io, st);
  EXPECT_EQ(pad.low, 0) << "off when the train ends";
  EXPECT_EQ(g_vxRumblePulse[1].active, 0);
  pad.detach();
}

}  // namespace
