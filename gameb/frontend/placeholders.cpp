// Placeholders of the front end for the platform, the shell and the menu
// framework: each keeps the program running and does nothing else. The boot
// gate builds no screen, the item callbacks change nothing and the screen
// table holds no cached screen.
#include "gameb/frontend/frontend.h"
#include "gameb/frontend/namelist.h"
#include "gameb/frontend/phase.h"
#include "gameb/platform/placeholder.h"

VX_NS_BEGIN

VxPhase* g_5CAC;
char DAT_117a5f28[264];
char DAT_117a6030[264];

int32_t VxUiBootPreLoopGate(void) { VX_PLACEHOLDER(); return 1; }
void VxUiVolumeApply(void) { VX_PLACEHOLDER(); }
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

int32_t VxFileCountMatching(const char*) { VX_PLACEHOLDER(); return 0; }
int32_t VxSeasonNamesWrite(int32_t) { VX_PLACEHOLDER(); return 0; }
int32_t VxSeasonNameRead(int32_t) { VX_PLACEHOLDER(); return 0; }
int32_t VxSaveSlotNameSet_10055C50(const char*, const char*) { VX_PLACEHOLDER(); return 0; }
int32_t VxFileScanTrailers_10055D40(VxNameList*, const char*) { VX_PLACEHOLDER(); return 0; }
int32_t VxSaveNextName_10055F40(VxNameList*, char*) { VX_PLACEHOLDER(); return 0; }

const VxScreenSlot g_aVxScreenTable[1] = {{&g_5CAC, {nullptr, nullptr}}};
const int32_t g_nVxScreenTable = 1;

int32_t VxOpt3760(VxUiCtl*) { VX_PLACEHOLDER(); return 1; }
int32_t VxOptCycleSfxVolume(VxUiCtl*) { VX_PLACEHOLDER(); return 1; }
void VxOptSave(void) { VX_PLACEHOLDER(); }
int32_t VxMenuLeaveTo2(void) { VX_PLACEHOLDER(); return 1; }
int32_t VxMenuAutoSaveName(void) { VX_PLACEHOLDER(); return 1; }
int32_t VxOpt41A0(void) { VX_PLACEHOLDER(); return 1; }
int32_t CtlF340_fn(void) { VX_PLACEHOLDER(); return 1; }
int32_t Fn3DD20(void) { VX_PLACEHOLDER(); return 1; }

VX_NS_END
