// The race session's tables and their locks, the queries, the stacks, the
// local car's send scheduler, the join handshake, the start deadline, the
// acknowledged broadcasts and the clock synchronisation.
#include "gameb/net/session.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/lu_tick.h"
#include "gameb/net/dplay.h"
#include "gameb/net/packet.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/timing.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/scene/world.h"

// Holds the tables of a 16-player race session and moves the local car's state, the start time and
// the clock offset through them. Slots, peers and views carry a mutex per entry, while flags and
// counters shared between threads have one per group, so VxNetMutexInit and VxNetPeerMutexInit
// come before threaded use. A car goes from VxCarNetSendState into VxNetSendScheduler, which picks
// a full or a delta send. For the start, VxNetOpenAnnounce waits for a slot in g_id,
// vx_net_set_deadline turns the host's start time into a local tick, and VxNetCheckDeadline starts
// the race tick once it is reached.
VX_NS_BEGIN

VxNetSlot g_aVxNetSlot[VX_NET_SLOTS];
VxNetPeer g_aVxPeer71[VX_NET_SLOTS];
VxNetView g_aVx178FEF8[VX_NET_SLOTS][VX_NET_SLOTS];
BitStream6D0B0 g_aVxPeerMsg[VX_NET_SLOTS];

int32_t g_vxNetSendReady, g_vx22AAF4, g_vxNetAckCount, g_vxNetParseOn;
uint32_t g_vxNetDeadline = 0xFFFFFFFFu;
int32_t g_vxNetRaceSound = -1;
char g_szVxNetRaceMsg[256];
int32_t g_vxNetRaceMsgPending;
uint8_t g_aVxNetPlaces[VX_NET_SLOTS];
int32_t g_vxNetBeaconDone;
uint32_t g_vxNetStartRecv;
int32_t g_vxNetRaceOver, g_vxNetLeave, g_vxNetRacePaused;
// Starts at the largest value so that the first measured round trip is accepted as the best.
uint32_t g_vxPingBestRtt = 0xFFFFFFFFu;
VxCarState g_vxNetLastFull;
int32_t g_vxNetStartSet;
uint32_t g_vxNetStartTime;
int32_t g_vxNetNextPlace;
uint8_t g_aVxPeerOrder[VX_NET_SLOTS];
VxPeerRank g_aVxPeerRank[VX_NET_SLOTS];
uint32_t g_vxNetHostBase;
int32_t g_fVxSndThread86;
uint32_t g_hVxSndWake86, g_hVxSndThread86;

namespace {

// Last-in first-out list of distinct slot numbers. Its capacity equals the slot count, so a full
// stack already holds every valid slot.
struct Stack {
  int32_t top;  // -1 empty
  int32_t v[VX_NET_SLOTS];
};
// The -1 matters: a zeroed top would read as one entry holding slot 0.
Stack s_new = {-1, {}}, s_left = {-1, {}};
uint32_t s_mtx_new, s_mtx_left, s_mtx_places, s_mtx_msg, s_mtx_ready, s_mtx_beacon, s_mtx_ack, s_mtx_parse,
    s_mtx_deadline;

// The clock-sync ring: host stamp and local receive time.
struct Ping {
  uint32_t host, local;
};
// s_ping_head is the entry written next, which is the oldest once the ring has filled.
Ping s_ping[8];
int32_t s_ping_head;

// The send scheduler.
int32_t s_calls, s_sends;
float s_peak[7];
bool s_peak_set;

// One buffer serves all callers of VxNetSlotName, guarded by s_mtx_name while it is filled.
char s_name_buf[VX_NET_NAME_LEN + 1];
uint32_t s_mtx_name;

// Also rejects the -1 that g_id holds while no slot has been given.
bool slot_ok(int32_t slot) { return slot >= 0 && slot < VX_NET_SLOTS; }

// Holds a mutex for the enclosing scope, so early returns release it too. Copying is deleted
// because a copy would release the same mutex twice.
struct Held {
  uint32_t m;
  explicit Held(uint32_t mutex) : m(mutex) { vx_net_lock(m); }
  ~Held() { vx_net_unlock(m); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

int32_t push(Stack* s, uint32_t mutex, int32_t slot) {
  if (!slot_ok(slot)) return 0;
  Held h(mutex);
  if (s->top >= VX_NET_SLOTS - 1) return 0;
  for (int32_t i = 0; i <= s->top; ++i)
    if (s->v[i] == slot) return 0;
  s->v[++s->top] = slot;
  return 1;
}

// Returns the slot pushed last, or -1 when the stack is empty.
int32_t pop(Stack* s, uint32_t mutex) {
  Held h(mutex);
  return s->top < 0 ? -1 : s->v[s->top--];
}

// The caller holds the slot's mutex. Id, state word, name, car and colours stay; newest becomes -1
// because 0 is a valid history index.
void clear_history(VxNetSlot* s) {
  memset(&s->h, 0, sizeof s->h);
  s->last = 0;
  s->count = 0;
  s->cur = 0;
  s->newest = -1;
  s->expected = s->repeat = s->catchup = 0;
  s->rtt = 0;
}

}  // namespace

// ---- clocks --------------------------------------------------------------------

uint32_t vx_net_local_ms(void) { return vx_os_ms(); }
uint32_t VxDelta_100713A0(void) { return vx_net_local_ms() - g_vxNetHostBase; }
// Counts 3 ticks per 100 ms, dividing first so that large spans do not overflow. For 250 ms this
// is 2 * 3 + 50 / 33 = 7, and for 3000 ms it is 90.
uint32_t vx_net_ms_ticks(uint32_t ms) { return ms / 100 * 3 + (ms % 100) / 33; }
uint32_t vx_net_rate(void) { return lu_tick_hz(); }

// ---- locks -----------------------------------------------------------------------

void vx_net_lock(uint32_t mutex) {
  // A zero handle skips the wait, so calls made before the mutexes exist go through without
  // exclusion.
  if (mutex) vx_os_wait(mutex, VX_INFINITE);
}
void vx_net_unlock(uint32_t mutex) {
  if (mutex) vx_os_release(mutex);
}

// ---- set-up ----------------------------------------------------------------------

// Kernel objects are never reused, so the session's are made once per
// process however often a session is hosted or joined.
void VxNetMutexInit(void) {
  // The initialiser of a local static runs on the first call only; the resets below it run on each
  // call.
  static const bool made = [] {
    for (VxNetSlot& s : g_aVxNetSlot) s.mutex = vx_os_mutex(0);
    for (uint32_t* m : {&g_hVxNetMutex, &s_mtx_new, &s_mtx_left, &s_mtx_places, &s_mtx_msg, &s_mtx_ready,
                        &s_mtx_beacon, &s_mtx_ack, &s_mtx_parse, &s_mtx_deadline, &s_mtx_name})
      *m = vx_os_mutex(0);
    return true;
  }();
  (void)made;
  g_vxNetPktTick = 0;
  g_vxNetClockOffset = 0;
  VxTimeUpdate();
  VxNetReset();
}

void VxNetPeerMutexInit(void) {
  static const bool made = [] {
    for (VxNetPeer& p : g_aVxPeer71) p.mutex = vx_os_mutex(0);
    for (auto& row : g_aVx178FEF8)
      for (VxNetView& v : row) v.mutex = vx_os_mutex(0);
    return true;
  }();
  (void)made;
  // The base must be set before the table reset, which reads VxDelta_100713A0 to stamp the views.
  g_vxNetHostBase = vx_net_local_ms();
  VxNetPeerTableReset();
}

void VxNetPeerTableReset(void) {
  g_vxNetStartSet = 0;
  g_vxNetNextPlace = 0;
  for (VxNetPeer& p : g_aVxPeer71) {
    Held h(p.mutex);
    p.id = 0;
    p.time_sent = p.echoed = p.rtt = p.finish = 0;
    p.state = 0;
  }
  // One reading stamps the whole view table, so the views start with the same age.
  const uint32_t start = VxDelta_100713A0();
  for (auto& row : g_aVx178FEF8)
    for (VxNetView& v : row) {
      Held h(v.mutex);
      v.last = start;
      v.state = 0;
    }
  memset(g_aVxPeerOrder, 0, sizeof g_aVxPeerOrder);
}

void VxNetReset(void) {
  // The id is left in place, which is why vx_net_slot_of_id also asks for a nonzero state. The
  // groups below are locked one after another, never two at once.
  for (VxNetSlot& s : g_aVxNetSlot) {
    Held h(s.mutex);
    clear_history(&s);
    s.state = 0;
  }
  {
    Held h(s_mtx_msg);
    g_vxNetRaceSound = -1;
    g_szVxNetRaceMsg[0] = 0;
    g_vxNetRaceMsgPending = 0;
  }
  {
    Held h(s_mtx_places);
    memset(g_aVxNetPlaces, 0, sizeof g_aVxNetPlaces);
  }
  {
    Held h(s_mtx_new);
    s_new.top = -1;
  }
  {
    Held h(s_mtx_left);
    s_left.top = -1;
  }
  {
    Held h(s_mtx_ready);
    g_vxNetSendReady = 0;
  }
  {
    Held h(s_mtx_beacon);
    g_vx22AAF4 = 0;
  }
  {
    Held h(s_mtx_ack);
    g_vxNetAckCount = 0;
  }
  {
    Held h(s_mtx_parse);
    g_vxNetParseOn = 0;
  }
  {
    Held h(s_mtx_deadline);
    g_vxNetDeadline = 0xFFFFFFFFu;
  }
  g_vxNetClockOffset = 0;
  g_vxPingBestRtt = 0xFFFFFFFFu;
  // Zeroed pairs count as empty in VxNetPingSync.
  memset(s_ping, 0, sizeof s_ping);
  s_ping_head = 0;
  g_vxNetBeaconDone = 0;
  g_vxNetRaceOver = 0;
  g_vxNetLeave = 0;
  g_vxNetStartRecv = 0;
  // The scheduler starts again: the race's first state goes full.
  s_calls = s_sends = 0;
  s_peak_set = false;
  // A finished state kept from the last race would hold back the immediate send of the next
  // finish.
  memset(&g_vxNetLastFull, 0, sizeof g_vxNetLastFull);
}

void VxNetSetF10220DD0(void) {
  Held h(s_mtx_parse);
  g_vxNetParseOn = 1;
}
void VxNetClearF10220DD0(void) {
  Held h(s_mtx_parse);
  g_vxNetParseOn = 0;
}

// ---- queries ---------------------------------------------------------------------

uint32_t VxNetSlotGetF02C(int32_t slot) {
  if (!slot_ok(slot)) return 0;
  Held h(g_aVxNetSlot[slot].mutex);
  return g_aVxNetSlot[slot].state;
}

// Replaces the whole word, so the caller must include the acknowledge and beacon bits it wants to
// keep.
void VxNetSlotSetF02C(int32_t slot, uint32_t state) {
  if (!slot_ok(slot)) return;
  Held h(g_aVxNetSlot[slot].mutex);
  g_aVxNetSlot[slot].state = state;
}

uint32_t VxNetSlotGetF004(int32_t slot) {
  if (!slot_ok(slot)) return 0;
  Held h(g_aVxNetSlot[slot].mutex);
  return g_aVxNetSlot[slot].id;
}

// Each colour pointer may be null. A bad slot gives 0, which is also a valid car number, and
// leaves the colours unwritten.
uint32_t VxNetSlotGetF030(int32_t slot, uint8_t* red, uint8_t* green, uint8_t* blue) {
  if (!slot_ok(slot)) return 0;
  Held h(g_aVxNetSlot[slot].mutex);
  const VxNetSlot& s = g_aVxNetSlot[slot];
  if (red) *red = s.rgb[0];
  if (green) *green = s.rgb[1];
  if (blue) *blue = s.rgb[2];
  return s.car;
}

// The result points at the shared buffer and changes with the next call, so copy it first. The
// name lock is taken before the slot lock; code that needs both must keep that order.
const char* VxNetSlotName(int32_t slot) {
  Held n(s_mtx_name);
  s_name_buf[0] = 0;
  if (slot_ok(slot)) {
    Held h(g_aVxNetSlot[slot].mutex);
    snprintf(s_name_buf, sizeof s_name_buf, "%.*s", int(VX_NET_NAME_LEN), g_aVxNetSlot[slot].name);
  }
  return s_name_buf;
}

void VxNetSlotSetName(int32_t slot, const char* name) {
  if (!slot_ok(slot)) return;
  Held h(g_aVxNetSlot[slot].mutex);
  // Cuts the name at 24 characters although the field is larger, matching what VxNetSlotName hands
  // out.
  snprintf(g_aVxNetSlot[slot].name, VX_NET_NAME_LEN + 1, "%s", name ? name : "");
}

// Drops the flag bits, then counts from the racing state: a word of 0x87 has state 7 and gives 3.
// States up to 4 give 0.
int32_t VxNetSlotGetF02CBiased(int32_t slot) {
  const uint32_t s = vx_slot_state(VxNetSlotGetF02C(slot));
  return s >= 4 ? int32_t(s) - 4 : 0;
}

int32_t VxNetSlotGetF974(int32_t slot) {
  if (!slot_ok(slot)) return 0;
  Held h(g_aVxNetSlot[slot].mutex);
  return g_aVxNetSlot[slot].rtt < 0 ? 0 : g_aVxNetSlot[slot].rtt;
}

int32_t VxNetGetA102212D0(int32_t slot) {
  if (!slot_ok(slot)) return 0;
  Held h(s_mtx_places);
  return g_aVxNetPlaces[slot];
}

uint32_t VxSub100714D0(int32_t slot) {
  if (!slot_ok(slot)) return 0;
  Held h(g_aVxPeer71[slot].mutex);
  return g_aVxPeer71[slot].state;
}

uint32_t VxSub10071510(int32_t slot) {
  if (!slot_ok(slot)) return 0;
  // The diagonal entry is what the peer acknowledged about its own slot.
  Held h(g_aVx178FEF8[slot][slot].mutex);
  return g_aVx178FEF8[slot][slot].state;
}

int32_t VxNetStackPop(void) { return pop(&s_new, s_mtx_new); }
int32_t VxNetStackPop221288(void) { return pop(&s_left, s_mtx_left); }
int32_t VxNetStackPush(int32_t slot) { return push(&s_new, s_mtx_new, slot); }
int32_t VxNetStackPush221288(int32_t slot) { return push(&s_left, s_mtx_left, slot); }

int32_t vx_net_slot_of_id(uint32_t id) {
  if (!id) return -1;
  for (int32_t i = 0; i < VX_NET_SLOTS; ++i) {
    Held h(g_aVxNetSlot[i].mutex);
    if (g_aVxNetSlot[i].id == id && g_aVxNetSlot[i].state) return i;
  }
  return -1;
}

int32_t vx_net_slot_leave(int32_t slot) {
  if (!slot_ok(slot)) return 0;
  {
    Held h(g_aVxNetSlot[slot].mutex);
    VxNetSlot& s = g_aVxNetSlot[slot];
    // A slot already free returns here, so one departure is pushed only once. The push itself
    // waits until the slot's lock is released.
    if (!s.state) return 0;
    s.state = 0;
    s.id = 0;
    clear_history(&s);
  }
  VxNetStackPush221288(slot);
  return 1;
}

void VxNetDropMatching(uint32_t player) {
  const int32_t slot = vx_net_slot_of_id(player);
  if (slot < 0 || slot == g_id) return;
  char line[128];
  // The text is built while the player still holds the slot, before it can pass to someone else.
  snprintf(line, sizeof line, "%s%s", VxNetSlotName(slot), vx_lifted_text(g_szVxNetLeftRace, " left the game."));
  vx_net_slot_leave(slot);
  VxNetRaceMsgPost(line);
}

void VxNetRaceMsgPost(const char* text) {
  Held h(s_mtx_msg);
  // There is room for one message: a new post replaces one not yet taken. Null text posts an empty
  // message that still counts as pending.
  snprintf(g_szVxNetRaceMsg, sizeof g_szVxNetRaceMsg, "%s", text ? text : "");
  g_vxNetRaceMsgPending = 1;
}

int32_t VxNetRaceMsgTake(char* out, uint32_t size) {
  Held h(s_mtx_msg);
  if (!g_vxNetRaceMsgPending) return 0;
  if (out && size) snprintf(out, size, "%s", g_szVxNetRaceMsg);
  g_vxNetRaceMsgPending = 0;
  return 1;
}

void vx_net_set_race_sound(int32_t sound) {
  Held h(s_mtx_msg);
  g_vxNetRaceSound = sound;
}

int32_t VxNetRaceSoundTake(void) {
  Held h(s_mtx_msg);
  const int32_t s = g_vxNetRaceSound;
  // Reading and clearing under one lock keeps a sound set in between from being lost.
  g_vxNetRaceSound = -1;
  return s;
}

void vx_net_set_places(const uint8_t* b) {
  Held h(s_mtx_places);
  // The low half of each byte is the even slot, the high half the odd one: a first byte of 0x21
  // gives slot 0 the value 1 and slot 1 the value 2.
  for (int32_t i = 0; i < 8; ++i) {
    g_aVxNetPlaces[2 * i] = b[i] & 15;
    g_aVxNetPlaces[2 * i + 1] = b[i] >> 4;
  }
}

void vx_net_set_send_ready(int32_t on) {
  Held h(s_mtx_ready);
  g_vxNetSendReady = on;
}

int32_t vx_net_parse_on(void) {
  Held h(s_mtx_parse);
  return g_vxNetParseOn;
}

void vx_net_end_beacon(void) {
  Held h(s_mtx_beacon);
  g_vx22AAF4 = 0;
  // While this is set VxNetBeaconTick sends nothing, even if the counter is started again;
  // vx_net_end_ack or a reset clears it.
  g_vxNetBeaconDone = 1;
}

void vx_net_end_ack(void) {
  Held h(s_mtx_ack);
  g_vxNetAckCount = 0;
  g_vxNetBeaconDone = 0;
}

// ---- the start ---------------------------------------------------------------------

// Relative to the host's clock as the caller sees it, so that neither side
// depends on its game-tick clock meeting the host's network clock.
void vx_net_set_deadline(uint32_t start, uint32_t host_now) {
  const uint32_t now = uint32_t(VxTicks30FromMs());
  const uint32_t cap = vx_net_rate() * 90 / 30;
  // The signed difference copes with clock wrap and with a start already past, which makes the
  // deadline now. A start of 5000 seen at 3000 is 2000 ms ahead, or 60 ticks.
  const int32_t ahead_ms = int32_t(start - host_now);
  uint32_t ahead = ahead_ms > 0 ? vx_net_ms_ticks(uint32_t(ahead_ms)) : 0;
  if (ahead > cap) ahead = cap;
  g_vxNetStartRecv = start;
  Held h(s_mtx_deadline);
  g_vxNetDeadline = now + ahead;
}

void VxNetCheckDeadline(void) {
  uint32_t d;
  {
    Held h(s_mtx_deadline);
    d = g_vxNetDeadline;
  }
  if (d != 0xFFFFFFFFu && uint32_t(VxTicks30FromMs()) >= d) g_vxRaceTick = 1;
}

// ---- the join handshake ----------------------------------------------------------------

int32_t VxNetOpenAnnounce(void) {
  VxDPlayCtx* ctx = g_pVxDPlayCur;
  // Cleared before the hello goes out, so that a quick answer is not overwritten.
  g_id = -1;
  const char* name = g_VxCtrlCfg.player_name;
  int32_t sent = 0;
  for (int32_t tries = 0;; ++tries) {
    sent = VxNetSend4900(ctx, 255, g_aVxRaceCar[0].rgb[0], g_aVxRaceCar[0].rgb[1], g_aVxRaceCar[0].rgb[2], name, 0);
    // This side takes slot 0 itself instead of waiting for an answer.
    if (g_vxRaceNet == 2) {
      g_id = 0;
      VxPalFetch();
      VxNetSend4900(ctx, 0, g_aVxRaceCar[0].rgb[0], g_aVxRaceCar[0].rgb[1], g_aVxRaceCar[0].rgb[2], name, VX_PKT_ECHO);
      VxNetSend4AD0(ctx, 0, uint32_t(g_226e7c), g_aVxRaceCar[0].rgb[0], g_aVxRaceCar[0].rgb[1], g_aVxRaceCar[0].rgb[2],
                    ctx ? ctx->player : 1, name, VX_SLOT_LOBBY, VX_PKT_ECHO);
      break;
    }
    // A hello that could not be sent, or a boot, ends the handshake: no
    // host would answer.
    if (!ctx || !ctx->iface || sent < 0 || g_vxNetBooted) break;
    // Sleeps in 10 ms steps until another thread sets g_id, and after 2000 ms sends the hello
    // again. The number of retries has no limit.
    const uint32_t t0 = vx_net_local_ms();
    while (g_id < 0 && vx_net_local_ms() - t0 < uint32_t(VX_NET_HELLO_RETRY_MS)) vx_os_sleep(10);
    if (g_id >= 0) break;
  }
  // Reports whether the last hello was sent, not whether a slot was given; g_id tells that.
  return sent >= 0;
}

// ---- the send scheduler ------------------------------------------------------------------

void vx_net_store_own(const VxCarState* state, uint32_t kind) {
  // Read once, so the check and the indexing use the same slot.
  const int32_t own = g_id;
  if (!slot_ok(own)) return;
  const uint32_t pair[2] = {g_hVxNetMutex, g_aVxNetSlot[own].mutex};
  const bool both = pair[0] && pair[1];
  // Both mutexes are requested in one call instead of nested. If either handle is zero, neither is
  // taken.
  if (both) vx_os_wait_many(2, pair, 1, VX_INFINITE);
  VxNetSlot& s = g_aVxNetSlot[own];
  // Advances before writing, so cur names the newest entry; after 7 it returns to 0.
  s.cur = (s.cur + 1) % VX_NET_HIST;
  s.h.stamps[s.cur] = uint32_t(VxTicks30FromMs());
  s.h.kinds[s.cur] = kind;
  s.h.states[s.cur] = *state;
  if (both) {
    vx_os_release(pair[1]);
    vx_os_release(pair[0]);
  }
}

// Sends on every third call and makes every fourth of those sends full: call 3 is full, calls 6, 9
// and 12 are deltas, call 15 is full again. The peaks are written into the caller's state.
void VxNetSendScheduler(VxCarState* state) {
  float* f = state->f;
  // Crossing the finish value is sent at once, outside the count. Storing the state as the last
  // full one makes the test false on the next call.
  if (f[30] >= g_vxCsFinished && g_vxNetLastFull.f[30] < g_vxCsFinished) {
    g_vxNetLastFull = *state;
    VxNetSendCarState(state);
    return;
  }
  // Keeps the highest value of each field since the last scheduled send, so a short spike
  // survives: 0.2, 0.9, 0.1 is sent as 0.9.
  for (int i = 0; i < 7; ++i)
    if (!s_peak_set || f[32 + i] > s_peak[i]) s_peak[i] = f[32 + i];
  s_peak_set = true;
  if (++s_calls < 3) return;
  for (int i = 0; i < 7; ++i) f[32 + i] = s_peak[i];
  s_peak_set = false;
  s_calls = 0;
  if (s_sends++ % 4 == 0) {
    g_vxNetLastFull = *state;
    VxNetSendCarState(state);
    return;
  }
  // Deltas are taken against the last full state, which therefore stays unchanged until the next
  // full send.
  VxNetSendCarStateDelta(state, &g_vxNetLastFull);
  VxNetSendFlush();
  VxNetBeaconTick();
}

void VxCarNetSendState(VxCar* car) {
  if (!car) return;
  // A local copy, so the peaks the scheduler writes do not reach the car.
  VxCarState s;
  VxCarRecordToState(&s, car);
  VxNetSendScheduler(&s);
}

void VxNetLockSet22AAA8(void) { vx_net_set_send_ready(1); }

void VxNetSendFlush(void) {
  int32_t ready;
  {
    Held h(s_mtx_ready);
    ready = g_vxNetSendReady;
  }
  // The flag is not cleared here, so the ready record repeats with each call while the active
  // entities equal the player count.
  if (!ready || uint32_t(VxEntityCountActive()) != VxDPlayGetCurrentPlayers()) return;
  vx_net_send_own(0, VX_SLOT_READY);
}

// ---- acknowledged broadcasts ----------------------------------------------------------------

void VxNetLockSetIfZero22AAF4(void) {
  Held h(s_mtx_beacon);
  // Starts the count at 1 and leaves a running one alone, so repeated requests do not extend it.
  if (!g_vx22AAF4) g_vx22AAF4 = 1;
}

void VxNetLockSetIfZero221314(void) {
  Held h(s_mtx_ack);
  if (!g_vxNetAckCount) g_vxNetAckCount = 1;
}

void VxNetBeaconTick(void) {
  {
    Held h(s_mtx_beacon);
    if (!g_vx22AAF4) return;
    // From 1, calls bring the count to 2 through 26 and may send; the 26th call reaches 27 and
    // ends the beacon. Calls held back by the tests below count too.
    if (++g_vx22AAF4 > VX_NET_BEACON_TICKS) {
      g_vx22AAF4 = 0;
      g_vxNetBeaconDone = 1;
      return;
    }
  }
  if (g_vxNetBeaconDone || !g_vxRaceNet || !g_vxRaceTick || g_vxRaceCtl[VX_RC_REPLAY]) return;
  if (VxCarLapsDone(0) >= g_CBE8) return;
  vx_net_send_own(VX_SLOT_BEACON);
}

void VxNetSlotBroadcastTick(void) {
  {
    Held h(s_mtx_ack);
    if (!g_vxNetAckCount) return;
    // The 99th call brings the count from 1 to 100 and ends the race without an acknowledgement.
    // If vx_net_end_ack zeroes the count earlier, this branch is not reached.
    if (++g_vxNetAckCount >= VX_NET_ACK_TICKS) {
      g_vxNetAckCount = 0;
      g_vxNetRaceOver = 1;
      return;
    }
  }
  vx_net_send_own(VX_SLOT_ACK);
}

// ---- clock synchronisation -------------------------------------------------------------------

void VxNetPingSync(uint32_t t, uint32_t l, uint32_t e, uint32_t r) {
  // Only a round trip at least as short as the best so far may move the offset, since a shorter
  // one leaves less error in halving it. Zero counts as no measurement.
  if (r >= 1 && r <= g_vxPingBestRtt) {
    for (const Ping& p : s_ping) {
      if (p.host != e || (!p.host && !p.local)) continue;
      const uint32_t now = uint32_t(VxSub10075020());
      // Takes the host stamp plus half the round trip as the host's time on receipt. With e 1000,
      // p.local 5040, r 80, and both l and now 6000, the offset is 11040 - 7040 = 4000. The
      // difference now - l carries the result over to the clock of VxSub10075020.
      g_vxNetClockOffset = int32_t(p.local + now - (l + r / 2 + e));
      g_vxPingBestRtt = r;
      break;
    }
  }
  // Stored after the search, so a packet cannot match its own stamp. An echo of a stamp already
  // overwritten finds no match and leaves the offset alone.
  s_ping[s_ping_head] = {t, l};
  s_ping_head = (s_ping_head + 1) % 8;
}

VX_NS_END
