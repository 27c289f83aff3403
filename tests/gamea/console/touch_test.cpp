// Touch targets and the pointer, in a 1280 x 480 view: where taps land at
// the frame sizes and wide-screen factors of the app, what they press, the
// cursor walk to a tapped row, swipes, the 64-target limit and the pointer's
// drag report.
#include "gamea/console/hlv_touch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gamea/console/hlv_entry.h"
#include "host/host.h"

using namespace HLV_NS;

namespace {

class HlvTouch : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    host_init(0, nullptr);
    ASSERT_EQ(host_window_open(640, 240, "touch"), 1);
    host_window_pixels(&w_, &h_);
    ASSERT_EQ(w_, 1280u);
    ASSERT_EQ(h_, 480u);
    hlv_app = 1;
  }

  // Publishes the targets added so far as the shown frame's.
  void show(s32 race = 0, f32 fw = 320, f32 fh = 240, f32 kx = 1, f32 ky = 1) {
    hlv_touch_built();
    hlv_touch_shown(race, fw, fh, kx, ky);
    fw_ = fw;
    fh_ = fh;
    kx_ = race ? kx : 1;
    ky_ = race ? ky : 1;
  }

  // A prompt whose box is (left, bottom - 27) .. (right, bottom) in a font of 20.
  static void prompt(const char* text, f32 left, f32 right, f32 bottom) {
    hlv_touch_text(text, left + 18, bottom - 5, right - left - 22, 20);
  }

  // A tap at game coordinates: the view letterboxes the frame widened by the
  // factors, and game space spans 320 x 240 of the frame.
  void tap(f32 gx, f32 gy) {
    const f32 W = f32(w_), H = f32(h_), ww = fw_ * kx_, wh = fh_ * ky_;
    const f32 l = W / ww < H / wh ? W / ww : H / wh;
    HLV_ENTRY(touch_tap)((gx * fw_ / 320 * l + (W - ww * l) / 2) / W, (gy * fh_ / 240 * l + (H - wh * l) / 2) / H);
  }

  // What the press player gives on the next retrace, then the rest of the press.
  static char next() {
    u16 b = 0;
    s32 x = 0, y = 0;
    hlv_touch_input(&b, &x, &y);
    if (b == 0x8000) return 'A';
    if (b == 0x4000) return 'B';
    if (b == 0x1000) return 'S';
    if (b) return '?';
    if (x) return x < 0 ? '<' : '>';
    if (y) return y < 0 ? 'd' : 'u';
    return '.';
  }
  static std::string run(s32 n) {
    std::string s;
    for (s32 i = 0; i < n; i++) s += next();
    return s;
  }
  // The first retrace of what a tap does (the press then runs out).
  char tapped(f32 gx, f32 gy) {
    tap(gx, gy);
    const char c = next();
    run(11);
    return c;
  }

  uint32_t w_ = 0, h_ = 0;
  f32 fw_ = 320, fh_ = 240, kx_ = 1, ky_ = 1;
};

}  // namespace

TEST_F(HlvTouch, APromptIsHitWithinEightGamePixels) {
  for (f32 scale : {1.0f, 2.0f}) {  // a 320 x 240 and a 640 x 480 frame
    prompt("%wwCANCEL", 100, 150, 155);
    prompt("%wwEXIT", 200, 260, 57);
    show(0, 320 * scale, 240 * scale);
    EXPECT_EQ(tapped(120, 140), 'B') << scale;
    EXPECT_EQ(tapped(155, 140), 'B') << "5 pixels right of the box, scale " << scale;
    EXPECT_EQ(tapped(159, 140), 'A') << "9 pixels away: an empty tap on a screen of prompts, scale " << scale;
    EXPECT_EQ(tapped(155, 122), 'B') << "5 and 6 pixels off a corner";
    EXPECT_EQ(tapped(156, 122), 'A') << "6 and 6 pixels off a corner";
    EXPECT_EQ(tapped(230, 40), 'S');
  }
}

TEST_F(HlvTouch, PromptTextsAndEmptyTaps) {
  const struct {
    const char* text;
    s32 wants;
    char press;
  } prompts[] = {{"%wwSelect", 1, 'A'},  {"%wwContinue", 1, 'A'}, {"%wwYES", 1, 'A'}, {"%wwOK", 1, 'A'},
                 {"%wwSELECT", 1, 'A'},  {"%wwGo Back", 1, 'B'},  {"%wwExit", 1, 'B'}, {"%wwNO", 1, 'B'},
                 {"%wwCANCEL", 1, 'B'},  {"%wwEXIT", 1, 'S'},     {"%wwCancel", 0, 'A'}, {"OK", 0, 'A'}};
  for (const auto& p : prompts) {
    EXPECT_EQ(hlv_touch_wants(p.text), p.wants) << p.text;
    prompt(p.text, 100, 150, 155);
    show();
    EXPECT_EQ(tapped(120, 140), p.press) << p.text << " (a text that is no prompt makes no target: an empty tap)";
  }
  hlv_touch_row(0, 0);
  EXPECT_EQ(hlv_touch_wants("anything"), 1);
  hlv_touch_text("Row", 100, 60, 40, 16);
  show();
  EXPECT_EQ(tapped(120, 200), '.') << "an empty tap on a menu with rows does nothing";
  hlv_touch_carousel();
  show();
  EXPECT_EQ(tapped(50, 150), '<');
  EXPECT_EQ(tapped(250, 150), '>');
  EXPECT_EQ(tapped(160, 50), 'A');
  EXPECT_EQ(tapped(5, 5), '.');
}

TEST_F(HlvTouch, TappingARowWalksTheCursorThere) {
  auto menu = [](s32 cur) {
    for (s32 row = 0; row < 3; row++) {
      hlv_touch_row(row, cur);
      hlv_touch_text("Row", 100, 80 + 20 * f32(row), 60, 16);
    }
  };
  menu(0);
  show();
  tap(130, 115);  // the third row: box 92 .. 168 x 106.4 .. 123
  std::string seen;
  for (s32 cur = 0; cur < 3; cur++) {
    seen += run(13) + "|";
    menu(cur + 1);  // the menu moved its cursor down one row
    show();
  }
  seen += run(5);
  EXPECT_EQ(seen, ".dddddd......|.dddddd......|.AAAAAA......|.....");

  menu(0);  // a cursor that never moves: the walk gives up after 24 pushes
  show();
  tap(130, 115);
  const std::string pushes = run(24 * 13 + 13);
  EXPECT_EQ(pushes.size() - pushes.find_last_of('d'), 7u + 13u);
  size_t n = 0;
  for (size_t i = 0; i + 1 < pushes.size(); i++) n += pushes[i] == '.' && pushes[i + 1] == 'd';
  EXPECT_EQ(n, 24u);

  menu(2);  // the cursor below the target: pushes up
  show();
  tap(130, 75);
  EXPECT_EQ(run(2), ".u");
  HLV_ENTRY(touch_swipe)(0, 0);  // a swipe cancels the walk
  run(12);
  EXPECT_EQ(run(14), std::string(14, '.'));
}

TEST_F(HlvTouch, RaceTargetsMoveWithTheWideFrame) {
  const f32 kx = 1.333f;
  const struct {
    f32 left, right;
    f32 hit, miss;
  } boxes[] = {
      {250, 300, 360, 275},   // right of 58 %: moved by (k - 1) x 320, to 356.56 .. 406.56
      {20, 100, 60, 120},     // ending before 42 %: stays
      {140, 180, 213, 150},   // in the middle: moved by half as much, to 193.3 .. 233.3
      {10, 310, 412, 5},      // 90 % of the width or more: scaled, to 13.3 .. 413.2
  };
  for (const auto& b : boxes) {
    prompt("%wwNO", b.left, b.right, 155);
    show(1, 320, 240, kx, 1);
    EXPECT_EQ(tapped(b.hit, 140), 'B') << b.left;
    EXPECT_EQ(tapped(b.miss, 140), 'A') << b.left;
  }
  prompt("%wwNO", 250, 300, 155);
  show(0, 320, 240, kx, 1);  // outside races the factors are 1
  EXPECT_EQ(tapped(275, 140), 'B');
}

TEST_F(HlvTouch, TheSixtyFifthTargetIsDropped) {
  for (s32 i = 0; i < 64; i++) prompt("%wwOK", 0, 10, 10);
  prompt("%wwCANCEL", 200, 250, 230);
  show();
  EXPECT_EQ(tapped(220, 220), 'A') << "no target: an empty tap";
  for (s32 i = 0; i < 63; i++) prompt("%wwOK", 0, 10, 10);
  prompt("%wwCANCEL", 200, 250, 230);
  show();
  EXPECT_EQ(tapped(220, 220), 'B');

  for (s32 i = 0; i < 64; i++) prompt("%wwOK", 0, 10, 10);
  hlv_touch_row(3, 3);
  hlv_touch_text("Row", 200, 220, 40, 16);
  EXPECT_EQ(hlv_touch_wants("plain"), 0) << "the pending row was used up";
  show();
  EXPECT_EQ(tapped(220, 120), 'A') << "a row that found no room does not make the screen a menu";
}

TEST_F(HlvTouch, SwipesAndPresses) {
  show();
  const struct {
    f32 dx, dy;
    s32 value_row;
    char push;
  } swipes[] = {{-10, 3, 0, '>'}, {10, 3, 0, '<'}, {5, -5, 0, '<'}, {1, -10, 0, 'd'},
                {1, 10, 0, 'u'},  {1, -10, 1, 'u'}, {1, 10, 1, 'd'}};
  for (const auto& s : swipes) {
    if (s.value_row) hlv_touch_value_row();
    show();
    HLV_ENTRY(touch_swipe)(s.dx, s.dy);
    const std::string seen = run(13);
    EXPECT_EQ(seen, std::string(6, s.push) + std::string(7, '.')) << s.dx << "," << s.dy;
  }
  HLV_ENTRY(touch_press)(0x4000);
  EXPECT_EQ(run(13), "BBBBBB.......");
}

TEST_F(HlvTouch, ThePointerReportsADragOnce) {
  s32 rep[6];
  show(0, 320, 240);
  EXPECT_EQ(HLV_ENTRY(pointer_wanted)(), 0);
  HLV_ENTRY(pointer)(1, 0.5f, 0.5f);  // the middle of the view: the frame's middle
  hlv_pointer_frame(rep);
  EXPECT_EQ(std::vector<s32>(rep, rep + 6), (std::vector<s32>{320, 240, 1, 1, 1, 0}));
  EXPECT_EQ(HLV_ENTRY(pointer_wanted)(), 1);
  // The view shows the frame 2 view pixels per 640 x 480 pixel wide: 7 x 2
  // view pixels are 7 pointer pixels.
  HLV_ENTRY(pointer)(1, 0.5f + 7.0f / 1280, 0.5f);
  HLV_ENTRY(pointer)(0, 0.5f + 7.0f / 1280, 0.5f);
  hlv_pointer_frame(rep);
  EXPECT_EQ(std::vector<s32>(rep, rep + 6), (std::vector<s32>{327, 240, 1, 0, 0, 1}));
  hlv_pointer_frame(rep);
  EXPECT_EQ(std::vector<s32>(rep, rep + 6), (std::vector<s32>{327, 240, 0, 0, 0, 0})) << "reported once";

  HLV_ENTRY(pointer)(1, 0.25f, 0.5f);
  HLV_ENTRY(pointer)(1, 0.25f + 6.0f / 1280, 0.5f);  // 6 pixels: no drag
  HLV_ENTRY(pointer)(0, 0.25f + 6.0f / 1280, 0.5f);
  hlv_pointer_frame(rep);
  EXPECT_EQ(std::vector<s32>(rep, rep + 6), (std::vector<s32>{6, 240, 1, 0, 1, 0}))
      << "the press between two reports is still seen";
}

TEST_F(HlvTouch, APointerScriptPlaysItsDueItemsInOrder) {
  setenv("LU_POINTER", "0:0.75,0.25,1;0:0.75,0.75,0;50:0.1,0.1,1;junk", 1);
  show(0, 320, 240);
  s32 rep[6];
  hlv_pointer_frame(rep);  // at retrace 0
  EXPECT_EQ(std::vector<s32>(rep, rep + 6), (std::vector<s32>{640, 360, 1, 0, 1, 0}));
  hlv_pointer_frame(rep);
  EXPECT_EQ(std::vector<s32>(rep, rep + 6), (std::vector<s32>{640, 360, 0, 0, 0, 0})) << "each item once";
}
