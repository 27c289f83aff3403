// The paint descriptor's checks and the decal load's merge on fuzzer bytes:
// the first 0x3000 bytes are a car model laid into model slot 0 (its paint
// descriptor first, addresses as for that slot), the rest a decal note. When
// the check passes, every slot's texels, palette and mask lie in console
// memory within their bounds and the note holds them all; each slot is then
// merged from its part of the note, and only the slots' texel spans change.
// A flood fill on one slot's canvas follows (byte 0 picks it).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gamea/engine/vx_cardraw.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/frontend/vx_paint.h"

using namespace HLV_NS;

namespace {

constexpr u32 kSlot0 = 0x803C8000, kCar = 0x3000;

std::vector<u8> s_before(HLV_RDRAM_SIZE), s_scratch(VX_DECAL_BYTES);

bool inside(const void* p, u64 n) {
  const u8* b = static_cast<const u8*>(p);
  return b >= hlv_rdram && n <= HLV_RDRAM_SIZE && u64(b - hlv_rdram) + n <= HLV_RDRAM_SIZE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = (hlv_addr_init(), true);
  (void)once;
  std::memset(hlv_rdram, 0, HLV_RDRAM_SIZE);
  std::memcpy(hlv_ptr32(kSlot0), data, size < kCar ? size : kCar);
  std::vector<u8> note(VX_DECAL_NOTE, 0);
  if (size > kCar) std::memcpy(note.data(), data + kCar, size - kCar < note.size() ? size - kCar : note.size());
  if (!vx_decal_check(kSlot0)) return 0;

  u64 total = 0;
  vx_decal d[VX_DECALS]{};
  for (s32 s = 0; s < VX_DECALS; ++s) {
    if (!vx_decal_get(kSlot0, s, &d[s])) std::abort();
    const u32 rows = vx_decal_rows(s, d[s].h), bytes = vx_decal_note_size(s, d[s].w, d[s].h);
    if (d[s].w % 16 || d[s].w / 2 * d[s].h > VX_DECAL_BYTES || bytes > VX_DECAL_BYTES) std::abort();
    if (!inside(d[s].texels, bytes) || !inside(d[s].palette, VX_DECAL_PALETTE)) std::abort();
    if (d[s].mask && !inside(d[s].mask, u64((d[s].w + 7) / 8) * rows)) std::abort();
    total += bytes;
  }
  if (total + VX_DECAL_PALETTE > VX_DECAL_NOTE) std::abort();
  for (s32 k = 0; k < 2; ++k)
    if (!inside(vx_decal_body_palette(kSlot0, k), VX_DECAL_PALETTE)) std::abort();
  vx_decal none{};
  if (vx_decal_get(kSlot0, -1, &none) || vx_decal_get(kSlot0, VX_DECALS, &none)) std::abort();

  std::memcpy(s_before.data(), hlv_rdram, HLV_RDRAM_SIZE);
  size_t at = 0;
  for (s32 s = 0; s < VX_DECALS; ++s) {
    vx_decal_merge(d[s].texels, note.data() + at, d[s].mask, d[s].w, vx_decal_rows(s, d[s].h));
    at += vx_decal_note_size(s, d[s].w, d[s].h);
  }
  for (s32 s = 0; s < VX_DECALS; ++s) {
    const size_t off = size_t(d[s].texels - hlv_rdram);
    std::memcpy(s_before.data() + off, d[s].texels, vx_decal_note_size(s, d[s].w, d[s].h));
  }
  if (std::memcmp(s_before.data(), hlv_rdram, HLV_RDRAM_SIZE)) std::abort();

  // A fill on the slot's canvas, seeded at its middle.
  D_8028AB08 = kSlot0;
  D_8028DB84[0] = s_scratch.data();
  D_8028D470 = {80, 60, 480, 260};
  D_8028DAC0 = 0;
  D_8028DB58 = u8(size ? data[0] >> 4 : 3);
  const s32 s = size ? data[0] % VX_DECALS : 2;
  vx_paint_point_at(s);
  const VxPaintRect& r = D_8028DB94;
  VxPaintFloodFill(r.x + r.w / 2, r.y + r.h / 2);
  return 0;
}
