// CD music control: start-up and release, track numbering, previous, next,
// wrap and random choice, pause, resume, stop and the music volume.
#include "gameb/race/cdmusic.h"

#include "gameb/platform/cdaudio.h"
#include "gameb/platform/config.h"
#include "gameb/platform/runtime.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/timing.h"
#include "gameb/scene/fade.h"

// Plays music through the MCI CD device or a channel of the EAR library, chosen at each call by
// DAT_1007b074. A start-up has to come first: it raises g_vxCdUses, without which idle() turns the
// playback calls into no-ops, and VxCdStopRelease lowers it again. Track choices meet in
// VxCdTrackPlay, which either posts a request to the owner window or mixes an event on the channel
// at once. g_vxCdTrack holds the track last asked for, and g_vxCdOpen tells whether the back end
// can be used.
VX_NS_BEGIN

int32_t g_vxCdUses, g_vxCdTrack, g_vxCdFirst, g_vxCdLast, g_vxCdOpen, g_vxCdStarted;
uint8_t g_vxCdOn = 1;
VxOsWindow* g_vxCdOwner;
uint32_t g_vxCdDeviceId;
intptr_t g_vxCdChannel = 1;
int32_t g_aVxCdMixEvent[4];
int32_t g_vxCdEvent, g_vxCdChannelOnce;
VxEarApi g_vxEar;

namespace {
bool mci() { return DAT_1007b074 == 1; }
bool ear() { return DAT_1007b074 == 2; }
// Nothing runs in mode 0 or before the start-up.
bool idle() { return (!mci() && !ear()) || g_vxCdUses <= 0; }

int32_t clamp_track(int32_t t) { return t < g_vxCdFirst ? g_vxCdFirst : t > g_vxCdLast ? g_vxCdLast : t; }

void close_cd() {
  vx_cd_close();
  g_vxCdOpen = 0;
}
}  // namespace

int32_t VxEarLoad(int32_t) {
  // MixEvent stands for the whole table: once it is set, later calls leave the table alone. The
  // initialisers go by position, so their order must match the fields of VxEarApi.
  if (!g_vxEar.MixEvent) {
    g_vxEar = {vx_ear_AssignHwnd, vx_ear_RegisterChannel, vx_ear_ChangeChannelControl, vx_ear_MixEvent,
               vx_ear_ClearChannel, vx_ear_SetAttenuationLevel, vx_ear_InitializeEar, vx_ear_RegisterBank, vx_ear_RegisterEnvironment, vx_ear_RegisterMatrix,
                vx_ear_RegisterPreset, vx_ear_StartEvent, vx_ear_MoveEvent, vx_ear_StartTimer, vx_ear_UpdateEar,
                vx_ear_ResetEar, vx_ear_GetLastError, vx_ear_ShowLastError, vx_ear_EarInactive,
                vx_ear_GetEventStatus, vx_ear_ShutDownTimer, vx_ear_ShutDownPreset, vx_ear_ShutDownMatrix,
                vx_ear_ShutDownEvent, vx_ear_ShutDownEnvironment, vx_ear_ShutDownEar, vx_ear_ShutDownChannel,
                vx_ear_ShutDownBank, vx_ear_SetUserDistanceUnit, vx_ear_GetVersion};
  }
  vx_os_message_id("EAR Interactive Around-Sound");
  return 1;
}

void VxDispatch_100025C0(VxOsWindow* window) {
  if (mci())
    VxCdMciStartup(window);
  else
    VxCdStartup(window);
}

int32_t VxCdMciStartup(VxOsWindow* window) {
  if (g_vxCdUses++ > 0) return 1;
  g_vxCdOwner = window;
  vx_srand(uint32_t(VxSub10075020()));
  g_vxCdTrack = 2;
  g_vxCdFirst = g_vxCdLast = g_vxCdStarted = g_vxCdOpen = 0;
  uint32_t id = 0, tracks = 0;
  if (vx_cd_open(&id, &tracks) != 0) return 0;
  g_vxCdDeviceId = id;
  g_vxCdFirst = 2;
  g_vxCdLast = int32_t(tracks);
  g_vxCdOpen = 1;
  return 1;
}

int32_t VxCdStartup(VxOsWindow* window) {
  if (g_vxCdUses++ > 0) return 1;
  vx_srand(uint32_t(VxSub10075020()));
  g_vxCdTrack = 2;
  g_vxCdFirst = g_vxCdLast = 0;
  VxWindowEarStartup(window);
  g_vxCdOpen = 0;
  g_vxCdChannelOnce = 0;
  // Needs the raised g_vxCdUses and the cleared g_vxCdOpen from above; otherwise it would return
  // at its first line.
  VxCdEarChannelOpen();
  return 1;
}

void VxCdEarChannelOpen(void) {
  if (idle() || g_vxCdOpen) return;
  VxEarLoad(1);
  const int32_t ok = g_vxEar.RegisterChannel(g_vxCdChannel, 6, 10000);
  if (ok) {
    // The matrix is registered once per start-up; a channel reopened after VxCdMaybeClose skips it
    // but reads its track range again.
    if (!g_vxCdChannelOnce) {
      g_vxEar.RegisterMatrix();
      g_vxCdChannelOnce = 1;
    }
    g_aVxCdMixEvent[0] = int32_t(g_vxCdChannel);
    g_aVxCdMixEvent[1] = 0;
    g_vxCdFirst = g_vxEar.ChangeChannelControl(g_vxCdChannel, 0x10000020);
    g_vxCdLast = g_vxEar.ChangeChannelControl(g_vxCdChannel, 0x10000040);
  }
  g_vxCdOpen = ok != 0;
}

int32_t VxCdStopRelease(void) {
  if (idle()) return 1;
  if (mci()) {
    --g_vxCdUses;
    // Playback stops on each release, even while other uses remain, but the device closes on the
    // last one. The result is taken before the close, so it reports the stop alone.
    const int32_t stopped = vx_cd_stop() == 0;
    if (g_vxCdUses <= 0) {
      g_vxCdUses = 0;
      close_cd();
    }
    return stopped;
  }
  --g_vxCdUses;
  int32_t ok = 1;
  if (g_vxCdOpen) ok = g_vxEar.ClearChannel(g_vxCdChannel) == 0;
  if (g_vxCdUses <= 0) {
    g_vxCdUses = 0;
    VxFadeRelease();
  }
  return ok;
}

// Has to run before the last VxCdStopRelease: at zero uses idle() makes it return early and the
// channel stays registered.
void VxCdMaybeClose(void) {
  if (idle() || !ear() || !g_vxCdOpen) return;
  g_vxCdOpen = 0;
  g_vxEar.ShutDownChannel(g_vxCdChannel);
}

// Starts nothing itself. It posts the message MCI sends when playback ends (wParam 1 is success),
// so the window's handler decides what plays. With music off the track is only remembered, for
// VxCdEnableApply to play later.
int32_t VxCdTrackRequest(int32_t track) {
  if (idle()) return 1;
  g_vxCdStarted = 1;
  g_vxCdTrack = track;
  if (g_vxCdOpen && g_vxCdOn) vx_os_post(g_vxCdOwner, MM_MCINOTIFY, 1, g_vxCdDeviceId);
  return 1;
}

int32_t VxCdPlayClamped(int32_t track) {
  if (idle()) return 1;
  g_vxCdTrack = clamp_track(track);
  if (g_vxCdOpen) {
    g_vxEar.ClearChannel(g_vxCdChannel);
    g_aVxCdMixEvent[1] = g_vxCdTrack;
    g_vxCdEvent = g_vxEar.MixEvent(g_aVxCdMixEvent);
  }
  return 1;
}

int32_t VxCdTrackPlay(int32_t track) {
  if (idle()) return 1;
  return mci() ? VxCdTrackRequest(track) : VxCdPlayClamped(track);
}

int32_t VxCdMciPlayFrom(VxOsWindow* window, int32_t track) {
  if (idle() || !g_vxCdOpen) return 1;
  if (vx_cd_play(window, track, g_vxCdLast) != 0) {
    close_cd();
    return 0;
  }
  return 1;
}

void VxCdMciReplay(void) {
  if (idle() || !mci()) return;
  VxCdMciPlayFrom(g_vxCdOwner, g_vxCdTrack);
}

void FUN_10002830(void) { VxCdMciReplay(); }

int32_t VxCdMciTrack(void) { return g_vxCdOpen ? vx_cd_track() : 0; }
int32_t VxCdTrackGetEar(void) { return g_vxCdOpen ? g_vxCdTrack : 0; }

int32_t VxCdTrackGet(void) {
  if (idle()) return 1;
  return mci() ? VxCdMciTrack() : VxCdTrackGetEar();
}

int32_t VxCdTrackPrev(void) {
  if (idle()) return 1;
  int32_t t = VxCdTrackGet() - 1;
  if (t < g_vxCdFirst) t = g_vxCdFirst;
  return VxCdTrackPlay(t);
}

int32_t VxCdTrackNext(void) {
  if (idle()) return 1;
  int32_t t = VxCdTrackGet() + 1;
  if (t > g_vxCdLast) t = g_vxCdLast;
  return VxCdTrackPlay(t);
}

int32_t VxCdTrackNextWrap(void) {
  if (idle()) return 1;
  int32_t t = VxCdTrackGet() + 1;
  if (t > g_vxCdLast) t = g_vxCdFirst;
  return VxCdTrackPlay(t);
}

int32_t VxCdTrackRandom(void) {
  if (idle()) return 1;
  int32_t track;
  // Rolls again while the current track comes up, but only with a last track of 7 or more: at 6
  // the factor is 1 and q stays 0, so track 3 would repeat for ever.
  do {
    // With vx_rand giving 0 to 32767 and a last track of 12, q runs from 0 to 6 and the track from
    // 3 to 9. Below 5 the factor is negative, so q is raised to 0.
    const int64_t q = int64_t(g_vxCdLast - 5) * vx_rand() / 32768;
    track = int32_t(q < 0 ? 0 : q) + 3;
    if (track > g_vxCdLast) track = g_vxCdLast;
  } while (g_vxCdLast >= 7 && track == g_vxCdTrack);
  return track;
}

int32_t VxCdMciPause(void) {
  if (idle()) return 1;
  g_vxCdStarted = 1;
  if (g_vxCdOpen && vx_cd_pause() != 0) {
    close_cd();
    return 0;
  }
  return 1;
}

int32_t VxCdPause(void) {
  if (idle()) return 1;
  if (mci()) return VxCdMciPause();
  return g_vxEar.ChangeChannelControl(g_vxCdChannel, 4) != 0;
}

int32_t VxCdTrackResume(void) {
  if (idle()) return 1;
  return VxCdTrackPlay(g_vxCdTrack);
}

int32_t VxCdResume(void) {
  if (idle()) return 1;
  if (mci()) return VxCdTrackResume();
  return g_vxEar.ChangeChannelControl(g_vxCdChannel, 12) != 0;
}

int32_t VxCdStop(void) {
  if (idle()) return 1;
  if (ear()) return g_vxEar.ClearChannel(g_vxCdChannel) == 0;
  if (g_vxCdOpen && vx_cd_stop() != 0) {
    close_cd();
    return 0;
  }
  return 1;
}

int32_t VxCdEnableApply(int32_t on) {
  if (idle()) return 1;
  const uint8_t now = on ? 1 : 0;
  if (now && !g_vxCdOn && g_vxCdStarted) {
    // Set before the play call, because VxCdTrackRequest posts nothing while g_vxCdOn is 0.
    g_vxCdOn = now;
    VxCdTrackPlay(g_vxCdTrack);
  } else if (!now && g_vxCdOn && g_vxCdStarted) {
    VxCdMciPause();
  }
  g_vxCdOn = now;
  return 1;
}

int32_t VxCdVolumeScale(int32_t level) {
  if (idle()) return 1;
  // Level 255 becomes 10000 and 128 becomes 5019; the 64-bit product keeps large levels from
  // overflowing.
  if (g_vxCdOpen) g_vxEar.SetAttenuationLevel(g_vxCdChannel, int32_t(int64_t(level) * 10000 / 255));
  return 1;
}

int32_t VxCdVolumeSet(int32_t level) {
  if (idle()) return 1;
  // MCI mode knows only on and off here: a level whose low byte is zero switches the music off.
  return mci() ? VxCdEnableApply(int8_t(level)) : VxCdVolumeScale(level);
}

int32_t VxGetGlobal_1C788(void) { return g_vxCdEvent; }

VX_NS_END
