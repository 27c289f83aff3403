// The start-up lift of the console data segment into the image, and the
// byte-order fix-up of data copied raw from the cartridge.
#include "gamea/console/hlv_addr.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Copies the cartridge's big-endian data into console memory and reverses the fields the host
// reads as wider values. The tables behind hlv_tab describe those fields as runs: an offset, a
// width, a stride and a count. hlv_lift does this once for the data segment and also fills the
// host's pointer arrays, while hlv_be_to_native does it for a block copied later. Reversing a
// field twice would restore the wrong order, so both keep a byte map of what has been done.
HLV_BEGIN

static void swap_bytes(u8* p, u32 width) {
  if (width == 2 || width == 4 || width == 8) std::reverse(p, p + width);
}

// Applies runs run0 .. run0 + nruns - 1 at console address base, within the
// data segment, never touching a byte twice.
static void apply_runs(u32 base, u32 run0, u32 nruns, std::vector<u8>& done) {
  const hlv_tables& t = *hlv_tab;
  for (u32 r = run0; r < run0 + nruns && r < t.nruns; ++r) {
    const hlv_run& run = t.runs[r];
    // A run with offset 4, stride 8, width 4 and count 3 covers bytes 4 to 7, 12 to 15 and 20 to
    // 23 from base.
    for (u32 k = 0; k < run.count; ++k) {
      u64 a = u64(base) + run.off + u64(k) * run.stride;
      if (a < HLV_DATA_START || a + run.width > HLV_DATA_END) continue;
      u8* mark = done.data() + (a - HLV_DATA_START);
      if (std::any_of(mark, mark + run.width, [](u8 m) { return m != 0; })) continue;
      // The low 23 bits of a console address index the memory image: 0x80290000 becomes 0x290000.
      swap_bytes(hlv_rdram + (a & 0x7FFFFF), run.width);
      memset(mark, 1, run.width);
    }
  }
}

void hlv_lift() {
  if (!hlv_tab) hlv_addr_init();
  const hlv_tables& t = *hlv_tab;
  size_t have = hlv_romdata && hlv_romdata_end > hlv_romdata ? size_t(hlv_romdata_end - hlv_romdata) : 0;
  size_t seg = std::min<size_t>(have, HLV_DATA_SIZE);
  if (seg) memcpy(hlv_rdram + (HLV_DATA_START & 0x7FFFFF), hlv_romdata, seg);
  std::vector<u8> done(HLV_DATA_SIZE, 0);

  for (u32 i = 0; i < t.nsyms; ++i) apply_runs(t.syms[i].addr, t.syms[i].run0, t.syms[i].nruns, done);

  for (u32 i = 0; i < t.nnatives; ++i) {
    const hlv_native& n = t.natives[i];
    if (!n.lift) continue;
    for (u32 j = 0; j < n.count; ++j) {
      u64 off = u64(n.addr) + 4ull * j - HLV_DATA_START;
      if (n.addr < HLV_DATA_START || off + 4 > seg) {
        fprintf(stderr, "hlv: pointer array %08X lies outside the data segment\n", n.addr);
        abort();
      }
      // Read from the untouched cartridge data, since the copy in the image may already have been
      // reversed.
      u32 v = hlv_be32(hlv_romdata + off);
      if (v >= HLV_CODE_START && v <= HLV_CODE_END) {
        n.host[j] = reinterpret_cast<void*>(hlv_fn(v));
      } else if (v & 0x80000000u) {
        // The pointed-to object may have runs of its own; the done map lets several pointers share
        // one target.
        n.host[j] = hlv_ptr32(v);
        if (n.nruns) apply_runs(v, n.run0, n.nruns, done);
      } else {
        n.host[j] = reinterpret_cast<void*>(uintptr_t(v));
      }
    }
  }
}

// Runs of the objects that overlap [a, a + n), applied to fields wholly inside it.
static void fix_objects(const hlv_sym* syms, u32 nsyms, u32 a, u32 n, u8* map) {
  const hlv_tables& t = *hlv_tab;
  for (u32 i = 0; i < nsyms; ++i) {
    const hlv_sym& s = syms[i];
    if (u64(s.addr) + s.size <= a || s.addr >= u64(a) + n) continue;
    for (u32 r = s.run0; r < s.run0 + s.nruns && r < t.nruns; ++r) {
      const hlv_run& run = t.runs[r];
      for (u32 k = 0; k < run.count; ++k) {
        u64 f = u64(s.addr) + run.off + u64(k) * run.stride;
        if (f < a || f + run.width > u64(a) + n) continue;
        swap_bytes(hlv_rdram + (f & 0x7FFFFF), run.width);
        memset(map + (f - a), 1, run.width);
      }
    }
  }
}

void hlv_be_to_native(u32 addr, u32 n) {
  if (!hlv_tab) hlv_addr_init();
  n = std::min<u32>(n, 65536);
  // Clears the bit that marks the console's uncached mirror, so 0xA0290000 is handled as
  // 0x80290000.
  u32 a = addr & ~0x20000000u;
  if (n == 0) return;
  if (!hlv_rdram_span(a, n) || a < 0x80000000u) {
    fprintf(stderr, "hlv: no memory at %08X\n", addr);
    abort();
  }
  static u8 map[65536];  // static storage: never torn down under running threads
  memset(map, 0, n);
  fix_objects(hlv_tab->syms, hlv_tab->nsyms, a, n, map);
  fix_objects(hlv_tab->bsyms, hlv_tab->nbsyms, a, n, map);
  if (a % 4) return;
  // Whatever no object describes is taken as 32-bit words. A word with even one byte already
  // handled is left alone, as are up to three bytes at the end.
  for (u32 w = 0; w + 4 <= n; w += 4)
    if (!map[w] && !map[w + 1] && !map[w + 2] && !map[w + 3]) swap_bytes(hlv_rdram + ((a + w) & 0x7FFFFF), 4);
}

HLV_END
