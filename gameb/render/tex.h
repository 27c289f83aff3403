// Game B's texture manager: texture records over 1,024 slots of emulated
// texture memory, their creation and sharing, the pre-scan that turns a
// display list's texture loads into texture-record commands, the conversion
// of console texels (big-endian) into the Glide-like formats with
// resampling and levels, the deferred re-upload queue, animated track
// textures, the texture detail level and track texture lists, the start-up
// image and the byte-plane run-length codec. Texel sources, palettes,
// display lists and track tables are outside input: every read is bounded by
// the memory block (or track image) it lies in.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/render/gbi.h"
#include "gameb/render/glide_tex.h"

VX_NS_BEGIN

// One tile descriptor: the last four in 10.2 fixed point.
struct VxTexTile {
  int32_t fmt, siz, line, addr;
  int32_t mirror_s, clamp_s, mirror_t, clamp_t;
  int32_t mask_s, mask_t, shift_s, shift_t;
  int32_t uls, ult, lrs, lrt;
};
static_assert(sizeof(VxTexTile) == 64);

// Flags of a description.
enum : uint32_t { VX_TEXF_LIVERY_MODE = 0x02, VX_TEXF_RAW = 0x10, VX_TEXF_UNCHANGED = 0x40, VX_TEXF_MODULATE = 0x80 };

struct VxTex3dDesc {
  int32_t unit;
  uint8_t level_mask;
  int32_t width, height;
  int32_t format;
  int32_t mip_mode;
  int32_t small_lod, large_lod, aspect;
  int32_t clamp_s, clamp_t;
  int32_t min_filter, mag_filter;
  float lod_bias;
  int32_t reserved;
  int32_t bytes;
  int32_t used_w, used_h;
  const uint8_t* texels;
  const uint8_t* palette;
  int32_t mirror_s, mirror_t;
  int32_t first_tile, tile_end;
  VxTexTile tiles[8];
  uint32_t flags;
  int32_t special;
  int32_t livery, livery_car, livery_entry, damage, livery_key;
  uint8_t* variants[4];
  int32_t variant_bytes;
  uint8_t env[4], prim[4];
  int32_t conv_switch;
  int32_t conv_bytes;
  int32_t src_w, src_h;
  // Bytes readable at texels and at palette (their block's end).
  uint32_t texel_room, pal_room;
};

struct VxTex3dRec {
  int32_t slot;
  VxTex3dDesc d;
  float s_scale, t_scale;
};

struct VxTexSlot {
  int32_t reserved0;
  int32_t in_use;
  int32_t width, height, aspect;
  const void* texels;
  int32_t format, mip_mode, mag_filter, min_filter, clamp_s, clamp_t;
  int32_t reserved1;
  int32_t lod_bias;
  int32_t small_lod, large_lod;
  int32_t unit;
  uint8_t level_mask;
  uint32_t address;
  int32_t reserved2;
  VxTexInfo info;
};

enum : int32_t { VX_TEX_SLOTS = 1024, VX_TEX_FALLBACK_NOTE = 1 };
// Conversion buffers: the largest accepted chain is a 512 x 512 16-bit base
// (a 256-texel tile mirrored both ways) with its levels, 699,050 bytes.
enum : uint32_t { VX_TEX_CONV_BYTES = 0x100000u, VX_TEX_MAX_MASK = 8 };

// Records, slots and texture memory (two cursors per unit).
extern VxTex3dRec* DAT_106b7aa0;
extern int32_t DAT_10697a58, DAT_10697a5c;  // record count and capacity
extern VxTexSlot g_aVxTexSlot[VX_TEX_SLOTS];
extern int32_t DAT_105d17ec;  // slots in use
struct VxTmuMem {
  uint32_t lo, hi;
};
extern VxTmuMem g_aVxTmuMem[2];
extern int32_t DAT_10697a4c;  // the fallback texture's record
extern int32_t g_18ED1B4;     // sharing switched off
extern int32_t DAT_10697a60;  // last converted size
extern uint8_t DAT_1186c988[VX_TEX_CONV_BYTES];  // conversion buffer
extern uint8_t DAT_105e1828[VX_TEX_CONV_BYTES];  // resampling buffer
extern int32_t s_g5E1808, s_g5E1820;             // current record, last unit set
extern uint32_t vx_blockdata_118ED1A0;           // registration mode
// Lifted: the slot's level-of-detail bias scale, the out-of-texture-memory
// note and the notes separator.
extern float g_vxTexBiasScale;
extern char g_aVxTexNoteOom[64];
extern char g_aVxNoteSep[8];

// ---- hooks the game reaches textures through ------------------------------------------
extern void (*g_VxDrawModelDlHook)(int32_t a, int32_t b);
extern int32_t (*g_18ED1C0)(uint8_t* dst, const uint8_t* texels, const uint8_t* palette, int32_t w, int32_t h,
                            int32_t line, int32_t siz, int32_t fmt);
extern int32_t (*g_pfn18ED1C4)(const uint8_t* texels, const uint8_t* palette, int32_t w, int32_t h, int32_t line,
                               int32_t siz, int32_t fmt, int32_t ms, int32_t mt, int32_t cs, int32_t ct, int32_t ss,
                               int32_t st);
extern int32_t (*g_pfn18AA0B0)(const uint8_t* texels, const uint8_t* palette, int32_t w, int32_t h, int32_t siz,
                               int32_t fmt, int32_t ms, int32_t mt, int32_t cs, int32_t ct, int32_t ss, int32_t st);
extern void (*DAT_118ed1cc)(int32_t id);
extern void (*DAT_118ed1d0)(int32_t id, void* texels);
extern const uint8_t* (*DAT_118ed1d4)(int32_t id, int32_t* size);
extern void (*g_VxGfxSubmit)(int32_t id);
extern void (*g_pfn18AA0C4)(VxGbiCmd* list);
extern void (*g_pfn18AA0C8)(uint32_t* entry, uint32_t flags);
extern int32_t (*g_pfn18AA084)(int32_t id);
extern void (*DAT_118ed1e4)(uint8_t* table, int32_t count);

// ---- records and creation -------------------------------------------------------------
int32_t VxGbiSizeShift(int32_t n);
int32_t VxGbiTexelsPerWord(int32_t siz);
int32_t VxTexShiftFromSize(int32_t* out, int32_t w, int32_t h);
int32_t FUN_100275c0(int32_t* out, int32_t w, int32_t h);
void VxTexSizeFromShiftAspect(int32_t* w, int32_t* h, int32_t lod, int32_t aspect);
int32_t VxTexFormatCode(int32_t siz, int32_t fmt, int32_t special);
int32_t FUN_10024df0(int32_t format);
uint16_t VxTex3dTexel(uint16_t native);
// Bytes readable at p: the rest of its display-list block or of the track
// image; fallback when it lies in neither (the host's own buffers).
uint32_t vx_tex_room(const void* p, uint32_t fallback);

int32_t VxGbiBlit(const uint8_t* texels, const uint8_t* palette, int32_t w, int32_t h, int32_t siz, int32_t fmt,
                  int32_t ms, int32_t mt, int32_t cs, int32_t ct, int32_t ss, int32_t st);
int32_t VxTex3dCreate(const uint8_t* texels, const uint8_t* palette, int32_t w, int32_t h, int32_t line, int32_t siz,
                      int32_t fmt, int32_t ms, int32_t mt, int32_t cs, int32_t ct, int32_t ss, int32_t st);
int32_t VxTex3dCreateBlank(const uint8_t* texels, int32_t w, int32_t h, int32_t format);
int32_t VxTex3dExpandInto(uint8_t* dst, const uint8_t* texels, const uint8_t* palette, int32_t w, int32_t h,
                          int32_t line, int32_t siz, int32_t fmt);
void VxGbiTexCreate(uint32_t* entry, uint32_t flags);
void VxGbiSolidTexBuild(void);
int32_t FUN_10027710(VxTex3dDesc* d);
int32_t FUN_100298c0(int32_t id);
int32_t FUN_10027a70(const VxTex3dDesc* d);  // the first equal record, -1 none
const uint8_t* FUN_10027b60(VxTex3dDesc* d);  // texel production
void VxTex3dMakeCurrent(int32_t id);
void VxTex3dReDownload(int32_t id, void* texels);
void VxTex3dDownloadAt(int32_t slot, const void* texels);
void FUN_10028420(int32_t slot);
void VxTex3dReconvert(int32_t id);
void VxTex3dRecCopyHead(int32_t a, int32_t b);
void VxTex3dRecSet278(int32_t id, int32_t variant);
void VxTex3dFreeAll(void);
void FUN_100281c0(void);  // resets slots and texture memory
// Downloaded bytes of a record's slot (0 for an unknown record).
uint32_t vx_tex3d_bytes(int32_t id);
const VxTex3dRec* vx_tex3d_rec(int32_t id);

// ---- pre-scan ---------------------------------------------------------------------------
extern int32_t g_vxTexScanState;
extern const uint8_t* g_vxTexScanTimgAddr;
extern int32_t g_vxTexScanTimgSiz;
extern const uint8_t* g_vxTexScanSrcSeen;  // palette source
extern const uint8_t* DAT_105d17f0;        // texel source
extern VxGbiCmd* g_vxTexScanRunStart;
extern VxGbiCmd* g_vxTexScanRunEnd;
extern VxTexTile g_vxTexScanTiles[8];
extern int32_t g_vxTexScanMaxTile;
extern int32_t DAT_106b7ab0;  // first tile
extern uint8_t g_aVxTexScanPrim[4], g_aVxTexScanEnv[4];
extern int32_t g_vxTexScanSpecial;
void VxGbiTexScanRun(VxGbiCmd* list);
int32_t VxTex3dRegister(void);

// ---- conversion ---------------------------------------------------------------------------
// Lifted interpolation constants: sample offset, rounding offset, lower
// clamp, upper clamps of bytes, 5-bit channels, 1-bit alpha, 4-bit channels.
extern float g_vxTexK0, g_vxTexK1, g_vxTexK2, g_vxTexK3, g_vxTexK4, g_vxTexK5, g_vxTexK6;
// Converts levels first tile .. tile end - 1 of d into dst, at most bytes.
// Returns the bytes written.
int32_t VxTex3dExpand(uint8_t* dst, int32_t bytes, const VxTex3dDesc* d);
void VxTexResample(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw, int32_t sh, int32_t format);
void VxTexLerpU8(uint8_t* out, uint8_t tl, uint8_t tr, uint8_t bl, uint8_t br, float fx, float fy);
void VxTexLerp1555(uint16_t* out, uint16_t tl, uint16_t tr, uint16_t bl, uint16_t br, float fx, float fy);
void VxTexLerp4444(uint16_t* out, uint16_t tl, uint16_t tr, uint16_t bl, uint16_t br, float fx, float fy);
int32_t VxTex3dMipChainLoad(uint8_t* dst, const uint8_t* src, VxTex3dDesc* d);
void VxTex3dMipModulate(const VxTex3dDesc* d, uint8_t* texels);
int32_t VxTexRgbaToArgb1555(uint8_t* dst, const uint8_t* src, int32_t bytes);
// Raises the damage variant of paint panel (0..7) or a neighbour, given the
// car's eight panel record indices and eight levels.
void FUN_1006e130(int32_t panel, int32_t* records, int32_t* levels);
void VxTexDetailBumpNeighbour(int32_t panel, int32_t* records, int32_t* levels);
const uint8_t* VxTexSlotFetchPixels(int32_t id, int32_t* size);

// ---- liveries ---------------------------------------------------------------------------
// Livery substitution in registration mode 2: the next livery entry of the
// car being scanned replaces the texels, with its damage variants.
void FUN_10023d70(VxTex3dDesc* d);
// The converted texels of a livery-replaced record's current variant, null
// without a picture.
const uint8_t* vx_tex_livery_fetch(const VxTex3dDesc* d, int32_t* size);
// After registration: image handles 0..7 remembered, and records that follow
// the paint colours added to the pending paint list (count word and 30
// entries of the current car's model record; null: none).
extern int32_t g_VxX1829850[8];
extern int32_t* g_vxP6EECCC;
extern int32_t g_vxPendDropped;
void VxPendListAdd(int32_t id);
void VxTexRegisterHandOver(int32_t id);

// ---- re-upload queue, animation, notes, start-up image, run-length codec ---------------
struct VxTexQueueEntry {
  uint32_t id;
  void* texels;
};
enum : int32_t { VX_TEX_QUEUE = 256 };
extern VxTexQueueEntry g_aVxTexQueue[VX_TEX_QUEUE];
extern int32_t g_vxTexQueueDropped;
void VxTexQueueOpen(void);
void VxTexQueueClose(void);
void VxTexQueuePush(int32_t id, void* texels);
void VxTexQueuePop(void);
extern uint32_t DAT_106ec768;  // animation clock
void VxTexAnimStep(void);
void VxFontSetRenderDst(uint32_t mode);
char* FUN_1006ff50(const char* text);
// Reflection and track colour textures.
extern uint8_t g_0B94A8[2048];
extern uint8_t DAT_118ed210[2048], DAT_118eda10[2048];
extern uint8_t vx_blockdata_118ED1F0[32], DAT_118ee210[32];
extern int32_t g_VxDrawReflectTexA, g_VxDrawRefColors, g_0A64A0, g_0A649C;
void VxSub100739B0(void);
void VxSub10073AC0(void);
void VxSub10073B00(void);
enum : uint32_t { VX_IMG_SIDE = 256 };
extern uint16_t DAT_1184c488[VX_IMG_SIDE * VX_IMG_SIDE];
void VxImgShowFullScreen(const char* path, uint32_t expected_sum);
// Decodes planes from src (src_len bytes) into dst (dst_size bytes); the
// bytes the last plane wrote, -1 when the data is damaged.
int32_t FUN_1002e5b9(uint8_t* dst, uint32_t dst_size, const uint8_t* src, uint32_t src_len, int32_t planes);
int32_t VxRleEncode(uint8_t* dst, int32_t dst_size, const uint8_t* src, int32_t src_size, int32_t planes);

// ---- detail level, track texture lists, animated frames ------------------------------
extern int32_t s_level;
extern uint32_t s_texmem;
extern uint32_t g_vxTexLowThreshold;
struct VxKeyEnt {
  uint32_t id, key;
  int32_t width, height;
};
enum : int32_t { VX_KEY_ENTS = 256 };
extern VxKeyEnt g_aVxKeyEnts[VX_KEY_ENTS];
extern int32_t g_vxKeyCount;
extern uint32_t g_vxKeyBias;
void VxTexChooseLevel(void);
void FUN_10031030(const char* path);
int32_t VxKeyTableFind(const void* src, int32_t* w, int32_t* h);
void VxTexInstallRecords(uint8_t* table, int32_t count);

VX_NS_END
