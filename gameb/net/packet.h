// Race packets: a U24 stamp, then records, each after a tag byte (kind in
// bits 7..5, echo in bit 4, slot in bits 3..0). The writers never build a
// packet over 256 bytes; the parsers stop at a record cut short.
#pragma once

#include <cstdint>

#include "gameb/net/bitstream.h"
#include "gameb/net/carstate.h"
#include "gameb/net/net.h"

VX_NS_BEGIN

enum : uint32_t {
  VX_PKT_MAX = 256,
  VX_PKT_ECHO = 0x10,
  VX_REC_PLAYER = 0,
  VX_REC_PLACES = 1,
  VX_REC_FULL = 2,
  VX_REC_LOBBY = 3,
  VX_REC_DELTA = 4,
  VX_REC_UNKNOWN = 5,
  VX_REC_TIME = 6,
  VX_REC_HELLO = 7,
  VX_FULL_BYTES = 24,   // 187 bits
  VX_DELTA_BYTES = 12,  // 96 bits
};

inline uint32_t vx_tag(uint32_t kind, uint32_t slot) { return kind << 5 | (slot & 15u); }

// Writers into a packet being built.
int32_t VxNetWritePlayerRec(BitStream6D0B0* w, int32_t slot, uint32_t state, uint32_t car, uint32_t red, uint32_t green,
                            uint32_t blue, const char* name, uint32_t player);
int32_t VxNetWriteRaceOpts(BitStream6D0B0* w, int32_t slot);
int32_t VxNetWriteTag20(BitStream6D0B0* w, int32_t slot);
int32_t VxNetWriteTagC0(BitStream6D0B0* w, int32_t slot, uint32_t time, uint32_t rtt);
// Writes a name as 24 bytes: the characters up to the terminator, then zeros.
void vx_net_write_name(BitStream6D0B0* w, const char* name);

// Whole packets.
int32_t VxNetSend4AD0(VxDPlayCtx* ctx, int32_t about, uint32_t car, uint32_t red, uint32_t green, uint32_t blue,
                      uint32_t player, const char* name, uint32_t state, uint32_t tag_bits);
int32_t VxNetSend4900(VxDPlayCtx* ctx, int32_t slot, uint32_t red, uint32_t green, uint32_t blue, const char* name,
                      uint32_t echo);
int32_t Fn04C80(VxDPlayCtx* ctx, uint32_t time);
int32_t VxNetSendCarState(const VxCarState* state);
int32_t VxNetSendCarStateDelta(const VxCarState* state, const VxCarState* base);
// The own player record (state_word, or the own slot's state when -1) with
// its flags replaced by flags.
int32_t vx_net_send_own(uint32_t flags, int32_t state_word = -1);

// Sends (byte count, -1 failed, 0 nothing sent).
int32_t VxCountedNetSend(VxDPlayCtx* ctx, BitStream6D0B0* w);
int32_t VxNetTrySend(VxDPlayCtx* ctx, BitStream6D0B0* w);

// The parsers.
int32_t VxNetParseClient(VxDPlayCtx* ctx, const void* data, uint32_t size, uint32_t sender);
int32_t VxNetParseHost(VxDPlayCtx* ctx, const void* data, uint32_t size, uint32_t sender);
void VxNetSetF10220DD0(void);
void VxNetClearF10220DD0(void);

// The race options the host gives a new member and a member takes: players,
// track, weather, car option, the option byte carried as it is, tyre and
// suspension options.
struct VxNetRaceOpts {
  uint32_t players, track, weather, car, option, tyre, suspension;
};
extern VxNetRaceOpts g_vxNetRaceOpts;

// Lifted texts of the race messages: the chat separator, booted, left the
// race, returned to the race lobby, the finished format (finisher, place
// name), the lobby's finished text (place name) and the unknown-command
// error line (kind, sender).
extern char g_szVxNetChatSep[16];
extern char g_szVxNetBooted[64];
extern char g_szVxNetLeftRace[64];
extern char g_szVxNetBackLobby[64];
extern char g_szVxNetFinishedFmt[64];
extern char g_szVxNetFinishedText[64];  // the lobby's: one %s, the place
extern char g_szVxNetUnknownCmd[64];
extern char g_aVxNetPlaceName[8][16];

VX_NS_END
