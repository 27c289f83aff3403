// Peer sync of two copies on the virtual clock. Each copy reports its virtual
// time to the other in 9-byte datagrams ('T' and the time in microseconds,
// little-endian; 'X' when it ends) and waits while it is more than 20 ms ahead
// of what it last heard. Only datagrams from 127.0.0.1 count, and once the
// other copy is known only from its address and port. A copy that hears
// nothing for 10 s, or is told that the other ended, runs on alone.
#include <cstdio>
#include <cstdlib>

#include "app/vx_hooks.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/shell.h"

VX_NS_BEGIN

namespace {

const uint32_t kLoopback = 0x7F000001u;
const uint64_t kAheadUs = 20000;
const uint64_t kReportUs = 1000;
const uint64_t kSilentNs = 10000000000ull;
const int kWaitMs = 20;
const int kSize = 9;

struct PeerSync {
  host_udp sock;
  int32_t tried;  // set-up attempted
  host_addr peer;
  int32_t known;
  int64_t last_sent;  // µs
  uint64_t peer_us;   // the highest time heard
  uint64_t heard_ns;  // monotonic time of the last datagram heard
  int32_t done;
};
PeerSync s_ps;

void send_kind(uint8_t kind, uint64_t us) {
  if (!s_ps.sock || !s_ps.known) return;
  uint8_t d[kSize];
  d[0] = kind;
  for (int i = 0; i < 8; ++i) d[1 + i] = uint8_t(us >> (8 * i));
  host_udp_send(s_ps.sock, &s_ps.peer, d, kSize);
}

void farewell() { send_kind('X', 0); }

void take(int wait_ms) {
  uint8_t buf[16];
  host_addr from{};
  int n = host_udp_recv(s_ps.sock, &from, buf, sizeof buf, wait_ms);
  while (n >= 0) {
    plat_peersync_heard(buf, n, &from);
    n = host_udp_recv(s_ps.sock, &from, buf, sizeof buf, 0);
  }
}

// More than 20 ms ahead of the other copy's last time.
bool ahead(int64_t now_us) {
  if (now_us <= 0) return false;
  const uint64_t now = uint64_t(now_us);
  return now > s_ps.peer_us && now - s_ps.peer_us > kAheadUs;
}

uint16_t env_port(const char* v) {
  char* end = nullptr;
  long n = strtol(v, &end, 10);
  return end != v && n > 0 && n < 65536 ? uint16_t(n) : 0;
}

}  // namespace

int32_t plat_peersync_heard(const void* data, int32_t size, const host_addr* from) {
  if (!data || size != kSize || !from || from->ip != kLoopback) return 0;
  const auto* d = static_cast<const uint8_t*>(data);
  if (d[0] != 'T' && d[0] != 'X') return 0;
  if (s_ps.known && (from->ip != s_ps.peer.ip || from->port != s_ps.peer.port)) return 0;
  if (!s_ps.known) {
    s_ps.peer = *from;
    s_ps.known = 1;
  }
  if (d[0] == 'X') {
    s_ps.done = 1;
  } else {
    uint64_t t = 0;
    for (int i = 0; i < 8; ++i) t |= uint64_t(d[1 + i]) << (8 * i);
    if (t > s_ps.peer_us) s_ps.peer_us = t;
  }
  s_ps.heard_ns = host_ticks_ns();
  return 1;
}

uint16_t plat_peersync_listen(void) {
  if (s_ps.sock) return host_udp_port(s_ps.sock);
  if (!plat_vclock()) return 0;
  s_ps.tried = 1;
  s_ps.sock = host_udp_open_loopback(0);
  if (!s_ps.sock) return 0;
  s_ps.heard_ns = host_ticks_ns();
  atexit(farewell);
  const uint16_t port = host_udp_port(s_ps.sock);
  if (g_plat_log) fprintf(stderr, "peersync: listening on %u\n", unsigned(port));
  return port;
}

void plat_peersync_end(void) { farewell(); }

void plat_peersync(int64_t now_us) {
  if (!s_ps.tried) {
    s_ps.tried = 1;
    const char* v = getenv("VX_PEERSYNC");
    const uint16_t port = v ? env_port(v) : 0;
    if (port && plat_vclock() && (s_ps.sock = host_udp_open_loopback(0)) != nullptr) {
      s_ps.peer = host_addr{kLoopback, port};
      s_ps.known = 1;
      s_ps.heard_ns = host_ticks_ns();
      atexit(farewell);
      if (g_plat_log) fprintf(stderr, "peersync: reporting to %u\n", unsigned(port));
    }
  }
  if (!s_ps.sock) return;
  take(0);
  if (now_us < s_ps.last_sent || uint64_t(now_us) - uint64_t(s_ps.last_sent) >= kReportUs) {
    send_kind('T', uint64_t(now_us));
    s_ps.last_sent = now_us;
  }
  while (!s_ps.done && ahead(now_us)) {
    if (host_ticks_ns() - s_ps.heard_ns > kSilentNs) {
      if (g_plat_log) fputs("peersync: the other copy is silent; running on alone\n", stderr);
      s_ps.done = 1;
      break;
    }
    send_kind('T', uint64_t(now_us));
    take(kWaitMs);
  }
}

VX_NS_END
