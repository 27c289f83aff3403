// The free-running console operating system: every console thread is a host
// thread; one recursive lock with a change and a wake condition guards all of
// it; a clock thread turns host time into the console count, fires timers and
// produces the retrace.
#include "gamea/console/hlv_os.h"

#include "gamea/console/hlv_audio.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_os_impl.h"
#include "gamea/console/hlv_rlock.h"
#include "gamea/console/hlv_vi.h"
#include "gamea/gpu/hlv_frame.h"
#include "gamea/gpu/hlv_gfx.h"
#include "gamea/gpu/hlv_tween.h"
#include "gamea/gpu/rdr.h"
#include "host/host.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// Runs console threads as host threads that meet at message queues in console memory. Once
// hlv_os_start has launched the clock and boot threads, clock_main moves time on: it posts due
// timers, then the retrace and its event, to their queues, and blocked receivers wake through
// s_change. hlv_timer signals s_wake so that the clock thread works out its next deadline again.
// The thread, timer and event tables are guarded by s_lock, which clock_main and tween_wait give
// up around long work. With s_check set, calls such as send, receive and timer go to the chk twins
// instead.
HLV_BEGIN

u64 hlv_clock_rate = 62500000;
s32 hlv_tv_type = 1;

namespace {

// key, the address of the console's thread record, is what lookups go by, and a slot is not given
// back once taken. pri is stored, but host scheduling does not follow it.
struct hlv_thread {
  void* key;
  s32 id;
  s32 pri;
  hlv_thread_fn entry;
  void* arg;
  host_thread host;
  s32 started;
};
// due is an absolute console count. An interval of 0 makes the timer fire once and free its slot.
struct hlv_timer_slot {
  s32 active;
  u64 due;
  u64 interval;
  hlv_mq* q;
  u32 msg;
};
struct hlv_event_slot {
  hlv_mq* q;
  u32 msg;
};

hlv_rlock s_lock;
host_cond s_change = host_cond_new();
host_cond s_wake = host_cond_new();
s32 s_check;  // the deterministic twin was chosen at start

// Host nanoseconds at which the count is 0; moving it forward takes lost time out of the count. 0
// means the clock has not started.
std::atomic<u64> s_t0;
std::atomic<u64> s_frozen;  // while paused: the count at the pause, plus 1
std::atomic<u32> s_retraces;
std::atomic<s32> s_finished;
void (*s_boot)();

hlv_thread s_threads[HLV_MAX_THREADS];
s32 s_nthreads;
hlv_timer_slot s_timers[HLV_MAX_TIMERS];
hlv_event_slot s_events[HLV_MAX_EVENTS];
hlv_event_slot s_retrace;
s32 s_retrace_every = 1;

// Whole seconds and the remainder are scaled apart so that the product stays within 64 bits;
// 5859375/125000000 is 46875000/10^9 reduced. 1,500,000,000 ns gives 46,875,000 + 23,437,500 =
// 70,312,500 counts.
u64 ns_to_counts(u64 d) {
  return (d / 1000000000ull) * HLV_COUNT_HZ + (d % 1000000000ull) * 5859375ull / 125000000ull;
}
u64 counts_to_ns(u64 c) {
  return u64((unsigned __int128)c * 1000000000u / HLV_COUNT_HZ);
}

hlv_thread* find_thread(void* rec) {
  for (s32 i = 0; i < s_nthreads; ++i)
    if (s_threads[i].key == rec) return &s_threads[i];
  return nullptr;
}

// Post without blocking: a full queue drops the message. Lock held.
void post(hlv_mq* q, u32 msg) {
  if (!q) return;
  mq_view v = mq_open(q);
  if (v.full()) return;
  v.put(msg);
  host_cond_broadcast(s_change);
}

void* thread_main(void* p) {
  auto* t = static_cast<hlv_thread*>(p);
  host_thread_interactive();
  // The entry function must not return: if it does, hlv_thread_returned aborts the program, which
  // is why no return statement follows.
  t->entry(t->arg);
  hlv_thread_returned(t->id);
}

void* boot_main(void*) {
  s_boot();
  return nullptr;
}

// The retrace statistics, switched on by HLV_STATS.
struct stats {
  s32 on = getenv("HLV_STATS") != nullptr;
  u64 last_ns = host_ticks_ns(), line_ns = last_ns;
  u32 line_retrace = 0;
  double worst_ms = 0;
  u32 frames0 = hlv_rcp_frames;
  u64 end_ns0 = hlv_rcp_end_ns;

  void retrace(u32 n) {
    u64 now = host_ticks_ns();
    double gap = double(now - last_ns) / 1e6;
    if (gap > worst_ms) worst_ms = gap;
    last_ns = now;
    if (n - line_retrace < 60) return;
    u32 frames = hlv_rcp_frames - frames0;
    double end_ms = frames ? double(hlv_rcp_end_ns - end_ns0) / 1e6 / frames : 0.0;
    char shown[32] = "";
    s32 fs = hlv_frames_shown.load();
    if (fs >= 0) snprintf(shown, sizeof shown, " (%d shown)", fs);
    fprintf(stderr, "stats: %u retraces in %.3f s, %u frames%s, worst gap %.1f ms, present %.2f ms avg %.1f max, audio %d ms\n",
            n - line_retrace, double(now - line_ns) / 1e9, frames, shown, worst_ms, end_ms,
            double(hlv_rcp_end_max_ns.exchange(0)) / 1e6, hlv_audio_buffered_ms());
    if (fs >= 0) hlv_frames_shown = 0;
    line_ns = now;
    line_retrace = n;
    worst_ms = 0;
    frames0 = hlv_rcp_frames;
    end_ns0 = hlv_rcp_end_ns;
  }
};

// Waits outside the lock until the count reaches next: sleeps while more than
// a fraction of a millisecond remains, then spins the rest.
void spin_until(u64 next) {
  for (;;) {
    u64 now = hlv_count();
    if (now >= next) return;
    u64 left = counts_to_ns(next - now);
    // Wakes 200 us early to absorb a late wake-up by the host: with 1 ms left it sleeps 0.8 ms and
    // yields through the rest.
    if (left > 300000) std::this_thread::sleep_for(std::chrono::nanoseconds(left - 200000));
    else std::this_thread::yield();
  }
}

// Fires every due timer in slot order. Lock held.
void fire_timers(u64 now) {
  for (hlv_timer_slot& t : s_timers) {
    if (!t.active || t.due > now) continue;
    post(t.q, t.msg);
    // Adding to the old due time instead of to now keeps a periodic timer in phase. One that is
    // several periods late fires once per pass of the clock loop until it has caught up.
    if (t.interval) t.due += t.interval;
    else t.active = 0;
  }
}

// The earliest deadline: the given one, or an active timer's if that comes sooner.
u64 next_timer(u64 due) {
  for (const hlv_timer_slot& t : s_timers)
    if (t.active && t.due < due) due = t.due;
  return due;
}

void* clock_main(void*) {
  host_thread_interactive();
  stats st;
  s_lock.lock();
  while (!s_finished) {
    if (hlv_paused) {
      u64 from = host_ticks_ns();
      // The 1 added here keeps a pause at count 0 distinct from "not paused"; hlv_count takes it
      // off again.
      s_frozen = hlv_count() + 1;
      s32 held = s_lock.release_all();
      while (hlv_paused && !s_finished) host_sleep_ms(10);
      s_lock.retake(held);
      // The origin moves by the length of the pause before the frozen value is cleared. In the
      // other order a reader could briefly see the count jump ahead by the whole pause.
      s_t0 += host_ticks_ns() - from;
      s_frozen = 0;
      continue;
    }
    u64 due = u64(s_retraces + 1) * HLV_RETRACE_COUNTS;
    u64 now = hlv_count();
    if (now > due + 9375000) {  // more than 200 ms late: no catching up
      // Sets the count back to the due time, so a 300 ms stall yields one retrace instead of a
      // burst of 18.
      s_t0 += counts_to_ns(now - due);
      continue;
    }
    u64 next = next_timer(due);
    if (now < next) {
      // Waits on s_wake to within a millisecond or two, then spins. With 16.67 ms left ms is 16,
      // so it waits 15 ms, and the last 1.67 ms are spent in spin_until without the lock.
      u64 ms = (next - now) / HLV_COUNT_MS;
      if (ms < 2) {
        s32 held = s_lock.release_all();
        spin_until(next);
        s_lock.retake(held);
      } else {
        s_lock.wait(s_wake, u32(ms - 1));
      }
      continue;
    }
    fire_timers(now);
    if (now < due) continue;
    // The retrace work runs without the lock so that console threads can go on using their queues;
    // the posts below need it back.
    s32 held = s_lock.release_all();
    u32 n = ++s_retraces;
    hlv_vi_retrace();
    if (st.on) st.retrace(n);
    s_lock.retake(held);
    if (g_hlv.frames > 0 && n >= u32(g_hlv.frames)) {
      s_finished = 1;
      host_cond_broadcast(s_change);
      break;
    }
    // With s_retrace_every at 2 this posts on retraces 2, 4, 6 and so on. The HLV_EV_VI slot is
    // separate and is posted on each retrace, whatever the divisor.
    if (s_retrace.q && n % u32(s_retrace_every) == 0) post(s_retrace.q, s_retrace.msg);
    if (s_events[HLV_EV_VI].q) post(s_events[HLV_EV_VI].q, s_events[HLV_EV_VI].msg);
    s_lock.unlock();
    s_lock.lock();
  }
  s_lock.unlock();
  return nullptr;
}

// Headless runs with LU_TWEEN_CHECK: one interpolated present per retrace.
struct tween_check {
  s32 on = -1;
  u32 attempts = 0, presents = 0, last_retrace = ~0u;
};
tween_check s_tw;

// A blocking receive on the render thread presents interpolated frames
// instead of sleeping. Lock held; returns with it held.
void tween_wait() {
  if (s_tw.on < 0) s_tw.on = g_hlv.headless && getenv("LU_TWEEN_CHECK");
  if (s_tw.on) {
    u32 f = s_retraces;
    // At most one attempt per retrace in this mode; further calls within the same retrace just
    // wait up to 1 ms for a queue change.
    if (f == s_tw.last_retrace) {
      s_lock.wait(s_change, 1);
      return;
    }
    s_tw.last_retrace = f;
    if (++s_tw.attempts % 600 == 0)
      fprintf(stderr, "TWEEN CHECK %u retraces, %u from the renderer's thread\n", s_tw.attempts, s_tw.presents);
  }
  // The OS lock is dropped in full before the graphics lock is taken, so this path does not hold
  // one while waiting for the other. Messages may arrive meanwhile, so hlv_mq_recv looks at its
  // queue again after the return.
  s32 held = s_lock.release_all();
  hlv_gfx_lock();
  s32 shown = hlv_tween_present();
  hlv_gfx_unlock();
  s_lock.retake(held);
  if (shown) {
    ++s_tw.presents;
    return;
  }
  s_lock.wait(s_change, 1);
}

}  // namespace

// The clock's and the boot routine's host threads (kept: handles are never freed).
host_thread hlv_clock_thread, hlv_boot_thread;

[[noreturn]] void hlv_os_fatal(const char* msg) {
  fputs(msg, stderr);
  abort();
}

[[noreturn]] void hlv_thread_returned(s32 id) {
  fprintf(stderr, "hlv: thread %d returned from its entry function\n", id);
  abort();
}

s32 hlv_os_checking() { return s_check; }

u64 hlv_count() {
  if (s_check) return chk::count();
  if (u64 f = s_frozen) return f - 1;
  u64 t0 = s_t0;
  if (!t0) return 0;
  u64 now = host_ticks_ns();
  // clock_main can move the origin forward, so a time at or before it must give 0 and not wrap
  // around.
  return now > t0 ? ns_to_counts(now - t0) : 0;
}

u64 hlv_clock() { return hlv_count(); }

u32 hlv_frame() { return s_check ? chk::frame() : s_retraces.load(); }

void hlv_os_lock() {
  if (s_check) chk::lock();
  else s_lock.lock();
}

void hlv_os_unlock() {
  if (s_check) chk::unlock();
  else s_lock.unlock();
}

// Turns 62,500,000 into 46,875,000, the rate of HLV_COUNT_HZ. A second call would scale it down
// again.
void hlv_os_init() { hlv_clock_rate = hlv_clock_rate * 3 / 4; }

void hlv_thread_new(void* rec, s32 id, hlv_thread_fn entry, void* arg, void*, s32 pri) {
  if (s_check) return chk::thread_new(rec, id, entry, arg, pri);
  s_lock.lock();
  // A known record keeps its slot along with its started flag, so setting it up again after it was
  // started does not make hlv_thread_start launch a second host thread.
  hlv_thread* t = find_thread(rec);
  if (!t) {
    if (s_nthreads == HLV_MAX_THREADS) hlv_os_fatal("hlv: too many threads\n");
    t = &s_threads[s_nthreads++];
    *t = hlv_thread{rec, 0, 0, nullptr, nullptr, nullptr, 0};
  }
  t->id = id;
  t->pri = pri;
  t->entry = entry;
  t->arg = arg;
  s_lock.unlock();
}

void hlv_thread_start(void* rec) {
  if (s_check) return chk::thread_start(rec);
  s_lock.lock();
  hlv_thread* t = find_thread(rec);
  if (t && !t->started) {
    t->started = 1;
    t->host = host_thread_start(thread_main, t);
  }
  s_lock.unlock();
}

void hlv_thread_pri(void* rec, s32 pri) {
  if (s_check) return chk::thread_pri(rec, pri);
  if (!rec) return;
  s_lock.lock();
  if (hlv_thread* t = find_thread(rec)) t->pri = pri;
  s_lock.unlock();
}

void hlv_thread_idle() {
  for (;;) host_sleep_ms(1000000);
}

s32 hlv_faulted_thread() { return 0; }

// Call with the lock held. The view holds a copy of the fields, so it goes stale once the lock is
// released or waited on and must then be opened again. Any failed check aborts.
mq_view mq_open(hlv_mq* q) {
  if (hlv_record_place(q, sizeof *q) < 0) {
    std::fprintf(stderr, "hlv: message queue %08X is not in console memory\n", hlv_addr32(q));
    std::abort();
  }
  hlv_mq r;
  std::memcpy(&r, q, sizeof r);
  u32* msgs = nullptr;
  // The capacity is bounded before it is multiplied in 32 bits below, so the byte length cannot
  // wrap. With cap 8, first may be 0 to 7 and count 0 to 8.
  if (r.cap > 0 && r.count >= 0 && r.count <= r.cap && r.first >= 0 && r.first < r.cap &&
      u64(r.cap) * 4 <= HLV_RDRAM_SIZE)
    msgs = static_cast<u32*>(hlv_record_span(q, r.msgs, u32(r.cap) * 4));
  if (!msgs) {
    std::fprintf(stderr, "hlv: message queue %08X is damaged (count %d, oldest %d, capacity %d, messages at %08X)\n",
                 hlv_addr32(q), r.count, r.first, r.cap, r.msgs);
    std::abort();
  }
  return mq_view{q, r.count, r.first, r.cap, msgs};
}

// Writes the record without taking the lock, so it must be done before another thread can reach
// the queue.
void hlv_mq_init(hlv_mq* q, u32* msgs, s32 cap) {
  q->tag0 = q->tag1 = HLV_MQ_TAG;
  q->count = 0;
  q->first = 0;
  q->cap = cap;
  q->msgs = hlv_addr32(msgs);
}

// Flag 1 blocks while the queue is full; any other flag returns -1 at once. A blocked sender also
// gets -1 if the run finishes while the queue is still full.
static s32 mq_store(hlv_mq* q, u32 msg, s32 flag, bool jam) {
  if (s_check) return chk::send(q, msg, flag, jam);
  s_lock.lock();
  while (mq_open(q).full() && flag == 1 && !s_finished) s_lock.wait(s_change, HOST_WAIT_FOREVER);
  mq_view v = mq_open(q);
  if (v.full()) {
    s_lock.unlock();
    return -1;
  }
  if (jam) v.put_front(msg);
  else v.put(msg);
  host_cond_broadcast(s_change);
  s_lock.unlock();
  return 0;
}

s32 hlv_mq_send(hlv_mq* q, u32 msg, s32 flag) { return mq_store(q, msg, flag, false); }
s32 hlv_mq_jam(hlv_mq* q, u32 msg, s32 flag) { return mq_store(q, msg, flag, true); }

s32 hlv_mq_recv(hlv_mq* q, u32* msg, s32 flag) {
  if (s_check) return chk::recv(q, msg, flag);
  s_lock.lock();
  while (mq_open(q).empty()) {
    if (flag != 1) {
      s_lock.unlock();
      return -1;
    }
    // Messages still queued are delivered after the finish; only an empty queue parks the thread.
    // A blocking caller therefore does not see -1.
    if (s_finished) {
      for (;;) s_lock.wait(s_change, HOST_WAIT_FOREVER);  // parked for good
    }
    if (hlv_tween_render_thread()) tween_wait();
    else s_lock.wait(s_change, HOST_WAIT_FOREVER);
  }
  u32 m = mq_open(q).take();
  if (msg) *msg = m;
  // Senders waiting for room and receivers share s_change, so taking a message has to wake them
  // all, and each tests its own queue again.
  host_cond_broadcast(s_change);
  s_lock.unlock();
  return 0;
}

void hlv_post_mesg(hlv_mq* q, u32 msg) {
  if (s_check) return chk::post_mesg(q, msg);
  s_lock.lock();
  post(q, msg);
  s_lock.unlock();
}

void hlv_event_mq(s32 ev, hlv_mq* q, u32 msg) {
  if (s_check) return chk::event_mq(ev, q, msg);
  if (ev < 0 || ev >= s32(HLV_MAX_EVENTS)) return;
  s_lock.lock();
  s_events[ev] = hlv_event_slot{q, msg};
  s_lock.unlock();
}

void hlv_event(s32 ev) {
  if (s_check) return chk::post_event(ev);
  if (ev < 0 || ev >= s32(HLV_MAX_EVENTS)) return;
  post(s_events[ev].q, s_events[ev].msg);
}

void hlv_post_event(s32 ev) {
  if (s_check) return chk::post_event(ev);
  s_lock.lock();
  hlv_event(ev);
  s_lock.unlock();
}

void hlv_retrace_mq(hlv_mq* q, u32 msg, s32 every) {
  if (s_check) return chk::retrace_mq(q, msg, every);
  s_lock.lock();
  s_retrace = hlv_event_slot{q, msg};
  // Keeps the divisor in clock_main at 1 or more; 0 would divide by zero.
  s_retrace_every = every < 2 ? 1 : every;
  s_lock.unlock();
}

s32 hlv_timer(void*, u64 countdown, u64 interval, hlv_mq* q, u32 msg) {
  if (s_check) {
    chk::timer(countdown, interval, q, msg);
    return 0;
  }
  s_lock.lock();
  hlv_timer_slot* t = nullptr;
  for (hlv_timer_slot& s : s_timers)
    if (!s.active) {
      t = &s;
      break;
    }
  if (!t) hlv_os_fatal("hlv: too many timers\n");
  *t = hlv_timer_slot{1, hlv_count() + (countdown < 2 ? 1 : countdown), interval, q, msg};
  // Without this the clock thread could sleep on towards a later retrace and fire a short timer
  // late.
  host_cond_broadcast(s_wake);
  s_lock.unlock();
  return 0;
}

void hlv_os_start(void (*boot)()) {
  const char* c = getenv("HLV_CHECK");
  // Decided once, before any thread starts, because the other functions read s_check without the
  // lock. Unset, 0 or text that is not a number leaves the free-running mode.
  if (c && atoi(c) != 0) {
    s_check = 1;
    return chk::start(boot);
  }
  s_boot = boot;
  s_t0 = host_ticks_ns();
  hlv_clock_thread = host_thread_start(clock_main, nullptr);
  hlv_boot_thread = host_thread_start(boot_main, nullptr);
}

s32 hlv_os_finished() { return s_check ? chk::finished() : s_finished.load(); }

// In free-running mode s_finished is set when g_hlv.frames retraces have passed; with a limit of 0
// or less this does not return.
void hlv_os_wait() {
  if (s_check) return chk::wait();
  s_lock.lock();
  while (!s_finished) s_lock.wait(s_change, HOST_WAIT_FOREVER);
  s_lock.unlock();
}

HLV_END
