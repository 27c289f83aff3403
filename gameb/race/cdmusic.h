// The game's control of its CD music over the two back ends: the MCI-like
// CD device (mode 1), which plays the range from the current track to the
// last and reports its end, and the EAR library's music channel (mode 2),
// which plays one track per mix event. The mode is the ini's PlayMusic
// (DAT_1007b074, 0 none). In mode 0 or before the start-up every routine
// does nothing and answers 1.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/platform/window.h"
#include "gameb/race/race.h"

VX_NS_BEGIN

// Music state: start-up uses, current, first and last track, device open,
// playback started, music on (the MCI mode's volume switch), the owner
// window and (race.h) the device identifier; the library's music channel,
// its mix-event record (the track in word 1), the current event and the
// matrix-registered-once flag.
extern int32_t g_vxCdUses, g_vxCdTrack, g_vxCdFirst, g_vxCdLast, g_vxCdOpen, g_vxCdStarted;
extern uint8_t g_vxCdOn;
extern VxOsWindow* g_vxCdOwner;
extern intptr_t g_vxCdChannel;
extern int32_t g_aVxCdMixEvent[4];
extern int32_t g_vxCdEvent, g_vxCdChannelOnce;

// The library's entry points the game binds (VxEarLoad).
struct VxEarApi {
  int32_t (*AssignHwnd)(VxOsWindow*);
  int32_t (*RegisterChannel)(intptr_t, int32_t, int32_t);
  int32_t (*ChangeChannelControl)(intptr_t, uint32_t);
  int32_t (*MixEvent)(const int32_t*);
  int32_t (*ClearChannel)(intptr_t);
  int32_t (*SetAttenuationLevel)(intptr_t, int32_t);
  int32_t (*InitializeEar)(...), (*RegisterBank)(...), (*RegisterEnvironment)(...), (*RegisterMatrix)(...);
  int32_t (*RegisterPreset)(...), (*StartEvent)(...), (*MoveEvent)(...), (*StartTimer)(...), (*UpdateEar)(...);
  int32_t (*ResetEar)(...), (*GetLastError)(...), (*ShowLastError)(...), (*EarInactive)(...);
  int32_t (*GetEventStatus)(...), (*ShutDownTimer)(...), (*ShutDownPreset)(...), (*ShutDownMatrix)(...);
  int32_t (*ShutDownEvent)(...), (*ShutDownEnvironment)(...), (*ShutDownEar)(...), (*ShutDownChannel)(...);
  int32_t (*ShutDownBank)(...), (*SetUserDistanceUnit)(...), (*GetVersion)(...);
};
extern VxEarApi g_vxEar;

int32_t VxCdMciStartup(VxOsWindow* window);
int32_t VxCdStartup(VxOsWindow* window);
int32_t VxCdTrackRequest(int32_t track);
int32_t VxCdPlayClamped(int32_t track);
int32_t VxCdMciPlayFrom(VxOsWindow* window, int32_t track);
int32_t VxCdTrackGetEar(void);
int32_t VxCdMciTrack(void);
int32_t VxCdTrackRandom(void);
int32_t VxCdMciPause(void);
int32_t VxCdResume(void);
int32_t VxCdTrackResume(void);
int32_t VxCdVolumeSet(int32_t level);
int32_t VxCdVolumeScale(int32_t level);
int32_t VxCdEnableApply(int32_t on);
// The MCI mode's replay of the range current..last (FUN_10002830, race.h,
// is the same routine).
void VxCdMciReplay(void);

VX_NS_END
