// The console address model: the 8 MB console RAM image, the conversions
// between console addresses and host pointers, the function table, and the
// start-up lift of the console data segment into the image.
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

enum : u32 {
  HLV_RDRAM_SIZE = 0x800000,
  HLV_WINDOWS = 96,
  HLV_WIN_BASE = 0x20000000,
  HLV_CODE_START = 0x80200000,
  HLV_CODE_END = HLV_BY_BUILD(0x8026FAAFu, 0x8027152Fu),  // last code byte
  HLV_DATA_START = HLV_BY_BUILD(0x8026FAB0u, 0x80271530u),
  HLV_DATA_END = HLV_BY_BUILD(0x802AC400u, 0x802ACB30u),  // one past the last byte
  HLV_DATA_SIZE = HLV_DATA_END - HLV_DATA_START,
};

alignas(64) extern u8 hlv_rdram[HLV_RDRAM_SIZE];
extern u8 hlv_natpage[HLV_RDRAM_SIZE >> 12];

// The whole data file in host memory; its first bytes are the data segment.
extern u8* hlv_romdata;
extern u8* hlv_romdata_end;

// A converted pointer array: the console's array of 4-byte pointers at addr
// is kept as host pointers in host[0 .. count).
struct hlv_native {
  void** host;
  u32 addr;
  u32 count;
  u32 lift;   // 1: fill the entries from the data image
  u32 run0;   // byte-order runs applied to each object an entry points to
  u32 nruns;
};
// One object of the data segment (or of the zero-initialised area after it).
struct hlv_sym {
  u32 addr;
  u32 size;
  u32 run0;
  u32 nruns;
};
// count fields of width bytes at off, off + stride, ...; widths 2, 4 and 8
// are byte-swapped, any other width is only marked.
struct hlv_run {
  u32 off;
  u32 width;
  u32 count;
  u32 stride;
};
typedef void (*hlv_func)();
struct hlv_fn_entry {
  u32 addr;
  hlv_func fn;
};

// The build's tables. The function table is sorted by console address.
struct hlv_tables {
  const hlv_native* natives;
  u32 nnatives;
  const hlv_sym* syms;
  u32 nsyms;
  const hlv_sym* bsyms;
  u32 nbsyms;
  const hlv_run* runs;
  u32 nruns;
  const hlv_fn_entry* fns;
  u32 nfns;
};
// The tables in use; hlv_addr_init takes them from hlv_tables_install, or the
// build's own manifest when none was installed.
extern const hlv_tables* hlv_tab;
void hlv_tables_install(const hlv_tables* t);
const hlv_tables* hlv_build_tables();

void* hlv_ptr32_slow(u32 addr);
u32 hlv_addr32_slow(const void* p);

// Console address to host pointer.
inline void* hlv_ptr32(u32 addr) {
  if ((addr & 0xDF800000u) == 0x80000000u && !hlv_natpage[(addr >> 12) & 0x7FF])
    return hlv_rdram + (addr & 0x7FFFFF);
  return hlv_ptr32_slow(addr);
}
template <typename T>
inline T* hlv_ptr32_as(u32 addr) { return static_cast<T*>(hlv_ptr32(addr)); }

// Host pointer to console address.
inline u32 hlv_addr32(const void* p) {
  const u8* b = static_cast<const u8*>(p);
  if (b >= hlv_rdram && b < hlv_rdram + HLV_RDRAM_SIZE) return u32(b - hlv_rdram) | 0x80000000u;
  return hlv_addr32_slow(p);
}

// The host pointer to n bytes at a console address in the image (any mirror),
// or null when the span does not lie wholly inside it. For data named by game
// data (display lists, texture loads), which must never read past the image.
void* hlv_rdram_span(u32 addr, u32 n);

// Where a console record lies, given its host pointer and size: 1 wholly in
// the image, 0 in host memory outside the image and every converted array,
// -1 anywhere else (across the image's end, or over a converted array's host
// slots): a record that no code placed there, so a damaged one.
s32 hlv_record_place(const void* rec, size_t n);
// The memory that a field of a console record names: n bytes at a console
// address. A record in the image may name only bytes of the image; a record
// of the host's own (0 above) may also name host memory through a window.
// Null when the bytes are not allowed or not there.
void* hlv_record_span(const void* rec, u32 addr, u32 n);

// Console function address to host function, and back.
hlv_func hlv_fn(u32 addr);
template <typename F>
inline F hlv_fn_as(u32 addr) { return reinterpret_cast<F>(hlv_fn(addr)); }
u32 hlv_fnaddr(hlv_func fn);
template <typename F>
inline u32 hlv_fnaddr_of(F fn) { return hlv_fnaddr(reinterpret_cast<hlv_func>(fn)); }

void hlv_addr_init();
void hlv_lift();
void hlv_be_to_native(u32 addr, u32 n);

// A game A global at its console address (the USA and PAL/Japan addresses).
#define HLV_GLOBAL(type, usa, jpn) \
  (*reinterpret_cast<type*>(HLV_NS::hlv_rdram + ((HLV_BY_BUILD(usa, jpn)) & 0x7FFFFFu)))

HLV_END
