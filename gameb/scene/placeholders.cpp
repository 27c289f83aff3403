// Placeholders of the scene rendering for the platform and shell: each
// keeps the program running and does nothing else.
#include "gameb/platform/fixup.h"
#include "gameb/platform/placeholder.h"
#include "gameb/scene/scene.h"

VX_NS_BEGIN

int32_t g_vxRaceBeginLimitOn;
int32_t g_vxMode0AA8B4;

// Weather effects: the lightning counter (-1 idle) and its strike point.
int32_t g_vxLightningCount = -1;
float g_aVxLightningPos[3];

uint8_t* g_pVxVtxOutBase = g_afVxVtxOut;  // the expanded-vertex pool of the loaders
uint8_t* g_pVxVtxOut;
int32_t g_vxVtxOutCount;
uint32_t g_aVxFrameCounters[8];

VX_NS_END

// Routines of the race frame drawn by later issues.
VX_NS_BEGIN
void VxSceneAccumReset(void) { VX_PLACEHOLDER(); }
void VxHudDrawDial(VxScreenView*) { VX_PLACEHOLDER(); }
void VxHudDrawEntrants(VxScreenView*, VxCar*) { VX_PLACEHOLDER(); }
VX_NS_END
