// Kernel objects, handles and waits.
#include "gameb/platform/kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/gameb/platform/fresh.h"

using namespace VX_NS;

namespace {

// The kernel layer hands out events, mutexes and threads as numeric handles, and these tests check
// what each wait returns and what it takes. A wait answers the index of the ready object,
// VX_WAIT_TIMEOUT or VX_WAIT_FAILED, and a timeout of 0 only polls. Mutexes belong to threads, so
// ownership is checked from a second thread. Tests that depend on exact handle numbers or on a
// full table run in a new process, because other tests use up handles too.
TEST(Kernel, HandlesCountFromFourInStepsOfFour) {
  in_fresh_process({}, [] {
    EXPECT_EQ(vx_os_event(0, 0), 4u);
    EXPECT_EQ(vx_os_event(0, 0), 8u);
    EXPECT_EQ(vx_os_mutex(0), 12u);
    // With 4, 8 and 12 given out, 0 and 6 are no handle values, 16 is the next one not yet given
    // out, and the last lies far past the table.
    for (uint32_t bad : {0u, 6u, 16u, 0xFFFFFFFCu}) {
      EXPECT_EQ(vx_os_set(bad), 0) << bad;
      EXPECT_EQ(vx_os_close(bad), 0) << bad;
      EXPECT_EQ(vx_os_wait(bad, 0), VX_WAIT_FAILED) << bad;
    }
    EXPECT_EQ(vx_os_close(8), 1);
    EXPECT_EQ(vx_os_set(12), 0);      // a mutex is not an event
    EXPECT_EQ(vx_os_release(4), 0);   // an event is not a mutex
  });
}

TEST(Kernel, AutoResetSatisfiesOneWaitManualResetEvery) {
  uint32_t autoev = vx_os_event(0, 0);
  uint32_t manual = vx_os_event(1, 1);
  EXPECT_EQ(vx_os_wait(autoev, 0), VX_WAIT_TIMEOUT);
  EXPECT_EQ(vx_os_set(autoev), 1);
  EXPECT_EQ(vx_os_wait(autoev, 0), 0u);
  EXPECT_EQ(vx_os_wait(autoev, 0), VX_WAIT_TIMEOUT);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(vx_os_wait(manual, 0), 0u);
}

TEST(Kernel, WaitAnyReturnsTheFirstReadyIndex) {
  uint32_t hs[3] = {vx_os_event(0, 0), vx_os_event(0, 1), vx_os_event(0, 1)};
  // Each successful wait resets the auto-reset event it took, so the ready index moves from 1 to 2
  // and then nothing is left.
  EXPECT_EQ(vx_os_wait_many(3, hs, 0, 0), 1u);
  EXPECT_EQ(vx_os_wait_many(3, hs, 0, 0), 2u);
  EXPECT_EQ(vx_os_wait_many(3, hs, 0, 0), VX_WAIT_TIMEOUT);
  uint32_t bad[2] = {hs[0], 6};
  // One bad handle fails the whole call, even beside a good one.
  EXPECT_EQ(vx_os_wait_many(2, bad, 0, 0), VX_WAIT_FAILED);
  EXPECT_EQ(vx_os_wait_many(0, hs, 1, 0), 0u);
}

TEST(Kernel, MutexIsRecursiveForItsOwnerOnly) {
  uint32_t m = vx_os_mutex(0);
  EXPECT_EQ(vx_os_wait(m, 0), 0u);
  EXPECT_EQ(vx_os_wait(m, 0), 0u);
  auto other_try = [m] {
    uint32_t got = 0, released = 0;
    std::thread t([&] {
      got = vx_os_wait(m, 0);
      // When the wait timed out this thread owns nothing, so the release must be refused with 0.
      released = uint32_t(vx_os_release(m));
    });
    t.join();
    return std::make_pair(got, released);
  };
  EXPECT_EQ(other_try(), std::make_pair(uint32_t(VX_WAIT_TIMEOUT), 0u));
  EXPECT_EQ(vx_os_release(m), 1);
  // Two waits by the owner need two releases, so after the first the mutex is still held.
  EXPECT_EQ(other_try().first, uint32_t(VX_WAIT_TIMEOUT));
  EXPECT_EQ(vx_os_release(m), 1);
  EXPECT_EQ(vx_os_release(m), 0);
  EXPECT_EQ(other_try(), std::make_pair(0u, 1u));
}

TEST(Kernel, InitiallyOwnedMutexBelongsToItsCreator) {
  uint32_t m = vx_os_mutex(1);
  uint32_t got = 0;
  std::thread([&] { got = vx_os_wait(m, 0); }).join();
  EXPECT_EQ(got, uint32_t(VX_WAIT_TIMEOUT));
  EXPECT_EQ(vx_os_release(m), 1);
}

TEST(Kernel, WaitAllTakesNothingUntilEverythingIsReady) {
  uint32_t ev = vx_os_event(0, 1);
  uint32_t m = vx_os_mutex(0);
  std::atomic<int> phase{0};
  // The phase makes the order certain: 1 says that the mutex is held by this thread, and 2 lets it
  // go.
  std::thread owner([&] {
    vx_os_wait(m, VX_INFINITE);
    phase = 1;
    while (phase != 2) std::this_thread::yield();
    vx_os_release(m);
  });
  while (phase != 1) std::this_thread::yield();
  uint32_t both[2] = {ev, m};
  // The event is ready but the mutex is not. If either failed wait took the event, the endless
  // wait below would never return.
  EXPECT_EQ(vx_os_wait_many(2, both, 1, 0), VX_WAIT_TIMEOUT);
  EXPECT_EQ(vx_os_wait_many(2, both, 1, 10), VX_WAIT_TIMEOUT);
  phase = 2;
  EXPECT_EQ(vx_os_wait_many(2, both, 1, VX_INFINITE), 0u);
  owner.join();
  // The auto-reset event was taken and the mutex is now ours.
  EXPECT_EQ(vx_os_wait(ev, 0), VX_WAIT_TIMEOUT);
  uint32_t got = 0;
  std::thread([&] { got = vx_os_wait(m, 0); }).join();
  EXPECT_EQ(got, uint32_t(VX_WAIT_TIMEOUT));
  EXPECT_EQ(vx_os_release(m), 1);
}

TEST(Kernel, TimedWaitRunsOutAfterItsTime) {
  uint32_t ev = vx_os_event(0, 0);
  uint64_t t0 = host_ticks_ns();
  EXPECT_EQ(vx_os_wait(ev, 30), VX_WAIT_TIMEOUT);
  EXPECT_GE(host_ticks_ns() - t0, 30000000u);
}

TEST(Kernel, SetFromAnotherThreadWakesAWaiter) {
  uint32_t ev = vx_os_event(0, 0);
  // The sleep gives the waiter time to block first. If the set came earlier, the event would stay
  // signalled and the wait would still succeed.
  std::thread t([ev] {
    host_sleep_ms(20);
    vx_os_set(ev);
  });
  EXPECT_EQ(vx_os_wait(ev, VX_INFINITE), 0u);
  t.join();
}

uint32_t returns_seven(void* arg) {
  *static_cast<int*>(arg) = 7;
  return 7;
}

uint32_t exits_early(void* arg) {
  *static_cast<int*>(arg) = 1;
  // This call ends the thread and does not come back, so no return follows.
  vx_os_thread_exit(3);
}

TEST(Kernel, ThreadHandleIsSignalledWhenItsEntryEnds) {
  for (VxThreadEntry entry : {returns_seven, exits_early}) {
    int seen = 0;
    uint32_t id = 1;
    uint32_t h = vx_os_thread(entry, &seen, &id);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(id, h);
    EXPECT_EQ(vx_os_wait(h, VX_INFINITE), 0u);
    EXPECT_NE(seen, 0);
    EXPECT_EQ(vx_os_wait(h, 0), 0u);  // stays signalled
  }
}

TEST(Kernel, CriticalSectionIsRecursive) {
  VxOsLock lock;
  vx_os_lock_init(&lock);
  vx_os_lock(&lock);
  vx_os_lock(&lock);
  vx_os_unlock(&lock);
  vx_os_unlock(&lock);
  std::atomic<bool> taken{false};
  // If an unlock were still owed, this thread would block for good and the join would hang.
  std::thread([&] {
    vx_os_lock(&lock);
    taken = true;
    vx_os_unlock(&lock);
  }).join();
  EXPECT_TRUE(taken);
  vx_os_lock_free(&lock);
}

TEST(Kernel, FullObjectTableStopsTheProgram) {
  expect_fatal(
      {},
      [] {
        // The 4096 events fill the table and the mutex is one too many. Exit status 2 tells an
        // early failure from the expected fatal status 1.
        for (int i = 0; i < 4096; ++i)
          if (vx_os_event(0, 0) == 0) _exit(2);
        vx_os_mutex(0);
      },
      "kernel object table is full");
}

}  // namespace
