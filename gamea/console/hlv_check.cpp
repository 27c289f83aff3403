// The deterministic check mode: console threads are host threads, but exactly
// one runs at a time, chosen by priority; time is virtual and advances one
// delivery or one retrace at a time, only while no thread of priority 1 or
// more can run.
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_os_impl.h"
#include "gamea/console/hlv_rlock.h"
#include "gamea/console/hlv_vi.h"
#include "host/host.h"

#include <atomic>

HLV_BEGIN
namespace chk {
namespace {

enum : s32 { NEW = 0, RUNNABLE = 1, BLOCKED = 2 };
enum : s32 { EVENT = 0, MESSAGE = 1, TIMER = 2 };
enum : u32 { MAX_PENDING = 256 };

struct hlv_chk_thread {
  void* key;
  s32 id;
  s32 pri;
  hlv_thread_fn entry;
  void* arg;
  s32 state;
  hlv_mq* q;      // the queue it is blocked on
  s32 sending;    // blocked while sending (1) or receiving (0)
  host_cond cond;
  host_thread host;
  s32 started;
  u64 self;       // host thread id, once it runs
};
struct hlv_pending {
  u64 due;
  s32 kind;
  s32 ev;
  hlv_mq* q;
  u32 msg;
  u64 interval;
  u32 seq;
};
struct registration {
  hlv_mq* q;
  u32 msg;
};

hlv_rlock c_lock;
host_cond c_done = host_cond_new();
void (*c_boot)();
s32 c_running;
hlv_chk_thread* c_cur;
hlv_chk_thread c_threads[HLV_MAX_THREADS];
s32 c_nthreads;

std::atomic<u64> c_count;
u64 c_next_retrace = HLV_RETRACE_COUNTS;
std::atomic<u32> c_retraces;
std::atomic<s32> c_finished;

hlv_pending c_pending[MAX_PENDING];
u32 c_npending;
u32 c_seq;
registration c_events[HLV_MAX_EVENTS];
registration c_retrace;
s32 c_retrace_every = 1;

hlv_chk_thread* find(void* rec) {
  for (s32 i = 0; i < c_nthreads; ++i)
    if (c_threads[i].key == rec) return &c_threads[i];
  return nullptr;
}

// The console thread that is calling, or null for any other host thread.
hlv_chk_thread* self() {
  return c_cur && c_cur->self == host_thread_self() ? c_cur : nullptr;
}

void insert(hlv_pending p) {
  if (c_npending == MAX_PENDING) hlv_os_fatal("hlv: too many pending deliveries\n");
  p.seq = c_seq++;
  u32 i = c_npending;
  while (i > 0 && c_pending[i - 1].due > p.due) {
    c_pending[i] = c_pending[i - 1];
    --i;
  }
  c_pending[i] = p;
  ++c_npending;
}

void wake(hlv_mq* q, s32 sending) {
  for (s32 i = 0; i < c_nthreads; ++i) {
    hlv_chk_thread& t = c_threads[i];
    if (t.state == BLOCKED && t.q == q && t.sending == sending) t.state = RUNNABLE;
  }
}

// Posts without blocking (a full queue drops it) and wakes the receivers.
void deliver(hlv_mq* q, u32 msg) {
  if (!q) return;
  mq_view v = mq_open(q);
  if (!v.full()) v.put(msg);
  wake(q, 0);
}

hlv_chk_thread* best() {
  hlv_chk_thread* b = nullptr;
  for (s32 i = 0; i < c_nthreads; ++i) {
    hlv_chk_thread& t = c_threads[i];
    if (t.state != RUNNABLE) continue;
    if (!b || t.pri > b->pri || (t.pri == b->pri && t.id < b->id)) b = &t;
  }
  return b;
}

bool outranked(const hlv_chk_thread* me) {
  for (s32 i = 0; i < c_nthreads; ++i) {
    const hlv_chk_thread& t = c_threads[i];
    if (&t != me && t.state == RUNNABLE && t.pri > me->pri) return true;
  }
  return false;
}

// Moves virtual time by one delivery, or to the next retrace.
void advance() {
  if (c_npending && c_pending[0].due <= c_next_retrace) {
    hlv_pending p = c_pending[0];
    --c_npending;
    for (u32 i = 0; i < c_npending; ++i) c_pending[i] = c_pending[i + 1];
    if (p.due > c_count) c_count = p.due;
    if (p.kind == EVENT) {
      if (p.ev >= 0 && p.ev < s32(HLV_MAX_EVENTS)) deliver(c_events[p.ev].q, c_events[p.ev].msg);
      return;
    }
    deliver(p.q, p.msg);
    if (p.kind == TIMER && p.interval) insert(hlv_pending{c_count + p.interval, TIMER, 0, p.q, p.msg, p.interval, 0});
    return;
  }
  c_count = c_next_retrace;
  c_next_retrace += HLV_RETRACE_COUNTS;
  u32 n = ++c_retraces;
  hlv_vi_retrace();
  if (g_hlv.frames > 0 && n >= u32(g_hlv.frames)) {
    c_finished = 1;
    host_cond_broadcast(c_done);
    return;
  }
  if (n % u32(c_retrace_every) == 0) deliver(c_retrace.q, c_retrace.msg);
  deliver(c_events[HLV_EV_VI].q, c_events[HLV_EV_VI].msg);
}

// Hands the processor to the best thread, advancing time while none of
// priority 1 or more can run; returns once the caller is current again.
void reschedule(hlv_chk_thread* caller) {
  hlv_chk_thread* b;
  for (;;) {
    b = best();
    if (b && b->pri >= 1 && !c_finished) break;
    if (c_finished) {
      for (;;) c_lock.wait(caller ? caller->cond : c_done, HOST_WAIT_FOREVER);
    }
    advance();
  }
  if (b == caller) return;
  c_cur = b;
  host_cond_broadcast(b->cond);
  if (caller)
    while (c_cur != caller) c_lock.wait(caller->cond, HOST_WAIT_FOREVER);
}

// Blocks the calling thread on q until it is chosen again; without blocking
// (or for a caller that is no console thread) releases the lock and fails.
bool block(hlv_chk_thread* me, hlv_mq* q, s32 flag, s32 sending) {
  if (flag != 1 || !me) {
    c_lock.unlock();
    return false;
  }
  me->state = BLOCKED;
  me->q = q;
  me->sending = sending;
  reschedule(me);
  return true;
}

void* thread_main(void* p) {
  auto* t = static_cast<hlv_chk_thread*>(p);
  c_lock.lock();
  t->self = host_thread_self();
  while (c_cur != t) c_lock.wait(t->cond, HOST_WAIT_FOREVER);
  c_lock.unlock();
  t->entry(t->arg);
  hlv_thread_returned(t->id);
}

void start_host(hlv_chk_thread* t) {
  if (t->started) return;
  t->started = 1;
  t->host = host_thread_start(thread_main, t);
}

void* boot_main(void*) {
  c_boot();
  return nullptr;
}

}  // namespace

u64 count() { return c_count; }
u32 frame() { return c_retraces; }
void lock() { c_lock.lock(); }
void unlock() { c_lock.unlock(); }

void thread_new(void* rec, s32 id, hlv_thread_fn entry, void* arg, s32 pri) {
  c_lock.lock();
  hlv_chk_thread* t = find(rec);
  if (!t) {
    if (c_nthreads == s32(HLV_MAX_THREADS)) hlv_os_fatal("hlv: too many threads\n");
    t = &c_threads[c_nthreads++];
    t->key = rec;
    t->cond = host_cond_new();
  }
  t->id = id;
  t->pri = pri;
  t->entry = entry;
  t->arg = arg;
  c_lock.unlock();
}

void thread_start(void* rec) {
  c_lock.lock();
  hlv_chk_thread* t = find(rec);
  if (!t) {
    c_lock.unlock();
    return;
  }
  if (!c_running) {
    // The first start, from the boot routine: the boot host thread hands
    // over to the runner and never returns from the boot routine.
    c_running = 1;
    t->state = RUNNABLE;
    start_host(t);
    reschedule(nullptr);
    c_lock.release_all();
    hlv_thread_idle();
  }
  hlv_chk_thread* me = self();
  if (t->state == NEW) t->state = RUNNABLE;
  start_host(t);
  if (me && t->pri > me->pri) reschedule(me);
  c_lock.unlock();
}

void thread_pri(void* rec, s32 pri) {
  c_lock.lock();
  hlv_chk_thread* me = self();
  hlv_chk_thread* t = rec ? find(rec) : me;
  if (t) t->pri = pri;
  if (me && (rec == nullptr || t) && (outranked(me) || me->pri == 0)) reschedule(me);
  c_lock.unlock();
}

s32 send(hlv_mq* q, u32 msg, s32 flag, bool jam) {
  c_lock.lock();
  hlv_chk_thread* me = self();
  while (mq_open(q).full())
    if (!block(me, q, flag, 1)) return -1;
  mq_view v = mq_open(q);
  if (jam) v.put_front(msg);
  else v.put(msg);
  wake(q, 0);
  if (me && outranked(me)) reschedule(me);
  c_lock.unlock();
  return 0;
}

s32 recv(hlv_mq* q, u32* msg, s32 flag) {
  c_lock.lock();
  hlv_chk_thread* me = self();
  while (mq_open(q).empty())
    if (!block(me, q, flag, 0)) return -1;
  u32 m = mq_open(q).take();
  if (msg) *msg = m;
  wake(q, 1);
  c_lock.unlock();
  return 0;
}

void post_mesg(hlv_mq* q, u32 msg) {
  c_lock.lock();
  insert(hlv_pending{c_count, MESSAGE, 0, q, msg, 0, 0});
  c_lock.unlock();
}

void post_event(s32 ev) {
  if (ev < 0 || ev >= s32(HLV_MAX_EVENTS)) return;
  c_lock.lock();
  u64 delay = ev == HLV_EV_SP ? 1 : ev == HLV_EV_DP ? 2 : 0;
  insert(hlv_pending{c_count + delay, EVENT, ev, nullptr, 0, 0, 0});
  c_lock.unlock();
}

void event_mq(s32 ev, hlv_mq* q, u32 msg) {
  if (ev >= 0 && ev < s32(HLV_MAX_EVENTS)) c_events[ev] = registration{q, msg};
}

void retrace_mq(hlv_mq* q, u32 msg, s32 every) {
  c_retrace = registration{q, msg};
  c_retrace_every = every < 2 ? 1 : every;
}

void timer(u64 countdown, u64 interval, hlv_mq* q, u32 msg) {
  c_lock.lock();
  insert(hlv_pending{c_count + (countdown < 2 ? 1 : countdown), TIMER, 0, q, msg, interval, 0});
  c_lock.unlock();
}

void start(void (*boot)()) {
  c_boot = boot;
  hlv_boot_thread = host_thread_start(boot_main, nullptr);
}

s32 finished() { return c_finished; }

void wait() {
  c_lock.lock();
  while (!c_finished) c_lock.wait(c_done, HOST_WAIT_FOREVER);
  c_lock.unlock();
}

}  // namespace chk
HLV_END
