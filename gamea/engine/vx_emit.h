// The display-list emitter: every command of a frame goes through it into the
// list of the current display-list block, as two big-endian words.
//
// Each emit checks the room left: a command that would pass the block's end
// is not written, the frame records "HUGE GLIST ERROR" once, and every later
// command of that frame is refused too, so that no half of a multi-command
// group lands; the frame end still closes the list inside the block. Nothing
// past the block is ever touched.
//
//   VxEmit (w0, w1)        one command; 0 when refused
//   VxEmitReserve (n)      n consecutive command slots to fill in place (a
//                          texture rectangle's three, a command patched
//                          later); null when refused
//   VxEmitAddr ()          console address of the next command slot
//   VxEmitRoom ()          commands that still fit
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

enum : u32 {
  VX_GL_BLOCK = 48000,  // bytes of a display-list block
  VX_GL_HEAD = 512,     // bytes before the list, never written by the frame
  VX_GL_CLOSE = 2,      // commands kept for the frame end's closing pair
};

// Native pointer to the next free 8-byte command slot.
extern void* D_8028A858[1];

// Where the emitters may write: from the list's first command up to the
// block's end less the closing pair (host pointers; null outside a frame).
struct vx_gl_bounds {
  u8* first;
  u8* limit;
  s32 full;  // a command was refused in this frame
};
extern vx_gl_bounds vx_gl;

// Slow path of a refused command: records the error once per frame.
void vx_gl_refuse();

inline u8* VxEmitReserve(u32 n) {
  u8* p = static_cast<u8*>(D_8028A858[0]);
  const uintptr_t at = uintptr_t(p), first = uintptr_t(vx_gl.first), limit = uintptr_t(vx_gl.limit);
  if (vx_gl.full || at < first || at > limit || (limit - at) / 8 < n) {
    vx_gl_refuse();
    return nullptr;
  }
  D_8028A858[0] = p + 8 * n;
  return p;
}

// Stores a big-endian word.
inline void vx_put32(u8* p, u32 v) {
  p[0] = u8(v >> 24);
  p[1] = u8(v >> 16);
  p[2] = u8(v >> 8);
  p[3] = u8(v);
}

inline s32 VxEmit(u32 w0, u32 w1) {
  u8* p = VxEmitReserve(1);
  if (!p) return 0;
  vx_put32(p, w0);
  vx_put32(p + 4, w1);
  return 1;
}

// Common commands. Rectangle corners are whole pixels of the frame buffer,
// packed in 10.2 fixed point (12 bits each).
inline u32 vx_xy(s32 x, s32 y) { return (u32(x) * 4 & 0xFFF) << 12 | (u32(y) * 4 & 0xFFF); }
inline s32 VxEmitPipeSync() { return VxEmit(0xE7000000u, 0); }
inline s32 VxEmitFillRect(s32 ulx, s32 uly, s32 lrx, s32 lry) {
  return VxEmit(0xF6000000u | vx_xy(lrx, lry), vx_xy(ulx, uly));
}
inline s32 VxEmitScissor(s32 ulx, s32 uly, s32 lrx, s32 lry) {
  return VxEmit(0xED000000u | vx_xy(ulx, uly), vx_xy(lrx, lry));
}

// A texture rectangle on tile 0: corners in 10.2 fixed point, the texture
// start s, t in 10.5 and the steps ds/dx, dt/dy in 5.10.
inline s32 VxEmitTexRect(s32 ulx4, s32 uly4, s32 lrx4, s32 lry4, s32 s, s32 t, s32 dsdx, s32 dtdy) {
  u8* p = VxEmitReserve(3);
  if (!p) return 0;
  vx_put32(p, 0xE4000000u | (u32(lrx4) & 0xFFF) << 12 | (u32(lry4) & 0xFFF));
  vx_put32(p + 4, (u32(ulx4) & 0xFFF) << 12 | (u32(uly4) & 0xFFF));
  vx_put32(p + 8, 0xB4000000u);
  vx_put32(p + 12, u32(u16(s)) << 16 | u16(t));
  vx_put32(p + 16, 0xB3000000u);
  vx_put32(p + 20, u32(u16(dsdx)) << 16 | u16(dtdy));
  return 1;
}

// The fill-colour word of an 8-bit colour: RGBA5551 with alpha 1, twice.
inline u32 VxFillColour(s32 r, s32 g, s32 b) {
  const u32 c = u32(r & 0xF8) << 8 | u32(g & 0xF8) << 3 | u32(b & 0xF8) >> 2 | 1;
  return c << 16 | c;
}

// Console address of the next command slot (0 outside a frame).
u32 VxEmitAddr();
s32 VxEmitRoom();

// The frame's side of the emitter. Opens the list of a block: the first
// command (segment 0 = 0) at block + 512, the write pointer after it.
void vx_gl_open(u8* block);
// Closes the open list with the full sync and the end, written in the room
// kept for them; returns the list's console address and size in bytes. A
// frame that never opened its list gets an empty one at block + 512.
void vx_gl_close(u8* block, u32* addr, u32* bytes);

HLV_END
