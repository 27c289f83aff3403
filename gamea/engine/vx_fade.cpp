// Screen wipes, volume fades, dimming and the screen flash.
#include "gamea/engine/vx_fade.h"

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_view.h"

// Steps three levels, screen, effects and music, toward their targets once per VxFadeStep, at a
// signed rate per second. The sign of the screen rate also picks the wipe: a reveal moves the
// right bound out from the left edge, a cover moves the left bound across. VxFadeBarsDraw then
// fills what lies outside those bounds, so it needs the step's results. The dim and the flash are
// separate blended rectangles that leave the wipe state alone.
HLV_BEGIN

namespace {

s32 shift() { return D_8028A850 & 1; }

// One step of a level toward its target, stopping there on the side of travel;
// 1 when it arrived in this step.
s32 level_step(f32& level, f32 target, f32 rate) {
  // A level already at its target reports 0, so that arrival is seen in one step only.
  if (level == target) return 0;
  level += rate * D_8028AAD8;
  if ((rate < 0 && level <= target) || (rate > 0 && level >= target)) {
    level = target;
    return 1;
  }
  return 0;
}

void volume_step(s32& started, f32& level, f32 target, f32 rate, u8& master) {
  // The first step after a fade starts only clears the mark, so the time of the frame that asked
  // for the fade is not counted.
  if (started) started = 0;
  else level_step(level, target, rate);
  master = u8(VxFloatToInt(level * 255.0f));
}

void volume_fade(s32& started, f32 level, f32& target_out, f32& rate, f32 target, f32 seconds) {
  started = 1;
  target_out = target;
  // The rate covers the full range in the given seconds: going from 0.5 to 1 with seconds 2 takes
  // one second. A target of 0 counts as downward even from level 0.
  rate = (target < level || target == 0 ? -1.0f : 1.0f) / seconds;
}

// Full-height rectangle from x0 to x1 (low-resolution pixels), lower-right
// corner less one.
void bar(s32 x0, s32 x1) {
  const s32 s = shift();
  VxEmitFillRect(x0 << s, 0, (x1 << s) - 1, (D_8028AAB4 << s) - 1);
}

// Turns colour dither off for a flat overlay. The mode stays set for later commands, so
// overlay_colour_back must follow the rectangle.
void overlay_colour_off() { VxEmit(0xBA000602u, 0x000000C0u); }
void overlay_colour_back() { VxEmit(0xBA000602u, D_8028A8A0); }

}  // namespace

void VxFadeTo(f32 target, f32 seconds) {
  D_8028B778 = 1;
  if (target == 0 || target < D_8028B75C) {
    // A reveal still under way finishes first; a finished one lets the cover start.
    if (D_8028B75C != 1 && D_8028B758 > 0 && D_8028B75C != D_8028B754) {
      // Neither argument is kept here: VxFadeStep later starts the queued cover with target 0 and
      // the reveal's own speed.
      D_8028B784 = 1;
      return;
    }
    D_8028B754 = target;
    D_8028B758 = -1.0f / seconds;
  } else {
    D_8028B754 = target;
    D_8028B758 = 1.0f / seconds;
  }
}

void VxFadeSet(f32 level) { D_8028B75C = D_8028B754 = level; }
// The rate keeps its sign after arrival, so these tests still tell a finished reveal from a
// finished cover.
s32 VxFadeIsIn() { return !D_8028B784 && D_8028B758 > 0; }
s32 VxFadeIsOut() { return D_8028B758 < 0 || D_8028B784; }
s32 VxFadeAtTarget() { return !D_8028B784 && D_8028B75C == D_8028B754; }
s32 VxFadeOutDone() { return D_8028B75C == 0 && D_8028B758 < 0 && !D_8028B784; }
s32 VxFadeInDone() { return D_8028B75C == 1 && D_8028B758 > 0 && !D_8028B784; }

void VxSfxFadeTo(f32 target, f32 seconds) { volume_fade(D_8028B780, D_8028B774, D_8028B76C, D_8028B770, target, seconds); }
void VxMusicFadeTo(f32 target, f32 seconds) { volume_fade(D_8028B77C, D_8028B768, D_8028B760, D_8028B764, target, seconds); }
s32 VxSfxFadeDone() { return D_8028B774 == D_8028B76C; }
void VxSfxFadeSet(f32 level) { D_8028B774 = D_8028B76C = level; }

void VxFadeStep() {
  if (D_8028B778) {
    D_8028B778 = 0;
  } else if (level_step(D_8028B75C, D_8028B754, D_8028B758) && D_8028B758 > 0 && D_8028B784) {
    D_8028B754 = 0;
    D_8028B758 = -D_8028B758;
    D_8028B784 = 0;
  }
  const s32 W = D_8028AAB0;
  // Saved before the bounds move, in the slot of the counter's low bit; VxFadeBarsDraw reads the
  // other slot.
  D_8031B410[D_8028A85C & 1] = D_8028B740;
  D_8028B748 = 0;
  D_8028B74C = D_8028AAB4;
  // The bar edges wrap as the console's adds do: a level or width from a
  // damaged file cannot overflow them.
  const s32 seen = VxFloatToInt(D_8028B75C * f32(W));
  if (D_8028B758 > 0) {
    D_8028B740 = 0;
    // Rounded up to a multiple of 4: 161 visible pixels give a right bound of 164.
    D_8028B744 = hlv_add32(seen, 3) & ~3;
  } else if (D_8028B758 < 0) {
    // With W 320, left bound 100 and 200 pixels still visible, d is 20 and the left bound becomes
    // 120; the right one moves along, up to W.
    const s32 d = hlv_add32(hlv_sub32(hlv_sub32(W, D_8028B740), seen), 3) & ~3;
    D_8028B740 = hlv_add32(D_8028B740, d);
    const s32 right = hlv_add32(D_8028B744, d);
    D_8028B744 = right < W ? right : W;
  } else {
    D_8028B740 = 0;
    D_8028B744 = W;
  }
  volume_step(D_8028B780, D_8028B774, D_8028B76C, D_8028B770, D_802A49D0);
  volume_step(D_8028B77C, D_8028B768, D_8028B760, D_8028B764, D_802A49C8);
}

void VxFadeBarsDraw() {
  if (D_8028B75C == 1) return;
  const s32 s = shift(), W = D_8028AAB0, L = D_8028B740, R = D_8028B744;
  VxEmitPipeSync();
  VxEmit(0xBA001402u, 0);
  VxEmit(0xB900031Du, 0x0F0A4000u);
  VxEmit(0xFCFFFFFFu, 0xFFFDF6FBu);
  VxEmitScissor(0, 0, W << s, D_8028AAB4 << s);
  VxEmit(0xFA00FFFFu, 0);
  if (hlv_app) {
    if (D_8028B75C == 0) {
      bar(0, W);
    } else {
      if (L > 0) bar(0, L);
      if (R < W) bar(R, W);
    }
  } else {
    if (L != 0) {
      // Rearmed on each draw while fully covered, so the right bar or the full cover can still be
      // filled in three later draws.
      if (D_8028B758 < 0 && D_8028B75C == 0 && !D_8028B784) D_8028B788 = 3;
      const s32 P = D_8031B410[(D_8028A85C & 1) ^ 1];
      // Only the newly covered strip is filled, one pixel early: P 100 and L 108 fill from 99.
      // With no usable earlier bound it starts at 0.
      bar(P == 0 || L < P ? 0 : P - 1, L);
    }
    if (R < W) {
      if (D_8028B788 > 0) {
        --D_8028B788;
        bar(R, W);
      }
    } else if (D_8028B75C == 0 && D_8028B788 > 0) {
      --D_8028B788;
      bar(0, W);
    }
  }
  VxEmitPipeSync();
}

void VxScreenDim(f32 x) {
  const s32 s = shift();
  VxEmitPipeSync();
  VxEmit(0xBA001402u, 0x00100000u);
  VxEmit(0xB900031Du, 0x0C184340u);
  VxEmit(0xFCFFFFFFu, 0xFFFDF638u);
  // The alpha is the complement of x: 1 gives 0 and leaves the picture as it is, 0.2 gives 255 -
  // 51 = 204.
  VxEmit(0xFA000000u, ~u32(VxFloatToInt(x * 255.0f)) & 0xFF);
  overlay_colour_off();
  VxEmitFillRect(0, 0, D_8028AAB0 << s, D_8028AAB4 << s);
  VxEmitPipeSync();
  overlay_colour_back();
}

void VxScreenFlashClear() { D_8028B750 = 0; }

void VxScreenFlashDraw() {
  if (D_8028B750 < D_802A9620) return;
  if (D_8028B750 > D_802A9624) D_8028B750 = D_802A9624;
  const u32 view = u32(D_8028AAEC);
  // The unsigned view also turns a negative one away before it indexes the rectangles.
  if (view > 1) return;
  const s32* r = D_8031B2C8 + 5 * view;
  VxEmitPipeSync();
  VxEmit(0xBA001402u, 0);
  VxEmit(0xB900031Du, 0x00504340u);
  VxEmit(0xFCFFFFFFu, 0xFFFDF6FBu);
  VxEmit(0xFA000000u, 0xFFFFFF00u | (u32(VxFloatToInt(D_8028B750 * 255.0f)) & 0xFF));
  overlay_colour_off();
  VxEmitFillRect(r[0], r[1], r[0] + r[2], r[1] + r[3]);
  VxEmitPipeSync();
  overlay_colour_back();
}

void VxStub80223A68() {}

HLV_END
