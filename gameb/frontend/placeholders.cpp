// Placeholders of the front end for the platform and shell: each keeps the
// program running and does nothing else. No screen is ever built.
#include "gameb/frontend/frontend.h"
#include "gameb/platform/placeholder.h"

VX_NS_BEGIN

VxPhase* g_vxPAA29B8;
VxPhase* g_5CAC;
int32_t g_bc0;
char DAT_117a5f28[264];
char DAT_117a6030[264];

int32_t VxPhaseRun(VxPhase*) { VX_PLACEHOLDER(); return 1; }
int32_t VxPhaseActivate(VxPhase*) { VX_PLACEHOLDER(); return 1; }
int32_t VxPhaseShutdown(VxPhase*, int32_t) { VX_PLACEHOLDER(); return 1; }
int32_t VxPhaseBuilt(const VxPhase*) { VX_PLACEHOLDER(); return 0; }
int32_t VxPhaseActive(const VxPhase*) { VX_PLACEHOLDER(); return 0; }
void VxPhaseSetActive(VxPhase*, int32_t) { VX_PLACEHOLDER(); }

int32_t VxUiBootPreLoopGate(void) { VX_PLACEHOLDER(); return 1; }
void VxUiVolumeApply(void) { VX_PLACEHOLDER(); }
void* VxSurfFromBitmap(const VxBmp*, uint16_t) { VX_PLACEHOLDER(); return nullptr; }
uint32_t g_vxSeasonUnlock;
uint16_t g_vxNewSeasonCars, g_vxNewSeasonTracks;

// Cars 1 and 8, tracks 0, 1, 2, 4 and 5.
void VxUiFn1003E010(void) {
  g_vxSeasonUnlock = (g_vxSeasonUnlock & 0xFFFF0000u) | 258u;
  g_vxNewSeasonCars = 258;
}
void VxUiFn1003E040(void) {
  g_vxSeasonUnlock = (g_vxSeasonUnlock & 0xFFFFu) | (55u << 16);
  g_vxNewSeasonTracks = 55;
}

int32_t VxUiDrawIndex_100479D0(int32_t, int32_t, int32_t) { VX_PLACEHOLDER(); return 0; }
int32_t VxPhaseShutdown_10048B20(int32_t) { VX_PLACEHOLDER(); return 0; }
int32_t VxRet0Std3_10054600(int32_t, int32_t, int32_t) { VX_PLACEHOLDER(); return 0; }
int32_t VxSprFontGlyphB_1005B7A0(int32_t, const char*, int32_t, int32_t) { VX_PLACEHOLDER(); return 0; }
int32_t VxUiSprDrawAt(int32_t, int32_t, int32_t) { VX_PLACEHOLDER(); return 0; }
int32_t VxFileCountMatching(const char*) { VX_PLACEHOLDER(); return 0; }
int32_t FUN_10055a40(int32_t) { VX_PLACEHOLDER(); return 0; }
int32_t FUN_10055af0(int32_t) { VX_PLACEHOLDER(); return 0; }
int32_t VxSaveSlotNameSet_10055C50(const char*, const char*) { VX_PLACEHOLDER(); return 0; }

void VxPhaseSetBuilt(VxPhase*, int32_t) { VX_PLACEHOLDER(); }

VX_NS_END
