// Drivers, gates, laps and ranking: the per-driver step with its control
// call, the post step, the gate and lap logic with the HUD messages and
// records, the wrong-way warning, the car clocks, the grid placement, the
// season race's car pool and the rank.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;
struct Driver_623E0;

// Driver flags.
enum : int32_t { VX_DRV_HELD = 1, VX_DRV_FINISHED = 2 };

// Lifted: the wrong-way dot product threshold, the pool's give-up distance,
// the finished computer car's fade-out floor, the fade-in rate, the level
// a time-attack ghost settles at, the path-only driver's distance drift
// without a pool car and its velocity factor; the place texts (string
// numbers by finishing place).
extern float g_vxWrongWayDot, g_vxPoolDist, g_vxFadeOutMin, g_vxFadeInRate, g_vxGhostLevel;
extern float g_vxPathOnlyDrift, g_vxPathOnlyVelK;
enum : int32_t { VX_PLACES = 20 };
extern int32_t g_aVxRacePlaceMsg[VX_PLACES];

void VxGhostPlaybackStep(Driver_623E0* d);
void VxRaceDriverPost(Driver_623E0* d);
void VxRaceGateStep(Driver_623E0* d);
void VxRaceDriverAnim(Driver_623E0* d);
void VxRaceGridPlace(Driver_623E0* d);
void VxLapSaveRestore(VxCar* car);
void VxRankAssign(void);
int VxRankCmpKey(const void* a, const void* b);
void VxWrongWayStep(VxCar* car);
void VxCarTickClocks(VxCar* car);
void VxCarTickMessages(VxCar* car);
void VxCarStateSave(void);
void VxCarStateRestore(void);
void VxDriverAssetsFree(Driver_623E0* d);

VX_NS_END
