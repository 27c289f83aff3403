// The EAR library's entry points that the game binds: the music channel
// plays single tracks and reports their end with the library's registered
// window message; every other entry point answers a fixed value.
#include "gameb/platform/cdaudio.h"

#include <cstring>

// Registering a channel of type 6 makes it the music channel; control, clear and level calls act
// on that channel alone and reach the CD player through the plat_cd functions. Starting an event
// hands ear_cd_end to the player as its end callback, and that callback posts to the window stored
// earlier. Window, channel and flag are shared by the whole file, so the window and the channel
// have to be set before the calls that depend on them have any effect.
VX_NS_BEGIN

namespace {
VxOsWindow* s_ear_hwnd;
intptr_t s_cd_ch;
// Kept apart from the channel value because s_cd_ch starts at 0: without the flag, channel 0 would
// match before any registration.
bool s_has_ch;

bool music_channel(intptr_t channel) { return s_has_ch && channel == s_cd_ch; }

void ear_cd_end(void*) {
  static const uint32_t id = vx_os_message_id("EAR Interactive Around-Sound");
  // Without an assigned window the end of the track is dropped, not queued for later.
  if (s_ear_hwnd) vx_os_post(s_ear_hwnd, id, VX_EAR_MUSIC_EVENT, 2);
}
}  // namespace

int32_t vx_ear_AssignHwnd(VxOsWindow* window) {
  s_ear_hwnd = window;
  return 1;
}

int32_t vx_ear_RegisterChannel(intptr_t channel, int32_t type, int32_t level) {
  if (type == 6) {
    s_cd_ch = channel;
    s_has_ch = true;
    // The level runs in ten-thousandths: 10000 gives volume 1.0 and 5000 gives 0.5.
    plat_cd_volume(float(level) / 10000.0f);
  }
  return 1;
}

int32_t vx_ear_ChangeChannelControl(intptr_t channel, uint32_t control) {
  if (!music_channel(channel)) return 0;
  int32_t first, last;
  switch (control) {
    case 4: plat_cd_pause(1); return 1;
    case 12: plat_cd_pause(0); return 1;
    case 0x10000020: plat_cd_tracks(&first, &last); return first;
    case 0x10000040: plat_cd_tracks(&first, &last); return last;
    default: return 0;
  }
}

int32_t vx_ear_MixEvent(const int32_t* event) {
  // The second word is the track number. A null event or a track of 0 or less starts nothing but
  // still answers 1.
  if (!event || event[1] <= 0) return 1;
  plat_cd_play(event[1], event[1], ear_cd_end, nullptr);
  return VX_EAR_MUSIC_EVENT;
}

int32_t vx_ear_ClearChannel(intptr_t channel) {
  if (music_channel(channel)) plat_cd_stop();
  return 0;
}

int32_t vx_ear_SetAttenuationLevel(intptr_t channel, int32_t level) {
  if (music_channel(channel)) plat_cd_volume(float(level) / 10000.0f);
  return 0;
}

int32_t vx_ear_InitializeEar(...) { return 1; }
int32_t vx_ear_RegisterBank(...) { return 1; }
int32_t vx_ear_RegisterEnvironment(...) { return 1; }
int32_t vx_ear_RegisterMatrix(...) { return 1; }
int32_t vx_ear_RegisterPreset(...) { return 1; }
int32_t vx_ear_StartEvent(...) { return 1; }
int32_t vx_ear_MoveEvent(...) { return 1; }
int32_t vx_ear_StartTimer(...) { return 1; }
int32_t vx_ear_UpdateEar(...) { return 1; }
int32_t vx_ear_ResetEar(...) { return 1; }
int32_t vx_ear_GetLastError(...) { return 0; }
int32_t vx_ear_ShowLastError(...) { return 0; }
int32_t vx_ear_EarInactive(...) { return 0; }
int32_t vx_ear_GetEventStatus(...) { return 0; }
int32_t vx_ear_ShutDownTimer(...) { return 0; }
int32_t vx_ear_ShutDownPreset(...) { return 0; }
int32_t vx_ear_ShutDownMatrix(...) { return 0; }
int32_t vx_ear_ShutDownEvent(...) { return 0; }
int32_t vx_ear_ShutDownEnvironment(...) { return 0; }
int32_t vx_ear_ShutDownEar(...) { return 0; }
int32_t vx_ear_ShutDownChannel(...) { return 0; }
int32_t vx_ear_ShutDownBank(...) { return 0; }
int32_t vx_ear_SetUserDistanceUnit(...) { return 0; }
int32_t vx_ear_GetVersion(...) { return 256; }

VX_NS_END
