// The race packets' writers and sends.
#include "gameb/net/packet.h"

#include <cstdio>
#include <cstring>

#include "gameb/net/dplay.h"
#include "gameb/net/session.h"
#include "gameb/platform/config.h"
#include "gameb/race/race.h"

// Builds race packets in a bit-stream writer and hands them to the host parser or to DirectPlay.
// The record writers append one tagged record to a packet the caller is filling, and refuse it
// untouched when it would pass the 256-byte limit. The whole-packet functions start their own
// writer on the stack, put the 24-bit stamp first, add one record and end in VxCountedNetSend or
// VxNetTrySend. Layouts here must agree byte for byte with the readers in the two parsers. The own
// slot g_id goes into most tags, so those sends return 0 until it is valid.
VX_NS_BEGIN

VxNetRaceOpts g_vxNetRaceOpts;
char g_szVxNetChatSep[16];
char g_szVxNetBooted[64];
char g_szVxNetLeftRace[64];
char g_szVxNetBackLobby[64];
char g_szVxNetFinishedFmt[64];
char g_szVxNetFinishedText[64];
char g_szVxNetUnknownCmd[64];
char g_aVxNetPlaceName[8][16];

namespace {

// Called before the tag is written, so a refused record leaves no half-built bytes behind.
bool fits(const BitStream6D0B0* w, uint32_t bytes) { return VxCountedTotal(w) + bytes <= VX_PKT_MAX; }

// States 0 to 2 carry a name and state 4 a start time. The parser's rec_size repeats both
// conditions, so a change to one side must be made on the other.
bool with_name(uint32_t state) { return vx_slot_state(state) <= 2; }
bool with_start(uint32_t state) { return vx_slot_state(state) == 4; }

// Nine fixed bytes, then 24 for a name or 3 for a start time. The caller writes the tag first, and
// picks which start time to pass.
void write_rec_body(BitStream6D0B0* w, uint32_t state, uint32_t car, uint32_t red, uint32_t green, uint32_t blue,
                    uint32_t player, const char* name, uint32_t start) {
  VxBitStreamWriteU8(w, state);
  VxBitStreamWriteU8(w, car);
  VxBitStreamWriteU8(w, red);
  VxBitStreamWriteU8(w, green);
  VxBitStreamWriteU8(w, blue);
  VxBitStreamWriteU32(w, player);
  if (with_name(state)) vx_net_write_name(w, name);
  if (with_start(state)) VxBitStreamWriteU24(w, start);
}

}  // namespace

void vx_net_write_name(BitStream6D0B0* w, const char* name) {
  // A null name becomes 24 zeros. A name of full length goes out without a terminator; read_name
  // adds one on arrival.
  size_t n = name ? strnlen(name, VX_NET_NAME_LEN) : 0;
  for (size_t i = 0; i < size_t(VX_NET_NAME_LEN); ++i) VxBitStreamWriteU8(w, i < n ? uint8_t(name[i]) : 0);
}

int32_t VxNetWritePlayerRec(BitStream6D0B0* w, int32_t slot, uint32_t state, uint32_t car, uint32_t red,
                            uint32_t green, uint32_t blue, const char* name, uint32_t player) {
  // Ten bytes are the tag and the fixed body. State 2 needs 34 and state 4 needs 13, so with 222
  // bytes already written a state 2 record just fits, and with 223 it is refused.
  const uint32_t room = 10 + (with_name(state) ? 24 : 0) + (with_start(state) ? 3 : 0);
  if (!fits(w, room)) return 0;
  VxBitStreamWriteU8(w, vx_tag(VX_REC_PLAYER, uint32_t(slot)));
  write_rec_body(w, state, car, red, green, blue, player, name, g_vxNetStartTime);
  return 1;
}

int32_t VxNetWriteRaceOpts(BitStream6D0B0* w, int32_t slot) {
  // One tag byte and eight of options, the car option taking two of them. The hello branch of
  // VxNetParseClient reads them in this order.
  if (!fits(w, 9)) return 0;
  const VxNetRaceOpts& o = g_vxNetRaceOpts;
  VxBitStreamWriteU8(w, vx_tag(VX_REC_HELLO, uint32_t(slot)));
  VxBitStreamWriteU8(w, o.players);
  VxBitStreamWriteU8(w, o.track);
  VxBitStreamWriteU8(w, o.weather);
  VxBitStreamWriteU16(w, o.car);
  VxBitStreamWriteU8(w, o.option);
  VxBitStreamWriteU8(w, o.tyre);
  VxBitStreamWriteU8(w, o.suspension);
  return 1;
}

int32_t VxNetWriteTag20(BitStream6D0B0* w, int32_t slot) {
  if (!fits(w, 9)) return 0;
  VxBitStreamWriteU8(w, vx_tag(VX_REC_PLACES, uint32_t(slot)));
  uint8_t places[VX_NET_SLOTS];
  for (int32_t i = 0; i < VX_NET_SLOTS; ++i) places[i] = g_aVxPeerOrder[i];
  // Two slots share a byte, the even place in the low four bits: places 3 and 10 go out as 0xA3.
  for (int32_t i = 0; i < 8; ++i) VxBitStreamWriteU8(w, uint32_t(places[2 * i] & 15) | uint32_t(places[2 * i + 1] & 15) << 4);
  return 1;
}

int32_t VxNetWriteTagC0(BitStream6D0B0* w, int32_t slot, uint32_t time, uint32_t rtt) {
  if (!fits(w, 6)) return 0;
  VxBitStreamWriteU8(w, vx_tag(VX_REC_TIME, uint32_t(slot)));
  VxBitStreamWriteU24(w, time);
  // The round trip has 16 bits on the wire, so 70000 is sent as 65535 and doesn't wrap to a small
  // value.
  VxBitStreamWriteU16(w, rtt > 0xFFFF ? 0xFFFF : rtt);
  return 1;
}

// ---- whole packets -------------------------------------------------------------------

int32_t VxNetSend4AD0(VxDPlayCtx* ctx, int32_t about, uint32_t car, uint32_t red, uint32_t green, uint32_t blue,
                      uint32_t player, const char* name, uint32_t state, uint32_t tag_bits) {
  if (g_id < 0 || g_id >= VX_NET_SLOTS) return 0;
  BitStream6D0B0 w;
  VxBitWriterInit(&w);
  VxNetPktStamp(&w);
  // The mask keeps tag_bits from changing the slot number. The client parser passes VX_PKT_ECHO
  // here to confirm a record.
  VxBitStreamWriteU8(&w, vx_tag(VX_REC_PLAYER, uint32_t(g_id)) | (tag_bits & 0xF0u));
  // The tag names the sender's slot and this byte the slot the record is about. The host reads it
  // before the body, hence its one extra byte in rec_fits.
  VxBitStreamWriteU8(&w, uint32_t(about));
  write_rec_body(&w, state, car, red, green, blue, player, name, g_vxNetStartRecv);
  return VxCountedNetSend(ctx, &w);
}

int32_t VxNetSend4900(VxDPlayCtx* ctx, int32_t slot, uint32_t red, uint32_t green, uint32_t blue, const char* name,
                      uint32_t echo) {
  BitStream6D0B0 w;
  VxBitWriterInit(&w);
  // The stamp is plain zero here; the host's hello branch doesn't compare it.
  VxBitStreamWriteU24(&w, 0);
  // An out-of-range slot puts 0 in the tag while its low byte still goes into the body. For a
  // first hello the host finds the peer by sender id and ignores both; for an echo it requires the
  // two to match.
  const uint32_t own = slot >= 0 && slot < VX_NET_SLOTS ? uint32_t(slot) : 0;
  VxBitStreamWriteU8(&w, vx_tag(VX_REC_HELLO, own) | (echo ? uint32_t(VX_PKT_ECHO) : 0u));
  VxBitStreamWriteU8(&w, uint32_t(slot));
  VxBitStreamWriteU8(&w, uint32_t(g_226e7c));
  VxBitStreamWriteU8(&w, red);
  VxBitStreamWriteU8(&w, green);
  VxBitStreamWriteU8(&w, blue);
  vx_net_write_name(&w, name);
  return VxCountedNetSend(ctx, &w);
}

int32_t Fn04C80(VxDPlayCtx* ctx, uint32_t time) {
  if (g_id < 0 || g_id >= VX_NET_SLOTS) return 0;
  BitStream6D0B0 w;
  VxBitWriterInit(&w);
  VxNetPktStamp(&w);
  // Returns a time stamp to the host, which subtracts it from its own clock to get the round trip.
  VxBitStreamWriteU8(&w, vx_tag(VX_REC_TIME, uint32_t(g_id)) | VX_PKT_ECHO);
  VxBitStreamWriteU24(&w, time);
  return VxCountedNetSend(ctx, &w);
}

namespace {
int32_t send_state(const VxCarState* state, const VxCarState* base) {
  // The state is stored before the slot check, so it enters the own history even when nothing can
  // be sent.
  vx_net_store_own(state, base ? VX_NET_KIND_DELTA : VX_NET_KIND_FULL);
  if (g_id < 0 || g_id >= VX_NET_SLOTS) return 0;
  BitStream6D0B0 w;
  VxBitWriterInit(&w);
  VxNetPktStamp(&w);
  VxBitStreamWriteU8(&w, vx_tag(base ? VX_REC_DELTA : VX_REC_FULL, uint32_t(g_id)));
  if (base)
    VxCarStateEncodeDelta(&w, state, base);
  else
    VxCarStateEncode(&w, state);
  return VxNetTrySend(g_pVxDPlayCur, &w);
}
}  // namespace

int32_t VxNetSendCarState(const VxCarState* state) { return send_state(state, nullptr); }
int32_t VxNetSendCarStateDelta(const VxCarState* state, const VxCarState* base) { return send_state(state, base); }

int32_t vx_net_send_own(uint32_t flags, int32_t state_word) {
  const int32_t own = g_id;
  if (own < 0 || own >= VX_NET_SLOTS) return 0;
  uint8_t rgb[3];
  const uint32_t car = VxNetSlotGetF030(own, &rgb[0], &rgb[1], &rgb[2]);
  // A negative state_word means the slot's current state is used.
  const uint32_t state = state_word >= 0 ? uint32_t(state_word) : VxNetSlotGetF02C(own);
  char name[VX_NET_NAME_LEN + 1];
  snprintf(name, sizeof name, "%s", VxNetSlotName(own));
  // Bits 6 and 7 are cleared before the new flags go in: state 0x84 with flags 0x40 gives 0x44.
  const uint32_t word = (state & 0x3Fu) | flags;
  return VxNetSend4AD0(g_pVxDPlayCur, own, car, rgb[0], rgb[1], rgb[2], VxNetSlotGetF004(own), name, word, 0);
}

// ---- sends ---------------------------------------------------------------------------------

int32_t VxCountedNetSend(VxDPlayCtx* ctx, BitStream6D0B0* w) {
  if (g_vxNetBooted || !ctx || !w) return 0;
  const uint32_t n = VxCountedTotal(w);
  if (ctx->host) {
    // The host's own packet goes straight into the host parser under sender id 1, and nothing is
    // passed to DirectPlay. The parser runs inside this call and takes peer locks, so don't hold
    // one here.
    VxNetParseHost(ctx, VxStateGetField10(w), n, 1);
    return int32_t(n);
  }
  if (!ctx->iface) return -1;
  return VxDPlayRawSend(ctx->iface, ctx->player, 1, 0, VxStateGetField10(w), n) == DP_OK ? int32_t(n) : -1;
}

int32_t VxNetTrySend(VxDPlayCtx* ctx, BitStream6D0B0* w) {
  if (g_vxNetBooted || !ctx || !w) return 0;
  const uint32_t n = VxCountedTotal(w);
  // Unlike VxCountedNetSend, the host parses its packet and then also sends it. A host without an
  // interface still gets the parse, but the result is -1.
  if (ctx->host) VxNetParseHost(ctx, VxStateGetField10(w), n, 1);
  if (!ctx->iface) return -1;
  return VxDPlayRawSend(ctx->iface, ctx->player, 0, 0, VxStateGetField10(w), n) == DP_OK ? int32_t(n) : -1;
}

VX_NS_END
