// The test rig in process: a loop calling the frame hook as game B's
// application frame does, with the keys and window messages it delivers.
#include "app/vx_rig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/vx_hooks.h"
#include "gameb/frontend/nav.h"
#include "gameb/platform/datalift.h"
#include "gameb/platform/input.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/sound.h"
#include "gameb/platform/timing.h"
#include "gameb/platform/window.h"
#include "host/host.h"
#include "tests/gameb/platform/fresh.h"
#include "tests/gameb/platform/run.h"
#include "tests/fixtures/file_bytes.h"

using namespace VX_NS;

namespace {

// Checks the rig's script commands, waits, pacing, dumps and save fixtures by calling its
// functions directly. frames steps plat_app_frame and after each call drains the window queue into
// g_seen, stamped with the rig's frame number, for the tests to search. The rig keeps its state in
// globals such as g_vxRig, so tests that run frames do it in a fresh process with their own
// environment. There the first frame is number 1, and g_vxRig.pc counts the commands already
// finished. Tests of single helpers run in the test process itself.
struct Seen {
  uint64_t frame;
  uint32_t message;
  uint64_t wparam;
  uint32_t scan;
};
// Nothing empties this list. That works because frames is called only inside fresh processes, so
// one test's messages don't reach another.
std::vector<Seen> g_seen;

int64_t quiet_proc(VxOsWindow*, uint32_t, uint64_t, uint64_t) { return 0; }

void take_messages() {
  static VxOsWindow* w = vx_os_window_open(quiet_proc, 0, 0, "rig");
  (void)w;
  VxOsMessage m;
  // WM_QUIT ends the loop before vx_os_get is called for it, so it is not recorded.
  while (vx_os_peek(&m) && m.message != WM_QUIT) {
    vx_os_get(&m);
    // Bits 16 to 23 of lparam hold the scan code; the mask drops the flag bits above them, such as
    // the extended-key bit 24.
    g_seen.push_back(Seen{g_vxRig.frame, m.message, m.wparam, uint32_t(m.lparam >> 16) & 0xFF});
  }
}

// Runs n frames, collecting what each delivered.
void frames(int n) {
  // Opens the window before the first frame sends anything, and takes messages left from earlier
  // so that they are not counted as that frame's.
  take_messages();
  for (int i = 0; i < n; ++i) {
    plat_app_frame();
    take_messages();
  }
}

std::string s_dir;
std::string temp_dir() {
  // Made on first use and then shared by the tests of this process, so file names inside it must
  // not clash. script reuses one name, s.txt, and a second call replaces the first text.
  if (s_dir.empty()) s_dir = make_temp_dir();
  return s_dir;
}
std::string script(const char* text) {
  std::string path = temp_dir() + "/s.txt";
  write_file(path, text, strlen(text));
  return path;
}

bool has(uint64_t frame, uint32_t message, uint64_t wparam) {
  for (const Seen& s : g_seen)
    if (s.frame == frame && s.message == message && s.wparam == wparam) return true;
  return false;
}

VxMouseState mouse_read() {
  // The device is created once and kept for later reads. Motion is not a running total: a read
  // after the corner move gives -100000 and the one after the next frame gives 5.
  static VxInDevice* d = [] {
    uint8_t guid[16] = {0x60, 0x2B, 0x1D, 0x6F};
    VxInDevice* dev = nullptr;
    vx_in_create(guid, &dev);
    return dev;
  }();
  VxMouseState m{};
  vx_in_state(d, sizeof m, &m);
  return m;
}

// Starts the script in a fresh process: set env, then run body.
void with_script(const char* text, const std::function<void()>& body) {
  // Both strings must be named variables: the environment list holds only their c_str pointers,
  // which have to stay valid until the call returns.
  std::string path = script(text);
  std::string shots = temp_dir() + "/shots";
  in_fresh_process({{"VX_SCRIPT", path.c_str()}, {"VX_SHOTS", shots.c_str()}}, body);
}
void expect_script_exit(const char* text, int status, const char* pattern, const std::function<void()>& before = [] {}) {
  std::string path = script(text);
  std::string shots = temp_dir() + "/shots";
  expect_exit_status(
      {{"VX_SCRIPT", path.c_str()}, {"VX_SHOTS", shots.c_str()}},
      [&] {
        before();
        // Twenty frames are more than the longest limit used with this helper, 3 frames. A script
        // that fails to end the process falls out of the loop and misses the expected status.
        frames(20);
      },
      status, pattern);
}

TEST(Rig, PressSendsTheKeyAndItsCharacterAndReleasesTwoFramesLater) {
  with_script("press a\nmark\n", [] {
    testing::internal::CaptureStderr();
    frames(4);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(has(1, WM_KEYDOWN, 65));
    // The key messages carry the virtual key, 65 for the A key, while WM_CHAR carries the
    // character, 97 for a small a.
    EXPECT_TRUE(has(1, WM_CHAR, 97));
    EXPECT_TRUE(has(3, WM_KEYUP, 65));
    EXPECT_FALSE(has(2, WM_KEYUP, 65));
    for (const Seen& s : g_seen) {
      if (s.message == WM_KEYDOWN) {
        EXPECT_EQ(s.scan, 30u);
      }
    }
    EXPECT_NE(err.find("script: frame 1: press a\n"), std::string::npos) << err;
    // A press holds the script until the frame after its release: down in 1, up in 3, next command
    // in 4.
    EXPECT_NE(err.find("script: frame 4: mark\n"), std::string::npos) << err;
    EXPECT_EQ(g_vxRig.pc, 2);
  });
}

TEST(Rig, HoldReleaseMouseAndClick) {
  with_script("hold UP\nrelease up\nmouse 5 -7\nclick 1\npoint 1 1\n", [] {
    frames(1);
    // hold and release take no time of their own, so both run in frame 1 and the mouse command
    // begins in that frame too. Key names match in either case.
    EXPECT_TRUE(has(1, WM_KEYDOWN, 38));
    EXPECT_TRUE(has(1, WM_KEYUP, 38));
    // The push is far larger than the 640 wide screen, so the pointer ends at the edge wherever it
    // was. The move of 5, -7 in the next frame then starts from a known place.
    EXPECT_EQ(mouse_read().dx, -100000) << "first the pointer goes to the corner";
    frames(1);
    VxMouseState m = mouse_read();
    EXPECT_EQ(m.dx, 5);
    EXPECT_EQ(m.dy, -7);
    frames(1);
    EXPECT_EQ(g_vxRig.pc, 3) << "no command the frame after the move";
    frames(1);
    EXPECT_EQ(g_vxRig.pc, 4) << "the click runs two frames after the move";
    EXPECT_EQ(mouse_read().buttons[0], 0x80);
    frames(1);
    EXPECT_EQ(mouse_read().buttons[0], 0) << "released after one frame";
    EXPECT_EQ(g_vxRig.pc, 4);
    frames(1);
    // The button goes down in frame 4 and up in frame 5, so point begins in frame 6. It is still
    // unfinished there, which leaves pc at 4.
    EXPECT_EQ(g_vxRig.pc, 4) << "the point command waits its first frame";
  });
}

TEST(Rig, AFullReleaseQueueKeepsTheKeyDown) {
  with_script("press a\n", [] {
    // The queue is filled with releases of another key that do not fall due in the six frames run.
    // The press of a then finds no slot for its own release: the key still goes down, no key-up
    // follows and the count must not pass VX_RELEASES.
    g_vxRig.nrel = VX_RELEASES;
    for (VxScriptRelease& r : g_vxRig.rel) r = VxScriptRelease{1000000, 66, 48, 0};
    frames(6);
    EXPECT_TRUE(has(1, WM_KEYDOWN, 65));
    for (const Seen& s : g_seen) EXPECT_NE(s.message, uint32_t(WM_KEYUP)) << s.frame;
    EXPECT_EQ(g_vxRig.nrel, VX_RELEASES);
  });
}

TEST(Rig, KeyNames) {
  const struct {
    const char* name;
    int32_t vk, scan;
  } cases[] = {{"F10", 121, 68}, {"RCTRL", 163, 157}, {"0", 48, 11}, {"9", 57, 10}, {"m", 77, 50},
               {"Q", 81, 16},    {"l", 76, 38},       {"esc", 27, 1}, {"Return", 13, 28}, {"pgdn", 34, 209}};
  // Names match in either case, and some keys have short forms such as esc. Scan codes of extended
  // keys have 128 added: RCTRL is 29 + 128 = 157 and PGDN is 81 + 128 = 209.
  for (const auto& c : cases) {
    int32_t vk = 0, scan = 0;
    ASSERT_TRUE(plat_script_key_code(c.name, &vk, &scan)) << c.name;
    EXPECT_EQ(vk, c.vk) << c.name;
    EXPECT_EQ(scan, c.scan) << c.name;
  }
  int32_t vk = 0, scan = 0;
  // Function keys stop at F10 and start at F1, and a name of one character must be a letter or a
  // digit.
  for (const char* bad : {"F11", "", "ab", "-", "F0"}) EXPECT_FALSE(plat_script_key_code(bad, &vk, &scan)) << bad;
}

TEST(Rig, BadKeysAndCommandsEndWithStatusTwoAndTheirLines) {
  // Blank and comment lines count towards the reported number, so the message matches what an
  // editor shows. Status 2 means a script that cannot be run; a wait that times out gives 3
  // instead.
  expect_script_exit("mark\n\npress F11\n", 2, "script line 3: unknown key F11\n");
  expect_script_exit("# nothing\nfly away\n", 2, "script line 2: 'fly' is not supported by this host yet\n");
  expect_script_exit("wait 0x100A7514\n", 2, "script line 1: wait takes 3 arguments\n");
  expect_exit_status({{"VX_SCRIPT", "/no/such/script.txt"}}, [] { frames(1); }, 2,
                     "script: cannot open /no/such/script.txt\n");
}

TEST(Rig, WaitsCompareUnsignedHexadecimalAndOctalValues) {
  with_script(
      "wait 0x100A7514 == 01200\nwait 0x100A7514 == 0x280\nwaitb 0x100A7514 == 128\nwait 0x100A7518 > 5\n"
      "mark\n",
      [] {
        // 640 is 0x280 and octal 01200. waitb reads only the byte at the address, the low one on a
        // little-endian machine: 0x80, or 128.
        VxGbiRectG_A7514 = 640;
        VxGbiRectG_A7518 = -1;  // 0xFFFFFFFF: above 5 when unsigned
        frames(1);
        EXPECT_EQ(g_vxRig.pc, 5) << "every wait held in the first frame";
      });
  with_script("wait 0x100A7514 >= 700 100\nmark\n", [] {
    VxGbiRectG_A7514 = 640;
    frames(3);
    // An unmet wait leaves pc where it is and is tried again in the next frame. Once it holds,
    // mark runs in the same frame, so pc goes from 0 to 2.
    EXPECT_EQ(g_vxRig.pc, 0);
    VxGbiRectG_A7514 = 700;
    frames(1);
    EXPECT_EQ(g_vxRig.pc, 2);
  });
}

TEST(Rig, WaitsTimeOutOrRefuseUnreadableAddresses) {
  // An operator that never holds: the wait begins at frame 1 and gives up
  // when more than 2 frames have passed.
  expect_script_exit("wait 0x100A7514 =< 1000 2\n", 3, "script line 1 timed out\n");
  expect_script_exit("wait 0x20000000 == 0\n", 2, "script: 0x20000000 is not an address this build can read\n");
  // A pointer variable holds a pointer, not bytes.
  expect_script_exit("waitb 0x100A7520 == 0\n", 2, "script: 0x100A7520 is not an address this build can read\n");
  // A wait on a pointer variable compares the release address of what it points to, be it a
  // function or a variable. Script addresses step by 4 for each pointer, so elements 1 and 2 of
  // the table at 0x100A7520 are at 0x100A7524 and 0x100A7528, whatever the pointer size here.
  with_script("wait 0x100A7524 == 0x10006460\nwait 0x100A7528 == 0x100A7518\nmark\n", [] {
    s_apfnAppState[1] = reinterpret_cast<VxAppStateFn>(&FUN_10006460);
    s_apfnAppState[2] = reinterpret_cast<VxAppStateFn>(&VxGbiRectG_A7518);
    frames(1);
    EXPECT_EQ(g_vxRig.pc, 3);
  });
}

TEST(Rig, ReleaseAddressesInsideOneEntryOnly) {
  EXPECT_EQ(plat_script_orig(0x100A7514, 4), &VxGbiRectG_A7514);
  // Three bytes from offset 1 end exactly where the four-byte variable ends, so this is the
  // longest read allowed from there.
  EXPECT_EQ(plat_script_orig(0x100A7515, 3), reinterpret_cast<uint8_t*>(&VxGbiRectG_A7514) + 1);
  EXPECT_EQ(plat_script_orig(0x100A7516, 4), nullptr) << "straddles two variables";
  EXPECT_EQ(plat_script_orig(0x10076FFE, 4), nullptr) << "straddles the first entry's start";
  // 0xFFFFFFFE + 4 is 2 in 32 bits, so a test of the end address alone would take this range for
  // one that ends below the table.
  EXPECT_EQ(plat_script_orig(0xFFFFFFFE, 4), nullptr) << "the end wraps in 32 bits";
  EXPECT_EQ(plat_script_orig(0xFFFFFFFF, 0xFFFFFFFF), nullptr);
}

TEST(Rig, PointerVariablesGiveTheReleaseAddressOfTheirTarget) {
  VxAppStateFn saved = s_apfnAppState[0];
  uint32_t v = 77;
  int32_t local = 0;
  const struct {
    VxAppStateFn target;
    uint32_t want;
  } cases[] = {
      {nullptr, 0},
      {reinterpret_cast<VxAppStateFn>(&FUN_10006460), 0x10006460},
      {reinterpret_cast<VxAppStateFn>(reinterpret_cast<uint8_t*>(g_aVxErrorBox) + 8), 0x100A7540},
      {reinterpret_cast<VxAppStateFn>(&local), 0},
  };
  for (const auto& c : cases) {
    s_apfnAppState[0] = c.target;
    // Set again before each case so that a result of 0 can be told from a value that was not
    // written.
    v = 77;
    // The return value says whether the address is a pointer variable, and v says where it points.
    // A null pointer and an unknown target therefore both return 1 with v at 0. A target inside a
    // known variable keeps its offset, here 8.
    EXPECT_EQ(plat_script_orig_ptr(0x100A7520, &v), 1);
    EXPECT_EQ(v, c.want);
  }
  s_apfnAppState[0] = saved;
  EXPECT_EQ(plat_script_orig_ptr(0x100A7514, &v), 0) << "a plain variable";
  EXPECT_EQ(plat_script_orig_ptr(0x100A7522, &v), 0) << "inside a pointer";
  EXPECT_EQ(plat_orig_fn(reinterpret_cast<VxFnAddr>(&FUN_10006460)), 0x10006460u);
  EXPECT_EQ(plat_orig_fn(nullptr), 0u);
  EXPECT_EQ(plat_orig_fn(reinterpret_cast<VxFnAddr>(&take_messages)), 0u);
}

TEST(Rig, TextCaptureKeepsTheLastFrame) {
  g_vxTextNow.count = 0;
  plat_text_emit("RACE OVER");
  plat_text_emit(nullptr);
  std::string long_text(200, 'x');
  plat_text_emit(long_text.c_str());
  // The null text is skipped, so three calls give two entries.
  EXPECT_EQ(g_vxTextNow.count, 2);
  EXPECT_FALSE(plat_script_text_seen("race_over")) << "only after the swap";
  plat_text_swap();
  EXPECT_EQ(g_vxTextNow.count, 0);
  // The search takes part of a text in either case, and an underscore stands for a space because
  // script arguments are split at spaces. Without the underscore, raceover does not match.
  EXPECT_TRUE(plat_script_text_seen("race_over"));
  EXPECT_TRUE(plat_script_text_seen("Race_O"));
  EXPECT_FALSE(plat_script_text_seen("raceover"));
  // The 200 characters are cut to 95, and the rest is dropped.
  EXPECT_EQ(strlen(g_vxTextLast.text[1]), 95u);
  for (int i = 0; i < 300; ++i) plat_text_emit(i == 256 ? "LATE" : "early");
  EXPECT_EQ(g_vxTextNow.count, VX_TEXTS);
  plat_text_swap();
  EXPECT_FALSE(plat_script_text_seen("late")) << "the 257th text is dropped";
  // A swap with nothing emitted empties the last frame's list, so old text cannot satisfy a later
  // waittext.
  plat_text_swap();
  EXPECT_EQ(g_vxTextLast.count, 0);
}

TEST(Rig, WaitTextAndTheTextLog) {
  with_script("waittext race_over 5\ntext\nmark\n", [] {
    frames(2);
    EXPECT_EQ(g_vxRig.pc, 0);
    // The match may start inside a text, so the leading %ry does not hinder it. The log line
    // prints the text with that code still in it.
    plat_text_emit("%ryRACE OVER");
    plat_text_emit("2nd");
    plat_text_swap();
    testing::internal::CaptureStderr();
    frames(1);
    const std::string err = testing::internal::GetCapturedStderr();
    // The text is found in frame 3, within the limit of 5, and the text and mark commands follow
    // in that same frame.
    EXPECT_EQ(g_vxRig.pc, 3);
    EXPECT_NE(err.find("script: frame 3 text: %ryRACE OVER | 2nd |\n"), std::string::npos) << err;
  });
  expect_script_exit("waittext Nope 3\n", 3, "script line 1: text 'Nope' never drawn\n");
}

TEST(Rig, WithoutAScriptNoClockPacingOrAudioFrame) {
  std::string log = temp_dir() + "/audio.log";
  in_fresh_process({{"VX_SCRIPT", nullptr}, {"VX_FPS", "30"}, {"VX_VCLOCK", "1"}, {"VX_VCLOCK_IMPORTS", "1"},
                    {"VX_AUDIOLOG", log.c_str()}},
                   [&] {
                     plat_mark_main_thread();
                     ASSERT_TRUE(plat_audio_start());
                     static int sleeps;
                     // The hook is a plain function pointer, so the lambda can capture nothing and
                     // the counter has to be static.
                     g_vxRig.sleep_ms = [](uint32_t) { ++sleeps; };
                     const uint32_t t0 = plat_time_ms();
                     frames(5);
                     // The clock is virtual and stands still here: without a script the frame hook
                     // does not move it on, though the environment asks for a virtual clock and a
                     // frame rate.
                     EXPECT_EQ(plat_time_ms(), t0);
                     EXPECT_EQ(sleeps, 0);
                     std::ifstream in(log);
                     std::string line;
                     EXPECT_FALSE(std::getline(in, line)) << line;
                   });
  // The long sleep keeps the script active through the three frames, so each one advances the
  // clock and writes one line to the audio log.
  std::string path = script("sleep 100\n");
  in_fresh_process({{"VX_SCRIPT", path.c_str()}, {"VX_VCLOCK", "1"}, {"VX_VCLOCK_IMPORTS", "1"},
                    {"VX_AUDIOLOG", log.c_str()}},
                   [&] {
                     plat_mark_main_thread();
                     ASSERT_TRUE(plat_audio_start());
                     const uint32_t t0 = plat_time_ms();
                     frames(3);
                     EXPECT_EQ(plat_time_ms(), t0 + 100) << "33, 33 and 34 ms";
                     std::ifstream in(log);
                     int lines = 0;
                     for (std::string line; std::getline(in, line);) ++lines;
                     EXPECT_EQ(lines, 3);
                   });
}

uint64_t s_now;
std::vector<uint32_t> s_slept;
uint64_t fake_clock() { return s_now; }
// Records the request and moves the fake clock on by exactly that time, in nanoseconds. The pacing
// thus sees a perfect sleep and the test does not really wait.
void fake_sleep(uint32_t ms) {
  s_slept.push_back(ms);
  s_now += uint64_t(ms) * 1000000u;
}

TEST(Rig, PacingSleepsToEachDeadlineAndCatchesUpAfterALateFrame) {
  std::string path = script("sleep 1000\n");
  in_fresh_process({{"VX_SCRIPT", path.c_str()}, {"VX_FPS", "50"}}, [] {
    s_now = 5000000000ull;
    g_vxRig.clock_ns = fake_clock;
    g_vxRig.sleep_ms = fake_sleep;
    frames(2);
    s_now += 3000000;  // 3 ms of work
    frames(1);
    // The deadlines stay on their 20 ms grid and are not moved by a late frame. The lost time is
    // made up by frames that do not sleep, until a deadline lies ahead again.
    s_now += 45000000;  // a frame 45 ms late
    frames(1);
    s_now += 5000000;
    frames(2);
    // Deadlines 20, 40 and 60 (17 after 3 ms of work); 80 and 100 already
    // past at 105 and 110; 120 is 10 ahead.
    const std::vector<uint32_t> want{20, 20, 17, 10};
    EXPECT_EQ(s_slept, want);
  });
}

TEST(Rig, TraceWindowAndItsFrameLines) {
  in_fresh_process({{"VX_TRACE_FRAMES", "2:3"}, {"VX_SCRIPT", nullptr}}, [] {
    testing::internal::CaptureStderr();
    std::vector<int32_t> on;
    for (int i = 0; i < 5; ++i) {
      plat_app_frame();
      on.push_back(g_plat_tracing);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(on, (std::vector<int32_t>{0, 1, 1, 0, 0}));
    // A line is written when tracing switches, not for each traced frame: on at 2, and off at 4,
    // the first frame after the window.
    EXPECT_EQ(err, "== frame 2\n== frame 4\n");
  });
}

TEST(Rig, DumpsHoldTheMappedVariablesAtTheirOffsets) {
  std::string dir = temp_dir() + "/every";
  ASSERT_TRUE(host_mkdir(dir.c_str()));
  std::string once = temp_dir() + "/once.bin";
  std::string every = "2:" + dir;
  // VX_DUMP takes one frame number and a file, and VX_DUMP_EVERY an interval and a folder. Over
  // four frames that gives once.bin at frame 3 and files named after frames 2 and 4. Only the
  // single dump reports on stderr.
  in_fresh_process({{"VX_DUMP", ("3:" + once).c_str()}, {"VX_DUMP_EVERY", every.c_str()}, {"VX_SCRIPT", nullptr}},
                   [&] {
                     VxGbiRectG_A7514 = 640;
                     testing::internal::CaptureStderr();
                     for (int i = 0; i < 4; ++i) plat_app_frame();
                     const std::string err = testing::internal::GetCapturedStderr();
                     EXPECT_EQ(err, "dump: frame 3 -> " + once + "\n");
                     std::vector<uint8_t> img = file_bytes(once);
                     ASSERT_EQ(img.size(), 25661440u);
                     uint32_t v;
                     memcpy(&v, &img[0x30514], 4);
                     EXPECT_EQ(v, 640u);
                     EXPECT_EQ(file_bytes(dir + "/000002.bin").size(), 25661440u);
                     EXPECT_EQ(file_bytes(dir + "/000004.bin").size(), 25661440u);
                     EXPECT_EQ(access((dir + "/000003.bin").c_str(), F_OK), -1);
                     EXPECT_EQ(access((once + ".tmp~").c_str(), F_OK), -1);
                   });
}

TEST(Rig, DumpLeavesOutEntriesNotWhollyInside) {
  uint8_t a[4] = {1, 2, 3, 4}, b[8] = {5, 5, 5, 5, 5, 5, 5, 5}, c[4] = {9, 9, 9, 9};
  // The image covers 0x10077000 up to 0x118F0000, so 0x10077010 lands at offset 0x10 and the four
  // bytes at 0x118EFFFC fill its end. 0xFFFFFFFC + 8 wraps to 4 in 32 bits and must not pass as
  // inside. The last entry ends the table, since no count is passed.
  const VxDumpMapEntry map[] = {{0x10076FFE, b, 8}, {0x10077010, a, 4}, {0x118EFFFC, c, 4}, {0x118EFFFE, b, 4},
                                {0xFFFFFFFC, b, 8}, {0, nullptr, 0}};
  std::vector<uint8_t> img(VX_DUMP_SIZE, 0);
  plat_dump_fill(img.data(), map);
  EXPECT_EQ(img[0], 0) << "straddles the start";
  EXPECT_EQ(img[0x10], 1);
  EXPECT_EQ(img[0x13], 4);
  EXPECT_EQ(img[VX_DUMP_SIZE - 4], 9);
  EXPECT_EQ(img[VX_DUMP_SIZE - 1], 9) << "the one straddling the end is left out";
}

TEST(Rig, FixturesAreCopiedFlatIntoTheSaveFolder) {
  std::string root = temp_dir();
  std::string src = root + "/tools/vexmoor/vxbox_saves/two/c/vexmoor";
  for (const char* d : {"/tools", "/tools/vexmoor", "/tools/vexmoor/vxbox_saves", "/tools/vexmoor/vxbox_saves/two",
                        "/tools/vexmoor/vxbox_saves/two/c", "/tools/vexmoor/vxbox_saves/two/c/vexmoor"})
    ASSERT_TRUE(host_mkdir((root + d).c_str()));
  ASSERT_TRUE(host_mkdir((src + "/Save").c_str()));
  ASSERT_TRUE(host_mkdir((src + "/.git").c_str()));
  write_file(src + "/Vexmoor.CFG", "cfg", 3);
  write_file(src + "/Save/Slot1.DAT", "slot", 4);
  write_file(src + "/.hidden", "h", 1);
  write_file(src + "/.git/x", "g", 1);
  std::string save = root + "/save";
  ASSERT_TRUE(host_mkdir(save.c_str()));
  // files takes the name of a folder under vxbox_saves. The line without a name and the peer line
  // add nothing to the save folder.
  std::string path = script("files two\nfiles\npeer x\n");
  in_fresh_process({{"VX_SCRIPT", path.c_str()}, {"VX_SAVEDIR", save.c_str()}}, [&] {
    // The fixture path is relative to the working folder, so the process has to stand in the root
    // that holds tools.
    ASSERT_EQ(chdir(root.c_str()), 0);
    host_init(0, nullptr);
    testing::internal::CaptureStderr();
    plat_script_files();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("script: fixture tools/vexmoor/vxbox_saves/two/c/vexmoor/Save/Slot1.DAT -> " + save +
                       "/save_slot1.dat\n"),
              std::string::npos)
        << err;
    host_dir d = host_dir_open(save.c_str());
    std::vector<std::string> names;
    while (const char* n = host_dir_next(d, nullptr, nullptr))
      if (n[0] != '.') names.push_back(n);
    host_dir_close(d);
    // A folder lists its names in no fixed order. In the copies, the subfolder is joined to the
    // name with an underscore and capitals become small: Save/Slot1.DAT becomes save_slot1.dat.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"save_slot1.dat", "vexmoor.cfg"}));
    EXPECT_EQ(file_bytes(save + "/save_slot1.dat"), (std::vector<uint8_t>{'s', 'l', 'o', 't'}));
  });
}

TEST(Rig, ScriptLinesAreCutToTheirRecords) {
  VxScriptCmd c;
  EXPECT_FALSE(plat_script_split("   # only a comment", 3, &c));
  EXPECT_FALSE(plat_script_split("\r\n", 3, &c));
  // A tab parts words as a space does, and # ends the line even in the middle of a word, so the
  // second argument is 4.
  ASSERT_TRUE(plat_script_split("press\tRETURN 4#comment", 7, &c));
  EXPECT_STREQ(c.name, "press");
  EXPECT_EQ(c.nargs, 2);
  EXPECT_STREQ(c.args[1], "4");
  EXPECT_EQ(c.line, 7);
  std::string longword(100, 'w');
  std::string line = longword + " " + longword + " a b c d e f";
  ASSERT_TRUE(plat_script_split(line.c_str(), 1, &c));
  // Each word is cut to its own field, 15 characters for the name and 63 for an argument. The rest
  // of a long word is dropped and does not spill into the next argument.
  EXPECT_EQ(strlen(c.name), 15u);
  EXPECT_EQ(strlen(c.args[0]), 63u);
  EXPECT_EQ(c.nargs, 4) << "words past the fourth argument are left out";
  EXPECT_STREQ(c.args[3], "c");

  // A line past 511 characters is cut, and the next line keeps its number.
  std::string text = "mark " + std::string(600, 'y') + "\n\nsleep 2\n";
  FILE* f = fmemopen(text.data(), text.size(), "r");
  VxScriptProg prog{};
  ASSERT_TRUE(plat_script_read(f, &prog));
  fclose(f);
  ASSERT_EQ(prog.count, 2);
  EXPECT_STREQ(prog.cmd[0].name, "mark");
  // The long line is 1 and the blank one is 2, so sleep is 3. The cut tail is neither a command
  // nor a line of its own.
  EXPECT_EQ(prog.cmd[1].line, 3);
  EXPECT_STREQ(prog.cmd[1].name, "sleep");
  plat_script_prog_free(&prog);
}

TEST(Rig, GameCursorIsTheMenuPointer) {
  int32_t x = 5, y = 6;
  VxMenuPointerRec* saved = g_pVxAA2E80;
  g_pVxAA2E80 = nullptr;
  // Without a pointer record the call returns 0 and leaves the caller's values alone.
  EXPECT_EQ(plat_game_cursor(&x, &y), 0);
  EXPECT_EQ(x, 5);
  VxMenuPointerRec rec{};
  rec.x = 320;
  rec.y = -4;
  g_pVxAA2E80 = &rec;
  EXPECT_EQ(plat_game_cursor(&x, &y), 1);
  EXPECT_EQ(x, 320);
  // The position is passed on as it stands, with no clipping to the screen.
  EXPECT_EQ(y, -4);
  g_pVxAA2E80 = saved;
}

}  // namespace
