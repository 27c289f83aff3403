// Conversions between console addresses and host pointers, and the function table.
#include "gamea/console/hlv_addr.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

HLV_BEGIN

alignas(64) u8 hlv_rdram[HLV_RDRAM_SIZE];
u8 hlv_natpage[HLV_RDRAM_SIZE >> 12];
u8* hlv_romdata;
u8* hlv_romdata_end;
const hlv_tables* hlv_tab;

// Window i maps console 0x20000000 + i * 16 MB onto one 16 MB-aligned host
// region; entries hold region | 1 once claimed, 0 while free.
static std::atomic<uintptr_t> s_win[HLV_WINDOWS];

// The executable's own image (its code, literals and static data) keeps the
// first windows, 16 MB each from its start, so that an object in it has the
// same console address wherever the image is loaded. Other regions take the
// windows after these.
extern "C" char __executable_start[], _end[];
static uintptr_t image_lo() { return reinterpret_cast<uintptr_t>(__executable_start); }
static uintptr_t image_hi() { return reinterpret_cast<uintptr_t>(_end); }
static u32 image_windows() { return u32((image_hi() - image_lo() + 0xFFFFFF) >> 24); }

static const hlv_tables kNoTables{};
static const hlv_tables& tabs() { return hlv_tab ? *hlv_tab : kNoTables; }

void hlv_tables_install(const hlv_tables* t) { hlv_tab = t; }

[[noreturn]] static void no_memory(u32 addr) {
  fprintf(stderr, "hlv: no memory at %08X\n", addr);
  abort();
}

static const hlv_native* native_at(u32 b) {
  const hlv_tables& t = tabs();
  for (u32 i = 0; i < t.nnatives; ++i) {
    const hlv_native& n = t.natives[i];
    if (b >= n.addr && (b - n.addr) % 4 == 0 && (b - n.addr) / 4 < n.count) return &n;
  }
  return nullptr;
}

static void* window_ptr(u32 addr) {
  const u32 i = (addr >> 24) - 0x20;
  if (i < image_windows()) {
    const uintptr_t p = image_lo() + (uintptr_t(i) << 24) + (addr & 0xFFFFFF);
    return p < image_hi() ? reinterpret_cast<void*>(p) : nullptr;
  }
  uintptr_t w = s_win[i].load(std::memory_order_acquire);
  if (!w) return nullptr;
  return reinterpret_cast<void*>((w & ~uintptr_t(1)) + (addr & 0xFFFFFF));
}

// An address that names nothing in the image or a window stops the program:
// handing out any stand-in would let a caller write over memory it does not own.
void* hlv_ptr32_slow(u32 addr) {
  if (addr == 0) return nullptr;
  u32 b = addr & ~0x20000000u;
  if (b >= 0x80000000u && b <= 0x807FFFFFu) {
    if (const hlv_native* n = native_at(b)) return n->host + (b - n->addr) / 4;
    return hlv_rdram + (addr & 0x7FFFFF);
  }
  if (addr >= HLV_WIN_BASE && addr <= 0x7FFFFFFFu) {
    if (void* p = window_ptr(addr)) return p;
    no_memory(addr);
  }
  if (addr < HLV_RDRAM_SIZE) return hlv_rdram + addr;
  no_memory(addr);
}

void* hlv_rdram_span(u32 addr, u32 n) {
  u32 b = addr & ~0x20000000u;
  u32 off;
  if ((b & 0xFF800000u) == 0x80000000u) off = b & 0x7FFFFF;
  else if (addr < HLV_RDRAM_SIZE) off = addr;
  else return nullptr;
  if (u64(off) + n > HLV_RDRAM_SIZE) return nullptr;
  return hlv_rdram + off;
}

s32 hlv_record_place(const void* rec, size_t n) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(rec), lo = reinterpret_cast<uintptr_t>(hlv_rdram);
  const uintptr_t hi = lo + HLV_RDRAM_SIZE;
  if (p >= lo && p < hi) return n <= hi - p ? 1 : -1;
  if (p < hi && p + n > lo) return -1;
  const hlv_tables& t = tabs();
  for (u32 i = 0; i < t.nnatives; ++i) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(t.natives[i].host);
    if (p < base + uintptr_t(t.natives[i].count) * 8 && p + n > base) return -1;
  }
  return 0;
}

void* hlv_record_span(const void* rec, u32 addr, u32 n) {
  if (void* p = hlv_rdram_span(addr, n)) return p;
  if (hlv_record_place(rec, 1) != 0 || addr < HLV_WIN_BASE || addr > 0x7FFFFFFFu) return nullptr;
  return window_ptr(addr);
}

u32 hlv_addr32_slow(const void* p) {
  if (!p) return 0;
  uintptr_t v = reinterpret_cast<uintptr_t>(p);
  const hlv_tables& t = tabs();
  for (u32 i = 0; i < t.nnatives; ++i) {
    const hlv_native& n = t.natives[i];
    uintptr_t base = reinterpret_cast<uintptr_t>(n.host);
    if (v >= base && v < base + uintptr_t(n.count) * 8 && (v - base) % 8 == 0)
      return n.addr + u32((v - base) / 8) * 4;
  }
  if (v >= image_lo() && v < image_hi()) return HLV_WIN_BASE + u32(v - image_lo());
  uintptr_t region = (v & ~uintptr_t(0xFFFFFF)) | 1;
  for (u32 i = image_windows(); i < HLV_WINDOWS; ++i) {
    uintptr_t cur = s_win[i].load(std::memory_order_acquire);
    if (cur == 0) {
      uintptr_t expect = 0;
      if (s_win[i].compare_exchange_strong(expect, region, std::memory_order_acq_rel)) cur = region;
      else cur = expect;  // another thread claimed it first
    }
    if (cur == region) return HLV_WIN_BASE + i * 0x1000000u + u32(v & 0xFFFFFF);
  }
  fprintf(stderr, "hlv: out of address windows for %p\n", p);
  abort();
}

hlv_func hlv_fn(u32 addr) {
  if (addr == 0) return nullptr;
  const hlv_tables& t = tabs();
  u32 lo = 0, hi = t.nfns;
  while (lo < hi) {
    u32 mid = (lo + hi) / 2;
    if (t.fns[mid].addr == addr) return t.fns[mid].fn;
    if (t.fns[mid].addr < addr) lo = mid + 1;
    else hi = mid;
  }
  if (addr >= HLV_WIN_BASE && addr <= 0x7FFFFFFFu) {
    if (void* p = window_ptr(addr)) return reinterpret_cast<hlv_func>(p);
    no_memory(addr);
  }
  fprintf(stderr, "hlv: no function at %08X\n", addr);
  abort();
}

u32 hlv_fnaddr(hlv_func fn) {
  if (!fn) return 0;
  const hlv_tables& t = tabs();
  for (u32 i = 0; i < t.nfns; ++i)
    if (t.fns[i].fn == fn) return t.fns[i].addr;
  return hlv_addr32_slow(reinterpret_cast<const void*>(fn));
}

void hlv_addr_init() {
  if (!hlv_tab) hlv_tab = hlv_build_tables();
  const hlv_tables& t = tabs();
  for (u32 i = 0; i < t.nnatives; ++i) {
    const hlv_native& n = t.natives[i];
    if (!n.count) continue;
    u32 first = (n.addr >> 12) & 0x7FF;
    u32 last = ((n.addr + 4 * n.count - 1) >> 12) & 0x7FF;
    for (u32 p = first; p <= last; ++p) hlv_natpage[p] = 1;
  }
}

HLV_END
