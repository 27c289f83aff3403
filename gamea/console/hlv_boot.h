// The game's first routines on the emulated console: the boot routine, the
// idle, fault and main threads, the scheduler set-up with its queues, the
// boot-time controller and pak check, and the mode loop.
#pragma once

#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_os.h"

HLV_BEGIN

// One screen of the game: draws one frame per call, leaves by VxModeSet.
typedef void (*VxModeFunc)();
typedef void (*VxFrameHook)();

// Globals of this routine group. The addresses are the USA build's; the
// PAL/Japan build uses the same ones (its own addresses are not known here).
#define D_8028B2EC HLV_GLOBAL(HLV_NS::s32, 0x8028B2EC, 0x8028B2EC)  // boot argument count
#define D_8028B2F0 HLV_GLOBAL(HLV_NS::u32, 0x8028B2F0, 0x8028B2F0)  // console address of the list
#define D_8028AAB0 HLV_GLOBAL(HLV_NS::s32, 0x8028AAB0, 0x8028AAB0)  // screen width
#define D_8028AAB4 HLV_GLOBAL(HLV_NS::s32, 0x8028AAB4, 0x8028AAB4)  // screen height
#define D_8031B1B0 HLV_GLOBAL(HLV_NS::hlv_mq, 0x8031B1B0, 0x8031B1B0)  // fault queue
#define D_8031B1C8 HLV_GLOBAL(HLV_NS::u32, 0x8031B1C8, 0x8031B1C8)
#define D_8031B1CC HLV_GLOBAL(HLV_NS::s32, 0x8031B1CC, 0x8031B1CC)  // faulted thread
#define D_8031B1D0 HLV_GLOBAL(HLV_NS::u32, 0x8031B1D0, 0x8031B1D0)
#define D_8031AA28 (&HLV_GLOBAL(HLV_NS::u32, 0x8031AA28, 0x8031AA28))  // two frame buffer addresses
#define D_80319F88 HLV_GLOBAL(HLV_NS::hlv_mq, 0x80319F88, 0x80319F88)  // cartridge I/O queue, 32 slots
#define D_80319FA0 (&HLV_GLOBAL(HLV_NS::u32, 0x80319FA0, 0x80319FA0))
#define D_8031A320 HLV_GLOBAL(HLV_NS::hlv_mq, 0x8031A320, 0x8031A320)  // task done
#define D_8031A338 HLV_GLOBAL(HLV_NS::u32, 0x8031A338, 0x8031A338)
#define D_8031A358 HLV_GLOBAL(HLV_NS::hlv_mq, 0x8031A358, 0x8031A358)  // rasteriser done
#define D_8031A370 HLV_GLOBAL(HLV_NS::u32, 0x8031A370, 0x8031A370)
#define D_8031A390 HLV_GLOBAL(HLV_NS::hlv_mq, 0x8031A390, 0x8031A390)  // retrace
#define D_8031A3A8 HLV_GLOBAL(HLV_NS::u32, 0x8031A3A8, 0x8031A3A8)
#define D_8031A3CC HLV_GLOBAL(HLV_NS::u32, 0x8031A3CC, 0x8031A3CC)  // message of those queues
#define D_80272D48 HLV_GLOBAL(HLV_NS::hlv_mq, 0x80272D48, 0x80272D48)  // serial interface
#define D_80272D60 HLV_GLOBAL(HLV_NS::u32, 0x80272D60, 0x80272D60)
#define D_8031A3D0 (&HLV_GLOBAL(HLV_NS::u8, 0x8031A3D0, 0x8031A3D0))   // controller status, 4 x 4 bytes
#define D_8031A3F8 (&HLV_GLOBAL(HLV_NS::u8, 0x8031A3F8, 0x8031A3F8))   // pak handles, 4 x 0x68 bytes
#define D_8031B1E8 (&HLV_GLOBAL(HLV_NS::u8, 0x8031B1E8, 0x8031B1E8))   // rumble pak present, 4 flags
#define D_8028A8B0 HLV_GLOBAL(HLV_NS::f32, 0x8028A8B0, 0x8028A8B0)  // counts per millisecond
#define D_80270840 HLV_GLOBAL(HLV_NS::u8, 0x80270840, 0x80270840)   // pak warning kind
#define D_802724F0 HLV_GLOBAL(HLV_NS::s32, 0x802724F0, 0x802724F0)  // last boot pak open
#define D_8028ADF0 HLV_GLOBAL(HLV_NS::u8, 0x8028ADF0, 0x8028ADF0)   // pak opened at boot
#define D_8036A280 (&HLV_GLOBAL(HLV_NS::u8, 0x8036A280, 0x8036A280))   // boot pak handles
#define D_803163E0 (&HLV_GLOBAL(HLV_NS::u8, 0x803163E0, 0x803163E0))   // pak identities
#define D_80316400 (&HLV_GLOBAL(HLV_NS::u8, 0x80316400, 0x80316400))
#define D_80316420 HLV_GLOBAL(HLV_NS::u8, 0x80316420, 0x80316420)
#define D_80316421 HLV_GLOBAL(HLV_NS::u8, 0x80316421, 0x80316421)
#define D_802A4BE8 HLV_GLOBAL(HLV_NS::u16, 0x802A4BE8, 0x802A4BE8)  // pads idle
#define D_80270784 HLV_GLOBAL(HLV_NS::s32, 0x80270784, 0x80270784)  // front-end data size
#define D_8036A8E0 (&HLV_GLOBAL(HLV_NS::u8, 0x8036A8E0, 0x8036A8E0))   // pad records, 4 x 348 bytes
#define D_8028ADEC HLV_GLOBAL(HLV_NS::u8, 0x8028ADEC, 0x8028ADEC)   // 4-bit retrace counter
#define D_802A49C4 HLV_GLOBAL(HLV_NS::u8, 0x802A49C4, 0x802A49C4)   // music level
#define D_802A49CC HLV_GLOBAL(HLV_NS::u8, 0x802A49CC, 0x802A49CC)   // effect level
#define D_802A5D70 HLV_GLOBAL(HLV_NS::u8, 0x802A5D70, 0x802A5D70)   // low-resolution video mode, TV type 2
#define D_802A54B0 HLV_GLOBAL(HLV_NS::u8, 0x802A54B0, 0x802A54B0)   // low-resolution video mode, otherwise
#if HLV_JPN
#define jpn_D_8028C55C HLV_GLOBAL(HLV_NS::u8, 0x8028C55C, 0x8028C55C)
#endif

enum : u32 {
  HLV_BOOT_ARGS = 32,  // a 64-byte boot string holds at most 32 words
  HLV_FB0 = 0x801B5000,
  HLV_FB1 = 0x801DA800,
  // Cartridge offsets of the packed files that the main thread unpacks: the
  // front-end data and the desktop programs' menu tune.
  HLV_FRONT_DATA = HLV_BY_BUILD(0xAD400u, 0xADB30u),
  HLV_MENU_TUNE = HLV_BY_BUILD(0xEBC00u, 0x102B50u),
};

// Converted pointer arrays (host pointers at these console addresses).
extern void* D_80316450[HLV_BOOT_ARGS];  // the boot arguments
extern void* D_8026FF00[1];              // the argument count
extern void* D_8026FF04[1];              // the argument list
extern void* D_8028A848[1];

extern VxModeFunc D_8031B318;  // the current mode
extern VxFrameHook D_8031B31C;
extern VxFrameHook D_8031B320;

void VxBoot();
void VxIdleThread(void* arg);
void VxFaultThread(void* arg);
void VxMainThread(void* arg);
// Splits the n-byte boot string at s into the boot argument list.
void VxBootArgsSplit(char* s, u32 n);

void VxModeSet(VxModeFunc mode);
s32 VxModeIs(VxModeFunc mode);
void VxModeRun();
[[noreturn]] void VxMainLoop();
void VxFrameSetHook(VxFrameHook hook);
void VxFrameSetHookLate(VxFrameHook hook);
void VxWaitRetrace();
void VxHaltLoop();
u32 VxStub8021C6B0(u32 a = 0);
u32 VxStub8021C740(u32 a = 0);
u32 VxStub802173B8();

void VxSchedInit();
void VxSpEventThread(void* arg);
void VxDpEventThread(void* arg);
void VxPreNmiThread(void* arg);
void VxRetraceThread(void* arg);
void VxBootCheck();

HLV_END
