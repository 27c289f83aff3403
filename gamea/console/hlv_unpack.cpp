// Packed files: a big-endian header (packed size with the header, unpacked
// size), then chunks of a u32 length n, n bytes of one zlib stream that
// inflates to at most 16,000 bytes and a pad byte when n is odd. The next
// chunk is fetched into one half of a double buffer while the current one is
// inflated from the other; inflate takes its memory from a bump arena.
//
// A packed file is data of the user's file: its header, every chunk length
// and every stream are checked, and a damaged file stops the unpack with a
// report before anything is written past the destination or the buffer.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/console/hlv_vi.h"

HLV_BEGIN

hlv_zheap_t hlv_zheap;
u8* D_80368AC0;
u8* D_80368AC4;

void* zcalloc(void* arena, u32 items, u32 size) {
  hlv_zheap_t* h = static_cast<hlv_zheap_t*>(arena);
  const u64 need = (u64(items) * size + 7) & ~u64(7);
  const uintptr_t at = (uintptr_t(h->pos) + 7) & ~uintptr_t(7);
  if (at > uintptr_t(h->limit) || need > uintptr_t(h->limit) - at) {
    hlv_print("Insufficient memory for zcalloc\n");
    return nullptr;  // inflate then fails with Z_MEM_ERROR
  }
  h->pos = reinterpret_cast<u8*>(at + need);
  return reinterpret_cast<void*>(at);
}

void zcfree(void*, void*) {}

namespace {

// Clears what inflate left in the arena: its state holds host addresses,
// which differ run to run and must not stay in console memory.
s32 arena_wipe(u8* from, s32 r) {
  if (from && hlv_zheap.pos > from) std::memset(from, 0, size_t(hlv_zheap.pos - from));
  return r;
}

}  // namespace

s32 VxInflate(void* dst, u32* len, const void* src, u32 srclen) {
  u8* const from = hlv_zheap.pos;
  z_stream s{};
  s.zalloc = zcalloc;
  s.zfree = zcfree;
  s.opaque = &hlv_zheap;
  s.next_in = static_cast<Bytef*>(const_cast<void*>(src));
  s.avail_in = srclen;
  s.next_out = static_cast<Bytef*>(dst);
  s.avail_out = *len;
  s32 r = inflateInit(&s);
  if (r != Z_OK) return arena_wipe(from, r);
  r = inflate(&s, Z_FINISH);
  if (r == Z_STREAM_END) {
    *len = u32(s.total_out);
    return arena_wipe(from, inflateEnd(&s));
  }
  inflateEnd(&s);
  return arena_wipe(from, r);
}

namespace {

u32 even(u32 n) { return n + (n & 1); }
u32 footprint(u32 n) { return 4 + even(n); }

struct unpack_state {
  u32 next;  // cartridge offset of the next length word
  u8* buf;   // the double buffer
  u32 half;  // the half that receives the next fetch
};

void damaged(u32 off, const char* why) {
  std::fprintf(stderr, "hlv: packed file at %08X is damaged (%s)\n", off, why);
  VxRomWaitAll();
}

// The header at off: the file must lie in the data file and hold a chunk.
bool header(u32 off, u32* packed, u32* size, const char** why) {
  *packed = VxRomReadWord(off);
  *size = VxRomReadSize(off);
  const u64 data = hlv_romdata && hlv_romdata_end > hlv_romdata ? u64(hlv_romdata_end - hlv_romdata) : 0;
  const u64 start = off & 0x0FFFFFFFu;
  if (*packed < 8 + 4 + 2) *why = "no chunk";
  else if (start < HLV_CART_BASE || start + *packed > HLV_CART_BASE + data) *why = "runs past the game data";
  else return true;
  return false;
}

// A destination in the console RAM image must hold the unpacked size there.
bool fits(const void* dst, u32 size) {
  const u8* p = static_cast<const u8*>(dst);
  if (!p) return false;
  if (p < hlv_rdram || p >= hlv_rdram + HLV_RDRAM_SIZE) return true;  // a host buffer sized by its caller
  return size <= u64(hlv_rdram + HLV_RDRAM_SIZE - p);
}

// Output room at a cursor: at most one chunk, and never past the image.
u32 room(const u8* cursor, u32 cap) {
  if (cap > HLV_CHUNK) cap = HLV_CHUNK;
  if (cursor >= hlv_rdram && cursor < hlv_rdram + HLV_RDRAM_SIZE) {
    const u64 left = u64(hlv_rdram + HLV_RDRAM_SIZE - cursor);
    if (cap > left) cap = u32(left);
  }
  return cap;
}

// Reads the length word of the chunk at st.next (rounded up to even) and
// requests its data into the half that st names, without waiting; avail is
// what the file holds from there on.
bool fetch(unpack_state& st, u32 avail, u32* len, const char** why) {
  const u32 at = even(st.next);
  hlv_rom_load(VxRomDmaSlot(), 0, 0, at, &D_8031B348, 4, &D_80319F88);
  VxRomWaitAll();
  const u32 n = hlv_be32(reinterpret_cast<const u8*>(&D_8031B348));
  D_8031B348 = n;
  if (n == 0 || n > HLV_CHUNK) {
    *why = "bad chunk length";
    return false;
  }
  if (footprint(n) > avail || at - st.next > avail - footprint(n)) {
    *why = "a chunk runs past the file";
    return false;
  }
  u8* dst = st.buf + st.half;
  for (u32 done = 0; done < even(n); done += HLV_DMA_MAX) {
    const u32 k = even(n) - done < u32(HLV_DMA_MAX) ? even(n) - done : u32(HLV_DMA_MAX);
    hlv_rom_load(VxRomDmaSlot(), 0, 0, at + 4 + done, dst + done, k, &D_80319F88);
  }
  st.next = at + footprint(n);
  *len = n;
  return true;
}

void swap_halves(unpack_state& st) { st.half = st.half ? 0u : u32(HLV_CHUNK); }

// The arena of the next inflate: the given source, else the first frame
// buffer (which the frame code is told it lost).
void arena_setup() {
  if (D_80368AC0) {
    hlv_zheap = {D_80368AC0, D_80368AC4};
    return;
  }
  hlv_zheap = {hlv_ptr32_as<u8>(HLV_ZHEAP_FB), hlv_ptr32_as<u8>(HLV_ZHEAP_FB_END)};
  D_8028A888 = 2;
}

// Inflates the chunk of n bytes in the current half into cursor.
bool inflate_chunk(const unpack_state& st, u32 n, u8* cursor, u32 cap, u32* got, const char** why) {
  *got = room(cursor, cap);
  arena_setup();
  if (VxInflate(cursor, got, st.buf + st.half, n) != Z_OK) {
    *why = "bad stream, or more data than announced";
    return false;
  }
  return true;
}

u32 unpack_whole(u8* dst, u32 off) {
  const char* why;
  u32 packed, size;
  if (!header(off, &packed, &size, &why)) {
    damaged(off, why);
    return 0;
  }
  if (!fits(dst, size)) {
    damaged(off, "too big for its place");
    return 0;
  }
  unpack_state st{off + 8, D_802F7F00, 0};
  u32 left = packed - 8, cur, produced = 0;
  if (!fetch(st, left, &cur, &why)) {
    damaged(off, why);
    return 0;
  }
  swap_halves(st);
  for (;;) {
    const u32 fp = footprint(cur);
    u32 next = 0;
    if (fp < left && !fetch(st, left - fp, &next, &why)) break;
    swap_halves(st);
    u32 got;
    if (!inflate_chunk(st, cur, dst + produced, size - produced, &got, &why)) break;
    produced += got;
    left -= fp;
    if (left == 0) {
      if (produced == size) return size;
      why = "less data than announced";
      break;
    }
    cur = next;
  }
  damaged(off, why);
  return 0;
}

// The output end of each running stream (its record holds only the cursor).
struct stream_end {
  const VxRomStream* s;
  u32 end;
};
stream_end s_ends[16];

stream_end* stream_slot(const VxRomStream* s, bool take) {
  for (stream_end& e : s_ends)
    if (e.s == s) return &e;
  if (!take) return nullptr;
  for (stream_end& e : s_ends)
    if (!e.s) return &e;
  return nullptr;
}

void stream_done(VxRomStream* s) {
  if (stream_end* e = stream_slot(s, false)) *e = {};
}

u32 stream_fail(VxRomStream* s, u32 off, const char* why) {
  s->left = 0;
  stream_done(s);
  damaged(off, why);
  return 0;
}

// A stream record lives in console memory, where game code or data can
// overwrite it between steps: a buffer, half, cursor or waiting chunk that no
// step could have left there stops the program.
[[noreturn]] void stream_damaged(const VxRomStream* s, const VxRomStream& r) {
  std::fprintf(stderr, "hlv: stream record %08X is damaged (buffer %08X, half %u, cursor %08X, chunk %u)\n",
               hlv_addr32(s), r.buf, r.half, r.cursor, r.waiting);
  std::abort();
}

u32 unpack_step(u8* dst, u32 off, VxRomStream* s) {
  const char* why;
  if (hlv_record_place(s, sizeof *s) < 0) {
    std::fprintf(stderr, "hlv: stream record %08X is not in console memory\n", hlv_addr32(s));
    std::abort();
  }
  VxRomStream r;
  std::memcpy(&r, s, sizeof r);
  u8* buf = static_cast<u8*>(hlv_record_span(s, r.buf, 2 * HLV_CHUNK));
  if (!buf || (r.cursor && r.half != 0 && r.half != HLV_CHUNK)) stream_damaged(s, r);  // a start takes half 0
  unpack_state st{r.next, buf, r.half};
  if (r.cursor == 0) {
    u32 packed, size;
    if (!header(off, &packed, &size, &why)) return stream_fail(s, off, why);
    if (!fits(dst, size) || !hlv_record_span(s, hlv_addr32(dst), size)) return stream_fail(s, off, "too big for its place");
    s->packed = packed;
    s->size = size;
    s->left = packed - 8;
    st = {off + 8, buf, 0};
    u32 n;
    if (!fetch(st, packed - 8, &n, &why)) return stream_fail(s, off, why);
    swap_halves(st);
    s->next = st.next;
    s->half = st.half;
    s->waiting = n;
    s->cursor = hlv_addr32(dst);
    if (stream_end* e = stream_slot(s, true)) *e = {s, s->cursor + size};
    return size;
  }
  if (r.left == 0) return r.size;
  if (r.waiting == 0 || r.waiting > HLV_CHUNK) stream_damaged(s, r);
  const u32 fp = footprint(r.waiting);
  if (fp > r.left) return stream_fail(s, off, "a chunk runs past the file");
  u32 next = r.waiting;
  if (fp < r.left && !fetch(st, r.left - fp, &next, &why)) return stream_fail(s, off, why);
  swap_halves(st);
  const stream_end* e = stream_slot(s, false);
  if (e && r.cursor > e->end) stream_damaged(s, r);
  const u32 cap = e ? e->end - r.cursor : HLV_CHUNK;
  u8* cursor = static_cast<u8*>(hlv_record_span(s, r.cursor, cap));
  if (!cursor) stream_damaged(s, r);
  D_80368AC0 = hlv_ptr32_as<u8>(HLV_ZHEAP_STREAM);
  D_80368AC4 = D_80368AC0 + HLV_ZHEAP_STREAM_SIZE;
  u32 got;
  const bool ok = inflate_chunk(st, r.waiting, cursor, cap, &got, &why);
  D_80368AC0 = D_80368AC4 = nullptr;
  if (!ok) return stream_fail(s, off, why);
  s->cursor = r.cursor + got;
  s->left = r.left - fp;
  s->next = st.next;
  s->half = st.half;
  s->waiting = next;
  if (s->left == 0) {
    if (e && s->cursor != e->end) return stream_fail(s, off, "less data than announced");
    stream_done(s);
  }
  return r.size;
}

}  // namespace

u32 VxRomUnpack(void* dst, u32 off, VxRomStream* stream) {
  return stream ? unpack_step(static_cast<u8*>(dst), off, stream) : unpack_whole(static_cast<u8*>(dst), off);
}

HLV_END
