// Stand-ins for console-service and renderer routines that are not carried
// over yet; each keeps the program running and does nothing more: no
// cartridge data, no pak, no input, no sound, no picture.
#include "gamea/console/hlv_audio.h"
#include "gamea/console/hlv_input.h"
#include "gamea/console/hlv_pak.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/console/hlv_touch.h"
#include "gamea/console/hlv_vi.h"
#include "gamea/console/hlv_view.h"

HLV_BEGIN

// Video interface, cartridge reads and task dispatch.
void hlv_video_mode(const void*) {}
s32 hlv_rom_word(u32, u32* dst) {
  *dst = 0;
  return 0;
}
void hlv_vi_retrace() {}

// Cartridge files.
u32 VxRomReadSize(u32) { return 0; }
u32 VxRomUnpack(void*, u32, VxRomStream*) { return 0; }

// Controller pak and rumble pak: none inserted.
void hlv_pak_init() {}
s32 hlv_pak_present(hlv_mq*, u8* bits) {
  *bits = 0;
  return 0;
}
s32 hlv_pak_open(hlv_mq*, void*, s32) { return 1; }
s32 hlv_pak_open_new(hlv_mq*, void*, s32) { return 1; }
s32 hlv_rumble_open(hlv_mq*, void*, s32) { return 1; }
s32 hlv_rumble_off(void*) { return 0; }

// Keyboard, pads and scripts.
void hlv_script_load(const char*) {}
void hlv_input_key(s32, s32) {}
void hlv_input_scan(s32, s32) {}
void hlv_input_release() {}
void hlv_pad_init(hlv_mq*, u8*, void*) {}
void VxPadPollAll() {}
void VxPadConsume(void*, u32) {}

// Audio interface.
void hlv_audio_init() {}
s32 hlv_audio_buffered_ms() { return -1; }

// View helpers: no projection is remembered, so none is widened.
s32 hlv_view_proj_kind(u32, f32*, f32*) { return 0; }

HLV_END

// Touch targets and pointer.
extern "C" void HLV_ENTRY(pointer)(int, float, float) {}
