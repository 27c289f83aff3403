// The season's stage advance after a finished season race: the race within
// the round, the round within the season, the season number and the unlock
// bits the menus read.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// A round of the season (lifted): its races, the points that move on to the
// next round, the car bits it unlocks, and per race {track bit, third-word bit}.
struct VxStageEntry {
  int32_t r0;
  int32_t races;
  int32_t points;
  uint16_t r12;
  uint16_t unlock;
  uint8_t pair[4][2];
};
static_assert(sizeof(VxStageEntry) == 24, "VxStageEntry");
enum : int32_t { VX_STAGE_ROUNDS = 6, VX_STAGE_RACES = 4, VX_STAGE_SEASONS = 5 };
extern VxStageEntry g_vxStages[VX_STAGE_ROUNDS];
// Cars unlocked by completing seasons 0..4.
extern const uint16_t g_aVxStageUnlock[VX_STAGE_SEASONS];

// After a saved season race, every player's season record moves on by one race.
void VxCarDamageTick(void);

VX_NS_END
