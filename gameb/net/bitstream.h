// Bit streams of the race packets: a writer into its own 512-byte buffer and
// a reader over a received message. Bits go most significant first, filling
// each byte from its top bit down; byte fields first close (writer) or skip
// (reader) a partly used byte and then go big-endian.
#pragma once

#include <cstdint>

#include "gameb/net/net.h"
#include "gameb/platform/season.h"  // VxCountedTotal, VxStateGetField10

VX_NS_BEGIN

// The reader: bit position in the current byte, byte position, size, data.
struct VxBitStream {
  uint32_t bit;
  uint32_t pos;
  uint32_t size;
  const uint8_t* data;
};

// Writer. Bits that would pass the buffer's 512 bytes are dropped.
void VxBitWriterInit(BitStream6D0B0* w);
void VxObjClear(BitStream6D0B0* w);
void VxBitStreamAlignWrite(BitStream6D0B0* w);
void VxBitStreamWriteBits_1006D0B0(BitStream6D0B0* w, uint32_t value, int32_t n);
void VxBitStreamWriteU8(BitStream6D0B0* w, uint32_t v);
void VxBitStreamWriteU16(BitStream6D0B0* w, uint32_t v);
void VxBitStreamWriteU24(BitStream6D0B0* w, uint32_t v);
void VxBitStreamWriteU32(BitStream6D0B0* w, uint32_t v);
// Clears the writer and writes the host's network clock as U24.
void VxObjResetMsgHdr(BitStream6D0B0* w);
// Clears the writer and writes the game-tick clock as U24, kept in g_vxNetPktTick.
void VxNetPktStamp(BitStream6D0B0* w);

// Reader. Nothing is read past the size: bits past the end read 0.
void VxBitStreamInit(VxBitStream* r, const void* data, uint32_t size);
uint32_t VxBitStreamReadBits(VxBitStream* r, int32_t n);
uint32_t VxBitStreamReadU8(VxBitStream* r);
uint32_t VxBitStreamReadU16(VxBitStream* r);
uint32_t VxBitStreamReadU24(VxBitStream* r);
int32_t VxBitStreamReadS32(VxBitStream* r);
void VxBitStreamSkipBytes(VxBitStream* r, uint32_t n);
int32_t VxBitStreamAtEnd(const VxBitStream* r);

// The race session's clocks the stamps read: the host's network clock as its
// one-second thread last read it, the game-tick clock of the last stamp and
// the mutex that guards it (0 until the session creates it).
extern uint32_t g_vxNetHostNow;
extern int32_t g_vxNetPktTick;
extern uint32_t g_hVxNetMutex;

VX_NS_END
