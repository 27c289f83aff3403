// The season's stage advance.
#include "gameb/race/stage.h"

#include <cstdint>

#include "gameb/platform/season.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"

// Moves each player's season record on by one race, carrying from race to round to season. The
// field names run one level off: stage counts races within a round, season is the row of
// g_vxStages, and round counts finished seasons. Unlock bits are added and not cleared here, and
// each step ends by setting those of the race that comes next.
VX_NS_BEGIN

VxStageEntry g_vxStages[VX_STAGE_ROUNDS];
const uint16_t g_aVxStageUnlock[VX_STAGE_SEASONS] = {0x0400, 0x2200, 0x0800, 0x5000, 0x8000};

namespace {
uint16_t bit(int32_t n) { return n >= 0 && n < 16 ? uint16_t(1u << n) : 0; }

// The counters come from a file: the record moves on only while they lie
// inside the tables.
int32_t races_of(int32_t round) {
  const int32_t n = g_vxStages[round].races;
  return n < 0 ? 0 : n > VX_STAGE_RACES ? VX_STAGE_RACES : n;
}
// Gives 0 for a record that must not move, which makes advance return at once; barring INT32_MAX
// keeps ++round from overflowing.
int32_t race_count(const VxSeasonBlock& r) {
  return r.round < 0 || r.round == INT32_MAX || r.season >= VX_STAGE_ROUNDS ? 0 : races_of(r.season);
}

void advance(VxSeasonBlock& r) {
  const int32_t races = race_count(r);
  if (r.stage >= races) return;
  const VxStageEntry& e = g_vxStages[r.season];
  int32_t score = 0;
  for (int32_t i = 0; i < VX_STAGE_RACES; ++i) score += r.score[VX_STAGE_RACES * r.season + i];
  if (++r.stage == races) {
    r.stage = 0;
    // A round short of its points starts over at race 0 of the same row.
    if (score >= e.points) {
      r.ghost_b = uint16_t(r.ghost_b | e.unlock);
      ++r.season;
    }
    if (r.season == VX_STAGE_ROUNDS) {
      bool clean = true;
      for (int32_t i = 0; i < races_of(VX_STAGE_ROUNDS - 1); ++i) clean &= r.stage_result[VX_STAGE_RACES * (VX_STAGE_ROUNDS - 1) + i] == 0;
      if (clean) r.ghost_a = uint16_t(r.ghost_a | (r.round & 1 ? 0x0200 : 0x0008));
      if (r.round <= 4) r.ghost_b = uint16_t(r.ghost_b | g_aVxStageUnlock[r.round]);
      r.season = 0;
      ++r.round;
    }
  }
  const uint8_t* pair = g_vxStages[r.season].pair[r.stage];
  // Odd seasons shift the track bit by six, so pair[0] = 2 sets bit 2 in season 0 and bit 8 in
  // season 1.
  r.ghost_a = uint16_t(r.ghost_a | bit(pair[0] + (r.round & 1 ? 6 : 0)));
  r.unlock3 = uint16_t(r.unlock3 | bit(pair[1]));
}
}  // namespace

void VxCarDamageTick(void) {
  if (g_vxRaceRules[3] != 0 || !g_vxRaceStatesSaved || g_vxRaceNEntrant < 1) return;
  const int32_t n = g_vxRaceNEntrant > 16 ? 16 : g_vxRaceNEntrant;
  for (int32_t k = 0; k < n; ++k)
    if (VxSeasonBlock* r = g_aVxRaceCar[k].season) advance(*r);
}

VX_NS_END
