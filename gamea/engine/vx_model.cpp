// Car and generic models: loading from the cartridge, relocation in place,
// and the car paint.
#include "gamea/engine/vx_model.h"

#include <cstring>

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_fatal.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"

HLV_BEGIN

namespace {

// A span of a model's block: n bytes at offset off, or null.
u8* in_block(u8* block, u32 size, u32 off, u64 n) {
  if (off > size || n > size - off) return nullptr;
  return block + off;
}

// The block's bytes that a console address names, n of them, or null.
u8* named(u8* block, u32 size, u32 addr, u64 n) {
  const u32 base = hlv_addr32(block);
  return addr - base < size ? in_block(block, size, addr - base, n) : nullptr;
}

// The car-kind record, or null for a kind outside the table.
u8* kind_rec(s32 kind) {
  return kind >= 0 && kind < s32(VX_KINDS) ? hlv_ptr32_as<u8>(VX_KIND_TABLE + VX_KIND_REC * u32(kind)) : nullptr;
}
s32& kind_s32(u8* rec, u32 off) { return *reinterpret_cast<s32*>(rec + off); }

// The car model slot's block, or null.
u8* slot_block(s32 slot) {
  if (slot < 0 || slot >= s32(VX_CAR_SLOTS)) return nullptr;
  return static_cast<u8*>(hlv_rdram_span(VX_CAR_SLOT0 + u32(slot) * VX_CAR_SLOT, VX_CAR_SLOT));
}

// Reads the kind's unpacked size from the cartridge, stores it and reports
// it; 0 when the model does not fit a slot.
u32 car_size(s32 kind, u8* rec) {
  const u32 rom = u32(kind_s32(rec, VX_KIND_ROM));
  const u32 size = VxRomReadSize(rom);
  kind_s32(rec, VX_KIND_SIZE) = s32(size);
  hlv_log("Loading car %d (%d / %d)\n", kind, s32(size), s32(VX_CAR_SLOT));
  if (size > VX_CAR_SLOT) {
    VxFatalf("Car %d too big (%d vs. %d)", kind, s32(size), s32(VX_CAR_SLOT));
    return 0;
  }
  return size;
}

// ---- car models ----
struct car_rebase {
  u8* block;
  u32 d;
  void word(u8* p) const { VxDlRebaseWord(p, VX_CAR_SLOT0, VX_CAR_SLOT0 + VX_CAR_SLOT, VX_CAR_SLOT0 + d); }
  void word_at(u32 off) const { word(block + off); }
  // A display-list word: moved, then the list it names walked inside the slot.
  void list(u32 off) const {
    word_at(off);
    u8* l = named(block, VX_CAR_SLOT, hlv_be32(block + off), 8);
    if (l) VxDlRebase(l, block + VX_CAR_SLOT, VX_CAR_SLOT0, VX_CAR_SLOT0 + VX_CAR_SLOT, VX_CAR_SLOT0 + d);
  }
};

// The material entry of a car model, or null (index past the count, table
// outside the image).
u8* material(const u8* model, u32 index) {
  if (index >= hlv_be32(model + VX_CM_MATERIALS)) return nullptr;
  const u64 at = u64(hlv_be32(model + VX_CM_MAT_TABLE)) + u64(VX_MAT_REC) * index;
  if (at > 0xFFFFFFFFu) return nullptr;
  return static_cast<u8*>(hlv_rdram_span(u32(at), VX_MAT_REC));
}
// Its palette (n bytes) when it is colour-indexed, or null.
u8* paint_palette(const u8* model, u32 index, u32 n) {
  const u8* m = material(model, index);
  if (!m || (m[32] & 15) != 1) return nullptr;
  return static_cast<u8*>(hlv_rdram_span(hlv_be32(m + 4), n));
}

// ---- generic models ----
struct gen_rebase {
  u8* block;
  u32 size;
  u32 to;
  void word(u8* p) const { VxDlRebaseWord(p, 0, VX_GENERIC_SPLIT, to); }
  // The relocated address of a word, then the n bytes it names in the block.
  u8* follow(u8* p, u32 n) const {
    word(p);
    return named(block, size, hlv_be32(p), n);
  }
};

// Relocates the animation table and its channels. The animation writes each
// channel's record and vertices, so a table, channel or vertex run outside
// the model is dropped (the table word or the channel's entry cleared), as is
// a channel whose keys run past the model.
void anim_rebase(const gen_rebase& r) {
  u8* m = r.block;
  u8* tab = r.follow(m + VX_MD_ANIM, 4);
  const u32 count = tab ? hlv_be32(tab) : 0;
  if (!tab || !named(m, r.size, hlv_be32(m + VX_MD_ANIM), 4 + u64(count) * 4)) {
    VxFatalf("ERROR: model animation table (%u channels) past the model", count);
    hlv_put_be32(m + VX_MD_ANIM, 0);
    return;
  }
  for (u32 c = 0; c < count; ++c) {
    u8* entry = tab + 4 + 4 * c;
    u8* ch = r.follow(entry, VX_CH_KEY0);
    if (!ch) {
      VxFatalf("ERROR: animation channel %u outside the model", c);
      hlv_put_be32(entry, 0);
      continue;
    }
    r.word(ch + VX_CH_VTX);
    r.word(ch + VX_CH_SECOND);
    const u32 keys = hlv_be32(ch + VX_CH_KEYS);
    if (!named(m, r.size, hlv_addr32(ch), VX_CH_KEY0 + u64(keys) * 4)) {
      VxFatalf("ERROR: animation channel %u: %u keys past the model", c, keys);
      hlv_put_be32(entry, 0);
      continue;
    }
    const u32 verts = hlv_be32(ch + VX_CH_VERTS);
    if (verts && !named(m, r.size, hlv_be32(ch + VX_CH_VTX), u64(verts) * 16)) {
      VxFatalf("ERROR: animation channel %u: %u vertices outside the model", c, verts);
      hlv_put_be32(entry, 0);
      continue;
    }
    for (u32 k = 0; k < keys; ++k) r.word(ch + VX_CH_KEY0 + 4 * k);
  }
}

void generic_rebase(u8* m, u32 size) {
  if (size < VX_MD_PART0) return;
  const gen_rebase r{m, size, hlv_addr32(m)};
  if (hlv_be32(m + VX_MD_ANIM)) anim_rebase(r);
  const u32 parts = hlv_be32(m + VX_MD_PARTS);
  if (u64(parts) * VX_MD_PART > size - VX_MD_PART0) {
    VxFatalf("ERROR: model parts (%u) past the model", parts);
    return;
  }
  for (u32 j = 0; j < parts; ++j) {
    u8* e = m + VX_MD_PART0 + VX_MD_PART * j;
    if (!hlv_be32(e + VX_PART_DL)) continue;  // no list
    u8* l = r.follow(e + VX_PART_DL, 8);
    if (l) VxDlRebase(l, m + size, 0, VX_GENERIC_SPLIT, r.to);
  }
}

// The bytes from a console address to the image's end, or 0.
u32 room_at(u32 addr) {
  if (!hlv_rdram_span(addr, 1)) return 0;
  return HLV_RDRAM_SIZE - (addr & (HLV_RDRAM_SIZE - 1));
}

}  // namespace

void VxDlRebaseWord(u8* p, u32 lo, u32 hi, u32 to) {
  const u32 w = hlv_be32(p);
  if (w >= lo && w < hi) hlv_put_be32(p, w - lo + to);
}

void VxDlRebase(u8* list, const u8* end, u32 lo, u32 hi, u32 to) {
  for (u8* c = list; c + 8 <= end; c += 8) {
    const u8 op = c[0];
    if (op == 0xB8) return;
    if (op == 0x04 || op == 0xFD) VxDlRebaseWord(c + 4, lo, hi, to);
  }
}

void VxCarModelInstall(s32 slot, s32 kind, const void* source) {
  u8* block = slot_block(slot);
  u8* rec = kind_rec(kind);
  if (!block || !rec) return;
  if (source) {
    const u32 size = u32(kind_s32(rec, VX_KIND_SIZE));
    if (size > VX_CAR_SLOT) {
      VxFatalf("Car %d too big (%d vs. %d)", kind, s32(size), s32(VX_CAR_SLOT));
      return;
    }
    std::memmove(block, source, size);
  } else {
    const u32 size = car_size(kind, rec);
    if (!size || VxRomUnpack(block, u32(kind_s32(rec, VX_KIND_ROM)), nullptr) != size) return;
  }
  VxEntRebaseModel(block);
  D_8031B238[slot] = kind;
}

void VxCarModelLoad(void* buffer, s32 kind) {
  u8* rec = kind_rec(kind);
  if (!rec || !buffer) return;
  if (car_size(kind, rec)) VxRomUnpack(buffer, u32(kind_s32(rec, VX_KIND_ROM)), nullptr);
}

s32 VxCarModelPresent(s32 kind) {
  const u8* rec = kind_rec(kind);
  return rec && kind_s32(const_cast<u8*>(rec), VX_KIND_PRESENT) != 0;
}

void VxEntRebaseModel(void* model) {
  u8* block = static_cast<u8*>(model);
  if (!hlv_rdram_span(hlv_addr32(block), VX_CAR_SLOT)) return;
  const car_rebase r{block, hlv_addr32(block) - VX_CAR_SLOT0};
  for (u32 i = 0; i < 3; ++i) {
    for (u32 j = 0; j < 10; ++j) r.list(VX_CM_LISTS + 40 * i + 4 * j);
    for (u32 k = 0; k < 3; ++k)
      if (hlv_be32(block + VX_CM_OPT_LISTS + 12 * i + 4 * k)) r.list(VX_CM_OPT_LISTS + 12 * i + 4 * k);
  }
  r.word_at(VX_CM_MAT_TABLE);
  r.word_at(VX_CM_PTR_A);
  r.word_at(VX_CM_PTR_B);
  const u32 count = hlv_be32(block + VX_CM_MATERIALS);
  u8* mats = named(block, VX_CAR_SLOT, hlv_be32(block + VX_CM_MAT_TABLE), 0);
  for (u32 e = 0; mats && e < count; ++e) {
    u8* m = named(block, VX_CAR_SLOT, hlv_be32(block + VX_CM_MAT_TABLE) + VX_MAT_REC * e, VX_MAT_REC);
    if (!m) {
      VxFatalf("ERROR: car materials (%u) past the model", count);
      break;
    }
    r.word(m);
    r.word(m + 4);
  }
  r.word_at(VX_CM_TABLE12);
  u8* t = named(block, VX_CAR_SLOT, hlv_be32(block + VX_CM_TABLE12), 48);
  for (u32 k = 0; t && k < 12; ++k) r.word(t + 4 * k);
}

void VxEntPaintTexture(void* model, s32 r, s32 g, s32 b) {
  const u8* m = static_cast<const u8*>(model);
  if (!hlv_rdram_span(hlv_addr32(m), VX_CM_TABLE12)) return;
  r &= 31, g &= 31, b &= 31;
  const u16 full = u16(r << 11 | g << 6 | b << 1);
  const u16 shade = u16((r >> 1) << 11 | (g >> 1) << 6 | (b >> 1) << 1);
  for (u32 i = 0; i < 12; ++i) {
    u8* pal = paint_palette(m, m[VX_CM_PAINT + i], 4);
    if (!pal) continue;
    hlv_put_be16(pal, u16(full | (hlv_be16(pal) & 1)));
    hlv_put_be16(pal + 2, u16(shade | (hlv_be16(pal + 2) & 1)));
  }
}

void VxCarColourFromModel(VxVehicle* car, const void* model) {
  const u8* m = static_cast<const u8*>(model);
  if (!hlv_rdram_span(hlv_addr32(m), VX_CM_TABLE12)) return;
  const u8* pal = paint_palette(m, m[VX_CM_PAINT + 2], 2);
  if (!pal) return;
  const u8 h = pal[0], l = pal[1];
  u8* c = car->rgb;
  c[0] = u8((h & 0xF8) | (h >> 5));
  c[1] = u8(((h & 7) << 5) | ((l >> 6) << 3) | (h & 7));
  c[2] = u8((((l >> 1) << 3) & 0xFF) | ((l >> 3) & 7));
}

void VxModelRebase(void* model) {
  const u32 addr = hlv_addr32(model);
  if (const u32 room = room_at(addr)) generic_rebase(static_cast<u8*>(model), room);
}

void VxModelRebaseIn(void* model, u32 size) {
  if (size && hlv_rdram_span(hlv_addr32(model), size)) generic_rebase(static_cast<u8*>(model), size);
}

u32 VxModelLoad(u32 buffer, u32 rom) {
  u8* dst = static_cast<u8*>(hlv_rdram_span(buffer, 1));
  if (!dst) return 0;
  const u32 size = VxRomUnpack(dst, rom, nullptr);
  if (size) generic_rebase(dst, size);
  return size;
}

u32 VxModelReadRaw(u32 buffer, u32 start, u32 end) {
  u8* dst = end > start ? static_cast<u8*>(hlv_rdram_span(buffer, end - start)) : nullptr;
  if (!dst) return 0;
  VxRomRead(dst, start, end - start);
  generic_rebase(dst, end - start);
  return end - start;
}

HLV_END
