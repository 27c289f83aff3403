// The race session of network play: every player's slot with its car-state
// history, the host's peers and its view of what each peer acknowledged, the
// local car's send scheduler, the prediction of remote cars, the join
// handshake, the agreed start, the clock synchronisation, the acknowledged
// broadcasts and the host's one-second thread.
#pragma once

#include <cstdint>

#include "gameb/net/carstate.h"
#include "gameb/net/net.h"

VX_NS_BEGIN

enum : int32_t {
  VX_NET_SLOTS = 16,
  VX_NET_HIST = 8,
  VX_NET_KIND_FULL = 64,
  VX_NET_KIND_DELTA = 128,
  VX_NET_NAME_LEN = 24,
  VX_NET_CARS = 32,  // car models 0..31
  VX_NET_START_AHEAD_MS = 3000,
  VX_NET_HELLO_RETRY_MS = 2000,
  VX_NET_BEACON_TICKS = 26,
  VX_NET_ACK_TICKS = 100,
};

// Slot state word: low six bits the state, bit 0x40 the acknowledge
// broadcast, bit 0x80 the finish beacon.
enum : uint32_t {
  VX_SLOT_FREE = 0,
  VX_SLOT_NEW = 1,
  VX_SLOT_LOBBY = 2,
  VX_SLOT_READY = 3,
  VX_SLOT_RACING = 4,
  VX_SLOT_FINISHED = 5,  // + place
  VX_SLOT_ACK = 0x40,
  VX_SLOT_BEACON = 0x80,
};
inline uint32_t vx_slot_state(uint32_t word) { return word & 0x3Fu; }

// The history a slot and a peer keep: stamps, kinds (64 full, 128 delta,
// 0 empty) and states.
struct VxNetHistory {
  uint32_t stamps[VX_NET_HIST];
  uint32_t kinds[VX_NET_HIST];
  VxCarState states[VX_NET_HIST];
};

struct VxNetSlot {
  uint32_t mutex;
  uint32_t id;
  uint32_t last;
  uint32_t state;
  uint32_t car;
  uint8_t rgb[3];
  VxNetHistory h;
  uint32_t count;
  uint32_t cur;
  int32_t newest;  // the predictor's last newest entry, -1 after a reset
  uint32_t expected, repeat, catchup;
  char name[1024];
  uint32_t host_time;
  int32_t rtt;
};

struct VxNetPeer {
  uint32_t mutex;
  uint32_t id;
  uint32_t last;
  uint32_t state;
  uint32_t car;
  uint8_t rgb[3];
  VxNetHistory h;
  uint32_t cur;
  char name[1024];
  uint32_t time_sent;  // network clock of the last time records
  uint32_t echoed;
  uint32_t rtt;
  uint32_t finish;  // network clock, 0 not finished
};

// What peer (row) acknowledged about slot (column).
struct VxNetView {
  uint32_t mutex;
  uint32_t id;
  uint32_t last;
  uint32_t state;
  uint32_t car;
  uint8_t rgb[3];
  char name[32];
};

extern VxNetSlot g_aVxNetSlot[VX_NET_SLOTS];
extern VxNetPeer g_aVxPeer71[VX_NET_SLOTS];
extern VxNetView g_aVx178FEF8[VX_NET_SLOTS][VX_NET_SLOTS];
extern BitStream6D0B0 g_aVxPeerMsg[VX_NET_SLOTS];

// Guarded items (each with its mutex): the stacks, the places, the race
// message and pending race sound, the send-ready flag, the beacon and
// acknowledge counters, the client parser switch, the start deadline.
extern int32_t g_vxNetSendReady, g_vx22AAF4, g_vxNetAckCount, g_vxNetParseOn;
extern uint32_t g_vxNetDeadline;  // start tick, 0xFFFFFFFF none
extern int32_t g_vxNetRaceSound;  // pending race sound, -1 none
extern char g_szVxNetRaceMsg[256];
extern int32_t g_vxNetRaceMsgPending;
extern uint8_t g_aVxNetPlaces[VX_NET_SLOTS];
// Unguarded: written by one thread, read by others.
extern int32_t g_vxNetBeaconDone;
extern uint32_t g_vxNetStartRecv;
extern int32_t g_vxNetRaceOver;  // the race step's race-over flag
extern int32_t g_vxNetLeave;     // the race step's leave request (an ack seen while paused)
extern int32_t g_vxNetRacePaused;  // set by the race step while paused
extern uint32_t g_vxPingBestRtt;
extern VxCarState g_vxNetLastFull;
// Host: a start time is set, the start time (network clock), the next place,
// the places by slot, the rank pairs, the host thread's state.
extern int32_t g_vxNetStartSet;
extern uint32_t g_vxNetStartTime;
extern int32_t g_vxNetNextPlace;
extern uint8_t g_aVxPeerOrder[VX_NET_SLOTS];
struct VxPeerRank {
  int32_t slot;
  float key;
};
extern VxPeerRank g_aVxPeerRank[VX_NET_SLOTS];
extern uint32_t g_vxNetHostBase;
extern int32_t g_fVxSndThread86;
extern uint32_t g_hVxSndWake86, g_hVxSndThread86;

// ---- clocks --------------------------------------------------------------------
// The host's network clock: milliseconds since g_vxNetHostBase.
uint32_t VxDelta_100713A0(void);
// The local millisecond clock.
uint32_t vx_net_local_ms(void);
// Game ticks of a millisecond span.
uint32_t vx_net_ms_ticks(uint32_t ms);
uint32_t vx_net_rate(void);

// ---- set-up ----------------------------------------------------------------------
void VxNetMutexInit(void);
void VxNetPeerMutexInit(void);
void VxNetPeerTableReset(void);

// ---- locks -----------------------------------------------------------------------
void vx_net_lock(uint32_t mutex);
void vx_net_unlock(uint32_t mutex);

// ---- queries ---------------------------------------------------------------------
uint32_t VxNetSlotGetF02C(int32_t slot);
void VxNetSlotSetF02C(int32_t slot, uint32_t state);
uint32_t VxNetSlotGetF004(int32_t slot);
uint32_t VxNetSlotGetF030(int32_t slot, uint8_t* red, uint8_t* green, uint8_t* blue);
const char* VxNetSlotName(int32_t slot);
void VxNetSlotSetName(int32_t slot, const char* name);
int32_t VxNetSlotGetF02CBiased(int32_t slot);
int32_t VxNetSlotGetF974(int32_t slot);
int32_t VxNetGetA102212D0(int32_t slot);
uint32_t VxSub100714D0(int32_t slot);
uint32_t VxSub10071510(int32_t slot);
int32_t VxNetStackPop(void);
int32_t VxNetStackPop221288(void);
// Pushes refuse a full stack and a slot already on it (0).
int32_t VxNetStackPush(int32_t slot);
int32_t VxNetStackPush221288(int32_t slot);

// ---- the race step's calls ---------------------------------------------------------
int32_t VxNetOpenAnnounce(void);
void VxNetCheckDeadline(void);
void VxNetSlotBroadcastTick(void);
void VxNetLockSetIfZero221314(void);
void VxNetLockSetIfZero22AAF4(void);
void VxNetBeaconTick(void);
void VxNetSendFlush(void);
void VxNetSendScheduler(VxCarState* state);
// The start deadline from a start time in ms of the host's network clock,
// seen on the host's clock as host_now: never more than 3 s ahead.
void vx_net_set_deadline(uint32_t start, uint32_t host_now);
// The race message and the pending race sound, for the race step.
void VxNetRaceMsgPost(const char* text);
int32_t VxNetRaceMsgTake(char* out, uint32_t size);
int32_t VxNetRaceSoundTake(void);
void vx_net_set_race_sound(int32_t sound);
void vx_net_set_send_ready(int32_t on);
// The places record's 8 bytes into the 16 places.
void vx_net_set_places(const uint8_t* bytes);
int32_t vx_net_parse_on(void);
// The own record came back with the beacon or the acknowledge flag.
void vx_net_end_beacon(void);
void vx_net_end_ack(void);

// Stores a state the local car sends in the own slot's history.
void vx_net_store_own(const VxCarState* state, uint32_t kind);
// The entry with the smallest stamp (highest index on ties): where a new
// state goes.
int32_t vx_net_oldest(const VxNetHistory* h);
// Fills target with the interpolation of the two newest full states for a
// delta with stamp d and returns its base entry (-1 when there is none:
// the target then stays as it is and the base is the empty state).
int32_t vx_net_delta_base(VxNetHistory* h, int32_t target, uint32_t d, VxCarState* base_out);
// Frees slot f of a player who left and pushes it on the left-players stack.
int32_t vx_net_slot_leave(int32_t slot);
int32_t vx_net_slot_of_id(uint32_t id);

// ---- prediction (session_predict.cpp) ---------------------------------------------------
int32_t VxGhostPickBlend(int32_t slot, VxCarState* out);
int32_t VxCarPredictRemote(VxCar* car);
void vx_net_clamp_state(VxCarState* s);

// ---- clock sync --------------------------------------------------------------------
void VxNetPingSync(uint32_t t, uint32_t l, uint32_t e, uint32_t r);

// ---- host (session_host.cpp) ----------------------------------------------------------
int32_t VxNetHostStartCheck(void);
void VxNetPeerRank(void);
void VxNetPeerMsgReset(void);
void VxNetPeerPump(void);
void VxNetPeerSendPass(void);
// One pass of the host thread at network time now.
void vx_net_host_pass(uint32_t now);
void VxSecondTickStart(void);
void VxSndThreadStop(void);
void VxSub10071550(void);
void VxNetPeerMsgCancel(uint32_t player);
int32_t VxPeerFind(uint32_t player);

VX_NS_END
