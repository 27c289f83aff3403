// Texture records: the record array, the 1,024 slots of texture memory with
// their bump cursors, creation, sharing of identical textures, binding,
// downloads and the hook table.
#include "gameb/render/tex.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gameb/platform/chkfile.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/files_lifted.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/render/render.h"

// Turns texel pointers and tile parameters into numbered texture records backed by slots of
// texture memory. Creation builds a description, looks for a record with the same source, and
// otherwise takes a slot, converts the texels, installs the record and downloads. Drawing then
// makes a record current by id, which binds its slot and publishes its scales and tile. VxTexInit
// must run first: it fills the hook table, resets the slot cursors and builds the fallback texture
// whose id stands in for textures that can't be made. Conversions share static buffers, so their
// result has to be downloaded before the next one starts.
VX_NS_BEGIN

float DAT_118ed1a4, DAT_118ed1a8;
// Grown by reallocation, so a pointer or reference into it may not be held across a call that can
// create a record.
VxTex3dRec* DAT_106b7aa0;
VxTexShutdownFn g_18ED1E8;
// Records in use, then records allocated.
int32_t DAT_10697a58, DAT_10697a5c;
VxTexSlot g_aVxTexSlot[VX_TEX_SLOTS];
// Next free slot. Slots are handed out in order and come back only all together, in FUN_100281c0.
int32_t DAT_105d17ec;
VxTmuMem g_aVxTmuMem[2];
// Record id of the fallback texture, -1 while there is none.
int32_t DAT_10697a4c = -1;
// Non-zero turns off the sharing of records with the same source, so that creation makes a new
// one.
int32_t g_18ED1B4;
// Byte count of the texels FUN_10027b60 returned last.
int32_t DAT_10697a60;
uint8_t DAT_1186c988[VX_TEX_CONV_BYTES];
uint8_t DAT_105e1828[VX_TEX_CONV_BYTES];
// The record and the unit made current last; -1 forces the next VxTex3dMakeCurrent to set
// everything up again.
int32_t s_g5E1808 = -1, s_g5E1820 = -1;
// Start value of the flags of each description base_desc builds.
uint32_t vx_blockdata_118ED1A0;
float g_vxTexBiasScale;
char g_aVxTexNoteOom[64];
char g_aVxNoteSep[8];

// The hooks from here on are null until VxTexInit fills them, so callers in this file test them
// and otherwise call the function directly.
void (*g_VxDrawModelDlHook)(int32_t, int32_t);
int32_t (*g_18ED1C0)(uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t);
int32_t (*g_pfn18ED1C4)(const uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                        int32_t, int32_t, int32_t, int32_t);
int32_t (*g_pfn18AA0B0)(const uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                        int32_t, int32_t, int32_t);
void (*DAT_118ed1cc)(int32_t);
void (*DAT_118ed1d0)(int32_t, void*);
const uint8_t* (*DAT_118ed1d4)(int32_t, int32_t*);
void (*g_VxGfxSubmit)(int32_t);
void (*g_pfn18AA0C4)(VxGbiCmd*);
void (*g_pfn18AA0C8)(uint32_t*, uint32_t);
int32_t (*g_pfn18AA084)(int32_t);
void (*DAT_118ed1e4)(uint8_t*, int32_t);

namespace {
// Boundary between the two regions of a unit's memory. The low cursor stays below it and the high
// one starts at it, so no slot straddles it.
constexpr uint32_t kLowTop = 0x200000u;

bool valid_rec(int32_t id) { return id >= 0 && id < DAT_10697a58 && DAT_106b7aa0; }
bool valid_slot(int32_t s) { return s >= 0 && s < VX_TEX_SLOTS && g_aVxTexSlot[s].in_use; }

void scales(VxTex3dRec* r) {
  const VxTexTile& t = r->d.tiles[r->d.first_tile & 7];
  // Gives 8 / used, then applies the tile shift: 1 to 10 divide by a power of two, 11 to 15
  // multiply by 2^(16 - shift). A used size of 32 gives 0.25, which shift 1 turns into 0.125 and
  // shift 15 into 0.5. An empty size gives 0 instead of a division by zero.
  auto one = [](int32_t used, int32_t shift) {
    float s = used > 0 ? 8.0f / float(used) : 0.0f;
    if (shift >= 1 && shift <= 10) s /= float(1 << shift);
    if (shift >= 11 && shift <= 15) s *= float(1 << (16 - shift));
    return s;
  };
  r->s_scale = one(r->d.used_w, t.shift_s);
  r->t_scale = one(r->d.used_h, t.shift_t);
}

// A new slot for d on its unit, -1 when slots or memory have run out.
int32_t FUN_10028200(const VxTex3dDesc* d) {
  if (DAT_105d17ec >= VX_TEX_SLOTS) return -1;
  const uint32_t size = vx_gfx_tex_bytes(d->small_lod, d->large_lod, d->aspect, d->format);
  VxTmuMem& m = g_aVxTmuMem[d->unit & 1];
  const uint32_t hi = vx_gfx_tex_hi();
  uint32_t at;
  // The low region is tried first for each request, so a small texture can still go there after a
  // larger one had to go high. A cursor moves only when the request fits.
  if (m.lo + size < hi && m.lo + size < kLowTop) {
    at = m.lo;
    m.lo += size;
  } else if (m.hi + size < hi) {
    at = m.hi;
    m.hi += size;
  } else {
    return -1;
  }
  const int32_t s = DAT_105d17ec++;
  VxTexSlot& t = g_aVxTexSlot[s];
  t = {};
  t.in_use = 1;
  t.width = d->width, t.height = d->height, t.aspect = d->aspect;
  t.format = d->format, t.mip_mode = d->mip_mode, t.mag_filter = d->mag_filter, t.min_filter = d->min_filter;
  t.clamp_s = d->clamp_s, t.clamp_t = d->clamp_t;
  t.lod_bias = int32_t(d->lod_bias * g_vxTexBiasScale);
  t.small_lod = d->small_lod, t.large_lod = d->large_lod, t.unit = d->unit, t.level_mask = d->level_mask;
  t.address = at;
  t.reserved2 = d->reserved;
  // The texel pointer stays null until VxTex3dDownloadAt supplies one.
  t.info = {d->small_lod, d->large_lod, d->aspect, d->format, nullptr};
  return s;
}

// Returns the index of a new, unfilled record; capacity grows by 256 at a time. The caller must
// fill the record before anything looks it up.
int32_t rec_append(void) {
  if (DAT_10697a58 >= DAT_10697a5c) {
    const int32_t cap = DAT_10697a5c + 256;
    DAT_106b7aa0 = static_cast<VxTex3dRec*>(VxChkRealloc(DAT_106b7aa0, size_t(cap) * sizeof(VxTex3dRec), "textures"));
    DAT_10697a5c = cap;
  }
  return DAT_10697a58++;
}

int32_t VxTex3dRecInstall(const VxTex3dDesc* d, int32_t slot) {
  const int32_t id = rec_append();
  // Taken after the append, which may have moved the array.
  VxTex3dRec* r = &DAT_106b7aa0[id];
  r->slot = slot;
  // A plain copy: the texel, palette and variant pointers are shared with the caller's
  // description.
  r->d = *d;
  scales(r);
  return id;
}

void fallback_pattern(void) {
  static const uint16_t kPattern[8] = {0xDB6A, 0x575A, 0x5962, 0x1752, 0x5752, 0x1752, 0x595A, 0x575A};
  // Static because the slot keeps the pointer passed to the download.
  static uint16_t buf[16];
  for (int i = 0; i < 16; ++i) buf[i] = kPattern[i & 7];
  if (valid_rec(DAT_10697a4c)) VxTex3dDownloadAt(DAT_106b7aa0[DAT_10697a4c].slot, buf);
  FUN_1006ff50(vx_lifted_text(g_aVxTexNoteOom, "Out of texture memory"));
}

VxTex3dDesc base_desc(const uint8_t* texels, const uint8_t* palette, int32_t w, int32_t h, int32_t line, int32_t siz,
                      int32_t fmt, int32_t ms, int32_t mt, int32_t cs, int32_t ct, int32_t ss, int32_t st) {
  VxTex3dDesc d{};
  // With two units new textures go to unit 1 first; FUN_10027710 moves them to unit 0 when unit 1
  // is full.
  d.unit = g_vxTmuCount > 1 ? 1 : 0;
  d.level_mask = 3;
  // Sides are rounded up to powers of two: a 100 x 50 source becomes 128 x 64, while src_w and
  // src_h keep 100 and 50 so that the conversion can tell them apart.
  const int32_t es = VxGbiSizeShift(w), et = VxGbiSizeShift(h);
  d.width = 1 << es, d.height = 1 << et;
  d.format = VxTexFormatCode(siz, fmt, 0);
  VxTexShiftFromSize(&d.large_lod, d.width, d.height);
  d.small_lod = d.large_lod;
  FUN_100275c0(&d.aspect, d.width, d.height);
  d.clamp_s = cs != 0, d.clamp_t = ct != 0;
  d.min_filter = d.mag_filter = 1;
  d.lod_bias = -2.0f;
  // Bytes per texel shifted by both exponents: 64 x 32 at two bytes is 2 << 11 = 4096.
  d.bytes = FUN_10024df0(d.format) << (es + et);
  d.used_w = d.width, d.used_h = d.height;
  d.texels = texels, d.palette = palette;
  d.mirror_s = ms, d.mirror_t = mt;
  d.first_tile = 0, d.tile_end = 1;
  VxTexTile& t = d.tiles[0];
  t.fmt = fmt, t.siz = siz, t.line = line, t.addr = 0;
  t.mask_s = es, t.mask_t = et, t.shift_s = ss, t.shift_t = st;
  t.mirror_s = ms, t.mirror_t = mt, t.clamp_s = d.clamp_s, t.clamp_t = d.clamp_t;
  // Quarter-texel units, inset by half a texel at each edge. For w = 32 this gives 2 to 126, from
  // which VxTex3dMakeCurrent gets (126 - 2 + 4) >> 2 = 32 back.
  t.uls = 2, t.ult = 2, t.lrs = 4 * w - 2, t.lrt = 4 * h - 2;
  d.flags = vx_blockdata_118ED1A0;
  d.src_w = w, d.src_h = h;
  // The caller's own buffers hold what the tile names.
  const uint32_t need = uint32_t(line > 0 ? line : 0) * uint32_t(1 << et);
  d.texel_room = vx_tex_room(texels, need);
  d.pal_room = vx_tex_room(palette, 512);
  return d;
}
}  // namespace

// ---- size and format helpers ---------------------------------------------------------------
int32_t VxGbiSizeShift(int32_t n) {
  // Smallest exponent whose power of two reaches n, capped at 8: 5 gives 3, 1 or less gives 0, and
  // 300 gives 8.
  int32_t e = 0;
  while (e < 8 && (1 << e) < n) ++e;
  return e;
}

// A word is 64 bits, and siz 0 to 3 stand for 4, 8, 16 and 32 bits per texel.
int32_t VxGbiTexelsPerWord(int32_t siz) { return siz == 0 ? 16 : siz == 1 ? 8 : siz == 2 ? 4 : 2; }

// The LOD follows the longer side: 128 x 32 gives 8 - 7 = 1. Sides over 256 give LOD 0 and a
// return of 0.
int32_t VxTexShiftFromSize(int32_t* out, int32_t w, int32_t h) {
  const int32_t n = w > h ? w : h;
  if (n > 256) {
    *out = 0;
    return 0;
  }
  *out = 8 - VxGbiSizeShift(n);
  return 1;
}

// Aspect code from the side ratio in eighths, so 256 x 64 gives r = 32 and code 1. The return is 1
// for an exact ratio from 1:1 to 8:1 either way; otherwise it is 0 and the code is only an
// approximation.
int32_t FUN_100275c0(int32_t* out, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) {
    *out = 3;
    return 0;
  }
  if (w > h) {
    const int64_t r = int64_t(8) * w / h;
    if (r == 16 || r == 32 || r == 64) {
      *out = r == 16 ? 2 : r == 32 ? 1 : 0;
      return 1;
    }
    *out = r > 64 ? 0 : r > 16 ? 2 : 3;
    return 0;
  }
  const int64_t r = int64_t(8) * h / w;
  if (r == 8 || r == 16 || r == 32 || r == 64) {
    *out = r == 8 ? 3 : r == 16 ? 4 : r == 32 ? 5 : 6;
    return 1;
  }
  *out = r > 64 ? 6 : r > 32 ? 5 : r <= 16 ? 3 : 4;
  return 0;
}

// Goes back from LOD and aspect to a size: LOD 1 with aspect 5 gives 32 x 128. Neither side drops
// below 1.
void VxTexSizeFromShiftAspect(int32_t* w, int32_t* h, int32_t lod, int32_t aspect) {
  const int32_t s = lod >= 0 && lod <= 7 ? 256 >> lod : 1;
  *w = *h = s;
  if (aspect >= 0 && aspect <= 2) *h = s >> (3 - aspect);
  if (aspect >= 4 && aspect <= 6) *w = s >> (aspect - 3);
  if (*w < 1) *w = 1;
  if (*h < 1) *h = 1;
}

// Combinations not singled out here become 11, the 16-bit format with one alpha bit.
int32_t VxTexFormatCode(int32_t siz, int32_t fmt, int32_t special) {
  if (siz == 2) return 11;
  if (siz == 1 && fmt == 4) return 2;
  if (siz == 1 && fmt == 3) return special == 1 ? 12 : 4;
  if (siz == 0 && fmt == 4) return special == 1 ? 11 : 2;
  return 11;
}

// Bytes per texel. For the codes VxTexFormatCode returns (2, 4, 11 and 12) this agrees with the
// texel size used by the texture memory, which the download sizes depend on.
int32_t FUN_10024df0(int32_t format) { return format >= 2 && format <= 4 ? 1 : 2; }

// Rotating left by 7 equals a byte swap followed by a rotation right by 1. A big-endian texel with
// alpha in its lowest bit thus gets alpha in bit 15, as format 11 wants: the bytes F8 01 read as
// 0x01F8 and become 0xFC00, opaque red.
uint16_t VxTex3dTexel(uint16_t native) { return uint16_t(native << 7 | native >> 9); }

// Bytes that may be read from p: none for null, up to the end of the track image inside it, and
// the caller's own estimate where vx_dl_room does not know the memory.
uint32_t vx_tex_room(const void* p, uint32_t fallback) {
  if (!p) return 0;
  const uint8_t* b = static_cast<const uint8_t*>(p);
  if (vx_trk_holds(b, 1)) return uint32_t(g_abVxTrkImage + VX_TRK_IMAGE_SIZE - b);
  if (!vx_dl_room(b, 1)) return fallback;
  // The binary search relies on room for n bytes implying room for fewer. Rounding mid up makes lo
  // advance when hi is lo + 1; without it the loop would not end.
  uint32_t lo = 1, hi = 0x1000000u;  // the largest n with room for n bytes
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo + 1) / 2;
    if (vx_dl_room(b, mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

// ---- creation -----------------------------------------------------------------------------
int32_t VxGbiBlit(const uint8_t* texels, const uint8_t* palette, int32_t w, int32_t h, int32_t siz, int32_t fmt,
                  int32_t ms, int32_t mt, int32_t cs, int32_t ct, int32_t ss, int32_t st) {
  // Bytes per source row, counted in whole 8-byte words: a width of 30 rounds to 32, which at siz
  // 0 is 2 words or 16 bytes.
  const int32_t line = (1 << VxGbiSizeShift(w)) / VxGbiTexelsPerWord(siz) * 8;
  return g_pfn18ED1C4 ? g_pfn18ED1C4(texels, palette, w, h, line, siz, fmt, ms, mt, cs, ct, ss, st)
                      : VxTex3dCreate(texels, palette, w, h, line, siz, fmt, ms, mt, cs, ct, ss, st);
}

int32_t VxTex3dCreate(const uint8_t* texels, const uint8_t* palette, int32_t w, int32_t h, int32_t line, int32_t siz,
                      int32_t fmt, int32_t ms, int32_t mt, int32_t cs, int32_t ct, int32_t ss, int32_t st) {
  // Sizes outside 1 to 256 get the fallback's id, so a caller can't tell from the id alone that
  // its texture was refused.
  if (w < 1 || h < 1 || w > 256 || h > 256) return DAT_10697a4c;
  VxTex3dDesc d = base_desc(texels, palette, w, h, line, siz, fmt, ms, mt, cs, ct, ss, st);
  return FUN_10027710(&d);
}

int32_t VxTex3dCreateBlank(const uint8_t* texels, int32_t w, int32_t h, int32_t format) {
  if (w < 1 || h < 1 || w > 256 || h > 256) return DAT_10697a4c;
  VxTex3dDesc d = base_desc(texels, nullptr, w, h, 0, 2, 0, 0, 0, 1, 1, 0, 0);
  // base_desc chose format and byte count for siz 2, so both are replaced together.
  d.format = format;
  d.bytes = FUN_10024df0(format) * d.width * d.height;
  // Makes FUN_10027b60 skip the expansion; texels then mainly serves as the key by which later
  // calls find this record.
  d.flags |= VX_TEXF_RAW;
  return FUN_10027710(&d);
}

// Converts into the caller's buffer without taking a slot or a record. dst needs room for the
// rounded size, not the source size: 100 x 50 at siz 2 takes 128 * 64 * 2 = 16384 bytes.
int32_t VxTex3dExpandInto(uint8_t* dst, const uint8_t* texels, const uint8_t* palette, int32_t w, int32_t h,
                          int32_t line, int32_t siz, int32_t fmt) {
  if (!dst || w < 1 || h < 1 || w > 256 || h > 256) return 0;
  VxTex3dDesc d = base_desc(texels, palette, w, h, line, siz, fmt, 0, 0, 0, 0, 0, 0);
  return VxTex3dExpand(dst, d.bytes, &d);
}

void VxGbiTexCreate(uint32_t* entry, uint32_t) {
  // Word 0 holds the texel address, word 1 the palette address, word 2 the width and height in its
  // halves, word 4 the flags. An entry without texels or with bit 20 set is left as it is.
  if (!entry || entry[0] == 0 || (entry[4] & 0x100000u)) return;
  const uint32_t f = entry[4];
  const int32_t kind = int32_t(f >> 24 & 15);
  const int32_t siz = kind == 1 ? 0 : kind == 4 ? 1 : 2, fmt = kind == 1 ? 2 : kind == 4 ? 4 : 0;
  const int32_t w = 1 << VxGbiSizeShift(int32_t(entry[2] & 0xFFFF)), h = 1 << VxGbiSizeShift(int32_t(entry[2] >> 16));
  const uint8_t* texels = static_cast<const uint8_t*>(vx_ptr32(entry[0]));
  const uint8_t* palette = static_cast<const uint8_t*>(vx_ptr32(entry[1]));
  // Model entries name texels in the model's memory: nothing outside it is read.
  if (!vx_dl_room(texels, 1) && !vx_trk_holds(texels, 1)) return;
  // A palette outside known memory is dropped, but the texture is still made.
  if (palette && !vx_dl_room(palette, 1) && !vx_trk_holds(palette, 1)) palette = nullptr;
  const int32_t id = g_pfn18AA0B0 ? g_pfn18AA0B0(texels, palette, w, h, siz, fmt, f >> 31 & 1, f >> 30 & 1,
                                                 f >> 29 & 1, f >> 28 & 1, 0, 0)
                                  : VxGbiBlit(texels, palette, w, h, siz, fmt, f >> 31 & 1, f >> 30 & 1, f >> 29 & 1,
                                              f >> 28 & 1, 0, 0);
  // The id replaces the texel address in place, so from here on readers of the entry must take
  // word 0 as a record id.
  entry[0] = uint32_t(id);
}

void VxGbiSolidTexBuild(void) {
  static uint8_t texels[32];  // four rows of 8 bytes
  memset(texels, g_226e80 == 2 || g_226e80 == 3 ? 32 : 128, sizeof texels);
  // Cleared first, so that a failed creation yields -1 and not an id from an earlier set-up.
  DAT_10697a4c = -1;
  DAT_10697a4c = VxTex3dCreate(texels, nullptr, 4, 4, 8, 1, 4, 0, 0, 1, 1, 0, 0);
}

// ---- installation -----------------------------------------------------------------------------
int32_t FUN_10027a70(const VxTex3dDesc* d) {
  // Compares source addresses, not texels, and ignores size and format. New content at a known
  // address therefore finds the old record unless g_18ED1B4 is set. The env and prim colours
  // matter only when both descriptions are special.
  for (int32_t i = 0; i < DAT_10697a58; ++i) {
    const VxTex3dDesc& o = DAT_106b7aa0[i].d;
    if (o.texels != d->texels || o.palette != d->palette) continue;
    if (o.special == 0 || d->special == 0) return i;
    if (!memcmp(o.env, d->env, 4) && !memcmp(o.prim, d->prim, 4)) return i;
  }
  return -1;
}

// Set while a plain copy without its livery is installed: it takes none again.
static int32_t s_plainCopy;

// Returns the id of a shared, new or fallback record. d is changed on the way: its unit may move
// to 0 and the conversion may adjust levels and byte count, so the record is installed after the
// conversion to keep the final values.
int32_t FUN_10027710(VxTex3dDesc* d) {
  if (!g_18ED1B4) {
    const int32_t same = FUN_10027a70(d);
    if (same >= 0) return same;
  }
  if (!s_plainCopy) FUN_10023d70(d);
  for (;;) {
    const int32_t slot = FUN_10028200(d);
    if (slot >= 0) {
      const uint8_t* texels = FUN_10027b60(d);
      const int32_t id = VxTex3dRecInstall(d, slot);
      VxTex3dDownloadAt(slot, texels);
      return id;
    }
    if (d->unit == 1) {
      // Only a description on unit 1 gets a second try; on unit 0 the loop ends below.
      d->unit = 0;
      continue;
    }
    if (DAT_10697a4c < 0) return -1;  // the fallback texture itself did not fit
    // Repaints the fallback texture, so everything drawn with it shows the pattern from now on.
    fallback_pattern();
    return DAT_10697a4c;
  }
}

int32_t FUN_100298c0(int32_t id) {
  if (!valid_rec(id)) return DAT_10697a4c;
  // Copied by value, because the creation below may move the record array.
  VxTex3dDesc d = DAT_106b7aa0[id].d;
  if (d.livery) {
    // The plain copy is half as large each way: 256 x 256 becomes 128 x 128 with a quarter of the
    // bytes, and the LOD is worked out again to match.
    d.width /= 2, d.height /= 2, d.bytes /= 4;
    VxTexShiftFromSize(&d.large_lod, d.width, d.height);
    d.small_lod = d.large_lod;
    d.livery = 0;
  }
  for (uint8_t*& v : d.variants) v = nullptr;  // the blocks stay the original's
  const int32_t keep = g_18ED1B4;
  // The copy has the original's texel and palette addresses, so with sharing on the lookup would
  // just return the original. Both switches are put back afterwards.
  g_18ED1B4 = 1;
  s_plainCopy = 1;
  const int32_t r = FUN_10027710(&d);
  s_plainCopy = 0;
  g_18ED1B4 = keep;
  return r;
}

// Returns texels ready for download: a straight copy, a livery variant, or the expanded source.
// Except for a variant, the pointer leads into a shared buffer that the next conversion
// overwrites.
const uint8_t* FUN_10027b60(VxTex3dDesc* d) {
  if (d->flags & VX_TEXF_UNCHANGED) {
    DAT_10697a60 = d->conv_bytes;
    // The source is copied so that a download never reads past it.
    const uint32_t n = d->conv_bytes > 0 ? uint32_t(d->conv_bytes) : 0;
    // Only bytes known to be readable are copied; the rest of the n bytes stays zero. A count
    // beyond the buffer copies nothing at all.
    const uint32_t have = n < d->texel_room ? n : d->texel_room;
    if (n > VX_TEX_CONV_BYTES) return DAT_1186c988;
    memset(DAT_1186c988, 0, n);
    if (d->texels) memcpy(DAT_1186c988, d->texels, have);
    return DAT_1186c988;
  }
  if (d->livery && d->variants[0]) {
    // A damage level without its own block falls back to variant 0.
    const uint8_t* v = d->variants[d->damage & 3] ? d->variants[d->damage & 3] : d->variants[0];
    DAT_10697a60 = d->variant_bytes;
    return v;
  }
  int32_t n = d->bytes;
  if (!(d->flags & VX_TEXF_RAW)) n = VxTex3dExpand(DAT_1186c988, d->bytes, d);
  DAT_10697a60 = n;
  if ((d->flags & VX_TEXF_MODULATE) && (d->flags & VX_TEXF_LIVERY_MODE)) {
    // Modulated textures are cut down to their top level before the texels are changed.
    d->small_lod = d->large_lod;
    VxTex3dMipModulate(d, DAT_1186c988);
  }
  // A source that already has power-of-two sides is finished here. One of 100 x 50 in a 128 x 64
  // texture goes on through the second buffer, and the resulting byte count replaces d->bytes.
  if (d->src_w == d->width && d->src_h == d->height) return DAT_1186c988;
  DAT_10697a60 = VxTex3dMipChainLoad(DAT_105e1828, DAT_1186c988, d);
  d->bytes = DAT_10697a60;
  return DAT_105e1828;
}

// ---- use and update ------------------------------------------------------------------------------
const VxTex3dRec* vx_tex3d_rec(int32_t id) { return valid_rec(id) ? &DAT_106b7aa0[id] : nullptr; }

uint32_t vx_tex3d_bytes(int32_t id) {
  if (!valid_rec(id) || !valid_slot(DAT_106b7aa0[id].slot)) return 0;
  const VxTexInfo& i = g_aVxTexSlot[DAT_106b7aa0[id].slot].info;
  return vx_gfx_tex_bytes(i.small_lod, i.large_lod, i.aspect, i.format);
}

void VxTex3dMakeCurrent(int32_t id) {
  if (!valid_rec(id)) id = DAT_10697a4c;  // a record the list invented draws with the fallback
  // Making the current record current again costs nothing, so s_g5E1808 must be reset whenever ids
  // can be reused.
  if (!valid_rec(id) || id == s_g5E1808) return;
  const VxTex3dRec& r = DAT_106b7aa0[id];
  if (valid_slot(r.slot)) FUN_10028420(r.slot);
  // The combiner set-up depends only on the unit, so it is sent only when the unit changes. A
  // texture on unit 1 needs both units set, with unit 0 combining what unit 1 delivers.
  if (r.d.unit != s_g5E1820) {
    if (r.d.unit == 1) {
      vx_gfx_tex_combine(1, 1, 1, 0, 1, 0, 0);
      vx_gfx_tex_combine(0, 3, 8, 3, 8, 0, 0);
    } else {
      vx_gfx_tex_combine(0, 1, 0, 1, 0, 0, 0);
    }
    s_g5E1820 = r.d.unit;
  }
  DAT_118ed1a4 = r.s_scale;
  DAT_118ed1a8 = r.t_scale;
  const VxTexTile& t = r.d.tiles[r.d.first_tile & 7];
  g_aVxGbiTile[0] = t.uls, g_aVxGbiTile[1] = t.ult, g_aVxGbiTile[2] = t.lrs, g_aVxGbiTile[3] = t.lrt;
  g_vxGbiTileW = (t.lrs - t.uls + 4) >> 2;
  g_vxGbiTileH = (t.lrt - t.ult + 4) >> 2;
  s_g5E1808 = id;
}

void FUN_10028420(int32_t slot) {
  if (!valid_slot(slot)) return;
  VxTexSlot& s = g_aVxTexSlot[slot];
  vx_gfx_tex_bind(uint32_t(s.unit), s.address, &s.info);
  vx_gfx_tex_clamp(uint32_t(s.unit), uint32_t(s.clamp_s), uint32_t(s.clamp_t));
  vx_gfx_tex_filter(uint32_t(s.unit), uint32_t(s.min_filter), uint32_t(s.mag_filter));
}

void VxTex3dDownloadAt(int32_t slot, const void* texels) {
  if (!valid_slot(slot) || !texels) return;
  VxTexSlot& s = g_aVxTexSlot[slot];
  // The slot remembers the pointer without copying, while the upload itself copies the texels into
  // texture memory.
  s.texels = texels;
  s.info.data = texels;
  vx_gfx_tex_upload(uint32_t(s.unit), s.address, &s.info);
}

void VxTex3dReDownload(int32_t id, void* texels) {
  // The fallback is shared by every creation that failed, so texels meant for one of those must
  // not overwrite it.
  if (!valid_rec(id) || id == DAT_10697a4c) return;
  VxTex3dDownloadAt(DAT_106b7aa0[id].slot, texels);
}

void VxTex3dReconvert(int32_t id) {
  if (!valid_rec(id)) return;
  // Converts from a copy, so changes made to the description on the way do not reach the record. A
  // damage level set by VxTex3dRecSet278 becomes visible only through a conversion like this one.
  VxTex3dDesc d = DAT_106b7aa0[id].d;
  const uint8_t* texels = FUN_10027b60(&d);
  if (DAT_118ed1d0)
    DAT_118ed1d0(id, const_cast<uint8_t*>(texels));
  else
    VxTex3dReDownload(id, const_cast<uint8_t*>(texels));
}

// Record a then draws from b's slot but keeps its own tile and scales. A download through either
// id changes both, and a's former slot is not given back.
void VxTex3dRecCopyHead(int32_t a, int32_t b) {
  if (!valid_rec(a) || !valid_rec(b)) return;
  DAT_106b7aa0[a].slot = DAT_106b7aa0[b].slot;
  DAT_106b7aa0[a].d.unit = DAT_106b7aa0[b].d.unit;
}

void VxTex3dRecSet278(int32_t id, int32_t variant) {
  if (valid_rec(id) && variant >= 0 && variant <= 3) DAT_106b7aa0[id].d.damage = variant;
}

void VxTex3dFreeAll(void) {
  VxTexQueueClose();
  for (int32_t i = 0; i < DAT_10697a58; ++i) {
    VxTex3dDesc& d = DAT_106b7aa0[i].d;
    // Only livery records release variant blocks, which is why a plain copy must not keep the
    // pointers of its original.
    if (!d.livery) continue;
    for (uint8_t*& v : d.variants) {
      free(v);
      v = nullptr;
    }
  }
  free(DAT_106b7aa0);
  DAT_106b7aa0 = nullptr;
  DAT_10697a58 = DAT_10697a5c = 0;
  // Ids start again from 0, so a new record could otherwise pass for the one already current.
  // Slots and cursors are not touched here; FUN_100281c0 resets those.
  s_g5E1808 = -1;
}

void FUN_100281c0(void) {
  for (VxTexSlot& s : g_aVxTexSlot) s.in_use = 0;
  DAT_105d17ec = 0;
  // Each unit starts with its low cursor at the bottom of memory and its high cursor at kLowTop.
  for (VxTmuMem& m : g_aVxTmuMem) m = {vx_gfx_tex_lo(), kLowTop};
}

void VxTexInit(void) {
  g_VxDrawModelDlHook = VxTex3dRecCopyHead;
  g_18ED1C0 = VxTex3dExpandInto;
  g_pfn18ED1C4 = VxTex3dCreate;
  g_pfn18AA0B0 = VxGbiBlit;
  DAT_118ed1cc = VxTex3dMakeCurrent;
  DAT_118ed1d0 = VxTex3dReDownload;
  DAT_118ed1d4 = VxTexSlotFetchPixels;
  g_VxGfxSubmit = VxTex3dReconvert;
  g_pfn18AA0C4 = VxGbiTexScanRun;
  g_pfn18AA0C8 = VxGbiTexCreate;
  g_pfn18AA084 = FUN_100298c0;
  DAT_118ed1e4 = VxTexInstallRecords;
  g_18ED1E8 = VxTex3dFreeAll;
  // Slots must be free before VxGbiSolidTexBuild, which takes the first one while memory is still
  // empty.
  FUN_100281c0();
  // The total over the units, counted twice when there is more than one.
  s_texmem = (vx_gfx_tex_hi() - vx_gfx_tex_lo()) * (g_vxTmuCount > 1 ? 2u : 1u);
  VxTexChooseLevel();
  s_g5E1820 = -1;
  s_g5E1808 = -1;
  // Drops the records of an earlier set-up, whose slots were just given up, so the fallback built
  // below becomes record 0.
  VxTex3dFreeAll();
  DAT_10697a4c = -1;
  DAT_106b7ab0 = 0;
  g_vxTexScanMaxTile = 0;
  vx_blockdata_118ED1A0 = 0;
  VxGbiSolidTexBuild();
  VxTexQueueOpen();
}

VX_NS_END
