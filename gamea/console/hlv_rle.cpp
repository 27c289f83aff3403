// The byte-plane run-length coder of the controller-pak notes. Plane p of a
// buffer with n planes is its bytes p, p + n, p + 2n, ...; each plane is
// stored as a u32 token byte count (little-endian) and its tokens: a signed
// control byte c, followed by -c literal bytes (c < 0) or by one byte that is
// repeated c + 3 times (c >= 0).
#include "gamea/console/hlv_rom.h"

#include <cstring>

HLV_BEGIN

namespace {

enum : u32 {
  RLE_LIT_MAX = 128,   // elements of one literal token
  RLE_SPAN_MAX = 129,  // pending literal plus the run being grown
};

struct rle_out {
  u8* dst;
  s32 cap;
  s32 n;
};

// Literal tokens for count elements of the plane from element first; false
// when they do not fit.
bool put_literal(rle_out& o, const u8* src, u32 planes, u32 first, u32 count) {
  while (count) {
    const u32 k = count < RLE_LIT_MAX ? count : RLE_LIT_MAX;
    if (o.n + 1 + s32(k) > o.cap) return false;
    o.dst[o.n++] = u8(-s32(k));
    for (u32 i = 0; i < k; i++) o.dst[o.n++] = src[(first + i) * planes];
    first += k;
    count -= k;
  }
  return true;
}

void put_le32(u8* p, u32 v) {
  for (s32 i = 0; i < 4; i++) p[i] = u8(v >> (8 * i));
}

u32 get_le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

}  // namespace

s32 VxRleEncode(u8* dst, s32 cap, const u8* src, s32 len, s32 planes) {
  if (planes < 1) planes = 1;
  if (len < 0) len = 0;
  rle_out o{dst, cap, 0};
  for (s32 p = 0; p < planes; p++) {
    if (o.cap - o.n < 4) return -1;
    const s32 word = o.n;
    o.n += 4;
    const u8* plane = src + p;
    const u32 count = p < len ? u32(len - p + planes - 1) / u32(planes) : 0;
    u32 lit = 0;  // first element of the pending literal
    u32 i = 0;    // first element of the candidate run
    while (i < count) {
      const u8 v = plane[i * planes];
      u32 end = i + 1;
      while (end < count && plane[end * planes] == v && end + 1 - lit <= RLE_SPAN_MAX) end++;
      if (end - i >= 3) {
        if (!put_literal(o, plane, planes, lit, i - lit)) return -1;
        if (o.n + 2 > o.cap) return -1;
        o.dst[o.n++] = u8(end - i - 3);
        o.dst[o.n++] = v;
        lit = end;
      }
      i = end;
    }
    if (!put_literal(o, plane, planes, lit, count - lit)) return -1;
    put_le32(o.dst + word, u32(o.n - word - 4));
  }
  return o.n;
}

s32 VxRlePlanesUnpack(u8* dst, s32 cap, const u8* src, s32 planes, s32 srclen) {
  if (planes < 1) planes = 1;
  if (cap < 0 || srclen < 0) return -1;
  const u8* s = src;
  const u8* end = src + srclen;
  s32 span = 0;
  for (s32 p = 0; p < planes; p++) {
    if (end - s < 4) return -1;
    const u32 len = get_le32(s);
    s += 4;
    if (len > u32(end - s)) return -1;
    const u8* tok = s;
    const u8* tend = s + len;
    s64 at = p;  // output position of the plane's next element
    u32 elems = 0;
    while (tok < tend) {
      const s8 c = s8(*tok++);
      const u32 k = c < 0 ? u32(-s32(c)) : u32(c) + 3;
      if (c < 0 ? u32(tend - tok) < k : tok >= tend) return -1;
      if (at + s64(k - 1) * planes >= cap) return -1;
      for (u32 i = 0; i < k; i++, at += planes) dst[at] = c < 0 ? tok[i] : *tok;
      tok += c < 0 ? k : 1;
      elems += k;
    }
    s = tend;
    span = s32(elems) * planes;
  }
  return span;
}

HLV_END
