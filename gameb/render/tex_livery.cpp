// Livery substitution: a car texture registered in livery mode takes the
// car's livery picture (at twice the texture's resolution) with its damage
// variants, converted to ARGB1555; and the registration hand-over that
// remembers the records whose texels follow the car's paint colours.
#include <cstdlib>
#include <cstring>

#include "gameb/platform/pod.h"
#include "gameb/race/race.h"
#include "gameb/render/tex.h"
#include "gameb/scene/carpaint.h"
#include "gameb/scene/livery.h"

VX_NS_BEGIN

int32_t g_VxX1829850[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
int32_t* g_vxP6EECCC;
int32_t g_vxPendDropped;

namespace {
enum : int32_t { kArgb1555 = 11, kMaxSide = 256 };

// The rectangle of (car, entry); all zero: the whole doubled texture.
void rect_of(const VxTex3dDesc* d, int32_t car, int32_t entry, int32_t r[4]) {
  VxBmpRect4Get(car, entry, &r[0], &r[1], &r[2], &r[3]);
  if (!r[0] && !r[1] && !r[2] && !r[3]) r[1] = 2 * d->src_w, r[3] = 2 * d->src_h;
}

// Converts one livery picture for a texture of d's size (ARGB1555); the
// texels, or null when the picture does not fit its rectangle.
const uint8_t* convert(const VxTex3dDesc* d, const uint8_t* img, const int32_t r[4], int32_t* bytes) {
  const int32_t w = 2 * d->src_w, h = 2 * d->src_h;
  if (w <= 0 || h <= 0 || size_t(w) * size_t(h) * 4 > VX_TEX_CONV_BYTES) return nullptr;
  const bool same = d->width == w && d->height == h;
  uint8_t* buf = same ? DAT_1186c988 : DAT_105e1828;
  memset(buf, 0, size_t(w) * size_t(h) * 4);
  if (!FUN_1005a500(img, r[0], r[1], r[2], r[3], buf, w, h)) return nullptr;
  VxTexRgbaToArgb1555(buf, buf, w * h * 4);
  if (same) {
    *bytes = w * h * 2;
    return buf;
  }
  if (d->width <= 0 || d->height <= 0 || size_t(d->width) * size_t(d->height) * 2 > VX_TEX_CONV_BYTES) return nullptr;
  VxTexResample(DAT_1186c988, d->width, d->height, buf, w, h, kArgb1555);
  *bytes = d->width * d->height * 2;
  return DAT_1186c988;
}
}  // namespace

void FUN_10023d70(VxTex3dDesc* d) {
  d->livery = 0;
  if (vx_blockdata_118ED1A0 != 2) return;
  const int32_t car = g_VxImgTint.car, entry = ++g_VxImgTint.entry;
  const uint8_t* img = FUN_10059fe0(car, entry, 0);
  if (!img || d->src_w <= 0 || d->src_h <= 0) return;
  const int32_t handle = VxBmpGetHandle();
  VxTex3dDesc o = *d;
  if (o.width == o.src_w && o.height == o.src_h && s_level == 0) {
    if (2 * o.width > kMaxSide || 2 * o.height > kMaxSide) return;  // past the largest level
    o.width *= 2, o.height *= 2, o.bytes *= 4;
    VxTexShiftFromSize(&o.large_lod, o.width, o.height);
    o.small_lod = o.large_lod;
  }
  o.format = kArgb1555;
  int32_t r[4];
  rect_of(&o, car, entry, r);
  uint8_t* kept[4] = {};
  int32_t bytes = 0;
  for (int32_t v = handle >= 0 ? 3 : 0; v >= 0; --v) {
    const uint8_t* vi = FUN_10059fe0(car, entry, v);
    if (!vi) continue;
    const uint8_t* t = convert(&o, vi, r, &bytes);
    if (!t) continue;
    kept[v] = static_cast<uint8_t*>(malloc(size_t(bytes)));
    if (kept[v]) memcpy(kept[v], t, size_t(bytes));
  }
  if (!kept[0]) {
    for (uint8_t* k : kept) free(k);
    return;
  }
  o.livery = 1, o.livery_car = car, o.livery_entry = entry, o.damage = 0;
  o.livery_key = VxImgRegionHasKey(img, r[0], r[1], r[2], r[3]);
  o.bytes = bytes;
  o.variant_bytes = bytes;
  memcpy(o.variants, kept, sizeof kept);
  *d = o;
}

const uint8_t* vx_tex_livery_fetch(const VxTex3dDesc* d, int32_t* size) {
  const uint8_t* img = FUN_10059fe0(d->livery_car, d->livery_entry, d->damage & 3);
  if (!img) img = FUN_10059fe0(d->livery_car, d->livery_entry, 0);
  if (!img) return nullptr;
  int32_t r[4], bytes = 0;
  rect_of(d, d->livery_car, d->livery_entry, r);
  const uint8_t* t = convert(d, img, r, &bytes);
  if (t) *size = bytes;
  return t;
}

void VxPendListAdd(int32_t id) {
  if (!g_vxP6EECCC) return;
  if (g_vxP6EECCC[0] >= 0 && g_vxP6EECCC[0] < 30)
    g_vxP6EECCC[1 + g_vxP6EECCC[0]++] = id;
  else
    ++g_vxPendDropped;
}

void VxTexRegisterHandOver(int32_t id) {
  const VxTex3dRec* r = vx_tex3d_rec(id);
  if (!r) return;
  if (r->d.livery) {
    const int32_t h = g_aVxLivery[r->d.livery_car & 15][r->d.livery_entry % VX_LIVERY_ENTRIES].handle;
    if (h >= 0 && h < 8) g_VxX1829850[h] = id;
  }
  if (!(r->d.flags & VX_TEXF_LIVERY_MODE)) return;
  if (r->d.livery) {
    if (r->d.livery_key) VxPendListAdd(id);
    return;
  }
  if (!r->d.palette || r->d.pal_room < 4 || !VxDevRecMatch(r->d.palette)) return;
  // Converted with the first two palette entries white, then as they are.
  uint8_t* pal = const_cast<uint8_t*>(r->d.palette);
  uint8_t keep[4];
  memcpy(keep, pal, 4);
  memset(pal, 0xFF, 4);
  VxTex3dDesc d = r->d;
  const uint8_t* t = FUN_10027b60(&d);
  const uint32_t a = VxAdler32(1, t, uint32_t(DAT_10697a60 > 0 ? DAT_10697a60 : 0));
  VxTex3dReDownload(id, const_cast<uint8_t*>(t));
  memcpy(pal, keep, 4);
  d = r->d;
  t = FUN_10027b60(&d);
  const uint32_t b = VxAdler32(1, t, uint32_t(DAT_10697a60 > 0 ? DAT_10697a60 : 0));
  VxTex3dReDownload(id, const_cast<uint8_t*>(t));
  if (a != b) VxPendListAdd(id);
}

VX_NS_END
