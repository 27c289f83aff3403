// The input layout of the transport fuzz target: a mode byte (0 closed, 1
// hosting, 2 member), then datagrams, each after four bytes: the last byte
// of its sender's address in 127.0.0.0/8, a port choice (0 the session's
// partner, the host or member the set-up made, else 40000 + the choice) and
// a little-endian u16 length.
#pragma once

#include <cstdint>
#include <vector>

namespace netfuzz {

enum : uint8_t { kClosed = 0, kHosting = 1, kMember = 2 };
// The partner: 127.0.0.1 at this port (nothing listens there).
enum : uint16_t { kPartnerPort = 9 };

inline void add(std::vector<uint8_t>* in, uint8_t ip, uint8_t port, const std::vector<uint8_t>& d) {
  in->push_back(ip);
  in->push_back(port);
  in->push_back(uint8_t(d.size()));
  in->push_back(uint8_t(d.size() >> 8));
  in->insert(in->end(), d.begin(), d.end());
}

}  // namespace netfuzz
