// Texture loads and the streaming of the track's animated textures.
#include "gamea/engine/vx_tex.h"

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/console/hlv_vi.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_fatal.h"
#include "gamea/engine/vx_track.h"

// Turns texture records into load commands and keeps the track's changing textures up to date from
// the cartridge. VxTexLoad reads one record, loads its texels in 16-bit units through tile 7, and
// describes them on tile 0 with sizes from mask_bits. VxTexAnimUpdate goes through the track's
// table, picks a frame or palette for a record and hands the reads to stream. It compares
// D_8028AA84 with D_8028AA88, the value kept from the last update, to reload weather-dependent
// data only on a change.
HLV_BEGIN

namespace {

// Mask bits of a size; false (with the message) for sizes past 1024 or 0.
bool size_bits(s32 size, s32* bits) {
  // The least power of two that holds the size counts: 32 gives 5, 33 gives 6 and 1 gives 0.
  const s32 n = size - 1;
  if (n < 0 || n >= 1024) {
    VxFatalf("ERROR: unhandled texture size: %d", n);
    return false;
  }
  s32 b = 0;
  while ((1 << b) < size) ++b;
  *bits = b;
  return true;
}

// A size that cannot be handled counts as 0 bits, so the load is still emitted.
s32 mask_bits(s32 size) {
  s32 b = 0;
  return size_bits(size, &b) ? b : 0;
}

// One animation frame: {time in game milliseconds, texel ROM offset,
// palette ROM offset}.
struct anim_frame {
  s32 time, tex, pal;
};
anim_frame frame_at(const u8* frames, u32 i) {
  const u8* f = frames + 12 * i;
  return {s32(hlv_be32(f)), s32(hlv_be32(f + 4)), s32(hlv_be32(f + 8))};
}

// Starts a cartridge read into the image; a destination outside it is skipped.
void stream(u32 dst, u32 rom, u32 len) {
  void* p = hlv_rdram_span(dst, len);
  if (!p) return;
  hlv_rom_load(VxRomDmaSlot(), 0, 0, rom, p, len, &D_80319F88);
}

}  // namespace

void VxTexSizeBits(s32 size, s32* scale, s32* bits) {
  *scale = 0xFFFF;
  size_bits(size, bits);
}

void VxTexLoad(s32 index, const void* table) {
  const u8* t = static_cast<const u8*>(table);
  if (index < 0 || t < hlv_rdram || t >= hlv_rdram + HLV_RDRAM_SIZE) return;
  // Computed in 64 bits, so a large index cannot wrap round and pass the bounds test.
  const u64 off = u64(t - hlv_rdram) + u64(VX_TEX_REC) * u32(index);
  if (off + VX_TEX_REC > HLV_RDRAM_SIZE) return;
  const u8* rec = hlv_rdram + off;
  const u32 texels = hlv_be32(rec + VX_TEX_TEXELS), palette = hlv_be32(rec + VX_TEX_PALETTE);
  const s32 w = hlv_be16(rec + VX_TEX_W), h = hlv_be16(rec + VX_TEX_H);
  const s32 bw = mask_bits(w), bh = mask_bits(h);
  const u8 fmt = rec[VX_TEX_FORMAT];
  const u32 masks = u32(bh) << 14 | u32(bw) << 4;
  VxEmit(0xE8000000u, 0);
  VxEmit(0xFD100000u, texels);
  VxEmit(0xF5100000u, 0x07000000u | masks);
  VxEmit(0xE6000000u, 0);
  u32 format, size, pal = 0;
  const s64 n = s64(w) * h;  // up to 65535 x 65535 in a damaged record
  // The last unit is capped at 2047, because 2048 units of 16 bits fill the 4096 bytes of texture
  // memory.
  auto loadblock = [](s64 last) { VxEmit(0xF3000000u, 0x07000000u | u32(last < 2047 ? last : 2047) << 12); };
  switch (fmt & 0xF) {
    case 1:
      // Four 4-bit texels share a unit: 64 x 64 is 4096 texels, 1024 units, so the last is 1023.
      loadblock((n + 3) / 4 - 1);
      VxEmit(0xE6000000u, 0);
      VxEmit(0xFD100000u, palette);
      VxEmit(0xE8000000u, 0);
      // The palette goes to 0x1F0 = 256 + 15 * 16, which is palette 15, the one pal selects for
      // tile 0 below.
      VxEmit(0xF50001F0u, 0x07000000u);
      VxEmit(0xE6000000u, 0);
      VxEmit(0xF0000000u, 0x0703C000u);
      VxEmit(0xE7000000u, 0);
      VxEmit(0xBA000E02u, 0x00008000u);
      format = 2, size = 0, pal = 15;
      break;
    case 4:
      loadblock((n + 1) / 2 - 1);
      VxEmit(0xBA000E02u, 0);
      format = 4, size = 1;
      break;
    default:
      loadblock(n - 1);
      VxEmit(0xBA000E02u, 0);
      format = 0, size = 2;
      break;
  }
  // Row length in 64-bit words, rounded up and already shifted to bit 9. A width of 20 at size 0
  // is 80 bits: 640 + 504 = 1144, masked to 1024, which is 2 words.
  const u32 line = ((u32(w) << (size + 2)) * 8 + 504) & 0x3FE00;
  const u32 cmt = (fmt >> 4 & 1) << 1 | (fmt >> 6 & 1), cms = (fmt >> 5 & 1) << 1 | (fmt >> 7 & 1);
  VxEmit(0xF5000000u | format << 21 | size << 19 | line, pal << 20 | cmt << 18 | cms << 8 | masks);
  // Whole texels become quarter texels plus half a texel: 31 gives 126, or 31.5. The record keeps
  // t before s, so the pairs are swapped in the command.
  auto fx = [&](u32 off) { return (u32(hlv_be16(rec + off)) * 4 + 2) & 0xFFF; };
  VxEmit(0xF2000000u | fx(VX_TEX_TILE + 2) << 12 | fx(VX_TEX_TILE), fx(VX_TEX_TILE + 6) << 12 | fx(VX_TEX_TILE + 4));
  VxEmit(0xBB000001u, 0xFFFFFFFFu);
}

void VxTexAnimUpdate() {
  const s32 kind3 = D_8028AA84;
  const u8* hdr = static_cast<const u8*>(hlv_rdram_span(VX_TRACK_HDR, VX_TRACK_HDR_BYTES));
  const s32 count = s32(hlv_be32(hdr + VX_TRACK_TEX_COUNT));
  const u32 table = hlv_be32(hdr + VX_TRACK_TEX_TABLE);
  const u8* recs = count > 0 ? static_cast<const u8*>(hlv_rdram_span(table, VX_TEX_REC * u32(count))) : nullptr;
  // A larger count cannot fit in RAM, and its byte size could have wrapped in the span check
  // above.
  if (count > s32(u32(HLV_RDRAM_SIZE) / VX_TEX_REC)) recs = nullptr;
  for (s32 i = 0; recs && i < count; ++i) {
    const u8* rec = recs + VX_TEX_REC * i;
    const u32 texels = hlv_be32(rec + VX_TEX_TEXELS);
    if (!texels) continue;
    const u8 fmt = rec[VX_TEX_FORMAT];
    s32 paloff;
    if (rec[VX_TEX_FLAGS] & VX_TEX_ANIMATED) {
      const u32 anim = hlv_be32(rec + VX_TEX_ANIM);
      const u8* head = static_cast<const u8*>(hlv_rdram_span(anim, 8));
      if (!head) continue;
      const u32 frames = hlv_be16(head + 2);
      const u8* f = static_cast<const u8*>(hlv_rdram_span(anim + 8, 12 * frames));
      if (!f || frames == 0) continue;
      anim_frame cur;
      s32 tex;
      // Two frames with a first time of -1 are a weather pair, not a timed animation: frame 0
      // serves kind 3 and frame 1 the rest, loaded only when the flag changes.
      if (frames == 2 && frame_at(f, 0).time == -1) {
        if (kind3 == D_8028AA88) continue;
        cur = frame_at(f, kind3 ? 0 : 1);
        tex = kind3 ? cur.tex : -1;
      } else {
        if (D_8026FF10) continue;
        const s32 track = D_8028B940;
        const bool steps = frames > 1 && (!kind3 || track == 2 || track == 7 || (fmt & 0xF) != 0xB);
        u32 j = 0;
        if (steps) {
          // With times 0, 100, 200 and 300 the period is 300. A clock of 750 gives t = 150, the
          // first later time is 200, and frame 1 is shown. The last frame then only marks the end
          // of the loop.
          const s64 period = s64(frame_at(f, frames - 1).time) - frame_at(f, 0).time;
          const s64 t = period ? s64(D_8028AAD4) % period : s64(D_8028AAD4);
          j = frames - 1;
          for (u32 k = 1; k < frames; ++k)
            if (frame_at(f, k).time > t) {
              j = k - 1;
              break;
            }
        }
        cur = frame_at(f, j);
        tex = cur.tex;
      }
      // An 18-bit count: flag bits 01 over a low half of 0 make 65536 bytes.
      const u32 bytes = u32(rec[VX_TEX_FLAGS] & 3) << 16 | hlv_be16(rec + VX_TEX_BYTES);
      if (bytes && tex != -1) stream(texels, u32(tex) + D_8028A880, bytes);
      paloff = cur.pal;
    } else {
      if (D_8028AA88 == kind3) continue;
      paloff = s32(hlv_be16(rec + VX_TEX_PALROM) & 0xFFF) * 32;
    }
    const u32 palette = hlv_be32(rec + VX_TEX_PALETTE);
    // 16 colours of two bytes for format 1, otherwise 256.
    if (palette && paloff != -1) stream(palette, u32(paloff) + D_8028A880, (fmt & 0xF) == 1 ? 32 : 512);
  }
  // Stored after the loop, since the records above compare against the old value.
  D_8028AA88 = kind3;
}

HLV_END
