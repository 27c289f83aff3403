// The control configuration: the record's defaults and copy, binding codes,
// assignment and conflicts, the names of bound controls, the controls
// screen's capture poll.
#include "gameb/race/vx_ctrlcfg.h"

#include <cstdio>
#include <cstring>

#include "gameb/frontend/frontend.h"
#include "gameb/frontend/nav.h"
#include "gameb/frontend/phase.h"
#include "gameb/platform/input.h"
#include "gameb/platform/season.h"
#include "gameb/platform/strres.h"
#include "gameb/race/input.h"
#include "gameb/scene/snap.h"

// Holds the control configuration and translates its 16-bit binding codes into devices, clashes
// and display names. While the controls screen captures, each poll reads the selected row and
// kind, writes what was pressed into g_VxCtrlCfg and marks the clashing rows afresh; the capture
// ends on a later poll that finds no key. The item text is looked up from the same row and kind,
// so VxCtlNameInit has to run before mouse or joystick names can show. The default tables must be
// filled before a record is initialised or a control assigned, as both copy from them.
VX_NS_BEGIN

VxCtrlCfg g_VxCtrlCfg;
VxCtrlBind g_VxCtrlDefaults[4][VX_CTRL_ACTIONS];
VxCtlName g_aVxCtlNameKey[VX_NAMES_KEY];
VxCtlName g_aVxCtlNameMouse[VX_NAMES_MOUSE];
VxCtlName g_aVxCtlNameJoy[VX_NAMES_JOY];
VxBindRow g_vxBindAAAD4[VX_BIND_ROWS];
int32_t g_aVxBindConflict[VX_BIND_ROWS];
int32_t g_vxSel5B98;
int32_t g_vxBindCaptured, g_vxBindWaitRelease, g_vxBindLastCode, g_vxBindConflicts;

namespace {
// A table number outside 0..3 falls back to table 0, so the result can index the tables without
// another check.
int32_t table_index(int32_t t) { return t >= 0 && t <= 3 ? t : 0; }

// The action row r edits, or -1.
int32_t row_action(int32_t r) {
  // Both the row and the action stored in it are range-checked, so a result of 0 or more is a
  // valid index into a table; callers skip a row that gives -1.
  if (r < 0 || r >= VX_BIND_ROWS) return -1;
  const int32_t a = g_vxBindAAAD4[r].action;
  return a >= 0 && a < VX_CTRL_ACTIONS ? a : -1;
}

// A name of up to 31 characters.
void put_name(VxCtlName& e, int32_t code, const char* text) {
  e.code = code;
  snprintf(e.name, sizeof e.name, "%s", text ? text : "");
}

// Falls back to the first entry for an unknown code, so the result is never null; if two entries
// share a code, the earlier one wins.
const char* name_in(const VxCtlName* names, int32_t count, int32_t code) {
  for (int32_t i = 0; i < count; ++i)
    if (names[i].code == code) return names[i].name;
  return names[0].name;
}

// Leaves g_vxBindWaitRelease alone: the mouse case of the poll clears it before it sets the
// captured flag.
void end_capture() {
  g_vxTypedChar = 0;
  g_5C30 = 0;
  VxGlNavOff5B9C = 0;
  g_vxBindCaptured = 0;
}

// Whether a mouse button is down now.
bool mouse_held() {
  VxInDevice* mouse = g_pVxAA2E80 ? g_pVxAA2E80->device : nullptr;
  // A missing mouse or a failed read counts as released, so a capture waiting for the release
  // cannot hang on it.
  if (!mouse) return false;
  VxMouseState st{};
  if (vx_in_state(mouse, sizeof st, &st) != VX_DI_OK) return false;
  return ((st.buttons[0] | st.buttons[1] | st.buttons[2] | st.buttons[3]) & 0x80) != 0;
}
}  // namespace

void VxCtrlCfgInit(VxCtrlCfg* r) {
  static const int32_t kOptions[12] = {2, 0, 0, 1, 1, 1, 0, 3, 0, 0, 4, 0};
  memset(r, 0, sizeof *r);
  memcpy(r->tables, g_VxCtrlDefaults, sizeof r->tables);
  r->device = 0;
  // The active pointer leads into the record itself, so a plain byte copy of a record would leave
  // it aimed at the source's tables.
  r->active = r->tables[0];
  r->object_detail = r->car_detail = r->force_feedback = 1;
  r->width = 640;
  r->height = 480;
  r->depth = 16;
  r->effects_volume = r->music_volume = 9;
  memcpy(r->option, kOptions, sizeof r->option);
  r->scene_detail = 1;
}

void VxRec874Copy_10062E50(VxCtrlCfg* dst, const VxCtrlCfg* src) {
  if (!dst || !src || dst == src) return;
  memcpy(dst, src, sizeof *dst);
  // The memcpy brought over the source's pointer; it is replaced here by one for the destination.
  dst->active = VxCtrlTableFor(dst, dst->device);
}

// For example 0x001E is key 30, 0x0105 joystick button 5, 0x0302 mouse button 2 and 0x8700 axis 7.
// 0x0304 is past the last mouse button and gives VX_BIND_NONE with index 0. The index pointer may
// be null.
int32_t vx_bind_kind(uint16_t code, int32_t* index) {
  const int32_t hi = code >> 8, lo = code & 0xFF;
  int32_t kind = VX_BIND_NONE, i = 0;
  if (hi == 0 && lo != 0) {
    kind = VX_BIND_KEY, i = lo;
  } else if (hi == 0x01 && lo < 128) {
    kind = VX_BIND_JOY_BUTTON, i = lo;
  } else if (hi == 0x03 && lo < 4) {
    kind = VX_BIND_MOUSE_BUTTON, i = lo;
  } else if (vx_bind_axis(code) >= 0) {
    kind = VX_BIND_AXIS, i = vx_bind_axis(code);
  }
  if (index) *index = i;
  return kind;
}

int32_t VxFn10069C30(int32_t t, uint16_t code) {
  // An axis captured by the poll has a low byte of 0, so its high byte has to tell it apart:
  // 0x8600 in table 3 gives 134, the code of the first mouse axis name.
  if (t != 0 && (code & 0x8000)) return code >> 8;
  return code & 0xFF;
}

int32_t VxFn10069BC0(uint16_t code) { return code & 0xFF00; }

void VxCtrlCfgAssign(VxCtrlCfg* r, int32_t t, int32_t a, int32_t h, int32_t l) {
  if (!r || a < 0 || a >= VX_CTRL_ACTIONS) return;
  t = table_index(t);
  VxCtrlBind* table = r->tables[t];
  table[a].code = uint16_t((h & 0xFF00) | (l & 0xFF));
  // The new primary is already stored, so an alternate equal to it is dropped to 0 as well. The
  // alternates start again from the defaults each time, so one dropped earlier returns when this
  // action is reassigned and no primary uses it any more.
  for (int32_t k = 0; k < 2; ++k) {
    uint16_t alt = g_VxCtrlDefaults[t][a].alt[k];
    for (int32_t i = 0; i < VX_CTRL_ACTIONS; ++i)
      if (table[i].code == alt) alt = 0;
    table[a].alt[k] = alt;
  }
}

int32_t VxCfgFindConflicts(int32_t t) {
  t = table_index(t);
  memset(g_aVxBindConflict, 0, sizeof g_aVxBindConflict);
  const VxCtrlBind* table = g_VxCtrlCfg.tables[t];
  int32_t any = 0;
  for (int32_t i = 0; i < VX_BIND_ROWS; ++i) {
    const int32_t ai = row_action(i);
    if (ai < 0) continue;
    const uint16_t ci = table[ai].code;
    const int32_t pi = VxFn10069BC0(ci), ni = VxFn10069C30(t, ci);
    // Code 0 means unbound; without this test all unbound rows would clash with one another.
    if (pi == 0 && ni == 0) continue;
    for (int32_t j = i + 1; j < VX_BIND_ROWS; ++j) {
      const int32_t aj = row_action(j);
      // Rows 12..14 may share a control with rows 0..11 without a mark. They are still compared
      // with each other and with the rows after them.
      if (aj < 0 || (i <= 11 && aj >= 12 && aj <= 14)) continue;
      const uint16_t cj = table[aj].code;
      // Both parts must match: 0x0105 and 0x0005 share the low byte but belong to different
      // devices.
      if (VxFn10069BC0(cj) == pi && VxFn10069C30(t, cj) == ni) {
        g_aVxBindConflict[i] = g_aVxBindConflict[j] = 1;
        any = 1;
      }
    }
  }
  return any;
}

void VxCtlNameInit(void) {
  memset(g_aVxCtlNameMouse, 0, sizeof g_aVxCtlNameMouse);
  memset(g_aVxCtlNameJoy, 0, sizeof g_aVxCtlNameJoy);
  // String 195 names a button by its number when its one conversion is an
  // integer; otherwise it stands as it is.
  const auto button = [](VxCtlName& e, int32_t code) {
    e.code = code;
    vx_text_formatted(e.name, sizeof e.name, VxStrGet(195), "d", int(code));
  };
  for (int32_t b = 0; b < 4; ++b) button(g_aVxCtlNameMouse[b], b);
  // Both devices use strings 196..201 for their six axis directions, but the entries carry
  // different codes, each the high byte of its axis code: 0x86 is 134 here, 0x80 is 128 for the
  // joystick below.
  for (int32_t k = 0; k < 6; ++k) put_name(g_aVxCtlNameMouse[4 + k], 134 + k, VxStrGet(196 + k));
  for (int32_t b = 0; b < 128; ++b) button(g_aVxCtlNameJoy[b], b);
  for (int32_t k = 0; k < 6; ++k) put_name(g_aVxCtlNameJoy[128 + k], 128 + k, VxStrGet(196 + k));
}

int32_t VxCtlNameFind(int32_t t, int32_t c) {
  const VxCtlName* names = g_aVxCtlNameKey;
  int32_t n = VX_NAMES_KEY;
  if (t == 1 || t == 2) names = g_aVxCtlNameJoy, n = VX_NAMES_JOY;
  if (t == 3) names = g_aVxCtlNameMouse, n = VX_NAMES_MOUSE;
  for (int32_t i = 0; i < n; ++i)
    if (names[i].code == c) return i;
  // 0 is also the index of the first entry, so a caller cannot tell an absent code from a match
  // there.
  return 0;
}

int32_t VxCtrlBindPoll_10039990(VxUiCtl*) {
  if (!VxGlNavOff5B9C) return 1;
  const int32_t k = VxFn1005FFD0();
  g_vxBindLastCode = k;
  // The capture closes only once no key is reported, so a key held down is assigned again on each
  // poll until it is let go.
  if (k < 0 && g_vxBindCaptured) {
    end_capture();
    return 1;
  }
  const int32_t a = row_action(g_vxSel5B98);
  const int32_t kind = g_vxKind5D64;
  if (a < 0 || kind < 0 || kind > 3) return 1;
  VxCtrlCfg* r = &g_VxCtrlCfg;
  switch (kind) {
    case 0:
      if (k >= 0) {
        g_vxBindCaptured = 1;
        // Table 0 keeps the high byte of the old code; the other tables pass a device part of
        // their own.
        VxCtrlCfgAssign(r, 0, a, VxFn10069BC0(r->tables[0][a].code), k);
      }
      break;
    case 1:
    case 2:
      if (k >= 0) {
        VxCtrlCfgAssign(r, kind, a, 0, k);
        g_vxBindCaptured = 1;
      } else {
        int32_t code = 0;
        const int32_t b = VxJoyScanAny(&code);
        if (b >= 0) {
          // A button needs its number in the low byte, while an axis code is complete in its high
          // byte, so the scan's number is left out of the binding.
          if (code == 0x100)
            VxCtrlCfgAssign(r, kind, a, 0x100, b);
          else
            VxCtrlCfgAssign(r, kind, a, code, 0);
          g_vxBindCaptured = 1;
          g_vxBindLastCode = code | b;
        }
      }
      break;
    default:
      // The mouse table takes several polls. One binds a key or button and sets the wait flag,
      // later ones read no new control until all mouse buttons are up and then set the captured
      // flag, and the next poll without a key ends the capture.
      if (g_vxBindWaitRelease) {
        if (!mouse_held()) {
          g_vxBindWaitRelease = 0;
          g_vxBindCaptured = 1;
        }
      } else if (k >= 0) {
        VxCtrlCfgAssign(r, 3, a, 0, k);
        g_vxBindWaitRelease = 1;
        VxCfgFindConflicts(3);
      } else {
        const int32_t b = VxInputPollPressed();
        if (b >= 0) {
          VxCtrlCfgAssign(r, 3, a, 0x300, b);
          g_vxBindWaitRelease = 1;
          VxCfgFindConflicts(3);
        }
      }
      break;
  }
  g_vxBindConflicts = VxCfgFindConflicts(kind);
  return 1;
}

int32_t VxCtlBindingToItem(VxUiCtl* item) {
  if (!item) return 1;
  const char* text = nullptr;
  const int32_t a = row_action(g_vxSel5B98);
  const int32_t kind = table_index(g_vxKind5D64);
  if (VxGlNavOff5B9C) {
    text = VxStrGet(178);
  } else if (a >= 0) {
    const uint16_t code = g_VxCtrlCfg.tables[kind][a].code;
    const int32_t name = VxFn10069C30(kind, code);
    int32_t i = 0;
    const int32_t dev = vx_bind_kind(code, &i);
    if (kind == 0) {
      text = name_in(g_aVxCtlNameKey, VX_NAMES_KEY, name);
    } else if (code == 0) {
      text = VxStrGet(177);
    } else if (dev == VX_BIND_MOUSE_BUTTON || (dev == VX_BIND_AXIS && i >= 6)) {
      text = name_in(g_aVxCtlNameMouse, VX_NAMES_MOUSE, name);
    } else if (dev == VX_BIND_KEY) {
      text = name_in(g_aVxCtlNameKey, VX_NAMES_KEY, name);
    } else if (dev == VX_BIND_JOY_BUTTON || dev == VX_BIND_AXIS) {
      text = name_in(g_aVxCtlNameJoy, VX_NAMES_JOY, name);
    } else {
      // A code no device knows shows the first name of its device's table.
      text = (code >> 8) == 0x03 ? g_aVxCtlNameMouse[0].name : g_aVxCtlNameJoy[0].name;
    }
  }
  vx_text_set(&item->box[0], text);
  Vx85ItemApply(item, 0);
  return 1;
}

VX_NS_END
