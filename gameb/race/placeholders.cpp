// Placeholders of the race and game logic for the platform and shell: each
// keeps the program running and does nothing else.
#include "gameb/platform/placeholder.h"
#include "gameb/platform/season.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"

#include <cstring>

VX_NS_BEGIN

int32_t g_aVxEntRecs[64];
int32_t g_vxRaceBeginDifficulty;


static VxSeasonBlock s_pairBlock[2];

int32_t VxPairBufReset(void) {
  VX_PLACEHOLDER();
  for (int i = 0; i < 2; ++i) {
    if (!g_aVxRaceCar[i].season) g_aVxRaceCar[i].season = &s_pairBlock[i];
    memset(g_aVxRaceCar[i].season, 0, VX_SEASON_APPLIED);
  }
  return 1;
}

int32_t VxCarLapsDone(int32_t) { VX_PLACEHOLDER(); return 0; }
void VxBitLatchTake(VxCarCtl*, uint32_t) { VX_PLACEHOLDER(); }
// Race core routines the car control calls (least bodies until their issue lands).
void VxCarRespawn_1005C6D0(VxCar*) { VX_PLACEHOLDER(); }
int32_t VxRaceStep(void) { VX_PLACEHOLDER(); return 1; }
int32_t VxSetMode5(void) { VX_PLACEHOLDER(); return 1; }
int32_t g_vxRaceResults, g_vxRaceRestart, g_vxRaceFinishBeacon;

void VxGlRaceStart(void) { VX_PLACEHOLDER(); }
void VxRaceDriverReset(void) { VX_PLACEHOLDER(); }
void VxClearFlag_AB504(void) { VX_PLACEHOLDER(); }
void VxRaceClockReset(void) { VX_PLACEHOLDER(); }
void VxNetLockSetIfZero22AAF4(void) { VX_PLACEHOLDER(); }
void VxNetBeaconTick(void) { VX_PLACEHOLDER(); }


int32_t g_state;
int32_t g_vxRacePhase;
// The race-variable lists are lifted data: which race variables they name,
// and in which order, is fixed by the renderer library's data image, and the
// lift has no record of them yet. Until it does, both lists are empty (a null
// first address) and their wrappers save and restore nothing.
VxVarEntry g_aVxVarsPause[8];
VxVarEntry g_aVxVarsLastLap[8];


VX_NS_END
