// The menus' input: key edges, the navigation latch, mouse presses, the
// character map, the cheat scanner and the joystick scan of the controls
// screen.
#include <cstring>

#include "gameb/frontend/nav.h"
#include "gameb/platform/input.h"
#include "gameb/race/input.h"
#include "gameb/race/race.h"

// Turns raw keyboard, mouse and joystick states into single presses for the menus. Each press is
// found by comparing the current state with the one kept from the previous update, so an update
// should run once per fresh read: a second one on the same state clears the presses. Keys go
// through g_VxDikEdge and mouse buttons through the g_aVxNav arrays, and the query functions only
// read those results.
VX_NS_BEGIN

uint8_t g_VxDikState[256];
int32_t g_VxDikPrev[256];
int32_t g_VxDikEdge[256];
int32_t g_aVxNavEdge[4], g_aVxNavPrev[4], g_aVxNavAct[4];
uint8_t g_aVxKeyRing[32];
uint8_t g_vxKeyRingPos;
VxCharMapEntry g_aVxCharMap[VX_CHARMAP];
VxCheatEntry g_aVxCheatTable[VX_CHEATS + 1];

namespace {
constexpr int32_t kInputLost = int32_t(0x8007001Eu);
constexpr int32_t kJoyButtons = 48;

// DirectInput drops a device when the window loses focus, so one reacquire and one retry are made;
// a second failure goes to the caller.
int32_t read_device(VxInDevice* d, uint32_t size, void* out) {
  int32_t r = vx_in_state(d, size, out);
  if (r == kInputLost) {
    vx_in_acquire(d);
    r = vx_in_state(d, size, out);
  }
  return r;
}

void latch(void) {
  for (int32_t k = 0; k < 4; ++k) {
    // Despite its name g_aVxNavEdge holds the current level; the press is its rise from 0, seen in
    // g_aVxNavAct for one update.
    g_aVxNavAct[k] = g_aVxNavPrev[k] == 0 ? g_aVxNavEdge[k] & 1 : 0;
    g_aVxNavPrev[k] = g_aVxNavEdge[k];
  }
}
}  // namespace

int32_t VxDikGetDeviceState(uint8_t* buffer) {
  if (!g_pVxDik18ABDD0) return 1;
  return read_device(g_pVxDik18ABDD0, 256, buffer);
}

int32_t VxDikPollAndEdge(void) {
  if (!g_pVxDik18ABDD0) return 1;
  const int32_t r = read_device(g_pVxDik18ABDD0, sizeof g_VxDikState, g_VxDikState);
  if (r != VX_DI_OK) return r;
  VxMenuSub1005FF60();
  return 0;
}

void VxMenuSub1005FF60(void) {
  for (int32_t k = 0; k < 256; ++k) {
    const int32_t down = (g_VxDikState[k] & 0x80) != 0;
    g_VxDikEdge[k] = g_VxDikPrev[k] == 0 && down;
    g_VxDikPrev[k] = down;
  }
}

// Index 0 is a valid result, so callers must test for >= 0; the lowest pressed index wins.
int32_t VxFn1005FFD0(void) {
  for (int32_t k = 0; k < 256; ++k)
    if (g_VxDikEdge[k]) return k;
  return -1;
}

void VxInputLatchUpdate(void) { latch(); }

void VxFn1003E070(void) {
  VxMenuSub1005FF60();
  VxInputLatchUpdate();
}

int32_t VxInputPollPressed(void) {
  VxInDevice* mouse = g_pVxAA2E80 ? g_pVxAA2E80->device : nullptr;
  if (!mouse) return -1;
  VxMouseState st{};
  // A failed read counts as all buttons released, so no stale press stays latched.
  if (read_device(mouse, sizeof st, &st) != VX_DI_OK) memset(&st, 0, sizeof st);
  for (int32_t k = 0; k < 4; ++k) g_aVxNavEdge[k] = (st.buttons[k] & 0x80) != 0;
  latch();
  for (int32_t k = 0; k < 4; ++k)
    if (g_aVxNavAct[k]) return k;
  return -1;
}

int32_t VxInputAnyActive(void) {
  for (int32_t k = 0; k < 4; ++k)
    if (g_aVxNavAct[k]) return 1;
  return 0;
}

int32_t VxInputOrPlaybackActive(void) { return VxFn1005FFD0() >= 0 || VxInputAnyActive() ? 1 : 0; }

uint8_t VxCharMapLookup(int32_t code) {
  for (const VxCharMapEntry& e : g_aVxCharMap)
    if (e.code == code) return uint8_t(e.ch);
  return 0;
}

void VxCheatCodeScan(void) {
  const int32_t pos = g_vxKeyRingPos & 31;
  for (int32_t i = 0; i < VX_CHEATS && g_aVxCheatTable[i].text; ++i) {
    const VxCheatEntry& e = g_aVxCheatTable[i];
    // The limit of 33 lets a text longer than the 32-byte ring be recognised and skipped.
    const int32_t n = int32_t(strnlen(e.text, 33));
    if (n > 32) continue;
    bool match = true;
    // The last n keys end just before pos, wrapping round: with pos 2 and n 5 the slots are 29,
    // 30, 31, 0 and 1.
    for (int32_t k = 0; k < n && match; ++k) match = g_aVxKeyRing[((pos - n + k) % 32 + 32) % 32] == uint8_t(e.text[k]);
    if (match && e.handler) e.handler(n);
  }
}

// A result of 0 can mean button 0 or an axis; *code tells them apart, 0x100 for a button and
// 0x8000 or above for an axis. Buttons win over axes, and x over y.
int32_t VxJoyScanAny(int32_t* code) {
  if (!g_vxFfb) {
    g_VxCtrlCfg.device = 2;
    g_VxCtrlCfg.active = g_VxCtrlCfg.tables[2];
    VxFfbInit();
  }
  if (!g_vxFfb) return -1;
  uint8_t st[272];
  vx_in_poll(g_vxFfb);
  if (read_device(g_vxFfb, sizeof st, st) != VX_DI_OK) return -1;
  for (int32_t b = 0; b < 128; ++b)
    if (st[kJoyButtons + b] & 0x80) {
      if (code) *code = 0x100;
      return b;
    }
  int32_t x, y;
  memcpy(&x, st, 4);
  memcpy(&y, st + 4, 4);
  const int32_t axis = x < -50 ? 0x8000 : x > 50 ? 0x8100 : y < -50 ? 0x8200 : y > 50 ? 0x8300 : 0;
  if (!axis) return -1;
  if (code) *code = axis;
  return 0;
}

VX_NS_END
