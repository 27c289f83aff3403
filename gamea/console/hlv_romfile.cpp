// The DMA ring and the plain loaders: every cartridge read is split into
// requests of at most 4,096 bytes on a ring of 32 I/O messages, whose
// completions arrive on the cartridge I/O queue.
#include <cstdio>
#include <cstdlib>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/console/hlv_vi.h"

HLV_BEGIN

namespace {

// The ring's index and count are console globals: out of range, the ring was
// overwritten, and no slot or wait derived from them can be trusted.
void ring_check() {
  const s32 last = D_80272D40, busy = D_80272D44;
  if (last >= 0 && last < s32(HLV_DMA_SLOTS) && busy >= 0 && busy <= s32(HLV_DMA_SLOTS)) return;
  std::fprintf(stderr, "hlv: DMA ring at %08X is damaged (last slot %d, outstanding %d)\n",
               hlv_addr32(&D_80272D40), last, busy);
  std::abort();
}

}  // namespace

hlv_io_mesg* VxRomDmaSlot() {
  ring_check();
  if (D_80272D44 == s32(HLV_DMA_SLOTS)) hlv_mq_recv(&D_80319F88, nullptr, 1);
  else D_80272D44++;
  D_80272D40 = (D_80272D40 + 1) % s32(HLV_DMA_SLOTS);
  return &D_8031A020[D_80272D40];
}

void VxRomWaitAll() {
  ring_check();
  while (D_80272D44 > 0) {
    hlv_mq_recv(&D_80319F88, nullptr, 1);
    D_80272D44--;
  }
}

void VxRomRead(void* dst, u32 off, u32 len) {
  u8* p = static_cast<u8*>(dst);
  for (; len > HLV_DMA_MAX; len -= HLV_DMA_MAX, off += HLV_DMA_MAX, p += HLV_DMA_MAX)
    hlv_rom_load(VxRomDmaSlot(), 0, 0, off, p, HLV_DMA_MAX, &D_80319F88);
  hlv_rom_load(VxRomDmaSlot(), 0, 0, off, p, len, &D_80319F88);
  VxRomWaitAll();
}

namespace {

u32 word_at(u32 off, u32* buf) {
  hlv_rom_load(VxRomDmaSlot(), 0, 0, off, buf, 4, &D_80319F88);
  VxRomWaitAll();
  *buf = hlv_be32(reinterpret_cast<const u8*>(buf));
  return *buf;
}

}  // namespace

u32 VxRomReadWord(u32 off) { return word_at(off, &D_8031B330); }

u32 VxRomReadSize(u32 off) { return word_at(off + 4, &D_8031B328); }

void VxRomFileLoad(VxRomFile* file, VxRomAlloc alloc) {
  const u32 n = file->end - file->start;
  file->addr = alloc(n);
  u8* dst = static_cast<u8*>(hlv_rdram_span(file->addr, n));
  if (dst) VxRomRead(dst, file->start, n);
  else std::fprintf(stderr, "hlv: cartridge file %08X..%08X does not fit at %08X\n", file->start, file->end, file->addr);
}

void VxRomFileUnpack(VxRomFile* file, VxRomAlloc alloc) {
  const u32 n = VxRomReadSize(file->start);
  file->addr = alloc(n);
  u8* dst = file->addr ? static_cast<u8*>(hlv_rdram_span(file->addr, n)) : nullptr;
  if (dst) VxRomUnpack(dst, file->start, nullptr);
  else std::fprintf(stderr, "hlv: packed file at %08X does not fit at %08X\n", file->start, file->addr);
}

void VxStreamInit(VxRomStream* stream, void* buf) {
  stream->cursor = 0;
  stream->buf = hlv_addr32(buf);
}

HLV_END
