// Segment bases, the pointer rule, the display-list walker, the vertex cache
// and the POD model conversion.
#include "gameb/platform/fixup.h"

#include <cstring>

#include "gameb/platform/chkfile.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/pod.h"
#include "gameb/render/gbi.h"
#include "gameb/render/tex.h"
#include "gameb/scene/scene.h"

// Converts a loaded image in place from console form to host form: it swaps the big-endian words,
// then turns console addresses into 32-bit host handles, or 0 when they point outside the image.
// VxSegSetBases names the image and empties the registries, so it must run before the conversion.
// VxModelLoad shows the whole path: read, set bases, then VxModelSwap, which sends vertex blocks
// through VxVtxCacheResolve and display lists through vx_seg_list_word. Swapping the same bytes
// twice would undo the work, so the list registry and the vertex cache remember what is already
// done.
VX_NS_BEGIN

uint32_t g_vxSegConsoleBase;
uint8_t* g_vxSegHostBase;
uint32_t g_vxSegSize;
int32_t g_vx675540;
const uint8_t* g_vxRcaBlob;
uint32_t g_vxRcaBlobSize;
VxVtxCacheEnt g_aVxVtxCache[VX_VTX_CACHE];
int32_t g_vxVtxCacheCount;
uint32_t g_aVxPtrList[VX_SEG_LISTS];
int32_t g_vxPtrListCount;
alignas(16) uint8_t g_afVxVtxOut[VX_VTX_OUT_BYTES];
uint8_t* g_pVxVtxOutBase = g_afVxVtxOut;  // the expanded-vertex pool of the loaders
uint8_t* g_pVxVtxOut;
int32_t g_vxVtxOutCount;
float DAT_100773a0;

namespace {
constexpr auto ld32 = vx_ld32;
constexpr auto st32 = vx_st32;
void swap32(uint8_t* p) { st32(p, __builtin_bswap32(ld32(p))); }
void swap16(uint8_t* p) {
  uint8_t t = p[0];
  p[0] = p[1];
  p[1] = t;
}
// Halves the three low bytes separately and keeps the top one: 0x00060A14 becomes 0x0003050A.
// Triangle commands store their vertex numbers doubled.
uint32_t halve_low3(uint32_t w) {
  return (w & 0xFF000000u) | ((w >> 16 & 0xFF) >> 1) << 16 | ((w >> 8 & 0xFF) >> 1) << 8 | (w & 0xFF) >> 1;
}
}  // namespace

void* VxSwapU16Array(void* p, int32_t count) {
  for (int32_t i = 0; i < count; ++i) swap16(static_cast<uint8_t*>(p) + 2 * i);
  return p;
}
void* VxSwapU16x4(void* p) { return VxSwapU16Array(p, 4); }
void* VxSwapU16x4Array(void* p, int32_t count) { return count > 0 ? VxSwapU16Array(p, 4 * count) : p; }
void* VxSwapU32Array(void* p, int32_t count) {
  for (int32_t i = 0; i < count; ++i) swap32(static_cast<uint8_t*>(p) + 4 * i);
  return p;
}
void* VxSwapVec3(void* p) { return VxSwapU32Array(p, 3); }
void* VxSwapVec3Array(void* p, int32_t count) { return count > 0 ? VxSwapU32Array(p, 3 * count) : p; }

// A 16-byte vertex holds six 16-bit values and then four single bytes, which have no byte order to
// change.
void* VxVtxSwap(void* p, int32_t count) {
  for (int32_t i = 0; i < count; ++i) VxSwapU16Array(static_cast<uint8_t*>(p) + 16 * i, 6);
  return p;
}

VxExpVertex* VxVtxExpand(const void* src, int32_t count) {
  if (!g_pVxVtxOut || g_vxVtxOutCount < 0 || uint32_t(g_vxVtxOutCount) + uint32_t(count) > VX_VTX_POOL ||
      g_pVxVtxOut != g_afVxVtxOut + size_t(g_vxVtxOutCount) * 32)
    VxLogFatalPrintf("vertex pool full: %d + %d vertices past %u", g_vxVtxOutCount, count, unsigned(VX_VTX_POOL));
  VxExpVertex* out = reinterpret_cast<VxExpVertex*>(g_pVxVtxOut);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  for (int32_t i = 0; i < count; ++i, s += 16) {
    int16_t h[6];
    memcpy(h, s, 12);
    VxExpVertex& e = out[i];
    e.x = h[0], e.y = h[1], e.z = h[2], e.s = h[4], e.t = h[5];
    e.nx = float(int8_t(s[12])) * DAT_100773a0;
    e.ny = float(int8_t(s[13])) * DAT_100773a0;
    e.nz = float(int8_t(s[14])) * DAT_100773a0;
  }
  g_pVxVtxOut += size_t(count) * 32;
  g_vxVtxOutCount += count;
  return out;
}

// The position in the vertex pool is left alone, so vertices expanded for earlier images stay
// where their lists expect them.
void VxRcaResetCounts(void) {
  g_vxPtrListCount = 0;
  g_vxVtxCacheCount = 0;
}

void VxSegSetBases(uint32_t console_base, uint8_t* host_base, uint32_t size) {
  VxRcaResetCounts();
  g_vxSegConsoleBase = console_base;
  g_vxSegHostBase = host_base;
  g_vxSegSize = host_base ? size : 0;
  if (!host_base) return;
  // Lists in the image and the vertices they load are run by the interpreter.
  vx_dl_block_add(host_base, size);
  vx_dl_block_add(g_afVxVtxOut, sizeof g_afVxVtxOut);
  if (!g_pVxVtxOut) g_pVxVtxOut = g_pVxVtxOutBase;
}

void VxSegSetFlag(int32_t on) { g_vx675540 = on; }

// Expects the word in host byte order. With console base 0x80100000 and size 0x4000, 0x80100120
// becomes the handle of host base + 0x120, while 0x80104000 and 0x800FFFFF become 0. A word of 0
// stays null.
void VxSegPtrFixup(void* word) {
  uint8_t* w = static_cast<uint8_t*>(word);
  const uint32_t a = ld32(w);
  if (a == 0) return;
  const uint32_t off = a - g_vxSegConsoleBase;
  if (int32_t(a) < int32_t(g_vxSegConsoleBase) || !g_vxSegHostBase || off >= g_vxSegSize) {
    st32(w, 0);
    return;
  }
  st32(w, vx_addr32(g_vxSegHostBase + off));
}

uint8_t* vx_seg_at(uint32_t handle, uint64_t size) {
  uint8_t* p = static_cast<uint8_t*>(vx_ptr32(handle));
  if (!p || !g_vxSegHostBase || p < g_vxSegHostBase) return nullptr;
  const uint64_t off = uint64_t(p - g_vxSegHostBase);
  // off is tested first, so the subtraction cannot wrap, and size is compared with what is left
  // instead of being added to off.
  return off <= g_vxSegSize && size <= g_vxSegSize - off ? p : nullptr;
}

uint8_t* vx_seg_list_at(uint32_t handle) {
  uint8_t* list = vx_seg_at(handle, 8);
  return list && reinterpret_cast<uintptr_t>(list) % 8 == 0 ? list : nullptr;
}

int32_t VxPtrListContains(uint32_t handle) {
  if (!handle) return 1;
  for (int32_t i = 0; i < g_vxPtrListCount; ++i)
    if (g_aVxPtrList[i] == handle) return 1;
  return 0;
}

// A list that could not be recorded could be converted twice: the load is refused.
void VxPtrListAdd(uint32_t handle) {
  if (g_vxPtrListCount >= int32_t(VX_SEG_LISTS))
    VxLogFatalPrintf("display-list registry full (%u lists)", unsigned(VX_SEG_LISTS));
  g_aVxPtrList[g_vxPtrListCount++] = handle;
}

void VxVtxCacheInsert(uint32_t src, int32_t count, uint32_t out) {
  if (g_vxVtxCacheCount >= int32_t(VX_VTX_CACHE))
    VxLogFatalPrintf("vertex cache full (%u blocks)", unsigned(VX_VTX_CACHE));
  g_aVxVtxCache[g_vxVtxCacheCount++] = {src, count, out};
}

// Replaces a handle to raw vertices with one to their expanded copy. A second request for the same
// block and count gets the first copy, because the source has been swapped already. A count of 0
// or less leaves the word as it is.
void VxVtxCacheResolve(void* word, int32_t count) {
  uint8_t* w = static_cast<uint8_t*>(word);
  const uint32_t h = ld32(w);
  if (count <= 0 || !h) return;
  for (int32_t i = 0; i < g_vxVtxCacheCount; ++i)
    if (g_aVxVtxCache[i].src == h && g_aVxVtxCache[i].count == count) {
      st32(w, g_aVxVtxCache[i].out);
      return;
    }
  uint8_t* src = vx_seg_at(h, uint64_t(count) * 16);
  if (!src) {
    st32(w, 0);  // the block does not lie inside the image
    return;
  }
  // Room in the cache first, so that a refused load has swapped nothing twice.
  if (g_vxVtxCacheCount >= int32_t(VX_VTX_CACHE))
    VxLogFatalPrintf("vertex cache full (%u blocks)", unsigned(VX_VTX_CACHE));
  VxVtxSwap(src, count);
  const uint32_t out = vx_addr32(VxVtxExpand(src, count));
  VxVtxCacheInsert(h, count, out);
  st32(w, out);
}

void VxF3DVtxFixup(uint8_t* cmd) {
  const uint32_t w0 = ld32(cmd);
  uint32_t w1 = ld32(cmd + 4);
  // The top byte of the address gives way to that of the console base: with base 0, 0x04000120
  // becomes 0x00000120.
  w1 = (w1 & 0x00FFFFFFu) | (g_vxSegConsoleBase & 0xFF000000u);
  st32(cmd + 4, w1);
  VxSegPtrFixup(cmd + 4);
  // The vertex count sits in bits 10 to 15 of the first word: 0x0400207F gives 8.
  VxVtxCacheResolve(cmd + 4, int32_t(w0 >> 10 & 0x3F));
}

void VxF3DTri1Fixup(uint8_t* cmd) { st32(cmd + 4, halve_low3(ld32(cmd + 4))); }

void VxF3DTri2Fixup(uint8_t* cmd) {
  st32(cmd, halve_low3(ld32(cmd)));
  st32(cmd + 4, halve_low3(ld32(cmd + 4)));
}

void VxF3DListFixup(uint8_t* list) {
  if (!list || !g_vxSegHostBase || list < g_vxSegHostBase || uint64_t(list - g_vxSegHostBase) >= g_vxSegSize) return;
  VxPtrListAdd(vx_addr32(list));
  // The walk stops at the image end when the list does not end before it.
  for (uint8_t* c = list; uint64_t(c - g_vxSegHostBase) + 8 <= g_vxSegSize; c += 8) {
    // Both words are swapped before the opcode is read, since the opcode is the top byte in host
    // order.
    swap32(c);
    swap32(c + 4);
    const uint32_t op = ld32(c) >> 24;
    if (op == 0x04) {
      VxF3DVtxFixup(c);
    } else if (op == 0xBF) {
      VxF3DTri1Fixup(c);
    } else if (op == 0xB1) {
      VxF3DTri2Fixup(c);
    } else if (op == 0xFD || op == 0x06) {
      // Texture images and called lists name the image: rebased, 0 outside it.
      VxSegPtrFixup(c + 4);
    } else if (op == 0xB8) {
      return;
    }
  }
}

// Swap and rebase come first because the registry holds host handles. For a list already converted
// only the word is updated; a new one is converted and then handed to g_pfn18AA0C4 if that is set.
void vx_seg_list_word(void* word, uint32_t reg_mode) {
  uint8_t* w = static_cast<uint8_t*>(word);
  swap32(w);
  VxSegPtrFixup(w);
  const uint32_t h = ld32(w);
  if (VxPtrListContains(h)) return;
  uint8_t* list = vx_seg_list_at(h);
  if (!list) {
    st32(w, 0);
    return;
  }
  VxF3DListFixup(list);
  VxFontSetRenderDst(reg_mode);
  if (g_pfn18AA0C4) g_pfn18AA0C4(reinterpret_cast<VxGbiCmd*>(list));
}

// Expects VxSegSetBases to have been called for this image. The header takes 8 bytes, with the
// part count at 2 and the mesh table address at 4; 20-byte part records follow. The part count is
// cut to what the image can hold: a size of 108 allows (108 - 8) / 20 = 5 parts.
void VxModelSwap(uint8_t* image, uint32_t size) {
  if (!image || size < 8) return;
  VxSwapU16Array(image, 2);
  uint16_t parts;
  memcpy(&parts, image + 2, 2);
  const uint32_t nparts = parts <= (size - 8) / 20 ? parts : (size - 8) / 20;
  // Zero reads the same in either byte order, so this test can come before the swap.
  if (ld32(image + 4)) {
    swap32(image + 4);
    VxSegPtrFixup(image + 4);
    uint8_t* table = vx_seg_at(ld32(image + 4), 4);
    if (!table) {
      st32(image + 4, 0);
    } else {
      swap32(table);
      int32_t m = int32_t(ld32(table));
      // A mesh count whose table would run past the image is written back as 0, so later readers
      // of the image see no meshes either.
      if (m < 0 || !vx_seg_at(ld32(image + 4), 4 + uint64_t(m) * 4)) m = 0;
      st32(table, uint32_t(m));
      for (int32_t i = 0; i < m; ++i) {
        uint8_t* mp = table + 4 + 4 * i;
        swap32(mp);
        VxSegPtrFixup(mp);
        uint8_t* mesh = vx_seg_at(ld32(mp), 32);
        if (!mesh) {
          st32(mp, 0);
          continue;
        }
        VxSwapU32Array(mesh, 2);
        VxSegPtrFixup(mesh + 4);
        const int32_t nv = int32_t(ld32(mesh));
        VxVtxCacheResolve(mesh + 4, nv > 0 && nv <= int32_t(VX_VTX_POOL) ? nv : 0);
        swap32(mesh + 8);
        VxSegPtrFixup(mesh + 8);
        swap32(mesh + 12);
        VxSwapU16Array(mesh + 16, 2);
        VxSwapU32Array(mesh + 20, 3);
        int32_t g = int32_t(ld32(mesh + 12));
        if (g < 0 || !vx_seg_at(ld32(mp), 32 + uint64_t(g) * 4)) g = 0;
        st32(mesh + 12, uint32_t(g));
        // Three indices per vertex of the mesh, each group as far as the image holds it.
        const uint64_t want = nv > 0 ? uint64_t(nv) * 3 : 0;
        for (int32_t k = 0; k < g; ++k) {
          uint8_t* gp = mesh + 32 + 4 * k;
          swap32(gp);
          VxSegPtrFixup(gp);
          uint8_t* grp = vx_seg_at(ld32(gp), 4);
          if (!grp) {
            st32(gp, 0);
            continue;
          }
          // Counts the 16-bit indices that fit between the group's 4-byte head and the image end.
          const uint64_t room = (g_vxSegSize - uint64_t(grp - g_vxSegHostBase) - 4) / 2;
          swap32(grp);
          VxSwapU16Array(grp + 4, int32_t(want < room ? want : room));
        }
      }
    }
  }
  for (uint32_t i = 0; i < nparts; ++i) {
    uint8_t* rec = image + 8 + 20 * i;
    if (!ld32(rec)) continue;
    VxSwapU16Array(rec + 4, 2);
    VxSwapU32Array(rec + 8, 3);
    vx_seg_list_word(rec, 8);
  }
}

// Base 0 means that addresses in the model are offsets from its start. The converted words point
// into dest, so dest has to stay allocated and unmoved while the model is in use.
void* VxModelLoad(void* dest, size_t capacity, const char* name) {
  const int32_t n = g_vxModelMgr.vtbl->Lookup(&g_vxModelMgr, name);
  const uint32_t size = g_vxModelMgr.vtbl->Size(&g_vxModelMgr, uint32_t(n));
  g_vxModelMgr.vtbl->ReadInto(&g_vxModelMgr, n, dest, capacity);
  VxSegSetBases(0, static_cast<uint8_t*>(dest), size);
  VxModelSwap(static_cast<uint8_t*>(dest), size);
  return dest;
}

VX_NS_END
