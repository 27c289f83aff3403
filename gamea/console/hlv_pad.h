// The game's side of the pads: the controller samples, the 348-byte pad
// records that menus and races read (action bits with edges and consume,
// menu repeat from the stick, the race control layouts, recording and
// playback), the rumble duty cycles and the app's cheat-menu combination.
#pragma once

#include <cstddef>

#include "gamea/console/hlv_addr.h"
#include "gamea/console/hlv_boot.h"

HLV_BEGIN

// One controller sample per port (console layout).
struct hlv_cont_pad {
  u16 buttons;
  s8 x, y;  // stick, y up positive
  u8 error;  // 0 present, 8 no controller
  u8 unused;
};
static_assert(sizeof(hlv_cont_pad) == 6, "hlv_cont_pad keeps the console layout");

// The pad record of a port (console layout).
struct VxPadState {
  u32 pressed;    // action bits pressed and not consumed
  u32 consumed;   // action bits consumed while still held
  s32 repeat[4];  // menu repeat counters (ms): up, down, left, right
  f32 x, y;       // stick / 70, clamped
  f32 steer;      // steering byte / 70, clamped
  s8 steer_byte;
  u8 layout;      // race control layout 0 .. 4
  u8 pad38[2];
  s32 no_controller;
  u32 rec_buf[2];  // console addresses of two recordings (0 = off)
  s32 rec_pos[2];
  s32 rec_end[2];
  u32 play_buf;    // console address of the playback (0 = off)
  s32 play_pos, play_end;
  u16 ring[128];   // kept by the cheat input
  s32 ring_index;
  s32 port;
  u32 sample;      // console address of the port's controller sample
};
static_assert(sizeof(VxPadState) == 348, "VxPadState keeps the console layout");
static_assert(offsetof(VxPadState, steer_byte) == 36 && offsetof(VxPadState, no_controller) == 40 &&
                  offsetof(VxPadState, play_buf) == 68 && offsetof(VxPadState, ring) == 80 &&
                  offsetof(VxPadState, ring_index) == 336 && offsetof(VxPadState, sample) == 344,
              "VxPadState offsets");

// Console buttons of a sample.
enum : u16 {
  HLV_BTN_A = 0x8000,
  HLV_BTN_B = 0x4000,
  HLV_BTN_Z = 0x2000,
  HLV_BTN_START = 0x1000,
  HLV_BTN_DU = 0x0800,
  HLV_BTN_DD = 0x0400,
  HLV_BTN_DL = 0x0200,
  HLV_BTN_DR = 0x0100,
  HLV_BTN_L = 0x0020,
  HLV_BTN_R = 0x0010,
  HLV_BTN_CU = 0x0008,
  HLV_BTN_CD = 0x0004,
  HLV_BTN_CL = 0x0002,
  HLV_BTN_CR = 0x0001,
};

// Globals of the pads and the rumble (USA addresses, used for both builds).
#define D_8031A3E0 (&HLV_GLOBAL(HLV_NS::hlv_cont_pad, 0x8031A3E0, 0x8031A3E0))  // four samples
#define D_802AB414 HLV_GLOBAL(HLV_NS::f32, 0x802AB414, 0x802AB414)  // stick release, positive
#define D_802AB418 HLV_GLOBAL(HLV_NS::f32, 0x802AB418, 0x802AB418)  // stick press, positive
#define D_802AB41C HLV_GLOBAL(HLV_NS::f32, 0x802AB41C, 0x802AB41C)  // stick release, negative
#define D_802AB420 HLV_GLOBAL(HLV_NS::f32, 0x802AB420, 0x802AB420)  // stick press, negative
#define D_8028AADC HLV_GLOBAL(HLV_NS::s32, 0x8028AADC, 0x8028AADC)  // frame time (ms)
#define D_8026FF10 HLV_GLOBAL(HLV_NS::s32, 0x8026FF10, 0x8026FF10)  // race paused
#define D_8026FF18 HLV_GLOBAL(HLV_NS::s32, 0x8026FF18, 0x8026FF18)  // race kind
#define D_802A4BEC (&HLV_GLOBAL(HLV_NS::u16, 0x802A4BEC, 0x802A4BEC))  // rumble active, per port
#define D_802A4BF0 (&HLV_GLOBAL(HLV_NS::u16, 0x802A4BF0, 0x802A4BF0))  // rumble phase (1 on)
#define D_802A4BF4 (&HLV_GLOBAL(HLV_NS::u16, 0x802A4BF4, 0x802A4BF4))  // on time (calls)
#define D_802A4BF8 (&HLV_GLOBAL(HLV_NS::u16, 0x802A4BF8, 0x802A4BF8))  // off time (calls)
#define D_802A4BFC (&HLV_GLOBAL(HLV_NS::u16, 0x802A4BFC, 0x802A4BFC))  // duty counter
#define D_802A4C00 (&HLV_GLOBAL(HLV_NS::u16, 0x802A4C00, 0x802A4C00))  // duration (calls)
#define D_802A4C04 HLV_GLOBAL(HLV_NS::s32, 0x802A4C04, 0x802A4C04)  // rumble idle
#define D_802A4C08 HLV_GLOBAL(HLV_NS::u32, 0x802A4C08, 0x802A4C08)  // rumble call counter

enum : u32 {
  HLV_VEHICLE_BASE = 0x8031B760,  // four VxVehicle records
  HLV_VEHICLE_SIZE = 8336,
  HLV_VEHICLE_PAD = 8308,  // console address of the car's pad record
};

// The pad record of a port (0 .. 3).
inline VxPadState* hlv_pad_rec(s32 port) { return reinterpret_cast<VxPadState*>(D_8036A8E0) + port; }

void VxPadInit(void* pad);
void VxPadStartRead();
void VxPadRead();
void VxPadPollAll();
void VxPadMapRead(void* pad);
void VxPadEdges(void* pad);
void VxPadConsume(void* pad, u32 bits);
// Menu repeats from the stick of the pad record at a console address.
void VxPadStickToButtons(u32 pad);
// One direction of the menu repeat, for callers that keep their own counters.
void VxPadStickRepeatPos(u32* bits, s32* counter, f32 value, u32 bit);
void VxPadStickRepeatNeg(u32* bits, s32* counter, f32 value, u32 bit);
// Every tick of the music thread (its argument is unused).
void VxRumbleUpdate(s32 unused = 0);
// App builds: 1 once, on the third press of the pause action while the two
// others are held.
s32 lu_cheat_unlock();

HLV_END
