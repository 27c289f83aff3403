/*
 * Hashes memory and resets what one race leaves to the next. A hash over several records is
 * chained by passing each result back in as h.
 */
#include "tests/gamea/race/race_run.h"

#include <cstring>

#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_mix.h"
#include "gamea/engine/vx_weather.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_racetick.h"
#include "gamea/race/vx_records.h"
#include "gamea/race/vx_reset.h"

namespace HLV_NS {

uint64_t race_fnv(uint64_t h, const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001B3ull;
  return h;
}

void race_boot_state() {
  // Read once, on the first call, so that call must come before a race has moved the wind; later
  // calls restore these values.
  static const f32 wind[2] = {D_8028C808, D_8028C80C};
  memset(D_8031B760, 0, sizeof(VxVehicle) * VX_CARS);
  memset(D_803239A0, 0, sizeof(VxEntity) * VX_ENTITIES);
  memset(D_80324300, 0, sizeof(VxPlayerRecord) * VX_PLAYERS);
  memset(hlv_rdram_span(VX_GHOST_STORE, 64), 0, 64);
  VxEntAllReset();
  D_8028C824 = 0;
  D_8028C808 = wind[0], D_8028C80C = wind[1];
  D_802A49B0 = 0;
  for (s32 v = 0; v < 6; ++v) D_802A4920[v].step = 0, D_802A4920[v].req = 0;
}

}  // namespace HLV_NS
