// Car model files and texture records.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "gameb/platform/chkfile.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/platform/fixup.h"
#include "gameb/platform/shell.h"
#include "gameb/render/tex.h"
#include "gameb/scene/scene.h"

// Reads a car model file into its slot, checks its first word and converts the console image
// inside it for the host, then adjusts two palettes by the weather. VxSub10037740 loads the slot
// and hands it to VxRcaFixup, which sets the image bases first because the pointer and bounds
// helpers work against them. Texture records go through VxRcaFixupRecord, which also copies texels
// and palettes when g_vx675540 is set. Swaps happen in place, so an image may pass through only
// once: a second pass would turn the words back.
VX_NS_BEGIN

char s_VxCarDir[32];
char g_aVxCarModelName[VX_CAR_MODELS][16];
char s_VxCarExt[8];
uint32_t g_vxCarMagic;
char s_VxBadCarFile[64];
uint8_t* g_pVxCarModelTable;
uint8_t g_aVxRcaScratch[32];
uint8_t* g_pVxCarModelCur;
int32_t g_vxCarModelIndex;

namespace {
constexpr auto ld32 = vx_ld32;
constexpr auto st32 = vx_st32;
// The swap has to come first, since VxSegPtrFixup compares a host-order word with the console
// base.
void swap_ptr(uint8_t* p) {
  VxSwapU32Array(p, 1);
  VxSegPtrFixup(p);
}
uint16_t ld16(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}
void st16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }

// Bits 24 to 27 equal to 1 mean 16 two-byte entries; other values take 512 bytes. Flags 0x01000000
// give 32, 0x02000000 give 512.
uint32_t palette_bytes(uint32_t flags) { return (flags >> 24 & 15) == 1 ? 32 : 512; }

// Copies n bytes from blob + off to the handle's address when both lie inside the image.
void blob_copy(uint32_t dst_handle, uint32_t off, uint32_t n) {
  uint8_t* dst = vx_seg_at(dst_handle, n);
  // The length is compared with what remains after off, so off + n cannot wrap: in a blob of 100
  // bytes, off 90 with n 20 is refused because only 10 remain.
  if (!dst || !g_vxRcaBlob || off > g_vxRcaBlobSize || n > g_vxRcaBlobSize - off) return;
  memmove(dst, g_vxRcaBlob + off, n);
}

// The car image's texture records: aligned and wholly inside the image, else none.
uint8_t* car_records(uint8_t* img, int32_t* count) {
  const int32_t t = int32_t(ld32(img + 16));
  // The product is 64-bit so that a huge count cannot wrap into a small size that would pass the
  // bounds test.
  uint8_t* rec = t > 0 ? vx_seg_at(ld32(img + 20), uint64_t(t) * VX_TEX_REC) : nullptr;
  *count = rec && reinterpret_cast<uintptr_t>(rec) % 4 == 0 ? t : 0;
  // Null and a count of 0 go together, so callers need only test an index against the count before
  // using the records.
  return *count ? rec : nullptr;
}

// The record's palette of 16 entries, or null.
uint8_t* palette16(uint8_t* rec) { return vx_seg_at(ld32(rec + 4), 32); }

// Light variants: entries 6..15; 0 stands for L and 1 for K (by the weather).
const uint16_t k_variant[4][10] = {
    {0x31C6, 0x4192, 0, 0x01A0, 0, 0x6BAD, 0x8179, 1, 0x0190, 1},
    {0x31C6, 0x4192, 0x04F9, 0x04F9, 0, 0x6BAD, 0x8179, 0x00C0, 0x00C0, 1},
    {0xFEFF, 0x4192, 0, 0x01A0, 0, 0x38E7, 0x8179, 1, 0x0190, 1},
    {0xFEFF, 0x4192, 0x04F9, 0x04F9, 0, 0x38E7, 0x8179, 0x00C0, 0x00C0, 1},
};

bool wet_night(void) {
  const int32_t k = vx_weather_kind();
  return k == 2 || k == 4;
}
}  // namespace

void VxSub10074E00(void) { memset(g_aVxRcaScratch, 0, sizeof g_aVxRcaScratch); }

// Converts the two pointers, the word at 8, six halfwords at 12 to 23 and the flags at 32; bytes
// 24 to 31 are left as read.
void VxRcaFixupRecord(uint8_t* record) {
  swap_ptr(record);
  swap_ptr(record + 4);
  VxSwapU32Array(record + 8, 1);
  VxSwapU16Array(record + 12, 6);
  VxSwapU32Array(record + 32, 1);
  if (!g_vx675540) return;
  const uint32_t flags = ld32(record + 32), texels = ld32(record), pal = ld32(record + 4);
  const uint32_t pbytes = palette_bytes(flags);
  if (!(flags & 0x100000u)) {
    // The low 12 bits count 32-byte steps into the blob: 5 means offset 160.
    if (pal) blob_copy(pal, (ld32(record + 8) & 0xFFF) * 32, pbytes);
    return;
  }
  // With flag 0x100000 the word at 8 is a pointer instead, to an 8-byte header followed by 12-byte
  // entries.
  VxSegPtrFixup(record + 8);
  uint8_t* list = vx_seg_at(ld32(record + 8), 8);
  if (!list) return;
  VxSwapU16Array(list + 2, 1);
  VxSwapU32Array(list + 4, 1);
  const uint16_t e = ld16(list + 2);
  // Whole entries that fit behind the header: with 32 bytes left from the list, (32 - 8) / 12 = 2.
  // The subtraction cannot go below 0, as vx_seg_at has just granted 8 bytes.
  const uint64_t room = (g_vxSegSize - uint64_t(list - g_vxSegHostBase) - 8) / 12;
  const uint32_t n = e < room ? e : uint32_t(room);
  VxSwapU32Array(list + 8, int32_t(3 * n));
  if (n == 0) return;
  const uint8_t* ent = list + 8;
  bool second = false;
  // Of exactly two entries, a first one starting with all ones gives way to the second, which
  // supplies the palette only.
  if (e == 2 && n == 2 && ld32(ent) == 0xFFFFFFFFu) ent += 12, second = true;
  const uint32_t count = flags & 0x3FFFF, toff = ld32(ent + 4), poff = ld32(ent + 8);
  if (!second && count && toff != 0xFFFFFFFFu) blob_copy(texels, toff, count);
  if (pal && poff != 0xFFFFFFFFu) blob_copy(pal, poff, pbytes);
}

void VxRcaFixupArray(uint8_t* records, int32_t count) {
  for (int32_t i = 0; records && i < count; ++i) VxRcaFixupRecord(records + size_t(i) * VX_TEX_REC);
}

void VxRcaFixup(uint8_t* slot) {
  uint8_t* img = slot + VX_CAR_IMAGE;
  VxSegSetBases(VX_CAR_CONSOLE, img, VX_CAR_SLOT - VX_CAR_IMAGE);
  VxSegSetFlag(0);
  g_pVxCarModelCur = slot;
  st32(slot + 124, 0);
  VxSwapU32Array(img, 1);
  swap_ptr(img + 4);
  VxSwapU32Array(img + 8, 1);
  swap_ptr(img + 12);
  VxSwapU32Array(img + 16, 1);
  swap_ptr(img + 20);
  int32_t t;
  // Words 16 and 20 must be converted by now, because the record count and pointer are read from
  // them.
  uint8_t* rec = car_records(img, &t);
  VxRcaFixupArray(rec, t);
  for (int32_t i = 0; i < 30; ++i) vx_seg_list_word(img + 24 + 4 * i, 2);
  VxSwapU32Array(img + 144, 1);
  VxSegPtrFixup(img + 148);  // kept as the release has it: rebased without a swap
  VxSwapU32Array(img + 152, 8);
  VxSwapU32Array(img + 184, 1);
  for (int32_t i = 0; i < 9; ++i) vx_seg_list_word(img + 188 + 4 * i, 2);

  const uint8_t tail = img[282], light = img[283];
  if (tail < t)
    if (uint8_t* p = palette16(rec + size_t(tail) * VX_TEX_REC))
      for (int32_t k = 12; k < 16; ++k) {
        // Entries 12 to 15 lose bit 0x100 in weather kinds 2 and 4 and gain it otherwise: 0x0180
        // becomes 0x0080, or stays as it is.
        const uint16_t v = ld16(p + 2 * k);
        st16(p + 2 * k, wet_night() ? uint16_t(v & ~0x100u) : uint16_t(v | 0x100u));
      }
  VxSub10074E00();
  VxFontSetRenderDst(2);
  for (int32_t i : {6, 3, 5})
    if (i < t && g_pfn18AA0C8) g_pfn18AA0C8(reinterpret_cast<uint32_t*>(rec + size_t(i) * VX_TEX_REC), 0);

  uint8_t* lrec = light < t ? rec + size_t(light) * VX_TEX_REC : nullptr;
  uint8_t* lpal = lrec ? palette16(lrec) : nullptr;
  if (!lpal || g_AC300 || !g_pfn18AA0C8) {
    // Clears the id at 128 and the four variant words at 132 to 147, so no stale values remain.
    memset(slot + 128, 0, 20);
  } else {
    g_pfn18AA0C8(reinterpret_cast<uint32_t*>(lrec), 1);
    const uint32_t id = ld32(lrec);
    st32(slot + 128, id);
    const uint16_t L = wet_night() ? 0x8290 : 0x01A0, K = wet_night() ? 0x0070 : 0x0190;
    for (int32_t v = 0; v < 4; ++v) {
      // Each variant overwrites entries 6 to 15 of the same palette, so FUN_100298c0 has to run
      // before the next round. Entries 0 to 5 stay, and the fourth variant is what remains in the
      // image.
      for (int32_t k = 0; k < 10; ++k)
        st16(lpal + 2 * (6 + k), k_variant[v][k] == 0 ? L : k_variant[v][k] == 1 ? K : k_variant[v][k]);
      st32(slot + 132 + 4 * v, uint32_t(FUN_100298c0(int32_t(id))));
    }
  }
  VxSwapU32Array(img + 224, 12);
  swap_ptr(img + 284);
}

void VxSub10037740(uint8_t* slot, int32_t car) {
  g_vxCarModelIndex = car;
  const bool first = slot == g_pVxCarModelTable;
  const int32_t level = s_level;
  // Slots other than the first load with level 0 raised to 1; the saved value is put back at the
  // end.
  if (!first && level == 0) s_level = 1;
  FUN_1005a080(car, first ? 1 : 0);  // the livery loader: car, damage variants with the first slot
  char path[128];
  const char* name = car >= 0 && car < int32_t(VX_CAR_MODELS) ? vx_lifted_text(g_aVxCarModelName[car], "") : "";
  snprintf(path, sizeof path, "%s%s%s", vx_lifted_text(s_VxCarDir, ""), name, vx_lifted_text(s_VxCarExt, ""));
  // Zeroing first means a short file leaves zeros behind its data, not parts of the previous car.
  memset(slot, 0, VX_CAR_SLOT);
  VxFileReadInto(slot, VX_CAR_SLOT, path, -1);
  if (ld32(slot) != g_vxCarMagic) {
    static char message[256];
    snprintf(message, sizeof message, vx_lifted_format(s_VxBadCarFile, "%s: not a car model file", "s"), path);
    VxLogPrint(message);
  }
  VxRcaFixup(slot);
  s_level = level;
}

VX_NS_END
