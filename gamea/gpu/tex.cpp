// Texture decoding and the texture cache: a tile as TMEM holds it becomes an
// RGBA8 texture, found again by a hash of the tile, the mode word and TMEM.
#include "gamea/gpu/hlv_frame.h"
#include "gamea/gpu/gpu.h"
#include "platform/png/png.h"
#include "gamea/gpu/rdr.h"

#include <cstdlib>
#include <cstring>

// Keeps decoded tiles as back-end textures and describes them to the shader. fill_tile() hashes
// the tile, looks the key up in s_cache, and on a miss decodes TMEM into a shared buffer, uploads
// it and takes over the least recently used entry. The addressing fields are filled from the tile
// on hits and misses alike. TMEM is hashed again only while s_tmem_dirty is set, so code that
// writes s_tmem has to set that flag or stale textures will be found.
HLV_BEGIN

hlv_tex_entry s_cache[HLV_TEX_CACHE];
// Goes up on each hit and each upload; the entry with the lowest stamp is the one replaced.
u32 s_cache_clock;
// Starts set, so the first lookup hashes TMEM.
s32 s_tmem_dirty = 1;
// Key of the texture that fill_tile settled on last, which tex_key_of gives when an id has no
// entry.
u64 s_cur_key;
s32 s_texdump_n;

namespace {

u64 s_tmem_hash;
u8* s_pixels;  // decode buffer
size_t s_pixels_cap;

const u64 kFnvBasis = 0xCBF29CE484222325ull, kFnvPrime = 0x100000001B3ull;

u64 fnv(u64 h, const u8* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
  return h;
}

// Feeds the low byte first by shifting, so the key does not depend on the host's byte order.
u64 fnv_le(u64 h, u64 v, int bytes) {
  for (int i = 0; i < bytes; ++i) h = (h ^ u8(v >> (8 * i))) * kFnvPrime;
  return h;
}

// The last key and what it was made of: most primitives look up the tile
// the one before them did.
struct key_memo {
  hlv_tile tile;
  u32 omh;
  u64 tmem_hash, key;
  bool ok;
};
key_memo s_memo;

u64 tile_key(const hlv_tile& tl) {
  if (s_tmem_dirty) {
    s_tmem_hash = fnv(kFnvBasis, s_tmem, sizeof s_tmem);
    s_tmem_dirty = 0;
  }
  // The memo also compares the mode word and the TMEM hash, since the same tile descriptor can
  // name different texels after a load.
  key_memo& m = s_memo;
  if (m.ok && m.omh == s_omh && m.tmem_hash == s_tmem_hash && !memcmp(&m.tile, &tl, sizeof tl))
    return m.key;
  // Reads fifteen s32 values in a row starting at fmt, so the order and type of those fields in
  // hlv_tile are part of the key.
  const s32* f = &tl.fmt;
  u64 h = kFnvBasis;
  for (int i = 0; i < 15; ++i) h = fnv_le(h, u32(f[i]), 4);
  // The mode word belongs in the key because palette() picks its entry format from it. The whole
  // word is hashed, so a change in an unrelated bit also makes a new entry.
  h = fnv_le(h, s_omh, 4);
  m = {tl, s_omh, s_tmem_hash, fnv_le(h, s_tmem_hash, 8), true};
  return m.key;
}

// Corners are in quarter texels and inclusive: 0 to 124 gives 31 + 1 = 32. The mask lets a tile
// wrap past the coordinate range, so 4092 to 60 gives 17, and the result stays within 1 to 1024.
s32 axis_size(s32 ul, s32 lr) { return ((lr - ul) >> 2 & 0x3FF) + 1; }

// A mask of 5 limits the size to 32 texels, since the rest would only repeat them; 0 means no
// limit.
s32 masked(s32 n, s32 mask) { return mask && n > (1 << mask) ? 1 << mask : n; }

// Scales 0..31 to 0..255 by a multiply and shift, rounding down: 1 gives 8, 16 gives 131 and 31
// gives 255.
u8 e5(u32 v) { return u8((v * 2156535u) >> 18); }

void rgba5551(u8* o, u32 e) {
  o[0] = e5(e >> 11);
  o[1] = e5((e >> 6) & 31);
  o[2] = e5((e >> 1) & 31);
  o[3] = (e & 1) ? 255 : 0;
}

void grey(u8* o, u32 i, u32 a) {
  o[0] = o[1] = o[2] = u8(i);
  o[3] = u8(a);
}

// Texel x of the row that starts at byte b; xr is the odd-row address XOR.
// 32-bit texels come back whole (r, g, b, a from the high byte down).
u32 texel_at(const hlv_tile& tl, u32 b, u32 xr, u32 x) {
  switch (tl.siz) {
    case 0: {
      // Two texels share a byte, the even one in the high half.
      u8 v = s_tmem[((b + x / 2) ^ xr) & 0xFFF];
      return x % 2 ? v & 15 : v >> 4;
    }
    case 1: return s_tmem[((b + x) ^ xr) & 0xFFF];
    case 2: {
      u32 a = ((b + 2 * x) ^ xr) & 0xFFE;
      return u32(s_tmem[a]) << 8 | s_tmem[a + 1];
    }
    default: {
      // A 32-bit texel is split over the two halves of TMEM: for a = 0x010, red and green are at
      // 0x010 and 0x011, blue and alpha at 0x810 and 0x811.
      u32 a = (b + 2 * x) ^ xr, rg = a & 0xFFE;
      return u32(s_tmem[rg]) << 24 | u32(s_tmem[rg + 1]) << 16 | u32(s_tmem[rg ^ 0x800]) << 8 |
             s_tmem[(a + 0x801) & 0xFFF];
    }
  }
}

void palette(u8* o, u32 index) {
  // Palette entries lie in the upper half of TMEM, eight bytes apart: index 1 is read from 0x808
  // and 0x809.
  u8 h = s_tmem[((index * 8) & 0xFF8) ^ 0x800], l = s_tmem[(index * 8 + 0x801) & 0xFFF];
  if (((s_omh >> 14) & 3) == 3) grey(o, h, l);
  else rgba5551(o, u32(h) << 8 | l);
}

void convert(u8* o, const hlv_tile& tl, u32 v) {
  s32 fmt = tl.fmt, siz = tl.siz;
  if ((fmt == 2 && siz <= 2) || (fmt == 0 && siz <= 1)) {
    // A 4-bit index is extended by the tile's palette number: palette 2 and texel 5 give entry 37.
    palette(o, siz == 0 ? v | u32(tl.pal) << 4 : v);
  } else if (fmt == 0 && siz == 2) {
    rgba5551(o, v);
  } else if (fmt == 0 && siz == 3) {
    o[0] = u8(v >> 24);
    o[1] = u8(v >> 16);
    o[2] = u8(v >> 8);
    o[3] = u8(v);
  } else if (fmt == 3 && siz == 0) {
    // Three bits of intensity and one of alpha: 10 (binary 1010) gives intensity 5 * 255 / 7 = 182
    // and alpha 0.
    grey(o, ((v >> 1) * 255) / 7, (v & 1) ? 255 : 0);
  } else if (fmt == 3 && siz == 1) {
    // Multiplying by 17 repeats the four bits, so 15 becomes exactly 255.
    grey(o, (v >> 4) * 17, (v & 15) * 17);
  } else if (fmt == 3 && siz == 2) {
    grey(o, v >> 8, v & 0xFF);
  } else if (fmt == 4 && siz == 0) {
    grey(o, v * 17, v * 17);
  } else {
    // Every format and size pair not handled above ends here and shows its low byte as both grey
    // and alpha.
    grey(o, v & 0xFF, v & 0xFF);
  }
}

void decode(u8* px, const hlv_tile& tl, s32 w, s32 h) {
  for (s32 r = 0; r < h; ++r) {
    u32 b = u32(tl.tmem) * 8 + u32(r) * u32(tl.line) * 8;
    u32 xr = r % 2 ? (tl.siz == 3 ? 8 : 4) : 0;
    for (s32 x = 0; x < w; ++x) convert(px + 4 * (size_t(r) * size_t(w) + size_t(x)), tl, texel_at(tl, b, xr, u32(x)));
  }
}

// The buffer only grows and is shared, so the result holds until the next call. If realloc fails,
// the old buffer and its capacity stay valid and the caller gets null.
u8* pixels(size_t n) {
  if (n > s_pixels_cap) {
    u8* p = static_cast<u8*>(realloc(s_pixels, n));
    if (!p) return nullptr;
    s_pixels = p;
    s_pixels_cap = n;
  }
  return s_pixels;
}

void dump_texels(u64 key, const u8* px, s32 w, s32 h) {
  u32 dims[2] = {u32(w), u32(h)};
  fputc('X', s_wdump);
  fwrite(&key, sizeof key, 1, s_wdump);
  fwrite(dims, sizeof dims, 1, s_wdump);
  fwrite(px, 4, size_t(w) * size_t(h), s_wdump);
}

void dump_png(const hlv_tile& tl, s32 id, const u8* px, s32 w, s32 h) {
  s32 zero = 0;
  // Counts the fully transparent texels, which goes into the file name after "a0-".
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) zero += px[4 * i + 3] == 0;
  char path[1200];
  snprintf(path, sizeof path, "%s/tex%04d_h%d_f%d_s%d_%dx%d_a0-%d_pal%d.png", s_texdump,
           s_texdump_n++, id, tl.fmt, tl.siz, w, h, zero, tl.pal);
  vxr_png_write(path, px, w, h, w * 4, 0);
}

// Shifts up to 10 divide the coordinate and larger ones multiply it: 1 gives 0.5, 15 gives 2 and
// 11 gives 32.
f32 shift_scale(s32 shift) {
  return shift <= 10 ? 1.0f / f32(1 << shift) : f32(1 << (16 - shift));
}

}  // namespace

// The tile number wraps at 8. The slot is returned in every case; when the decode buffer cannot be
// had, it stays all zero, and id 0 means no texture.
rdr_tex* fill_tile(rdr_tex* slot, s32 tile) {
  const hlv_tile& tl = s_tile[tile & 7];
  memset(slot, 0, sizeof *slot);
  u64 key = tile_key(tl);
  s32 w = masked(axis_size(tl.uls, tl.lrs), tl.masks);
  s32 h = masked(axis_size(tl.ult, tl.lrt), tl.maskt);

  hlv_tex_entry* hit = nullptr;
  hlv_tex_entry* lru = &s_cache[0];
  // One pass serves both outcomes: lru is used only if no entry matched, and then the loop has
  // seen the whole cache. An id of 0 marks an empty entry, whose key must not match.
  for (hlv_tex_entry& e : s_cache) {
    if (e.id && e.key == key) {
      hit = &e;
      break;
    }
    if (e.last < lru->last) lru = &e;
  }
  if (hit) {
    hit->last = ++s_cache_clock;
    s_cur_key = key;
  } else {
    u8* px = pixels(size_t(w) * size_t(h) * 4);
    if (!px) return slot;
    decode(px, tl, w, h);
    s_cur_key = key;
    if (s_wdump) dump_texels(key, px, w, h);
    if (lru->id) {
      // While a frame is being recorded, draws recorded earlier may still name this id, so it is
      // queued instead of being freed at once.
      if (s_rec) s_freed.push_back(lru->id);
      else rdr_texture_free(lru->id);
    }
    s32 id = rdr_texture(px, w, h);
    if (s_texdump) dump_png(tl, id, px, w, h);
    *lru = {key, id, w, h, ++s_cache_clock};
    hit = lru;
  }

  slot->id = hit->id;
  slot->width = hit->width;
  slot->height = hit->height;
  // A left edge beyond the right one means the tile starts below zero: uls 4092 with lrs 60 gives
  // an origin of -1, in step with the 17 texels axis_size finds.
  slot->s_org = f32(tl.uls > tl.lrs ? tl.uls - 4096 : tl.uls) / 4;
  slot->t_org = f32(tl.ult > tl.lrt ? tl.ult - 4096 : tl.ult) / 4;
  slot->shift_s = shift_scale(tl.shifts);
  slot->shift_t = shift_scale(tl.shiftt);
  // Without a mask there is no period to wrap by, so the axis clamps whatever the mode bits say.
  slot->clamp_s = (tl.cms & 2) || !tl.masks;
  slot->clamp_t = (tl.cmt & 2) || !tl.maskt;
  slot->mirror_s = tl.cms & 1;
  slot->mirror_t = tl.cmt & 1;
  slot->mask_s = u16(tl.masks ? 1 << tl.masks : 0);
  slot->mask_t = u16(tl.maskt ? 1 << tl.maskt : 0);
  // The clamp size is the tile's full extent, not the masked one: a 64-texel tile with mask 5 has
  // a 32-texel texture, repeats it once and then clamps.
  slot->clamp_w = u16(axis_size(tl.uls, tl.lrs));
  slot->clamp_h = u16(axis_size(tl.ult, tl.lrt));
  return slot;
}

u64 tex_key_of(s32 id) {
  if (id)
    for (const hlv_tex_entry& e : s_cache)
      if (e.id == id) return e.key;
  // Reached for id 0 and for ids that have left the cache.
  return s_cur_key;
}

HLV_END
