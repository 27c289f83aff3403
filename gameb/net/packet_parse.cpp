// The two race-packet parsers: the client parser every machine runs on the
// packets it receives, and the host parser. Each record's size is checked
// before it is read: a record cut short ends the packet, unapplied.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "gameb/net/dplay.h"
#include "gameb/net/packet.h"
#include "gameb/net/session.h"
#include "app/lu_tick.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/timing.h"
#include "gameb/race/race.h"

// Reads race packets back into the slot and peer tables. Both parsers take the 24-bit stamp, then
// loop over tagged records until the data ends or a record has to stop them; records applied
// before that point stay applied. The client parser fills g_aVxNetSlot and answers the host's
// player, time and hello records with echoes. The host parser fills g_aVxPeer71 and, from those
// echoes, the views that record what each peer has confirmed, then passes car states and lobby
// messages on to the client parser. Slots, peers and views each have a mutex, held only while that
// entry is used.
VX_NS_BEGIN

namespace {

// Locks for the length of a scope, so the many continue, break and return paths below release the
// mutex too. Copying is barred because a copy would unlock a second time.
struct Held {
  uint32_t m;
  explicit Held(uint32_t mutex) : m(mutex) { vx_net_lock(m); }
  ~Held() { vx_net_unlock(m); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

// Whole bytes left from the reader's position.
uint32_t left(const VxBitStream* r) {
  // A partly read byte counts as used: position 10 with bit 3 in a 12-byte packet leaves 1. A
  // position at or past the end gives 0 instead of wrapping the unsigned subtraction.
  const uint32_t at = r->pos + (r->bit ? 1u : 0u);
  return at >= r->size ? 0 : r->size - at;
}

// Byte at offset k from the reader's (whole-byte) position, without reading.
uint32_t peek(const VxBitStream* r, uint32_t k) {
  // Gives 0 past the end, so callers check the length first when the value matters.
  const uint32_t at = r->pos + (r->bit ? 1u : 0u) + k;
  return at < r->size ? r->data[at] : 0;
}

// Consumes all 24 bytes whatever the name's length, so the next field is read from the right
// place. The extra terminator covers a name that fills the field.
void read_name(VxBitStream* r, char* out, size_t cap) {
  char n[VX_NET_NAME_LEN + 1];
  for (int i = 0; i < VX_NET_NAME_LEN; ++i) n[i] = char(VxBitStreamReadU8(r));
  n[VX_NET_NAME_LEN] = 0;
  snprintf(out, cap, "%s", n);
}

// A player record body: state, car, colour, id, then the name or the start time.
struct Rec {
  uint32_t state, car, id, start;
  uint8_t rgb[3];
  char name[VX_NET_NAME_LEN + 1];
};
uint32_t rec_size(uint32_t state) {
  // Must match write_rec_body: state 2 takes 33 bytes, state 4 takes 12 and other states above 2
  // take 9.
  return 9 + (vx_slot_state(state) <= 2 ? 24u : 0u) + (vx_slot_state(state) == 4 ? 3u : 0u);
}
// The record fits in what is left, after extra bytes before its state.
bool rec_fits(const VxBitStream* r, uint32_t extra) {
  // The first test makes sure the state byte is there before peek reads it to work out the full
  // size.
  return left(r) >= extra + 9 && left(r) >= extra + rec_size(peek(r, extra));
}
void take_rec(VxBitStream* r, Rec* out) {
  out->state = VxBitStreamReadU8(r);
  out->car = VxBitStreamReadU8(r);  // a model index: above 31 is kept out
  for (uint8_t& c : out->rgb) c = uint8_t(VxBitStreamReadU8(r));
  out->id = uint32_t(VxBitStreamReadS32(r));
  // States without a name or start time leave these as an empty string and 0, so callers can pass
  // the fields on or echo them.
  out->name[0] = 0;
  out->start = 0;
  if (vx_slot_state(out->state) <= 2) read_name(r, out->name, sizeof out->name);
  if (vx_slot_state(out->state) == 4) out->start = VxBitStreamReadU24(r);
}

// Decides whether car states are accepted for a slot. State 1 isn't busy and state 4 is; flag bits
// 6 and 7 make no difference.
bool busy(uint32_t state) { return (state & 0x3Eu) != 0; }  // any of bits 1..5

// Stores a decoded car state as the slot's newest: the full state, or the
// delta against the newest full state.
template <typename Hist>
int32_t store_state(Hist* h, uint32_t kind, uint32_t d, VxBitStream* r) {
  // The oldest entry is overwritten. The caller holds the mutex of the slot or peer that owns the
  // history.
  const int32_t target = vx_net_oldest(h);
  if (kind == VX_REC_FULL) {
    VxCarStateDecode(&h->states[target], r);
    h->kinds[target] = VX_NET_KIND_FULL;
  } else {
    VxCarState base;
    // This also writes a blend into states[target] before the delta is decoded into that same
    // entry.
    vx_net_delta_base(h, target, d, &base);
    VxCarStateDecodeDelta(&h->states[target], &base, r);
    h->kinds[target] = VX_NET_KIND_DELTA;
  }
  // The stamp goes in last because vx_net_delta_base still needs the target's old one: the entry
  // being replaced may be one of the two full states it blends.
  h->stamps[target] = d;
  return target;
}

void drop_state(uint32_t kind, VxBitStream* r) {
  VxCarState scratch;
  // Decoding into a scratch state moves the reader past an unwanted record, so the records after
  // it can still be read. The zeroed state also serves as the delta's base.
  memset(&scratch, 0, sizeof scratch);
  if (kind == VX_REC_FULL)
    VxCarStateDecode(&scratch, r);
  else
    VxCarStateDecodeDelta(&scratch, &scratch, r);
}

// Sizes are rounded up to whole bytes: 187 bits need 24 bytes, 96 bits need 12.
uint32_t state_bytes(uint32_t kind) { return kind == VX_REC_FULL ? VX_FULL_BYTES : VX_DELTA_BYTES; }

void post_race_line(const char* who, const char* what, const char* text) {
  char line[256];
  // A longer line is cut at 255 characters, and a null text adds nothing.
  snprintf(line, sizeof line, "%s%s%s", who, what, text ? text : "");
  VxNetRaceMsgPost(line);
}

// A lobby message inside the race: the code from the stamp's bytes.
void client_lobby(VxDPlayCtx* ctx, const uint8_t* m, uint32_t size, uint32_t sender) {
  // A lobby message is a little-endian 32-bit code whose top byte sits where a race packet has its
  // first tag. Bytes 05 00 00 60 give 0x60000005, and 0x60 is also the tag of record kind 3 with
  // slot 0.
  const uint32_t code = 0x60000000u | uint32_t(m[2]) << 16 | uint32_t(m[1]) << 8 | m[0];
  // Packets under 8 bytes leave the argument at 0, so cases that use it also check the size.
  const uint32_t arg = size >= 8 ? uint32_t(m[4]) | uint32_t(m[5]) << 8 | uint32_t(m[6]) << 16 | uint32_t(m[7]) << 24 : 0;
  const int32_t from = vx_net_slot_of_id(sender);
  char who[VX_NET_NAME_LEN + 1];
  snprintf(who, sizeof who, "%s", from >= 0 ? VxNetSlotName(from) : "");
  switch (code) {
    case 0x60000000:
    case 0x60000001: {
      const char* text = reinterpret_cast<const char*>(m + 4);
      // The text is used as a C string, so its terminator must lie inside the packet; otherwise
      // the message is dropped.
      if (size <= 4 || !memchr(text, 0, size - 4)) return;
      post_race_line(who, vx_lifted_text(g_szVxNetChatSep, ": "), text);
      return;
    }
    case 0x60000004:
      // Only the host, sender 1, can boot, and only when the argument is this player's own id.
      if (size < 8 || sender != 1 || g_id < 0 || arg != VxNetSlotGetF004(g_id)) return;
      VxComHolderRelease();
      // From here on VxCountedNetSend and VxNetTrySend return 0 without sending.
      g_vxNetBooted = 1;
      post_race_line(who, vx_lifted_text(g_szVxNetBooted, " booted you."), nullptr);
      return;
    case 0x60000005:
      // Arguments 4 to 7 select race sounds 20 to 23; others are ignored.
      if (size >= 8 && arg >= 4 && arg <= 7) vx_net_set_race_sound(int32_t(arg) + 16);
      return;
    case 0x60000006:
      // A player can announce only its own leaving, and the local slot isn't taken down this way.
      if (size < 8 || arg != sender || from < 0 || from == g_id) return;
      vx_net_slot_leave(from);
      post_race_line(who, vx_lifted_text(g_szVxNetLeftRace, " left the race."), nullptr);
      return;
    case 0x60000007:
      if (size >= 8 && arg == sender) post_race_line(who, vx_lifted_text(g_szVxNetBackLobby, " returned to the race lobby."), nullptr);
      return;
    case 0x60000008: {
      if (size < 12 || sender != 1) return;
      const uint32_t place = uint32_t(m[8]) | uint32_t(m[9]) << 8 | uint32_t(m[10]) << 16 | uint32_t(m[11]) << 24;
      // The place indexes the eight place names. It is unsigned, so this one test covers the whole
      // range.
      if (place > 7) return;
      const int32_t finisher = vx_net_slot_of_id(arg);
      char name[VX_NET_NAME_LEN + 1];
      snprintf(name, sizeof name, "%s", finisher >= 0 ? VxNetSlotName(finisher) : "");
      char line[256];
      snprintf(line, sizeof line, vx_lifted_format(g_szVxNetFinishedFmt, "%s finished %s.", "ss"), name,
               vx_lifted_text(g_aVxNetPlaceName[place], ""));
      VxNetRaceMsgPost(line);
      return;
    }
    default:
      (void)ctx;
      return;
  }
}

}  // namespace

int32_t vx_net_oldest(const VxNetHistory* h) {
  int32_t best = 0;
  // Equal stamps go to the later entry: stamps 5, 3, 3 give index 2, and a zeroed history gives
  // its last entry.
  for (int32_t i = 1; i < VX_NET_HIST; ++i)
    if (h->stamps[i] <= h->stamps[best]) best = i;
  return best;
}

int32_t vx_net_delta_base(VxNetHistory* h, int32_t target, uint32_t d, VxCarState* base_out) {
  int32_t base = -1, prev = -1;
  // Finds the newest full state as the base; the next loop finds the second newest. Deltas aren't
  // used as a base.
  for (int32_t i = 0; i < VX_NET_HIST; ++i)
    if (h->kinds[i] == VX_NET_KIND_FULL && (base < 0 || h->stamps[i] >= h->stamps[base])) base = i;
  for (int32_t i = 0; i < VX_NET_HIST; ++i)
    if (i != base && h->kinds[i] == VX_NET_KIND_FULL && (prev < 0 || h->stamps[i] > h->stamps[prev])) prev = i;
  // With no full state stored, the delta is applied to zeros and states[target] isn't blended.
  if (base < 0) {
    memset(base_out, 0, sizeof *base_out);
    return -1;
  }
  if (prev < 0) prev = 0;
  const uint32_t sp = h->stamps[prev], sb = h->stamps[base];
  // With full states stamped 100 and 110, a delta stamped 115 gives 1.5, a point beyond the base.
  // Equal stamps give 1 and avoid a division by zero.
  const float factor = sb == sp ? 1.0f : float(int32_t(d - sp)) / float(int32_t(sb - sp));
  // Both states are copied first because target may be the same entry as prev or base, and the
  // blend writes over it.
  VxCarState from = h->states[prev], to = h->states[base];
  VxCarStateLerp(&h->states[target], &from, &to, factor);
  *base_out = to;
  return base;
}

// ---- the client parser --------------------------------------------------------------------

int32_t VxNetParseClient(VxDPlayCtx* ctx, const void* data, uint32_t size, uint32_t sender) {
  // Three bytes are the stamp, the least a packet can hold. The result is 0 for a packet refused,
  // cut short or stopped by a bad record, and 1 otherwise.
  if (!vx_net_parse_on() || !data || size < 3) return 0;
  const uint8_t* m = static_cast<const uint8_t*>(data);
  VxBitStream r;
  VxBitStreamInit(&r, data, size);
  const uint32_t d = VxBitStreamReadU24(&r);
  vx_net_lock(g_hVxNetMutex);
  g_vxNetPktTick = VxTicks30FromMs();
  // A local copy is kept so the round-trip estimate below needs no second lock.
  const uint32_t tick = uint32_t(g_vxNetPktTick);
  vx_net_unlock(g_hVxNetMutex);
  const bool host = sender == 1;
  while (!VxBitStreamAtEnd(&r)) {
    const uint32_t tag = VxBitStreamReadU8(&r);
    const uint32_t kind = tag >> 5, f = tag & 15u;
    // Other players may send only car states and lobby messages. Any other kind from them ends the
    // packet.
    if (!host && kind != VX_REC_FULL && kind != VX_REC_LOBBY && kind != VX_REC_DELTA) return 0;
    switch (kind) {
      case VX_REC_PLAYER: {
        Rec rec;
        if (!rec_fits(&r, 0)) return 0;
        take_rec(&r, &rec);
        VxNetSlot& s = g_aVxNetSlot[f];
        {
          Held h(s.mutex);
          if (int32_t(f) != g_id) {
            // Only the change into the lobby state clears another player's history and counters; a
            // repeated lobby record finds the state equal and leaves them.
            if (rec.state == VX_SLOT_LOBBY && rec.state != s.state) {
              VxNetStackPush(int32_t(f));
              s.state = 0;
              memset(&s.h, 0, sizeof s.h);
              s.last = 0;
              s.count = 0;
              s.cur = 0;
              s.newest = -1;
              s.expected = s.repeat = s.catchup = 0;
              s.rtt = 0;
            }
          } else {
            // A record from the host about the own slot confirms what this machine reported, so
            // the matching resend or wait can stop.
            if (vx_slot_state(rec.state) == VX_SLOT_READY) vx_net_set_send_ready(0);
            if (rec.state & VX_SLOT_BEACON) vx_net_end_beacon();
            if (rec.state & VX_SLOT_ACK) {
              vx_net_end_ack();
              if (g_vxNetRacePaused) g_vxNetLeave = 1;
            }
            // The start time is measured from the host clock when this machine is the host, and
            // from the packet's stamp otherwise.
            if (vx_slot_state(rec.state) == VX_SLOT_RACING) vx_net_set_deadline(rec.start, ctx && ctx->host ? VxDelta_100713A0() : d);
          }
          s.state = rec.state;
          // An out-of-range car keeps the previous one; the rest of the record still applies.
          if (rec.car < VX_NET_CARS) s.car = rec.car;
          memcpy(s.rgb, rec.rgb, 3);
          s.id = rec.id;
          s.last = d;
          // Other states carry no name, and copying the empty one would erase the stored name.
          if (vx_slot_state(rec.state) <= 2) snprintf(s.name, VX_NET_NAME_LEN + 1, "%s", rec.name);
        }
        // Echoes the record so the host can note what this machine now holds. It goes out after
        // the slot's lock is released, because on the host this call runs the host parser
        // directly.
        VxNetSend4AD0(ctx, int32_t(f), rec.car, rec.rgb[0], rec.rgb[1], rec.rgb[2], rec.id, rec.name, rec.state,
                      VX_PKT_ECHO);
        break;
      }
      case VX_REC_PLACES: {
        if (left(&r) < 8) return 0;
        uint8_t b[8];
        for (uint8_t& x : b) x = uint8_t(VxBitStreamReadU8(&r));
        vx_net_set_places(b);
        break;
      }
      case VX_REC_FULL:
      case VX_REC_DELTA: {
        if (left(&r) < state_bytes(kind)) return 0;
        VxNetSlot& s = g_aVxNetSlot[f];
        Held h(s.mutex);
        // Only the sender's own slot, and never the local car's.
        if (!busy(s.state) || int32_t(f) == g_id || s.id != sender) {
          // The record must still be consumed, or the next tag would be read from the middle of
          // it.
          drop_state(kind, &r);
          break;
        }
        ++s.count;
        store_state(&s.h, kind, d, &r);
        // The packet's age is doubled to estimate a round trip: received at tick 103 with stamp
        // 100, it counts 6 ticks, converted to milliseconds.
        s.rtt = int32_t(lu_ticks_to_ms(int32_t(tick - d) * 2));
        break;
      }
      case VX_REC_LOBBY:
        // The message takes up the whole packet, so it is passed from its first byte and no
        // further records are looked for.
        if (size >= 4) client_lobby(ctx, m, size, sender);
        return 1;
      case VX_REC_TIME: {
        if (left(&r) < 5) return 0;
        // The arrival time is noted before the lock and the reply, so neither delays it.
        const uint32_t noted = vx_net_local_ms();
        const uint32_t t = VxBitStreamReadU24(&r), rtt = VxBitStreamReadU16(&r);
        {
          Held h(g_aVxNetSlot[f].mutex);
          g_aVxNetSlot[f].host_time = t;
          g_aVxNetSlot[f].rtt = int32_t(rtt);
        }
        if (int32_t(f) == g_id) {
          // Only the own slot's record is answered. The packet's stamp goes back so the host can
          // measure the round trip.
          Fn04C80(ctx, d);
          VxNetPingSync(d, noted, t, rtt);
        }
        break;
      }
      case VX_REC_HELLO: {
        if (left(&r) < 8) return 0;
        // The slot number in the tag becomes this machine's own, which allows the sends that need
        // a valid g_id.
        g_id = int32_t(f);
        VxPalFetch();
        VxNetRaceOpts& o = g_vxNetRaceOpts;
        o.players = VxBitStreamReadU8(&r);
        o.track = VxBitStreamReadU8(&r);
        o.weather = VxBitStreamReadU8(&r);
        o.car = VxBitStreamReadU16(&r);
        o.option = VxBitStreamReadU8(&r);
        o.tyre = VxBitStreamReadU8(&r);
        o.suspension = VxBitStreamReadU8(&r);
        // Track and weather outside these ranges stay in g_vxNetRaceOpts but don't reach the
        // current selection.
        if (o.track < 12) g_Vx0B380C = int32_t(o.track);
        if (o.weather < 5) g_226e80 = int32_t(o.weather);
        // The echo completes the join on the host, which moves the peer to the lobby state; the
        // next call does the same for the local slot.
        VxNetSend4900(ctx, int32_t(f), g_aVxRaceCar[0].rgb[0], g_aVxRaceCar[0].rgb[1], g_aVxRaceCar[0].rgb[2], g_VxCtrlCfg.player_name,
                      VX_PKT_ECHO);
        VxNetSlotSetF02C(int32_t(f), VX_SLOT_LOBBY);
        break;
      }
      default:
        fprintf(stderr, vx_lifted_format(g_szVxNetUnknownCmd, "unknown race command %d from %d\n", "dd"), int(kind),
                int(sender));
        return 0;
    }
  }
  return 1;
}

// ---- the host parser -------------------------------------------------------------------------

int32_t VxNetParseHost(VxDPlayCtx* ctx, const void* data, uint32_t size, uint32_t sender) {
  if (!data || size < 3) return 0;
  const uint8_t* m = static_cast<const uint8_t*>(data);
  VxBitStream r;
  VxBitStreamInit(&r, data, size);
  const uint32_t d = VxBitStreamReadU24(&r);
  // Flags are gathered here and handed out after the loop, when the sender's lock is no longer
  // held.
  bool beacon = false, ack = false;
  bool whole = true;
  while (!VxBitStreamAtEnd(&r)) {
    const uint32_t tag = VxBitStreamReadU8(&r);
    const uint32_t kind = tag >> 5, p = tag & 15u;
    const bool echo = (tag & VX_PKT_ECHO) != 0;
    VxNetPeer& peer = g_aVxPeer71[p];
    if (kind == VX_REC_PLAYER) {
      Rec rec;
      if (!rec_fits(&r, 1)) {
        whole = false;
        break;
      }
      const uint32_t f = VxBitStreamReadU8(&r);
      take_rec(&r, &rec);
      // The body has already been read, so skipping this record keeps the reader in step.
      if (f > 15) continue;
      Held hp(peer.mutex);
      // The slot in the tag is only a claim; the record counts only if that peer is in use and
      // belongs to the sender.
      if (!peer.state || peer.id != sender) continue;
      if (echo) {
        // What peer p has confirmed about slot f.
        VxNetView& v = g_aVx178FEF8[p][f];
        Held hv(v.mutex);
        // Drops an echo older than the stored one: stamp 90 after 100 gives -10. An equal stamp is
        // accepted.
        if (int32_t(d - v.last) < 0) continue;
        uint32_t st = rec.state;
        // Once a peer echoes a flag on its own slot the flag is done with, and it is cleared from
        // both the peer and the view.
        if (f == p && (st & (VX_SLOT_ACK | VX_SLOT_BEACON))) {
          peer.state &= ~uint32_t(VX_SLOT_ACK | VX_SLOT_BEACON);
          st &= ~uint32_t(VX_SLOT_ACK | VX_SLOT_BEACON);
        }
        v.state = st;
        if (rec.car < VX_NET_CARS) v.car = rec.car;
        memcpy(v.rgb, rec.rgb, 3);
        v.id = rec.id;
        v.last = d;
        if (vx_slot_state(st) <= 2) snprintf(v.name, sizeof v.name, "%s", rec.name);
      } else if (f == p) {
        // Without the echo bit a peer may set only its own state. Its flags are noted so they can
        // be passed to the others.
        peer.state = rec.state;
        beacon = beacon || (rec.state & VX_SLOT_BEACON);
        ack = ack || (rec.state & VX_SLOT_ACK);
      }
    } else if (kind == VX_REC_FULL || kind == VX_REC_DELTA) {
      if (left(&r) < state_bytes(kind)) {
        whole = false;
        break;
      }
      Held hp(peer.mutex);
      // Car states must be strictly newer than the current one, so duplicates and late packets are
      // dropped.
      if (!busy(peer.state) || peer.id != sender || int32_t(d - peer.h.stamps[peer.cur]) <= 0) {
        drop_state(kind, &r);
        continue;
      }
      peer.cur = uint32_t(store_state(&peer.h, kind, d, &r));
      // The finish time is set once, at the first state that reaches the limit; 0 means not
      // finished yet.
      if (!peer.finish && peer.h.states[peer.cur].f[30] >= g_vxCsFinished) peer.finish = VxDelta_100713A0();
    } else if (kind == VX_REC_LOBBY) {
      // The host has no use for it here; the client parser gets the packet at the end.
      break;
    } else if (kind == VX_REC_TIME) {
      if (left(&r) < 3) {
        whole = false;
        break;
      }
      const uint32_t t = VxBitStreamReadU24(&r);
      const uint32_t n = VxDelta_100713A0();
      Held hp(peer.mutex);
      if (peer.state && echo && peer.id == sender) {
        peer.echoed = t;
        // The 24-bit mask keeps the difference right across a wrap: now 5 and echoed 0xFFFFFE give
        // 7.
        peer.rtt = (n - t) & 0xFFFFFFu;
      }
    } else if (kind == VX_REC_HELLO) {
      // Slot, car, three colour bytes and a 24-byte name.
      if (left(&r) < 29) {
        whole = false;
        break;
      }
      const uint32_t slot = VxBitStreamReadU8(&r), car = VxBitStreamReadU8(&r);
      uint8_t rgb[3];
      for (uint8_t& c : rgb) c = uint8_t(VxBitStreamReadU8(&r));
      char name[VX_NET_NAME_LEN + 1];
      read_name(&r, name, sizeof name);
      if (echo) {
        Held hp(peer.mutex);
        // The tag, the body and the sender's id must all agree before the peer enters the lobby
        // state.
        if (!peer.state || peer.id != sender || slot != p) continue;
        if (car < VX_NET_CARS) peer.car = car;
        memcpy(peer.rgb, rgb, 3);
        snprintf(peer.name, VX_NET_NAME_LEN + 1, "%s", name);
        peer.state = VX_SLOT_LOBBY;
      } else {
        // A first hello is ignored once the start is set. Otherwise the entry comes from
        // VxPeerFind, as the sender has no slot number of its own yet.
        if (g_vxNetStartSet) continue;
        const int32_t q = VxPeerFind(sender);
        if (q < 0) continue;
        VxNetPeer& np = g_aVxPeer71[q];
        {
          Held hp(np.mutex);
          np.id = sender;
          np.last = 0;
          memset(&np.h, 0, sizeof np.h);
          np.state = VX_SLOT_NEW;
          np.cur = 0;
          np.finish = 0;
          // A new member has no earlier car to keep, so an out-of-range one becomes 0.
          np.car = car < VX_NET_CARS ? car : 0;
          memcpy(np.rgb, rgb, 3);
          snprintf(np.name, VX_NET_NAME_LEN + 1, "%s", name);
          np.time_sent = VxDelta_100713A0();
        }
        for (VxNetView& v : g_aVx178FEF8[q]) {
          Held hv(v.mutex);
          // A zero stamp lets the new member's first echo pass the age test, whatever the previous
          // holder of the slot had confirmed.
          v.last = 0;
          v.state = 0;
        }
      }
    } else {
      // Kinds 1 and 5 both end the packet, but only kind 5 makes the result false.
      whole = kind != VX_REC_UNKNOWN;
      break;
    }
  }
  for (uint32_t flag : {uint32_t(VX_SLOT_BEACON), uint32_t(VX_SLOT_ACK)}) {
    if (!(flag == VX_SLOT_BEACON ? beacon : ack)) continue;
    for (VxNetPeer& q : g_aVxPeer71) {
      Held hq(q.mutex);
      const uint32_t st = vx_slot_state(q.state);
      // Peers in states 2 to 4 get the flag in place of bits 6 and 7. The acknowledge pass runs
      // second and clears those bits again before setting its own.
      if (st >= 2 && st <= 4) q.state = (q.state & ~0xC0u) | flag;
    }
  }
  // First tags 0x40 to 0x9F are kinds 2, 3 and 4: the full states, lobby messages and deltas the
  // client parser accepts from other players. This is how they reach the host's own slots; its own
  // packets, sender 1, are left out.
  if (sender != 1 && size >= 4 && m[3] >= 0x40 && m[3] <= 0x9F) VxNetParseClient(ctx, data, size, sender);
  return whole;
}

VX_NS_END
