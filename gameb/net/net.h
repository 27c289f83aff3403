// What game B's platform and shell use of network play: the role and lobby
// words, the lobby messages, and the session set-up and shutdown routines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/platform/window.h"

VX_NS_BEGIN

extern int32_t g_vxRaceNet;   // 0 none, 1 client, 2 host
extern int32_t g_vxRaceTick;  // race-go flag of a network race
extern int32_t g_guardA;      // the lobby's 1000 ms timer runs
extern int32_t g_id;          // the local player's race slot
extern int32_t g_vxNetClockOffset;

// A system message of the lobby layer as it reaches the shell.
struct VxNetSysMsg {
  uint32_t type;      // 5 a player was destroyed, 263 a race packet
  uint32_t player;    // the player it concerns or sent it
  const void* data;   // race packet
  uint32_t size;
};

void VxDPlayBootInit(void);
// Sends the local car's state to the session.
struct VxCar;
void VxCarNetSendState(VxCar* car);
void VxNetDropMatching(uint32_t player);
void VxNetReset(void);
void VxNetPeerTableReset(void);
void VxNetShutdown(void);
void VxNetFinalShutdown(void);
void VxExt_1003BF60(void);
void VxNetEnumSessionsStart(void* context);
int64_t VxWmAppHook35A30(VxOsWindow* window, uint32_t message, uint64_t wparam, uint64_t lparam);
// Construct and destroy the 16 outgoing peer messages.
// Sends UI sound n to every peer of the session (lobby chat).
void VxSub1003D9A0(int32_t n);
void VxWrap_100715E0(void);
// Sets the session's send-ready flag (the start key of a network race).
void VxNetLockSet22AAA8(void);
int32_t VxWrap_10071610(void);

// The DirectPlay client's context (the one g_VxDPlayCtx; g_pVxDPlayCur is
// the current one, null before start-up) and the lobby state the menus read
// and write: this machine hosts, the host started the race, this player was
// booted, session listing enabled, the chosen connection (0..3; the menus'
// connection kind is 3 - index), started by a lobby (0), and the lobby's
// eight player slots {id (-1 free), ready, present}.
struct VxDPlayCtx {
  uint64_t iface;
  uint64_t event;
  uint32_t player;
  uint32_t host;
  uint32_t secure;
  uint32_t spare;
};
extern VxDPlayCtx g_VxDPlayCtx;
extern VxDPlayCtx* g_pVxDPlayCur;
extern int32_t g_host, g_vxLobbyHostStarted, g_vxNetBooted, g_vxSessionListOn, g_vxNetConnIndex, g_vxLobbyLaunched;
// Sessions are being listed.
extern int32_t g_vxNetListing;
struct VxLobbySlot {
  uint32_t id;
  uint32_t ready;
  uint32_t present;
};
enum : int32_t { VX_LOBBY_SLOTS = 8 };
extern VxLobbySlot g_aVxAA2538[VX_LOBBY_SLOTS];
// The typed connection address and its saved copy.
extern char g_szVxNetAddr[64], g_szVxNetAddrSaved[64];
// The lobby calls of the menus: the chat sender (mode 0 a typed line, 1 an
// announcement, of the front end's chat buffer), the connection, hosting,
// joining, the session's settings both ways, the lobby table's reset and the
// ready toggle, the lobby messages, the players in the session (0xFFFF
// unknown), the session's joinable flag (0x20 clear) and the shutdown.
void VxDPlayChatSend(VxOsWindow* owner, VxDPlayCtx* ctx, int32_t mode);
void VxNetConnectionOpen(void);
void VxTimerStart1003C230(void);
int32_t VxSub1003C150(void);
void VxSub1003CDA0(void);
int32_t VxSub1003C260(void);
void VxNetSessionApply(void);
void VxSub100586A0(void);
int32_t VxSub10058700(void);
void VxSub1003D950(int32_t ready);
void VxSub1003D9F0(void);
void VxSub1003DA40(uint32_t player);
void VxExt_1003DB00(uint32_t player);
uint32_t VxDPlayGetCurrentPlayers(void);
void vx_dplay_session_joinable(int32_t on);
void VxDPlayShutdown(VxDPlayCtx* ctx);
// The client race-packet parser (a race packet, its size and its sender).
int32_t VxNetParseClient(VxDPlayCtx* ctx, const void* data, uint32_t size, uint32_t sender);

// What the network thread leaves for the game thread, guarded by the
// network-update mutex (a kernel handle): an effect voice to start (-1 none)
// and a race-state word with its flag.
extern uint32_t g_hVxNetUpdate;
extern int32_t g_vxNetPendingSfx;
extern int32_t g_vxNetPendingStateSet;
extern int32_t g_vxNetPendingState;

// The bit-stream writer of the race packets (536 bytes): byte length, bits
// used in the current byte, the data pointer (its own buffer) and the buffer.
struct BitStream6D0B0 {
  void* vtable;
  uint32_t length;
  uint32_t bits;
  uint8_t* data;
  uint8_t buffer[512];
};
static_assert(sizeof(BitStream6D0B0) == 536 && offsetof(BitStream6D0B0, data) == 16, "bit-stream writer");

VX_NS_END
