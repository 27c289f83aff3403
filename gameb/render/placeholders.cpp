// Placeholders of the renderer back end for the platform and shell: each
// keeps the program running and does nothing else.
#include "gameb/platform/placeholder.h"
#include "gameb/render/render.h"

VX_NS_BEGIN

VxRenderStopFn DAT_10b7352c;
VxGlHookFn VxGlFlipHook;
VxGlHookFn VxGlFlipHook2;
VxTexShutdownFn g_18ED1E8;
int32_t g_vx18A9878;
int32_t g_vx18AA098;
uint32_t g_vx18AA0A0;

int32_t VxGlInstall(void) { VX_PLACEHOLDER(); return 1; }
void VxTexInit(void) { VX_PLACEHOLDER(); }
void vx_dl_clip_reset(void) { VX_PLACEHOLDER(); }
int32_t vx_gfx_open(int32_t, int32_t) { VX_PLACEHOLDER(); return 1; }
void FUN_1001dfb0(void) { VX_PLACEHOLDER(); }
void vx_gfx_clip(uint32_t, uint32_t, uint32_t, uint32_t) { VX_PLACEHOLDER(); }
void vx_gfx_clear(uint32_t, uint32_t, uint32_t) { VX_PLACEHOLDER(); }
void VxImgShowFullScreen(const char*, uint32_t) { VX_PLACEHOLDER(); }
void plat_pointer_to_game(int32_t*, int32_t*) { VX_PLACEHOLDER(); }

void THUNK_1001E1E0(void) { VX_PLACEHOLDER(); }
void THUNK_1001E200(void) { VX_PLACEHOLDER(); }
void THUNK_1001E220(void) { VX_PLACEHOLDER(); }
void THUNK_1001E250(void) { VX_PLACEHOLDER(); }
void THUNK_1001E280(void) { VX_PLACEHOLDER(); }
void THUNK_1001E2B0(void) { VX_PLACEHOLDER(); }

VxGbiCmd* g_VxGfxPtr;
void (*DAT_10b73530)(VxGbiCmd* list);

VX_NS_END
