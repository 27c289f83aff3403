// The free-running console operating system: queue semantics in this process
// (they need no clock), and everything that runs the clock in a child.
#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_os.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "child.h"

using namespace HLV_NS;

namespace {

// The record stores the address of the msgs array beside it, so a queue must stay where it was
// built: a copy would still refer to the first object's array. The capacity may be at most 8, the
// size of that array.
struct queue {
  hlv_mq q;
  u32 msgs[8];
  explicit queue(s32 cap) { hlv_mq_init(&q, msgs, cap); }
  // Takes messages without blocking until the queue reports empty, so the result is in delivery
  // order and the queue is left empty.
  std::vector<u32> drain() {
    std::vector<u32> got;
    u32 m;
    while (hlv_mq_recv(&q, &m, 0) == 0) got.push_back(m);
    return got;
  }
};

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// There is no time limit here: it returns only if the clock is running and the run can reach frame
// f.
void wait_frame(u32 f) {
  while (hlv_frame() < f) sleep_ms(1);
}

}  // namespace

TEST(HlvOsQueue, RecordKeepsTheConsoleLayout) {
  queue a(4);
  EXPECT_EQ(a.q.tag0, HLV_MQ_TAG);
  EXPECT_EQ(a.q.tag1, HLV_MQ_TAG);
  EXPECT_EQ(a.q.cap, 4);
  EXPECT_EQ(hlv_ptr32(a.q.msgs), a.msgs);
}

TEST(HlvOsQueue, BlockingSendOnAFullQueueWaitsForAReceive) {
  queue a(1);
  ASSERT_EQ(hlv_mq_send(&a.q, 1, 0), 0);
  EXPECT_EQ(hlv_mq_send(&a.q, 9, 0), -1) << "non-blocking send on a full queue";
  std::atomic<int> sent{0};
  std::thread sender([&] {
    // The last argument 1 asks for a blocking send. The flag is raised only after the call
    // returns, so it tells whether the sender is still waiting.
    hlv_mq_send(&a.q, 2, 1);
    sent = 1;
  });
  // The pause gives a send that wrongly does not block time to finish and raise the flag.
  sleep_ms(50);
  EXPECT_EQ(sent, 0);
  u32 m = 0;
  ASSERT_EQ(hlv_mq_recv(&a.q, &m, 1), 0);
  EXPECT_EQ(m, 1u);
  // The join comes before the drain, because the sender may not have stored its 2 yet when the
  // receive returns.
  sender.join();
  EXPECT_EQ(a.drain(), std::vector<u32>{2});
}

TEST(HlvOsQueue, BlockingReceiveWaitsForAPost) {
  queue a(2);
  u32 m = 0;
  EXPECT_EQ(hlv_mq_recv(&a.q, &m, 0), -1);
  std::thread poster([&] {
    // The delay lets the main thread reach its blocking receive first, so the post has a waiting
    // receiver to wake.
    sleep_ms(30);
    hlv_post_mesg(&a.q, 5);
  });
  EXPECT_EQ(hlv_mq_recv(&a.q, &m, 1), 0);
  EXPECT_EQ(m, 5u);
  poster.join();
}

TEST(HlvOsQueue, JamGoesFirstAndSlotsWrapAround) {
  queue a(3);
  hlv_mq_send(&a.q, 'A', 0);
  hlv_mq_send(&a.q, 'B', 0);
  EXPECT_EQ(hlv_mq_jam(&a.q, 'J', 0), 0);
  // The queue is full with three messages, and a non-blocking jam fails just as a send does.
  EXPECT_EQ(hlv_mq_jam(&a.q, 'K', 0), -1);
  EXPECT_EQ(a.drain(), (std::vector<u32>{'J', 'A', 'B'}));
  // The oldest slot has moved; sends and jams keep their order across the wrap.
  for (u32 m : {1u, 2u}) hlv_mq_send(&a.q, m, 0);
  hlv_mq_jam(&a.q, 0, 0);
  EXPECT_EQ(a.drain(), (std::vector<u32>{0, 1, 2}));
}

TEST(HlvOsQueue, PostsDropOnAFullQueueAndEventsPostTheirMessage) {
  queue a(2);
  for (u32 m : {1u, 2u, 3u}) hlv_post_mesg(&a.q, m);
  EXPECT_EQ(a.drain(), (std::vector<u32>{1, 2}));
  hlv_event_mq(HLV_EV_SP, &a.q, 44);
  hlv_event_mq(16, &a.q, 99);  // no such event: ignored
  hlv_post_event(HLV_EV_SP);
  hlv_post_event(16);
  // hlv_event is called with the lock held, while hlv_post_event above is called without it. Both
  // paths deliver the registered message, which makes the two 44s.
  hlv_os_lock();
  hlv_event(HLV_EV_SP);
  hlv_os_unlock();
  EXPECT_EQ(a.drain(), (std::vector<u32>{44, 44}));
  // The queue lives on this test's stack, so the event is detached before the queue goes away; a
  // later event would otherwise post into dead memory.
  hlv_event_mq(HLV_EV_SP, nullptr, 0);
}

TEST(HlvOsQueue, DamagedRecordsStopWithTheirAddress) {
  // A queue in the console RAM image whose fields game data overwrote.
  const u32 at = 0x80100000, msgs = 0x80100020;
  static u32 host_msgs[4];
  // Pairs one kind of damage with the operation that has to notice it. Both are plain function
  // pointers, so the lambdas must not capture anything.
  struct damage {
    const char* what;
    void (*apply)(hlv_mq&);
    s32 (*op)(hlv_mq*);
  };
  auto send = [](hlv_mq* q) { return hlv_mq_send(q, 1, 0); };
  auto jam = [](hlv_mq* q) { return hlv_mq_jam(q, 1, 0); };
  auto recv = [](hlv_mq* q) { return hlv_mq_recv(q, nullptr, 0); };
  auto post = [](hlv_mq* q) {
    hlv_post_mesg(q, 1);
    return 0;
  };
  // The values sit just past a limit of the sound record with capacity 4. An array at 0x807FFFF8
  // needs 16 bytes but has 8 left. A capacity of 0x40000000 needs 4 * 0x40000000 bytes, which is 0
  // in 32 bits, so the size check must not wrap.
  const damage cases[] = {
      {"capacity 0", [](hlv_mq& q) { q.cap = 0; }, send},
      {"negative capacity", [](hlv_mq& q) { q.cap = -3; }, post},
      {"count above the capacity", [](hlv_mq& q) { q.count = 5; }, recv},
      {"negative count", [](hlv_mq& q) { q.count = -1; }, jam},
      {"oldest at the capacity", [](hlv_mq& q) { q.first = 4; }, recv},
      {"array past the image's end", [](hlv_mq& q) { q.msgs = 0x807FFFF8; }, post},
      {"array in host memory", [](hlv_mq& q) { q.msgs = hlv_addr32(host_msgs); }, send},
      {"array nowhere", [](hlv_mq& q) { q.msgs = 0x10000000; }, send},
      {"capacity past the image", [](hlv_mq& q) { q.cap = 0x40000000; }, post},
  };
  for (const damage& d : cases) {
    SCOPED_TRACE(d.what);
    hlv_mq* q = hlv_ptr32_as<hlv_mq>(at);
    // The record is built anew for each case: only the failing call runs in a death-test child,
    // while the damage is done in this process and would carry over.
    hlv_mq_init(q, hlv_ptr32_as<u32>(msgs), 4);
    ASSERT_EQ(hlv_mq_send(q, 7, 0), 0);  // sound before the damage
    d.apply(*q);
    EXPECT_DEATH(d.op(q), "hlv: message queue 80100000 is damaged");
  }
  // Only 8 bytes of the record lie inside the image, so its place has to be checked before its
  // fields are used.
  hlv_mq* across = reinterpret_cast<hlv_mq*>(hlv_rdram + HLV_RDRAM_SIZE - 8);
  EXPECT_DEATH(hlv_mq_send(across, 1, 0), "hlv: message queue 807FFFF8 is not in console memory");
}

TEST(HlvOsRun, FrameLimitEndsTheRunWithoutItsRetraceMessage) {
  child_run r = run_child([] {
    static queue retraces(8), vi(8);
    // The limit is set before the start. The sixth retrace ends the run without posting, which
    // leaves five messages in each queue.
    g_hlv.frames = 6;
    hlv_retrace_mq(&retraces.q, 1, 1);
    hlv_event_mq(HLV_EV_VI, &vi.q, 7);
    hlv_os_start([] {});
    hlv_os_wait();
    // A finished run: sends on a full queue fail instead of blocking.
    static queue full(1);
    hlv_mq_send(&full.q, 1, 0);
    // The last send asks to block on a queue that is already full. With nobody left to receive, it
    // would hang the child if a finished run did not turn it into a failure.
    printf("frames %u finished %d retrace msgs %zu vi msgs %zu send %d\n", hlv_frame(), hlv_os_finished(),
           retraces.drain().size(), vi.drain().size(), hlv_mq_send(&full.q, 2, 1));
  });
  EXPECT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out, "frames 6 finished 1 retrace msgs 5 vi msgs 5 send -1\n");
}

TEST(HlvOsRun, EveryNthRetraceAndTimers) {
  child_run r = run_child([] {
    static queue third(8), tick(8), small(2);
    static hlv_mq big;
    // 64 slots are far more than the run can fill, so no firing is dropped and the queue's count
    // is the number of firings.
    static u32 big_msgs[64];
    hlv_mq_init(&big, big_msgs, 64);
    g_hlv.frames = 12;
    hlv_retrace_mq(&third.q, 3, 3);
    hlv_os_start([] {});
    hlv_timer(nullptr, 5 * HLV_COUNT_MS, 0, &tick.q, 1);                // one-shot
    hlv_timer(nullptr, 10 * HLV_COUNT_MS, 10 * HLV_COUNT_MS, &big, 2);  // 10 ms, periodic
    // The first firing is due after one count and then one follows each millisecond. Posts to the
    // full queue are dropped, so exactly two messages remain and the clock is never held up.
    hlv_timer(nullptr, 1, HLV_COUNT_MS, &small.q, 3);                   // floods a 2-slot queue
    u32 armed = hlv_frame();  // a slow start leaves fewer retraces for the timers
    hlv_os_wait();
    printf("third %zu tick %zu small %zu big %d armed %u\n", third.drain().size(), tick.drain().size(),
           small.drain().size(), big.count, armed);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  unsigned third, tick, small, armed;
  int big;
  ASSERT_EQ(sscanf(r.out.c_str(), "third %u tick %u small %u big %d armed %u", &third, &tick, &small, &big, &armed), 5)
      << r.out;
  EXPECT_EQ(third, 3u) << "retraces 3, 6 and 9; the 12th ends the run";
  EXPECT_EQ(tick, 1u);
  EXPECT_EQ(small, 2u);
  // A 10 ms timer over the retraces left after arming it (16.7 ms each). A
  // clock thread woken late catches up one firing per pass while retraces go
  // on, so a loaded machine sees fewer; never more.
  int want = int((12 - armed) * 50 / 30);
  EXPECT_GE(big, 5) << "armed at retrace " << armed;
  // Armed at retrace 0, want is 12 * 50 / 30 = 20 and at most 23 firings pass; armed at retrace 2
  // it is 16, and 19 pass.
  EXPECT_LE(big, want + 3) << "armed at retrace " << armed;
}

TEST(HlvOsRun, AStalledClockDoesNotBurst) {
  // After a 300 ms stall the retraces go on from the due one: the count stays
  // in step with the retraces, and only the retraces that real time since the
  // stall allows follow it (a burst would bring some 18 at once).
  child_run r = run_child([] {
    hlv_os_start([] {});
    wait_frame(3);
    hlv_os_lock();  // the clock thread cannot run while this is held
    sleep_ms(300);
    // Read while the lock is still held, so no retrace can slip in between the end of the stall
    // and the reading.
    u32 f = hlv_frame();
    hlv_os_unlock();
    u64 t = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch()).count();
    // Gives up after 2000 polls of at least 1 ms, so a clock that never comes back fails the test
    // instead of hanging it.
    for (int i = 0; i < 2000 && hlv_frame() == f; ++i) sleep_ms(1);
    sleep_ms(20);
    u32 f1 = hlv_frame();
    u64 c1 = hlv_count();
    // The time is taken after the frame count, so a delay between the two can only raise the
    // allowance. With 25 ms gone, 25 / 16.7 rounds down to 1, plus 2 allows three retraces.
    u64 since = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch()).count() - t;
    printf("retraces %u allowed %llu ahead %lld\n", f1 - f, (unsigned long long)(since / 16666667 + 2),
           (long long)(c1 - u64(f1) * HLV_RETRACE_COUNTS));
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  unsigned n;
  unsigned long long allowed;
  long long ahead;
  ASSERT_EQ(sscanf(r.out.c_str(), "retraces %u allowed %llu ahead %lld", &n, &allowed, &ahead), 3) << r.out;
  EXPECT_GE(n, 1u);
  EXPECT_LE(n, allowed) << "missed retraces are not caught up";
  // 300 ms are about 18 retraces, so a clock that had counted the stall would be far beyond the
  // six allowed here.
  EXPECT_LT(ahead, 6ll * HLV_RETRACE_COUNTS) << "the 300 ms stall is not counted";
}

TEST(HlvOsRun, PauseFreezesCountAndRetraces) {
  child_run r = run_child([] {
    hlv_os_start([] {});
    wait_frame(2);
    hlv_paused = 1;
    // A retrace already under way when the pause is set gets time to finish before the first
    // readings are taken.
    sleep_ms(40);
    u32 f1 = hlv_frame();
    u64 c1 = hlv_count();
    // Some nine retraces would fall into this time if the clock went on.
    sleep_ms(150);
    u32 f2 = hlv_frame();
    u64 c2 = hlv_count();
    hlv_paused = 0;
    for (int i = 0; i < 2000 && hlv_frame() == f2; ++i) sleep_ms(1);
    // The last value also checks that the pause is not added afterwards: since c2 the count may
    // have grown by less than six retraces' worth, while the pause alone lasted about nine.
    printf("paused %u %llu resumed %d\n", f2 - f1, (unsigned long long)(c2 - c1),
           hlv_frame() > f2 && hlv_count() - c2 < 6 * HLV_RETRACE_COUNTS);
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out, "paused 0 0 resumed 1\n");
}

TEST(HlvOsRun, ThreadsStartOnceAndRunTheirEntry) {
  child_run r = run_child([] {
    static queue done(4);
    static u8 rec[2];
    hlv_thread_new(&rec[0], 7, [](void* arg) {
      hlv_mq_send(&done.q, *static_cast<u32*>(arg), 1);
      // An entry function must not return, as that stops the whole program, so the thread parks
      // itself here.
      hlv_thread_idle();
    }, new u32(77), nullptr, 127);
    hlv_thread_start(&rec[0]);
    hlv_thread_start(&rec[0]);  // a second start is ignored
    hlv_thread_start(&rec[1]);  // unknown record: ignored
    u32 m = 0;
    hlv_mq_recv(&done.q, &m, 1);
    // A wrongly started second thread gets time to post. The queue has room for its message, so
    // the drain would find it.
    sleep_ms(20);
    printf("got %u then %zu\n", m, done.drain().size());
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out, "got 77 then 0\n");
}

TEST(HlvOsRun, BrokenInvariantsStop) {
  struct fatal {
    const char* name;
    std::function<void()> run;
    const char* message;
  };
  // Only the addresses matter: a thread is known by its record's address, so each byte stands for
  // one thread.
  static u8 recs[17];
  const fatal cases[] = {
      {"17th thread",
       [] {
         for (int i = 0; i < 16; ++i) hlv_thread_new(&recs[i], i, nullptr, nullptr, nullptr, 1);
         hlv_thread_new(&recs[0], 0, nullptr, nullptr, nullptr, 1);  // same record: same slot
         // Printed after the reused record, so the expected text proves that 16 threads and the
         // repeat went through and only the next one stopped.
         fputs("16 fit\n", stderr);
         hlv_thread_new(&recs[16], 16, nullptr, nullptr, nullptr, 1);
       },
       "16 fit\nhlv: too many threads\n"},
      {"17th timer",
       [] {
         static queue q(8);
         // The timers are due after a second, so none has fired and freed its place when the 17th
         // is added.
         for (int i = 0; i < 17; ++i) hlv_timer(nullptr, 1000 * HLV_COUNT_MS, 0, &q.q, 0);
       },
       "hlv: too many timers\n"},
      {"entry returns",
       [] {
         hlv_thread_new(&recs[0], 3, [](void*) {}, nullptr, nullptr, 10);
         hlv_thread_start(&recs[0]);
         // The failure arises on the new thread, so the child's main thread has to stay alive
         // until then.
         sleep_ms(2000);
       },
       "hlv: thread 3 returned from its entry function\n"},
  };
  for (const fatal& c : cases) {
    // Each case ends its process, hence a child per case. The output must match in full, so any
    // extra message fails too.
    child_run r = run_child(c.run);
    EXPECT_TRUE(r.aborted()) << c.name << ": " << r.out;
    EXPECT_EQ(r.out, c.message) << c.name;
  }
}
