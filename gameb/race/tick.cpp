// The 64-bit tick clock's step: one tick of the tick rate in units of
// 1/46,875,000 s.
#include "app/lu_tick.h"
#include "gameb/platform/timing.h"
#include "gameb/race/race.h"

VX_NS_BEGIN

uint64_t VxTickAdd_10078C10(void) {
  g_18ABDE0_64 += lu_tick_hz() == 60 ? 781250u : 1562500u;
  return g_18ABDE0_64;
}

VX_NS_END
