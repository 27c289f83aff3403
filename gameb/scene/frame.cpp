// The race frame's display list, fog and lights.
#include "gameb/scene/frame.h"

#include <cstdio>
#include <cstring>

#include "gameb/platform/chkfile.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/timing.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/render/render.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/dlprim.h"
#include "gameb/scene/fade.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/snap.h"

// Builds and closes the display list of a race frame. VxFrameBeginDl lays out the views, picks the
// buffer of the current frame index and writes the starting state; drawing code then appends
// through g_VxGfxPtr, and VxFrameEnd terminates, measures and hands over the list before flipping
// the index. VxFrameFogEmit must run before VxFrameTintSetup, which derives the lights from the
// fog colour and amount it leaves in globals.
VX_NS_BEGIN

VxScreenView g_aVxView[4];
int32_t g_aVxViewSlot[4];
int32_t g_vxMode0AA8B4;

// Only mode 2 has a second view. A section outside the range falls back to view 0, so the result
// can index the view array.
int32_t vx_view_section(void) {
  const int32_t n = g_vxMode0AA8B4 == 2 ? 2 : 1;
  return g_VxEnvSection >= 0 && g_VxEnvSection < n ? g_VxEnvSection : 0;
}

int32_t g_vxFrameIndex;
uint8_t* g_pVxDlBuf;
int32_t s_luDlBig;
int32_t g_vxDlCount, g_vxDlHigh, g_vxVtxHighA, g_vxVtxHighB;
int32_t g_vxHiResReq, g_vxHiResCount;
int32_t g_vxFirstFrame;
uint64_t g_vxFrameSpan;
uint32_t g_aVxGfxTask[2][24];
int32_t g_vxAltModeOn, g_vxGeomBitOn, g_vxSubListIndex, g_VxFpsGuard;
uint8_t g_aVxSubLists[VX_SUBLISTS][40];
float g_aVxBaseMtx[16];
float g_vxDlScale;
uint32_t g_VxEnvOthermode;
int32_t g_vxRenderModeWord;
int32_t g_vxFogNear, g_vxFogFar, g_vxFogMul, g_vxFogOff, g_vxFogAmount;
uint8_t g_aVxFogRgb[3];
float g_vxFlashK1, g_vxFlashK2, g_aVxFlashRgb[3];
float g_vxFogK3, g_vxFogK4, g_vxFogK5, g_vxFogK6, g_vxFogK7;
float g_aVxLightDir[3];
uint8_t g_aVxLightD[3], g_aVxLightA[3], g_aVxLightRamp[4][3];
uint32_t g_vxLightDWord, g_vxLightAWord, g_aVxLightRampWord[4];
int32_t g_aVxFpsTabA[32], g_aVxFpsTabB[32], g_vxFpsCountA, g_vxFpsCountTabB;
int32_t g_vxFpsHoldA, g_vxFpsHoldB;
float g_vxFpsValueA, g_vxFpsHeld;

void vx_prim_blocks(void);

namespace {

uint8_t s_dl[2][VX_DL_BYTES];
uint8_t s_luDl[2][VX_DL_BYTES_BIG];
// Commands the bounded emitter had dropped when the list began.
int32_t s_drops_at_begin;
uint64_t s_last_tick;

uint32_t pack(const uint8_t c[3]) { return uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8; }

// Registers the memory block before its 32-bit address goes into the list. The list buffer and the
// sub-list table are registered in the same way.
uint32_t handle(const void* p, uint32_t size) {
  vx_dl_block_add(p, size);
  return vx_addr32(p);
}

// The bounds are tested before the conversion because casting an out-of-range float to an integer
// is undefined. Fractions are cut off.
uint8_t byte_clamp(float v) { return uint8_t(v <= 0.0f ? 0 : v >= 255.0f ? 255 : int32_t(v)); }

}  // namespace

void VxFrameBeginDl(VxScreenView* views, int32_t hires) {
  // A change of resolution is only noted here. VxFrameEnd applies it when the countdown reaches 0,
  // so the frame being built keeps one scale throughout.
  if (hires != g_vxHiResReq) {
    g_vxHiResReq = hires;
    g_vxHiResCount = 1;
  }
  const int32_t W = g_scrW4, H = g_vxRaceCueBase;
  if (views) {
    if (g_vxMode0AA8B4 == 2 && plat_split_side()) {
      // Three margins of 8 pixels share the width: W = 640 gives half = 308, with the views at x =
      // 8 and x = 324, the second ending at 632.
      const int32_t half = (W - 24) / 2;
      views[0].x = 8, views[0].y = 8, views[0].w = half, views[0].h = H - 16;
      views[1].x = half + 16, views[1].y = 8, views[1].w = half, views[1].h = H - 16;
    } else if (g_vxMode0AA8B4 == 2) {
      // For H = 480 both views are 232 high, at y = 8 and y = 241.
      views[0].x = 8, views[0].y = 8, views[0].w = W - 96, views[0].h = H / 2 - 8;
      views[1].x = 8, views[1].y = H / 2 + 1, views[1].w = W - 96, views[1].h = H / 2 - 8;
    } else {
      // Only view 0 is written; the other entries keep their old rectangles.
      views[0].x = 0, views[0].y = 0, views[0].w = VxGbiRectG_A7514, views[0].h = VxGbiRectG_A7518;
    }
  }
  VxRenderCountersReset();
  VxGfx69580(0);
  vx_prim_blocks();
  s_luDlBig = plat_flag(1) ? 1 : 0;
  // Alternating buffers leave the previous frame's list untouched while this one is written.
  const int32_t f = g_vxFrameIndex & 1;
  g_pVxDlBuf = s_luDlBig ? s_luDl[f] : s_dl[f];
  vx_dl_block_add(g_pVxDlBuf, s_luDlBig ? VX_DL_BYTES_BIG : VX_DL_BYTES);
  // The drop counter keeps running across frames, so VxFrameEnd needs this starting value to find
  // the drops of this list alone.
  s_drops_at_begin = g_vxDlDrops;
  g_VxEnvOthermode = g_vxAltModeOn ? 0x2000u : 0;
  g_vxRenderModeWord = 64;
  // Commands start after the head. VxFrameEnd measures from the same offset, so the two must stay
  // in step.
  g_VxGfxPtr = reinterpret_cast<VxGbiCmd*>(g_pVxDlBuf + VX_DL_HEAD);
  vx_dl_emit(0xBC000006u, 0);
  vx_dl_emit(0xE7000000u, 0);
  // Asks for the whole screen, but the result is already cut to the fade rectangle.
  VxSub_1003289F(0, 0, W, H);
  static const int32_t normal[16] = {0, 0, 0, 1003, 0, 0, 0, 1003, 0, 0, 0, 1000, 0, 0, 0, 1000};
  vx_combine_emit(normal);
  vx_dl_emit(0xBA001001u, 0);
  vx_dl_emit(0xBA000E02u, 0);
  vx_dl_emit(0xBA001102u, 0);
  vx_dl_emit(0xBA001301u, 0x00080000u);
  vx_dl_emit(0xBA000C02u, g_VxEnvOthermode);
  vx_dl_emit(0xBA000903u, 0x00000C00u);
  vx_dl_emit(0xBA000801u, 0);
  vx_dl_emit(0xB9000002u, 1);
  vx_dl_emit(0xB900031Du, 0x0F0A4000u);
  vx_dl_emit(0xBA000602u, uint32_t(g_vxRenderModeWord));
  vx_dl_emit(0xBA000602u, 0);
  vx_dl_emit(0xBA001402u, 0);
  vx_dl_emit(0xF9000000u, 0);
  vx_dl_emit(0x01020040u, handle(g_aVxBaseMtx, sizeof g_aVxBaseMtx));
  vx_dl_emit(0xB6000000u, 0x001F3204u);
  vx_dl_emit(0xB7000000u, 0x00002000u);
  if (g_vxGeomBitOn)
    vx_dl_emit(0xB7000000u, 0x00800000u);
  else
    vx_dl_emit(0xB6000000u, 0x00800000u);
  // An index outside the table selects sub-list 0 rather than reading past the end.
  const int32_t n = g_vxSubListIndex >= 0 && g_vxSubListIndex < VX_SUBLISTS ? g_vxSubListIndex : 0;
  vx_dl_block_add(g_aVxSubLists, sizeof g_aVxSubLists);
  vx_dl_emit(0x06000000u, vx_addr32(g_aVxSubLists[n]));
  vx_dl_emit(0xBB000000u, 0);
}

void VxFrameBeginRec(VxScreenView* views) { VxFrameBeginDl(views, 0); }
void VxFrameBeginHiRes(void) { VxFrameBeginDl(g_aVxView, 1); }

// Intersects the rectangle with the fade edges. Moving the start right or down takes the same
// amount off the size, then the far edge is cut; a rectangle wholly outside ends with size 0. With
// left edge 160 and right edge 640, x = 0 and w = 640 become 160 and 480.
void VxSub_1003289F(int32_t x, int32_t y, int32_t w, int32_t h) {
  const int32_t L = g_vxFadePos, R = g_vxFadePos2, T = g_vxFadeB4, B = g_vxFadeA4;
  int32_t x0 = x > L ? x : L, y0 = y > T ? y : T;
  if (x < L) w -= L - x;
  if (x0 + w > R) w = R - x0;
  if (w < 0) w = 0;
  if (y < T) h -= T - y;
  if (y0 + h > B) h = B - y0;
  if (h < 0) h = 0;
  // Doubled only after the cut, because the fade edges are in base-resolution pixels.
  if (g_aVxEntRecs[17]) x0 *= 2, y0 *= 2, w *= 2, h *= 2;
  const float s = g_vxDlScale;
  vx_dl_emit(0xE7000000u, 0);
  vx_dl_emit(0xE2000000u | (uint32_t(int32_t(s * float(x0))) & 0xFFF) << 12 | (uint32_t(int32_t(s * float(y0))) & 0xFFF),
             (uint32_t(int32_t(s * float(x0 + w))) & 0xFFF) << 12 | (uint32_t(int32_t(s * float(y0 + h))) & 0xFFF));
}

// Picks colour, depth range and amount by weather kind, with a separate range for two entrants in
// most kinds. The amount is not part of the emitted commands; VxFrameTintSetup uses it.
void VxFrameFogEmit(void) {
  const int32_t kind = vx_weather_kind(), two = g_vxRaceNEntrant == 2;
  uint8_t rgb[3] = {0, 0, 0};
  int32_t amount = 64, nearp = 0, farp = 1000;
  switch (kind) {
    case 4: nearp = two ? 992 : 968, farp = 1020; break;
    case 3:
      rgb[0] = rgb[1] = 184, rgb[2] = 216;
      nearp = two ? 950 : 800, farp = two ? 1000 : 1050;
      break;
    case 2: {
      rgb[0] = 96, rgb[1] = 104, rgb[2] = 112;
      nearp = two ? 930 : 850, farp = two ? 1000 : 1025;
      // The flash shows only on odd counts, so it flickers as the count changes by one.
      if (g_vxLightningCount > 0 && (g_vxLightningCount & 1) && g_VxCamera) {
        const float dx = g_VxCamera[12] - g_aVxLightningPos[0], dy = g_VxCamera[13] - g_aVxLightningPos[1];
        // The weight is 1 at the strike and one half at distance K1, so the flash colour fades as
        // the camera gets further away.
        const float c = g_vxFlashK1 / (VxSqrtF(dx * dx + dy * dy) + g_vxFlashK1);
        for (int i = 0; i < 3; ++i) rgb[i] = byte_clamp((g_vxFlashK2 - c) * rgb[i] + c * g_aVxFlashRgb[i]);
      }
      break;
    }
    case 1: {
      nearp = two ? 995 : 980, farp = 1000;
      float lo, hi;
      // Copied bytewise because the header is read here by offset and not through typed fields.
      memcpy(&lo, reinterpret_cast<const uint8_t*>(&g_vxTrkHdr) + 56, 4);
      memcpy(&hi, reinterpret_cast<const uint8_t*>(&g_vxTrkHdr) + 60, 4);
      const float z = g_pVx63Race ? g_pVx63Race->mat[14] : 0.0f;
      // The amount grows with the car's height between lo and hi and is held to 0..255 below.
      // Equal bounds give 0 instead of a division by zero, and without a car the height is taken
      // as 0.
      const float a = hi != lo ? g_vxFogK3 * (z - lo) / (hi - lo) : 0.0f;
      amount = a > 0.0f ? (a < 255.0f ? int32_t(a) : 255) : 0;
      const uint8_t* hc = reinterpret_cast<const uint8_t*>(&g_vxTrkHdr) + 128;
      if (g_Vx0B380C != 0) {
        memcpy(rgb, hc, 3);
      } else {
        float m = 0.0f;
        if (g_VxCamera && g_VxCamera[13] > g_vxFogK4)
          m = g_VxCamera[12] * g_vxFogK5 * (g_VxCamera[13] - g_vxFogK4) * g_vxFogK6;
        for (int i = 0; i < 3; ++i) rgb[i] = byte_clamp((g_vxFlashK2 - m) * hc[i] + m * g_vxFogK7);
      }
      break;
    }
    default: amount = 255; break;
  }
  g_vxFogNear = nearp, g_vxFogFar = farp, g_vxFogAmount = amount;
  memcpy(g_aVxFogRgb, rgb, 3);
  if (farp != nearp) {
    // Scale and offset of the fog ramp in integer arithmetic. Near 980 and far 1000 give 128000 /
    // 20 = 6400 and (128000 - 250880) / 20 = -6144.
    g_vxFogMul = 128000 / (farp - nearp);
    g_vxFogOff = (128000 - 256 * nearp) / (farp - nearp);
  } else {
    g_vxFogMul = g_vxFogOff = 0;
  }
  // The offset can be negative, so it is masked to 16 bits to keep its sign bits out of the
  // multiplier: 6400 and -6144 pack to 0x1900E800.
  vx_dl_emit(0xBC000008u, uint32_t(g_vxFogMul) << 16 | (uint32_t(g_vxFogOff) & 0xFFFF));
  vx_dl_emit(0xF8000000u, pack(rgb) | 0xFF);
}

void VxFrameTintSetup(void) {
  const int32_t kind = vx_weather_kind();
  // Kind 4 leaves the light direction as it finds it.
  if (kind != 4) {
    g_aVxLightDir[0] = 15.0f, g_aVxLightDir[1] = 10.0f, g_aVxLightDir[2] = 20.0f;
    vx_dl_normalise(g_aVxLightDir);
  }
  const int32_t a = g_vxFogAmount;
  const uint8_t* f = g_aVxFogRgb;
  uint8_t* D = g_aVxLightD;
  uint8_t* A = g_aVxLightA;
  bool ramp_from_d = true;
  switch (kind) {
    case 4: {
      D[0] = 221, D[1] = 238, D[2] = 255, A[0] = 60, A[1] = 57, A[2] = 54;
      static const uint8_t steps[4] = {0x22, 0x44, 0x66, 0xFF};
      for (int s = 0; s < 4; ++s) g_aVxLightRamp[s][0] = g_aVxLightRamp[s][1] = g_aVxLightRamp[s][2] = steps[s];
      ramp_from_d = false;
      break;
    }
    case 3:
    case 2:
      // A quarter fog colour and three quarters of a base of 255, 255, 204; 765 and 612 are three
      // times those bases. Fog red 96 gives D = 861 >> 2 = 215 and A = 480 >> 3 = 60.
      D[0] = uint8_t((f[0] + 765) >> 2), D[1] = uint8_t((f[1] + 765) >> 2), D[2] = uint8_t((f[2] + 612) >> 2);
      for (int i = 0; i < 3; ++i) A[i] = uint8_t((5 * f[i]) >> 3);
      if (kind == 3) {
        static const uint8_t rg[4] = {0xD0, 0xE0, 0xF0, 0xFF}, b[4] = {0xF0, 0xFF, 0xFF, 0xFF};
        for (int s = 0; s < 4; ++s) g_aVxLightRamp[s][0] = g_aVxLightRamp[s][1] = rg[s], g_aVxLightRamp[s][2] = b[s];
        ramp_from_d = false;
      }
      break;
    case 1:
      // Blends by the fog amount. At 0 the result equals the default case; at 255, D is the mean
      // of fog and base and A about 0.8 of the fog, so fog 200 gives 227 and 160.
      for (int i = 0; i < 2; ++i) {
        D[i] = uint8_t(((255 - a) * 255 + ((f[i] + 255) >> 1) * a) / 255);
        A[i] = uint8_t(((255 - a) * 102 + ((f[i] * 0xCCD0) >> 16) * a) / 255);
      }
      D[2] = uint8_t(((255 - a) * 204 + ((f[2] + 204) >> 1) * a) / 255);
      A[2] = uint8_t(((255 - a) * 119 + ((f[2] * 0xCCD0) >> 16) * a) / 255);
      break;
    default: D[0] = D[1] = 255, D[2] = 204, A[0] = A[1] = 102, A[2] = 119; break;
  }
  // The four steps are a quarter, half, three quarters and all of D: 255 gives 63, 127, 190, 255.
  // Kinds 3 and 4 have filled in their own ramps.
  if (ramp_from_d)
    for (int i = 0; i < 3; ++i) {
      const int32_t c = D[i];
      g_aVxLightRamp[0][i] = uint8_t(c >> 2), g_aVxLightRamp[1][i] = uint8_t(c >> 1);
      g_aVxLightRamp[2][i] = uint8_t((c >> 1) + (c >> 2)), g_aVxLightRamp[3][i] = uint8_t(c);
    }
  g_vxLightDWord = pack(D), g_vxLightAWord = pack(A);
  for (int s = 0; s < 4; ++s) g_aVxLightRampWord[s] = pack(g_aVxLightRamp[s]);
}

float vx_fps_average(const int32_t* t, int32_t n) {
  int64_t sum = 0;
  // The 64-bit sum cannot overflow with 32 samples. Four frames of 40 ms sum to 160 and give 25.
  for (int32_t i = 0; i < n; ++i) sum += t[i];
  return sum > 0 ? float(n) * 1000.0f / float(sum) : 0.0f;
}

void VxFpsReadout(void) {
  if (!g_VxFpsGuard) return;
  // A count outside 1..32 is read as a full table, which keeps the average inside the array.
  const auto count = [](int32_t c) { return c >= 1 && c <= 32 ? c : 32; };
  if (!g_vxFpsHoldA) g_vxFpsValueA = vx_fps_average(g_aVxFpsTabA, count(g_vxFpsCountA));
  // The text shows the second table, or the held value; the first only updates g_vxFpsValueA.
  const float shown = g_vxFpsHoldB ? g_vxFpsHeld : vx_fps_average(g_aVxFpsTabB, count(g_vxFpsCountTabB));
  char text[32];
  snprintf(text, sizeof text, "%6.2f FPS", double(shown));
  VxSetGlobal_ABB30(15);
  VxSet_10019270();
  VxTextDraw(text, VxGbiRectG_A7514 / 2, VxGbiRectG_A7518 - 10);
}

void VxFrameEnd(void) {
  // The closing commands go in before the length is taken, so they are part of the measured list.
  vx_dl_emit(0xE9000000u, 0);
  vx_dl_emit(0xB8000000u, 0);
  const int32_t f = g_vxFrameIndex & 1;
  uint8_t* start = g_pVxDlBuf ? g_pVxDlBuf + VX_DL_HEAD : nullptr;
  const uintptr_t used = g_pVxDlBuf ? reinterpret_cast<uintptr_t>(g_VxGfxPtr) - reinterpret_cast<uintptr_t>(start) : 0;
  uint32_t* task = g_aVxGfxTask[f];
  memset(task, 0, sizeof g_aVxGfxTask[f]);
  task[0] = 1, task[1] = 6, task[3] = 0x1000, task[5] = 0x800, task[7] = 0x400;
  task[12] = start ? vx_addr32(start) : 0;
  task[13] = uint32_t(used & ~uintptr_t(7));
  g_vxDlCount = int32_t(used / 8);
  if (g_vxDlCount > g_vxDlHigh) g_vxDlHigh = g_vxDlCount;
  if (g_pVxVtxBufA) {
    const int32_t a = int32_t((g_pVxVtxPtrA - g_pVxVtxBufA) / 8), b = int32_t((g_pVxVtxPtrB - g_pVxVtxBufB) / 8);
    if (a > g_vxVtxHighA) g_vxVtxHighA = a;
    if (b > g_vxVtxHighB) g_vxVtxHighB = b;
  }
  // Commands the emitter refused count too: the list asked for more than its limit.
  const int64_t asked = int64_t(g_vxDlCount) + (g_vxDlDrops - s_drops_at_begin);
  // This only logs. The list is still handed over, without the commands that were dropped.
  if (asked > int64_t(s_luDlBig ? VX_DL_LIMIT_BIG : VX_DL_LIMIT)) VxLogSet("HUGE GLIST ERROR");
  if (!g_vxFirstFrame) {
    g_vxFirstFrame = 1;
  } else {
    if (g_vx106E8A1C) g_vx106E8A1C = 0;
    const uint64_t now = VxTickAdd_10078C10();
    g_vxFrameSpan = now - s_last_tick;
    s_last_tick = now;
    // The new resolution takes hold here, after the list has been closed, and so applies from the
    // next frame.
    if (g_vxHiResCount > 0 && --g_vxHiResCount == 0) g_aVxEntRecs[17] = g_vxHiResReq;
    VxS17BankFlip();
    VxTickAdd_10078C10();
    VxTickAdd_10078C10();
  }
  if (DAT_10b73530 && start) DAT_10b73530(reinterpret_cast<VxGbiCmd*>(start));
  // Flipped last, since the task record above belongs to the index the list was built under.
  g_vxFrameIndex ^= 1;
}

void VxS17BankFlip(void) { VxTickAdd_10078C10(); }
intptr_t VxThunk11D10(intptr_t x) { return x; }
intptr_t VxNop_1002BF4B(intptr_t x) { return x; }
intptr_t VxNop_1002C509(intptr_t x) { return x; }
int32_t VxRet1_1003557B(void) { return 1; }
void VxNop6E590(void) {}

VX_NS_END
