// The real and the virtual clock.
#include "gameb/platform/kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "gameb/platform/window.h"
#include "tests/gameb/platform/fresh.h"

using namespace VX_NS;

namespace {

// Runs f on a new thread, which has not been marked as the main one, and returns its result. The
// join comes before r is read, so there is no race. The result type needs a default value.
template <typename F>
auto on_other_thread(F f) {
  decltype(f()) r{};
  std::thread([&] { r = f(); }).join();
  return r;
}

// Reads the virtual time in microseconds without moving it, because the call comes from an
// unmarked thread.
int64_t perf_unmarked() {
  return on_other_thread([] {
    int64_t v = 0;
    vx_os_perf(&v);
    return v;
  });
}

TEST(VirtualClock, OnlyTheMarkedThreadAdvancesIt) {
  in_fresh_process({{"VX_VCLOCK", "10"}, {"VX_VCLOCK_IMPORTS", nullptr}}, [] {
    EXPECT_EQ(plat_vclock(), 1);
    EXPECT_EQ(plat_vclock_main(), 0);
    int64_t hz = 0;
    vx_os_perf_hz(&hz);
    EXPECT_EQ(hz, 1000000);
    // Virtual time starts at 1000 ms, not at 0.
    EXPECT_EQ(plat_time_ms(), 1000u);
    uint32_t a = vx_os_ms(), b = vx_os_ms();
    EXPECT_EQ(a, b);  // not marked yet
    plat_mark_main_thread();
    EXPECT_EQ(plat_vclock_main(), 1);
    a = vx_os_ms();
    b = vx_os_ms();
    // On the marked thread each call adds one step of 10 ms, as set by VX_VCLOCK.
    EXPECT_EQ(b - a, 10u);
    EXPECT_EQ(on_other_thread([] { return vx_os_ms(); }), on_other_thread([] { return vx_os_ms(); }));
    int64_t p = perf_unmarked();
    int64_t q = 0;
    vx_os_perf(&q);
    // A perf call adds the same step, and its answer already includes it: 10 ms is 10000 counts.
    EXPECT_EQ(q - p, 10000);
    // plat_time_ms does not move the clock, even on the marked thread.
    EXPECT_EQ(plat_time_ms(), plat_time_ms());
  });
}

TEST(VirtualClock, FractionalTicksAndSleepsAdvanceTheMarkedThread) {
  in_fresh_process({{"VX_VCLOCK", "0.5"}}, [] {
    plat_mark_main_thread();
    int64_t a = perf_unmarked();
    vx_os_sleep(40);
    plat_pump(7);
    plat_vclock_advance(3);
    // 40 ms, 7 ms and 3 microseconds make 47003. The sum is exact, so these calls add no step of
    // 500 of their own.
    EXPECT_EQ(perf_unmarked() - a, 47003);
    int64_t p = 0, q = 0;
    vx_os_perf(&p);
    vx_os_perf(&q);
    EXPECT_EQ(q - p, 500);
  });
}

TEST(VirtualClock, FramesAlternate33333And33334Microseconds) {
  // Imports must be on here, since plat_vclock_frame does not move the clock without them.
  in_fresh_process({{"VX_VCLOCK", "1"}, {"VX_VCLOCK_IMPORTS", "1"}}, [] {
    plat_mark_main_thread();
    // Every change of virtual time is handed to the peer sync: the first
    // frame is reported to the copy named in VX_PEERSYNC, here a socket that
    // answers with the other copy's end so that nothing waits.
    host_udp peer = host_udp_open(0, 0);
    ASSERT_NE(peer, nullptr);
    setenv("VX_PEERSYNC", std::to_string(host_udp_port(peer)).c_str(), 1);
    uint8_t report[16] = {};
    int got = -1;
    // The answer needs its own thread, because plat_vclock_frame may wait for it on this one.
    std::thread answer([&] {
      host_addr from{};
      got = host_udp_recv(peer, &from, report, sizeof report, 5000);
      const uint8_t bye[9] = {'X'};
      if (got > 0) host_udp_send(peer, &from, bye, sizeof bye);
    });
    int64_t before = perf_unmarked();
    plat_vclock_frame();
    // got and report belong to the other thread until this join.
    answer.join();
    ASSERT_EQ(got, 9);
    int64_t us = 0;
    // The time follows the one-byte tag and so is not aligned, hence the copy.
    memcpy(&us, report + 1, 8);
    EXPECT_EQ(report[0], 'T');
    // The report counts from 0, while the clock started at 1000000 microseconds.
    EXPECT_EQ(us + 1000000, perf_unmarked());
    EXPECT_EQ(perf_unmarked() - before, 33333);
    host_udp_close(peer);

    int64_t start = perf_unmarked();
    int64_t prev = start;
    int long_frames = 0;
    for (int i = 0; i < 30; ++i) {
      plat_vclock_frame();
      int64_t now = perf_unmarked();
      EXPECT_TRUE(now - prev == 33333 || now - prev == 33334) << now - prev;
      long_frames += now - prev == 33334;
      prev = now;
    }
    // Thirty frames make exactly one second: 20 * 33333 + 10 * 33334 = 1000000. One frame in three
    // is the long one, so rounding never adds up.
    EXPECT_EQ(prev - start, 1000000);
    EXPECT_EQ(long_frames, 10);
  });
}

TEST(VirtualClock, EmulatedCallsCountOnlyWithImportsOn) {
  in_fresh_process({{"VX_VCLOCK", "2"}, {"VX_VCLOCK_IMPORTS", nullptr}}, [] {
    plat_mark_main_thread();
    uint32_t ev = vx_os_event(1, 1);
    int64_t a = perf_unmarked();
    vx_os_wait(ev, 0);
    plat_vclock_frame();
    // With imports off neither the wait nor the frame moves the clock.
    EXPECT_EQ(perf_unmarked(), a);
    plat_vclock_imports(1);
    vx_os_set(ev);
    EXPECT_EQ(perf_unmarked() - a, 2000);
    vx_os_wait(ev, 0);  // counts itself and the wait it forwards to
    // The wait adds two steps of 2000 to the 2000 from vx_os_set, which makes 6000 since a.
    EXPECT_EQ(perf_unmarked() - a, 6000);
  });
}

TEST(RealClock, CountsAtTheTimerRateAndHolds) {
  in_fresh_process({{"VX_VCLOCK", nullptr}}, [] {
    plat_mark_main_thread();
    EXPECT_EQ(plat_vclock(), 0);
    int64_t hz = 0;
    vx_os_perf_hz(&hz);
    EXPECT_EQ(hz, 1193182);
    uint32_t t0 = vx_os_ms();
    host_sleep_ms(20);
    // Only the lower bound is checked, because a sleep may last longer than asked.
    EXPECT_GE(vx_os_ms() - t0, 20u);

    vx_os_clock_hold(1);
    uint32_t held = vx_os_ms();
    int64_t held_perf = 0, p = 0;
    vx_os_perf(&held_perf);
    host_sleep_ms(30);
    EXPECT_EQ(vx_os_ms(), held);
    vx_os_perf(&p);
    EXPECT_EQ(p, held_perf);
    vx_os_clock_hold(1);  // a second hold keeps the first moment

    // r0 is read before the release and r1 after the last reading, so they enclose all the time
    // the clock could have run.
    uint64_t r0 = host_ticks_ns();
    vx_os_clock_hold(0);
    uint32_t after = vx_os_ms();
    uint64_t r1 = host_ticks_ns();
    // The held interval does not count.
    EXPECT_GE(after, held);
    // The extra 1 allows for rounding to whole milliseconds. Had the hold counted, its 30 ms would
    // show up here.
    EXPECT_LE(uint64_t(after - held), (r1 - r0) / 1000000 + 1);
  });
}

}  // namespace
