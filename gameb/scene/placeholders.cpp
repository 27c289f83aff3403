// Routines of the race frame drawn by later issues: each keeps the program
// running and does nothing else.
#include "gameb/platform/placeholder.h"
#include "gameb/scene/scene.h"

VX_NS_BEGIN
void VxSceneAccumReset(void) { VX_PLACEHOLDER(); }
void VxHudDrawDial(VxScreenView*) { VX_PLACEHOLDER(); }
VX_NS_END
