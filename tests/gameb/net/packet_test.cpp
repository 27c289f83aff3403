// Race packets: the writers' room, the places record, the lobby code in a
// packet's first bytes, and both parsers against senders, tags, records cut
// short, car states for slots that are not the sender's, deltas before any
// full state, late hellos, bad about-slots and stale stamps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gameb/race/race.h"
#include "tests/fixtures/gameb_net.h"
#include "tests/gameb/net/race_net.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/fresh.h"

using namespace VX_NS;
using racenet::Exact;
using vxnet::Pkt;

namespace {

const uint32_t kOther = 0x0A0A0033u;  // the member in slot 3
const uint8_t kRgb[3] = {10, 20, 30};

std::vector<uint8_t> encoded(const VxCarState& s, const VxCarState* base = nullptr) {
  BitStream6D0B0 w;
  VxBitWriterInit(&w);
  base ? VxCarStateEncodeDelta(&w, &s, base) : VxCarStateEncode(&w, &s);
  return std::vector<uint8_t>(w.buffer, w.buffer + VxCountedTotal(&w));
}

VxCarState car_at(float x) {
  VxCarState s{};
  s.f[0] = 1.0f;
  s.f[4] = x;
  s.f[5] = 50.0f;
  s.f[30] = 2.0f * x;
  return s;
}

int32_t client(const std::vector<uint8_t>& b, uint32_t sender, size_t size) {
  Exact e(b, size);
  return VxNetParseClient(&g_VxDPlayCtx, e.p.get(), e.n, sender);
}
int32_t client(const std::vector<uint8_t>& b, uint32_t sender) { return client(b, sender, b.size()); }
int32_t host(const std::vector<uint8_t>& b, uint32_t sender) {
  Exact e(b);
  return VxNetParseHost(&g_VxDPlayCtx, e.p.get(), e.n, sender);
}

// A member's session with another member in slot 3, in the lobby.
void member_with_other() {
  racenet::session(false);
  VxNetSlotSetF02C(3, VX_SLOT_LOBBY);
  g_aVxNetSlot[3].id = kOther;
  g_aVxNetSlot[2].id = racenet::kMember;
  VxNetSlotSetF02C(2, VX_SLOT_LOBBY);
}

TEST(RacePacket, WritersLeaveOutWhatWouldPassTheEnd) {
  const struct {
    uint32_t state;
    uint32_t room;
  } cases[] = {{3, 10}, {2, 34}, {4, 13}, {0x43, 10}};
  for (const auto& c : cases)
    for (uint32_t spare : {0u, 1u}) {
      BitStream6D0B0 w;
      VxBitWriterInit(&w);
      const uint32_t fill = 256 - c.room + spare;
      for (uint32_t i = 0; i < fill; ++i) VxBitStreamWriteU8(&w, 0);
      EXPECT_EQ(VxNetWritePlayerRec(&w, 1, c.state, 0, 1, 2, 3, "name", 7), spare ? 0 : 1) << c.state;
      EXPECT_EQ(VxCountedTotal(&w), spare ? fill : 256u) << c.state;
    }
  BitStream6D0B0 w;
  VxBitWriterInit(&w);
  for (int i = 0; i < 248; ++i) VxBitStreamWriteU8(&w, 0);
  EXPECT_EQ(VxNetWriteRaceOpts(&w, 1), 0);
  EXPECT_EQ(VxNetWriteTagC0(&w, 1, 5, 6), 1);
  EXPECT_EQ(VxNetWriteTagC0(&w, 1, 5, 6), 0);
}

TEST(RacePacket, PlacesPackTwoSlotsABytesLowNibbleFirst) {
  memset(g_aVxPeerOrder, 0, sizeof g_aVxPeerOrder);
  g_aVxPeerOrder[0] = 1;
  g_aVxPeerOrder[1] = 2;
  g_aVxPeerOrder[15] = 15;
  BitStream6D0B0 w;
  VxBitWriterInit(&w);
  ASSERT_EQ(VxNetWriteTag20(&w, 4), 1);
  ASSERT_EQ(VxCountedTotal(&w), 9u);
  EXPECT_EQ(w.buffer[0], 0x24);
  EXPECT_EQ(w.buffer[1], 0x21);
  EXPECT_EQ(w.buffer[8], 0xF0);
}

TEST(RacePacket, ALobbyMessageInTheRaceIsReadFromItsCode) {
  in_fresh_process({}, [] {
    dev_image_lift_once();
    member_with_other();
    const std::vector<uint8_t> boot = vxnet::lobby(VX_LOBBY_BOOT, {racenet::kMember});
    ASSERT_EQ(std::vector<uint8_t>(boot.begin(), boot.begin() + 4), (std::vector<uint8_t>{4, 0, 0, 0x60}));
    client(boot, kOther);  // only the host boots
    EXPECT_EQ(g_vxNetBooted, 0);
    client(boot, 1, 7);  // cut short
    EXPECT_EQ(g_vxNetBooted, 0);
    client(boot, 1);
    EXPECT_EQ(g_vxNetBooted, 1);
    g_vxNetBooted = 0;
    char msg[256];
    ASSERT_EQ(VxNetRaceMsgTake(msg, sizeof msg), 1);
    EXPECT_STREQ(msg, " booted you.");  // the host's slot has no name here
    // Sounds, chat (terminated inside the message) and a leaver.
    client(vxnet::lobby(VX_LOBBY_SOUND, {6}), kOther);
    EXPECT_EQ(VxNetRaceSoundTake(), 22);
    client(vxnet::lobby_text(VX_LOBBY_CHAT, "go", false), kOther);
    EXPECT_EQ(VxNetRaceMsgTake(msg, sizeof msg), 0);
    VxNetSlotSetName(3, "Ann");
    client(vxnet::lobby_text(VX_LOBBY_CHAT, "go"), kOther);
    ASSERT_EQ(VxNetRaceMsgTake(msg, sizeof msg), 1);
    EXPECT_STREQ(msg, "Ann: go");
    client(vxnet::lobby(VX_LOBBY_LEFT, {kOther}), 1);  // not the sender's own id
    EXPECT_EQ(VxNetSlotGetF02C(3), uint32_t(VX_SLOT_LOBBY));
    client(vxnet::lobby(VX_LOBBY_LEFT, {kOther}), kOther);
    EXPECT_EQ(VxNetSlotGetF02C(3), 0u);
    EXPECT_EQ(VxNetStackPop221288(), 3);
    ASSERT_EQ(VxNetRaceMsgTake(msg, sizeof msg), 1);
    EXPECT_STREQ(msg, "Ann left the race.");
  });
}

TEST(RacePacket, AMembersPacketsCarryOnlyItsOwnCarStates) {
  in_fresh_process({}, [] {
    member_with_other();
    const VxCarState s = car_at(100.0f);
    const struct {
      uint32_t tag, sender;
      bool stored;
    } cases[] = {
        {0x43, kOther, true},             // the sender's slot
        {0x44, kOther, false},            // another's slot
        {0x42, kOther, false},            // the local car's slot
        {0x43, 0x0A0A0099u, false},       // a stranger using slot 3
        {0x43, 1, false},                 // the host has its own slot
    };
    for (const auto& c : cases) {
      for (int slot : {2, 3, 4}) g_aVxNetSlot[slot].count = 0;
      Pkt p(40);
      p.u8(c.tag).raw(encoded(s));
      client(p.b, c.sender);
      EXPECT_EQ(g_aVxNetSlot[c.tag & 15].count, c.stored ? 1u : 0u) << std::hex << c.tag << " " << c.sender;
    }
    // A member's kinds 0, 1, 6 and 7 end the parse: its own state after them is not taken.
    const uint8_t places[16] = {};
    const std::vector<std::vector<uint8_t>> firsts = {
        Pkt(0).player(5, 2, 1, kRgb, 9, "x").b, Pkt(0).places(3, places).b, Pkt(0).time_host(3, 1, 1).b,
        Pkt(0).opts(3, 2, 1, 1, 1, 1, 1, 1).b};
    for (const auto& first : firsts) {
      g_aVxNetSlot[3].count = 0;
      std::vector<uint8_t> b = first;
      const std::vector<uint8_t> state = Pkt(0).u8(0x43).raw(encoded(s)).b;
      b.insert(b.end(), state.begin() + 3, state.end());
      client(b, kOther);
      EXPECT_EQ(g_aVxNetSlot[3].count, 0u) << std::hex << int(first[3]);
      EXPECT_EQ(VxNetSlotGetF02C(5), 0u);
      EXPECT_EQ(g_id, 2);
    }
  });
}

TEST(RacePacket, ADeltaBeforeAnyFullStateDecodesAgainstAnEmptyBase) {
  in_fresh_process({}, [] {
    member_with_other();
    const VxCarState s = car_at(300.0f), zero{};
    Pkt p(70);
    p.u8(0x83).raw(encoded(s, &zero));
    client(p.b, kOther);
    const VxNetSlot& slot = g_aVxNetSlot[3];
    EXPECT_EQ(slot.h.kinds[7], uint32_t(VX_NET_KIND_DELTA));  // the oldest entry, highest index on ties
    EXPECT_EQ(slot.h.stamps[7], 70u);
    VxCarState want = zero;
    VxBitStream r;
    const std::vector<uint8_t> bits = encoded(s, &zero);
    VxBitStreamInit(&r, bits.data(), uint32_t(bits.size()));
    VxCarStateDecodeDelta(&want, &zero, &r);
    EXPECT_EQ(memcmp(&slot.h.states[7], &want, sizeof want), 0);
    // Then a full state and a delta against it.
    client(Pkt(73).u8(0x43).raw(encoded(car_at(310.0f))).b, kOther);
    const VxCarState full = car_at(310.0f);
    client(Pkt(76).u8(0x83).raw(encoded(car_at(320.0f), &full)).b, kOther);
    EXPECT_EQ(slot.count, 3u);
    EXPECT_EQ(slot.h.kinds[5], uint32_t(VX_NET_KIND_DELTA));
    EXPECT_NEAR(slot.h.states[5].f[4], 320.0f, 1.0f / 64);
  });
}

TEST(RacePacket, RecordsCutShortAreNotApplied) {
  in_fresh_process({}, [] {
    uint8_t places[16] = {};
    places[5] = 4;
    Pkt p(500);
    p.player(5, 2, 7, kRgb, 0x0A0A0055u, "Bea").places(2, places).time_host(5, 123, 45);
    const size_t ends[3] = {3 + 34, 3 + 34 + 9, 3 + 34 + 9 + 6};
    for (size_t cut = 0; cut <= p.b.size(); ++cut) {
      member_with_other();
      VxNetReset();
      VxNetSetF10220DD0();
      client(p.b, 1, cut);
      EXPECT_EQ(VxNetSlotGetF02C(5), cut >= ends[0] ? 2u : 0u) << cut;
      EXPECT_EQ(VxNetStackPop(), cut >= ends[0] ? 5 : -1) << cut;
      EXPECT_EQ(VxNetGetA102212D0(5), cut >= ends[1] ? 4 : 0) << cut;
      EXPECT_EQ(g_aVxNetSlot[5].host_time, cut >= ends[2] ? 123u : 0u) << cut;
    }
    // Names end at 24 characters; a record's car above 31 is kept out.
    member_with_other();
    VxNetReset();
    VxNetSetF10220DD0();
    Pkt longer(9);
    longer.player(6, 2, 40, kRgb, 0x0A0A0066u, std::string(30, 'n'));
    client(longer.b, 1);
    EXPECT_EQ(std::string(VxNetSlotName(6)), std::string(24, 'n'));
    EXPECT_EQ(VxNetSlotGetF030(6, nullptr, nullptr, nullptr), 0u);
  });
}

TEST(RacePacket, TheHostAdmitsOnlyBeforeTheStartAndTakesOnlyFreshEchoes) {
  in_fresh_process({}, [] {
    racenet::session(true);
    host(Pkt(0).hello(0, false, 255, 3, kRgb, "Cal").b, kOther);
    ASSERT_EQ(VxPeerFind(kOther), 1);
    EXPECT_EQ(g_aVxPeer71[1].state, uint32_t(VX_SLOT_NEW));
    EXPECT_STREQ(g_aVxPeer71[1].name, "Cal");
    // The race options' answer from the wrong peer, then from the right one.
    host(Pkt(0).hello(1, true, 2, 3, kRgb, "Cal").b, kOther);
    EXPECT_EQ(g_aVxPeer71[1].state, uint32_t(VX_SLOT_NEW));
    host(Pkt(0).hello(1, true, 1, 3, kRgb, "Cal").b, 0x0A0A0099u);
    EXPECT_EQ(g_aVxPeer71[1].state, uint32_t(VX_SLOT_NEW));
    host(Pkt(0).hello(1, true, 1, 3, kRgb, "Cal").b, kOther);
    EXPECT_EQ(g_aVxPeer71[1].state, uint32_t(VX_SLOT_LOBBY));
    // Echoes: about-slot 16 is ignored, a stale stamp too.
    host(Pkt(200).own_record(1, true, 16, 3, 1, kRgb, 5, "").b, kOther);
    host(Pkt(200).own_record(1, true, 4, 3, 1, kRgb, 5, "").b, kOther);
    EXPECT_EQ(g_aVx178FEF8[1][4].state, 3u);
    host(Pkt(150).own_record(1, true, 4, 2, 1, kRgb, 5, "old").b, kOther);
    EXPECT_EQ(g_aVx178FEF8[1][4].state, 3u);
    host(Pkt(250).own_record(1, true, 4, 4, 1, kRgb, 5, "", 9).b, kOther);
    EXPECT_EQ(g_aVx178FEF8[1][4].state, 4u);
    // Another member's echo updates only its own row.
    EXPECT_EQ(g_aVx178FEF8[2][4].state, 0u);
    // A late hello once the start is set.
    g_vxNetStartSet = 1;
    host(Pkt(0).hello(0, false, 255, 3, kRgb, "Late").b, 0x0A0A0044u);
    EXPECT_EQ(g_aVxPeer71[2].state, 0u);
    g_vxNetStartSet = 0;
    // A car state from a peer in the lobby is stored; an older stamp is dropped.
    host(Pkt(300).u8(0x41).raw(encoded(car_at(9.0f))).b, kOther);
    const uint32_t cur = g_aVxPeer71[1].cur;
    EXPECT_EQ(g_aVxPeer71[1].h.stamps[cur], 300u);
    host(Pkt(299).u8(0x41).raw(encoded(car_at(7.0f))).b, kOther);
    EXPECT_EQ(g_aVxPeer71[1].cur, cur);
    EXPECT_NEAR(g_aVxPeer71[1].h.states[cur].f[4], 9.0f, 1.0f / 64);
  });
}

}  // namespace
