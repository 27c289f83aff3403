// The PAL/Japan build's Japanese glyph cache: slots assigned while a frame is
// built, bitmaps fetched from the cartridge at the frame end.
#include "gamea/engine/vx_text.h"

#include "gamea/console/hlv_rom.h"

#include <cstring>

// Gives each Japanese glyph byte printed in a frame a slot in a fixed bitmap cache, then fills the
// slots from the cartridge. VxJpGlyphReset must run first, VxJpGlyphSlot hands out addresses whose
// bitmaps may arrive later, and VxJpGlyphLoad fetches only glyphs whose slot held another byte.
HLV_BEGIN

#if HLV_JPN

namespace {
// The last slot stays blank: glyphs beyond the cache draw from it.
u32 blank_slot() { return u32(jpn_D_8028DF5C) - 1; }
bool cache_sane() {
  const s32 n = jpn_D_8028DF5C;
  return n >= 2 && n <= 255 && hlv_rdram_span(jpn_D_8028DF54 + VX_JP_SLOT, VX_JP_SLOT * u32(n));
}
}  // namespace

void VxJpGlyphReset() {
  std::memset(jpn_D_80352058, 0, 256);
  const u32 base = (VX_JP_CACHE + 7) & ~7u;
  const u32 count = (VX_JP_CACHE_END - base) / VX_JP_SLOT;
  jpn_D_8028DF5C = s32(count);
  jpn_D_8028DF58 = base + VX_JP_SLOT * count;
  // Slot 0 means none assigned, so numbering starts at 1 and the base lies one slot below the
  // cache. The byte each assignable slot holds is kept, letting a repeated glyph skip its reload.
  jpn_D_8028DF50 = 1;
  jpn_D_8028DF54 = base - VX_JP_SLOT;
  std::memset(hlv_rdram_span(jpn_D_8028DF54 + VX_JP_SLOT * blank_slot(), VX_JP_SLOT), 0, VX_JP_SLOT);
  jpn_D_80351F50[blank_slot()] = 0;
}

u32 VxJpGlyphSlot(s32 b) {
  u8& slot = jpn_D_80352058[b & 0xFF];
  if (!slot && cache_sane() && jpn_D_8028DF50 >= 1 && u32(jpn_D_8028DF50) < blank_slot()) slot = u8(jpn_D_8028DF50++);
  return jpn_D_8028DF54 + VX_JP_SLOT * (slot ? slot : blank_slot());
}

void VxJpGlyphLoad() {
  if (!cache_sane()) return;
  u8* table = jpn_D_80352258;
  if (!jpn_D_8028DF60) {
    VxRomRead(table, VX_JP_ROM, 4 * VX_JP_WORDS);
    jpn_D_8028DF60 = 1;
  }
  for (u32 i = 0; i < 256; ++i) {
    const u32 b = jpn_D_80352058[i];
    if (!b || b >= blank_slot() || jpn_D_80351F50[b] == i) continue;
    jpn_D_80351F50[b] = u8(i);
    u8* slot = static_cast<u8*>(hlv_rdram_span(jpn_D_8028DF54 + VX_JP_SLOT * b, VX_JP_SLOT));
    std::memset(slot, 0, VX_JP_SLOT);
    if (i + 1 >= VX_JP_WORDS) continue;  // no offset pair: stays blank
    // A negative offset marks an unpacked glyph, and the next entry's magnitude ends it: -1000
    // then 1500 copies 500 bytes from 1000.
    s64 f = s32(hlv_be32(table + 4 * i)), g = s32(hlv_be32(table + 4 * (i + 1)));
    if (g < 0) g = -g;
    const bool plain = f < 0;
    if (plain) f = -f;
    const s64 len = g - f;
    if (len <= 0 || len > VX_JP_SLOT) continue;
    if (plain) {
      VxRomRead(slot, u32(VX_JP_ROM + f), u32(len));
      continue;
    }
    u8* scratch = jpn_D_803525A0;
    VxRomRead(scratch, u32(VX_JP_ROM + f), u32(len));
    const u32 head = hlv_be32(scratch);
    std::memcpy(scratch, &head, 4);
    if (VxRlePlanesUnpack(slot, VX_JP_SLOT, scratch, 1, s32(len)) < 0) std::memset(slot, 0, VX_JP_SLOT);
  }
  // Slots not assigned this frame forget their byte, so a later use reloads them.
  for (s32 b = jpn_D_8028DF50; b >= 1 && b < jpn_D_8028DF5C; ++b) jpn_D_80351F50[b] = 0;
}

#endif

HLV_END
