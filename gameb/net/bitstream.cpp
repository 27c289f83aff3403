// Bit streams of the race packets.
#include "gameb/net/bitstream.h"

#include "gameb/platform/kernel.h"
#include "gameb/platform/timing.h"

VX_NS_BEGIN

uint32_t g_vxNetHostNow;
int32_t g_vxNetPktTick;
uint32_t g_hVxNetMutex;

namespace {
constexpr uint32_t kRoom = sizeof(BitStream6D0B0::buffer);

void put_bit(BitStream6D0B0* w, uint32_t b) {
  if (w->length >= kRoom) return;
  uint8_t& byte = w->data[w->length];
  // Clearing each byte at its first bit lets VxObjClear reset only the positions and leave old
  // buffer contents behind.
  if (w->bits == 0) byte = 0;
  byte = uint8_t(byte | (b << (7 - w->bits)));
  if (++w->bits == 8) w->bits = 0, ++w->length;
}

void put_bytes(BitStream6D0B0* w, uint32_t v, int n) {
  VxBitStreamAlignWrite(w);
  for (int i = n - 1; i >= 0; --i) {
    if (w->length >= kRoom) return;
    w->data[w->length++] = uint8_t(v >> (8 * i));
  }
}

// Missing bytes count as zeros at the low end: a U16 read with only 0xAB left gives 0xAB00.
uint32_t take_bytes(VxBitStream* r, int n) {
  if (r->bit) r->bit = 0, ++r->pos;
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    v = v << 8 | (r->pos < r->size ? r->data[r->pos] : 0u);
    if (r->pos < r->size) ++r->pos;
  }
  return v;
}
}  // namespace

// The data pointer refers to the writer's own buffer, so a plain copy of the struct would still
// write into the original.
void VxBitWriterInit(BitStream6D0B0* w) {
  w->length = 0;
  w->bits = 0;
  w->data = w->buffer;
}

void VxObjClear(BitStream6D0B0* w) {
  w->length = 0;
  w->bits = 0;
}

// Length leaves out a partly filled byte, so call this before taking length as the message size.
void VxBitStreamAlignWrite(BitStream6D0B0* w) {
  if (w->bits) w->bits = 0, ++w->length;
}

void VxBitStreamWriteBits_1006D0B0(BitStream6D0B0* w, uint32_t value, int32_t n) {
  // Keeps the shift below 32; an n of 0 or less writes nothing.
  if (n > 32) n = 32;
  for (int32_t i = n - 1; i >= 0; --i) put_bit(w, value >> i & 1u);
}

void VxBitStreamWriteU8(BitStream6D0B0* w, uint32_t v) { put_bytes(w, v, 1); }
void VxBitStreamWriteU16(BitStream6D0B0* w, uint32_t v) { put_bytes(w, v, 2); }
void VxBitStreamWriteU24(BitStream6D0B0* w, uint32_t v) { put_bytes(w, v, 3); }
void VxBitStreamWriteU32(BitStream6D0B0* w, uint32_t v) { put_bytes(w, v, 4); }

void VxObjResetMsgHdr(BitStream6D0B0* w) {
  VxObjClear(w);
  VxBitStreamWriteU24(w, g_vxNetHostNow);
}

void VxNetPktStamp(BitStream6D0B0* w) {
  VxObjClear(w);
  if (g_hVxNetMutex) vx_os_wait(g_hVxNetMutex, 0xFFFFFFFFu);
  g_vxNetPktTick = VxTicks30FromMs();
  // Copied while the mutex is held, so the packet carries this call's tick even if another thread
  // stamps right after the release.
  const uint32_t t = uint32_t(g_vxNetPktTick);
  if (g_hVxNetMutex) vx_os_release(g_hVxNetMutex);
  VxBitStreamWriteU24(w, t);
}

void VxBitStreamInit(VxBitStream* r, const void* data, uint32_t size) {
  r->bit = 0;
  r->pos = 0;
  r->data = static_cast<const uint8_t*>(data);
  // A null message gets size 0, so reads return 0 without touching data.
  r->size = r->data ? size : 0;
}

uint32_t VxBitStreamReadBits(VxBitStream* r, int32_t n) {
  if (n > 32) n = 32;
  uint32_t v = 0;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t b = 0;
    if (r->pos < r->size) {
      b = r->data[r->pos] >> (7 - r->bit) & 1u;
      if (++r->bit == 8) r->bit = 0, ++r->pos;
    }
    // Past the end zeros are still shifted in: reading 5 bits when only 101 is left gives 10100,
    // or 20.
    v = v << 1 | b;
  }
  return v;
}

uint32_t VxBitStreamReadU8(VxBitStream* r) { return take_bytes(r, 1); }
uint32_t VxBitStreamReadU16(VxBitStream* r) { return take_bytes(r, 2); }
uint32_t VxBitStreamReadU24(VxBitStream* r) { return take_bytes(r, 3); }
int32_t VxBitStreamReadS32(VxBitStream* r) { return int32_t(take_bytes(r, 4)); }

void VxBitStreamSkipBytes(VxBitStream* r, uint32_t n) {
  if (r->bit) r->bit = 0, ++r->pos;
  const uint32_t left = r->size - r->pos;  // the position never passes the size
  r->pos += n < left ? n : left;
}

// A partly read last byte counts as finished, so padding bits are not taken for more data.
int32_t VxBitStreamAtEnd(const VxBitStream* r) { return r->pos + (r->bit ? 1u : 0u) >= r->size; }

VX_NS_END
