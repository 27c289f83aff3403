// What game B's platform and shell use of the race and game logic: the
// control configuration, race rules and choices, sound and CD control, and
// the race start and shutdown routines.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/platform/window.h"

VX_NS_BEGIN

// The control configuration record (2,176 bytes).
struct VxCtrlCfg {
  uint8_t tables[4][168];  // keyboard, mouse, joystick, pad bindings
  int32_t device;          // +672: 0 keyboard, 1 mouse, 2 joystick, 3 pad
  int32_t r676;
  uint8_t* active;         // +680: the active binding table
  uint8_t r688[1984 - 688];
  int32_t width;           // +1984
  int32_t height;
  int32_t depth;
  int32_t refresh;
  uint8_t r2000[2176 - 2000];
};
static_assert(sizeof(VxCtrlCfg) == 2176, "VxCtrlCfg keeps the release layout");
extern VxCtrlCfg g_VxCtrlCfg;

// Race rules block: word 0 display-restore word, word 3 game mode.
extern int32_t g_vxRaceRules[];
extern int32_t g_5bc760;  // credits variant of game mode 4
// Track, car and weather codes of the race being set up.
extern int32_t g_Vx0B380C;
extern int32_t g_226e7c;
extern int32_t g_226e80;
// Car set-up words: handling, transmission, suspension, tyres.
extern int32_t g_7b320;
extern int32_t g_7b324;
extern int32_t g_7b328;
extern int32_t g_7b32c;
extern int32_t g_VxX06909B4;     // pause state
extern int32_t g_vxPauseRow;     // selected row of the pause page
extern int32_t DAT_105ccb68[16]; // race control words; word 8 replay view
extern int32_t g_CBE8;           // lap count of the race
extern uint32_t g_vxCdDeviceId;  // identifier of the open CD device
// Screen width and height kept by the race start, compared at its end.
extern int32_t g_aVxRaceCfgKeep[2];

int32_t VxCarLapsDone(int32_t car);

int32_t VxSfxBankLoad(int32_t kind);
void VxCtlNameInit(void);
int32_t Ctl71FC0_fn(void);
void VxDispatch_100025C0(VxOsWindow* window);
int32_t VxCdTrackPlay(int32_t track);
int32_t VxSndDevOpen(void);
int32_t VxSndBankFree(void);
int32_t VxSndBankMute(void);
void VxSndTableClear(void);
int32_t FUN_1006c6a0(void);
void VxGlRaceStart(void);
void VxRaceDriverReset(void);
void VxClearFlag_AB504(void);
void VxRaceClockReset(void);
void VxExt_10079550(void);
void VxDiKeyboardShutdown(void);
int32_t VxDInputShutdown(void);
void VxCdStopRelease(void);
void VxCdPause(void);
void VxCdStop(void);
void VxCdMaybeClose(void);
void VxCdEarChannelOpen(void);
int32_t VxCdTrackNextWrap(void);
void FUN_10002830(void);
int32_t VxEarLoad(int32_t flag);
int32_t VxGetGlobal_1C788(void);
int32_t VxGhostLoad(const char* path, int32_t deflt);
void VxSub10072AF0(int32_t voice, uint32_t gain);
void VxNetLockSetIfZero22AAF4(void);
void VxNetBeaconTick(void);
int32_t VxPadTranslateAll(void);
void VxSub100590D0(VxOsWindow* window, uint32_t message, uint64_t wparam, uint64_t lparam);
// Advances the 64-bit tick clock by one 30 Hz tick and returns it.
uint64_t VxTickAdd_10078C10(void);

VX_NS_END
