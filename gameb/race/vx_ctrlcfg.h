// The control configuration's bindings: what a binding code names, the copy
// of a record, assignment of a captured control, conflict marking among the
// controls screen's rows, the display names of bound controls, the capture
// poll of the controls screen. The record itself is in race.h.
#pragma once

#include <cstdint>

#include "gameb/race/race.h"

VX_NS_BEGIN

struct VxUiCtl;

// What a binding code names (each code names its own device):
// 0x0001..0x00FF a key by scan code, 0x01nn joystick button nn (0..127),
// 0x03nn mouse button nn (0..3), high byte 0x80..0x8B an axis direction
// (joystick X, Y, Z below -50 / above +50 for 0x80..0x85, the scaled mouse
// X, Y, Z for 0x86..0x8B). Anything else, 0 included, names nothing.
enum : int32_t { VX_BIND_NONE, VX_BIND_KEY, VX_BIND_JOY_BUTTON, VX_BIND_MOUSE_BUTTON, VX_BIND_AXIS };
// The kind of a code and its scan code, button or axis 0..11.
int32_t vx_bind_kind(uint16_t code, int32_t* index);
// The axis 0..11 of an axis code, else -1: the one axis test of steering,
// throttle, the binding tests and the pad translation.
inline int32_t vx_bind_axis(uint16_t code) {
  const int32_t h = code >> 8;
  return h >= 0x80 && h <= 0x8B ? h - 0x80 : -1;
}

// The name code of a binding in table t (the low byte in table 0; in tables
// 1..3 the high byte of an axis code, 128..139, else the low byte) and its
// device part (the high byte in place).
int32_t VxFn10069C30(int32_t t, uint16_t code);
int32_t VxFn10069BC0(uint16_t code);

// Name tables: 36-byte entries of a code and its name. The key names are
// lifted; VxCtlNameInit builds the mouse names (buttons 0..3, axes
// 134..139) and the joystick names (buttons 0..127, axes 128..133).
struct VxCtlName {
  int32_t code;
  char name[32];
};
static_assert(sizeof(VxCtlName) == 36, "name entry");
enum : int32_t { VX_NAMES_KEY = 119, VX_NAMES_MOUSE = 10, VX_NAMES_JOY = 134 };
extern VxCtlName g_aVxCtlNameKey[VX_NAMES_KEY];
extern VxCtlName g_aVxCtlNameMouse[VX_NAMES_MOUSE];
extern VxCtlName g_aVxCtlNameJoy[VX_NAMES_JOY];
// Index of name code c in table t's name list (keys for 0, the mouse names
// for 3, the joystick names for 1 and 2), 0 when absent.
int32_t VxCtlNameFind(int32_t t, int32_t c);

// The controls screen's 21 assignable rows (lifted): the action each row
// edits and its row value; one conflict flag per row.
enum : int32_t { VX_BIND_ROWS = 21 };
struct VxBindRow {
  int32_t action;
  int32_t value;
};
extern VxBindRow g_vxBindAAAD4[VX_BIND_ROWS];
extern int32_t g_aVxBindConflict[VX_BIND_ROWS];

// Capture state shared with the controls screen: the capture-on flag is
// VxGlNavOff5B9C (nav.h), the selected kind g_vxKind5D64 (season.h). The
// selected row, captured, wait-for-mouse-release, the last code polled and
// the conflict-present flag; the screen's capture counter is its edit lock
// g_5C30 (season.h), cleared when a capture ends.
extern int32_t g_vxSel5B98;
extern int32_t g_vxBindCaptured, g_vxBindWaitRelease, g_vxBindLastCode, g_vxBindConflicts;

// Copies every field; the destination's active table follows the copied device.
void VxRec874Copy_10062E50(VxCtrlCfg* dst, const VxCtrlCfg* src);
// Binds action a of table t of the record to (h & 0xFF00) | (l & 0xFF) and
// resets its alternates to the defaults, dropping one that is a primary code
// of the table.
void VxCtrlCfgAssign(VxCtrlCfg* r, int32_t t, int32_t a, int32_t h, int32_t l);
// Marks the rows of g_VxCtrlCfg's table t whose primaries clash; 1 when any do.
int32_t VxCfgFindConflicts(int32_t t);
// The controls screen's capture poll and its item text; both return 1.
int32_t VxCtrlBindPoll_10039990(VxUiCtl* ctl);
int32_t VxCtlBindingToItem(VxUiCtl* item);

VX_NS_END
