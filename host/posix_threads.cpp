// Recursive mutexes, condition variables with millisecond time-outs, detached threads.
#include "host/host.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <new>

// Wraps pthread mutexes, condition variables and threads in heap records that serve as handles.
// Creation gives null on failure, and locking, unlocking or broadcasting on a null handle gives
// EINVAL. host_cond_wait measures its deadline on the clock that host_cond_new sets on the
// condition, so the two must change together. Threads are detached once started, so they cannot be
// joined.
struct host_mutex_rec { pthread_mutex_t m; };
struct host_cond_rec { pthread_cond_t c; };
struct host_thread_rec { pthread_t id; };

extern "C" host_mutex host_mutex_new(void) {
  auto* r = static_cast<host_mutex_rec*>(calloc(1, sizeof(host_mutex_rec)));
  if (!r) return nullptr;
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  // The owning thread may lock again, and must then unlock as many times.
  pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
  int rc = pthread_mutex_init(&r->m, &a);
  pthread_mutexattr_destroy(&a);
  if (rc != 0) { free(r); return nullptr; }
  return r;
}

extern "C" int host_mutex_lock(host_mutex m) { return m ? pthread_mutex_lock(&m->m) : EINVAL; }
extern "C" int host_mutex_unlock(host_mutex m) { return m ? pthread_mutex_unlock(&m->m) : EINVAL; }

// The mutex must be unlocked and no longer in use by any thread.
extern "C" void host_mutex_free(host_mutex m) {
  if (!m) return;
  pthread_mutex_destroy(&m->m);
  free(m);
}

// Deadlines run on the monotonic clock so that a step of the wall clock
// neither stalls nor cuts short a wait.
extern "C" host_cond host_cond_new(void) {
  auto* r = static_cast<host_cond_rec*>(calloc(1, sizeof(host_cond_rec)));
  if (!r) return nullptr;
  pthread_condattr_t a;
  pthread_condattr_init(&a);
  pthread_condattr_setclock(&a, CLOCK_MONOTONIC);
  int rc = pthread_cond_init(&r->c, &a);
  pthread_condattr_destroy(&a);
  if (rc != 0) { free(r); return nullptr; }
  return r;
}

// Call with m locked exactly once; a wait that holds a second level of this recursive mutex may
// keep other threads out. Returns 1 on a time-out or a null handle and 0 otherwise. A 0 can also
// be a spurious wake-up, so the caller tests its condition again.
extern "C" int host_cond_wait(host_cond c, host_mutex m, uint32_t ms) {
  if (!c || !m) return 1;
  if (ms == HOST_WAIT_FOREVER) {
    pthread_cond_wait(&c->c, &m->m);
    return 0;
  }
  timespec dl;
  clock_gettime(CLOCK_MONOTONIC, &dl);
  dl.tv_sec += ms / 1000;
  dl.tv_nsec += long(ms % 1000) * 1000000L;
  // pthread_cond_timedwait refuses nanoseconds of a full second or more. With 400000000 on the
  // clock and ms = 2750, the sum is 1150000000, which becomes one more second and 150000000.
  if (dl.tv_nsec >= 1000000000L) { dl.tv_sec += 1; dl.tv_nsec -= 1000000000L; }
  return pthread_cond_timedwait(&c->c, &m->m, &dl) == ETIMEDOUT ? 1 : 0;
}

extern "C" int host_cond_broadcast(host_cond c) { return c ? pthread_cond_broadcast(&c->c) : EINVAL; }

extern "C" void host_cond_free(host_cond c) {
  if (!c) return;
  pthread_cond_destroy(&c->c);
  free(c);
}

extern "C" host_thread host_thread_start_stack(host_thread_fn fn, void* arg, uint64_t bytes) {
  if (!fn) return nullptr;
  auto* r = static_cast<host_thread_rec*>(calloc(1, sizeof(host_thread_rec)));
  if (!r) return nullptr;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) { free(r); return nullptr; }
  // 0 bytes keeps the default stack size; a size the system refuses makes the whole start fail
  // with null.
  bool ok = bytes == 0 || pthread_attr_setstacksize(&attr, size_t(bytes)) == 0;
  ok = ok && pthread_create(&r->id, &attr, fn, arg) == 0;
  pthread_attr_destroy(&attr);
  if (!ok) { free(r); return nullptr; }
  pthread_detach(r->id);
  return r;
}

extern "C" host_thread host_thread_start(host_thread_fn fn, void* arg) { return host_thread_start_stack(fn, arg, 0); }

extern "C" void host_thread_exit(void) { pthread_exit(nullptr); }

extern "C" uint64_t host_thread_self(void) { return uint64_t(pthread_self()); }

// Linux has no user-interactive class; a raised nice value needs privileges
// that a game does not have, so this is the "nothing, result 0" mapping.
extern "C" int host_thread_interactive(void) { return 0; }
