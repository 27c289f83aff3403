// Helpers of the lobby, packet and session tests: a session in this process
// (hosting or joined, with the race session's tables made), and the lines
// the lobby posts to the owner window.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gameb/net/dplay.h"
#include "gameb/net/packet.h"
#include "gameb/net/session.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/window.h"

namespace racenet {

using namespace VX_NS;

// The lines posted to the owner window since the last call (message 1281).
inline std::vector<std::string> lines() {
  if (!g_vxOwner5BC72C) g_vxOwner5BC72C = vx_os_window_open(vx_os_default_proc, 0, 0, "lobby");
  std::vector<std::string> out;
  VxOsMessage m;
  while (vx_os_peek(&m)) {
    vx_os_get(&m);
    if (m.message != VX_WM_LOBBY_LINE) continue;
    char* text = reinterpret_cast<char*>(uintptr_t(m.lparam));
    out.emplace_back(text ? text : "");
    free(text);
  }
  return out;
}

// The race session as a host (own slot 0, player 1) or a member (own slot
// 2, player kMember), with no transport: a member's sends go nowhere, a
// host's go to its own host parser.
const uint32_t kMember = 0x0A0A0011u;
inline void session(bool host) {
  VxNetMutexInit();
  VxNetPeerMutexInit();
  VxNetSetF10220DD0();
  g_VxDPlayCtx = VxDPlayCtx{};
  g_VxDPlayCtx.host = host ? 1 : 0;
  g_VxDPlayCtx.player = host ? 1 : kMember;
  g_pVxDPlayCur = &g_VxDPlayCtx;
  g_vxRaceNet = host ? 2 : 1;
  g_vxNetBooted = 0;
  g_id = host ? 0 : 2;
  g_vxNetStartSet = 0;
}

// A copy of bytes in a heap block of exactly their size, so that a read
// past the end is caught by the address sanitizer.
struct Exact {
  std::unique_ptr<uint8_t[]> p;
  uint32_t n;
  explicit Exact(const std::vector<uint8_t>& b, size_t size) : p(new uint8_t[size ? size : 1]), n(uint32_t(size)) {
    if (size) memcpy(p.get(), b.data(), size);
  }
  explicit Exact(const std::vector<uint8_t>& b) : Exact(b, b.size()) {}
};

}  // namespace racenet
