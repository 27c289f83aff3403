// Game B's application shell: the main routine, the message loop, the five
// application states, the game-step slot, shutdown and the error boxes.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/platform/window.h"

VX_NS_BEGIN

typedef int32_t (*VxAppStateFn)(void);
typedef int32_t (*VxGameStepFn)(void);

// 1 while VX_LOG is present.
extern int32_t g_plat_log;

extern int32_t g_nAppState;
// Lifted: 0 cold init, 1 enter run, 2 run, 3 loading, 4 set mode.
extern VxAppStateFn s_apfnAppState[5];
extern VxGameStepFn g_pfnStep;
extern uint32_t g_vxAppFrames;
extern int32_t g_vxAppContinue;  // lifted
extern int32_t g_AC300;          // menus wanted
extern int32_t VxGlNavLast6748;  // game ms of the last menu input
extern int32_t g_demoFlag;
extern uint32_t g_vxTexSysMem;
extern VxOsWindow* g_vxOwner5BC72C;  // the game's main window
extern const char* s_cmdline;

// Written by the window procedure: active, activation state, minimised.
extern int32_t g_vxAppActive;
extern int32_t g_vxAppActState;
extern int32_t g_vxAppMinimised;

struct VxErrorBoxRow {
  int32_t fatal;
  int32_t string_id;
};
extern VxErrorBoxRow g_aVxErrorBox[9];  // lifted

// One-shot menu hook flag.
extern int32_t g_vxMenuHookArm;

// Joins argv[1..] with single blanks into out (1,024 bytes), cut at 1,023.
void vx_args_join(int argc, char** argv, char* out);

int32_t VxVarnMain(void* instance, void* previous, const char* command_line, int32_t show);
int32_t VxMainLoopRun(void);
int32_t VxAppFrame(void);
int32_t VxAppStateColdInit(void);
int32_t VxAppStateEnterRun(void);
int32_t VxAppStateRun(void);
int32_t VxAppStateLoading(void);
int32_t VxAppStateSetMode(void);
void VxBootColdInitRun(void);

VxGameStepFn VxGameStepSet(VxGameStepFn fn);
int32_t VxGameStepIs(VxGameStepFn fn);
void VxGameStepInvoke(void);

[[noreturn]] void VxExt_10038F30(int32_t status);
void VxSessionReinitVideo(void);
void VxFlagInit_1002F690(void);
void VxMemoryQuery(void);
int32_t VxWindowCreate(void);
int32_t VxWindowEarStartup(VxOsWindow* window);
void VxMsgBoxAA(const char* text);
void FUN_100378c0(int32_t index);
void VxErrorBox(int32_t index);

struct VxNetSysMsg;
void VxAppMsgDispatch(void* player, const VxNetSysMsg* message);

int64_t VxWndProc(VxOsWindow* window, uint32_t message, uint64_t wparam, uint64_t lparam);
void VxOnActivate(uint64_t wparam);
int64_t VxOnActivateApp(VxOsWindow* window, uint64_t wparam);
int32_t VxOnSysCommand(uint64_t wparam);

// Small services of the shell.
char* VxTimeFormat(char* buffer, float seconds);
int32_t VxSub69DC0(int32_t length);
intptr_t VxThunk5C440(intptr_t a);
intptr_t VxNop_1002E32F(intptr_t a);
intptr_t VxNop_1002E334(intptr_t a);
intptr_t VxX1002C2C0(intptr_t a);
void FUN_10006460(void);
void VxFlagInit_1002B950(void);
// Copies the variables of a race-variable list into a buffer of room bytes
// (a list that needs more is fatal) and back again.
struct VxVarEntry;
void VxVarSave(const VxVarEntry* list, void* buffer, int32_t room);
void VxVarLoad(const VxVarEntry* list, const void* buffer);
// Save and restore the pause list (a 64-byte block); restore and save the
// last-lap list 28,800 bytes into a model slot's area.
void VxWrap_10067980(void);
void VxWrap_100679A0(void);
void VxWrap_10067960(void* record);
void VxWrap_10067940(void* record);
void VxAtexit_10071600(void);
void VxSub10032500(void);
int32_t VxSub10032520(void);
void VxAtexit_10038EA0(void);
void VxAtexit_10069A70(void);
int32_t VxSub10062AF0(void);
void VxArm_100378A0(void);

VX_NS_END

// Game B's entry point, the one name of game B outside its namespace.
extern "C" int vx_main(int argc, char** argv);
