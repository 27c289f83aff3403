// The console services' hot spots: what the clock thread costs per second of
// running, and the fast console-address conversions.
#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_os.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

using namespace HLV_NS;

namespace {

double cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Runs the operating system for one second with nothing but the clock, and
// with arg 1 also a 10 ms periodic timer (the music thread's); the process's
// processor time is then the clock thread's.
void BM_ClockThread(benchmark::State& state) {
  static hlv_mq q;
  static u32 msgs[4];
  static bool started = false, armed = false;
  if (!started) {
    hlv_os_start([] {});
    started = true;
  }
  if (state.range(0) && !armed) {
    hlv_mq_init(&q, msgs, 4);
    hlv_timer(nullptr, 10 * HLV_COUNT_MS, 10 * HLV_COUNT_MS, &q, 1);
    armed = true;
  }
  for (auto _ : state) {
    double c0 = cpu_seconds();
    u32 f0 = hlv_frame();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    state.counters["cpu_ms_per_s"] = (cpu_seconds() - c0) * 1000.0;
    state.counters["retraces_per_s"] = hlv_frame() - f0;
  }
}

void BM_Ptr32Fast(benchmark::State& state) {
  hlv_addr_init();
  u32 a = 0x80100000u;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hlv_ptr32(a));
    a = (a + 0x1234) & 0x807FFFFCu;
  }
}

void BM_Addr32Fast(benchmark::State& state) {
  u32 off = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hlv_addr32(hlv_rdram + off));
    off = (off + 0x1234) & 0x7FFFFF;
  }
}

}  // namespace

BENCHMARK(BM_ClockThread)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ptr32Fast);
BENCHMARK(BM_Addr32Fast);
