// Force feedback: the joystick's set-up, a spring whose stiffness follows the
// race and a short square-wave bump. The device layer creates no effects, so
// only the bookkeeping runs.
#include <cstring>

#include "gameb/platform/input.h"
#include "gameb/platform/window.h"
#include "gameb/race/input.h"
#include "gameb/race/race.h"
#include "gameb/race/racestep.h"

// Opens the joystick, sets up its two effects and keeps their state for the race. VxFfbInit and
// VxExt_10079550 form a counted pair: the first use creates the device and the last release closes
// it. During a race the setters pass through gated(), which turns them into no-ops when feedback
// is off or a replay runs. VxFfbUpdateSpring moves the spring's stiffness one step per call, while
// the square's direction and duration are staged in g_vx0BD430 until VxFfbCommitDuration hands
// them over.
VX_NS_BEGIN

VxInDevice* g_vxFfb;
void* g_vxFfbSpring;
void* g_vxFfbSquare;
VxDiCondition g_vxDiSpringCond[2];
int32_t g_vxDiSpringDir[2];
VxDiEffect g_vxDiEffSpring, g_vxDiEffSquare;
VxDiPeriodic g_vxDiSquarePeriod;
// Entries 0 and 1 are the square effect's direction array, which g_vxDiEffSquare points at; entry
// 2 is its staged duration.
int32_t g_vx0BD430[3];
int32_t g_vxFfbCoeff, g_vxFfbReleased, g_vxFfbGain, g_vxFfbFloor, g_vxFfbCap, g_vxFfbPresent;

namespace {
int32_t s_ffb_uses;

enum : intptr_t { kPropRange = 4, kPropDeadZone = 5, kPropAutoCenter = 9 };
enum : uint32_t { kByOffset = 1, kDevice = 0 };

// The standard spring and square effects.
const uint8_t k_spring_guid[16] = {0x27, 0x1C, 0x54, 0x13, 0x33, 0x8E, 0xD0, 0x11,
                                   0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35};
const uint8_t k_square_guid[16] = {0x22, 0x1C, 0x54, 0x13, 0x33, 0x8E, 0xD0, 0x11,
                                   0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35};
const uint32_t k_axes[2] = {0, 4};

bool gated() {
  const int32_t dev = g_VxCtrlCfg.device;
  return (dev == 1 || dev == 2) && g_VxCtrlCfg.force_feedback && g_vxFfbPresent && !g_vxRaceCtl[VX_RC_REPLAY];
}

// Returns 0, DirectInput's value for ending an enumeration, whether or not creation worked.
// VxFfbInit therefore judges success by g_vxFfb being non-null.
int32_t VxFfbEnumDevice(const VxInDevInstance* instance, void*) {
  if (!instance || vx_in_create(instance->instance, &g_vxFfb) != VX_DI_OK) {
    g_vxFfb = nullptr;
    vx_os_debug("Error: Failed to create device.\n");
  }
  return 0;
}

int32_t truncate32(int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v); }
}  // namespace

int32_t VxDiSetPropRange(VxInDevice* device, intptr_t property, uint32_t object, uint32_t how, int32_t min, int32_t max) {
  // The sizes are the 16-byte header alone and the whole structure: 16 + 2 x 4 = 24 here, 16 + 4 =
  // 20 in VxDiSetPropDword.
  VxInPropRange p{{24, 16, object, how}, min, max};
  return vx_in_set_property(device, property, &p.header);
}

int32_t VxDiSetPropDword(VxInDevice* device, intptr_t property, uint32_t object, uint32_t how, uint32_t value) {
  struct {
    VxInPropHeader header;
    uint32_t value;
  } p{{20, 16, object, how}, value};
  return vx_in_set_property(device, property, &p.header);
}

int32_t VxDiAcquire(void) { return g_vxFfb && vx_in_acquire(g_vxFfb) >= 0 ? 1 : 0; }

int32_t VxFfbInit(void) {
  if (g_VxCtrlCfg.device == 0) return 0;
  // The use is counted before any device is created, so later calls do not search again but only
  // report whether a device is held.
  if (s_ffb_uses++ > 0) return g_vxFfb ? g_VxCtrlCfg.device : 0;
  if (g_VxCtrlCfg.force_feedback) {
    vx_in_pads(4, VxFfbEnumDevice, nullptr, 0x101);
    if (g_vxFfb) {
      g_vxFfbPresent = 1;
      // The stick's own centring is turned off so that it does not add to the spring effect; a
      // failure is only logged.
      if (VxDiSetPropDword(g_vxFfb, kPropAutoCenter, 0, kDevice, 0) != VX_DI_OK)
        vx_os_debug("Error: Failed to change device property.\n");
      VxDiAcquire();
      VxFfbSetup(1000, 8000);
    }
  }
  if (!g_vxFfb) {
    vx_in_pads(4, VxFfbEnumDevice, nullptr, 1);
    VxDiAcquire();
    g_vxFfbPresent = 0;
  }
  if (!g_vxFfb) return 0;
  // VxJoyScanAny's threshold of 50 relies on this range: it is about 39% of the full deflection of
  // 128.
  for (uint32_t axis : k_axes) {
    if (VxDiSetPropRange(g_vxFfb, kPropRange, axis, kByOffset, -128, 128) != VX_DI_OK) {
      vx_os_debug("Error: IDirectInputDevice::SetProperty(DIPH_RANGE) FAILED\n");
      return 0;
    }
    if (VxDiSetPropDword(g_vxFfb, kPropDeadZone, axis, kByOffset, 0) != VX_DI_OK) {
      vx_os_debug("Error: IDirectInputDevice::SetProperty(DIPH_WORD) FAILED\n");
      return 0;
    }
  }
  return g_VxCtrlCfg.device;
}

void VxFfbSetup(int32_t cx, int32_t cy) {
  g_vxDiSpringCond[0] = {0, cx, cx, 10000, 10000, 0};
  g_vxDiSpringCond[1] = {0, cy, cy, 10000, 10000, 0};
  // The effect keeps pointers to the condition and direction arrays, so these must outlive the
  // call; VxFfbSetSpringCoeff edits the condition in place and resends the effect.
  g_vxDiEffSpring = {0x34, 0x12, 0xFFFFFFFFu, 0, 10000, 0xFFFFFFFFu, 0, 2, k_axes, g_vxDiSpringDir,
                     nullptr, uint32_t(sizeof g_vxDiSpringCond), g_vxDiSpringCond, 0};
  g_vxDiSquarePeriod = {10000, 0, 0, 250000};
  g_vxDiEffSquare = {0x34, 0x12, uint32_t(g_vx0BD430[2]), 0, 10000, 0xFFFFFFFFu, 0, 2, k_axes, g_vx0BD430,
                     nullptr, uint32_t(sizeof g_vxDiSquarePeriod), &g_vxDiSquarePeriod, 0};
  if (vx_in_effect_new(g_vxFfb, k_spring_guid, &g_vxDiEffSpring, &g_vxFfbSpring) >= 0) {
    g_vxFfbCoeff = cx;
    g_vxFfbReleased = 1;
  }
  g_vxDiEffSquare.duration = uint32_t(g_vx0BD430[2]);
  vx_in_effect_new(g_vxFfb, k_square_guid, &g_vxDiEffSquare, &g_vxFfbSquare);
}

void VxFfbSetSpringCoeff(int32_t c) {
  if (!gated()) return;
  g_vxDiSpringCond[0].posCoeff = g_vxDiSpringCond[0].negCoeff = c;
  if (g_vxFfbSpring) vx_in_effect_params(g_vxFfbSpring, &g_vxDiEffSpring, 0x100);
}

// At gain 10000 a call moves the coefficient by 1000. Level 2 gives a cap of (2000 + 8000) x 10000
// / 10000 = 10000, so 9500 rises to 10500 and is cut to 10000. The products are 64-bit because
// level 300 at that gain already exceeds an int32.
void VxFfbUpdateSpring(uint8_t relax, int32_t engaged, int32_t level) {
  if (!gated()) return;
  const int64_t gain = g_vxFfbGain;
  g_vxFfbCap = truncate32((int64_t(level) * 1000 + 8000) * gain / 10000);
  if (engaged) {
    if (g_vxFfbReleased) {
      if (g_vxFfbSpring) vx_in_effect_start(g_vxFfbSpring, 1, 0);
      VxFfbSetDurationLong();
      g_vxFfbReleased = 0;
    }
    const int32_t c = g_vxFfbCoeff;
    int64_t n;
    if (relax) {
      n = int64_t(c) - gain * 1000 / 10000;
      const int64_t floor = int64_t(g_vxFfbFloor) * gain / 10000;
      if (n < floor) n = floor;
    } else {
      n = int64_t(c) + gain * 1000 / 10000;
      const int64_t cap = int64_t(g_vxFfbCap) * gain / 10000;
      if (n > cap) n = cap;
    }
    g_vxFfbCoeff = truncate32(n);
    // Once the coefficient rests at its floor or cap, nothing more is sent to the device.
    if (g_vxFfbCoeff != c) VxFfbSetSpringCoeff(g_vxFfbCoeff);
  } else if (!g_vxFfbReleased) {
    if (g_vxFfbSpring) vx_in_effect_stop(g_vxFfbSpring);
    g_vxFfbReleased = 1;
  }
}

void VxFfbSetDirection(int32_t dir) {
  if (gated()) g_vx0BD430[0] = dir;
}

void VxFfbSetDurationLong(void) {
  // In DirectInput's microseconds this is 0.25 s, one full period of the square wave from
  // VxFfbSetup; the short form is half a period.
  if (gated()) g_vx0BD430[2] = 250000;
}

void VxFfbSetDurationShort(void) {
  if (gated()) g_vx0BD430[2] = 125000;
}

void VxFfbCommitDuration(void) {
  if (!gated()) return;
  // The duration is held by value in the effect, so it must be copied, unlike the direction, which
  // is reached by pointer.
  g_vxDiEffSquare.duration = uint32_t(g_vx0BD430[2]);
  if (g_vxFfbSquare) vx_in_effect_params(g_vxFfbSquare, &g_vxDiEffSquare, 0x20000041);
}

void VxExt_10079550(void) {
  if (s_ffb_uses <= 0 || --s_ffb_uses > 0) return;
  g_vxFfbSpring = g_vxFfbSquare = nullptr;
  if (g_vxFfb) {
    vx_in_unacquire(g_vxFfb);
    vx_in_release(g_vxFfb);
  }
  g_vxFfb = nullptr;
  g_vxFfbPresent = 0;
}

void VxFfbReprobe(void) {
  const int32_t device = g_VxCtrlCfg.device, ff = g_VxCtrlCfg.force_feedback;
  // The device must be non-zero here: otherwise VxFfbInit would return before counting its use and
  // the release below would take away another holder's. If a use is already held, the pair only
  // raises and lowers the count.
  g_VxCtrlCfg.device = 2;
  g_VxCtrlCfg.active = g_VxCtrlCfg.tables[2];
  g_VxCtrlCfg.force_feedback = 1;
  VxFfbInit();
  VxExt_10079550();
  g_VxCtrlCfg.device = device;
  g_VxCtrlCfg.active = VxCtrlTableFor(&g_VxCtrlCfg, device);
  g_VxCtrlCfg.force_feedback = ff;
}

VX_NS_END
