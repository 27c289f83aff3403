// What game B's platform and shell use of the scene rendering: fades,
// liveries and damage images, and the race-begin limiter word.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// Set by the race clock reset; the frame clock runs fixed steps while set.
extern int32_t g_vxRaceBeginLimitOn;

void VxFadeLatch(void);
int32_t VxFadeRelease(void);
void VxLiveryLoadDamage(void);
void FUN_1005a420(void);  // frees the liveries of all cars
void FUN_1005a6a0(void);  // frees the liveries and the damage masks

// Text into the current display list and the text state setters.
void VxTextDraw(const char* text, int32_t x, int32_t y);
void VxTextFlag358Clear(void);         // alternate-colours flag = 0
void VxSet_10019270(void);             // text alignment 2 (centred)
void VxSetGlobal_ABB30(int32_t size);  // font size in pixels

VX_NS_END
