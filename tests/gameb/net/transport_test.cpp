// The session transport: its reader, ids and GUIDs, the inbox, the refusal
// of datagrams from senders that may not send them, and two processes that
// find, join and talk to each other. Each test runs in a process of its own
// with its own discovery port; raw sockets on 127.0.0.1 (127.0.0.2 for a
// stranger) speak through the shared datagram builder.
#include "gameb/net/transport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gameb/platform/shell.h"
#include "tests/fixtures/gameb_net.h"
#include "tests/gameb/net/net_test.h"
#include "tests/gameb/platform/fresh.h"
#include "tests/gameb/platform/run.h"

using namespace VX_NS;
using vxnet::Bytes;
using vxnet::Dgram;
using vxnet::Guid;
using vxnet::RawSock;

namespace {

const uint32_t kLoop = 0x7F000001u;
const uint32_t kStranger = 0x7F000002u;

// The name is copied into a string of its own, since desc.name stays whatever pointer the callback
// was given.
struct Listed {
  std::string name;
  VxDpSessionDesc desc;
};

std::vector<Listed> listed() {
  std::vector<Listed> out;
  // A callback with flag bit 0 set carries no session to record, so it adds nothing and returns 0.
  // The rows keep the order of the enumeration, which the tests index directly.
  vx_net_enum_sessions(
      nullptr, nullptr, 0,
      [](const VxDpSessionDesc* d, uint32_t*, uint32_t flags, void* ctx) {
        if (flags & 1) return 0;
        static_cast<std::vector<Listed>*>(ctx)->push_back(Listed{d->name, *d});
        return 1;
      },
      &out);
  return out;
}

struct Player {
  uint32_t id, flags;
  std::string name;
};

std::vector<Player> players() {
  std::vector<Player> out;
  // The result code is dropped, so an enumeration that fails without calling back looks the same
  // as an empty player table.
  vx_net_enum_players(
      nullptr, nullptr,
      [](uint32_t id, uint32_t, const VxDpName* n, uint32_t flags, void* ctx) {
        static_cast<std::vector<Player>*>(ctx)->push_back(Player{id, flags, n->short_name});
        return 1;
      },
      &out, VX_DPPLAYER_SERVER);
  return out;
}

bool has_player(uint32_t id) {
  for (const Player& p : players())
    if (p.id == id) return true;
  return false;
}

// The zero defaults matter: a sender of 0 marks a system message, and the tests filter on that.
struct Msg {
  uint32_t from = 0, to = 0;
  Bytes body;
  std::string text() const { return std::string(body.begin(), body.end()); }
};

bool take(Msg* m) {
  uint8_t buf[2048];
  // On the way in, size is the buffer's capacity, on the way out the message's length. A message
  // over 2048 bytes would be refused as too large, stay queued, and look like an empty inbox here;
  // the largest one in these tests has 1465.
  uint32_t size = sizeof buf;
  if (vx_net_receive(nullptr, &m->from, &m->to, 0, buf, &size) != DP_OK) return false;
  m->body.assign(buf, buf + size);
  return true;
}

// Every message until one from the given id arrives (0: a system message).
bool take_from(uint32_t from, Msg* out, std::vector<Msg>* seen = nullptr, int ms = 5000) {
  // Each poll drains the inbox until the wanted sender turns up. Messages from others are consumed
  // on the way and are lost unless seen is given; the match itself is also added to seen, as its
  // last entry. Whatever is queued behind the match stays there for the next call.
  return wait_for(
      [&] {
        Msg m;
        while (take(&m)) {
          if (seen) seen->push_back(m);
          if (m.from == from) {
            *out = m;
            return true;
          }
        }
        return false;
      },
      ms);
}

VxDpSessionDesc desc_named(const char* name, uint32_t user0 = 0) {
  VxDpSessionDesc d{};
  d.size = sizeof d;
  d.max_players = 8;
  // The pointer is stored, not the text, so the name must outlive the description. The callers
  // pass string literals.
  d.name = name;
  d.user[0] = user0;
  return d;
}

uint32_t create(const char* name, uint32_t flags = 0, uint32_t* rc = nullptr) {
  // 24 is the size of the name record: two 4-byte fields and two 8-byte pointers. The one string
  // serves as both short and long name.
  VxDpName n{24, 0, name, name};
  // Preset to 0, so a refused call that writes no id gives back 0, which is no player's id.
  uint32_t id = 0;
  uint32_t r = vx_net_create_player(nullptr, &id, &n, 0, nullptr, 0, flags);
  if (rc) *rc = r;
  return id;
}

Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

void in_net_process(const std::string& port, const char* peer, const std::function<void()>& body) {
  // The virtual clock makes ids and GUIDs predictable: without a peer value they build on 0x0A0A,
  // with "1" on 0x0B0B. host_guid and literals such as 0x0B0B10 depend on these settings.
  in_fresh_process({{"VX_VCLOCK", "1"}, {"VX_NETPORT", port.c_str()}, {"VX_PEER", peer}, {"VX_DPLOG", nullptr}}, body);
}

std::string fresh_port() { return std::to_string(vxnet::free_port()); }

// Reads the environment set by in_net_process, so it must be called inside such a process; without
// the variable atoi would get a null pointer.
uint16_t disc_port() { return uint16_t(atoi(getenv("VX_NETPORT"))); }

// The transport joins a session that a raw socket announces: the member's
// unicast port (from its one kind 3), 0 when that failed.
uint16_t join_raw_host(const RawSock& host, const Guid& guid, vxnet::SessionInfo info = {}) {
  // The announced port must be the raw socket's real one, since the transport sends its join
  // there.
  info.port = host.port();
  // The transport has to be listening before the announcement goes out: it is sent once, and a
  // datagram to a port nobody has bound is lost.
  vx_net_init_connection(nullptr, nullptr);
  if (!host.send(vxnet::announce(guid, info), disc_port())) return 0;
  if (!wait_for([] { return !listed().empty(); }, 3000)) return 0;
  VxDpSessionDesc d{};
  // The GUID alone picks the session; the rest of the description stays zero, and the host's
  // address comes from the announcement taken before.
  memcpy(d.instance, guid.data(), 16);
  if (vx_net_open(nullptr, &d, 0) != DP_OK) return 0;
  Bytes b;
  host_addr from{};
  if (!host.recv_kind(&b, VxDpJoin, 3000, &from)) return 0;
  Bytes more;
  // A second join within 100 ms makes the helper fail, so each test built on it also checks that
  // the join is not repeated.
  if (host.recv_kind(&more, VxDpJoin, 100)) return 0;  // exactly one join
  return from.port;
}

// A raw member joins the hosted session through the discovery port: the
// host's unicast port from its kind-1 answer, 0 when none came.
uint16_t raw_join(const RawSock& member, const Guid& guid) {
  // A join is the bare 24-byte header: magic, version, kind and the session's GUID, with no body.
  member.send(Dgram(VxDpJoin, guid), disc_port());
  Bytes b;
  host_addr from{};
  if (!member.recv_kind(&b, VxDpAnnounce, 3000, &from)) return 0;
  // The announcement's body begins at byte 24 with the port, low byte first: bytes 0x10 0x27 read
  // as 0x2710 = 10000. It must equal the port the answer came from, otherwise the result is 0 as
  // if no answer had come.
  return uint16_t(b[24] | b[25] << 8) == from.port ? from.port : 0;
}

// The GUID of a session hosted without a peer value. Raw sockets can thus address the session
// without having to learn its GUID first.
Guid host_guid() { return vxnet::vclock_guid(0x0A0A); }

// ---- reader ---------------------------------------------------------------------------

TEST(NetWire, AnnouncementsOfEveryShapeButSoundOnesAreDropped) {
  // The packets go straight into vx_net_take, so no socket can lose or reorder them, and the
  // session list afterwards shows which ones were kept.
  in_net_process(fresh_port(), nullptr, [] {
    vx_net_init_connection(nullptr, nullptr);
    struct Case {
      const char* what;
      Bytes bytes;
      bool kept;
    };
    // Each case gets a GUID of its own. With a shared one, a wrongly accepted packet would refresh
    // an existing row and the count at the end would not show it.
    auto guid = [](uint8_t n) {
      Guid g{};
      g[0] = n;
      return g;
    };
    vxnet::SessionInfo s;
    s.port = 4000;
    auto named = [&](const std::string& name) {
      vxnet::SessionInfo t = s;
      t.name = name;
      return t;
    };
    // The broken packets start as sound ones and have a single header byte changed: byte 3 ends
    // the magic, byte 4 is the version and byte 5 the kind.
    Bytes bad_magic = vxnet::announce(guid(3), named("magic")).b;
    bad_magic[3] = 'Q';
    Bytes v2 = vxnet::announce(guid(4), named("v2")).b;
    v2[4] = 2;
    Bytes k0 = vxnet::announce(guid(5), named("k0")).b, k8 = k0;
    k0[5] = 0;
    k8[5] = 8;
    // Built by hand, because the announce helper writes consistent lengths. All fields are there
    // up to the name, which claims 10 bytes while 3 follow.
    Dgram past(VxDpAnnounce, guid(8));
    past.u16(4000).u16(0).u32(0).raw(Guid{}.data(), 16).u32(8).u32(1);
    for (int i = 0; i < 4; ++i) past.u32(0);
    past.str("abc", 10);
    const Case cases[] = {
        {"sound", vxnet::announce(guid(1), named("sound")).b, true},
        {"23 bytes", vxnet::announce(guid(2), named("short")).cut(23).b, false},
        {"bad magic", bad_magic, false},
        {"version 2", v2, false},
        {"kind 0", k0, false},
        {"kind 8", k8, false},
        {"header only", Dgram(VxDpAnnounce, guid(7)).b, false},
        {"name past the end", past.b, false},
        {"100-byte name", vxnet::announce(guid(9), named(std::string(100, 'n'))).b, true},
    };
    const host_addr from{kLoop, 5000};
    for (const Case& c : cases) vx_net_take(c.bytes.data(), int32_t(c.bytes.size()), &from);
    std::vector<Listed> l = listed();
    // Two rows from nine packets. The 100-byte name does not cost its packet the place in the
    // list: it is cut to 63 characters, which leaves room for the terminator in 64 bytes.
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].name, "sound");
    EXPECT_EQ(l[1].name, std::string(63, 'n'));
  });
}

TEST(NetWire, DataWithAnImpossibleSizeIsDropped) {
  in_net_process(fresh_port(), nullptr, [] {
    RawSock host;
    const Guid g = host_guid();
    ASSERT_NE(join_raw_host(host, g), 0);
    // Made after the join, so that data addressed to 0 has a local player to go to.
    const uint32_t me = create("me");
    const host_addr from = host.addr();
    // The first size is negative when read as a signed 32-bit number, the second claims 10 bytes
    // where 5 follow, and the third packet ends before the size. The sound one comes last to show
    // that the refusals left the reader working.
    const Dgram cases[] = {
        vxnet::data(g, 1, 0, text_bytes("negative"), 0x80000000u),
        vxnet::data(g, 1, 0, text_bytes("short"), 10),
        Dgram(VxDpData, g).u32(1).u32(0),  // no size field
        vxnet::data(g, 1, 0, text_bytes("sound")),
    };
    for (const Dgram& d : cases) vx_net_take(d.b.data(), int32_t(d.b.size()), &from);
    Msg m;
    ASSERT_TRUE(take(&m));
    EXPECT_EQ(m.text(), "sound");
    // Player 1 was never announced in this test: the data is admitted by the address it came from,
    // not by a known sender id.
    EXPECT_EQ(m.from, 1u);
    EXPECT_EQ(m.to, me);
    EXPECT_FALSE(take(&m));
    vx_net_close(nullptr);
  });
}

// ---- ids, GUIDs and the inbox ------------------------------------------------------------

TEST(NetTransport, PlayerIdsAndTheSessionGuidOnTheVirtualClock) {
  struct Case {
    const char* peer;
    uint32_t first;
    uint16_t base;
  };
  // The first ordinary id is the base shifted up by 8 bits plus 0x10: 0x0A0A gives 0x0A0A00 + 0x10
  // = 0x0A0A10. Two processes with different peer values therefore do not hand out the same ids.
  for (const Case& c : {Case{nullptr, 0x0A0A10u, 0x0A0A}, Case{"1", 0x0B0B10u, 0x0B0B}}) {
    in_net_process(fresh_port(), c.peer, [c] {
      VxDpSessionDesc d = desc_named("ids");
      ASSERT_EQ(vx_net_open(nullptr, &d, VX_DPOPEN_CREATE), DP_OK);
      uint8_t buf[256];
      uint32_t size = sizeof buf;
      ASSERT_EQ(vx_net_get_session(nullptr, buf, &size), DP_OK);
      // The 88-byte description is followed by the name and its terminator: 88 + 3 + 1 = 92.
      EXPECT_EQ(size, 89u + 3);
      VxDpSessionDesc got;
      memcpy(&got, buf, sizeof got);
      const Guid want = vxnet::vclock_guid(c.base);
      EXPECT_EQ(memcmp(got.instance, want.data(), 16), 0);
      // The GUID written out byte by byte, as a check that does not rely on the vclock_guid helper
      // used just above.
      if (!c.peer) {
        const uint8_t text[16] = {0x52, 0x4F, 0x4D, 0x58, 0x45, 0x56, 0, 0, 0x0A, 0x0A, 0, 0, 0x56, 0x45, 0x58, 0x4D};
        EXPECT_EQ(memcmp(got.instance, text, 16), 0);
      }
      EXPECT_STREQ(got.name, "ids");
      // The name pointer leads into the caller's buffer, so the copied description is good only as
      // long as buf is left alone.
      EXPECT_EQ(got.name, reinterpret_cast<const char*>(buf + 88));

      // The server player has the fixed id 1 and uses up no ordinary id: the next player still
      // gets the first one.
      EXPECT_EQ(create("server", VX_DPPLAYER_SERVER), 1u);
      EXPECT_EQ(create("first"), c.first);
      EXPECT_EQ(create("second"), c.first + 1);
      uint32_t rc = 0;
      // 29 more players on top of the server, the first and the second make 32, the most the table
      // takes. The description's max_players of 8 does not stop them.
      for (int i = 3; i < 32; ++i) {
        create("more", 0, &rc);
        ASSERT_EQ(rc, DP_OK) << i;
      }
      create("33rd", 0, &rc);
      EXPECT_EQ(rc, DPERR_UNSUPPORTED);
      EXPECT_EQ(players().size(), 32u);
      // A short buffer is answered with the size needed, so a caller can ask once, allocate and
      // ask again.
      size = 10;
      EXPECT_EQ(vx_net_get_session(nullptr, buf, &size), DPERR_BUFFERTOOSMALL);
      EXPECT_EQ(size, 92u);
      vx_net_close(nullptr);
      EXPECT_EQ(vx_net_get_session(nullptr, buf, &size), DPERR_NOCONNECTION);
    });
  }
}

TEST(NetTransport, InboxHandsOutDataAndSystemMessages) {
  in_net_process(fresh_port(), nullptr, [] {
    VxDpSessionDesc d = desc_named("inbox");
    ASSERT_EQ(vx_net_open(nullptr, &d, VX_DPOPEN_CREATE), DP_OK);
    const uint32_t a = create("a", VX_DPPLAYER_SERVER), b = create("b");
    ASSERT_EQ(vx_net_send(nullptr, a, b, 0, "hello world!", 12), DP_OK);

    uint8_t buf[256];
    // Four bytes are too few for the 12 of the message. The call writes the needed size and leaves
    // the message queued, as the following calls on the same message show.
    uint32_t from = 0, to = 0, size = 4;
    EXPECT_EQ(vx_net_receive(nullptr, &from, &to, 0, buf, &size), DPERR_BUFFERTOOSMALL);
    EXPECT_EQ(size, 12u);
    // Here the size would do but the buffer is null, which counts as too small as well.
    size = 12;
    EXPECT_EQ(vx_net_receive(nullptr, &from, &to, 0, nullptr, &size), DPERR_BUFFERTOOSMALL);
    size = sizeof buf;
    // Peeking fills in everything but keeps the message, so the plain receive that follows gets it
    // again, and the one after that finds the inbox empty.
    ASSERT_EQ(vx_net_receive(nullptr, &from, &to, VX_DPRECEIVE_PEEK, buf, &size), DP_OK);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(from, a);
    EXPECT_EQ(to, b);
    size = sizeof buf;
    from = to = 0;
    ASSERT_EQ(vx_net_receive(nullptr, &from, &to, 0, buf, &size), DP_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), "hello world!");
    size = sizeof buf;
    EXPECT_EQ(vx_net_receive(nullptr, &from, &to, 0, buf, &size), DPERR_NOMESSAGES);

    // A member's player comes and goes: create (66 bytes and the names) and
    // destroy (82 and the names) system messages, from 0.
    RawSock m;
    // The join makes the socket's address a member's. The host takes a player packet from a
    // member's address, so the packets fed in by hand below carry ma.
    ASSERT_NE(raw_join(m, host_guid()), 0);
    const host_addr ma = m.addr();
    const Dgram join = vxnet::player(host_guid(), 0x7777, 0, "Guest", "Guest Long");
    vx_net_take(join.b.data(), int32_t(join.b.size()), &ma);
    // The filters: to b only keeps system messages and b's data.
    vx_net_send(nullptr, b, a, 0, "to a", 4);
    // Size, from and to are read as well as written: to is the filter's value here, and size must
    // be set back to the capacity before each call.
    size = sizeof buf;
    to = b;
    ASSERT_EQ(vx_net_receive(nullptr, &from, &to, VX_DPRECEIVE_TO, buf, &size), DP_OK);
    EXPECT_EQ(from, 0u);
    // A 64-byte record, then both names with their terminators: 64 + 6 + 11 = 81.
    ASSERT_EQ(size, 66u + 5 + 10);
    // Reads a field of whichever message is in buf at the time, since buf is captured by
    // reference. The copy through memcpy avoids unaligned access.
    auto u32 = [&](int at) {
      uint32_t v;
      memcpy(&v, buf + at, 4);
      return v;
    };
    // Type 3 is a created player. The count at offset 12 already includes it: a, b and the guest.
    EXPECT_EQ(u32(0), 3u);
    EXPECT_EQ(u32(4), 1u);
    EXPECT_EQ(u32(8), 0x7777u);
    EXPECT_EQ(u32(12), 3u);  // current players
    VxDpName name;
    // The name record sits at offset 32, and its pointers lead to the text behind the record in
    // this same buffer.
    memcpy(&name, buf + 32, sizeof name);
    EXPECT_EQ(name.size, 24u);
    EXPECT_EQ(name.short_name, reinterpret_cast<char*>(buf + 64));
    EXPECT_STREQ(name.short_name, "Guest");
    EXPECT_STREQ(name.long_name, "Guest Long");
    // With from set to b the filter picks b's message, which the call before had left in the
    // queue.
    from = b;
    size = sizeof buf;
    EXPECT_EQ(vx_net_receive(nullptr, &from, &to, VX_DPRECEIVE_FROM, buf, &size), DP_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), "to a");

    const Dgram bye = vxnet::gone(host_guid(), 0x7777);
    vx_net_take(bye.b.data(), int32_t(bye.b.size()), &ma);
    size = sizeof buf;
    ASSERT_EQ(vx_net_receive(nullptr, &from, &to, 0, buf, &size), DP_OK);
    // The destroy record has 80 bytes, so the names start there and the total is 80 + 6 + 11 = 97.
    // Type 5 marks it, and the name record lies at offset 48.
    ASSERT_EQ(size, 82u + 5 + 10);
    EXPECT_EQ(u32(0), 5u);
    EXPECT_EQ(u32(8), 0x7777u);
    memcpy(&name, buf + 48, sizeof name);
    EXPECT_EQ(name.short_name, reinterpret_cast<char*>(buf + 80));
    EXPECT_STREQ(name.long_name, "Guest Long");
    EXPECT_FALSE(has_player(0x7777));
    vx_net_close(nullptr);
  });
}

TEST(NetTransport, ConnectionsNamesAddressesAndDescriptions) {
  in_net_process(fresh_port(), nullptr, [] {
    struct Seen {
      std::vector<std::string> names;
      Bytes tcp_address;
      // The number of entries after which the callback returns 0 and so ends the enumeration.
      int stop_after = 4;
    } seen;
    auto list = [](const uint8_t* provider, const void* address, uint32_t size, const VxDpName* name, uint32_t flags,
                   void* ctx) {
      auto* s = static_cast<Seen*>(ctx);
      s->names.push_back(name->short_name);
      EXPECT_STREQ(name->long_name, name->short_name);
      EXPECT_EQ(flags, 1u);
      // An address is one chunk: a 16-byte type, a 4-byte length and the 16-byte provider GUID, 36
      // in all. The GUID at offset 20 must be the one passed as provider.
      EXPECT_EQ(size, 36u);
      EXPECT_EQ(memcmp(static_cast<const uint8_t*>(address) + 20, provider, 16), 0);
      const auto* a = static_cast<const uint8_t*>(address);
      // The second entry is TCP/IP; its bytes are copied, to be compared whole after the
      // enumeration.
      if (s->names.size() == 2) s->tcp_address.assign(a, a + 36);
      return int32_t(int32_t(s->names.size()) < s->stop_after);
    };
    EXPECT_EQ(vx_net_enum_connections(nullptr, nullptr, list, &seen), DP_OK);
    ASSERT_EQ(seen.names.size(), 4u);
    EXPECT_EQ(seen.names[0], "IPX Connection For DirectPlay");
    EXPECT_EQ(seen.names[1], "Internet TCP/IP Connection For DirectPlay");
    EXPECT_EQ(seen.names[3], "Serial Connection For DirectPlay");
    const Bytes tcp = {0xC0, 0x16, 0xD9, 0x07, 0xAF, 0xE0, 0xCF, 0x11, 0x9C, 0x4E, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E,
                       16,   0,    0,    0,    0xE0, 0x5E, 0xE9, 0x36, 0x77, 0x85, 0xCF, 0x11, 0x96, 0x0C, 0x00, 0x80,
                       0xC7, 0x53, 0x4E, 0x82};
    EXPECT_EQ(seen.tcp_address, tcp);
    seen.names.clear();
    seen.stop_after = 1;
    vx_net_enum_connections(nullptr, nullptr, list, &seen);
    EXPECT_EQ(seen.names.size(), 1u);
    EXPECT_EQ(vx_net_lobby_settings(nullptr, 0, nullptr, nullptr), DPERR_NOTLOBBIED);

    const uint32_t port = 47624;
    // Each element becomes a 16-byte type, a 4-byte length and its data without padding: 20 + 4
    // and 20 + 3 make 47. The second one starts at 24 and its data at 44.
    const VxDpAddressElement el[2] = {{{1}, 4, &port}, {{2}, 3, "abc"}};
    uint8_t out[64];
    // 40 is short of 47. The refused call raises size to 47, and the next call passes that on as
    // the capacity, which the 64 bytes of out cover.
    uint32_t size = 40;
    EXPECT_EQ(vx_net_lobby_address(nullptr, el, 2, out, &size), DPERR_BUFFERTOOSMALL);
    EXPECT_EQ(size, 47u);
    ASSERT_EQ(vx_net_lobby_address(nullptr, el, 2, out, &size), DP_OK);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(vxnet::get32(Bytes(out, out + 47), 16), 4u);
    EXPECT_EQ(vxnet::get32(Bytes(out, out + 47), 20), port);
    EXPECT_EQ(out[24], 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 44), 3), "abc");

    // Names and addresses of players; a remote one is not destroyed here.
    const uint32_t me = create("short");
    size = 8;
    EXPECT_EQ(vx_net_player_name(nullptr, me, out, &size), DPERR_BUFFERTOOSMALL);
    // The 24-byte record and two names of 5 characters, each with a terminator: 24 + 6 + 6 = 36.
    // The long name therefore starts at 30.
    EXPECT_EQ(size, 26u + 5 + 5);
    ASSERT_EQ(vx_net_player_name(nullptr, me, out, &size), DP_OK);
    VxDpName n;
    memcpy(&n, out, sizeof n);
    EXPECT_EQ(n.short_name, reinterpret_cast<char*>(out + 24));
    EXPECT_EQ(n.long_name, reinterpret_cast<char*>(out + 30));
    EXPECT_STREQ(n.long_name, "short");
    EXPECT_EQ(vx_net_player_name(nullptr, 0x999, out, &size), DPERR_INVALIDPLAYER);
    EXPECT_EQ(vx_net_player_address(nullptr, me, nullptr, nullptr), DP_OK);
    EXPECT_EQ(vx_net_player_address(nullptr, 0x999, nullptr, nullptr), DPERR_INVALIDPLAYER);
    // A player can exist before any session is open, but listing players needs one.
    EXPECT_EQ(vx_net_enum_players(nullptr, nullptr, nullptr, nullptr, 0), DPERR_NOCONNECTION);
    VxDpSessionDesc d = desc_named("nobody");
    // Without the create flag the call looks for a known session, and the zero instance matches
    // none.
    EXPECT_EQ(vx_net_open(nullptr, &d, 0), DPERR_NOPLAYERS);

    // A set description keeps the instance, and the name when it brings none.
    d = desc_named("desc", 5);
    ASSERT_EQ(vx_net_open(nullptr, &d, VX_DPOPEN_CREATE), DP_OK);
    RawSock m;
    ASSERT_NE(raw_join(m, host_guid()), 0);
    const host_addr ma = m.addr();
    const Dgram remote = vxnet::player(host_guid(), 0x7777, 0, "r", "r");
    vx_net_take(remote.b.data(), int32_t(remote.b.size()), &ma);
    // Reports success yet changes nothing: a remote player goes when the member that made it says
    // so.
    EXPECT_EQ(vx_net_destroy_player(nullptr, 0x7777), DP_OK);
    EXPECT_TRUE(has_player(0x7777));
    VxDpSessionDesc e = desc_named("", 6);
    // A foreign GUID, so that the check at the end would notice if the call had copied it.
    memset(e.instance, 0xEE, 16);
    ASSERT_EQ(vx_net_set_session(nullptr, &e, 0), DP_OK);
    uint8_t buf[256];
    size = sizeof buf;
    ASSERT_EQ(vx_net_get_session(nullptr, buf, &size), DP_OK);
    VxDpSessionDesc got;
    memcpy(&got, buf, sizeof got);
    EXPECT_EQ(got.user[0], 6u);
    // The two are the local player made before the session was opened and the raw member's player.
    EXPECT_EQ(got.current_players, 2u);
    EXPECT_STREQ(got.name, "desc");
    EXPECT_EQ(memcmp(got.instance, host_guid().data(), 16), 0);
    vx_net_close(nullptr);
  });
}

TEST(NetTransport, SeventeenthSessionIsDroppedAndKnownOnesRefreshOnlyFromTheirAddress) {
  in_net_process(fresh_port(), nullptr, [] {
    vx_net_init_connection(nullptr, nullptr);
    // Same port, different address, so the refusals below rest on the address.
    const host_addr first{kLoop, 4100}, other{kStranger, 4100};
    // Seventeen different GUIDs for sixteen places. The last, "s16", is dropped; no older entry is
    // pushed out for it.
    for (int i = 0; i < 17; ++i) {
      Guid g{};
      g[0] = uint8_t(i + 1);
      vxnet::SessionInfo s;
      s.name = "s" + std::to_string(i);
      const Bytes b = vxnet::announce(g, s).b;
      vx_net_take(b.data(), int32_t(b.size()), &first);
    }
    std::vector<Listed> l = listed();
    ASSERT_EQ(l.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(l[size_t(i)].name, "s" + std::to_string(i));

    Guid g{};
    // The GUID of "s0" again, so these packets concern a known session and need no free place in
    // the full list.
    g[0] = 1;
    vxnet::SessionInfo s;
    s.name = "taken over";
    Bytes b = vxnet::announce(g, s).b;
    // Neither a rename nor a close counts when it comes from another address; the list must still
    // hold 16 entries with "s0" first.
    vx_net_take(b.data(), int32_t(b.size()), &other);
    b = Dgram(VxDpClosed, g).b;
    vx_net_take(b.data(), int32_t(b.size()), &other);
    l = listed();
    ASSERT_EQ(l.size(), 16u);
    EXPECT_EQ(l[0].name, "s0");

    s.name = "renamed";
    b = vxnet::announce(g, s).b;
    // The same announcement from the address that first sent it updates the row in place, and its
    // close takes the row out, leaving 15.
    vx_net_take(b.data(), int32_t(b.size()), &first);
    EXPECT_EQ(listed()[0].name, "renamed");
    b = Dgram(VxDpClosed, g).b;
    vx_net_take(b.data(), int32_t(b.size()), &first);
    EXPECT_EQ(listed().size(), 15u);
  });
}

TEST(NetTransport, DiscoveryPortFromTheEnvironment) {
  const std::string p = fresh_port();
  struct Case {
    std::string value;
    uint16_t port;
    bool logged;
  };
  // The value is cut to 16 bits: for p = 40000, 65536 + p = 105536 comes out as 40000 again. 65536
  // itself comes out as 0, which is logged and replaced by the default; "0" and "-3" fall back to
  // the default without that message.
  const Case cases[] = {
      {std::to_string(65536 + atoi(p.c_str())), uint16_t(atoi(p.c_str())), false},
      {"65536", VX_NET_PORT, true},
      {"0", VX_NET_PORT, false},
      {"-3", VX_NET_PORT, false},
  };
  for (const Case& c : cases) {
    in_net_process(c.value, nullptr, [&c] {
      const std::string dir = make_temp_dir();
      // Standard error is redirected before the transport starts, since the lines looked for are
      // written during vx_net_init_connection.
      StderrFile err(dir + "/err");
      g_plat_log = 1;
      vx_net_init_connection(nullptr, nullptr);
      const std::string text = err.text();
      EXPECT_EQ(s_port, c.port) << c.value;
      EXPECT_EQ(text.find("names port 0") != std::string::npos, c.logged) << text;
      EXPECT_NE(text.find("dplay: network "), std::string::npos) << text;
      remove_tree(dir);
    });
  }
}

// ---- refusals ---------------------------------------------------------------------------

TEST(NetTransport, MemberTakesSessionTrafficOnlyFromItsHost) {
  in_net_process(fresh_port(), nullptr, [] {
    // Three degrees of kinship: other shares the host's address but not its port, stranger shares
    // neither. Data and player packets need both to match, while descriptions need the address
    // alone.
    RawSock host, other, stranger(kStranger);
    ASSERT_TRUE(stranger.ok());
    const Guid g = host_guid();
    const uint16_t me_port = join_raw_host(host, g);
    ASSERT_NE(me_port, 0);
    const uint32_t me = create("me");
    ASSERT_TRUE(host.recv_kind(nullptr, VxDpPlayer, 2000));  // the member's player reaches the host
    // The 0x100 in the packet is what lists player 1 with the server flag further down.
    host.send(vxnet::player(g, 1, 0x100, "Host", "Host"), me_port);
    ASSERT_TRUE(wait_for([] { return has_player(1); }));

    const Bytes stray = text_bytes("stray");
    stranger.send(vxnet::data(g, 1, 0, stray), me_port);
    other.send(vxnet::data(g, 1, 0, stray), me_port);
    host.send(vxnet::data(g, 0, 0, stray), me_port);  // a system sender, even from the host
    host.send(vxnet::player(g, 0, 0, "zero", "zero"), me_port);
    stranger.send(vxnet::player(g, 0x55, 0, "fake", "fake"), me_port);
    other.send(vxnet::player(g, 0x56, 0, "fake", "fake"), me_port);
    stranger.send(vxnet::gone(g, 1), me_port);
    other.send(vxnet::gone(g, 1), me_port);
    // Sent last on purpose. It queues behind the refused packets on the same socket, so once it
    // has arrived they have been dealt with, and their absence can be checked without a sleep.
    host.send(vxnet::data(g, 1, me, text_bytes("good")), me_port);
    Msg m;
    std::vector<Msg> seen;
    ASSERT_TRUE(take_from(1, &m, &seen));
    EXPECT_EQ(m.text(), "good");
    for (const Msg& s : seen) EXPECT_NE(s.text(), "stray");
    std::vector<Player> p = players();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].id, 1u);
    EXPECT_EQ(p[0].flags, uint32_t(VX_DPENUM_REMOTE | VX_DPENUM_SERVER));
    EXPECT_EQ(p[1].id, me);
    EXPECT_EQ(p[1].flags, uint32_t(VX_DPENUM_LOCAL));

    // The own session's description: from the host's address (any port),
    // never from a stranger, nor its end.
    auto user0 = [] {
      // Reads the description anew on each call, so it can be polled while the packets are still
      // on their way.
      uint8_t buf[256];
      uint32_t size = sizeof buf;
      vx_net_get_session(nullptr, buf, &size);
      VxDpSessionDesc d;
      memcpy(&d, buf, sizeof d);
      return d.user[0];
    };
    vxnet::SessionInfo s;
    s.port = host.port();
    s.user[0] = 9;
    // Sent from another port of the host's address, and accepted.
    other.send(vxnet::announce(g, s), disc_port());
    EXPECT_TRUE(wait_for([&] { return user0() == 9; }));
    s.user[0] = 7;
    stranger.send(vxnet::announce(g, s), disc_port());
    stranger.send(Dgram(VxDpClosed, g), disc_port());
    // An announcement under a GUID of its own serves as the end mark: once it is listed, the
    // stranger's two packets sent before it have been handled.
    Guid marker{};
    marker[0] = 0x4D;
    vxnet::SessionInfo ms;
    ms.name = "marker";
    host.send(vxnet::announce(marker, ms), disc_port());
    ASSERT_TRUE(wait_for([] { return listed().size() == 2; }));
    EXPECT_EQ(user0(), 9u);
    EXPECT_EQ(listed()[0].name, "session");
    // The host's own close takes the session off the list, which leaves the marker.
    host.send(Dgram(VxDpClosed, g), disc_port());
    EXPECT_TRUE(wait_for([] { return listed().size() == 1; }));
    // Unlisted, the session stays open, and a stranger's word on it is dropped.
    stranger.send(vxnet::announce(g, s), disc_port());
    // A new GUID, because the first marker is still listed and would merely be refreshed; the
    // count could then not reach 2.
    marker[0] = 0x4E;
    host.send(vxnet::announce(marker, ms), disc_port());
    EXPECT_TRUE(wait_for([] { return listed().size() == 2; }));
    EXPECT_EQ(user0(), 9u);
    vx_net_close(nullptr);
  });
}

TEST(NetTransport, HostTakesAPlayersTrafficOnlyFromTheMemberThatMadeIt) {
  in_net_process(fresh_port(), nullptr, [] {
    VxDpSessionDesc d = desc_named("star");
    ASSERT_EQ(vx_net_open(nullptr, &d, VX_DPOPEN_CREATE), DP_OK);
    // Made without the server flag, so it gets an ordinary id and 1 stays free. That lets the
    // check below show that a member cannot claim it.
    const uint32_t hp = create("host");
    RawSock m1, m2, stranger(kStranger);
    const Guid g = host_guid();
    const uint16_t uc = raw_join(m1, g);
    ASSERT_NE(uc, 0);
    // All members talk to the same unicast port of the host.
    ASSERT_EQ(raw_join(m2, g), uc);
    Bytes b;
    ASSERT_TRUE(m1.recv_kind(&b, VxDpPlayer, 1000));  // the host's player, told to each joiner
    // The player id is the first field behind the 24-byte header, at offset 24.
    EXPECT_EQ(vxnet::get32(b, 24), hp);

    m1.send(vxnet::player(g, 0x1111, 0, "one", "one"), uc);
    bool relayed = false;  // to the other member, after the host's own player
    while (!relayed && m2.recv_kind(&b, VxDpPlayer, 2000)) relayed = vxnet::get32(b, 24) == 0x1111;
    EXPECT_TRUE(relayed);
    EXPECT_TRUE(has_player(0x1111));

    const Bytes stray = text_bytes("stray");
    m2.send(vxnet::data(g, 0x1111, 0, stray), uc);  // speaking for another's player
    m2.send(vxnet::gone(g, 0x1111), uc);
    m2.send(vxnet::player(g, 1, 0x100, "boss", "boss"), uc);  // no member is the server player
    m1.send(vxnet::data(g, 0, 0, stray), uc);
    stranger.send(vxnet::data(g, 0x1111, 0, stray), uc);
    stranger.send(vxnet::player(g, 0x2222, 0, "x", "x"), uc);
    // The valid packet goes last again, so its arrival means that the refused ones before it have
    // been handled.
    m1.send(vxnet::data(g, 0x1111, 0, text_bytes("good")), uc);
    Msg m;
    std::vector<Msg> seen;
    ASSERT_TRUE(take_from(0x1111, &m, &seen));
    EXPECT_EQ(m.text(), "good");
    // Sent to 0, the message reaches the host's inbox addressed to the local player it was
    // delivered to.
    EXPECT_EQ(m.to, hp);
    for (const Msg& s : seen) EXPECT_NE(s.text(), "stray");
    EXPECT_TRUE(has_player(0x1111));
    EXPECT_FALSE(has_player(0x2222));
    EXPECT_FALSE(has_player(1));
    // This is the first data m2 gets, so none of the strays was passed on either. The text starts
    // at 36: the header of 24, then from, to and size with 4 bytes each.
    ASSERT_TRUE(m2.recv_kind(&b, VxDpData, 1000));  // relayed unchanged
    EXPECT_EQ(vxnet::get32(b, 24), 0x1111u);
    EXPECT_EQ(std::string(b.begin() + 36, b.end()), "good");
    EXPECT_FALSE(m1.recv_kind(&b, VxDpData, 100));  // never back to its sender

    m1.send(vxnet::gone(g, 0x1111), uc);
    ASSERT_TRUE(m2.recv_kind(&b, VxDpPlayerGone, 2000));
    EXPECT_FALSE(has_player(0x1111));
    m1.send(Dgram(VxDpLeave, g), uc);
    // Leaving frees the member's entry, apart from its player, which had gone before. The packet
    // comes through the socket, so the check has to wait for it.
    EXPECT_TRUE(wait_for([&] { return net_find_member(m1.addr()) < 0; }));
    EXPECT_GE(net_find_member(m2.addr()), 0);
    vx_net_close(nullptr);
    EXPECT_TRUE(m2.recv_kind(&b, VxDpPlayerGone, 1000));  // the host's player leaves with the session
  });
}

// ---- two processes ----------------------------------------------------------------------

// The member: finds "pair", joins, makes its player, sees the new
// description and the host's messages, answers and leaves.
int pair_member() {
  // Runs in the spawned process. Each failure names its step on standard error, which the host's
  // test prints from the log, and gives exit status 1.
  g_plat_log = 1;
  auto fail = [](const char* what) {
    fprintf(stderr, "member: FAIL %s\n", what);
    return 1;
  };
  std::vector<Listed> l;
  // The list is assigned inside the condition, so l holds the rows that ended the wait.
  if (!wait_for([&] { return !(l = listed()).empty(); }, 10000)) return fail("no session found");
  if (l.size() != 1 || l[0].name != "pair") return fail("not only the hosted session listed");
  if (l[0].desc.user[0] != 11 || l[0].desc.user[3] != 44) return fail("user fields");
  if (vx_net_open(nullptr, &l[0].desc, 0) != DP_OK) return fail("open");
  if (!wait_for([] { return has_player(1); })) return fail("no server player");
  const uint32_t me = create("Guest");
  // Follows from VX_PEER=1 given to this process; the host's test looks for the same id.
  if (me != 0x0B0B10u) return fail("own id");
  bool flags_ok = false;
  for (const Player& p : players()) {
    if (p.id == 1) flags_ok = p.flags == (VX_DPENUM_REMOTE | VX_DPENUM_SERVER);
    if (p.id == me && p.flags != VX_DPENUM_LOCAL) return fail("own flags");
  }
  if (!flags_ok) return fail("server player's flags");
  // The host sets 99 after it has seen this member's player, so the wait shows that a changed
  // description reaches a member that has already joined.
  if (!wait_for([] {
        uint8_t buf[256];
        uint32_t size = sizeof buf;
        VxDpSessionDesc d{};
        if (vx_net_get_session(nullptr, buf, &size) == DP_OK) memcpy(&d, buf, sizeof d);
        return d.user[0] == 99;
      }))
    return fail("no new description");
  std::vector<Msg> seen;
  Msg m;
  if (!wait_for([&] {
        while (take(&m)) {
          // System messages are left out of seen, so the count below covers what the host's player
          // sent.
          if (m.from) seen.push_back(m);
          if (m.text() == "after") return true;
        }
        return false;
      }))
    return fail("no message from the host");
  // Exactly two: the host's 1465-byte broadcast, sent between them, must not arrive. The broadcast
  // "ping", sent to 0, is handed out addressed to this member's own player.
  if (seen.size() != 2 || seen[0].text() != "ping" || seen[0].to != me) return fail("not ping, then after");
  vx_net_send(nullptr, me, 1, 0, "pong", 4);
  vx_net_close(nullptr);
  fprintf(stderr, "member: ok\n");
  return 0;
}
// Initialised before main, so the spawned copy of the test program plays the member and leaves
// before any test starts. _exit passes on its result without running exit handlers. In a normal
// run the variable is just 0.
const int kPairMember = [] {
  if (getenv("NET_PAIR_MEMBER")) _exit(pair_member());
  return 0;
}();

bool multicast_delivered() {
  // The first socket takes any free port and the second opens the same one, so this also needs the
  // port to be shareable. The check passes when a datagram sent to the group reaches the second
  // socket within a second.
  host_udp a = host_udp_open(0, VX_NET_GROUP);
  if (!a) return false;
  const uint16_t port = host_udp_port(a);
  host_udp b = host_udp_open(port, VX_NET_GROUP);
  host_addr to{VX_NET_GROUP, port};
  char buf[8];
  const bool ok = b && host_udp_send(a, &to, "ping", 4) == 4 && host_udp_recv(b, nullptr, buf, sizeof buf, 1000) == 4;
  host_udp_close(a);
  host_udp_close(b);
  return ok;
}

TEST(NetPair, MemberFindsJoinsAndTalksThroughTheHost) {
  // Discovery depends on multicast between processes, so a machine without it skips the test and
  // does not fail it.
  if (!multicast_delivered()) GTEST_SKIP() << "multicast loop-back is not delivered here";
  in_net_process(fresh_port(), nullptr, [] {
    const std::string dir = make_temp_dir();
    StderrFile err(dir + "/host.err");
    g_plat_log = 1;
    VxDpSessionDesc d = desc_named("pair", 11);
    d.user[1] = 22;
    d.user[2] = 33;
    d.user[3] = 44;
    ASSERT_EQ(vx_net_open(nullptr, &d, VX_DPOPEN_CREATE), DP_OK);
    // The watcher is a second local player, there to show that a broadcast also reaches the
    // sender's own process but not the sender.
    const uint32_t host = create("Host", VX_DPPLAYER_SERVER), watcher = create("Watcher");
    const char* ov[] = {"NET_PAIR_MEMBER=1", "VX_PEER=1", "VX_LOG=1", nullptr};
    const std::string log = dir + "/member.log";
    const int pid = host_spawn_self(ov, log.c_str());
    ASSERT_GT(pid, 0);

    Msg m;
    // The first system message is the creation of the member's player. 15 seconds outlast the
    // member's own 10-second search, so its failure is in the log by the time this wait gives up.
    ASSERT_TRUE(take_from(0, &m, nullptr, 15000)) << slurp(log);
    EXPECT_EQ(vxnet::get32(m.body, 8), 0x0B0B10u);
    EXPECT_TRUE(listed().empty());  // its own announcements are not listed
    // The member waits for 99 before it reads messages. Those sent next stay in its inbox
    // meanwhile, and "after" tells it that nothing more is to come.
    d.user[0] = 99;
    vx_net_set_session(nullptr, &d, 0);
    vx_net_send(nullptr, host, 0, 0, "ping", 4);
    const Bytes big(1465, 'b');
    vx_net_send(nullptr, host, 0, 0, big.data(), uint32_t(big.size()));
    vx_net_send(nullptr, host, 0x0B0B10u, 0, "after", 5);
    std::vector<Msg> seen;
    ASSERT_TRUE(take_from(0x0B0B10u, &m, &seen, 10000)) << slurp(log);
    EXPECT_EQ(m.text(), "pong");
    EXPECT_EQ(m.to, host);
    // Locally the broadcasts reach the other player, never the sender.
    ASSERT_GE(seen.size(), 2u);
    // These are the watcher's copies, in the order sent. The large broadcast is delivered inside
    // the process although the member does not get it.
    EXPECT_EQ(seen[0].text(), "ping");
    EXPECT_EQ(seen[0].to, watcher);
    EXPECT_EQ(seen[1].body.size(), 1465u);
    EXPECT_EQ(seen[1].to, watcher);
    ASSERT_TRUE(take_from(0, &m, nullptr, 5000));  // the member's player is destroyed
    EXPECT_EQ(vxnet::get32(m.body, 0), 5u);
    // Closing on the member's side must clear both its player and its place in the member table; a
    // port of 0 marks the place as free.
    EXPECT_TRUE(wait_for([] { return !has_player(0x0B0B10u) && s_members[0].port == 0; }));

    int st = -1;
    // WNOHANG keeps the wait bounded: a member that hangs fails the test after 10 seconds and does
    // not block it.
    ASSERT_TRUE(wait_for([&] { return waitpid(pid, &st, WNOHANG) == pid; }, 10000));
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    const std::string member = slurp(log);
    EXPECT_NE(member.find("member: ok"), std::string::npos) << member;
    // The member must log the host's unicast port, not the discovery port it heard the
    // announcement on.
    const std::string found = "found session \"pair\" at 127.0.0.1:" + std::to_string(host_udp_port(s_uc)) + "\n";
    EXPECT_NE(member.find(found), std::string::npos) << member;
    const std::string text = err.text();
    EXPECT_NE(text.find("dplay: a player joined from 127.0.0.1:"), std::string::npos) << text;
    EXPECT_NE(text.find("dplay: hosting \"pair\""), std::string::npos) << text;
    vx_net_close(nullptr);
    remove_tree(dir);
  });
}

}  // namespace
