// The DirectPlay client on the session transport: the context with its
// receive thread, connections and sessions for the network screens, hosting
// and joining with the race settings in the session description, the lobby's
// application messages and DirectPlay's system messages. (The calls the
// platform and the menus make are declared in net.h.)
#pragma once

#include <cstdint>

#include "gameb/net/net.h"
#include "gameb/net/transport.h"
#include "gameb/platform/kernel.h"

VX_NS_BEGIN

// The lobby's application message codes.
enum : uint32_t {
  VX_LOBBY_CHAT = 0x60000000u,
  VX_LOBBY_ANNOUNCE = 0x60000001u,
  VX_LOBBY_READY = 0x60000002u,
  VX_LOBBY_START = 0x60000003u,
  VX_LOBBY_BOOT = 0x60000004u,
  VX_LOBBY_SOUND = 0x60000005u,
  VX_LOBBY_LEFT = 0x60000006u,
  VX_LOBBY_BACK = 0x60000007u,
  VX_LOBBY_FINISHED = 0x60000008u,
  VX_WM_LOBBY_LINE = 1281,  // a heap text for the chat list (lparam)
  VX_WM_TIMER = 275,
  VX_DPSYS_SESSIONDESC = 260,
  VX_DPSYS_RACEPACKET = 263,
  DPERR_CANTADDPLAYER = 0x88770028u,
  DPERR_INVALIDOBJECT = 0x88770082u,
  DPERR_LOGONDENIED = 0x88770820u,
};

// The connection table: the transport's four connections by provider.
struct VxNetConnection {
  char name[200];
  uint8_t provider[16];
  uint32_t size;
  void* address;
};
extern VxNetConnection g_aVxNetSession[16];
extern int32_t g_vxNetIfaceCount;
extern void* g_pVxNetLobby;
extern uint32_t g_VxDPlayQuit;
extern VxOsLock g_VxDPlayCrit;

// Lifted: the four providers' GUIDs in connection-index order, the
// application GUID, the default address text, the listing switch, and the
// lobby's texts (left the race, returned to the race lobby, finished, the
// debug lines and the interface-count line).
extern uint8_t g_aVxNetProviders[4][16];
extern uint8_t g_aVxNetAppGuid[16];
extern char g_szVxNetDefaultAddr[64];
extern char g_szVxNetDbgReady[64];
extern char g_szVxNetDbgStart[64];
extern char g_szVxNetDbgBoot[64];
extern char g_szVxNetDbgIfaces[64];
extern char g_szVxNetHostFail[64];
extern char g_szVxNetJoinFail[64];

const char* VxDPlayErrName(uint32_t code);
int32_t VxDPlayCreate(void);
uint32_t VxDPlayStartup(VxDPlayCtx* ctx);
int32_t VxNetSessionStore(const uint8_t* provider, const void* address, uint32_t size, const VxDpName* name,
                          uint32_t flags, void* context);
uint32_t VxNetSessionHost(VxDPlayCtx* ctx, const char* name);
uint32_t VxDpSessionJoin(VxDPlayCtx* ctx, const uint8_t* instance);
VxDpSessionDesc* VxDPlaySessionDescGet(VxDPlayCtx* ctx);
void VxDpShutdown(VxDPlayCtx* ctx);
uint32_t VxDPlayRawSend(uint64_t iface, uint32_t from, uint32_t to, uint32_t flags, const void* data, uint32_t size);
void VxDPlayMsgFinishSend(VxDPlayCtx* ctx, uint32_t player, uint32_t place);
void VxDPlayMsg6SendSelf(void);
void VxSub1003DA90(void);
void VxComHolderRelease(void);
void VxNetErrMsgBox(const char* format, uint32_t code);
void VxNetPlayersRefresh(void);
int32_t VxNetEnumSessionCb(const VxDpSessionDesc* desc, uint32_t* timeout, uint32_t flags, void* context);
int32_t VxWmHook36130(uint32_t id, uint32_t type, const VxDpName* name, uint32_t flags, void* context);

// One pass of the receive thread's pump, and the handlers it calls.
void VxDPlayPump(VxDPlayCtx* ctx);
void VxDpAppMsgHandle(const void* message, uint32_t size, uint32_t sender);
void VxDPlaySysMsgLog(const void* message, uint32_t size);
char* VxDPlayChatFormat(uint64_t iface, uint32_t player, const char* text, int32_t mode);

// The lobby table (guarded: the receive thread and the menus both write it).
void VxSlotMark(uint32_t id);
void VxSlotsResetIfBZero(void);
int32_t VxSlotsFindById(uint32_t id);
// Posts a heap line to the owner window (freed there), or frees it.
void vx_lobby_post(char* line);

VX_NS_END
