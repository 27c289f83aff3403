// Screen wipes and their clip bounds, the queued and the stuck cover, the
// bars of both program kinds, volume fades, the dim and the flash.
#include "gamea/console/hlv_entry.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine_fixture.h"

using namespace HLV_NS;

namespace {

// Runs wipes, volume fades and the flash frame by frame, checking levels, clip bounds and emitted
// commands. The fixture opens a frame with a time step of 1/30 s; VxFadeStep then moves the level
// D_8028B75C, where 1 shows the whole screen and 0 covers it, and derives the bounds D_8028B740
// and D_8028B744. Draw calls append at D_8028A858[0], so a mark taken before a call lets since()
// read back just what it wrote. The last test closes the frame and interprets its list.
class VxFade : public Engine {
 protected:
  // VxFrameBegin has to follow Engine::SetUp, which leaves the command write pointer null.
  void SetUp() override {
    Engine::SetUp();
    D_8028AAD8 = 1.0f / 30;
    VxFrameBegin(0);
  }
  // Steps until the condition holds (at most n steps); the steps taken.
  template <typename F>
  s32 step_until(F done, s32 n = 200) {
    // The condition is tested before stepping, so one that already holds returns 0. A result of n
    // can mean it was never met, which is why callers compare against 200.
    s32 k = 0;
    while (!done() && k < n) {
      VxFadeStep();
      ++k;
    }
    return k;
  }
};

// The FILLRECTs among commands, as {ulx, lrx} in pixels.
std::vector<std::pair<s32, s32>> rect_spans(const cmds& c) {
  // Coordinates sit above two fraction bits: 0xF64FC3BC with 0x280000 decodes to a right edge of
  // 319 and a left edge of 160.
  std::vector<std::pair<s32, s32>> out;
  for (const cmd& k : c)
    if (k.w0 >> 24 == 0xF6) out.push_back({s32(k.w1 >> 14 & 0x3FF), s32(k.w0 >> 14 & 0x3FF)});
  return out;
}

}  // namespace

TEST_F(VxFade, CoverMovesTheLeftBoundInStepsOfFour) {
  VxFadeSet(1);
  VxFadeTo(0, 0.5f);
  VxFadeStep();
  EXPECT_EQ(D_8028B75C, 1.0f) << "the step of the frame it started in does not move";
  EXPECT_EQ(D_8028B740, 0);
  for (s32 k = 1; !VxFadeOutDone(); ++k) {
    ASSERT_LE(k, 16) << "a cover of 0.5 s takes 15 steps of 1/30 s (16 with rounding)";
    const s32 before = D_8028B740;
    VxFadeStep();
    EXPECT_EQ(D_8031B410[0], before) << "the bound before this step is kept";
    EXPECT_NEAR(D_8028B75C, std::fmax(0.0f, 1 - k / 15.0f), 1e-5f) << "step " << k;
    const s32 seen = s32(D_8028B75C * 320);
    // The hidden width is rounded up to a multiple of four. At step 1 the level is 14/15, so 298
    // pixels are seen, 22 are hidden and the bound becomes 24.
    EXPECT_EQ(D_8028B740, (320 - seen + 3) & ~3) << "step " << k;
    EXPECT_EQ(D_8028B744, 320);
  }
  EXPECT_EQ(D_8028B740, 320);
}

TEST_F(VxFade, AWidthFromADamagedFileWrapsTheBoundsAsTheConsoleDoes) {
  const s32 saved = D_8028AAB0;
  D_8028AAB0 = INT32_MAX;
  VxFadeSet(1);
  D_8028B758 = 1;
  VxFadeStep();
  EXPECT_EQ(D_8028B740, 0);
  EXPECT_EQ(D_8028B744, INT32_MIN) << "the reveal's edge, 0x7FFFFFFF rounded up by four, wraps";
  VxFadeSet(0);
  // Both edges start at 4, and 4 + 0x7FFFFFFC = 0x80000000, the lowest s32.
  D_8028B758 = -1, D_8028B740 = 4, D_8028B744 = 4;
  VxFadeStep();
  EXPECT_EQ(D_8028B740, INT32_MIN) << "the cover's step of 0x7FFFFFFC wraps both edges";
  EXPECT_EQ(D_8028B744, INT32_MIN);
  D_8028AAB0 = saved;
}

TEST_F(VxFade, CoverAfterAFinishedPartRevealStarts) {
  VxFadeSet(0);
  VxFadeTo(0.5f, 0.1f);
  step_until([] { return VxFadeAtTarget(); });
  ASSERT_EQ(D_8028B75C, 0.5f);
  VxFadeTo(0, 0.2f);
  EXPECT_EQ(D_8028B784, 0) << "nothing left to wait for: the cover is not queued";
  EXPECT_TRUE(VxFadeIsOut());
  EXPECT_LT(step_until([] { return VxFadeOutDone(); }), 200) << "the screen change is not held for ever";
}

TEST_F(VxFade, CoverDuringARevealIsQueuedAndTakesTheRevealsRate) {
  VxFadeSet(0);
  VxFadeTo(1, 1);
  step_until([] { return D_8028B75C >= 0.4f; });
  VxFadeTo(0, 0.2f);
  EXPECT_EQ(D_8028B784, 1);
  EXPECT_TRUE(VxFadeIsOut());
  EXPECT_FALSE(VxFadeIsIn());
  // D_8028B758 is the signed rate, so it turns negative at the moment the queued cover takes over.
  step_until([] { return D_8028B758 < 0; });
  EXPECT_EQ(D_8028B75C, 1.0f) << "the reveal ran to its target first";
  EXPECT_EQ(D_8028B754, 0.0f);
  // The 0.2 s asked for would mean a rate of -5; the reveal's 1 per second is kept with its sign
  // turned.
  EXPECT_EQ(D_8028B758, -1.0f);
  VxFadeStep();
  EXPECT_NEAR(D_8028B75C, 1 - 1.0f / 30, 1e-6f) << "falling at the reveal's speed";
}

TEST_F(VxFade, BarsCoverTheHiddenPart) {
  u8* mark = static_cast<u8*>(D_8028A858[0]);
  VxFadeSet(1);
  VxFadeBarsDraw();
  EXPECT_TRUE(since(mark).empty()) << "nothing at level 1";

  hlv_app = 1;
  // Half of a reveal set by hand: columns 0 to 159 are visible, which leaves 160 to 319 for the
  // bar.
  D_8028B75C = 0.5f, D_8028B758 = 1, D_8028B740 = 0, D_8028B744 = 160;
  VxFadeBarsDraw();
  const cmds set_up = {{0xE7000000, 0},          {0xBA001402, 0},          {0xB900031D, 0x0F0A4000},
                       {0xFCFFFFFF, 0xFFFDF6FB}, {0xED000000, 0x005003C0}, {0xFA00FFFF, 0}};
  cmds want = set_up;
  want.push_back({0xF64FC3BC, 0x280000});  // (160, 0)-(319, 239)
  want.push_back({0xE7000000, 0});
  EXPECT_EQ(since(mark), want);
  mark = static_cast<u8*>(D_8028A858[0]);
  D_8028B75C = 0;
  VxFadeBarsDraw();
  EXPECT_EQ(rect_spans(since(mark)), (std::vector<std::pair<s32, s32>>{{0, 319}}));
  hlv_app = 0;
}

TEST_F(VxFade, DesktopRightBarLastsTwoFramesOfTheReveal) {
  VxFadeSet(1);
  VxFadeTo(0, 0.1f);
  typedef std::vector<std::pair<s32, s32>> spans;
  std::vector<spans> frames;
  std::vector<s32> right_bound;
  // The bound is read after the step and the draw, so it is the one the frame's bars were drawn
  // with.
  auto frame = [&] {
    u8* mark = static_cast<u8*>(D_8028A858[0]);
    VxFadeStep();
    VxFadeBarsDraw();
    frames.push_back(rect_spans(since(mark)));
    right_bound.push_back(D_8028B744);
  };
  while (!VxFadeOutDone()) frame();
  frame();  // covered: the left bar and the whole screen
  EXPECT_EQ(frames.back(), (spans{{0, 319}, {0, 319}}));
  frames.clear();
  right_bound.clear();
  VxFadeTo(1, 0.5f);
  for (s32 i = 0; i < 5; ++i) frame();
  for (size_t i = 0; i < 5; ++i) {
    const spans& f = frames[i];
    // The right bar is recognised by starting at that frame's right bound and ending at column
    // 319.
    const bool right = std::find(f.begin(), f.end(), std::make_pair(right_bound[i], 319)) != f.end();
    EXPECT_EQ(right, i < 2) << "frame " << i << " of the reveal";
  }
}

TEST_F(VxFade, VolumeFadesReachTheirMasterBytes) {
  D_8028B768 = 1;
  VxMusicFadeTo(0.5f, 1);
  D_8028AAD8 = 0.1f;
  // Eight steps of 0.1 s stay short of the 1 s given, yet 0.5 is reached: the time is that of a
  // full change from 0 to 1. The master byte is 0.5 × 255 = 127.5, cut to 127.
  for (s32 i = 0; i < 8; ++i) VxFadeStep();
  EXPECT_EQ(D_8028B768, 0.5f);
  EXPECT_EQ(D_802A49C8, 127);
  VxSfxFadeSet(0);
  VxSfxFadeTo(1, 0.25f);
  EXPECT_FALSE(VxSfxFadeDone());
  // 0.25 s is 2.5 steps of 0.1 s, so the last move would overshoot and is held at 1.
  for (s32 i = 0; i < 4; ++i) VxFadeStep();
  EXPECT_TRUE(VxSfxFadeDone());
  EXPECT_EQ(D_802A49D0, 255);
}

TEST_F(VxFade, DimAndFlashThroughTheInterpreter) {
  u8* mark = static_cast<u8*>(D_8028A858[0]);
  VxScreenDim(1);
  EXPECT_EQ(since(mark)[4], (cmd{0xFA000000, 0})) << "x = 1: a fully transparent black";
  VxScreenDim(0.25f);

  // The two limits of the flash: 0.1 lies under 0.2 and draws nothing, while 0.9 is cut to 0.6,
  // giving an alpha of 0.6 × 255 = 153.
  D_802A9620 = 0.2f;
  D_802A9624 = 0.6f;
  D_8028AAEC = 1;
  // Left, top, width and height: the flash rectangle must end at 8 + 224 = 232 and 121 + 112 =
  // 233.
  const s32 view[4] = {8, 121, 224, 112};
  memcpy(D_8031B2C8 + 5, view, sizeof view);
  D_8028B750 = 0.1f;
  mark = static_cast<u8*>(D_8028A858[0]);
  VxScreenFlashDraw();
  EXPECT_TRUE(since(mark).empty()) << "below the threshold";
  D_8028B750 = 0.9f;
  VxScreenFlashDraw();
  EXPECT_EQ(D_8028B750, 0.6f);
  D_8028AB80 = 0;
  // The frame has to be ended first, since the task record's word 12 is where the list address is
  // read from.
  VxFrameEnd();

  interpret(D_8031A9A8[12]);
  const std::vector<const rdr_call*> rects = calls(OP_RECT);
  // Two dims and one flash; the flash below the threshold left no rectangle.
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[1]->st.prim[3], f32(255 - 63) / 255) << "x = 0.25";
  EXPECT_EQ(rects[1]->r[2], 320);
  const rdr_call& flash = *rects[2];
  EXPECT_EQ(flash.st.prim[0], 1.0f);
  EXPECT_EQ(flash.st.prim[3], f32(153) / 255);
  EXPECT_TRUE(flash.r[0] == 8 && flash.r[1] == 121 && flash.r[2] == 232 && flash.r[3] == 233);
}
