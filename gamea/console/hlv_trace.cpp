// The trace file, SHA-1 (FIPS 180) and the check helpers.
#include "gamea/console/hlv_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_os.h"
#include "host/host.h"

// Writes the trace under a temporary name and renames it on closing, so an unfinished trace does
// not stand under its real name; the rest is a streaming SHA-1 and small check helpers. hlv_trace
// opens the file when first needed, and hlv_trace_close is also run at exit. A digest takes
// sha1_init, then sha1_update as often as needed, then sha1_hex16, which uses up the context.
HLV_BEGIN

namespace {

FILE* s_trace;
char s_trace_tmp[1100];
const char* s_closed;  // the trace path whose file was closed

void trace_close_at_exit() { hlv_trace_close(); }

bool trace_open() {
  if (s_trace) return true;
  // Once closed, a trace is not opened again, as that would replace the finished file. The test
  // compares pointers, not the text of the paths.
  if (g_hlv.trace == s_closed) return false;
  if (std::snprintf(s_trace_tmp, sizeof s_trace_tmp, "%s.tmp", g_hlv.trace) >= int(sizeof s_trace_tmp)) return false;
  s_trace = std::fopen(s_trace_tmp, "w");
  if (!s_trace) return false;
  static bool registered = false;
  if (!registered) std::atexit(trace_close_at_exit);
  registered = true;
  return true;
}

u32 rol(u32 v, s32 n) { return v << n | v >> (32 - n); }

void sha1_block(u32 h[5], const u8* p) {
  u32 w[80];
  for (s32 i = 0; i < 16; i++) w[i] = hlv_be32(p + 4 * i);
  for (s32 i = 16; i < 80; i++) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  u32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (s32 i = 0; i < 80; i++) {
    u32 f, k;
    if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999;
    else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1;
    else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
    else f = b ^ c ^ d, k = 0xCA62C1D6;
    const u32 t = rol(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = rol(b, 30);
    b = a;
    a = t;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

}  // namespace

void hlv_trace(const char* name, const char* fmt, ...) {
  if (!g_hlv.trace) return;
  hlv_os_lock();
  if (trace_open()) {
    std::fprintf(s_trace, "%u %s ", hlv_frame(), name);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(s_trace, fmt, ap);
    va_end(ap);
    std::fputc('\n', s_trace);
    // Flushed per line, so that the lines written so far outlast a crash of the process.
    std::fflush(s_trace);
  }
  hlv_os_unlock();
}

void hlv_trace_close() {
  hlv_os_lock();
  if (s_trace) {
    const bool ok = std::fclose(s_trace) == 0;
    s_trace = nullptr;
    s_closed = g_hlv.trace;
    // A failed close may mean lost data, so the temporary file then keeps its name.
    if (ok) host_rename(s_trace_tmp, g_hlv.trace);
  }
  hlv_os_unlock();
}

void sha1_init(sha1_ctx* c) {
  static const u32 h0[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::memcpy(c->h, h0, sizeof h0);
  c->bytes = 0;
  c->used = 0;
}

void sha1_update(sha1_ctx* c, const void* data, size_t len) {
  const u8* p = static_cast<const u8*>(data);
  c->bytes += len;
  while (len) {
    const size_t k = len < 64 - c->used ? len : 64 - c->used;
    std::memcpy(c->block + c->used, p, k);
    c->used += u32(k);
    p += k;
    len -= k;
    if (c->used == 64) {
      sha1_block(c->h, c->block);
      c->used = 0;
    }
  }
}

void sha1_hex16(sha1_ctx* c, char* out) {
  // Taken first, since the padding goes through sha1_update and adds to bytes.
  const u64 bits = c->bytes * 8;
  static const u8 pad[64] = {0x80};
  // Fills up to byte 56 of a block, leaving 8 for the length. With used 3 that takes 53 bytes;
  // with used 60 it takes 120 - 60 = 60, 4 to end this block and 56 in the next.
  sha1_update(c, pad, c->used < 56 ? 56 - c->used : 120 - c->used);
  u8 len[8];
  for (s32 i = 0; i < 8; i++) len[i] = u8(bits >> (56 - 8 * i));
  sha1_update(c, len, 8);
  // Only the first 8 digest bytes are written, so out needs 17 bytes with the NUL.
  for (s32 i = 0; i < 8; i++) std::snprintf(out + 2 * i, 3, "%02x", (c->h[i / 4] >> (24 - 8 * (i % 4))) & 0xFF);
}

s32 hlv_check_env(const char* name, s32 def) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : def;
}

void hlv_check_print(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
}

HLV_END
