// The interface memory arena and the engine's utilities.
#include "gamea/engine/vx_mem.h"

#include "gamea/console/hlv_rom.h"
#include "gamea/engine/vx_fatal.h"

#include <cstring>

// Hands out console RAM from a bump arena for paint-shop and decal graphics, and supplies range
// clearing, in-place sorting and random stepping. The arena's whole state is D_80369B70: a reset
// must set it before the first allocation, allocations move it up, and a release puts back an
// earlier mark, giving up whatever was reserved since. Image loading sits on the allocator and
// unpacks ROM data into the reserved block.
HLV_BEGIN

void* D_80272500[1];
void* D_8028DB80[1];

void VxIfaceMemReset() { D_80369B70 = VX_IFACE_BASE; }

u32 VxIfaceMemMark() { return D_80369B70; }

void VxIfaceMemRelease(u32 mark) { D_80369B70 = mark; }

u32 VxIfaceMemAlloc(u32 size) {
  // The 64-bit sums keep a huge size from wrapping below the limit. A next free byte of 0x80096401
  // rounds up to 0x80096408; the lower bound refuses an arena that was not reset.
  const u64 addr = (u64(D_80369B70) + 7) & ~u64(7);
  if (addr < VX_IFACE_BASE || addr + size > VX_IFACE_LIMIT) {
    VxFatalf("Insufficient interface memory (need %d, have %d)", s32(size), s32(s64(VX_IFACE_LIMIT) - s64(addr)));
    return 0;
  }
  D_80369B70 = u32(addr + size);
  return u32(addr);
}

void VxAllocPaintShopGfxMem(VxImage* image) {
  const u64 bytes = u64(image->width) * image->height * image->bits / 8;
  // A product beyond 32 bits is clamped to the largest u32, which the arena is sure to refuse; 64
  // x 32 at 16 bits gives 4096 bytes.
  const u32 size = bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : u32(bytes);
  const u32 addr = VxIfaceMemAlloc(size);
  image->pixels = addr;
  if (!addr || !size) return;
  const u32 packed = VxRomReadSize(image->rom);
  if (packed != size) {
    VxFatalf("Paint shop image size mismatch (%d vs. %d)", s32(packed), s32(size));
    return;
  }
  VxRomUnpack(hlv_ptr32(addr), image->rom, nullptr);
}

void VxPaintShopMemInit() {
  VxAllocPaintShopGfxMem(&D_8028D0B0);
  VxAllocPaintShopGfxMem(&D_8028D0E0);
  D_80272500[0] = hlv_ptr32(VxIfaceMemAlloc(VX_PAINT_WORK));
}

void VxDecalMemInit() {
  D_8028DB80[0] = hlv_ptr32(VxIfaceMemAlloc(VX_DECAL_BUF));
  VxAllocPaintShopGfxMem(&D_8028D0B0);
  VxAllocPaintShopGfxMem(&D_8028D0E0);
}

void VxClearList() {
  for (u32 i = 0; i < VX_CLEAR_PAIRS; ++i) {
    const u32 addr = D_8028B834[2 * i];
    const s32 len = s32(D_8028B834[2 * i + 1]);
    // A zero address ends the whole list, while a length of zero or less skips only its own pair.
    if (!addr) return;
    if (len <= 0) continue;
    if (void* p = hlv_rdram_span(addr, u32(len))) memset(p, 0, u32(len));
  }
}

// ---- quicksort --------------------------------------------------------------

namespace {

// Exchanges two elements in units of T (an element with itself stays).
template <typename T>
void swap_units(u8* a, u8* b, u32 size) {
  if (a == b) return;
  for (u32 i = 0; i < size; i += sizeof(T)) {
    T x, y;
    memcpy(&x, a + i, sizeof x);
    memcpy(&y, b + i, sizeof y);
    memcpy(a + i, &y, sizeof y);
    memcpy(b + i, &x, sizeof x);
  }
}

}  // namespace

void VxQsortSelect(u8* lo, u8* hi, u32 size, VxCmpFn cmp, VxSwapFn swap) {
  while (lo < hi) {
    u8* m = lo;
    // The strict test keeps the first of equal maxima, which settles where equal elements end up.
    for (u8* e = lo + size; e <= hi; e += size)
      if (cmp(e, m) > 0) m = e;
    swap(m, hi, size);
    hi -= size;
  }
}

void VxQsort(void* base, u32 count, u32 size, VxCmpFn cmp) {
  const VxSwapFn swap = size % 4 == 0 ? swap_units<u32> : size % 2 ? swap_units<u8> : swap_units<u16>;
  if (count < 2 || size == 0) return;
  // Each pending range is the larger part of a split, so 32 levels hold any count.
  u8* lo_stack[32];
  u8* hi_stack[32];
  s32 depth = 0;
  u8* lo = static_cast<u8*>(base);
  u8* hi = lo + u64(count - 1) * size;
  for (;;) {
    const u64 k = u64(hi - lo) / size + 1;
    if (k < 9) {
      VxQsortSelect(lo, hi, size, cmp, swap);
    } else {
      swap(lo + u64(size) * (k / 2), lo, size);
      u8* i = lo;
      u8* j_end = hi + size;
      u8* j;
      for (;;) {
        // Both scans pass over elements equal to the pivot at lo, so a range of equal elements
        // finishes in one pass with nothing pending.
        do i += size;
        while (i <= hi && cmp(i, lo) <= 0);
        j = j_end - size;
        while (j > lo && cmp(j, lo) >= 0) j -= size;
        if (j < i) break;
        swap(i, j, size);
        j_end = j;
      }
      swap(lo, j, size);
      // hi - i is one element short of the right part's size, so this holds only when the left
      // part has fewer elements; equal parts take the else branch.
      if ((j - lo) - 1 < hi - i) {
        if (i < hi) {
          lo_stack[depth] = i;
          hi_stack[depth++] = hi;
        }
        if (lo + size < j) {
          hi = j - size;
          continue;
        }
      } else {
        if (lo + size < j) {
          lo_stack[depth] = lo;
          hi_stack[depth++] = j - size;
        }
        if (i < hi) {
          lo = i;
          continue;
        }
      }
    }
    if (depth == 0) return;
    --depth;
    lo = lo_stack[depth];
    hi = hi_stack[depth];
  }
}

void VxRandSeed(u32 seed) { D_8028B790 = seed; }

u32 VxRandStep() {
  // The u32 product may wrap without harm, as only its low 27 bits are kept. State 1 steps to
  // 16807, then 14039793; state 0 stays 0.
  D_8028B790 = (D_8028B790 * 16807u) & 0x7FFFFFFu;
  return D_8028B790;
}

u32 VxRecHalf1(const void* record) {
  u16 v;
  memcpy(&v, static_cast<const u8*>(record) + 2, 2);
  return v;
}

u32 VxRecHalf1Dup(const void* record) { return VxRecHalf1(record); }

HLV_END
