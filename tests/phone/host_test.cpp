// The phone host: folders, the shell's layer as the window, the event queue
// and its waits, pads (touch pad 0, virtual controllers from 1), rumble,
// audio output and message boxes.
#include "phone/host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "app/vx_hooks.h"
#include "host/sdl.h"
#include "phone/screen.h"
#include "tests/gameb/platform/fresh.h"
#include "tests/host/fake_pad.h"

namespace {

// Aborts on failure because the fatal gtest assertions work only in functions returning void.
std::string temp_dir() {
  char t[] = "/tmp/phonetest.XXXXXX";
  if (!mkdtemp(t)) abort();
  return t;
}

bool is_dir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A failed assertion returns from this helper only; the calling test is marked failed but goes on.
void touch(const std::string& p) {
  FILE* f = fopen(p.c_str(), "w");
  ASSERT_NE(f, nullptr) << p;
  fclose(f);
}

double ms_since(uint64_t t0) { return double(host_ticks_ns() - t0) / 1e6; }

TEST(PhoneHost, SaveFolderIsTheDataHomeWithTheAppFolderMadeWithItsParents) {
  // Neither "deep" nor "data" exists yet, so the save folder can only appear if its parents are
  // made too.
  const std::string home = temp_dir() + "/deep/data";
  // The folder is fixed for the life of a process, so the check needs one where no other test has
  // asked for it yet.
  in_fresh_process({{"XDG_DATA_HOME", home.c_str()}}, [&] {
    host_set_app_name(nullptr, "ignored");
    EXPECT_EQ(std::string(host_save_dir()), home + "/Halvane Lustra");
    EXPECT_TRUE(is_dir(home + "/Halvane Lustra"));
    // A new name after the first request must not move the folder, or saves would split over two
    // places.
    host_set_app_name("Other", nullptr);
    EXPECT_EQ(std::string(host_save_dir()), home + "/Halvane Lustra") << "fixed at its first request";
  });
}

TEST(PhoneHost, DiscAndMusicFoldersUnderTheResources) {
  const std::string res = temp_dir();
  ASSERT_EQ(mkdir((res + "/music").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((res + "/music/cd").c_str(), 0755), 0);
  touch(res + "/music/cd/track03.flac");
  // track02 is there only as a .wav and the .flac present is another track, so neither may count
  // as the music being there.
  touch(res + "/music/cd/track02.wav");
  in_fresh_process({{"VX_RESDIR", res.c_str()}}, [&] {
    EXPECT_EQ(std::string(host_resource_dir()), res);
    EXPECT_EQ(std::string(host_cd_dir()), res + "/disc");
    EXPECT_EQ(std::string(host_game_dir()), res + "/disc");
    EXPECT_EQ(host_music_dir(), nullptr) << "no track02.flac";
    touch(res + "/music/cd/track02.flac");
    EXPECT_EQ(host_music_dir(), nullptr) << "decided once";
  });
  // The process above has already settled on "no music", so the positive case needs another one.
  in_fresh_process({{"VX_RESDIR", res.c_str()}}, [&] {
    touch(res + "/music/cd/track02.flac");  // the fresh copy reruns this test's set-up
    ASSERT_NE(host_music_dir(), nullptr);
    EXPECT_EQ(std::string(host_music_dir()), res + "/music/cd");
  });
  in_fresh_process({{"VX_RESDIR", nullptr}}, [&] { EXPECT_STREQ(host_resource_dir(), sdl_program_dir()); });
}

TEST(PhoneHost, TheWindowIsTheShellsLayer) {
  // Without a layer from the shell there is no window: the open returns 0 and the handle is null.
  EXPECT_EQ(host_window_open(640, 480, "x"), 0);
  EXPECT_EQ(host_window_visible(), 0);
  EXPECT_EQ(host_window_handle(), nullptr);
  // Only the address is compared, so any object can serve as the layer.
  int layer = 0;
  Screen::layer = &layer;
  // The size is shared with other threads under this lock, so both numbers are changed within one
  // hold and nobody reads a new width with an old height.
  host_mutex_lock(Screen::lock());
  Screen::w = 2532;
  Screen::h = 1170;
  host_mutex_unlock(Screen::lock());
  EXPECT_EQ(host_window_open(640, 480, "x"), 1);
  EXPECT_EQ(host_window_visible(), 1);
  EXPECT_EQ(host_macos_metal_layer(), &layer);
  uint32_t w = 0, h = 0;
  host_window_pixels(&w, &h);
  EXPECT_EQ(w, 2532u);
  EXPECT_EQ(h, 1170u);
  host_macos_layer_fit(&w, &h);
  EXPECT_EQ(h, 1170u);
  EXPECT_EQ(host_window_fullscreen_now(), 1);
  EXPECT_EQ(VX_NS::lu_phone(), 1);
  // The layer points at a local variable, so it is cleared before that goes out of scope.
  Screen::layer = nullptr;
}

TEST(PhoneHost, MessageBoxesAreOneLineOnStandardError) {
  testing::internal::CaptureStderr();
  host_message_box("The game's data is missing.", "Vexmoor");
  // Null title and text both print as empty, which leaves just the ": " separator and the line
  // end.
  host_message_box(nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Vexmoor: The game's data is missing.\n: \n");
}

TEST(PhoneHost, EventWaitsAndOrder) {
  host_event ev;
  uint64_t t0 = host_ticks_ns();
  EXPECT_EQ(host_poll_event(&ev, 0), 0);
  EXPECT_LT(ms_since(t0), 20.0) << "0 never waits";
  t0 = host_ticks_ns();
  EXPECT_EQ(host_poll_event(&ev, 50), 0);
  EXPECT_GE(ms_since(t0), 49.0);

  // The two events differ only in the fourth field, down: 0 for lost and 1 for gained. That is how
  // the order is told apart below.
  const host_event lost{HOST_EV_FOCUS, 0, 0, 0, 0, 0, 0, 0}, gained{HOST_EV_FOCUS, 0, 0, 1, 0, 0, 0, 0};
  phone_event_post(&lost);
  phone_event_post(&gained);
  ASSERT_EQ(host_poll_event(&ev, 0), 1);
  EXPECT_EQ(ev.down, 0);
  ASSERT_EQ(host_poll_event(&ev, 0), 1);
  EXPECT_EQ(ev.down, 1);
  EXPECT_EQ(host_poll_event(&ev, 0), 0);

  std::atomic<bool> posted{false};
  std::thread later([&] {
    host_sleep_ms(30);
    // Set before the post, so a poll woken by the event is bound to see it true. A poll that
    // returned early would see false.
    posted = true;
    phone_event_post(&gained);
  });
  // A limit of -1 waits without end, so only the post can finish this call.
  ASSERT_EQ(host_poll_event(&ev, -1), 1);
  EXPECT_TRUE(posted) << "waited until the post";
  EXPECT_EQ(ev.type, HOST_EV_FOCUS);
  later.join();
}

class PhonePads : public testing::Test {
 protected:
  void SetUp() override {
    // SDL drops controller input while the program has no focused window unless this is set, and
    // these tests open none.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_TRUE(sdl_start(SDL_INIT_GAMECONTROLLER));
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
  }
  void TearDown() override {
    while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    // Lets SDL work through the removals, so the next test starts with no controller left over.
    SDL_GameControllerUpdate();
  }
  // The first read opens the controller; SDL fills its state at the update.
  static host_pad read(int n, int* ok) {
    host_pad_read_n(n, nullptr);
    SDL_GameControllerUpdate();
    host_pad p;
    // Fills the struct with a pattern so that a field the read leaves unwritten cannot pass for a
    // zero.
    memset(&p, 0x55, sizeof p);
    *ok = host_pad_read_n(n, &p);
    return p;
  }
};

TEST_F(PhonePads, PadZeroIsTheTouchPad) {
  FakePad pad;
  pad.attach("Con", true, true);
  // The controller is pushed fully right, so if pad 0 took its values from it, lx would be 1 and
  // not 0.
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
  int ok;
  host_pad p = read(0, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(p.lx, 0.0f) << "never a controller";
  EXPECT_EQ(p.trig + p.rx + p.ry, 0.0f);
  EXPECT_EQ(p.pov, -1);
  memset(&p, 0x55, sizeof p);
  EXPECT_EQ(host_pad_read(&p), 1);
  EXPECT_EQ(p.buttons, 0u);
  EXPECT_EQ(read(1, &ok).lx, 1.0f);
  EXPECT_EQ(host_pad_can_rumble(0), 0) << "the touch pad never rumbles";
  EXPECT_EQ(host_pad_rumble(0, 1), 0);
  pad.detach();
}

TEST_F(PhonePads, ControllersFromOneWithTriggersAndNoAngle) {
  FakePad first, small, second;
  first.attach("Con", true, false);
  small.attach("Small Pad", false, true);  // not the extended layout: skipped
  second.attach("", true, false);
  second.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  // The raw axis runs from -32768 to 32767, so 6552 means (6552 + 32768) / 65535 = 0.6 of a full
  // pull.
  first.trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 6552);  // 0.6
  first.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 6552);
  first.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);  // down stays positive
  first.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  first.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  int ok;
  host_pad p = read(1, &ok);
  ASSERT_EQ(ok, 1);
  // Both triggers are pulled equally, so the shared trig axis rests at 0 while each still sets its
  // own button bit.
  EXPECT_EQ(p.trig, 0.0f);
  EXPECT_FLOAT_EQ(p.ly, 1.0f);
  EXPECT_EQ(p.buttons, uint32_t(HOST_PAD_LTRIGGER | HOST_PAD_RTRIGGER | HOST_PAD_UP | HOST_PAD_RIGHT));
  EXPECT_EQ(p.pov, -1) << "the d-pad only as bits";
  // The skipped pad takes no number, so the third one attached is pad 2. Its raw -32768 must give
  // exactly -1.
  EXPECT_EQ(read(2, &ok).lx, -1.0f);
  EXPECT_EQ(ok, 1);
  // With only two usable controllers, pad 3 reports 0 but still gets a neutral state, pov -1 and
  // the rest 0, in place of the fill pattern.
  p = read(3, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(p.pov, -1);
  EXPECT_EQ(p.lx + p.ly + p.trig + p.rx + p.ry, 0.0f);
  EXPECT_EQ(p.buttons, 0u);
  read(-1, &ok);
  EXPECT_EQ(ok, 0);

  char name[32];
  ASSERT_EQ(host_pad_name_n(0, name, sizeof name), 1);
  EXPECT_STREQ(name, "Touch");
  // Four bytes just hold "Con" and its terminator.
  ASSERT_EQ(host_pad_name_n(1, name, 4), 1);
  EXPECT_STREQ(name, "Con");
  ASSERT_EQ(host_pad_name_n(2, name, sizeof name), 1);
  EXPECT_STREQ(name, "Controller") << "a pad without a name";
  // The three failing calls below must leave the buffer alone, which the last comparison checks.
  strcpy(name, "keep");
  EXPECT_EQ(host_pad_name_n(1, name, 0), 0);
  EXPECT_EQ(host_pad_name_n(3, name, sizeof name), 0);
  EXPECT_EQ(host_pad_name_n(-1, name, sizeof name), 0);
  EXPECT_STREQ(name, "keep");
  first.detach();
  small.detach();
  second.detach();
}

TEST_F(PhonePads, RumbleOnOffAndAChangedController) {
  FakePad pad, plain;
  pad.attach("Buzz", true, true);
  plain.attach("Quiet", true, false);
  EXPECT_EQ(host_pad_can_rumble(1), 1);
  EXPECT_EQ(host_pad_can_rumble(2), 0);
  EXPECT_EQ(host_pad_can_rumble(3), 0);
  EXPECT_EQ(host_pad_rumble(1, 0), 1) << "off before any on";
  // The fake's -1 means that no rumble command has reached it. Turning off what was never on
  // succeeds without sending one.
  EXPECT_EQ(pad.low, -1) << "nothing was driven";
  EXPECT_EQ(host_pad_rumble(1, 1), 1);
  // On drives both motors at full strength.
  EXPECT_EQ(pad.low, 0xFFFF);
  EXPECT_EQ(pad.high, 0xFFFF);
  EXPECT_EQ(host_pad_rumble(1, 0), 1);
  EXPECT_EQ(pad.low, 0);
  EXPECT_EQ(host_pad_rumble(2, 1), 0) << "no haptics";
  // Left running on purpose, so the controller vanishes while its rumble is on.
  EXPECT_EQ(host_pad_rumble(1, 1), 1);
  // The controller of pad 1 goes away: the next call drops what it drove.
  pad.detach();
  // Numbers follow the attached controllers, so "Quiet" moves from 2 to 1, and having no haptics
  // it refuses.
  EXPECT_EQ(host_pad_rumble(1, 1), 0) << "pad 1 is now the quiet one";
  FakePad again;
  again.attach("Buzz 2", true, true);
  // The new controller takes number 2. Its low stays at -1, so the running state of the lost one
  // was not carried over to it.
  EXPECT_EQ(host_pad_rumble(2, 0), 1) << "a new controller: nothing to stop";
  EXPECT_EQ(again.low, -1);
  plain.detach();
  again.detach();
}

// Atomic because the callbacks count on the audio thread while the test reads.
std::atomic<int> s_first_calls{0}, s_second_calls{0};
void first_fn(float* out, int frames, void*) {
  // Each frame is two floats, so 480 frames clear 960 floats.
  memset(out, 0, sizeof(float) * 2 * size_t(frames));
  ++s_first_calls;
}
void second_fn(float* out, int frames, void*) {
  memset(out, 0, sizeof(float) * 2 * size_t(frames));
  ++s_second_calls;
}

TEST(PhoneAudio, ASecondOpenKeepsTheFirstCallback) {
  ASSERT_EQ(host_audio_open(48000, first_fn, nullptr), 1);
  // Reports success although audio is already open, but second_fn is not installed. Its counter
  // must still be 0 after the first callback has run three times.
  EXPECT_EQ(host_audio_open(44100, second_fn, nullptr), 1);
  for (int i = 0; i < 200 && s_first_calls < 3; ++i) host_sleep_ms(5);
  EXPECT_GE(s_first_calls, 3);
  EXPECT_EQ(s_second_calls, 0);
  // Shutdown closes the output, so the next open is a first one again and takes second_fn.
  host_shutdown();
  EXPECT_EQ(host_audio_open(48000, second_fn, nullptr), 1) << "closed by the shutdown";
  for (int i = 0; i < 200 && s_second_calls < 1; ++i) host_sleep_ms(5);
  EXPECT_GE(s_second_calls, 1);
  host_audio_close();
  EXPECT_EQ(host_stream_open("/no/such/track02.flac", 44100), nullptr);
}

}  // namespace
