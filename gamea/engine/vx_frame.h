// One frame of game A: the frame begin that opens the display list of the
// frame's block and sets the whole drawing state, the per-frame pools of
// matrices, lights and viewports, the clears, the black flush frames, and
// the frame end that closes the list, paces itself by retraces, swaps the
// shown frame buffer and hands the 64-byte graphics task to the console.
#pragma once

#include "gamea/console/hlv_boot.h"

HLV_BEGIN

enum : u32 {
  VX_FB_HI0 = 0x800D4000,  // 640 x 480 frame buffers
  VX_FB_HI1 = 0x8016A000,
  VX_ZBUF = 0x80000400,    // depth buffer (physical 0x400)
  VX_MTX_SLOTS = 257,      // per half of a pool
  VX_LIGHT_SLOTS = 21,
  VX_VP_SLOTS = 21,
  VX_VTX8_HALF = 4000,     // bytes per half of the vertex pools
  VX_VTX16_HALF = 16000,
};

// Screen and frame globals (host order).
#define D_8028A84C HLV_GLOBAL(HLV_NS::s32, 0x8028A84C, 0x8028A84C)  // frames until a video-mode change
#define D_8028A850 HLV_GLOBAL(HLV_NS::s32, 0x8028A850, 0x8028A850)  // resolution shift of this frame
#define D_8028A854 HLV_GLOBAL(HLV_NS::s32, 0x8028A854, 0x8028A854)  // resolution last applied
#define D_8028A85C HLV_GLOBAL(HLV_NS::s32, 0x8028A85C, 0x8028A85C)  // index of the frame being built
#define D_8028AB0C HLV_GLOBAL(HLV_NS::s32, 0x8028AB0C, 0x8028AB0C)  // race layout: 1 one view, 2 split
#define D_8031B2C8 (&HLV_GLOBAL(HLV_NS::s32, 0x8031B2C8, 0x8031B2C8))  // view rectangles {x, y, w, h}, 20 bytes apart
#define D_8028A884 HLV_GLOBAL(HLV_NS::s32, 0x8028A884, 0x8028A884)  // a flush runs
#define D_8028AB80 HLV_GLOBAL(HLV_NS::s32, 0x8028AB80, 0x8028AB80)  // a frame end has run
#define D_8028AA94 HLV_GLOBAL(HLV_NS::s32, 0x8028AA94, 0x8028AA94)  // depth view
#define D_8028AA68 HLV_GLOBAL(HLV_NS::s32, 0x8028AA68, 0x8028AA68)  // bilinear filtering
#define D_8028AA50 HLV_GLOBAL(HLV_NS::s32, 0x8028AA50, 0x8028AA50)  // clipping geometry mode
#define D_8028AA4C HLV_GLOBAL(HLV_NS::s32, 0x8028AA4C, 0x8028AA4C)  // video gamma
#define D_8028A8A4 HLV_GLOBAL(HLV_NS::s32, 0x8028A8A4, 0x8028A8A4)  // initial display list index
#define D_8028A900 (&HLV_GLOBAL(HLV_NS::u8, 0x8028A900, 0x8028A900))  // initial display lists, 40 bytes each
#define D_8028A8C0 (&HLV_GLOBAL(HLV_NS::u8, 0x8028A8C0, 0x8028A8C0))  // start model-view (s15.16)
#define D_8028A898 HLV_GLOBAL(HLV_NS::u32, 0x8028A898, 0x8028A898)  // texture filter word
#define D_8028A8A0 HLV_GLOBAL(HLV_NS::u32, 0x8028A8A0, 0x8028A8A0)  // first colour-dither word
#define D_8028A89C HLV_GLOBAL(HLV_NS::u32, 0x8028A89C, 0x8028A89C)  // second colour-dither word
#define D_8028A890 HLV_GLOBAL(HLV_NS::u32, 0x8028A890, 0x8028A890)  // render mode, first half
#define D_8028A894 HLV_GLOBAL(HLV_NS::u32, 0x8028A894, 0x8028A894)  // render mode, second half
#define D_8028AAE4 HLV_GLOBAL(HLV_NS::u32, 0x8028AAE4, 0x8028AAE4)  // clock after the last swap
#define D_8028AAE0 HLV_GLOBAL(HLV_NS::u32, 0x8028AAE0, 0x8028AAE0)  // swap to previous task complete
#define D_8028AAE8 HLV_GLOBAL(HLV_NS::u32, 0x8028AAE8, 0x8028AAE8)  // ticks in the swap waits
#define D_8028AA20 HLV_GLOBAL(HLV_NS::u32, 0x8028AA20, 0x8028AA20)
#define D_8028AA24 HLV_GLOBAL(HLV_NS::u32, 0x8028AA24, 0x8028AA24)
#define D_8028AB84 HLV_GLOBAL(HLV_NS::u32, 0x8028AB84, 0x8028AB84)  // output buffer's kept commands
#define D_80272D68 (&HLV_GLOBAL(HLV_NS::u8, 0x80272D68, 0x80272D68))  // the two display-list blocks
#define D_8031A9A8 (&HLV_GLOBAL(HLV_NS::u32, 0x8031A9A8, 0x8031A9A8))  // two task records, 16 words each
#define D_8031A598 (&HLV_GLOBAL(HLV_NS::u8, 0x8031A598, 0x8031A598))  // microcode stack
// Video mode records of high resolution (the low ones are the boot's).
#define D_802A6040 HLV_GLOBAL(HLV_NS::u8, 0x802A6040, 0x802A6040)
#define D_802A5780 HLV_GLOBAL(HLV_NS::u8, 0x802A5780, 0x802A5780)
// Per-frame drawing statistics.
#define D_8028AA08 HLV_GLOBAL(HLV_NS::u32, 0x8028AA08, 0x8028AA08)
#define D_8028AA0C HLV_GLOBAL(HLV_NS::u32, 0x8028AA0C, 0x8028AA0C)
#define D_8028AA10 HLV_GLOBAL(HLV_NS::u32, 0x8028AA10, 0x8028AA10)
#define D_8028AA2C HLV_GLOBAL(HLV_NS::u32, 0x8028AA2C, 0x8028AA2C)
#define D_8028AA30 HLV_GLOBAL(HLV_NS::u32, 0x8028AA30, 0x8028AA30)
#define D_8028AA34 HLV_GLOBAL(HLV_NS::u32, 0x8028AA34, 0x8028AA34)
#define D_8028AA38 HLV_GLOBAL(HLV_NS::u32, 0x8028AA38, 0x8028AA38)
#define D_8028AA3C HLV_GLOBAL(HLV_NS::u32, 0x8028AA3C, 0x8028AA3C)
// Pools: bases and counters.
#define D_8036AE50 (&HLV_GLOBAL(HLV_NS::u8, 0x8036AE50, 0x8036AE50))  // matrices, 64 bytes
#define D_80372ED0 (&HLV_GLOBAL(HLV_NS::u8, 0x80372ED0, 0x80372ED0))  // lights, 16 bytes
#define D_80373170 (&HLV_GLOBAL(HLV_NS::u8, 0x80373170, 0x80373170))  // viewports, 32 bytes
#define D_8028DFB0 HLV_GLOBAL(HLV_NS::u32, 0x8028DFB0, 0x8028DFB0)
#define D_8028DFB4 HLV_GLOBAL(HLV_NS::u32, 0x8028DFB4, 0x8028DFB4)
#define D_8028DFB8 HLV_GLOBAL(HLV_NS::u32, 0x8028DFB8, 0x8028DFB8)
#define D_80353580 (&HLV_GLOBAL(HLV_NS::u8, 0x80353580, 0x80353580))  // vertex pool, 8-byte elements
#define D_803554C0 (&HLV_GLOBAL(HLV_NS::u8, 0x803554C0, 0x803554C0))  // vertex pool, 16-byte elements
// Native pointers: the output buffer (data image), the vertex pools' current
// and start positions.
extern void* D_8028A860[2];
extern void* D_8028C75C[1];
extern void* D_8028C760[1];
extern void* D_8028C764[1];
extern void* D_8028C768[1];

// The app builds' frame-rate counter (host memory).
struct vx_fps_counter {
  u64 t0;   // host nanoseconds at the window's start, 0 = unset
  s32 p0;   // interpolated presents at the window's start
  s32 n;    // frame ends in the window
  s32 fps;  // last rate, -1 until the first window closes
};
extern vx_fps_counter lu_fps;
// One frame end at host time now with the interpolated-present count.
void vx_fps_step(vx_fps_counter* c, u64 now, s32 presents);

void VxFrameBegin(s32 res);
void VxFrameBeginLayout0();
void VxFrameBeginLayout1();
void VxFrameEnd();
void VxFramePoolsReset();
void VxVtxPoolsReset();
void VxFrameStatsReset();
void* VxMtxAlloc();
void* VxLightAlloc();
void* VxVpAlloc();
void VxZBufferClear();
void VxZBufferClearRect(s32 x, s32 y, s32 w, s32 h);
void VxScreenClear(s32 r, s32 g, s32 b);
void VxGfxFillRect(s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b);
void VxScreenFlush2Layout0();
void VxScreenFlush2Layout1();
void VxScreenFlush3Layout0();
void VxScreenFlush3Layout1();
// No effect (the PAL/Japan build's flushes call the first).
void VxScreenBlank();
void VxScreenUnblank();
void VxStub80219A5C();

HLV_END
