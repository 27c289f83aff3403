// Emulated texture memory, downloads, selection and the renderer textures
// made from selected regions, kept by address and by content.
#include "gameb/render/glide_tex.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/platform/shell.h"
#include "gameb/render/glide.h"
#include "gameb/render/vxr.h"

// Emulates a card's texture memory as a byte array and turns the selected region into a renderer
// texture. An upload copies texels into the array and drops the bindings it overlaps. A bind
// records address and description and resolves them at once: first by address among the bindings,
// then by hash among the kept textures, and only then by decoding to RGBA8 and making a new
// texture. Bindings hold the index of their kept entry, so an entry can't be evicted before its
// bindings are removed. The result is published in s_st.tex_id, where 0 means no texture.
VX_NS_BEGIN

uint8_t s_tmem[VX_TMEM_SIZE];
VxTexBinding s_tex[VX_TEX_BINDINGS];
// Live bindings fill s_tex[0] to s_tex[s_ntex - 1] without gaps, in no meaningful order.
int32_t s_ntex;
VxTexCacheEntry s_kept[VX_TEX_KEPT];
// Advanced on each resolve that finds or makes a texture; an entry's age is its distance from this
// counter.
uint32_t s_kept_clock;

namespace {

// The pending selection.
uint32_t s_sel_start;
VxTexInfo s_sel_info;
// s_sel_dirty is raised only while a selection is set, and tex_resolve clears it.
bool s_sel_set, s_sel_dirty;

uint32_t texel_bytes(int32_t format) { return format > 7 ? 2 : 1; }

// Side of a LOD's square; 0 past the smallest level.
uint32_t side(int64_t lod) { return lod >= 0 && lod <= 8 ? 256u >> lod : 0u; }

// Width and height shifts of an aspect code.
void aspect_shifts(int32_t aspect, uint32_t* a, uint32_t* b) {
  // Code 3 is square. The 64-bit difference can't overflow on extreme codes, and the cap of 31
  // keeps the later 32-bit shifts defined.
  const int64_t as = aspect;
  *a = as > 3 ? uint32_t(std::min<int64_t>(as - 3, 31)) : 0;
  *b = as < 3 ? uint32_t(std::min<int64_t>(3 - as, 31)) : 0;
}

uint32_t fnv1a32(const uint8_t* p, uint32_t n) {
  uint32_t h = 0x811C9DC5u;
  for (uint32_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

// Fixed-point scaling by 255/7 that maps both ends exactly: 7 * 2387565 >> 16 is 255 and 1 gives
// 36. c5 and c6 do the same for 255/31 and 255/63.
uint8_t rgb332_channel(uint32_t v3) { return uint8_t((v3 * 2387565u) >> 16); }
uint8_t c5(uint32_t v5) { return uint8_t((v5 * 2156535u) >> 18); }
uint8_t c6(uint32_t v6) { return uint8_t((v6 * 4244475u) >> 20); }

// Writes one texel as R, G, B, A. The second byte is read only for formats above 7, so a one-byte
// texel at the very end of memory reads nothing past it. Four-bit channels widen by 17 (15 * 17 =
// 255) and two-bit ones by 85; an unlisted format gives opaque white.
void decode_texel(int32_t format, const uint8_t* p, uint8_t* o) {
  const uint32_t lo = p[0], v = format > 7 ? lo | uint32_t(p[1]) << 8 : lo;
  switch (format) {
    case 0:
    case 8:
      o[0] = rgb332_channel((lo >> 5) & 7);
      o[1] = rgb332_channel((lo >> 2) & 7);
      o[2] = uint8_t((lo & 3) * 85);
      o[3] = format == 8 ? uint8_t(v >> 8) : 255;
      return;
    case 2: o[0] = o[1] = o[2] = 255, o[3] = uint8_t(lo); return;
    case 3: o[0] = o[1] = o[2] = uint8_t(lo), o[3] = 255; return;
    case 4: o[0] = o[1] = o[2] = uint8_t((lo & 15) * 17), o[3] = uint8_t((lo >> 4) * 17); return;
    case 10: o[0] = c5(v >> 11), o[1] = c6((v >> 5) & 63), o[2] = c5(v & 31), o[3] = 255; return;
    case 11:
      o[0] = c5((v >> 10) & 31), o[1] = c5((v >> 5) & 31), o[2] = c5(v & 31), o[3] = v & 0x8000 ? 255 : 0;
      return;
    case 12:
      o[0] = uint8_t(((v >> 8) & 15) * 17), o[1] = uint8_t(((v >> 4) & 15) * 17), o[2] = uint8_t((v & 15) * 17);
      o[3] = uint8_t((v >> 12) * 17);
      return;
    case 13: o[0] = o[1] = o[2] = uint8_t(lo), o[3] = uint8_t(v >> 8); return;
    default: o[0] = o[1] = o[2] = o[3] = 255; return;
  }
}

// The last binding moves into the hole, so a loop that removes at i must test i again before going
// on.
void binding_remove(int32_t i) { s_tex[i] = s_tex[--s_ntex]; }

}  // namespace

void vx_gfx_tex_size(const VxTexInfo* info, uint32_t* width, uint32_t* height) {
  uint32_t a, b;
  aspect_shifts(info->aspect, &a, &b);
  // With large_lod 1 and aspect 5 the side is 128 and the width shift 2, giving 32 x 128.
  const uint32_t s = side(info->large_lod);
  *width = std::max(s >> a, 1u);
  *height = std::max(s >> b, 1u);
}

uint32_t vx_gfx_tex_bytes(int32_t small_lod, int32_t large_lod, int32_t aspect, int32_t format) {
  // LOD numbers grow as textures shrink, so the small LOD must not be below the large one; a
  // reversed pair counts as 0 bytes.
  if (small_lod < large_lod || large_lod < 0) return 0;
  uint32_t a, b;
  aspect_shifts(aspect, &a, &b);
  uint64_t texels = 0;
  // LODs 5 to 8, square, have 64 + 16 + 4 + 1 = 85 texels; in a two-byte format that is 170 bytes,
  // rounded up to 176.
  for (int32_t lod = large_lod; lod <= std::min(small_lod, 8); ++lod)
    texels += uint64_t(std::max(side(lod) >> a, 1u)) * std::max(side(lod) >> b, 1u);
  if (small_lod > 8) texels += uint64_t(small_lod) - uint64_t(std::max(large_lod, 9)) + 1;  // 1 x 1 levels
  const uint64_t bytes = (texels * texel_bytes(format) + 7) & ~uint64_t{7};
  return uint32_t(std::min<uint64_t>(bytes, 0xFFFFFFF8u));
}

uint32_t vx_gfx_tex_lo(void) { return 0; }
// The slot allocator in tex.cpp stays below this bound, while uploads and binds accept addresses
// up to VX_TMEM_SIZE.
uint32_t vx_gfx_tex_hi(void) { return 0x3E0000u; }

uint8_t* vx_gfx_tex_rgba(uint32_t start, const VxTexInfo* info, int32_t* width, int32_t* height) {
  if (start >= VX_TMEM_SIZE || !info) return nullptr;
  uint32_t w, h;
  vx_gfx_tex_size(info, &w, &h);
  const uint32_t step = texel_bytes(info->format);
  // Summed in 64 bits so that a large start can't wrap past the check.
  if (uint64_t(start) + uint64_t(w) * h * step > VX_TMEM_SIZE) return nullptr;
  auto* px = static_cast<uint8_t*>(malloc(size_t(w) * h * 4));
  if (!px) return nullptr;
  for (uint32_t i = 0; i < w * h; ++i) decode_texel(info->format, s_tmem + start + i * step, px + i * 4);
  if (width) *width = int32_t(w);
  if (height) *height = int32_t(h);
  return px;
}

void vx_gfx_tex_upload(uint32_t unit, uint32_t start, const VxTexInfo* info) {
  if (unit != 0 || !info || !info->data) return;
  const uint32_t n = vx_gfx_tex_bytes(info->small_lod, info->large_lod, info->aspect, info->format);
  if (start >= VX_TMEM_SIZE) {
    if (g_plat_log) fprintf(stderr, "vxr: texture download at %u refused: past texture memory\n", start);
    return;
  }
  const uint32_t len = std::min(n, VX_TMEM_SIZE - start);
  if (len < n && g_plat_log)
    fprintf(stderr, "vxr: texture download at %u cut to %u of %u bytes: past texture memory\n", start, len, n);
  const auto* src = static_cast<const uint8_t*>(info->data);
  if (gllog_on())
    gllog("tex_upload start %u n %u fmt %u hash %08X", start, len, uint32_t(info->format), fnv1a32(src, len));
  memcpy(s_tmem + start, src, len);
  for (int32_t i = 0; i < s_ntex;) {
    // Half-open ranges are compared, and b.end covers the whole mip chain, so a write that touches
    // only a lower level drops the binding too. Its kept texture stays, and unchanged top-level
    // texels are found again by hash.
    const VxTexBinding& b = s_tex[i];
    if (b.start < start + len && start < b.end) {
      // The texture in use came from this region or from one with equal content, so the draws must
      // resolve the selection again before using it.
      if (s_st.tex_id && b.tex_id == s_st.tex_id) s_sel_dirty = s_sel_set;
      binding_remove(i);
    } else {
      ++i;
    }
  }
}

void vx_gfx_tex_bind(uint32_t unit, uint32_t start, const VxTexInfo* info) {
  if (info)
    gllog("tex_bind start %u fmt %u large %u aspect %u", start, uint32_t(info->format), uint32_t(info->large_lod),
          uint32_t(info->aspect));
  if (unit != 0) return;
  // Cleared before the address is checked, so a refused bind on unit 0 leaves nothing selected
  // instead of the previous texture.
  s_st.tex_id = 0;
  s_sel_set = s_sel_dirty = false;
  if (start >= VX_TMEM_SIZE || !info) return;
  s_sel_start = start;
  s_sel_info = *info;
  // Resolving reads texture memory, never the caller's texels, so their pointer is not kept.
  s_sel_info.data = nullptr;
  s_sel_set = true;
  tex_resolve();
}

int32_t tex_dirty(void) { return s_sel_dirty; }

void tex_resolve(void) {
  s_sel_dirty = false;
  s_st.tex_id = 0;
  if (!s_sel_set) return;
  const VxTexInfo& sel = s_sel_info;
  const uint32_t start = s_sel_start, format = uint32_t(sel.format);
  uint32_t w, h;
  vx_gfx_tex_size(&sel, &w, &h);
  s_st.tex_w = w;
  s_st.tex_h = h;
  for (int32_t i = 0; i < s_ntex; ++i) {
    const VxTexBinding& b = s_tex[i];
    if (b.start == start && b.format == format && b.width == w && b.height == h) {
      s_st.tex_id = b.tex_id;
      // A hit by address also counts as a use; otherwise a texture drawn every frame through its
      // binding would age and be evicted.
      s_kept[b.kept].clock = ++s_kept_clock;
      return;
    }
  }
  const uint32_t top = w * h * texel_bytes(sel.format);
  if (uint64_t(start) + top > VX_TMEM_SIZE) return;
  // Equal texels at different addresses share one renderer texture. Format and size are compared
  // besides the hash, as the same bytes decode differently under another description.
  const uint64_t hash = vx_fnv1a64(s_tmem + start, top);
  int32_t k = -1;
  for (int32_t i = 0; i < int32_t(VX_TEX_KEPT) && k < 0; ++i) {
    const VxTexCacheEntry& e = s_kept[i];
    if (e.tex_id && e.hash == hash && e.format == format && e.width == w && e.height == h) k = i;
  }
  if (k < 0) {
    // Decoded before an entry is chosen, so a failed allocation evicts nothing.
    uint8_t* px = vx_gfx_tex_rgba(start, &sel, nullptr, nullptr);
    if (!px) return;
    for (int32_t i = 0; i < int32_t(VX_TEX_KEPT) && k < 0; ++i)
      if (!s_kept[i].tex_id) k = i;
    if (k < 0) {  // none free: the least recently used one, the earliest on ties
      uint32_t oldest = 0;
      for (int32_t i = 0; i < int32_t(VX_TEX_KEPT); ++i) {
        // Unsigned subtraction keeps ages right when the counter wraps: clock 5 against an entry
        // at 0xFFFFFFFE gives 7.
        const uint32_t age = s_kept_clock - s_kept[i].clock;
        if (k < 0 || age > oldest) k = i, oldest = age;
      }
    }
    if (s_kept[k].tex_id) {
      // Bindings to the evicted entry go first, since their tex_id and kept index would otherwise
      // name a freed texture or its successor.
      for (int32_t i = 0; i < s_ntex;) {
        if (s_tex[i].kept == uint32_t(k))
          binding_remove(i);
        else
          ++i;
      }
      vxr_texture_free(s_kept[k].tex_id);
      s_kept[k] = VxTexCacheEntry{};
    }
    const uint32_t id = vxr_texture(0, px, int32_t(w), int32_t(h));
    free(px);
    // The entry is still empty here, so a failure leaves it free for the next resolve.
    if (!id) return;
    s_kept[k] = {hash, format, w, h, id, 0};
  }
  s_kept[k].clock = ++s_kept_clock;
  int32_t slot = s_ntex;
  if (s_ntex == int32_t(VX_TEX_BINDINGS)) {
    // With the table full, binding 0 is given up: the last one takes its place and the new one
    // takes the last slot. The count stays the same, and the kept texture of the lost binding
    // survives.
    s_tex[0] = s_tex[VX_TEX_BINDINGS - 1];
    slot = VX_TEX_BINDINGS - 1;
  } else {
    ++s_ntex;
  }
  const uint64_t end = uint64_t(start) + vx_gfx_tex_bytes(sel.small_lod, sel.large_lod, sel.aspect, sel.format);
  s_tex[slot] = {start, uint32_t(std::min<uint64_t>(end, 0xFFFFFFFFu)), format, w, h, s_kept[k].tex_id, uint32_t(k)};
  s_st.tex_id = s_kept[k].tex_id;
}

VX_NS_END
