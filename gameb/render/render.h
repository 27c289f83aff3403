// What game B's platform and shell use of the renderer back end: the
// driver and texture set-up, the Glide-like screen calls, the render-driver
// hooks, the screen geometry initialisers and the texture re-upload queue.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

typedef int32_t (*VxGlHookFn)(void);
typedef void (*VxRenderStopFn)(int32_t mode, int32_t width, int32_t height, int32_t depth, int32_t refresh);
typedef void (*VxTexShutdownFn)(void);

// Render-driver hooks: render-mode stop, buffer swap, driver shutdown, and
// the texture shutdown hook.
extern VxRenderStopFn DAT_10b7352c;
extern VxGlHookFn VxGlFlipHook;
extern VxGlHookFn VxGlFlipHook2;
extern VxTexShutdownFn g_18ED1E8;

// Texture re-upload queue: write and read index and its emulated mutex.
extern int32_t g_vx18A9878;
extern int32_t g_vx18AA098;
extern uint32_t g_vx18AA0A0;

int32_t VxGlInstall(void);
void VxTexInit(void);
void vx_dl_clip_reset(void);
int32_t vx_gfx_open(int32_t width, int32_t height);
void FUN_1001dfb0(void);  // default render state
void vx_gfx_clip(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
void vx_gfx_clear(uint32_t colour, uint32_t alpha, uint32_t depth);
void VxImgShowFullScreen(const char* path, uint32_t expected_sum);
// Maps a host pointer position in pointer units to game pixels.
void plat_pointer_to_game(int32_t* x, int32_t* y);

// Screen geometry initialisers: scissor maxima, then the viewport.
void THUNK_1001E1E0(void);
void THUNK_1001E200(void);
void THUNK_1001E220(void);
void THUNK_1001E250(void);
void THUNK_1001E280(void);
void THUNK_1001E2B0(void);

// One display-list command: two little-endian words, the opcode in the top byte of w0.
struct VxGbiCmd {
  uint32_t w0, w1;
};
// The next free command of the list being built.
extern VxGbiCmd* g_VxGfxPtr;
// The render driver's present hook (VxFramePresent once the renderer is installed).
extern void (*DAT_10b73530)(VxGbiCmd* list);

VX_NS_END
