// Game B's input layer over the DirectInput-like devices: the per-step poll
// of keyboard, joystick and mouse through the active binding table into one
// action word, car 0's console-style pad record and every human car's
// control record; the menus' key edges, navigation latch, mouse presses,
// typed characters and cheat codes; the capture scans of the controls
// screen; the window messages that concern input; force feedback.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/platform/window.h"

VX_NS_BEGIN

struct VxCarCtl;
struct VxInDevice;
struct VxInRoot;

// The 6-byte pad record of a car (16 in the race globals block): console
// buttons (little-endian: byte 0 the low half), stick x and y (-80..80) and
// the status (0 a pad, 8 none).
struct VxPadRec {
  uint8_t buttons[2];
  int8_t x, y;
  uint8_t status;
  uint8_t pad;
};
static_assert(sizeof(VxPadRec) == 6, "VxPadRec");

// Console pad buttons.
enum : uint16_t {
  VX_PAD_A = 0x8000, VX_PAD_B = 0x4000, VX_PAD_Z = 0x2000, VX_PAD_START = 0x1000,
  VX_PAD_UP = 0x0800, VX_PAD_DOWN = 0x0400, VX_PAD_LEFT = 0x0200, VX_PAD_RIGHT = 0x0100,
  VX_PAD_L = 0x0020, VX_PAD_R = 0x0010,
  VX_PAD_CUP = 0x0008, VX_PAD_CDOWN = 0x0004, VX_PAD_CLEFT = 0x0002, VX_PAD_CRIGHT = 0x0001,
};

// Scan codes the poll reads itself.
enum : int32_t { VX_DIK_F5 = 0x3F, VX_DIK_F10 = 0x44 };  // F11 and F12: nav.h

// Devices: the keyboard (g_pVxDik18ABDD0, race.h), the DirectInput-like root
// object, the joystick that force feedback drives (null when none) with its
// two effect handles.
extern VxInRoot* g_pVxDI;
extern VxInDevice* g_vxFfb;
extern void* g_vxFfbSpring;
extern void* g_vxFfbSquare;

// The mouse records: scaled X, Y, Z (-128..128), accumulated X, Y, Z, four
// buttons; the current record; the previous buttons cleared at a reset and
// the re-acquire mark. The sensitivity divisors (lifted).
struct VxMouseRec {
  int32_t scaled[3];
  int32_t acc[3];
  uint8_t buttons[4];
};
static_assert(sizeof(VxMouseRec) == 28, "mouse record");
extern VxMouseRec g_aVxMouseRec[2];
extern int32_t g_vxMouseCur, g_vxMousePrev, g_vxMouseReacquire;
extern int32_t g_vxMouseDivTable[8];

// The poll: its counter (stays at 32767), the pause and race-start requests
// it raises, the one-shot pad frame flag and the pad-ready word.
extern int32_t g_vxPollCount;
extern int32_t g_vxPauseRequest, g_vxRaceStartRequest;
extern int32_t g_vxPadFrameBegun;
extern uint16_t g_vxPadReady;
// The entrants-positions switch 'P' flips.
extern int32_t g_vxHudPositions;
// The pad translation's stick scale (lifted).
extern float g_vxPadScale;

// Per-step driving input.
int32_t VxPadTranslateAll(void);
void VxPadFrameBegin(void);
void VxPadFrameInit(void);
int32_t VxRet1_1002F238(void);
void VxSub_1002F242(void);
int32_t VxPadPackButtons(VxPadRec* pad);
int32_t VxInputPoll(int32_t* steer, int32_t* throttle);
uint8_t VxInputJustPressed(int32_t action);
uint8_t VxInputIsDown(int32_t action);
void VxPadTranslate(VxCarCtl* ctl);
void VxBitEdgeSplit(VxCarCtl* ctl);

// Menu side.
int32_t VxDikGetDeviceState(uint8_t* buffer);
int32_t VxInputPollPressed(void);
int32_t VxInputOrPlaybackActive(void);
int32_t VxJoyScanAny(int32_t* code);
// The lifted character map: 784 {code, character} pairs.
struct VxCharMapEntry {
  int32_t code, ch;
};
enum : int32_t { VX_CHARMAP = 784 };
extern VxCharMapEntry g_aVxCharMap[VX_CHARMAP];
// The cheat table: {handler, code text} entries ended by a null text; an
// empty text calls its handler at every scan. Filled with the cheat effects.
struct VxCheatEntry {
  void (*handler)(int32_t length);
  const char* text;
};
enum : int32_t { VX_CHEATS = 32 };
extern VxCheatEntry g_aVxCheatTable[VX_CHEATS + 1];

// Devices and window messages.
int32_t Ctl71FC0_fn(void);
int32_t VxDInputShutdown(void);
void VxDiKeyboardShutdown(void);
void VxSub100770C0(void);
int64_t VxSub100590D0(VxOsWindow* window, uint32_t message, uint64_t wparam, uint64_t lparam);
void VxSub10060750(void* input);
extern int32_t g_vxInputInactive;

// Force feedback.
int32_t VxFfbInit(void);
void VxFfbSetup(int32_t cx, int32_t cy);
void VxFfbUpdateSpring(uint8_t relax, int32_t engaged, int32_t level);
void VxFfbSetSpringCoeff(int32_t c);
void VxFfbSetDirection(int32_t dir);
void VxFfbSetDurationLong(void);
void VxFfbSetDurationShort(void);
void VxFfbCommitDuration(void);
void VxFfbReprobe(void);
void VxExt_10079550(void);
int32_t VxDiAcquire(void);
int32_t VxDiSetPropRange(VxInDevice* device, intptr_t property, uint32_t object, uint32_t how, int32_t min, int32_t max);
int32_t VxDiSetPropDword(VxInDevice* device, intptr_t property, uint32_t object, uint32_t how, uint32_t value);

// Force-feedback records in the DirectInput effect layout (8-byte pointers).
struct VxDiCondition {
  int32_t offset;
  int32_t posCoeff, negCoeff;
  uint32_t posSat, negSat;
  int32_t deadBand;
};
struct VxDiPeriodic {
  uint32_t magnitude;
  int32_t offset;
  uint32_t phase;
  uint32_t period;
};
struct VxDiEffect {
  uint32_t size, flags, duration, samplePeriod, gain, triggerButton, triggerRepeat, nAxes;
  const uint32_t* axes;
  const int32_t* directions;
  const void* envelope;
  uint32_t typeSize;
  const void* typeData;
  uint32_t startDelay;
};
extern VxDiCondition g_vxDiSpringCond[2];
extern int32_t g_vxDiSpringDir[2];
extern VxDiEffect g_vxDiEffSpring, g_vxDiEffSquare;
extern VxDiPeriodic g_vxDiSquarePeriod;
// The bump: direction, second direction word, duration in microseconds.
extern int32_t g_vx0BD430[3];
// Spring state: the current X coefficient, released flag; the lifted gain
// and floor and the computed cap; the force-feedback-present flag.
extern int32_t g_vxFfbCoeff, g_vxFfbReleased, g_vxFfbGain, g_vxFfbFloor, g_vxFfbCap, g_vxFfbPresent;

VX_NS_END
