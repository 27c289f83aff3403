// The sky of a race view: the view painted in the fog colour, or the
// track's sky model drawn around the camera with depth testing off.
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

#define D_8028AA5C HLV_GLOBAL(HLV_NS::s32, 0x8028AA5C, 0x8028AA5C)  // race option: clear every frame
#define D_8031AB10 reinterpret_cast<HLV_NS::f32(*)[4]>(&HLV_GLOBAL(HLV_NS::f32, 0x8031AB10, 0x8031AB10))  // scratch

// Once per race view, after the camera and the fog.
void VxSkyDraw();
// Returns its argument; nothing else.
s32 VxStub802607AC(s32 value);

HLV_END
