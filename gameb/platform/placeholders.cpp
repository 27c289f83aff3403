// Placeholders of the platform services that later work fills in: input
// devices, CD music, string resources, the POD archive, configuration and
// the runtime's exit routines. Each keeps the program running and does
// nothing else.
#include "gameb/platform/cdaudio.h"
#include "gameb/platform/config.h"
#include "gameb/platform/input.h"
#include "gameb/platform/placeholder.h"
#include "gameb/platform/pod.h"
#include "gameb/platform/runtime.h"
#include "gameb/platform/strres.h"

VX_NS_BEGIN

int32_t FUN_100703d0(void) { VX_PLACEHOLDER(); return 1; }
void plat_mouse_abs(int32_t, int32_t) { VX_PLACEHOLDER(); }
void plat_mouse_button(int32_t) { VX_PLACEHOLDER(); }

void plat_cd_poll(void) {}
int32_t vx_ear_AssignHwnd(VxOsWindow*) { VX_PLACEHOLDER(); return 1; }
int32_t vx_ear_InitializeEar(void) { VX_PLACEHOLDER(); return 1; }
int32_t vx_ear_GetLastError(void) { VX_PLACEHOLDER(); return 0; }
int32_t vx_ear_ShowLastError(void) { VX_PLACEHOLDER(); return 0; }

int32_t VxStrResLoad(void) { VX_PLACEHOLDER(); return 1; }
const char* VxStrGet(int32_t) { VX_PLACEHOLDER(); return nullptr; }
void VxStrResFree(void) { VX_PLACEHOLDER(); }

VxPodArcObj g_vxModelMgr;
VxPodArcObj* VxObj87Ctor(VxPodArcObj* obj) { VX_PLACEHOLDER(); return obj; }
void VxObj87Dtor(VxPodArcObj*) { VX_PLACEHOLDER(); }
void VxPodSetName(VxPodArcObj*, const char*) { VX_PLACEHOLDER(); }
int32_t VxPodOpen(VxPodArcObj*) { VX_PLACEHOLDER(); return 1; }
void VxKeyCacheReset(VxPodArcObj*) { VX_PLACEHOLDER(); }

char g_aVxCfgBaseDir[260];
char g_navArg[1024];
int32_t DAT_1007b074;
int32_t DAT_100b51e4[260];
void VxBaseDirInit(void) { VX_PLACEHOLDER(); }
void FUN_10007f40(const char*, int32_t) { VX_PLACEHOLDER(); }
int32_t VxCtrlCfgReadFile(VxCtrlCfg*, const char*) { VX_PLACEHOLDER(); return 0; }
int32_t VxGlCfgSave(VxCtrlCfg*, const char*) { VX_PLACEHOLDER(); return 0; }
VxCtrlCfg* VxCtrlCfgInitGlobal(void) { VX_PLACEHOLDER(); return &g_VxCtrlCfg; }

VxOnExitFn vx_onexit(VxOnExitFn fn) { VX_PLACEHOLDER(); return fn; }

VX_NS_END
