// The real clock (host nanoseconds, with a pause) and the virtual clock of
// VX_VCLOCK, which only the marked game thread advances.
#include "gameb/platform/kernel.h"

#include "app/vx_hooks.h"

#include <atomic>
#include <cstdlib>

VX_NS_BEGIN

namespace {
thread_local bool t_marked;

// Virtual time in microseconds; written only by the marked thread.
std::atomic<int64_t> s_vus{0};
std::atomic<int32_t> s_vimports{-1};
uint64_t s_vframes;  // marked thread only

// Real clock: start value and the moment it was paused (0 while running).
std::atomic<uint64_t> s_t0{0};
std::atomic<uint64_t> s_hold_at{0};

// Microseconds per emulated call; 0 when the virtual clock is off.
int64_t vtick() {
  static const int64_t tick = [] {
    const char* v = getenv("VX_VCLOCK");
    if (!v) return int64_t(0);
    double us = atof(v) * 1000.0;
    if (!(us > 0)) return int64_t(0);
    return int64_t(us < 1e15 ? us : 1e15);
  }();
  return tick;
}

bool imports_on() {
  int32_t v = s_vimports.load(std::memory_order_relaxed);
  if (v < 0) {
    int32_t env = getenv("VX_VCLOCK_IMPORTS") ? 1 : 0;
    s_vimports.compare_exchange_strong(v, env);
    v = s_vimports.load(std::memory_order_relaxed);
  }
  return v != 0;
}

void vadd(int64_t us) {
  int64_t now = s_vus.load(std::memory_order_relaxed) + us;
  s_vus.store(now, std::memory_order_relaxed);
  plat_peersync(now);
}

uint64_t real_t0() {
  uint64_t t0 = s_t0.load();
  if (t0 == 0) {
    uint64_t now = host_ticks_ns();
    s_t0.compare_exchange_strong(t0, now);
    t0 = s_t0.load();
  }
  return t0;
}

// Nanoseconds of the real clock since its start, not counting pauses.
uint64_t real_elapsed() {
  uint64_t t0 = real_t0();
  uint64_t held = s_hold_at.load();
  uint64_t t = held ? held : host_ticks_ns();
  return t > t0 ? t - t0 : 0;
}

// Reads of the counter and the tick count advance virtual time by one tick.
void vread_advance() {
  if (t_marked) vadd(vtick());
}
}  // namespace

void plat_mark_main_thread(void) { t_marked = true; }

int32_t plat_vclock(void) { return vtick() != 0; }

int32_t plat_vclock_main(void) { return vtick() != 0 && t_marked; }

void plat_vclock_advance(int64_t us) {
  if (plat_vclock_main()) vadd(us);
}

uint32_t plat_vclock_import(uint32_t value) {
  if (plat_vclock_main() && imports_on()) vadd(vtick());
  return value;
}

void plat_vclock_imports(int32_t on) { s_vimports.store(on ? 1 : 0); }

void plat_vclock_frame(void) {
  if (!plat_vclock_main() || !imports_on()) return;
  int64_t n = int64_t(s_vframes++);
  vadd((n * 1000000 + 1000000) / 30 - (n * 1000000) / 30);
}

void vx_os_clock_hold(int32_t hold) {
  real_t0();
  uint64_t held = s_hold_at.load();
  if (hold && held == 0) {
    s_hold_at.store(host_ticks_ns());
  } else if (!hold && held != 0) {
    s_t0.fetch_add(host_ticks_ns() - held);
    s_hold_at.store(0);
  }
}

int32_t vx_os_perf_hz(int64_t* out) {
  if (out) *out = plat_vclock() ? 1000000 : 1193182;
  return 1;
}

int32_t vx_os_perf(int64_t* out) {
  int64_t v;
  if (plat_vclock()) {
    vread_advance();
    v = s_vus.load(std::memory_order_relaxed) + 1000000;
  } else {
    uint64_t d = real_elapsed();
    v = int64_t((d / 1000000000u) * 1193182u + (d % 1000000000u) * 596591u / 500000000u);
  }
  if (out) *out = v;
  return 1;
}

uint32_t vx_os_ms(void) {
  if (plat_vclock()) vread_advance();
  return plat_time_ms();
}

uint32_t plat_time_ms(void) {
  if (plat_vclock()) return uint32_t(s_vus.load(std::memory_order_relaxed) / 1000 + 1000);
  return uint32_t(real_elapsed() / 1000000u);
}

VX_NS_END
