// The desktop program of game B.
#include "app/lu_tick.h"
#include "gameb/platform/shell.h"
#include "gameb/scene/sky_pano.h"

// Host thread records are detached and never freed (the network client's
// receive thread lives until the program ends).
extern "C" const char* __lsan_default_suppressions() { return "leak:host_thread_start\n"; }

int main(int argc, char** argv) {
  s_tick_hz = 30;  // the desktop program keeps its fixed 30 Hz tick
  VX_NS::g_luSkyOn = 0;  // and has no sky panorama
  return vx_main(argc, argv);
}
