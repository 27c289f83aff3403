// The boot routine, the idle, fault and main threads, and the mode loop.
#include "gamea/console/hlv_boot.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_rom.h"
#include "gamea/console/hlv_vi.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_music.h"
#include "gamea/frontend/vx_front.h"
#include "gamea/race/vx_handoff.h"
#include "gamea/race/vx_reset.h"

#include <cstring>

// Brings the game up as a chain: VxBoot starts the idle thread, which splits the boot string,
// starts the fault and main threads and drops to priority 0. The main thread loads its data,
// checks the paks and ends in a loop that calls the current mode. A mode is a plain function
// pointer, and one has to be stored with VxModeSet before that loop starts.
HLV_BEGIN

void* D_80316450[HLV_BOOT_ARGS];
void* D_8026FF00[1];
void* D_8026FF04[1];
void* D_8028A848[1];
VxModeFunc D_8031B318;
VxFrameHook D_8031B31C;
VxFrameHook D_8031B320;

namespace {

// Thread records (keys only) and the other console objects the boot touches.
#define D_80272680 HLV_GLOBAL(HLV_NS::u8, 0x80272680, 0x80272680)  // idle thread
#define D_8031AC00 HLV_GLOBAL(HLV_NS::u8, 0x8031AC00, 0x8031AC00)  // fault thread
#define D_80272830 HLV_GLOBAL(HLV_NS::u8, 0x80272830, 0x80272830)  // main thread
#define D_80307F00 HLV_GLOBAL(HLV_NS::u8, 0x80307F00, 0x80307F00)  // unpacked front-end data
#define D_80025C00 HLV_GLOBAL(HLV_NS::u8, 0x80025C00, 0x80025C00)  // the menu tune

enum : u32 {
  BOOT_STRING = 0xFFB000,  // cartridge offset of the 64-byte boot string
};

// The boot string, with one NUL past its 64 bytes so every word ends.
char s_boot[65];

// Console stack areas filled with a fixed pattern that nothing reads.
void stack_fill(u32 addr, u32 n) {
  static const u8 kPattern[16] = {0xFE, 0xED, 0xFA, 0xCE, 0xFE, 0xED, 0xFA, 0xCE,
                                  0xFE, 0xED, 0xFA, 0xCE, 0xFE, 0xED, 0xFA, 0xCE};
  // A null span skips the fill. Copies are 16 bytes each, so n has to be a multiple of 16 or the
  // last one would run past the area.
  u8* p = static_cast<u8*>(hlv_rdram_span(addr, n));
  for (u32 i = 0; p && i < n; i += 16) memcpy(p + i, kPattern, 16);
}

// Repeats without a wait of its own until the check returns nonzero; the boot goes no further
// before then.
void pak_check_loop(s32 kind) {
  while (!VxCpakCheck(kind, 1)) {
  }
}

void iface_reset() {
  VxIfaceMemReset();
  VxPaintShopMemInit();
}

}  // namespace

// Works in place: spaces become NULs and the list points into s, so s must outlive the list. With
// two spaces in "ab  cd" the count is 2 and the pointers are s and s + 4.
void VxBootArgsSplit(char* s, u32 n) {
  D_8028B2EC = 0;
  bool word = false;
  for (u32 i = 0; i < n && s[i]; ++i) {
    if (s[i] == ' ') {
      s[i] = 0;
      word = false;
    } else if (!word) {
      word = true;
      if (u32(D_8028B2EC) < HLV_BOOT_ARGS) D_80316450[D_8028B2EC++] = s + i;
    }
  }
}

void VxBoot() {
  hlv_os_init();
  hlv_thread_new(&D_80272680, 1, VxIdleThread, nullptr, nullptr, 10);
  hlv_thread_start(&D_80272680);
}

void VxIdleThread(void* arg) {
  for (u32 i = 0; i < 16; ++i) {
    u32 w = 0;
    hlv_rom_word(BOOT_STRING + 4 * i, &w);
    // The top byte comes first, so the word 0x41424344 gives "ABCD" whatever the host's byte
    // order.
    for (u32 k = 0; k < 4; ++k) s_boot[4 * i + k] = char(w >> (24 - 8 * k));
  }
  s_boot[64] = 0;
  VxBootArgsSplit(s_boot, 64);
  D_8026FF04[0] = hlv_ptr32(D_8028B2F0);
  D_8026FF00[0] = &D_8028B2EC;
  D_8028AAB0 = 320;
  D_8028AAB4 = 240;
  hlv_video_mode(hlv_tv_type == 2 ? &D_802A5D70 : &D_802A54B0);

  // The fault thread ties this queue to the fault event as soon as it runs, so the queue has to be
  // ready before that thread starts.
  hlv_mq_init(&D_8031B1B0, &D_8031B1C8, 1);
  hlv_thread_new(&D_8031AC00, 5, VxFaultThread, D_8026FF04[0], nullptr, 50);
  hlv_thread_start(&D_8031AC00);

  stack_fill(0x80316CD0, 8192);
  stack_fill(0x80318ED0, 2048);
  stack_fill(0x803196D0, 2048);

  hlv_thread_new(&D_80272830, 3, VxMainThread, arg, nullptr, 10);
  hlv_thread_start(&D_80272830);
  // A null record means the calling thread. At 10 it ties with the main thread, and in the check
  // mode a tie does not switch threads; at 0 it gives way.
  hlv_thread_pri(nullptr, 0);
  hlv_thread_idle();
}

void VxFaultThread(void*) {
  hlv_event_mq(HLV_EV_FAULT, &D_8031B1B0, 16);
  D_8031B1D0 = 0;
  for (;;) {
    hlv_mq_recv(&D_8031B1B0, nullptr, 1);
    hlv_print("\n=> faultproc - got a fault message...\n");
    D_8031B1CC = hlv_faulted_thread();
  }
}

void VxMainThread(void*) {
  VxSchedInit();
  VxStub8021C740();
  VxStub8021C6B0();
  VxEntAllReset();
  VxBootCheck();
  VxFadeSet(0);
  // Only stores the first mode; it is not called until VxMainLoop, after the loading and pak
  // checks below.
  VxModeSet(hlv_app && hlv_menus_at_boot() ? VxMainMenu : VxIntroScreen);

  D_80270784 = s32(VxRomReadSize(HLV_FRONT_DATA));
  VxRomUnpack(&D_80307F00, HLV_FRONT_DATA, nullptr);
  D_80270784 = 8;
  iface_reset();
#if HLV_JPN
  if (!VxOptionsEepromLoad()) {
    iface_reset();
    pak_check_loop(0);
    iface_reset();
    pak_check_loop(2);
  }
#else
  pak_check_loop(0);
  iface_reset();
  pak_check_loop(2);
#endif
  VxVolumesApply();
  VxRomUnpack(&D_80025C00, hlv_app ? lu_menu_tune() : u32(HLV_MENU_TUNE), nullptr);
  VxMusicInit(hlv_addr32(&D_80025C00), VX_MUSIC_WORK);
#if !HLV_JPN
  hlv_print("sizeof(UltraCarHeader)=%d\n", 57224);
  hlv_print("sizeof(Vehicle)=%d\n", 8336);
  hlv_print("sizeof(Enemy)=%d\n", 120);
#endif
  VxMainLoop();
}

// Takes effect on the next pass of VxMainLoop; a mode that calls this still runs to its own end.
void VxModeSet(VxModeFunc mode) { D_8031B318 = mode; }
s32 VxModeIs(VxModeFunc mode) { return D_8031B318 == mode; }
void VxModeRun() { D_8031B318(); }

void VxMainLoop() {
  for (;;) VxModeRun();
}

void VxFrameSetHook(VxFrameHook hook) { D_8031B31C = hook; }
void VxFrameSetHookLate(VxFrameHook hook) { D_8031B320 = hook; }

void VxWaitRetrace() { hlv_mq_recv(&D_8031A390, nullptr, 1); }

void VxHaltLoop() {}
u32 VxStub8021C6B0(u32 a) { return a; }
u32 VxStub8021C740(u32 a) { return a; }
u32 VxStub802173B8() { return 0; }

HLV_END
