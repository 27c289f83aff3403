// Monotonic time and sleeping.
#include "host/host.h"

#include <cerrno>
#include <ctime>

// Reads the monotonic clock in nanoseconds and sleeps for milliseconds, continuing with the
// remaining time when a signal interrupts the sleep.
extern "C" uint64_t host_ticks_ns(void) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

extern "C" void host_sleep_ms(uint32_t ms) {
  timespec want{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  timespec left;
  while (nanosleep(&want, &left) != 0 && errno == EINTR) want = left;
}
