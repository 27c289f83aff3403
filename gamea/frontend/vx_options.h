// The sound levels, speed units and car settings kept by the options, and
// the PAL/Japan EEPROM options block.
#pragma once

#include "gamea/console/hlv.h"
#include "gamea/engine/vx_hud.h"
#include "gamea/engine/vx_romimage.h"  // D_802723D8, the speed units
#include "gamea/race/vx_records.h"

HLV_BEGIN

#define D_802723D0 HLV_GLOBAL(HLV_NS::s32, 0x802723D0, 0x802723D0)  // music level 0..10
#define D_802723D4 HLV_GLOBAL(HLV_NS::s32, 0x802723D4, 0x802723D4)  // effects level 0..10
// Master volume of each level, from the game data.
#define D_80272488 (&HLV_GLOBAL(HLV_NS::s32, 0x80272488, 0x80272488))  // music, 11
#define D_802724B4 (&HLV_GLOBAL(HLV_NS::s32, 0x802724B4, 0x802724B4))  // effects, 11
// Row counts of the car-setting lists, from the game data.
#define D_802720C4 HLV_GLOBAL(HLV_NS::s32, 0x802720C4, 0x802720C4)  // handling
#define D_802720FC HLV_GLOBAL(HLV_NS::s32, 0x802720FC, 0x802720FC)  // transmission
#define D_8027214C HLV_GLOBAL(HLV_NS::s32, 0x8027214C, 0x8027214C)  // tyres
#define D_8027219C HLV_GLOBAL(HLV_NS::s32, 0x8027219C, 0x8027219C)  // suspension

enum : s32 { VX_LEVEL_MAX = 10, VX_LAYOUTS = 5 };

// The options and controller screens.
#define D_802724E0 HLV_GLOBAL(HLV_NS::s32, 0x802724E0, 0x802724E0)  // options: state, row, rows
#define D_803163AC HLV_GLOBAL(HLV_NS::s32, 0x803163AC, 0x803163AC)
#define D_803163A8 HLV_GLOBAL(HLV_NS::s32, 0x803163A8, 0x803163A8)
#define D_803163B0 (&HLV_GLOBAL(char, 0x803163B0, 0x803163B0))  // the level rows' names, 24 bytes each
#define D_803163C8 (&HLV_GLOBAL(char, 0x803163C8, 0x803163C8))
#define D_803163A0 HLV_GLOBAL(HLV_NS::s32, 0x803163A0, 0x803163A0)  // options note load pending (USA)
#define D_803163A4 HLV_GLOBAL(HLV_NS::s32, 0x803163A4, 0x803163A4)  // options note save pending (USA)
#define D_80272670 HLV_GLOBAL(HLV_NS::s32, 0x80272670, 0x80272670)  // controller screen: state, row, rows
#define D_80316444 HLV_GLOBAL(HLV_NS::s32, 0x80316444, 0x80316444)
#define D_80316440 HLV_GLOBAL(HLV_NS::s32, 0x80316440, 0x80316440)
// The five controller pictures, one per layout.
#define D_80272590 (&HLV_GLOBAL(HLV_NS::VxRomImage, 0x80272590, 0x80272590))
// Item lists: the options rows and the five layout rows. The layout list's
// address is not known: it is taken as the 24 bytes before its screen's state.
enum : u32 {
  VX_OPTIONS_LIST = 0x80272468, VX_OPTIONS_ROWS = HLV_BY_BUILD(7u, 5u),
  VX_LAYOUT_LIST = 0x80272658,
  VX_LEVEL_NAME = 24,
};
enum : s32 { VX_OPT_MUSIC = 0, VX_OPT_SFX = 1, VX_OPT_UNITS = 2, VX_OPT_CONTROLS = 3,
             VX_OPT_DEMO = HLV_BY_BUILD(6, 4), VX_OPT_PAK_SAVE = 4, VX_OPT_PAK_LOAD = 5 };

void VxCtrlConfigScreen();
// Row hooks of the two screens.
void VxOptionsDrawHelp(s32 row);
void VxCtlConfigDrawLayout(s32 layout);

// Set by any change on the options screens.
extern s32 VxOptionsChanged;

// A level from a save or a table index: within 0..10.
s32 VxLevelClamp(s32 level);
// The levels kept within 0..10 and the units flag 0 or 1.
void VxOptionsClamp();
// A record's five car settings from a save: each out-of-range one back to 0.
void VxCarSettingsCheck(VxPlayerRecord* r);
// A record's season progress from a save: a season or round past the
// seasons' table back to the first race of the first season.
void VxRecordCheck(VxPlayerRecord* r);

// The seed of the EEPROM options block's check word (VxEepromOptionsSeed).
inline constexpr u32 VX_EEP_SEED = 0x48564F50u;

#if HLV_JPN
// The 336-byte options block at the start of the EEPROM.
enum : s32 {
  VX_EEP_SIZE = 336,
  VX_EEP_RECORD = 4,     // player 1's record, 296 bytes
  VX_EEP_SETTINGS = 20,  // five s32 car settings
  VX_EEP_P1_SETTINGS = VX_EEP_RECORD + 212,
  VX_EEP_P2_SETTINGS = 300,
  VX_EEP_LEVELS = 320,  // music, effects
  VX_EEP_UNITS = 328,
};
// The check word of a block: the seed plus the sum of bytes 4..335.
u32 VxEepromCheck(const u8* block);
// 0 on success, else the probe or read result or the write's.
s32 VxOptionsEepromSave();
#endif

HLV_END
