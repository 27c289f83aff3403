// Placeholders of the race step's HUD frame and outro texts, and the race
// variable lists: each keeps the program running and does nothing else.
#include "gameb/platform/placeholder.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"

VX_NS_BEGIN

// The race's HUD frame and the outro's text list: no part builds them yet.
void VxRaceHudFrame(void) { VX_PLACEHOLDER(); }
void VxRaceCueLayout(void) { VX_PLACEHOLDER(); }
void VxRaceCueRewind(void) { VX_PLACEHOLDER(); }

// The race-variable lists are lifted data: which race variables they name,
// and in which order, is fixed by the renderer library's data image, and the
// lift has no record of them yet. Until it does, both lists are empty (a null
// first address) and their wrappers save and restore nothing.
VxVarEntry g_aVxVarsPause[8];
VxVarEntry g_aVxVarsLastLap[8];

VX_NS_END
