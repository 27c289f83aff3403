// The 64-bit tick clock's step.
#include "gameb/platform/timing.h"
#include "gameb/race/race.h"

VX_NS_BEGIN

uint64_t VxTickAdd_10078C10(void) {
  g_18ABDE0_64 += 1562500;
  return g_18ABDE0_64;
}

VX_NS_END
