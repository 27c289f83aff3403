// Game B's CD music: tracks played from audio files in the music folder
// (one file per CD track) through a ring that the mixer drains, with two
// front ends, the MCI-like CD device and the EAR library's music channel.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/platform/window.h"

VX_NS_BEGIN

typedef void (*VxCdEndFn)(void* arg);

enum : int32_t {
  VX_CD_RING = 88200,        // stereo frames: two seconds
  VX_CD_NOT_OPEN = 257,      // result of the MCI-like calls on a closed device
  VX_EAR_MUSIC_EVENT = 17732,
};

// The player.
void plat_cd_tracks(int32_t* first, int32_t* last);
// 1 when the play is audible, 0 when silent (it then never ends).
int32_t plat_cd_play(int32_t track, int32_t last, VxCdEndFn end, void* arg);
void plat_cd_stop(void);
void plat_cd_pause(int32_t paused);
void plat_cd_volume(float volume);
int32_t plat_cd_current(void);
// The CD-music volume 0..1 last set (an entry of the build, for the app).
extern "C" float vx_music_volume(void);
// Called by every message pump: runs a pending end-of-play routine.
void plat_cd_poll(void);
// The mixer's music part: adds the ring's frames into out at the CD volume
// times a gain that moves toward want by at most 2 / 44,100 per frame;
// returns the current track.
int32_t plat_cd_mix(float* out, int32_t n, float want, float* gain);
// The host path of a track's file, when one opens (extensions in the
// order flac, wav, aiff, mp3, m4a, ogg).
int32_t plat_cd_track_path(int32_t track, char* out, int32_t size);

// MCI-like CD device: 0 on success, VX_CD_NOT_OPEN while closed.
int32_t vx_cd_open(uint32_t* device_id, uint32_t* tracks);
int32_t vx_cd_close(void);
int32_t vx_cd_track(void);
int32_t vx_cd_play(VxOsWindow* notify, int32_t from, int32_t to);
int32_t vx_cd_stop(void);
int32_t vx_cd_pause(void);

// The EAR library's entry points. A channel is the library's handle; an
// event record holds its track in its second 32-bit word.
int32_t vx_ear_AssignHwnd(VxOsWindow* window);
int32_t vx_ear_RegisterChannel(intptr_t channel, int32_t type, int32_t level);
int32_t vx_ear_ChangeChannelControl(intptr_t channel, uint32_t control);
int32_t vx_ear_MixEvent(const int32_t* event);
int32_t vx_ear_ClearChannel(intptr_t channel);
int32_t vx_ear_SetAttenuationLevel(intptr_t channel, int32_t level);
// The others ignore their arguments and return a fixed value.
int32_t vx_ear_InitializeEar(...);
int32_t vx_ear_RegisterBank(...);
int32_t vx_ear_RegisterEnvironment(...);
int32_t vx_ear_RegisterMatrix(...);
int32_t vx_ear_RegisterPreset(...);
int32_t vx_ear_StartEvent(...);
int32_t vx_ear_MoveEvent(...);
int32_t vx_ear_StartTimer(...);
int32_t vx_ear_UpdateEar(...);
int32_t vx_ear_ResetEar(...);
int32_t vx_ear_GetLastError(...);
int32_t vx_ear_ShowLastError(...);
int32_t vx_ear_EarInactive(...);
int32_t vx_ear_GetEventStatus(...);
int32_t vx_ear_ShutDownTimer(...);
int32_t vx_ear_ShutDownPreset(...);
int32_t vx_ear_ShutDownMatrix(...);
int32_t vx_ear_ShutDownEvent(...);
int32_t vx_ear_ShutDownEnvironment(...);
int32_t vx_ear_ShutDownEar(...);
int32_t vx_ear_ShutDownChannel(...);
int32_t vx_ear_ShutDownBank(...);
int32_t vx_ear_SetUserDistanceUnit(...);
int32_t vx_ear_GetVersion(...);

VX_NS_END
