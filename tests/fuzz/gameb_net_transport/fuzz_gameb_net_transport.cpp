// Datagrams from anyone, handed to the transport as its thread hands them
// (closed, hosting a session with a member, or a member of a session), and
// to the peer sync's reader; then the inbox is drained and the session
// closed. Senders are kept in 127.0.0.0/8, so that answers and relays stay on
// this machine.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/vx_hooks.h"
#include "gameb/net/transport.h"
#include "tests/fixtures/gameb_net.h"
#include "tests/fuzz/gameb_net_transport/net_seeds.h"

using namespace VX_NS;

// The transport thread's record lives for the rest of the process by design.
extern "C" const char* __lsan_default_suppressions() { return "leak:host_thread_start\n"; }

namespace {

const host_addr kPartner{0x7F000001u, netfuzz::kPartnerPort};

void take(const std::vector<uint8_t>& d) { vx_net_take(d.data(), int32_t(d.size()), &kPartner); }

void set_up(uint8_t mode) {
  vx_net_close(nullptr);
  host_mutex_lock(s_lock);
  memset(s_known, 0, sizeof s_known);
  host_mutex_unlock(s_lock);
  const vxnet::Guid g = vxnet::vclock_guid(0x0A0A);
  VxDpName name{24, 0, "fuzz", "fuzz"};
  uint32_t id = 0;
  if (mode == netfuzz::kHosting) {
    VxDpSessionDesc d{};
    d.name = "fuzz";
    vx_net_open(nullptr, &d, VX_DPOPEN_CREATE);
    vx_net_create_player(nullptr, &id, &name, 0, nullptr, 0, VX_DPPLAYER_SERVER);
    take(vxnet::Dgram(VxDpJoin, g).b);
  } else if (mode == netfuzz::kMember) {
    vxnet::SessionInfo s;
    s.port = netfuzz::kPartnerPort;
    take(vxnet::announce(g, s).b);
    VxDpSessionDesc d{};
    memcpy(d.instance, g.data(), 16);
    vx_net_open(nullptr, &d, 0);
  }
  vx_net_create_player(nullptr, &id, &name, 0, nullptr, 0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    setenv("HV_UDP_LOOPBACK", "1", 1);
    setenv("VX_VCLOCK", "1", 1);
    setenv("VX_NETPORT", std::to_string(20000 + getpid() % 20000).c_str(), 1);
    vx_net_init_connection(nullptr, nullptr);
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  set_up(data[0] % 3);
  size_t at = 1;
  while (at + 4 <= size) {
    const uint8_t ip = data[at], port = data[at + 1];
    size_t n = size_t(data[at + 2]) | size_t(data[at + 3]) << 8;
    at += 4;
    if (n > size - at) n = size - at;
    if (n > VX_NET_DGRAM) n = VX_NET_DGRAM;
    const host_addr from = port ? host_addr{0x7F000000u | ip, uint16_t(40000 + port)} : kPartner;
    vx_net_take(data + at, int32_t(n), &from);
    plat_peersync_heard(data + at, int32_t(n), &from);
    at += n;
  }
  uint8_t buf[2048];
  for (int i = 0; i < 64; ++i) {
    uint32_t from = 0, to = 0, cap = 8;
    if (vx_net_receive(nullptr, &from, &to, 0, buf, &cap) == DPERR_NOMESSAGES) break;
    cap = sizeof buf;
    vx_net_receive(nullptr, &from, &to, 0, buf, &cap);
  }
  uint32_t cap = sizeof buf;
  vx_net_get_session(nullptr, buf, &cap);
  vx_net_enum_sessions(
      nullptr, nullptr, 0, [](const VxDpSessionDesc*, uint32_t*, uint32_t, void*) { return 1; }, nullptr);
  vx_net_enum_players(
      nullptr, nullptr, [](uint32_t, uint32_t, const VxDpName*, uint32_t, void*) { return 1; }, nullptr,
      VX_DPPLAYER_SERVER);
  vx_net_close(nullptr);
  return 0;
}
