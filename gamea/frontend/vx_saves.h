// What the save media need of the front end's saved data: the season note's
// name and the seed of the EEPROM options block's check word.
#pragma once

#include "gamea/console/hlv.h"

HLV_BEGIN

// The 16-byte name of the season note (the console's pak character code).
extern const u8 VxSeasonNoteName[16];
// The options block (336 bytes at EEPROM offset 0) is valid when its first
// u32 equals this seed plus the byte sum of bytes 4 to 335.
extern const u32 VxEepromOptionsSeed;

HLV_END
