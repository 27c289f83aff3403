// The host's one-second thread: the start check, the ranking, and each
// peer's packet (race options, player records, places, time records).
#include <cstring>

#include "gameb/net/dplay.h"
#include "gameb/net/packet.h"
#include "gameb/net/session.h"
#include "gameb/platform/kernel.h"

// Once a second a thread runs one host pass: it decides whether the race can start, gives out
// places, rebuilds a message for each peer slot and delivers it. Slot 0 is the local player, so
// its message is parsed directly instead of being sent. Peer and view records have their own
// mutexes, and the pass takes them through a wait that the stop event can break, in which case the
// current step returns early. The mutexes have to exist before the thread starts.
VX_NS_BEGIN

namespace {

// The host pass's locks wait together with the wake event: false when the
// thread is asked to stop (the lock is not held then).
thread_local bool s_in_thread;
// The wake event resets itself once a wait has seen it, so this flag carries the stop request to
// later lock attempts and to the thread's loop.
bool s_stop;  // the wake event was seen
bool take(uint32_t mutex) {
  // A zero handle counts as locked, so callers go on without exclusion.
  if (!mutex) return true;
  // Other threads wait for the mutex alone, so they neither consume the wake event nor give up
  // early.
  if (!s_in_thread || !g_hVxSndWake86) {
    vx_os_wait(mutex, VX_INFINITE);
    return true;
  }
  if (s_stop) return false;
  const uint32_t pair[2] = {mutex, g_hVxSndWake86};
  if (vx_os_wait_many(2, pair, 0, VX_INFINITE) == 0) return true;
  s_stop = true;
  return false;
}
void give(uint32_t mutex) { vx_net_unlock(mutex); }

uint32_t st(uint32_t word) { return vx_slot_state(word); }
bool in_race(uint32_t word) { return st(word) >= 2 && st(word) <= 4; }

}  // namespace

// Returns the slot already held by this player, else the first free one, else -1. Nothing is
// reserved, so the caller must look at the slot's state to tell the two cases apart. Player 1 is
// fixed to slot 0.
int32_t VxPeerFind(uint32_t player) {
  if (player == 1) return 0;
  if (!player) return -1;
  int32_t free_at = -1;
  for (int32_t i = 1; i < VX_NET_SLOTS; ++i) {
    vx_net_lock(g_aVxPeer71[i].mutex);
    const bool used = g_aVxPeer71[i].state != 0;
    const uint32_t id = g_aVxPeer71[i].id;
    vx_net_unlock(g_aVxPeer71[i].mutex);
    if (used && id == player) return i;
    if (!used && free_at < 0) free_at = i;
  }
  return free_at;
}

// Returns 1 only in the pass that sets the start. One slot still in the lobby, or already past
// ready, blocks it; other slots that are not ready are skipped.
int32_t VxNetHostStartCheck(void) {
  if (g_vxNetStartSet) return 0;
  int32_t ready = 0;
  for (int32_t i = 0; i < VX_NET_SLOTS; ++i) {
    if (!take(g_aVxPeer71[i].mutex)) return 0;
    const uint32_t s = st(g_aVxPeer71[i].state);
    give(g_aVxPeer71[i].mutex);
    if (s == VX_SLOT_LOBBY || s > VX_SLOT_READY) return 0;
    if (s != VX_SLOT_READY) continue;
    // Row i, column i is the state peer i is known to hold about itself. Waiting for it to be
    // ready too keeps the race from starting ahead of a peer that has not caught up.
    VxNetView& v = g_aVx178FEF8[i][i];
    if (!take(v.mutex)) return 0;
    const uint32_t seen = st(v.state);
    give(v.mutex);
    if (seen != VX_SLOT_READY) return 0;
    ++ready;
  }
  // Nobody ready: nothing to start.
  if (!ready) return 0;
  for (VxNetPeer& p : g_aVxPeer71) {
    if (!take(p.mutex)) return 0;
    // The state is tested again because the lock was dropped since the first loop. Only bits 0xC0
    // survive beside the new state.
    if (st(p.state) == VX_SLOT_READY) p.state = (p.state & 0xC0u) | VX_SLOT_RACING;
    give(p.mutex);
  }
  g_vxNetStartTime = g_vxNetHostNow + VX_NET_START_AHEAD_MS;
  g_vxNetStartSet = 1;
  return 1;
}

namespace {

// Must be entered with p.mutex held. The place is stored first, then the lock is dropped so that
// the send does not run under it, and taken again for the caller.
void give_place(int32_t i, VxNetPeer& p) {
  const int32_t place = g_vxNetNextPlace++;
  p.state = uint32_t(VX_SLOT_FINISHED + place);
  const uint32_t id = p.id;
  give(p.mutex);
  VxDPlayMsgFinishSend(g_pVxDPlayCur, id, uint32_t(place));
  take(p.mutex);
  (void)i;
}

}  // namespace

void VxNetPeerRank(void) {
  // The finishers by finish time, earliest first.
  for (;;) {
    int32_t best = -1;
    uint32_t at = 0;
    for (int32_t i = 0; i < VX_NET_SLOTS; ++i) {
      VxNetPeer& p = g_aVxPeer71[i];
      if (!take(p.mutex)) return;
      // A finish of 0 means no time yet. The signed difference keeps the order when the clock
      // wraps: 5 against 0xFFFFFFF0 gives +21, so 5 is the later one. Equal times go to the lower
      // slot.
      if (in_race(p.state) && p.finish && (best < 0 || int32_t(p.finish - at) < 0)) best = i, at = p.finish;
      give(p.mutex);
    }
    if (best < 0) break;
    VxNetPeer& p = g_aVxPeer71[best];
    if (!take(p.mutex)) return;
    // The search ends only because a placed peer's new state falls outside in_race.
    give_place(best, p);
    give(p.mutex);
  }
  for (int32_t i = 0; i < VX_NET_SLOTS; ++i) {
    VxNetPeer& p = g_aVxPeer71[i];
    if (!take(p.mutex)) return;
    // Peers without a finish time whose progress has reached the finish get the next places, in
    // slot order.
    if (in_race(p.state) && p.h.states[p.cur].f[30] >= g_vxCsFinished) give_place(i, p);
    const uint32_t s = st(p.state);
    float key;
    // Finished peers sort above the rest, a lower place giving a larger key; near 10000000 a float
    // still tells whole numbers apart. Slots below the lobby state go last, by slot number.
    if (s >= VX_SLOT_FINISHED)
      key = 10000000.0f - float(s);
    else if (s >= VX_SLOT_LOBBY)
      key = p.h.states[p.cur].f[30];
    else
      key = -10000000.0f - float(i);
    give(p.mutex);
    g_aVxPeerRank[i] = {i, key};
  }
  // Largest first; equal keys keep their order.
  for (int32_t i = 1; i < VX_NET_SLOTS; ++i) {
    const VxPeerRank x = g_aVxPeerRank[i];
    int32_t j = i;
    for (; j > 0 && x.key > g_aVxPeerRank[j - 1].key; --j) g_aVxPeerRank[j] = g_aVxPeerRank[j - 1];
    g_aVxPeerRank[j] = x;
  }
  // Inverts the ranking: if slot 3 came first, g_aVxPeerOrder[3] becomes 0.
  for (int32_t i = 0; i < VX_NET_SLOTS; ++i) g_aVxPeerOrder[g_aVxPeerRank[i].slot] = uint8_t(i);
}

void VxNetPeerMsgReset(void) {
  for (BitStream6D0B0& w : g_aVxPeerMsg) {
    VxBitWriterInit(&w);
    VxObjResetMsgHdr(&w);
  }
}

void VxNetPeerPump(void) {
  bool any = false;
  for (int32_t p = 0; p < VX_NET_SLOTS; ++p) {
    VxNetPeer& peer = g_aVxPeer71[p];
    BitStream6D0B0* w = &g_aVxPeerMsg[p];
    if (!take(peer.mutex)) return;
    const uint32_t state = peer.state;
    give(peer.mutex);
    if (!state) continue;
    any = true;
    // A new peer gets the race options and nothing else in this pass.
    if (st(state) == VX_SLOT_NEW) {
      VxNetWriteRaceOpts(w, p);
      continue;
    }
    for (int32_t s = 0; s < VX_NET_SLOTS; ++s) {
      VxNetPeer& about = g_aVxPeer71[s];
      if (!take(about.mutex)) return;
      VxNetView& v = g_aVx178FEF8[p][s];
      if (!take(v.mutex)) {
        give(about.mutex);
        return;
      }
      // A record goes out in each pass until the peer's view matches, so a lost packet is made up
      // for by the next one.
      if (about.state != v.state) {
        if (s == p && about.state == VX_SLOT_LOBBY)
          v.state = VX_SLOT_LOBBY;
        else
          VxNetWritePlayerRec(w, s, about.state, about.car, about.rgb[0], about.rgb[1], about.rgb[2], about.name,
                              about.id);
      }
      give(v.mutex);
      give(about.mutex);
    }
    VxNetWriteTag20(w, p);
    if (!take(peer.mutex)) return;
    // Exactly 1000 ms is not yet due, 1001 is. Once the start is set, no more time records are
    // written.
    const bool due = g_vxNetHostNow - peer.time_sent > 1000 && !g_vxNetStartSet;
    if (due) {
      VxNetWriteTagC0(w, p, peer.echoed, peer.rtt);
      peer.time_sent = g_vxNetHostNow;
    }
    give(peer.mutex);
    if (!due) continue;
    for (int32_t s = 0; s < VX_NET_SLOTS; ++s) {
      if (s == p) continue;
      VxNetPeer& other = g_aVxPeer71[s];
      if (!take(other.mutex)) return;
      if (other.state) VxNetWriteTagC0(w, s, other.echoed, other.rtt);
      give(other.mutex);
    }
  }
  // With all slots empty the start flag is cleared, so a later race can be started.
  if (!any) g_vxNetStartSet = 0;
}

void VxNetPeerSendPass(void) {
  VxDPlayCtx* ctx = g_pVxDPlayCur;
  for (int32_t p = 0; p < VX_NET_SLOTS; ++p) {
    VxNetPeer& peer = g_aVxPeer71[p];
    if (!take(peer.mutex)) return;
    const uint32_t state = peer.state, id = peer.id;
    give(peer.mutex);
    BitStream6D0B0* w = &g_aVxPeerMsg[p];
    const uint32_t n = VxCountedTotal(w);
    if (p == 0) {
      VxNetParseClient(ctx, VxStateGetField10(w), n, 1);
      continue;
    }
    // Messages of three bytes or fewer are not sent.
    if (!state || n <= 3 || !ctx || !ctx->iface) continue;
    VxDPlayRawSend(ctx->iface, 1, id, 0, VxStateGetField10(w), n);
  }
}

void vx_net_host_pass(uint32_t now) {
  // The time is stored first because the steps below read it. Start and ranking change peer
  // states, so they run before the pump compares those states with the views.
  g_vxNetHostNow = now;
  VxNetHostStartCheck();
  VxNetPeerRank();
  VxNetPeerMsgReset();
  VxNetPeerPump();
  VxNetPeerSendPass();
}

void VxNetPeerMsgCancel(uint32_t player) {
  if (!player || player == 1) return;
  for (VxNetPeer& p : g_aVxPeer71) {
    vx_net_lock(p.mutex);
    // Peers past racing keep their slot, and with it their place in the ranking.
    if (p.state && p.id == player && st(p.state) <= VX_SLOT_RACING) {
      p.state = 0;
      p.id = 0;
      p.finish = 0;
    }
    vx_net_unlock(p.mutex);
  }
}

// ---- the thread ----------------------------------------------------------------------------

namespace {

uint32_t s_due;

uint32_t second_tick_loop(void*) {
  s_in_thread = true;
  while (!s_stop) {
    const uint32_t now = VxDelta_100713A0();
    if (int32_t(now - s_due) < 0) {
      // On the virtual clock the game thread moves time on: look again soon.
      uint32_t ms = s_due - now;
      // The wait is cut to 5 ms because virtual time may jump ahead while this thread sleeps.
      if (plat_vclock() && ms > 5) ms = 5;
      if (vx_os_wait(g_hVxSndWake86, ms) == 0) break;
      continue;
    }
    vx_net_host_pass(now);
    // Stepping from the due time, not from now, avoids drift. A thread that wakes 2500 ms late
    // runs three passes in a row to catch up.
    s_due += 1000;
  }
  return 0;
}

}  // namespace

void VxSecondTickStart(void) {
  if (g_fVxSndThread86) return;
  if (!g_hVxSndWake86) g_hVxSndWake86 = vx_os_event(0, 0);
  // The flag and the due time are set before the thread exists, since its loop reads both at once.
  s_stop = false;
  s_due = VxDelta_100713A0() + 1000;
  g_fVxSndThread86 = 1;
  g_hVxSndThread86 = vx_os_thread(second_tick_loop, nullptr, nullptr);
}

void VxSub10071550(void) {
  VxNetPeerMutexInit();
  VxSecondTickStart();
}

// Waits for the thread to end, so it must not be called from that thread. A signal left in the
// event would stop the next thread at once, hence the final wait of zero.
void VxSndThreadStop(void) {
  if (!g_fVxSndThread86) return;
  vx_os_set(g_hVxSndWake86);
  vx_os_wait(g_hVxSndThread86, VX_INFINITE);
  vx_os_close(g_hVxSndThread86);
  g_hVxSndThread86 = 0;
  // The wake event (auto-reset) stays for the next start: handles are never reused.
  vx_os_wait(g_hVxSndWake86, 0);
  g_fVxSndThread86 = 0;
}

VX_NS_END
