// The per-entity race step: a car's pad prepared and its controller run
// (held, finished and racing cars), its fade and distance driven; a track
// object moved along the main path at its reference car's speed.
#pragma once

#include "gamea/race/vx_records.h"

HLV_BEGIN

#define D_802A9D54 HLV_GLOBAL(HLV_NS::f32, 0x802A9D54, 0x802A9D54)  // fade-in rate
#define D_802A9D58 HLV_GLOBAL(HLV_NS::f32, 0x802A9D58, 0x802A9D58)  // step of an object without a reference car

void VxGhostPlaybackStep(VxEntity* ent);
// Moves a point along the path records (outputs as VxPathGates).
void VxPathWalk(u32 path, s32 node, f32 t, f32 step);

HLV_END
