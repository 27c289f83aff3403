// The DirectPlay client: start-up with its receive thread, the connections,
// hosting and joining, the session's race settings, the session and player
// lists, and leaving and shutting down.
#include "gameb/net/dplay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gameb/frontend/callbacks.h"
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/model.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/openers.h"
#include "gameb/frontend/phase.h"
#include "gameb/frontend/textlist.h"
#include "gameb/net/packet.h"
#include "gameb/net/session.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/strres.h"
#include "gameb/race/race.h"

// Keeps one DirectPlay interface at a time in a context and walks it through enumerating
// connections, opening one, hosting or joining a session and closing it again. VxDPlayCreate must
// run first: it starts the receive thread and sets g_pVxDPlayCur, which the session and list
// functions work through. A zero iface in the context means that no connection is open, and those
// functions then return early. Race settings travel in the four user words of the session
// description, written by the host and read back by the clients. The session and player lists are
// rebuilt from scratch on each refresh.
VX_NS_BEGIN

int32_t g_vxRaceNet;
int32_t g_vxRaceTick;
// 1 while timer 1 is set on the owner window, so that closing or reopening a connection knows
// whether there is a timer to kill.
int32_t g_guardA;
int32_t g_id = -1;
int32_t g_vxNetClockOffset;

VxDPlayCtx g_VxDPlayCtx;
VxDPlayCtx* g_pVxDPlayCur;
int32_t g_host, g_vxLobbyHostStarted, g_vxNetBooted, g_vxSessionListOn, g_vxNetConnIndex, g_vxLobbyLaunched;
// One entry per player in the lobby. An id of 0xFFFFFFFF marks a free entry; present is a mark
// used only during a refresh of the player list.
VxLobbySlot g_aVxAA2538[VX_LOBBY_SLOTS];
char g_szVxNetAddr[64], g_szVxNetAddrSaved[64];
// 1 while VxNetEnumSessionsStart is refilling the lists.
int32_t g_vxNetListing;
uint32_t g_hVxNetUpdate;
int32_t g_vxNetPendingSfx = -1;
int32_t g_vxNetPendingStateSet;
int32_t g_vxNetPendingState;

// Indexed by connection. VxNetSessionStore fills entries 0..3 only, and each address is a heap
// copy owned by its entry.
VxNetConnection g_aVxNetSession[16];
// Goes up with each interface made and down in VxDpShutdown.
int32_t g_vxNetIfaceCount;
void* g_pVxNetLobby;
// The second handle the receive thread waits on; setting it ends the thread.
uint32_t g_VxDPlayQuit;
// Held around each send in VxDPlayRawSend, since several threads may send.
VxOsLock g_VxDPlayCrit;

// The row of a GUID is the connection index, so the order of the rows matters to VxNetSessionStore
// and VxNetConnectionOpen.
uint8_t g_aVxNetProviders[4][16];
uint8_t g_aVxNetAppGuid[16];
char g_szVxNetDefaultAddr[64];
char g_szVxNetDbgReady[64];
char g_szVxNetDbgStart[64];
char g_szVxNetDbgBoot[64];
char g_szVxNetDbgIfaces[64];
char g_szVxNetHostFail[64];
char g_szVxNetJoinFail[64];

namespace {

uint32_t s_spare_event;
uint32_t s_recv_thread;
bool s_crit_made;

// The context keeps the interface as a 64-bit integer; this and object() convert both ways through
// uintptr_t, so no pointer bits are lost.
uint64_t handle(void* iface) { return uint64_t(reinterpret_cast<uintptr_t>(iface)); }
void* object(uint64_t iface) { return reinterpret_cast<void*>(uintptr_t(iface)); }

// Null when the control is missing or its list has no vtable yet. The helpers below take that null
// and do nothing, so a refresh may run while its screen is not up.
VxTextList* list_of(VxUiCtl* c) { return c && c->list.vtbl ? &c->list : nullptr; }

// The list object goes on being used after VxObj54710Dtor, so its count and first row are set back
// to zero for the rows that follow.
void clear_list(VxTextList* l) {
  if (!l) return;
  VxObj54710Dtor(l);
  l->count = 0;
  l->first = 0;
}

// The blob (a session's instance id or a player id) is tied to the new last row. The count is
// compared first because Add may leave the list as it was, and the blob would then land on an
// older row.
void add_row(VxTextList* l, const char* text, int32_t style, const void* blob, int32_t length) {
  if (!l) return;
  const int32_t before = l->count;
  l->vtbl->Add(l, text, 0, style, &g_aVxTextRect[VX_RECT_ROW], 1);
  if (blob && l->count > before) VxTextListSetBlob(l, blob, length, l->count - 1);
}

uint32_t receive_thread(void* arg) {
  auto* ctx = static_cast<VxDPlayCtx*>(arg);
  for (;;) {
    const uint32_t pair[2] = {uint32_t(ctx->event), g_VxDPlayQuit};
    const uint32_t r = vx_os_wait_many(2, pair, 0, VX_INFINITE);
    // 0 is the index of the message event. Any other result, the quit event or a failed wait, ends
    // the thread.
    if (r != 0) break;
    VxDPlayPump(ctx);
  }
  return 0;
}

// Ends the receive thread (at program exit, or when the context shuts down).
void stop_receive_thread(void) {
  if (!s_recv_thread) return;
  vx_os_set(g_VxDPlayQuit);
  vx_os_wait(s_recv_thread, 2000);
  vx_os_close(s_recv_thread);
  s_recv_thread = 0;
}

// The settings the session carries, from the current race settings.
void fill_user(VxDpSessionDesc* d) {
  d->user[0] = uint32_t(g_Vx0B380C);
  d->user[1] = uint32_t(g_226e80);
  d->user[2] = uint32_t(g_vxNetCarClass);
  d->user[3] = uint32_t(g_CBE8);
}


}  // namespace

// Codes with an HRESULT of their own are matched first; the DirectPlay ones are 0x88770000 plus a
// decimal number from the table. For example 0x88770028 is 0x28 = 40, DPERR_CANTADDPLAYER. An
// unknown code is printed in hex into a static buffer, so that result holds only until the next
// unknown code.
const char* VxDPlayErrName(uint32_t code) {
  static const struct {
    uint32_t n;
    const char* name;
  } k_dp[] = {{5, "DPERR_ALREADYINITIALIZED"}, {10, "DPERR_ACCESSDENIED"}, {20, "DPERR_ACTIVEPLAYERS"},
              {30, "DPERR_BUFFERTOOSMALL"}, {40, "DPERR_CANTADDPLAYER"}, {50, "DPERR_CANTCREATEGROUP"},
              {60, "DPERR_CANTCREATEPLAYER"}, {70, "DPERR_CANTCREATESESSION"}, {80, "DPERR_CAPSNOTAVAILABLEYET"},
              {90, "DPERR_EXCEPTION"}, {120, "DPERR_INVALIDFLAGS"}, {130, "DPERR_INVALIDOBJECT"},
              {150, "DPERR_INVALIDPLAYER"}, {155, "DPERR_INVALIDGROUP"}, {160, "DPERR_NOCAPS"},
              {170, "DPERR_NOCONNECTION"}, {190, "DPERR_NOMESSAGES"}, {200, "DPERR_NONAMESERVERFOUND"},
              {210, "DPERR_NOPLAYERS"}, {220, "DPERR_NOSESSIONS"}, {230, "DPERR_SENDTOOBIG"},
              {240, "DPERR_TIMEOUT"}, {250, "DPERR_UNAVAILABLE"}, {270, "DPERR_BUSY"}, {280, "DPERR_USERCANCEL"},
              {290, "DPERR_CANNOTCREATESERVER"}, {300, "DPERR_PLAYERLOST"}, {310, "DPERR_SESSIONLOST"},
              {320, "DPERR_UNINITIALIZED"}, {330, "DPERR_NONEWPLAYERS"}, {340, "DPERR_INVALIDPASSWORD"},
              {350, "DPERR_CONNECTING"}, {1000, "DPERR_BUFFERTOOLARGE"}, {1010, "DPERR_CANTCREATEPROCESS"},
              {1020, "DPERR_APPNOTSTARTED"}, {1030, "DPERR_INVALIDINTERFACE"}, {1040, "DPERR_NOSERVICEPROVIDER"},
              {1050, "DPERR_UNKNOWNAPPLICATION"}, {1070, "DPERR_NOTLOBBIED"}, {1080, "DPERR_SERVICEPROVIDERLOADED"},
              {1090, "DPERR_ALREADYREGISTERED"}, {1100, "DPERR_NOTREGISTERED"}, {2000, "DPERR_AUTHENTICATIONFAILED"},
              {2010, "DPERR_CANTLOADSSPI"}, {2020, "DPERR_ENCRYPTIONFAILED"}, {2030, "DPERR_SIGNFAILED"},
              {2040, "DPERR_CANTLOADSECURITYPACKAGE"}, {2050, "DPERR_ENCRYPTIONNOTSUPPORTED"},
              {2060, "DPERR_CANTLOADCAPI"}, {2070, "DPERR_NOTLOGGEDIN"}, {2080, "DPERR_LOGONDENIED"}};
  switch (code) {
    case 0: return "DP_OK";
    case 0x8000000Au: return "DPERR_PENDING";
    case 0x80004001u: return "DPERR_UNSUPPORTED";
    case 0x80004002u: return "DPERR_NOINTERFACE";
    case 0x80004005u: return "DPERR_GENERIC";
    case 0x8007000Eu: return "DPERR_OUTOFMEMORY";
    case 0x80070057u: return "DPERR_INVALIDPARAMS";
    default: break;
  }
  for (const auto& e : k_dp)
    if (code == 0x88770000u + e.n) return e.name;
  static char buf[16];
  snprintf(buf, sizeof buf, "0x%08X", code);
  return buf;
}

// ---- start-up ----------------------------------------------------------------------

void VxDPlayBootInit(void) { VxDPlayCreate(); }

// Returns 1 once the client is ready and 0 when the events, the thread or the interface could not
// be made. g_pVxDPlayCur is set only after the interface exists, so after a failed first start the
// other functions still see no context.
int32_t VxDPlayCreate(void) {
  const char* addr = vx_lifted_text(g_szVxNetDefaultAddr, "");
  snprintf(g_szVxNetAddr, sizeof g_szVxNetAddr, "%s", addr);
  snprintf(g_szVxNetAddrSaved, sizeof g_szVxNetAddrSaved, "%s", addr);
  for (VxNetConnection& c : g_aVxNetSession) c.address = nullptr;
  if (VxDPlayStartup(&g_VxDPlayCtx) != DP_OK) return 0;
  uint32_t size = 0;
  vx_net_lobby_settings(nullptr, 0, nullptr, &size);  // never lobbied
  void* iface = vx_net_new();
  if (!iface) {
    VxNetErrMsgBox(vx_lifted_text(g_szVxNetHostFail, "%s"), 0x80004005u);
    return 0;
  }
  g_VxDPlayCtx.iface = handle(iface);
  ++g_vxNetIfaceCount;
  g_pVxDPlayCur = &g_VxDPlayCtx;
  // Calls VxNetSessionStore with each connection found, which fills g_aVxNetSession for the later
  // VxNetConnectionOpen.
  vx_net_enum_connections(iface, g_aVxNetAppGuid, VxNetSessionStore, g_vxOwner5BC72C);
  g_pVxNetLobby = vx_net_lobby_new();
  vx_net_player_address(iface, 0, nullptr, nullptr);
  return 1;
}

// Clears the context and gives it the message event. May be called again: the lock and the events
// are kept from the first call, and a thread is made only when none is running.
uint32_t VxDPlayStartup(VxDPlayCtx* ctx) {
  if (!s_crit_made) {
    vx_os_lock_init(&g_VxDPlayCrit);
    s_crit_made = true;
  }
  memset(ctx, 0, sizeof *ctx);
  // Kernel objects are never reused: the events and the thread are made once.
  static uint32_t s_event;
  if (!s_event || !s_recv_thread) {
    if (!s_event) s_event = vx_os_event(0, 0);
    if (!g_VxDPlayQuit) g_VxDPlayQuit = vx_os_event(0, 0);
    if (!s_event || !g_VxDPlayQuit) return 0x8007000Eu;
    s_recv_thread = vx_os_thread(receive_thread, ctx, nullptr);
    if (!s_recv_thread) return 0x8007000Eu;
    // Registered once, however often the thread is made again. If atexit fails the flag stays
    // false and the next thread start tries again.
    static bool s_at_exit;
    if (!s_at_exit) s_at_exit = atexit(stop_receive_thread) == 0;
  }
  ctx->event = s_event;
  return DP_OK;
}

// Enumeration callback; 1 asks for the next connection. The entry is chosen by the provider's GUID
// and not by the order of arrival, so the indices stay fixed whatever is installed. Providers
// outside the table are passed over.
int32_t VxNetSessionStore(const uint8_t* provider, const void* address, uint32_t size, const VxDpName* name,
                          uint32_t, void*) {
  if (!provider) return 1;
  for (int32_t i = 0; i < 4; ++i) {
    if (memcmp(provider, g_aVxNetProviders[i], 16) != 0) continue;
    VxNetConnection& c = g_aVxNetSession[i];
    snprintf(c.name, sizeof c.name, "%s", name && name->short_name ? name->short_name : "");
    memcpy(c.provider, provider, 16);
    // A repeated enumeration replaces the earlier copy. Pointer and size are cleared before the
    // new allocation, so an absent, oversized (4096 bytes or more) or failed copy leaves an empty
    // address, not a stale one.
    free(c.address);
    c.address = nullptr;
    c.size = 0;
    if (address && size && size < 4096) {
      c.address = malloc(size);
      if (c.address) {
        memcpy(c.address, address, size);
        c.size = size;
      }
    }
    break;
  }
  return 1;
}

// Closes the interface in use and opens a new one on the connection g_vxNetConnIndex selects. The
// timer is killed first so that no refresh is due while the connection changes.
void VxNetConnectionOpen(void) {
  if (g_guardA) vx_os_timer_kill(g_vxOwner5BC72C, 1);
  g_guardA = 0;
  VxDPlayCtx* ctx = g_pVxDPlayCur ? g_pVxDPlayCur : &g_VxDPlayCtx;
  VxDpShutdown(ctx);
  // An index outside 0..3 falls back to connection 1.
  const int32_t index = g_vxNetConnIndex >= 0 && g_vxNetConnIndex < 4 ? g_vxNetConnIndex : 1;
  VxDpAddressElement el[3] = {};
  uint32_t n = 1;
  memcpy(el[0].type, g_aVxNetProviders[index], 16);
  el[0].size = 16;
  el[0].data = g_aVxNetSession[index].provider;
  // Connections 1 and 2 also carry the typed address text. The size counts the terminator: a
  // 9-character text gives 10.
  if (index == 1 || index == 2) {
    el[n].size = uint32_t(strlen(g_szVxNetAddr) + 1);
    el[n++].data = g_szVxNetAddr;
  }
  uint8_t address[256];
  uint32_t size = sizeof address;
  vx_net_lobby_address(g_pVxNetLobby, el, n, address, &size);
  void* iface = vx_net_new();
  // VxDpShutdown has already zeroed ctx->iface, so after this return the context simply counts as
  // not connected.
  if (!iface) return;
  ctx->iface = handle(iface);
  ++g_vxNetIfaceCount;
  g_pVxDPlayCur = ctx;
  vx_net_init_connection(iface, address);
  // Sessions are listed at once and then every second, except on connections 2 and 3, which get
  // neither here.
  if (index != 2 && index != 3) {
    if (g_2948) VxNetEnumSessionsStart(ctx);
    vx_os_timer(g_vxOwner5BC72C, 1, 1000);
    g_guardA = 1;
  }
  if (!s_spare_event) s_spare_event = vx_os_event(0, 0);
}

// Unlike VxNetConnectionOpen alone, this runs the one-second timer for every connection index, 2
// and 3 included.
void VxTimerStart1003C230(void) {
  VxNetConnectionOpen();
  vx_os_timer(g_vxOwner5BC72C, 1, 1000);
  g_guardA = 1;
}

// ---- hosting and joining ------------------------------------------------------------------

uint32_t VxNetSessionHost(VxDPlayCtx* ctx, const char* name) {
  // Opens a session for eight players and creates the local player as its server player. The
  // context's event goes into the player's creation, so that arriving messages wake the receive
  // thread.
  if (!ctx || !ctx->iface) return DPERR_INVALIDOBJECT;
  VxDpSessionDesc d{};
  d.size = sizeof d;
  d.flags = 0x40;
  memcpy(d.application, g_aVxNetAppGuid, 16);
  d.max_players = 8;
  d.name = name;
  fill_user(&d);
  const uint64_t iface = ctx->iface;
  const uint32_t host = ctx->host;
  uint32_t r = vx_net_open(object(iface), &d, 130);
  if (r == DP_OK) {
    // Set before the player is created; a failure there puts the old value back below.
    ctx->host = 1;
    VxDpName pn{24, 0, g_VxCtrlCfg.player_name, g_VxCtrlCfg.player_name};
    uint32_t id = 0;
    r = vx_net_create_player(object(iface), &id, &pn, ctx->event, nullptr, 0, VX_DPPLAYER_SERVER);
    if (r == DP_OK) ctx->player = id;
  }
  if (r != DP_OK) {
    ctx->iface = iface;
    ctx->host = host;
  }
  return r;
}

// Hosts under the session name, or under the player's name when the session name has fewer than
// two characters. g_vxRaceNet becomes 2 for a host, which the leaving functions use to stop the
// host's sound thread; a joined client has 1.
int32_t VxSub1003C150(void) {
  VxDPlayCtx* ctx = g_pVxDPlayCur;
  if (!ctx || !ctx->iface) return 0;
  const char* name = strlen(g_szVxSessionName) >= 2 ? g_szVxSessionName : nullptr;
  const uint32_t r = VxNetSessionHost(ctx, name ? name : g_VxCtrlCfg.player_name);
  if (r != DP_OK) {
    char line[128];
    snprintf(line, sizeof line, vx_lifted_format(g_szVxNetHostFail, "%s", "s"), VxDPlayErrName(r));
    return 0;
  }
  g_vxRaceNet = 2;
  VxSub10071550();
  VxNetMutexInit();
  return 1;
}

// The session is opened first, because its description can then be read for the player count and
// settings. A failure after the open leaves the session open; VxSub1003C260 closes it by way of
// VxExt_1003BF60.
uint32_t VxDpSessionJoin(VxDPlayCtx* ctx, const uint8_t* instance) {
  if (!ctx || !ctx->iface || !instance) return 0x80070057u;
  VxDpSessionDesc d{};
  d.size = sizeof d;
  memcpy(d.instance, instance, 16);
  uint32_t r = vx_net_open(object(ctx->iface), &d, 129);
  if (r != DP_OK) return r;
  VxDpSessionDesc* got = VxDPlaySessionDescGet(ctx);
  if (!got) return DPERR_NOCONNECTION;
  // Eight is the limit VxNetSessionHost sets, so with eight players already in there is no room
  // for this one.
  if (got->current_players > 7) {
    free(got);
    return DPERR_CANTADDPLAYER;
  }
  ctx->host = 0;
  // Kept because VxDpAppMsgHandle drops the race's messages when it is set.
  ctx->secure = got->flags & 0x100;
  VxDpName pn{24, 0, g_VxCtrlCfg.player_name, g_VxCtrlCfg.player_name};
  uint32_t id = 0;
  r = vx_net_create_player(object(ctx->iface), &id, &pn, ctx->event, nullptr, 0, 0);
  if (r == DP_OK) {
    ctx->player = id;
    g_Vx0B380C = int32_t(got->user[0]);
    g_226e80 = int32_t(got->user[1]);
    g_vxNetCarClass = int32_t(got->user[2]);
    g_CBE8 = int32_t(got->user[3]);
    snprintf(g_szVxSessionName, sizeof g_szVxSessionName, "%s", got->name ? got->name : "");
  }
  free(got);
  return r;
}

// Joins the session of the selected row, or of row 0 when the selection is out of range. An empty
// list or a row without an instance id also returns 1, with g_vxRaceNet left as it was.
int32_t VxSub1003C260(void) {
  VxDPlayCtx* ctx = g_pVxDPlayCur;
  if (!ctx || !ctx->iface) return 0;
  VxTextList* l = list_of(g_vxPAA29D4);
  if (!l || !l->count) return 1;
  int32_t row = l->selected >= 0 && l->selected < l->count ? l->selected : 0;
  const VxRowBlob& b = l->blobs[row];
  if (!b.data || b.length < 16) return 1;
  uint8_t instance[16];
  // The id is copied out so that the join does not depend on the list, which each refresh clears
  // and refills.
  memcpy(instance, b.data, 16);
  uint32_t r = VxDpSessionJoin(ctx, instance);
  // A denied logon is tried once more; the second result stands.
  if (r == DPERR_LOGONDENIED) r = VxDpSessionJoin(ctx, instance);
  if (r == DP_OK) {
    g_vxRaceNet = 1;
    VxNetMutexInit();
    VxNetSessionApply();
    return 1;
  }
  // A failed join may leave a session open, so everything is torn down and a new connection
  // opened, after which sessions can be listed again.
  VxExt_1003BF60();
  VxNetConnectionOpen();
  char line[128];
  snprintf(line, sizeof line, vx_lifted_format(g_szVxNetJoinFail, "%s", "s"), VxDPlayErrName(r));
  return 0;
}

// Asks for the size with a null buffer, then fetches into a heap block of that size. The caller
// frees the block and must be done with the description's strings by then. Null means no
// connection, no session or no memory.
VxDpSessionDesc* VxDPlaySessionDescGet(VxDPlayCtx* ctx) {
  if (!ctx || !ctx->iface) return nullptr;
  uint32_t size = 0;
  if (vx_net_get_session(object(ctx->iface), nullptr, &size) != DPERR_BUFFERTOOSMALL || size < sizeof(VxDpSessionDesc))
    return nullptr;
  void* buf = malloc(size);
  if (!buf) return nullptr;
  if (vx_net_get_session(object(ctx->iface), buf, &size) != DP_OK) {
    free(buf);
    return nullptr;
  }
  return static_cast<VxDpSessionDesc*>(buf);
}

uint32_t VxDPlayGetCurrentPlayers(void) {
  VxDpSessionDesc* d = VxDPlaySessionDescGet(g_pVxDPlayCur);
  // 0xFFFF marks the missing session, so it cannot be taken for a session with no players.
  if (!d) return 0xFFFF;
  const uint32_t n = d->current_players;
  free(d);
  return n;
}

// Settings a peer announced are taken only inside their ranges.
void VxNetSessionApply(void) {
  VxDpSessionDesc* d = VxDPlaySessionDescGet(g_pVxDPlayCur);
  if (!d) return;
  // Each setting is tested by itself: with user words 3, 9, 1, 6 the second is refused and keeps
  // its old value while the other three are taken. The unsigned compare also refuses negative
  // values.
  if (d->user[0] < 12) g_Vx0B380C = int32_t(d->user[0]);
  if (d->user[1] < 5) g_226e80 = int32_t(d->user[1]);
  if (d->user[2] < 5) g_vxNetCarClass = int32_t(d->user[2]);
  if (d->user[3] >= 1 && d->user[3] <= 12) g_CBE8 = int32_t(d->user[3]);
  VxSub10044540();
  const int32_t start = g_226e7c >= 0 && g_226e7c < 32 ? g_226e7c : 0;
  int32_t car = start;
  // Looks for an available car from the present one upwards, wrapping after 31: from 30, with 30
  // and 31 unavailable, the next tried is 0. If none of the 32 is available the walk ends back at
  // the start, which is then kept.
  for (int32_t i = 0; i < 32 && !VxOptAvailB(car); ++i) car = (car + 1) % 32;
  g_226e7c = VxOptAvailB(car) ? car : start;
  snprintf(g_szVxSessionName, sizeof g_szVxSessionName, "%s", d->name ? d->name : "");
  free(d);
}

// Publishes the current race settings. The description is read, changed and written back whole, so
// its name, limits and flags stay as they were.
void VxSub1003CDA0(void) {
  VxDpSessionDesc* d = VxDPlaySessionDescGet(g_pVxDPlayCur);
  if (!d) return;
  fill_user(d);
  VxSub10044540();
  vx_net_set_session(object(g_pVxDPlayCur->iface), d, 0);
  free(d);
}

void vx_dplay_session_joinable(int32_t on) {
  VxDpSessionDesc* d = VxDPlaySessionDescGet(g_pVxDPlayCur);
  if (!d) return;
  // Bit 0x20 means closed. VxNetEnumSessionCb tests the same bit and lists such a session like a
  // full one.
  d->flags = on ? d->flags & ~0x20u : d->flags | 0x20u;
  vx_net_set_session(object(g_pVxDPlayCur->iface), d, 0);
  free(d);
}

// ---- lists --------------------------------------------------------------------------------

// Callers pass a context of their own; the session is always the current one.
void VxNetEnumSessionsStart(void*) {
  VxDPlayCtx* ctx = g_pVxDPlayCur;
  clear_list(list_of(g_vxPAA29D4));
  g_vxNetListing = 1;
  if (g_vxSessionListOn && ctx && ctx->iface)
    vx_net_enum_sessions(object(ctx->iface), nullptr, 0, VxNetEnumSessionCb, g_vxOwner5BC72C);
  VxNetPlayersRefresh();
  g_vxNetListing = 0;
  // The join button follows the refilled list. With two rows and a selection of 3, or with a row
  // of style 17 (full or closed), it is disabled.
  VxUiCtl* join = g_vxPAA29D8 ? *g_vxPAA29D8 : nullptr;
  if (!join) return;
  VxTextList* l = list_of(g_vxPAA29D4);
  const int32_t row = l ? l->selected : -1;
  const bool ok = l && row >= 0 && row < l->count && l->rows[row].style != 17;
  if (ok)
    join->flags &= ~uint32_t(VX_CTL_DISABLED);
  else
    join->flags |= VX_CTL_DISABLED;
}

int32_t VxNetEnumSessionCb(const VxDpSessionDesc* desc, uint32_t*, uint32_t flags, void*) {
  // Returning 0 ends the enumeration: on the time-out flag, which comes without a session to list,
  // or when g_2948 has been switched off.
  if ((flags & 1) || !desc || !g_2948) return 0;
  const bool full = desc->current_players > 7 || (desc->flags & 0x20);
  // The 16-byte instance id goes into the row's blob, where VxSub1003C260 finds it for the join.
  add_row(list_of(g_vxPAA29D4), desc->name ? desc->name : "", full ? 17 : 1, desc->instance, 16);
  VxNetPlayersRefresh();
  return 1;
}

// Updates the lobby table by mark and sweep: the marks are cleared, VxWmHook36130 marks each
// player found, and VxSlotsResetIfBZero frees the entries left unmarked. Players still present
// keep their ready state.
void VxNetPlayersRefresh(void) {
  clear_list(list_of(g_vxPAA29E4));
  for (VxLobbySlot& s : g_aVxAA2538) s.present = 0;
  VxDPlayCtx* ctx = g_pVxDPlayCur;
  if (!ctx || !ctx->iface) return;
  // When the enumeration fails the sweep is skipped, since it would free entries of players who
  // are still there.
  if (vx_net_enum_players(object(ctx->iface), nullptr, VxWmHook36130, nullptr, 0) != DP_OK) return;
  VxSlotsResetIfBZero();
  // Sends the local ready state again on each refresh, so a player who came in after the last
  // change learns it too.
  const int32_t at = VxSlotsFindById(ctx->player);
  VxSub1003D950(at >= 0 ? int32_t(g_aVxAA2538[at].ready) : 0);
}

int32_t VxWmHook36130(uint32_t id, uint32_t, const VxDpName* name, uint32_t, void*) {
  add_row(list_of(g_vxPAA29E4), name && name->short_name ? name->short_name : "", 1, &id, 4);
  VxSlotMark(id);
  return 1;
}

// ---- leaving ------------------------------------------------------------------------------

void VxDpShutdown(VxDPlayCtx* ctx) {
  if (!ctx || !ctx->iface) return;
  clear_list(list_of(g_vxPAA29D4));
  if (ctx->player) vx_net_destroy_player(object(ctx->iface), ctx->player);
  ctx->player = 0;
  vx_net_close(object(ctx->iface));
  ctx->iface = 0;
  ctx->host = 0;
  --g_vxNetIfaceCount;
}

// Returns to the state before any session: lobby table, timer, connection and flags. g_vxRaceNet
// is tested before it is cleared, because only a host's sound thread is stopped here.
void VxExt_1003BF60(void) {
  VxSub100586A0();
  if (g_guardA) vx_os_timer_kill(g_vxOwner5BC72C, 1);
  if (g_vxRaceNet == 2) VxSndThreadStop();
  VxDpShutdown(g_pVxDPlayCur);
  if (g_vxNetConnIndex != 2 && g_vxNetConnIndex != 3 && g_vxPAA29D8 && *g_vxPAA29D8)
    (*g_vxPAA29D8)->flags &= ~uint32_t(VX_CTL_DISABLED);
  g_guardA = 0;
  g_host = 0;
  g_vxRaceNet = 0;
  g_inited = 0;
}

void VxNetShutdown(void) {
  if (g_vxRaceNet == 2) VxSndThreadStop();
  VxDPlayShutdown(g_pVxDPlayCur ? g_pVxDPlayCur : &g_VxDPlayCtx);
}

void VxNetFinalShutdown(void) {
  VxNetShutdown();
  // The pointers are cleared after the free, so a second call does no harm.
  for (VxNetConnection& c : g_aVxNetSession) {
    free(c.address);
    c.address = nullptr;
    c.size = 0;
  }
  char line[96];
  snprintf(line, sizeof line, vx_lifted_format(g_szVxNetDbgIfaces, "%d interfaces left\n", "d"), g_vxNetIfaceCount);
  vx_os_debug(line);
  g_pVxNetLobby = nullptr;
}

void VxDPlayShutdown(VxDPlayCtx* ctx) {
  if (!ctx) return;
  // Stopped before the interface is closed, so that the pump is not receiving on it at that
  // moment.
  stop_receive_thread();
  if (ctx->iface) {
    if (ctx->player) vx_net_destroy_player(object(ctx->iface), ctx->player);
    ctx->player = 0;
    vx_net_close(object(ctx->iface));
    ctx->iface = 0;
  }
}

// Takes the player out but leaves the session and interface open. The zeroed id keeps VxDpShutdown
// from destroying the player a second time.
void VxComHolderRelease(void) {
  VxDPlayCtx* ctx = g_pVxDPlayCur;
  if (!ctx || !ctx->iface || !ctx->player) return;
  vx_net_destroy_player(object(ctx->iface), ctx->player);
  ctx->player = 0;
}

void VxNetErrMsgBox(const char* format, uint32_t code) {
  char text[256];
  // The format is used only if vx_format_takes accepts it for a single string; otherwise the bare
  // error name is shown.
  snprintf(text, sizeof text, format && vx_format_takes(format, "s") ? format : "%s", VxDPlayErrName(code));
  vx_os_message_box(text, VxStrGet(294));
}

void VxWrap_100715E0(void) {
  for (BitStream6D0B0& w : g_aVxPeerMsg) VxBitWriterInit(&w);
}
int32_t VxWrap_10071610(void) { return 0; }

VX_NS_END
