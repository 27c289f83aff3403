// Fades of the race screen.
#include "gameb/scene/fade.h"

#include "gameb/platform/timing.h"
#include "gameb/race/race.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/dlprim.h"
#include "gameb/scene/frame.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/snap.h"

// Moves a wipe level towards a target at a fixed rate and turns it into the rectangle that
// VxSub_1003289F clips drawing to and VxFadeDrawBars paints around. VxFadeSetTarget picks the
// target and rate; VxFadeTick advances the level by the race step, then derives the edges, then
// advances levels A and B. Earlier edges are kept per frame index, which VxFrameEnd flips, so the
// bars can look back a frame.
VX_NS_BEGIN

float g_vxCursor575518, g_vxCursor575510, DAT_104b16bc;
int32_t g_vxFadeBounce, g_vxFadeKick;
int32_t g_vxFadePos, g_vxFadePos2, g_vxFadeB4, g_vxFadeA4;
int32_t g_vxFadePosHist[2], g_vxFadePos2Hist[2];
int32_t DAT_100a7510;
float g_vxFadeCurA, g_vxFadeTgtA, DAT_104b16c8;
float g_vxFadeCurB, g_vxFadeTgtB, vx_blockdata_104B16C4;
int32_t g_vxFadeKickA, g_vxFadeKickB, g_vxFadeOutA, g_vxFadeOutB;
float g_vxFadeK0, g_vxFadeK1, g_vxFadeK2, g_vxFadeK3;
int32_t DAT_104b1688;
void (*DAT_104b161c)(void);

namespace {

const int32_t k_black[16] = {0, 0, 0, 1003, 0, 0, 0, 1003, 0, 0, 0, 1003, 0, 0, 0, 1003};
const int32_t k_normal[16] = {0, 0, 0, 1003, 0, 0, 0, 1003, 0, 0, 0, 1000, 0, 0, 0, 1000};

// The numerator is chosen by direction, not by distance: K3 for closing or falling, K1 for rising.
// seconds is the time of a full sweep and must not be zero.
void set_ab(float target, float seconds, float* level, float* tgt, float* rate, int32_t* kick) {
  *kick = 1;
  *tgt = target;
  *rate = (target == g_vxFadeK0 || target - *level < g_vxFadeK0 ? g_vxFadeK3 : g_vxFadeK1) / seconds;
}

// A raised kick makes the first tick only clear the flag, so a new fade starts from its unchanged
// level. The sign of the rate decides which side of the target counts as overshoot. The output
// truncates: level 0.5 gives 127.
void tick_ab(float* level, float tgt, float rate, int32_t* kick, int32_t* out, float dt) {
  if (*kick) {
    *kick = 0;
  } else if (*level != tgt) {
    *level += rate * dt;
    if (rate >= 0.0f ? *level > tgt : *level < tgt) *level = tgt;
  }
  *out = int32_t(*level * 255.0f);
}

// The lower right corner goes in the first word and the upper left in the second, 12 bits each: x1
// = 319, y1 = 239 gives 0xE113F0EF.
void fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  vx_dl_emit(0xE1000000u | (uint32_t(x1) & 0xFFF) << 12 | (uint32_t(y1) & 0xFFF),
             (uint32_t(x0) & 0xFFF) << 12 | (uint32_t(y0) & 0xFFF));
}

}  // namespace

void VxFadeSetTarget(float target, float seconds) {
  g_vxFadeKick = 1;
  if (target < g_vxCursor575518 || target == g_vxFadeK0) {
    // A close asked for while the screen is still opening is not started here. The opening runs to
    // its end and VxFadeTick then turns it round, so this call's target and seconds are dropped.
    if (g_vxCursor575518 != g_vxFadeK1 && DAT_104b16bc > g_vxFadeK2) {
      g_vxFadeBounce = 1;
      return;
    }
    g_vxCursor575510 = target;
    DAT_104b16bc = g_vxFadeK3 / seconds;
  } else {
    g_vxCursor575510 = target;
    DAT_104b16bc = g_vxFadeK1 / seconds;
  }
}

void VxFadeSetTargetA(float target, float seconds) {
  set_ab(target, seconds, &g_vxFadeCurA, &g_vxFadeTgtA, &DAT_104b16c8, &g_vxFadeKickA);
}

void VxFadeSetTargetB(float target, float seconds) {
  set_ab(target, seconds, &g_vxFadeCurB, &g_vxFadeTgtB, &vx_blockdata_104B16C4, &g_vxFadeKickB);
}

// A pending bounce counts as closing although the level is still rising.
int32_t VxFadeIsClosing(void) { return DAT_104b16bc < g_vxFadeK0 || g_vxFadeBounce; }
int32_t VxFadeIsSettled(void) { return !g_vxFadeBounce && g_vxCursor575518 == g_vxCursor575510; }
// The negative rate is required, so a level resting at the closed value without a close having run
// is not shut.
int32_t VxFadeIsShut(void) {
  return DAT_104b16bc < g_vxFadeK0 && g_vxCursor575518 == g_vxFadeK0 && !g_vxFadeBounce;
}

void VxFadeTick(void) {
  const float dt = g_vxRaceFlyStep;
  float& level = g_vxCursor575518;
  if (g_vxFadeKick) {
    g_vxFadeKick = 0;
  } else if (level != g_vxCursor575510) {
    level += DAT_104b16bc * dt;
    if (DAT_104b16bc < 0.0f) {
      if (level < g_vxCursor575510) level = g_vxCursor575510;
    } else if (level >= g_vxCursor575510) {
      level = g_vxCursor575510;
      // The bounced close runs back at the opening's own speed, towards 0, and starts moving on
      // the next tick.
      if (g_vxFadeBounce) {
        DAT_104b16bc = -DAT_104b16bc;
        g_vxCursor575510 = 0.0f;
        g_vxFadeBounce = 0;
      }
    }
  }
  // Saved before the edges are recomputed, so this slot holds them as they stood before this tick.
  const int32_t f = g_vxFrameIndex & 1;
  g_vxFadePos2Hist[f] = g_vxFadePos2;
  g_vxFadePosHist[f] = g_vxFadePos;
  g_vxFadeB4 = 0;
  g_vxFadeA4 = g_vxRaceCueBase;
  const int32_t W = g_scrW4, lw = int32_t(level * float(W));
  if (DAT_104b16bc > 0.0f) {
    g_vxFadePos = 0;
    // Opening uncovers from the left, with the right edge rounded up to a multiple of 4: W = 640
    // and level 0.33 give 211, then 212.
    g_vxFadePos2 = (lw + 3) & ~3;
  } else if (DAT_104b16bc == 0.0f) {
    g_vxFadePos = 0;
    g_vxFadePos2 = W;
  } else {
    // Closing moves the left edge right by the width still to be hidden, in steps of 4. With W =
    // 640, left edge 0 and level 0.75 the step is 160. The right edge shifts along, so a half-open
    // wipe keeps its width until it meets W.
    const int32_t b = (W - g_vxFadePos - lw + 3) & ~3;
    g_vxFadePos2 += b;
    g_vxFadePos += b;
    if (g_vxFadePos2 > W) g_vxFadePos2 = W;
  }
  tick_ab(&g_vxFadeCurA, g_vxFadeTgtA, DAT_104b16c8, &g_vxFadeKickA, &g_vxFadeOutA, dt);
  tick_ab(&g_vxFadeCurB, g_vxFadeTgtB, vx_blockdata_104B16C4, &g_vxFadeKickB, &g_vxFadeOutB, dt);
}

void VxFadeDrawBars(void) {
  if (g_vxCursor575518 == 1.0f) return;
  const int32_t s = g_aVxEntRecs[17] ? 1 : 0, W = g_scrW4, W2 = g_scrW4 << s, H2 = g_vxRaceCueBase << s;
  vx_dl_emit(0xE7000000u, 0);
  vx_dl_emit(0xBA001402u, 0);
  vx_dl_emit(0xB900031Du, 0x0F0A4000u);
  vx_combine_emit(k_black);
  // Opens the scissor to the whole screen, since the bars lie outside the rectangle that
  // VxSub_1003289F clips to.
  vx_dl_emit(0xE2000000u, (uint32_t(W2) & 0xFFF) << 12 | (uint32_t(H2) & 0xFFF));
  vx_dl_emit(0xFA00FFFFu, 0);
  if (g_vxFadePos != 0) {
    // Rearmed on each shut frame. The fill below takes one, which leaves two more draws of the
    // covered part once the screen starts to open.
    if (VxFadeIsShut()) DAT_100a7510 = 3;
    vx_dl_emit(0xB900031Du, 0x00504340u);
    vx_combine_emit(k_black);
    vx_dl_emit(0xFA000000u, 0x000000FFu);
    // The left bar of the previous frame; a bar of no width is not drawn.
    const int32_t L = g_vxFadePosHist[(g_vxFrameIndex & 1) ^ 1];
    if (L > 0) fill(0, 0, (L << s) - 1, H2 - 1);
  }
  if (g_vxFadePos2 < W && DAT_100a7510 > 0) {
    --DAT_100a7510;
    fill(g_vxFadePos2 << s, 0, W2 - 1, H2 - 1);
  } else if (g_vxFadePos2 >= W && g_vxCursor575518 == 0.0f && DAT_100a7510 > 0) {
    --DAT_100a7510;
    fill(0, 0, W2 - 1, H2 - 1);
  }
  vx_dl_emit(0xE7000000u, 0);
}

void VxFadeDrawSprite(VxScreenView* views, float strength) {
  // Written as a negated test so that a NaN strength also returns.
  if (!(strength >= 0.1f)) return;
  vx_dl_emit(0xE7000000u, 0);
  vx_dl_emit(0xBA001402u, 0);
  vx_dl_emit(0xB900031Du, 0x00504340u);
  vx_combine_emit(k_black);
  // White with strength as alpha, capped at 0.7, which is 178 of 255.
  vx_dl_emit(0xFA000000u, 0xFFFFFF00u | uint32_t(int32_t((strength < 0.7f ? strength : 0.7f) * 255.0f)));
  vx_dl_emit(0xBA000602u, 0xC0);
  const int32_t i = g_VxEnvSection >= 0 && g_VxEnvSection < 4 ? g_VxEnvSection : 0;
  const VxScreenView& v = (views ? views : g_aVxView)[i];
  fill(v.x, v.y, v.x + v.w, v.y + v.h);
  vx_combine_emit(k_normal);
  vx_dl_emit(0xE7000000u, 0);
  vx_dl_emit(0xBA000602u, VxG_6C0688[1]);
}

// Sets only the right and bottom edges. They start at zero as globals, and with that
// VxSub_1003289F cuts every rectangle to nothing.
void VxFadeLatch(void) {
  g_vxFadePos2 = g_scrW4;
  g_vxFadeA4 = g_vxRaceCueBase;
}

int32_t VxFadeRelease(void) {
  // The hook runs when the last use is released, and the count is already 0 when it is called.
  if (DAT_104b1688-- == 1 && DAT_104b161c) DAT_104b161c();
  return 1;
}

VX_NS_END
