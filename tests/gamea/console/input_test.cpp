// The host's side of the input: keyboard and pad states of the desktop
// programs, captures, the exit key, the app builds' bindings and touch, and
// the extras of scripted app runs (scan-code lists, pak pokes).
#include "gamea/console/hlv_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/lu_input.h"
#include "child.h"
#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_keys.h"
#include "gamea/console/hlv_script.h"
#include "gamea/console/hlv_touch.h"
#include "host/desktop.h"
#include "tests/host/fake_pad.h"

using namespace HLV_NS;

// The app layer's bindings, faked: scan code 0x2D holds A and pushes the
// stick right; a pad's A button holds B. The action bits are the test's.
static uint32_t g_actions;
void lu_player_menu(int, const uint8_t* keys, const host_pad* pad, uint16_t* buttons, int8_t* x, int8_t* y) {
  *buttons = keys[0x2D] ? 0x8000 : 0;
  *x = keys[0x2D] ? 50 : 0;
  *y = 0;
  if (pad && (pad->buttons & HOST_PAD_A)) *buttons |= 0x4000;
}
uint32_t lu_player_actions(int, const uint8_t*, const host_pad*) { return g_actions; }

namespace {

struct sample {
  u16 buttons;
  s8 x, y;
  bool operator==(const sample& o) const { return buttons == o.buttons && x == o.x && y == o.y; }
};
std::ostream& operator<<(std::ostream& os, const sample& s) {
  return os << "{0x" << std::hex << s.buttons << std::dec << ", " << int(s.x) << ", " << int(s.y) << "}";
}

// Player 1's state after the retrace's input frame.
sample player1(u32 retrace = 0) {
  // hlv_input_frame is called with the console's lock held, and the lock is released before
  // hlv_pad_get. The retrace number defaults to 0, so repeated calls are new input frames although
  // the number stays the same.
  hlv_os_lock();
  hlv_input_frame(retrace);
  hlv_os_unlock();
  hlv_cont_pad s[4];
  hlv_pad_get(s);
  return sample{s[0].buttons, s[0].x, s[0].y};
}

void key(s32 vk, s32 down) {
  hlv_os_lock();
  hlv_input_key(vk, down);
  hlv_os_unlock();
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A checked console whose one thread reads the pads after every retrace and
// notes the first retrace of each new state: both ports' samples, the keys
// down by scan code and, when g_pak is set, that file's text.
std::string g_pak, g_out, g_last;
u8 g_reader;
hlv_mq g_retrace;
u32 g_retrace_msg[1];

void reader(void*) {
  // The game's own boot does not run here, so the serial queue and its event are set up by hand
  // before the first VxPadRead.
  hlv_mq_init(&D_80272D48, &D_80272D60, 1);
  hlv_event_mq(HLV_EV_SI, &D_80272D48, 0);
  hlv_mq_init(&g_retrace, g_retrace_msg, 1);
  hlv_retrace_mq(&g_retrace, 0, 1);
  for (;;) {
    hlv_mq_recv(&g_retrace, nullptr, 1);
    VxPadRead();
    const hlv_cont_pad* s = D_8031A3E0;
    char line[160];
    snprintf(line, sizeof line, "%04x %d %d %d | %04x %d %d %d", s[0].buttons, s[0].x, s[0].y, s[0].error,
             s[1].buttons, s[1].x, s[1].y, s[1].error);
    std::string state = line;
    if (!g_pak.empty()) {
      std::string keys;
      for (s32 k = 0; k < 256; k++)
        if (hlv_input_dik()[k]) {
          snprintf(line, sizeof line, "%s%02x", keys.empty() ? "" : ",", k);
          keys += line;
        }
      state += " keys " + (keys.empty() ? std::string("-") : keys) + " pak " + slurp(g_pak);
    }
    // Only a changed state is logged, with its retrace. g_last starts empty, so the first retrace
    // gives a line, and a button held from 100 to 200 gives one line at each end.
    if (state != g_last) g_out += std::to_string(hlv_frame()) + " " + state + "\n";
    g_last = state;
  }
}

void reads_boot() {
  hlv_thread_new(&g_reader, 3, reader, nullptr, nullptr, 10);
  hlv_thread_start(&g_reader);
}

// The script and the frame limit have to be in place before the console starts. The limit must lie
// past the last change a test expects, as g_out is printed when the run ends there.
child_run run_reads(const std::string& script, s32 app, s32 frames) {
  return run_child([=] {
    setenv("HLV_CHECK", "1", 1);
    hlv_app = app;
    hlv_script_load(script.c_str());
    g_hlv.frames = frames;
    hlv_os_start(reads_boot);
    hlv_os_wait();
    fputs(g_out.c_str(), stdout);
  });
}

class HlvPadInput : public testing::Test {
 protected:
  void SetUp() override {
    // Lets SDL report the pad although the test has no focused window.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_TRUE(sdl_start(SDL_INIT_GAMECONTROLLER));
    pad.attach("Test Pad", true, false);
  }
  void TearDown() override { pad.detach(); }
  // Player 1 once SDL has taken the pad's new state.
  sample with_pad() {
    host_pad_read(nullptr);
    SDL_GameControllerUpdate();
    return player1();
  }
  FakePad pad;
};

}  // namespace

TEST(HlvInput, KeyboardButtonsAndStick) {
  hlv_app = 0;
  // X and Enter share 0x8000, so the five keys of the fourth case give just three bits, 0x9010,
  // while the six keys of the fifth give six, 0x202F. An arrow gives the full 80 on its axis, up
  // being positive.
  const struct {
    std::vector<s32> keys;
    sample want;
  } cases[] = {
      {{}, {0, 0, 0}},
      {{'X'}, {0x8000, 0, 0}},
      {{13}, {0x8000, 0, 0}},
      {{'X', 13, 'P', 'W', 'E'}, {0x9010, 0, 0}},
      {{'I', 'K', 'J', 'L', ' ', 'Q'}, {0x202F, 0, 0}},
      {{38}, {0, 0, 80}},
      {{40}, {0, 0, -80}},
      {{38, 40}, {0, 0, 80}},  // up wins
      {{39}, {0, 80, 0}},
      {{37, 39}, {0, -80, 0}},  // left wins
      {{0, 256, -1}, {0, 0, 0}},  // codes outside 1 .. 255
  };
  for (const auto& c : cases) {
    for (s32 k : c.keys) key(k, 1);
    EXPECT_EQ(player1(), c.want) << c.keys.size() << " keys";
    hlv_input_release();
  }
  key('X', 1);
  key('X', 0);
  EXPECT_EQ(player1(), (sample{0, 0, 0})) << "a released key";
  EXPECT_EQ(hlv_pads(), 1);
  hlv_cont_pad s[4];
  hlv_pad_get(s);
  EXPECT_EQ(s[1].error, 8) << "no second player on the desktop";
}

TEST_F(HlvPadInput, SticksAndButtons) {
  hlv_app = 0;
  // SDL counts down as positive and the game counts up, so y changes sign. A push of 2,700 gives
  // 0, 3,000 on both axes gives 1 and -1, a full push on one axis gives 80, and a full corner
  // gives 70 on each.
  const struct {
    int lx, ly;
    sample want;
  } sticks[] = {
      {32767, 0, {0, 80, 0}},       {0, -32768, {0, 0, 80}},     {16384, 16384, {0, 47, -47}},
      {3000, 3000, {0, 1, -1}},     {2700, 0, {0, 0, 0}},        {-32768, 32767, {0, -70, -70}},
      {8000, 0, {0, 11, 0}},        {-16384, -8192, {0, -37, 19}},
  };
  for (const auto& s : sticks) {
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, s.lx);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, s.ly);
    EXPECT_EQ(with_pad(), s.want) << s.lx << "," << s.ly;
  }
  // Centred again, because a pushed pad stick would hide the keyboard's stick in the next check.
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  key(38, 1);
  EXPECT_EQ(with_pad(), (sample{0, 0, 80})) << "a centred pad keeps the keyboard's stick";
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  EXPECT_EQ(with_pad(), (sample{0, -80, 0})) << "a pushed pad stick replaces it";
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  key(38, 0);

  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  pad.button(SDL_CONTROLLER_BUTTON_X, true);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
  // The trigger and the right stick act as buttons: six inputs give six bits and leave x and y at
  // 0.
  EXPECT_EQ(with_pad(), (sample{0x8000 | 0x0002 | 0x0800 | 0x2000 | 0x0001 | 0x0008, 0, 0}));
  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  pad.button(SDL_CONTROLLER_BUTTON_X, false);
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
  pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, 0);

  // Pad buttons bound to the stick rows push it, the later row winning.
  hlv_keys_bind(14, 1, 0);  // Stick Up: PAD A
  hlv_keys_bind(15, 1, 1);  // Stick Down: PAD B
  hlv_keys_bind(16, 1, 2);  // Stick Left: PAD X
  hlv_keys_bind(17, 1, 3);  // Stick Right: PAD Y
  for (auto b : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y})
    pad.button(b, true);
  // All four are held: Down beats Up for -80 and Right beats Left for 80, the reverse of the arrow
  // keys. The buttons are 0, so binding A and X to the stick took away the 0x8000 and 0x0002 they
  // gave before.
  EXPECT_EQ(with_pad(), (sample{0, 80, -80}));
}

TEST_F(HlvPadInput, ACaptureTakesANewPadButtonAndHoldsThePlayerUntilReleased) {
  hlv_app = 0;
  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(with_pad(), (sample{0x8000, 0, 0}));
  hlv_keys_capture(4);  // L, with PAD A held
  EXPECT_EQ(with_pad(), (sample{0, 0, 0})) << "nothing during a capture";
  EXPECT_EQ(hlv_keys_capturing(), 4) << "a button held at the start is no choice";
  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  // A frame has to see A released before the next press, or A would still count as held from the
  // start.
  with_pad();
  pad.button(SDL_CONTROLLER_BUTTON_A, true);  // released and pressed again: it counts
  pad.button(SDL_CONTROLLER_BUTTON_Y, true);
  EXPECT_EQ(with_pad(), (sample{0, 0, 0}));
  EXPECT_EQ(hlv_keys_capturing(), -1);
  char keys[32], pads[32];
  hlv_keys_labels(4, keys, sizeof keys, pads, sizeof pads);
  EXPECT_STREQ(pads, "PAD A") << "the lowest new button";
  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  key('X', 1);
  // Y is still down here, so the hold goes on and X is ignored. The frame that finds both up ends
  // it, and the next press of X arrives.
  EXPECT_EQ(with_pad(), (sample{0, 0, 0})) << "held until everything is released";
  key('X', 0);
  pad.button(SDL_CONTROLLER_BUTTON_Y, false);
  EXPECT_EQ(with_pad(), (sample{0, 0, 0}));
  key('X', 1);
  EXPECT_EQ(with_pad(), (sample{0x8000, 0, 0}));
}

TEST(HlvInput, EscapeLeavesOnlyRightAfterTheExitRowWasShown) {
  hlv_app = 0;
  EXPECT_EQ(hlv_exit_shown(), 1);
  key(27, 1);
  EXPECT_EQ(player1(), (sample{0x1000, 0, 0})) << "before any exit row Escape is Start";
  EXPECT_EQ(hlv_quit, 0);
  key(27, 0);
  // From here Escape is the exit key and no longer Start. The capture opened next takes
  // precedence, so the first Escape ends that and leaves hlv_quit at 0.
  hlv_exit_menu_frame();
  hlv_keys_capture(0);
  key(27, 1);
  EXPECT_EQ(hlv_quit, 0) << "during a capture Escape cancels it";
  EXPECT_EQ(hlv_keys_capturing(), -1);
  key(27, 0);
  EXPECT_EQ(player1(), (sample{0, 0, 0}));  // everything released: the capture's hold ends
  // One input frame has passed since the exit row was shown, which is still recent enough for
  // Escape to quit.
  key(27, 1);
  EXPECT_EQ(hlv_quit, 1);
  EXPECT_EQ(player1(), (sample{0, 0, 0})) << "the key that quit was not recorded";
  key('X', 1);
  EXPECT_EQ(player1(), (sample{0x8000, 0, 0}));
}

TEST(HlvInput, AppBuildsUseTheAppsBindingsAndTouch) {
  hlv_app = 1;
  EXPECT_EQ(hlv_exit_shown(), 0);
  hlv_input_scan(0x2D, 1);
  EXPECT_EQ(player1(), (sample{0x8000, 50, 0}));
  EXPECT_EQ(hlv_pads(), 1) << "no second pad";
  // The touch press lasts six input frames: 0x1000 joins the scan code's 0x8000 as 0x9000 for f =
  // 0 to 5, then 0x8000 remains, as the scan code is still down.
  HLV_ENTRY(touch_press)(0x1000);
  for (s32 f = 0; f < 12; f++) {
    const u16 want = f < 6 ? 0x9000 : 0x8000;
    EXPECT_EQ(player1().buttons, want) << "retrace " << f;
  }
  hlv_input_release();
  EXPECT_EQ(player1(), (sample{0, 0, 0}));

  const struct {
    const char* value;
    s32 mode;
  } prompts[] = {{nullptr, 2}, {"touch", 2}, {"pad", 1}, {"keys", 0}, {"", 0}};
  for (const auto& p : prompts) {
    if (p.value) setenv("LU_PROMPT", p.value, 1);
    else unsetenv("LU_PROMPT");
    EXPECT_EQ(hlv_input_prompt_mode(), p.mode) << (p.value ? p.value : "unset");
  }
}

TEST(HlvInput, AScriptPlaysThroughThePadReads) {
  temp_folder dir;
  const std::string script = dir.path + "/input.txt";
  // The line for 200 stands before the one for 100, yet each takes effect at its own retrace. A+B
  // is 0x8000 and 0x4000, logged as c000. Player 2 keeps START from 50 to the end, as no later p2
  // line lifts it.
  std::ofstream(script) << "200 -\n100 A+B 10 -20\np2 50 START\n";
  child_run r = run_reads(script, 0, 210);
  EXPECT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out,
            "1 0000 0 0 0 | 0000 0 0 0\n"
            "50 0000 0 0 0 | 1000 0 0 0\n"
            "100 c000 10 -20 0 | 1000 0 0 0\n"
            "200 0000 0 0 0 | 1000 0 0 0\n");
}

TEST(HlvInput, ScriptedAppRunsPlayScanCodesAndPokeThePak) {
  temp_folder dir;
  const std::string script = dir.path + "/input.txt", pak = dir.path + "/pak.bin", fresh = dir.path + "/new.bin";
  std::ofstream(script) << "5 B 0 40\n";
  std::ofstream(pak) << "old";
  std::ofstream(fresh) << "new pak";
  // Set before the fork, so the child inherits it. 10:2d/3 holds scan code 0x2D for three
  // retraces, 10 to 12; 20:1e names no length and is held for four, up to 24. The items bad and
  // 30:1ff change nothing, and 1,100 commas push 40:2d beyond what is read.
  setenv("LU_SCANS", ("10:2d/3,20:1e,bad,30:1ff," + std::string(1100, ',') + "40:2d").c_str(), 1);
  setenv("HLV_PAK_FILE", pak.c_str(), 1);
  setenv("HLV_PAK_POKE", ("15:" + fresh).c_str(), 1);
  g_pak = pak;
  // At retrace 10 the script's B and y of 40 join the scan code's A and x of 50, giving c000 50
  // 40. The run goes on to 45, so a press at 40 would show.
  child_run r = run_reads(script, 1, 45);
  EXPECT_TRUE(r.exited(0)) << r.out;
  // Scan code 0x2D is A with the stick right under the faked bindings; 0x1E
  // binds nothing; the item past the part of LU_SCANS that is read never comes.
  EXPECT_EQ(r.out,
            "1 0000 0 0 0 | 0000 0 0 8 keys - pak old\n"
            "5 4000 0 40 0 | 0000 0 0 8 keys - pak old\n"
            "10 c000 50 40 0 | 0000 0 0 8 keys 2d pak old\n"
            "13 4000 0 40 0 | 0000 0 0 8 keys - pak old\n"
            "15 4000 0 40 0 | 0000 0 0 8 keys - pak new pak\n"
            "20 4000 0 40 0 | 0000 0 0 8 keys 1e pak new pak\n"
            "24 4000 0 40 0 | 0000 0 0 8 keys - pak new pak\n");
}

TEST(HlvInput, CheatCombinationCountsThreeFreshPresses) {
  const struct {
    u32 actions;
    s32 want;
  } steps[] = {
      {0x80, 0},  {0x00, 0},  {0xE0, 0},  {0x60, 0}, {0xE0, 0}, {0xE0, 0},  // held: no new press
      {0x60, 0},  {0xE0, 1},  {0x60, 0},  {0xE0, 0},                        // a fourth press
      {0xA0, 0},  {0x60, 0},  {0xE0, 0},  {0x60, 0}, {0xE0, 0}, {0x60, 0}, {0xE0, 1},
  };
  s32 i = 0;
  // The count lives between calls, so the order of the steps matters. Bits 0x60 stay held while
  // 0x80 is pressed anew: steps 2, 4 and 7 are the three presses, and step 7 returns 1. Letting
  // 0x40 go at step 10 starts the count over, so it takes steps 12, 14 and 16 to reach the next 1.
  for (const auto& s : steps) {
    g_actions = s.actions;
    EXPECT_EQ(lu_cheat_unlock(), s.want) << "step " << i++;
  }
}
