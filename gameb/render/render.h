// What game B's renderer back end offers: the Glide-like interface (state,
// textures, triangles, clears, present) and its renderer (frames, shots,
// overlay, frame-buffer writes); for the platform and shell also the driver
// and texture set-up, the render-driver hooks, the screen geometry
// initialisers and the texture re-upload queue.
#pragma once

#include <cstdint>

#include "gameb/platform/vx_ns.h"
#include "gameb/render/gbi.h"
#include "gameb/render/tex.h"
#include "gameb/render/glide.h"
#include "gameb/render/glide_draw.h"
#include "gameb/render/glide_tex.h"
#include "gameb/render/vxr.h"
#include "gameb/render/vxr_present.h"
#include "gameb/render/wide.h"

VX_NS_BEGIN

typedef int32_t (*VxGlHookFn)(void);
typedef void (*VxRenderStopFn)(int32_t mode, int32_t width, int32_t height, int32_t depth, int32_t refresh);
typedef void (*VxTexShutdownFn)(void);

// Render-driver hooks: render-mode stop, fog set-up, buffer swap, driver
// shutdown, and the texture shutdown hook.
extern VxRenderStopFn DAT_10b7352c;
extern void (*DAT_10b73534)(void);
extern VxGlHookFn VxGlFlipHook;
extern VxGlHookFn VxGlFlipHook2;
extern VxTexShutdownFn g_18ED1E8;

// Texture re-upload queue: write and read index and its emulated mutex.
extern int32_t g_vx18A9878;
extern int32_t g_vx18AA098;
extern uint32_t g_vx18AA0A0;

// A driver parameter the install sets.
// The graphics memory of the Glide-like interface in MB: the video-mode
// list offers the modes whose frame buffers fit in it.
extern int32_t g_vxGlideMemMB;
extern int32_t VxGlHwParamB;
void VxTexInit(void);
// The texture manager's hooks of the display lists: make a record current,
// download a record's texels again; the re-upload queue's pop.
void VxTex3dMakeCurrent(int32_t id);
void VxTex3dReDownload(int32_t id, void* texels);
void VxTexQueuePop(void);
void VxImgShowFullScreen(const char* path, uint32_t expected_sum);

// Screen geometry initialisers: the display-list scissor maxima (screen
// width and height), then the viewport (x scale, y scale, x translate and
// y translate: the integer halves of the width and height).
void THUNK_1001E1E0(void);
void THUNK_1001E200(void);
void THUNK_1001E220(void);
void THUNK_1001E250(void);
void THUNK_1001E280(void);
void THUNK_1001E2B0(void);

// The current texture record's S and T scales, published by the texture
// manager when it binds a record.
extern float DAT_118ed1a4;
extern float DAT_118ed1a8;
// The render driver's present hook (VxFramePresent once the renderer is installed).
extern void (*DAT_10b73530)(VxGbiCmd* list);

VX_NS_END
