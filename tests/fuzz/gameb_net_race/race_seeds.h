// The input layout of the race-packet fuzz target: a role byte (bit 0 host,
// bit 1 the race has started), then messages, each after four bytes: the
// handler (0 the lobby's application handler, 1 the system handler, 2 the
// client parser, 3 the host parser), the sender (0 the host's player 1, 1 the
// member in slot 3, 2 a stranger, else the byte itself) and a little-endian
// u16 length.
#pragma once

#include <cstdint>
#include <vector>

namespace racefuzz {

enum : uint8_t { kHost = 1, kStarted = 2 };
enum : uint8_t { kApp = 0, kSys = 1, kClient = 2, kHostParser = 3 };
enum : uint8_t { kFromHost = 0, kFromMember = 1, kFromStranger = 2 };
// The member in slot 3 (and peer 3 on the host), and a stranger.
const uint32_t kMember = 0x0A0A0033u, kStranger = 0x0A0A0099u;

inline void add(std::vector<uint8_t>* in, uint8_t handler, uint8_t sender, const std::vector<uint8_t>& m) {
  in->push_back(handler);
  in->push_back(sender);
  in->push_back(uint8_t(m.size()));
  in->push_back(uint8_t(m.size() >> 8));
  in->insert(in->end(), m.begin(), m.end());
}

}  // namespace racefuzz
