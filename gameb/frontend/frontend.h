// What game B's platform and shell use of the front end: the current screen
// and its three operations, the save and load screens' path buffers, the boot gate, the idle switch, the routines the
// lifted virtual tables forward to, and the start values of the masks.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

// A front-end screen (gameb/frontend/phase.h).
struct VxPhase;

extern VxPhase* g_vxPAA29B8;  // the current screen, null when none
extern VxPhase* g_5CAC;       // the network race lobby screen
extern int32_t g_bc0;         // while non-zero the menus' idle time-out runs
extern int32_t g_vxTypedChar;  // the character last typed in the window
extern char g_szVxGhostFile[264];  // ghost file path (DOS)
extern char g_szVxSeasonFile[264];  // season file path (DOS)

// The screen's Run (slot 3), Activate (slot 4) and Shutdown (slot 6), its
// built flag and its active flag.
int32_t VxPhaseRun(VxPhase* screen);
int32_t VxPhaseActivate(VxPhase* screen);
int32_t VxPhaseShutdown(VxPhase* screen, int32_t keep_root);
int32_t VxPhaseBuilt(const VxPhase* screen);
int32_t VxPhaseActive(const VxPhase* screen);
void VxPhaseSetActive(VxPhase* screen, int32_t on);

int32_t VxUiBootPreLoopGate(void);
void VxUiVolumeApply(void);
// Start values run among the static initialisers: the allowed car and
// track masks of season and lobby.
void VxUiFn1003E010(void);
void VxUiFn1003E040(void);

int32_t VxUiDrawIndex_100479D0(int32_t n, int32_t x, int32_t y);
int32_t VxPhaseShutdown_10048B20(int32_t keep_root);
int32_t VxRet0Std3_10054600(int32_t a, int32_t b, int32_t c);
int32_t VxSprFontGlyphB_1005B7A0(int32_t glyph, int32_t x, int32_t y);
int32_t VxUiSprDrawAt(int32_t n, int32_t x, int32_t y);
int32_t VxFileCountMatching(const char* pattern);
int32_t VxSeasonNamesWrite(int32_t value);
int32_t VxSeasonNameRead(int32_t index);
int32_t VxSaveSlotNameSet_10055C50(const char* file_name, const char* text);

// Availability masks of a new season (bit n: index n allowed).
extern uint16_t g_vxNewSeasonCars, g_vxNewSeasonTracks;

VX_NS_END
