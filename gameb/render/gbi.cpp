// The display-list interpreter: memory blocks, the run loop, the state
// commands and the frame present.
#include "gameb/render/gbi.h"

#include <cstdio>
#include <cstring>

#include "app/vx_hooks.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/pod.h"
#include "gameb/platform/timing.h"
#include "gameb/render/render.h"
#include "gameb/scene/scene.h"

// Runs lists of 8-byte commands: the top byte of a command picks its handler, which returns the
// next command or null to stop. The handlers here update shared state, such as matrices, viewport,
// lights, geometry mode and clip rectangle, or pass settings on to the renderer. Addresses inside
// commands are 32-bit handles that are checked against registered memory blocks before the code
// here reads through them, so a buffer has to be registered before a list can use it.
// VxFramePresent ties this together: it runs the frame's list, then a list of note text, calls the
// flip hook and records the frame time.
VX_NS_BEGIN

VxGbiHandler g_vxGbi0A79F0[256];
float g_aVxGbiMtx[10][16];
int32_t DAT_100a9a50;
float g_aVxGbiProj[16];
float g_aVxGbiComb[16];
VxGbiCmd* g_apVxGbiStack[9];
int32_t DAT_105ccfe8;
uint32_t g_vxGbiGeom, g_vxGbiGeomPrev;
float g_aVxGbiViewport[4];
VxGbiLight g_aVxGbiLights[8];
int32_t DAT_105ccfd0;
int32_t DAT_105d17d0;
uint32_t g_vxGbiLookT, g_vxGbiLookS;
float g_aVxGbiPrim[4];
float g_aVxGbiEnv[4];
uint8_t g_aVxGbiFill[4];
int32_t g_aVxGbiTile[4];
int32_t g_vxGbiTileW, g_vxGbiTileH;
int32_t VxGlClipMinX, VxGlClipMinY, VxGlClipMaxX, VxGlClipMaxY;
float DAT_100a79e8, DAT_104c5174;
uint32_t VxGlCombineW0, VxGlCombineW1, VxGlRectMode;
int32_t VxGlBlendLatch;
int32_t g_vxGbiDecal;
float g_vxDlOne, g_vxDlSubPx, g_vxDlSubPxInv, g_vxDlClipMin;
float g_vxDlLightDiv, g_vxDlGenO, g_vxDlGenB, g_vxDlAsinDiv;
float g_vxDlLitMin, g_vxDlLitMax;
float g_vxDlRectK, g_vxDlRectD;
int32_t g_aVxFpsSamplesB[32];
int32_t g_VxFpsCountB;
int32_t g_VxFpsGateB;
char g_aVxNoteText[512];

VxGbiCmd* g_VxGfxPtr;
void (*DAT_10b73530)(VxGbiCmd* list);
void (*DAT_10b73534)(void);
VxRenderStopFn DAT_10b7352c;
VxGlHookFn VxGlFlipHook;
VxGlHookFn VxGlFlipHook2;
int32_t VxGlHwParamB;
int32_t g_vxGlideMemMB = 16;

VxDlDraw g_vxDlDraw = {vx_gfx_triangle, vx_gfx_polygon, vx_gfx_clear};

namespace {

// ---- memory blocks ------------------------------------------------------------------
struct Block {
  uintptr_t base;
  uint32_t size;
};
constexpr int32_t kBlocks = 32;
Block s_blocks[kBlocks];
// The frame's own list while VxFramePresent runs one that lies in no block.
Block s_frame;

// Commands one run may execute: a list that loops ends here.
constexpr int32_t kRunBudget = 1 << 20;
constexpr int32_t kFaultsShown = 16;
int32_t s_faults;

const Block* block_of(uintptr_t a, uint64_t size) {
  // Compares by subtraction, so no sum can overflow. In a block at 0x1000 of 0x100 bytes, 8 bytes
  // at 0x10F8 have offset 0xF8 and just fit the 8 left; 9 bytes would not. A size of 0 marks an
  // unused slot and never matches.
  auto in = [&](const Block& b) { return b.size && a >= b.base && a - b.base <= b.size && size <= b.size - (a - b.base); };
  if (in(s_frame)) return &s_frame;
  for (const Block& b : s_blocks)
    if (in(b)) return &b;
  return nullptr;
}

bool holds(const void* p, uint64_t size) { return p && block_of(reinterpret_cast<uintptr_t>(p), size); }

VxGbiCmd* next(VxGbiCmd* cmd, uint32_t n) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(cmd);
  const Block* b = block_of(a, 8);
  // A skip may land exactly on the end of the block; the run loop checks the address again before
  // it reads there.
  if (!b || uint64_t(n) * 8 > b->size - (a - b->base)) {
    vx_dl_fault("a command skips past the end of its list", cmd);
    return nullptr;
  }
  return cmd + n;
}

// The static note buffer of the frame present.
VxGbiCmd s_note_list[32768 / sizeof(VxGbiCmd)];
int32_t s_fps_last;

void float_at(float* out, uint32_t handle, uint32_t count) {
  // On a bad address the old values stay in place and the fault has already been reported.
  if (const void* p = vx_dl_at(handle, count * 4)) memcpy(out, p, count * 4);
}

void comb_update(void) {
  // DAT_100a9a50 counts from 1, so matrix 1 is array entry 0; a value outside 1..10 uses entry 0
  // as well.
  const int32_t i = DAT_100a9a50 >= 1 && DAT_100a9a50 <= 10 ? DAT_100a9a50 - 1 : 0;
  vx_dl_mtx_mul(g_aVxGbiComb, g_aVxGbiMtx[i], g_aVxGbiProj);
}

void scissor(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t h = VxGbiRectG_A7518;
  VxGlClipMinX = x0;
  VxGlClipMaxX = x1;
  // List coordinates run down from the top and the clip rectangle runs up from the bottom, so the
  // two edges swap: at height 480, rows 0..100 become 380..480.
  VxGlClipMinY = h - y1;
  VxGlClipMaxY = h - y0;
  vx_gfx_clip(uint32_t(VxGlClipMinX), uint32_t(VxGlClipMinY), uint32_t(VxGlClipMaxX), uint32_t(VxGlClipMaxY));
}

// Moves bit 11 up to the sign bit and back, so 0xFFF gives -1 and 0x7FF stays 2047; higher bits of
// the input drop out.
int32_t s12(uint32_t v) { return int32_t(v << 20) >> 20; }

}  // namespace

// ---- memory blocks ------------------------------------------------------------------
int32_t vx_dl_block_add(const void* base, uint32_t size) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(base);
  if (!base) return 0;
  Block* free_slot = nullptr;
  for (Block& b : s_blocks) {
    // Registering the same base again only changes its size, so repeated calls use no further
    // slot. With all 32 slots taken, a new base is refused with 0.
    if (b.size && b.base == a) {
      b.size = size;
      return 1;
    }
    if (!b.size && !free_slot) free_slot = &b;
  }
  if (!free_slot) return 0;
  *free_slot = {a, size};
  vx_addr32_window(base);
  return 1;
}

// Needs the exact base that was registered. Drop a block before its memory is freed, or the
// address checks will go on accepting it.
void vx_dl_block_drop(const void* base) {
  for (Block& b : s_blocks)
    if (b.size && b.base == reinterpret_cast<uintptr_t>(base)) b = {};
}

int32_t vx_dl_room(const void* p, uint32_t size) { return holds(p, size); }

const void* vx_dl_at(uint32_t handle, uint32_t size) {
  const void* p = vx_ptr32(handle);
  if (holds(p, size)) return p;
  char what[80];
  snprintf(what, sizeof what, "address %08X (%u bytes) lies outside display-list memory", handle, size);
  vx_dl_fault(what, nullptr);
  return nullptr;
}

void vx_dl_fault(const char* what, const VxGbiCmd* cmd) {
  // The counter stops at 17: the first 16 faults are printed, the next prints the closing line and
  // the rest are silent, so a bad list run every frame cannot flood the output.
  if (s_faults >= kFaultsShown + 1) return;
  if (++s_faults > kFaultsShown) {
    fprintf(stderr, "vx: dl: further display-list faults are not shown\n");
    return;
  }
  // The command is read only if it lies in a known block, as the fault may be about its very
  // address.
  if (cmd && holds(cmd, 8))
    fprintf(stderr, "vx: dl: %s (command %08X %08X)\n", what, cmd->w0, cmd->w1);
  else
    fprintf(stderr, "vx: dl: %s\n", what);
}

// ---- matrices -------------------------------------------------------------------------
void vx_dl_mtx_mul(float out[16], const float a[16], const float b[16]) {
  // The product is built in a local array, so out may be the same matrix as a or b, which
  // VxGbiMatrix relies on.
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
      r[i * 4 + j] = s;
    }
  memcpy(out, r, sizeof r);
}

VxGbiCmd* VxGbiMatrix(VxGbiCmd* cmd) {
  float m[16];
  const void* p = vx_dl_at(cmd->w1, sizeof m);
  if (!p) return cmd + 1;
  memcpy(m, p, sizeof m);
  // Bit 0x01 selects the projection matrix instead of the stack, 0x02 replaces instead of
  // multiplying, and 0x04 pushes, which only the stack branch looks at.
  const uint32_t flags = cmd->w0 >> 16 & 0xFF;
  if (flags & 0x01) {
    if (flags & 0x02)
      memcpy(g_aVxGbiProj, m, sizeof m);
    else
      vx_dl_mtx_mul(g_aVxGbiProj, m, g_aVxGbiProj);
  } else {
    int32_t index = DAT_100a9a50 >= 1 && DAT_100a9a50 <= 10 ? DAT_100a9a50 : 1;
    float top[16];
    // The top is read before the index moves. A push at index 3 therefore multiplies by matrix 3,
    // stores the result as matrix 4 and leaves 3 for the pop. From 10 the index wraps to 1 and
    // overwrites the oldest entry.
    memcpy(top, g_aVxGbiMtx[index - 1], sizeof top);
    if (!(flags & 0x02)) vx_dl_mtx_mul(m, m, top);
    if (flags & 0x04) index = index == 10 ? 1 : index + 1;
    DAT_100a9a50 = index;
    memcpy(g_aVxGbiMtx[index - 1], m, sizeof m);
    DAT_105d17d0 = 0;
  }
  comb_update();
  return cmd + 1;
}

VxGbiCmd* VxGbiPopMatrix(VxGbiCmd* cmd) {
  // Undoes the wrap of a push, going from 1 back to 10; an index of 0 stays as it is.
  if (DAT_100a9a50 == 1)
    DAT_100a9a50 = 10;
  else if (DAT_100a9a50 != 0)
    --DAT_100a9a50;
  return cmd + 1;
}

VxGbiCmd* VxGbiMoveMemMatrix(VxGbiCmd* cmd) {
  // Sets the combined matrix directly; it holds until the next matrix command recomputes it from
  // the stack and the projection.
  float_at(g_aVxGbiComb, cmd->w1, 16);
  return cmd + 1;
}

// ---- move memory and move word ------------------------------------------------------
VxGbiCmd* VxGbiMoveMem(VxGbiCmd* cmd) {
  const uint32_t index = cmd->w0 >> 16 & 0xFF, length = cmd->w0 & 0xFFFF;
  if (index == 0x80) {  // viewport, quarter pixels
    int16_t v[8];
    if (const void* p = vx_dl_at(cmd->w1, sizeof v)) {
      memcpy(v, p, sizeof v);
      g_aVxGbiViewport[0] = float(v[0]) / 4.0f;
      g_aVxGbiViewport[1] = float(v[1]) / 4.0f;
      g_aVxGbiViewport[2] = float(v[4]) / 4.0f;
      // The vertical centre is measured from the bottom: at height 480 a stored 960 is 240 pixels,
      // giving 480 - 240 = 240.
      g_aVxGbiViewport[3] = float(VxGbiRectG_A7518) - float(v[5]) / 4.0f;
    }
  } else if (index == 0x82) {
    g_vxGbiLookT = cmd->w1;
  } else if (index == 0x84) {
    g_vxGbiLookS = cmd->w1;
  } else if (index >= 0x86 && index <= 0x94) {
    // Index 0x8A is record 2, which leaves room for 6 records up to the end of the array.
    const uint32_t rec = (index - 0x86) / 2, room = (8 - rec) * uint32_t(sizeof(VxGbiLight));
    const uint32_t n = length < room ? length : room;  // never past the last record
    if (const void* p = n ? vx_dl_at(cmd->w1, n) : nullptr) memcpy(&g_aVxGbiLights[rec], p, n);
    DAT_105d17d0 = 0;
  } else if (index == 0x9E) {
    float_at(g_aVxGbiComb, cmd->w1, 16);
  }
  return cmd + 1;
}

VxGbiCmd* VxGbiMoveWord(VxGbiCmd* cmd) {
  const uint32_t index = cmd->w0 & 0xFF, offset = cmd->w0 >> 8 & 0xFFFF, v = cmd->w1;
  if (index == 2) {
    DAT_105ccfd0 = int32_t(v >> 5 & 15);
  } else if (index == 8) {
    vx_dl_marker(v);
  } else if (index == 10) {
    // Each light spans 32 bytes of offset, and a non-zero low nibble selects its second colour:
    // 0x40 is rgb of light 2, 0x44 its rgb2. Offsets past light 7 change no colour.
    const uint32_t rec = (offset & 0xFFE0) / 32;
    if (rec < 8) {
      uint8_t* c = offset & 0xF ? g_aVxGbiLights[rec].rgb2 : g_aVxGbiLights[rec].rgb;
      c[0] = uint8_t(v >> 24);
      c[1] = uint8_t(v >> 16);
      c[2] = uint8_t(v >> 8);
    }
    DAT_105d17d0 = 0;
  }
  return cmd + 1;
}

// ---- list structure -------------------------------------------------------------------
VxGbiCmd* vx_dl_skip(VxGbiCmd* cmd) { return cmd + 1; }

VxGbiCmd* VxGbiDList(VxGbiCmd* cmd) {
  VxGbiCmd* to = static_cast<VxGbiCmd*>(const_cast<void*>(vx_ptr32(cmd->w1)));
  if (!holds(to, 8)) {
    vx_dl_fault("a display-list call leads outside display-list memory", cmd);
    return nullptr;
  }
  // A zero byte here makes a call that saves the command after this one; any other value is a
  // jump, so the end of the target list returns to whoever called the current one.
  if ((cmd->w0 >> 16 & 0xFF) == 0) {
    if (DAT_105ccfe8 < 0 || DAT_105ccfe8 >= 9) {
      vx_dl_fault("display-list calls nested more than 9 deep", cmd);
      return nullptr;
    }
    g_apVxGbiStack[DAT_105ccfe8++] = cmd + 1;
  }
  return to;
}

VxGbiCmd* VxGbiEndDList(VxGbiCmd*) {
  // An empty stack means the outermost list has ended, and null stops the run loop.
  if (DAT_105ccfe8 <= 0 || DAT_105ccfe8 > 9) return nullptr;
  return g_apVxGbiStack[--DAT_105ccfe8];
}

// ---- geometry mode --------------------------------------------------------------------
VxGbiCmd* VxGbiClearGeometryMode(VxGbiCmd* cmd) {
  // The old mode is saved before the change, since VxDlVtxRoutine is given both.
  g_vxGbiGeomPrev = g_vxGbiGeom;
  g_vxGbiGeom &= ~cmd->w1;
  VxDlVtxRoutine(g_vxGbiGeomPrev, g_vxGbiGeom);
  return cmd + 1;
}

VxGbiCmd* VxGbiSetGeometryMode(VxGbiCmd* cmd) {
  g_vxGbiGeomPrev = g_vxGbiGeom;
  g_vxGbiGeom |= cmd->w1;
  VxDlVtxRoutine(g_vxGbiGeomPrev, g_vxGbiGeom);
  return cmd + 1;
}

// ---- render mode and raster state -------------------------------------------------------
VxGbiCmd* VxGbiDispatch10020F50(VxGbiCmd* cmd) {
  if ((cmd->w0 >> 8 & 0xFF) == 3) {
    VxGlRectMode = cmd->w1;
    VxGlGbiCall(cmd->w1);
  }
  return cmd + 1;
}

VxGbiCmd* VxGbiSet4C1694(VxGbiCmd* cmd) {
  VxGlRectMode = cmd->w1;
  VxGlGbiCall(cmd->w1);
  return cmd + 1;
}

VxGbiCmd* VxDlOpDispatch1(VxGbiCmd* cmd) {
  VxTex3dMakeCurrent(int32_t(cmd->w0 & 0xFFFFFF));
  // The count includes this command: 1 moves to the next command, 5 passes over the four after it.
  return next(cmd, cmd->w1 ? cmd->w1 : 1);  // a count of 0 would run this command for ever
}

VxGbiCmd* VxDlOpDispatch2(VxGbiCmd* cmd) {
  const int32_t id = int32_t(cmd->w0 & 0xFFFFFF);
  void* texels = vx_ptr32(cmd->w1);
  // The size follows from the texture id, so the whole texel range is checked before the download
  // reads it.
  if (holds(texels, vx_tex3d_bytes(id)))
    VxTex3dReDownload(id, texels);
  else
    vx_dl_fault("texels to download lie outside display-list memory", cmd);
  return cmd + 1;
}

VxGbiCmd* VxGbiSet0A79E8(VxGbiCmd* cmd) {
  // Copies the bits, not the integer value: 0x3F800000 arrives as 1.0.
  memcpy(&DAT_100a79e8, &cmd->w1, 4);
  return cmd + 1;
}

VxGbiCmd* VxGbiSet4C5174(VxGbiCmd* cmd) {
  memcpy(&DAT_104c5174, &cmd->w1, 4);
  return cmd + 1;
}

VxGbiCmd* vx_dl_scissorE2(VxGbiCmd* cmd) {
  scissor(int32_t(cmd->w0 >> 12 & 0xFFF), int32_t(cmd->w0 & 0xFFF), int32_t(cmd->w1 >> 12 & 0xFFF),
          int32_t(cmd->w1 & 0xFFF));
  return cmd + 1;
}

VxGbiCmd* vx_dl_scissorED(VxGbiCmd* cmd) {
  // These fields hold quarter pixels, so the lowest two bits are shifted out: 2560 becomes 640.
  // The E2 form above carries whole pixels in 12 bits.
  scissor(int32_t(cmd->w0 >> 14 & 0x3FF), int32_t(cmd->w0 >> 2 & 0x3FF), int32_t(cmd->w1 >> 14 & 0x3FF),
          int32_t(cmd->w1 >> 2 & 0x3FF));
  return cmd + 1;
}

VxGbiCmd* VxDlsTileSizeDecode(VxGbiCmd* cmd) {
  g_aVxGbiTile[0] = s12(cmd->w0 >> 12);
  g_aVxGbiTile[1] = s12(cmd->w0);
  g_aVxGbiTile[2] = s12(cmd->w1 >> 12);
  g_aVxGbiTile[3] = s12(cmd->w1);
  // Corners are inclusive and in quarter units, hence the 4: 0 to 124 gives 128 >> 2 = 32.
  g_vxGbiTileW = (g_aVxGbiTile[2] - g_aVxGbiTile[0] + 4) >> 2;
  g_vxGbiTileH = (g_aVxGbiTile[3] - g_aVxGbiTile[1] + 4) >> 2;
  return cmd + 1;
}

VxGbiCmd* vx_dl_fillE1(VxGbiCmd* cmd) {
  const int32_t x1 = s12(cmd->w0 >> 12), y1 = s12(cmd->w0), x0 = s12(cmd->w1 >> 12), y0 = s12(cmd->w1);
  const int32_t h = VxGbiRectG_A7518;
  // The corners are inclusive and y is flipped. At height 480, rows 0..9 give a rectangle from 470
  // to 480, ten rows high.
  VxGlRectFill(x0, h - 1 - y1, x1 + 1, h - y0);
  return cmd + 1;
}

VxGbiCmd* vx_dl_fillF6(VxGbiCmd* cmd) {
  const int32_t x1 = int32_t(cmd->w0 >> 14 & 0x3FF), y1 = int32_t(cmd->w0 >> 2 & 0x3FF);
  const int32_t x0 = int32_t(cmd->w1 >> 14 & 0x3FF), y0 = int32_t(cmd->w1 >> 2 & 0x3FF);
  const int32_t h = VxGbiRectG_A7518;
  VxGlRectFill(x0, h - 1 - y1, x1 + 1, h - y0);
  return cmd + 1;
}

VxGbiCmd* vx_dl_fillcolour(VxGbiCmd* cmd) {
  const uint32_t c = cmd->w1 & 0xFFFF;
  // Repeats the top bits in the low ones so the full range is reached: 31 becomes 255, where a
  // plain shift would stop at 248, and 16 becomes 132.
  auto five = [](uint32_t v) { return uint8_t(v << 3 | v >> 2); };
  g_aVxGbiFill[0] = five(c >> 11 & 31);
  g_aVxGbiFill[1] = five(c >> 6 & 31);
  g_aVxGbiFill[2] = five(c >> 1 & 31);
  g_aVxGbiFill[3] = c & 1 ? 255 : 0;
  return cmd + 1;
}

VxGbiCmd* VxDlCmdFogColour(VxGbiCmd* cmd) {
  vx_gfx_fog_color(cmd->w1);
  return cmd + 1;
}

VxGbiCmd* vx_dl_prim(VxGbiCmd* cmd) {
  for (int i = 0; i < 4; ++i) g_aVxGbiPrim[i] = float(cmd->w1 >> (24 - 8 * i) & 0xFF);
  vx_gfx_constant(cmd->w1);
  return cmd + 1;
}

VxGbiCmd* vx_dl_env(VxGbiCmd* cmd) {
  // The environment colour is scaled to 0..1, unlike the primitive colour, which stays 0..255.
  for (int i = 0; i < 4; ++i) g_aVxGbiEnv[i] = float(cmd->w1 >> (24 - 8 * i) & 0xFF) * (1.0f / 255.0f);
  return cmd + 1;
}

VxGbiCmd* VxDlCmdSetCombine(VxGbiCmd* cmd) {
  VxGlCombineW0 = cmd->w0;
  VxGlCombineW1 = cmd->w1;
  VxGlSetCombine(cmd->w0, cmd->w1);
  return cmd + 1;
}

// ---- run, present, hooks ----------------------------------------------------------------
VxGbiCmd* VxGbiRun(VxGbiCmd* cmd) {
  for (int32_t n = 0; cmd; ++n) {
    if (n == kRunBudget) {
      vx_dl_fault("a display list ran past its command budget (a loop?)", nullptr);
      break;
    }
    // Checked for each command and not just at the start, because calls, jumps, skips and plain
    // steps can all lead out of a block. It has to come before the handler lookup, which reads the
    // command.
    if (!holds(cmd, 8)) {
      vx_dl_fault("a display list runs outside display-list memory", nullptr);
      break;
    }
    if (reinterpret_cast<uintptr_t>(cmd) % alignof(VxGbiCmd)) {
      vx_dl_fault("a display list starts at a misaligned address", nullptr);
      break;
    }
    const VxGbiHandler h = g_vxGbi0A79F0[cmd->w0 >> 24];
    if (!h) {
      vx_dl_fault("a display-list command has no handler", cmd);
      break;
    }
    cmd = h(cmd);
  }
  // A run stopped inside nested calls would otherwise leave return addresses behind for the next
  // list to pop.
  DAT_105ccfe8 = 0;
  return nullptr;
}

void VxFramePresent(VxGbiCmd* list) {
  vx_dl_block_add(s_note_list, sizeof s_note_list);
  memset(s_note_list, 0, sizeof s_note_list);
  vx_gfx_alpha_combine(3, 8, 1, 1, 0);
  vx_gfx_blend(4, 0, 4, 0);
  vx_gfx_depth_mask(1);
  DAT_105ccfe8 = 0;
  VxTexQueuePop();
  // A frame list built outside the registered blocks runs within what its
  // builder wrote.
  const uintptr_t a = reinterpret_cast<uintptr_t>(list), e = reinterpret_cast<uintptr_t>(g_VxGfxPtr);
  s_frame = {};
  // g_VxGfxPtr is taken as the end of the list, so it must still stand where the builder stopped
  // writing. An end at or before the start, or more than 1 MiB past it, gives no block, and the
  // run then stops with a fault.
  if (list && !holds(list, 8) && e > a && e - a <= 0x100000) s_frame = {a, uint32_t(e - a)};
  VxGbiRun(list);
  s_frame = {};
  // Redirected only now, since the end of the frame's list was read from this pointer above.
  g_VxGfxPtr = s_note_list;
  VxSetGlobal_ABB30(20);
  VxTextDraw(g_aVxNoteText, 0, 60);
  *g_VxGfxPtr++ = VxGbiCmd{0xB8000000u, 0};
  VxGbiRun(s_note_list);
  if (VxGlFlipHook) VxGlFlipHook();
  const int32_t now = VxSub10075020(), diff = now - s_fps_last;
  s_fps_last = now;
  const int32_t count = g_VxFpsCountB >= 1 && g_VxFpsCountB <= 32 ? g_VxFpsCountB : 32;
  // A negative gate fills all samples with the current time and sets the gate to count, which the
  // step below wraps to 0. Otherwise the gate moves round the ring and the newest sample replaces
  // the oldest.
  if (g_VxFpsGateB < 0) {
    for (int32_t i = 0; i < count; ++i) g_aVxFpsSamplesB[i] = diff;
    g_VxFpsGateB = count;
  }
  g_VxFpsGateB = g_VxFpsGateB + 1 >= count ? 0 : g_VxFpsGateB + 1;
  g_aVxFpsSamplesB[g_VxFpsGateB] = diff;
}

void vx_dl_clip_reset(void) {
  DAT_10b73530 = VxFramePresent;
  DAT_10b73534 = FUN_10023aa0;
  DAT_10b7352c = [](int32_t, int32_t, int32_t, int32_t, int32_t) { VxPodNop(); };
  // Chains the whole pool into one free list ending in null, so nothing may still hold a node when
  // this runs.
  for (int32_t i = 0; i < VX_CLIP_NODES; ++i) s_aClipPool[i].next = i + 1 < VX_CLIP_NODES ? &s_aClipPool[i + 1] : nullptr;
  g_pClipFree = &s_aClipPool[0];
  DAT_105ccfe8 = 0;
  DAT_100a9a50 = 1;
  VxGlBlendLatch = 0;
  vx_dl_block_add(DAT_106e8818, sizeof DAT_106e8818);
}

// Screen geometry set at each display (re)open.
void THUNK_1001E1E0(void) { VxGlClipMaxX = VxGbiRectG_A7514; }
void THUNK_1001E200(void) { VxGlClipMaxY = VxGbiRectG_A7518; }
// The viewport is stored as centre and half size: 640 by 480 gives 320, 240, 320, 240. The halving
// is done in integers, so an odd size loses its half pixel.
void THUNK_1001E220(void) { g_aVxGbiViewport[0] = float(VxGbiRectG_A7514 / 2); }
void THUNK_1001E250(void) { g_aVxGbiViewport[1] = float(VxGbiRectG_A7518 / 2); }
void THUNK_1001E280(void) { g_aVxGbiViewport[2] = float(VxGbiRectG_A7514 / 2); }
void THUNK_1001E2B0(void) { g_aVxGbiViewport[3] = float(VxGbiRectG_A7518 / 2); }

int32_t VxGlideFlipWait(void) { return vx_gfx_present(); }

int32_t VxGlInstall(void) {
  VxGlFlipHook = VxGlideFlipWait;
  // The shutdown result is not passed on; this hook reports 0 every time.
  VxGlFlipHook2 = [] {
    vx_gfx_shutdown();
    return int32_t(0);
  };
  g_vxTmuCount = 1;
  VxGlHwParamB = 4;
  return VxGlideResOpen();
}

VX_NS_END
