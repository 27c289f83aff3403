// Placeholders of the race and game logic for the platform and shell: each
// keeps the program running and does nothing else.
#include "gameb/platform/placeholder.h"
#include "gameb/platform/season.h"
#include "gameb/race/race.h"

#include <cstring>

VX_NS_BEGIN

int32_t g_aVxEntRecs[64];
int32_t g_vxRaceBeginDifficulty;
uint32_t g_vxCdDeviceId;


static VxSeasonBlock s_pairBlock[2];

int32_t VxPairBufReset(void) {
  VX_PLACEHOLDER();
  for (int i = 0; i < 2; ++i) {
    if (!g_aVxRaceCar[i].season) g_aVxRaceCar[i].season = &s_pairBlock[i];
    memset(g_aVxRaceCar[i].season, 0, VX_SEASON_APPLIED);
  }
  return 1;
}

int32_t VxCarLapsDone(int32_t) { VX_PLACEHOLDER(); return 0; }
void VxCtlHuman(VxCar*) { VX_PLACEHOLDER(); }
void VxCtlAi(VxCar*) { VX_PLACEHOLDER(); }
void VxBitLatchTake(VxCarCtl*, uint32_t) { VX_PLACEHOLDER(); }

int32_t VxSfxBankLoad(int32_t) { VX_PLACEHOLDER(); return 1; }
void VxCtlNameInit(void) { VX_PLACEHOLDER(); }
int32_t Ctl71FC0_fn(void) { VX_PLACEHOLDER(); return 1; }
void VxDispatch_100025C0(VxOsWindow*) { VX_PLACEHOLDER(); }
int32_t VxCdTrackPlay(int32_t) { VX_PLACEHOLDER(); return 1; }
int32_t VxSndDevOpen(void) { VX_PLACEHOLDER(); return 1; }
int32_t VxSndBankFree(void) { VX_PLACEHOLDER(); return 1; }
int32_t VxSndBankMute(void) { VX_PLACEHOLDER(); return 1; }
void VxSndTableClear(void) { VX_PLACEHOLDER(); }
int32_t FUN_1006c6a0(void) { VX_PLACEHOLDER(); return 1; }
void VxGlRaceStart(void) { VX_PLACEHOLDER(); }
void VxRaceDriverReset(void) { VX_PLACEHOLDER(); }
void VxClearFlag_AB504(void) { VX_PLACEHOLDER(); }
void VxRaceClockReset(void) { VX_PLACEHOLDER(); }
void VxExt_10079550(void) { VX_PLACEHOLDER(); }
void VxDiKeyboardShutdown(void) { VX_PLACEHOLDER(); }
int32_t VxDInputShutdown(void) { VX_PLACEHOLDER(); return 1; }
void VxCdStopRelease(void) { VX_PLACEHOLDER(); }
void VxCdPause(void) { VX_PLACEHOLDER(); }
void VxCdStop(void) { VX_PLACEHOLDER(); }
void VxCdMaybeClose(void) { VX_PLACEHOLDER(); }
void VxCdEarChannelOpen(void) { VX_PLACEHOLDER(); }
int32_t VxCdTrackNextWrap(void) { VX_PLACEHOLDER(); return 1; }
void FUN_10002830(void) { VX_PLACEHOLDER(); }
int32_t VxEarLoad(int32_t) { VX_PLACEHOLDER(); return 1; }
int32_t VxGetGlobal_1C788(void) { VX_PLACEHOLDER(); return 0; }
void VxSub10072AF0(int32_t, uint32_t) { VX_PLACEHOLDER(); }
void VxNetLockSetIfZero22AAF4(void) { VX_PLACEHOLDER(); }
void VxNetBeaconTick(void) { VX_PLACEHOLDER(); }
int32_t VxPadTranslateAll(void) { VX_PLACEHOLDER(); return 0; }
void VxSub100590D0(VxOsWindow*, uint32_t, uint64_t, uint64_t) { VX_PLACEHOLDER(); }

// The input poll's storage (the driving input issue).
uint32_t g_VxX18ABAD0;
VxInDevice* g_pVxDik18ABDD0;
uint8_t g_aVxKeyTable[2][256];
int32_t g_vxKeyCur, g_vxKeyPrev;
uint8_t g_aVxJoyRec[2][272];
int32_t g_vxJoyCur;
void VxSub100770C0(void) { VX_PLACEHOLDER(); }

int32_t g_state;
int32_t g_vxRacePhase;
// The race-variable lists are lifted data: which race variables they name,
// and in which order, is fixed by the renderer library's data image, and the
// lift has no record of them yet. Until it does, both lists are empty (a null
// first address) and their wrappers save and restore nothing.
VxVarEntry g_aVxVarsPause[8];
VxVarEntry g_aVxVarsLastLap[8];

uint8_t g_VxDikState[256];
int32_t g_VxDikPrev[256];
int32_t g_VxDikEdge[256];
int32_t g_aVxNavEdge[4], g_aVxNavPrev[4], g_aVxNavAct[4];
uint8_t g_aVxKeyRing[32];
uint8_t g_vxKeyRingPos;
int32_t VxDikPollAndEdge(void) { VX_PLACEHOLDER(); return 0; }
void VxMenuSub1005FF60(void) { VX_PLACEHOLDER(); }
int32_t VxFn1005FFD0(void) { VX_PLACEHOLDER(); return -1; }
void VxInputLatchUpdate(void) { VX_PLACEHOLDER(); }
void VxFn1003E070(void) { VX_PLACEHOLDER(); }
int32_t VxInputAnyActive(void) { VX_PLACEHOLDER(); return 0; }
uint8_t VxCharMapLookup(int32_t) { VX_PLACEHOLDER(); return 0; }
void VxCheatCodeScan(void) { VX_PLACEHOLDER(); }
int32_t VxCdTrackPrev(void) { VX_PLACEHOLDER(); return 0; }
int32_t VxCdTrackNext(void) { VX_PLACEHOLDER(); return 0; }
int32_t VxCdTrackGet(void) { VX_PLACEHOLDER(); return 0; }
void VxSfxBankPlay(int32_t) { VX_PLACEHOLDER(); }
void VxLoadingScreenInit(void) { VX_PLACEHOLDER(); }
void VxCdVolumeSet(int32_t) { VX_PLACEHOLDER(); }
int32_t VxInputOrPlaybackActive(void) { VX_PLACEHOLDER(); return 0; }
void VxFfbReprobe(void) { VX_PLACEHOLDER(); }
int32_t g_vxFfbPresent;

VX_NS_END
