// Season, auto-save, option-save and ghost files, and the routines that move
// the race selection between the season block, the control configuration and
// the race globals, and two accessors of the network packet state. All
// integers in the files are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

enum { VX_SEASONS = 6, VX_STAGES = 4, VX_SEASON_APPLIED = 332 };

// The season block: 512 bytes in the file, of which the game applies 332.
struct VxSeasonBlock {
  int32_t round;                               // 0
  uint8_t season;                               // 4
  uint8_t stage;                                // 5
  uint8_t stage_result[VX_SEASONS * VX_STAGES];  // 6: 6 + 4 x season + stage
  uint16_t score[VX_SEASONS * VX_STAGES];        // 30: four per season, summed for the season total
  uint8_t pad78[2];
  int32_t value[VX_SEASONS * VX_STAGES];        // 80: four per season
  uint8_t pad176[64];
  uint16_t ghost_b;                             // 240: bit n: a ghost with second race-begin byte n
  uint16_t ghost_a;                             // 242: the same for the first byte
  uint16_t unlock3;                             // 244
  uint8_t pad246[2];
  int32_t car_option;                          // 248
  int32_t transmission;                        // 252
  int32_t tire;                                // 256
  int32_t suspension;                          // 260
  int32_t device;                              // 264
  uint8_t pad268[512 - 268];
};
static_assert(sizeof(VxSeasonBlock) == 512, "season block");

enum {
  VX_SEASON_FILE_SIZE = 668,  // magic, checksum, block, five words, tail
  VX_GHOST_HEADER = 12,       // magic, format word, length
  VX_GHOST_TRAILER = 152,     // six words, tail
  VX_RACE_START = 280,
};

// The global block holding the race selection.
extern VxSeasonBlock DAT_10ac5a48;

// The menus' selection block (lifted): the two pictures of switch D, then
// the track slot (0..14), tyre (0..2), suspension (0..2), car (0..31), laps
// (1..12) and handling (0..7) indexes.
struct VxRaceSel {
  int32_t switch_d_pic[2];
  int32_t track;
  int32_t tyre;
  int32_t suspension;
  int32_t car;
  int32_t laps;
  int32_t handling;
};
static_assert(sizeof(VxRaceSel) == 32, "selection block");
extern VxRaceSel g_vxRaceSel;
// Further selections, restored from the control configuration: weather and
// transmission indexes, control kind (0, 2, 3), the network class preset,
// switches A to D (1 = the configuration's switch is off), the player name,
// the accumulated car and track unlocks, and the free car and track masks
// (lifted, widened by the unlocks).
extern int32_t DAT_10ac5d58, DAT_10ac5d60, g_vxKind5D64, g_vxNetCarClass;
extern int32_t g_vxSel5D74, DAT_10ac5d78, g_vxSel5D7C, g_vxSel5D80;
extern char vx_blockdata_10AC3E80[260];
extern int32_t g_vxUnlockedCars, g_vxUnlockedTracks;
extern uint16_t g_vxFreeCars, g_vxFreeTracks;
// The season position and its display texts.
extern int32_t g_vxPhase5BF8, DAT_10ac5c10, g_vxIdx5BFC, g_vxIdx5C04, DAT_10ac5c1c;
extern char g_aVxAA2518[16], DAT_10ac46a0[16];
// The race-start record and what it feeds.
extern uint8_t g_a220B20[VX_RACE_START];
extern uint8_t DAT_10ac5928[VX_RACE_START];
extern int32_t DAT_10ac5c18, DAT_10ac5c0c, DAT_10ac5c08;
extern uint8_t g_vxVal5A40[VX_SEASONS * VX_STAGES];
extern uint16_t g_vxVal40F8[VX_SEASONS * VX_STAGES];
extern uint8_t g_vxFTbl58F8[48];
extern uint8_t g_aVxA9DBD8[8];  // byte 4: number of open seasons
// Option words of the option save and the readers' shared scratch.
extern int32_t DAT_100ad760, DAT_100ad764, DAT_100ad768;
extern uint8_t DAT_117a6188[512];

int32_t VxMenuSub100709A0(void);
int32_t VxGhostSave(void);
// The 30 Hz ghost layout's magic: the lifted text, "RG30" when the image has none.
const uint8_t* vx_ghost_magic30(void);
int32_t VxSaveLoad(int kind, int arg);
int32_t VxSeasonLoad(int kind, int arg);
void VxSub1003E3A0(void);
void* VxRaceSettingsCommit(void* p);
void VxExt_1005FBC0(int flag);
int32_t VxSeasonApply(void);
// The game step that returns to the menus (video mode and front end anew).
int32_t VxInit220B20(void);

// The network packet state: its byte count (the length, plus one while a
// byte is partly used) and its data pointer.
struct BitStream6D0B0;
uint32_t VxCountedTotal(const BitStream6D0B0* state);
uint8_t* VxStateGetField10(const BitStream6D0B0* state);

VX_NS_END
