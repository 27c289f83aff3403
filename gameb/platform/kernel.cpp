// Events, mutexes and threads behind 32-bit handles, waits on them,
// critical sections and sleeps.
#include "gameb/platform/kernel.h"

#include "gameb/platform/window.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

// Keeps events, mutexes and threads in one table behind 32-bit handles and lets callers wait for
// one, any or all of them. A single lock, s_k, guards object state, and a single condition, s_kc,
// is broadcast when a change may satisfy a waiter, who then scans its handles again. Slots are
// filled once and not reused, so a lookup needs no lock. Critical sections are plain host mutexes
// outside the table and cannot be waited on by handle.
VX_NS_BEGIN

namespace {
enum : uint32_t { kTagEvent = 0x4B45, kTagMutex = 0x4B46, kTagThread = 0x4B47 };
constexpr int32_t kObjects = 4096;

// The table only grows: a slot is filled before the count that exposes it.
std::atomic<VxOsObject*> s_ktab[kObjects];
std::atomic<int32_t> s_kn{0};
host_mutex s_k;
host_cond s_kc;

thread_local VxOsObject* t_self;  // the calling thread's own object

[[noreturn]] void fatal(const char* what) {
  fprintf(stderr, "vx: %s\n", what);
  exit(1);
}

void k_init() {
  // A static initialiser runs exactly once even when several threads arrive together, so the lock
  // and condition exist before first use.
  static const bool ready = [] {
    s_k = plat_mutex_new("the kernel object lock");
    s_kc = plat_cond_new("the kernel object lock");
    return true;
  }();
  (void)ready;
}

VxOsObject* k_obj(uint32_t h) {
  // Handles are slot numbers times four: 4 is slot 0, 8 is slot 1. Zero, values not divisible by 4
  // and slots past the count give null. The acquire load pairs with the release store in k_add.
  if (h == 0 || (h & 3) != 0 || h / 4 > uint32_t(s_kn.load(std::memory_order_acquire))) return nullptr;
  return s_ktab[h / 4 - 1].load(std::memory_order_acquire);
}

VxOsObject* k_new(uint32_t tag) {
  auto* o = static_cast<VxOsObject*>(calloc(1, sizeof(VxOsObject)));
  if (!o) fatal("out of memory for a kernel object");
  o->tag = tag;
  return o;
}

// Registers o under s_k. A full table would hand out a null handle that later
// waits report as failed rather than pending, so it stops the program.
uint32_t k_add(VxOsObject* o) {
  // A relaxed load is enough, as the count changes only under s_k, which the caller holds.
  int32_t n = s_kn.load(std::memory_order_relaxed);
  if (n >= kObjects) fatal("the kernel object table is full (4096 objects)");
  s_ktab[n].store(o, std::memory_order_release);
  // Storing the slot before the count means a reader who sees the new count also finds the object.
  s_kn.store(n + 1, std::memory_order_release);
  return uint32_t(n) * 4 + 4;
}

uint32_t k_register(VxOsObject* o) {
  k_init();
  host_mutex_lock(s_k);
  uint32_t h = k_add(o);
  host_mutex_unlock(s_k);
  return h;
}

// The exit code is written before the flag, both under the lock, so a woken waiter finds the
// object complete.
void k_signal_end(VxOsObject* o, uint32_t code) {
  host_mutex_lock(s_k);
  o->exit_code = code;
  o->signalled = 1;
  host_cond_broadcast(s_kc);
  host_mutex_unlock(s_k);
}

void* thread_main(void* p) {
  auto* o = static_cast<VxOsObject*>(p);
  // Remembered so that vx_os_thread_exit can signal this object from deep inside the entry
  // function.
  t_self = o;
  k_signal_end(o, o->entry(o->arg));
  return nullptr;
}

bool known_tag(const VxOsObject* o) {
  return o->tag == kTagEvent || o->tag == kTagMutex || o->tag == kTagThread;
}

// Owner 0 means a free mutex; its owner may take it again. Threads stay ready once they have
// ended.
bool ready(const VxOsObject* o, uint64_t self) {
  switch (o->tag) {
    case kTagThread: return o->signalled != 0;
    case kTagEvent: return o->signalled != 0;
    default: return o->owner == 0 || o->owner == self;
  }
}

// Consumes what a wait was granted: an auto-reset event is cleared, a mutex gains one level, and
// manual events and threads are untouched.
void take(VxOsObject* o, uint64_t self) {
  if (o->tag == kTagEvent && !o->manual) o->signalled = 0;
  if (o->tag == kTagMutex) {
    o->owner = self;
    o->count += 1;
  }
}

// One scan under s_k: the satisfied index, or -1.
int64_t scan(uint32_t n, const uint32_t* hs, int32_t all, uint64_t self) {
  if (!all) {
    for (uint32_t i = 0; i < n; ++i) {
      VxOsObject* o = k_obj(hs[i]);
      // The lowest ready index wins, and only that object is taken.
      if (ready(o, self)) {
        take(o, self);
        return i;
      }
    }
    return -1;
  }
  // Everything is checked before anything is taken, so a wait for all never holds part of its set
  // while it blocks.
  for (uint32_t i = 0; i < n; ++i)
    if (!ready(k_obj(hs[i]), self)) return -1;
  for (uint32_t i = 0; i < n; ++i) take(k_obj(hs[i]), self);
  return 0;
}
}  // namespace

host_mutex plat_mutex_new(const char* what) {
  host_mutex m = host_mutex_new();
  if (!m) fatal((std::string("cannot create ") + what).c_str());
  return m;
}

host_cond plat_cond_new(const char* what) {
  host_cond c = host_cond_new();
  if (!c) fatal((std::string("cannot create the condition of ") + what).c_str());
  return c;
}

uint32_t vx_os_event(int32_t manual_reset, int32_t initial_state) {
  VxOsObject* o = k_new(kTagEvent);
  o->manual = manual_reset != 0;
  o->signalled = initial_state != 0;
  return k_register(o);
}

uint32_t vx_os_mutex(int32_t initially_owned) {
  VxOsObject* o = k_new(kTagMutex);
  if (initially_owned) {
    o->owner = host_thread_self();
    o->count = 1;
  }
  return k_register(o);
}

uint32_t vx_os_thread(VxThreadEntry entry, void* arg, uint32_t* out_id) {
  k_init();
  // Tested before the start, so a full table normally stops the program before the new thread
  // runs.
  if (s_kn.load(std::memory_order_acquire) >= kObjects) fatal("the kernel object table is full (4096 objects)");
  VxOsObject* o = k_new(kTagThread);
  o->entry = entry;
  o->arg = arg;
  uint32_t h = 0;
  // The thread may run, or even end, before its handle is registered. That works because it uses
  // the object directly and the signalled flag persists for a later wait. A failed start returns
  // 0.
  if (entry && host_thread_start(thread_main, o))
    h = k_register(o);
  else
    free(o);
  if (out_id) *out_id = h;
  return h;
}

int32_t vx_os_set(uint32_t handle) {
  plat_vclock_import(0);
  VxOsObject* o = k_obj(handle);
  if (!o || o->tag != kTagEvent) return 0;
  host_mutex_lock(s_k);
  o->signalled = 1;
  // Broadcast, since waiters for different objects share the one condition and a single wake could
  // reach the wrong one.
  host_cond_broadcast(s_kc);
  host_mutex_unlock(s_k);
  return 1;
}

int32_t vx_os_release(uint32_t handle) {
  plat_vclock_import(0);
  VxOsObject* o = k_obj(handle);
  if (!o || o->tag != kTagMutex) return 0;
  host_mutex_lock(s_k);
  // Only the owner can release, once for each time it took the mutex: two waits need two releases
  // before others get it.
  int32_t ok = o->owner == host_thread_self() && o->count > 0;
  if (ok && --o->count == 0) o->owner = 0;
  if (ok) host_cond_broadcast(s_kc);
  host_mutex_unlock(s_k);
  return ok;
}

uint32_t vx_os_wait(uint32_t handle, uint32_t ms) {
  plat_vclock_import(0);
  if (handle == 0) return VX_WAIT_FAILED;
  return vx_os_wait_many(1, &handle, 0, ms);
}

uint32_t vx_os_wait_many(uint32_t count, const uint32_t* handles, int32_t wait_all, uint32_t ms) {
  plat_vclock_import(0);
  // A fixed end time keeps repeated wake-ups from stretching the wait; 1500 ms is 1,500,000,000
  // ns.
  uint64_t deadline = ms == VX_INFINITE ? 0 : host_ticks_ns() + uint64_t(ms) * 1000000u;
  if (count && !handles) return VX_WAIT_FAILED;
  // Waiting for any of nothing would never end.
  if (!count && !wait_all) return VX_WAIT_FAILED;
  // The scan uses handles without a null check, so every one is proved here; registered slots are
  // not emptied later.
  for (uint32_t i = 0; i < count; ++i) {
    VxOsObject* o = k_obj(handles[i]);
    if (!o || !known_tag(o)) return VX_WAIT_FAILED;
  }
  k_init();
  uint64_t self = host_thread_self();
  host_mutex_lock(s_k);
  for (;;) {
    int64_t got = scan(count, handles, wait_all, self);
    if (got >= 0) {
      host_mutex_unlock(s_k);
      return uint32_t(got);
    }
    // A wait of 0 ms is a poll: one scan, then the timeout result.
    if (ms == 0) break;
    if (ms == VX_INFINITE) {
      // A wake-up proves nothing about these handles, as another waiter may have been faster, so
      // the loop scans again.
      host_cond_wait(s_kc, s_k, HOST_WAIT_FOREVER);
      continue;
    }
    uint64_t now = host_ticks_ns();
    if (now >= deadline) break;
    // Rounds up so that a remainder under 1 ms does not become a wait of 0 and a busy loop: 2.5 ms
    // left waits 3.
    uint64_t left = (deadline - now) / 1000000u + 1;
    // A long finite wait is capped just below HOST_WAIT_FOREVER, so it is not taken for an endless
    // one.
    host_cond_wait(s_kc, s_k, uint32_t(left < HOST_WAIT_FOREVER ? left : HOST_WAIT_FOREVER - 1));
  }
  host_mutex_unlock(s_k);
  return VX_WAIT_TIMEOUT;
}

int32_t vx_os_close(uint32_t handle) {
  plat_vclock_import(0);
  // Only tells whether the handle is known. The object stays, and the handle keeps working for
  // other holders.
  return k_obj(handle) ? 1 : 0;
}

void vx_os_thread_exit(uint32_t code) {
  plat_vclock_import(0);
  // Signals first, because the exit skips the rest of thread_main. Threads not started by
  // vx_os_thread have no object here.
  if (t_self) k_signal_end(t_self, code);
  host_thread_exit();
}

void vx_os_lock_init(VxOsLock* lock) {
  plat_vclock_import(0);
  if (!lock) return;
  lock->m = host_mutex_new();
  if (!lock->m) fatal("cannot create a critical section");
}

void vx_os_lock_free(VxOsLock* lock) {
  plat_vclock_import(0);
  if (!lock) return;
  host_mutex_free(lock->m);
  lock->m = nullptr;
}

void vx_os_lock(VxOsLock* lock) {
  plat_vclock_import(0);
  if (lock) host_mutex_lock(lock->m);
}

void vx_os_unlock(VxOsLock* lock) {
  plat_vclock_import(0);
  if (lock) host_mutex_unlock(lock->m);
}

void vx_os_sleep(uint32_t ms) {
  plat_pump(0);
  // When plat_vclock_main holds, the virtual clock is advanced in place of a host sleep, in units
  // of a thousandth of a millisecond: 16 becomes 16000.
  if (plat_vclock_main())
    plat_vclock_advance(int64_t(ms) * 1000);
  else
    host_sleep_ms(ms);
}

VX_NS_END
