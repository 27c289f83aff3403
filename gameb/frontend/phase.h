// The menus' three classes: a screen (phase) of up to 20 pages, a page of up
// to 200 controls, a control (menu item) with its text boxes, list, steps and
// tween; the screen run, page frame, control frame and drawing, the popup
// check, the present, activation, page release and the front-end teardown.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gameb/frontend/namelist.h"
#include "gameb/frontend/surf.h"
#include "gameb/frontend/textbox.h"
#include "gameb/frontend/textlist.h"
#include "gameb/platform/vx_ns.h"

VX_NS_BEGIN

struct VxPhase;
struct VxUiPage;
struct VxUiCtl;

enum : int32_t {
  VX_PAGES = 20,
  VX_PAGE_CTLS = 200,
  VX_CURSOR_CTL = 199,  // the pointer-cursor control of the root's first page
  VX_STEPS = 50,
  VX_CHILDREN = 32,
};

// Control flags.
enum : uint32_t {
  VX_CTL_ON = 0x1,
  VX_CTL_ACTIVATED = 0x2,
  VX_CTL_IDLE_ALWAYS = 0x4,
  VX_CTL_NOHIT = 0x8,
  VX_CTL_DISABLED = 0x10,
  VX_CTL_HOVER = 0x20,
  VX_CTL_STEP = 0x100,
  VX_CTL_CHILD = 0x800,
  VX_CTL_SELFDRAW = 0x1000,
  VX_CTL_GROUP = 0x2000,
  VX_CTL_GROUP_OPEN = 0x4000,
  VX_CTL_DRIVEN = 0x20000,
  VX_CTL_HOLD = 0x40000,
  VX_CTL_HELD = 0x80000,
  VX_CTL_TEXT = 0x100000,
  VX_CTL_NODRAW = 0x200000,
  VX_CTL_PRESS_SPRITE = 0x400000,
  VX_CTL_NOBLINK = 0x1000000,
};

typedef int32_t (*VxCtlFn)(VxUiCtl* ctl);
typedef int32_t (*VxPageFn)(VxUiPage* page);
typedef int32_t (*VxBuildFn)(VxPhase* screen);

struct VxPhaseVtbl {
  void (*Delete)(VxPhase* self, int32_t flag);        // 0
  int32_t (*Fn)(VxPhase* self);                       // 1
  int32_t (*Tick)(VxPhase* self);                     // 2
  int32_t (*Run)(VxPhase* self);                      // 3
  int32_t (*Activate)(VxPhase* self);                 // 4
  int32_t (*Present)(VxPhase* self);                  // 5
  int32_t (*Shutdown)(void* self, int32_t keep_root);  // 6
  int32_t (*ReleasePages)(VxPhase* self);             // 7
  int32_t (*Hook)(VxPhase* self);                     // 8
};
static_assert(offsetof(VxPhaseVtbl, Hook) == 8 * sizeof(void*), "screen slots");

struct VxUiPageVtbl {
  void (*Delete)(VxUiPage* self, int32_t flag);  // 0
  int32_t (*Frame)(VxUiPage* self);              // 1
};
static_assert(offsetof(VxUiPageVtbl, Frame) == 1 * sizeof(void*), "page slots");

struct VxUiCtlVtbl {
  void (*Delete)(VxUiCtl* self, int32_t flag);                                          // 0
  int32_t (*TickSteps)(VxUiCtl* self);                                                  // 1
  int32_t (*Draw)(VxUiCtl* self);                                                       // 2
  int32_t (*Frame)(VxUiCtl* self);                                                      // 3
  int32_t (*StepCode)(VxUiCtl* self);                                                   // 4
  int32_t (*DrawIndex)(void* self, int32_t n, int32_t x, int32_t y);                    // 5
  int32_t (*DrawCodeRect)(VxUiCtl* self, const VxRect* r);                              // 6
  int32_t (*DrawCode)(VxUiCtl* self);                                                   // 7
  int32_t (*Hit)(VxUiCtl* self);                                                        // 8
  int32_t (*TweenBegin)(VxUiCtl* self, float duration);                                 // 9
  float (*TweenCurve)(VxUiCtl* self, int32_t t);                                        // 10
  int32_t (*TweenReset)(VxUiCtl* self);                                                 // 11
  int32_t (*TweenStep)(VxUiCtl* self);                                                  // 12
  int32_t (*ItemInit)(VxUiCtl* self, const char* text, int32_t text_flags, int32_t style,
                      const VxRect* r);                                                 // 13
  int32_t (*Init)(VxUiCtl* self, VxPhase* owner, uint32_t flags, uint32_t mode, uint32_t display,
                  int32_t step_switch, int32_t code, float x, float y);                 // 14
  int32_t (*CheckOther)(VxUiCtl* self);                                                 // 15
};
static_assert(offsetof(VxUiCtlVtbl, CheckOther) == 15 * sizeof(void*), "control slots");

struct VxPhase {
  const VxPhaseVtbl* vtbl;
  VxBuildFn builder;
  uint32_t reserved;
  uint32_t built;
  uint16_t page_count;
  uint16_t run_page;
  VxUiPage* pages[VX_PAGES];
  VxUiPage* cur_page;
  uint32_t active;
  uint32_t enabled[VX_PAGES];
  uint16_t group;
  VxNameList* names[2];  // season and time-attack save names
};
static_assert(offsetof(VxPhase, built) == 20 && offsetof(VxPhase, pages) == 32 && offsetof(VxPhase, active) == 200 &&
                  offsetof(VxPhase, enabled) == 204 && offsetof(VxPhase, names) == 288,
              "VxPhase layout");

struct VxUiPage {
  const VxUiPageVtbl* vtbl;
  VxPageFn pre, post, pre2;
  uint32_t reserved;
  uint16_t count;
  VxUiCtl* ctls[VX_PAGE_CTLS];
  float ax, ay;
  VxPhase* owner;
  uint16_t focus_count;
  uint16_t focus;
};
static_assert(offsetof(VxUiPage, ctls) == 40 && offsetof(VxUiPage, owner) == 1648, "VxUiPage layout");

struct VxUiCtl {
  const VxUiCtlVtbl* vtbl;
  VxCtlFn frame, action, idle, commit, pre, post;
  uint32_t flags;  // VX_CTL_*
  uint32_t reserved;
  uint32_t mode;
  uint32_t display;  // bit 0: visible
  uint8_t b255;
  float start_x, start_y, start_z;
  float x, y, z;
  int16_t text_w, text_h;
  int32_t hit_left, hit_top, hit_right, hit_bottom;  // inclusive
  int16_t step;
  uint32_t step_on;
  uint32_t step_table;
  int32_t step_last, step_elapsed;
  int32_t step_ms[VX_STEPS];
  int16_t codes[VX_STEPS];  // 0 normal, 1 pressed, i step i
  int16_t child_count;
  int16_t children[VX_CHILDREN];
  VxPhase* owner;
  VxTextBox box[3];
  // Tween.
  uint32_t tw_x_on, tw_y_on;
  int8_t tw_x_dir, tw_y_dir;
  float tw_x_to, tw_y_to;
  uint32_t tw_running;
  float tw_from, tw_to, tw_accel;
  int32_t tw_last, tw_elapsed;
  VxTextList list;
  int16_t sprite;  // drawn: < 0 nothing, 0..999 UI sprite, >= 1000 app sprite
  const VxRect* step_rects;
};
static_assert(offsetof(VxUiCtl, flags) == 56 && offsetof(VxUiCtl, x) == 88 && offsetof(VxUiCtl, hit_left) == 104 &&
                  offsetof(VxUiCtl, step_ms) == 140 && offsetof(VxUiCtl, codes) == 340 &&
                  offsetof(VxUiCtl, owner) == 512 && offsetof(VxUiCtl, box) == 520,
              "VxUiCtl layout");

extern const VxPhaseVtbl g_vxPhaseVtbl;
extern const VxUiPageVtbl g_vxUiPageVtbl;
extern const VxUiCtlVtbl g_vxUiCtlVtbl;

// Shared state of the menus.
extern VxPhase* g_2908;             // the root screen
extern int32_t g_track;             // last UI sound
extern int32_t g_5C30;              // edit lock
extern int32_t g_5BB4;              // lobby chat mode
extern VxUiCtl* g_vxPopupCtl;
extern int32_t g_vxPopupBlocked;
extern int32_t g_vxTypedChar;
extern int32_t g_vxNoPresent;
extern int32_t g_vxStageBrowse;
extern int32_t g_vxCaptureCount;    // the front end's capture counter
extern int32_t g_vxMenuTrack;       // the menu's music-track index
extern int32_t g_vxLastRaceCode;    // game mode of the last race, or 5
extern int32_t g_vxReentry;         // set around the lobby and time-attack returns
extern int32_t g_vxNetLaunchPending, g_vxNetLaunchHandled;
extern int32_t g_vxSeasonRunning;   // a season is in progress
extern int32_t g_vxStageIndex, g_vxStageSaved;
extern char g_aVxStageText[32];
extern void* g_obj400;              // the archive identity object

// A screen cached by its opener: the cache global and up to two companion
// pointers the close clears with it.
struct VxScreenSlot {
  VxPhase** cache;
  void** companion[2];
};
extern const VxScreenSlot g_aVxScreenTable[];
extern const int32_t g_nVxScreenTable;

VxPhase* VxOptObjCtor(VxPhase* screen);
void VxPhaseDelete_10048850(VxPhase* screen, int32_t flag);
int32_t VxPhaseFn_100488B0(VxPhase* screen);
int32_t VxPhaseTick_100488C0(VxPhase* screen);
int32_t VxPhaseRun_100489A0(VxPhase* screen);
int32_t VxUiFrontActivate(VxPhase* screen);
int32_t VxMenuCallback41DB0(VxPhase* screen);
int32_t VxPhaseShutdown_10048B20(int32_t keep_root);
int32_t VxPhaseReleasePages_10048AA0(VxPhase* screen);
int32_t VxStubFalse(VxPhase* screen);
struct Phase32T {
  static int32_t Tick(VxPhase* screen);
};
struct VxPhase41 {
  static int32_t Run(VxPhase* screen);
};
struct Phase53D20 {
  static int32_t Activate(VxPhase* screen);
};

VxUiPage* VxUiPageCtor_10048470(VxUiPage* page);
void VxUiPageDelete_100484C0(VxUiPage* page, int32_t flag);
int32_t VxUiPageFrame_10048530(VxUiPage* page);
struct Phase32F_Frame {
  static int32_t Frame(VxUiPage* page);
};

VxUiCtl* VxMenuObjCtor_10040B10(VxUiCtl* ctl);
void VxObj40CF0DeleteDtor(VxUiCtl* ctl, int32_t flag);
int32_t VxUiEnter_10048010(VxUiCtl* ctl);
int32_t VxUiFrame_10048180(VxUiCtl* ctl);
int32_t VxUiStepCode_10047A10(VxUiCtl* ctl);
int32_t VxUiDrawIndex_100479D0(int32_t n, int32_t x, int32_t y);
int32_t VxUiDrawCodeRect_10047980(VxUiCtl* ctl, const VxRect* r);
int32_t VxUiDrawCode_10047930(VxUiCtl* ctl);
int32_t VxItemInit_10041300(VxUiCtl* ctl, const char* text, int32_t text_flags, int32_t style, const VxRect* r);
int32_t VxUiInit_10047FB0(VxUiCtl* ctl, VxPhase* owner, uint32_t flags, uint32_t mode, uint32_t display,
                          int32_t step_switch, int32_t code, float x, float y);
int32_t VxUiCheckOther_10048060(VxUiCtl* ctl);
struct UiPage {
  static int32_t Frame(VxUiCtl* ctl);
};

// Allocation of the three records; a failure shows error box 4 (6 for a name
// list) and ends the program.
VxPhase* vx_phase_new(void);
VxUiPage* vx_page_new(VxPhase* owner);
VxUiCtl* vx_ctl_new(void);
// Appends a control to the page (1), 0 when the page is full.
int32_t vx_page_add(VxUiPage* page, VxUiCtl* ctl);

VX_NS_END
