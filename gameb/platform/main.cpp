// The desktop program of game B.
#include "app/lu_tick.h"
#include "gameb/platform/shell.h"

int main(int argc, char** argv) {
  s_tick_hz = 30;  // the desktop program keeps its fixed 30 Hz tick
  return vx_main(argc, argv);
}
