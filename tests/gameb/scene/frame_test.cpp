// The race frame: the list captured at the present hook, fog and lights,
// pools, fades, cameras and the snapshot ring.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/lu_tick.h"
#include "gameb/platform/chkfile.h"
#include "gameb/platform/config.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/strres.h"
#include "gameb/platform/timing.h"
#include "gameb/platform/trackload.h"
#include "gameb/race/collide.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/render/render.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/text.h"
#include "tests/fixtures/gameb_track.h"
#include "tests/gameb/platform/dev_image.h"
#include "tests/gameb/platform/hold_escape.h"
#include "tests/gameb/platform/pe_fixture.h"
#include "tests/gameb/platform/run.h"

using namespace VX_NS;

namespace {

// A copy of the last presented list, so tests can search it after VxFrameEnd; g_seen_at keeps the
// address the hook was given, for comparison with the buffer.
std::vector<VxGbiCmd> g_seen;
VxGbiCmd* g_seen_at;

// SetUp installs this as the present hook. The copy includes the first 0xB8 command and stops
// there, so g_seen.back() is the end command; the room check for 8 bytes, one command, comes
// before each read and bounds the walk when no end command turns up.
void capture(VxGbiCmd* list) {
  g_seen.clear();
  g_seen_at = list;
  for (VxGbiCmd* c = list; vx_dl_room(c, 8); ++c) {
    g_seen.push_back(*c);
    if (c->w0 >> 24 == 0xB8) break;
  }
}

// Both words must match exactly; where in the list the command stands plays no part.
bool has(uint32_t w0, uint32_t w1) {
  for (const VxGbiCmd& c : g_seen)
    if (c.w0 == w0 && c.w1 == w1) return true;
  return false;
}

// The texts the captured list draws, read back from their glyph downloads
// (the development font gives characters '!' to 'V' cells 0 to 53), each
// with the top of its first glyph.
struct Drawn {
  std::string text;
  int32_t top;
  bool operator==(const Drawn&) const = default;
};
// Walks the capture as a small state machine: a preamble opens an entry, glyph downloads append
// characters to the newest entry, and the first rectangle after them sets its top.
std::vector<Drawn> drawn_texts() {
  std::vector<Drawn> out;
  for (const VxGbiCmd& c : g_seen) {
    if (c.w0 == 0xBA001402u && c.w1 == 0x100000u) out.push_back({"", -1});  // a string's preamble
    // Commands ahead of the first preamble belong to no string, and out.back() needs an entry to
    // exist.
    if (out.empty()) continue;
    const uint8_t* p = c.w0 >> 24 == 0xDD ? static_cast<const uint8_t*>(vx_ptr32(c.w1)) : nullptr;
    const uint8_t *large = g_aVxFontBlockLarge, *small = g_aVxFontBlockSmall;
    // The offset into the font block divided by the cell size is the cell number. A download 43
    // cells in gives 33 + 43 = 76, the letter L.
    if (p >= large && p < large + VX_FONT_CELLS * VX_FONT_CELL_LARGE)
      out.back().text += char(33 + (p - large) / VX_FONT_CELL_LARGE);
    else if (p >= small && p < small + VX_FONT_CELLS * VX_FONT_CELL_SMALL)
      out.back().text += char(33 + (p - small) / VX_FONT_CELL_SMALL);
    // The top starts at -1, so the first glyph's rectangle sets it and later ones leave it alone.
    // It is the low 12 bits of the second word.
    if (c.w0 >> 24 == 0xE3 && out.back().top < 0) out.back().top = int32_t(c.w1 & 0xFFF);
  }
  // A preamble with no glyph after it, as an empty title may leave, would otherwise show up as an
  // extra entry in the comparisons.
  std::erase_if(out, [](const Drawn& d) { return d.text.empty(); });
  return out;
}

class Frame : public ::testing::Test {
 protected:
  // The renderer's state is global and survives from test to test, so screen size, entrant
  // records, view count, fade edges and hook are put back here before each one.
  void SetUp() override {
    dev_image_lift_once();
    g_scrW4 = VxGbiRectG_A7514 = 640;
    g_vxRaceCueBase = VxGbiRectG_A7518 = 480;
    s_w = 640, s_h = 480, s_rw = 640, s_rh = 480, s_wide = 0;
    memset(g_aVxEntRecs, 0, sizeof g_aVxEntRecs);
    g_vxMode0AA8B4 = 1;
    g_vxRaceNEntrant = 1;
    vx_flag_set(1, 0);
    // Fade edges 0 to 640 and 0 to 480 leave the whole screen open, so scissors are not cut down
    // unless a test moves them.
    g_vxFadePos = 0, g_vxFadePos2 = 640, g_vxFadeB4 = 0, g_vxFadeA4 = 480;
    DAT_10b73530 = capture;
    g_seen.clear();
  }
  // Record 30 is on for any weather above 0 and one of 31 to 33 picks the kind, so kind 1 is
  // record 30 alone. All four are written, which clears the previous case's kind.
  static void weather(int32_t kind) {
    g_aVxEntRecs[30] = kind > 0, g_aVxEntRecs[31] = kind == 4, g_aVxEntRecs[32] = kind == 3, g_aVxEntRecs[33] = kind == 2;
  }
};

TEST_F(Frame, PreambleOpensTheListAfterItsHead) {
  VxFrameBeginRec(g_aVxView);
  // The head is 512 bytes, 64 commands of 8 bytes, and the frame's own commands start behind it.
  const VxGbiCmd* head = reinterpret_cast<const VxGbiCmd*>(g_pVxDlBuf + 512);
  EXPECT_EQ(head[0].w0, 0xBC000006u);
  EXPECT_EQ(head[1].w0, 0xE7000000u);
  // The full-screen scissor in the list's coordinate scale (4).
  EXPECT_EQ(head[3].w0, 0xE2000000u);
  // 640 x 4 = 2560 and 480 x 4 = 1920, packed as two 12-bit fields.
  EXPECT_EQ(head[3].w1, uint32_t(2560 << 12 | 1920));
  // (0, 0, 0, 1003, 0, 0, 0, 1003, 0, 0, 0, 1000, 0, 0, 0, 1000)
  EXPECT_EQ(head[4].w0, 0xFCFFFFFFu) << std::hex << head[4].w0;
  // The four nonzero selectors are the d inputs: both 1003 put 3 in bits 15-17 and 9-11, both 1000
  // put 0 in bits 6-8 and 0-2. The other bits stay one, which leaves 0xFFFDF638.
  EXPECT_EQ(head[4].w1, 0xFFFDF638u) << std::hex << head[4].w1;
  EXPECT_EQ(head[5].w0, 0xBA001001u);
  VxFrameEnd();
  ASSERT_EQ(g_seen_at, head) << "the present hook gets the list after its 512-byte head";
  EXPECT_EQ(g_seen.back().w0, 0xB8000000u);
  EXPECT_EQ(g_seen[g_seen.size() - 2].w0, 0xE9000000u);
  EXPECT_TRUE(has(0xBB000000u, 0));
  // g_vxDlCount leaves out the head but includes the closing command, so it equals the captured
  // length.
  EXPECT_EQ(int32_t(g_seen.size()), g_vxDlCount);
}

TEST_F(Frame, CombinerFieldsFromSelectors) {
  VxGbiCmd c;
  const int32_t zero[16] = {};
  VxRdpSetCombineLERP(&c, zero);
  EXPECT_EQ(c.w0, 0xFCFFFFFFu);
  EXPECT_EQ(c.w1, 0xFFFFFFFFu);
  // The order is a, b, c, d for colour and then alpha of the first cycle, then the same eight for
  // the second. Selector 0 fills its field with ones, 1 gives 6, 1000 + n gives n, and 1013 gives
  // 0 in the alpha fields checked here.
  const int32_t some[16] = {1001, 1, 1004, 1002, 1, 1013, 1003, 0, 0, 0, 0, 1, 0, 0, 0, 1013};
  VxRdpSetCombineLERP(&c, some);
  EXPECT_EQ(c.w0 >> 20 & 15, 1u);   // a0
  EXPECT_EQ(c.w1 >> 28, 6u);        // b0 one
  EXPECT_EQ(c.w0 >> 15 & 31, 4u);   // c0
  EXPECT_EQ(c.w1 >> 15 & 7, 2u);    // d0
  EXPECT_EQ(c.w0 >> 12 & 7, 6u);    // alpha a0 one
  EXPECT_EQ(c.w1 >> 12 & 7, 0u);    // alpha b0 1013 -> input 0
  EXPECT_EQ(c.w1 >> 6 & 7, 6u);     // d1 one
  EXPECT_EQ(c.w1 & 7, 0u);          // alpha d1 1013
}

// The fog word holds a multiplier in its high half and a signed offset in its low half. For kind 2
// the quotients are 128000 / 175 = 731 and -89600 / 175 = -512, which pack to 0x02DBFE00.
TEST_F(Frame, FogWordsByWeather) {
  struct Case {
    int32_t kind, players;
    uint32_t word, colour;
  } cases[] = {{0, 1, 0x00800080u, 0x000000FFu},
               {4, 1, 0x099DF700u, 0x000000FFu},
               {3, 1, 0x0200FECDu, 0xB8B8D8FFu},
               {1, 2, 0x64009D00u, 0},
               {2, 1, uint32_t(128000 / 175) << 16 | (uint32_t((128000 - 256 * 850) / 175) & 0xFFFF), 0x606870FFu}};
  g_Vx0B380C = 3;
  for (const Case& c : cases) {
    weather(c.kind);
    g_vxRaceNEntrant = c.players;
    VxFrameBeginRec(g_aVxView);
    VxFrameFogEmit();
    // The emitter's last two commands are the fog word and then the fog colour, so they are read
    // back from the list pointer before anything else is emitted.
    const VxGbiCmd* fog = g_VxGfxPtr - 2;
    EXPECT_EQ(fog[0].w0, 0xBC000008u);
    EXPECT_EQ(fog[0].w1, c.word) << "kind " << c.kind << std::hex << " got " << fog[0].w1;
    // A colour of 0 in the table means the case leaves the colour unchecked.
    if (c.colour) {
      EXPECT_EQ(fog[1].w1, c.colour) << "kind " << c.kind;
    }
    VxFrameEnd();
  }
}

// The amount grows with the car's height, mat[14], between two bounds stored as floats at bytes 56
// and 60 of the track header. Equal bounds make the range zero, and the result must then be 0
// instead of coming from a division by zero.
TEST_F(Frame, HeightFogWithEqualBoundsIsZero) {
  weather(1);
  g_Vx0B380C = 3;
  const float same = 5.0f;
  memcpy(reinterpret_cast<uint8_t*>(&g_vxTrkHdr) + 56, &same, 4);
  memcpy(reinterpret_cast<uint8_t*>(&g_vxTrkHdr) + 60, &same, 4);
  VxCar car{};
  car.mat[14] = 100.0f;
  g_pVx63Race = &car;
  VxFrameBeginRec(g_aVxView);
  VxFrameFogEmit();
  EXPECT_EQ(g_vxFogAmount, 0);
  const float hi = 15.0f;
  memcpy(reinterpret_cast<uint8_t*>(&g_vxTrkHdr) + 60, &hi, 4);
  car.mat[14] = 10.0f;  // half way: k3 (255) x 0.5
  VxFrameFogEmit();
  // (10 - 5) / (15 - 5) = 0.5 and 255 x 0.5 = 127.5, cut to 127.
  EXPECT_EQ(g_vxFogAmount, 127);
  VxFrameEnd();
  // The car is a local, so the global pointer must be dropped before it goes out of scope.
  g_pVx63Race = nullptr;
}

TEST_F(Frame, LightRampOfClearWeather) {
  weather(0);
  VxFrameBeginRec(g_aVxView);
  VxFrameFogEmit();
  VxFrameTintSetup();
  EXPECT_EQ(g_vxLightDWord, 0xFFFFCC00u);
  EXPECT_EQ(g_vxLightAWord, 0x66667700u);
  // The steps climb by quarters to the full light colour: 0xCC is 204, giving 51, 102, 153 and
  // 204. The 0xFF channels give 63, 127, 190 and 255, so the third is 190 although three quarters
  // of 255 is 191.25.
  const uint32_t ramp[4] = {0x3F3F3300u, 0x7F7F6600u, 0xBEBE9900u, 0xFFFFCC00u};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(g_aVxLightRampWord[s], ramp[s]) << s;
  // The direction is normalised: the length is the root of 725, about 26.93, so the first
  // component is about 0.557.
  const float n = std::sqrt(15.0f * 15 + 10 * 10 + 20 * 20);
  EXPECT_NEAR(g_aVxLightDir[0], 15 / n, 1e-5);
  VxFrameEnd();
}

// The layout is chosen at frame begin from the target's shape but stays in 640 x 480 units. Wide:
// 8 + 308 + 8 + 308 + 8 = 640 across. At 640 x 480 the views are stacked instead, the second
// starting at y 241.
TEST_F(Frame, TwoViewsSideBySideOnAWideTarget) {
  g_vxMode0AA8B4 = 2;
  s_rw = 1920, s_rh = 1080;
  VxScreenView v[2] = {};
  VxFrameBeginRec(v);
  EXPECT_EQ((std::vector<int32_t>{v[0].x, v[0].y, v[0].w, v[0].h}), (std::vector<int32_t>{8, 8, 308, 464}));
  EXPECT_EQ((std::vector<int32_t>{v[1].x, v[1].y, v[1].w, v[1].h}), (std::vector<int32_t>{324, 8, 308, 464}));
  s_rw = 640, s_rh = 480;
  VxFrameBeginRec(v);
  EXPECT_EQ((std::vector<int32_t>{v[1].x, v[1].y, v[1].w, v[1].h}), (std::vector<int32_t>{8, 241, 544, 232}));
  VxFrameEnd();
}

// Running out of pool entries must not fail or run past the block: surplus requests get one spare
// entry behind the regular ones.
TEST_F(Frame, MatrixPoolSharesItsOverflowMatrix) {
  VxFrameBeginRec(g_aVxView);
  float* first = VxSub_10069490();
  for (int i = 1; i < 256; ++i) EXPECT_NE(VxSub_10069490(), first);
  float* over = VxSub_10069490();
  EXPECT_EQ(VxSub_10069490(), over) << "the 257th and later requests share one matrix";
  // The spare sits right behind 256 matrices of 16 floats, 4096 floats from the first.
  EXPECT_EQ(over - first, 256 * 16);
  uint8_t* l = VxPool16Alloc();
  for (int i = 1; i < 20; ++i) VxPool16Alloc();
  // The first allocation and the loop take 20 entries, so these are the 21st and 22nd requests and
  // must return the same address.
  EXPECT_EQ(VxPool16Alloc(), VxPool16Alloc());
  EXPECT_NE(VxPool16Alloc(), l);
  VxFrameEnd();
  VxFrameBeginRec(g_aVxView);
  EXPECT_NE(VxSub_10069490(), first) << "the other frame index has its own block";
  VxFrameEnd();
  // Flag 1 raises the matrix limit from 256 to 6144; the spare must still differ from the last
  // regular matrix, at index 6143.
  vx_flag_set(1, 1);
  VxFrameBeginRec(g_aVxView);
  first = VxSub_10069490();
  for (int i = 1; i < 6144; ++i) VxSub_10069490();
  EXPECT_EQ(VxSub_10069490(), VxSub_10069490()) << "the 6,145th when the view is unlimited";
  EXPECT_NE(VxSub_10069490(), first + 6143 * 16);
  VxFrameEnd();
  vx_flag_set(1, 0);
}

// Fills the frame list so that it holds n commands with its two end commands.
void fill_to(int32_t n) {
  VxFrameBeginRec(g_aVxView);
  const int32_t have = int32_t(g_VxGfxPtr - reinterpret_cast<VxGbiCmd*>(g_pVxDlBuf + 512));
  // Two places are left for the 0xE9 and 0xB8 commands VxFrameEnd adds, so n = 12000 stops at
  // 11998. The zero filler has no 0xB8 opcode and cannot end the capture early.
  for (int32_t i = have; i < n - 2; ++i) vx_dl_emit(0x00000000u, 0);
}

TEST_F(Frame, TwelveThousandCommandsFit) {
  fill_to(12000);
  VxFrameEnd();
  EXPECT_EQ(g_vxDlCount, 12000);
  EXPECT_EQ(g_seen.back().w0, 0xB8000000u);
}

TEST_F(Frame, OneCommandMoreIsAHugeList) {
  // The overflow ends the process with code 1, so it runs in a death-test child. EXPECT_EXIT
  // matches the message against the child's stderr, which is why the replacement hook prints the
  // log text there.
  EXPECT_EXIT(
      {
        hold_escape();
        DAT_10b73530 = [](VxGbiCmd*) {
          if (g_VxLogArg) fprintf(stderr, "%s\n", g_VxLogArg);
        };
        fill_to(12001);
        VxFrameEnd();
      },
      testing::ExitedWithCode(1), "HUGE GLIST ERROR");
}

TEST_F(Frame, ScissorStaysInsideTheFadeInsets) {
  g_vxFadePos = 100, g_vxFadePos2 = 300;
  VxFrameBeginRec(g_aVxView);
  VxSub_1003289F(0, 0, 640, 480);
  // Coordinates are scaled by 4: the insets 100 and 300 become 400 and 1200, although the request
  // covered the full 640.
  EXPECT_EQ(g_VxGfxPtr[-1].w0, 0xE2000000u | 400u << 12);
  EXPECT_EQ(g_VxGfxPtr[-1].w1, 1200u << 12 | 1920u);
  // This box spans 400 to 450, wholly right of the inset at 300, so its left and right edges must
  // collapse to the same x.
  VxSub_1003289F(400, 0, 50, 480);
  EXPECT_EQ(g_VxGfxPtr[-1].w1 >> 12, g_VxGfxPtr[-1].w0 >> 12 & 0xFFF) << "no width outside the insets";
  VxFrameEnd();
}

TEST_F(Frame, FourTickAdvancesLeaveTheRaceFrameClock) {
  s_tick_hz = 30;  // the desktop program's fixed tick
  g_vxFirstFrame = 1;
  const uint64_t before = g_18ABDE0_64;
  VxFrameBeginRec(g_aVxView);
  VxFrameEnd();
  // One begin and end pair moves the 64-bit clock by 6,250,000. The difference is tested because
  // the clock's value carries over from earlier frames.
  EXPECT_EQ(g_18ABDE0_64 - before, 4u * 1562500u);
  g_vxRaceBeginLimitOn = 1;
  VxReset_1002E13B();
  for (int i = 0; i < 3; ++i) {
    VxFrameBeginRec(g_aVxView);
    VxFrameEnd();
    VxFrameClockStep();
    EXPECT_NEAR(g_vxRaceFlyStep, 1.0f / 30.0f, 0.002f);
  }
  // Running free, a step after one, two or no drawn frames is one tick.
  g_vxRaceBeginLimitOn = 0;
  // The 0 entry matters: a step with no frame drawn since the last one must still be a full tick,
  // and two frames must not make it a double one.
  for (int frames : {1, 2, 0, 1}) {
    for (int f = 0; f < frames; ++f) {
      VxFrameBeginRec(g_aVxView);
      VxFrameEnd();
    }
    VxFrameClockStep();
    EXPECT_NEAR(g_vxRaceFlyStep, 1.0f / 30.0f, 0.002f) << frames;
  }
  g_vxRaceBeginLimitOn = 0;
}

// A table of zeros has no elapsed time to divide by, so the average is defined as 0. The second
// table holds four frames in 133 ms, about 30.08 a second.
TEST_F(Frame, FpsOfAnEmptyTableIsZero) {
  const int32_t zero[4] = {};
  EXPECT_EQ(vx_fps_average(zero, 4), 0.0f);
  const int32_t t[4] = {33, 33, 34, 33};
  EXPECT_NEAR(vx_fps_average(t, 4), 4000.0f / 133, 1e-3);
}

// ---- fades ------------------------------------------------------------------------------
TEST_F(Frame, OpeningTakesHalfASecondAndStopsAtOne) {
  g_vxCursor575518 = 0, g_vxCursor575510 = 0, DAT_104b16bc = 0, g_vxFadeBounce = 0;
  g_vxRaceFlyStep = 1.0f / 30.0f;
  // Going from 0 to 1 in 0.5 s at 30 ticks a second moves 2/30 a tick, so 15 ticks arrive. The
  // first tick only takes up the request and is not counted.
  VxFadeSetTarget(1.0f, 0.5f);
  VxFadeTick();
  EXPECT_EQ(g_vxCursor575518, 0.0f) << "the tick after the request changes nothing";
  int ticks = 0;
  // The limit of 100 ticks turns a fade that never settles into a failed count instead of a hang.
  while (!VxFadeIsSettled() && ticks < 100) {
    const float before = g_vxCursor575518;
    VxFadeTick();
    ++ticks;
    if (g_vxCursor575518 < 1.0f) {
      EXPECT_NEAR(g_vxCursor575518 - before, 2.0f / 30.0f, 1e-5);
    }
  }
  EXPECT_EQ(g_vxCursor575518, 1.0f);
  EXPECT_EQ(ticks, 15);
}

TEST_F(Frame, WipeEdgesAndBars) {
  DAT_104b16bc = 1.0f, g_vxFadeKick = 0, g_vxCursor575510 = 1.0f;
  // With a zero step the tick does not advance the cursor, so the values set by hand map straight
  // to an edge: 0.5 x 640 = 320, while 0.49 x 640 = 313.6 lands on 316, the next multiple of 4.
  g_vxRaceFlyStep = 0.0f;
  g_vxCursor575518 = 0.5f;
  VxFadeTick();
  EXPECT_EQ(g_vxFadePos2, 320);
  g_vxCursor575518 = 0.49f;
  VxFadeTick();
  EXPECT_EQ(g_vxFadePos2, 316);
  // A closing wipe's left bar is drawn from the other frame's edge; none for an edge of 0.
  VxFrameBeginRec(g_aVxView);
  g_vxFadePos = 40;
  // The history has an entry per frame parity, and the xor picks the other frame's. The current
  // edge stays 40 throughout, so whether a bar appears depends on the history entry.
  g_vxFadePosHist[(g_vxFrameIndex & 1) ^ 1] = 0;
  VxGbiCmd* from = g_VxGfxPtr;
  VxFadeDrawBars();
  for (VxGbiCmd* c = from; c < g_VxGfxPtr; ++c) EXPECT_NE(c->w0 >> 24, 0xE1u) << "no bar for a left edge of 0";
  g_vxFadePosHist[(g_vxFrameIndex & 1) ^ 1] = 2000;
  from = g_VxGfxPtr;
  VxFadeDrawBars();
  bool bar = false;
  for (VxGbiCmd* c = from; c < g_VxGfxPtr; ++c)
    if (c->w0 >> 24 == 0xE1) {
      bar = true;
      // The fill's far corner is inclusive: an edge of 2000 ends at x 1999, and the bar reaches
      // down to row 479.
      EXPECT_EQ(c->w0 & 0x00FFFFFF, (1999u & 0xFFF) << 12 | 479u);
    }
  EXPECT_TRUE(bar);
  VxFrameEnd();
  g_vxFadePos = 0;
}

TEST_F(Frame, FlashStrength) {
  VxFrameBeginRec(g_aVxView);
  VxGbiCmd* from = g_VxGfxPtr;
  // A strength of 0.05 is too faint to draw and must leave the list untouched. A strength of 2
  // still gives alpha 178, well short of 255.
  VxFadeDrawSprite(g_aVxView, 0.05f);
  EXPECT_EQ(g_VxGfxPtr, from);
  VxFadeDrawSprite(g_aVxView, 2.0f);
  EXPECT_EQ(from[4].w0, 0xFA000000u);
  EXPECT_EQ(from[4].w1, 0xFFFFFF00u | 178u);
  VxFrameEnd();
}

// ---- cameras ----------------------------------------------------------------------------
const float kCam[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 100, 200, 5, 1};  // forward +y, right +x, up +z

// Screen pixels of a point seen through the current matrix, x stretched by sx.
void pixel(const float* p, float w, float h, float sx, float* x, float* y) {
  const float* m = g_VxCurMat;
  float c[4];
  // Row vector times matrix, then the divide by c[3]. No half screen is added, so the results are
  // offsets from the screen centre.
  for (int j = 0; j < 4; ++j) c[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
  *x = c[0] / c[3] * w / 2 * sx;
  *y = c[1] / c[3] * h / 2;
}

TEST_F(Frame, WideViewKeepsASphereRound) {
  const float sx = (1920.0f / 1080) / (640.0f / 480);
  vx_cam_setup_scaled(kCam, 1.0f, 1000.0f, 640, 480, sx, 1.0f);
  // Both points are 20 units ahead of the eye at (100, 200, 5), one unit to its right and one
  // above it. On a round image their offsets from the centre are equal.
  const float right[3] = {101, 220, 5}, up[3] = {100, 220, 6};
  float x, y, x2, y2;
  pixel(right, 640, 480, sx, &x, &y);
  pixel(up, 640, 480, sx, &x2, &y2);
  EXPECT_NEAR(std::fabs(x), std::fabs(y2), 0.01f * std::fabs(x));
  // The angle across widens: 60 degrees and sx = 2 give 2 atan(2 tan 30) = 98.2 degrees.
  const float down60 = 2 * std::atan(std::tan(30.0f / 57.29578f) * 0.75f) * 57.29578f;
  const float fov60 = down60 / (0.75f * 57.29578f);
  VxCamMatrixSetup(kCam, fov60, 1000.0f, 640, 480);
  EXPECT_NEAR(2 * std::atan(1 / g_VxProjMat[0]) * 57.29578f, 60.0f, 0.05f);
  vx_cam_setup_scaled(kCam, fov60, 1000.0f, 640, 480, 2.0f, 1.0f);
  EXPECT_NEAR(2 * std::atan(1 / g_VxProjMat[0]) * 57.29578f, 98.21f, 0.05f);
  // A scale of 1 is the plain set-up.
  vx_cam_setup_scaled(kCam, fov60, 1000.0f, 640, 480, 1.0f, 1.0f);
  float plain[16];
  // The next set-up overwrites g_VxCurMat, so the matrix is copied first; memcmp then demands
  // bit-identical results, not merely close ones.
  memcpy(plain, g_VxCurMat, sizeof plain);
  VxCamMatrixSetup(kCam, fov60, 1000.0f, 640, 480);
  EXPECT_EQ(memcmp(plain, g_VxCurMat, sizeof plain), 0);
}

TEST_F(Frame, OrthoMapsTheOriginToTheCorner) {
  VxFrameBeginRec(g_aVxView);
  VxCamMatrixSetupOrtho(640, 480);
  EXPECT_EQ(g_VxGfxPtr[-2].w0, 0xBC00000Eu);
  EXPECT_EQ(g_VxGfxPtr[-1].w0, 0x01030040u);
  // The command carries a 32-bit handle, which is resolved with a check for 64 bytes, one matrix
  // of 16 floats.
  const float* m = static_cast<const float*>(vx_dl_at(g_VxGfxPtr[-1].w1, 64));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m[12], -1.0f);
  EXPECT_EQ(m[13], -1.0f);
  // x = 0 maps to -1 and x = 640 to 1, so m[0] is 2 / 640 = 0.003125.
  EXPECT_FLOAT_EQ(640 * m[0] + m[12], 1.0f);
  VxFrameEnd();
}

TEST_F(Frame, FootprintCorners) {
  VxCamFrustumBuild(kCam, 0.5f, 100.0f, 640, 480);
  EXPECT_FLOAT_EQ(g_aVxSpanPt[5][1], 300.0f);
  // r is about 47.94, so corner 1 lies at x = 135.96 and z = 31.97 before widening.
  const float r = 100.0f * std::sin(0.5f);
  EXPECT_NEAR(g_aVxSpanPt[1][0], 100 + 0.75f * r, 1e-3);
  EXPECT_NEAR(g_aVxSpanPt[1][2], 5 + 0.75f * r * 0.75f, 1e-3);
  float before[6][3];
  memcpy(before, g_aVxSpanPt, sizeof before);
  vx_cam_widen_scaled(1.0f, 1.0f);
  EXPECT_EQ(memcmp(before, g_aVxSpanPt, sizeof before), 0);
  // Widening works in place on the footprint already built. A factor of 2 doubles the sideways
  // offset from the eye, to x = 171.9, while a factor of 1 must not change a bit.
  vx_cam_widen_scaled(2.0f, 1.0f);
  EXPECT_NEAR(g_aVxSpanPt[1][0], 100 + 0.75f * 2 * r, 1e-3);
}

// ---- snapshots --------------------------------------------------------------------------
class Snap : public Frame {
 protected:
  void SetUp() override {
    Frame::SetUp();
    // Cleared first so that the reset-once call takes effect for this test too.
    g_vxRbInited = 0;
    VxRaceBeginResetOnce(0);
    g_VxCarCount = 1;
    g_vxRaceNDriver = 1;
    DAT_100a5eac = 1;
    g_vxMirrorSetting = 0;
  }
  // One race tick: fills the picked slot with car 0 at x and its chase view.
  static int32_t tick(float x) {
    const int32_t s = VxSnapPickSlot();
    VxSnapshot& sn = g_aVxSnap[s];
    VxCar& c = sn.cars[0];
    memset(c.mat, 0, sizeof c.mat);
    c.mat[12] = x;
    VxCamView* v = reinterpret_cast<VxCamView*>(c.cam[1]);
    memcpy(v->m, kCam, sizeof kCam);
    v->m[12] = x;
    v->fov = 1.0f;
    // The pointer aims into the slot itself, so a draw that copies the slot has to rebase it.
    c.camCur = v;
    c.camSecond = reinterpret_cast<uint8_t*>(&g_aVxRaceCar[0]);  // not one of its own views
    sn.drivers[0].car = &c;
    sn.view0 = VxScreenView{0, 0, 640, 480, 0, {}};
    return s;
  }
};

TEST_F(Snap, NothingBeforeTwoTicksThenTheFirstDrawAtZero) {
  tick(0);
  EXPECT_EQ(VxSnapInterpDraw(0), 0);
  tick(1);
  EXPECT_EQ(VxSnapInterpDraw(0), 0) << "drawing runs a tick behind";
  tick(2);
  // With three ticks in the ring the draw works between the first two, x = 0 and 1. It starts at
  // fraction 0, so the copy in slot 5 shows x = 0.
  ASSERT_EQ(VxSnapInterpDraw(0), 1);
  EXPECT_EQ(g_vxRb6F24, 0.0f);
  EXPECT_EQ(g_aVxSnap[5].cars[0].mat[12], 0.0f);
  EXPECT_FALSE(g_seen.empty()) << "the frame reached the present hook";
  // Rebased pointers: the chase view moves to slot 5, a foreign one becomes null.
  EXPECT_EQ(g_aVxSnap[5].cars[0].camCur, g_aVxSnap[5].cars[0].cam[1]);
  EXPECT_EQ(g_aVxSnap[5].cars[0].camSecond, nullptr);
  EXPECT_EQ(g_aVxSnap[5].drivers[0].car, &g_aVxSnap[5].cars[0]);
}

TEST_F(Snap, WithoutInterpolationOrOnACutTheNewestIsDrawn) {
  // Switching interpolation off gives fraction 1, the newer of the pair. That is x = 1 and not 2,
  // since drawing still runs a tick behind.
  DAT_100a5eac = 0;
  tick(0), tick(1), tick(2);
  ASSERT_EQ(VxSnapInterpDraw(0), 1);
  EXPECT_EQ(g_vxRb6F24, 1.0f);
  EXPECT_EQ(g_aVxSnap[5].cars[0].mat[12], 1.0f);
  DAT_100a5eac = 1;
  tick(20);
  tick(40);  // the two newest are 20 units apart
  ASSERT_EQ(VxSnapInterpDraw(0), 1);
  EXPECT_EQ(g_vxRb6F24, 1.0f);
  // The jump from 2 to 20 is treated as a cut, so no position in between is drawn; 40 has to wait
  // for the next tick.
  EXPECT_EQ(g_aVxSnap[5].cars[0].mat[12], 20.0f);
  EXPECT_EQ(g_aVxSnap[5].cars[0].cam[1][48], reinterpret_cast<uint8_t*>(&g_aVxSnap[5].cars[0].mat[12])[0]);
}

TEST_F(Snap, InUseSlotsAreNeverRefilled) {
  for (int i = 0; i < 1000; ++i) {
    const int32_t s = tick(float(i) * 0.1f);
    // Drawing on one tick in three keeps the reader and the writer out of step, so slots held by
    // the draw are met at varying points of the ring.
    ASSERT_EQ(g_aVxRbPerCar[s], 0) << "tick " << i;
    if (i % 3 == 0) VxSnapInterpDraw(1);
  }
}

TEST_F(Snap, NoRainUnderACoveredNodeThroughTheFrameDraw) {
  // The eye at (x, 200, 5) over a slab 1 below it whose faces lie in
  // track node 1; two node records behind the fixture's tables.
  VxTrackFixture track;
  track.slab(0, 194, 30, 220, 4, 0, 0, 0, 1);
  track.install();
  VxCollRespReset();
  // The two records take the last bytes of the track image. Node 1 is the second, hence the extra
  // VX_TRK_INST when its flags at byte 74 are patched.
  const uint32_t at = VX_TRK_IMAGE_SIZE - 2 * VX_TRK_INST;
  g_vxTrkHdr.inst = VxTrackFixture::handle(at), g_vxTrkHdr.nInst = 2;
  weather(2);
  const struct {
    uint16_t flags;
    bool rain;
  } cases[] = {{0x0001, true}, {0x0011, false}};
  // Bit 0x10 is the sole difference between the cases and must suppress the rain colour. Three
  // ticks per case refill the ring, so the draw has a pair to work from.
  for (const auto& c : cases) {
    memcpy(g_abVxTrkImage + at + VX_TRK_INST + 74, &c.flags, 2);
    tick(4), tick(5), tick(6);
    ASSERT_EQ(VxSnapInterpDraw(0), 1);
    EXPECT_GE(g_VxEnvFlagCount, 1) << "the frame draw probed the ground under the eye";
    EXPECT_EQ(has(0xFA00FFFFu, 0x788088FFu), c.rain) << c.flags;
  }
  weather(0);
  // The header still refers to this test's records, so it is wiped and the collision state reset
  // before another test runs.
  memset(&g_vxTrkHdr, 0, sizeof g_vxTrkHdr);
  VxCollRespReset();
}

// The pause page's sixth row (y0 + 100, y0 = 5/11 of the screen height)
// offers the season strings in the season mode, the race strings otherwise.
TEST_F(Snap, PauseRowOfTheSeasonModeUsesTheSeasonStrings) {
  DevDisc disc;
  PeBuilder pe;
  // Each string spells its own id, so the drawn text tells which id was looked up.
  for (int id = 245; id <= 264; ++id) {
    const std::string s = "S" + std::to_string(id);
    pe.strings[id] = std::u16string(s.begin(), s.end());
  }
  const Bytes lib = pe.build();
  write_file(disc.dir + "/VXString.dll", lib.data(), lib.size());
  VxStrResFree();
  ASSERT_EQ(VxStrResLoad(), 1);
  // The text depends on both mode and selection: mode 0 uses 259 when row 5 is selected and 260
  // otherwise, the other modes 261 and 262.
  const struct {
    int32_t mode, row;
    const char* text;
  } cases[] = {{0, 5, "S259"}, {0, 0, "S260"}, {1, 5, "S261"}, {1, 2, "S262"}, {2, 5, "S261"}, {6, 0, "S262"}};
  // 480 x 5 / 11 is 218 in integers, so the row's glyphs have their top at 218 + 100 - 15 = 303.
  const int32_t top = 480 * 5 / 11 + 100 - 15;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " row " << c.row);
    g_vxRaceRules[3] = c.mode;
    g_VxX06909B4 = 1, g_vxPauseRow = c.row;
    tick(0), tick(0), tick(0);
    ASSERT_EQ(VxSnapInterpDraw(1), 1);
    std::vector<Drawn> row;
    for (const Drawn& d : drawn_texts())
      if (d.top == top) row.push_back(d);
    EXPECT_EQ(row, (std::vector<Drawn>{{c.text, top}}));
  }
  g_VxX06909B4 = 0, g_vxPauseRow = 0, g_vxRaceRules[3] = 0;
  // Releases the strings of this test's library so that later tests do not draw them.
  VxStrResFree();
}

// Caption state 1 of a movie: the current record's title above its lines
// (entry 1 not drawn, at most six lines, a backquoted line small), centred
// on half the screen height, in white, once the caption has shown 0.5 s.
TEST_F(Snap, MovieCaptionBlockOfTheCurrentRecord) {
  VxCaptionRec& rec = g_vxRaceRules.caption[3];
  const struct {
    float time;
    int32_t index, state, mode;
    const char* title;
    int32_t lines;
    // Lines are 20 apart, a small one sitting 4 lower in its row. Without a title one line tops at
    // 220 and each further line raises the block by 10, so six start at 170. With a title three
    // lines start at 205 instead of 200, the title 16 above. The order is that of the list, title
    // last.
    std::vector<Drawn> want;
  } cases[] = {
      {0.6f, 3, 1, 4, "TITLE", 3, {{"L0", 205}, {"SMALL", 229}, {"L2", 245}, {"TITLE", 189}}},
      {0.6f, 3, 1, 4, "", 7, {{"L0", 170}, {"SMALL", 194}, {"L2", 210}, {"L3", 230}, {"L4", 250}, {"L5", 270}}},
      {0.6f, 3, 1, 4, nullptr, 1, {{"L0", 220}}},
      {0.5f, 3, 1, 4, "TITLE", 3, {}},
      {0.6f, VX_CAPTIONS, 1, 4, "TITLE", 3, {}},
      {0.6f, 3, 0, 4, "TITLE", 3, {}},
      {0.6f, 3, 1, 2, "TITLE", 3, {}},
  };
  const char* lines[7] = {"L0", "`SMALL", "L2", "L3", "L4", "L5", "L6"};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.title << " " << c.lines << " t " << c.time << " index " << c.index);
    memset(&rec, 0, sizeof rec);
    rec.text[0] = c.title;
    // Drawn by mistake, this entry would survive the filter below and break the comparison.
    rec.text[1] = "SKIP";
    for (int32_t k = 0; k < c.lines; ++k) rec.text[2 + k] = lines[k];
    g_vxRaceRules[3] = c.mode;
    g_vxCaptionState = c.state, g_vxCaptionIndex = c.index, g_vxCaptionTime = c.time;
    tick(0), tick(0), tick(0);
    ASSERT_EQ(VxSnapInterpDraw(1), 1);
    std::vector<Drawn> seen = drawn_texts();  // the record's texts only (a race mode draws its HUD)
    // Reading text[0] is valid because drawn_texts drops empty strings.
    std::erase_if(seen, [](const Drawn& d) { return d.text != "SKIP" && d.text != "TITLE" && d.text != "SMALL" && d.text[0] != 'L'; });
    EXPECT_EQ(seen, c.want);  // an empty title draws no glyph
    if (!c.want.empty()) {
      EXPECT_TRUE(has(0xFA00FFFFu, 0xFFFFFFFFu) && has(0xFB000000u, 0xFFFFFFFFu)) << "white";
    }
  }
  memset(&rec, 0, sizeof rec);
  g_vxCaptionState = 0, g_vxCaptionIndex = 0, g_vxCaptionTime = 0.0f, g_vxRaceRules[3] = 0;
}

TEST_F(Snap, LaterSlotWinsATie) {
  // Slots 0 to 4 form the ring; slot 5 is the copy that gets drawn and is not up for picking. With
  // equal sequence numbers the last slot examined must win.
  for (int i = 0; i < 5; ++i) g_aVxSnap[i].seq = 7;
  g_vxRbB4E8 = -1;
  EXPECT_EQ(VxSnapPickSlot(), 4);
}

// The mirror's viewport as the list carries it: the one record of the ring
// narrower than the screen, x scale -2mw (+2mw on a mirrored track), framed
// by the border after it.
TEST_F(Snap, MirrorViewportBySettingAndScreen) {
  const struct {
    // In these cases mx = (W - mw) / 2 and mh = mw / 4, both cut to integers: 600 wide with mw 187
    // gives 206 and 46.
    int32_t W, H, m, cam, track_mirror;
    int32_t mx, my, mw, mh;  // mw 0: no mirror
  } cases[] = {
      {640, 480, 1, 2, 0, 240, 30, 160, 40}, {640, 480, 2, 2, 0, 220, 30, 200, 50},
      {640, 480, 3, 2, 0, 199, 30, 242, 60}, {600, 450, 1, 2, 0, 225, 28, 150, 37},
      {600, 450, 2, 2, 0, 206, 28, 187, 46}, {600, 450, 3, 2, 0, 186, 28, 227, 56},
      {640, 480, 2, 2, 1, 220, 30, 200, 50}, {640, 480, 0, 2, 0, 0, 0, 0, 0},
      {640, 480, 2, 1, 0, 0, 0, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.W << "x" << k.H << " m" << k.m << " cam" << k.cam << " t" << k.track_mirror);
    g_scrW4 = VxGbiRectG_A7514 = k.W, g_vxRaceCueBase = VxGbiRectG_A7518 = k.H;
    g_vxMirrorSetting = k.m;
    g_vxRaceBeginDifficulty = k.track_mirror;
    // Steps of 0.1 stay clear of the cut rule. View 5 gets a matrix as well as the followed view,
    // and camCur is redirected after tick has pointed it at view 1.
    for (float x : {0.0f, 0.1f, 0.2f}) {
      VxCar& c = g_aVxSnap[tick(x)].cars[0];
      for (int v : {k.cam, 5}) {
        VxCamView* cv = reinterpret_cast<VxCamView*>(c.cam[v]);
        memcpy(cv->m, kCam, sizeof kCam);
        cv->fov = 1.0f;
      }
      c.camCur = c.cam[k.cam];
    }
    ASSERT_EQ(VxSnapInterpDraw(0), 1);
    std::vector<std::vector<int16_t>> mirrored;  // records other than the full view's
    size_t at = 0;
    for (size_t i = 0; i < g_seen.size(); ++i) {
      if (g_seen[i].w0 != 0x03800010u) continue;
      const int16_t* r = static_cast<const int16_t*>(vx_ptr32(g_seen[i].w1));
      ASSERT_NE(r, nullptr);
      // A viewport's x scale is twice its width, so the full view has 2W and is skipped; the sign
      // is ignored because a mirror's scale may be negative.
      if (std::abs(r[0]) != 2 * k.W) mirrored.emplace_back(r, r + 8), at = i;  // not the view's own
    }
    if (!k.mw) {
      EXPECT_TRUE(mirrored.empty());
      continue;
    }
    ASSERT_EQ(mirrored.size(), 1u);
    const int16_t sx = int16_t(k.track_mirror ? 2 * k.mw : -2 * k.mw);
    // Eight values, scale then centre, in quarter pixels. For the first case the centre is 4 x 240
    // + 2 x 160 = 1280, pixel 320, and 4 x 30 + 2 x 40 = 200, pixel 50.
    EXPECT_EQ(mirrored[0], (std::vector<int16_t>{sx, int16_t(2 * k.mh), 511, 0, int16_t(4 * k.mx + 2 * k.mw),
                                                 int16_t(4 * k.my + 2 * k.mh), 511, 0}));
    // The border's first fill, (mx - 1, my - 2)-(mx + mw, my - 1), after the mirror.
    bool framed = false;
    // The search starts at the mirror's viewport, so a matching fill drawn earlier does not count
    // as its border.
    for (size_t i = at; i < g_seen.size(); ++i)
      framed |= g_seen[i].w0 == (0xE1000000u | uint32_t(k.mx + k.mw) << 12 | uint32_t(k.my - 1)) &&
                g_seen[i].w1 == (uint32_t(k.mx - 1) << 12 | uint32_t(k.my - 2));
    EXPECT_TRUE(framed);
  }
  g_vxRaceBeginDifficulty = 0;
  g_vxMirrorSetting = 0;
}

// The conversions must be exactly s then d, with %% not counted. A missing, extra, swapped or
// foreign one returns 0 and copies the format unchanged. The percent sign inside the inserted
// "%y1" is not read as a conversion.
TEST(SceneText, FormatsOnlyWithTheExpectedConversions) {
  struct Case {
    const char* format;
    int32_t used;
    const char* out;
  } cases[] = {{"%s Effects %d", 1, "%y1 Effects 7"},
               {"100%% %s%d", 1, "100% %y17"},
               {"%s %s %n", 0, "%s %s %n"},
               {"%d %s", 0, "%d %s"},
               {"%s only", 0, "%s only"},
               {"%s %d %d", 0, "%s %d %d"}};
  for (const Case& c : cases) {
    char out[64];
    EXPECT_EQ(vx_text_formatted(out, sizeof out, c.format, "sd", "%y1", 7), c.used) << c.format;
    EXPECT_STREQ(out, c.out);
  }
}

}  // namespace
