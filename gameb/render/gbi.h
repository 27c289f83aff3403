// Game B's display lists: the interpreter with its command set and state,
// the vertex pool and its handlers, triangles, clipping and texture
// rectangles, render-mode, combine and fill translation, the frame present
// and the list builders. Lists are outside input: every address a command
// names is resolved through the handle model and must lie inside a
// registered memory block; a list that leaves its memory, nests its calls
// too deep or meets an empty handler ends with a message on standard error.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/render/glide.h"

VX_NS_BEGIN

// One display-list command: two little-endian words, the opcode in the top byte of w0.
struct VxGbiCmd {
  uint32_t w0, w1;
};
static_assert(sizeof(VxGbiCmd) == 8);

typedef VxGbiCmd* (*VxGbiHandler)(VxGbiCmd* cmd);

// ---- memory the lists may name ------------------------------------------------------
// Registers (or resizes) a block that lists and the data they name may lie
// in; 0 when the table of blocks is full.
int32_t vx_dl_block_add(const void* base, uint32_t size);
void vx_dl_block_drop(const void* base);
// The native address of size bytes at a list's handle; null (and a
// message) unless they lie inside one block.
const void* vx_dl_at(uint32_t handle, uint32_t size);
// 1 when size bytes at p lie inside one block.
int32_t vx_dl_room(const void* p, uint32_t size);
// Reports a faulty list on standard error (the first few of a run of them).
void vx_dl_fault(const char* what, const VxGbiCmd* cmd);

// ---- interpreter state --------------------------------------------------------------
// Handler table, filled by the data-image lift.
extern VxGbiHandler g_vxGbi0A79F0[256];
// Matrix stack (row-major, row vectors), its index 1..10 (0 empty), the
// projection and the combined matrix top x projection.
extern float g_aVxGbiMtx[10][16];
extern int32_t DAT_100a9a50;
extern float g_aVxGbiProj[16];
extern float g_aVxGbiComb[16];
// Display-list call stack and its depth.
extern VxGbiCmd* g_apVxGbiStack[9];
extern int32_t DAT_105ccfe8;
// Geometry mode word and the previous one.
extern uint32_t g_vxGbiGeom, g_vxGbiGeomPrev;
// Viewport: x scale, y scale, x translate, y translate (game pixels; y up).
extern float g_aVxGbiViewport[4];

struct VxGbiLight {
  uint8_t rgb[4];   // colour R, G, B
  uint8_t rgb2[4];  // second colour
  int8_t dir[4];    // direction x, y, z
  uint8_t pad[4];
};
static_assert(sizeof(VxGbiLight) == 16);
extern VxGbiLight g_aVxGbiLights[8];
extern int32_t DAT_105ccfd0;  // light count, 0 lighting off
extern int32_t DAT_105d17d0;  // 0: the derived light values are stale
// Look-at records (handles) for t (MOVEMEM 0x82) and s (0x84).
extern uint32_t g_vxGbiLookT, g_vxGbiLookS;
// Primitive colour 0..255, environment colour 0..1, fill colour bytes.
extern float g_aVxGbiPrim[4];
extern float g_aVxGbiEnv[4];
extern uint8_t g_aVxGbiFill[4];
// Tile size uls, ult, lrs, lrt (10.2) and the tile's size in texels.
extern int32_t g_aVxGbiTile[4];
extern int32_t g_vxGbiTileW, g_vxGbiTileH;
// Display-list scissor in the Glide layer's bottom-up pixels.
extern int32_t VxGlClipMinX, VxGlClipMinY, VxGlClipMaxX, VxGlClipMaxY;
// Texture rectangle w and depth (opcodes 0xDE, 0xDF).
extern float DAT_100a79e8, DAT_104c5174;
extern uint32_t VxGlCombineW0, VxGlCombineW1, VxGlRectMode;
extern int32_t VxGlBlendLatch;
extern int32_t g_vxGbiDecal;

// Lifted constants of the vertex pipeline and texture rectangles: 1 (the
// numerator of 1/w), the sub-pixel scale and its inverse, the clip
// threshold, the light and look-at divisor, the texture-generation offsets O
// and B and the arcsine divisor, the two lighting thresholds of the
// depth-less lit handler, the rectangle's sub-pixel scale and half divisor.
extern float g_vxDlOne, g_vxDlSubPx, g_vxDlSubPxInv, g_vxDlClipMin;
extern float g_vxDlLightDiv, g_vxDlGenO, g_vxDlGenB, g_vxDlAsinDiv;
extern float g_vxDlLitMin, g_vxDlLitMax;
extern float g_vxDlRectK, g_vxDlRectD;

// FPS ring of the frame present: samples, count, index (negative: refill).
extern int32_t g_aVxFpsSamplesB[32];
extern int32_t g_VxFpsCountB;
extern int32_t g_VxFpsGateB;
// Notes the texture manager collects, drawn over every frame.
extern char g_aVxNoteText[512];

// The Glide-layer calls the interpreter draws through (the real ones by
// default; the tests put a recording double here).
struct VxDlDraw {
  void (*triangle)(const VxGlideVertex* a, const VxGlideVertex* b, const VxGlideVertex* c);
  void (*polygon)(int32_t n, const VxGlideVertex* v);
  void (*clear)(uint32_t colour, uint32_t alpha, uint32_t depth);
};
extern VxDlDraw g_vxDlDraw;

// ---- interpreter ------------------------------------------------------------------
VxGbiCmd* VxGbiRun(VxGbiCmd* cmd);
void VxFramePresent(VxGbiCmd* list);
void vx_dl_clip_reset(void);
int32_t VxGlInstall(void);
int32_t VxGlideFlipWait(void);
VxGbiCmd* vx_dl_skip(VxGbiCmd* cmd);
VxGbiCmd* VxGbiMatrix(VxGbiCmd* cmd);
VxGbiCmd* VxGbiMoveMem(VxGbiCmd* cmd);
VxGbiCmd* VxGbiDList(VxGbiCmd* cmd);
VxGbiCmd* VxGbiClearGeometryMode(VxGbiCmd* cmd);
VxGbiCmd* VxGbiSetGeometryMode(VxGbiCmd* cmd);
VxGbiCmd* VxGbiEndDList(VxGbiCmd* cmd);
VxGbiCmd* VxGbiDispatch10020F50(VxGbiCmd* cmd);
VxGbiCmd* VxGbiMoveWord(VxGbiCmd* cmd);
VxGbiCmd* VxGbiPopMatrix(VxGbiCmd* cmd);
VxGbiCmd* VxDlOpDispatch1(VxGbiCmd* cmd);
VxGbiCmd* VxDlOpDispatch2(VxGbiCmd* cmd);
VxGbiCmd* VxGbiSet0A79E8(VxGbiCmd* cmd);
VxGbiCmd* VxGbiSet4C5174(VxGbiCmd* cmd);
VxGbiCmd* vx_dl_fillE1(VxGbiCmd* cmd);
VxGbiCmd* vx_dl_scissorE2(VxGbiCmd* cmd);
VxGbiCmd* VxDlsTileRectE3(VxGbiCmd* cmd);
VxGbiCmd* VxDlsTileRectE4(VxGbiCmd* cmd);
VxGbiCmd* vx_dl_scissorED(VxGbiCmd* cmd);
VxGbiCmd* VxDlsTileSizeDecode(VxGbiCmd* cmd);
VxGbiCmd* vx_dl_fillF6(VxGbiCmd* cmd);
VxGbiCmd* vx_dl_fillcolour(VxGbiCmd* cmd);
VxGbiCmd* VxDlCmdFogColour(VxGbiCmd* cmd);
VxGbiCmd* vx_dl_prim(VxGbiCmd* cmd);
VxGbiCmd* vx_dl_env(VxGbiCmd* cmd);
VxGbiCmd* VxDlCmdSetCombine(VxGbiCmd* cmd);
// Reached through the function map.
VxGbiCmd* VxGbiMoveMemMatrix(VxGbiCmd* cmd);
VxGbiCmd* VxGbiSet4C1694(VxGbiCmd* cmd);

// out = a x b (4 x 4, row-major).
void vx_dl_mtx_mul(float out[16], const float a[16], const float b[16]);

// ---- vertex pipeline --------------------------------------------------------------
// One pool entry: bytes 0..59 are the Glide vertex handed to the layer.
struct VxDlVertex {
  VxGlideVertex g;
  uint32_t clip;  // clip code, 0 inside
  uint32_t unused;
  float cx, cy, cz;  // clip space
  float s, t;        // texture coordinates before scaling
  float cw;
  float pr, pg, pb;  // colour before projection
};
static_assert(sizeof(VxDlVertex) == 104);
enum : int32_t { VX_DL_POOL = 128 };
extern VxDlVertex g_aVxDlVtxPool[VX_DL_POOL];
// Derived light values: colour, ambient, model-space direction.
extern float g_aVxDlLightCol[3], g_aVxDlLightAmb[3], g_aVxDlLightDir[3];

VxGbiCmd* VxDlCmdVtx(VxGbiCmd* cmd);
VxGbiCmd* VxDlVtxNoZ(VxGbiCmd* cmd);
VxGbiCmd* VxDlVtxLit(VxGbiCmd* cmd);
VxGbiCmd* VxDlVtxLitDecal(VxGbiCmd* cmd);
VxGbiCmd* VxDlVtxNoZLit(VxGbiCmd* cmd);
VxGbiCmd* VxDlVtxGen(VxGbiCmd* cmd);
VxGbiCmd* VxDlVtxGenLin(VxGbiCmd* cmd);
void vx_dl_normalise(float v[3]);
uint32_t VxDlsClipCodes(const VxDlVertex* e);
void vx_dl_project(VxDlVertex* e, float r, float g, float b);
void VxDlProjectNoZ(VxDlVertex* e, float r, float g, float b);
void VxDlVtxFinishTex(VxDlVertex* e);
// Chooses the vertex and triangle handlers for the geometry mode.
void VxDlVtxRoutine(uint32_t prev, uint32_t mode);

// ---- triangles, clipping, texture rectangles -----------------------------------------
struct VxClipNode {
  VxClipNode* next;
  float x, y, z, s, t, w, r, g, b;
  uint8_t spare[4];
};
enum : int32_t { VX_CLIP_NODES = 64, VX_CLIP_MAX_OUT = 10 };
extern VxClipNode s_aClipPool[VX_CLIP_NODES];
extern VxClipNode* g_pClipFree;

VxGbiCmd* VxDlCmdTri1(VxGbiCmd* cmd);
VxGbiCmd* VxDlCmdTri1NoZ(VxGbiCmd* cmd);
VxGbiCmd* VxDlCmdTri1FlatZ(VxGbiCmd* cmd);
VxGbiCmd* VxDlCmdTri1Flat(VxGbiCmd* cmd);
VxGbiCmd* VxDlCmdTri2(VxGbiCmd* cmd);
VxGbiCmd* VxDlCmdTri2NoZ(VxGbiCmd* cmd);
VxGbiCmd* VxDlCmdTri2FlatZ(VxGbiCmd* cmd);
VxGbiCmd* VxDlCmdTri2Flat(VxGbiCmd* cmd);
void VxDlClipTriZ(const VxDlVertex* a, const VxDlVertex* b, const VxDlVertex* c);
void VxDlClipTriNoZ(const VxDlVertex* a, const VxDlVertex* b, const VxDlVertex* c);
void VxDlClipTriFlatZ(const VxDlVertex* a, const VxDlVertex* b, const VxDlVertex* c, float r, float g, float bl);
void VxDlClipTriFlatNoZ(const VxDlVertex* a, const VxDlVertex* b, const VxDlVertex* c, float r, float g,
                        float bl);
VxClipNode* VxClipLerpVert(const VxClipNode* a, const VxClipNode* b, float t);
// 1 2D, 2 mirror, 0 3D.
int32_t vx_dl_view(void);
// Texture rectangle in quarter pixels.
void VxGbiCall10021560(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);

// ---- render mode, combine, fill ------------------------------------------------------
void VxGlGbiCall(uint32_t mode);
void VxGlSetCombine(uint32_t w0, uint32_t w1);
void VxGlRectFill(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void FUN_10023aa0(void);  // fog set-up for the race's weather
extern uint8_t g_aVxFogTable[64];

// ---- list builders and rebasing ------------------------------------------------------
// The next free command of the list being built.
extern VxGbiCmd* g_VxGfxPtr;
// Appends a command at g_VxGfxPtr when its block keeps room for it and
// the end command; otherwise ends the list there and drops it (0).
int32_t vx_dl_emit(uint32_t w0, uint32_t w1);
// Commands vx_dl_emit has dropped.
extern int32_t g_vxDlDrops;
// Viewport ring (32 records of eight 16-bit quarter-pixel values) and its index.
extern int16_t DAT_106e8818[32][8];
extern int32_t g_vxVpRingIndex;
// Set when a viewport is emitted with a negative width.
extern int32_t VxG_6C1174;
void VxDlRectCmdEmit(int32_t x, int32_t y, int32_t w, int32_t h, int32_t scissor);
void VxDlScreenRectEmit(int32_t x, int32_t y, int32_t w, int32_t h, int32_t scissor);
void VxDlRectCmdFlush(void);
void VxDlBorderEmit(int32_t x, int32_t y, int32_t w, int32_t h);
void VxDlRebaseWord(uint32_t* word, uint32_t old_start, uint32_t old_end, uint32_t new_start);
void VxDlRebase(VxGbiCmd* list, uint32_t old_start, uint32_t old_end, uint32_t new_start);
int32_t VxRet0_1002E70A(void);

VX_NS_END
