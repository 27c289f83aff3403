// Car select, the paint-car select and the results screen: their state.
#pragma once

#include "gamea/console/hlv.h"
#include "gamea/engine/vx_romimage.h"
#include "gamea/race/vx_grid.h"

HLV_BEGIN

#define D_8028AE08 HLV_GLOBAL(HLV_NS::s32, 0x8028AE08, 0x8028AE08)  // car kinds in the table
#define D_80272238 HLV_GLOBAL(HLV_NS::s32, 0x80272238, 0x80272238)  // initialised
#define D_803162B0 (&HLV_GLOBAL(HLV_NS::s32, 0x803162B0, 0x803162B0))  // per player: phase 0..6
#define D_80316278 (&HLV_GLOBAL(HLV_NS::s32, 0x80316278, 0x80316278))  // value of the option
#define D_80316280 (&HLV_GLOBAL(HLV_NS::s32, 0x80316280, 0x80316280))  // previous value
#define D_80316288 (&HLV_GLOBAL(HLV_NS::s32, 0x80316288, 0x80316288))  // values of the option
#define D_80316270 (&HLV_GLOBAL(HLV_NS::u32, 0x80316270, 0x80316270))  // option list
#define D_80316290 (&HLV_GLOBAL(HLV_NS::u32, 0x80316290, 0x80316290))  // label (host text index)
#define D_80316258 (&HLV_GLOBAL(HLV_NS::s32, 0x80316258, 0x80316258))  // model slot shown
#define D_80316260 (&HLV_GLOBAL(HLV_NS::f32, 0x80316260, 0x80316260))  // slide
#define D_80316268 (&HLV_GLOBAL(HLV_NS::f32, 0x80316268, 0x80316268))  // turntable angle
#define D_80316248 (&HLV_GLOBAL(HLV_NS::s32, 0x80316248, 0x80316248))  // colour state: 1 take, -1 wait
#define D_8031B370 (&HLV_GLOBAL(HLV_NS::VxModelStream, 0x8031B370, 0x8031B370))  // one stream per model slot
#define D_803162AC HLV_GLOBAL(HLV_NS::s32, 0x803162AC, 0x803162AC)  // title frames left
#define D_80316298 HLV_GLOBAL(HLV_NS::s32, 0x80316298, 0x80316298)  // leaving: 1 forward, 0 back, -1 not
#define D_80316314 HLV_GLOBAL(HLV_NS::s32, 0x80316314, 0x80316314)  // results page
#define D_80316310 HLV_GLOBAL(HLV_NS::s32, 0x80316310, 0x80316310)  // season race counted
#define D_803162FC HLV_GLOBAL(HLV_NS::s32, 0x803162FC, 0x803162FC)  // season on entry
#define D_80316300 HLV_GLOBAL(HLV_NS::s32, 0x80316300, 0x80316300)  // round on entry
#define D_80316304 HLV_GLOBAL(HLV_NS::s32, 0x80316304, 0x80316304)  // year on entry
#define D_80316308 HLV_GLOBAL(HLV_NS::s32, 0x80316308, 0x80316308)  // course on entry
#define D_8031630C HLV_GLOBAL(HLV_NS::s32, 0x8031630C, 0x8031630C)  // weather on entry
// The decal load from the pak.
#define D_803162B8 HLV_GLOBAL(HLV_NS::s32, 0x803162B8, 0x803162B8)  // running
#define D_803162BC HLV_GLOBAL(HLV_NS::s32, 0x803162BC, 0x803162BC)  // player
#define D_803162C0 HLV_GLOBAL(HLV_NS::s32, 0x803162C0, 0x803162C0)  // result kept, 999 given up
#define D_803162C4 HLV_GLOBAL(HLV_NS::u8, 0x803162C4, 0x803162C4)   // finished

enum : u32 {
  VX_LIST_HANDLING = 0x802720B4, VX_LIST_TRANSMISSION = 0x802720F0, VX_LIST_TYRES = 0x8027213C,
  VX_LIST_SUSPENSION = 0x8027218C, VX_LIST_DECAL = 0x802721DC,
  VX_COUNT_DECAL = 0x802721EC,
};

#define D_802722C0 (&HLV_GLOBAL(HLV_NS::VxRomImage, 0x802722C0, 0x802722C0))  // title logo

enum : s32 { VX_PHASE_CAR = 0, VX_PHASE_DECAL = 5, VX_PHASE_READY = 6, VX_RESULT_PAGES_END = 4 };
// Decal rows: the stock decal, the load from the pak, the player's own.
enum : s32 { VX_DECAL_STOCK = 0, VX_DECAL_PAK = 1, VX_DECAL_OWN = 2 };
enum : s32 { VX_DECAL_LOAD = 9, VX_DECAL_AT_CARS = 1, VX_DECAL_GIVEN_UP = 999 };

// Non-zero when the car kind may be chosen.
s32 VxCarSelectable(s32 kind);

// Streams a kind into a model slot through window i (0, 1); the stream of
// the slot sharing that window (slot ^ 2) is finished first. The finish runs
// a slot's stream to its end (bounded: a stream that stops giving progress
// is ended).
void vx_car_stream_start(s32 i, s32 slot, s32 kind);
void vx_car_stream_finish(s32 slot);
// A car view's camera record (forward, side, up, position rows) at
// (eye, eye, eye / 2), looking at the origin with z up.
void vx_car_view_camera(f32 eye, f32 cam[16]);
// Player i's car on its turntable in a viewport: turned by the angle, slid
// out by the slide, drawn from a model slot (the other slot of the player's
// pair while that one still streams), with the option's model coming in and
// the previous one going out; the backdrop and frame unless ready or the
// results are shown.
void VxCarViewDraw(f32 slide, f32 distance, f32 angle, u32 option, u32 prev_option, s32 player, s32 x, s32 y, s32 w,
                   s32 h, s32 ready, s32 slot);

HLV_END
