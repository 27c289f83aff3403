// Small services of the application shell.
#include "gameb/frontend/frontend.h"
#include "gameb/net/net.h"
#include "gameb/platform/chkfile.h"
#include "gameb/platform/fixup.h"
#include "gameb/platform/kernel.h"
#include "gameb/platform/pod.h"
#include "gameb/platform/runtime.h"
#include "gameb/platform/shell.h"
#include "gameb/race/race.h"
#include "gameb/scene/scene.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Formats times, applies pending network updates and packs scattered variables into flat byte
// buffers. Saving and loading walk the same list in the same order, and the wrappers bind that
// pair to one pause snapshot and to a car slot's last-lap area. The rest are short hooks that
// register exit handlers, reset state or pass a value through.
VX_NS_BEGIN

int32_t g_vxMenuHookArm;

// buffer must hold 16 bytes, enough for the longest clamped negative result and its terminator.
// 83.456 s becomes 8345 hundredths and prints as 1:23.45; NaN leaves h at 0 and prints 0:00.00.
char* VxTimeFormat(char* buffer, float seconds) {
  // Out-of-range times are clamped rather than converted with undefined results.
  double hs = double(seconds) * 100.0;
  int32_t h = 0;
  if (hs >= 2147483647.0)
    h = INT32_MAX;
  else if (hs <= -2147483648.0)
    h = INT32_MIN;
  else if (!std::isnan(hs))
    h = int32_t(hs);
  char text[40];
  snprintf(text, sizeof text, "%d:%02d.%02d", h / 6000, h / 100 - (h / 6000) * 60, h % 100);
  strcpy(buffer, text);
  return buffer;
}

int32_t VxSub69DC0(int32_t length) { return VxGhostLoad(g_szVxGhostFile, length); }

intptr_t VxThunk5C440(intptr_t a) { return a; }
intptr_t VxNop_1002E32F(intptr_t a) { return a; }
intptr_t VxNop_1002E334(intptr_t a) { return a; }
intptr_t VxX1002C2C0(intptr_t a) { return a; }

// Works between the wait on and the release of g_hVxNetUpdate. Each pending item is cleared once
// applied, -1 meaning no sound, so it takes effect only once.
void FUN_10006460(void) {
  vx_os_wait(g_hVxNetUpdate, VX_INFINITE);
  if (g_vxNetPendingSfx >= 0) {
    VxSub10072AF0(g_vxNetPendingSfx, 0x200020);
    g_vxNetPendingSfx = -1;
  }
  if (g_vxNetPendingStateSet) {
    g_state = g_vxNetPendingState;
    g_vxRacePhase = 3;
    g_vxNetPendingStateSet = 0;
  }
  vx_os_release(g_hVxNetUpdate);
}

void VxFlagInit_1002B950(void) {
  g_pVxVtxOut = g_pVxVtxOutBase;
  g_vxVtxOutCount = 0;
}

// Packs entries back to back without padding: lengths 4, 0 and 8 land at offsets 0, 4 and 4. A
// null addr ends the list. need is summed first so that the overflow message can give the full
// size.
void VxVarSave(const VxVarEntry* list, void* buffer, int32_t room) {
  static char message[64];
  int64_t need = 0;
  for (const VxVarEntry* e = list; e->addr; ++e) need += e->len > 0 ? e->len : 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t at = 0;
  for (const VxVarEntry* e = list; e->addr; ++e) {
    int32_t len = e->len > 0 ? e->len : 0;
    if (at + len > room) {
      snprintf(message, sizeof message, "VAR SAVE OVERFLOW (%d avail, %lld used)", room, (long long)need);
      VxLogSet(message);  // does not return
      return;
    }
    memcpy(out + at, e->addr, size_t(len));
    at += len;
  }
}

// Has no size to check against, so it needs the list that filled the buffer, with the same
// lengths; otherwise later entries read the wrong bytes.
void VxVarLoad(const VxVarEntry* list, const void* buffer) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  size_t at = 0;
  for (const VxVarEntry* e = list; e->addr; ++e) {
    size_t len = e->len > 0 ? size_t(e->len) : 0;
    memcpy(e->addr, in + at, len);
    at += len;
  }
}

namespace {
uint8_t s_pause_vars[64];
// The last-lap list follows the two 14,400-byte input recordings of a car
// model slot and must end inside the slot.
constexpr size_t kLastLapAt = 28800;
constexpr int32_t kLastLapRoom = int32_t(VX_CAR_SLOT - kLastLapAt);
}  // namespace

void VxWrap_10067980(void) { VxVarSave(g_aVxVarsPause, s_pause_vars, sizeof s_pause_vars); }
void VxWrap_100679A0(void) { VxVarLoad(g_aVxVarsPause, s_pause_vars); }
void VxWrap_10067960(void* record) { VxVarLoad(g_aVxVarsLastLap, static_cast<uint8_t*>(record) + kLastLapAt); }
void VxWrap_10067940(void* record) {
  VxVarSave(g_aVxVarsLastLap, static_cast<uint8_t*>(record) + kLastLapAt, kLastLapRoom);
}

void VxAtexit_10071600(void) { vx_onexit(VxWrap_10071610); }

void VxSub10032500(void) { VxObj87Ctor(&g_vxModelMgr); }

int32_t VxSub10032520(void) {
  VxObj87Dtor(&g_vxModelMgr);
  return 0;
}

void VxAtexit_10038EA0(void) { vx_onexit(VxSub10032520); }

void VxAtexit_10069A70(void) { vx_onexit(VxSub10062AF0); }

int32_t VxSub10062AF0(void) { return 0; }

void VxArm_100378A0(void) { g_vxMenuHookArm = 1; }

VX_NS_END
