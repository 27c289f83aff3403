// What the console services need of the front end: the boot-time screens and
// checks, the first modes and the saved options.
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

// Modes (one frame per call; each leaves by VxModeSet).
void VxIntroScreen();
void VxMainMenu();
void VxPakManager();
void VxPakWarnScreen();  // kind in D_80270840

// One step of the controller-pak note check of a kind (0 season, 2 options);
// non-zero when done.
s32 VxCpakCheck(s32 kind, s32 draw);
// 0 when the pak warning is due.
s32 VxPakCheckFiles();
#if HLV_JPN
// 1 when the EEPROM options block was valid and restored.
s32 VxOptionsEepromLoad();
#endif
void VxVolumesApply();
// The cartridge offset of the front-end tune (app builds).
u32 lu_menu_tune();

HLV_END
