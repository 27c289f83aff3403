// Menu navigation: the pointer record and its per-frame poll, the focus
// cursor with wrap-around, the controls' hit test, the step timer behind the
// blinking highlights, text entry and the control tween.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/frontend/surf.h"
#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxInDevice;
struct VxOsWindow;
struct VxUiCtl;
struct VxUiPage;

// The menus' input object: pointer position in menu-art pixels, buttons
// (0 or 0x80) with their previous frame, press latches, release flags, the
// pointer-used flag and the pointer device (none: no polling).
struct VxMenuPointerRec {
  int32_t x, y, wheel;
  int32_t px, py;
  uint8_t buttons[4];
  uint8_t prev_buttons[4];
  uint32_t latch[4];
  uint32_t released[4];
  uint32_t used;
  uint8_t reserved[12];
  VxInDevice* device;
};
static_assert(offsetof(VxMenuPointerRec, latch) == 28 && offsetof(VxMenuPointerRec, used) == 60 &&
                  offsetof(VxMenuPointerRec, device) == 80 && sizeof(VxMenuPointerRec) == 88,
              "VxMenuPointerRec layout");

extern VxMenuPointerRec* g_pVxAA2E80;
extern int16_t VxGlNavCur5BC4;   // focus cursor
extern int16_t g_wAA2870;        // focus ordinal of the page frame
extern int16_t VxGlNavStepAB7C;  // last focus step, -1 or +1
extern int32_t VxGlNavOff5B9C;   // navigation off (text entry, binding capture)
extern int32_t VxGlNavMaxX, VxGlNavMaxY;
extern int32_t* VxGlNavThis5DD8;  // the position hit tests use (x, y)
extern int32_t g_nAA284C;         // pointer inside a hot rectangle
// The text rectangles (lifted, {x0, y0, x1, y1}); the three hot rectangles
// (inclusive) are records of the table: rect 1 is g_hot0, then records 19
// and 20. A list row takes rect 10.
enum : int32_t { VX_TEXT_RECTS = 64, VX_HOT0 = 1, VX_HOT1 = 19, VX_HOT2 = 20, VX_RECT_ROW = 10 };
extern VxRect g_aVxTextRect[VX_TEXT_RECTS];
inline VxRect* const g_hot0 = &g_aVxTextRect[VX_HOT0];
inline VxRect* const g_hot1 = &g_aVxTextRect[VX_HOT1];
inline VxRect* const g_hot2 = &g_aVxTextRect[VX_HOT2];

// DirectInput scan codes the menus read.
enum : int32_t {
  VX_DIK_ESCAPE = 0x01,
  VX_DIK_RETURN = 0x1C,
  VX_DIK_Y = 0x15,
  VX_DIK_F11 = 0x57,
  VX_DIK_F12 = 0x58,
  VX_DIK_PADENTER = 0x9C,
  VX_DIK_UP = 0xC8,
  VX_DIK_LEFT = 0xCB,
  VX_DIK_RIGHT = 0xCD,
  VX_DIK_DOWN = 0xD0,
};

void VxGlNavPoll(VxMenuPointerRec* rec, VxOsWindow* window);
// The poll of the pointer record with the main window.
int32_t VxSub10060260(VxMenuPointerRec* rec);
void VxNavRelease_10059320(VxMenuPointerRec** holder);
// Pointer reset when a screen activates: range the menu size, centred, no
// motion or clicks pending.
int32_t VxFn10060210(void);
// 1 while any pointer button is down.
int32_t vx_nav_button_held(void);
// 1 when navigation input is active: an action, or outside lobby chat mode
// a newly pressed Return, keypad Enter, left or right.
int32_t vx_nav_input_active(void);
// The step of a left (-1) or right (+1) key in its own frame, for the row
// the focus cursor activated with it; 0 otherwise. The key's button is
// released the frame after, when that row only reports a hit, so the row
// steps once.
int32_t vx_nav_key_step(void);
// 1 when the hit-test position lies in a hot rectangle.
int32_t vx_nav_in_hot(void);

struct Phase32F {
  static int32_t Adv(VxUiPage* page);
};
int32_t VxUiPageSelect_100484F0(VxUiPage* page);

int32_t VxUiNavCtlHit_10047A60(VxUiCtl* ctl);
int32_t VxUiTickSteps_100480A0(VxUiCtl* ctl);
int32_t VxSub10047360(VxUiCtl* ctl);
int32_t VxPhaseTick_100474B0(VxUiCtl* ctl);
int32_t VxPhaseTick_100475F0(VxUiCtl* ctl);
int32_t VxPhaseKeyPush_10047610(VxUiCtl* ctl);

int32_t VxToggleOnce_BFF0(VxUiCtl* ctl);
int32_t VxToggleOnce_C050(VxUiCtl* ctl);
int32_t VxUiHook85_10042AC0(VxUiCtl* ctl);
int32_t Vx85ItemApply(VxUiCtl* ctl, int32_t box);
void VxMenuEnter(void);
void VxMenuSub1005FF30(void);

int32_t VxUiTweenBegin_10047CB0(VxUiCtl* ctl, float duration);
float VxUiTweenCurve_10047CE0(VxUiCtl* ctl, int32_t t);
int32_t VxUiTweenReset_10047D10(VxUiCtl* ctl);
int32_t VxUiTweenStep_10047D30(VxUiCtl* ctl);

VX_NS_END
