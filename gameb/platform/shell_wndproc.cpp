// The game's window procedure: activation, system commands and the CD
// music's notifications.
#include "gameb/frontend/frontend.h"
#include "gameb/net/net.h"
#include "gameb/platform/config.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/strres.h"
#include "gameb/platform/timing.h"
#include "gameb/race/race.h"

// Routes window messages to the activation, CD and shutdown code. Losing the focus pauses the
// game, except in a running network race, and leaves a mark in g_vxRaceRules[0]; the next
// activation finds the mark, reopens the display and resets the race clock. DAT_1007b074 selects
// which kind of CD notification is acted on.
VX_NS_BEGIN

namespace {
bool replay_view() { return g_vxRaceCtl[8] != 0; }

bool network_race_running() {
  return g_vxRaceNet && g_vxRaceTick && !replay_view() && VxCarLapsDone(0) < g_CBE8;
}

void focus_lost() {
  // Skipped when already paused, because a second save would overwrite the pause snapshot.
  if (!g_VxX06909B4 && !replay_view()) {
    VxWrap_10067980();
    VxCdPause();
    VxSndBankMute();
    VxSndTableClear();
    g_vxPauseRow = 0;
  }
  if (network_race_running()) {
    // The peers keep racing: send the finish beacon once instead of pausing.
    VxNetLockSetIfZero22AAF4();
    VxNetBeaconTick();
  } else {
    g_VxX06909B4 = 1;
  }
  // 1 tells VxOnActivateApp that the display must be reopened; it moves the value on to 2.
  g_vxRaceRules[0] = 1;
}

int64_t device_change(uint64_t wparam) {
  if (wparam == 0x8000) {
    VxCdEarChannelOpen();
    VxCdTrackPlay(1);
  } else if (wparam == 0x8001 || wparam == 0x8003 || wparam == 0x8004) {
    VxCdStop();
    VxCdMaybeClose();
  }
  return 1;
}
}  // namespace

// The low word is the activation state and the high word the minimised flag: 0x00010002 gives
// state 2 and minimised 1.
void VxOnActivate(uint64_t wparam) {
  g_vxAppActive = int32_t(uint32_t(wparam));
  g_vxAppActState = int32_t(wparam & 0xFFFF);
  g_vxAppMinimised = int32_t((uint32_t(wparam) >> 16) & 0xFFFF);
}

int64_t VxOnActivateApp(VxOsWindow* window, uint64_t wparam) {
  g_vxAppActive = int32_t(uint32_t(wparam));
  if (wparam == 0) focus_lost();
  if (g_vxAppActive) {
    // While minimised the mark stays 1, so a later activation does the reopening. A failed open
    // also moves on to 2: it is reported and the window asked to close, not tried again.
    if (g_vxRaceRules[0] == 1 && !g_vxAppMinimised) {
      if (!VxGlideResOpen()) {
        vx_os_message_box(VxStrGet(297), nullptr);
        vx_os_post(window, WM_CLOSE, 0, 0);
      }
      g_vxRaceRules[0] = 2;
    }
    VxRaceClockReset();
  }
  return 0;
}

int32_t VxOnSysCommand(uint64_t wparam) { return wparam == 0xF000 || wparam == 0xF010 || wparam == 0xF030; }

int64_t VxWndProc(VxOsWindow* window, uint32_t message, uint64_t wparam, uint64_t lparam) {
  VxPhase* s = g_vxPAA29B8;
  if (s && VxPhaseActive(s)) {
    VxSub100590D0(window, message, wparam, lparam);
    if (g_guardA) VxWmAppHook35A30(window, message, wparam, lparam);
  }
  // The message id is looked up at run time, so it cannot be a case label below.
  if (DAT_1007b074 == 2 && message == vx_os_message_id("EAR Interactive Around-Sound")) {
    if (lparam == 2 && wparam == uint64_t(uint32_t(VxGetGlobal_1C788()))) VxCdTrackNextWrap();
    return 0;
  }
  switch (message) {
    case WM_CREATE:
      g_vxOwner5BC72C = window;
      return 0;
    case WM_DESTROY:
      // Does not return, so control never reaches the next case.
      VxExt_10038F30(0);
    case WM_ACTIVATE:
      VxOnActivate(wparam);
      return 0;
    case WM_ACTIVATEAPP:
      return VxOnActivateApp(window, wparam);
    case WM_SETCURSOR:
      return 1;
    case WM_SYSCOMMAND:
      if (VxOnSysCommand(wparam)) return 0;
      break;
    case WM_DEVICECHANGE:
      if (DAT_1007b074 == 2) return device_change(wparam);
      break;
    case MM_MCINOTIFY:
      if (DAT_1007b074 == 1) {
        // The next track starts only for a successful finish on our own device, and not during a
        // pause.
        if (wparam == 1 && lparam == g_vxCdDeviceId && !g_VxX06909B4) FUN_10002830();
        return 0;
      }
      break;
    default:
      break;
  }
  return vx_os_default_proc(window, message, wparam, lparam);
}

VX_NS_END
