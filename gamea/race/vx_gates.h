// Gates, laps and progress: the gate and lap step of an entity, and the
// track's 64 x 64 grid of cells for the track drawing.
#pragma once

#include "gamea/engine/vx_hud.h"  // race laps D_8028B304
#include "gamea/race/vx_records.h"

HLV_BEGIN

#define D_8028B300 HLV_GLOBAL(HLV_NS::s32, 0x8028B300, 0x8028B300)  // finish order counter

enum : u32 {
  VX_TRK_DRAW_CELLS = 0x6C,  // console address of the drawing's cell start table (u16[4097])
  VX_TRK_LAP = 0x70,         // console address of the record whose f32 at +0x64 is the lap length
  VX_TRK_LAP_AT = 0x64,
};
enum : s32 { VX_PLACE_TEXTS = 20 };

// The gate and lap step of an entity, once per race tick.
void VxRaceGateStep(VxEntity* ent);
// ((count << 16) | first) of a cell's items; 0 outside the grid or when the
// table is not in the track image.
u32 VxTrackGridCell(s32 cx, s32 cz);
u32 VxTrackGridCellAt(f32 x, f32 y);
void VxStub8023A1C0();

// The course's gate count (0 when the header's count is above the records
// that fit) and lap length (0 when none).
s32 VxTrackGateCount();
f32 VxTrackLapLength();
// The place text of a finish order 0-19 (a console address), 0 outside.
cp VxPlaceText(s32 order);
// A constant text of the race as a console address for a HUD message.
cp VxRaceText(const char* text);

HLV_END
