// Stand-ins for console-service and renderer routines that are not carried
// over yet; each keeps the program running and does nothing more: no input,
// no touch targets, no sound, no shared progress.
#include "app/lu_progress.h"
#include "gamea/console/hlv_audio.h"
#include "gamea/console/hlv_input.h"
#include "gamea/console/hlv_touch.h"
#include "gamea/console/hlv_vi.h"
#include "gamea/frontend/vx_saves.h"

HLV_BEGIN

// Keyboard, pads and scripts.
void hlv_script_load(const char*) {}
void hlv_input_key(s32, s32) {}
void hlv_input_scan(s32, s32) {}
void hlv_input_release() {}
void hlv_pad_init(hlv_mq*, u8*, void*) {}
void VxPadPollAll() {}
void VxPadConsume(void*, u32) {}
void hlv_input_frame(u32) {}

// Audio interface.
void hlv_audio_init() {}
s32 hlv_audio_buffered_ms() { return -1; }

// Touch targets.
void hlv_touch_built() {}

// The front end's saved data.
const u8 VxSeasonNoteName[16] = {};
const u32 VxEepromOptionsSeed = 0;

HLV_END

// Touch targets and pointer.
extern "C" void HLV_ENTRY(pointer)(int, float, float) {}

// The app layer's shared progress (one for both builds, hence weak).
__attribute__((weak)) int lu_progress_seeded() { return 1; }
__attribute__((weak)) void lu_progress_seed_hlv(const void*) {}
__attribute__((weak)) void lu_progress_seed_done() {}
