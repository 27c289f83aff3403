// IPv4 UDP sockets with optional multicast.
//
// HV_UDP_LOOPBACK (read once; set and not "0") keeps every datagram on this
// machine: groups are joined and sent to on the loopback interface with a
// time-to-live of 0, and a send to any other address stops the program. The
// test suites set it; the programs leave it unset and discover peers on the
// local network.
#include "host/host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Opens IPv4 UDP sockets, sends and receives datagrams on them, and closes them. Addresses and
// ports are in host byte order at this interface; to_sockaddr and host_udp_recv convert to and
// from network order. host_udp_open binds on all interfaces and can join a multicast group, while
// host_udp_open_loopback binds on the loopback interface alone. The loopback_only switch acts both
// when host_udp_open sets a socket up and when host_udp_send checks a destination.
struct host_udp_rec { int fd; };

static sockaddr_in to_sockaddr(const host_addr& a) {
  sockaddr_in sa;
  memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_port = htons(a.port);
  sa.sin_addr.s_addr = htonl(a.ip);
  return sa;
}

static void set_int(int fd, int level, int name, int v) { setsockopt(fd, level, name, &v, sizeof v); }

static bool loopback_only() {
  static const bool on = [] {
    const char* v = getenv("HV_UDP_LOOPBACK");
    return v && *v && strcmp(v, "0") != 0;
  }();
  return on;
}

// The top byte decides: 0x7F000001 >> 24 is 127.
static bool is_loopback(uint32_t ip) { return (ip >> 24) == 127; }
// The top four bits decide, so 0xE0000000 to 0xEFFFFFFF are groups.
static bool is_multicast(uint32_t ip) { return (ip >> 28) == 0xE; }

extern "C" host_udp host_udp_open(uint16_t port, uint32_t group) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return nullptr;
  if (group) {
    // Both options must be set before bind; they let several sockets on this machine share the
    // group's port.
    set_int(fd, SOL_SOCKET, SO_REUSEADDR, 1);
    set_int(fd, SOL_SOCKET, SO_REUSEPORT, 1);
  }
  set_int(fd, SOL_SOCKET, SO_BROADCAST, 1);
  const bool loop = loopback_only();
  if (loop) {
    // Done without a group too, since such a socket can still send to one.
    in_addr lo;
    lo.s_addr = htonl(INADDR_LOOPBACK);
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &lo, sizeof lo);
    unsigned char zero = 0;
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &zero, sizeof zero);
  }
  sockaddr_in sa = to_sockaddr(host_addr{INADDR_ANY, port});
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) { close(fd); return nullptr; }
  if (group) {
    ip_mreq mr;
    mr.imr_multiaddr.s_addr = htonl(group);
    mr.imr_interface.s_addr = htonl(loop ? INADDR_LOOPBACK : INADDR_ANY);
    setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mr, sizeof mr);
    // This replaces the time-to-live set above, so it has to make the loopback choice again. A
    // value of 1 stays on the local network.
    unsigned char one = 1, ttl = loop ? 0 : 1;
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &one, sizeof one);
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
  }
  auto* r = static_cast<host_udp_rec*>(calloc(1, sizeof(host_udp_rec)));
  if (!r) { close(fd); return nullptr; }
  r->fd = fd;
  return r;
}

extern "C" host_udp host_udp_open_loopback(uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return nullptr;
  sockaddr_in sa = to_sockaddr(host_addr{INADDR_LOOPBACK, port});
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) { close(fd); return nullptr; }
  auto* r = static_cast<host_udp_rec*>(calloc(1, sizeof(host_udp_rec)));
  if (!r) { close(fd); return nullptr; }
  r->fd = fd;
  return r;
}

// Gives the port really bound, which matters after opening with port 0, where the system picks
// one.
extern "C" uint16_t host_udp_port(host_udp s) {
  if (!s) return 0;
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  if (getsockname(s->fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return ntohs(sa.sin_port);
}

// Returns the bytes sent or -1. A null buf is accepted with len 0, which sends an empty datagram.
extern "C" int host_udp_send(host_udp s, const host_addr* to, const void* buf, int len) {
  if (!s || !to || len < 0 || (!buf && len > 0)) return -1;
  if (loopback_only() && !is_loopback(to->ip) && !is_multicast(to->ip)) {
    fprintf(stderr, "host: udp: a send to %u.%u.%u.%u would leave this machine (HV_UDP_LOOPBACK)\n",
            to->ip >> 24, (to->ip >> 16) & 0xFF, (to->ip >> 8) & 0xFF, to->ip & 0xFF);
    abort();
  }
  sockaddr_in sa = to_sockaddr(*to);
  ssize_t n = sendto(s->fd, buf, size_t(len), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  return n < 0 ? -1 : int(n);
}

// A negative ms waits without limit and 0 only looks. A time-out gives -1, whereas 0 means an
// empty datagram arrived. A datagram longer than cap is cut to cap bytes and the rest is lost.
extern "C" int host_udp_recv(host_udp s, host_addr* from, void* buf, int cap, int ms) {
  if (!s || cap < 0 || (!buf && cap > 0)) return -1;
  pollfd p{s->fd, POLLIN, 0};
  int rc;
  do rc = poll(&p, 1, ms < 0 ? -1 : ms);
  while (rc < 0 && errno == EINTR);
  if (rc <= 0) return -1;
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  ssize_t n = recvfrom(s->fd, buf, size_t(cap), 0, reinterpret_cast<sockaddr*>(&sa), &len);
  if (n < 0) return -1;
  if (from) {
    from->ip = ntohl(sa.sin_addr.s_addr);
    from->port = ntohs(sa.sin_port);
  }
  return int(n);
}

extern "C" void host_udp_close(host_udp s) {
  if (!s) return;
  close(s->fd);
  free(s);
}
