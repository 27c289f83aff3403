// The race frame's display list: the double-buffered list with its state
// preamble, the scissor inside the fade insets, the fog and light set-up of
// the weather, the frame-rate readout and the list end that hands the list
// to the present hook.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/render/gbi.h"

VX_NS_BEGIN

// A screen view (88 bytes): the viewport, then the car it follows.
struct VxScreenView {
  int32_t x, y, w, h;
  int32_t car;  // +16
  uint8_t r20[68];
};
static_assert(sizeof(VxScreenView) == 88);
extern VxScreenView g_aVxView[4];
// The race's slot word of each view (-1 after the race set-up); a snapshot
// keeps view 0's beside its copy of the view.
extern int32_t g_aVxViewSlot[4];
// The view being drawn: g_VxEnvSection within the frame's one or two views.
int32_t vx_view_section(void);

enum : uint32_t {
  VX_DL_HEAD = 512,
  VX_DL_LIMIT = 12000,
  VX_DL_LIMIT_BIG = 0x20000,
  // Each buffer holds its head, the whole limit and the one end command the
  // bounded emitter keeps room for.
  VX_DL_BYTES = VX_DL_HEAD + (VX_DL_LIMIT + 1) * 8,
  VX_DL_BYTES_BIG = VX_DL_HEAD + (VX_DL_LIMIT_BIG + 1) * 8,
};

// Frame index 0/1, flipped by the list end.
extern int32_t g_vxFrameIndex;
// The list of the frame being built: its buffer and whether it is a large one.
extern uint8_t* g_pVxDlBuf;
extern int32_t s_luDlBig;
// Commands of the last frame and the high-water marks (commands, vertex
// buffer A in 8-byte units, B in 32-byte units).
extern int32_t g_vxDlCount, g_vxDlHigh, g_vxVtxHighA, g_vxVtxHighB;
// Requested high-resolution flag and its one-frame countdown.
extern int32_t g_vxHiResReq, g_vxHiResCount;
// First frame presented.
extern int32_t g_vxFirstFrame;
// Span of the tick clock since the previous frame.
extern uint64_t g_vxFrameSpan;
// The 96-byte graphics task record of each frame index.
extern uint32_t g_aVxGfxTask[2][24];

// Renderer switches and handles (lifted): alternate other-mode, geometry bit
// 0x00800000, the sub-list index and its table of 40-byte lists, the base
// matrix, the coordinate scale, the frame-rate switch.
extern int32_t g_vxAltModeOn, g_vxGeomBitOn, g_vxSubListIndex, g_VxFpsGuard;
enum : int32_t { VX_SUBLISTS = 8 };
extern uint8_t g_aVxSubLists[VX_SUBLISTS][40];
extern float g_aVxBaseMtx[16];
extern float g_vxDlScale;
extern uint32_t g_VxEnvOthermode;
extern int32_t g_vxRenderModeWord;

// Fog and light state of the frame.
extern int32_t g_vxFogNear, g_vxFogFar, g_vxFogMul, g_vxFogOff, g_vxFogAmount;
extern uint8_t g_aVxFogRgb[3];
// Lifted: lightning flash k1, k2 and its colour; height fog k3..k7.
extern float g_vxFlashK1, g_vxFlashK2, g_aVxFlashRgb[3];
extern float g_vxFogK3, g_vxFogK4, g_vxFogK5, g_vxFogK6, g_vxFogK7;
extern float g_aVxLightDir[3];
extern uint8_t g_aVxLightD[3], g_aVxLightA[3], g_aVxLightRamp[4][3];
extern uint32_t g_vxLightDWord, g_vxLightAWord, g_aVxLightRampWord[4];
// Frame-rate sample tables: a first and a second table with hold flags.
extern int32_t g_aVxFpsTabA[32], g_aVxFpsTabB[32], g_vxFpsCountA, g_vxFpsCountTabB;
extern int32_t g_vxFpsHoldA, g_vxFpsHoldB;
extern float g_vxFpsValueA, g_vxFpsHeld;

void VxFrameBeginDl(VxScreenView* views, int32_t hires);
void VxFrameBeginRec(VxScreenView* views);
void VxFrameBeginHiRes(void);
void VxSub_1003289F(int32_t x, int32_t y, int32_t w, int32_t h);
void VxFrameFogEmit(void);
void VxFrameTintSetup(void);
// n x 1000 / sum of a table of frame times in ms; 0 for a table that sums to 0.
float vx_fps_average(const int32_t* t, int32_t n);
void VxFpsReadout(void);
void VxFrameEnd(void);
void VxS17BankFlip(void);
intptr_t VxThunk11D10(intptr_t x);
intptr_t VxNop_1002BF4B(intptr_t x);
intptr_t VxNop_1002C509(intptr_t x);
int32_t VxRet1_1003557B(void);
// The empty hook after the car block of pass 0.
void VxNop6E590(void);

VX_NS_END
