// Cheats: button sequences entered on any pad run their handlers (unlocks in
// player 1's record, a few switches).
#pragma once

#include "gamea/console/hlv_addr.h"

HLV_BEGIN

enum : u32 {
  VX_CHEAT_RING = 128,
  VX_CHEAT_END = 0xFFFF,  // ends a sequence
  // The table of {handler, sequence} console words. The PAL/Japan build's
  // address is not known (the USA one holds that build's glyph cache state),
  // so that build's table is empty.
  VX_CHEAT_TABLE = HLV_BY_BUILD(0x8028DF48u, 0u),
  VX_CHEAT_PAIRS = 13,  // room of the table, the ending pair included
};

#define D_8026FF20 HLV_GLOBAL(HLV_NS::s32, 0x8026FF20, 0x8026FF20)  // demo variant 2 from the options row
#if HLV_JPN
#define jpn_D_80272248 HLV_GLOBAL(HLV_NS::s32, 0x80272248, 0x80272248)  // the race's finish request
#endif

// Keeps the record's ring of pressed words and runs a matching sequence's handler.
void VxCheatInput(void* pad);

void VxCheatUnlockCars();
void VxCheatUnlock0200();
void VxCheatUnlock0400();
void VxCheatUnlock0800();
void VxCheatUnlock1000();
void VxCheatUnlock8000();
void VxCheatUnlockCE1F();
void VxCheatUnlockCE3E0();
void VxCheatToggleFF20();
void VxCheatToggleAA68();
void VxCheatToggleAA94();
#if HLV_JPN
void VxCheatFinish();
#endif

HLV_END
