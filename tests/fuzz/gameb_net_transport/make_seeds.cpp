// Writes the seed corpus of the transport fuzz target with the shared
// datagram builder: make_gameb_net_transport_seeds DIR.
#include <cstdio>
#include <string>

#include "tests/fixtures/gameb_net.h"
#include "tests/fuzz/gameb_net_transport/net_seeds.h"

using namespace vxnet;
using netfuzz::add;

namespace {

void write(const std::string& path, const Bytes& in) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(in.data(), 1, in.size(), f);
  fclose(f);
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_gameb_net_transport_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const Guid g = vclock_guid(0x0A0A);
  {  // a member's player comes, speaks, is spoken for by a stranger, goes; the member leaves
    Bytes in{netfuzz::kHosting};
    add(&in, 1, 0, player(g, 0x1111, 0, "one", "one long").b);
    add(&in, 1, 0, data(g, 0x1111, 0, text("hello")).b);
    add(&in, 2, 7, data(g, 0x1111, 0, text("stray")).b);
    add(&in, 1, 0, data(g, 0x1111, 0, text("cut"), 0x80000000u).b);
    add(&in, 1, 0, gone(g, 0x1111).b);
    add(&in, 1, 0, Dgram(7, g).b);
    write(dir + "/hosting", in);
  }
  {  // the host's players and messages, a new description, the session's end
    Bytes in{netfuzz::kMember};
    add(&in, 1, 0, player(g, 1, 0x100, "Host", "Host").b);
    add(&in, 1, 0, data(g, 1, 0, text("race packet")).b);
    SessionInfo s;
    s.port = netfuzz::kPartnerPort;
    s.user[0] = 99;
    s.name = std::string(100, 'n');
    add(&in, 1, 3, announce(g, s).b);
    add(&in, 1, 0, gone(g, 1).b);
    add(&in, 1, 0, Dgram(2, g).b);
    write(dir + "/member", in);
  }
  {  // announcements of every shape, and the peer sync's reports
    Bytes in{netfuzz::kClosed};
    Guid other{};
    other[0] = 7;
    add(&in, 5, 1, announce(other, SessionInfo{}).b);
    add(&in, 5, 1, announce(other, SessionInfo{}).cut(23).b);
    add(&in, 5, 1, Dgram(1, other).str("abc", 10).b);
    add(&in, 6, 1, Dgram(2, other).b);
    add(&in, 1, 2, peer_report('T', 40000));
    add(&in, 1, 2, peer_report('X', 0));
    write(dir + "/closed", in);
  }
  return 0;
}
