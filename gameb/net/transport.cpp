// The transport's tables, its calls, the sends and the inbox, and the thread
// that reads both sockets and re-announces a hosted session.
#include "gameb/net/transport.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gameb/platform/kernel.h"
#include "gameb/platform/shell.h"

// Offers a DirectPlay-like interface over two UDP sockets, one for group discovery and one for
// direct traffic. Calls that touch shared state open a NetCall, which holds s_lock for their
// scope; the inner helpers expect it to be held already. Guests send only to the host, and the
// host sends to its members. Incoming datagrams pass from net_thread through vx_net_take to
// receive, while messages for local players wait in a linked inbox until vx_net_receive hands them
// out. Enumerations copy their records under the lock and run callbacks after releasing it.
VX_NS_BEGIN

host_mutex s_lock;
uint8_t s_up;
host_udp s_uc, s_mc;
uint16_t s_port;
// Upper part of the ids given to players created here, so that machines are unlikely to pick the
// same ones.
uint16_t s_pidbase;
uint32_t s_next_pid;
uint8_t s_open, s_host;
VxDpSessionRec s_sess;
VxDpSessionRec s_known[VX_NET_SESSIONS];
VxDpPlayerRec s_pl[VX_NET_PLAYERS];
// Runs parallel to s_pl: the same index means the same player.
host_addr s_owner[VX_NET_PLAYERS];
VxDpMember s_members[VX_NET_MEMBERS];
// Head of a list of heap nodes, oldest first. The list owns them until they are received or the
// session is closed.
VxDpInboxMsg* s_inbox;
uint64_t s_last_announce;

namespace {

VxDpInboxMsg* s_inbox_tail;
// Shared by both send paths, so only the first failure of the process is logged.
uint32_t s_send_failures;
// Their addresses are the interface and lobby handles.
int32_t s_obj_net, s_obj_lobby;

const uint64_t kAnnounceNs = 250000000;
const int32_t kUnicastWaitMs = 10;

void lock_make() {
  // A static initializer runs once even when several threads arrive together, so one mutex is
  // made.
  static const bool made = [] {
    s_lock = plat_mutex_new("the network transport lock");
    return true;
  }();
  (void)made;
}

// One emulated call, then s_lock for the scope.
struct NetCall {
  NetCall() {
    // The clock import comes before the lock is taken, so it does not run under s_lock.
    plat_vclock_import(0);
    lock_make();
    host_mutex_lock(s_lock);
  }
  ~NetCall() { host_mutex_unlock(s_lock); }
  NetCall(const NetCall&) = delete;
  NetCall& operator=(const NetCall&) = delete;
};

bool dplog() {
  static const bool on = getenv("VX_DPLOG") != nullptr;
  return on;
}

void vlog(const char* format, va_list ap) {
  // Longer lines are cut to 511 characters.
  char line[512];
  vsnprintf(line, sizeof line, format, ap);
  fprintf(stderr, "[%lu] dplay: %s", static_cast<unsigned long>(plat_time_ms()), line);
}

// Cuts the name to VX_NET_NAME - 1 characters and always ends it; a null name becomes empty. The
// target must hold VX_NET_NAME bytes.
void copy_name(char* out, const char* in) {
  size_t n = in ? strnlen(in, VX_NET_NAME - 1) : 0;
  if (n) memcpy(out, in, n);
  out[n] = 0;
}

// Gives 0 when the four bytes are not all there, so short messages can be logged. The copy also
// allows unaligned data.
uint32_t first_u32(const void* p, uint32_t size, uint32_t at) {
  uint32_t v = 0;
  if (p && size >= at + 4) memcpy(&v, static_cast<const uint8_t*>(p) + at, 4);
  return v;
}

uint16_t discovery_port() {
  const char* v = getenv("VX_NETPORT");
  if (!v) return VX_NET_PORT;
  long long n = strtoll(v, nullptr, 10);
  if (n <= 0) return VX_NET_PORT;
  // Larger numbers wrap: 70000 becomes 4464. 65536 becomes 0, which is refused below; text without
  // a number and negative values have already fallen back to the default.
  uint16_t port = uint16_t(n % 65536);
  if (port == 0) {
    net_log("VX_NETPORT %s names port 0; discovery stays on %u\n", v, unsigned(VX_NET_PORT));
    return VX_NET_PORT;
  }
  return port;
}

void* net_thread(void*);

void net_up() {
  if (s_up) return;
  // Set before the sockets are opened, so a failed start is not tried again by later calls.
  s_up = 1;
  lock_make();
  s_port = discovery_port();
  s_mc = host_udp_open(s_port, VX_NET_GROUP);
  s_uc = host_udp_open(0, 0);
  if (plat_vclock()) {
    // Under the virtual clock the base is fixed, so ids repeat from run to run; VX_PEER gives a
    // second process a different range.
    s_pidbase = getenv("VX_PEER") ? 0x0B0B : 0x0A0A;
  } else {
    uint64_t t = host_ticks_ns() / 1000;
    s_pidbase = uint16_t((t ^ uint32_t(reinterpret_cast<uintptr_t>(&s_pidbase))) & 0xFFFF);
  }
  // A base of 0 is raised to 1, so the lowest ordinary id is 256 + 16 = 272, well clear of the
  // server's id 1.
  if (s_pidbase <= 1) s_pidbase = 1;
  net_log("network %s (port %u, discovery %u)\n", s_uc && s_mc ? "up" : "unavailable", unsigned(host_udp_port(s_uc)),
          unsigned(s_port));
  if (s_uc || s_mc) host_thread_start(net_thread, nullptr);
}

void* net_thread(void*) {
  static uint8_t buf[VX_NET_DGRAM];
  for (;;) {
    host_addr from{};
    // The discovery socket is polled without waiting and emptied first. The direct socket's wait
    // of up to 10 ms then paces the loop.
    int n = s_mc ? host_udp_recv(s_mc, &from, buf, sizeof buf, 0) : -1;
    if (n >= 0) {
      vx_net_take(buf, n, &from);
      continue;
    }
    if (s_uc) {
      n = host_udp_recv(s_uc, &from, buf, sizeof buf, kUnicastWaitMs);
      if (n >= 0) vx_net_take(buf, n, &from);
    } else {
      // Without a direct socket nothing else would block, and the loop would spin.
      host_sleep_ms(kUnicastWaitMs);
    }
    // Opened only here because vx_net_take above takes the lock itself, and waiting on a socket
    // must not hold up other calls.
    NetCall call;
    uint64_t now = host_ticks_ns();
    if (s_open && s_host && now - s_last_announce > kAnnounceNs) {
      s_last_announce = now;
      announce_to(nullptr);
    }
  }
  return nullptr;
}

void inbox_append(VxDpInboxMsg* m) {
  // The tail is meaningful only while the list has entries. The node's next must already be null,
  // which calloc provides.
  if (s_inbox) {
    s_inbox_tail->next = m;
  } else {
    s_inbox = m;
  }
  s_inbox_tail = m;
}

void inbox_free() {
  while (s_inbox) {
    VxDpInboxMsg* next = s_inbox->next;
    free(s_inbox);
    s_inbox = next;
  }
  s_inbox_tail = nullptr;
}

void signal(const VxDpPlayerRec& p) {
  if (p.event) vx_os_set(uint32_t(p.event));
}

// Kinds 2 and 1 to the group go out of the discovery socket.
void send_group(const void* data, int32_t size) {
  // Falls back to the direct socket when the discovery socket could not be opened.
  host_udp s = s_mc ? s_mc : s_uc;
  if (!s) return;
  host_addr to{VX_NET_GROUP, s_port};
  if (host_udp_send(s, &to, data, size) < 0 && s_send_failures++ == 0)
    net_log("cannot send to %u.%u.%u.%u:%u\n", to.ip >> 24, (to.ip >> 16) & 0xFF, (to.ip >> 8) & 0xFF, to.ip & 0xFF,
            unsigned(to.port));
}

// The size of a message as handed out.
uint32_t msg_size(const VxDpInboxMsg* m) {
  if (m->kind == 0) return m->size;
  uint32_t names = uint32_t(strlen(m->player.short_name) + strlen(m->player.long_name));
  // The fixed part is 64 or 80 bytes, plus one terminator for each name. A create message with the
  // names "Ann" and "Bob" takes 66 + 6 = 72 bytes.
  return (m->kind == VX_DPSYS_CREATE ? 66 : 82) + names;
}

void put32(uint8_t* at, uint32_t v) { memcpy(at, &v, 4); }

// DirectPlay's create- or destroy-player system message with 64-bit pointers.
void sys_body(const VxDpInboxMsg* m, uint8_t* out) {
  // Writes exactly msg_size bytes, so the caller must have checked the room. The two names follow
  // the fixed part, each with its terminator.
  const VxDpPlayerRec& p = m->player;
  const bool create = m->kind == VX_DPSYS_CREATE;
  const uint32_t fixed = create ? 64 : 80;
  memset(out, 0, fixed);
  put32(out + 0, m->kind);
  put32(out + 4, 1);
  put32(out + 8, p.id);
  // The count is taken when the message is handed out, not when the player was created.
  if (create) put32(out + 12, net_current_players());
  char* short_name = reinterpret_cast<char*>(out + fixed);
  size_t sl = strlen(p.short_name);
  memcpy(short_name, p.short_name, sl + 1);
  char* long_name = short_name + sl + 1;
  memcpy(long_name, p.long_name, strlen(p.long_name) + 1);
  // These pointers lead into the output buffer itself, so they hold only while the message stays
  // at that address.
  VxDpName name{24, 0, short_name, long_name};
  memcpy(out + (create ? 32 : 48), &name, sizeof name);
}

void new_instance(uint8_t* guid) {
  // The id is made of 8 bytes of time, 4 of the player id base and a 4-byte tag. Under the virtual
  // clock the time part is constant, which keeps runs repeatable.
  uint64_t t = plat_vclock() ? 0x5645584D4F52ull : host_ticks_ns();
  uint32_t base = s_pidbase;
  memcpy(guid, &t, 8);
  memcpy(guid + 8, &base, 4);
  memcpy(guid + 12, "VEXM", 4);
}

// A GUID in its text order: written as the machine keeps it (little-endian words).
struct GuidText {
  uint32_t d1;
  uint16_t d2, d3;
  uint8_t d4[8];
};
static_assert(sizeof(GuidText) == 16, "GUID");

const GuidText kAddressType = {0x07D916C0u, 0xE0AF, 0x11CF, {0x9C, 0x4E, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E}};
const struct {
  GuidText provider;
  const char* text;
} kConnections[4] = {
    {{0x685BC400u, 0x9D2C, 0x11CF, {0xA9, 0xCD, 0x00, 0xAA, 0x00, 0x68, 0x86, 0xE3}}, "IPX Connection For DirectPlay"},
    {{0x36E95EE0u, 0x8577, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0x53, 0x4E, 0x82}},
     "Internet TCP/IP Connection For DirectPlay"},
    {{0x44EAA760u, 0xCB68, 0x11CF, {0x9C, 0x4E, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E}}, "Modem Connection For DirectPlay"},
    {{0x0F1D6860u, 0x88D9, 0x11CF, {0x9C, 0x4E, 0x00, 0xA0, 0xC9, 0x05, 0x42, 0x5E}},
     "Serial Connection For DirectPlay"},
};

}  // namespace

// ---- inside the transport ---------------------------------------------------------

void net_log(const char* format, ...) {
  if (!g_plat_log) return;
  va_list ap;
  va_start(ap, format);
  vlog(format, ap);
  va_end(ap);
}

void net_trace(const char* format, ...) {
  if (!g_plat_log || !dplog()) return;
  va_list ap;
  va_start(ap, format);
  vlog(format, ap);
  va_end(ap);
}

bool net_guid_eq(const uint8_t* a, const uint8_t* b) { return memcmp(a, b, 16) == 0; }

// Local players count even with no session open. Remote ones count only if they carry the open
// session's instance id, which leaves out records from another session.
bool net_counts(const VxDpPlayerRec* p) {
  return p->in_use && (p->local || (s_open && net_guid_eq(p->guid, s_sess.desc.instance)));
}

uint32_t net_current_players(void) {
  uint32_t n = 0;
  for (const VxDpPlayerRec& p : s_pl) n += net_counts(&p);
  return n;
}

int32_t net_find_player(uint32_t id) {
  for (int32_t i = 0; i < int32_t(VX_NET_PLAYERS); ++i)
    if (s_pl[i].in_use && s_pl[i].id == id) return i;
  return -1;
}

int32_t net_find_member(const host_addr& a) {
  // A port of 0 marks an empty member entry, so it is tested before the address.
  for (int32_t i = 0; i < int32_t(VX_NET_MEMBERS); ++i)
    if (s_members[i].port && s_members[i].ip == a.ip && s_members[i].port == a.port) return i;
  return -1;
}

void send_to(const host_addr& to, const void* data, int32_t size) {
  if (!s_uc) return;
  if (host_udp_send(s_uc, &to, data, size) < 0 && s_send_failures++ == 0)
    net_log("cannot send to %u.%u.%u.%u:%u\n", to.ip >> 24, (to.ip >> 16) & 0xFF, (to.ip >> 8) & 0xFF, to.ip & 0xFF,
            unsigned(to.port));
}

void session_send(const void* data, int32_t size, const host_addr* skip) {
  if (!s_open) return;
  // A guest knows only the host's address. The host sends to each member except skip, which lets a
  // message be passed on without returning to where it came from.
  if (!s_host) {
    send_to(s_sess.host, data, size);
    return;
  }
  for (const VxDpMember& m : s_members) {
    if (!m.port || (skip && m.ip == skip->ip && m.port == skip->port)) continue;
    send_to(host_addr{m.ip, m.port}, data, size);
  }
}

void announce_to(const host_addr* to) {
  if (!s_open || !s_host) return;
  // The player count is refreshed just before writing, so listeners see the current number. With
  // no address given, the announcement goes to the whole group.
  s_sess.desc.current_players = net_current_players();
  VxDpWriter w;
  wr_announce(&w, host_udp_port(s_uc));
  if (to)
    send_to(*to, w.b, w.n);
  else
    send_group(w.b, w.n);
}

void deliver(uint32_t from, uint32_t to, const uint8_t* payload, uint32_t size) {
  net_trace("deliver %x -> %x, %d bytes, %08x\n", from, to, int32_t(size), first_u32(payload, size, 0));
  for (const VxDpPlayerRec& p : s_pl) {
    // A target of 0 means all local players, but the sender never gets its own message back.
    if (!p.in_use || !p.local || p.id == from || (to != 0 && to != p.id)) continue;
    // Header and payload share one allocation, so a single free releases both. Each recipient gets
    // its own copy and can remove it independently.
    auto* m = static_cast<VxDpInboxMsg*>(calloc(1, sizeof(VxDpInboxMsg) + size));
    if (!m) continue;
    m->from = from;
    // The real recipient is stored even for a broadcast, so that filtering by target works in
    // vx_net_receive.
    m->to = p.id;
    m->size = size;
    if (size) memcpy(m->payload(), payload, size);
    inbox_append(m);
    signal(p);
  }
}

// Queues one entry for all local players together, with sender and target left at 0. The player
// record is copied because its slot may be cleared before the message is read.
void sys_msg(uint32_t kind, const VxDpPlayerRec* player) {
  auto* m = static_cast<VxDpInboxMsg*>(calloc(1, sizeof(VxDpInboxMsg)));
  if (!m) return;
  m->kind = kind;
  m->player = *player;
  inbox_append(m);
  for (const VxDpPlayerRec& p : s_pl)
    if (p.in_use && p.local) signal(p);
}

void vx_net_take(const void* data, int32_t size, const host_addr* from) {
  if (!data || size < 0 || !from) return;
  NetCall call;
  receive(static_cast<const uint8_t*>(data), size, *from);
}

// ---- the calls --------------------------------------------------------------------

void* vx_net_new(void) {
  NetCall call;
  return &s_obj_net;
}

void* vx_net_lobby_new(void) {
  NetCall call;
  return &s_obj_lobby;
}

uint32_t vx_net_enum_connections(void*, const uint8_t*, VxDpEnumConnectionsFn callback, void* context) {
  plat_vclock_import(0);
  if (!callback) return DP_OK;
  for (const auto& c : kConnections) {
    // One address chunk: 16 bytes of type, 4 of length and 16 of provider id, 36 in all.
    uint8_t address[36];
    uint32_t sixteen = 16;
    memcpy(address, &kAddressType, 16);
    memcpy(address + 16, &sixteen, 4);
    memcpy(address + 20, &c.provider, 16);
    VxDpName name{24, 0, c.text, c.text};
    // A callback that returns zero ends the listing. No lock is needed, as the table is constant.
    if (!callback(reinterpret_cast<const uint8_t*>(&c.provider), address, sizeof address, &name, 1, context)) break;
  }
  return DP_OK;
}

uint32_t vx_net_init_connection(void*, const void*) {
  NetCall call;
  net_up();
  return DP_OK;
}

// Lists the sessions known at this moment and does not wait out the timeout.
uint32_t vx_net_enum_sessions(void*, const VxDpSessionDesc*, uint32_t timeout, VxDpEnumSessionsFn callback,
                              void* context) {
  VxDpSessionRec list[VX_NET_SESSIONS];
  int32_t n = 0;
  {
    NetCall call;
    net_up();
    for (const VxDpSessionRec& s : s_known)
      if (s.valid) list[n++] = s;
    net_log("EnumSessions lists %d\n", n);
  }
  if (!callback) return DP_OK;
  uint32_t t = timeout;
  for (int32_t i = 0; i < n; ++i) {
    // Points at the copy's own name, which stays valid during the callback even if s_known changes
    // meanwhile.
    list[i].desc.name = list[i].name;
    if (!callback(&list[i].desc, &t, 0, context)) return DP_OK;
  }
  // The closing call has no session and flag 1. It is skipped if the callback stopped the listing
  // earlier.
  callback(nullptr, &t, 1, context);
  return DP_OK;
}

uint32_t vx_net_open(void*, const VxDpSessionDesc* desc, uint32_t flags) {
  NetCall call;
  net_up();
  net_log("Open flags %x\n", flags);
  if (flags & VX_DPOPEN_CREATE) {
    memset(&s_sess, 0, sizeof s_sess);
    s_sess.valid = 1;
    if (desc) s_sess.desc = *desc;
    s_sess.desc.size = sizeof(VxDpSessionDesc);
    // The caller's strings are not kept: the name lives in the record and both pointers stay null.
    s_sess.desc.name = nullptr;
    s_sess.desc.password = nullptr;
    copy_name(s_sess.name, desc ? desc->name : nullptr);
    new_instance(s_sess.desc.instance);
    s_host = 1;
    s_open = 1;
    s_last_announce = host_ticks_ns();
    announce_to(nullptr);
    net_log("hosting \"%s\"\n", s_sess.name);
    return DP_OK;
  }
  // Joining works only for a session already in s_known, matched by instance id; otherwise
  // DPERR_NOPLAYERS is returned.
  const VxDpSessionRec* found = nullptr;
  for (const VxDpSessionRec& s : s_known)
    if (desc && s.valid && net_guid_eq(s.desc.instance, desc->instance)) {
      found = &s;
      break;
    }
  if (!found) return DPERR_NOPLAYERS;
  s_sess = *found;
  s_open = 1;
  s_host = 0;
  VxDpWriter w;
  wr_header(&w, VxDpJoin, s_sess.desc.instance);
  // The join is sent once and the call returns without waiting for an answer.
  send_to(s_sess.host, w.b, w.n);
  net_log("joined \"%s\"\n", s_sess.name);
  return DP_OK;
}

uint32_t vx_net_close(void*) {
  NetCall call;
  // The farewells go out first because they need the session, the players and the member list, all
  // of which are cleared below. Each local player is reported gone before the host closes the
  // session or the guest leaves it.
  if (s_open) {
    VxDpWriter w;
    for (const VxDpPlayerRec& p : s_pl) {
      if (!p.in_use || !p.local) continue;
      wr_gone(&w, p.id);
      session_send(w.b, w.n, nullptr);
    }
    if (s_host) {
      wr_header(&w, VxDpClosed, s_sess.desc.instance);
      send_group(w.b, w.n);
    } else {
      wr_header(&w, VxDpLeave, s_sess.desc.instance);
      send_to(s_sess.host, w.b, w.n);
    }
  }
  s_host = 0;
  s_open = 0;
  memset(&s_sess, 0, sizeof s_sess);
  memset(s_pl, 0, sizeof s_pl);
  memset(s_owner, 0, sizeof s_owner);
  memset(s_members, 0, sizeof s_members);
  // Unread messages are dropped with the session. The sockets, the thread and the known sessions
  // stay for the next open.
  inbox_free();
  return DP_OK;
}

uint32_t vx_net_create_player(void*, uint32_t* id, const VxDpName* name, uint64_t event, const void*, uint32_t,
                              uint32_t flags) {
  NetCall call;
  int32_t i = 0;
  while (i < int32_t(VX_NET_PLAYERS) && s_pl[i].in_use) ++i;
  if (i == int32_t(VX_NET_PLAYERS)) return DPERR_UNSUPPORTED;
  VxDpPlayerRec& p = s_pl[i];
  memset(&p, 0, sizeof p);
  s_owner[i] = host_addr{};
  p.in_use = 1;
  p.local = 1;
  // With base 0x0A0A the first ordinary id is 0x0A0A00 + 0x10 = 0x0A0A10. The counter only grows,
  // so a destroyed player's id is not handed out again soon.
  p.id = (flags & VX_DPPLAYER_SERVER) ? 1 : uint32_t(s_pidbase) * 256 + 16 + s_next_pid++;
  p.flags = flags;
  p.event = event;
  copy_name(p.short_name, name ? name->short_name : nullptr);
  copy_name(p.long_name, name ? name->long_name : nullptr);
  // A player made before a session is open gets no instance id and is not announced here.
  if (s_open) {
    memcpy(p.guid, s_sess.desc.instance, 16);
    VxDpWriter w;
    wr_player(&w, &p);
    session_send(w.b, w.n, nullptr);
  }
  if (id) *id = p.id;
  return DP_OK;
}

uint32_t vx_net_destroy_player(void*, uint32_t id) {
  NetCall call;
  int32_t i = net_find_player(id);
  // An unknown or remote id is ignored and still reported as success.
  if (i < 0 || !s_pl[i].local) return DP_OK;
  if (s_open) {
    VxDpWriter w;
    wr_gone(&w, id);
    session_send(w.b, w.n, nullptr);
  }
  memset(&s_pl[i], 0, sizeof s_pl[i]);
  return DP_OK;
}

uint32_t vx_net_enum_players(void*, const uint8_t*, VxDpEnumPlayersFn callback, void* context, uint32_t flags) {
  VxDpPlayerRec list[VX_NET_PLAYERS];
  int32_t n = 0;
  {
    NetCall call;
    if (!s_open) return DPERR_NOCONNECTION;
    for (const VxDpPlayerRec& p : s_pl) {
      if (!net_counts(&p)) continue;
      int32_t j = n++;
      // Insertion by id gives the same order whatever slots the players occupy.
      for (; j > 0 && list[j - 1].id > p.id; --j) list[j] = list[j - 1];
      list[j] = p;
    }
  }
  if (!callback) return DP_OK;
  for (int32_t i = 0; i < n; ++i) {
    const VxDpPlayerRec& p = list[i];
    // The server player is listed only when the flags ask for it.
    if (p.id == 1 && !(flags & VX_DPPLAYER_SERVER)) continue;
    VxDpName name{24, 0, p.short_name, p.long_name};
    uint32_t f = uint32_t(p.local ? VX_DPENUM_LOCAL : VX_DPENUM_REMOTE) | (p.id == 1 ? uint32_t(VX_DPENUM_SERVER) : 0u);
    if (!callback(p.id, 1, &name, f, context)) break;
  }
  return DP_OK;
}

uint32_t vx_net_get_session(void*, void* buffer, uint32_t* size) {
  NetCall call;
  if (!s_open) return DPERR_NOCONNECTION;
  VxDpSessionDesc d = s_sess.desc;
  d.current_players = s_sess.desc.current_players = net_current_players();
  net_trace("GetSessionDesc user %x %x %x %x flags %x\n", d.user[0], d.user[1], d.user[2], d.user[3], d.flags);
  const uint32_t len = uint32_t(strlen(s_sess.name));
  // The buffer takes the description followed by the name and its terminator. The size is written
  // back even on failure, so a caller can ask with a null buffer first.
  const uint32_t need = sizeof d + len + 1;
  if (!size) return DPERR_BUFFERTOOSMALL;
  const uint32_t cap = *size;
  *size = need;
  if (!buffer || cap < need) return DPERR_BUFFERTOOSMALL;
  auto* out = static_cast<uint8_t*>(buffer);
  // The name pointer refers to the caller's buffer, so the result does not depend on s_sess after
  // the lock is released.
  d.name = reinterpret_cast<const char*>(out + sizeof d);
  d.password = nullptr;
  memcpy(out, &d, sizeof d);
  memcpy(out + sizeof d, s_sess.name, len + 1);
  return DP_OK;
}

uint32_t vx_net_set_session(void*, const VxDpSessionDesc* desc, uint32_t) {
  NetCall call;
  if (!s_open) return DPERR_NOCONNECTION;
  if (!desc) return DP_OK;
  uint8_t instance[16];
  // The instance id is saved and put back because peers recognize the session by it; the caller's
  // description must not change it.
  memcpy(instance, s_sess.desc.instance, 16);
  s_sess.desc = *desc;
  s_sess.desc.size = sizeof(VxDpSessionDesc);
  memcpy(s_sess.desc.instance, instance, 16);
  s_sess.desc.name = nullptr;
  s_sess.desc.password = nullptr;
  // A missing or empty name keeps the old one.
  if (desc->name && desc->name[0]) copy_name(s_sess.name, desc->name);
  if (s_host) announce_to(nullptr);
  return DP_OK;
}

uint32_t vx_net_player_name(void*, uint32_t id, void* buffer, uint32_t* size) {
  NetCall call;
  int32_t i = net_find_player(id);
  if (i < 0 || !net_counts(&s_pl[i])) return DPERR_INVALIDPLAYER;
  const VxDpPlayerRec& p = s_pl[i];
  const uint32_t sl = uint32_t(strlen(p.short_name)), ll = uint32_t(strlen(p.long_name));
  // 24 bytes of header plus two terminators. "Ann" and "Bob" need 32 bytes, the short name at 24
  // and the long one at 28.
  const uint32_t need = 26 + sl + ll;
  if (!size) return DPERR_BUFFERTOOSMALL;
  const uint32_t cap = *size;
  *size = need;
  if (!buffer || cap < need) return DPERR_BUFFERTOOSMALL;
  auto* out = static_cast<char*>(buffer);
  memcpy(out + 24, p.short_name, sl + 1);
  memcpy(out + 25 + sl, p.long_name, ll + 1);
  VxDpName name{24, 0, out + 24, out + 25 + sl};
  memcpy(out, &name, sizeof name);
  return DP_OK;
}

uint32_t vx_net_player_address(void*, uint32_t id, void*, uint32_t*) {
  NetCall call;
  // Only tells whether the player exists; no address is written.
  return net_find_player(id) >= 0 ? DP_OK : DPERR_INVALIDPLAYER;
}

uint32_t vx_net_receive(void*, uint32_t* from, uint32_t* to, uint32_t flags, void* buffer, uint32_t* size) {
  NetCall call;
  VxDpInboxMsg** at = &s_inbox;
  VxDpInboxMsg* prev = nullptr;
  for (; *at; prev = *at, at = &(*at)->next) {
    const VxDpInboxMsg* m = *at;
    // The target filter lets system messages through, since they are queued once for all local
    // players. The sender filter does apply to them, and their sender is 0.
    if ((flags & VX_DPRECEIVE_TO) && to && m->kind == 0 && m->to != *to) continue;
    if ((flags & VX_DPRECEIVE_FROM) && from && m->from != *from) continue;
    break;
  }
  VxDpInboxMsg* m = *at;
  if (!m) return DPERR_NOMESSAGES;
  const uint32_t need = msg_size(m);
  if (!size) return DPERR_BUFFERTOOSMALL;
  const uint32_t cap = *size;
  *size = need;
  // A buffer that is too small leaves the message queued, so the caller can retry with the size
  // just reported.
  if (!buffer || cap < need) return DPERR_BUFFERTOOSMALL;
  if (m->kind == 0) {
    if (need) memcpy(buffer, m->payload(), need);
  } else {
    sys_body(m, static_cast<uint8_t*>(buffer));
  }
  if (from) *from = m->from;
  if (to) *to = m->to;
  net_trace("receive %x -> %x, %u bytes, %08x\n", m->from, m->to, need, first_u32(buffer, need, 0));
  if (!(flags & VX_DPRECEIVE_PEEK)) {
    *at = m->next;
    // When the last node goes, the tail steps back to the one before it, or to null if the list is
    // now empty.
    if (s_inbox_tail == m) s_inbox_tail = prev;
    free(m);
  }
  return DP_OK;
}

uint32_t vx_net_send(void*, uint32_t from, uint32_t to, uint32_t, const void* data, uint32_t size) {
  NetCall call;
  if (!data) size = 0;
  net_trace("send %x -> %x, %u bytes, %08x %08x%s\n", from, to, size, first_u32(data, size, 0),
            first_u32(data, size, 4), s_open ? "" : " (no session)");
  // Without a session the message is dropped, yet the call succeeds.
  if (!s_open) return DP_OK;
  VxDpWriter w;
  wr_data(&w, from, to, data, size);
  // Goes out to the network and also to local players, because the socket path does not serve
  // players on this machine.
  session_send(w.b, w.n, nullptr);
  deliver(from, to, static_cast<const uint8_t*>(data), size);
  return DP_OK;
}

uint32_t vx_net_lobby_settings(void*, uint32_t, void*, uint32_t*) {
  NetCall call;
  return DPERR_NOTLOBBIED;
}

uint32_t vx_net_lobby_address(void*, const VxDpAddressElement* elements, uint32_t count, void* buffer,
                              uint32_t* size) {
  plat_vclock_import(0);
  if (!elements) count = 0;
  // Summed in 64 bits so that large sizes cannot wrap. Elements of 4 and 10 bytes need 24 + 30 =
  // 54. A total beyond 32 bits is reported as 0xFFFFFFFF and fails the check below.
  uint64_t need = 0;
  for (uint32_t i = 0; i < count; ++i) need += 20 + uint64_t(elements[i].size);
  if (!size) return DPERR_BUFFERTOOSMALL;
  const uint32_t cap = *size;
  *size = need > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(need);
  if (!buffer || need > cap) return DPERR_BUFFERTOOSMALL;
  auto* out = static_cast<uint8_t*>(buffer);
  for (uint32_t i = 0; i < count; ++i) {
    const VxDpAddressElement& e = elements[i];
    memcpy(out, e.type, 16);
    memcpy(out + 16, &e.size, 4);
    // An element without data still takes its stated size, filled with zeros, so the next one
    // starts where its length says.
    if (e.data)
      memcpy(out + 20, e.data, e.size);
    else
      memset(out + 20, 0, e.size);
    out += 20 + e.size;
  }
  return DP_OK;
}

VX_NS_END
