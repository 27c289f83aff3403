// Placeholders of the platform services that later work fills in: input
// devices and CD music. Each keeps the program running and does nothing else.
#include "gameb/platform/cdaudio.h"
#include "gameb/platform/input.h"
#include "gameb/platform/placeholder.h"

VX_NS_BEGIN

int32_t FUN_100703d0(void) { VX_PLACEHOLDER(); return 1; }
void plat_mouse_abs(int32_t, int32_t) { VX_PLACEHOLDER(); }
void plat_mouse_button(int32_t) { VX_PLACEHOLDER(); }

void plat_cd_poll(void) {}
int32_t vx_ear_AssignHwnd(VxOsWindow*) { VX_PLACEHOLDER(); return 1; }
int32_t vx_ear_InitializeEar(void) { VX_PLACEHOLDER(); return 1; }
int32_t vx_ear_GetLastError(void) { VX_PLACEHOLDER(); return 0; }
int32_t vx_ear_ShowLastError(void) { VX_PLACEHOLDER(); return 0; }

VX_NS_END
