// Messages from other players handed to the lobby's application and system
// handlers and to both race-packet parsers, as a host or a member, before or
// after the start; the session's tables are set up again for every input.
#include <cstdint>
#include <cstring>

#include "gameb/net/dplay.h"
#include "gameb/net/packet.h"
#include "gameb/net/session.h"
#include "gameb/platform/shell.h"
#include "tests/fuzz/gameb_net_race/race_seeds.h"

using namespace VX_NS;

// Host thread records live for the rest of the process by design.
extern "C" const char* __lsan_default_suppressions() { return "leak:host_thread_start\n"; }

namespace {

void set_up(uint8_t role) {
  VxNetMutexInit();
  VxNetPeerMutexInit();
  VxNetSetF10220DD0();
  g_vxCsFinished = 4188888.0f;
  g_VxDPlayCtx = VxDPlayCtx{};
  g_VxDPlayCtx.host = role & racefuzz::kHost;
  g_VxDPlayCtx.player = g_VxDPlayCtx.host ? 1 : 0x0A0A0022u;
  g_pVxDPlayCur = &g_VxDPlayCtx;
  g_vxRaceNet = g_VxDPlayCtx.host ? 2 : 1;
  g_vxLobbyHostStarted = (role & racefuzz::kStarted) ? 1 : 0;
  g_vxNetBooted = 0;
  g_vxNetStartSet = 0;
  g_AC300 = !g_vxLobbyHostStarted;
  g_id = g_VxDPlayCtx.host ? 0 : 2;
  VxNetSlotSetF02C(3, VX_SLOT_LOBBY);
  g_aVxNetSlot[3].id = racefuzz::kMember;
  if (g_VxDPlayCtx.host) {
    g_aVxPeer71[0].id = 1;
    g_aVxPeer71[0].state = VX_SLOT_LOBBY;
    g_aVxPeer71[3].id = racefuzz::kMember;
    g_aVxPeer71[3].state = VX_SLOT_LOBBY;
  }
  VxSub100586A0();
  g_vxLobbyHostStarted = (role & racefuzz::kStarted) ? 1 : 0;
}

uint32_t sender_of(uint8_t choice) {
  switch (choice) {
    case racefuzz::kFromHost: return 1;
    case racefuzz::kFromMember: return racefuzz::kMember;
    case racefuzz::kFromStranger: return racefuzz::kStranger;
    default: return choice;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  set_up(data[0]);
  size_t at = 1;
  while (at + 4 <= size) {
    const uint8_t handler = data[at] % 4, choice = data[at + 1];
    size_t n = size_t(data[at + 2]) | size_t(data[at + 3]) << 8;
    at += 4;
    if (n > size - at) n = size - at;
    // An exact copy, so that a read past the message is caught.
    uint8_t* m = new uint8_t[n ? n : 1];
    if (n) memcpy(m, data + at, n);
    const uint32_t sender = sender_of(choice);
    switch (handler) {
      case racefuzz::kApp: VxDpAppMsgHandle(m, uint32_t(n), sender); break;
      case racefuzz::kSys: VxDPlaySysMsgLog(m, uint32_t(n)); break;
      case racefuzz::kClient: VxNetParseClient(&g_VxDPlayCtx, m, uint32_t(n), sender); break;
      default: VxNetParseHost(&g_VxDPlayCtx, m, uint32_t(n), sender); break;
    }
    delete[] m;
    at += n;
  }
  // What the race step and the host's pass then do with it.
  for (int32_t slot = 0; slot < VX_NET_SLOTS; ++slot) {
    VxCarState s;
    VxGhostPickBlend(slot, &s);
  }
  while (VxNetStackPop() >= 0) {
  }
  while (VxNetStackPop221288() >= 0) {
  }
  if (g_VxDPlayCtx.host) vx_net_host_pass(VxDelta_100713A0() + 2000);
  char msg[256];
  VxNetRaceMsgTake(msg, sizeof msg);
  return 0;
}
