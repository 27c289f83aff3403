// Lifted tables of the menu screens: the names of the 12 CD music tracks of
// the sound options, the 20 entries of the control configuration's binding
// list (a string number and a word each), and the rectangles of the race
// lobby's chat and player lists.
#pragma once

#include <cstdint>

#include "gameb/frontend/surf.h"
#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

enum : int32_t { VX_CD_TRACKS = 12, VX_CD_NAME = 32, VX_KEY_ENTRIES = 20 };

struct VxBindEnt {
  int32_t string;
  int32_t value;
};
static_assert(sizeof(VxBindEnt) == 8, "binding list entry");

extern char g_aVxCdTrackNames[VX_CD_TRACKS][VX_CD_NAME];
extern VxBindEnt g_aKeyEnt0AAAD0[VX_KEY_ENTRIES];
extern VxRect g_selArg, g_selArg2;

VX_NS_END
