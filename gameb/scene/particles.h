// Sprite particles (wheel dust and exhaust puffs) in a pool of 255 records
// saved in every snapshot, and the weather layer of falling rain or snow in
// a wrapping box in front of each view's camera, with wind and lightning.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxCar;

// A particle record (32 bytes); record 0 is never used, index 0 ends a list.
struct VxPfxRec {
  float pos[3];
  float vel[3];
  float size;
  uint16_t next;  // +28
  uint8_t a, b;   // +30: drawn alpha a x b >> 8
};
static_assert(sizeof(VxPfxRec) == 32);

enum : int32_t { VX_PFX_RECS = 256, VX_PFX_STATE = 8 + VX_PFX_RECS * 32, VX_WX_PARTS = 512 };

extern VxPfxRec g_aPfxRec[VX_PFX_RECS];
extern uint16_t g_iPfxFree, g_iPfxHeadB0, g_iPfxHeadAC, g_iPfxHeadB4;

// Lifted: the fade reciprocal and the expiry cell; the lightning timer rate
// and end threshold; the weather speed limit and its root factor, snow's
// fall, jitter scale and jitter factors, and the box scale.
extern float g_vxPfxRecip, g_vxPfxCell, g_vxLightRate, g_vxLightEnd, g_vxWxLimit, g_vxWxLimitK;
extern float g_vxSnowFall, g_vxSnowJitter, g_vxSnowJK, g_vxSnowJK2, g_vxWxScale;

// Weather: per view 512 particles of three s16, the last box centre and the
// wind vector; the wind angle, strength and this tick's drift; the
// lightning timer.
extern int16_t g_aVxWxPart[2][VX_WX_PARTS][3];
extern float g_aVxWxCentre[2][3], g_aVxWxWind[2][3];
extern float g_vxWindAngle, g_vxWindStrength, g_aVxWindDrift[2];
extern float g_vxLightningTimer;

void VxPfxReset(void);
void VxPfxTick(void);
void VxPfxSaveState(uint8_t* state);
void VxCarPfxSpawn(VxCar* car);
void VxCarSub9020(VxCar* car);
void VxPfxUpdateB0(void);
void VxPfxUpdateB4AC(void);
void VxWeatherStepWind(void);
void VxWeatherStepLightning(void);
void VxWeatherRandomiseParticles(void);
void VxWeatherStepParticles(void);
// Records in a list, for the race's checks; stops at a loop.
int32_t vx_pfx_count(uint16_t head);

VX_NS_END
