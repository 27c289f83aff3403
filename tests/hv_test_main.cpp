// Shared main of the test suites: every suite runs headless and silent.
#include <gtest/gtest.h>

#include <cstdlib>

// Host thread records live for the rest of the process by design.
extern "C" const char* __lsan_default_suppressions() { return "leak:host_thread_start\n"; }
// The software GL driver's threads keep dynamic TLS blocks whose bounds the
// leak checker's thread scan misreads at exit (it faults in its tracer);
// their TLS is not scanned as a root.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("HV_FIXTURES", HV_FIXTURES_DIR, 0);
  // Datagrams of every test, and of the programs tests start, stay on loopback.
  setenv("HV_UDP_LOOPBACK", "1", 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
