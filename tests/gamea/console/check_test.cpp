// The deterministic check mode: one thread at a time by priority, virtual
// time, and the same log on every run.
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_os.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "child.h"

using namespace HLV_NS;

namespace {

// Each run writes to the forked child's own copy, so every run starts from an empty log and the
// test process's copy stays empty.
std::string g_log;

void note(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void note(const char* fmt, ...) {
  char line[160];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  g_log += line;
  g_log += '\n';
}

struct queue {
  hlv_mq q;
  u32 msgs[16];
  explicit queue(s32 cap) { hlv_mq_init(&q, msgs, cap); }
};

// Runs boot in check mode until the frame limit and prints the log, then
// what after adds.
child_run run_checked(void (*boot)(), s32 frames, void (*after)() = nullptr) {
  // The environment, the frame limit and the log change only inside the child, so nothing leaks
  // into the next run. The limit has to be set before hlv_os_start, and the log is printed once
  // hlv_os_wait has returned at that limit.
  return run_child([=] {
    setenv("HLV_CHECK", "1", 1);
    g_hlv.frames = frames;
    hlv_os_start(boot);
    hlv_os_wait();
    fputs(g_log.c_str(), stdout);
    printf("end at %u retraces, count %llu\n", hlv_frame(), (unsigned long long)hlv_count());
    if (after) after();
  });
}

u8 rec_a, rec_b, rec_c;
// q_full has one slot, so b's second send has to wait until a takes the first message.
queue q_b(1), q_full(1), q_ev(4), q_timer(4), q_retrace(1);

void thread_b(void*) {
  note("b starts");
  u32 m;
  hlv_mq_recv(&q_b.q, &m, 1);
  note("b got %u", m);
  for (u32 i = 1; i <= 3; ++i) {
    hlv_mq_send(&q_full.q, i, 1);
    note("b sent %u", i);
  }
  hlv_mq_recv(&q_b.q, &m, 1);  // waits for good
}

void thread_c(void*) {
  note("c runs at count %llu", (unsigned long long)hlv_count());
  hlv_mq_recv(&q_b.q, nullptr, 1);
}

void thread_a(void*) {
  note("a starts");
  hlv_thread_new(&rec_b, 2, thread_b, nullptr, nullptr, 20);
  hlv_thread_start(&rec_b);  // higher priority: runs at once, until it blocks
  note("a after starting b");
  hlv_mq_send(&q_b.q, 42, 1);  // wakes b, which outranks a
  note("a after sending");
  u32 m;
  hlv_mq_recv(&q_full.q, &m, 1);
  note("a received %u, keeps running", m);
  // Taking message 1 freed the slot that b's second send waits for, yet a kept running although b
  // outranks it. Setting a's own priority, even to the same 10, makes the switch: b logs its
  // second send, then blocks on the third.
  hlv_thread_pri(nullptr, 10);  // b is runnable and higher: it goes first
  note("a back");
  while (hlv_mq_recv(&q_full.q, &m, 0) == 0) note("a drained %u", m);

  hlv_event_mq(HLV_EV_SP, &q_ev.q, 4);
  hlv_event_mq(HLV_EV_DP, &q_ev.q, 9);
  // DP is posted first, but SP's message 4 comes at count 1 and DP's 9 at count 2, so arrival does
  // not follow the order of posting.
  hlv_post_event(HLV_EV_DP);
  hlv_post_event(HLV_EV_SP);
  note("a posted at %llu", (unsigned long long)hlv_count());
  for (int i = 0; i < 2; ++i) {
    hlv_mq_recv(&q_ev.q, &m, 1);
    note("event message %u at %llu, retrace %u", m, (unsigned long long)hlv_count(), hlv_frame());
  }
  // Started at count 2, so the message comes at 100,002.
  hlv_timer(nullptr, 100000, 0, &q_timer.q, 5);
  hlv_mq_recv(&q_timer.q, &m, 1);
  note("timer %u at %llu", m, (unsigned long long)hlv_count());

  // A lower-priority thread runs only when a waits.
  hlv_thread_new(&rec_c, 3, thread_c, nullptr, nullptr, 5);
  hlv_thread_start(&rec_c);
  note("a after starting c");
  // Asks for message 7 at every second retrace: the log shows 2, 4 and 6, each step 1,562,500
  // counts. The first wait here is also what lets c run.
  hlv_retrace_mq(&q_retrace.q, 7, 2);
  for (;;) {
    hlv_mq_recv(&q_retrace.q, &m, 1);
    note("retrace message at %u, count %llu", hlv_frame(), (unsigned long long)hlv_count());
  }
}

void boot() {
  note("boot");
  hlv_thread_new(&rec_a, 1, thread_a, nullptr, nullptr, 10);
  hlv_thread_start(&rec_a);
  // Control does not come back here once a has started, so the expected log has no such line.
  note("never");
}

}  // namespace

TEST(HlvCheck, DeliveryRulesAndTheSameLogEveryRun) {
  child_run r1 = run_checked(boot, 7);
  child_run r2 = run_checked(boot, 7);
  ASSERT_TRUE(r1.exited(0)) << r1.out;
  ASSERT_TRUE(r2.exited(0)) << r2.out;
  EXPECT_EQ(r1.out, r2.out);
  EXPECT_EQ(r1.out,
            "boot\n"
            "a starts\n"
            "b starts\n"
            "a after starting b\n"
            "b got 42\n"
            "b sent 1\n"
            "a after sending\n"
            "a received 1, keeps running\n"
            "b sent 2\n"
            "a back\n"
            "a drained 2\n"
            "a posted at 0\n"
            "b sent 3\n"
            "event message 4 at 1, retrace 0\n"
            "event message 9 at 2, retrace 0\n"
            "timer 5 at 100002\n"
            "a after starting c\n"
            "c runs at count 100002\n"
            "retrace message at 2, count 1562500\n"
            "retrace message at 4, count 3125000\n"
            "retrace message at 6, count 4687500\n"
            "end at 7 retraces, count 5468750\n");
}

queue q_music(16), q_small(2), q_idle(1);

void timers_thread(void*) {
  // A period is 468,750 counts, so the eleventh message falls at 5,156,250 and a twelfth would
  // need 5,625,000, past the end at 5,468,750.
  hlv_timer(nullptr, 10 * HLV_COUNT_MS, 10 * HLV_COUNT_MS, &q_music.q, 1);
  hlv_timer(nullptr, 0, HLV_COUNT_MS, &q_small.q, 2);
  hlv_mq_recv(&q_idle.q, nullptr, 1);  // every thread waits: time still moves
}

void timers_boot() {
  hlv_thread_new(&rec_a, 1, timers_thread, nullptr, nullptr, 10);
  hlv_thread_start(&rec_a);
}

TEST(HlvCheck, PeriodicTimerKeepsPhaseAndFullQueuesDrop) {
  child_run r = run_checked(timers_boot, 7, [] { printf("music %d small %d\n", q_music.q.count, q_small.q.count); });
  ASSERT_TRUE(r.exited(0)) << r.out;
  // Seven retraces span 5,468,750 counts: eleven 10 ms periods.
  EXPECT_EQ(r.out, "end at 7 retraces, count 5468750\nmusic 11 small 2\n");
}

TEST(HlvCheck, WithoutAFrameLimitRetracesNeverStop) {
  child_run r = run_child([] {
    setenv("HLV_CHECK", "1", 1);
    hlv_os_start(timers_boot);
    // No frame limit is set, so this loop ends by retraces alone; if they stopped, the child's
    // 20-second alarm would kill it and the exit check would fail.
    while (hlv_frame() < 300) {
    }
    printf("finished %d\n", hlv_os_finished());
  });
  ASSERT_TRUE(r.exited(0)) << r.out;
  EXPECT_EQ(r.out, "finished 0\n");
}

TEST(HlvCheck, BrokenInvariantsStop) {
  // The records are not started, so their null entry functions are not called. The abort comes
  // before run_checked prints anything of its own, which is why the output equals the message
  // exactly.
  child_run threads = run_checked([] {
    static u8 recs[17];
    for (int i = 0; i < 17; ++i) hlv_thread_new(&recs[i], i, nullptr, nullptr, nullptr, 1);
  }, 1);
  EXPECT_TRUE(threads.aborted()) << threads.out;
  EXPECT_EQ(threads.out, "hlv: too many threads\n");

  child_run pending = run_checked([] {
    static u8 rec;
    hlv_thread_new(&rec, 1, [](void*) {
      static queue q(1);
      // The thread does not wait between posts, so virtual time stands still and the deliveries
      // pile up.
      for (int i = 0; i < 257; ++i) hlv_post_mesg(&q.q, u32(i));
    }, nullptr, nullptr, 10);
    hlv_thread_start(&rec);
  }, 1);
  EXPECT_TRUE(pending.aborted()) << pending.out;
  EXPECT_EQ(pending.out, "hlv: too many pending deliveries\n");

  child_run returns = run_checked([] {
    static u8 rec;
    hlv_thread_new(&rec, 9, [](void*) {}, nullptr, nullptr, 10);
    hlv_thread_start(&rec);
  }, 1);
  EXPECT_TRUE(returns.aborted()) << returns.out;
  EXPECT_EQ(returns.out, "hlv: thread 9 returned from its entry function\n");
}
