// Stand-ins for the engine's routines until they are carried over: the frame
// end only keeps the desktop pace of two retraces per frame.
#include "gamea/console/hlv_boot.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_music.h"
#include "gamea/engine/vx_perf.h"

HLV_BEGIN

void VxFrameEnd() {
  VxWaitRetrace();
  VxWaitRetrace();
}

void VxFadeSet(f32) {}
void VxPerfMark(s32, s32, s32, s32, s32) {}
void VxIfaceMemReset() {}
void VxPaintShopMemInit() {}
void VxMusicInit(u32, u32) {}

HLV_END
