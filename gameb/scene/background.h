// Each view's background: a plain fill in the fog colour, or the track's sky
// list drawn around the camera.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/scene/frame.h"

VX_NS_BEGIN

// The sky list's own matrix; its translation follows the camera.
extern float g_VxDrawCombined[16];

// 1 when the view gets the plain fill: weather kinds 2 to 4, a track without
// a sky list, or a race of two entrants.
int32_t VxSceneUsePlainClear(void);
// The current view's background.
void VxSceneSetupFrame(VxScreenView* views);

VX_NS_END
