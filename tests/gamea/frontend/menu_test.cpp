// The carousel menu on the main menu's rows: slides, held directions, the
// fade before a result, value rows, rows only player 1 may choose and the
// checks of the rows it is given.
#include <gtest/gtest.h>

#include <vector>

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/frontend/vx_menu.h"
#include "gamea/race/vx_race.h"
#include "tests/gamea/frontend/front_harness.h"

namespace HLV_NS {
namespace {

// Runs the carousel menu frame by frame and compares what it leaves in its globals with exact
// texts. In most cases a child process loads the rows from menu_image, menu_frames calls VxMenu
// once a frame, and a callback notes the row, slide, result or fade after that frame. The menu
// keeps its state in globals between calls, so one body can call menu_frames repeatedly and carry
// on. The stick repeat is tested directly in the test's own process, and the last two cases run
// whole screens through the mode system instead.
const u32* main_items() { return &HLV_GLOBAL(u32, VX_MAIN_LIST, VX_MAIN_LIST); }

// The main menu's rows with the move and choose sounds and stick thresholds;
// flags of rows 0 and 1 as given.
hlv_romdata_image menu_image(u32 flags0 = 0, u32 flags1 = 0) {
  hlv_romdata_image img = front_image();
  u32 next = kFrontRows + 0x4000;
  front_list(img, VX_MAIN_LIST,
             {{"Season", flags0}, {"Single Race", flags1}, {"Time Attack", 0}, {"Practice", 0}, {"Paint Shop", 0},
              {"Data", 0}, {"Options", 0}},
             &next);
  // The contents are plain filler: voices are counted by the buffer they play, not by their
  // samples.
  img.packed(VX_MENU_SND_MOVE, std::vector<u8>(64, 1));
  img.packed(VX_MENU_SND_CHOOSE, std::vector<u8>(96, 2));
  return img;
}

// Voices playing a buffer.
s32 voices_of(u32 buffer) {
  s32 n = 0;
  // A zero buffer counts no voices, so idle voices whose pos is zero are not mistaken for a match.
  // Each true comparison adds one.
  for (s32 v = 0; v < 6; v++) n += buffer && D_802A4920[v].pos == buffer && D_802A4920[v].step != 0;
  return n;
}

// frames of the menu on the main rows; each frame's note through note().
void menu_frames(s32 frames, s32 players, s32* row, const std::function<void(s32 f, s32 res)>& note) {
  D_8026FF08 = players;
  // The value -1 names neither player, so the menu is not tied to one pad before a test begins.
  D_80271FA0 = -1;
  for (s32 f = 0; f < frames; f++) {
    s32 res = 0;
    // The result is carried out of the frame through the captured variable, and the note is made
    // once the frame is complete, so it sees the state that frame left behind.
    front_frame([&] { res = VxMenu("T", 7, main_items(), row, nullptr, 0, 0, 0, 0, 0, 0); });
    note(f, res);
  }
}

TEST(VxMenuRun, AHeldStickStepsOncePerHalfSecondSlide) {
  // Frames of 125 ms: the slide's steps are exact. The stick's repeat
  // (0, 500, 700, 900 ms ...) lands in a slide except at its end.
  child_run r = front_run(menu_image(), "20 - 80 0\n", [] {
    // A 125 ms frame is a quarter of the slide, so the slide reads -1, -0.75, -0.5 and -0.25, and
    // the next move starts on the frame where it would reach 0. The 40 frames end at 5000 ms, long
    // enough for eight moves, with row 6 wrapping to row 0.
    front_step_ms(125);
    s32 row = 0, last = 0;
    menu_frames(40, 1, &row, [&](s32, s32 res) {
      // The row changes as the slide starts, not as it ends. Frames at rest write nothing, which
      // keeps the expected text to the moves and their slides.
      if (D_80316244 != last)
        front_note("%d ms row %d slide %.3f moves %d res %d", D_8028AAD4, D_80316244, D_80316224,
                   voices_of(D_80316230), res);
      else if (D_80316224 != 0)
        front_note("%d ms slide %.3f", D_8028AAD4, D_80316224);
      last = D_80316244;
    });
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out,
            "1500 ms row 1 slide -1.000 moves 1 res 0\n"
            "1625 ms slide -0.750\n"
            "1750 ms slide -0.500\n"
            "1875 ms slide -0.250\n"
            "2000 ms row 2 slide -1.000 moves 2 res 0\n"
            "2125 ms slide -0.750\n"
            "2250 ms slide -0.500\n"
            "2375 ms slide -0.250\n"
            "2500 ms row 3 slide -1.000 moves 3 res 0\n"
            "2625 ms slide -0.750\n"
            "2750 ms slide -0.500\n"
            "2875 ms slide -0.250\n"
            "3000 ms row 4 slide -1.000 moves 4 res 0\n"
            "3125 ms slide -0.750\n"
            "3250 ms slide -0.500\n"
            "3375 ms slide -0.250\n"
            "3500 ms row 5 slide -1.000 moves 5 res 0\n"
            "3625 ms slide -0.750\n"
            "3750 ms slide -0.500\n"
            "3875 ms slide -0.250\n"
            "4000 ms row 6 slide -1.000 moves 5 res 0\n"
            "4125 ms slide -0.750\n"
            "4250 ms slide -0.500\n"
            "4375 ms slide -0.250\n"
            "4500 ms row 0 slide -1.000 moves 5 res 0\n"
            "4625 ms slide -0.750\n"
            "4750 ms slide -0.500\n"
            "4875 ms slide -0.250\n"
            "5000 ms row 1 slide -1.000 moves 5 res 0\n")
      << "the first move as the stick is seen, then one at each slide's end; five voices play";
}

TEST(VxMenuStick, AHeldStickRepeatsAtZeroFiveHundredThenEveryTwoHundredMs) {
  // No child sets up the console here, so the address space is prepared before the pad record and
  // its 32-bit address are used.
  hlv_addr_init();
  // The first value is where a held stick is released and the second where a push begins; the
  // checks at 0.4 and 0.2 below rely on the gap between them.
  D_802AB414 = 0.3f;
  D_802AB418 = 0.5f;
  VxPadState* p = hlv_pad_rec(0);
  *p = VxPadState{};
  p->y = 1;
  // The step given to the repeat timer matches the 10 ms of the loop, so the times collected are
  // real elapsed times.
  D_8028AADC = 10;
  std::vector<s32> at;
  for (s32 ms = 0; ms <= 1400; ms += 10) {
    // Clearing the buttons before each call means that a set bit 0x8 comes from this call and not
    // from an earlier one.
    p->pressed = 0;
    VxPadStickToButtons(hlv_addr32(p));
    if (p->pressed & 0x8) at.push_back(ms);
  }
  EXPECT_EQ(at, (std::vector<s32>{0, 500, 700, 900, 1100, 1300}));
  p->y = 0.4f;  // between the thresholds: still held
  p->pressed = 0;
  VxPadStickToButtons(hlv_addr32(p));
  p->y = 0.2f;  // released
  VxPadStickToButtons(hlv_addr32(p));
  // By this call 1430 ms have passed, and a continued hold would next repeat at 1500, so a press
  // now shows that the release restarted the timing.
  p->y = 1;
  p->pressed = 0;
  VxPadStickToButtons(hlv_addr32(p));
  EXPECT_EQ(p->pressed & 0x8, 0x8u) << "a new push repeats from the start";
}

TEST(VxMenuRun, AStickPushedAndReleasedStepsOnce) {
  // Right, then centred for ten seconds of frames; a centred stick lies
  // inside both release thresholds of the data and ends the repeat.
  for (const char* script : {"20 - 80 0\n24 -\n", "20 - -80 0\n24 -\n"}) {
    child_run r = front_run(front_image(), script, [] {
      s32 row = 0, last = 0;
      menu_frames(300, 1, &row, [&](s32, s32) {
        if (D_80316244 != last) front_note("row %d", D_80316244);
        last = D_80316244;
      });
    });
    ASSERT_TRUE(r.exited(0)) << r.out;
    // Character 5 of the script is the minus sign of the leftward push, which wraps from row 0 to
    // the last of the seven rows, 6.
    EXPECT_EQ(r.out, script[5] == '-' ? "row 6\n" : "row 1\n") << script;
  }
}

TEST(VxMenuRun, ChooseAndBackComeAfterTheFifthOfASecondFade) {
  child_run r = front_run(menu_image(), "40 A\n44 -\n100 B\n104 -\n", [] {
    s32 row = 2, pressed = -1;
    menu_frames(70, 1, &row, [&](s32, s32 res) {
      // The clock is kept from the first frame on which the fade is out, and cleared after each
      // result so that A and B are timed separately. Six frames of 33.3 ms make 199.8 ms, just
      // short of the 0.2 s fade, so the result comes on the seventh, at 233 ms.
      if (pressed < 0 && VxFadeIsOut()) pressed = D_8028AAD4;
      if (res == VX_MENU_RUNNING) return;
      front_note("res %d after %d ms row %d chooses %d voices %d", res, D_8028AAD4 - pressed, row,
                 voices_of(D_80316238), D_802A4920[0].step != 0 || D_802A4920[1].step != 0);
      pressed = -1;
    });
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out, "res 1 after 233 ms row 2 chooses 0 voices 0\nres 2 after 233 ms row 2 chooses 0 voices 0\n")
      << "the result once the 0.2 s fade is over, the voices silenced";
}

TEST(VxMenuRun, ValueRowsAnswerAtOnceAndPlayerTwoCannotChooseAPlayerOneRow) {
  // Row 0 a value row, row 1 for player 1 only.
  child_run r = front_run(menu_image(VX_ITEM_VALUE, VX_ITEM_PLAYER1),
                          "20 DU\n24 -\n30 DD\n34 -\n40 DR\n44 -\np2 80 A\np2 84 -\n120 A\n124 -\n", [] {
    s32 row = 0;
    menu_frames(70, 2, &row, [&](s32, s32 res) {
      // A running menu is noted only while a fade out is under way on this condition, which is how
      // a line with result 0 can appear at all.
      if (res != VX_MENU_RUNNING || (VxFadeIsOut() && D_8031622C == 1))
        front_note("res %d row %d fade %d by %d", res, D_80316244, VxFadeIsOut(), D_80271FA8);
    });
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  // Each line is 24 characters long, so 72 covers the first three and the last 24 the final
  // result. Player 2 presses at retrace 80, before player 1 at 120; a fade started by that press
  // would show as "by 1" in the third line.
  EXPECT_EQ(r.out.substr(0, 72), "res 3 row 0 fade 0 by 0\nres 4 row 0 fade 0 by 0\nres 0 row 1 fade 1 by 0\n")
      << "up and down answer at once on the value row; player 2's press on row 1 starts no fade";
  EXPECT_EQ(r.out.substr(r.out.size() - 24), "res 1 row 1 fade 1 by 0\n");
}

// Valid rows run from 0 to 6. A start at 99 falls back to row 0 and a request for 7 leaves the row
// and slide alone, while 6 is taken. Its first frame already moves the slide by 33.3 of 500 ms,
// from -1 to about -0.93, printed as -0.9.
TEST(VxMenuRun, RowsOutsideTheListAreRefused) {
  child_run r = front_run(menu_image(), "", [] {
    s32 row = 99;
    menu_frames(1, 1, &row, [](s32, s32) { front_note("start %d", D_80316244); });
    VxFrontSetMenuFlag(7);
    menu_frames(1, 1, &row, [](s32, s32) { front_note("request 7: %d slide %.1f", D_80316244, D_80316224); });
    VxFrontSetMenuFlag(6);
    menu_frames(1, 1, &row, [](s32, s32) { front_note("request 6: %d slide %.1f", D_80316244, D_80316224); });
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out, "start 0\nrequest 7: 0 slide 0.0\nrequest 6: 6 slide -0.9\n");
}

TEST(VxFrontScreens, TheMainMenuIdleTwentySecondsReturnsToTheIntro) {
  child_run r = front_run(menu_image(), "", [] {
    front_step_ms(125);
    VxModeSet(VxMainMenu);
    // The 200 frames allow 25 seconds, so a menu that never left would still end the loop and fail
    // the check. Steps of 0.125 s add up without rounding, which lets the idle time be compared as
    // exactly 20.000.
    for (s32 f = 0; f < 200 && VxModeIs(VxMainMenu); f++) front_frame(VxModeRun);
    front_note("intro %d at %d ms idle %.3f", VxModeIs(VxIntroScreen), D_8028AAD4, D_80316240);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_NE(r.out.find("intro 1 at 20375 ms idle 20.000\n"), std::string::npos) << r.out;
}

TEST(VxFrontScreens, TheIntroRunsTheDemoUntouchedAndTheMenuAfterAPress) {
  // Times fall on 125 ms frames. Untouched, frame 194 is the first past 24.2 s, at 24.250. After
  // the jump to 17.2 s, sixteen frames make exactly 2 s and the seventeenth passes it, at 19.325.
  const struct {
    const char* script;
    const char* want;
  } cases[] = {
      {"", "out at 24.250 demo 1 kind 4 menu 0\n"},  // the first frame past 24.2 s
      {"40 A\n44 -\n", "out at 19.325 demo 0 kind 0 menu 1\n"},  // jumped to the texts at 17.2 s, 2 s after
  };
  for (const auto& c : cases) {
    child_run r = front_intro_run(c.script);
    ASSERT_TRUE(r.exited(0)) << r.out;
    EXPECT_NE(r.out.find(c.want), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace HLV_NS

