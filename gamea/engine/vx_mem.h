// The interface memory arena (a bump allocator in console RAM for menu and
// paint-shop graphics, with mark and release) and the engine's small
// utilities: the list-driven memory clear, the quicksort whose order of work
// decides the order of equal elements, the random generator, two accessors.
#pragma once

#include "gamea/console/hlv_addr.h"
#include "gamea/engine/vx_image.h"

HLV_BEGIN

enum : u32 {
  VX_IFACE_BASE = 0x80096400,
  VX_IFACE_LIMIT = 0x800D4000,  // 253,952 bytes
  VX_PAINT_WORK = 0x3A00,
  VX_DECAL_BUF = 2048,
  VX_CLEAR_PAIRS = 26,          // room of the clear list in the data image
};

#define D_80369B70 HLV_GLOBAL(HLV_NS::u32, 0x80369B70, 0x80369B70)  // next free byte of the arena
#define D_8028B834 (&HLV_GLOBAL(HLV_NS::u32, 0x8028B834, 0x8028B834))  // clear list {address, length}
#define D_8028B790 HLV_GLOBAL(HLV_NS::u32, 0x8028B790, 0x8028B790)  // random state
// Host pointers of the paint-shop work buffer and the decal buffer.
extern void* D_80272500[1];
extern void* D_8028DB80[1];

void VxIfaceMemReset();
u32 VxIfaceMemMark();
void VxIfaceMemRelease(u32 mark);
// 8-byte aligned; a request that would pass the arena's limit is refused
// with a fatal message and gives 0.
u32 VxIfaceMemAlloc(u32 size);
// Reserves width x height x bits / 8 bytes for the image and unpacks its
// pixels there; a packed size that differs is recorded and not unpacked.
void VxAllocPaintShopGfxMem(VxImage* image);
void VxPaintShopMemInit();
void VxDecalMemInit();

// Zeroes every range of the clear list with a positive length that lies in
// the console RAM image.
void VxClearList();

typedef s32 (*VxCmpFn)(const void* a, const void* b);
typedef void (*VxSwapFn)(u8* a, u8* b, u32 size);
void VxQsort(void* base, u32 count, u32 size, VxCmpFn cmp);
// The selection sort of [lo, hi] that VxQsort uses for short ranges.
void VxQsortSelect(u8* lo, u8* hi, u32 size, VxCmpFn cmp, VxSwapFn swap);

void VxRandSeed(u32 seed);
u32 VxRandStep();  // 27-bit state

// The u16 at byte offset 2 of a record.
u32 VxRecHalf1(const void* record);
u32 VxRecHalf1Dup(const void* record);

HLV_END
