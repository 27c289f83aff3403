// The Glide-like texture interface: 4 MiB of emulated texture memory, mip
// chain sizes, downloads, selection by address and description, and the
// turning of a selected region into a renderer texture on demand, kept by
// address (2,048 bindings) and by content hash (1,536 textures, least
// recently used evicted).
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

enum : uint32_t { VX_TMEM_SIZE = 0x400000u, VX_TEX_BINDINGS = 2048, VX_TEX_KEPT = 1536 };

// A texture's description: the side is 256 >> LOD texels; aspect codes 0..6
// are width : height 8:1 .. 1:8; format codes are the card's (16-bit
// formats above 7, little-endian).
struct VxTexInfo {
  int32_t small_lod, large_lod, aspect, format;
  const void* data;  // texels (downloads only)
};
static_assert(sizeof(VxTexInfo) == 24);

struct VxTexBinding {
  uint32_t start, end;  // end: start plus the whole mip chain
  uint32_t format, width, height;
  uint32_t tex_id;  // renderer texture
  uint32_t kept;    // index of its kept entry
};

struct VxTexCacheEntry {
  uint64_t hash;  // FNV-1a 64 of the top level's texels
  uint32_t format, width, height;
  uint32_t tex_id;  // 0: free
  uint32_t clock;   // last use
};

extern uint8_t s_tmem[VX_TMEM_SIZE];
extern VxTexBinding s_tex[VX_TEX_BINDINGS];
extern int32_t s_ntex;
extern VxTexCacheEntry s_kept[VX_TEX_KEPT];
extern uint32_t s_kept_clock;

// Bytes of the mip chain from the large to the small LOD, rounded up to 8.
uint32_t vx_gfx_tex_bytes(int32_t small_lod, int32_t large_lod, int32_t aspect, int32_t format);
uint32_t vx_gfx_tex_lo(void);
uint32_t vx_gfx_tex_hi(void);
void vx_gfx_tex_upload(uint32_t unit, uint32_t start, const VxTexInfo* info);
void vx_gfx_tex_bind(uint32_t unit, uint32_t start, const VxTexInfo* info);
// The top level at start decoded to a new RGBA8 image the caller frees;
// null when it does not lie in texture memory.
uint8_t* vx_gfx_tex_rgba(uint32_t start, const VxTexInfo* info, int32_t* width, int32_t* height);
// Size in texels of a description's top level.
void vx_gfx_tex_size(const VxTexInfo* info, uint32_t* width, uint32_t* height);

// Makes the pending selection current; the draws call it when texture
// memory under the selection was overwritten.
void tex_resolve(void);
int32_t tex_dirty(void);

VX_NS_END
