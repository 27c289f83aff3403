// Display-list building primitives of the race frame.
#include "gameb/scene/dlprim.h"

#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/platform/timing.h"
#include "gameb/race/race.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/frame.h"
#include "gameb/scene/text.h"

// Supplies the building blocks for a frame's display list: scratch memory, encoded graphics
// commands and small pieces of drawing state. The pools and vertex buffers have two halves, chosen
// by the parity of the frame index, so consecutive frames write to different memory. Allocators
// hand out entries by counters that VxGfx69580 sets back to zero, while VxViewBuffersRebase points
// the vertex buffers at the current half. Both have to follow a change of frame index before new
// data is written.
VX_NS_BEGIN

int32_t g_vxMtxCount, g_vxPool16Count, g_vxPool32Count;
uint8_t* g_pVxVtxBufA;
uint8_t* g_pVxVtxPtrA;
float* g_pVxVtxBufB;
float* g_pVxVtxPtrB;
uint8_t* g_pVxVtxBufC;
uint8_t* g_pVxVtxPtrC;
int32_t g_vxTextSize;
int32_t g_vxTextAlign;
int32_t g_4B0360;
int32_t g_vx4B0358;
int32_t g_aVxTyreMarkW[8][4];
int32_t g_aVxTyreMarkO[8][4];

namespace {

// The extra entry in each matrix and light pool is the overflow entry, which requests past the
// pool's size share.
float s_mtx[2][VX_MTX_POOL + 1][16];
float s_luMtx[2][VX_MTX_POOL_BIG + 1][16];
uint8_t s_pool16[2][VX_LIGHT_POOL + 1][16];
uint8_t s_pool32[2][VX_LIGHT_POOL + 1][32];
uint8_t s_vtxA[2][VX_VTXBUF_A];
float s_vtxB[2][(VX_VTXBUF_B_SKIP + VX_VTXBUF_B) / 4];
uint8_t s_vtxC[2][VX_VTXBUF_C];

int32_t frame(void) { return g_vxFrameIndex & 1; }

void clear_fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t r, int32_t g, int32_t b) {
  // Packs the colour as RGBA5551 with alpha set: (255, 128, 0) gives 0xFC01. The fill colour
  // register takes two 16-bit pixels, hence the doubled value below.
  const uint32_t c = uint32_t(r & 0xF8) << 8 | uint32_t(g & 0xF8) << 3 | uint32_t(b & 0xF8) >> 2 | 1;
  vx_dl_emit(0xE7000000u, 0);
  vx_dl_emit(0xB900031Du, 0x0F0A4000u);
  vx_dl_emit(0xBA001402u, 0x00300000u);
  vx_dl_emit(0xF7000000u, c << 16 | c);
  // The rectangle command includes its last pixel, while x1 and y1 are exclusive, so a width of
  // 320 from 0 ends at 319.
  vx_dl_emit(0xE1000000u | uint32_t((x1 - 1) & 0xFFF) << 12 | uint32_t((y1 - 1) & 0xFFF),
             uint32_t(x0 & 0xFFF) << 12 | uint32_t(y0 & 0xFFF));
  vx_dl_emit(0xE7000000u, 0);
  // Leaves fill mode again, since later triangles need a normal cycle type.
  vx_dl_emit(0xBA001402u, 0);
}

}  // namespace

// Registers the pools with the display-list memory, so that lists may name them.
void vx_prim_blocks(void) {
  // Each size covers both frame halves and the overflow entries, so one registration serves either
  // parity.
  vx_dl_block_add(s_mtx, sizeof s_mtx);
  vx_dl_block_add(s_luMtx, sizeof s_luMtx);
  vx_dl_block_add(s_pool16, sizeof s_pool16);
  vx_dl_block_add(s_pool32, sizeof s_pool32);
  vx_dl_block_add(s_vtxA, sizeof s_vtxA);
  vx_dl_block_add(s_vtxB, sizeof s_vtxB);
  vx_dl_block_add(s_vtxC, sizeof s_vtxC);
}

int32_t vx_weather_kind(void) {
  if (!g_aVxEntRecs[30]) return 0;
  // The first flag set wins, in the order 31, 32, 33. With 30 and 33 set the kind is 2; setting 31
  // as well makes it 4.
  return g_aVxEntRecs[31] ? 4 : g_aVxEntRecs[32] ? 3 : g_aVxEntRecs[33] ? 2 : 1;
}

float* VxSub_10069490(void) {
  // The counter stops at the largest int instead of wrapping to a negative index. It keeps
  // counting past the pool size, and the index is limited below: request 300 of the small pool
  // gets entry 256.
  const int32_t n = g_vxMtxCount < 0x7FFFFFFF ? g_vxMtxCount++ : g_vxMtxCount;
  if (plat_flag(1)) return s_luMtx[frame()][n < VX_MTX_POOL_BIG ? n : VX_MTX_POOL_BIG];
  return s_mtx[frame()][n < VX_MTX_POOL ? n : VX_MTX_POOL];
}

uint8_t* VxPool16Alloc(void) {
  const int32_t n = g_vxPool16Count < 0x7FFFFFFF ? g_vxPool16Count++ : g_vxPool16Count;
  return s_pool16[frame()][n < VX_LIGHT_POOL ? n : VX_LIGHT_POOL];
}

uint8_t* VxPool32Alloc(void) {
  const int32_t n = g_vxPool32Count < 0x7FFFFFFF ? g_vxPool32Count++ : g_vxPool32Count;
  return s_pool32[frame()][n < VX_LIGHT_POOL ? n : VX_LIGHT_POOL];
}

intptr_t VxGfx69580(intptr_t x) {
  // Entries are not cleared, so pointers handed out earlier from the same half will be overwritten
  // by new requests.
  g_vxMtxCount = g_vxPool16Count = g_vxPool32Count = 0;
  return x;
}

void VxViewBuffersRebase(void) {
  g_pVxVtxBufA = g_pVxVtxPtrA = s_vtxA[frame()];
  // The skip is in bytes and the buffer holds floats, so writing starts at element 512.
  g_pVxVtxBufB = g_pVxVtxPtrB = s_vtxB[frame()] + VX_VTXBUF_B_SKIP / 4;
  g_pVxVtxBufC = g_pVxVtxPtrC = s_vtxC[frame()];
}

uint32_t VxRdpCCMux(int32_t v) {
  if (v == 0) return 31;
  if (v == 1) return 6;
  return uint32_t(v - 1000) & 31;
}

uint32_t VxRdpACMux(int32_t v) {
  if (v == 0) return 7;
  if (v == 1) return 6;
  // Without this case 1013 would mask to 5 instead of 0.
  if (v == 1013) return 0;
  return uint32_t(v - 1000) & 7;
}

void VxRdpSetCombineLERP(VxGbiCmd* cmd, const int32_t s[16]) {
  auto ab = [&](int i) { return VxRdpCCMux(s[i]) & 15; };
  auto c = [&](int i) { return VxRdpCCMux(s[i]) & 31; };
  auto d = [&](int i) { return VxRdpCCMux(s[i]) & 7; };
  auto al = [&](int i) { return VxRdpACMux(s[i]) & 7; };
  // Selectors 0..7 describe the first cycle and 8..15 the second, spread over both words. Sixteen
  // zero selectors fill every field with ones: w0 0xFCFFFFFF, w1 0xFFFFFFFF.
  cmd->w0 = 0xFC000000u | ab(0) << 20 | c(2) << 15 | al(4) << 12 | al(6) << 9 | ab(8) << 5 | c(10);
  cmd->w1 = ab(1) << 28 | ab(9) << 24 | al(12) << 21 | al(14) << 18 | d(3) << 15 | al(5) << 12 | al(7) << 9 |
            d(11) << 6 | al(13) << 3 | al(15);
}

void vx_combine_emit(const int32_t sel[16]) {
  VxGbiCmd c;
  VxRdpSetCombineLERP(&c, sel);
  vx_dl_emit(c.w0, c.w1);
}

void vx_tile_setups_emit(void) {
  // The sync comes first because tile settings must not change under primitives still being drawn.
  // Tiles 7, 6 and 5 then start at texture memory words 0, 0x1F0 and 0x100.
  vx_dl_emit(0xE8000000u, 0);
  vx_dl_emit(0xF5100000u, 0x07000000u);
  vx_dl_emit(0xF50001F0u, 0x06000000u);
  vx_dl_emit(0xF5000100u, 0x05000000u);
}

void VxGfxClearScreen(int32_t r, int32_t g, int32_t b) {
  const int32_t h = g_aVxEntRecs[17] ? 1 : 0;
  clear_fill(0, 0, g_scrW4 << h, g_vxRaceCueBase << h, r, g, b);
}

void VxGfxFillRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
  // Size is doubled along with position before the far corner is formed: x 10, w 20 covers 20..59.
  if (g_aVxEntRecs[17]) x *= 2, y *= 2, w *= 2, h *= 2;
  clear_fill(x, y, x + w, y + h, r, g, b);
}

void VxGfxEmitTexCmd(int32_t i, const uint8_t* table, int32_t count) {
  // A rejected index emits nothing, so the texture selection already in the list stays in force.
  if (!table || i < 0 || i >= count) return;
  const uint8_t* e = table + 36 * i;
  if (e[34] & 0x10) return;
  uint32_t w0;
  memcpy(&w0, e, 4);
  vx_dl_emit(0xDC000000u | (w0 & 0xFFFFFF), 1);
}

void VxCopy8Words(void* dst, const void* src) { memcpy(dst, src, 32); }

const float* VxGuMtxStore(const float* src, float* dst) {
  memcpy(dst, src, 16 * sizeof(float));
  // Returns the source, not the copy.
  return src;
}

void* VxGuMtxHookNop(void* p, intptr_t) { return p; }

float VxPointDepthFrac(const float* p) {
  if (vx_weather_kind() == 0) return 0.0f;
  const float* m = g_VxCurMat;
  float z = p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14];
  float w = p[0] * m[3] + p[1] * m[7] + p[2] * m[11] + m[15];
  const float f = (z / w * float(g_vxFogMul) + float(g_vxFogOff)) / 255.0f;
  // Written as a negated test so that a NaN from 0 / 0 also gives 0. With multiplier 1000, offset
  // -800 and z / w 0.9, the result is 100 / 255, about 0.39.
  if (!(f > 0.0f)) return 0.0f;
  return f < 1.0f ? f : 1.0f;
}

void VxSetGlobal_ABB30(int32_t size) { g_vxTextSize = size; }
void VxSub_10019280(void) { g_vxTextAlign = 0; }
void VxSub_10019290(void) { g_vxTextAlign = 1; }
void VxSet_10019270(void) { g_vxTextAlign = 2; }
void VxSub_10019240(void) { g_4B0360 = 1; }
void VxClear_10019250(void) { g_4B0360 = 0; }
void VxTextFlag358Clear(void) { g_vx4B0358 = 0; }
void VxTextColorsClear(void) { DAT_104abb4c = 0; }

void VxClearTables_1000F620(void) {
  memset(g_aVxTyreMarkW, 0, sizeof g_aVxTyreMarkW);
  memset(g_aVxTyreMarkO, 0, sizeof g_aVxTyreMarkO);
}

intptr_t VxNop_1002AB8F(intptr_t x) { return x; }
intptr_t VxNop_1002AB94(intptr_t x) { return x; }

VX_NS_END
