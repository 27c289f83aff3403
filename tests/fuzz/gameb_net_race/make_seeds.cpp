// Writes the seed corpus of the race-packet fuzz target with the shared
// packet and lobby-message builders: make_gameb_net_race_seeds DIR.
#include <cstdio>
#include <string>

#include "tests/fixtures/gameb_net.h"
#include "tests/fuzz/gameb_net_race/race_seeds.h"

using namespace vxnet;
using namespace racefuzz;

namespace {

void write(const std::string& path, const Bytes& in) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(in.data(), 1, in.size(), f);
  fclose(f);
}

Bytes zeros(size_t n) { return Bytes(n, 0); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_gameb_net_race_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const uint8_t rgb[3] = {200, 10, 10};
  uint8_t places[16] = {};
  places[3] = 1;
  {  // the lobby before the start: chat, ready, sound, start, boot, finish, a destroy-player message
    Bytes in{kHost};
    add(&in, kApp, kFromMember, lobby_text(0x60000000, "hello"));
    add(&in, kApp, kFromMember, lobby_text(0x60000001, "cut", false));
    add(&in, kApp, kFromHost, lobby(0x60000002, {1}));
    add(&in, kApp, kFromMember, lobby(0x60000002, {1}));
    add(&in, kApp, kFromMember, lobby(0x60000005, {6}));
    add(&in, kApp, kFromStranger, lobby(0x60000003, {0}));
    add(&in, kApp, kFromHost, lobby(0x60000004, {kMember}));
    add(&in, kApp, kFromHost, lobby(0x60000008, {kMember, 7}));
    Bytes gone = lobby(5, {1, kMember});
    gone.resize(84, 0);
    add(&in, kSys, kFromHost, gone);
    write(dir + "/lobby", in);
  }
  {  // a member in the race: the host's records, places, time, options; car states; lobby codes
    Bytes in{kStarted};
    add(&in, kClient, kFromHost, Pkt(100).opts(2, 2, 3, 1, 4, 0, 1, 1).b);
    add(&in, kClient, kFromHost,
        Pkt(1100).player(3, 2, 4, rgb, kMember, "Ann").player(2, 4, 1, rgb, 0x0A0A0022u, "", 4100).places(2, places)
            .time_host(2, 1000, 30).b);
    add(&in, kClient, kFromMember, Pkt(40).u8(0x43).raw(zeros(24)).b);
    add(&in, kClient, kFromMember, Pkt(43).u8(0x83).raw(zeros(12)).b);
    add(&in, kClient, kFromMember, Pkt(44).u8(0x44).raw(zeros(24)).b);
    add(&in, kClient, kFromMember, lobby(0x60000006, {kMember}));
    add(&in, kClient, kFromHost, lobby(0x60000008, {kMember, 0}));
    add(&in, kClient, kFromHost, Pkt(7).u8(0xA0).b);
    write(dir + "/member", in);
  }
  {  // the host in the race: hellos, echoes, own records with flags, time answers, car states
    Bytes in{kHost | kStarted};
    add(&in, kHostParser, kFromStranger, Pkt(0).hello(0, false, 255, 2, rgb, "Late").b);
    add(&in, kHostParser, kFromMember, Pkt(0).hello(3, true, 3, 2, rgb, "Ann").b);
    add(&in, kHostParser, kFromMember, Pkt(50).own_record(3, false, 3, 0x83, 2, rgb, kMember, "").b);
    add(&in, kHostParser, kFromMember, Pkt(60).own_record(3, true, 16, 3, 2, rgb, kMember, "").b);
    add(&in, kHostParser, kFromMember, Pkt(61).own_record(3, true, 0, 4, 2, rgb, 1, "", 99).b);
    add(&in, kHostParser, kFromMember, Pkt(62).time_member(3, 1000).b);
    add(&in, kHostParser, kFromMember, Pkt(70).u8(0x43).raw(zeros(24)).u8(0x83).raw(zeros(12)).b);
    add(&in, kHostParser, kFromMember, Pkt(71).u8(0x43).raw(zeros(10)).b);
    add(&in, kApp, kFromMember, lobby_text(0x60000000, "in race"));
    write(dir + "/host", in);
  }
  return 0;
}
