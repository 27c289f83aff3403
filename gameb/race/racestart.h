// The race start: the car and control slots reset before the first tick,
// the per-car reset, model choice and grid placement, the respawn, the car
// model slots, the network car table, the weather flags, the season round's
// track and the small routines the race step leans on.
#pragma once

#include <cstdint>

#include "gameb/platform/fixup.h"
#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;
struct VxCarCtl;
struct VxSeasonBlock;

// The player season record (VxSeasonBlock, season.h) as the race names it:
//   +0 round     the season number (bit 0: the mirrored track set)
//   +4 season    the round 0..5: picks the season table's entry
//   +5 stage     the race within the round: picks the entry's {track, weather} pair
//   +240 ghost_b the allowed-cars word, +242 ghost_a the allowed-tracks word,
//   +244 unlock3 the third selection word
//   +248 car_option, +252 transmission, +256 tire, +260 suspension, +264 device:
//        the settings handling, automatic, tires, suspension and the further setting.
//
// The season table g_aVx0B3820 (files_lifted.h), 24 bytes per entry: the
// race count at +8 and the name string at +12 are the menus', the pairs at
// +16 the rounds'. The race start's bytes sit where nothing else reads:
enum : int32_t {
  VX_SEASON_CAR = 0,      // u8: the player's car in a season race
  VX_SEASON_AI_CAR = 1,   // u8: the first computer car's
  VX_SEASON_CAR_MASK = 4, // u16: the later computer cars' model (its lowest set bit)
};

// The car model slots: 16 of VX_CAR_SLOT bytes, car k draws with slot k; the
// model loaded into each (-1 none).
enum : int32_t { VX_MODEL_SLOTS = 16 };
extern uint8_t g_ab0C12A0[VX_MODEL_SLOTS][VX_CAR_SLOT];
extern int32_t g_aVxSlotModel[VX_MODEL_SLOTS];

// Lifted: the driver colour table (red, green, blue per driver), the respawn
// margin below the lowest height, its sideways spacing per car and drop.
enum : int32_t { VX_DRIVERS = 20 };
extern uint8_t g_aVxDriverRgb[VX_DRIVERS][3];
extern float g_vxRespawnMargin, g_vxRespawnSpacing, g_vxRespawnDrop;

// Weather flags (words 30..33 of g_aVxEntRecs): the base flag and the kind
// flags A, B, C.
enum : int32_t { VX_WX_BASE = 30, VX_WX_A = 31, VX_WX_B = 32, VX_WX_C = 33 };

// The control configuration's width and height at the start, the network
// ready flag, the race mutex (made once), the tick clock's rate constant,
// the race-begin length's save-media word, the cursor words.
extern int32_t g_vxNetReady;
extern uint32_t g_hVxRaceMutex;
extern float g_vxRaceClockK;
extern uint32_t g_vxSaveMediaBase;
extern int32_t g_aVxCursor[2];

void VxGlRaceStart(void);
void VxRaceInitStatics(void);
void VxEntSlotsReset(void);
void VxRaceCarReset(VxCar* car);
void VxRaceCarPickIndex(VxCar* car);
void VxCarStartInit_1005E7B0(VxCar* car);
void VxCarRespawn_1005C6D0(VxCar* car);

void VxCarSlotLoad(int32_t slot, int32_t model, int32_t log);
void VxCarSlotBind_1006FCB0(VxCar* car, int32_t slot);
void VxCarSlotSetup_1006FCE0(VxCar* car, int32_t slot, int32_t model);

void VxCarTableAdd(int32_t slot);
void VxCarTableRemove(int32_t slot);

void VxRaceDifficultySet(int32_t kind);
void VxRaceDifficultyApply(int32_t kind);

// The current round's track and weather into g_Vx0B380C and g_226e80.
void VxSelLookup(void);
void VxRaceSelFromMenu(void);
void VxRaceEntrantCountSet(int32_t n);
void VxRaceSub1002F6C0(void);

// The per-tick zero list: {pointer, length} regions, a null pointer ends it.
struct VxZeroRegion {
  void* at;
  int32_t len;
};
enum : int32_t { VX_ZERO_REGIONS = 8 };
extern VxZeroRegion g_aVxZeroRegions[VX_ZERO_REGIONS];
void VxZeroRegions(void);
void VxPalFetch(void);
void* VxScratchRingAlloc(void);
void VxScratchRingDrain(void);
void VxSub10074E20(uint32_t* out);
void VxPairReset_10073B90(int32_t* pair);
void VxPairSlotReset(int32_t* slot, int32_t value);
int32_t VxGetFlag_AB4F0(void);
void VxCursorPairSet(int32_t a, int32_t b);
void VxStore_1003BD40(int32_t marker);
extern int32_t g_vxRaceStartMarker;

// The model index's entry of the per-track race table's values for a car
// kind and weather (7 floats: gate bonuses 0..5, the speed value), null
// outside the table.
const float* vx_race_diff_entry(int32_t track, int32_t kind, int32_t weather);

VX_NS_END
