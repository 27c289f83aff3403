// The entrants list of a network race: each car's place, name, gap to the
// leader, ping and link markers, one row per place.
#include <cstdio>
#include <cstring>

#include "gameb/net/net.h"
#include "gameb/net/session.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"
#include "gameb/scene/dlprim.h"
#include "gameb/scene/hud.h"
#include "gameb/scene/scene.h"
#include "gameb/scene/text.h"

VX_NS_BEGIN

int32_t DAT_118eeee0;

namespace {

// The link markers of a slot on a host or further: both links waiting, the
// peer's ready not yet seen, or nothing.
const char* markers(int32_t slot) {
  if (g_vxRaceNet < 2) return "  ";
  const uint32_t first = vx_slot_state(VxSub100714D0(slot));
  if (first <= 2) return "**";
  if (first == 3 && vx_slot_state(VxSub10071510(slot)) != 3) return "* ";
  return "  ";
}

}  // namespace

void vx_hud_entrant_row(const VxCar* cars, int32_t i, char* number, size_t nsize, char* line, size_t lsize) {
  const VxCar& c = cars[i];
  const int32_t slot = c.netSlot;
  char name[sizeof c.name + 1];
  snprintf(name, sizeof name, "%.*s", int(sizeof c.name), c.name);
  if (!c.driver) {
    snprintf(number, nsize, "%%55%d", c.rank + 1);
    snprintf(line, lsize, "%%55%s", name);
    return;
  }
  const bool placed = VxNetSlotGetF02CBiased(slot) != 0;
  snprintf(number, nsize, "%s%d", placed ? "%11" : i == 0 ? "%y1" : "%ry", c.rank + 1);
  char ping[32] = "";
  if (DAT_118eeee0) snprintf(ping, sizeof ping, " %dms%s", VxNetSlotGetF974(slot), markers(slot));
  if (placed) {
    snprintf(line, lsize, "%%11%s%s", name, ping);
    return;
  }
  uint8_t rgb[3] = {};
  VxNetSlotGetF030(slot, &rgb[0], &rgb[1], &rgb[2]);
  const bool finished = (c.driver->flags & 2) != 0 || g_vxRaceCtl[VX_RC_REPLAY] != 0;
  snprintf(line, lsize, "%%x%02X%02X%02X%s %s%s", rgb[0], rgb[1], rgb[2], name,
           finished ? "" : VxHudFormatGapString(cars, &c), ping);
}

void VxHudDrawEntrants(VxScreenView* views, VxCar* cars) {
  if (!DAT_100bcc04 || !g_vxRaceNet || !cars || g_VxCarCount <= 0) return;
  const int32_t i0 = g_VxEnvSection >= 0 && g_VxEnvSection < 4 ? g_VxEnvSection : 0;
  const VxScreenView& v = views[i0];
  VxSub_10019280();
  VxSetGlobal_ABB30(15);
  const int32_t n = g_VxCarCount > 16 ? 16 : g_VxCarCount;
  for (int32_t i = 0; i < n; ++i) {
    char number[32], line[128];
    vx_hud_entrant_row(cars, i, number, sizeof number, line, sizeof line);
    const int32_t y = v.y + 49 + cars[i].rank * 16;
    VxTextDraw(number, v.x + 16, y);
    VxTextDraw(line, v.x + 32, y);
  }
}

VX_NS_END
