// Game B's kernel objects (events, mutexes, threads) behind 32-bit handles,
// waits on them, critical sections, sleeps and the two clocks: the real one
// and the deterministic virtual clock of VX_VCLOCK.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "host/host.h"

VX_NS_BEGIN

enum : uint32_t {
  VX_INFINITE = 0xFFFFFFFFu,     // wait without limit
  VX_WAIT_TIMEOUT = 258,
  VX_WAIT_FAILED = 0xFFFFFFFFu,  // a handle was invalid
};

typedef uint32_t (*VxThreadEntry)(void* arg);

// One event, mutex or thread; allocated zeroed, never freed or reused.
struct VxOsObject {
  uint32_t tag;          // 0x4B45 event, 0x4B46 mutex, 0x4B47 thread
  int32_t signalled;     // event state; 1 once a thread has ended
  int32_t manual;        // events: 0 clears itself when one wait succeeds
  uint64_t owner;        // mutexes: host thread identity, 0 when free
  int32_t count;         // mutexes: recursion count
  VxThreadEntry entry;   // threads
  void* arg;
  uint32_t exit_code;
};

// A critical section: one recursive host mutex.
struct VxOsLock {
  host_mutex m;
};

// ---- kernel objects -------------------------------------------------------
// A full object table stops the program with a message.
uint32_t vx_os_event(int32_t manual_reset, int32_t initial_state);
uint32_t vx_os_mutex(int32_t initially_owned);
uint32_t vx_os_thread(VxThreadEntry entry, void* arg, uint32_t* out_id);
int32_t vx_os_set(uint32_t handle);
int32_t vx_os_release(uint32_t handle);
uint32_t vx_os_wait(uint32_t handle, uint32_t ms);
// Index of the satisfied object (wait any), 0 (wait all), VX_WAIT_TIMEOUT or
// VX_WAIT_FAILED.
uint32_t vx_os_wait_many(uint32_t count, const uint32_t* handles, int32_t wait_all, uint32_t ms);
int32_t vx_os_close(uint32_t handle);
[[noreturn]] void vx_os_thread_exit(uint32_t code);

// A host mutex or condition the program cannot run without: made, or the
// program stops with a message naming what it is for.
host_mutex plat_mutex_new(const char* what);
host_cond plat_cond_new(const char* what);
// Holds a host mutex for one scope.
struct VxHostGuard {
  host_mutex m;
  explicit VxHostGuard(host_mutex mutex) : m(mutex) { host_mutex_lock(m); }
  ~VxHostGuard() { host_mutex_unlock(m); }
  VxHostGuard(const VxHostGuard&) = delete;
  VxHostGuard& operator=(const VxHostGuard&) = delete;
};

void vx_os_lock_init(VxOsLock* lock);
void vx_os_lock_free(VxOsLock* lock);
void vx_os_lock(VxOsLock* lock);
void vx_os_unlock(VxOsLock* lock);

void vx_os_sleep(uint32_t ms);

// ---- clocks ---------------------------------------------------------------
void plat_mark_main_thread(void);
int32_t plat_vclock(void);
int32_t plat_vclock_main(void);
void plat_vclock_advance(int64_t us);
uint32_t plat_vclock_import(uint32_t value);
void plat_vclock_imports(int32_t on);
void plat_vclock_frame(void);
void vx_os_clock_hold(int32_t hold);
int32_t vx_os_perf_hz(int64_t* out);
int32_t vx_os_perf(int64_t* out);
uint32_t vx_os_ms(void);
uint32_t plat_time_ms(void);

VX_NS_END
