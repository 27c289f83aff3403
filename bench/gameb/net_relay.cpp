// The transport's relay time: an in-process host and two members on raw
// sockets; one member's data datagram travels through the host's transport
// thread to the other. Prints "relay p50 N us p99 N us" over ROUNDS (2000).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gameb/net/transport.h"
#include "tests/fixtures/gameb_net.h"

using namespace VX_NS;
using vxnet::Bytes;
using vxnet::RawSock;

// The transport thread's record lives for the rest of the process by design.
extern "C" const char* __lsan_default_suppressions() { return "leak:host_thread_start\n"; }

namespace {

// The host's unicast port from its answer to a join, 0 when none came.
uint16_t join(const RawSock& m, const vxnet::Guid& g, uint16_t disc, uint32_t id) {
  m.send(vxnet::Dgram(VxDpJoin, g), disc);
  host_addr from{};
  if (!m.recv_kind(nullptr, VxDpAnnounce, 2000, &from)) return 0;
  m.send(vxnet::player(g, id, 0, "member", "member"), from.port);
  return from.port;
}

void drain_inbox() {
  uint8_t buf[2048];
  for (;;) {
    uint32_t from = 0, to = 0, size = sizeof buf;
    if (vx_net_receive(nullptr, &from, &to, 0, buf, &size) != DP_OK) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
  setenv("HV_UDP_LOOPBACK", "1", 1);
  const uint16_t disc = vxnet::free_port();
  setenv("VX_NETPORT", std::to_string(disc).c_str(), 1);

  VxDpSessionDesc d{};
  d.name = "relay";
  vx_net_open(nullptr, &d, VX_DPOPEN_CREATE);
  uint32_t host_player = 0;
  VxDpName name{24, 0, "host", "host"};
  vx_net_create_player(nullptr, &host_player, &name, 0, nullptr, 0, VX_DPPLAYER_SERVER);
  uint8_t buf[256];
  uint32_t size = sizeof buf;
  vx_net_get_session(nullptr, buf, &size);
  VxDpSessionDesc got;
  memcpy(&got, buf, sizeof got);
  vxnet::Guid g;
  memcpy(g.data(), got.instance, 16);

  RawSock a, b;
  const uint16_t uc = join(a, g, disc, 0x1111);
  if (!uc || join(b, g, disc, 0x2222) != uc) {
    fprintf(stderr, "net_relay: the members could not join\n");
    return 1;
  }
  host_sleep_ms(50);
  while (b.recv(nullptr, 20)) {
  }

  std::vector<double> us;
  us.reserve(size_t(rounds));
  Bytes payload(64, 0);
  for (int i = 0; i < rounds; ++i) {
    const uint64_t t0 = host_ticks_ns();
    memcpy(payload.data(), &t0, 8);
    a.send(vxnet::data(g, 0x1111, 0, payload), uc);
    Bytes in;
    if (!b.recv_kind(&in, VxDpData, 1000)) {
      fprintf(stderr, "net_relay: datagram %d was not relayed\n", i);
      return 1;
    }
    us.push_back(double(host_ticks_ns() - t0) / 1000.0);
    drain_inbox();
  }
  std::sort(us.begin(), us.end());
  printf("relay p50 %.0f us p99 %.0f us\n", us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]);
  vx_net_close(nullptr);
  return 0;
}
