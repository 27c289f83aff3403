// The desktop program of game B.
#include "app/lu_tick.h"
#include "gameb/platform/shell.h"
#include "gameb/scene/sky_pano.h"

int main(int argc, char** argv) {
  s_tick_hz = 30;  // the desktop program keeps its fixed 30 Hz tick
  VX_NS::g_luSkyOn = 0;  // and has no sky panorama
  return vx_main(argc, argv);
}
