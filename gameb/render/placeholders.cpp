// Placeholders of the renderer back end for the platform and shell: each
// keeps the program running and does nothing else.
#include "gameb/platform/placeholder.h"
#include "gameb/platform/timing.h"
#include "gameb/render/render.h"
#include "gameb/render/tex.h"

VX_NS_BEGIN

VxRenderStopFn DAT_10b7352c;
VxGlHookFn VxGlFlipHook;
VxGlHookFn VxGlFlipHook2;
VxTexShutdownFn g_18ED1E8;

// Screen geometry set at each display (re)open.
void THUNK_1001E1E0(void) { VxGlClipMaxX = VxGbiRectG_A7514; }
void THUNK_1001E200(void) { VxGlClipMaxY = VxGbiRectG_A7518; }
void THUNK_1001E220(void) { g_aVxGbiViewport[0] = float(VxGbiRectG_A7514 / 2); }
void THUNK_1001E250(void) { g_aVxGbiViewport[1] = float(VxGbiRectG_A7518 / 2); }
void THUNK_1001E280(void) { g_aVxGbiViewport[2] = float(VxGbiRectG_A7514 / 2); }
void THUNK_1001E2B0(void) { g_aVxGbiViewport[3] = float(VxGbiRectG_A7518 / 2); }

VX_NS_END
