// The bounded display-list emitter.
#include "gamea/engine/vx_emit.h"

#include "gamea/engine/vx_fatal.h"

// Holds the write window that bounds the inline emitters. vx_gl_open sets it, VxEmitReserve moves
// the shared pointer inside it, and vx_gl_close adds the closing pair and clears it, so that later
// emits are refused silently until the next open.
HLV_BEGIN

void* D_8028A858[1];
vx_gl_bounds vx_gl;

void vx_gl_refuse() {
  if (!vx_gl.first || vx_gl.full) return;  // outside a frame, or already told
  vx_gl.full = 1;
  VxFatal("HUGE GLIST ERROR");
}

u32 VxEmitAddr() { return vx_gl.first ? hlv_addr32(D_8028A858[0]) : 0; }

s32 VxEmitRoom() {
  const uintptr_t at = uintptr_t(D_8028A858[0]), first = uintptr_t(vx_gl.first), limit = uintptr_t(vx_gl.limit);
  if (vx_gl.full || at < first || at > limit) return 0;
  return s32((limit - at) / 8);
}

void vx_gl_open(u8* block) {
  u8* list = block + VX_GL_HEAD;
  vx_gl.first = list;
  // 16 bytes stay back for the closing pair, leaving 48000 - 512 - 16 = 47472 bytes, or 5934
  // commands with the segment one.
  vx_gl.limit = block + VX_GL_BLOCK - 8 * VX_GL_CLOSE;
  vx_gl.full = 0;
  vx_put32(list, 0xBC000006u);  // G_MOVEWORD: segment 0 = 0
  vx_put32(list + 4, 0);
  D_8028A858[0] = list + 8;
}

void vx_gl_close(u8* block, u32* addr, u32* bytes) {
  u8* list = block + VX_GL_HEAD;
  const uintptr_t at = uintptr_t(D_8028A858[0]);
  // A write pointer outside the window or off an 8-byte step restarts the list, dropping its
  // commands.
  if (vx_gl.first != list || at < uintptr_t(list) + 8 || at > uintptr_t(vx_gl.limit) || (at - uintptr_t(list)) % 8)
    vx_gl_open(block);
  u8* p = static_cast<u8*>(D_8028A858[0]);
  vx_put32(p, 0xE9000000u);  // G_RDPFULLSYNC
  vx_put32(p + 4, 0);
  vx_put32(p + 8, 0xB8000000u);  // G_ENDDL
  vx_put32(p + 12, 0);
  D_8028A858[0] = p + 16;
  *addr = hlv_addr32(list);
  *bytes = u32(p + 16 - list);
  vx_gl = vx_gl_bounds{};
}

HLV_END
