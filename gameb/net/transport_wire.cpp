// The transport's datagrams: the writer, the reader and the dispatch of one
// received datagram. Integers are little-endian; a string is a u16 length and
// that many bytes. Every datagram comes from the network: its fields are read
// through the bounded reader, and each kind is taken only from the sender that
// may send it (the host for a member; a member, for its own players, for the
// host).
#include "gameb/net/transport.h"

#include <cstdio>
#include <cstring>

// Turns the open session's state into datagrams, and incoming datagrams into changes of that
// state. receive checks the header, works out whether the guid is the open session's and whether
// the sender is its host or a member, then switches on the kind; a host also passes accepted
// players, removals and data on to its other members. Writing starts with wr_header, which resets
// the writer, so one VxDpWriter can serve several datagrams. Reading moves a VxDpReader along and
// leaves a lasting bad flag, tested once after the last field. The tables are shared with the rest
// of the transport, so s_lock must be held.
VX_NS_BEGIN

namespace {

const char kMagic[4] = {'V', 'X', 'D', 'P'};
const uint8_t kVersion = 1;

struct Announce {
  uint16_t port;
  VxDpSessionDesc desc;
  char name[VX_NET_NAME];
};

const char* ip_text(uint32_t ip, char* out) {
  snprintf(out, 16, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
  return out;
}

// Parses the whole body into a local first, so a truncated announcement changes neither s_known
// nor s_sess. The field order must match wr_announce.
void take_announce(const uint8_t* guid, VxDpReader* r, const host_addr& from) {
  Announce a{};
  a.port = uint16_t(rd_u16(r));
  rd_u16(r);
  a.desc.size = sizeof(VxDpSessionDesc);
  a.desc.flags = rd_u32(r);
  memcpy(a.desc.instance, guid, 16);
  rd_bytes(r, a.desc.application, 16);
  a.desc.max_players = rd_u32(r);
  a.desc.current_players = rd_u32(r);
  for (uint32_t& u : a.desc.user) u = rd_u32(r);
  rd_string(r, a.name);
  if (r->bad) return;

  const bool ours = s_open && net_guid_eq(guid, s_sess.desc.instance);
  // A member hears its own session only from its host.
  if (ours && from.ip != s_sess.host.ip) return;
  VxDpSessionRec* entry = nullptr;
  for (VxDpSessionRec& s : s_known)
    if (s.valid && net_guid_eq(s.desc.instance, guid)) {
      entry = &s;
      break;
    }
  // Taken before a free entry is picked, so the log line appears only when a session is first
  // entered. With all 16 entries valid, a new session is not recorded.
  const bool fresh = entry == nullptr;
  // A known session is refreshed only from the address that announced it.
  if (entry && entry->host.ip != from.ip) return;
  if (!entry)
    for (VxDpSessionRec& s : s_known)
      if (!s.valid) {
        entry = &s;
        break;
      }
  if (entry) {
    entry->valid = 1;
    entry->desc = a.desc;
    memcpy(entry->name, a.name, sizeof a.name);
    entry->host = host_addr{from.ip, a.port};
    char ip[16];
    if (fresh) net_log("found session \"%s\" at %s:%u\n", a.name, ip_text(from.ip, ip), unsigned(a.port));
  }
  if (ours) {
    // s_sess.host is left alone: receive compares senders with it to recognise the host.
    s_sess.desc = a.desc;
    memcpy(s_sess.name, a.name, sizeof a.name);
  }
}

void take_join(const host_addr& from) {
  // A repeated join takes no second entry but gets the announcement and the players again.
  if (net_find_member(from) < 0)
    for (VxDpMember& m : s_members)
      if (!m.port) {
        m.ip = from.ip;
        m.port = from.port;
        break;
      }
  announce_to(&from);
  VxDpWriter w;
  for (const VxDpPlayerRec& p : s_pl) {
    if (!net_counts(&p)) continue;
    wr_player(&w, &p);
    send_to(from, w.b, w.n);
  }
  char ip[16];
  net_log("a player joined from %s:%u\n", ip_text(from.ip, ip), unsigned(from.port));
}

// Kind 4 from the host (member) or from a member speaking for a new player of its own (host).
void take_player(const uint8_t* guid, VxDpReader* r, bool ours, bool sender_ok, const host_addr& from) {
  VxDpPlayerRec p{};
  p.id = rd_u32(r);
  p.flags = rd_u32(r);
  rd_string(r, p.short_name);
  rd_string(r, p.long_name);
  const char* verdict = "added";
  int32_t slot = -1;
  // slot stays -1 in every branch but the last, so the single test after the trace covers each
  // refusal. "known" also absorbs players sent again after a repeated join.
  if (r->bad) {
    verdict = "bad";
  } else if (!ours) {
    verdict = "not ours";
  } else if (!sender_ok || p.id == 0 || (s_host && p.id == 1)) {
    verdict = "refused";
  } else if (net_find_player(p.id) >= 0) {
    verdict = "known";
  } else {
    for (int32_t i = 0; i < int32_t(VX_NET_PLAYERS) && slot < 0; ++i)
      if (!s_pl[i].in_use) slot = i;
    if (slot < 0) verdict = "no room";
  }
  net_trace("player %x \"%s\" %s\n", p.id, p.short_name, verdict);
  if (slot < 0) return;
  p.in_use = 1;
  memcpy(p.guid, guid, 16);
  s_pl[slot] = p;
  // The host remembers which member created the player, since only that member may later remove it
  // or send as it. A member needs no owner because it listens to its host alone.
  s_owner[slot] = s_host ? from : host_addr{};
  sys_msg(VX_DPSYS_CREATE, &s_pl[slot]);
  if (s_host) {
    VxDpWriter w;
    wr_player(&w, &s_pl[slot]);
    session_send(w.b, w.n, &from);
  }
}

bool owned_by(int32_t slot, const host_addr& from) {
  return s_owner[slot].ip == from.ip && s_owner[slot].port == from.port;
}

}  // namespace

// ---- writer -------------------------------------------------------------------------

void wr_bytes(VxDpWriter* w, const void* p, int32_t n) {
  // A piece goes in whole or not at all: at n = 1490, 10 bytes still fit and 11 are left out.
  if (n <= 0 || w->n + n > int32_t(VX_NET_DGRAM)) return;
  memcpy(w->b + w->n, p, size_t(n));
  w->n += n;
}

void wr_u16(VxDpWriter* w, uint32_t v) {
  uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  wr_bytes(w, b, 2);
}

void wr_u32(VxDpWriter* w, uint32_t v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  wr_bytes(w, b, 4);
}

void wr_string(VxDpWriter* w, const char* s) {
  const int32_t n = int32_t(strnlen(s, 0xFFFF));
  wr_u16(w, uint32_t(n));
  wr_bytes(w, s, n);
}

// Magic at 0, version at 4, kind at 5, two zero bytes, guid at 8 to 23: 24 bytes, VX_NET_HEADER.
// receive reads these same offsets.
void wr_header(VxDpWriter* w, uint8_t kind, const uint8_t* guid) {
  w->n = 0;
  const uint8_t head[4] = {kVersion, kind, 0, 0};
  wr_bytes(w, kMagic, 4);
  wr_bytes(w, head, 4);
  wr_bytes(w, guid, 16);
}

void wr_announce(VxDpWriter* w, uint16_t port) {
  const VxDpSessionDesc& d = s_sess.desc;
  wr_header(w, VxDpAnnounce, d.instance);
  wr_u16(w, port);
  wr_u16(w, 0);
  wr_u32(w, d.flags);
  wr_bytes(w, d.application, 16);
  wr_u32(w, d.max_players);
  wr_u32(w, d.current_players);
  for (uint32_t u : d.user) wr_u32(w, u);
  wr_string(w, s_sess.name);
}

void wr_player(VxDpWriter* w, const VxDpPlayerRec* p) {
  wr_header(w, VxDpPlayer, s_sess.desc.instance);
  wr_u32(w, p->id);
  wr_u32(w, p->flags);
  wr_string(w, p->short_name);
  wr_string(w, p->long_name);
}

void wr_gone(VxDpWriter* w, uint32_t id) {
  wr_header(w, VxDpPlayerGone, s_sess.desc.instance);
  wr_u32(w, id);
}

// The header and three u32 fields take 36 bytes, so the largest payload, 1464, fills the 1500-byte
// datagram exactly.
void wr_data(VxDpWriter* w, uint32_t from, uint32_t to, const void* payload, uint32_t size) {
  wr_header(w, VxDpData, s_sess.desc.instance);
  wr_u32(w, from);
  wr_u32(w, to);
  wr_u32(w, size);
  // A longer payload stays out: receivers drop a datagram shorter than its size.
  if (size >= 1 && size <= VX_NET_PAYLOAD) wr_bytes(w, payload, int32_t(size));
}

// ---- reader -------------------------------------------------------------------------

void rd_bytes(VxDpReader* r, void* out, int32_t n) {
  // A short read zeroes the output and jumps to the end, so callers such as rd_u32 never use unset
  // bytes and the following fields fail too.
  if (n > r->n - r->pos) {
    memset(out, 0, size_t(n));
    r->bad = 1;
    r->pos = r->n;
    return;
  }
  memcpy(out, r->p + r->pos, size_t(n));
  r->pos += n;
}

uint32_t rd_u16(VxDpReader* r) {
  uint8_t b[2];
  rd_bytes(r, b, 2);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8;
}

uint32_t rd_u32(VxDpReader* r) {
  uint8_t b[4];
  rd_bytes(r, b, 4);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void rd_string(VxDpReader* r, char* out) {
  out[0] = 0;
  const int32_t n = int32_t(rd_u16(r));
  if (r->bad) return;
  if (n > r->n - r->pos) {
    r->bad = 1;
    r->pos = r->n;
    return;
  }
  // Only the copy is cut, not the advance: a 100-byte name keeps 63 bytes but moves pos by 100, so
  // the next field is read from its proper place.
  const int32_t keep = n < int32_t(VX_NET_NAME) - 1 ? n : int32_t(VX_NET_NAME) - 1;
  memcpy(out, r->p + r->pos, size_t(keep));
  out[keep] = 0;
  r->pos += n;
}

// ---- dispatch -----------------------------------------------------------------------

void receive(const uint8_t* data, int32_t size, const host_addr& from) {
  // The size test must come first; it makes the fixed offsets read below lie inside the datagram.
  if (size < int32_t(VX_NET_HEADER) || memcmp(data, kMagic, 4) != 0 || data[4] != kVersion) return;
  const uint8_t kind = data[5];
  const uint8_t* guid = data + 8;
  const bool ours = s_open && net_guid_eq(guid, s_sess.desc.instance);
  // The senders a session's traffic may come from: the host's unicast
  // socket for a member, a member's for the host.
  const bool from_host = !s_host && from.ip == s_sess.host.ip && from.port == s_sess.host.port;
  const bool from_member = s_host && net_find_member(from) >= 0;
  VxDpReader r{data, size, int32_t(VX_NET_HEADER), 0};

  switch (kind) {
    case VxDpAnnounce:
      // A host's own description is the authority for its session, so an announcement of it must
      // not reach s_sess.
      if (s_host && ours) return;
      take_announce(guid, &r, from);
      return;
    case VxDpClosed:
      for (VxDpSessionRec& s : s_known)
        if (s.valid && net_guid_eq(s.desc.instance, guid) && s.host.ip == from.ip) s.valid = 0;
      return;
    case VxDpJoin:
      if (ours && s_host) take_join(from);
      return;
    case VxDpPlayer:
      take_player(guid, &r, ours, from_host || from_member, from);
      return;
    case VxDpPlayerGone: {
      const uint32_t id = rd_u32(&r);
      const int32_t i = net_find_player(id);
      // i is tested before s_pl[i] is read. Players created in this process cannot be removed by a
      // datagram.
      if (i < 0 || !ours || r.bad || s_pl[i].local) return;
      if (!(from_host || (from_member && owned_by(i, from)))) return;
      // The destroy message carries the departed player's record, so it is queued from a copy
      // before the slot is wiped.
      const VxDpPlayerRec gone = s_pl[i];
      sys_msg(VX_DPSYS_DESTROY, &gone);
      memset(&s_pl[i], 0, sizeof s_pl[i]);
      s_owner[i] = host_addr{};
      if (s_host) {
        VxDpWriter w;
        wr_gone(&w, id);
        session_send(w.b, w.n, &from);
      }
      return;
    }
    case VxDpData: {
      const uint32_t src = rd_u32(&r), dst = rd_u32(&r), n = rd_u32(&r);
      // r.pos is 36 here, so n may not exceed the bytes that really arrived after the three
      // fields.
      if (!ours || r.bad || src == 0 || n > 0x7FFFFFFFu || n > uint32_t(size - r.pos)) return;
      if (!from_host) {
        // A sender that is neither host nor member gets -1 and is dropped; a member may speak only
        // for players it created.
        const int32_t i = from_member ? net_find_player(src) : -1;
        if (i < 0 || s_pl[i].local || !owned_by(i, from)) return;
      }
      deliver(src, dst, data + r.pos, n);
      // The datagram is relayed unchanged, and the sender is skipped so that it does not get its
      // own message back.
      if (s_host) session_send(data, size, &from);
      return;
    }
    case VxDpLeave:
      if (!ours || !s_host) return;
      // Clearing the port frees the entry, which ends relaying to that address and makes its later
      // traffic fail from_member.
      for (VxDpMember& m : s_members)
        if (m.port && m.ip == from.ip && m.port == from.port) m = VxDpMember{};
      return;
    default:
      return;
  }
}

VX_NS_END
