// Texel conversion from the console's formats (big-endian) into the
// Glide-like ones, bilinear resampling, level chains, the livery shading
// mask and RGBA to ARGB1555. Every source read stays inside the texel and
// palette extents of the description; every write inside the byte count.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "gameb/platform/runtime.h"
#include "gameb/render/tex.h"

// Texels run from a description's tiles through VxTex3dExpand, which decodes and mirrors them into
// a tightly packed chain of levels. VxTex3dMipChainLoad resizes such a chain level by level
// through VxTexResample. VxTex3dMipModulate shades the first level with the mask that expansion
// leaves as the second, so it has to run after expansion, and it overwrites the shared buffer
// DAT_105e1828. The interpolation constants have no values here and must be filled before any
// resampling: with all of them zero, every interpolated texel comes out zero.
VX_NS_BEGIN

float g_vxTexK0, g_vxTexK1, g_vxTexK2, g_vxTexK3, g_vxTexK4, g_vxTexK5, g_vxTexK6;

namespace {
// Bounded writer for 1- or 2-byte texels. A texel that does not fit whole is refused and n stays
// put, so n is the exact count of valid bytes when a caller stops on false.
struct Out {
  uint8_t* p;
  int32_t n, cap, bpp;
  bool put(uint32_t v) {
    if (n + bpp > cap) return false;
    if (bpp == 1) {
      p[n] = uint8_t(v);
    } else {
      const uint16_t w = uint16_t(v);
      memcpy(p + n, &w, 2);
    }
    n += bpp;
    return true;
  }
};

// Offsets are 64-bit so that large tile addresses cannot wrap into range in 32 bits. Reads past
// room give 0, and a null p is paired with room 0.
struct Src {
  const uint8_t* p;
  uint32_t room;
  uint8_t at(uint64_t off) const { return off < room ? p[off] : 0; }
};

// The alpha bit moves from the bottom to the top and the colours slide down by one: F8 01 (red,
// opaque) becomes 0x7C00 | 0x8000 = 0xFC00.
uint16_t rgba5551(uint8_t hi, uint8_t lo) { return uint16_t(((hi << 8 | lo) >> 1) | (lo & 1) << 15); }

// A missing palette or an entry beyond its readable bytes gives 0, which is transparent black.
uint16_t pal(const VxTex3dDesc* d, uint32_t i) {
  if (!d->palette || uint64_t(i) * 2 + 2 > d->pal_room) return 0;
  return rgba5551(d->palette[i * 2], d->palette[i * 2 + 1]);
}

// i = 0 gives prim and i = 255 gives env. The arithmetic is signed because env may be below prim:
// prim 200, env 100, i 51 gives 200 - 20 = 180.
int32_t mix(int32_t prim, int32_t env, int32_t i) { return prim + (env - prim) * i / 255; }

// One texel of a tile row, x counted in texels, the byte offset of the row given.
uint32_t texel(const VxTex3dDesc* d, const Src& s, int32_t tile, int32_t siz, int32_t fmt, uint64_t row, int32_t x,
               bool swap) {
  // XOR with 4 exchanges the two 4-byte halves of each 8-byte word, so byte 1 is read from 5 and
  // byte 6 from 2.
  const uint32_t sw = swap ? 4 : 0;
  auto byte = [&](uint64_t i) { return s.at(row + (i ^ sw)); };
  if (siz == 1) {
    const uint8_t b = byte(uint64_t(x));
    if (fmt == 4) return b;
    if (fmt == 3) {
      // The high nibble is intensity and the low one alpha; the output wants alpha on top, so 0xA3
      // becomes 0x3A.
      if (!d->special) return uint32_t(b >> 4 | (b & 15) << 4);
      // Multiplying by 17 spreads 0..15 evenly over 0..255, the range mix expects.
      const int32_t i = (b >> 4) * 17;
      const uint32_t r = uint32_t(mix(d->prim[0], d->env[0], i)) >> 4, g = uint32_t(mix(d->prim[1], d->env[1], i)) >> 4,
                     bl = uint32_t(mix(d->prim[2], d->env[2], i)) >> 4;
      return (b & 15u) << 12 | (r & 15) << 8 | (g & 15) << 4 | (bl & 15);
    }
    return pal(d, b);
  }
  if (siz == 2) return rgba5551(byte(uint64_t(x) * 2), byte(uint64_t(x) * 2 + 1));
  const uint8_t b = byte(uint64_t(x) >> 1);
  // Even texels sit in the high nibble, odd ones in the low nibble.
  const uint32_t nib = x & 1 ? b & 15u : b >> 4;
  if (fmt == 4) {
    if (!d->special) return nib * 17;
    const int32_t i = int32_t(nib) * 17;
    const uint32_t r = uint32_t(mix(d->prim[0], d->env[0], i)) >> 3, g = uint32_t(mix(d->prim[1], d->env[1], i)) >> 3,
                   bl = uint32_t(mix(d->prim[2], d->env[2], i)) >> 3;
    // Only one alpha bit is left in this format, so the mixed alpha is cut at 128.
    const uint32_t a = mix(d->prim[3], d->env[3], i) >= 128;
    return a << 15 | (r & 31) << 10 | (g & 31) << 5 | (bl & 31);
  }
  // The raw nibble 0..15 bypasses the palette; VxTex3dMipModulate later reads it back from the low
  // bits as a brightness.
  if (tile == 1 && (d->flags & VX_TEXF_LIVERY_MODE)) return nib;  // the shading mask
  return pal(d, nib);
}

// Lists the size and format pairs that texel decodes. Only the first tile is tested, and its pair
// is then used for every level.
bool converts(int32_t siz, int32_t fmt) {
  return (siz == 1 && (fmt == 4 || fmt == 3 || fmt == 2)) || (siz == 2 && fmt == 0) || (siz == 0 && (fmt == 4 || fmt == 2));
}

float floor_clamp(float v, float top) {
  float r = std::floor(v - g_vxTexK1);
  if (r < g_vxTexK2) r = g_vxTexK2;
  if (r > top) r = top;
  return r;
}

// Blends along x on the top and bottom pairs, then along y between the two results.
float lerp2(float tl, float tr, float bl, float br, float fx, float fy) {
  const float a = tl + (tr - tl) * fx, b = bl + (br - bl) * fx;
  return a + (b - a) * fy;
}
}  // namespace

// Returns the bytes written so far when dst fills up, which may be in the middle of a level.
int32_t VxTex3dExpand(uint8_t* dst, int32_t bytes, const VxTex3dDesc* d) {
  if (!dst || !d || bytes <= 0) return 0;
  const int32_t first = d->first_tile & 7;
  const int32_t siz = d->tiles[first].siz, fmt = d->tiles[first].fmt;
  Out o{dst, 0, bytes, FUN_10024df0(d->format)};
  if (!converts(siz, fmt)) return 0;
  const Src s{d->texels, d->texels ? d->texel_room : 0};
  for (int32_t t = first; t < d->tile_end && t < 8; ++t) {
    const VxTexTile& tile = d->tiles[t];
    if (tile.mask_s > int32_t(VX_TEX_MAX_MASK) || tile.mask_t > int32_t(VX_TEX_MAX_MASK)) break;
    const int32_t w = 1 << tile.mask_s, h = 1 << tile.mask_t;
    const int32_t start = o.n;
    for (int32_t y = 0; y < h; ++y) {
      // addr counts 8-byte words while line is already in bytes; a negative line counts as 0,
      // repeating the first row.
      const uint64_t row = uint64_t(tile.addr) * 8 + uint64_t(y) * uint64_t(tile.line > 0 ? tile.line : 0);
      const bool swap = d->conv_switch == 1 && (y & 1);
      const int32_t row_at = o.n;
      for (int32_t x = 0; x < w; ++x)
        if (!o.put(texel(d, s, t, siz, fmt, row, x, swap))) return o.n;
      // Reads the row back from dst in reverse, so a b c d becomes a b c d d c b a and the row
      // doubles in width.
      if (d->mirror_s)
        for (int32_t x = w - 1; x >= 0; --x) {
          uint32_t v = 0;
          memcpy(&v, dst + row_at + x * o.bpp, size_t(o.bpp));
          if (!o.put(v)) return o.n;
        }
    }
    if (d->mirror_t) {
      // Measured from the output so that it includes the s mirroring; the rows are then appended
      // bottom to top, doubling the height.
      const int32_t row_bytes = (o.n - start) / h;
      for (int32_t y = h - 1; y >= 0; --y)
        for (int32_t x = 0; x < row_bytes; x += o.bpp) {
          uint32_t v = 0;
          memcpy(&v, dst + start + y * row_bytes + x, size_t(o.bpp));
          if (!o.put(v)) return o.n;
        }
    }
  }
  return o.n;
}

void VxTexLerpU8(uint8_t* out, uint8_t tl, uint8_t tr, uint8_t bl, uint8_t br, float fx, float fy) {
  *out = uint8_t(floor_clamp(lerp2(tl, tr, bl, br, fx, fy), g_vxTexK3));
}

// Each channel is unpacked, blended and clamped on its own; the upper clamps keep a result from
// spilling into the neighbouring channel.
void VxTexLerp1555(uint16_t* out, uint16_t tl, uint16_t tr, uint16_t bl, uint16_t br, float fx, float fy) {
  uint32_t v = 0;
  for (int32_t sh : {10, 5, 0}) {
    auto c = [sh](uint16_t x) { return float(x >> sh & 31); };
    v |= uint32_t(floor_clamp(lerp2(c(tl), c(tr), c(bl), c(br), fx, fy), g_vxTexK4)) << sh;
  }
  auto a = [](uint16_t x) { return float(x >> 15); };
  v |= uint32_t(floor_clamp(lerp2(a(tl), a(tr), a(bl), a(br), fx, fy), g_vxTexK5)) << 15;
  *out = uint16_t(v);
}

void VxTexLerp4444(uint16_t* out, uint16_t tl, uint16_t tr, uint16_t bl, uint16_t br, float fx, float fy) {
  uint32_t v = 0;
  for (int32_t sh : {12, 8, 4, 0}) {
    auto c = [sh](uint16_t x) { return float(x >> sh & 15); };
    v |= uint32_t(floor_clamp(lerp2(c(tl), c(tr), c(bl), c(br), fx, fy), g_vxTexK6)) << sh;
  }
  *out = uint16_t(v);
}

void VxTexResample(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw, int32_t sh, int32_t format) {
  if (!dst || !src || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  const int32_t bpp = FUN_10024df0(format);
  const float rx = float(sw) / float(dw), ry = float(sh) / float(dh);
  // Copying bpp bytes into a zeroed 16-bit value puts a 1-byte texel in the low half, which relies
  // on a little-endian host.
  auto get = [&](int32_t x, int32_t y) {
    uint16_t v = 0;
    memcpy(&v, src + (size_t(y) * size_t(sw) + size_t(x)) * size_t(bpp), size_t(bpp));
    return v;
  };
  for (int32_t j = 0; j < dh; ++j) {
    // Maps the target row to a source position about the sample offset. With an offset of 0.5,
    // shrinking 4 rows to 2 gives 0.5 and 2.5, an equal blend of rows 0 and 1, then 2 and 3.
    const float y = ry * g_vxTexK0 - g_vxTexK0 + float(j) * ry;
    const float fy0 = std::floor(y);
    int32_t y0 = int32_t(fy0), y1 = y0 + 1;
    // Both rows are clamped after y1 is derived, so positions outside the image repeat the edge
    // row: y = -0.25 gives rows -1 and 0, both becoming 0.
    if (y0 < 0) y0 = 0;
    if (y0 > sh - 1) y0 = sh - 1;
    if (y1 > sh - 1) y1 = sh - 1;
    if (y1 < 0) y1 = 0;
    // Uses the floor from before clamping, which keeps the weight between 0 and 1.
    const float fy = y - fy0;
    for (int32_t i = 0; i < dw; ++i) {
      const float x = rx * g_vxTexK0 - g_vxTexK0 + float(i) * rx;
      const float fx0 = std::floor(x);
      int32_t x0 = int32_t(fx0), x1 = x0 + 1;
      if (x0 < 0) x0 = 0;
      if (x0 > sw - 1) x0 = sw - 1;
      if (x1 > sw - 1) x1 = sw - 1;
      if (x1 < 0) x1 = 0;
      const float fx = x - fx0;
      const uint16_t tl = get(x0, y0), tr = get(x1, y0), bl = get(x0, y1), br = get(x1, y1);
      uint8_t* o = dst + (size_t(j) * size_t(dw) + size_t(i)) * size_t(bpp);
      if (bpp == 1) {
        VxTexLerpU8(o, uint8_t(tl), uint8_t(tr), uint8_t(bl), uint8_t(br), fx, fy);
      } else {
        uint16_t v;
        if (format == 12)
          VxTexLerp4444(&v, tl, tr, bl, br, fx, fy);
        else
          VxTexLerp1555(&v, tl, tr, bl, br, fx, fy);
        memcpy(o, &v, 2);
      }
    }
  }
}

// Both src and dst are taken to be VX_TEX_CONV_BYTES long. Returns the bytes of the levels that
// were completed.
int32_t VxTex3dMipChainLoad(uint8_t* dst, const uint8_t* src, VxTex3dDesc* d) {
  const int64_t bpp = FUN_10024df0(d->format);
  int32_t sw = d->src_w, sh = d->src_h, tw = d->width, th = d->height;
  // Only one of used_w and used_h is written; a zero divisor yields 0.
  if (sw < sh)
    d->used_w = tw ? sw * th / tw : 0;
  else
    d->used_h = th ? sh * tw / th : 0;
  int64_t so = 0, doff = 0, total = 0;
  for (int32_t t = d->first_tile; t < d->tile_end && t < 8; ++t) {
    if (sw < 1 || sh < 1 || tw < 1 || th < 1) break;
    const int64_t sn = int64_t(sw) * sh * bpp, dn = int64_t(tw) * th * bpp;
    if (so + sn > int64_t(VX_TEX_CONV_BYTES) || doff + dn > int64_t(VX_TEX_CONV_BYTES)) break;
    VxTexResample(dst + doff, tw, th, src + so, sw, sh, d->format);
    so += sn, doff += dn, total += dn;
    // Source and target halve separately, and the chain ends once any side reaches 0.
    sw /= 2, sh /= 2, tw /= 2, th /= 2;
  }
  return int32_t(total);
}

void VxTex3dMipModulate(const VxTex3dDesc* d, uint8_t* texels) {
  const int32_t w = d->src_w, h = d->src_h;
  // The factor 5/4 covers the 16-bit base plus a level of half the width and height, a quarter of
  // its size.
  if (w < 2 || h < 2 || int64_t(w) * h * 2 * 5 / 4 > int64_t(VX_TEX_CONV_BYTES)) return;
  const uint8_t* mask = texels + size_t(w) * size_t(h) * 2;
  uint16_t* full = reinterpret_cast<uint16_t*>(DAT_105e1828);
  // Enlarges the mask to the base size. Format 11 takes the 1555 path, where the mask lies in the
  // low five bits.
  VxTexResample(DAT_105e1828, w, h, mask, w / 2, h / 2, 11);
  for (int32_t i = 0; i < w * h; ++i) {
    uint16_t v;
    memcpy(&v, texels + size_t(i) * 2, 2);
    // Capped at 15, which leaves the colour unchanged, while 0 gives black: a channel of 30 under
    // mask 5 becomes 10. Alpha is kept.
    const uint32_t m = full[i] & 31u, mm = m > 15 ? 15 : m;
    const uint32_t r = (v >> 10 & 31) * mm / 15, g = (v >> 5 & 31) * mm / 15, b = (v & 31) * mm / 15;
    v = uint16_t((v & 0x8000) | r << 10 | g << 5 | b);
    memcpy(texels + size_t(i) * 2, &v, 2);
  }
}

int32_t VxTexRgbaToArgb1555(uint8_t* dst, const uint8_t* src, int32_t bytes) {
  if (!dst || !src || bytes <= 0) return 0;
  // Rounds up to whole pixels, so 5 bytes read 8 and write 4; src must be readable that far.
  const int32_t n = (bytes + 3) / 4;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* p = src + size_t(i) * 4;
    const uint16_t v = uint16_t((p[3] & 0x80) << 8 | (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3);
    memcpy(dst + size_t(i) * 2, &v, 2);
  }
  return n * 2;
}

const uint8_t* VxTexSlotFetchPixels(int32_t id, int32_t* size) {
  const VxTex3dRec* r = vx_tex3d_rec(id);
  if (size) *size = 0;
  if (!r) return nullptr;
  if (r->d.livery) {
    int32_t n = 0;
    const uint8_t* p = vx_tex_livery_fetch(&r->d, &n);
    if (!p) return nullptr;  // no picture to read back
    DAT_10697a60 = n;
    if (size) *size = n;
    return p;
  }
  // Production takes a mutable description, so it works on a copy and the record keeps its own.
  VxTex3dDesc d = r->d;
  const uint8_t* p = FUN_10027b60(&d);
  if (size) *size = DAT_10697a60;
  return p;
}

// Raises panel's damage variant by one (levels 0..3) and sends the record to
// be converted and downloaded again.
void FUN_1006e130(int32_t panel, int32_t* records, int32_t* levels) {
  if (!records || !levels || panel < 0 || panel > 7) return;
  int32_t& level = levels[panel];
  if (level < 0 || level > 2) return;
  // The level goes up and reaches the record before the submit, so that the new conversion picks
  // the new variant.
  ++level;
  VxTex3dRecSet278(records[panel], level);
  if (g_VxGfxSubmit) g_VxGfxSubmit(records[panel]);
}

void VxTexDetailBumpNeighbour(int32_t panel, int32_t* records, int32_t* levels) {
  if (!records || !levels || panel < 0 || panel > 7) return;
  int32_t cand[3], n = 0;
  // The panels form a ring of eight: for panel 0 the neighbours are 7 and 1. Those already at
  // level 3 or with a negative level are left out.
  for (int32_t p : {panel, (panel + 7) & 7, (panel + 1) & 7})
    if (levels[p] >= 0 && levels[p] <= 2) cand[n++] = p;
  if (n == 0) return;
  // Scales a random number below 32768 to an index under n: with n = 3, 20000 gives 60000 / 32768
  // = 1.
  FUN_1006e130(cand[(n * vx_rand()) / 32768], records, levels);
}

VX_NS_END
