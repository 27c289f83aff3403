// The race step: its state and the snapshot it hands the renderer.
#include "gameb/race/racestep.h"

#include <cstring>
#include <initializer_list>

#include "app/vx_hooks.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/scene/scene.h"

VX_NS_BEGIN

int32_t g_vxRaceCtl[16];
VxRaceRules g_vxRaceRules;
int32_t g_aVxFpsSamples[VX_FPS_SAMPLES];
int32_t g_vxRaceClockCount;
int32_t g_VxX06909B4;
int32_t g_vxPauseRow;
int32_t g_vxRaceStatesSaved;

const VxLightStep g_aVxRaceLightScript[8] = {{0, 0.0f}, {1, 2.2f}, {2, 2.3f}, {3, 2.0f},
                                             {4, 0.0f}, {5, 2.0f}, {6, 2.0f}, {7, 0.0f}};
const float g_aVxRaceBeepT[4] = {2.15f, 1.5f, 0.85f, 0.2f};
int32_t g_vxRaceLights, g_vxRaceScript, g_vxRaceHudA;
float g_vxRaceLightT;
float g_vxRaceLightMin, g_vxRaceFadeK, g_vxRaceLimit5, g_vxRaceLimitOutro, g_vxRaceLimitMovie;
float g_vxRaceCamDistK;

int32_t g_Vx0B380C, g_CBE8, g_226e7c, g_226e80, g_5bc760;
int32_t g_aVxRaceCfgKeep[2];

int32_t g_vxRaceBeginBestCar, g_vxRaceBeginMovieDone;
uint8_t* g_apVxRaceLeaderRec[2];
int32_t g_aVxRaceLeaderLen[2];
int32_t g_vxRaceNFinished;
uint8_t g_aVxRaceBeginRec[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
int32_t g_vxRace5BC8D8;
uint8_t g_aVxRaceBeginRecIn[VX_RECORDER];
uint8_t g_1787850[2 * VX_RECORDER];

int32_t g_vxRaceBeginAirTrigger, g_vxRaceBeginAirArmed, g_vxRaceBeginCamMinus1;
const float* g_pVxRaceFlyPos;
const float* g_pVxRaceFlyAim;
int32_t g_vxRaceBeginPathLen, g_vxRaceBeginPathIdx;
float g_vxRaceBeginPathT, g_vxRaceBeginPathSeg, g_vxRaceBeginPathScale;
float g_vxRaceFlyDirPrev[3], g_vxRaceFlyDirCur[3], g_vxRaceFlyDirNext[3];
const float* g_aVxRaceBeginFx[VX_RACE_FX];
int32_t g_vxRaceBeginFxCount;
float g_vxRaceAirSpeedA, g_vxRaceAirSpeedB, g_vxRaceAirBlendA, g_vxRaceAirBlendB;

int32_t g_vxNextTickMs, g_vxTickCycle;
uint8_t g_aVxRaceLightsModel[VX_LIGHTS_MODEL];

void VxRaceSnapshot(int32_t slot) {
  if (slot < 0 || slot > 4) return;
  VxSnapshot& s = g_aVxSnap[slot];
  const int32_t ncar = g_VxCarCount < 1 ? 1 : g_VxCarCount > 16 ? 16 : g_VxCarCount;
  for (int32_t k = 0; k < ncar; ++k) {
    VxCar& live = g_aVxRaceCar[k];
    VxCar& copy = s.cars[k];
    memcpy(&copy, &live, sizeof copy);
    for (void** p : {&copy.camCur, &copy.camSecond}) {
      const uint8_t* v = reinterpret_cast<const uint8_t*>(vx_car_own_view(&live, *p));
      *p = v ? reinterpret_cast<uint8_t*>(&copy) + (v - reinterpret_cast<const uint8_t*>(&live)) : nullptr;
    }
  }
  const int32_t nd = g_vxRaceNDriver < 0 ? 0 : g_vxRaceNDriver > 20 ? 20 : g_vxRaceNDriver;
  for (int32_t d = 0; d < nd; ++d) {
    s.drivers[d] = g_aVxRaceDriver[d];
    const uintptr_t c = reinterpret_cast<uintptr_t>(g_aVxRaceDriver[d].car);
    const uintptr_t lo = reinterpret_cast<uintptr_t>(g_aVxRaceCar);
    const bool ours = c >= lo && c < lo + sizeof g_aVxRaceCar && (c - lo) % sizeof(VxCar) == 0;
    s.drivers[d].car = ours ? &s.cars[(c - lo) / sizeof(VxCar)] : nullptr;
  }
  s.view0 = g_aVxView[0];
  s.viewWord = uint32_t(g_aVxViewSlot[0]);
  vx_split_save(slot);
  VxPfxSaveState(s.particles);
}

VX_NS_END
