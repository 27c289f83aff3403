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


// Per-car words until the car sound step keeps them in the car record; a
// car outside the table gets a scratch set.
static uint8_t s_knocks[17][3];
static int32_t s_ffWords[17][2];
static int car_row(const VxCar* car) {
  const uintptr_t at = uintptr_t(car), base = uintptr_t(g_aVxRaceCar);
  return at >= base && at < base + sizeof g_aVxRaceCar ? int((at - base) / sizeof(VxCar)) : 16;
}
uint8_t* VxCarKnocks(VxCar* car) { VX_PLACEHOLDER(); return s_knocks[car_row(car)]; }
int32_t* VxCarFfLevel(VxCar* car) { VX_PLACEHOLDER(); return &s_ffWords[car_row(car)][0]; }
int32_t* VxCarFfPriority(VxCar* car) { VX_PLACEHOLDER(); return &s_ffWords[car_row(car)][1]; }
// The race's HUD frame and the outro's text list: no part builds them yet.
void VxRaceHudFrame(void) { VX_PLACEHOLDER(); }
void VxRaceCueLayout(void) { VX_PLACEHOLDER(); }
void VxRaceCueRewind(void) { VX_PLACEHOLDER(); }
// The replay's last-lap save (the replay issue builds it).
void VxRaceSaveLastLapInfo(VxCar*) { VX_PLACEHOLDER(); }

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

void VxLoadingScreenInit(void) { VX_PLACEHOLDER(); }

VX_NS_END
