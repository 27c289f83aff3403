// The message ring, quit handling, timers, key state and event translation.
#include "gameb/platform/window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "gameb/platform/input.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/placeholder.h"
#include "tests/gameb/platform/fresh.h"

using namespace VX_NS;

namespace {

// Checks how host events, posts and timers become window messages, and how quit, focus and key
// state behave around them. plat_deliver, vx_os_post and plat_pump put messages into one ring,
// which the tests empty with vx_os_peek and vx_os_get. Opening and showing a window call its
// procedure directly, so those messages land in this vector instead. The ring, the main window and
// the key tables belong to the process: tests either drain first or run in a fresh process.
std::vector<VxOsMessage> g_seen;

int64_t recording_proc(VxOsWindow*, uint32_t message, uint64_t wparam, uint64_t lparam) {
  g_seen.push_back(VxOsMessage{nullptr, message, wparam, lparam, 0, {0, 0}});
  // Close goes on to the default procedure, which sets the quit code. Returning 0 for the rest
  // also accepts WM_CREATE, which a result of -1 would refuse.
  return message == WM_CLOSE ? vx_os_default_proc(nullptr, message, wparam, lparam) : 0;
}

// The main window of this process: the first window opened.
VxOsWindow* main_window() {
  // The static opens the window once per process, however many tests ask for it. A size of 0 by 0
  // gives pointer units of 640 by 480.
  static VxOsWindow* w = vx_os_window_open(recording_proc, 0, 0, "test");
  return w;
}

// Empties the ring and forgets a pending quit.
void drain() {
  // The window is opened before the clear at the end, so its create message does not stay in the
  // record.
  main_window();
  VxOsMessage m;
  while (vx_os_peek(&m)) vx_os_get(&m);
  g_seen.clear();
}

std::vector<VxOsMessage> take_all() {
  std::vector<VxOsMessage> out;
  VxOsMessage m;
  // A pending quit is seen by every peek until a get takes it, so the loop has to stop there. The
  // quit is left for the caller.
  while (vx_os_peek(&m) && m.message != WM_QUIT) {
    vx_os_get(&m);
    out.push_back(m);
  }
  return out;
}

host_event key(int vk, int scan, int down) { return host_event{HOST_EV_KEY, vk, scan, down, 0, 0, 0, 0}; }

TEST(Window, FirstWindowIsMainAndGetsCreateThenShowSequence) {
  in_fresh_process({}, [] {
    VxOsWindow* w = main_window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(vx_os_window_valid(w));
    int32_t uw = 0, uh = 0;
    plat_pointer_units(&uw, &uh);
    EXPECT_EQ(uw, 640);
    EXPECT_EQ(uh, 480);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, uint32_t(WM_CREATE));
    EXPECT_EQ(vx_os_active_window(), nullptr);
    g_seen.clear();
    // The window is still hidden, so hiding it changes nothing and sends no messages.
    EXPECT_EQ(vx_os_window_show(w, 0), 1);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(vx_os_window_show(w, 1), 1);
    std::vector<uint32_t> order;
    for (const VxOsMessage& m : g_seen) order.push_back(m.message);
    EXPECT_EQ(order, (std::vector<uint32_t>{WM_SHOWWINDOW, WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(vx_os_active_window(), w);
    g_seen.clear();
    EXPECT_EQ(vx_os_window_show(w, 1), 1);  // already shown
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(vx_os_window_show(nullptr, 1), 0);
  });
}

int64_t refuses(VxOsWindow*, uint32_t message, uint64_t, uint64_t) { return message == WM_CREATE ? -1 : 0; }

TEST(Window, RefusedCreateLeavesNoMainWindow) {
  in_fresh_process({}, [] {
    EXPECT_EQ(vx_os_window_open(refuses, 800, 600, "x"), nullptr);
    // The refused window must not keep the place of the main window: the pointer units follow this
    // second one.
    VxOsWindow* w = vx_os_window_open(recording_proc, 320, 200, "y");
    ASSERT_NE(w, nullptr);
    int32_t uw = 0, uh = 0;
    plat_pointer_units(&uw, &uh);
    EXPECT_EQ(uw, 320);
    EXPECT_EQ(uh, 200);
  });
}

TEST(Window, RingHolds511AndDropsTheRest) {
  drain();
  VxOsWindow* w = main_window();
  // A post returns 1 even when the ring is full and the message is dropped, so the caller cannot
  // tell. The first 511 are kept in order and the last 9 are lost.
  for (int i = 0; i < 520; ++i) EXPECT_EQ(vx_os_post(w, 0x400, uint64_t(i), 0), 1);
  std::vector<VxOsMessage> got = take_all();
  ASSERT_EQ(got.size(), 511u);
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].wparam, i);
  EXPECT_EQ(vx_os_post(w, 0x400, 1, 0), 1);  // room again after the gets
  EXPECT_EQ(take_all().size(), 1u);
}

TEST(Window, PostsFromSeveralThreadsKeepEachThreadsOrder) {
  drain();
  VxOsWindow* w = main_window();
  constexpr int kThreads = 4, kEach = 100;
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; ++t)
    ts.emplace_back([w, t] {
      // wparam names the thread and lparam counts its posts. The 400 posts in total fit in the
      // ring even if nothing is taken meanwhile; a dropped one would leave the loop below waiting
      // for ever.
      for (int i = 0; i < kEach; ++i) vx_os_post(w, 0x500, uint64_t(t), uint64_t(i));
    });
  // The game thread takes messages while the others post.
  std::vector<VxOsMessage> got;
  while (got.size() < kThreads * kEach) {
    std::vector<VxOsMessage> some = take_all();
    got.insert(got.end(), some.begin(), some.end());
  }
  for (auto& t : ts) t.join();
  int next[kThreads] = {};
  for (const VxOsMessage& m : got) {
    // The thread number indexes next below, so a bad one has to stop the test here.
    ASSERT_LT(m.wparam, uint64_t(kThreads));
    // Threads may interleave freely; what has to hold is that each thread's own count rises by
    // one.
    EXPECT_EQ(m.lparam, uint64_t(next[m.wparam]++));
  }
  for (int n : next) EXPECT_EQ(n, kEach);
}

TEST(Window, CloseEventEndsInQuitCodeZero) {
  drain();
  VxOsWindow* w = main_window();
  host_event close{HOST_EV_CLOSE, 0, 0, 0, 0, 0, 0, 0};
  plat_deliver(&close);
  VxOsMessage m;
  ASSERT_EQ(vx_os_get(&m), 1);
  EXPECT_EQ(m.message, uint32_t(WM_CLOSE));
  EXPECT_EQ(m.window, w);
  vx_os_dispatch(&m);  // the default procedure sets quit code 0
  for (int i = 0; i < 3; ++i) {
    // Peeking reports the quit without using it up. The get below returns 0, which is what ends a
    // message loop, and clears it.
    ASSERT_EQ(vx_os_peek(&m), 1);
    EXPECT_EQ(m.message, uint32_t(WM_QUIT));
  }
  EXPECT_EQ(vx_os_get(&m), 0);
  EXPECT_EQ(m.message, uint32_t(WM_QUIT));
  EXPECT_EQ(m.wparam, 0u);
  EXPECT_EQ(vx_os_peek(&m), 0);
}

TEST(Window, PostedQuitAndQuitCode) {
  drain();
  VxOsMessage m;
  // A WM_QUIT posted through the ring ends the loop just as vx_os_quit does, with its wparam as
  // the exit code.
  vx_os_post(main_window(), WM_QUIT, 5, 0);
  EXPECT_EQ(vx_os_get(&m), 0);
  EXPECT_EQ(m.wparam, 5u);
  vx_os_quit(9);
  EXPECT_EQ(vx_os_get(&m), 0);
  EXPECT_EQ(m.wparam, 9u);
  vx_os_quit(-1);
}

TEST(Window, KeyStateOfATapAndOfAHeldKey) {
  drain();
  host_event down = key('A', 30, 1), up = key('A', 30, 0);
  plat_deliver(&down);
  plat_deliver(&up);
  // The low bit means pressed since the last query, so a tap that ended before the query is still
  // seen, once.
  EXPECT_EQ(vx_os_key('A'), 1);
  EXPECT_EQ(vx_os_key('A'), 0);
  EXPECT_EQ(g_plat_dik[30], 0);
  plat_deliver(&down);
  // This table is indexed by scan code, not by virtual key, and follows the events directly: 0x80
  // while the key is down.
  EXPECT_EQ(g_plat_dik[30], 0x80);
  // The high bit means held now and makes the 16-bit result negative. The first query also reports
  // the press in the low bit and clears it.
  EXPECT_EQ(vx_os_key('A'), int16_t(0x8001));
  EXPECT_EQ(vx_os_key('A'), int16_t(0x8000));
  EXPECT_LT(vx_os_key('A'), 0);
  plat_deliver(&up);
  EXPECT_EQ(vx_os_key('A'), 0);

  std::vector<VxOsMessage> got = take_all();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].message, uint32_t(WM_KEYDOWN));
  EXPECT_EQ(got[0].wparam, uint64_t('A'));
  // The low word is the repeat count and the scan code starts at bit 16. A key up also sets the
  // top two bits, previous state and transition.
  EXPECT_EQ(got[0].lparam, (30u << 16) | 1u);
  EXPECT_EQ(got[1].message, uint32_t(WM_KEYUP));
  EXPECT_EQ(got[1].lparam, (30u << 16) | 1u | 0xC0000000u);
}

TEST(Window, KeysOutsideTheTablesStillPost) {
  drain();
  uint8_t dik[256];
  memcpy(dik, g_plat_dik, sizeof dik);
  // Codes of -1, 0 and 300 must not write to the scan table, which the copy proves, yet each event
  // still posts its message.
  for (host_event ev : {key(0, 0, 1), key(0, 0, 0), key(300, 300, 1), key(-1, -1, 0)}) plat_deliver(&ev);
  EXPECT_EQ(memcmp(dik, g_plat_dik, sizeof dik), 0);
  EXPECT_EQ(take_all().size(), 4u);
}

TEST(Window, CharPointerAndFocusEvents) {
  // VX_SCRIPT is unset because a script run ignores pointer and focus events.
  in_fresh_process({{"VX_SCRIPT", nullptr}}, [] {
    VxOsWindow* w = main_window();
    int32_t seq = plat_pointer_seq;
    host_event ch{HOST_EV_CHAR, 0, 0, 0, 'z', 0, 0, 0};
    host_event mouse{HOST_EV_MOUSE, 0, 0, 0, 0, 100, 50, 1};
    host_event blur{HOST_EV_FOCUS, 0, 0, 0, 0, 0, 0, 0};
    host_event focus{HOST_EV_FOCUS, 0, 0, 1, 0, 0, 0, 0};
    for (const host_event* ev : {&ch, &mouse, &blur}) plat_deliver(ev);
    // The active window changes as the event is delivered, before its messages are taken from the
    // ring.
    EXPECT_EQ(vx_os_active_window(), nullptr);
    plat_deliver(&focus);
    EXPECT_EQ(vx_os_active_window(), w);
    // One mouse event with the button down counts as two pointer changes but posts a single
    // WM_MOUSEMOVE, which carries the button in wparam and y above x in lparam.
    EXPECT_EQ(plat_pointer_seq - seq, 2) << "the pointer moved and was pressed";
    std::vector<VxOsMessage> got = take_all();
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].message, uint32_t(WM_CHAR));
    EXPECT_EQ(got[0].wparam, uint64_t('z'));
    EXPECT_EQ(got[0].lparam, 1u);
    EXPECT_EQ(got[1].message, uint32_t(WM_MOUSEMOVE));
    EXPECT_EQ(got[1].wparam, 1u);
    EXPECT_EQ(got[1].lparam, (50u << 16) | 100u);
    EXPECT_EQ(got[2].message, uint32_t(WM_ACTIVATEAPP));
    EXPECT_EQ(got[2].wparam, 0u);
    EXPECT_EQ(got[3].message, uint32_t(WM_ACTIVATE));
    EXPECT_EQ(got[3].wparam, 0u);
    EXPECT_EQ(got[5].message, uint32_t(WM_ACTIVATE));
    EXPECT_EQ(got[5].wparam, 1u);
  });
}

TEST(Window, ScriptRunsIgnorePointerAndFocus) {
  in_fresh_process({{"VX_SCRIPT", "run.txt"}}, [] {
    main_window();
    host_event mouse{HOST_EV_MOUSE, 0, 0, 0, 0, 1, 2, 1};
    host_event focus{HOST_EV_FOCUS, 0, 0, 1, 0, 0, 0, 0};
    plat_deliver(&mouse);
    plat_deliver(&focus);
    EXPECT_TRUE(take_all().empty());
    EXPECT_EQ(vx_os_active_window(), nullptr);
  });
}

TEST(Window, TimersTakeSlotsAndFireOnVirtualTime) {
  in_fresh_process({{"VX_VCLOCK", "1"}}, [] {
    plat_mark_main_thread();
    VxOsWindow* w = main_window();
    EXPECT_EQ(vx_os_timer(w, 70, 1000), 70u);
    EXPECT_EQ(vx_os_timer(w, 71, 1000), 71u);
    // Ids 70 and 71 hold the first two slots. An id of 0 asks for one to be assigned, and the slot
    // number 3 is returned.
    EXPECT_EQ(vx_os_timer(w, 0, 50), 3u);       // id 0 in the third slot
    EXPECT_EQ(vx_os_timer(w, 3, 50), 3u);       // same window and id: the slot restarts
    EXPECT_EQ(vx_os_timer_kill(w, 71), 1);
    EXPECT_EQ(vx_os_timer_kill(w, 71), 0);
    // Timers 70 and 3 remain after the kill, so these 14 fill the 16 slots.
    for (uint64_t id = 100; id < 114; ++id) EXPECT_EQ(vx_os_timer(w, id, 1000), id);
    EXPECT_EQ(vx_os_timer(w, 200, 1000), 0u);  // all 16 slots in use
    plat_pump(40);
    EXPECT_TRUE(take_all().empty());
    // 40 ms was short of the 50 ms period, and these 10 reach it. The 1000 ms timers stay silent
    // throughout the test.
    plat_pump(10);
    std::vector<VxOsMessage> got = take_all();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, uint32_t(WM_TIMER));
    EXPECT_EQ(got[0].wparam, 3u);
    EXPECT_EQ(got[0].window, w);
    plat_pump(50);
    // The timer repeats until it is killed: another 50 ms brings another message.
    EXPECT_EQ(take_all().size(), 1u);
    EXPECT_EQ(vx_os_timer_kill(w, 3), 1);
    plat_pump(100);
    EXPECT_TRUE(take_all().empty());
  });
}

TEST(Window, MessageNamesGetIdsFrom0xC100) {
  in_fresh_process({}, [] {
    EXPECT_EQ(vx_os_message_id("EAR Interactive Around-Sound"), 0xC100u);
    EXPECT_EQ(vx_os_message_id("second"), 0xC101u);
    EXPECT_EQ(vx_os_message_id("EAR Interactive Around-Sound"), 0xC100u);
    char name[16];
    for (int i = 2; i < 32; ++i) {
      // The same buffer is rewritten for every name, so the table has to keep the text and not the
      // pointer. With pointers, "n3" would match the entry made for "n2".
      snprintf(name, sizeof name, "n%d", i);
      EXPECT_EQ(vx_os_message_id(name), 0xC100u + uint32_t(i));
    }
    // Ids 0xC100 to 0xC11F are taken by 32 names. A further name gets 0, while names already known
    // are still found.
    EXPECT_EQ(vx_os_message_id("one too many"), 0u);
    EXPECT_EQ(vx_os_message_id("second"), 0xC101u);
    EXPECT_EQ(vx_os_message_id(nullptr), 0u);
  });
}

TEST(Window, UserNameAndSmallServices) {
  in_fresh_process({{"USER", "ada"}}, [] {
    char buf[8];
    uint32_t len = sizeof buf;
    EXPECT_EQ(vx_os_user_name(buf, &len), 1);
    EXPECT_STREQ(buf, "ada");
    // The length returned counts the terminator, so "ada" needs 4 bytes and a buffer of 3 is
    // refused.
    EXPECT_EQ(len, 4u);
    len = 3;  // the name must be shorter than the buffer
    EXPECT_EQ(vx_os_user_name(buf, &len), 0);
    EXPECT_EQ(vx_os_user_name(nullptr, &len), 0);
    unsetenv("USER");
    // The length is both input and output, so it is set again before the next call.
    len = sizeof buf;
    EXPECT_EQ(vx_os_user_name(buf, &len), 1);
    EXPECT_STREQ(buf, "Player");
    EXPECT_EQ(vx_os_strlen(nullptr), 0u);
    EXPECT_EQ(vx_os_strlen("abc"), 3u);
  });
}

}  // namespace
