// Display-list building primitives of the race frame: the per-frame pools of
// matrices and light records, the colour-combiner encoder, screen clear and
// filled rectangles, the texture-select command, the per-frame vertex
// buffers and the text state.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/render/gbi.h"

VX_NS_BEGIN

enum : int32_t {
  VX_MTX_POOL = 256,         // matrices per frame; the next one is the overflow matrix
  VX_MTX_POOL_BIG = 6144,    // with VIEW_UNLIMITED
  VX_LIGHT_POOL = 20,        // 16- and 32-byte records per frame
  VX_VTXBUF_A = 80000,
  VX_VTXBUF_B = 32000,
  VX_VTXBUF_B_SKIP = 2048,
  VX_VTXBUF_C = 256000,
};

// Weather kind 0..4 from the race's weather flags.
int32_t vx_weather_kind(void);

// Matrix and light-record pools; requests past a pool share its overflow entry.
float* VxSub_10069490(void);
uint8_t* VxPool16Alloc(void);
uint8_t* VxPool32Alloc(void);
intptr_t VxGfx69580(intptr_t x);
extern int32_t g_vxMtxCount, g_vxPool16Count, g_vxPool32Count;

// The three per-frame vertex buffers: start and write pointers.
extern uint8_t* g_pVxVtxBufA;
extern uint8_t* g_pVxVtxPtrA;
extern float* g_pVxVtxBufB;
extern float* g_pVxVtxPtrB;
extern uint8_t* g_pVxVtxBufC;
extern uint8_t* g_pVxVtxPtrC;
void VxViewBuffersRebase(void);

// Colour combiner from sixteen symbolic selectors (0 zero, 1 one, 1000 + k
// input k; 1013 in an alpha slot input 0): cycle 1 colour a, b, c, d, alpha
// a, b, c, d, then cycle 2 likewise.
void VxRdpSetCombineLERP(VxGbiCmd* cmd, const int32_t sel[16]);
// One selector's field value; wider than any field for the zero input, so
// that masking to the field's width gives that field's zero code.
uint32_t VxRdpCCMux(int32_t v);
uint32_t VxRdpACMux(int32_t v);
// Appends the combiner of sel.
void vx_combine_emit(const int32_t sel[16]);
// Appends the tile sync and the three tile set-ups textured scene lists use.
void vx_tile_setups_emit(void);

void VxGfxClearScreen(int32_t r, int32_t g, int32_t b);
void VxGfxFillRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b);
// Selects texture i of a table of count 36-byte entries.
void VxGfxEmitTexCmd(int32_t i, const uint8_t* table, int32_t count);
void VxCopy8Words(void* dst, const void* src);
const float* VxGuMtxStore(const float* src, float* dst);
void* VxGuMtxHookNop(void* p, intptr_t x);
float VxPointDepthFrac(const float* p);

// The clip node (48 bytes): next, the vertex data (eight floats: position,
// projected x and y at +12 and +16, three attributes) and room for one
// interpolated vertex. 64 pool nodes chain into the free list.
struct VxLerpNode {
  VxLerpNode* next;
  float* data;
  float vtx[8];
};
static_assert(sizeof(VxLerpNode) == 48);
enum : int32_t { VX_LERP_NODES = 64 };
extern VxLerpNode g_aVxLerpPool[VX_LERP_NODES];
extern VxLerpNode* g_pVxLerpFree;
// The matrix the clipper projects with (the shadow square's map) and the
// square's side (lifted).
extern float g_aVxClipMat[16];
extern float g_vxClipSquareK;
void VxNodeChainReset_1000F460(void);
void VxPointProjectXY(float* v);
float VxPolyDistX(const float* v);
float VxGetFieldFloatSubC(const float* v);
float VxGetFieldFloat(const float* v);
float VxGetFieldFloatSub10(const float* v);
// A pool node lerped from a to b at t; null when the pool is used up.
VxLerpNode* VxVertLerp8(const VxLerpNode* a, const VxLerpNode* b, float t);
// Clips the ring of count vertices to dist >= 0; returns the new ring.
VxLerpNode* VxPolyClipPlane(VxLerpNode* ring, int32_t* count, float (*dist)(const float*));
// Clips triangle a, b, c to the square and keeps, per corner of the square,
// the nearest clipped point (M applied, then projected x, y) no higher than
// the reference matrix's position + 1.
void VxPolyClipTri(const float* M, float (*best)[8], int32_t* found, float* a, float* b, float* c, const float* ref);
struct VxScreenView;
// Screen rectangle (two s16 pairs) of a sphere in the current view.
void FUN_1000c9e0(const VxScreenView* views, const float* p, float r, int16_t* lo, int16_t* hi);

// Text state read by the text drawing.
extern int32_t g_vxTextSize;
extern int32_t g_vxTextAlign;  // 0 left, 1 right, 2 centre
extern int32_t g_4B0360;       // ramp flag
extern int32_t g_vx4B0358;     // alternate-colours flag
void VxSetGlobal_ABB30(int32_t size);
void VxSub_10019280(void);
void VxSub_10019290(void);
void VxSet_10019270(void);
void VxSub_10019240(void);
void VxClear_10019250(void);
void VxTextFlag358Clear(void);
// Drops the custom text colours: strings take the default ones again.
void VxTextColorsClear(void);

// Tyre-mark index tables (8 cars x 4 wheels): write and oldest index.
extern int32_t g_aVxTyreMarkW[8][4];
extern int32_t g_aVxTyreMarkO[8][4];
void VxClearTables_1000F620(void);
intptr_t VxNop_1002AB8F(intptr_t x);
intptr_t VxNop_1002AB94(intptr_t x);

VX_NS_END
