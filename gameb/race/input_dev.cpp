// The input devices' start-up and shutdown and the window messages that
// concern input.
#include <cstring>

#include "gameb/frontend/frontend.h"
#include "gameb/frontend/nav.h"
#include "gameb/platform/input.h"
#include "gameb/platform/shell.h"
#include "gameb/platform/strres.h"
#include "gameb/race/input.h"
#include "gameb/race/race.h"

// Manages the lifetime of the input root, mouse and keyboard by use counts, and keeps the mouse in
// step with the window. Activation, menu and sizing messages set g_vxInputInactive, and
// VxSub10060750 then acquires or gives up the mouse according to it.
VX_NS_BEGIN

VxInRoot* g_pVxDI;
int32_t g_vxInputInactive;

namespace {
enum : uint32_t {
  kWmCommand = 273,
  kWmEnterMenuLoop = 0x211,
  kWmExitMenuLoop = 0x212,
  kWmEnterSizeMove = 0x231,
  kWmExitSizeMove = 0x232,
  kWmUser = 1024,
};
constexpr uint64_t kMenuEscape = 40001;

int32_t s_input_uses;
VxMenuPointerRec s_input_obj;

// The system mouse.
const uint8_t k_mouse_guid[16] = {0x60, 0x2B, 0x1D, 0x6F, 0xA0, 0xD5, 0xCF, 0x11,
                                  0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};

// The scan codes of up, down, left and right; bit 0x80 marks a key as down.
bool arrow_held() {
  return (g_VxDikState[0xC8] | g_VxDikState[0xD0] | g_VxDikState[0xCB] | g_VxDikState[0xCD]) & 0x80;
}
}  // namespace

int32_t Ctl71FC0_fn(void) {
  // Only the first user opens the devices. A missing mouse shows a message but still returns 1 and
  // leaves a null device, which VxSub10060750 skips.
  if (s_input_uses++ > 0) return 1;
  g_pVxDI = vx_in_open();
  memset(&s_input_obj, 0, sizeof s_input_obj);
  g_pVxAA2E80 = &s_input_obj;
  VxInDevice* mouse = nullptr;
  if (vx_in_create(k_mouse_guid, &mouse) != VX_DI_OK || !mouse) {
    vx_os_message_box(VxStrGet(172), VxStrGet(170));
    mouse = nullptr;
  }
  s_input_obj.device = mouse;
  return 1;
}

int32_t VxDInputShutdown(void) {
  if (s_input_uses <= 0) return 1;
  if (--s_input_uses > 0 || !g_pVxDI) return 1;
  // The mouse record is released before the root object it was opened under, and the pointers are
  // cleared last so that a later start begins afresh.
  VxNavRelease_10059320(&g_pVxAA2E80);
  vx_in_release(g_pVxDI);
  g_pVxAA2E80 = nullptr;
  g_pVxDI = nullptr;
  return 1;
}

void VxDiKeyboardShutdown(void) {
  if (g_vxDikUses > 0 && --g_vxDikUses == 0 && g_pVxDik18ABDD0) {
    vx_in_unacquire(g_pVxDik18ABDD0);
    vx_in_release(g_pVxDik18ABDD0);
    g_pVxDik18ABDD0 = nullptr;
  }
  if (g_vxDikUses < 0) g_vxDikUses = 0;
}

// Recentres the mouse by clearing both records, so no old button state looks like a press, and has
// the next poll acquire the device again.
void VxSub100770C0(void) {
  g_vxMousePrev = 0;
  memset(g_aVxMouseRec, 0, sizeof g_aVxMouseRec);
  g_vxMouseCur = 1;
  g_vxMouseReacquire = 1;
}

void VxSub10060750(void* input) {
  const VxMenuPointerRec* rec = static_cast<const VxMenuPointerRec*>(input);
  if (!rec || !rec->device || !g_vxPAA29B8) return;
  if (g_vxInputInactive)
    vx_in_unacquire(rec->device);
  else
    vx_in_acquire(rec->device);
}

int64_t VxSub100590D0(VxOsWindow* window, uint32_t message, uint64_t wparam, uint64_t lparam) {
  switch (message) {
    case WM_ACTIVATE:
      g_vxInputInactive = wparam == 0;
      break;
    case WM_CHAR:
      // Characters that arrive while an arrow key is held are dropped, so navigating does not
      // type.
      if (!VxGlNavOff5B9C && !arrow_held()) g_vxTypedChar = int32_t(wparam);
      return 1;
    case kWmCommand:
      if ((wparam & 0xFFFF) == kMenuEscape) g_vxTypedChar = 27;
      return 1;
    case WM_SYSCOMMAND: {
      // The default handling runs first and may destroy the window, as a close command does, so
      // the window is checked before the mouse is acquired again.
      const int64_t r = vx_os_default_proc(window, message, wparam, lparam);
      if (vx_os_window_valid(window)) VxSub10060750(g_pVxAA2E80);
      return r;
    }
    case kWmEnterMenuLoop:
    case kWmEnterSizeMove:
      g_vxInputInactive = 1;
      break;
    case kWmExitMenuLoop:
    case kWmExitSizeMove:
      g_vxInputInactive = window != vx_os_active_window();
      // The acquire is left to the posted message, which is handled later and falls through to the
      // call at the end.
      vx_os_post(window, kWmUser, 0, 0);
      return 1;
    case kWmUser:
      break;
    default:
      return 1;
  }
  VxSub10060750(g_pVxAA2E80);
  return 1;
}

VX_NS_END
