// Game B's session transport: DirectPlay's calls and result codes carried
// over UDP. A process hosts or joins one session at a time; hosts announce
// themselves on a multicast discovery group, and every message of a session
// runs through its host, which relays it to the members. State lives in the
// tables below, guarded by one lock; a thread of its own (net_thread) reads
// both sockets and hands messages to the game through an inbox.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "host/host.h"

VX_NS_BEGIN

// DirectPlay result codes.
enum : uint32_t {
  DP_OK = 0,
  DPERR_BUFFERTOOSMALL = 0x8877001Eu,
  DPERR_INVALIDPLAYER = 0x88770096u,
  DPERR_NOCONNECTION = 0x887700AAu,
  DPERR_NOMESSAGES = 0x887700BEu,
  DPERR_NOPLAYERS = 0x887700D2u,  // joining a session nobody announced
  DPERR_NOTLOBBIED = 0x8877042Eu,
  DPERR_UNSUPPORTED = 0x80004001u,  // the player table is full
};

enum : uint32_t {
  VX_NET_GROUP = 0xEFFF4252u,  // 239.255.66.82
  VX_NET_PORT = 47624,
  VX_NET_DGRAM = 1500,    // largest datagram, and the receive buffer
  VX_NET_PAYLOAD = 1464,  // largest application payload carried
  VX_NET_PLAYERS = 32,
  VX_NET_SESSIONS = 16,
  VX_NET_MEMBERS = 16,
  VX_NET_NAME = 64,  // 63 characters and the terminator
  VX_NET_HEADER = 24,
};

// Creation, open, receive and enumeration flags.
enum : uint32_t {
  VX_DPOPEN_CREATE = 2,
  VX_DPPLAYER_SERVER = 0x100,
  VX_DPRECEIVE_TO = 2,
  VX_DPRECEIVE_FROM = 4,
  VX_DPRECEIVE_PEEK = 8,
  VX_DPENUM_LOCAL = 8,
  VX_DPENUM_REMOTE = 16,
  VX_DPENUM_SERVER = 256,
  VX_DPSYS_CREATE = 3,
  VX_DPSYS_DESTROY = 5,
};

// Datagram kinds.
enum : uint8_t {
  VxDpAnnounce = 1,
  VxDpClosed = 2,
  VxDpJoin = 3,
  VxDpPlayer = 4,
  VxDpPlayerGone = 5,
  VxDpData = 6,
  VxDpLeave = 7,
};

// DirectPlay's session description with 64-bit pointers.
struct VxDpSessionDesc {
  uint32_t size;  // 88
  uint32_t flags;
  uint8_t instance[16];
  uint8_t application[16];
  uint32_t max_players;
  uint32_t current_players;
  const char* name;
  const char* password;
  uint32_t reserved1, reserved2;
  uint32_t user[4];
};
static_assert(sizeof(VxDpSessionDesc) == 88 && offsetof(VxDpSessionDesc, name) == 48 &&
                  offsetof(VxDpSessionDesc, user) == 72,
              "session description");

// DirectPlay's name record with 64-bit pointers.
struct VxDpName {
  uint32_t size;  // 24
  uint32_t flags;
  const char* short_name;
  const char* long_name;
};
static_assert(sizeof(VxDpName) == 24, "name record");

struct VxDpSessionRec {
  uint32_t valid;
  VxDpSessionDesc desc;
  char name[VX_NET_NAME];
  host_addr host;  // a known session's: announcer's address, port from the body
};

struct VxDpPlayerRec {
  uint32_t id;
  uint32_t in_use;
  uint32_t local;  // 1 = created in this process
  uint32_t flags;
  uint64_t event;  // kernel event signalled when a message is queued; 0 none
  char short_name[VX_NET_NAME];
  char long_name[VX_NET_NAME];
  uint8_t guid[16];  // session the player belongs to
};
static_assert(sizeof(VxDpPlayerRec) == 168, "player record");

// A member of a hosted session; port 0 marks a free entry.
struct VxDpMember {
  uint32_t ip;
  uint16_t port;
};

// One queued message: application data (kind 0) or a create (3) or destroy
// (5) system message carrying a copy of the player concerned; the payload
// follows the record.
struct VxDpInboxMsg {
  VxDpInboxMsg* next;
  uint32_t from;  // 0 for system messages
  uint32_t to;
  uint32_t kind;
  VxDpPlayerRec player;
  uint32_t size;
  uint8_t* payload() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// An element of a compound address.
struct VxDpAddressElement {
  uint8_t type[16];
  uint32_t size;
  const void* data;
};
static_assert(sizeof(VxDpAddressElement) == 32, "address element");

typedef int32_t (*VxDpEnumConnectionsFn)(const uint8_t* provider, const void* address, uint32_t size,
                                         const VxDpName* name, uint32_t flags, void* context);
typedef int32_t (*VxDpEnumSessionsFn)(const VxDpSessionDesc* desc, uint32_t* timeout, uint32_t flags,
                                      void* context);
typedef int32_t (*VxDpEnumPlayersFn)(uint32_t id, uint32_t type, const VxDpName* name, uint32_t flags,
                                     void* context);

// ---- the calls (transport.cpp) ------------------------------------------------
void* vx_net_new(void);
void* vx_net_lobby_new(void);
uint32_t vx_net_enum_connections(void* iface, const uint8_t* app, VxDpEnumConnectionsFn callback, void* context);
uint32_t vx_net_init_connection(void* iface, const void* address);
uint32_t vx_net_enum_sessions(void* iface, const VxDpSessionDesc* desc, uint32_t timeout,
                              VxDpEnumSessionsFn callback, void* context);
uint32_t vx_net_open(void* iface, const VxDpSessionDesc* desc, uint32_t flags);
uint32_t vx_net_close(void* iface);
uint32_t vx_net_create_player(void* iface, uint32_t* id, const VxDpName* name, uint64_t event, const void* data,
                              uint32_t data_size, uint32_t flags);
uint32_t vx_net_destroy_player(void* iface, uint32_t id);
uint32_t vx_net_enum_players(void* iface, const uint8_t* guid, VxDpEnumPlayersFn callback, void* context,
                             uint32_t flags);
uint32_t vx_net_get_session(void* iface, void* buffer, uint32_t* size);
uint32_t vx_net_set_session(void* iface, const VxDpSessionDesc* desc, uint32_t flags);
uint32_t vx_net_player_name(void* iface, uint32_t id, void* buffer, uint32_t* size);
uint32_t vx_net_player_address(void* iface, uint32_t id, void* buffer, uint32_t* size);
uint32_t vx_net_receive(void* iface, uint32_t* from, uint32_t* to, uint32_t flags, void* buffer, uint32_t* size);
uint32_t vx_net_send(void* iface, uint32_t from, uint32_t to, uint32_t flags, const void* data, uint32_t size);
uint32_t vx_net_lobby_settings(void* lobby, uint32_t app, void* buffer, uint32_t* size);
uint32_t vx_net_lobby_address(void* lobby, const VxDpAddressElement* elements, uint32_t count, void* buffer,
                              uint32_t* size);

// One received datagram, handled as the transport thread handles it: one
// emulated call, then receive under the lock.
void vx_net_take(const void* data, int32_t size, const host_addr* from);

// ---- state, guarded by s_lock ---------------------------------------------------
extern host_mutex s_lock;
extern uint8_t s_up;
extern host_udp s_uc, s_mc;  // unicast and discovery sockets; null when opening failed
extern uint16_t s_port;      // discovery port
extern uint16_t s_pidbase;
extern uint32_t s_next_pid;
extern uint8_t s_open, s_host;
extern VxDpSessionRec s_sess;
extern VxDpSessionRec s_known[VX_NET_SESSIONS];
extern VxDpPlayerRec s_pl[VX_NET_PLAYERS];
extern host_addr s_owner[VX_NET_PLAYERS];  // host: the member that created a remote player
extern VxDpMember s_members[VX_NET_MEMBERS];
extern VxDpInboxMsg* s_inbox;
extern uint64_t s_last_announce;

// ---- inside the transport (s_lock held) -------------------------------------------
// The log lines ("[ms] dplay: ..."): with VX_LOG, traffic lines also with VX_DPLOG.
void net_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void net_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool net_guid_eq(const uint8_t* a, const uint8_t* b);
// True when the player counts for the open session.
bool net_counts(const VxDpPlayerRec* p);
uint32_t net_current_players(void);
int32_t net_find_player(uint32_t id);
int32_t net_find_member(const host_addr& a);
void send_to(const host_addr& to, const void* data, int32_t size);
// To every member with a port but skip (host), or to the host (member).
void session_send(const void* data, int32_t size, const host_addr* skip);
void announce_to(const host_addr* to);
void deliver(uint32_t from, uint32_t to, const uint8_t* payload, uint32_t size);
void sys_msg(uint32_t kind, const VxDpPlayerRec* player);

// The datagram writer: appends only what still fits in VX_NET_DGRAM bytes.
struct VxDpWriter {
  uint8_t b[VX_NET_DGRAM];
  int32_t n;
};
void wr_header(VxDpWriter* w, uint8_t kind, const uint8_t* guid);
void wr_u16(VxDpWriter* w, uint32_t v);
void wr_u32(VxDpWriter* w, uint32_t v);
void wr_bytes(VxDpWriter* w, const void* p, int32_t n);
void wr_string(VxDpWriter* w, const char* s);
// Kinds 1, 4, 5 and 6 of the open session.
void wr_announce(VxDpWriter* w, uint16_t port);
void wr_player(VxDpWriter* w, const VxDpPlayerRec* p);
void wr_gone(VxDpWriter* w, uint32_t id);
void wr_data(VxDpWriter* w, uint32_t from, uint32_t to, const void* payload, uint32_t size);

// The datagram reader: a field past the end reads as 0 and sets bad.
struct VxDpReader {
  const uint8_t* p;
  int32_t n;
  int32_t pos;
  int32_t bad;
};
uint32_t rd_u16(VxDpReader* r);
uint32_t rd_u32(VxDpReader* r);
void rd_bytes(VxDpReader* r, void* out, int32_t n);
// Keeps the first 63 bytes, terminated; empty and bad when it runs past the end.
void rd_string(VxDpReader* r, char* out);

void receive(const uint8_t* data, int32_t size, const host_addr& from);

VX_NS_END
