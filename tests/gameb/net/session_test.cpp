// The race session at the desktop's 30 Hz tick: the send scheduler's rhythm,
// the start deadline, the host's start check and ranking, the prediction of
// remote cars, the acknowledged broadcasts, and hosting and leaving again
// and again in one process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/lu_tick.h"
#include "gameb/platform/timing.h"
#include "gameb/race/car.h"
#include "gameb/scene/hud.h"
#include "tests/fixtures/gameb_net.h"
#include "tests/gameb/net/race_net.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/fresh.h"

using namespace VX_NS;
using vxnet::Pkt;

namespace {

void at_30hz() {
  s_tick_hz = 30;
  dev_image_lift_once();
}

TEST(RaceSession, TenStatesASecondEveryFourthFullAndTheFinishAtOnce) {
  in_fresh_process({}, [] {
    at_30hz();
    racenet::session(false);
    VxNetReset();
    std::vector<uint32_t> kinds;
    VxNetSlot& own = g_aVxNetSlot[2];
    for (int tick = 0; tick < 30; ++tick) {
      const uint32_t before = own.cur;
      VxCarState s{};
      s.f[4] = float(tick);
      s.f[33] = tick == 7 ? 9.0f : 1.0f;  // a level peak between sends
      VxNetSendScheduler(&s);
      if (own.cur != before) kinds.push_back(own.h.kinds[own.cur]);
      if (tick == 8) {
        EXPECT_EQ(own.h.states[own.cur].f[33], 9.0f);  // the peak is kept
      }
    }
    const uint32_t F = VX_NET_KIND_FULL, D = VX_NET_KIND_DELTA;
    EXPECT_EQ(kinds, (std::vector<uint32_t>{F, D, D, D, F, D, D, D, F, D}));
    // Crossing the finish value sends a full state at once, once.
    VxCarState s{};
    s.f[30] = g_vxCsFinished;
    const uint32_t before = own.cur;
    VxNetSendScheduler(&s);
    EXPECT_EQ(own.cur, (before + 1) % 8);
    EXPECT_EQ(own.h.kinds[own.cur], F);
    VxNetSendScheduler(&s);
    EXPECT_EQ(own.cur, (before + 1) % 8);
    // A new race starts its rhythm again with a full state.
    VxNetReset();
    VxCarState t{};
    for (int i = 0; i < 3; ++i) VxNetSendScheduler(&t);
    EXPECT_EQ(own.h.kinds[own.cur], F);
  });
}

TEST(RaceSession, TheStartIsAtMostThreeSecondsAhead) {
  in_fresh_process({}, [] {
    at_30hz();
    racenet::session(false);
    VxNetReset();
    const struct {
      int32_t ahead_ms;
      uint32_t ticks;
    } cases[] = {{10000, 90}, {3000, 90}, {2000, 60}, {0, 0}, {-5000, 0}};
    for (const auto& c : cases) {
      vx_net_set_deadline(uint32_t(100000 + c.ahead_ms), 100000);
      EXPECT_EQ(g_vxNetDeadline, uint32_t(VxTicks30FromMs()) + c.ticks) << c.ahead_ms;
    }
    // From the host's record of the own slot: the start time against the packet's stamp.
    VxNetSetF10220DD0();
    VxNetParseClient(&g_VxDPlayCtx, Pkt(5000).player(2, 4, 1, nullptr, racenet::kMember, "", 15000).b.data(),
                     3 + 13, 1);
    EXPECT_EQ(g_vxNetDeadline, uint32_t(VxTicks30FromMs()) + 90);
    g_vxRaceTick = 0;
    VxNetCheckDeadline();
    EXPECT_EQ(g_vxRaceTick, 0);
    g_vxNetDeadline = uint32_t(VxTicks30FromMs());
    VxNetCheckDeadline();
    EXPECT_EQ(g_vxRaceTick, 1);
  });
}

struct PeerCase {
  uint32_t state, seen;
};

TEST(RaceSession, TheHostStartsWhenEveryReadyPeerHasSeenItself) {
  in_fresh_process({}, [] {
    at_30hz();
    const struct {
      std::vector<PeerCase> peers;
      bool start;
    } cases[] = {
        {{{3, 3}, {3, 3}}, true},
        {{{3, 3}, {2, 2}}, false},          // a peer in the lobby
        {{{3, 2}}, false},                  // its own ready state not acknowledged yet
        {{{3, 3}, {1, 0}, {0, 0}}, true},   // new and free peers do not block
        {{{3, 3}, {5, 5}}, false},          // beyond ready
        {{{0, 0}, {1, 0}}, false},          // nobody ready
    };
    for (const auto& c : cases) {
      racenet::session(true);
      VxNetPeerTableReset();
      for (size_t i = 0; i < c.peers.size(); ++i) {
        g_aVxPeer71[i].state = c.peers[i].state;
        g_aVx178FEF8[i][i].state = c.peers[i].seen;
      }
      g_vxNetHostNow = 7000;
      EXPECT_EQ(VxNetHostStartCheck(), c.start ? 1 : 0) << c.peers.size();
      EXPECT_EQ(g_vxNetStartSet, c.start ? 1 : 0);
      if (c.start) {
        EXPECT_EQ(g_vxNetStartTime, 10000u);
        EXPECT_EQ(g_aVxPeer71[0].state, uint32_t(VX_SLOT_RACING));
      }
    }
  });
}

TEST(RaceSession, RankingPlacesFinishersByTimeThenRacersByProgress) {
  in_fresh_process({}, [] {
    at_30hz();
    racenet::session(true);
    VxNetPeerTableReset();
    const struct {
      uint32_t state, finish;
      float progress;
    } peers[] = {{4, 0, 500.0f}, {4, 2000, 900.0f}, {4, 0, 800.0f}, {4, 1500, 950.0f}, {0, 0, 0.0f}, {2, 0, 100.0f}};
    for (int i = 0; i < 6; ++i) {
      VxNetPeer& p = g_aVxPeer71[i];
      p.state = peers[i].state;
      p.id = uint32_t(i + 1);
      p.finish = peers[i].finish;
      p.h.states[p.cur].f[30] = peers[i].progress;
    }
    VxNetPeerRank();
    EXPECT_EQ(g_aVxPeer71[3].state, 5u);  // the earlier finish wins
    EXPECT_EQ(g_aVxPeer71[1].state, 6u);
    const uint8_t want[6] = {3, 1, 2, 0, 5, 4};  // free slots last, by slot
    for (int i = 0; i < 6; ++i) EXPECT_EQ(g_aVxPeerOrder[i], want[i]) << i;
    // The winner's place as the HUD reads it.
    VxNetSlotSetF02C(7, 0x85);
    EXPECT_EQ(VxNetSlotGetF02CBiased(7), 1);
    VxNetSlotSetF02C(7, 3);
    EXPECT_EQ(VxNetSlotGetF02CBiased(7), 0);
    // A racer past the finish value is placed at the next pass.
    g_aVxPeer71[2].h.states[g_aVxPeer71[2].cur].f[30] = g_vxCsFinished;
    VxNetPeerRank();
    EXPECT_EQ(g_aVxPeer71[2].state, 7u);
  });
}

TEST(RaceSession, RemoteCarsAreCarriedAheadAtMostAFifthOfASecond) {
  in_fresh_process({}, [] {
    at_30hz();
    racenet::session(false);
    VxNetReset();
    VxNetSlot& s = g_aVxNetSlot[3];
    VxCarState out{};
    auto put = [&](int entry, uint32_t stamp, float x) {
      s.h.kinds[entry] = VX_NET_KIND_FULL;
      s.h.stamps[entry] = stamp;
      s.h.states[entry] = VxCarState{};
      s.h.states[entry].f[0] = 1.0f;
      s.h.states[entry].f[4] = x;
      s.h.states[entry].f[5] = 100.0f;
    };
    g_vxNetClockOffset = -40000;  // the game-tick clock well past the stamps below
    const uint32_t t = uint32_t(VxTicks30FromMs());
    put(0, t - 2, 103.0f);
    EXPECT_EQ(VxGhostPickBlend(3, &out), 0);  // one state: nothing
    EXPECT_EQ(out.f[31], 400.0f);
    const struct {
      uint32_t v, w;
      float x;
    } cases[] = {{t - 2, t - 5, 105.0f},  // 2 ticks on from the newest
                 {t - 20, t - 23, 109.0f},  // at most 6 ticks
                 {t - 4, t - 4, 103.0f}};   // equal stamps: the newest state
    for (const auto& c : cases) {
      put(0, c.v, 103.0f);
      put(1, c.w, 100.0f);
      ASSERT_EQ(VxGhostPickBlend(3, &out), 1);
      EXPECT_NEAR(out.f[4], c.x, 1e-3) << c.v << " " << c.w;
    }
    // Clamps: the position to the track's box, the quaternion to a unit one.
    put(0, t - 1, 5000.0f);
    put(1, t - 2, 4000.0f);
    s.h.states[0].f[0] = 0.0f;
    s.h.states[1].f[0] = 0.0f;
    ASSERT_EQ(VxGhostPickBlend(3, &out), 1);
    EXPECT_EQ(out.f[4], 2048.0f);
    EXPECT_EQ(out.f[0], 1.0f);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(out.f[i], 0.0f);
  });
}

TEST(RaceSession, BroadcastsStopAfterTheirTicksOrTheirEcho) {
  in_fresh_process({}, [] {
    at_30hz();
    racenet::session(false);
    VxNetReset();
    VxNetLockSetIfZero22AAF4();
    for (int i = 0; i < 25; ++i) VxNetBeaconTick();
    EXPECT_NE(g_vx22AAF4, 0);
    EXPECT_EQ(g_vxNetBeaconDone, 0);
    VxNetBeaconTick();
    EXPECT_EQ(g_vx22AAF4, 0);
    EXPECT_EQ(g_vxNetBeaconDone, 1);
    VxNetLockSetIfZero221314();
    for (int i = 0; i < 98; ++i) VxNetSlotBroadcastTick();
    EXPECT_EQ(g_vxNetRaceOver, 0);
    VxNetSlotBroadcastTick();
    EXPECT_EQ(g_vxNetRaceOver, 1);
    // The echo of the own record ends each, and the ready record ends the send-ready flag.
    VxNetReset();
    VxNetSetF10220DD0();
    VxNetLockSetIfZero22AAF4();
    VxNetLockSetIfZero221314();
    VxNetLockSet22AAA8();
    VxNetParseClient(&g_VxDPlayCtx, Pkt(1).player(2, 0x83, 1, nullptr, racenet::kMember, "").b.data(), 3 + 10, 1);
    EXPECT_EQ(g_vx22AAF4, 0);
    EXPECT_EQ(g_vxNetBeaconDone, 1);
    EXPECT_EQ(g_vxNetSendReady, 0);
    VxNetParseClient(&g_VxDPlayCtx, Pkt(2).player(2, 0x43, 1, nullptr, racenet::kMember, "").b.data(), 3 + 10, 1);
    EXPECT_EQ(g_vxNetAckCount, 0);
    EXPECT_EQ(g_vxNetBeaconDone, 0);
  });
}

// A booted member's hellos go nowhere: the handshake ends at once, unassigned.
TEST(RaceSession, ABootedMemberEndsTheJoinHandshake) {
  in_fresh_process({}, [] {
    at_30hz();
    racenet::session(false);
    g_VxDPlayCtx.iface = 1;
    g_vxNetBooted = 1;
    VxNetOpenAnnounce();
    EXPECT_EQ(g_id, -1);
  });
}

TEST(RaceSession, TwentyHostAndLeaveCyclesInOneRun) {
  in_fresh_process({{"VX_NETPORT", std::to_string(30000 + getpid() % 20000).c_str()}}, [] {
    at_30hz();
    ASSERT_EQ(VxDPlayCreate(), 1);
    g_vxNetConnIndex = 1;
    for (int i = 0; i < 20; ++i) {
      VxNetConnectionOpen();
      ASSERT_EQ(VxSub1003C150(), 1) << i;
      EXPECT_EQ(g_vxRaceNet, 2);
      EXPECT_EQ(g_fVxSndThread86, 1);
      VxExt_1003BF60();
      EXPECT_EQ(g_vxRaceNet, 0);
      EXPECT_EQ(g_fVxSndThread86, 0);
    }
    EXPECT_EQ(g_vxNetIfaceCount, 0);  // each interface made was shut down
  });
}

}  // namespace

namespace {

TEST(RaceSession, EntrantRowsOfTwoPlayersAndACarWithoutDriver) {
  in_fresh_process({}, [] {
    at_30hz();
    racenet::session(true);
    static VxCar cars[16];  // the gap scans a whole car table
    static Driver_623E0 drivers[2];
    const char* names[3] = {"Hal", "Bea", "Cy"};
    for (int i = 0; i < 3; ++i) {
      snprintf(cars[i].name, sizeof cars[i].name, "%s", names[i]);
      cars[i].netSlot = i;
      cars[i].rank = i == 0 ? 1 : i == 1 ? 0 : 2;
      cars[i].driver = i < 2 ? &drivers[i] : nullptr;
    }
    VxNetSlotSetF02C(0, VX_SLOT_RACING);
    VxNetSlotSetF02C(1, 0x85);  // finished first
    g_aVxNetSlot[0].rgb[0] = 255, g_aVxNetSlot[0].rgb[1] = 0, g_aVxNetSlot[0].rgb[2] = 16;
    g_aVxNetSlot[0].rtt = 30;
    g_aVxPeer71[0].state = VX_SLOT_READY;  // ready, its own ready not seen yet
    DAT_118eeee0 = 1;
    char number[32], line[128];
    vx_hud_entrant_row(cars, 0, number, sizeof number, line, sizeof line);
    EXPECT_STREQ(number, "%y12");
    EXPECT_EQ(std::string(line), "%xFF0010Hal " + std::string(VxHudFormatGapString(cars, &cars[0])) + " 30ms* ");
    vx_hud_entrant_row(cars, 1, number, sizeof number, line, sizeof line);
    EXPECT_STREQ(number, "%111");
    EXPECT_STREQ(line, "%11Bea 0ms**");
    vx_hud_entrant_row(cars, 2, number, sizeof number, line, sizeof line);
    EXPECT_STREQ(number, "%553");
    EXPECT_STREQ(line, "%55Cy");
    // A member shows no link markers; without the ping option, no ping.
    g_vxRaceNet = 1;
    vx_hud_entrant_row(cars, 1, number, sizeof number, line, sizeof line);
    EXPECT_STREQ(line, "%11Bea 0ms  ");
    DAT_118eeee0 = 0;
    vx_hud_entrant_row(cars, 1, number, sizeof number, line, sizeof line);
    EXPECT_STREQ(line, "%11Bea");
  });
}

}  // namespace
