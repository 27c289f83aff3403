// Model and display-list fix-ups: a file read into memory is a big-endian
// console image; it is converted in place, once, into host byte order, its
// pointers into 32-bit handles of host addresses and its vertex blocks into
// expanded float vertices. The image is outside input: every pointer, count
// and index is bounded by the image being converted (a pointer outside it
// becomes 0), and a load that would overflow the list registry, the vertex
// cache or the vertex pool is refused with a fatal message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

enum : uint32_t {
  VX_SEG_LISTS = 2048,         // converted-list registry
  VX_VTX_CACHE = 2048,         // vertex cache entries
  VX_VTX_POOL = 32768,         // expanded vertices
  VX_VTX_OUT_BYTES = VX_VTX_POOL * 32,
  VX_CAR_SLOT = 89992,         // a car model slot
  VX_CAR_IMAGE = 32768,        // file offset of the car's console image
  VX_CAR_CONSOLE = 0x803C8000u,
  VX_CAR_MODELS = 16,          // car model names
  VX_TEX_REC = 36,
};

// The image being converted: console base, host base and its byte count.
extern uint32_t g_vxSegConsoleBase;
extern uint8_t* g_vxSegHostBase;
extern uint32_t g_vxSegSize;
extern int32_t g_vx675540;  // copy switch: 1 while a track is converted
extern const uint8_t* g_vxRcaBlob;  // texel and palette blob of the track
extern uint32_t g_vxRcaBlobSize;

struct VxVtxCacheEnt {
  uint32_t src;    // handle of the source block
  int32_t count;
  uint32_t out;    // handle of the expanded block
};
extern VxVtxCacheEnt g_aVxVtxCache[VX_VTX_CACHE];
extern int32_t g_vxVtxCacheCount;
extern uint32_t g_aVxPtrList[VX_SEG_LISTS];
extern int32_t g_vxPtrListCount;
// The expanded-vertex pool; the write pointer and count are the scene's
// g_pVxVtxOut and g_vxVtxOutCount, whose base points here.
extern uint8_t g_afVxVtxOut[VX_VTX_OUT_BYTES];
// Lifted: the normal scale of expanded vertices.
extern float DAT_100773a0;

// Unaligned host-order words of an image.
inline uint16_t vx_ld16(const void* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}
inline uint32_t vx_ld32(const void* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
inline void vx_st32(void* p, uint32_t v) { memcpy(p, &v, 4); }

struct VxExpVertex {
  float x, y, z, s, t, nx, ny, nz;
};
static_assert(sizeof(VxExpVertex) == 32);

// Byte order: each converts in place and returns its argument; a count of
// 0 or less does nothing.
void* VxSwapU16Array(void* p, int32_t count);
void* VxSwapU16x4(void* p);
void* VxSwapU16x4Array(void* p, int32_t count);
void* VxSwapVec3(void* p);
void* VxSwapVec3Array(void* p, int32_t count);
void* VxSwapU32Array(void* p, int32_t count);
void* VxVtxSwap(void* p, int32_t count);
// Expands count host-order source vertices into the pool; the first, or
// no return when the pool is full.
VxExpVertex* VxVtxExpand(const void* src, int32_t count);

void VxSegSetBases(uint32_t console_base, uint8_t* host_base, uint32_t size);
void VxSegSetFlag(int32_t on);
void VxRcaResetCounts(void);
// The pointer rule on a host-order word in place: 0 stays 0, below the
// console base or past the image 0, else the handle of the host address.
void VxSegPtrFixup(void* word);
// The native address of size bytes at a handle when they lie inside the
// image being converted; else null.
uint8_t* vx_seg_at(uint32_t handle, uint64_t size);
// A display list's first command at a handle: inside the image and aligned
// to the 8-byte commands, else null.
uint8_t* vx_seg_list_at(uint32_t handle);

int32_t VxPtrListContains(uint32_t handle);
void VxPtrListAdd(uint32_t handle);
void VxVtxCacheInsert(uint32_t src, int32_t count, uint32_t out);
void VxVtxCacheResolve(void* word, int32_t count);
void VxF3DVtxFixup(uint8_t* cmd);
void VxF3DTri1Fixup(uint8_t* cmd);
void VxF3DTri2Fixup(uint8_t* cmd);
void VxF3DListFixup(uint8_t* list);
// A display-list pointer word of a file table: swap, rebase, and convert
// and pre-scan its list unless it is already converted.
void vx_seg_list_word(void* word, uint32_t reg_mode);

// POD models (console base 0) of size bytes.
void VxModelSwap(uint8_t* image, uint32_t size);
void* VxModelLoad(void* dest, size_t capacity, const char* name);

// Car model files.
extern char s_VxCarDir[32];
extern char g_aVxCarModelName[VX_CAR_MODELS][16];
extern char s_VxCarExt[8];
extern uint32_t g_vxCarMagic;
extern char s_VxBadCarFile[64];  // one %s: the path
extern uint8_t* g_pVxCarModelTable;  // the first slot of the car model table
extern uint8_t g_aVxRcaScratch[32];
void VxSub10074E00(void);  // clears the scratch table
extern uint8_t* g_pVxCarModelCur;
extern int32_t g_vxCarModelIndex;
void VxSub10037740(uint8_t* slot, int32_t car);
void VxRcaFixup(uint8_t* slot);
void VxRcaFixupRecord(uint8_t* record);
void VxRcaFixupArray(uint8_t* records, int32_t count);

VX_NS_END
